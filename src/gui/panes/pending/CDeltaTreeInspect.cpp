// CDeltaTreeCtrl's file inspection: the diff of opened files against the
// depot, their file information, history and annotation, viewing or
// editing the workspace copy through the depot pane, the file manager
// and the terminal at the file's folder, and the double click. The
// windows these open belong to the depot pane and the frame's dialogs;
// the tree only starts their commands.
#include "CDeltaTreeCtrl.h"

#include "CCmd_Diff.h"
#include "CCmd_History.h"
#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "CCmd_PrepBrowse.h"
#include "CQxAppState.h"
#include "CQxFileInfoCommand.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxChildEnvironment.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxSound.h"
#include "QxWideText.h"
#include "QxWindowFunctions.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <cstdlib>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::FromWx;
using guiplatform::CommandIds::ToWx;

namespace
{
// "DoubleClickOption": the values that run a command on an opened file;
// any other opens it.
constexpr int kClickDiff = 5;
constexpr int kClickFileInfo = 6;
constexpr int kClickHistory = 7;

// The depot pane's viewer choices (its open requests' lParam).
constexpr int kViewerRecentLast = 4;
// Numbers from 0 to kViewerRecentLast are slots of the recent viewer list, so OpenInDepotViewer
// looks up only those and stops at an empty slot. The larger values here pass straight through to
// the depot pane.
constexpr int kViewerAssociated = 10;
constexpr int kViewerDialog = 100;
constexpr int kViewerBrowse = 1000;

// A history window shows no revision selected.
constexpr int kNoRevision = -1;
} // namespace

// Gives every command of this part the same handler, which tells them apart by the id in the
// event. An id added here also needs its case or range in OnInspectCommand, or choosing it does
// nothing.
void CDeltaTreeCtrl::BindInspectCommands()
{
    std::vector<uint32_t> ids = {ID_FILE_DIFF_HAVE,
                                 ID_DEPOT_FILE_INFO,
                                 ID_FILE_HISTORY,
                                 ID_DEPOT_ANNOTATE,
                                 ID_DEPOT_ANNOTATE_ALL,
                                 ID_DEPOT_ANNOTATE_CHANGES,
                                 ID_DEPOT_ANNOTATE_ALL_CHANGES,
                                 ID_FILE_VIEW,
                                 ID_DEPOT_VIEW_BROWSE,
                                 ID_FILE_OPEN_IN_EDITOR,
                                 ID_DEPOT_EDIT_BROWSE,
                                 ID_DEPOT_EDIT_CHOOSE,
                                 ID_FRAME_EXPLORER,
                                 ID_FRAME_COMMAND_PROMPT,
                                 ID_STATUS_FIND_IN_PENDING,
                                 ID_STATUS_FIND_IN_DEPOT};
    // The ids of the recent viewers run on from their first one, and OnInspectCommand gets the
    // slot back by subtraction. ID_DEPOT_VIEW_RECENT_0 + 2 therefore means slot 2.
    for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
    {
        ids.push_back(ID_DEPOT_VIEW_RECENT_0 + uint32_t(i));
        ids.push_back(ID_DEPOT_EDIT_RECENT_0 + uint32_t(i));
    }
    for (uint32_t id : ids)
        Bind(
            wxEVT_MENU, [this](wxCommandEvent& e) { OnInspectCommand(FromWx(e.GetId())); },
            ToWx(id));
    // A double click with a modifier or another button down does only
    // what the control does; the control's handler comes after this one.
    Bind(wxEVT_LEFT_DCLICK,
         [](wxMouseEvent& e)
         {
             // Skip lets the event go on to the handlers that follow. Without it, as with Shift or
             // Ctrl held, the search for a handler ends here.
             if (!(e.ShiftDown() || e.ControlDown() || e.MiddleIsDown() || e.RightIsDown()))
                 e.Skip();
         });
}

