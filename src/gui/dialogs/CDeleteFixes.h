// CDeleteFixes: the job fixes of a submitted changelist to remove
// (template 465), ticked in a review list, and the status the jobs get
// afterwards where the server's job specification offers one. Modeless
// under its owner, which it answers with m_ReplyMsg (wParam 1 after OK,
// 2 after Cancel) and which then ends it (DestroyWindow).
//
// User-interface thread only.
#pragma once

#include "CDialogPlacement.h"
#include "MessageBus.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

class CQxPlacedDialog;
class CReviewList;
class wxChoice;

class CDeleteFixes : public wxDialog
{
public:
    explicit CDeleteFixes(wxWindow* owner);
    ~CDeleteFixes() override;

    // Makes and shows the window; false when it cannot be made (the
    // opener then calls DestroyWindow).
    bool Create();
    // The owner's answer to the reply.
    void DestroyWindow();

    // --- Set by the opener; the lists and strings are the owner's ------
    wxString m_Caption;
    // The rows, one per fix, the job name first; the ticked rows after
    // OK (the opener passes one list for both).
    std::vector<std::wstring>* m_pFixList = nullptr;
    std::vector<std::wstring>* m_pChosenList = nullptr;
    // The chosen status after OK; empty: the jobs keep theirs.
    std::wstring* m_pNewStatus = nullptr;
    const std::wstring* m_pJobSpec = nullptr;
    uint32_t m_ReplyMsg = 0;
    // The jobs pane's list, which shows a described job (0: none, and
    // the describe button stays off).
    guiplatform::TargetId m_JobList = 0;

    CReviewList* GetList() const { return m_pList; }
    wxChoice* GetStatusChoice() const { return m_pStatus; }

private:
    bool OnInitDialog();
    bool FillStatus();
    void UpdateDescribeButton();
    void Reply(uintptr_t button);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnDescribe(wxCommandEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);

    wxWindow* m_pOwner;
    guiplatform::TargetId m_OwnerTarget = 0;
    CReviewList* m_pList = nullptr;
    wxChoice* m_pStatus = nullptr;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    CDialogPlacement m_Placement;
};
