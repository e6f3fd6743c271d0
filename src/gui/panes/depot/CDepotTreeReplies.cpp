// CDepotTreeCtrl: the replies of the file operations. Up to 500 changed
// files are applied to the items in place with drawing off, more refresh
// the pane; the pending pane hears of every change. A reply deletes its
// command or hands it on (an add to the pending pane, a key to the next
// command or to the refresh).
#include "CDepotTreeCtrl.h"

#include "CCmd_Add.h"
#include "CCmd_Get.h"
#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "CCmd_Refresh.h"
#include "CQxFrameDialogs.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "DepotOperationSupport.h"
#include "QxAppServices.h"
#include "QxFileHelpers.h"
#include "QxLimits.h"
#include "QxLocalFileDigest.h"
#include "QxMessageBox.h"
#include "WxMessageBus.h"

#include <algorithm>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using namespace depotops;

namespace
{
constexpr int kUpdatedLines = 1265, kDeletedLines = 1335;
// No folder path begins so: every lookup of a batch walks.
const wxString kNoFolderMissing = "////";

wxString Count(size_t n)
{
    return wxString::Format("%zu", n);
}

void Status(uint32_t id, int level)
{
    AddToStatus(LoadStringResource(id).ToStdWstring(), level);
}

void StatusCount(uint32_t id, size_t n, int level)
{
    AddToStatus(FormatStringResource(id, {Count(n)}).ToStdWstring(), level);
}

bool ShowFileTypes()
{
    CQxAppState* app = GetAppState();
    return app && app->m_Settings.m_ShowFileTypes.load() != 0;
}

// Splits a path into its folder (with the last '/') and name.
void SplitPath(const wxString& path, wxString& folder, wxString& name)
{
    const int slash = path.Find('/', true);
    folder = slash == wxNOT_FOUND ? wxString() : path.Left(size_t(slash) + 1);
    name = slash == wxNOT_FOUND ? path : path.Mid(size_t(slash) + 1);
}
} // namespace

void CDepotTreeCtrl::SetDrawing(bool on, bool both)
{
    wxWindow* pending = both ? m_hDeltaWnd : nullptr;
    if (!on)
    {
        Freeze();
        if (pending) pending->Freeze();
        return;
    }
    if (pending && pending->IsFrozen()) pending->Thaw();
    if (IsFrozen()) Thaw();
    wxTreeCtrl::Refresh();
    Update();
    if (pending) pending->Refresh();
}

void CDepotTreeCtrl::RenewFileItem(const wxTreeItemId& item, CQxFileStats& file, bool text)
{
    if (text) wxTreeCtrl::SetItemText(item, file.GetFormattedFilename(ShowFileTypes()));
    SetImage(item, GetFileStateImage(file.GetFileFacts(), kFileFormDepot));
}

// ---------------------------------------------------------------------------
// Sync

