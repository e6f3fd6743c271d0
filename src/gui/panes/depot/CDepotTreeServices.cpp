// CDepotTreeCtrl: the services other windows and the pane's commands ask
// of the tree: bookmarks, the choice of the viewer program, annotating a
// file into a temporary copy, the opened states the pending pane hands
// over, and the messages and commands that reach them.
#include "CDepotTreeCtrl.h"

#include "CCmd_PrepBrowse.h"
#include "CCmd_PrepEdit.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/utils.h>

using guiplatform::LoadStringResource;
using guiplatform::QxMessageEvent;
using guiplatform::CommandIds::ToWx;

namespace
{
// Stands in for a program name when the file's association is to be used. ChooseViewer keeps it as
// the viewer of the current request but does not add it to the recent viewers, which hold
// programs.
constexpr const wchar_t* kAssociated = L"SHELLEXEC";
// The open requests' viewer choices.
constexpr int kChoiceRecentLast = 4;
constexpr int kChoiceAssociated = 10;
constexpr int kChoiceDialog = 100;
constexpr int kChoiceBrowse = 1000;

std::wstring Text(uint32_t id)
{
    return LoadStringResource(id).ToStdWstring();
}

// The commands this part answers; plainly enabled for now.
constexpr uint32_t kServiceCommands[] = {
    ID_FILE_VIEW,           ID_DEPOT_VIEW_CHOOSE,      ID_DEPOT_VIEW_BROWSE,
    ID_DEPOT_VIEW_RECENT_0, ID_DEPOT_VIEW_RECENT_1,    ID_DEPOT_VIEW_RECENT_2,
    ID_DEPOT_VIEW_RECENT_3, ID_DEPOT_VIEW_RECENT_4,    ID_FILE_OPEN_IN_EDITOR,
    ID_DEPOT_EDIT_CHOOSE,   ID_DEPOT_EDIT_BROWSE,      ID_DEPOT_EDIT_RECENT_0,
    ID_DEPOT_EDIT_RECENT_1, ID_DEPOT_EDIT_RECENT_2,    ID_DEPOT_EDIT_RECENT_3,
    ID_DEPOT_EDIT_RECENT_4, ID_DEPOT_ADD_BOOKMARK,     ID_DEPOT_ANNOTATE,
    ID_DEPOT_ANNOTATE_ALL,  ID_DEPOT_ANNOTATE_CHANGES, ID_DEPOT_ANNOTATE_ALL_CHANGES,
    ID_FRAME_EXPLORER,      ID_FRAME_COMMAND_PROMPT};
// A command reply of the kind T goes to handle, which takes it over; any
// other payload is freed with the event.
template <class T, class Handle> void TakeReply(QxMessageEvent& event, Handle handle)
{
    // The payload is owned here from the moment it is taken, so a command of another kind is
    // deleted when this function returns, and a null payload fails the cast and does nothing.
    auto command = event.TakePayload<CQxCommand>();
    if (auto* reply = dynamic_cast<T*>(command.get()))
    {
        // Released before the call because the handlers wrap the same pointer in a unique_ptr of
        // their own; two owners would delete the command twice.
        command.release();
        handle(reply);
    }
}
} // namespace

// Connects the two entry points: bus messages go to OnServicesMessage, menu commands to
// OnServicesCommand. Without a current bus the menu commands still work.
void CDepotTreeCtrl::BindServices()
{
    if (guiplatform::MessageBus::Current())
        Bind(wxEVT_QX_MESSAGE, &CDepotTreeCtrl::OnServicesMessage, this);
    // An id added to the list also needs a case in OnServicesCommand; without one it is bound but
    // falls to the default branch and is skipped.
    for (uint32_t id : kServiceCommands)
        Bind(wxEVT_MENU, &CDepotTreeCtrl::OnServicesCommand, this, ToWx(id));
}

