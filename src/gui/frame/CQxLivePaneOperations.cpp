/*
 * Carries out the frame's pane commands on the controls inside its panes. The class keeps no
 * pointers of its own: the getters ask the frame for a view on every call, cast it to the expected
 * class and return its control, or null when the view is absent or of another class. Methods that
 * take a pane number choose the control by it and turn to CQxPaneOperations when none answers.
 * Most commands for one fixed pane simply do nothing, or return a neutral value, without their
 * control.
 */
#include "CQxLivePaneOperations.h"

#include "CBranchListCtrl.h"
#include "CBranchView.h"
#include "CClientListCtrl.h"
#include "CClientView.h"
#include "CCmd_Describe.h"
#include "CDeltaTreeCtrl.h"
#include "CDeltaView.h"
#include "CDepotTreeCtrl.h"
#include "CDepotView.h"
#include "CJobListCtrl.h"
#include "CJobView.h"
#include "CLabelListCtrl.h"
#include "CLabelView.h"
#include "CMainFrame.h"
#include "COldChgListCtrl.h"
#include "COldChgView.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxPaneView.h"
#include "CUserListCtrl.h"
#include "CUserView.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

CQxLivePaneOperations::CQxLivePaneOperations(CMainFrame& frame) : CQxPaneOperations(frame) {}

CQxLivePaneOperations::~CQxLivePaneOperations() = default;

CDepotTreeCtrl* CQxLivePaneOperations::GetDepotTree() const
{
    // dynamic_cast passes a null view through as null, so a pane that does not exist yet and a
    // view of another class end the same way. Callers must test the result on each call and not
    // keep it.
    auto* view = dynamic_cast<CDepotView*>(m_Frame.GetDepotView());
    return view ? view->GetTree() : nullptr;
}

CDeltaTreeCtrl* CQxLivePaneOperations::GetPendingTree() const
{
    auto* view = dynamic_cast<CDeltaView*>(m_Frame.GetRightPane(0));
    return view ? view->GetTreeCtrl() : nullptr;
}

namespace
{
// These numbers serve twice: as the index given to GetRightPane and as the pane argument callers
// pass in. Changing one therefore changes both which view is fetched and which requests reach it.
// Pane 0, the pending pane, is written as a plain 0 in this file.
constexpr int kJobsPane = 5;
constexpr int kSubmittedPane = 6;
constexpr int kUsersPane = 3;
constexpr int kClientsPane = 4;
constexpr int kBranchesPane = 2;
constexpr int kLabelsPane = 1;
} // namespace

CLabelListCtrl* CQxLivePaneOperations::GetLabelList() const
{
    auto* view = dynamic_cast<CLabelView*>(m_Frame.GetRightPane(kLabelsPane));
    return view ? view->GetList() : nullptr;
}

CBranchListCtrl* CQxLivePaneOperations::GetBranchList() const
{
    auto* view = dynamic_cast<CBranchView*>(m_Frame.GetRightPane(kBranchesPane));
    return view ? view->GetList() : nullptr;
}

CClientListCtrl* CQxLivePaneOperations::GetClientList() const
{
    auto* view = dynamic_cast<CClientView*>(m_Frame.GetRightPane(kClientsPane));
    return view ? view->GetList() : nullptr;
}

bool CQxLivePaneOperations::SwitchToClient(const std::wstring& client, bool flag, bool portChanged)
{
    // Without a clients list the base class does the switch, so the request is not lost while the
    // pane is absent.
    CClientListCtrl* clients = GetClientList();
    return clients ? clients->SwitchToClient(client, flag, portChanged)
                   : CQxPaneOperations::SwitchToClient(client, flag, portChanged);
}

CUserListCtrl* CQxLivePaneOperations::GetUserList() const
{
    auto* view = dynamic_cast<CUserView*>(m_Frame.GetRightPane(kUsersPane));
    return view ? view->GetList() : nullptr;
}