void CDeltaTreeCtrl::OnInspectCommand(uint32_t id)
{
    // The two recent ranges are half open and are tested before the switch, which has no labels
    // for them. ID_DEPOT_VIEW_RECENT_0 + 3 opens slot 3 for viewing, and the same offset in the
    // edit range opens slot 3 for editing.
    if (id >= ID_DEPOT_VIEW_RECENT_0 && id < ID_DEPOT_VIEW_RECENT_0 + CQxSettings::kRecentViewers)
        return OpenInDepotViewer(int(id - ID_DEPOT_VIEW_RECENT_0), false);
    if (id >= ID_DEPOT_EDIT_RECENT_0 && id < ID_DEPOT_EDIT_RECENT_0 + CQxSettings::kRecentViewers)
        return OpenInDepotViewer(int(id - ID_DEPOT_EDIT_RECENT_0), true);
    switch (id)
    {
    case ID_FILE_DIFF_HAVE:
        DiffSelection();
        break;
    case ID_DEPOT_FILE_INFO:
        ShowFileInfo();
        break;
    case ID_FILE_HISTORY:
        ShowHistory();
        break;
    case ID_DEPOT_ANNOTATE:
    case ID_DEPOT_ANNOTATE_ALL:
    case ID_DEPOT_ANNOTATE_CHANGES:
    case ID_DEPOT_ANNOTATE_ALL_CHANGES:
        // Four commands fold into two independent flags: the ALL ids set the first, the CHANGES
        // ids set the second, and ID_DEPOT_ANNOTATE_ALL_CHANGES sets both.
        Annotate(id == ID_DEPOT_ANNOTATE_ALL || id == ID_DEPOT_ANNOTATE_ALL_CHANGES,
                 id == ID_DEPOT_ANNOTATE_CHANGES || id == ID_DEPOT_ANNOTATE_ALL_CHANGES);
        break;
    case ID_FILE_VIEW:
        OpenInDepotViewer(kViewerAssociated, false);
        break;
    case ID_DEPOT_VIEW_BROWSE:
        OpenInDepotViewer(kViewerBrowse, false);
        break;
    case ID_FILE_OPEN_IN_EDITOR:
        OpenInDepotViewer(kViewerAssociated, true);
        break;
    case ID_DEPOT_EDIT_BROWSE:
        OpenInDepotViewer(kViewerBrowse, true);
        break;
    case ID_DEPOT_EDIT_CHOOSE:
        OpenInDepotViewer(kViewerDialog, true);
        break;
    case ID_FRAME_EXPLORER:
        OpenFileFolder(false);
        break;
    case ID_FRAME_COMMAND_PROMPT:
        OpenFileFolder(true);
        break;
    case ID_STATUS_FIND_IN_PENDING:
        FindInOtherClients();
        break;
    case ID_STATUS_FIND_IN_DEPOT:
        FindInDepot();
        break;
    default:
        break;
    }
}

// The remembered anchor counts only while it is still selected; otherwise the first selected item
// stands in. Callers must test the result with IsOk.
wxTreeItemId CDeltaTreeCtrl::AnchorItem()
{
    const wxTreeItemId anchor = FromItem(Logic().m_hAnchor);
    if (anchor.IsOk() && IsSelected(anchor)) return anchor;
    return FirstSelected();
}

// The command is queued rather than run at once, so it starts only after the handler that posted
// it has returned. It then takes the same bindings as a menu choice.
void CDeltaTreeCtrl::PostCommandToSelf(uint32_t id)
{
    wxCommandEvent command(wxEVT_MENU, ToWx(id));
    command.SetEventObject(this);
    GetEventHandler()->AddPendingEvent(command);
}

// ---------------------------------------------------------------------------
// Double click and Enter

