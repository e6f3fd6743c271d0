// The main window's own and forwarded commands, its update handlers and
// the menu-item pictures they swap between normal and disabled forms.
// Commands reach the active pane first; the frame's handlers here run
// only for what no pane took.
#include "CMainFrame.h"
#include "CQuorlToolBarImageList.h"
#include "CQxAppState.h"
#include "CQxPaneContent.h"
#include "CQxPaneOperations.h"
#include "CQxPaneView.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "UserProgram.h"

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>

using guiplatform::CommandIds::FromWx;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kBranchesPane = 2, kUsersPane = 3, kClientsPane = 4, kLabelsPane = 1, kJobsPane = 5;
// Menu-bar submenus that repeat items of the others.
constexpr size_t kFirstRepeatMenu = 4, kLastRepeatMenu = 9;
constexpr size_t kCurrentNameChars = 50;

// Commands of the panes: the frame's handler runs only when no pane
// handles them, and then they are off.
constexpr uint32_t kPaneOnly[] = {ID_FILE_OPEN_FOR_EDIT,
                                  ID_FILE_DELETE,
                                  ID_FILE_REVERT,
                                  ID_FILE_GET_LATEST,
                                  ID_FILE_LOCK,
                                  ID_FILE_UNLOCK,
                                  ID_PENDING_SUBMIT_SELECTED,
                                  ID_FILE_VIEW,
                                  ID_FILE_OPEN_IN_EDITOR,
                                  ID_DEPOT_FILTER,
                                  ID_DEPOT_FILTER_CLEAR,
                                  ID_PANE_FILTER_B,
                                  ID_PANE_FILTER_CLEAR_B,
                                  ID_PANE_FILTER_CLEAR_C,
                                  ID_PANE_FILTER_C,
                                  ID_PANE_FILTER_CLEAR_D,
                                  ID_PANE_FILTER_D,
                                  ID_PANE_FILTER_E,
                                  ID_PANE_FILTER_A,
                                  ID_PANE_FILTER_CLEAR_A,
                                  ID_JOB_CONFIGURE_COLUMNS,
                                  ID_PANE_FILTER_F,
                                  ID_PANE_FILTER_CLEAR_E,
                                  ID_FILE_HISTORY,
                                  ID_FILE_DIFF_HAVE,
                                  ID_JOB_EDIT,
                                  ID_JOB_DELETE,
                                  ID_JOB_DESCRIBE,
                                  ID_JOB_CLEAR_FILE_FILTER,
                                  ID_DEPOT_FORWARD_JOBS,
                                  ID_SUBMITTED_INTEG_FILTER};
// Enabled while no command runs (besides those bound elsewhere).
constexpr uint32_t kWhenIdle[] = {ID_FRAME_EXPLORER, ID_FRAME_COMMAND_PROMPT,
                                  ID_CHANGE_DESCRIBE_NAMED, ID_MAKE_CONNECTION_DEFAULT,
                                  ID_JOB_DESCRIBE_NAMED};
// The frame's own commands with update rules of their own.
constexpr uint32_t kOwnRules[] = {
    ID_SERVER_INFO,       ID_PREFERENCES,       ID_BRANCH_NEW,
    ID_LABEL_NEW,         ID_JOB_NEW,           ID_FILE_ADD,
    ID_CLIENT_NEW,        ID_USER_NEW,          ID_CLIENT_SHOW_CURRENT,
    ID_USER_SHOW_CURRENT, ID_USER_SET_PASSWORD, ID_INDICATOR_FRAME_TEXT,
    ID_EDIT_PASTE,        ID_FRAME_LOGOUT,      ID_NEW_WINDOW};

