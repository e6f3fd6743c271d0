// CDepotTreeCtrl: loading the tree from the server (refresh, folder
// loads, the old servers' load of every file) and starting the pending
// pane's chain.
#include "CDepotTreeCtrl.h"

#include "CCmd_Changes.h"
#include "CCmd_Depots.h"
#include "CCmd_DirStat.h"
#include "CCmd_Files.h"
#include "CCmd_Fstat.h"
#include "CMsgBox.h"
#include "CQxAppState.h"
#include "CQxPaneView.h"
#include "CQxPasteText.h"
#include "CommandIds.h"
#include "DepotOperationSupport.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>

using guiplatform::LoadStringResource;
using guiplatform::QxMessageEvent;

namespace
{
// Used where a step stops without handing the key to a next command. Key 0 stands for no lock, so
// callers can pass their key on without testing it.
void GiveBackKey(int key)
{
    if (!key) return;
    if (CQxAppState* app = GetAppState()) app->ReleaseServerLock(key);
}

// This code sends 1 after a failed reply, while closing, or when the changes command does not
// start, and 2 when a refresh ends with no pending pane to continue it.
void NoteUpdate(int state)
{
    if (IQxPaneHost* host = QxPaneHost()) host->NoteServerUpdate(state);
}

// Without a host the frame counts as not closing, so replies are then handled normally.
bool FrameClosing()
{
    IQxPaneHost* host = QxPaneHost();
    return host && host->IsClosing();
}

// Compares ids only, so an item deleted meanwhile is never touched.
bool HoldsItem(const wxTreeCtrl& tree, const wxTreeItemId& from, const wxTreeItemId& item)
{
    // Depth-first search in which the starting item itself counts as held. In the worst case it
    // visits the whole tree.
    if (!from.IsOk()) return false;
    if (from == item) return true;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree.GetFirstChild(from, cookie); c.IsOk();
         c = tree.GetNextChild(from, cookie))
        if (HoldsItem(tree, c, item)) return true;
    return false;
}

// The tree's generation travels in m_CallerValue's upper bits: a reply
// for items of a cleared tree is dropped.
constexpr int kGenerationShift = 4;
} // namespace

// ---------------------------------------------------------------------------
// Bus messages

void CDepotTreeCtrl::OnBusMessage(QxMessageEvent& event)
{
    // A payload that is not of the expected command type stays with the local smart pointer and is
    // destroyed when the case ends.
    switch (event.GetMessage())
    {
    case WM_DEPOTS_DONE:
        if (auto command = event.TakePayload<CQxCommand>())
            if (auto* depots = dynamic_cast<CCmd_Depots*>(command.get()))
            {
                // The handler puts the raw pointer into its own unique_ptr, so ownership has to be
                // given up here first, or the command would be deleted twice.
                command.release();
                OnDepotsDone(depots);
            }
        break;
    case WM_DIRSTAT_DONE:
        if (auto command = event.TakePayload<CQxCommand>())
            if (auto* dirstat = dynamic_cast<CCmd_DirStat*>(command.get()))
            {
                command.release();
                // A nonzero LParam means the reply is thrown away: the command is deleted and the
                // tree stays as it is.
                if (event.GetLParam() != 0)
                    delete dirstat;
                else
                    OnDirStatDone(dirstat);
            }
        break;
    case WM_DIRSTAT_FOLDER_DONE:
        if (auto command = event.TakePayload<CQxCommand>())
            if (auto* dirstat = dynamic_cast<CCmd_DirStat*>(command.get()))
            {
                command.release();
                OnDirStatFolderDone(dirstat);
            }
        break;
    case WM_FSTAT_DONE:
        OnFstatDone(event);
        break;
    case WM_GET_DEPOT_STATE:
        OnGetDepotState(event.GetWParam());
        event.SetResult(1);
        break;
    case WM_FILES_DONE:
        if (auto command = event.TakePayload<CQxCommand>())
            if (auto* files = dynamic_cast<CCmd_Files*>(command.get()))
            {
                command.release();
                OnFilesDone(files);
            }
        break;
    case WM_GET_DEPOT_SELECTION:
        event.SetResult(OnGetDepotSelection(event.GetWParam(), event.GetLParam()));
        break;
    case WM_GET_DEPOT_SELCOUNT:
        event.SetResult(CMultiSelTreeCtrl::GetSelectedCount());
        break;
    default:
        event.Skip();
    }
}

void CDepotTreeCtrl::OnGetDepotState(uintptr_t request)
{
    // The worker gets copies: the tree may change its list meanwhile.
    auto* answer = reinterpret_cast<CQxDepotStateRequest*>(request);
    // The request is the address of a struct carried as an integer. The sender must keep the
    // struct alive until the message has been handled, because it is filled in place.
    if (!answer) return;
    answer->records.clear();
    for (const auto& state : m_OpenedStates)
    {
        auto copy = std::make_unique<CQxFileStats>();
        copy->Copy(*state);
        answer->records.push_back(std::move(copy));
    }
}