// The senders' texts and lists travel as pointers valid during the send:
// the bookmark path in lParam, the opened states in lParam, an open
// request's path in wParam with the viewer choice in lParam, an open
// file's path in wParam with its record in lParam.
void CDepotTreeCtrl::OnServicesMessage(QxMessageEvent& event)
{
    const uint32_t message = event.GetMessage();
    switch (message)
    {
    case WM_DEPOT_ADD_BOOKMARK:
        // A null path adds nothing, but the message still counts as handled and gets the result 0.
        if (const auto* path = reinterpret_cast<const std::wstring*>(event.GetLParam()))
            AddBookmark(wxString(*path));
        event.SetResult(0);
        break;
    case WM_DEPOT_FILE_STATES:
        if (const auto* states =
                reinterpret_cast<const std::vector<const CQxFileStats*>*>(event.GetLParam()))
            OnDepotFileStates(*states);
        event.SetResult(0);
        break;
    case WM_DEPOT_VIEW_TEXT_FILE:
    case WM_DEPOT_VIEW_OTHER_FILE:
    case WM_DEPOT_EDIT_TEXT_FILE:
    case WM_DEPOT_EDIT_OTHER_FILE:
    {
        const auto* path = reinterpret_cast<const std::wstring*>(event.GetWParam());
        // The invalid item is what makes ViewFile take its branch for bare paths. An item left
        // from an earlier request would win over the new path, and its file would be opened
        // instead.
        m_View.viewItem = wxTreeItemId();
        m_View.viewPath = path ? *path : std::wstring();
        m_View.fileType.clear();
        // The four messages carry two independent facts, edit or view and text or other, so each
        // flag is true for two of them. WM_DEPOT_EDIT_OTHER_FILE, for instance, gives edit true
        // and text false.
        m_View.edit = message == WM_DEPOT_EDIT_TEXT_FILE || message == WM_DEPOT_EDIT_OTHER_FILE;
        m_View.text = message == WM_DEPOT_VIEW_TEXT_FILE || message == WM_DEPOT_EDIT_TEXT_FILE;
        OnOpenRequest(int(event.GetLParam()));
        event.SetResult(0);
        break;
    }
    // Replies to commands started with m_BusTarget arrive here, from PrintRevision as well as
    // AnnotateSelection; the handler does not tell the two apart and relies on what they left in
    // m_View.
    case WM_PREPBROWSE_DONE:
        TakeReply<CCmd_PrepBrowse>(event, [this](CCmd_PrepBrowse* c) { OnPrepBrowseDone(c); });
        break;
    case WM_PREPEDIT_DONE:
        TakeReply<CCmd_PrepEdit>(event, [this](CCmd_PrepEdit* c) { OnPrepEditDone(c); });
        break;
    case WM_DEPOT_OPEN_FILE:
    {
        const auto* path = reinterpret_cast<const std::wstring*>(event.GetWParam());
        if (path)
            OnDepotOpenFile(wxString(*path),
                            reinterpret_cast<const CQxFileStats*>(event.GetLParam()));
        event.SetResult(0);
        break;
    }
    default:
        event.Skip();
    }
}

