// NetSettingsSeam: the connection settings the transports read (QXSSLDIR)
// and this machine's host name. Here from the process environment and
// the host, until the library's settings lookup takes over in this one
// place.
#pragma once

#include "StrBuf.h"

// The value of the setting, empty when it is not set.
void NetSettingValue(const char* name, StrBuf& out);
// The host name, empty when the host has none.
void NetHostName(StrBuf& out);