// ---------------------------------------------------------------------------
// Refresh

void CDepotTreeCtrl::OnRefresh()
{
    // Starts without a server key. Even when open folders are to be kept, Refresh falls back to a
    // full load below kLevelFolderQueries.
    Refresh(QxServerLevel() != kLevelFullRefreshOnly, 0);
}

// Saves what must survive as text, clears the tree and asks for the depots; the rest of the
// refresh runs later from OnDepotsDone. The key travels with the commands of the chain, so a path
// that stops early has to give it back.
void CDepotTreeCtrl::Refresh(bool keepOpenFolders, int key)
{
    // A refresh the user asked for earns one automatic retry again.
    if (!m_bRetrying) m_nLoginRetries = 0;
    IQxPaneHost* host = QxPaneHost();
    CQxAppState* app = GetAppState();
    if (!app || (host && host->IsClosing()))
    {
        GiveBackKey(key);
        return;
    }
    // A filter kept from a view of the other syntax is converted first;
    // the conversion's reply refreshes again.
    if (RefilterSpecList(key)) return;
    if (host) host->DecModalCount();
    // Must run before ClearTree, since the selection is read from items that are about to go.
    GetSelectedSpecs(m_SavedSelection, false, false, true);

    CQxSettings& settings = app->m_Settings;
    const int mode = ViewMode();
    if (m_bFilterActive)
    {
        // Another port drops the filter in every filter mode, another client only in mode 2.
        const bool portChanged = m_FilterPort != wxString(settings.GetPort());
        const bool clientChanged = m_FilterClient != wxString(settings.GetClient());
        if (portChanged || (clientChanged && m_FilterMode == 2)) ClearFilter(false);
    }
    m_bLocatePending = false;
    const int level = QxServerLevel();
    // Only the expanded mode saves the open folders and loads them again. It needs both the
    // caller's wish and a server that can list single folders.
    m_RefreshMode =
        keepOpenFolders && level >= kLevelFolderQueries ? kRefreshExpanded : kRefreshFull;
    m_bPendingReloadSent = false;
    if (m_RefreshMode == kRefreshExpanded)
        SaveExpandedState();
    else
        app->m_ServerState.Clear();
    // Selection, open folders and top item are held as paths by now. Item ids taken before this
    // call must not be used after it.
    ClearTree();
    // Local paths keep '/' on this host: the separator stays, the syntax
    // of the paths changes with the view.
    m_Separator = '/';
    m_bLocalView = mode > 1;
    SetCaption(mode);

    if (!settings.GetClient().empty())
    {
        // Set even when there is no pending window, so StartPendingRefresh will not send a reload
        // of its own later in this refresh.
        m_bPendingReloadSent = true;
        if (m_hDeltaWnd)
            if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
                bus->Send(guiplatform::WindowTarget::Attach(m_hDeltaWnd), WM_PENDING_RELOAD, 0, 0);
    }
    StartDepots(key);
}

// On success the command owns itself until its reply arrives, and the key goes with it. On failure
// the unique_ptr destroys the command and the key is given back here.
void CDepotTreeCtrl::StartDepots(int key)
{
    auto command = std::make_unique<CCmd_Depots>();
    command->Init(m_BusTarget, true, true, key);
    if (command->Run())
    {
        command.release(); // the reply brings it back
        depotops::StatusBar(IDS_DEPOT_STATUS_DEPOTS);
        return;
    }
    GiveBackKey(key);
    depotops::StatusBar(0);
}

void CDepotTreeCtrl::SaveExpandedState()
{
    m_WorkList.clear();
    m_ExpandedPaths.clear();
    wxTreeItemId top = GetFirstVisibleItem();
    // The root does not count as a top item. The path is then empty, and RestoreTopItem leaves the
    // scroll position alone.
    m_TopVisiblePath = top.IsOk() && top != GetRootItem() ? GetItemPath(top) : wxString();
    SaveExpandedUnder(GetRootItem(), wxString());
}

void CDepotTreeCtrl::SaveExpandedUnder(const wxTreeItemId& item, const wxString& prefix)
{
    // OnDirStatFolderDone appends this mark to the text of a folder that turned out empty. It is
    // not part of the name and has to come off before a path is built.
    const wxString mark = LoadStringResource(IDS_DEPOT_EMPTY_FOLDER);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk();
         child = GetNextChild(item, cookie))
    {
        // The walk goes down only through folders that are both loaded and open, so an open folder
        // inside a closed one is not remembered.
        if (GetItemValue(child) != kLoaded || !IsExpanded(child)) continue;
        wxString name = wxTreeCtrl::GetItemText(child);
        if (name.StartsWith(" ")) name = name.Mid(1);
        // An empty mark would be found at position 0 and cut away the whole name, so it is treated
        // as not found.
        int at = mark.empty() ? wxNOT_FOUND : name.Find(mark);
        if (at != wxNOT_FOUND) name = name.Left(size_t(at));
        wxString path;
        if (prefix.empty())
            path = name;
        else
            path = prefix.EndsWith("/") ? prefix + name : prefix + "/" + name;
        m_WorkList.insert(m_WorkList.begin(), (path + "/*").ToStdWstring());
        m_ExpandedPaths.insert(m_ExpandedPaths.begin(), path.ToStdWstring());
        SaveExpandedUnder(child, path);
    }
}

