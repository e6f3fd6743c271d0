// The pending tree's refresh chain: the reload, the changes batches, the
// opened files, fixes and the other clients' files on expansion, the
// in-place updates from the depot pane, and the view kept across a
// reload and between runs.
#include "CDeltaTreeCtrl.h"

#include "CCmd_Changes.h"
#include "CCmd_EditSpec.h"
#include "CCmd_Fix.h"
#include "CCmd_Fixes.h"
#include "CCmd_Ostat.h"
#include "CCmd_Revert.h"
#include "CQxAppState.h"
#include "CQxSettings.h"
#include "IQxPaneHost.h"
#include "MsecTimer.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"
#include "QxWindowFunctions.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>

using guiplatform::LoadStringResource;
using guiplatform::QxMessageEvent;

// Replies arrive as payloads whose ownership passes to the handler. The messages that carry a bare
// pointer in a parameter lend it for the length of the call, so those handlers copy what they
// keep. A message unknown here is offered to the resolve, list and change handlers in turn, and
// skipped if none takes it.
void CDeltaTreeCtrl::OnBusMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_PENDING_RELOAD:
        OnPendingReload();
        event.SetResult(0);
        break;
    case WM_CHANGES_DONE:
        // One message id carries two payload types, told apart by the second parameter. A batch
        // holds changelists alone; the command itself, and the server key with it, comes with the
        // final reply that moves the chain on.
        if (event.GetLParam() == CCmd_Changes::kBatchLParam)
        {
            if (auto batch = event.TakePayload<CQxChangeBatch>())
                OnChangesBatch(std::make_unique<CQxChangeList>(std::move(batch->changes)));
        }
        else
            OnChangesDone(event.TakePayload<CCmd_Changes>());
        break;
    case WM_OSTAT_DONE:
        OnOstatDone(event.TakePayload<CCmd_Ostat>());
        break;
    case WM_PENDING_OSTAT_MORE:
        ContinueOstatInsertion(event.TakePayload<CQxOstatInsertion>());
        break;
    case WM_FIXES_DONE:
        OnFixesDone(event.TakePayload<CCmd_Fixes>());
        break;
    case WM_FIX_DONE:
        OnFixDone(event.TakePayload<CCmd_Fix>());
        break;
    case WM_PANE_FILE_UPDATE:
        if (auto* stats = reinterpret_cast<const CQxFileStats*>(event.GetWParam()))
            OnPaneFileUpdate(*stats, int(event.GetLParam()));
        event.SetResult(0);
        break;
    case WM_PENDING_FILE_STATE:
        if (auto* stats = reinterpret_cast<const CQxFileStats*>(event.GetWParam()))
            OnPendingFileState(*stats);
        event.SetResult(0);
        break;
    case WM_REMOVE_ITEMS_BY_PREFIX:
        if (auto* text = reinterpret_cast<const wchar_t*>(event.GetWParam()))
            OnRemoveItemsByPrefix(text);
        event.SetResult(0);
        break;
    case WM_UPDATE_CMD_UI:
        if (auto* ui = reinterpret_cast<wxUpdateUIEvent*>(event.GetLParam()))
            ui->Enable(CanClearOtherClientsFilter());
        event.SetResult(0);
        break;
    case WM_GET_CHANGE_CHOICES:
        if (auto* list = reinterpret_cast<std::vector<std::wstring>*>(event.GetWParam()))
            GetChangeChoices(*list);
        event.SetResult(0);
        break;
    case WM_SUBMIT_LOCAL_CHECK_DONE:
        OnLocalCheckDone(int(event.GetWParam()), event.TakePayload<CQxLocalCheckResult>(),
                         event.GetLParam());
        break;
    case WM_REVERT_DONE:
        OnRevertDone(event.TakePayload<CCmd_Revert>());
        break;
    case WM_PENDING_REVERT_DONE:
        if (auto* lines = reinterpret_cast<const std::vector<std::wstring>*>(event.GetWParam()))
            RemoveRevertedFiles(*lines, false, 0, 0, 0, 0);
        event.SetResult(0);
        break;
    case WM_SUBMIT_REVERT_DONE:
        OnSubmitRevertDone(event.TakePayload<CCmd_Revert>());
        break;
    case WM_EDITSPEC_DONE:
        OnEditSpecDone(event.TakePayload<CCmd_EditSpec>());
        break;
    case WM_SPEC_EDIT_DONE:
        OnSpecEditDone(reinterpret_cast<CCmd_EditSpec*>(event.GetWParam()), int(event.GetLParam()));
        break;
    default:
        if (!OnResolveMessage(event) && !OnListOpsMessage(event) && !OnChangeOpsMessage(event))
            event.Skip();
        break;
    }
}

// There is a filter to clear only when other clients' changelists are shown and the filter setting
// is not 0; a busy server disables the command as well.
bool CDeltaTreeCtrl::CanClearOtherClientsFilter() const
{
    CQxAppState* app = GetAppState();
    return app && !app->m_ServerState.IsBusy() &&
           app->m_Settings.m_EnablePendingChgsOtherClients.load() &&
           app->m_Settings.m_FilterPendChgsByMyClient.load() != 0;
}

void CDeltaTreeCtrl::ReleaseKey(int key)
{
    // Key 0 stands for no lock held, so callers may pass it without a test.
    if (!key) return;
    if (CQxAppState* app = GetAppState()) app->ReleaseServerLock(key);
}

