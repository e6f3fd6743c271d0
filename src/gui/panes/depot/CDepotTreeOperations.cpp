// CDepotTreeCtrl: the file operations on the selection (sync, edit and
// add, delete, lock, revert, recover deleted, reconcile), the questions
// they ask first and the replies that chain a second command. A key
// taken for a question travels with the command and comes back in its
// reply (CDepotTreeReplies.cpp).
#include "CDepotTreeCtrl.h"

#include "CCmd_Add.h"
#include "CCmd_Diff.h"
#include "CCmd_Get.h"
#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "CCmd_Refresh.h"
#include "CCmd_Revert.h"
#include "CMsgBox.h"
#include "CQxFrameDialogs.h"
#include "CommandIds.h"
#include "DepotOperationSupport.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxServerLevels.h"
#include "WxMessageBus.h"

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::QxMessageEvent;
using namespace depotops;

namespace
{
constexpr int kOneFolderSelected = 100;
constexpr int kMsgBoxWarnDefault3 = 560; // warning icon, third button default
constexpr int kAnswerEditHave = 1301, kAnswerSync = 3, kAnswerCancel = 1302;
constexpr int kDeleteAskAbove = 50;
constexpr wchar_t kMissingMode = L'd', kChangedMode = L'e';

// A reconcile diff remembers which of its two passes it is.
class CReconcileDiff : public CCmd_Diff
{
public:
    // The type itself marks a reconcile's diff: OnOperationReply takes WM_DIFF_DONE for this class
    // and passes the pane's other diffs on.
    explicit CReconcileDiff(wchar_t mode) : m_Mode(mode) {}
    wchar_t m_Mode;
};

int Ask(wxWindow* parent, const wxString& text, unsigned type)
{
    return guiplatform::ShowAppMessageBox(parent, text, type);
}

void Tell(wxWindow* parent, uint32_t id, unsigned icon)
{
    guiplatform::ShowAppMessageBox(parent, LoadStringResource(id), guiplatform::MB_OK | icon);
}

void AppendToEach(std::vector<std::wstring>& specs, const std::wstring& suffix)
{
    for (std::wstring& spec : specs)
        spec += suffix;
}

// Starts command (already initialised) or deletes it; true when it runs.
template <class Command, class Start>
bool Launch(std::unique_ptr<Command> command, Start start, uint32_t runningText)
{
    // A refused start leaves the command to the unique_ptr, which deletes it on return. After a
    // successful one it is released here, because the reply handler takes it over. start runs
    // before Launch returns, so the callers' lambdas may capture their locals by reference.
    if (!start(*command)) return false;
    command.release();
    StatusBar(runningText);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Commands and replies of the pane

void CDepotTreeCtrl::BindOperations()
{
    using guiplatform::CommandIds::ToWx;
    // Entries that set m_nTargetChange to 0 drop a target left by an earlier command. The two
    // *_TO_TARGET entries run the same methods with the target as it stands.
    const std::pair<uint32_t, std::function<void()>> commands[] = {
        {ID_FILE_GET_LATEST, [this] { SyncSelection(false, false, false, wxString()); }},
        {ID_FILE_SYNC_PREVIEW, [this] { SyncSelection(true, false, false, wxString()); }},
        {ID_FILE_SYNC_REMOVE, [this] { SyncSelection(false, false, true, wxString()); }},
        {ID_FILE_SYNC_CUSTOM, [this] { CustomSync(); }},
        {ID_FILE_FORCE_SYNC_HEAD, [this] { ForceSyncToHead(); }},
        {ID_FILE_FORCE_SYNC_HAVE, [this] { ForceSyncHaveRevisions(); }},
        {ID_FILE_OPEN_FOR_EDIT,
         [this]
         {
             m_nTargetChange = 0;
             OpenForEditOrAdd();
         }},
        {ID_FILE_ADD_OR_EDIT,
         [this]
         {
             m_nTargetChange = 0;
             OpenForEditOrAdd();
         }},
        {ID_FILE_EDIT_TO_TARGET, [this] { OpenForEditOrAdd(); }},
        {ID_FILE_DELETE,
         [this]
         {
             m_nTargetChange = 0;
             MarkForDelete();
         }},
        {ID_FILE_DELETE_TO_TARGET, [this] { MarkForDelete(); }},
        {ID_FILE_LOCK, [this] { RunListOp(CCmd_ListOp::kLock); }},
        {ID_FILE_UNLOCK, [this] { RunListOp(CCmd_ListOp::kUnlock); }},
        {ID_FILE_REVERT, [this] { RevertSelection(); }},
        {ID_FILE_RECOVER_DELETED, [this] { RecoverDeleted(); }},
        {ID_FILE_RECONCILE, [this] { Reconcile(); }},
    };
    // The function is copied into the lambda, since the commands array is gone once this method
    // returns.
    for (const auto& [id, run] : commands)
        Bind(
            wxEVT_MENU, [run = run](wxCommandEvent&) { run(); }, ToWx(id));
    // One handler serves these messages. The message number doubles as the event id, so other
    // messages do not reach it through this binding.
    for (uint32_t message : {WM_SYNC_DONE, WM_LISTOPSTAT_DONE, WM_ADD_DONE, WM_DEPOT_ADD_DONE,
                             WM_REFRESH_DONE, WM_PANE_FILE_UPDATE, WM_SET_DEPOT_VIEWER,
                             WM_SYNC_OPTIONS_CHOSEN, WM_REVERT_UNCHANGED_DONE, WM_DIFF_DONE})
        Bind(wxEVT_QX_MESSAGE, &CDepotTreeCtrl::OnOperationReply, this, int(message));
}

// Turns a reply into a call of the method that goes on with it. Ownership of the command moves
// from the event to that method, which has to delete it.
void CDepotTreeCtrl::OnOperationReply(QxMessageEvent& event)
{
    // The null pointer passed in only names the wanted type. The payload is taken as the base
    // class and then cast; a command of another type is deleted here and the caller gets null.
    auto take = [&event](auto* typed)
    {
        using T = std::remove_pointer_t<decltype(typed)>;
        std::unique_ptr<CQxCommand> command = event.TakePayload<CQxCommand>();
        T* result = dynamic_cast<T*>(command.get());
        if (result) command.release();
        return result;
    };
    switch (event.GetMessage())
    {
    case WM_SYNC_DONE:
        if (CCmd_Get* command = take(static_cast<CCmd_Get*>(nullptr))) OnSyncDone(command);
        break;
    case WM_LISTOPSTAT_DONE:
        if (CCmd_ListOpStat* command = take(static_cast<CCmd_ListOpStat*>(nullptr)))
            OnListOpStatDone(command);
        break;
    case WM_ADD_DONE:
    // The two add replies share a handler. Its flag is true for WM_DEPOT_ADD_DONE, the message
    // AddRecoveredFiles asks for.
    case WM_DEPOT_ADD_DONE:
        if (CCmd_Add* command = take(static_cast<CCmd_Add*>(nullptr)))
            OnAddDone(std::unique_ptr<CCmd_Add>(command), event.GetMessage() == WM_DEPOT_ADD_DONE);
        break;
    case WM_REFRESH_DONE:
        if (CCmd_Refresh* command = take(static_cast<CCmd_Refresh*>(nullptr)))
            OnRefreshDone(command);
        break;
    case WM_PANE_FILE_UPDATE:
        // The pending pane's depot path, a text valid during the call.
        if (auto* path = reinterpret_cast<const wchar_t*>(event.GetWParam()))
            OnPaneFileUpdate(wxString(path));
        event.SetResult(0);
        break;
    case WM_SET_DEPOT_VIEWER:
        if (auto* text = reinterpret_cast<const wchar_t*>(event.GetLParam())) m_NextViewer = text;
        event.SetResult(0);
        break;
    case WM_SYNC_OPTIONS_CHOSEN:
    {
        // The choice is posted: one that arrives after its dialog went
        // points at nothing and is dropped.
        auto* text = reinterpret_cast<const std::wstring*>(event.GetLParam());
        // Cleared by OnSyncOptionsChosen when the dialog closes, which is how a late choice is
        // recognised.
        if (m_pCustomGetDlg)
            OnSyncOptionsChosen(int(event.GetWParam()), text ? wxString(*text) : wxString());
        event.SetResult(0);
        break;
    }
    case WM_REVERT_UNCHANGED_DONE:
        if (CCmd_Revert* command = take(static_cast<CCmd_Revert*>(nullptr)))
            OnRevertUnchangedDone(command);
        event.SetResult(0);
        break;
    case WM_DIFF_DONE:
        // The other diffs of the pane are not the reconcile's.
        if (auto diff = event.TakePayload<CReconcileDiff>())
        {
            // Read before release(): the order in which arguments are evaluated is not fixed, and
            // after release() diff is null.
            const wchar_t mode = diff->m_Mode;
            OnReconcileDiffDone(diff.release(), mode);
        }
        else
            event.Skip();
        break;
    default:
        event.Skip();
    }
}

// 0 stands for no pending pane or no message bus, so a nonzero result also tells the caller that
// the bus exists.
guiplatform::TargetId CDepotTreeCtrl::PendingTarget() const
{
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    return m_hDeltaWnd && bus ? guiplatform::WindowTarget::Attach(m_hDeltaWnd) : 0;
}

// Gives the name under which a file is synced: the escaped local path as a rule, but the depot
// path with overlay mappings, without a client path, or when the depot path holds a '%', as in
// "a%40b.c".
wxString CDepotTreeCtrl::SyncSpecOf(const CQxFileStats& file) const
{
    if (OverlayMappings() || file.m_DepotPath.find(L'%') != std::wstring::npos ||
        file.m_ClientPath.empty())
        return wxString(file.m_DepotPath);
    return EscapeLocalPath(wxString(file.m_ClientPath));
}

// ---------------------------------------------------------------------------
// Sync

void CDepotTreeCtrl::SyncSelection(bool preview, bool force, bool remove, const wxString& suffix)
{
    // Builds one spec per selected item into m_WorkList and starts a sync. Files go by SyncSpecOf,
    // folders by their path with "..." added. remove takes the place of suffix.
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    if (count == 0) return;
    m_WorkList.clear();
    // "#none" syncs to no revision and so takes the files out of the workspace: "//depot/src/..."
    // becomes "//depot/src/...#none".
    const std::wstring end = remove ? std::wstring(L"#none") : suffix.ToStdWstring();
    // Going backwards and inserting at the front keeps the specs in selection order.
    for (int i = count - 1; i >= 0; --i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        CQxFileStats* file = GetFileRecord(item);
        wxString spec;
        if (!file)
        {
            spec = GetItemPath(item);
            if (IsLocalView()) spec = EscapeLocalPath(spec);
            // Keeps a folder path that already ends in a separator from getting a second one.
            if (!spec.EndsWith(wxString(m_Separator))) spec += m_Separator;
            spec += "...";
        }
        else
            spec = SyncSpecOf(*file);
        m_WorkList.insert(m_WorkList.begin(), spec.ToStdWstring() + end);
    }
    auto command = std::make_unique<CCmd_Get>();
    command->Init(m_BusTarget, true);
    Launch(
        std::move(command),
        [&](CCmd_Get& c) { return c.Run(m_WorkList, preview ? this : nullptr, force); },
        IDS_STATUS_SYNCING_FILES);
}

// Refused with a bell below kLevelHaveSync. Otherwise the specs of the selection go to
// ForceSyncWorkListTo.
void CDepotTreeCtrl::ForceSyncToHead()
{
    if (QxServerLevel() < kLevelHaveSync)
    {
        wxBell();
        return;
    }
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    GetSelectedSpecs(m_WorkList, OverlayMappings(), false, false);
    ForceSyncWorkListTo(L"#head");
}

// Changes m_WorkList itself, so the caller must fill it with specs that carry no revision. A
// second call on the same list would turn "a.c#have" into "a.c#have#have".
void CDepotTreeCtrl::ForceSyncWorkListTo(const wchar_t* revision)
{
    AppendToEach(m_WorkList, revision);
    auto command = std::make_unique<CCmd_Get>();
    command->Init(m_BusTarget, true);
    Launch(
        std::move(command), [&](CCmd_Get& c) { return c.Run(m_WorkList, nullptr, true); },
        IDS_STATUS_SYNCING_FILES);
}

// Works on m_WorkList as the caller left it, without revisions. ForceSyncHaveRevisions fills it
// from the selection, OnReconcileDiffDone from the files chosen in the dialog.
void CDepotTreeCtrl::RestoreWorkListHaveRevisions()
{
    // Below level 4 the server has no "#have" sync: it refreshes instead.
    if (QxServerLevel() < kLevelHaveSync)
    {
        auto command = std::make_unique<CCmd_Refresh>();
        command->Init(m_BusTarget, true);
        Launch(
            std::move(command), [&](CCmd_Refresh& c) { return c.Run(m_WorkList); },
            IDS_DEPOTOP_REFRESHING);
        return;
    }
    ForceSyncWorkListTo(L"#have");
}

// The same specs as for ForceSyncToHead, but an old server is no obstacle here, because
// RestoreWorkListHaveRevisions has a refresh to fall back on.
void CDepotTreeCtrl::ForceSyncHaveRevisions()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    GetSelectedSpecs(m_WorkList, OverlayMappings(), false, false);
    RestoreWorkListHaveRevisions();
}

// Opens the sync dialog beside the tree and returns. The choice comes back later as
// WM_SYNC_OPTIONS_CHOSEN, and OnSyncOptionsChosen then syncs whatever is selected at that time.
void CDepotTreeCtrl::CustomSync()
{
    IQxPaneHost* host = QxPaneHost();
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    // One sync dialog at a time, and none beside another operation's.
    if (!host || host->IsModelessOpDialog() || count == 0 || m_pCustomGetDlg) return;
    // A single folder is reported to the dialog with its own code in place of the count 1, which
    // would read as one file.
    const int told = count == 1 && IsFolderItem(GetSelectedItem(0)) ? kOneFolderSelected : count;
    // Set before the dialog opens and taken back below if it does not. Left set, it would block
    // the next custom sync.
    host->SetModelessOpDialog(true);
    CQxFrameDialogs::SyncBrowse browse;
    // A pane that does not exist is passed on as target 0.
    auto target = [](wxWindow* pane)
    { return pane ? guiplatform::WindowTarget::Attach(pane) : guiplatform::TargetId(0); };
    browse.changes = target(m_hOldChgWnd);
    browse.labels = target(m_hLabelWnd);
    browse.clients = target(m_hClientWnd);
    m_pCustomGetDlg = host->GetFrameDialogs().OpenCustomSync(this, told, browse);
    if (!m_pCustomGetDlg)
    {
        host->SetModelessOpDialog(false);
        Tell(this, IDS_DEPOTOP_NO_DIALOG, guiplatform::MB_ICONERROR);
    }
}

// revision is the suffix put behind the specs. The two previews return early, so the dialog and
// the modeless flag stay; the other buttons, unknown ones included, end at the common close below.
void CDepotTreeCtrl::OnSyncOptionsChosen(int button, const wxString& revision)
{
    switch (button)
    {
    case IDC_CUSTOM_SYNC_SYNC:
        SyncSelection(false, false, false, revision);
        break;
    case IDC_CUSTOM_SYNC_PREVIEW:
        SyncSelection(true, false, false, revision);
        return; // the dialog stays open
    case IDC_CUSTOM_SYNC_FORCE:
        SyncSelection(false, true, false, revision);
        break;
    case IDC_CUSTOM_SYNC_FORCE_PREVIEW:
        SyncSelection(true, true, false, revision);
        return;
    default:
        break;
    }
    if (m_pCustomGetDlg) m_pCustomGetDlg->Destroy();
    // Must follow Destroy: CustomSync refuses to open while this is set, and OnOperationReply
    // would act on late choices.
    m_pCustomGetDlg = nullptr;
    if (IQxPaneHost* host = QxPaneHost()) host->SetModelessOpDialog(false);
}

// ---------------------------------------------------------------------------
// Edit and add, delete, lock

void CDepotTreeCtrl::OpenForEditOrAdd()
{
    // Asks up to three questions (files not at head, files opened by others, too many files) and
    // then starts an add or an edit. The user may choose to sync instead, which ends this call
    // with the sync command carrying what a later edit needs.
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    // Copied because the member is cleared further down, while the edit command still needs the
    // value. Nonzero skips the question about files not at head, so a sync done for this edit does
    // not lead to asking again.
    const int syncFirstDone = m_nSyncFirstDone;
    CQxAppState* app = GetAppState();
    if (!app) return;
    // 0 means that no key is held. From the first TakeKey on, a way out that does not start a
    // command has to release the key; a started command takes it along.
    int key = 0;
    if (SelectionHasOutOfDate() && !syncFirstDone)
    {
        if (!TakeKey(key)) return;
        // Files deleted on the server cannot be edited by syncing first, so this ends before the
        // question is put.
        if (SelectionHasDeletedUnsynced())
        {
            Tell(this, IDS_DEPOTOP_EDIT_DELETED_UNSYNCED, guiplatform::MB_ICONWARNING);
            ReleaseKey(key);
            return;
        }
        const int answer =
            ShowMsgBox(IDS_EDIT_NOT_AT_HEAD_QUESTION, kMsgBoxWarnDefault3, kAnswerCancel, this);
        if (answer == kAnswerSync)
        {
            // The sync is started without the key, so it is given back first.
            ReleaseKey(key);
            m_WorkList.clear();
            std::vector<CQxFileStats*> files;
            auto command = std::make_unique<CCmd_Get>();
            for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
            {
                const wxTreeItemId item = GetSelectedItem(i);
                // Selected folders and current files are noted here too, though only outdated
                // files are synced. The ids are raw handles of tree items and travel with the
                // m_nGeneration that was current when they were taken.
                command->m_ItemRefs.insert(command->m_ItemRefs.begin(),
                                           reinterpret_cast<intptr_t>(item.GetID()));
                CQxFileStats* file = GetFileRecord(item);
                // Have 2 and head 5 is synced, as is have 0, a file not in the workspace. Folders
                // have no record and are left out.
                if (file && file->m_HaveRev < file->m_HeadRev)
                    m_WorkList.insert(m_WorkList.begin(), SyncSpecOf(*file).ToStdWstring());
            }
            // Happens when no selected file itself is behind, for instance with only folders
            // selected. Nothing is synced or opened then.
            if (m_WorkList.empty()) return;
            command->m_PrepareForEdit = true;
            command->m_CallerNumberB = m_nGeneration;
            command->Init(m_BusTarget, true);
            Launch(
                std::move(command), [&](CCmd_Get& c) { return c.Run(m_WorkList, nullptr, false); },
                IDS_STATUS_SYNCING_FILES);
            return;
        }
        // Whatever is neither sync nor edit counts as cancel.
        if (answer != kAnswerEditHave)
        {
            ReleaseKey(key);
            return;
        }
    }
    m_nSyncFirstDone = 0;
    // The setting is tested first, so the selection is searched and the question put only when the
    // warning is wanted.
    if (app->m_Settings.m_WarnAlreadyOpened.load() && SelectionHasOpenedByOther() &&
        Ask(this, LoadStringResource(IDS_DEPOTOP_EDIT_OPENED_BY_OTHER),
            guiplatform::MB_YESNO | guiplatform::MB_ICONWARNING) != guiplatform::IDYES)
    {
        ReleaseKey(key);
        return;
    }
    long limit = 0;
    // The limit is stored as text. Text that is not a number gives 0, which turns the limit off.
    if (!wxString(app->m_Settings.m_WarnLimitOpen.Get()).ToLong(&limit)) limit = 0;
    const int files = CountSelectedFiles();
    // A negative count means the files could not be counted, and that asks even without a limit.
    // With limit 20, 20 files pass and 21 ask.
    if (files < 0 || (limit > 0 && files > limit))
    {
        // The key may be held since the first question and must not be taken twice.
        if (!key && !TakeKey(key)) return;
        const wxString question = files < 0 ? LoadStringResource(IDS_DEPOTOP_EDIT_MANY_UNCOUNTED)
                                            : FormatStringResource(IDS_DEPOTOP_EDIT_MANY,
                                                                   {wxString::Format("%d", files)});
        if (Ask(this, question, guiplatform::MB_YESNO | guiplatform::MB_ICONWARNING) !=
            guiplatform::IDYES)
        {
            ReleaseKey(key);
            return;
        }
    }
    // Adding is chosen in the local view of all files when no folder is selected and something can
    // be added, or in whichever view when something can be recovered. The rest is opened for edit
    // below.
    if ((ViewMode() == kModeLocalAll && !SelectionHasFolder() && SelectionHasAddable()) ||
        SelectionHasRecoverable())
    {
        std::vector<std::wstring> specs;
        GetSelectedSpecs(specs, false, false, true);
        m_WorkList2.clear();
        m_WorkList3.clear();
        // rfind with position 0 only tests the beginning: depot paths go to m_WorkList3, local
        // paths to m_WorkList2, and Run takes them as separate lists.
        for (const std::wstring& spec : specs)
            (spec.rfind(L"//", 0) == 0 ? m_WorkList3 : m_WorkList2).push_back(spec);
        auto command = std::make_unique<CCmd_Add>();
        command->Init(m_BusTarget, true, true, key);
        command->m_CollectExisting = true;
        command->SetHitMaxFileSeeks(false);
        if (!Launch(
                std::move(command),
                [&](CCmd_Add& c) {
                    return c.Run(m_nTargetChange, m_WorkList2,
                                 m_WorkList3.empty() ? nullptr : &m_WorkList3);
                },
                IDS_STATUS_ADDING_FILES))
            ReleaseKey(key);
        return;
    }
    GetSelectedSpecs(m_WorkList, false, false, false);
    auto command = std::make_unique<CCmd_ListOpStat>();
    command->Init(m_BusTarget, true, true, key);
    command->SetHitMaxFileSeeks(syncFirstDone != 0);
    if (!Launch(
            std::move(command),
            [&](CCmd_ListOpStat& c)
            { return c.Run(m_WorkList, CCmd_ListOp::kEdit, m_nTargetChange); },
            IDS_DEPOTOP_OPENING_FOR_EDIT))
        ReleaseKey(key);
}

// Marks the selection for delete in m_nTargetChange, asking first when there are many files. 50
// files go through unasked, 51 ask, and so does a selection that could not be counted. Without a
// question the key stays 0.
void CDepotTreeCtrl::MarkForDelete()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    int key = 0;
    const int files = CountSelectedFiles();
    if (files < 0 || files > kDeleteAskAbove)
    {
        if (!TakeKey(key)) return;
        const wxString question = files < 0 ? LoadStringResource(IDS_DEPOTOP_DELETE_MANY_UNCOUNTED)
                                            : FormatStringResource(IDS_DEPOTOP_DELETE_MANY,
                                                                   {wxString::Format("%d", files)});
        if (Ask(this, question, guiplatform::MB_OKCANCEL | guiplatform::MB_ICONWARNING) !=
            guiplatform::IDOK)
        {
            ReleaseKey(key);
            return;
        }
    }
    GetSelectedSpecs(m_WorkList, false, false, false);
    auto command = std::make_unique<CCmd_ListOpStat>();
    command->Init(m_BusTarget, true, true, key);
    if (!Launch(
            std::move(command),
            [&](CCmd_ListOpStat& c)
            { return c.Run(m_WorkList, CCmd_ListOp::kDelete, m_nTargetChange); },
            IDS_STATUS_OPENING_FOR_DELETE))
        ReleaseKey(key);
}