void CQxLivePaneOperations::ShowCurrentClient()
{
    if (CClientListCtrl* clients = GetClientList()) clients->ShowCurrentClient();
}

void CQxLivePaneOperations::ShowCurrentUser()
{
    if (CUserListCtrl* users = GetUserList()) users->ShowCurrentUser();
}

void CQxLivePaneOperations::SetPassword()
{
    if (CUserListCtrl* users = GetUserList()) users->OnSetPassword();
}

bool CQxLivePaneOperations::CanSetPassword(const std::wstring& user) const
{
    CUserListCtrl* users = GetUserList();
    // With no users list the answer is false for any user.
    return users && users->CanSetPassword(user);
}

int CQxLivePaneOperations::RunSetPasswordDlg(bool mustChange, int key)
{
    CUserListCtrl* users = GetUserList();
    // Returns 0 when there is no users list to run the dialog.
    return users ? users->RunSetPasswordDlg(mustChange, key) : 0;
}

CJobListCtrl* CQxLivePaneOperations::GetJobList() const
{
    auto* view = dynamic_cast<CJobView*>(m_Frame.GetRightPane(kJobsPane));
    return view ? view->GetList() : nullptr;
}

COldChgListCtrl* CQxLivePaneOperations::GetSubmittedList() const
{
    auto* view = dynamic_cast<COldChgView*>(m_Frame.GetRightPane(kSubmittedPane));
    return view ? view->GetListCtrl() : nullptr;
}

int CQxLivePaneOperations::GetLoadState(int pane) const
{
    // Each pair of tests returns only when both the number matches and the control exists. A
    // matching pane without its control falls past the remaining tests, which cannot match, to the
    // base class at the end.
    if (pane == 0)
        if (CDeltaTreeCtrl* pending = GetPendingTree()) return pending->GetLoadState();
    if (pane == kJobsPane)
        if (CJobListCtrl* jobs = GetJobList()) return jobs->m_nLoadState;
    if (pane == kSubmittedPane)
        if (COldChgListCtrl* list = GetSubmittedList()) return list->GetLoadState();
    if (pane == kUsersPane)
        if (CUserListCtrl* users = GetUserList()) return users->m_nLoadState;
    if (pane == kClientsPane)
        if (CClientListCtrl* clients = GetClientList()) return clients->m_nLoadState;
    if (pane == kBranchesPane)
        if (CBranchListCtrl* branches = GetBranchList()) return branches->m_nLoadState;
    if (pane == kLabelsPane)
        if (CLabelListCtrl* labels = GetLabelList()) return labels->m_nLoadState;
    return CQxPaneOperations::GetLoadState(pane);
}

void CQxLivePaneOperations::RefreshList(int pane)
{
    // The conditional makes each pointer null unless the number matches, so a getter runs only for
    // its own pane. For pane 3, jobs and list are null and users decides. If the users list is
    // missing, the later tests fail as well and the base class gets the call, as it does for pane
    // 0. A new pane needs its branch before the last else, and a matching one in ClearList and
    // GetSelectedName.
    if (CJobListCtrl* jobs = pane == kJobsPane ? GetJobList() : nullptr)
        jobs->RefreshList();
    else if (COldChgListCtrl* list = pane == kSubmittedPane ? GetSubmittedList() : nullptr)
        list->RefreshList();
    else if (CUserListCtrl* users = pane == kUsersPane ? GetUserList() : nullptr)
        users->RefreshList();
    else if (CClientListCtrl* clients = pane == kClientsPane ? GetClientList() : nullptr)
        clients->RefreshList();
    else if (CBranchListCtrl* branches = pane == kBranchesPane ? GetBranchList() : nullptr)
        branches->RefreshList();
    else if (CLabelListCtrl* labels = pane == kLabelsPane ? GetLabelList() : nullptr)
        labels->RefreshList();
    else
        CQxPaneOperations::RefreshList(pane);
}