// Common end of a chain that breaks off before the opened files arrive. Load state 0 marks the
// tree as not loaded, where 1 is loading and 2 is complete, and the key is released last.
void CDeltaTreeCtrl::EndChainFailed(int key)
{
    SetStatusText(wxString());
    m_nLoadState = 0;
    if (IQxPaneHost* host = QxPaneHost()) host->NoteServerUpdate(1);
    ReleaseKey(key);
}

// ---------------------------------------------------------------------------
// The reload

bool CDeltaTreeCtrl::StartChangesList(int key)
{
    CQxSettings* s = Settings();
    if (!s) return false;
    auto changes = std::make_unique<CCmd_Changes>();
    changes->Init(m_BusTarget, true, true, key);
    // Changelists of all clients are asked for only when the setting allows them and the filter is
    // 0. Otherwise the client's name is passed and limits the list.
    const bool allClients =
        s->m_EnablePendingChgsOtherClients.load() && s->m_FilterPendChgsByMyClient.load() == 0;
    const std::wstring client = s->GetClient(false);
    // The long form needs both a server of the required level and a setting of at least 32: 31
    // still gives the short one.
    const int description =
        QxServerLevel() >= kLevelLongDescriptions && s->m_UseLongChglistDesc.load() >= 32
            ? CCmd_Changes::kLongCut
            : CCmd_Changes::kShort;
    if (!changes->Run(CCmd_Changes::kPending, description, {}, 0, false, nullptr,
                      allClients ? nullptr : &client))
        return false;
    changes.release(); // the worker's until its reply
    return true;
}

// Starts a reload on the tree's side: the state goes to loading and the roots are reset, ready for
// the batches that OnChangesBatch inserts.
void CDeltaTreeCtrl::OnPendingReload()
{
    m_nLoadState = 1;
    ResetRoots();
}

// Places one changelist under the root it belongs to. Under the own root the image tells the
// user's changelists from those of other users on the same client, with names compared by the
// server's case rule.
void CDeltaTreeCtrl::InsertChange(const CQxChange& change)
{
    if (!change.m_Pending) return;
    CQxSettings* s = Settings();
    wxTreeItemId parent;
    int image;
    if (change.m_Mine)
    {
        parent = m_MyRoot;
        image = s && CompareServerCase(change.m_User, s->GetUserAtClient()) == 0
                    ? kImageMyChange
                    : kImageOtherUserChange;
    }
    else
    {
        parent = m_OtherRoot;
        image = kImageOtherClientChange;
    }
    // With no root for other clients their changelists are dropped without a trace.
    if (!parent.IsOk()) return;
    const wxString text = change.GetFormattedChange(s && s->m_ShowChangeDescs.load(),
                                                    s && s->m_ShowChgsByUser.load());
    wxTreeItemId item = InsertItem(text, image, 0, parent, true);
    // A numbered changelist gets an expander before it has children, so that the user can open it
    // and OnExpandItem can fetch its fixes. Number 0 gets none yet.
    if (change.m_ChangeNumber > 0 && item.IsOk()) SetChildCount(item, 1);
}

void CDeltaTreeCtrl::OnChangesBatch(std::unique_ptr<CQxChangeList> batch)
{
    if (!batch) return;
    Freeze();
    for (const auto& change : *batch)
        if (change) InsertChange(*change);
    Thaw();
}

// Second link of the chain: once the changelists are in the tree, the opened files are requested
// under the same key. An error, a closing window or a request that does not start ends the chain
// and gives the key back.
void CDeltaTreeCtrl::OnChangesDone(std::unique_ptr<CCmd_Changes> command)
{
    if (!command) return;
    int key = command->GetServerKey();
    if (!command->GetError() && !MainWindowClosing())
    {
        auto ostat = std::make_unique<CCmd_Ostat>();
        ostat->Init(m_BusTarget, true, true, key);
        // Other clients' files are fetched along with the own ones only if their root was open
        // before the reload. Otherwise they wait until OnExpandItem asks for them.
        const bool all = m_OtherRoot.IsOk() && m_OtherRootWasExpanded;
        m_ChainKey = key;
        if (ostat->Run(all, -1, {}))
        {
            ostat.release();
            SetStatusText(LoadStringResource(IDS_PENDING_FETCHING_OPENED));
            if (IQxPaneHost* host = QxPaneHost()) host->SetLastPoll(MsecTimer::Ticks());
        }
        else
            EndChainFailed(key);
    }
    else
        EndChainFailed(key);
}

CQxOstatInsertion::~CQxOstatInsertion()
{
    // Dropped before its end (the window went, the program stops): the
    // chain's key goes back all the same.
    if (key)
        if (CQxAppState* app = GetAppState()) app->ReleaseServerLock(key);
}