// Each view or edit case first runs the request lambda, which fills m_View, and only then calls
// the method that picks the viewer. Those methods take the file from m_View, so the order cannot
// be turned round.
void CDepotTreeCtrl::OnServicesCommand(wxCommandEvent& event)
{
    const uint32_t id = guiplatform::CommandIds::FromWx(event.GetId());
    // The view and edit commands act on the selection's anchor file.
    auto request = [this](bool edit)
    {
        // The anchor can lie outside the selection; then the first selected item is used instead.
        // With nothing selected, or with a folder, the request is refused.
        wxTreeItemId anchor = CMultiSelTreeCtrl::FromItem(Logic().m_hAnchor);
        if (!anchor.IsOk() || !IsSelected(anchor))
            anchor = CMultiSelTreeCtrl::GetSelectedCount() ? GetSelectedItem(0) : wxTreeItemId();
        if (!anchor.IsOk() || IsFolderItem(anchor)) return false;
        if (edit)
        {
            // Refused edits return before m_View is touched, so the previous request stays whole.
            // The tests stop at the first refusal: the question about files opened elsewhere is
            // not asked when the editor check fails or reports busy.
            bool busy = false;
            if (!OkToOpenSingleInEditor(busy) || busy || !ConfirmEditOpenedElsewhere())
                return false;
        }
        m_View.viewItem = anchor;
        // An item request leaves the path empty; ViewFile fills it once it knows whether the
        // workspace file or a copy is to be opened.
        m_View.viewPath.clear();
        m_View.edit = edit;
        return true;
    };
    switch (id)
    {
    case ID_FILE_VIEW:
    case ID_FILE_OPEN_IN_EDITOR:
        if (request(id == ID_FILE_OPEN_IN_EDITOR)) ViewWithAssociation();
        break;
    case ID_DEPOT_VIEW_CHOOSE:
    case ID_DEPOT_EDIT_CHOOSE:
        if (request(id == ID_DEPOT_EDIT_CHOOSE)) ChooseViewer();
        break;
    case ID_DEPOT_VIEW_BROWSE:
    case ID_DEPOT_EDIT_BROWSE:
        if (request(id == ID_DEPOT_EDIT_BROWSE)) BrowseViewer();
        break;
    case ID_DEPOT_ADD_BOOKMARK:
        // With several items selected, or none, the command does nothing, as one call stores one
        // bookmark.
        if (CMultiSelTreeCtrl::GetSelectedCount() == 1)
        {
            const wxString local = GetItemPath(GetSelectedItem(0));
            wxString path = local;
            // Starts as true because a path that already begins with // skips the conversion and
            // must still reach AddBookmark.
            bool converted = true;
            if (!path.StartsWith("//")) path = ToDepotPath(path, &converted);
            // A local path kept because where failed is no depot path.
            if (!converted)
                AddToStatus(
                    guiplatform::FormatStringResource(IDS_DEPOT_BOOKMARK_NO_DEPOT_PATH, {local})
                        .ToStdWstring(),
                    kStatusWarning);
            else
                AddBookmark(path);
        }
        break;
    case ID_DEPOT_ANNOTATE:
    case ID_DEPOT_ANNOTATE_ALL:
    case ID_DEPOT_ANNOTATE_CHANGES:
    case ID_DEPOT_ANNOTATE_ALL_CHANGES:
        // Four ids become two flags: ID_DEPOT_ANNOTATE sets neither, ID_DEPOT_ANNOTATE_ALL_CHANGES
        // sets both, and the other two set one each.
        AnnotateSelection(id == ID_DEPOT_ANNOTATE_ALL || id == ID_DEPOT_ANNOTATE_ALL_CHANGES,
                          id == ID_DEPOT_ANNOTATE_CHANGES || id == ID_DEPOT_ANNOTATE_ALL_CHANGES);
        break;
    case ID_FRAME_EXPLORER:
        OnExplore();
        break;
    case ID_FRAME_COMMAND_PROMPT:
        OnCommandPrompt();
        break;
    default:
        // The range test and the subtraction need the five ids to be consecutive and in order, so
        // that ID_DEPOT_VIEW_RECENT_3 gives the index 3.
        if (id >= ID_DEPOT_VIEW_RECENT_0 && id <= ID_DEPOT_VIEW_RECENT_4)
        {
            if (request(false)) ViewWithRecentViewer(int(id - ID_DEPOT_VIEW_RECENT_0));
        }
        else if (id >= ID_DEPOT_EDIT_RECENT_0 && id <= ID_DEPOT_EDIT_RECENT_4)
        {
            if (request(true)) ViewWithRecentViewer(int(id - ID_DEPOT_EDIT_RECENT_0));
        }
        else
            event.Skip();
    }
}

// ---------------------------------------------------------------------------
// Bookmarks

CDepotTreeCtrl::BookmarkResult CDepotTreeCtrl::PlaceBookmark(std::vector<BookmarkSlot>& slots,
                                                             const std::wstring& bookmark)
{
    // Both indexes start at slots.size(), which means not found. The loop runs to the end even
    // when both are known, because a duplicate may sit in a later slot, and it returns before
    // anything has been changed.
    size_t heading = slots.size(), empty = slots.size();
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].text == bookmark) return kBookmarkDuplicate;
        // A heading is a submenu slot with text; the new bookmark goes just above the first one.
        // For example, the slots X, M (submenu), a, empty give heading 1 and hole 3; a moves to 3,
        // M to 2, and the bookmark lands in 1, giving X, bookmark, M, a.
        if (slots[i].subMenu && !slots[i].text.empty())
        {
            if (heading == slots.size()) heading = i;
        }
        else if (slots[i].text.empty() && empty == slots.size())
            empty = i;
    }
    if (heading == slots.size())
    {
        // With no heading the first slot without text is taken, and its submenu flag is reset
        // along with the text.
        if (empty == slots.size()) return kBookmarkFull;
        slots[empty] = {bookmark, false};
        return kBookmarkStored;
    }
    // The entries from the heading move down by one, but only as far as
    // the first empty slot below it: nothing falls off the end.
    size_t hole = heading + 1;
    // Only a slot with neither text nor submenu flag ends the search; one that has just the flag
    // is kept and moves down with the others.
    while (hole < slots.size() && !(slots[hole].text.empty() && !slots[hole].subMenu))
        ++hole;
    // An empty slot above the heading does not help here, since entries move only downwards.
    if (hole == slots.size()) return kBookmarkFull;
    // Runs from the hole up to the heading so that each entry is copied before its own slot is
    // overwritten.
    for (size_t i = hole; i > heading; --i)
        slots[i] = slots[i - 1];
    slots[heading] = {bookmark, false};
    return kBookmarkStored;
}