// ---------------------------------------------------------------------------
// The depots reply

void CDepotTreeCtrl::OnDepotsDone(CCmd_Depots* raw)
{
    // Takes ownership, so the command is destroyed on every return below.
    std::unique_ptr<CCmd_Depots> command(raw);
    IQxPaneHost* host = QxPaneHost();
    CQxAppState* app = GetAppState();
    if (host) host->UpdateCaption(true);
    if (!app) return;
    CQxSettings& settings = app->m_Settings;

    if (command->GetError() || FrameClosing())
    {
        // Released before a possible retry, because the retry starts a new chain with key 0.
        command->ReleaseServerLock();
        NoteUpdate(1);
        depotops::StatusBar(0);
        if (app->m_ServerState.m_NeedPassword.load() && !command->GetPasswordCancelled() &&
            !FrameClosing())
        {
            command.reset();
            // A refused password or ticket that no prompt replaced would
            // fail again: one automatic retry, then the error stands.
            if (m_nLoginRetries < 1)
            {
                // The flag keeps Refresh from setting the counter back to 0. The first refusal
                // raises it from 0 to 1 and retries; the second finds 1 and stops. A later refresh
                // by the user clears the counter again.
                ++m_nLoginRetries;
                m_bRetrying = true;
                Refresh(false, 0);
                m_bRetrying = false;
            }
            return;
        }
        // The failure is recognised by its message text, so both sides must use the same string
        // resource.
        if (command->GetErrorText() ==
            LoadStringResource(IDS_DEPOTTREE_NO_CLIENT_FORM).ToStdWstring())
        {
            const std::wstring port = settings.GetPort(), client = settings.GetClient(),
                               user = settings.GetUser();
            if (!port.empty() && !client.empty() && !user.empty())
            {
                // The entry has to be spelled as in the recent list. Port "a b" with client ws and
                // user joe gives "a b" ws joe with the port in quotes; a port without a space
                // stays bare. The search starts at index 1, so a leading space alone adds no
                // quotes.
                const bool quote = port.find(L' ', 1) != std::wstring::npos;
                settings.RemoveRecentPcu((quote ? L"\"" + port + L"\"" : port) + L" " + client +
                                         L" " + user);
            }
        }
        return;
    }

    if (m_bLocalView && !CQxPasteText::IsLocalAbsolute(app->GetClientRoot()))
    {
        // No local path to show: back to the client view.
        command->ReleaseServerLock();
        if (host)
        {
            // The view change is queued, not called, so it runs after this handler has returned
            // and the reply has been destroyed.
            wxCommandEvent back(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_VIEW_DEPOT_CLIENT));
            host->HostWindow().GetEventHandler()->AddPendingEvent(back);
        }
        AddToStatus(LoadStringResource(IDS_DEPOT_ROOT_NOT_LOCAL).ToStdWstring(), 2);
        depotops::StatusBar(0);
        return;
    }

    const wxTreeItemId root = GetRootItem();
    m_DepotRoots.clear();
    if (m_bLocalView)
        m_DepotRoots.push_back(app->GetClientRoot());
    else
        m_DepotRoots.assign(command->GetDepotList().begin(), command->GetDepotList().end());
    Freeze();
    // A name that already has a root item is skipped, so a duplicate within or across the two
    // lists appears once and m_RootCount counts only items really inserted.
    auto addRoots = [&](const std::vector<std::wstring>& roots, int image)
    {
        for (const std::wstring& text : roots)
        {
            // The current parent and path are left at the last name handled: its own item if it
            // was new, otherwise the tree root and "//". FstatAllFiles sends this pair with its
            // command.
            m_hCurParent = root;
            m_CurFolderPath = "//";
            if (FindRootItem(text).IsOk()) continue;
            m_hCurParent = InsertTreeItem(text, image, kNotLoaded, root);
            ++m_RootCount;
            m_CurFolderPath = wxString(text) + "/";
        }
    };
    addRoots(m_DepotRoots, kImageDepot);
    // The remote list is stored in both kinds of view, but shown only when the view is not local.
    m_RemoteDepots.assign(command->GetRemoteDepotList().begin(),
                          command->GetRemoteDepotList().end());
    if (!m_bLocalView) addRoots(m_RemoteDepots, kImageRemoteDepot);
    Thaw();
    // The class's own Refresh reloads the tree and hides the window's repaint of the same name,
    // hence the full qualification.
    wxWindow::Refresh();
    Update();

    // Below this level the files are still to come, so a tree without roots is not reported yet.
    // The message does not end the refresh; the chain goes on below.
    if (m_RootCount == 0 && QxServerLevel() >= kLevelFolderQueries)
    {
        uint32_t id = IDS_DEPOT_NO_DEPOTS;
        if (m_bLocalView)
            id = settings.m_ShowDeleted.load() ? IDS_DEPOT_NO_LOCAL_FILES_DELETED
                                               : IDS_DEPOT_NO_LOCAL_FILES;
        AddToStatus(LoadStringResource(id).ToStdWstring(), 2);
        ShowMsgBox(id, guiplatform::MB_OK | guiplatform::MB_ICONINFORMATION, 1, this);
    }
    if (host) host->DecModalCount();

    // Exactly one of the three branches gets the key. Saved folders are loaded again at once;
    // without them folders load when opened, or, on old servers, all files are requested now.
    const int key = command->GetServerKey();
    if (m_RefreshMode == kRefreshExpanded)
        RefreshExpanded(key);
    else if (QxServerLevel() >= kLevelFolderQueries)
        StartPendingRefresh(key);
    else
        FstatAllFiles(key);
}