// Third link of the chain: wraps the reply in an insertion that carries its own progress, so that
// the files can go into the tree in several slices.
void CDeltaTreeCtrl::OnOstatDone(std::unique_ptr<CCmd_Ostat> command)
{
    if (!command) return;
    // The key is read now because the command is either reset or moved into the insertion further
    // down.
    int key = command->GetServerKey();
    IQxPaneHost* host = QxPaneHost();
    if (command->GetError() || MainWindowClosing())
    {
        command->GetFileStatsArray().clear();
        ReleaseKey(key);
        command.reset();
        Refresh();
        m_nLoadState = 0;
        if (host) host->NoteServerUpdate(1);
        SetStatusText(wxString());
        return;
    }
    CQxSettings* s = Settings();
    auto insertion = std::make_unique<CQxOstatInsertion>();
    insertion->command = std::move(command);
    insertion->key = key;
    // The tree's generation is noted here; a later slice compares it to notice that the tree was
    // rebuilt in between.
    insertion->generation = m_Generation;
    insertion->toDepot = s && s->m_ShowEntireDepot.load() == 3;
    ContinueOstatInsertion(std::move(insertion));
}

// Inserts one slice of files and then posts the rest to itself, or finishes. Everything needed
// from slice to slice lives in the insertion: the next index, the last changelist item and the
// copies for the depot pane.
void CDeltaTreeCtrl::ContinueOstatInsertion(std::unique_ptr<CQxOstatInsertion> insertion)
{
    if (!insertion || !insertion->command) return;
    // Closing: the insertion ends here and its key goes back with it.
    if (MainWindowClosing()) return;
    CQxOstatInsertion& at = *insertion;
    CQxFileStatsList& files = at.command->GetFileStatsArray();
    // A reload that came meanwhile rebuilt the tree: the rest of this
    // reply is stale (its changelist item is gone).
    if (at.generation == m_Generation && at.next < files.size())
    {
        // A slice short enough that the window keeps answering between
        // slices.
        constexpr size_t kSliceFiles = 100;
        // Whichever limit comes first ends the slice: 250 quickly inserted files go in as 100, 100
        // and 50, while slow ones stop after about 20 ms.
        constexpr uint32_t kSliceMs = 20;
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
        // 0xFFFFFFF0 to 5 gives 21, which ends the slice.
        const uint32_t began = MsecTimer::Ticks();
        Freeze();
        for (size_t n = 0; at.next < files.size() && n < kSliceFiles &&
                           uint32_t(MsecTimer::Ticks() - began) < kSliceMs;
             ++n)
        {
            std::unique_ptr<CQxFileStats>& file = files[at.next++];
            if (!file) continue;
            // A fetch on expansion asks for the files of all clients, but the own client's are in
            // the tree from the reload. Skipping them here prevents double entries.
            if (m_FetchingOthers && (file->m_MyOpenAction || file->m_OtherUserInMyClient))
            {
                file.reset();
                continue;
            }
            if (m_FetchingOthers) at.addedOthers = true;
            // Neighbouring files with the same changelist number and opener reuse the item found
            // last, which saves a search of the tree per file.
            if (at.first || file->m_OpenChangeNum != at.lastNumber ||
                CompareServerCase(file->m_OtherUsers, at.lastOpener) != 0)
            {
                // The search is turned off for a file that sits in a default changelist, is open
                // elsewhere and is not open here. Number 0 is shared by the default changelists of
                // different clients and so cannot identify one.
                const bool search =
                    file->m_MyOpenAction || file->m_OpenChangeNum != 0 || file->m_OtherOpens == 0;
                at.change = FindOrInsertChangeItem(*file, search);
                at.lastNumber = file->m_OpenChangeNum;
                // A file in the own default changelist leaves a blank opener. Say it is also open
                // by bob: if "bob" were kept, a following file that only bob has in his default
                // changelist would match number 0 and "bob" and land under the own one.
                at.lastOpener = file->m_MyOpenAction && !file->m_OtherUserInMyClient &&
                                        file->m_OpenChangeNum == 0
                                    ? std::wstring()
                                    : file->m_OtherUsers;
                at.first = false;
            }
            // Without a changelist item there is nowhere to show the file, so its record is freed
            // now.
            if (!at.change.IsOk())
            {
                file.reset();
                continue;
            }
            const bool addLike = file->m_MyOpenAction == CQxFileStats::kActionAdd ||
                                 file->m_MyOpenAction == CQxFileStats::kActionBranch ||
                                 file->m_OtherOpenAction == CQxFileStats::kActionAdd ||
                                 file->m_OtherOpenAction == CQxFileStats::kActionBranch;
            if (at.toDepot && addLike)
            {
                // The depot pane gets a copy because the insertion below gives the record itself
                // to the tree.
                auto copy = std::make_unique<CQxFileStats>();
                copy->Copy(*file);
                at.depotList.push_back(std::move(copy));
            }
            InsertFileItem(std::move(file), at.change, false);
        }
        Thaw();
        // Posting moves the insertion away, so at must not be touched afterwards and the function
        // returns at once. If there is no bus, the insertion is destroyed on return and its
        // destructor gives the key back.
        if (at.next < files.size())
        {
            // The rest comes as a message of its own, after whatever waits.
            if (auto* bus = guiplatform::MessageBus::Current())
                bus->Post(m_BusTarget, WM_PENDING_OSTAT_MORE, 0, 0, std::move(insertion));
            return;
        }
    }
    // A stale reply comes here too, with files left over: the chain still has to end and release
    // its key.
    EndOstatInsertion(at);
}

