// CQxLivePaneOperations: the pane operations over the panes that exist:
// the depot methods act on the depot pane's tree, whose refresh reloads
// the pending pane too; the pending pane's load state is its tree's; the
// jobs pane (5), the submitted pane (6), the labels (1), branches (2), users (3) and clients (4)
// panes answer from their lists. The other list panes keep the base's behaviour.
#pragma once

#include "CQxPaneOperations.h"

class CDepotTreeCtrl;
class CDeltaTreeCtrl;
class CJobListCtrl;
class COldChgListCtrl;
class CUserListCtrl;
class CClientListCtrl;
class CBranchListCtrl;
class CLabelListCtrl;

class CQxLivePaneOperations : public CQxPaneOperations
{
public:
    explicit CQxLivePaneOperations(CMainFrame& frame);
    ~CQxLivePaneOperations() override;

    int GetLoadState(int pane) const override;
    void RefreshDepot(bool update, int key) override;
    void OnDepotRefresh() override;
    void ClearDepotFilter() override;
    void SetDepotCaption(int mode) override;
    std::wstring GetSelectedDepotPath() const override;
    // The pending pane (0): its changelist form is open; the jobs pane
    // (5): its job form is.
    bool IsEditWindowOpen(int pane) const override;
    void RefreshList(int pane) override;
    void ClearList(int pane) override;
    void UpdateJobsCaption() override;
    std::wstring GetSelectedName(int pane) const override;
    void DescribeNamedJob() override;
    // Asks for a changelist number and describes it in the submitted
    // list.
    void DescribeNamedChange() override;
    void SubmittedRefresh() override;
    void SetSubmittedFilter(bool user, const std::wstring& name) override;
    void ClearSubmittedFilter() override;
    // The users pane (3).
    void ShowCurrentUser() override;
    void ShowCurrentClient() override;
    void SetPassword() override;
    bool CanSetPassword(const std::wstring& user) const override;
    int RunSetPasswordDlg(bool mustChange, int key) override;
    // The clients pane (4) checks the client's lock and switches.
    bool SwitchToClient(const std::wstring& client, bool flag, bool portChanged) override;

    // Null until the frame's panes exist.
    CDepotTreeCtrl* GetDepotTree() const;
    CDeltaTreeCtrl* GetPendingTree() const;
    int NewChangelist(int key) override;
    int CreateChangelist(int key, const std::wstring* description, bool flag) override;
    CJobListCtrl* GetJobList() const;
    COldChgListCtrl* GetSubmittedList() const;
    CUserListCtrl* GetUserList() const;
    CClientListCtrl* GetClientList() const;
    CBranchListCtrl* GetBranchList() const;
    CLabelListCtrl* GetLabelList() const;
};