// ---------------------------------------------------------------------------
// Every file at once (servers at level 3 and below)

void CDepotTreeCtrl::FstatAllFiles(int key)
{
    CQxAppState* app = GetAppState();
    const int mode = ViewMode();
    // Mode 1 asks for the whole depot; the other modes ask for the client's files, so client ws
    // gives //ws/... as the spec.
    const std::wstring spec =
        mode == 1 ? std::wstring(L"//...")
                  : L"//" + (app ? app->m_Settings.GetClient() : std::wstring()) + L"/...";
    auto command = std::make_unique<CCmd_Fstat>();
    command->m_CallerItem = reinterpret_cast<intptr_t>(m_hCurParent.GetID());
    command->m_CallerText = m_CurFolderPath.ToStdWstring();
    // Generation 5 with mode value 2 packs to 5 * 16 + 2 = 82. OnFstatDone gets 5 back by shifting
    // and 2 by masking with 15, so a mode value must stay below 16.
    command->m_CallerValue = (m_nGeneration << kGenerationShift) | m_RefreshMode;
    command->Init(m_BusTarget, true, true, key);
    if (command->RunFile(false, spec, mode == 1, 0))
    {
        command.release();
        depotops::StatusBar(IDS_DEPOT_STATUS_FOLDERS);
        return;
    }
    GiveBackKey(key);
    depotops::StatusBar(0);
}

void CDepotTreeCtrl::OnFstatDone(QxMessageEvent& event)
{
    // Two kinds of message arrive here: batches of records, marked by this LParam, and the command
    // itself, which carries the key for the next step.
    if (event.GetLParam() == CCmd_Fstat::kBatchLParam)
    {
        auto batch = event.TakePayload<CQxFstatBatch>();
        if (!batch) return;
        if (!batch->command || (batch->command->m_CallerValue >> kGenerationShift) != m_nGeneration)
            return;
        // Other work may have moved the current parent, path or mode between two batches, so each
        // batch sets them again from the values stored with its command.
        m_hCurParent = wxTreeItemId(reinterpret_cast<void*>(batch->command->m_CallerItem));
        m_CurFolderPath = batch->command->m_CallerText;
        m_RefreshMode = batch->command->m_CallerValue & ((1 << kGenerationShift) - 1);
        if (!m_hCurParent.IsOk()) m_hCurParent = GetRootItem();
        Freeze();
        BeginBulk();
        m_NotFoundPrefix = "////";
        for (auto& record : batch->records)
            AddFileItem(std::move(record));
        EndBulk();
        Thaw();
        return;
    }
    auto payload = event.TakePayload<CQxCommand>();
    auto* command = dynamic_cast<CCmd_Fstat*>(payload.get());
    if (!command) return;
    // On success the key moves on to the pending pane's chain; otherwise the command releases its
    // lock here.
    if (!command->GetError() && !FrameClosing())
        StartPendingRefresh(command->GetServerKey());
    else
    {
        command->ReleaseServerLock();
        NoteUpdate(1);
    }
    depotops::StatusBar(0);
}

// ---------------------------------------------------------------------------
// The open folders

