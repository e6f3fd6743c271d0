// CForceSyncDlg: the unopened files that differ from the depot (template
// 275): changed ones and missing ones, and the choice between opening
// them in a changelist (changed for edit, missing for delete) and
// putting the have revisions back over them. The rows show the plain
// names; the lists keep them in the server's escaped form. Before
// choosing, the user can compare files, find one in the depot pane,
// copy the list and drop rows. Modal; its place is kept as
// "ForceSyncDlg".
#pragma once

#include "CDialogPlacement.h"
#include "MessageBus.h"

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQxListBox;
class CQxPlacedDialog;

namespace guiplatform
{
class QxMessageEvent;
}

class CForceSyncDlg : public wxDialog
{
public:
    static constexpr int kNoChoice = -1;
    static constexpr int kOpenChoice = 0;
    static constexpr int kSyncChoice = 1;

    // The server's escaped form of a file name ("@", "#", "%" and "*").
    static std::wstring Escape(const std::wstring& name);

    explicit CForceSyncDlg(wxWindow* parent);
    ~CForceSyncDlg() override;

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    // The caller's lists (not owned); rows the user removes leave them.
    std::vector<std::wstring>* m_pEditedFiles = nullptr;
    std::vector<std::wstring>* m_pMissingFiles = nullptr;
    std::vector<std::wstring> m_ChangeChoices;
    std::wstring m_DefaultChoice;
    int m_Choice = kNoChoice;
    int m_Change = 0;
    // Makes a new changelist: its number, -1 when none was made. Tests
    // put in their own.
    std::function<int()> m_NewChangelist;
    // The depot tree, which shows the history of a row; 0 leaves the
    // history out.
    guiplatform::TargetId m_DepotTarget = 0;

    // The handlers (tests reach them through the controls' events too).
    void OnRemove();
    void OnEditCopy();
    void OnSelectAll();
    void OnDiff();
    void OnDiffHave();
    void OnHistory();
    void OnLocateInDepot();
    void OnOK();

private:
    bool OnInitDialog();
    void OnChoice(int choice);
    void DiffSelected(bool throughHave);
    void UpdateRemoveButton();
    void OnRightClick(const wxPoint& point);
    void OnMessage(guiplatform::QxMessageEvent& event);
    std::vector<int> SelectedRows() const;

    wxWindow* m_pParent;
    std::vector<std::wstring> m_DiffSpecs;
    CQxListBox* m_pList = nullptr;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    CDialogPlacement m_Placement;
};