// Closes the chain for both uses, the full reload and the fetch of other clients' files.
// m_FetchingOthers tells them apart and is read up to the last block, so it is cleared there and
// not earlier.
void CDeltaTreeCtrl::EndOstatInsertion(CQxOstatInsertion& at)
{
    IQxPaneHost* host = QxPaneHost();
    const int key = at.key;
    // From here this function answers for the key. Zeroing it keeps the insertion's destructor
    // from releasing it a second time.
    at.key = 0;
    if (m_OtherRoot.IsOk() && m_FetchingOthers && at.addedOthers)
    {
        // The root is marked loaded before it is expanded; OnExpandItem would otherwise see it as
        // not loaded and could start the same fetch again.
        SetItemValue(m_OtherRoot, kLoaded);
        Expand(m_OtherRoot);
    }
    if (!at.depotList.empty())
    {
        std::vector<const CQxFileStats*> list;
        for (auto& f : at.depotList)
            list.push_back(f.get());
        // The list holds plain pointers into at.depotList. Send is used and not Post because the
        // list is a local that must outlive the handler.
        if (auto* bus = guiplatform::MessageBus::Current(); bus && DepotTarget())
            bus->Send(DepotTarget(), WM_DEPOT_FILE_STATES, m_FetchingOthers ? 1 : 0,
                      reinterpret_cast<intptr_t>(&list));
    }
    Freeze();
    CMultiSelTreeCtrl::SortChildren(GetRootItem(), true);
    const bool full = !m_FetchingOthers;
    if (full)
    {
        // The saved expansion has to be turned into entries of m_ExpandedChanges first, since
        // RestoreViewState works from that list. Both run after the sort, so that the scroll
        // position fits the final order.
        RebuildExpansionFromSaved();
        RestoreViewState();
    }
    Thaw();
    Refresh();
    if (full && host)
    {
        if (m_hDepotWnd) m_hDepotWnd->Refresh();
        host->SetFullDepotRefresh(false);
    }
    m_nLoadState = 2;
    if (host)
    {
        host->NotePaneRefreshed(0);
        host->NoteServerUpdate(2);
    }
    // The key goes back before the pending find or the rest of the startup runs, so that these can
    // take the server lock themselves.
    ReleaseKey(key);
    m_ChainKey = 0;
    SetStatusText(L" ");
    if (m_OtherRoot.IsOk() && m_FetchingOthers)
    {
        m_FetchingOthers = false;
        if (!m_FindPath.empty())
        {
            // The path is copied and cleared before the search, so one request leads to one
            // search.
            const std::wstring path = m_FindPath;
            m_FindPath.clear();
            FindFileInOtherChanges(path, wxTreeItemId(), m_OtherRoot, true, false);
        }
    }
    else if (host)
        host->ContinueStartup(true);
}

// Applies the expansion stored by SaveExpandedChanges to the first full load. Here the changelist
// texts are merely collected; RestoreViewState does the expanding. The flag is then cleared, and
// later reloads rely on what SaveViewState noted.
void CDeltaTreeCtrl::RebuildExpansionFromSaved()
{
    if (!m_RestoreExpansion) return;
    m_MyRootWasExpanded = true;
    for (const std::wstring& piece : CPendingItemText::ExpansionPieces(m_SavedExpansion))
        for (const wxTreeItemId& c : ChangeItems(m_MyRoot))
            if (GetItemText(c).ToStdWstring().find(piece) != std::wstring::npos)
            {
                // The first changelist whose text contains the piece wins; a piece without a match
                // is dropped.
                m_ExpandedChanges.push_back(GetItemText(c));
                break;
            }
    m_RestoreExpansion = false;
}

// ---------------------------------------------------------------------------
// Loading on expansion

bool CDeltaTreeCtrl::OnExpandItem(const wxTreeItemId& item)
{
    IQxPaneHost* host = QxPaneHost();
    if (!item.IsOk()) return false;
    // No expansion, and so no new server command, while a modal dialog is open.
    if (host && host->GetAppModalCount() > 0) return false;
    // If the root was open before the reload, the chain already asked for the other clients'
    // files, and a second fetch would repeat that work.
    if (item == m_OtherRoot && GetItemValue(item) == kNotLoaded && !m_OtherRootWasExpanded)
    {
        FetchOtherFiles();
        return true;
    }
    if (item == m_MyRoot)
    {
        // Runs at the first opening of the root. It is marked loaded beforehand so that opening it
        // again does not request the same fixes.
        if (GetItemValue(item) != kLoaded)
        {
            SetItemValue(item, kLoaded);
            FetchEmptyChangeFixes();
        }
        return true;
    }
    if (item == m_OtherRoot || GetItemValue(item) == kLoaded) return true;
    if (GetItemLevel(item) != 1) return true; // only changelists have fixes
    // The default changelist has no number the server could list fixes for, so it opens with what
    // it has.
    const int number = GetChangeNumber(item);
    if (number <= 0) return true;
    auto fixes = std::make_unique<CCmd_Fixes>();
    fixes->Init(m_BusTarget, true);
    // The changelist is not marked loaded here but in OnFixesDone, so a request that fails is made
    // again at the next expansion.
    if (fixes->Run(number, 0, false, std::wstring()))
    {
        fixes.release();
        SetStatusText(LoadStringResource(IDS_PENDING_FETCHING_FIXES));
    }
    else
    {
        Refresh();
        SetStatusText(wxString());
    }
    return true;
}