// Shared by lock and unlock. It asks nothing and so needs no key.
void CDepotTreeCtrl::RunListOp(int op)
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    GetSelectedSpecs(m_WorkList, false, false, false);
    auto command = std::make_unique<CCmd_ListOpStat>();
    command->Init(m_BusTarget, true, true);
    Launch(
        std::move(command), [&](CCmd_ListOpStat& c) { return c.Run(m_WorkList, op, 0); },
        op == CCmd_ListOp::kLock ? IDS_DEPOTOP_LOCKING : IDS_DEPOTOP_UNLOCKING);
}

// ---------------------------------------------------------------------------
// Revert

void CDepotTreeCtrl::RevertSelection()
{
    // Reverts at once or first looks for unchanged files, so that the question can be left out
    // when no edits would be lost. That search starts here and OnRevertUnchangedDone goes on from
    // its reply.
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    // True means to revert without searching for unchanged files. It also becomes true once the
    // user has agreed below, so the question is not put a second time.
    bool shortcut = SelectionAllUnopenedOrAdd();
    CQxAppState* app = GetAppState();
    const bool alwaysWarn = app && app->m_Settings.m_AlwaysWarnOnRevert.load() != 0;
    // A server too old for the search needs the question, unless the selection is already a
    // shortcut. The setting asks in both cases.
    if ((!shortcut && QxServerLevel() < kLevelRevertUnchanged) || alwaysWarn)
    {
        if (Ask(this, LoadStringResource(IDS_REVERT_SELECTED_QUESTION),
                guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION) != guiplatform::IDYES)
            return;
        shortcut = true;
    }
    GetSelectedSpecs(m_WorkList, true, false, false);
    // The opened-files filter comes back after the revert.
    m_nRevertFilterMode =
        m_bFilterActive && (m_FilterMode == 1 || m_FilterMode == 2) ? m_FilterMode : 0;
    if (QxServerLevel() < kLevelRevertUnchanged || shortcut)
    {
        auto command = std::make_unique<CCmd_ListOpStat>();
        command->Init(m_BusTarget, true, true);
        command->m_CallerNumberA = m_nRevertFilterMode;
        Launch(
            std::move(command),
            [&](CCmd_ListOpStat& c) { return c.Run(m_WorkList, CCmd_ListOp::kRevert, 0); },
            IDS_STATUS_REVERTING_FILES);
        return;
    }
    // The search runs on a copy. m_WorkList stays as it is, because OnRevertUnchangedDone compares
    // its size with the counts and then reverts that list.
    m_WorkList3 = m_WorkList;
    auto preview = std::make_unique<CCmd_Revert>();
    preview->Init(m_BusTarget, true);
    // This message brings the reply to OnRevertUnchangedDone and apart from that of an ordinary
    // revert.
    preview->SetReplyMsg(WM_REVERT_UNCHANGED_DONE);
    Launch(
        std::move(preview),
        [&](CCmd_Revert& c)
        { return c.Run(m_WorkList3, std::wstring(), true, true, false, false); },
        IDS_PENDING_FINDING_UNCHANGED);
}

