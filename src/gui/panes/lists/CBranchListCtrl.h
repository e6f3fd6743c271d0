// CBranchListCtrl: the branches pane's list: one row per branch (name,
// owner, options, date, description), each row owning its CQxBranch.
// The stored owner filter hides rows; every branch of the last load
// stays in the base's store. The list creates, edits, describes and
// deletes branches (a locked branch only its owner edits, nobody
// deletes), starts an integration through the selected branch in the
// depot pane and hands copies of its rows to a window that asks.
#pragma once

#include "CQxListCtrl.h"
#include "CQxListFormFlow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCmd_Branches;
class CCmd_EditSpec;
class CQxBranch;
class wxMenu;
class wxUpdateUIEvent;

class CBranchListCtrl : public CQxListCtrl
{
public:
    static constexpr const wchar_t* kLayoutName = L"Branch List";
    static constexpr int kColumns = 5;
    static constexpr int kRowImage = 9;
    // The name the server gives the form of a branch still to be named.
    static constexpr const wchar_t* kNewSpecName = L"x_new_spec_name_x";

    CBranchListCtrl();
    ~CBranchListCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id);

    // --- The list ---------------------------------------------------------
    void RefreshList() override;
    void Clear() override;
    bool OkToDelete() override { return true; }
    void EditSpec(wxString* name) override;
    void ShowContextMenu(wxWindow* window, wxPoint point) override;
    int CompareItems(uintptr_t data1, uintptr_t data2, int column) override;
    wxString UpdateCaption();
    // Stores the branch's texts at store position index and adds its row
    // unless the filter hides it (a hidden branch is deleted).
    void AddBranchRow(CQxBranch* branch, int index);
    void UpdateBranchRow(CQxBranch* branch, long row);
    void UpdateBranchStore(const CQxBranch& branch, int index);
    CQxBranch* GetBranch(long row) const { return reinterpret_cast<CQxBranch*>(GetRowData(row)); }
    wxString GetSelectedName() override { return GetSelectedItemText(); }
    int GetSelectedRow() override { return GetSelectedItem(); }
    void SelectByName(const wxString& name) override { CQxListCtrl::SelectByName(name); }

    // --- Commands ---------------------------------------------------------
    // The one rule per command the menu bar, the toolbar and the context
    // menu ask; false for a command the list does not know.
    bool GetCommandState(uint32_t id, wxUpdateUIEvent& event);
    void OnNewBranch();
    void OnEditBranch();
    void OnIntegrateBranch();
    void OnFilterByOwner();
    void OnClearFilter();
    void OnUserChanged();
    bool IsBranchFormOpen() const { return m_bEditWindowOpen; }
    // The answer to a branch list request: copies of the rows, filled at
    // once when the list is loaded (and not forced), else after the next
    // load, which sends them to asker with WM_BRANCH_SENT_1441.
    const std::vector<std::unique_ptr<CQxBranch>>* OnBranchListRequest(guiplatform::TargetId asker,
                                                                       bool force);

    // --- Replies ----------------------------------------------------------
    void OnBranchesDone(std::unique_ptr<CCmd_Branches> command);
    void OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command);
    void OnSpecEditDone(CCmd_EditSpec* command, int result);
    CCmd_EditSpec* GetEditSpec() const { return m_Forms.Command(); }

    // Members (see the class comment).
    std::vector<std::unique_ptr<CQxBranch>> m_BranchCopies;
    guiplatform::TargetId m_pCopyRequester = 0;
    bool m_NewSpec = false;
    bool m_NewBranchPending = false;
    CQxBranch* m_pEditBranch = nullptr;

protected:
    void OnRowDeleted(uintptr_t data) override;

private:
    void EditBranch(const wxString& name);
    void CopyBranches();
    void SendBranchCopies();
    void RememberSelection();
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    CQxListFormFlow m_Forms{*this};
};
