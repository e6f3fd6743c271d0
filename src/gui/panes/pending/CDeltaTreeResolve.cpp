// The pending tree's resolves: interactive, one file after the other,
// with the merge dialog shown while the command's worker waits; automatic
// with the chosen mode, followed by the renewed unresolved and resolved
// marks; and the previews that find the file a pending integration comes
// from.
#include "CDeltaTreeCtrl.h"

#include "CCmd_AutoResolve.h"
#include "CCmd_History.h"
#include "CCmd_Resolve.h"
#include "CCmd_Resolved.h"
#include "CCmd_Unresolved.h"
#include "CQxAppState.h"
#include "CQxFileInfoCommand.h"
#include "CQxFrameDialogs.h"
#include "CQxResolveRequest.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxFileHelpers.h"
#include "QxLimits.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/utils.h>
#include <wx/weakref.h>

#include <cwchar>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
constexpr int kBusyStepMs = 50;
// SelectChangeFiles: the unresolved files; the unresolved and resolved.
constexpr int kSelectUnresolved = 1;
constexpr int kSelectWithResolveState = 2;
constexpr int kTypeText = 0, kTypeBinary = 1, kTypeUnicode = 5;
constexpr int kStorageCompressedFull = 1, kStorageFull = 3;

// The depot path of an item text: the text before its last "#".
std::wstring PathBeforeLastHash(const std::wstring& text)
{
    const size_t hash = text.rfind(L'#');
    return hash == std::wstring::npos ? text : text.substr(0, hash);
}

// Whether a row's type suffix makes the file merge as binary: a binary
// base type, or text stored whole.
bool MergesAsBinary(const std::wstring& text)
{
    CQxFileTypeParts parts;
    ParseFileTypeText(text, parts);
    if (parts.base == kTypeBinary) return true;
    return (parts.base == kTypeText || parts.base == kTypeUnicode) &&
           (parts.storage == kStorageCompressedFull || parts.storage == kStorageFull);
}

// The source file named by a preview line "<local> - vs <depot>#<rev>",
// empty when the line names none.
std::wstring SourceOfLine(const std::vector<std::wstring>& lines)
{
    if (lines.empty()) return std::wstring();
    const std::wstring& line = lines.front();
    const size_t at = line.find(L" - vs ");
    if (at == std::wstring::npos) return std::wstring();
    std::wstring source = line.substr(at + 6);
    source.erase(0, source.find_first_not_of(L' '));
    return source;
}

CQxFrameDialogs* FrameDialogs()
{
    IQxPaneHost* host = QxPaneHost();
    return host ? &host->GetFrameDialogs() : nullptr;
}

void RaiseModalCount()
{
    if (IQxPaneHost* host = QxPaneHost()) host->IncModalCount();
}

void LowerModalCount()
{
    if (IQxPaneHost* host = QxPaneHost()) host->DecModalCount();
}

void WriteNoneResolved()
{
    AddToStatus(FormatStringResource(IDS_PENDING_AUTO_RESOLVED, {"0"}).ToStdWstring(),
                kStatusCompleted);
}
} // namespace

void CDeltaTreeCtrl::BindResolveCommands()
{
    const auto command = [this](uint32_t id, std::function<void()> action)
    {
        Bind(
            wxEVT_MENU, [action](wxCommandEvent&) { action(); }, guiplatform::CommandIds::ToWx(id));
    };
    command(ID_PENDING_RESOLVE, [this] { ResolveInteractive(false); });
    command(ID_PENDING_RESOLVE_MERGE_TOOL, [this] { ResolveInteractive(true); });
    command(ID_PENDING_AUTO_RESOLVE, [this] { AutoResolve(); });
    command(ID_PENDING_FIND_INTEG_SOURCE, [this] { ResolvePreview(WM_AUTORESOLVE_SAFE_DONE); });
    command(ID_PENDING_INTEG_SOURCE_HISTORY, [this] { ResolvePreview(WM_AUTORESOLVE_MERGE_DONE); });
    command(ID_PENDING_INTEG_SOURCE_INFO, [this] { ResolvePreview(WM_AUTORESOLVE_FORCE_DONE); });
}