void CDeltaTreeCtrl::ActivateItem(const wxTreeItemId& item)
{
    if (!item.IsOk()) return;
    // An item outside the selection replaces it, and the anchor moves along. The commands posted
    // below run later and find their file through the selection and AnchorItem, so both must
    // already point at this item.
    if (!IsSelected(item))
    {
        UnselectAll();
        SetSelectState(item, true);
        Logic().m_hAnchor = ToItem(item);
    }
    CQxAppState* app = GetAppState();
    // A missing application state counts as busy, which also keeps the settings read below from
    // going through a null pointer.
    const bool busy = !app || app->m_ServerState.IsBusy();
    if (!busy && CMultiSelTreeCtrl::GetSelectedCount() == 1 && IsMyFileItem(FirstSelected()))
    {
        switch (app->m_Settings.m_DoubleClickOption.load())
        {
        case kClickDiff:
            PostCommandToSelf(ID_FILE_DIFF_HAVE);
            return;
        case kClickFileInfo:
            PostCommandToSelf(ID_DEPOT_FILE_INFO);
            return;
        case kClickHistory:
            PostCommandToSelf(ID_FILE_HISTORY);
            return;
        default:
        {
            const wxTreeItemId file = FirstSelected();
            std::wstring path;
            // A file whose workspace path cannot be found has nothing to open, so it falls back to
            // the diff.
            if (!GetLocalPath(file, path) || path.empty())
            {
                PostCommandToSelf(ID_FILE_DIFF_HAVE);
                return;
            }
            // Although edit is false here, OpenMessage picks a view message only for a file opened
            // for integrate. Any other file goes out with an edit message.
            SendOpenRequest(OpenMessage(*GetFile(file), false), path, kViewerAssociated);
            return;
        }
        }
    }
    // Reached for anything that is not a single file of one's own, and for such a file too while
    // the server is busy. An item with children ends here without a command or a beep.
    if (GetChildrenCount(item, false) > 0) return;
    // A level 2 item that is not a file is described as a job. What is left, such as a file
    // activated while the server is busy, only beeps.
    if (GetItemLevel(item) == 2 && !IsFileItem(item))
        OnDescribeJob();
    else
        guiplatform::MessageBeep(guiplatform::MB_OK);
}

// ---------------------------------------------------------------------------
// Diff

void CDeltaTreeCtrl::DiffSelection()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return;
    const wxTreeItemId first = FirstSelected();
    wxTreeItemId change;
    // A level 1 item stands for its files. They are selected for a moment so that
    // GetSelectedDepotPaths can gather them, and afterwards the changelist is selected again. Only
    // the first selected item decides which way is taken.
    if (GetItemLevel(first) == 1)
    {
        change = first;
        // Below this server level all files of the changelist are taken. From it on,
        // SelectChangedFiles picks the ones that differ and reports how many it compared.
        if (QxServerLevel() < kLevelLocalDigests)
            SelectChangeFiles(change, 0);
        else
        {
            int compared = 0;
            if (!SelectChangedFiles(true, &compared))
            {
                // Nothing changed: nothing to show, the changelist selected again.
                AddToStatus(LoadStringResource(IDS_DIFF_NOTHING_SHOWN).ToStdWstring(),
                            kStatusCompleted);
                return;
            }
            // The difference is the number of files left out: 10 compared with 3 still selected
            // reports 7. Zero stays silent, because NoteUnchangedLeftOut ignores it.
            NoteUnchangedLeftOut(compared - CMultiSelTreeCtrl::GetSelectedCount(), kStatusInfo);
        }
        if (CMultiSelTreeCtrl::GetSelectedCount() == 0)
        {
            SelectOnlyItem(change);
            return;
        }
    }
    const bool adds = GetSelectedDepotPaths(nullptr, false);
    // For selected files the warning comes whenever adds were left out. For a changelist it comes
    // only when nothing else remains to diff.
    if (adds && (!change.IsOk() || m_WorkList.empty()))
        AddToStatus(LoadStringResource(IDS_PENDING_DIFF_ADDS_LEFT_OUT).ToStdWstring(),
                    kStatusWarning);
    // A copy, because m_WorkList is shared with the other commands and the question box below lets
    // events run before the command gets its list.
    std::vector<std::wstring> files = m_WorkList;
    if (change.IsOk()) SelectOnlyItem(change);
    if (files.empty()) return;
    CQxAppState* app = GetAppState();
    if (!app) return;
    // A negative limit turns the question off, and text that is not a number reads as 0, which
    // asks for any file at all. With a limit of 10, ten files start at once and eleven ask first;
    // any answer but Yes starts nothing.
    const long limit = std::wcstol(app->m_Settings.m_WarnLimitDiff.Get().c_str(), nullptr, 10);
    if (limit >= 0 && files.size() > size_t(limit) &&
        guiplatform::ShowAppMessageBox(
            this,
            FormatStringResource(IDS_PENDING_DIFF_MANY_QUESTION, {std::to_wstring(files.size())}),
            guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION) != guiplatform::IDYES)
        return;
    m_RevertAfterDiff = false;
    auto command = std::make_unique<CCmd_Diff>();
    command->Init(m_BusTarget, true);
    SetStatusText(LoadStringResource(IDS_STARTUP_DIFFING));
    // Ownership passes on only when Run succeeds. Otherwise the unique_ptr deletes the command on
    // return, and the status text set for it is cleared, since no reply will come to do so. The
    // other commands started here keep to the same pattern.
    if (command->Run(std::move(files)))
        command.release(); // the reply hands it back
    else
        SetStatusText(wxString());
}

