/*
 * Reads settings from the process environment and the machine's name from the host, giving empty
 * text on failure.
 */
#include "NetSettingsSeam.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

void NetSettingValue(const char* name, StrBuf& out)
{
    const char* v = getenv(name);
    out.Set(v ? v : "");
}

void NetHostName(StrBuf& out)
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1)) name[0] = 0;
    out.Set(name);
}