void CDepotTreeCtrl::OnSyncDone(CCmd_Get* raw)
{
    std::unique_ptr<CCmd_Get> command(raw);
    const bool integrate = command->m_IntegrateFollowUp;
    const bool edit = command->m_PrepareForEdit;
    const bool recover = !command->m_CallerFiles.empty();
    bool refresh = false;
    bool runEdit = false, runRecover = false;
    if (command->GetError())
    {
        if (integrate && m_pIntegDlg) m_pIntegDlg->EnableButtons(true);
        // The history window that started it leaves its busy state; its
        // have revision stays.
        if (command->m_NotifyTarget)
            guiplatform::MessageBus::Current()->Post(command->m_NotifyTarget, WM_HISTORY_RELOAD,
                                                     CQxFrameDialogs::DepotHistory::kSyncFailed, 0);
        StatusBar(0);
        return;
    }
    const size_t updated = command->m_UpdatedFiles.size();
    const size_t deleted = command->m_DeletedFiles.size();
    const size_t added = size_t(command->m_AddedCount);
    if (command->m_pPreview)
    {
        if (updated == 0)
            Status(IDS_DEPOTOP_PREVIEW_NONE_UPDATED, 1);
        else
        {
            StatusCount(IDS_DEPOTOP_PREVIEW_UPDATED, updated, 1);
            if (added) StatusCount(IDS_DEPOTOP_PREVIEW_ADDED, added, 1);
        }
        if (deleted)
            StatusCount(IDS_DEPOTOP_PREVIEW_DELETED, deleted, 1);
        else
            Status(IDS_DEPOTOP_PREVIEW_NONE_DELETED, 1);
    }
    else
    {
        if ((updated <= kMaxInPlaceFiles && deleted <= kMaxInPlaceFiles) || integrate || edit ||
            recover)
        {
            SetDrawing(false, true);
            ApplySyncLines(kUpdatedLines, command->m_UpdatedFiles);
            ApplySyncLines(kDeletedLines, command->m_DeletedFiles);
            SetDrawing(true, true);
        }
        else
            refresh = true;
        if (updated == 0)
            Status(IDS_DEPOTOP_SYNC_NONE_UPDATED, 1);
        else
        {
            StatusCount(IDS_DEPOTOP_SYNC_UPDATED, updated, 1);
            if (added) StatusCount(IDS_DEPOTOP_SYNC_ADDED, added, 1);
        }
        // A file new to the workspace may sit in a folder the tree lacks.
        if (!refresh && !command->m_CallerFlagB &&
            std::any_of(command->m_UpdatedFiles.begin(), command->m_UpdatedFiles.end(),
                        [](const std::wstring& line) { return Contains(line, L" added as "); }))
            refresh = true;
        if (deleted)
            StatusCount(IDS_DEPOTOP_SYNC_DELETED, deleted, 1);
        else
            Status(IDS_DEPOTOP_SYNC_NONE_DELETED, 1);

        const int warnings = command->ReportWarnings();
        if (warnings > 0 &&
            (!integrate ||
             guiplatform::ShowAppMessageBox(this, LoadStringResource(IDS_DEPOT_INTEG_SYNC_WARNINGS),
                                            guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION) !=
                 guiplatform::IDYES))
        {
            if (edit)
                guiplatform::ShowAppMessageBox(
                    this, LoadStringResource(IDS_DEPOTOP_EDIT_AFTER_SYNC_STOPPED),
                    guiplatform::MB_OK | guiplatform::MB_ICONERROR);
            else if (recover)
                guiplatform::ShowAppMessageBox(
                    this, LoadStringResource(IDS_DEPOTOP_RECOVER_AFTER_SYNC_STOPPED),
                    guiplatform::MB_OK | guiplatform::MB_ICONERROR);
            refresh = true;
            if (integrate && m_pIntegDlg) m_pIntegDlg->EnableButtons(true);
        }
        else if (integrate)
        {
            // The integrate proper, its preview flag as the user chose it.
            if (m_pIntegDlg && RunIntegrate(false))
                refresh = false;
            else if (m_pIntegDlg)
                m_pIntegDlg->EnableButtons(true);
        }
        else if (edit)
        {
            runEdit = true;
            if (updated == 0) m_nSyncFirstDone = 1;
            // The items of the edit come back when the selection changed
            // meanwhile (and the tree still holds them).
            const std::vector<intptr_t>& items = command->m_ItemRefs;
            bool same = int(items.size()) == CMultiSelTreeCtrl::GetSelectedCount();
            for (size_t i = 0; same && i < items.size(); ++i)
                same = GetSelectedItem(int(i)).GetID() == reinterpret_cast<void*>(items[i]);
            if (!same && command->m_CallerNumberB == m_nGeneration)
            {
                UnselectAll();
                for (intptr_t item : items)
                    SetSelectState(wxTreeItemId(reinterpret_cast<void*>(item)), true);
            }
        }
        else if (recover)
        {
            m_WorkList.assign(command->m_CallerFiles.begin(), command->m_CallerFiles.end());
            runRecover = true;
        }
    }
    // The history window that started the sync reloads.
    if (command->m_NotifyTarget)
        guiplatform::MessageBus::Current()->Post(command->m_NotifyTarget, WM_HISTORY_RELOAD, 0,
                                                 command->m_NotifyCount);
    StatusBar(0);
    command.reset();
    if (runEdit)
        OpenForEditOrAdd();
    else if (runRecover)
        AddRecoveredFiles();
    else if (refresh)
        OnRefresh();
}