void CDeltaTreeCtrl::NoteUnchangedLeftOut(int count, int level)
{
    // Callers pass plain differences, which may be zero, so this test spares them their own.
    if (count <= 0) return;
    const wxString text =
        count == 1 ? LoadStringResource(IDS_DIFF_ONE_UNCHANGED)
                   : FormatStringResource(IDS_DIFF_SOME_UNCHANGED, {std::to_wstring(count)});
    AddToStatus(text.ToStdWstring(), level);
}

void CDeltaTreeCtrl::ReportDiff(const CCmd_Diff& command)
{
    // A failed command gets no summary about unchanged files.
    if (command.GetError()) return;
    // Compares the diffs shown with the files the server gave information on. No diff and one file
    // names that file as identical; 3 diffs for 5 files reports 2 unchanged; equal counts report
    // nothing.
    const int shown = command.GetDiffCount();
    const int infos = int(command.GetInfoCount());
    if (shown == 0 && infos == 1)
        AddToStatus(
            FormatStringResource(IDS_DIFF_IDENTICAL, {command.GetFirstFileArg()}).ToStdWstring(),
            kStatusCompleted);
    else if (shown == 0)
    {
        // When there were errors, saying that nothing differed would mislead, so it is left
        // unsaid.
        if (command.GetErrorCount() == 0)
            AddToStatus(LoadStringResource(IDS_DIFF_NOTHING_SHOWN).ToStdWstring(),
                        kStatusCompleted);
    }
    else if (shown < infos)
        NoteUnchangedLeftOut(infos - shown, kStatusCompleted);
}

// ---------------------------------------------------------------------------
// File information, history and annotation

void CDeltaTreeCtrl::ShowFileInfo()
{
    const wxTreeItemId anchor = AnchorItem();
    if (!anchor.IsOk() || !IsFileItem(anchor)) return;
    // The path is cut from the item's text rather than taken from its file statistics, so it needs
    // trimming and may come out empty.
    const std::wstring path = CPendingItemText::TrimRight(
        CPendingItemText::DepotPath(GetItemText(anchor).ToStdWstring()));
    if (path.empty()) return;
    // Who has it open and its own state come in one reply (the resolve's
    // source information takes the same road back).
    m_WorkList = {path};
    auto info = std::make_unique<CQxFileInfoCommand>(path);
    info->Init(m_BusTarget, true, true);
    // The reply comes back to this tree under its own message instead of the command's default
    // one.
    info->SetReplyMsg(WM_FILE_INFO_DONE);
    SetStatusText(LoadStringResource(IDS_STARTUP_FILE_INFO));
    if (info->Run())
        info.release(); // the reply hands it back
    else
        SetStatusText(wxString());
}

void CDeltaTreeCtrl::ShowHistory()
{
    const wxTreeItemId anchor = AnchorItem();
    CQxAppState* app = GetAppState();
    if (!anchor.IsOk() || !IsFileItem(anchor) || !app || app->m_ServerState.IsBusy()) return;
    // The depot pane is the command's target, not this tree, so without that pane there is nobody
    // to take the reply and nothing is started.
    const guiplatform::TargetId depot = DepotTarget();
    if (!depot) return;
    const std::wstring text = GetItemText(anchor).ToStdWstring();
    // Cuts the text at the first '#': "//depot/a.c#3" gives "//depot/a.c". Text without a '#' is
    // kept whole, because find then returns npos.
    const std::wstring path = text.substr(0, text.find(L'#'));
    // The depot pane opens the history window from the reply.
    auto history = std::make_unique<CCmd_History>();
    history->Init(depot, true);
    // The two caller fields travel with the command, so the receiver of the reply gets the path
    // and the fact that no revision is selected.
    history->m_CallerValue = kNoRevision;
    history->m_CallerText = path;
    SetStatusText(LoadStringResource(IDS_HISTORY_STARTING));
    if (history->Run(path))
        history.release(); // the reply hands it back
    else
        SetStatusText(wxString());
}