void CQxLivePaneOperations::ClearList(int pane)
{
    // Chooses the list as RefreshList does, with the same fall back to the base class for pane 0
    // or a missing list.
    if (CJobListCtrl* jobs = pane == kJobsPane ? GetJobList() : nullptr)
        jobs->Clear();
    else if (COldChgListCtrl* list = pane == kSubmittedPane ? GetSubmittedList() : nullptr)
        list->Clear();
    else if (CUserListCtrl* users = pane == kUsersPane ? GetUserList() : nullptr)
        users->Clear();
    else if (CClientListCtrl* clients = pane == kClientsPane ? GetClientList() : nullptr)
        clients->Clear();
    else if (CBranchListCtrl* branches = pane == kBranchesPane ? GetBranchList() : nullptr)
        branches->Clear();
    else if (CLabelListCtrl* labels = pane == kLabelsPane ? GetLabelList() : nullptr)
        labels->Clear();
    else
        CQxPaneOperations::ClearList(pane);
}

void CQxLivePaneOperations::UpdateJobsCaption()
{
    if (CJobListCtrl* jobs = GetJobList()) jobs->UpdateCaption();
}

std::wstring CQxLivePaneOperations::GetSelectedName(int pane) const
{
    // Separate ifs are enough here because each match returns at once; an unmatched pane or a
    // missing list reaches the base class.
    if (CJobListCtrl* jobs = pane == kJobsPane ? GetJobList() : nullptr)
        return jobs->GetSelectedItemText().ToStdWstring();
    if (COldChgListCtrl* list = pane == kSubmittedPane ? GetSubmittedList() : nullptr)
        return list->GetSelectedItemText().ToStdWstring();
    if (CUserListCtrl* users = pane == kUsersPane ? GetUserList() : nullptr)
        return users->GetSelectedItemText().ToStdWstring();
    if (CClientListCtrl* clients = pane == kClientsPane ? GetClientList() : nullptr)
        return clients->GetSelectedItemText().ToStdWstring();
    if (CBranchListCtrl* branches = pane == kBranchesPane ? GetBranchList() : nullptr)
        return branches->GetSelectedItemText().ToStdWstring();
    if (CLabelListCtrl* labels = pane == kLabelsPane ? GetLabelList() : nullptr)
        return labels->GetSelectedItemText().ToStdWstring();
    return CQxPaneOperations::GetSelectedName(pane);
}

void CQxLivePaneOperations::DescribeNamedJob()
{
    if (CJobListCtrl* jobs = GetJobList()) jobs->DescribeNamedJob();
}

// Asks for a changelist, then starts a describe whose reply goes to the submitted list and not to
// the frame. Nothing is asked when that list does not exist, since there would be no target for
// the reply.
void CQxLivePaneOperations::DescribeNamedChange()
{
    COldChgListCtrl* list = GetSubmittedList();
    if (!list) return;
    // The last changelist the list described is offered again.
    std::wstring text = list->m_strDescribedName.ToStdWstring(), number;
    // The count is raised only while the dialog is open. Both calls must stay paired, so no return
    // may come between them.
    m_Frame.AddAppModalCount(1);
    const bool chosen = m_Frame.GetFrameDialogs().RunChangeDescribe(text, number);
    m_Frame.AddAppModalCount(-1);
    // An accepted dialog without a number is treated like a cancel: the remembered text stays and
    // no command is made.
    if (!chosen || number.empty()) return;
    // Stored before the command runs, so the text is offered again even when the run cannot start.
    list->m_strDescribedName = text;
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(list->GetBusTarget(), true, false, 0);
    // On failure the unique_ptr still owns the command and deletes it on return. Only a started
    // command is released below; keeping it owned would delete it while its reply is still to
    // come.
    if (!command->Run(CCmd_Describe::kChangeDescription, number)) return;
    command.release(); // the list's reply hands it back
    m_Frame.SetStatusBarText(guiplatform::LoadStringResource(IDS_DESCRIBING_CHANGE));
}