void CDepotTreeCtrl::ApplySyncLines(int kind, const std::list<std::wstring>& lines)
{
    m_NotFoundPrefix = kNoFolderMissing;
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    const guiplatform::TargetId pending = PendingTarget();
    CQxAppState* app = GetAppState();
    const bool showDeleted = app && app->m_Settings.m_ShowDeleted.load() != 0;
    for (const std::wstring& line : lines)
    {
        const size_t hash = line.find(L'#');
        const size_t dash = hash == std::wstring::npos ? hash : line.find(L" - ", hash);
        if (dash == std::wstring::npos)
        {
            // A line the tree cannot place: the later files still count.
            AddToStatus(FormatStringResource(IDS_DEPOTOP_SYNC_LINE_SKIPPED, {wxString(line)})
                            .ToStdWstring(),
                        2);
            continue;
        }
        long rev = 0;
        if (!wxString(line.substr(hash + 1, dash - hash - 1)).ToLong(&rev)) rev = 0;
        const wxString depotPath(line.substr(0, hash));
        wxString folder, name;
        SplitPath(depotPath, folder, name);
        const wxTreeItemId item = FindFileItem(folder, name);
        CQxFileStats* file = item.IsOk() ? GetFileRecord(item) : nullptr;
        if (!file)
        {
            CQxFileStats synced;
            synced.SetDepotPath(depotPath.ToStdWstring());
            synced.SetHaveRev(kind == kUpdatedLines ? int(rev) : 0);
            if (bus && pending)
                bus->Send(pending, WM_PENDING_FILE_STATE, reinterpret_cast<uintptr_t>(&synced), 0);
            continue;
        }
        file->SetDepotPath(depotPath.ToStdWstring());
        const int before = file->m_HaveRev;
        if (kind == kUpdatedLines)
        {
            file->SetHaveRev(int(rev));
            // The server's character set is known by now: no connection.
            std::wstring digest;
            GetLocalFileDigest(file->GetFileFacts(), digest, 0, true);
            file->m_Digest = digest;
        }
        else
        {
            file->SetHaveRev(0);
            file->m_Digest.clear();
            if (file->m_HeadAction == CQxFileStats::kActionDelete && !showDeleted)
            {
                DeleteItemAndEmptyParents(item);
                continue;
            }
        }
        RenewFileItem(item, *file, true);
        if (file->m_HaveRev != before && file->m_MyOpenAction != CQxFileStats::kActionNone && bus &&
            pending)
            bus->Send(pending, WM_PENDING_FILE_STATE, reinterpret_cast<uintptr_t>(file), 0);
    }
    StatusBar(0);
}

// ---------------------------------------------------------------------------
// List operations

void CDepotTreeCtrl::OnListOpStatDone(CCmd_ListOpStat* raw)
{
    std::unique_ptr<CCmd_ListOpStat> command(raw);
    int key = command->GetServerKey();
    bool passedOn = false;
    // The opened-files filter mode to restore (the filter's own
    // handler builds it again).
    const int filterMode = command->m_CallerNumberA;
    const int op = command->GetOperation();
    if (!command->GetError())
    {
        if (command->m_CallerNumberB > 0)
        {
            // The edited files of a reconcile follow under the same key.
            const int change = command->m_CallerNumberB - 1;
            auto next = std::make_unique<CCmd_ListOpStat>();
            next->Init(m_BusTarget, true, true, key);
            if (next->Run(m_WorkList2, CCmd_ListOp::kEdit, change))
            {
                next.release();
                StatusBar(IDS_DEPOTOP_OPENING_FOR_EDIT);
                passedOn = true;
            }
        }
        else if (command->HitMaxFileSeeks() ||
                 command->GetFileStatsList().size() > kMaxInPlaceFiles)
        {
            if (IQxPaneHost* host = QxPaneHost())
            {
                host->UpdateDepotView(true, key);
                passedOn = true;
            }
        }
        else
        {
            SetDrawing(false, true);
            if (CCmd_ListOp::IsRevert(op))
                ApplyRevertLines(command.get());
            else
                ApplyListOpResults(command.get());
            SetDrawing(true, true);
        }
    }
    StatusBar(0);
    command->DeleteStats();
    if (!passedOn || Closing()) ReleaseKey(key);
    const bool revertSummary = CCmd_ListOp::IsRevert(op) && command->GetOtherError();
    command.reset();
    if (filterMode == kFilterOpenedAnywhere || filterMode == kFilterOpenedHere)
        OnDepotFilterOpened(uintptr_t(filterMode));
    else if (revertSummary)
    {
        wxCommandEvent refresh(wxEVT_MENU,
                               guiplatform::CommandIds::ToWx(ID_VIEW_REFRESH_ACTIVE_PANE));
        GetEventHandler()->AddPendingEvent(refresh);
    }
}

void CDepotTreeCtrl::ApplyListOpResults(CCmd_ListOpStat* command)
{
    m_NotFoundPrefix = kNoFolderMissing;
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    const guiplatform::TargetId pending = PendingTarget();
    const int op = command->GetOperation();
    for (const auto& result : command->GetFileStatsList())
    {
        wxString folder, name;
        SplitPath(wxString(result->m_DepotPath), folder, name);
        const wxTreeItemId item = FindFileItem(folder, name);
        if (CQxFileStats* file = item.IsOk() ? GetFileRecord(item) : nullptr)
        {
            bool text = false;
            if (op == CCmd_ListOp::kLock)
                file->SetLocked(true, false);
            else if (op == CCmd_ListOp::kUnlock)
                file->SetLocked(false, false);
            else
            {
                if (op == CCmd_ListOp::kAdd) file->m_NotInDepot = result->m_NotInDepot;
                file->SetOpenAction(result->m_MyOpenAction, false);
                file->SetHaveRev(result->m_HaveRev);
                file->m_OpenChangeNum = result->m_OpenChangeNum;
                text = true;
            }
            if (result->m_HeadRev != 0 && result->m_HeadRev != file->m_HeadRev)
            {
                file->m_HeadRev = result->m_HeadRev;
                text = true;
            }
            RenewFileItem(item, *file, text);
        }
        if (bus && pending)
            bus->Send(pending, WM_PANE_FILE_UPDATE, reinterpret_cast<uintptr_t>(result.get()),
                      intptr_t(op));
    }
    StatusBar(0);
}

