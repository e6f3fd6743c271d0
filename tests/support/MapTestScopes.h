// Process-wide settings that a view-mapping test changes for its own
// duration.
#pragma once

#include "StrPtr.h"
#include "Tunables.h"

struct CaseModeScope
{
    int saved = caseMode.load();
    explicit CaseModeScope(int mode) { caseMode = mode; }
    ~CaseModeScope() { caseMode = saved; }
};

struct MaxWildScope
{
    explicit MaxWildScope(int n) { Tunables::Set(T_MAP_MAXWILD, n); }
    ~MaxWildScope() { Tunables::Unset(StrPtr("map.maxwild")); }
};