void CQxLivePaneOperations::RefreshDepot(bool update, int key)
{
    CDepotTreeCtrl* tree = GetDepotTree();
    if (!tree)
    {
        // The base class handles the refresh only while there is no depot tree; otherwise the tree
        // does all of it.
        CQxPaneOperations::RefreshDepot(update, key);
        return;
    }
    tree->Refresh(update, key);
}

void CQxLivePaneOperations::OnDepotRefresh()
{
    if (CDepotTreeCtrl* tree = GetDepotTree()) tree->OnRefresh();
}

void CQxLivePaneOperations::ClearDepotFilter()
{
    if (CDepotTreeCtrl* tree = GetDepotTree()) tree->ClearFilter(false);
}

void CQxLivePaneOperations::SetDepotCaption(int mode)
{
    if (CDepotTreeCtrl* tree = GetDepotTree()) tree->SetCaption(mode);
}

std::wstring CQxLivePaneOperations::GetSelectedDepotPath() const
{
    CDepotTreeCtrl* tree = GetDepotTree();
    // The qualified name calls the count of CMultiSelTreeCtrl itself, not one a derived class may
    // declare. The test must come before item 0 is asked for; with several items selected, only
    // that first one's path is returned.
    if (!tree || tree->CMultiSelTreeCtrl::GetSelectedCount() == 0) return std::wstring();
    return tree->GetItemPath(tree->GetSelectedItem(0)).ToStdWstring();
}

bool CQxLivePaneOperations::IsEditWindowOpen(int pane) const
{
    if (pane == kJobsPane)
        if (CJobListCtrl* jobs = GetJobList()) return jobs->IsJobFormOpen();
    if (pane == kUsersPane)
        if (CUserListCtrl* users = GetUserList()) return users->IsUserFormOpen();
    if (pane == kClientsPane)
        if (CClientListCtrl* clients = GetClientList()) return clients->IsClientFormOpen();
    if (pane == kBranchesPane)
        if (CBranchListCtrl* branches = GetBranchList()) return branches->IsBranchFormOpen();
    if (pane == kLabelsPane)
        if (CLabelListCtrl* labels = GetLabelList()) return labels->IsLabelFormOpen();
    // Pane 0 is left to the end, because it alone answers false without its control. Other panes
    // go to the base class, among them the submitted pane, which has no test above, and panes
    // whose list is missing.
    if (pane != 0) return CQxPaneOperations::IsEditWindowOpen(pane);
    CDeltaTreeCtrl* pending = GetPendingTree();
    return pending && pending->IsChangeFormOpen();
}

void CQxLivePaneOperations::SubmittedRefresh()
{
    // Goes through RefreshList, so a missing submitted list is handled by the base class there.
    RefreshList(kSubmittedPane);
}

void CQxLivePaneOperations::SetSubmittedFilter(bool user, const std::wstring& name)
{
    COldChgListCtrl* list = GetSubmittedList();
    if (!list) return;
    // The flag picks which of the two filters takes the name: true the user filter, false the
    // client filter.
    if (user)
        list->SetUserFilter(name);
    else
        list->SetClientFilter(name);
}

void CQxLivePaneOperations::ClearSubmittedFilter()
{
    if (COldChgListCtrl* list = GetSubmittedList()) list->ClearFilter();
}

int CQxLivePaneOperations::NewChangelist(int key)
{
    // A null description means that none was given, as opposed to a pointer to an empty string.
    return CreateChangelist(key, nullptr, false);
}

int CQxLivePaneOperations::CreateChangelist(int key, const std::wstring* description, bool flag)
{
    CDeltaTreeCtrl* pending = GetPendingTree();
    // Without a pending tree the result is -1, and nothing has been created.
    return pending ? pending->CreateChangelist(key, description, flag) : -1;
}
