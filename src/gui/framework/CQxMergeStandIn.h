// CQxMergeStandIn: a plain merge dialog until the merge dialogs come: the
// file, its versions and (while the worker waits) the merge's change
// counts, with a button per choice: accept theirs, yours or the merged
// result (three-way only, and only without conflicts), skip, and stop
// resolving. It ends by itself when the worker stopped waiting or the
// program quits.
#pragma once

#include "CQxFrameDialogs.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class wxButton;

class CQxMergeStandIn : public wxDialog
{
public:
    CQxMergeStandIn(wxWindow* parent, CQxResolveRequest& request,
                    const CQxFrameDialogs::MergeOptions& options);

    // A choice of the library's (CQxResolveRequest::kTheirs, kYours,
    // kMerged, kSkip), stored in the request; the dialog ends with IDOK,
    // or IDCANCEL for skip.
    void Choose(int choice);
    // The stop button: skip, ending with IDC_MERGE_STOP_RESOLVING.
    void Stop();
    bool CanAcceptMerged() const;

private:
    void OnPoll();

    CQxResolveRequest& m_Request;
    wxButton* m_pMerged = nullptr;
    wxTimer m_Poll;
};