bool CDeltaTreeCtrl::OnResolveMessage(guiplatform::QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_RESOLVE_TWO_WAY:
    case WM_RESOLVE_THREE_WAY:
        event.SetResult(0);
        OnResolveRequest(event.TakePayload<CQxResolveRequest>(),
                         event.GetMessage() == WM_RESOLVE_THREE_WAY, int(event.GetLParam()));
        return true;
    case WM_RESOLVE_DONE:
        OnResolveDone(event.TakePayload<CCmd_Resolve>());
        return true;
    case WM_AUTORESOLVE_DONE:
        OnAutoResolveDone(event.TakePayload<CCmd_AutoResolve>());
        return true;
    case WM_UNRESOLVED_DONE:
        OnUnresolvedDone(event.TakePayload<CCmd_Unresolved>());
        return true;
    case WM_RESOLVED_DONE:
        OnResolvedDone(event.TakePayload<CCmd_Resolved>());
        return true;
    case WM_AUTORESOLVE_SAFE_DONE:
    case WM_AUTORESOLVE_MERGE_DONE:
    case WM_AUTORESOLVE_FORCE_DONE:
        OnSourceDone(event.TakePayload<CCmd_AutoResolve>(), event.GetMessage());
        return true;
    case WM_FILE_INFO_DONE:
    {
        // The source's information: shown beside the pane, which goes on.
        event.SetResult(0);
        std::unique_ptr<CCmd_Opened> opened = event.TakePayload<CCmd_Opened>();
        m_WorkList.clear();
        if (!opened) return true;
        auto* info = dynamic_cast<CQxFileInfoCommand*>(opened.get());
        IQxPaneHost* host = QxPaneHost();
        CQxAppState* app = GetAppState();
        if (info && !info->GetError() && host && app && !MainWindowClosing())
        {
            CQxSettings& settings = app->m_Settings;
            settings.UpdateUserAtClient();
            CQxFrameDialogs::FileInfo shown =
                CQxFrameDialogs::MakeFileInfo(info->m_pStats.get(), info->GetPath(),
                                              info->GetFileStatsList(), settings.GetUserAtClient());
            info->GetFileStatsList().clear();
            host->GetFrameDialogs().OpenFileInfoWindow(this, shown);
        }
        ReleaseKey(opened->GetServerKey());
        SetStatusText(wxString());
        return true;
    }
    case WM_FILE_INFO_CLOSED:
        event.SetResult(0);
        if (auto* window = reinterpret_cast<wxWindow*>(event.GetLParam())) window->Destroy();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Interactive resolve

bool CDeltaTreeCtrl::HasBinaryToResolve(int checkState)
{
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    if (count == 0 || !IsMyChangeChild(FirstSelected())) return false;
    for (int i = 0; i < count; ++i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        if (!MergesAsBinary(GetItemText(item).ToStdWstring())) continue;
        if (checkState == 0) return true;
        CQxFileStats* f = GetFile(item);
        if (checkState == 1 && (!f || f->m_Unresolved || f->m_Resolved)) return true;
    }
    return false;
}

// A changelist selection becomes its files with a resolve state; false
// (the changelist alone selected again) when there are none or too many.
bool CDeltaTreeCtrl::SelectResolveFiles(wxTreeItemId& change)
{
    change = wxTreeItemId();
    const wxTreeItemId first = FirstSelected();
    if (GetItemLevel(first) != 1) return true;
    change = first;
    SelectChangeFiles(change, kSelectWithResolveState);
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    if (count > 0 && size_t(count) <= kMaxGatheredFiles) return true;
    if (count > 0 && size_t(count) > kMaxGatheredFiles)
        guiplatform::ShowAppMessageBox(this, LoadStringResource(IDS_PENDING_RESOLVE_TOO_MANY),
                                       guiplatform::MB_OK | guiplatform::MB_ICONWARNING);
    SelectOnlyItem(change);
    return false;
}

void CDeltaTreeCtrl::SelectOnlyItem(const wxTreeItemId& item)
{
    UnselectAll();
    if (item.IsOk()) SetSelectState(item, true);
    ApplySelectionState(Logic().m_nSelState);
}

void CDeltaTreeCtrl::ResolveInteractive(bool runMergeTool)
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    m_RunMergeTool = runMergeTool;
    wxTreeItemId change;
    if (!SelectResolveFiles(change)) return;
    if (!IsMyChangeChild(FirstSelected()))
    {
        if (change.IsOk()) SelectOnlyItem(change);
        return;
    }
    ApplySelectionState(Logic().m_nSelState);

    CQxSettings* s = Settings();
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    const bool resolved = FindSelectedResolvedFiles(false);
    bool text = false, binary = false;
    if (HasBinaryToResolve(1))
    {
        // Binary files merge as text without asking when every one has a
        // merge program.
        text = true;
        for (int i = 0; i < count && text; ++i)
        {
            const wxTreeItemId item = GetSelectedItem(i);
            const std::wstring itemText = GetItemText(item).ToStdWstring();
            CQxFileStats* f = GetFile(item);
            if (!MergesAsBinary(itemText) || (f && !f->m_Unresolved && !f->m_Resolved)) continue;
            const std::wstring ext = GetFileExtension(itemText.substr(0, itemText.find(L'#')));
            if (ext.empty() || !s || s->GetMergeAssociation(ext).empty())
            {
                text = false;
                binary = true;
            }
        }
    }
    if (resolved || binary)
    {
        CQxFileStats* only = count == 1 ? GetFile(FirstSelected()) : nullptr;
        if (resolved && !binary && only && only->m_HaveRev == only->m_HeadRev &&
            !SelectionHasUnresolvedFile())
        {
            m_ReResolve = true;
            m_TextMerge = false;
        }
        else
        {
            bool again = resolved, asText = binary;
            CQxFrameDialogs* dialogs = FrameDialogs();
            if (!dialogs || !dialogs->RunResolveFlags(again, asText))
            {
                if (change.IsOk()) SelectOnlyItem(change);
                return;
            }
            m_ReResolve = again;
            m_TextMerge = binary ? asText : text;
        }
    }
    else
    {
        m_ReResolve = false;
        m_TextMerge = text;
    }

    if (change.IsOk() && resolved && !m_ReResolve)
    {
        SelectChangeFiles(change, kSelectUnresolved);
        if (CMultiSelTreeCtrl::GetSelectedCount() == 0)
        {
            SelectOnlyItem(change);
            WriteNoneResolved();
            return;
        }
    }
    if (CQxAppState* app = GetAppState())
    {
        const int limit = s ? s->m_BusyWaitTime.load() : 0;
        for (int waited = 0; app->m_ServerState.IsBusy() && waited < limit; waited += kBusyStepMs)
            wxMilliSleep(kBusyStepMs);
    }

    m_ResolveQueue.clear();
    for (int i = 0, n = CMultiSelTreeCtrl::GetSelectedCount(); i < n; ++i)
        m_ResolveQueue.push_back(
            PathBeforeLastHash(GetItemText(GetSelectedItem(i)).ToStdWstring()));
    if (change.IsOk()) SelectOnlyItem(change);
    ResolveQueuedFile();
}

