// The pending tree's list operations: the reply of CCmd_ListOpStat with
// the follow-up chains that keep one server-lock key (edit after add,
// revert of refused or taken-back files, sync to head and edit again),
// and the messages and commands of adding and reverting.
#include "CDeltaTreeCtrl.h"

#include "CCmd_Add.h"
#include "CCmd_Diff.h"
#include "CCmd_Get.h"
#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "CCmd_Revert.h"
#include "CMsgBox.h"
#include "CQxAppState.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

using guiplatform::LoadStringResource;

namespace
{
// The answers of the box that asks about files the edit opened at a
// revision older than the head.
constexpr int kKeepRevisions = IDC_MSGBOX_FIRST;
constexpr int kSyncFirst = 3;
constexpr unsigned kNotAtHeadStyle = guiplatform::MB_ICONEXCLAMATION | guiplatform::MB_DEFBUTTON3;
constexpr int kNotAtHeadEsc = IDC_MSGBOX_FIRST + 1;
} // namespace

void CDeltaTreeCtrl::BindListOpsCommands()
{
    for (uint32_t id : {ID_FILE_REVERT, ID_PENDING_REVERT_UNCHANGED})
    {
        // The id is captured by value, because the handler runs long after the loop variable is
        // gone.
        Bind(
            wxEVT_MENU,
            [this, id](wxCommandEvent&)
            {
                if (id == ID_FILE_REVERT)
                    OnRevertSelection();
                else
                    OnRevertUnchanged();
            },
            guiplatform::CommandIds::ToWx(id));
    }
}

// Returns true for a message dealt with here and false for one the caller should offer elsewhere.
// TakePayload takes back the ownership given up by release() when the command was started, so each
// handler now owns its command.
bool CDeltaTreeCtrl::OnListOpsMessage(guiplatform::QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_ADD_DONE:
        OnAddDone(event.TakePayload<CCmd_Add>());
        return true;
    case WM_LISTOPSTAT_DONE:
        OnListOpStatDone(event.TakePayload<CCmd_ListOpStat>());
        return true;
    case WM_REVERT_UNCHANGED_DONE:
        ConfirmAndRevert(event.TakePayload<CQxCommand>());
        return true;
    case WM_DIFF_DONE:
        OnDiffDone(event.TakePayload<CCmd_Diff>());
        return true;
    case WM_SYNC_DONE:
        OnSyncDone(event.TakePayload<CCmd_Get>());
        return true;
    case WM_DROP_OPEN_FILES:
    {
        // The list is emptied before the files are added, so a drop that arrives meanwhile starts
        // afresh. The clear is needed because a vector that was moved from has no specified
        // content.
        const std::vector<wxString> dropped = std::move(m_DroppedFiles);
        m_DroppedFiles.clear();
        AddFilesToChange(dropped, m_TargetChange, 1);
        event.SetResult(0);
        return true;
    }
    default:
        return false;
    }
}

// The pane writes its answer through the pointer during Send. Without a pane or a bus the result
// stays 0, which OnListOpStatDone takes as no filter to report.
int CDeltaTreeCtrl::GetDepotFilterMode()
{
    int mode = 0;
    if (const guiplatform::TargetId depot = DepotTarget())
        if (auto* bus = guiplatform::MessageBus::Current())
            bus->Send(depot, WM_GET_DEPOT_FILTER, 0, reinterpret_cast<intptr_t>(&mode));
    return mode;
}