void CDepotTreeCtrl::RefreshExpanded(int key)
{
    if (m_bLocalView)
    {
        const wxString root = ClientRootFolder();
        const std::wstring rootSpec = (root + "*").ToStdWstring();
        std::vector<std::wstring> kept;
        for (const std::wstring& spec : m_WorkList)
            if (wxString(spec).Left(root.length()).CmpNoCase(root) == 0) kept.push_back(spec);
        if (std::find(kept.begin(), kept.end(), rootSpec) == kept.end())
            kept.insert(kept.begin(), rootSpec);
        m_WorkList = kept;
    }
    // Nothing was open, so the root items from the depots reply are all that is needed.
    if (m_WorkList.empty())
    {
        StartPendingRefresh(key);
        return;
    }
    // One command asks for all open folders together, and OnDirStatDone gets the single reply.
    auto command = std::make_unique<CCmd_DirStat>();
    command->Init(m_BusTarget, true, true, key);
    if (command->Run(m_WorkList, ViewMode() == kModeEntireDepot))
    {
        command.release();
        depotops::StatusBar(IDS_DEPOT_STATUS_FOLDERS);
        return;
    }
    GiveBackKey(key);
    depotops::StatusBar(0);
}

// Shared by the refresh reply and the single folder reply. Callers set the current parent and path
// first. On return, above is the item that took the last addition, lastFolder the last new folder,
// added counts folders and files, and folders counts only folders.
void CDepotTreeCtrl::AddDirStatResults(CCmd_DirStat* command, bool folderReply, int& added,
                                       int& folders, wxTreeItemId& above, wxTreeItemId& lastFolder)
{
    CQxAppState* app = GetAppState();
    for (const std::wstring& folder : command->GetSubdirList())
    {
        // In a full reply entries go under root items, so without any there is nowhere to put
        // them.
        if (!folderReply && m_RootCount <= 0) break;
        // After a result of 1 the current parent is the new folder itself, so the item it was
        // added to is one level up.
        if (AddFolderPath(wxString(folder) + m_Separator) == 1)
        {
            above = GetItemParent(m_hCurParent);
            lastFolder = m_hCurParent;
            ++added;
            ++folders;
        }
    }
    CQxFileStatsList& files = command->GetFileStatsList();
    // Extension order walks a folder's children for every file: a reply
    // past "ExtSortMax" files goes by name, the setting itself untouched.
    long limit = 1000;
    if (app) wxString(app->m_Settings.m_ExtSortMax.Get()).ToLong(&limit);
    // With the default limit, 1000 files are still sorted by extension and 1001 are not.
    if (SortByExtension() && long(files.size()) > limit)
    {
        // Stays set until the caller has finished its bulk insert and clears it.
        m_bExtSortSuspended = true;
        AddToStatus(guiplatform::FormatStringResource(IDS_DEPOT_EXT_SORT_OFF,
                                                      {wxString::Format("%zu", files.size())})
                        .ToStdWstring(),
                    2);
    }
    const bool showDeleted = app && app->m_Settings.m_ShowDeleted.load();
    for (auto& file : files)
    {
        if (!folderReply && m_RootCount <= 0) break;
        // A file deleted at its head revision is still shown while a revision of it is held: with
        // m_HaveRev 3 it is added even if deleted files are hidden.
        if (file->m_HeadAction == CQxFileStats::kActionDelete && !showDeleted && !file->m_HaveRev)
            continue;
        AddFileItem(std::move(file));
        above = m_hCurParent;
        ++added;
        // Its files are in the tree now. Without the mark, OnExpandItem would ask the server for
        // this folder again.
        if (!folderReply && m_hCurParent.IsOk() && m_hCurParent != GetRootItem() &&
            GetItemValue(m_hCurParent) != kLoaded)
            SetItemValue(m_hCurParent, kLoaded);
    }
    // The entries were moved from or skipped, so the list holds nothing for later use.
    files.clear();
}

void CDepotTreeCtrl::OnDirStatDone(CCmd_DirStat* raw)
{
    std::unique_ptr<CCmd_DirStat> command(raw);
    if (command->GetError() || FrameClosing())
    {
        command->ReleaseServerLock();
        NoteUpdate(1);
        depotops::StatusBar(0);
        return;
    }
    Freeze();
    // The reply covers many folders with full paths, so the walk starts from the tree root.
    m_hCurParent = GetRootItem();
    m_CurFolderPath = "//";
    // Opening a folder while the reply was on its way sets kRefreshFolder, so the mode is put back
    // here.
    m_RefreshMode = kRefreshExpanded;
    int added = 0, folders = 0;
    wxTreeItemId above, lastFolder;
    BeginBulk();
    AddDirStatResults(command.get(), false, added, folders, above, lastFolder);
    EndBulk();
    m_bExtSortSuspended = false;

    bool skipped = false;
    // skipped becomes true when a saved path did not fit the view's syntax. RestoreSelection then
    // gets it as its permission to load folders.
    if (m_RootCount > 0) ReopenFolders(skipped);
    RestoreTopItem();
    const int key = command->GetServerKey();
    // RestoreSelection starts the pending chain itself, so only one of the branches may pass the
    // key on.
    if (!m_SavedSelection.empty())
        RestoreSelection(key, skipped);
    else
        StartPendingRefresh(key);
    Thaw();
    depotops::StatusBar(0);
}