// Holds all the conditions for annotating: an idle server of a sufficient level and exactly one
// selected file with a depot revision. Annotate asks again, as the state may have changed since a
// menu was enabled.
bool CDeltaTreeCtrl::CanAnnotate()
{
    CQxAppState* app = GetAppState();
    if (!app || app->m_ServerState.IsBusy() || QxServerLevel() < kLevelAnnotate) return false;
    if (CMultiSelTreeCtrl::GetSelectedCount() != 1) return false;
    const CQxFileStats* f = GetFile(FirstSelected());
    // The type is searched for a part, not compared whole, so "text+k" and "ktext" both pass while
    // "binary" does not.
    return f && HasDepotRevision(*f) &&
           (f->m_HeadType.find(L"text") != std::wstring::npos ||
            f->m_HeadType.find(L"symlink") != std::wstring::npos);
}

// A have revision above 1 is enough for any open action. At 1 or below the action decides: a file
// opened for edit at revision 1 passes, one opened for add or branch does not.
bool CDeltaTreeCtrl::HasDepotRevision(const CQxFileStats& file)
{
    return file.m_HaveRev > 1 || (file.m_MyOpenAction != CQxFileStats::kActionAdd &&
                                  file.m_MyOpenAction != CQxFileStats::kActionBranch);
}

void CDeltaTreeCtrl::Annotate(bool allRevisions, bool withChanges)
{
    if (!CanAnnotate()) return;
    // CanAnnotate looked at the first selected item. With exactly one selected, AnchorItem can
    // only give the same one.
    const CQxFileStats* f = GetFile(AnchorItem());
    const guiplatform::TargetId depot = DepotTarget();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    CQxAppState* app = GetAppState();
    if (!f || !depot || !bus || !app) return;
    CQxSettings& settings = app->m_Settings;
    // The depot pane shows the annotated copy with the editor.
    const std::wstring editor = settings.m_EditApp.Get();
    // Sent before the command runs, so that the pane knows the viewer by the time the reply
    // arrives. The pointer leads into the local string editor and is valid only until this method
    // returns.
    bus->Send(depot, WM_SET_DEPOT_VIEWER, 0, reinterpret_cast<intptr_t>(editor.c_str()));
    auto command = std::make_unique<CCmd_PrepBrowse>();
    command->Init(depot, true);
    command->m_TextKind = f->IsTextFile() ? 1 : 2;
    SetStatusText(LoadStringResource(IDS_DEPOT_STATUS_FETCH_VIEW));
    // The integration setting counts only together with withChanges; without it false is passed,
    // whatever the setting says.
    if (command->RunAnnotate(false, f->m_DepotPath, f->m_HeadType, allRevisions, withChanges, false,
                             f->m_HaveRev, settings.m_AnnotateWhtSpace.load(),
                             withChanges && settings.m_AnnotateIncInteg.load() != 0))
        command.release(); // the reply hands it back
    else
        SetStatusText(wxString());
}

// ---------------------------------------------------------------------------
// Viewing and editing the workspace copy

uint32_t CDeltaTreeCtrl::OpenMessage(const CQxFileStats& file, bool edit)
{
    // A file opened for integrate is viewed, unless it is to be edited.
    const bool view = !edit && file.m_MyOpenAction == CQxFileStats::kActionIntegrate;
    // The message depends on two things, the mode and whether the file is text. A text file opened
    // for integrate gives WM_DEPOT_VIEW_TEXT_FILE when edit is false and WM_DEPOT_EDIT_TEXT_FILE
    // when it is true. Files with other open actions get an edit message either way.
    if (view) return file.IsTextFile() ? WM_DEPOT_VIEW_TEXT_FILE : WM_DEPOT_VIEW_OTHER_FILE;
    return file.IsTextFile() ? WM_DEPOT_EDIT_TEXT_FILE : WM_DEPOT_EDIT_OTHER_FILE;
}