void CDepotTreeCtrl::ApplyRevertLines(CCmd_ListOpStat* command)
{
    std::vector<std::wstring> reverted;
    for (const std::wstring& line : command->GetStrList())
    {
        if (!Contains(line, L"reverted") && !Contains(line, L"was add, abandoned")) continue;
        const size_t hash = line.rfind(L'#');
        if (hash == std::wstring::npos) continue;
        reverted.push_back(line.substr(0, hash));
        OnPaneFileUpdate(wxString(reverted.back()));
    }
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    const guiplatform::TargetId pending = PendingTarget();
    if (!reverted.empty() && bus && pending)
    {
        bus->Send(pending, WM_PENDING_REVERT_DONE, reinterpret_cast<uintptr_t>(&reverted), 0);
        if (m_hDeltaWnd) m_hDeltaWnd->Refresh();
    }
    StatusBar(0);
}

void CDepotTreeCtrl::OnPaneFileUpdate(const wxString& depotPath)
{
    m_NotFoundPrefix = kNoFolderMissing;
    wxString folder, name;
    SplitPath(depotPath, folder, name);
    const wxTreeItemId item = FindFileItem(folder, name);
    CQxFileStats* file = item.IsOk() ? GetFileRecord(item) : nullptr;
    if (!file || (file->m_HeadRev == 0 && ViewMode() != kModeLocalAll)) return;
    file->SetLocked(false, false);
    file->SetOpenAction(CQxFileStats::kActionNone, false);
    file->m_OpenChangeNum = 0;
    if (file->m_HeadRev == 0 && file->m_NotInDepot) file->SetHaveRev(0);
    RenewFileItem(item, *file, false);
}

// ---------------------------------------------------------------------------
// Adds and refreshes

void CDepotTreeCtrl::OnAddDone(std::unique_ptr<CCmd_Add> command, bool recovered)
{
    int key = command->GetServerKey();
    if (recovered && !command->GetError())
        StatusCount(IDS_DEPOTOP_RECOVERED, command->GetStrList().size(), 1);
    if (command->GetError())
    {
        StatusBar(0);
        ReleaseKey(key);
        return;
    }
    if (command->HitMaxFileSeeks())
    {
        IQxPaneHost* host = QxPaneHost();
        if (host) host->UpdateDepotView(true, key);
        if (!host || Closing()) ReleaseKey(key);
        return;
    }
    SetDrawing(false, false);
    m_NotFoundPrefix = kNoFolderMissing;
    for (const auto& result : command->GetFileStatsList())
    {
        wxString folder, name;
        SplitPath(wxString(result->m_DepotPath), folder, name);
        wxTreeItemId item = FindFileItem(folder, name);
        CQxFileStats* file = item.IsOk() ? GetFileRecord(item) : nullptr;
        if (!file && IsLocalView() && !result->m_ClientPath.empty())
        {
            // The local views place files by their local path.
            SplitPath(wxString(result->m_ClientPath), folder, name);
            item = FindFileItem(folder, name);
            file = item.IsOk() ? GetFileRecord(item) : nullptr;
        }
        if (!file) continue;
        file->m_NotInDepot = recovered ? result->m_NotInDepot : true;
        file->SetOpenAction(result->m_MyOpenAction, false);
        if (!recovered || result->m_HaveRev != 0) file->SetHaveRev(result->m_HaveRev);
        file->m_OpenChangeNum = result->m_OpenChangeNum;
        RenewFileItem(item, *file, true);
    }
    SetDrawing(true, false);
    // The pending pane takes the command over, and with it the key, by
    // answering 1; else the key goes back here and the command is deleted.
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    const guiplatform::TargetId pending = PendingTarget();
    if (bus && pending &&
        bus->Send(pending, WM_ADD_DONE, reinterpret_cast<uintptr_t>(command.get()), 0) == 1)
        command.release();
    else
        ReleaseKey(key);
    StatusBar(0);
}

void CDepotTreeCtrl::OnRefreshDone(CCmd_Refresh* raw)
{
    std::unique_ptr<CCmd_Refresh> command(raw);
    if (!command->GetError()) Status(IDS_DEPOTOP_REFRESHED, 1);
    command.reset();
    StatusBar(0);
}