void CDepotTreeCtrl::ReopenFolders(bool& skipped)
{
    const wxTreeItemId root = GetRootItem();
    // The list has inner folders before outer ones, so each path is walked on its own and does not
    // rely on its parent having been reopened.
    for (const std::wstring& saved : m_ExpandedPaths)
    {
        const wxString path = saved;
        // A path of the other syntax than the view's is left out.
        if (path.StartsWith("//") == m_bLocalView)
        {
            skipped = true;
            continue;
        }
        if (m_bLocalView)
        {
            wxTreeItemIdValue cookie;
            // In the local view the client root is the first item under the tree root, and the
            // descent begins there.
            m_hCurParent = GetFirstChild(root, cookie);
            m_CurFolderPath = ClientRootFolder();
            if (!m_hCurParent.IsOk()) continue;
        }
        else
        {
            m_hCurParent = root;
            m_CurFolderPath = "//";
        }
        // Length of the part already covered, where the descent continues: 2 for "//".
        size_t n = m_CurFolderPath.length();
        const wxString folder = path + m_Separator;
        DescendToFolder(folder, n);
        // A descent that stopped early, for instance because the folder is gone, must not open the
        // nearest ancestor in its place.
        if (m_hCurParent == root || m_CurFolderPath.CmpNoCase(folder) != 0) continue;
        // Marked before Expand, because OnExpandItem would start a server load for a folder not
        // yet marked as loaded.
        SetItemValue(m_hCurParent, kLoaded);
        Expand(m_hCurParent);
        // A folder that did not open goes back to not loaded, so that opening it later asks the
        // server.
        if (!IsExpanded(m_hCurParent)) SetItemValue(m_hCurParent, kNotLoaded);
    }
}

void CDepotTreeCtrl::RestoreTopItem()
{
    if (m_TopVisiblePath.empty()) return;
    wxTreeItemId found;
    // A trailing separator tells a folder from a file.
    if (m_TopVisiblePath.EndsWith(wxString(m_Separator)))
    {
        const wxTreeItemId root = GetRootItem();
        if (m_bLocalView)
        {
            wxTreeItemIdValue cookie;
            m_hCurParent = GetFirstChild(root, cookie);
            m_CurFolderPath = ClientRootFolder();
            if (!m_hCurParent.IsOk()) return;
        }
        else
        {
            m_hCurParent = root;
            m_CurFolderPath = "//";
        }
        size_t n = m_CurFolderPath.length();
        DescendToFolder(m_TopVisiblePath, n);
        if (m_CurFolderPath == m_TopVisiblePath) found = m_hCurParent;
        // A root item: the descent from "//" cannot name it as a folder.
        if (!found.IsOk() && m_bLocalView) found = m_hCurParent;
    }
    else
    {
        m_NotFoundPrefix = "////";
        // The path //depot/a/b.txt splits into folder //depot/a/ and name b.txt.
        const wxString folder = m_TopVisiblePath.BeforeLast(m_Separator) + m_Separator;
        found = FindFileItem(folder, m_TopVisiblePath.AfterLast(m_Separator));
    }
    if (found.IsOk() && found != GetRootItem()) ScrollToTop(found);
}

void CDepotTreeCtrl::RestoreSelection(int key, bool allowLoad)
{
    // The first entry decides for the whole list: one that begins with '/' selects '/', anything
    // else the backslash.
    const wxChar sep = !m_SavedSelection.empty() && m_SavedSelection.front().rfind(L'/', 0) == 0
                           ? wxChar('/')
                           : wxChar('\\');
    std::vector<wxTreeItemId> found;
    wxString previousFolder, previousSpec;
    wxTreeItemId previous;
    bool previousFound = false;
    // A copy keeps the loop steady if the calls below change m_SavedSelection.
    const std::vector<std::wstring> saved = m_SavedSelection;
    for (const std::wstring& entry : saved)
    {
        wxString spec = entry;
        const wxString folder = spec.BeforeLast(sep);
        // Entries of one folder that follow each other are looked up from the item found before,
        // which spares a new walk from the top.
        const bool siblings = folder == previousFolder && previousFound && previous.IsOk();
        previousFolder = folder;
        // Turns //depot/main/... into //depot/main, the form in which the folder is looked up.
        if (spec.EndsWith("/...") || spec.EndsWith("\\...")) spec.RemoveLast(4);
        if (siblings)
        {
            wxTreeItemId item = FindSiblingByName(spec, previous, spec.CmpNoCase(previousSpec) < 0);
            if (item.IsOk())
            {
                found.push_back(item);
                previous = item;
                previousSpec = spec;
                continue;
            }
        }
        ExpandToPath(spec, true, allowLoad, key, true);
        previousSpec = spec;
        // For a single entry the selection left by ExpandToPath is already the result.
        if (saved.size() == 1) break;
        previousFound = false;
        if (CMultiSelTreeCtrl::GetSelectedCount() > 0)
        {
            wxTreeItemId item = GetSelectedItem(0);
            // The walk may have stopped at another item, so its name is checked. Everything from
            // the first '#' is cut off and blanks are trimmed: "b.txt #3" compares as "b.txt".
            wxString text = wxTreeCtrl::GetItemText(item).BeforeFirst('#');
            text.Trim(true).Trim(false);
            wxString last = spec.AfterLast(sep);
            last.Trim(true).Trim(false);
            if (text == last)
            {
                found.push_back(item);
                previous = item;
                previousFound = true;
            }
        }
    }
    // The key is used up here. What follows changes only the selection and needs no server.
    StartPendingRefresh(key);
    wxTreeItemId show;
    if (saved.size() == 1)
        show = CMultiSelTreeCtrl::GetSelectedCount() > 0 ? GetSelectedItem(0) : wxTreeItemId();
    else
    {
        // Each ExpandToPath call may have changed the selection, so it is rebuilt from the items
        // collected on the way.
        UnselectAll();
        for (const wxTreeItemId& item : found)
            SetSelectState(item, true);
        if (!found.empty()) show = found.back();
    }
    if (show.IsOk()) wxTreeCtrl::EnsureVisible(show);
}