void CDeltaTreeCtrl::ResolveQueuedFile()
{
    if (MainWindowClosing()) m_ResolveQueue.clear();
    while (!m_ResolveQueue.empty())
    {
        const std::wstring path = m_ResolveQueue.front();
        m_ResolveQueue.pop_front();
        const wxTreeItemId item = FindFileItem(path);
        if (!item.IsOk()) continue; // gone since it was queued
        ResolveNextFile(item);
        return;
    }
    if (GetSortValue()) CMultiSelTreeCtrl::SortChildren(GetRootItem(), true);
}

void CDeltaTreeCtrl::ResolveNextFile(const wxTreeItemId& item)
{
    m_ResolveItem = item;
    m_ForceResolve = false;
    m_ResolvePath = PathBeforeLastHash(GetItemText(item).ToStdWstring());
    bool textFile = false;
    if (CQxFileStats* f = GetFile(item))
    {
        textFile = f->m_HeadType.find(L"text") != std::wstring::npos;
        if (m_ReResolve && f->m_Resolved) m_ForceResolve = true;
    }
    auto resolve = std::make_unique<CCmd_Resolve>();
    resolve->Init(m_BusTarget, true, false, 0);
    resolve->m_TextFile = textFile;
    if (resolve->Run(m_ResolvePath, m_ForceResolve, m_TextMerge))
    {
        resolve.release(); // the reply hands it back
        SetStatusText(LoadStringResource(IDS_PENDING_RESOLVING));
        return;
    }
    // Nothing more would come to go on with the queue.
    m_ResolveQueue.clear();
}

