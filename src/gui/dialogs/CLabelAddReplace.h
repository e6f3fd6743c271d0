// CLabelAddReplace: which depot files a label gets (template 327): the
// depot pane's selection, with no revision, a revision number or a
// revision at a changelist, label, date or client, or every file of
// the workspace ("//..."). Modeless under the labels pane, which it
// answers with WM_LABEL_ADD_DONE (wParam 1 with lParam 0 to run, 1 to
// preview; 2 after Cancel) and which then ends it (DestroyWindow). It
// runs no command itself. Its place is kept as "LabelAddReplace".
//
// User-interface thread only.
#pragma once

#include "CQxModelessDlg.h"
#include "MessageBus.h"

#include <functional>
#include <string>
#include <vector>

class CQxListBox;

namespace guiplatform
{
class QxMessageEvent;
}

class CLabelAddReplace : public CQxModelessDlg
{
public:
    // m_Scope: every workspace file, the listed ones in place of the
    // label's, or added to them.
    static constexpr int kScopeAll = 0, kScopeListed = 1, kScopeAdd = 2;
    // m_RevisionMode.
    static constexpr int kNoRevision = 0, kRevisionNumber = 1, kRevisionAt = 2;
    // The kinds of an "@" value, in the choice's order.
    static constexpr int kAtChange = 0, kAtLabel = 1, kAtDate = 2, kAtClient = 3;

    explicit CLabelAddReplace(wxWindow* owner);
    ~CLabelAddReplace() override;

    // Makes and shows the window; false when it cannot be made (the
    // opener then calls DestroyWindow).
    bool Create();

    // The file arguments of the label sync: "//..." for every file,
    // else each row cut after its revision, with the revision or "@"
    // suffix the mode asks for (the typed text without its leading
    // marks and blanks).
    static std::vector<std::wstring> BuildFileList(int scope, int revisionMode,
                                                   const std::wstring& revision,
                                                   const std::wstring& at,
                                                   const std::vector<std::wstring>& rows);
    // A row up to its revision: cut at the first blank after its "#",
    // or at the "#" itself when no blank follows; rows without "#" stay.
    static std::wstring CutAfterRevision(const std::wstring& row);

    // --- Set by the opener; the lists are the owner's -------------------
    wxString m_LabelName;
    const std::vector<std::wstring>* m_InitialFiles = nullptr;
    std::vector<std::wstring>* m_Result = nullptr;
    int m_RevisionMode = kNoRevision;
    int m_Scope = kScopeAll;
    int m_DefaultChoice = kScopeAll;
    wxString m_RevisionText;
    wxString m_AtText;
    // The list pane that browses values of a kind (0: none).
    std::function<guiplatform::TargetId(int kind)> m_PaneOfKind;

    CQxListBox* GetFileList() const { return m_pFileList; }
    // The handlers, also for tests that drive them directly (and
    // OnCancel).
    void OnScope(int scope);
    void OnRevisionMode(int mode);
    void OnKindChanged();
    void OnBrowse();
    void OnRemove();
    void Finish(bool preview);

protected:
    uint32_t ReplyMessage() const override;

private:
    bool OnInitDialog();
    void ReadControls();
    void FillControls();
    void EnableListControls(bool enable, bool warnEmpty);
    void OnMessage(guiplatform::QxMessageEvent& event);
    wxWindow* Item(uint32_t id) const;

    CQxListBox* m_pFileList = nullptr;
};