// ---------------------------------------------------------------------------
// The pending pane's chain

void CDepotTreeCtrl::StartPendingRefresh(int key)
{
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    // Target 0 stands for no pending pane or no bus.
    const guiplatform::TargetId pending =
        m_hDeltaWnd && bus ? guiplatform::WindowTarget::Attach(m_hDeltaWnd) : 0;
    // The pane gets this message at most once per refresh; Refresh may have sent it already.
    if (!m_bPendingReloadSent && pending) bus->Send(pending, WM_PENDING_RELOAD, 0, 0);
    m_bPendingReloadSent = true;
    CQxAppState* app = GetAppState();
    if (!pending || !app)
    {
        // No pending pane to hand the key to: the chain ends here.
        GiveBackKey(key);
        NoteUpdate(2);
        depotops::StatusBar(0);
        return;
    }
    depotops::StatusBar(IDS_DEPOT_STATUS_PENDING);
    CQxSettings& settings = app->m_Settings;
    // Both conditions are needed: with the setting at 31, or on an older server, the short form is
    // used.
    const int description =
        QxServerLevel() >= kLevelLongDescriptions && settings.m_UseLongChglistDesc.load() >= 32
            ? CCmd_Changes::kLongCut
            : CCmd_Changes::kShort;
    // Other clients' changes are listed only when they are enabled and the filter by own client is
    // off. Otherwise the query gets the current client's name.
    const bool allClients = settings.m_EnablePendingChgsOtherClients.load() != 0 &&
                            settings.m_FilterPendChgsByMyClient.load() == 0;
    const std::wstring client = settings.GetClient();
    auto command = std::make_unique<CCmd_Changes>();
    // The reply goes to the pending pane, not to this tree, so the key leaves this control with
    // the command.
    command->Init(pending, true, true, key);
    if (command->Run(CCmd_Changes::kPending, description, {}, 0, false, nullptr,
                     allClients ? nullptr : &client))
    {
        command.release();
        return;
    }
    GiveBackKey(key);
    NoteUpdate(1);
    depotops::StatusBar(0);
}

// ---------------------------------------------------------------------------
// Opening folders

bool CDepotTreeCtrl::OnExpandItem(const wxTreeItemId& item)
{
    IQxPaneHost* host = QxPaneHost();
    // Returning false refuses the opening, here while an application modal state is active.
    if (host && host->GetAppModalCount() > 0) return false;
    CQxAppState* app = GetAppState();
    if (!app) return false;
    CServerState& server = app->m_ServerState;
    // A loaded folder opens without the server, so it does not wait.
    if (server.IsBusy() && GetItemValue(item) != kLoaded)
    {
        // A negative setting counts as 0.
        const int limit = std::max(0, app->m_Settings.m_BusyWaitTime.load());
        if (!guiplatform::WaitForServerFree(std::chrono::milliseconds(limit), this)) return false;
        // The window went on during the wait: a refresh may have taken
        // the folder away.
        if (!HoldsItem(*this, GetRootItem(), item)) return false;
    }
    m_bUserExpanded = true;
    if (wxTreeCtrl::GetItemImage(item) == kImageFolder)
        SetImage(item, kImageFolderOpen, kImageFolderOpen);
    if (app->m_Settings.m_ExpandFlag.load() == 1)
    {
        UnselectAll();
        SetSelectState(item, true);
    }
    // Servers below this level delivered their files in one load, so there is nothing to fetch per
    // folder.
    if (GetItemValue(item) == kLoaded || QxServerLevel() < kLevelFolderQueries) return true;
    m_RefreshMode = kRefreshFolder;
    SetItemHasChildren(item, false);
    m_hCurParent = item;
    m_CurFolderPath = GetItemPath(item);
    // Marked as soon as the query is sent, so a second opening before the reply does not send
    // another. OnDirStatFolderDone takes the mark back on an error or an empty folder.
    if (ExpandFolder(m_CurFolderPath + "*"))
        SetItemValue(item, kLoaded);
    else
        SetItemHasChildren(item, true);
    return true;
}