// Receives every list operation of this tree and decides on the next step. The longest chain is an
// edit whose files were not at the head: the question, a revert, the sync started from that
// revert's reply, then OnSyncDone with a new edit. The same server key goes from command to
// command, so it must be either handed on or released exactly once.
void CDeltaTreeCtrl::OnListOpStatDone(std::unique_ptr<CCmd_ListOpStat> command)
{
    if (!command) return;
    const int key = command->GetServerKey();
    IQxPaneHost* host = QxPaneHost();
    int filter = command->m_DepotFilterMode;
    // True once the key has gone to a follow-up or is reserved for the revert below; the lock is
    // then not released at the end of this reply.
    bool follow = false;
    // A revert decided here: of the refused files too, then synced.
    bool revert = false, revertRefused = false, syncAfter = false;
    // Both lists are copied, as they are needed for building the next command after this one has
    // been cleaned up.
    const std::vector<std::wstring> refused = command->GetMustSyncList();
    const std::vector<std::wstring> takeBack = command->GetRefreshList2();
    // The refresh takes the key along, so every branch that calls it also sets follow.
    auto refresh = [&]
    {
        if (host) host->UpdateDepotView(true, key);
    };

    if (!command->GetError())
    {
        if (command->m_AddFollowUp)
        {
            // Keeping the revisions reverts only the files in takeBack, if there are any. The
            // other answers revert the refused files as well, and kSyncFirst also syncs them
            // afterwards.
            const int button =
                ShowMsgBox(IDS_EDIT_NOT_AT_HEAD_QUESTION, kNotAtHeadStyle, kNotAtHeadEsc, this);
            if (button == kKeepRevisions)
            {
                if (!takeBack.empty())
                    revert = true;
                else
                    refresh();
            }
            else
            {
                revert = revertRefused = true;
                syncAfter = button == kSyncFirst;
            }
            follow = true;
        }
        else if (command->m_SyncAfterRevert)
        {
            // This is the reply of the revert started with syncAfter. The old revision is
            // replaced, so "//depot/a.c#4" is synced as "//depot/a.c#head".
            m_WorkList.clear();
            for (const std::wstring& file : refused)
                m_WorkList.push_back(file.substr(0, file.find(L'#')) + L"#head");
            auto sync = std::make_unique<CCmd_Get>();
            sync->Init(m_BusTarget, true, true, key);
            SetStatusText(LoadStringResource(IDS_STATUS_SYNCING_FILES));
            if (sync->Run(m_WorkList, nullptr, true))
                sync.release(); // the reply hands it back
            else
                refresh();
            follow = true;
        }
        else if (!takeBack.empty())
        {
            revert = true;
            follow = true;
        }
        else if (command->HitMaxFileSeeks())
        {
            bool started = false;
            if (command->m_StillToRevert > 0 && !m_PathList2.empty())
            {
                auto more = std::make_unique<CCmd_ListOpStat>();
                more->Init(m_BusTarget, true, true, key);
                more->m_DepotFilterMode = filter;
                more->SetHitMaxFileSeeks(true);
                SetStatusText(LoadStringResource(IDS_STATUS_REVERTING_FILES));
                started = more->Run(m_PathList2, CCmd_ListOp::kRevertUnchanged, 0);
                if (started)
                {
                    // The next round now carries the filter mode itself, so it is zeroed here and
                    // the pane hears of it only after the last round.
                    more.release(); // the reply hands it back
                    filter = 0;
                }
            }
            if (!started) refresh();
            follow = true;
        }
        else
        {
            const int op = command->GetOperation();
            if (CCmd_ListOp::IsRevert(op))
            {
                // A true result means that the key was passed on to further work, which then also
                // takes care of the filter.
                if (RemoveRevertedFiles(command->GetStrList(), true,
                                        command->GetNotAllRevertedCount(), command->m_StillToRevert,
                                        key, filter))
                {
                    follow = true;
                    filter = 0;
                }
            }
            else if (op == CCmd_ListOp::kReopen)
                ApplyReopenResult(command->GetStrList());
            else if (op == CCmd_ListOp::kEdit)
            {
                std::vector<std::wstring> edited;
                for (const auto& stats : command->GetFileStatsList())
                    edited.push_back(stats->m_DepotPath);
                // A successful edit that brought no file statistics leaves nothing to mark in the
                // tree, so the depot view is refreshed instead.
                if (edited.empty())
                {
                    refresh();
                    follow = true;
                }
                else
                    MarkFilesOpenedForEdit(edited);
            }
        }
    }

    command->DeleteStats();
    // On closing, the lock is released even if follow is set, because the revert below is then not
    // started.
    if (!follow || MainWindowClosing()) command->ReleaseServerLock();

    if (revert && !MainWindowClosing())
    {
        m_WorkList.clear();
        // The refused files carry a revision, which is cut off. The files of takeBack are added as
        // they are.
        if (revertRefused)
            for (const std::wstring& file : refused)
                m_WorkList.push_back(file.substr(0, file.find(L'#')));
        m_WorkList.insert(m_WorkList.end(), takeBack.begin(), takeBack.end());
        auto next = std::make_unique<CCmd_ListOpStat>();
        next->Init(m_BusTarget, true, true, key);
        if (syncAfter)
        {
            // The refused files ride along with the revert, so that its reply can sync them in the
            // m_SyncAfterRevert branch above.
            next->m_SyncAfterRevert = true;
            next->GetMustSyncList() = refused;
        }
        else
            next->SetHitMaxFileSeeks(true);
        SetStatusText(LoadStringResource(IDS_STATUS_REVERTING_FILES));
        if (next->Run(m_WorkList, CCmd_ListOp::kRevert, 0))
            next.release(); // the reply hands it back
        else
        {
            // Nothing holds the key now: give it back.
            SetStatusText(wxString());
            ReleaseKey(key);
        }
    }
    // Read before the command is destroyed, since it is still needed at the end.
    const int notAllReverted = command->GetNotAllRevertedCount();
    command.reset();

    if (m_DeferredOpen.message)
    {
        // Copied and cleared before sending, so a reply handled during Send cannot open the file a
        // second time.
        const DeferredOpen open = m_DeferredOpen;
        m_DeferredOpen = DeferredOpen();
        if (const guiplatform::TargetId depot = DepotTarget())
            if (auto* bus = guiplatform::MessageBus::Current())
                // The depot pane reads the path as a string object.
                bus->Send(depot, open.message, reinterpret_cast<uintptr_t>(&open.path),
                          open.viewer);
    }
    // A filter left over at this point goes to the depot pane. Only without one does an incomplete
    // revert make the pane reload.
    if (filter != 0)
    {
        if (const guiplatform::TargetId depot = DepotTarget())
            if (auto* bus = guiplatform::MessageBus::Current())
                bus->Send(depot, WM_DEPOT_FILTER_OPENED, uintptr_t(filter), 0);
    }
    else if (notAllReverted != 0 && m_hDepotWnd)
    {
        wxCommandEvent reload(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_DEPOT_REFRESH));
        wxPostEvent(m_hDepotWnd, reload);
    }
}