// The dialog gets the path as its proposal, and the text it returns is what gets stored and
// checked for duplicates. Cancelling it or returning an empty text ends the call with no message.
void CDepotTreeCtrl::AddBookmark(const wxString& path)
{
    IQxPaneHost* host = QxPaneHost();
    CQxAppState* app = GetAppState();
    if (!host || !app) return;
    std::wstring bookmark;
    if (!host->GetFrameDialogs().AddBookmark(path.ToStdWstring(),
                                             Text(IDS_DEPOT_BOOKMARK_ADD_TITLE),
                                             Text(IDS_DEPOT_BOOKMARK_ADD_TEXT), bookmark) ||
        bookmark.empty())
        return;
    CQxSettings& settings = app->m_Settings;
    // PlaceBookmark works on this copy, so a duplicate or a full list leaves the settings as they
    // were.
    std::vector<BookmarkSlot> slots(CQxSettings::kBookmarkSlots);
    for (int i = 0; i < CQxSettings::kBookmarkSlots; ++i)
        slots[size_t(i)] = {settings.GetBookmarkMenuName(i), settings.GetBookmarkIsSubMenu(i) != 0};
    const std::vector<BookmarkSlot> before = slots;
    switch (PlaceBookmark(slots, bookmark))
    {
    case kBookmarkDuplicate:
        AddToStatus(bookmark + Text(IDS_DEPOT_BOOKMARK_EXISTS), 2);
        wxBell();
        return;
    case kBookmarkFull:
        wxBell();
        return;
    case kBookmarkStored:
        break;
    }
    // Writes back only what differs from the state before. Text and flag are compared separately,
    // since a shift can change one without the other.
    for (int i = 0; i < CQxSettings::kBookmarkSlots; ++i)
    {
        const BookmarkSlot& now = slots[size_t(i)];
        const BookmarkSlot& was = before[size_t(i)];
        if (now.text != was.text) settings.SetBookmarkMenuName(i, now.text);
        if (now.subMenu != was.subMenu) settings.SetBookmarkIsSubMenu(i, now.subMenu ? 1 : 0);
    }
    // Must follow the loop, so that the menu is reloaded when all the slots are stored.
    host->LoadBookmarksMenu();
    AddToStatus(bookmark + Text(IDS_DEPOT_BOOKMARK_ADDED), 0);
}

// ---------------------------------------------------------------------------
// The viewer choices

void CDepotTreeCtrl::OnOpenRequest(int choice)
{
    // Values from 0 to 4 are themselves the index of a recent viewer. A value outside the known
    // choices, such as 5, does nothing.
    if (choice >= 0 && choice <= kChoiceRecentLast)
        ViewWithRecentViewer(choice);
    else if (choice == kChoiceAssociated)
        ViewWithAssociation();
    else if (choice == kChoiceDialog)
        ChooseViewer();
    else if (choice == kChoiceBrowse)
        BrowseViewer();
}

void CDepotTreeCtrl::ViewWithRecentViewer(int index)
{
    CQxAppState* app = GetAppState();
    if (!app || (!m_View.viewItem.IsOk() && m_View.viewPath.empty())) return;
    m_View.viewer = app->m_Settings.GetRecentViewer(index);
    // Using a recent viewer adds it again, after its name has been read by index, so the lookup
    // does not depend on what the adding does to the list.
    app->m_Settings.AddRecentViewer(m_View.viewer);
    ViewFile();
}

void CDepotTreeCtrl::ChooseViewer()
{
    IQxPaneHost* host = QxPaneHost();
    CQxAppState* app = GetAppState();
    if (!host || !app || (!m_View.viewItem.IsOk() && m_View.viewPath.empty())) return;
    std::wstring viewer;
    // A cancelled dialog leaves the viewer of the previous request in m_View and opens nothing.
    if (!host->GetFrameDialogs().ChooseViewer(viewer)) return;
    m_View.viewer = viewer;
    if (viewer != kAssociated) app->m_Settings.AddRecentViewer(viewer);
    ViewFile();
}

void CDepotTreeCtrl::BrowseViewer()
{
    IQxPaneHost* host = QxPaneHost();
    CQxAppState* app = GetAppState();
    if (!host || !app || (!m_View.viewItem.IsOk() && m_View.viewPath.empty())) return;
    const std::wstring program = host->GetFrameDialogs().PickProgramFile(
        Text(IDS_DEPOT_VIEWER_BROWSE_TITLE), Text(IDS_DEPOT_VIEWER_FILTER));
    if (program.empty()) return;
    app->m_Settings.AddRecentViewer(program);
    // Relies on AddRecentViewer having put the program at index 0.
    ViewWithRecentViewer(0);
}