void CDeltaTreeCtrl::OnResolveRequest(std::unique_ptr<CQxResolveRequest> request, bool threeWay,
                                      int key)
{
    SetStatusText(wxString());
    // A request left unanswered answers skip as it goes.
    IQxPaneHost* host = QxPaneHost();
    if (!request || !host || MainWindowClosing()) return;
    wxWeakRef<CDeltaTreeCtrl> self(this);
    host->IncModalCount();
    CQxFrameDialogs::MergeOptions options;
    options.threeWay = threeWay;
    options.force = m_ForceResolve;
    options.textMerge = m_TextMerge;
    options.runMergeTool = m_RunMergeTool;
    options.serverKey = key;
    const int end = host->GetFrameDialogs().RunMerge(*request, options);
    if (self && end == int(IDC_MERGE_STOP_RESOLVING)) m_ResolveQueue.clear();
    request->Answer(request->m_Result);
    if (self) LowerModalCount();
}

void CDeltaTreeCtrl::OnResolveDone(std::unique_ptr<CCmd_Resolve> command)
{
    if (!command) return;
    // The reply's own file: a resolve started meanwhile has its own.
    const wxTreeItemId item = FindFileItem(command->GetFile());
    if (!command->GetError() && command->GetResolved() && item.IsOk())
        if (CQxFileStats* f = GetFile(item))
        {
            f->m_Unresolved = false;
            f->m_Resolved = true;
            RefreshFileItem(item);
            UpdateChangeImage(GetItemParent(item));
            RefreshSelectionMessage();
        }
    command.reset();
    SetStatusText(wxString());
    m_ResolveItem = wxTreeItemId();
    m_ResolvePath.clear();
    ResolveQueuedFile();
}

// ---------------------------------------------------------------------------
// Automatic resolve and the renewed marks

