// Small steps the server commands share: the server level (QxServerLevels.h),
// the settings and the workspace path of the installed application.
#pragma once

#include "QxServerLevels.h"

#include <string>
#include <vector>

class CGuiClient;
class CQxAppState;
class CQxSettings;

// The installed application, or a fallback for code that runs without one.
CQxAppState& QxApp();
CQxSettings& QxSettings();
// "//<client>/...": every file of this client workspace.
std::wstring QxClientFiles();
// Shows the text in a message box on the user-interface thread and waits
// for it; nothing without a host or a bus.
void QxShowMessageAndWait(const std::wstring& text);
// The folder exists (made 0700 with any missing parents), is a real
// directory of this user, and nobody else may write in it.
bool QxPrivateFolder(const std::string& folder);
// A file name of one component, never "." or "..", without control
// characters or the characters a name may not hold on the other hosts.
std::wstring QxSafeFileName(std::wstring name);