// Decides from the search whether to ask. With 3 specs, 3 unchanged files are reverted as
// unchanged, and 2 unchanged plus 1 not opened are reverted plainly, both unasked. With 2
// unchanged and none unopened, one file has changes, so the user is asked. A failed search asks as
// well.
void CDepotTreeCtrl::OnRevertUnchangedDone(CCmd_Revert* preview)
{
    std::unique_ptr<CCmd_Revert> owned(preview);
    bool ask = true;
    int op = CCmd_ListOp::kRevert;
    if (!preview->GetError())
    {
        const size_t unchanged = preview->GetRevertedList().size();
        const size_t notOpened = size_t(preview->GetNotOpenedCount());
        if (unchanged + notOpened == m_WorkList.size())
        {
            ask = false;
            op = notOpened == 0 ? CCmd_ListOp::kRevertUnchanged : CCmd_ListOp::kRevert;
        }
    }
    // Frees the search before the message box can hold this method up. preview points at nothing
    // from here on.
    owned.reset();
    if (ask)
    {
        if (Ask(this, LoadStringResource(IDS_REVERT_SELECTED_QUESTION),
                guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION) != guiplatform::IDYES)
        {
            StatusBar(0);
            return;
        }
        op = CCmd_ListOp::kRevert;
    }
    auto command = std::make_unique<CCmd_ListOpStat>();
    command->Init(m_BusTarget, true, true);
    // Sent along again, since this is a new command and the search did not carry the filter mode.
    command->m_CallerNumberA = m_nRevertFilterMode;
    if (!Launch(
            std::move(command), [&](CCmd_ListOpStat& c) { return c.Run(m_WorkList, op, 0); },
            IDS_STATUS_REVERTING_FILES))
        StatusBar(0);
}

