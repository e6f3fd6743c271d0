// CQxSyncDialogsStandIn: plain windows for the depot pane's custom sync
// and reconcile choices until their own dialogs exist. The custom sync
// is modeless: a revision text and four buttons, each sent to the owner
// as WM_SYNC_OPTIONS_CHOSEN; closing it sends the close value.
#pragma once

#include "CQxFrameDialogs.h"

#include <wx/dialog.h>

class wxTextCtrl;

class CQxCustomSyncStandIn : public wxDialog
{
public:
    CQxCustomSyncStandIn(wxWindow* owner, int selected);

private:
    void Choose(int button);
    wxWindow* m_pOwner;
    wxTextCtrl* m_pRevision = nullptr;
};

// Runs the reconcile's choice modally over io; false when cancelled.
bool RunForceSyncStandIn(wxWindow* parent, CQxFrameDialogs::ForceSyncChoice& io);