// Commands the frame hands to one right-hand pane whichever pane is
// active; onlyShown: they act on that pane's selection, so only while it
// is the one shown. Each is off while its pane does not answer it.
struct PaneCommand
{
    uint32_t id;
    int pane;
    bool onlyShown;
};
constexpr int kPendingPane = 0, kSubmittedPane = 6, kDepotPane = -1;
constexpr PaneCommand kToPane[] = {{ID_BRANCH_NEW, kBranchesPane, false},
                                   {ID_USER_NEW, kUsersPane, false},
                                   {ID_LABEL_NEW, kLabelsPane, false},
                                   {ID_JOB_NEW, kJobsPane, false},
                                   {ID_CLIENT_NEW, kClientsPane, false},
                                   {ID_CHANGE_NEW, kPendingPane, false},
                                   {ID_CLIENT_SHOW_CURRENT, kClientsPane, false},
                                   {ID_USER_SHOW_CURRENT, kUsersPane, false},
                                   {ID_USER_SET_PASSWORD, kUsersPane, false},
                                   {ID_CHANGE_DESCRIBE_NAMED, kSubmittedPane, false},
                                   {ID_JOB_DESCRIBE_NAMED, kJobsPane, false},
                                   {ID_PENDING_EDIT_CHANGE_FORM, kPendingPane, true},
                                   {ID_PENDING_DESCRIBE_CHANGE, kPendingPane, true},
                                   {ID_PENDING_DELETE_CHANGE, kPendingPane, true},
                                   {ID_PENDING_REVERT_UNCHANGED, kPendingPane, true},
                                   {ID_PENDING_RESOLVE, kPendingPane, true},
                                   {ID_PENDING_RESOLVE_MERGE_TOOL, kPendingPane, true},
                                   {ID_PENDING_AUTO_RESOLVE, kPendingPane, true},
                                   {ID_PENDING_FIND_INTEG_SOURCE, kPendingPane, true},
                                   {ID_PENDING_INTEG_SOURCE_HISTORY, kPendingPane, true},
                                   {ID_PENDING_INTEG_SOURCE_INFO, kPendingPane, true}};

const PaneCommand* ToPane(uint32_t id)
{
    for (const PaneCommand& c : kToPane)
        if (c.id == id) return &c;
    return nullptr;
}

bool IsIn(uint32_t id, const uint32_t* first, const uint32_t* last)
{
    return std::find(first, last, id) != last;
}

// The command whose picture an item shows: the filter commands of the
// panes share the depot pane's two.
uint32_t PictureCommand(uint32_t id)
{
    switch (id)
    {
    case ID_PANE_FILTER_A:
    case ID_PANE_FILTER_B:
    case ID_PANE_FILTER_C:
    case ID_PANE_FILTER_D:
    case ID_PANE_FILTER_E:
    case ID_PANE_FILTER_F:
    case ID_PANE_FILTER_G:
        return ID_DEPOT_FILTER;
    case ID_PANE_FILTER_CLEAR_A:
    case ID_PANE_FILTER_CLEAR_B:
    case ID_PANE_FILTER_CLEAR_C:
    case ID_PANE_FILTER_CLEAR_D:
    case ID_PANE_FILTER_CLEAR_E:
    case ID_PANE_FILTER_CLEAR_F:
        return ID_DEPOT_FILTER_CLEAR;
    default:
        return id;
    }
}
} // namespace

