// CLabelDelSync: a label's files (template 328), fetched with fstat
// ("//...@label") and shown as tickable rows, for deleting the ticked
// ones from the label or syncing the workspace to them. The rows under
// the depot pane's selection come first and ticked; the others follow
// unticked in the server's order. Modeless under the labels pane, which
// sets the caption, the OK text and the reply message and which it
// answers with m_ReplyMessage (wParam 1 with lParam 0 to run, 1 to
// preview; 2 after Cancel); the pane then ends it (DestroyWindow). Its
// place is kept as "LabelDelSync".
//
// User-interface thread only; the rows are collected while the batches
// arrive and put into the list once, after the last.
#pragma once

#include "CQxModelessDlg.h"

#include <wx/arrstr.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CCmd_Fstat;
class CReviewList;
struct CQxFstatBatch;

namespace guiplatform
{
class QxMessageEvent;
}

class CLabelDelSync : public CQxModelessDlg
{
public:
    // m_RowKinds: some rows ticked as under the selection, some not.
    static constexpr int kTickedRows = 1, kPlainRows = 2;

    explicit CLabelDelSync(wxWindow* owner);
    ~CLabelDelSync() override;

    // Makes and shows the window and starts the fetch of the label's
    // files; false when the window cannot be made (the opener then calls
    // DestroyWindow).
    bool Create();

    // Whether a file path is named by a spec of the selection (exactly,
    // or below a spec ending "/..."); the specs are indexed once.
    class SpecIndex
    {
    public:
        explicit SpecIndex(const std::vector<std::wstring>& specs);
        bool Matches(const std::wstring& path) const;

    private:
        std::unordered_set<std::wstring> m_Exact;
        // The folder specs up to and including their last "/".
        std::unordered_set<std::wstring> m_Folders;
    };

    // --- Set by the opener; the lists are the owner's -------------------
    wxString m_LabelName;
    wxString m_Caption;
    wxString m_OkText;
    const std::vector<std::wstring>* m_SelectSpecs = nullptr;
    std::vector<std::wstring>* m_Result = nullptr;
    uint32_t m_ReplyMessage = 0;

    // The rows in the server's order, as the batches brought them.
    std::vector<std::wstring> m_Rows;
    int m_RowCount = 0;
    int m_RowKinds = 0;

    CReviewList* GetReviewList() const { return m_pReviewList; }
    // The handlers, also for tests that drive them directly (and
    // OnCancel).
    void OnFstatBatch(const CQxFstatBatch& batch);
    void OnFstatDone(std::unique_ptr<CCmd_Fstat> command);
    // The rows into the list: under the selection first and ticked.
    void FillList();
    // Asked by the review list before it ticks or unticks every row.
    void OnSelectAllOrNone();
    void Finish(bool preview);

protected:
    uint32_t ReplyMessage() const override { return m_ReplyMessage; }

private:
    bool OnInitDialog();
    // The rows into the review list in one insert, the first ticked ones
    // ticked.
    void PutRows(const wxArrayString& rows, size_t ticked);
    void OnMessage(guiplatform::QxMessageEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);

    CCmd_Fstat* m_pFetch = nullptr;
    CReviewList* m_pReviewList = nullptr;
};