// ---------------------------------------------------------------------------
// Recover deleted files

void CDepotTreeCtrl::RecoverDeleted()
{
    // Sorts the selected files into two lists: m_WorkList with the files to add again, and
    // m_WorkList2 with the revisions to fetch first. If something has to be fetched, the sync runs
    // now and the add has to wait for it; otherwise the add starts at once.
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    if (count == 0) return;
    m_WorkList.clear();
    m_WorkList2.clear();
    int rejected = 0, selected = 0;
    for (int i = count - 1; i >= 0; --i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        CQxFileStats* file = GetFileRecord(item);
        // Folders are passed over and do not count in the numbers of the question below.
        if (!file) continue;
        ++selected;
        // Recoverable means deleted at head, not opened by this user, with a have revision below
        // the head and a known client path.
        if (file->m_HeadAction != CQxFileStats::kActionDelete ||
            file->m_MyOpenAction != CQxFileStats::kActionNone || file->m_HeadRev == 0 ||
            file->m_HaveRev >= file->m_HeadRev || file->m_ClientPath.empty())
        {
            AddToStatus(
                FormatStringResource(IDS_DEPOTOP_NOT_RECOVERABLE, {wxString(file->m_DepotPath)})
                    .ToStdWstring(),
                2);
            ++rejected;
            continue;
        }
        const bool depot = OverlayMappings() || file->m_DepotPath.find(L'%') != std::wstring::npos;
        m_WorkList.insert(m_WorkList.begin(),
                          depot ? file->m_DepotPath : GetItemPath(item).ToStdWstring());
        // A file not in the workspace is fetched at the revision before the delete: head 5 gives
        // "#4". A file with have 3 is already there and goes to the add list alone.
        if (file->m_HaveRev == 0)
            m_WorkList2.insert(m_WorkList2.begin(), wxString::Format("%s#%ld", SyncSpecOf(*file),
                                                                     long(file->m_HeadRev) - 1)
                                                        .ToStdWstring());
    }
    if (rejected > 0)
    {
        // The status lines have already told the user about each file, so there is nothing left to
        // ask.
        if (rejected == selected) return;
        if (Ask(this,
                FormatStringResource(IDS_DEPOTOP_RECOVER_SOME, {wxString::Format("%d", rejected),
                                                                wxString::Format("%d", selected)}),
                guiplatform::MB_YESNO | guiplatform::MB_ICONWARNING) != guiplatform::IDYES)
            return;
    }
    if (m_WorkList.empty()) return;
    // A file has to be on disk before it can be added. The add list therefore travels with the
    // sync in m_CallerFiles.
    if (!m_WorkList2.empty())
    {
        auto command = std::make_unique<CCmd_Get>();
        command->Init(m_BusTarget, true);
        command->m_CallerFiles.assign(m_WorkList.begin(), m_WorkList.end());
        Launch(
            std::move(command), [&](CCmd_Get& c) { return c.Run(m_WorkList2, nullptr, false); },
            IDS_STATUS_SYNCING_FILES);
        return;
    }
    AddRecoveredFiles();
}