// ---------------------------------------------------------------------------
// Annotating

void CDepotTreeCtrl::AnnotateSelection(bool allRevisions, bool withChanges)
{
    // Unlike the view commands, annotating has no fallback to the first selected item: the anchor
    // itself must be selected.
    wxTreeItemId anchor = CMultiSelTreeCtrl::FromItem(Logic().m_hAnchor);
    if (!anchor.IsOk() || !IsSelected(anchor)) return;
    const CQxFileStats* file = GetFileRecord(anchor);
    CQxAppState* app = GetAppState();
    if (!file || !app) return;
    // In the local view an item's path is not used as the depot path, so that comes from the
    // record.
    const wxString path = m_bLocalView ? wxString(file->m_DepotPath) : GetItemPath(anchor);
    auto command = std::make_unique<CCmd_PrepBrowse>();
    command->Init(m_BusTarget, true, false, 0);
    // The kind travels with the command; OnPrepBrowseDone compares it with 1 to set m_View.text.
    command->m_TextKind = file->IsTextFile() ? 1 : 2;
    CQxSettings& settings = app->m_Settings;
    // The setting for integrations counts only when changes are asked for. If the start fails, the
    // unique_ptr still owns the command and deletes it.
    if (!command->RunAnnotate(false, path.ToStdWstring(), file->m_HeadType, allRevisions,
                              withChanges, false, file->m_HeadRev,
                              settings.m_AnnotateWhtSpace.load(),
                              withChanges && settings.m_AnnotateIncInteg.load() != 0))
        return;
    command.release(); // the worker's until its reply
    if (IQxPaneHost* host = QxPaneHost())
        host->SetStatusBarText(LoadStringResource(IDS_DEPOT_STATUS_FETCH_VIEW), true);
    // OnPrepBrowseDone does not choose a viewer, so the configured editor is put here for the
    // launch that follows the reply.
    m_View.viewer = settings.m_EditApp.Get();
}

// ---------------------------------------------------------------------------
// The opened states of the pending pane

void CDepotTreeCtrl::OnDepotFileStates(const std::vector<const CQxFileStats*>& states)
{
    m_NotFoundPrefix = "////";
    for (const CQxFileStats* state : states)
    {
        // Each state is handled twice: it updates the file's item if the tree has one, and it is
        // recorded in m_OpenedStates whether or not an item was found.
        if (!state) continue;
        const wxTreeItemId item =
            FindFileItem(wxString(state->GetDepotDir()), wxString(state->GetDepotFilename()));
        if (CQxFileStats* file = item.IsOk() ? GetFileRecord(item) : nullptr)
        {
            const bool others = !state->m_OtherUsers.empty();
            // With other users present the first call passes their action, otherwise the own one.
            // The later call passes the others' action in both cases, so a state without other
            // users goes through both forms.
            file->SetOpenAction(others ? state->m_OtherOpenAction : state->m_MyOpenAction, others);
            file->SetHeadType(state->m_HeadType);
            file->SetType(state->m_Type);
            file->m_OpenChangeNum = state->m_OpenChangeNum;
            file->SetOpenAction(state->m_OtherOpenAction, true);
            file->SetOtherOpenCount(state->m_OtherOpens);
            // Comes last because the image is worked out from the record's facts, which the lines
            // above have just changed.
            SetItemImage(item, GetFileStateImage(file->GetFileFacts(), kFileFormDepot));
        }
        CQxFileStats* same = nullptr;
        // Only a state that others have opened for add is matched with a kept record by depot
        // path; any other state is appended without a search.
        if (state->m_OtherOpenAction == CQxFileStats::kActionAdd)
            for (const auto& kept : m_OpenedStates)
                if (kept->m_DepotPath == state->m_DepotPath)
                {
                    same = kept.get();
                    break;
                }
        if (same)
        {
            same->SetOpenAction(CQxFileStats::kActionAdd, false);
            same->SetOpenAction(CQxFileStats::kActionAdd, true);
        }
        else
        {
            // A copy is needed because the sender's records are valid only during the send, while
            // m_OpenedStates outlives it.
            auto copy = std::make_unique<CQxFileStats>();
            copy->Copy(*state);
            m_OpenedStates.push_back(std::move(copy));
        }
    }
}