// Fetches the opened files of all clients outside a reload, with key 0 in place of a chain's key.
// The reply comes through OnOstatDone like that of the reload.
bool CDeltaTreeCtrl::FetchOtherFiles()
{
    CQxAppState* app = GetAppState();
    if (!app) return false;
    if (app->m_ServerState.IsBusy())
    {
        const int wait = Settings() ? Settings()->m_BusyWaitTime.load() : 0;
        // The wait is limited by the setting, and a negative value counts as 0. If the server is
        // still busy after it, the bell sounds and nothing is fetched.
        if (!guiplatform::WaitForServerFree(std::chrono::milliseconds(std::max(0, wait)), this))
        {
            wxBell();
            return false;
        }
    }
    auto ostat = std::make_unique<CCmd_Ostat>();
    ostat->Init(m_BusTarget, true, true, 0);
    if (!ostat->Run(true, -1, {})) return false;
    ostat.release();
    SetStatusText(LoadStringResource(IDS_PENDING_FETCHING_OPENED));
    // Set only once the command has started. The insertion reads it to skip the own files, and
    // EndOstatInsertion to leave the saved view alone.
    m_FetchingOthers = true;
    return true;
}

// Changelists with files are passed over, as they have something to show and fetch their fixes
// when opened. An empty one might hold jobs alone, which cannot be known without asking.
void CDeltaTreeCtrl::FetchEmptyChangeFixes()
{
    for (const wxTreeItemId& c : ChangeItems(m_MyRoot))
    {
        const std::wstring text = GetItemText(c).ToStdWstring();
        if (text.find(m_Words.changeWord) == std::wstring::npos) continue;
        // Dropping seven characters takes "Change " off the front: "Change 1234" leaves "1234". A
        // text of seven characters or fewer leaves nothing.
        const std::wstring rest =
            CPendingItemText::TrimLeft(text.size() > 7 ? text.substr(7) : L"");
        if (CPendingItemText::IsOtherUserEntry(rest)) continue;
        // Calling the handler directly requests the fixes without opening the item; OnFixesDone
        // expands it if there are any.
        if (GetChildrenCount(c, false) == 0) OnExpandItem(c);
    }
}

// ---------------------------------------------------------------------------
// Fixes

void CDeltaTreeCtrl::AddFixedJobs(std::vector<std::unique_ptr<CQxFix>>& fixes)
{
    for (auto& fix : fixes)
    {
        if (!fix) continue;
        wxTreeItemId change = FindChangeItem(fix->m_ChangeNumber);
        // A job that is already under its changelist is not added again, so fixes reported twice
        // show once. Fixes of changelists not in the tree are dropped.
        if (change.IsOk() && !FindJobItem(fix->m_ChangeNumber, fix->m_JobName).IsOk())
        {
            AppendItem(change, fix->m_JobName, kImageJob, kImageJob,
                       new CDeltaItemData(0, kImageJob));
            SetChildCount(change, 1);
        }
        fix.reset();
    }
    fixes.clear();
}

// Looks the changelist up by number and not by a stored item, because the tree may have been
// rebuilt since the request.
void CDeltaTreeCtrl::OnFixesDone(std::unique_ptr<CCmd_Fixes> command)
{
    if (!command) return;
    if (!command->GetError())
    {
        wxTreeItemId change = FindChangeItem(command->GetChange());
        if (change.IsOk())
        {
            // Marked loaded even when the list is empty, so that opening it again asks nothing. It
            // also has to come before the Expand below, which would otherwise trigger another
            // request.
            SetItemValue(change, kLoaded);
            if (!command->GetList().empty())
            {
                AddFixedJobs(command->GetList());
                Expand(change);
            }
            else if (GetChildrenCount(change, false) == 0)
                SetChildCount(change, 0);
        }
    }
    SetStatusText(wxString());
}

void CDeltaTreeCtrl::OnFixDone(std::unique_ptr<CCmd_Fix> command)
{
    if (!command) return;
    auto& fixes = command->GetList();
    // A removal that failed takes the same way as an added fix: jobs in its list that the tree
    // lacks are put in, and those still there stay as they are.
    if (!command->IsRemove() || command->GetError())
        AddFixedJobs(fixes);
    else if (!fixes.empty())
    {
        // Read before the list is cleared. The changelist of the last fix is the one checked for
        // being empty afterwards.
        const int last = fixes.back() ? fixes.back()->m_ChangeNumber : 0;
        for (auto& fix : fixes)
        {
            if (!fix) continue;
            wxTreeItemId job = FindJobItem(fix->m_ChangeNumber, fix->m_JobName);
            if (job.IsOk()) Delete(job);
        }
        fixes.clear();
        wxTreeItemId change = last > 0 ? FindChangeItem(last) : wxTreeItemId();
        if (change.IsOk() && GetChildrenCount(change, false) == 0)
        {
            // An emptied changelist loses its expander and goes back to not loaded, so that a
            // later expansion asks the server again.
            ClearExpandedState(change);
            SetChildCount(change, 0);
            SetItemValue(change, kNotLoaded);
        }
    }
    Refresh();
    SetStatusText(wxString());
}

// ---------------------------------------------------------------------------
// In-place updates