void CDeltaTreeCtrl::AutoResolve()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    wxTreeItemId change;
    if (!SelectResolveFiles(change)) return;
    CQxFrameDialogs* dialogs = FrameDialogs();
    if (!dialogs) return;
    RaiseModalCount();
    CQxSettings* s = Settings();
    CQxFrameDialogs::AutoResolveChoice choice;
    choice.selectedUnresolved = SelectionHasUnresolvedFile();
    choice.selectedResolved = FindSelectedResolvedFiles(false);
    choice.noResolveState = CMultiSelTreeCtrl::GetSelectedCount() == 0 ||
                            (!choice.selectedUnresolved && !choice.selectedResolved);
    choice.reResolve = choice.selectedResolved && !choice.selectedUnresolved;
    choice.anyResolved = FindResolvedFiles(false);
    choice.changeSelected = change.IsOk();
    choice.resolvedFiles = [this](bool all)
    {
        if (all)
            FindResolvedFiles(true);
        else
            FindSelectedResolvedFiles(true);
        return m_WorkList;
    };
    choice.mode = s ? s->m_ResolveDefault.load() : CCmd_AutoResolve::kMerge;
    choice.whiteSpace = s ? s->m_ResolveWhtSp.load() : 0;
    ApplySelectionState(Logic().m_nSelState);

    if (dialogs->RunAutoResolve(choice))
    {
        bool go = true;
        if (choice.allFiles)
            m_WorkList.clear();
        else
        {
            if (change.IsOk() && choice.selectedResolved && !choice.reResolve)
            {
                SelectChangeFiles(change, kSelectUnresolved);
                go = CMultiSelTreeCtrl::GetSelectedCount() > 0;
                if (!go) WriteNoneResolved();
            }
            if (go) GetSelectedDepotPaths(nullptr, true);
        }
        if (go)
        {
            auto resolve = std::make_unique<CCmd_AutoResolve>();
            resolve->Init(m_BusTarget, true, true, 0);
            if (resolve->Run(m_WorkList, choice.mode, choice.preview, choice.reResolve,
                             choice.textMerge, choice.whiteSpace))
            {
                resolve.release(); // the reply hands it back
                SetStatusText(LoadStringResource(IDS_PENDING_AUTO_RESOLVING));
            }
        }
    }
    if (change.IsOk()) SelectOnlyItem(change);
    LowerModalCount();
}

void CDeltaTreeCtrl::OnAutoResolveDone(std::unique_ptr<CCmd_AutoResolve> command)
{
    if (!command) return;
    const int key = command->GetServerKey();
    if (command->GetError() || MainWindowClosing())
        command->ReleaseServerLock();
    else
    {
        // The count of the server's result lines: with no files named
        // (all of the workspace) the arguments count none.
        const wxString count = wxString::Format("%zu", command->GetStrList().size());
        AddToStatus(FormatStringResource(command->IsPreview() ? IDS_PENDING_AUTO_RESOLVE_PREVIEWED
                                                              : IDS_PENDING_AUTO_RESOLVED,
                                         {count})
                        .ToStdWstring(),
                    kStatusCompleted);
        if (command->IsPreview())
            command->ReleaseServerLock();
        else
        {
            ClearUnresolvedMarks();
            auto unresolved = std::make_unique<CCmd_Unresolved>();
            unresolved->Init(m_BusTarget, true, true, key);
            if (unresolved->Run())
                unresolved.release(); // the reply hands it back
            else
                ReleaseKey(key);
        }
    }
    SetStatusText(wxString());
}

void CDeltaTreeCtrl::ClearUnresolvedMarks()
{
    for (const wxTreeItemId& change : ChangeItems(m_MyRoot))
    {
        // Another user's changelist of this workspace keeps its picture.
        const int image = GetKindImage(change);
        const bool otherUser = image == kImageOtherUserChange || image == kImageUnresolvedOtherUser;
        SetKindImage(change, otherUser ? kImageOtherUserChange : kImageMyChange);
        for (const wxTreeItemId& c : Children(change))
            if (CQxFileStats* f = GetFile(c))
            {
                f->m_Unresolved = false;
                RefreshFileItem(c);
            }
    }
}

void CDeltaTreeCtrl::MarkReportedFiles(CQxFileStatsList& reported, bool unresolved)
{
    wxTreeItemId hint;
    for (const std::unique_ptr<CQxFileStats>& r : reported)
    {
        const wxTreeItemId item = FindFileItem(r->m_DepotPath, hint);
        CQxFileStats* f = item.IsOk() ? GetFile(item) : nullptr;
        if (!f) continue;
        hint = item;
        (unresolved ? f->m_Unresolved : f->m_Resolved) = true;
        RefreshFileItem(item);
        if (unresolved)
            SetKindImage(GetItemParent(item), f->m_OtherUserInMyClient ? kImageUnresolvedOtherUser
                                                                       : kImageUnresolvedChange);
    }
    reported.clear();
}

