// CQxSyncChangeStandIn: a plain modeless window for the submitted pane's
// sync to a changelist until its own dialog exists: three scopes (the
// whole workspace, the change's own files, the roll-back of its files)
// and sync, preview and close, each sent to the owner as
// WM_SYNC_OPTIONS_CHOSEN (wParam the button, lParam the scope, 0 to 2);
// closing sends 0. The owner destroys the window.
#pragma once

#include <wx/dialog.h>

class wxRadioButton;

class CQxSyncChangeStandIn : public wxDialog
{
public:
    CQxSyncChangeStandIn(wxWindow* owner, long change);
    int GetScope() const;

private:
    void Choose(int button);
    wxWindow* m_pOwner;
    wxRadioButton* m_pScopes[3] = {};
};
