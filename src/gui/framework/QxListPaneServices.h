// The small look-ups the list panes share: their host, the application
// state, whether the server is busy or a list pane's modeless dialog is
// open, and the status bar's text. User-interface thread only.
#pragma once

#include "CQxAppState.h"
#include "IQxPaneHost.h"

#include <wx/string.h>

namespace qxlistpane
{
inline IQxPaneHost* Host()
{
    return QxPaneHost();
}

inline CQxAppState* App()
{
    return GetAppState();
}

inline bool ServerBusy()
{
    CQxAppState* app = App();
    return app && app->m_ServerState.IsBusy();
}

// The main window's flag that a list pane's modeless dialog is open.
inline bool ModelessOpen()
{
    IQxPaneHost* h = Host();
    return h && h->IsModelessOpDialog();
}

inline void StatusBar(const wxString& text)
{
    if (IQxPaneHost* h = Host()) h->SetStatusBarText(text, false);
}
} // namespace qxlistpane