void CDeltaTreeCtrl::OnUnresolvedDone(std::unique_ptr<CCmd_Unresolved> command)
{
    if (!command) return;
    if (command->GetError() || MainWindowClosing())
        command->ReleaseServerLock();
    else
    {
        wxBusyCursor busy;
        MarkReportedFiles(command->GetFileStatsArray(), true);
        const int key = command->GetServerKey();
        auto resolved = std::make_unique<CCmd_Resolved>();
        resolved->Init(m_BusTarget, true, false, key);
        if (resolved->Run())
            resolved.release(); // the reply hands it back; it gives the key back
        else
            ReleaseKey(key);
    }
    // The unresolved marks are final here (cleared before the query).
    if (!MainWindowClosing()) RefreshSelectionMessage();
    SetStatusText(wxString());
}

void CDeltaTreeCtrl::OnResolvedDone(std::unique_ptr<CCmd_Resolved> command)
{
    if (!command) return;
    if (!command->GetError())
    {
        wxBusyCursor busy;
        MarkReportedFiles(command->GetFileStatsArray(), false);
        if (GetSortValue()) CMultiSelTreeCtrl::SortChildren(GetRootItem(), true);
    }
    SetStatusText(wxString());
}

// ---------------------------------------------------------------------------
// The source of a pending integration

void CDeltaTreeCtrl::ResolvePreview(uint32_t replyMsg)
{
    GetSelectedDepotPaths(nullptr, true);
    auto preview = std::make_unique<CCmd_AutoResolve>();
    // Only the history and information steps pass the key on.
    preview->Init(m_BusTarget, true, replyMsg != WM_AUTORESOLVE_SAFE_DONE, 0);
    preview->SetReplyMsg(replyMsg);
    if (preview->Run(m_WorkList, CCmd_AutoResolve::kTheirs, true, true, false, 0))
    {
        preview.release(); // the reply hands it back
        SetStatusText(LoadStringResource(IDS_PENDING_FINDING_SOURCE));
    }
}

void CDeltaTreeCtrl::OnSourceDone(std::unique_ptr<CCmd_AutoResolve> command, uint32_t message)
{
    if (!command) return;
    IQxPaneHost* host = QxPaneHost();
    const std::wstring source = command->GetError() || MainWindowClosing() || !host
                                    ? std::wstring()
                                    : SourceOfLine(command->GetStrList());
    const int key = command->GetServerKey();
    command.reset();
    SetStatusText(wxString());
    if (message == WM_AUTORESOLVE_SAFE_DONE)
    {
        if (!source.empty()) host->ExpandDepotToPath(PathBeforeLastHash(source), 1);
        return;
    }
    if (source.empty()) return ReleaseKey(key);
    const size_t hash = source.find(L'#');
    const std::wstring path = source.substr(0, hash);
    if (message == WM_AUTORESOLVE_MERGE_DONE)
    {
        int revision = hash == std::wstring::npos
                           ? -1
                           : int(std::wcstol(source.c_str() + hash + 1, nullptr, 10));
        if (revision == 0) revision = -1;
        // The main window opens the history window from the reply.
        auto history = std::make_unique<CCmd_History>();
        history->Init(host->GetBusTarget(), true, false, key);
        history->m_CallerValue = revision;
        history->m_CallerText = path;
        if (!history->Run(path)) return ReleaseKey(key);
        history.release(); // the reply hands it back
        SetStatusText(LoadStringResource(IDS_HISTORY_STARTING));
        return;
    }
    // The file information, shown by this pane from the reply.
    m_WorkList = {path};
    auto info = std::make_unique<CQxFileInfoCommand>(path);
    info->Init(m_BusTarget, true, true, key);
    info->SetReplyMsg(WM_FILE_INFO_DONE);
    if (!info->Run()) return ReleaseKey(key);
    info.release(); // the reply hands it back
    SetStatusText(LoadStringResource(IDS_STARTUP_FILE_INFO));
}