bool CMainFrame::FillMenuBitmap(int slot, int image)
{
    CQuorlToolBarImageList& images = m_Shared.toolImages;
    if (image < 0 || image >= images.GetImageCount()) return false;
    wxBitmap normal(20, 16);
    {
        wxMemoryDC dc(normal);
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU)));
        dc.Clear();
        images.Draw(image, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
    }
    // Without the menu-disabled list the normal image is drawn on white.
    wxImageList* menuDisabled = images.GetMenuDisabledList();
    wxBitmap grey(20, 16);
    {
        wxMemoryDC dc(grey);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (menuDisabled && image < menuDisabled->GetImageCount())
            menuDisabled->Draw(image, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
        else
            images.Draw(image, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
    }
    m_MenuBitmaps[size_t(slot)] = normal;
    m_MenuBitmapsDisabled[size_t(slot)] = grey;
    m_bDisabledBitmaps = true;
    return true;
}

bool CMainFrame::AddMenuBitmap(int image, uint32_t command)
{
    // The slots are fixed: a 33rd is refused.
    if (m_nMenuBitmaps < 0 || m_nMenuBitmaps >= kMenuBitmapSlots) return false;
    const int slot = m_nMenuBitmaps;
    if (!FillMenuBitmap(slot, image)) return false;
    m_MenuBitmapIds[size_t(slot)] = int(command);
    ++m_nMenuBitmaps;
    if (wxMenuBar* bar = GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(ToWx(command)))
            item->SetBitmap(m_MenuBitmaps[size_t(slot)]);
    m_MenuBitmapShown[command] = true;
    return true;
}

bool CMainFrame::SetMenuItemBitmap(wxUpdateUIEvent& event, bool enable)
{
    if (!m_bIconsInMenus) return enable;
    // A toolbar button has no menu.
    if (!dynamic_cast<wxMenu*>(event.GetEventObject())) return enable;
    wxMenuBar* bar = GetMenuBar();
    if (!bar) return enable;
    const uint32_t id = FromWx(event.GetId());
    if (!enable && !m_bDisabledBitmaps)
    {
        // Drawn disabled by setting the text again.
        if (wxMenuItem* item = bar->FindItem(event.GetId()))
            item->SetItemLabel(item->GetItemLabel());
        return enable;
    }
    const int picture = int(PictureCommand(id));
    int slot = -1;
    for (int i = 0; i < m_nMenuBitmaps && i < kMenuBitmapSlots; ++i)
        if (m_MenuBitmapIds[size_t(i)] == picture)
        {
            slot = i;
            break;
        }
    if (slot < 0) return enable;
    // Pictures change only when the state does: setting one rebuilds
    // the item's image on GTK.
    auto shown = m_MenuBitmapShown.find(id);
    if (shown != m_MenuBitmapShown.end() && shown->second == enable) return enable;
    m_MenuBitmapShown[id] = enable;
    const wxBitmap& bitmap =
        enable ? m_MenuBitmaps[size_t(slot)] : m_MenuBitmapsDisabled[size_t(slot)];
    wxMenuItem* first = bar->FindItem(event.GetId());
    if (first) first->SetBitmap(bitmap);
    for (size_t m = kFirstRepeatMenu; m <= kLastRepeatMenu && m < bar->GetMenuCount(); ++m)
        if (wxMenuItem* item = bar->GetMenu(m)->FindItem(event.GetId()))
            if (item != first) item->SetBitmap(bitmap);
    return enable;
}

bool CMainFrame::AskActivePane(wxUpdateUIEvent& e)
{
    CQxPaneView* view = CQxPaneView::GetActiveView();
    wxWindow* content = view ? view->GetContent() : nullptr;
    return content && content->GetEventHandler()->ProcessEventLocally(e) && e.GetSetEnabled();
}

bool CMainFrame::OfferActivePane(wxCommandEvent& e)
{
    CQxPaneView* view = CQxPaneView::GetActiveView();
    wxWindow* content = view ? view->GetContent() : nullptr;
    return content && e.GetEventObject() != content &&
           content->GetEventHandler()->ProcessEventLocally(e);
}

bool CMainFrame::UpdateFrameCommand(wxUpdateUIEvent& e, uint32_t id)
{
    if (id == ID_NEW_OBJECT)
    {
        const uint32_t command = NewObjectCommand();
        e.Enable(command && PaneAnswers(m_nRightPane, command));
        return true;
    }
    const PaneCommand* target = ToPane(id);
    const bool ruled = UpdateFrameRule(e, id);
    if (!target) return ruled;
    // The pane the command goes to has the last word; one that acts on
    // its selection needs one.
    CQxPaneContent* content = RightPaneContent(target->pane);
    const bool shown = !target->onlyShown ||
                       (m_nRightPane == target->pane && content && content->GetSelectedCount() > 0);
    e.Enable((!ruled || e.GetEnabled()) && shown && PaneAnswers(target->pane, id));
    return true;
}

bool CMainFrame::UpdateFrameRule(wxUpdateUIEvent& e, uint32_t id)
{
    const bool idle = !IsCommandRunning();
    const bool free = idle && !m_bPaneOperation;
    const CQxPaneOperations& panes = *m_pPaneOps;
    auto showCurrent = [&](const std::wstring& name, int pane)
    {
        e.Enable(free && !name.empty() && !panes.IsEditWindowOpen(pane));
        e.SetText(guiplatform::FormatStringResource(
                      IDS_SHOW_CURRENT_ITEM, {wxString(LeftChars(name, int(kCurrentNameChars)))}) +
                  "...");
    };
    if (IsIn(id, std::begin(kPaneOnly), std::end(kPaneOnly)))
    {
        // The active pane's content rules where it has a rule of its own.
        const bool ruled = AskActivePane(e);
        e.Enable(SetMenuItemBitmap(e, ruled && e.GetEnabled()));
        return true;
    }
    // Frame commands a pane may rule for its selection (the depot pane's
    // file manager and terminal, its add files).
    if (IsIn(id, std::begin(kWhenIdle), std::end(kWhenIdle)) && AskActivePane(e)) return true;
    if (IsIn(id, std::begin(kWhenIdle), std::end(kWhenIdle)) ||
        (id >= ID_RECENT_CONNECTION_FIRST && id <= ID_RECENT_CONNECTION_LAST))
    {
        const bool recent = id >= ID_RECENT_CONNECTION_FIRST && id <= ID_RECENT_CONNECTION_LAST;
        e.Enable(recent ? free : idle);
        return true;
    }
    switch (id)
    {
    case ID_SERVER_INFO:
        e.Enable(SetMenuItemBitmap(e, idle));
        return true;
    case ID_PREFERENCES:
        e.Enable(SetMenuItemBitmap(e, free));
        return true;
    case ID_BRANCH_NEW:
        e.Enable(free && !panes.IsEditWindowOpen(kBranchesPane));
        return true;
    case ID_LABEL_NEW:
        e.Enable(idle && !panes.IsEditWindowOpen(kLabelsPane));
        return true;
    case ID_JOB_NEW:
        e.Enable(idle && !panes.IsEditWindowOpen(kJobsPane));
        return true;
    case ID_FILE_ADD:
    {
        const bool ruled = AskActivePane(e);
        e.Enable(SetMenuItemBitmap(e, (ruled ? e.GetEnabled() : idle) && idle &&
                                          !panes.IsAddingFiles()));
        return true;
    }
    case ID_CLIENT_NEW:
        e.Enable(free && !panes.IsEditWindowOpen(kClientsPane));
        return true;
    case ID_USER_NEW:
        e.Enable(free && !panes.IsEditWindowOpen(kUsersPane));
        return true;
    case ID_CLIENT_SHOW_CURRENT:
        showCurrent(m_Shared.settings.GetClient(), kClientsPane);
        return true;
    case ID_USER_SHOW_CURRENT:
        showCurrent(m_Shared.settings.GetUser(), kUsersPane);
        return true;
    case ID_USER_SET_PASSWORD:
        e.Enable(panes.CanSetPassword(m_Shared.settings.GetUser()));
        return true;
    case ID_INDICATOR_FRAME_TEXT:
        e.Enable(true);
        return true;
    case ID_EDIT_PASTE:
        // The answer of the last question; a new one goes out meanwhile.
        if (!m_bClipboardAsking) m_bClipboardAsking = wxTheClipboard->IsSupportedAsync(this);
        e.Enable(idle && m_bClipboardFormats);
        return true;
    case ID_NEW_WINDOW:
        e.Enable(idle && !m_bModelessOpDialog);
        return true;
    case ID_FRAME_LOGOUT:
    {
        CServerState* server = Server();
        e.Enable(idle && server && server->m_ServerLevel.load() >= kLevelTicketLogin);
        return true;
    }
    default:
        return false;
    }
}

void CMainFrame::BindFrameCommands()
{
    auto update = [this](wxUpdateUIEvent& e) { UpdateFrameCommand(e, FromWx(e.GetId())); };
    for (uint32_t id : kPaneOnly)
    {
        Bind(wxEVT_UPDATE_UI, update, ToWx(id));
        // The toolbar's and the menu bar's pane commands go to the active
        // pane's content.
        Bind(
            wxEVT_MENU,
            [](wxCommandEvent& e)
            {
                if (!OfferActivePane(e)) e.Skip();
            },
            ToWx(id));
    }
    for (uint32_t id : kWhenIdle)
        Bind(wxEVT_UPDATE_UI, update, ToWx(id));
    for (uint32_t id : kOwnRules)
        Bind(wxEVT_UPDATE_UI, update, ToWx(id));
    Bind(wxEVT_UPDATE_UI, update, ToWx(ID_RECENT_CONNECTION_FIRST),
         ToWx(ID_RECENT_CONNECTION_LAST));

    Bind(wxEVT_CLIPBOARD_CHANGED,
         [this](wxClipboardEvent& e)
         {
             m_bClipboardAsking = false;
             m_bClipboardFormats = false;
             for (const wxDataFormat& f :
                  {wxDataFormat(wxDF_UNICODETEXT), wxDataFormat(wxDF_TEXT),
                   wxDataFormat(wxDF_FILENAME), m_cfFileName, m_cfFileNameW})
                 m_bClipboardFormats = m_bClipboardFormats || e.SupportsFormat(f);
         });

    // The edit commands of the menu bar go to the status pane while it
    // is the active view, else to the active pane's content.
    for (uint32_t id : {ID_EDIT_COPY, ID_EDIT_SELECT_ALL})
    {
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent& e)
            {
                if (GetActiveView() == m_pStatusView) m_pStatusView->ProcessWindowEventLocally(e);
                // A list pane that rules the item takes its command too.
                else if (!OfferActivePane(e))
                    e.Skip();
            },
            ToWx(id));
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e)
            {
                if (GetActiveView() == m_pStatusView)
                    m_pStatusView->ProcessWindowEventLocally(e);
                else if (!AskActivePane(e))
                    e.Enable(false);
            },
            ToWx(id));
    }

    // Commands the frame runs for a pane, whichever pane is active.
    for (const PaneCommand& c : kToPane)
    {
        if (!IsIn(c.id, std::begin(kOwnRules), std::end(kOwnRules)) &&
            !IsIn(c.id, std::begin(kWhenIdle), std::end(kWhenIdle)))
            Bind(wxEVT_UPDATE_UI, update, ToWx(c.id));
        if (c.id == ID_LABEL_NEW || c.id == ID_JOB_NEW) continue; // the utility commands'
        Bind(
            wxEVT_MENU, [this, c](wxCommandEvent&) { RunPaneCommand(c.id, c.pane, c.onlyShown); },
            ToWx(c.id));
    }
    Bind(wxEVT_UPDATE_UI, update, ToWx(ID_NEW_OBJECT));
    // The depot pane's commands on the menu bar: the tree takes them while
    // its pane is active; otherwise they are off, and dropped if they come.
    for (uint32_t id : {ID_DEPOT_ADD_BOOKMARK})
    {
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, ToWx(id));
        Bind(
            wxEVT_MENU, [this, id](wxCommandEvent&) { DropPaneCommand(kDepotPane, id); }, ToWx(id));
    }
    // The four help commands share one handler: the help pages in the
    // browser.
    for (uint32_t id : {ID_HELP_FINDER, ID_CONTEXT_HELP, ID_HELP, ID_DEFAULT_HELP})
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&)
            {
                if (!m_HelpPath.empty() && wxFileName::FileExists(m_HelpPath))
                    platform::OpenWithDesktop(wxFileName(m_HelpPath).GetFullPath().utf8_string());
            },
            ToWx(id));
}

void CMainFrame::RunPaneCommand(uint32_t command, int index, bool onlyShown)
{
    // Dropped, with a line, unless the pane that does it is there for it.
    if ((onlyShown && m_nRightPane != index) || !PaneAnswers(index, command))
    {
        DropPaneCommand(index, command);
        return;
    }
    switch (command)
    {
    case ID_CLIENT_SHOW_CURRENT:
        m_pPaneOps->ShowCurrentClient();
        break;
    case ID_USER_SHOW_CURRENT:
        m_pPaneOps->ShowCurrentUser();
        break;
    case ID_USER_SET_PASSWORD:
        m_pPaneOps->SetPassword();
        break;
    case ID_CHANGE_DESCRIBE_NAMED:
        m_pPaneOps->DescribeNamedChange();
        break;
    case ID_JOB_DESCRIBE_NAMED:
        m_pPaneOps->DescribeNamedJob();
        break;
    case ID_CLIENT_NEW:
        if (CQxPaneContent* clients = RightPaneContent(index); !clients || !clients->OnNewClient())
            DropPaneCommand(index, command);
        break;
    default:
        SendToPane(index, command);
    }
}