void CDeltaTreeCtrl::OnPaneFileUpdate(const CQxFileStats& stats, int kind)
{
    // The item may be missing from the tree; GetFile then gives null, and the cases below use that
    // to tell a known file from a new one.
    wxTreeItemId item = FindFileItem(stats.m_DepotPath);
    switch (kind)
    {
    case kUpdateLock:
    case kUpdateUnlock:
        if (CQxFileStats* f = GetFile(item))
        {
            f->SetLocked(stats.m_MyLock != 0, false);
            f->SetLocked(false, true);
            SetKindImage(item, FileImage(*f));
        }
        break;
    case kUpdateDelete:
    case kUpdateEdit:
    case kUpdateIntegrate:
    case kUpdateAdd:
    {
        // Three situations follow: the file is in the tree and still open here, it is in the tree
        // but no longer open here, or it is open here and not yet in the tree.
        CQxFileStats* f = GetFile(item);
        if (f && stats.m_MyOpenAction)
        {
            f->SetLocked(stats.m_MyLock != 0, false);
            if (stats.m_MyLock) f->SetLocked(false, true);
            if (f->m_MyOpenAction == CQxFileStats::kActionIntegrate &&
                stats.m_MyOpenAction == CQxFileStats::kActionEdit)
            {
                // When the file's changelist is the current target, the remembered item saves a
                // search: with target 120, a file of change 120 goes straight there.
                wxTreeItemId change =
                    stats.m_OpenChangeNum == m_TargetChange && m_TargetChangeItem.IsOk()
                        ? m_TargetChangeItem
                        : FindOrInsertChangeItem(stats, true);
                if (stats.m_OpenChangeNum != m_TargetChange) m_TargetChangeItem = change;
                // Deleting the item also destroys the record behind f, so f must not be used after
                // this. The new entry is built from stats.
                Delete(item);
                auto copy = std::make_unique<CQxFileStats>();
                copy->Copy(stats);
                InsertFileItem(std::move(copy), change, true);
                break;
            }
            // An integration into a file already open for edit leaves its action unchanged, so the
            // unresolved mark is the visible result; it is set on the file and its changelist's
            // image.
            if (kind == kUpdateIntegrate && stats.m_Unresolved &&
                f->m_MyOpenAction == CQxFileStats::kActionEdit &&
                stats.m_MyOpenAction == CQxFileStats::kActionEdit)
            {
                f->m_Unresolved = 1;
                SetKindImage(item, FileImage(*f));
                SetKindImage(GetItemParent(item), stats.m_OtherUserInMyClient
                                                      ? kImageUnresolvedOtherUser
                                                      : kImageUnresolvedChange);
            }
            else
                SetKindImage(item, FileImage(*f));
        }
        else if (f)
        {
            // The own open is gone. The entry stays if someone else still has the file open.
            if (!stats.m_OtherOpenAction) Delete(item);
        }
        else if (stats.m_MyOpenAction)
        {
            wxTreeItemId change;
            if (stats.m_OpenChangeNum <= 0)
                change = m_DefaultItem;
            else if (stats.m_OpenChangeNum == m_TargetChange && m_TargetChangeItem.IsOk())
                change = m_TargetChangeItem;
            else
                m_TargetChangeItem = change = FindOrInsertChangeItem(stats, true);
            if (change.IsOk())
            {
                // stats belongs to the sender, while the tree item needs a record it owns.
                auto copy = std::make_unique<CQxFileStats>();
                copy->Copy(stats);
                if (QxServerLevel() < kLevelOpenedFstat) copy->m_OtherOpens = 0;
                InsertFileItem(std::move(copy), change, true);
                if (GetChildrenCount(change, false) > 0)
                {
                    SetChildCount(change, 1);
                    if (Settings() && Settings()->m_ExpandChgLists.load()) Expand(change);
                }
            }
        }
        break;
    }
    default:
        break;
    }
    // Updates come one file at a time, so the sort is left to a timer and not done here.
    StartSortTimer();
}

void CDeltaTreeCtrl::OnPendingFileState(const CQxFileStats& stats)
{
    wxTreeItemId item = FindFileItem(stats.m_DepotPath);
    CQxFileStats* f = GetFile(item);
    if (!f) return;
    // Compared before the new revision is stored: going from 3 to 5 marks the file unresolved, but
    // after SetHaveRev both would be 5 and the test would fail.
    if (f->m_HaveRev < stats.m_HaveRev) f->m_Unresolved = 1;
    f->SetHaveRev(stats.m_HaveRev);
    RefreshFileItem(item);
    // Comes last, since the changelist's image depends on the state just given to its file.
    UpdateChangeImage(GetItemParent(item));
}

void CDeltaTreeCtrl::OnRemoveItemsByPrefix(const std::wstring& prefix)
{
    // Goes by the shown text under both roots. Changelists stay in the tree even when their last
    // entry is removed.
    for (const wxTreeItemId& root : {m_MyRoot, m_OtherRoot})
        for (const wxTreeItemId& change : ChangeItems(root))
            for (const wxTreeItemId& c : Children(change))
                if (CPendingItemText::StartsWith(GetItemText(c).ToStdWstring(), prefix)) Delete(c);
    Refresh();
}

// ---------------------------------------------------------------------------
// The view across a reload