// Last part of the chain from OnListOpStatDone: the files just synced are opened for edit again in
// the target changelist, still under the same key.
void CDeltaTreeCtrl::OnSyncDone(std::unique_ptr<CCmd_Get> command)
{
    if (!command) return;
    const int key = command->GetServerKey();
    m_WorkList.clear();
    // Only the files the sync really updated are taken, each cut at its '#', so "//depot/a.c#7"
    // gives "//depot/a.c".
    for (const std::wstring& line : command->m_UpdatedFiles)
        m_WorkList.push_back(line.substr(0, line.find(L'#')));
    bool started = false;
    if (!command->GetError() && !m_WorkList.empty() && !MainWindowClosing())
    {
        auto edit = std::make_unique<CCmd_ListOpStat>();
        edit->Init(m_BusTarget, true, true, key);
        edit->SetHitMaxFileSeeks(true);
        SetStatusText(LoadStringResource(IDS_STATUS_OPENING_FOR_EDIT));
        started = edit->Run(m_WorkList, CCmd_ListOp::kEdit, m_TargetChange);
        if (started) edit.release(); // the reply hands it back
    }
    // An error, an empty list, a closing window and an edit that fails to start all end the chain,
    // so the lock has to be given back here.
    if (!started)
    {
        SetStatusText(wxString());
        command->ReleaseServerLock();
    }
}

// Replaces each item by a new one with changed statistics instead of altering it in place. Paths
// that are not in the tree are skipped.
void CDeltaTreeCtrl::MarkFilesOpenedForEdit(const std::vector<std::wstring>& depotPaths)
{
    // Holds back repainting while items are deleted and inserted. The loop must not return early,
    // or the Thaw that belongs to this would be missed.
    Freeze();
    for (const std::wstring& path : depotPaths)
    {
        const wxTreeItemId item = FindFileItem(path.substr(0, path.rfind(L'#')));
        CQxFileStats* old = GetFile(item);
        if (!old) continue;
        // The copy and the parent item are both taken before DeleteFileItem, as neither the old
        // statistics nor the item can be relied on after it.
        auto copy = std::make_unique<CQxFileStats>();
        copy->Copy(*old);
        copy->SetOpenAction(CQxFileStats::kActionEdit, false);
        const wxTreeItemId change = GetItemParent(item);
        DeleteFileItem(item);
        InsertFileItem(std::move(copy), change, false);
    }
    Thaw();
    Refresh();
    SetStatusText(wxString());
}