// Hands the pane the address of the path, not a copy, so the caller's string must live until Send
// returns. Without a depot pane or a bus the request is dropped silently.
void CDeltaTreeCtrl::SendOpenRequest(uint32_t message, const std::wstring& path, int viewer)
{
    const guiplatform::TargetId depot = DepotTarget();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (!depot || !bus) return;
    bus->Send(depot, message, reinterpret_cast<uintptr_t>(&path), viewer);
}

void CDeltaTreeCtrl::OpenInDepotViewer(int viewer, bool edit)
{
    const wxTreeItemId anchor = AnchorItem();
    if (!anchor.IsOk() || !IsMyFileItem(anchor)) return;
    if (viewer >= 0 && viewer <= kViewerRecentLast)
    {
        CQxAppState* app = GetAppState();
        if (!app || app->m_Settings.GetRecentViewer(viewer).empty()) return;
    }
    std::wstring path;
    // The tree may be rebuilt while GetLocalPath works. A changed generation means that the anchor
    // may name an item that is gone, so it must not be used any further.
    const int generation = m_Generation;
    if (!GetLocalPath(anchor, path) || path.empty() || generation != m_Generation) return;
    // Fetched only after the path for the same reason: a pointer taken earlier could belong to
    // statistics already deleted.
    const CQxFileStats* f = GetFile(anchor);
    if (!f) return;
    if (edit && (IsMyIntegratedFile(anchor) || IsMyBranchedFile(anchor)))
    {
        // Reopened for edit first: the open follows the reopen's reply.
        m_DeferredOpen.message =
            f->IsTextFile() ? WM_DEPOT_EDIT_TEXT_FILE : WM_DEPOT_EDIT_OTHER_FILE;
        // OnListOpStatDone sends this request when the reopen's reply arrives, and clears it. It
        // has to be complete before ReopenIntegratedForEdit is called, because that method wipes
        // it if the command cannot start.
        m_DeferredOpen.path = path;
        m_DeferredOpen.viewer = viewer;
        ReopenIntegratedForEdit();
        return;
    }
    SendOpenRequest(OpenMessage(*f, edit), path, viewer);
}

// ---------------------------------------------------------------------------
// File manager and terminal

void CDeltaTreeCtrl::OpenFileFolder(bool terminal)
{
    IQxPaneHost* host = QxPaneHost();
    if (!host) return;
    wxTreeItemId item;
    // With a context menu position, the item under that point counts, provided that it is a
    // selected file. Otherwise the first selected item is taken, and it must be one of the user's
    // own files.
    if (m_ContextPoint != wxDefaultPosition)
    {
        int flags = 0;
        // The stored point is in screen coordinates, while HitTest wants those of the window.
        item = HitTest(ScreenToClient(m_ContextPoint), flags);
        if (item.IsOk() && (!IsSelected(item) || !IsFileItem(item))) item = wxTreeItemId();
    }
    else
    {
        item = FirstSelected();
        if (item.IsOk() && !IsMyFileItem(item)) item = wxTreeItemId();
    }
    std::wstring path;
    if (!item.IsOk() || !GetLocalPath(item, path) || path.empty())
    {
        // Without a file of the selection the terminal opens at the
        // workspace root; the file manager has nothing to show.
        if (terminal) host->OnCommandPrompt();
        return;
    }
    // The folder, not the file: opening the file would run its program.
    std::wstring folder = wxFileName(path).GetPath().ToStdWstring();
    // The folder may be gone from the disk, for example when its last file was deleted. The
    // workspace root then takes its place.
    if (folder.empty() || !wxFileName::DirExists(folder))
    {
        CQxAppState* app = GetAppState();
        folder = app ? app->GetClientRoot() : std::wstring();
    }
    // The terminal gets the folder as a separate argument of StartUserProgram, while for the file
    // manager it is part of the argument list.
    if (terminal)
        host->StartUserProgram(CommandPromptArgv(std::getenv("SHELL")), Utf8FromWide(folder));
    else
        host->StartUserProgram(ExplorerArgv(GetExplorerCommand(), folder), std::string());
}