// Adds what is in m_WorkList, which the caller must have filled. The reply message set here tells
// this add from an ordinary one in OnOperationReply.
void CDepotTreeCtrl::AddRecoveredFiles()
{
    if (m_WorkList.empty()) return;
    auto command = std::make_unique<CCmd_Add>();
    command->Init(m_BusTarget, true, true);
    command->SetReplyMsg(WM_DEPOT_ADD_DONE);
    Launch(
        std::move(command), [&](CCmd_Add& c) { return c.Run(0, m_WorkList, nullptr); },
        IDS_DEPOTOP_RECOVERING);
}

// ---------------------------------------------------------------------------
// Reconcile

namespace
{
// Reads the selection afresh for each of the two passes, since the first pass replaces its specs
// with the files it found.
void ReconcileSpecs(CDepotTreeCtrl& tree, std::vector<std::wstring>& specs)
{
    specs.clear();
    for (int i = 0; i < tree.CMultiSelTreeCtrl::GetSelectedCount(); ++i)
    {
        const wxTreeItemId item = tree.GetSelectedItem(i);
        if (CQxFileStats* file = tree.GetFileRecord(item))
            specs.push_back(file->m_DepotPath);
        else
            specs.push_back((tree.GetItemPath(item) + "...").ToStdWstring());
    }
}
} // namespace