void CDeltaTreeCtrl::SaveViewState()
{
    // Notes the view as texts, because item ids do not survive the rebuilding of the tree.
    // RestoreViewState finds the items again by these texts.
    m_MyRootWasExpanded = m_OtherRootWasExpanded = false;
    m_ExpandedChanges.clear();
    m_SelectedTexts.clear();
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
    {
        wxString text = GetItemText(GetSelectedItem(i));
        // A file is kept by its bare depot path, since the revision and other details behind it
        // may differ after the reload. The leading "/" also tells files from changelists when the
        // selection is restored.
        if (text.StartsWith(L"/")) text = CPendingItemText::DepotPath(text.ToStdWstring());
        m_SelectedTexts.push_back(text);
    }
    m_FirstVisibleChange.clear();
    m_FirstVisibleFile.clear();
    m_FirstVisibleUnderOther = false;
    if (!m_MyRoot.IsOk()) return;
    m_MyRootWasExpanded = IsExpanded(m_MyRoot);
    m_OtherRootWasExpanded = m_OtherRoot.IsOk() && IsExpanded(m_OtherRoot);
    for (const wxTreeItemId& root : {m_MyRoot, m_OtherRoot})
        for (const wxTreeItemId& c : ChangeItems(root))
            if (IsExpanded(c)) m_ExpandedChanges.push_back(GetItemText(c));
    wxTreeItemId top = GetFirstVisibleItem();
    if (!top.IsOk()) return;
    wxTreeItemId change = top;
    if (GetFile(top))
    {
        // With a file at the top, both it and its changelist are remembered: the restore finds the
        // changelist first and then looks among its children.
        m_FirstVisibleFile = CPendingItemText::DepotPath(GetItemText(top).ToStdWstring());
        change = GetItemParent(top);
    }
    bool mine = false;
    // If a root is at the top, no changelist is noted, and the restore scrolls to the own root.
    if (GetItemLevel(change, &mine) == 1)
    {
        m_FirstVisibleChange =
            CPendingItemText::FirstVisibleChange(GetItemText(change).ToStdWstring(), mine, m_Words);
        m_FirstVisibleUnderOther = !mine;
    }
}

// Works from the outside in: roots, then changelists, then the scroll position, then the
// selection. Scrolling has to wait for the expansions, which move the items below them.
void CDeltaTreeCtrl::RestoreViewState()
{
    if (m_MyRootWasExpanded && m_MyRoot.IsOk()) Expand(m_MyRoot);
    if (m_OtherRoot.IsOk())
    {
        if (m_OtherRootWasExpanded && GetChildrenCount(m_OtherRoot, false) > 0)
            Expand(m_OtherRoot);
        else
        {
            // An empty root of other clients is put back to its unfetched state. The flag must be
            // cleared as well, because OnExpandItem fetches only while it is false, and the child
            // count of 1 keeps the expander there to click.
            m_OtherRootWasExpanded = false;
            SetItemValue(m_OtherRoot, kNotLoaded);
            SetChildCount(m_OtherRoot, 1);
        }
    }
    for (const wxString& text : m_ExpandedChanges)
    {
        // A changelist that was submitted or renamed in the meantime is not found by its text and
        // is passed over.
        wxTreeItemId c = FindChangeItemByText(text);
        if (c.IsOk()) Expand(c);
    }
    const wxTreeItemId root = m_FirstVisibleUnderOther ? m_OtherRoot : m_MyRoot;
    wxTreeItemId top = root;
    if (!m_FirstVisibleChange.empty())
        for (const wxTreeItemId& c : ChangeItems(root))
            if (GetItemText(c).StartsWith(m_FirstVisibleChange))
            {
                top = c;
                // The "#" closes the path in the comparison, so "//depot/a" does not match
                // "//depot/ab#1". If the file is gone, the changelist itself goes to the top.
                if (!m_FirstVisibleFile.empty())
                    for (const wxTreeItemId& f : Children(c))
                        if (GetItemText(f).StartsWith(m_FirstVisibleFile + L"#"))
                        {
                            top = f;
                            break;
                        }
                break;
            }
    if (top.IsOk()) ScrollToTop(top);
    wxTreeItemId last;
    for (const wxString& text : m_SelectedTexts)
    {
        // The item found last is handed to the next file search as a starting point, as selected
        // files tend to lie close together.
        wxTreeItemId found = text.StartsWith(L"/") ? FindFileItem(text.ToStdWstring(), last)
                                                   : FindChangeItemByText(text);
        if (found.IsOk())
        {
            SetSelectState(found, true);
            last = found;
        }
    }
    m_SelectedTexts.clear();
    ApplySelectionState(Logic().m_nSelState);
}

