// CQxIntegrateChangeRequest: WM_DEPOT_INTEGRATE_CHANGE's lParam, valid
// during the call: the submitted pane asks the depot pane to integrate
// from a changelist, by its files (branch mode 0; the specs are the
// change's files) or by a branch specification (1).
#pragma once

#include <string>
#include <vector>

struct CQxIntegrateChangeRequest
{
    int branchMode = 0;
    int change = 0;
    const std::vector<std::wstring>* specs = nullptr;
};