bool CDepotTreeCtrl::ExpandFolder(const wxString& spec)
{
    wxString folder = spec;
    const wxString marked = LoadStringResource(IDS_DEPOT_EMPTY_FOLDER) + "/*";
    if (folder.EndsWith(marked))
    {
        folder.RemoveLast(marked.length());
        folder += "/*";
    }
    auto command = std::make_unique<CCmd_DirStat>();
    command->m_CallerItem = reinterpret_cast<intptr_t>(m_hCurParent.GetID());
    command->m_CallerText = m_CurFolderPath.ToStdWstring();
    // The mode bits stay 0, because the reply handler sets kRefreshFolder itself.
    command->m_CallerValue = m_nGeneration << kGenerationShift;
    // Key 0: a single folder load runs outside the refresh chain and has no lock to pass on.
    command->Init(m_BusTarget, true, false, 0);
    // Separates this reply from that of a whole refresh, which uses the same command type but
    // starts again from the root.
    command->SetReplyMsg(WM_DIRSTAT_FOLDER_DONE);
    if (command->Run({folder.ToStdWstring()}, ViewMode() == kModeEntireDepot))
    {
        command.release();
        depotops::StatusBar(IDS_DEPOT_STATUS_FOLDERS);
        return true;
    }
    depotops::StatusBar(0);
    return false;
}

void CDepotTreeCtrl::OnDirStatFolderDone(CCmd_DirStat* raw)
{
    std::unique_ptr<CCmd_DirStat> command(raw);
    depotops::StatusBar(0);
    // The folder's item belongs to the tree the load started in.
    if ((command->m_CallerValue >> kGenerationShift) != m_nGeneration) return;
    // The stored id is used only after the generation test, since an id from a cleared tree no
    // longer names an item.
    const wxTreeItemId folderItem(reinterpret_cast<void*>(command->m_CallerItem));
    m_hCurParent = folderItem;
    m_CurFolderPath = command->m_CallerText;
    m_RefreshMode = kRefreshFolder;
    if (command->GetError())
    {
        NoteUpdate(1);
        // Undoes what OnExpandItem set when it sent the query, so the folder can be opened and
        // tried again. A walk waiting for a folder is given up as well.
        SetItemValue(folderItem, kNotLoaded);
        SetItemHasChildren(folderItem, true);
        m_bLocatePending = false;
        return;
    }
    Freeze();
    int added = 0, folders = 0;
    wxTreeItemId above, lastFolder;
    BeginBulk();
    AddDirStatResults(command.get(), true, added, folders, above, lastFolder);
    EndBulk();
    m_bExtSortSuspended = false;
    if (added)
    {
        if (above.IsOk() && above != GetRootItem())
        {
            SetItemHasChildren(above, true);
            Expand(above);
            // Counts as loaded only if it really opened; otherwise the next opening loads it
            // again.
            if (IsExpanded(above)) SetItemValue(above, kLoaded);
        }
    }
    else
    {
        SetItemValue(folderItem, kNotLoaded);
        const wxString mark = LoadStringResource(IDS_DEPOT_EMPTY_FOLDER);
        const wxString text = wxTreeCtrl::GetItemText(folderItem);
        // Appended once only, so loading an empty folder repeatedly does not lengthen its text.
        if (text.Find(mark) == wxNOT_FOUND) wxTreeCtrl::SetItemText(folderItem, text + mark);
        // Closed, so that opening it again loads it again.
        Collapse(folderItem);
        SetItemHasChildren(folderItem, false);
    }
    Thaw();
    wxWindow::Refresh();
    Update();
    // Destroyed before going on, because the steps below can start the next folder load.
    command.reset();

    // Automatic opening needs a reply with exactly one new entry that is a folder. Expanding it
    // can load the next level, so a chain of single folders opens step by step until a level has
    // more entries, a file or nothing.
    CQxAppState* app = GetAppState();
    // Only the folder the walk waits for goes on with it.
    if (m_bLocatePending && folderItem == m_hLocateItem)
        ExpandToPath(m_RemainingPath, false, true, 0, m_bLocateSilent);
    else if (added == 1 && folders == 1 && lastFolder.IsOk() && app &&
             app->m_Settings.m_AutoTreeExpand.load())
        Expand(lastFolder);
}