// Goes through the whole selection, not just the anchor: with three files selected, two of them
// integrated or branched, both are reopened. Only the file noted in m_DeferredOpen is opened
// afterwards.
void CDeltaTreeCtrl::ReopenIntegratedForEdit()
{
    m_WorkList.clear();
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        if (IsMyIntegratedFile(item) || IsMyBranchedFile(item))
            m_WorkList.push_back(CPendingItemText::DepotPath(GetItemText(item).ToStdWstring()));
    }
    auto command = std::make_unique<CCmd_ListOpStat>();
    command->Init(m_BusTarget, true, true);
    SetStatusText(LoadStringResource(IDS_STATUS_OPENING_FOR_EDIT));
    if (!m_WorkList.empty() && command->Run(m_WorkList, CCmd_ListOp::kEdit, 0))
        command.release(); // the reply hands it back
    else
    {
        // No reply will follow, so the noted open must go. Left in place, it would be carried out
        // by the reply of some later, unrelated list operation.
        m_DeferredOpen = DeferredOpen();
        SetStatusText(wxString());
    }
}

// ---------------------------------------------------------------------------
// Finding the file among the other clients' changelists

bool CDeltaTreeCtrl::CanFindInOtherClients()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() != 1) return false;
    const CQxFileStats* f = GetFile(FirstSelected());
    // Below this server level any single file qualifies. From it on, the statistics must show that
    // someone else has the file open.
    return f && (QxServerLevel() < kLevelOpenedFstat || f->m_OtherOpens > 0 ||
                 f->m_OtherOpenAction != CQxFileStats::kActionNone);
}

bool CDeltaTreeCtrl::CanFindInDepot()
{
    const int count = CMultiSelTreeCtrl::GetSelectedCount();
    const wxTreeItemId first = FirstSelected();
    if (!first.IsOk()) return false;
    // A changelist must be the only item selected and have at least one file. For files the
    // selection may be larger, and only the first item is checked.
    if (GetItemLevel(first) == 1) return count == 1 && HasFileChild(first);
    return IsFileItem(first);
}

void CDeltaTreeCtrl::FindInDepot()
{
    // The paths first: the waits between the expansions handle events
    // that may rebuild this tree.
    std::vector<std::wstring> paths;
    const wxTreeItemId first = FirstSelected();
    // Items without file statistics or without a depot path are passed over, so a mixed selection
    // still yields the paths of its files.
    auto take = [&](const wxTreeItemId& item)
    {
        if (const CQxFileStats* f = item.IsOk() ? GetFile(item) : nullptr)
            if (!f->m_DepotPath.empty()) paths.push_back(f->m_DepotPath);
    };
    if (first.IsOk() && GetItemLevel(first) == 1)
        for (const wxTreeItemId& child : Children(first))
            take(child);
    else
        for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
            take(CMultiSelTreeCtrl::GetSelectedItem(i));
    // No paths, no host and a search that fails all end in the same bell.
    IQxPaneHost* host = QxPaneHost();
    if (paths.empty() || !host ||
        !host->SelectDepotPaths(paths, IDS_PENDING_FILES_NOT_IN_DEPOT_PANE))
        wxBell();
}

void CDeltaTreeCtrl::FindInOtherClients()
{
    // Cleared at the start, so that leaving early does not keep the path of a previous search. It
    // is set again only when the search below returns -1.
    m_FindPath.clear();
    const wxTreeItemId file = FirstSelected();
    const CQxFileStats* f = file.IsOk() ? GetFile(file) : nullptr;
    if (!f || !m_OtherRoot.IsOk()) return;
    // Copied, because f points into the tree's data and the calls that follow work on the tree.
    const std::wstring path = f->m_DepotPath;
    // From another client's changelist the search goes on with the next
    // one, so that repeating it walks them all.
    wxTreeItemId start;
    const wxTreeItemId change = GetItemParent(file);
    // For a file in the second of four changelists under m_OtherRoot the start is the third. For
    // one in the last, or in a changelist of one's own, start stays invalid.
    if (GetItemParent(change) == m_OtherRoot) start = wxTreeCtrl::GetNextSibling(change);
    Expand(m_OtherRoot);
    if (FindFileInOtherChanges(path, start, m_OtherRoot, true, false) == -1) m_FindPath = path;
}