// Starts the first of two diffs, the one for missing files. Its reply starts the second, for
// changed files, and the reply to that one opens the dialog; both arrive in OnReconcileDiffDone.
void CDepotTreeCtrl::Reconcile()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    ReconcileSpecs(*this, m_WorkList);
    auto command = std::make_unique<CReconcileDiff>(kMissingMode);
    command->Init(m_BusTarget, true);
    Launch(
        std::move(command),
        [&](CReconcileDiff& c) { return c.Run(m_WorkList, {}, kMissingMode, false); },
        IDS_DEPOTOP_FINDING_MISSING);
}

// Runs once per pass. The first stores the missing files in m_WorkList and starts the second diff.
// The second stores the changed files in m_WorkList2, lets the user choose, and then restores the
// files or opens them for delete and edit.
void CDepotTreeCtrl::OnReconcileDiffDone(CCmd_Diff* diff, wchar_t mode)
{
    std::unique_ptr<CCmd_Diff> owned(diff);
    IQxPaneHost* host = QxPaneHost();
    // Each way out below has to call done(), or the count stays raised.
    if (host) host->IncModalCount();
    const bool missing = mode == kMissingMode;
    // On entry this list still holds the specs that were searched. It is replaced by the files
    // found, and emptied when there are none or the diff failed, so that the specs are not taken
    // for results.
    std::vector<std::wstring>& target = missing ? m_WorkList : m_WorkList2;
    if (!diff->GetError())
    {
        std::vector<std::wstring>& lines = diff->GetStrList();
        if (!lines.empty())
        {
            AddToStatus(
                LoadStringResource(missing ? IDS_DEPOTOP_MISSING_FOUND : IDS_DEPOTOP_CHANGED_FOUND)
                    .ToStdWstring(),
                2);
            target.clear();
            for (const std::wstring& line : lines)
            {
                target.push_back(line);
                AddToStatus(FormatStringResource(missing ? IDS_DEPOTOP_MISSING_LINE
                                                         : IDS_DEPOTOP_CHANGED_LINE,
                                                 {wxString(line)})
                                .ToStdWstring(),
                            2);
            }
        }
        else
        {
            target.clear();
            AddToStatus(
                LoadStringResource(missing ? IDS_DEPOTOP_NO_MISSING : IDS_DEPOTOP_NO_CHANGED)
                    .ToStdWstring(),
                1);
        }
    }
    else
        target.clear();
    // The lines were copied into target before this, as they belong to the diff.
    owned.reset();

    auto done = [host]
    {
        if (host) host->DecModalCount();
    };
    if (missing)
    {
        // Fills the second list and leaves m_WorkList alone, which holds the missing files until
        // the second reply. If the selection changed meanwhile, this pass covers the new one.
        ReconcileSpecs(*this, m_WorkList2);
        auto next = std::make_unique<CReconcileDiff>(kChangedMode);
        next->Init(m_BusTarget, true);
        if (!Launch(
                std::move(next),
                [&](CReconcileDiff& c) { return c.Run(m_WorkList2, {}, kChangedMode, false); },
                IDS_DEPOTOP_FINDING_CHANGED))
            StatusBar(0);
        done();
        return;
    }
    if (m_WorkList.empty() && m_WorkList2.empty())
    {
        StatusBar(0);
        done();
        return;
    }
    StatusBar(IDS_DEPOTOP_RECONCILE_CHOOSING);
    CQxFrameDialogs::ForceSyncChoice choice;
    // The dialog works on copies and hands back the files to act on in the same two lists.
    choice.missing = m_WorkList;
    choice.edited = m_WorkList2;
    choice.defaultChange = LoadStringResource(IDS_PENDING_DEFAULT_CAPTION).ToStdWstring();
    choice.depotTarget = m_BusTarget;
    // The bus needs no test of its own, because PendingTarget returns 0 without one. The address
    // of the local list travels as a number for the pending pane to fill.
    if (guiplatform::TargetId pending = PendingTarget())
        guiplatform::MessageBus::Current()->Send(
            pending, WM_GET_CHANGE_CHOICES, reinterpret_cast<uintptr_t>(&choice.changeChoices));
    // Without a host there is no dialog, and that is handled as a cancel.
    const bool ok = host && host->GetFrameDialogs().RunForceSync(choice);
    if (!ok || (choice.missing.empty() && choice.edited.empty()))
    {
        m_WorkList.clear();
        m_WorkList2.clear();
        StatusBar(0);
        done();
        return;
    }
    m_WorkList = choice.missing;
    m_WorkList2 = choice.edited;
    // Restoring treats both kinds alike: the lists are joined and force-synced to the have
    // revisions, which brings missing files back and overwrites local edits.
    if (choice.choice == 1)
    {
        m_WorkList.insert(m_WorkList.end(), m_WorkList2.begin(), m_WorkList2.end());
        m_WorkList2.clear();
        RestoreWorkListHaveRevisions();
        done();
        return;
    }
    // The server may have become busy while the dialog was open.
    if (ServerBusy())
    {
        Tell(this, IDS_DEPOTOP_SERVER_BUSY, guiplatform::MB_ICONERROR);
        done();
        return;
    }
    auto command = std::make_unique<CCmd_ListOpStat>();
    command->Init(m_BusTarget, true, true);
    // Missing files come first, opened for delete. If changed files are waiting too, the command
    // carries the changelist number plus one, so change 0 travels as 1 and differs from 0. With no
    // missing files the edit starts right here.
    if (!m_WorkList.empty())
    {
        // The edited files follow in the same changelist, under the same key.
        if (!m_WorkList2.empty()) command->m_CallerNumberB = choice.change + 1;
        Launch(
            std::move(command),
            [&](CCmd_ListOpStat& c)
            { return c.Run(m_WorkList, CCmd_ListOp::kDelete, choice.change); },
            IDS_STATUS_OPENING_FOR_DELETE);
    }
    else
        Launch(
            std::move(command),
            [&](CCmd_ListOpStat& c)
            { return c.Run(m_WorkList2, CCmd_ListOp::kEdit, choice.change); },
            IDS_DEPOTOP_OPENING_FOR_EDIT);
    done();
}