// Applies the server's reply to a reopen line by line. A line either moves a file from
// m_MoveSource to m_TargetChangeItem or changes its type; lines without the marker are ignored.
// The source and target items are tidied once after the loop.
void CDeltaTreeCtrl::ApplyReopenResult(const std::vector<std::wstring>& lines)
{
    static const std::wstring kReopened = L" - reopened; ";
    Freeze();
    bool moved = false;
    bool inserted = false;
    wxTreeItemId hint;
    // Whether the last moved file was another user's here; read after
    // the file has gone to the target, which may have refused it.
    bool lastMovedOthers = false;
    // The source's files by depot path, gathered once: a reply may move
    // well over a thousand of them.
    std::unordered_map<std::wstring, wxTreeItemId> sourceFiles;
    bool sourceIndexed = false;
    for (const std::wstring& line : lines)
    {
        size_t at = line.find(kReopened);
        if (at == std::wstring::npos) continue;
        const std::wstring what = line.substr(at + kReopened.size());
        // The word "type" after the marker decides: "//depot/a#3 - reopened; change 120" is a
        // move, "//depot/a#3 - reopened; type text" a new type.
        size_t type = what.find(L"type");
        if (type == std::wstring::npos)
        {
            moved = true;
            // The map is built at the first move, so a reply with type changes alone does not pay
            // for it.
            if (!sourceIndexed)
            {
                sourceIndexed = true;
                for (const wxTreeItemId& c : Children(m_MoveSource))
                    if (auto* data = dynamic_cast<CDeltaFileData*>(GetItemData(c)))
                        if (data->m_File) sourceFiles.emplace(data->m_File->m_DepotPath, c);
            }
            const std::wstring path = CPendingItemText::DepotPath(line.substr(0, at));
            auto found = sourceFiles.find(path);
            if (found != sourceFiles.end())
            {
                const wxTreeItemId c = found->second;
                // Taken out of the map because its item is deleted below; a second line for the
                // same file then finds nothing and not a dead id.
                sourceFiles.erase(found);
                // The cast needs no check: the map took in only items whose data passed the
                // dynamic_cast.
                auto* data = static_cast<CDeltaFileData*>(GetItemData(c));
                // The record has to leave the item data before Delete, which would destroy it
                // along with the item.
                std::unique_ptr<CQxFileStats> file = std::move(data->m_File);
                file->m_OpenChangeNum = m_TargetChange;
                if (file->m_OtherOpens)
                {
                    if (QxServerLevel() < kLevelOpenedFstat)
                    {
                        // Below this server level the opening found under the other user's fields
                        // is carried over to the own ones, so that the moved file shows its action
                        // and lock as own.
                        if (file->m_OtherLock) file->m_MyLock = 1, file->m_OtherLock = 0;
                        file->m_MyOpenAction = file->m_OtherOpenAction;
                        file->m_OtherUsers.clear();
                    }
                }
                // Both values are read now because the record is moved into the target further
                // down.
                const bool unresolved = file->m_Unresolved != 0;
                lastMovedOthers = file->m_OtherUserInMyClient != 0;
                Delete(c);
                // Sorted once below, not at every file.
                inserted =
                    InsertFileItem(std::move(file), m_TargetChangeItem, false).IsOk() || inserted;
                if (unresolved) SetKindImage(m_TargetChangeItem, kImageUnresolvedChange);
            }
        }
        else
        {
            const std::wstring path = CPendingItemText::DepotPath(line);
            wxTreeItemId item = FindFileItem(path, hint);
            if (CQxFileStats* f = GetFile(item))
            {
                // Five characters skip "type ": from "type text+x" the new type is "text+x".
                f->SetType(what.substr(type + 5));
                RefreshFileItem(item);
                hint = item;
            }
        }
    }
    if (inserted) SortChildren(m_TargetChangeItem, true);
    if (moved && m_MoveSource.IsOk())
    {
        if (GetChildrenCount(m_MoveSource, false) > 0)
        {
            // The file that made the source unresolved may be among those moved, so a source with
            // such an image has it worked out again. Other images cannot have changed by losing
            // files.
            const int image = GetKindImage(m_MoveSource);
            if (image == kImageUnresolvedChange || image == kImageUnresolvedOtherUser)
                UpdateChangeImage(m_MoveSource);
        }
        else
        {
            // A source left empty is closed, loses its expander and counts as not loaded, so its
            // fixes are asked for at the next expansion. Its image falls back to the plain one for
            // its owner, judged by the last file moved.
            ClearExpandedState(m_MoveSource);
            SetChildCount(m_MoveSource, 0);
            SetItemValue(m_MoveSource, kNotLoaded);
            SetKindImage(m_MoveSource, lastMovedOthers ? kImageOtherUserChange : kImageMyChange);
        }
        if (m_TargetChangeItem.IsOk() && GetChildrenCount(m_TargetChangeItem, false) > 0)
        {
            SetChildCount(m_TargetChangeItem, 1);
            if (Settings() && Settings()->m_ExpandChgLists.load()) Expand(m_TargetChangeItem);
        }
        if (GetSortValue()) CMultiSelTreeCtrl::SortChildren(GetRootItem(), true);
    }
    Thaw();
    UnselectAll();
    Refresh();
    SetStatusText(wxString());
}

// Stores which own changelists are open, for RebuildExpansionFromSaved to read in a later run.
// With the setting off, the stored text stays untouched.
void CDeltaTreeCtrl::SaveExpandedChanges()
{
    CQxSettings* s = Settings();
    if (!s || !s->m_ExpandChgLists.load()) return;
    std::wstring text;
    // The text is "0" for a closed root, and "1" followed by a comma and an entry for each open
    // changelist: two open ones give "1,<entry>,<entry>".
    if (!m_MyRoot.IsOk() || !IsExpanded(m_MyRoot))
        text = L"0";
    else
    {
        text = L"1";
        for (const wxTreeItemId& c : ChangeItems(m_MyRoot))
            if (IsExpanded(c))
                text +=
                    L"," + CPendingItemText::ExpansionEntry(GetItemText(c).ToStdWstring(), m_Words);
    }
    s->SetPendChgExpansion(text);
}
