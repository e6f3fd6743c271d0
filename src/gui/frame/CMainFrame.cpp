/*
 * Builds the main window and ties its parts together: a depot pane beside one of seven right-hand
 * panes, a status pane below, a toolbar and a status bar. Commands, timer ticks and bus messages
 * arrive here and go on to the panes or to replaceable operation objects. Create publishes the
 * window in g_pMainFrame once its panes and handlers are ready. RunTimerTick drives list loading,
 * automatic polls and delayed start-up work, and holds its polls back while a command runs or a
 * dialog is open. Closing passes from OnClose to CloseProper and, with a command still running,
 * through OnCloseWaitTick to Destroy.
 */
#include "CMainFrame.h"

#include "CBranchListCtrl.h"
#include "CBranchView.h"
#include "CClientListCtrl.h"
#include "CClientView.h"
#include "CCmd_Info.h"
#include "CDeltaView.h"
#include "CDepotView.h"
#include "CEmptyPaneContent.h"
#include "CIntegFileSpecPage.h"
#include "CJobListCtrl.h"
#include "CJobListDlg.h"
#include "CJobView.h"
#include "CLabelView.h"
#include "CMsgBox.h"
#include "COldChgFilterDlg.h"
#include "COldChgView.h"
#include "CPanePlaceholder.h"
#include "CQuorlToolBarImageList.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "CQxFrameDialogs.h"
#include "CQxJob.h"
#include "CQxPaneOperations.h"
#include "CQxRecentConnections.h"
#include "CQxStartupFields.h"
#include "CQxStartupOperations.h"
#include "CQxViewImageList.h"
#include "CStatusView.h"
#include "CTBDropTarget.h"
#include "CUserListCtrl.h"
#include "CUserView.h"
#include "CommandIds.h"
#include "MainFramePlacement.h"
#include "MsecTimer.h"
#include "QxAppServices.h"
#include "QxKeepAlive.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "SystemMetrics.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <chrono>
#include <functional>
#include <thread>

using guiplatform::CommandIds::ToWx;

// Stored by Create once panes and handlers exist, and cleared by the destructor. It is atomic so
// that other threads can read it, as WaitForMainFrame does in its loop.
std::atomic<CMainFrame*> g_pMainFrame{nullptr};

// Polls every 100 ms until the frame is published. A null quitting means waiting without end; with
// a flag given, null comes back once it is set, so callers must test the result. The thread that
// runs Create must not wait here before the frame is stored, as it would sleep instead of doing
// the work it waits for.
CMainFrame* WaitForMainFrame(const std::atomic<bool>* quitting)
{
    for (;;)
    {
        if (CMainFrame* frame = g_pMainFrame.load()) return frame;
        if (quitting && quitting->load(std::memory_order_relaxed)) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Each entry is command, style and image index. The order is a contract: separators count as
// tools, so the seven pane buttons stand at 20 to 26, which kFirstPaneButton and kPaneOfButton
// rely on to turn a tool index into a pane. Moving, adding or removing an entry before them means
// changing those two as well.
const std::array<CMainFrame::ToolButton, 31> CMainFrame::kToolButtons = {{
    {ID_FILE_GET_LATEST, 0, 0},
    {ID_FILE_OPEN_FOR_EDIT, 0, 1},
    {ID_FILE_ADD, 0, 2},
    {0, kSeparator, 0},
    {ID_FILE_DELETE, 0, 3},
    {0, kSeparator, 0},
    {ID_FILE_REVERT, 0, 4},
    {ID_FILE_LOCK, 0, 5},
    {ID_FILE_UNLOCK, 0, 6},
    {0, kSeparator, 0},
    {ID_BOOKMARKS, kDropDown, 7},
    {ID_FAVORITES, kDropDown, 8},
    {0, kSeparator, 0},
    {ID_PENDING_SUBMIT_SELECTED, 0, 9},
    {0, kSeparator, 0},
    {ID_FILE_HISTORY, 0, 10},
    {ID_FILE_DIFF_HAVE, 0, 11},
    {ID_FILE_VIEW, 0, 12},
    {ID_FILE_OPEN_IN_EDITOR, 0, 13},
    {0, kSeparator, 0},
    {ID_VIEW_PENDING, kCheck, 14},
    {ID_VIEW_SUBMITTED, kCheck, 15},
    {ID_VIEW_BRANCHES, kCheck, 16},
    {ID_VIEW_LABELS, kCheck, 17},
    {ID_VIEW_CLIENTS, kCheck, 18},
    {ID_VIEW_USERS, kCheck, 19},
    {ID_VIEW_JOBS, kCheck, 20},
    {0, kSeparator, 0},
    {ID_CANCEL_COMMAND, 0, 28},
    {ID_PREFERENCES, 0, 21},
    {ID_SERVER_INFO, 0, 22},
}};

namespace
{
// The toolbar button of each right-hand pane, by pane index.
constexpr uint32_t kPaneCommands[CMainFrame::kRightPanes] = {
    ID_VIEW_PENDING, ID_VIEW_LABELS, ID_VIEW_BRANCHES, ID_VIEW_USERS,
    ID_VIEW_CLIENTS, ID_VIEW_JOBS,   ID_VIEW_SUBMITTED};
// The cancel button's menu item.
constexpr uint32_t kCancelMenuItem = ID_CANCEL_COMMAND_MENU;
// These take the place of a command id in m_MenuBitmapIds for the two drop-down buttons, whose
// images go to a menu item found by position.
constexpr int kBookmarksSlot = -15, kFavoritesSlot = -14;

// Climbs the parent chain and counts a window as inside itself. A null window or a null ancestor
// gives false.
bool IsInside(const wxWindow* w, const wxWindow* ancestor)
{
    for (; w; w = w->GetParent())
        if (w == ancestor) return true;
    return false;
}
} // namespace

namespace
{
// The close's wait for a running command.
constexpr int kCloseWaitTimerId = 98;
} // namespace

CMainFrame::CMainFrame(const Shared& shared)
    : m_CloseWait(this, kCloseWaitTimerId), m_Shared(shared), m_Timer(this, kTimerId)
{
    // Working defaults for both operation objects. SetPaneOperations and SetStartupOperations can
    // replace them later and ignore null, so the rest of the class calls through these pointers
    // without a check.
    m_pPaneOps = std::make_unique<CQxPaneOperations>(*this);
    m_pStartupOps = std::make_unique<CQxStartupOperations>();
    m_pDialogs = std::make_unique<CQxFrameDialogs>(*this);
    // The depot pane's integrate dialog, whichever dialogs fill the seams.
    CQxFrameDialogs::SetIntegrateDialogMaker(
        [](wxWindow* owner) -> std::unique_ptr<IQxIntegrateDialog>
        { return std::make_unique<CIntegFileSpecPage>(owner); });
    // Halves the setting and rounds up: 5 gives 3 ticks, 1 gives 1. A setting of 0 gives 0, with
    // which RunTimerTick lets the status pane draw on each tick even while a command runs.
    m_nRedrawTicks = (shared.settings.m_StatusUpdate10thsSec.load() + 1) / 2;
    m_cfFileName.SetId("FileName");
    m_cfFileNameW.SetId("FileNameW");
}

CMainFrame::~CMainFrame()
{
    // The timers stop first, so that no tick reaches a frame that is being taken apart.
    m_Timer.Stop();
    m_CloseWait.Stop();
    CMainFrame* self = this;
    // Clears the pointer only if it still names this frame, so that another frame's stays. The
    // expected value sits in a local because a failed exchange overwrites it.
    g_pMainFrame.compare_exchange_strong(self, nullptr);
    ClearQxPaneHost(this);
}

bool CMainFrame::Create(const wxString& title)
{
    if (!wxFrame::Create(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(900, 600)))
        return false;
    if (wxMenuBar* menu = guiplatform::LoadMenuBarResource(IDR_MAINFRAME)) SetMenuBar(menu);

    // The panes come first: LinkPanes, the status commands and OnViewPending below work on them.
    if (!OnCreateClient() || !CreateMainToolBar()) return false;

    m_bIconsInMenus = m_Shared.settings.m_IconsInMenus.load() != 0;
    m_nMonitors = std::max(1, static_cast<int>(wxDisplay::GetCount()));
    LinkPanes();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pToolBar, 0, wxEXPAND);
    sizer->Add(&m_wndSplitter, 1, wxEXPAND);
    SetSizer(sizer);

    // Menu-item images from the toolbar's (the normal and the
    // menu-disabled list), one slot per button.
    if (m_bIconsInMenus)
    {
        // Slots fill in button order, but separators and buttons whose image cannot be made take
        // none, so slot and button numbers drift apart.
        for (size_t i = 0; i < kToolButtons.size(); ++i)
            if (kToolButtons[i].style != kSeparator)
                MakeMenuBitmap(kToolButtons[i], static_cast<int>(i));
        // A zero id closes the list. MakeMenuBitmap stops at kMenuBitmapSlots - 1 used slots,
        // which leaves room for it, and the count then includes it.
        if (m_nMenuBitmaps < kMenuBitmapSlots) m_MenuBitmapIds[m_nMenuBitmaps] = 0;
        ++m_nMenuBitmaps;
        if (wxMenuBar* bar = GetMenuBar())
            if (wxMenuItem* exit = bar->FindItem(ToWx(ID_APP_EXIT)))
                exit->SetBitmap(wxArtProvider::GetBitmap(wxART_CLOSE, wxART_MENU));
    }

    if (m_Shared.settings.m_ShowToolBar.load() == 0)
    {
        wxCommandEvent hide(wxEVT_MENU, ToWx(kViewToolBar));
        ProcessWindowEvent(hide);
    }

    m_pStatusBar = CreateStatusBar(2, wxSTB_DEFAULT_STYLE, ToWx(kStatusBarId));
    if (!m_pStatusBar) return false;
    const int widths[2] = {-1, 220};
    m_pStatusBar->SetStatusWidths(2, widths);
    // Sets m_BusTarget, which BindFrameServices below tests before it binds the reply handlers.
    RegisterBusTarget();

    Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
    Bind(wxEVT_MOVE, &CMainFrame::OnMove, this);
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this, kTimerId);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CMainFrame::OnSysColourChanged, this);
    Bind(wxEVT_ACTIVATE, &CMainFrame::OnActivateApp, this);
    Bind(wxEVT_MENU, &CMainFrame::OnViewToolBar, this, ToWx(kViewToolBar));
    BindPaneCommands();
    BindTimerCommands();
    BindFrameServices();

    Bind(wxEVT_MENU_HIGHLIGHT, &CMainFrame::OnMenuHighlight, this);
    Bind(wxEVT_CHILD_FOCUS,
         [this](wxChildFocusEvent& e)
         {
             e.Skip();
             OnParentNotify();
         });
    CreateUserMenus();
    BindUtilityCommands();
    BindConnectionCommands();
    BindFrameCommands();

    // The pending pane is shown first; activation starts in the depot pane.
    OnViewPending();
    m_pDepotView->SetFocus();
    // Published only now: SwitchRightPane compares this pointer before it moves the focus, so the
    // OnViewPending above left the focus to the depot pane. From here on, threads in
    // WaitForMainFrame get the frame.
    g_pMainFrame.store(this);
    SetQxPaneHost(this);

    m_Shared.settings.TestMachineEnviroWrite();

    m_Timer.Start(kTimerPeriodMs);
    m_nTimerId = kTimerId;
    UpdateCaption(false);

    // The companion graphical client is found on the path, its version is
    // not readable here: the items that need a recent one go.
    m_nMorvaneVersion = 0;
    m_bMorvaneRevGraph = m_bMorvaneAnnotate = m_nMorvaneVersion >= 20042;
    if (wxMenuBar* bar = GetMenuBar())
    {
        // The ids are gathered first and their items then destroyed, not greyed, so a later
        // FindItem for one of them gives null.
        std::vector<uint32_t> remove;
        if (!m_bMorvaneRevGraph) remove = {ID_FILE_REVISION_GRAPH, ID_FILE_ANNOTATE};
        if (m_Shared.settings.m_EnableSubChgIntegFilter.load() == 0)
            remove.push_back(ID_SUBMITTED_INTEG_FILTER);
        for (uint32_t id : remove)
            if (wxMenuItem* item = bar->FindItem(ToWx(id)))
                if (wxMenu* menu = item->GetMenu()) menu->Destroy(item);
    }
    // Comes last, since a start-up mode may write to the status bar, show an error, post the exit
    // command or ask for the first depot load.
    RunStartupMode();
    return true;
}

// Builds nested splitters: the outer one holds the pane splitter over the status pane, the inner
// one the depot pane beside a right-hand pane. The seven right-hand panes are made at once as
// children of the inner splitter, but only pane 0 is put into the split; ShowRightPane swaps the
// others in later. A splitter that cannot be created gives false, which ends Create.
bool CMainFrame::OnCreateClient()
{
    // The outer splitter: the pane area above, the status pane below.
    if (!m_wndSplitter.Create(this, wxID_ANY)) return false;
    m_pStatusView = new CStatusView(&m_wndSplitter, this, m_Shared.settings, &m_Shared.viewImages);
    if (!m_wndPaneSplitter.Create(&m_wndSplitter, wxID_ANY)) return false;
    m_wndPaneSplitter.SetWindowStyleFlag(m_wndPaneSplitter.GetWindowStyleFlag() | wxBORDER_NONE);
    const bool swap = m_Shared.settings.m_SwapButtonPosition.load() != 0;
    m_pDepotView =
        new CDepotView(&m_wndPaneSplitter, &m_Shared.toolImages, &m_Shared.viewImages, swap);
    m_pRightPanes[0] = new CDeltaView(&m_wndPaneSplitter, GetPaneLogicalId(0),
                                      guiplatform::LoadToolTipResource(kPaneCommands[0]), true,
                                      &m_Shared.toolImages, swap, &m_Shared.viewImages);
    constexpr int kJobsCell = 5;
    constexpr int kSubmittedIndex = 6;
    constexpr int kUsersCell = 3;
    constexpr int kClientsCell = 4;
    constexpr int kBranchesCell = 2;
    constexpr int kLabelsCell = 1;
    for (int i = 1; i < kRightPanes; ++i)
    {
        const wxString caption = guiplatform::LoadToolTipResource(kPaneCommands[i]);
        if (i == kJobsCell)
            m_pRightPanes[i] = new CJobView(&m_wndPaneSplitter, GetPaneLogicalId(i), caption, false,
                                            &m_Shared.toolImages, swap);
        else if (i == kSubmittedIndex)
            m_pRightPanes[i] = new COldChgView(&m_wndPaneSplitter, GetPaneLogicalId(i), caption,
                                               false, &m_Shared.toolImages, swap);
        else if (i == kClientsCell)
            m_pRightPanes[i] = new CClientView(&m_wndPaneSplitter, GetPaneLogicalId(i), caption,
                                               false, &m_Shared.toolImages, swap);
        else if (i == kUsersCell)
            m_pRightPanes[i] = new CUserView(&m_wndPaneSplitter, GetPaneLogicalId(i), caption,
                                             false, &m_Shared.toolImages, swap);
        else if (i == kLabelsCell)
            m_pRightPanes[i] = new CLabelView(&m_wndPaneSplitter, GetPaneLogicalId(i), caption,
                                              false, &m_Shared.toolImages, swap);
        else if (i == kBranchesCell)
            m_pRightPanes[i] = new CBranchView(&m_wndPaneSplitter, GetPaneLogicalId(i), caption,
                                               false, &m_Shared.toolImages, swap);
        else
            m_pRightPanes[i] = new CPanePlaceholder(&m_wndPaneSplitter, GetPaneLogicalId(i),
                                                    caption, false, &m_Shared.toolImages, swap);
    }
    m_nRightPane = 0;
    m_pRightPane = m_pRightPanes[0];
    // m_pRightPane was not set while the panes were made, so pane 0 too got the id of a hidden
    // pane. It now takes the cell's own.
    m_pRightPanes[0]->SetLogicalId(kRightCell);
    m_wndPaneSplitter.SplitVertically(m_pDepotView, m_pRightPanes[0]);
    m_wndSplitter.SplitHorizontally(&m_wndPaneSplitter, m_pStatusView);
    return true;
}

// Hidden pane 3, for example, has kRightCell + 49. ShowRightPane passes the bare cell id on at
// each switch, so that a single pane carries it.
uint32_t CMainFrame::GetPaneLogicalId(int index) const
{
    // A hidden right-hand pane: the cell's id + 16 i + 1; the shown one
    // carries the cell's id.
    return index == m_nRightPane && m_pRightPane ? kRightCell : kRightCell + 16 * index + 1;
}

wxWindow* CMainFrame::GetRightPane(int index) const
{
    return index >= 0 && index < kRightPanes ? m_pRightPanes[index] : nullptr;
}

// Empty when the jobs pane is not a CJobView or has no list. GetDraggedClient and GetDraggedUser
// keep the same rule for their panes.
wxString CMainFrame::GetDraggedJob() const
{
    constexpr int kJobsCell = 5;
    auto* view = dynamic_cast<CJobView*>(GetRightPane(kJobsCell));
    CJobListCtrl* list = view ? view->GetList() : nullptr;
    return list ? list->GetDragName() : wxString();
}

// Without the jobs pane, the bus or an owner window it returns kCancel and leaves choice alone.
// Once the dialog has run, choice is overwritten whatever the result, so a caller must look at the
// result first.
int CMainFrame::RunJobList(wxWindow* owner, JobListChoice& choice)
{
    constexpr int kJobsCell = 5;
    auto* view = dynamic_cast<CJobView*>(GetRightPane(kJobsCell));
    CJobListCtrl* jobs = view ? view->GetList() : nullptr;
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (!jobs || !bus || !owner) return CJobListDlg::kCancel;
    // Copies of the pane's jobs, the dialog's to sort; the pane's
    // jobspec, columns and selected name stay the pane's.
    const guiplatform::TargetId target = jobs->GetBusTarget();
    // The answer to WM_GET_JOB_LIST is a heap list that passes to this function; the three
    // pointers fetched next stay the pane's and must not be freed here. Declared before the
    // dialog, the list also outlives the dialog that works on it.
    std::unique_ptr<CJobListDlg::Jobs> list(
        reinterpret_cast<CJobListDlg::Jobs*>(bus->Send(target, WM_GET_JOB_LIST)));
    const auto* spec = reinterpret_cast<const std::wstring*>(bus->Send(target, WM_GET_JOB_SPEC));
    const auto* columns =
        reinterpret_cast<const std::vector<std::wstring>*>(bus->Send(target, WM_GET_JOB_COLUMNS));
    const auto* selected =
        reinterpret_cast<const std::wstring*>(bus->Send(target, WM_GET_SELECTED_JOB));
    CJobListDlg dialog(owner);
    dialog.SetJobs(list.get());
    dialog.SetJobSpec(spec);
    dialog.SetColumnFields(columns);
    if (selected) dialog.SetSelectName(*selected);
    dialog.SetListFont(owner->GetFont());
    // Thaws any frozen pane, which would otherwise stay unpainted behind the modal dialog.
    SetPanesRedraw(true);
    const int result = dialog.DoModal();
    choice.chosen.clear();
    for (const wxString& name : dialog.m_Chosen)
        choice.chosen.push_back(name.ToStdWstring());
    choice.status = dialog.m_Status.ToStdWstring();
    return result;
}

// choice carries the current filter in and the new one out. On cancel it is untouched;
// depotSelection and selectionText are read but not written back.
bool CMainFrame::RunPendingFilter(wxWindow* owner, PendingFilterChoice& choice)
{
    COldChgFilterDlg dialog(owner ? owner : this);
    dialog.m_PendingMode = true;
    dialog.m_Integrations = false;
    dialog.m_DepotSelection = choice.depotSelection;
    dialog.m_SelectionText = choice.selectionText;
    dialog.m_FileChoice = choice.fileChoice;
    if (dialog.DoModal() != wxID_OK) return false;
    choice.fileChoice = dialog.m_FileChoice;
    choice.typed = dialog.m_TypedFilter.ToStdWstring();
    choice.where = dialog.m_Where;
    return true;
}

// Null when the cell holds something other than a CClientView. GetBranchListWnd and GetUserListWnd
// answer the same way for their panes.
CClientListCtrl* CMainFrame::GetClientListWnd() const
{
    constexpr int kClientsCell = 4;
    auto* view = dynamic_cast<CClientView*>(GetRightPane(kClientsCell));
    return view ? view->GetList() : nullptr;
}

wxString CMainFrame::GetDraggedClient() const
{
    CClientListCtrl* list = GetClientListWnd();
    return list ? list->GetDragName() : wxString();
}

wxString CMainFrame::GetDraggedUser() const
{
    CUserListCtrl* list = GetUserListWnd();
    return list ? list->GetDragName() : wxString();
}

CBranchListCtrl* CMainFrame::GetBranchListWnd() const
{
    constexpr int kBranchesCell = 2;
    auto* view = dynamic_cast<CBranchView*>(GetRightPane(kBranchesCell));
    return view ? view->GetList() : nullptr;
}

CUserListCtrl* CMainFrame::GetUserListWnd() const
{
    constexpr int kUsersCell = 3;
    auto* view = dynamic_cast<CUserView*>(GetRightPane(kUsersCell));
    return view ? view->GetList() : nullptr;
}

wxWindow* CMainFrame::GetDepotView() const
{
    return m_pDepotView;
}

wxWindow* CMainFrame::GetStatusView() const
{
    return m_pStatusView;
}

// Sends a made-up show event straight to the content's handler; the content's own visibility does
// not change. The handlers have run by the time this returns, and a pane without content is passed
// over.
void CMainFrame::NotifyContentShown(CQxPaneView* view, bool shown)
{
    wxWindow* content = view ? view->GetContent() : nullptr;
    if (!content) return;
    wxShowEvent event(content->GetId(), shown);
    event.SetEventObject(content);
    content->GetEventHandler()->ProcessEvent(event);
}

// An index out of range does nothing. The old pane gives its cell id back while m_nRightPane still
// holds its index, and only then does the new one take kRightCell: going from pane 0 to pane 5,
// pane 0 gets kRightCell + 1 and pane 5 drops its + 81 for the bare id.
void CMainFrame::ShowRightPane(int index)
{
    if (index < 0 || index >= kRightPanes) return;
    CPanePlaceholder* next = m_pRightPanes[index];
    if (next != m_pRightPane)
    {
        auto* old = static_cast<CPanePlaceholder*>(m_pRightPane);
        m_wndPaneSplitter.ReplaceWindow(old, next);
        old->Hide();
        old->SetLogicalId(kRightCell + 16 * m_nRightPane + 1);
        next->Show();
        m_nRightPane = index;
        m_pRightPane = next;
        next->SetLogicalId(kRightCell);
        m_wndPaneSplitter.SizeWindows();
        // Hiding a pane's outer window sends its content no show event of
        // its own; the lists follow it to hide or restore their form window.
        NotifyContentShown(old, false);
        NotifyContentShown(next, true);
    }
    if (m_pToolBar)
    {
        // Runs even when the pane did not change: a click toggles a check tool by itself, so
        // pressing the shown pane's button would otherwise leave it up.
        for (int i = 0; i < kRightPanes; ++i)
            m_pToolBar->ToggleTool(ToWx(kPaneCommands[i]), i == index);
        m_pToolBar->Refresh(false);
    }
}

bool CMainFrame::CreateMainToolBar()
{
    m_pToolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxAUI_TB_HORIZONTAL | wxAUI_TB_PLAIN_BACKGROUND);
    if (!m_pToolBar) return false;
    CQuorlToolBarImageList& images = m_Shared.toolImages;
    wxImageList* disabled = images.GetDisabledList();
    m_pToolBar->SetToolBitmapSize(wxSize(18, 16));
    for (const ToolButton& b : kToolButtons)
    {
        if (b.style == kSeparator)
        {
            m_pToolBar->AddSeparator();
            continue;
        }
        const int wxId = ToWx(b.id);
        // An image index past the end of the list gives an 18 x 16 bitmap of no image, so the
        // button keeps its place and the tool indexes stay as kToolButtons has them.
        wxBitmap normal =
            b.image < images.GetImageCount() ? images.GetBitmap(b.image) : wxBitmap(18, 16);
        wxBitmap grey = disabled && b.image < disabled->GetImageCount()
                            ? disabled->GetBitmap(b.image)
                            : wxBitmap();
        m_pToolBar->AddTool(wxId, wxString(), normal, grey,
                            b.style == kCheck ? wxITEM_CHECK : wxITEM_NORMAL,
                            guiplatform::LoadToolTipResource(b.id), wxString(), nullptr);
        if (b.style == kDropDown) m_pToolBar->SetToolDropDown(wxId, true);
    }
    // Realize works out the places of the tools, so it comes after the last of them is added.
    m_pToolBar->Realize();
    m_pToolBar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CMainFrame::OnToolDropDown, this);
    return true;
}

// Gives one button's image to its menu item. A slot counts as used only after FillMenuBitmap
// succeeds. Bookmarks and favourites have no item of their own id: theirs is the fourth from the
// end of menu 2 or 3, in a menu of 9 items the one at position 5. Adding items at the end of those
// menus would move the image to another item.
void CMainFrame::MakeMenuBitmap(const ToolButton& button, int)
{
    if (m_nMenuBitmaps >= kMenuBitmapSlots - 1) return;
    if (!FillMenuBitmap(m_nMenuBitmaps, button.image)) return;
    const int slot = m_nMenuBitmaps++;
    const wxBitmap& normal = m_MenuBitmaps[size_t(slot)];

    wxMenuBar* bar = GetMenuBar();
    auto attach = [&](wxMenuItem* item)
    {
        if (item) item->SetBitmap(normal);
    };
    if (button.id == ID_BOOKMARKS || button.id == ID_FAVORITES)
    {
        m_MenuBitmapIds[slot] = button.id == ID_BOOKMARKS ? kBookmarksSlot : kFavoritesSlot;
        const size_t menuIndex = button.id == ID_BOOKMARKS ? 2 : 3;
        const size_t fromEnd = 4;
        if (bar && menuIndex < bar->GetMenuCount())
        {
            wxMenu* menu = bar->GetMenu(menuIndex);
            if (menu->GetMenuItemCount() >= fromEnd)
                attach(menu->FindItemByPosition(menu->GetMenuItemCount() - fromEnd));
        }
        return;
    }
    // The toolbar's cancel asks first and the menu's does not, so the two have separate ids, and
    // the image goes to the menu's.
    const uint32_t id = button.id == ID_CANCEL_COMMAND ? kCancelMenuItem : button.id;
    m_MenuBitmapIds[slot] = static_cast<int>(id);
    if (bar) attach(bar->FindItem(ToWx(id)));
}

// The first call places the window from the saved settings; later calls only show and raise it.
// Size and splitters are set before Show, so the window appears already laid out. Maximize comes
// before Iconize, so a window that is to be both ends up minimised.
void CMainFrame::ActivateFrame(ShowCommand show, bool startupMode)
{
    if (!m_bRestorePlacement)
    {
        Show();
        Raise();
        return;
    }
    m_bRestorePlacement = false;
    CQxSettings& settings = m_Shared.settings;
    const wxRect screen = wxDisplay(0u).GetGeometry();
    CQxSettings::Rect r =
        PlaceMainWindow(settings.GetWindowPosition(), screen.width, screen.height, m_nMonitors);
    // The saved right and bottom lie one past the window, while this wxRect constructor takes the
    // last pixel: 100 to 900 becomes 100 to 899, which is 800 wide. SaveLayout adds the 1 back.
    m_rcNormal = wxRect(wxPoint(r.left, r.top), wxPoint(r.right - 1, r.bottom - 1));
    SetSize(m_rcNormal);

    // The saved maximised state counts only for a normal start; an explicit show command goes
    // before it.
    bool maximise = show == kShowMaximized ||
                    (show == kShowNormal && settings.m_WindowRestoreMaximized.load() != 0);
    bool minimise = show == kShowMinimized || startupMode;

    Layout();
    ApplySplitterSizes();

    Show();
    if (maximise) Maximize();
    if (minimise) Iconize();
    // The keyboard starts in the depot tree.
    if (wxWindow* tree = m_pDepotView ? m_pDepotView->GetContent() : nullptr) tree->SetFocus();
}

void CMainFrame::ApplySplitterSizes()
{
    CQxSettings& settings = m_Shared.settings;
    const int borderY = guiplatform::SystemMetric(guiplatform::Metric::BorderY);
    const int borderX = guiplatform::SystemMetric(guiplatform::Metric::BorderX);

    const int clientH = m_wndSplitter.GetClientSize().y;
    const int h = StatusPaneHeight(settings.m_HorizontalSplitter.load(), clientH - 4 * borderY);
    // The bar is placed from the top but h is the height of the status pane, so the bar goes where
    // the rest ends: a client height of 600 with 120 for the pane and a sash of 5 puts it at 475.
    m_wndSplitter.SetBarPosition(clientH - h - m_wndSplitter.GetSashSize());
    m_wndSplitter.RecalcLayout();

    const int clientW = m_wndPaneSplitter.GetClientSize().x;
    const int w = DepotPaneWidth(settings.m_VerticalSplitter.load(), clientW - 4 * borderX);
    m_wndPaneSplitter.SetBarPosition(w);
}

// Must run while the window is still shown, since RecordNormalRect skips a hidden one. A maximised
// or minimised window saves the rectangle it last had in its normal state, and its state goes into
// flags of its own.
void CMainFrame::SaveLayout()
{
    CQxSettings& settings = m_Shared.settings;
    RecordNormalRect();
    settings.SetWindowPosition({m_rcNormal.GetLeft(), m_rcNormal.GetTop(),
                                m_rcNormal.GetRight() + 1, m_rcNormal.GetBottom() + 1});
    settings.SetWindowIconic(IsIconized() ? 1 : 0);
    settings.SetWindowRestoreMaximized(IsMaximized() ? 1 : 0);
    settings.SetHorizontalSplitter(m_wndSplitter.BottomHeight());
    settings.SetVerticalSplitter(m_wndPaneSplitter.GetSashPosition());
}

void CMainFrame::RecordNormalRect()
{
    // GTK keeps no normal placement: the last size and place the window had
    // while neither minimised nor maximised stand for it.
    if (IsShown() && !IsIconized() && !IsMaximized() && !IsFullScreen()) m_rcNormal = GetRect();
}

void CMainFrame::OnSize(wxSizeEvent&)
{
    if (m_pStatusView)
    {
        // The flag is up just for the Layout call, so that the splitter can tell a resize by the
        // frame from any other. It is down again before KeepBottomRow runs.
        m_wndSplitter.m_bFrameSizing = true;
        Layout();
        m_wndSplitter.m_bFrameSizing = false;
        m_wndSplitter.KeepBottomRow();
    }
    else
        Layout();
    RecordNormalRect();
}

void CMainFrame::OnMove(wxMoveEvent& event)
{
    event.Skip();
    RecordNormalRect();
}

void CMainFrame::OnTimer(wxTimerEvent&)
{
    RunTimerTick();
}

void CMainFrame::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    // The lists are built again for the new colours, from the dark or the
    // light strips as the desktop now is; the trees and lists that hold
    // the view list draw again from it.
    UpdateImageListBackgrounds(m_Shared.viewImages, m_Shared.toolImages);
    event.Skip();
    Refresh();
    if (!m_pToolBar) return;
    wxImageList* disabled = m_Shared.toolImages.GetDisabledList();
    // The toolbar holds bitmaps of its own, so rebuilding the image lists alone would change
    // nothing on it: each tool is given its normal and its disabled image again. Tools whose index
    // lies past the list keep what they have.
    for (const ToolButton& b : kToolButtons)
    {
        if (b.style == kSeparator || b.image >= m_Shared.toolImages.GetImageCount()) continue;
        m_pToolBar->SetToolBitmap(ToWx(b.id), m_Shared.toolImages.GetBitmap(b.image));
        if (wxAuiToolBarItem* item = m_pToolBar->FindTool(ToWx(b.id)))
            item->SetDisabledBitmap(disabled && b.image < disabled->GetImageCount()
                                        ? disabled->GetBitmap(b.image)
                                        : wxBitmap());
    }
    m_pToolBar->Refresh();
}

void CMainFrame::OnViewToolBar(wxCommandEvent&)
{
    if (!m_pToolBar) return;
    m_pToolBar->Show(!m_pToolBar->IsShown());
    Layout();
}

// A command that belongs to no pane gives -1 and does nothing. OnToolbarDragOver calls this
// directly with an event of its own, so a hover takes the same path as a click.
void CMainFrame::OnViewPane(wxCommandEvent& event)
{
    switch (PaneOfCommand(guiplatform::CommandIds::FromWx(event.GetId())))
    {
    case 0:
        OnViewPending();
        break;
    case 1:
        OnViewLabels();
        break;
    case 2:
        OnViewBranches();
        break;
    case 3:
        OnViewUsers();
        break;
    case 4:
        OnViewClients();
        break;
    case 5:
        OnViewJobs();
        break;
    case 6:
        OnViewSubmitted();
        break;
    default:
        break;
    }
}

void CMainFrame::OnToolDropDown(wxAuiToolBarEvent& event)
{
    DropUserMenu(event);
}

void CMainFrame::OnActivateApp(wxActivateEvent& event)
{
    event.Skip();
    OnAppActivation(event.GetActive());
}

// Moves the focus between panes: from the depot pane to the right-hand one, and from anywhere else
// to the status pane or the depot pane, as toStatus says. A null view counts as elsewhere.
void CMainFrame::SetActivePaneView(wxWindow* view, bool toStatus)
{
    wxWindow* next = nullptr;
    if (view && IsInside(view, m_pDepotView))
        next = m_pRightPane;
    else
        next = toStatus ? static_cast<wxWindow*>(m_pStatusView) : m_pDepotView;
    if (next) next->SetFocus();
}

// Freezes or thaws a window outside the main splitter, in the depot pane, in the shown right-hand
// pane, or the pane splitter itself. The status pane is passed over, so it can go on drawing
// messages while the rest is frozen. Freeze calls nest in wx; the IsFrozen tests keep this
// function from adding a second level and from thawing a window that is not frozen.
bool CMainFrame::EnumSetRedrawProc(wxWindow* window, bool redraw)
{
    if (!window) return true;
    const bool affected = !IsInside(window, &m_wndSplitter) || IsInside(window, m_pDepotView) ||
                          (m_pRightPane && IsInside(window, m_pRightPane)) ||
                          window == &m_wndPaneSplitter;
    if (!affected) return true;
    if (redraw)
    {
        if (window->IsFrozen()) window->Thaw();
        window->Refresh();
    }
    else if (!window->IsFrozen())
        window->Freeze();
    return true;
}

// ---------------------------------------------------------------------------
// Status bar and status lines

const wxColour CMainFrame::kAlertColour(255, 144, 144);

void CMainFrame::RegisterBusTarget()
{
    // The frame's own open-log command is the status pane's.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_pStatusView->OpenErrorLog(); },
        ToWx(ID_OPEN_ERROR_LOG));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_pStatusView->CanOpenErrorLog()); },
        ToWx(ID_OPEN_ERROR_LOG));
    // Before the start's first warning (the machine-key test) can come.
    if (!guiplatform::MessageBus::Current()) return;
    // From here on the frame can be addressed over the bus. Without a bus this point is not
    // reached, and just the two open-log handlers above are bound.
    m_BusTarget = guiplatform::WindowTarget::Attach(this);
    if (CQxAppState* app = GetAppState()) app->SetMainWindow(m_BusTarget);
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnStatusText, this, int(WM_STATUS_TEXT));
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnStatusLines, this, int(WM_STATUS_TEXT2));
}

void CMainFrame::OnStatusText(guiplatform::QxMessageEvent& event)
{
    // The low 16 bits are the level, and anything above them sets the flag: 0x10002 is level 2
    // with the flag, 2 is level 2 without it. OnStatusLines uses the same packing.
    const intptr_t lParam = event.GetLParam();
    // The text is freed with the payload, whatever the level.
    if (std::unique_ptr<CQxStatusText> text = event.TakePayload<CQxStatusText>())
        AddStatusMessage(text->text, int(lParam & 0xFFFF), lParam > 0xFFFF);
    event.SetResult(0);
}

void CMainFrame::OnStatusLines(guiplatform::QxMessageEvent& event)
{
    const intptr_t lParam = event.GetLParam();
    if (std::unique_ptr<CQxStatusLines> lines = event.TakePayload<CQxStatusLines>())
        AddStatusBatch(lines->lines, int(lParam & 0xFFFF), lParam > 0xFFFF);
    event.SetResult(0);
}

void CMainFrame::AddStatusMessage(const std::wstring& text, int level, bool flag)
{
    if (level != kStatusQuiet && m_pStatusView) m_pStatusView->AddMessage(text, level, flag, true);
}

// Adds the lines with drawing off and marks only the last as final, so three lines pass false,
// false, true. A quiet or empty batch returns before drawing is switched off, so no return leaves
// it off.
void CMainFrame::AddStatusBatch(const std::vector<std::wstring>& lines, int level, bool flag)
{
    if (level == kStatusQuiet || lines.empty() || !m_pStatusView) return;
    m_pStatusView->SetRedraw(false);
    for (size_t i = 0; i < lines.size(); ++i)
        m_pStatusView->AddMessage(lines[i], level, flag, i + 1 == lines.size());
    m_pStatusView->SetRedraw(true);
    m_pStatusView->Update();
}

// An empty text does not blank the field while an alert stands: the error or warning caption takes
// its place, and m_bAlertTextShown lets SetStatusAlert take that away later. To blank the field
// regardless, pass a single space, as CloseProper does.
void CMainFrame::SetStatusBarText(const wxString& text, bool redraw)
{
    if (!m_pStatusBar) return;
    m_bAlertTextShown = false;
    wxString shown = text;
    if (shown.empty() && m_nAlertLevel)
    {
        shown = guiplatform::LoadStringResource(
            m_nAlertLevel == kStatusError ? IDS_CAPTION_ERROR : IDS_CAPTION_WARNING);
        m_bAlertTextShown = true;
    }
    m_pStatusBar->SetStatusText(shown, 1);
    if (redraw)
    {
        m_pStatusBar->Refresh();
        m_pStatusBar->Update();
    }
}

void CMainFrame::SetStatusAlert(int level)
{
    if (IsExitOnError() || !m_pStatusBar) return;
    if (level)
    {
        // The level only climbs until a call with 0 clears it, so a lower level after a higher one
        // leaves the caption as it was.
        m_nAlertLevel = std::max(level, m_nAlertLevel);
        if (m_pStatusBar->GetBackgroundColour() != kAlertColour)
        {
            m_pStatusBar->SetBackgroundColour(kAlertColour);
            m_pStatusBar->Refresh();
        }
        return;
    }
    // Zeroed before SetStatusBarText is called, which would otherwise answer the empty text by
    // putting the alert caption straight back.
    m_nAlertLevel = 0;
    m_pStatusBar->SetBackgroundColour(wxNullColour);
    m_pStatusBar->Refresh();
    if (m_bAlertTextShown) SetStatusBarText("", true);
}

// Writes field 0, while SetStatusBarText writes field 1. As long as m_nModalCount stands, a note
// about the open dialog is added to whatever is shown, even to an empty text.
void CMainFrame::SetMessageText(const wxString& text)
{
    wxString shown = text;
    if (m_nModalCount > 0) shown += guiplatform::LoadStringResource(IDS_MODAL_DIALOG_OPEN);
    if (m_pStatusBar) m_pStatusBar->SetStatusText(shown, 0);
}

// The counter is shared and may be missing. It stops at 0, so an extra decrease cannot swallow a
// later increase.
void CMainFrame::AddAppModalCount(int delta)
{
    if (m_Shared.appModalCount)
        *m_Shared.appModalCount = std::max(0, *m_Shared.appModalCount + delta);
}

namespace
{
constexpr uint32_t kFirstToolCommand = 58001, kLastToolCommand = 58064;
}

// Moving over a menu counts as user activity, which lets the next automatic poll go ahead. For a
// tool the line shown is its command, with 58001 as tool 0. The first other item clears that line
// once, and m_bToolLineShown keeps the items after it from wiping their own prompts.
void CMainFrame::OnMenuSelect(uint32_t item)
{
    m_bUserActivity = true;
    const bool tool = item >= kFirstToolCommand && item <= kLastToolCommand;
    if (m_bToolLineShown && !tool)
    {
        m_bToolLineShown = false;
        SetMessageText(wxString());
    }
    if (!tool) return;
    SetMessageText(ToolMenuLine(int(item - kFirstToolCommand)));
    m_bToolLineShown = true;
}

void CMainFrame::OnMenuHighlight(wxMenuEvent& event)
{
    const uint32_t item = guiplatform::CommandIds::FromWx(event.GetMenuId());
    // The base handling (after this handler) shows the command's prompt;
    // a tool's command line follows it.
    event.Skip();
    // A tool's line waits until the base has written its prompt, which would overwrite it. Other
    // items run at once, so that the clearing comes before their prompt and not over it.
    if (item >= kFirstToolCommand && item <= kLastToolCommand)
        CallAfter([this, item] { OnMenuSelect(item); });
    else
        OnMenuSelect(item);
}

// ---------------------------------------------------------------------------
// Pane links

void CMainFrame::LinkPanes()
{
    // Right-hand pane indexes: 0 pending, 1 labels, 2 branches, 3 users,
    // 4 clients, 5 jobs, 6 submitted.
    auto view = [](wxWindow* w) { return dynamic_cast<CQxPaneView*>(w); };
    // A cast gives null for a pane that is not a CQxPaneView, and one null is enough to return
    // before the first link, so the links are set either all together or not at all.
    CQxPaneView* depot = view(m_pDepotView);
    CQxPaneView* pending = view(m_pRightPanes[0]);
    CQxPaneView* labels = view(m_pRightPanes[1]);
    CQxPaneView* branches = view(m_pRightPanes[2]);
    CQxPaneView* users = view(m_pRightPanes[3]);
    CQxPaneView* clients = view(m_pRightPanes[4]);
    CQxPaneView* jobs = view(m_pRightPanes[5]);
    CQxPaneView* submitted = view(m_pRightPanes[6]);
    if (!depot || !pending || !labels || !branches || !users || !clients || !jobs || !submitted)
        return;
    depot->SetBranchWnd(branches);
    depot->SetDeltaWnd(pending);
    depot->SetOldChgWnd(submitted);
    depot->SetLabelWnd(labels);
    depot->SetClientWnd(clients);
    depot->SetUserWnd(users);
    depot->SetJobWnd(jobs);
    branches->SetDepotWnd(depot);
    branches->SetDeltaWnd(pending);
    clients->SetDepotWnd(depot);
    pending->SetDepotWnd(depot);
    pending->SetJobWnd(jobs);
    pending->SetOldChgWnd(submitted);
    jobs->SetDepotWnd(depot);
    jobs->SetDeltaWnd(pending);
    labels->SetDepotWnd(depot);
    submitted->SetDepotWnd(depot);
    submitted->SetJobWnd(jobs);
    users->SetDepotWnd(depot);
    users->SetClientWnd(clients);
    users->SetBranchWnd(branches);
    users->SetLabelWnd(labels);
}

void CMainFrame::DecModalCount()
{
    // Stops at 0. When the last dialog ends, DelayAutoRefresh keeps a poll that fell due in the
    // meantime from starting at once.
    m_nModalCount = m_nModalCount > 0 ? m_nModalCount - 1 : 0;
    if (m_nModalCount == 0) DelayAutoRefresh();
}

void CMainFrame::DelayAutoRefresh()
{
    if (!m_Shared.settings.m_AutoPollServer.load()) return;
    // The timer polls once now - m_dwLastPoll reaches "AutoPollTime"
    // minutes; the two ticks compare as signed values.
    const uint32_t due =
        MsecTimer::Ticks() + 20000u - uint32_t(m_Shared.settings.m_AutoPollTime.load()) * 60000u;
    // Leaves at least 20 s before the next poll and only moves it further away. With 10 minutes
    // set and the last poll 9 min 50 s ago, due lies 9 min 40 s back, so the poll moves from 10 s
    // ahead to 20 s ahead. A last poll 2 minutes ago is later than due and stays.
    if (int32_t(due) > int32_t(m_dwLastPoll)) m_dwLastPoll = due;
}

// ---------------------------------------------------------------------------
// Right-hand pane switching and view commands

namespace
{
// Toolbar button index of each right-hand pane's button -> pane index.
constexpr int kFirstPaneButton = 20;
// Buttons 20 to 26 run pending, submitted, branches, labels, clients, users, jobs, which is not
// the order of the panes: button 21 gives pane 6. Keep this in step with kToolButtons and
// kPaneCommands.
constexpr int kPaneOfButton[CMainFrame::kRightPanes] = {0, 6, 2, 1, 4, 3, 5};
constexpr uint32_t kHoverSwitchMs = 750;
constexpr int kSubmittedPane = 6, kJobsPane = 5, kClientsPane = 4, kUsersPane = 3;
constexpr size_t kFilterNameChars = 50;

// The reverse of DepotModeOf. Mode 3 has two menu items, and alt picks the second of them; with
// alt set the mode is not looked at.
uint32_t DepotModeCommand(int mode, bool alt)
{
    if (alt) return ID_VIEW_DEPOT_FILES_ALT;
    switch (mode)
    {
    case 1:
        return ID_VIEW_DEPOT_ENTIRE;
    case 2:
        return ID_VIEW_DEPOT_LOCAL;
    case 3:
        return ID_VIEW_DEPOT_FILES;
    default:
        return ID_VIEW_DEPOT_CLIENT;
    }
}

int DepotModeOf(uint32_t command)
{
    switch (command)
    {
    case ID_VIEW_DEPOT_LOCAL:
        return 2;
    case ID_VIEW_DEPOT_FILES:
    case ID_VIEW_DEPOT_FILES_ALT:
        return 3;
    case ID_VIEW_DEPOT_ENTIRE:
        return 1;
    default:
        return 0;
    }
}
} // namespace

int CMainFrame::PaneOfCommand(uint32_t command)
{
    for (int i = 0; i < kRightPanes; ++i)
        if (kPaneCommands[i] == command) return i;
    return -1;
}

uint32_t CMainFrame::CommandOfPane(int index)
{
    return index >= 0 && index < kRightPanes ? kPaneCommands[index] : 0;
}

// Null while there is no application state. IsCommandRunning then says false.
CServerState* CMainFrame::Server() const
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_ServerState : nullptr;
}

bool CMainFrame::IsCommandRunning() const
{
    CServerState* server = Server();
    return server && server->IsBusy();
}

void CMainFrame::SetPaneOperations(std::unique_ptr<CQxPaneOperations> ops)
{
    if (ops) m_pPaneOps = std::move(ops);
}

// An update counts as a poll and so restarts the interval. In state 1 RunTimerTick holds its polls
// back unless a client wizard load is pending; state 2 ends that and drops the pending load.
void CMainFrame::NoteServerUpdate(int state)
{
    m_dwLastPoll = MsecTimer::Ticks();
    m_nUpdateState = state;
    if (state == 2) m_bWizardPending = false;
}

// Walks the window tree below the frame, parents before children. A top-level child such as a
// dialog is skipped with everything in it, so an open dialog keeps drawing.
void CMainFrame::SetPanesRedraw(bool redraw)
{
    std::function<void(wxWindow*)> walk = [&](wxWindow* parent)
    {
        for (wxWindow* child : parent->GetChildren())
        {
            if (child->IsTopLevel()) continue;
            EnumSetRedrawProc(child, redraw);
            walk(child);
        }
    };
    walk(this);
}

void CMainFrame::NotePaneRefreshed(int index)
{
    if (index >= 0 && index < kRightPanes) m_dwPaneRefreshed[index] = MsecTimer::Ticks();
}

bool CMainFrame::IsPaneStale(int index) const
{
    // Minutes to milliseconds: 5 gives 300000, and a pane refreshed exactly that long ago is not
    // stale yet. A time of 0, a pane not refreshed so far, is measured from the start of the tick
    // counter.
    const uint32_t window = uint32_t(m_Shared.settings.m_ReloadUncoverTime.load()) * 60000u;
    // The elapsed time as an unsigned difference stays right across the
    // tick counter's wrap.
    return MsecTimer::Ticks() - m_dwPaneRefreshed[index] > window;
}

// Asks for an update in place only when the server is at kLevelFolderQueries or above. Below that,
// or without application state, update is overruled and the tree is built anew.
void CMainFrame::UpdateDepotView(bool update, int key)
{
    CServerState* server = Server();
    const bool inPlace = server && server->m_ServerLevel.load() >= kLevelFolderQueries;
    m_pPaneOps->RefreshDepot(update && inPlace, key);
}

void CMainFrame::UpdateDepotCaption(int mode)
{
    m_pPaneOps->SetDepotCaption(mode);
}

// ShowRightPane does the swap. This adds what a switch by command needs: the content window shown,
// the splitter laid out again and the focus moved to the pane.
void CMainFrame::SwitchRightPane(int index)
{
    if (index < 0 || index >= kRightPanes) return;
    CPanePlaceholder* next = m_pRightPanes[index];
    if (next == m_pRightPane)
    {
        // The pane shown is hidden and shown again like any other.
        next->Hide();
        next->Show();
    }
    ShowRightPane(index);
    if (CQxPaneView* view = dynamic_cast<CQxPaneView*>(next))
        if (wxWindow* content = view->GetContent()) content->Show();
    m_wndPaneSplitter.SizeWindows();
    // The pane takes the focus once the switch is done; during the
    // window's creation activation stays with the depot pane.
    if (g_pMainFrame.load() == this)
        next->CallAfter(
            [next]
            {
                // Another switch may have hidden the pane again before this deferred call runs,
                // and a hidden pane must not take the focus.
                if (next->IsShownOnScreen()) next->SetFocus();
            });
}

void CMainFrame::ViewListPane(int index)
{
    // Read before the switch: afterwards m_nRightPane is the new pane, and the test below for a
    // pane that was already shown would hold each time.
    const int before = m_nRightPane;
    if (index == kJobsPane) m_pPaneOps->UpdateJobsCaption();
    SwitchRightPane(index);
    const bool loaded = m_pPaneOps->GetLoadState(index) != 0;
    // A loaded list goes on only with the reload setting on and not for a drag's hover; an
    // unloaded one goes on in any case. Then nothing starts while a command runs, before the first
    // server update, or when the pane was already shown. A list left unloaded here is picked up by
    // RunTimerTick through RefreshCurrentPane.
    if (loaded && (m_Shared.settings.m_ReloadOnUncover.load() == 0 || m_bHoverSwitch)) return;
    if (IsCommandRunning() || m_dwLastPoll == 0 || before == index) return;
    if (IsPaneStale(index)) m_pPaneOps->RefreshList(index);
}

// The pending pane is brought up to date through RefreshDepot and not through a list load. The
// call in Create does nothing beyond the switch, as pane 0 is then already the current one.
void CMainFrame::OnViewPending()
{
    const int before = m_nRightPane;
    SwitchRightPane(0);
    if (m_Shared.settings.m_ReloadOnUncover.load() && !IsCommandRunning() && !m_bHoverSwitch &&
        m_dwLastPoll != 0 && before != 0 && IsPaneStale(0))
        m_pPaneOps->RefreshDepot(true, 0);
}

void CMainFrame::OnViewLabels()
{
    ViewListPane(1);
}
void CMainFrame::OnViewBranches()
{
    ViewListPane(2);
}
void CMainFrame::OnViewUsers()
{
    ViewListPane(kUsersPane);
}
void CMainFrame::OnViewClients()
{
    ViewListPane(kClientsPane);
}
void CMainFrame::OnViewJobs()
{
    ViewListPane(kJobsPane);
}

void CMainFrame::OnViewSubmitted()
{
    const int before = m_nRightPane;
    SwitchRightPane(kSubmittedPane);
    // A list that was not refreshed or loaded so far is considered even with the reload setting
    // off. If no full refresh follows, one left due by the start-up continuation is done instead;
    // a full refresh covers it, so both branches clear the flag.
    const bool considered = m_dwPaneRefreshed[kSubmittedPane] == 0 ||
                            m_pPaneOps->GetLoadState(kSubmittedPane) == 0 ||
                            (m_Shared.settings.m_ReloadOnUncover.load() && !m_bHoverSwitch);
    if (considered && !IsCommandRunning() && m_dwLastPoll != 0 && before != kSubmittedPane &&
        IsPaneStale(kSubmittedPane))
    {
        m_bSubmittedRefreshDue = false;
        m_pPaneOps->RefreshList(kSubmittedPane);
    }
    else if (m_bSubmittedRefreshDue)
    {
        m_pPaneOps->SubmittedRefresh();
        m_bSubmittedRefreshDue = false;
    }
}

// True only when it asked for a load, which RunTimerTick then counts as a poll. Pane 0 has no list
// load and gives false, as does a pane already loaded.
bool CMainFrame::RefreshCurrentPane()
{
    if (m_nRightPane < 1 || m_nRightPane >= kRightPanes) return false;
    if (m_pPaneOps->GetLoadState(m_nRightPane) != 0) return false;
    m_pPaneOps->RefreshList(m_nRightPane);
    return true;
}

int CMainFrame::PaneIndexAtPoint(int x, int y) const
{
    if (!m_pToolBar) return -1;
    wxAuiToolBarItem* item = m_pToolBar->FindToolByPosition(x, y);
    if (!item || item->GetKind() == wxITEM_SEPARATOR) return -1;
    // Tool index 21 less 20 is 1, which kPaneOfButton maps to pane 6. Tools left of the pane
    // buttons come out negative and those from 28 on past the end; both give -1.
    const int button = m_pToolBar->GetToolIndex(item->GetId()) - kFirstPaneButton;
    return button >= 0 && button < kRightPanes ? kPaneOfButton[button] : -1;
}

wxDragResult CMainFrame::OnToolbarDragEnter(const wxPoint& point)
{
    // The hover clock starts on entry. A running command refuses the drag for now;
    // OnToolbarDragOver allows it once the command has ended.
    m_dwHoverStart = MsecTimer::Ticks();
    m_bDropAllowed = PaneIndexAtPoint(point.x, point.y) >= 0 && !IsCommandRunning();
    return m_bDropAllowed ? wxDragCopy : wxDragNone;
}

// Resting on a pane's button for more than 750 ms opens that pane, so that the drag can go on into
// it. Moving to another button restarts the clock, and resting on the shown pane's button keeps
// restarting it. Off the pane buttons the drop is refused until a later move comes back over one.
wxDragResult CMainFrame::OnToolbarDragOver(const wxPoint& point)
{
    const int pane = PaneIndexAtPoint(point.x, point.y);
    if (pane < 0)
    {
        m_bDropAllowed = false;
        return wxDragNone;
    }
    const uint32_t now = MsecTimer::Ticks();
    if (m_bDropAllowed)
    {
        if (m_nHoverPane != pane)
        {
            m_nHoverPane = pane;
            m_dwHoverStart = now;
        }
        else if (now - m_dwHoverStart > kHoverSwitchMs)
        {
            if (pane == m_nRightPane)
                m_dwHoverStart = now;
            else
            {
                // The view commands read the flag and leave out the reload of a list already
                // loaded, which would start a server command in the middle of the drag. It must be
                // down again before the next ordinary switch.
                m_bHoverSwitch = true;
                wxCommandEvent view(wxEVT_MENU, ToWx(kPaneCommands[pane]));
                OnViewPane(view);
                m_bHoverSwitch = false;
            }
        }
    }
    else if (!IsCommandRunning())
    {
        m_nHoverPane = pane;
        m_bDropAllowed = true;
        m_dwHoverStart = now;
    }
    return m_bDropAllowed ? wxDragCopy : wxDragNone;
}

void CMainFrame::OnToolbarDragLeave()
{
    m_dwHoverStart = 0;
}

// The buttons only open panes during a drag. A drop on one is answered with a message and refused,
// whatever is dropped.
bool CMainFrame::OnToolbarDrop(const wxPoint&)
{
    guiplatform::ShowMessageBox(this, guiplatform::LoadStringResource(IDS_TOOLBAR_TAKES_NO_DROP),
                                wxString(), guiplatform::MB_OK | guiplatform::MB_ICONINFORMATION);
    return false;
}

void CMainFrame::OnDepotViewMode(uint32_t command)
{
    CQxSettings& settings = m_Shared.settings;
    const int mode = DepotModeOf(command);
    // Read before SetShowEntireDepot replaces it, for the comparison of the families below: going
    // from 0 to 1 updates the tree, going from 1 to 3 rebuilds it.
    const int old = settings.m_ShowEntireDepot.load();
    m_bViewModeAlt = command == ID_VIEW_DEPOT_FILES_ALT;
    if (m_bViewModeAlt) m_pPaneOps->ClearDepotFilter();
    UpdateDepotCaption(mode);
    settings.SetShowEntireDepot(mode);
    m_bFullDepotRefresh = true;
    // Modes 0 and 1 list the client's view, 2 and 3 the files: within one
    // family the tree is brought up to date, across them rebuilt.
    const bool update = (old <= 1) == (mode <= 1);
    // A rebuilt tree is to be expanded again when the setting is on; ExpandToStartupPath does it
    // later and clears the mark.
    if (!update) m_bExpandPending = settings.m_ExpandFlag.load() != 0;
    UpdateDepotView(update, 0);
}

// Any command but ID_VIEW_SHOW_DELETED is taken as the sort toggle, so a third command bound to
// this needs a case of its own. The settings are written back as 0 or 1.
void CMainFrame::OnToggleDepotSetting(uint32_t command)
{
    CQxSettings& settings = m_Shared.settings;
    if (command == ID_VIEW_SHOW_DELETED)
        settings.SetShowDeleted(settings.m_ShowDeleted.load() ? 0 : 1);
    else
        settings.SetSortByExtension(settings.m_SortByExtension.load() ? 0 : 1);
    UpdateDepotCaption(settings.m_ShowEntireDepot.load());
    m_pPaneOps->RefreshDepot(true, 0);
}

void CMainFrame::OnSubmittedOf(bool user)
{
    // With nothing selected in the users or clients pane, the connection's own user or client is
    // meant. The filter is set before the pane is switched, since OnViewSubmitted may refresh the
    // list itself.
    std::wstring name = m_pPaneOps->GetSelectedName(user ? kUsersPane : kClientsPane);
    if (name.empty()) name = user ? m_Shared.settings.GetUser() : m_Shared.settings.GetClient();
    m_pPaneOps->SetSubmittedFilter(user, name);
    if (m_nRightPane != kSubmittedPane) OnViewSubmitted();
}

// The depot pane is refreshed through the operations object, any other active pane by sending it
// ID_PANE_REFRESH. With no active pane the depot is refreshed if the pending pane is shown, and
// otherwise nothing happens.
void CMainFrame::OnRefreshActivePane()
{
    CQxPaneView* active = CQxPaneView::GetActiveView();
    if (active && active == m_pDepotView)
        m_pPaneOps->OnDepotRefresh();
    else if (active)
    {
        wxCommandEvent refresh(wxEVT_MENU, ToWx(ID_PANE_REFRESH));
        refresh.SetEventObject(this);
        active->GetEventHandler()->ProcessEvent(refresh);
    }
    else if (m_nRightPane == 0)
        m_pPaneOps->OnDepotRefresh();
}

void CMainFrame::UpdateViewCommands(wxUpdateUIEvent& event)
{
    const uint32_t id = guiplatform::CommandIds::FromWx(event.GetId());
    CQxSettings& settings = m_Shared.settings;
    const int pane = PaneOfCommand(id);
    if (pane >= 0)
    {
        // The menu marks the pane shown.
        event.Enable(true);
        event.Check(pane == m_nRightPane);
        return;
    }
    // A pane not built yet has nothing to refresh, and the submitted
    // pane's filters wait for its list.
    bool usable = !IsCommandRunning();
    if (id == ID_VIEW_REFRESH_ACTIVE_PANE)
    {
        const auto* active = CQxPaneView::GetActiveView();
        usable = usable && !(active && dynamic_cast<CEmptyPaneContent*>(
                                           const_cast<CQxPaneView*>(active)->GetPaneContent()));
    }
    if (id == ID_VIEW_SUBMITTED_OF_USER || id == ID_VIEW_SUBMITTED_OF_CLIENT)
        usable = usable && PaneAnswers(kSubmittedPane, id);
    event.Enable(id == ID_VIEW_REFRESH_ACTIVE_PANE ? SetMenuItemBitmap(event, usable) : usable);
    switch (id)
    {
    case ID_VIEW_DEPOT_CLIENT:
    case ID_VIEW_DEPOT_LOCAL:
    case ID_VIEW_DEPOT_FILES:
    case ID_VIEW_DEPOT_FILES_ALT:
    case ID_VIEW_DEPOT_ENTIRE:
        // Compares whole commands and not modes, so of the two items of mode 3 just the one chosen
        // last is ticked.
        event.Check(id == DepotModeCommand(settings.m_ShowEntireDepot.load(), m_bViewModeAlt));
        break;
    case ID_VIEW_SHOW_DELETED:
        event.Check(settings.m_ShowDeleted.load() != 0);
        break;
    case ID_VIEW_SORT_BY_EXTENSION:
        event.Check(settings.m_SortByExtension.load() != 0);
        break;
    case ID_VIEW_SUBMITTED_OF_USER:
    case ID_VIEW_SUBMITTED_OF_CLIENT:
    {
        const bool user = id == ID_VIEW_SUBMITTED_OF_USER;
        // The item names whom it would act on by the same rule as OnSubmittedOf; change the two
        // together, or the menu will promise another name than the filter gets.
        std::wstring name = m_pPaneOps->GetSelectedName(user ? kUsersPane : kClientsPane);
        if (name.empty()) name = user ? settings.GetUser() : settings.GetClient();
        event.SetText(guiplatform::LoadStringResource(user ? IDS_SUBMITTED_OF_USER
                                                           : IDS_SUBMITTED_OF_CLIENT) +
                      wxString(name.substr(0, kFilterNameChars)));
        break;
    }
    default:
        break;
    }
}

void CMainFrame::BindPaneCommands()
{
    for (uint32_t id : kPaneCommands)
    {
        Bind(wxEVT_MENU, &CMainFrame::OnViewPane, this, ToWx(id));
        Bind(wxEVT_UPDATE_UI, &CMainFrame::UpdateViewCommands, this, ToWx(id));
    }
    for (uint32_t id : {ID_VIEW_DEPOT_CLIENT, ID_VIEW_DEPOT_LOCAL, ID_VIEW_DEPOT_FILES,
                        ID_VIEW_DEPOT_FILES_ALT, ID_VIEW_DEPOT_ENTIRE})
        Bind(
            wxEVT_MENU, [this, id](wxCommandEvent&) { OnDepotViewMode(id); }, ToWx(id));
    for (uint32_t id : {ID_VIEW_SHOW_DELETED, ID_VIEW_SORT_BY_EXTENSION})
        Bind(
            wxEVT_MENU, [this, id](wxCommandEvent&) { OnToggleDepotSetting(id); }, ToWx(id));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnSubmittedOf(true); },
        ToWx(ID_VIEW_SUBMITTED_OF_USER));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnSubmittedOf(false); },
        ToWx(ID_VIEW_SUBMITTED_OF_CLIENT));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnRefreshActivePane(); },
        ToWx(ID_VIEW_REFRESH_ACTIVE_PANE));
    for (uint32_t id :
         {ID_VIEW_REFRESH_ACTIVE_PANE, ID_VIEW_SHOW_DELETED, ID_VIEW_SORT_BY_EXTENSION,
          ID_VIEW_DEPOT_CLIENT, ID_VIEW_DEPOT_LOCAL, ID_VIEW_DEPOT_FILES, ID_VIEW_DEPOT_FILES_ALT,
          ID_VIEW_DEPOT_ENTIRE, ID_VIEW_SUBMITTED_OF_USER, ID_VIEW_SUBMITTED_OF_CLIENT})
        Bind(wxEVT_UPDATE_UI, &CMainFrame::UpdateViewCommands, this, ToWx(id));
    // The toolbar owns the drop target from here and deletes it.
    if (m_pToolBar) m_pToolBar->SetDropTarget(new CTBDropTarget(*this));
}

// ---------------------------------------------------------------------------
// Timer, automatic poll, modeless windows and closing

namespace
{
// Timer ticks since the status pane was last let draw.
int g_nRedrawCounter = 0;
constexpr uint32_t kMinuteMs = 60000;
// The two steps share the m_CloseWait timer: 100 ms once the window is hidden, 1000 ms while it
// stays open until the command has finished.
constexpr int kCloseWaitStepMs = 100;
constexpr int kWaitingCloseStepMs = 1000;
} // namespace

// Counts any shown dialog that is modal, and a modeless child of this frame only while it is the
// active window. A modeless dialog left open in the background therefore does not stop the polls.
bool CMainFrame::IsDialogOpen() const
{
    for (wxWindow* w : wxTopLevelWindows)
    {
        auto* dialog = dynamic_cast<wxDialog*>(w);
        if (dialog && dialog->IsShown() &&
            (dialog->IsModal() || (dialog->GetParent() == this && dialog->IsActive())))
            return true;
    }
    return false;
}

// The order matters: redraw, resumed start-up, the reasons to hold back, loading a shown pane that
// has no list yet, and last the automatic poll. A return that does not set m_dwLastPoll leaves an
// overdue poll overdue, so it follows soon after its obstacle is gone.
void CMainFrame::RunTimerTick()
{
    CQxSettings& settings = m_Shared.settings;
    const bool busy = IsCommandRunning();
    // While a command runs the status pane draws every few ticks only.
    if ((m_nRedrawTicks != 0 && !busy) || ++g_nRedrawCounter >= m_nRedrawTicks)
    {
        // With m_nRedrawTicks at 3, a running command lets the pane draw on each third tick, and
        // an idle server on each tick.
        if (m_pStatusView && m_pStatusView->IsRedrawOff()) m_pStatusView->SetRedraw(true);
        g_nRedrawCounter = 0;
    }

    if (m_bStartupWaiting && !WaitingForStartupLock())
    {
        // Cleared first, as ContinueStartupNow may handle events while it waits and so let a
        // further tick in.
        m_bStartupWaiting = false;
        ContinueStartupNow(m_bStartupArg);
    }

    const uint32_t now = MsecTimer::Ticks();
    if (busy || m_nModalCount > 0 || IsDialogOpen()) return;
    if (m_Shared.appModalCount && *m_Shared.appModalCount > 0)
    {
        // The interval keeps restarting while the application-wide count stands, so no poll is due
        // the moment it drops.
        m_dwLastPoll = now;
        return;
    }
    CServerState* server = Server();
    if (server && server->m_NeedPassword.load()) return;
    if (m_nUpdateState == 1)
    {
        // The clients pane's first load after the client wizard.
        if (!m_bWizardPending) return;
        // Shows the clients pane and asks for its first load, after which state 2 ends the holding
        // back. If the list was already loaded, only the pending mark is dropped and the tick goes
        // on.
        OnViewClients();
        if (RefreshCurrentPane())
        {
            m_nUpdateState = 2;
            return;
        }
        m_bWizardPending = false;
    }
    // Loads the shown pane's missing list whether or not automatic polling is on, and counts that
    // as a poll.
    if (RefreshCurrentPane())
    {
        m_dwLastPoll = now;
        return;
    }
    if (!settings.m_AutoPollServer.load()) return;
    // With no user activity since the last poll the server is left alone, unless m_AutoPollIconic
    // permits it.
    if (!m_bUserActivity && !settings.m_AutoPollIconic.load()) return;
    // A last poll "after" now means the counter wrapped: poll at once.
    if (m_dwLastPoll <= now &&
        (now - m_dwLastPoll) / kMinuteMs < uint32_t(settings.m_AutoPollTime.load()))
        return;

    // The division above counts whole minutes: with 10 set, 9 min 59 s counts as 9 and waits. The
    // activity mark is used up here, and something like a menu move or an activation has to set it
    // again for the next poll.
    m_bUserActivity = false;
    m_dwLastPoll = now;
    if (settings.m_AutoPollJobs.load())
    {
        // A jobs list on screen is left alone now and refreshed later by ContinueStartupNow; a
        // hidden one is just cleared.
        if (m_nRightPane == kJobsPane)
            m_bJobsRefreshDeferred = true;
        else
            m_pPaneOps->ClearList(kJobsPane);
    }
    if (server && server->m_ServerLevel.load() >= kLevelFolderQueries)
    {
        int key = 0;
        if (CQxAppState* app = GetAppState()) app->GetServerLock(key);
        UpdateDepotView(!m_bFullDepotRefresh, key);
    }
    else
        UpdateDepotView(false, 0);
}

// Losing the activation counts as activity as much as gaining it, and both push a near poll back.
// Only a change from inactive to active goes on to the modeless windows, so a repeated activation
// does not move the focus.
void CMainFrame::OnAppActivation(bool active)
{
    m_bUserActivity = true;
    DelayAutoRefresh();
    const bool wasActive = m_bAppActive;
    m_bAppActive = active;
    if (active && !wasActive) OnFrameActivated(nullptr);
}

void CMainFrame::OnFrameActivated(wxWindow* other)
{
    if (!m_Shared.settings.m_TryResetingFocus.load() || m_ModelessWindows.empty()) return;
    // Held weakly, because the window may be gone by the time the deferred call runs; get then
    // gives null, which excludes no window.
    wxWeakRef<wxWindow> except(other);
    CallAfter([this, except] { FocusNewestModeless(except.get()); });
}

// The list is newest first, so the first window that is shown and not minimised wins. A pointer is
// looked up in wxTopLevelWindows before it is used, because a window may have been destroyed while
// still listed.
void CMainFrame::FocusNewestModeless(wxWindow* except)
{
    for (wxWindow* w : m_ModelessWindows)
    {
        if (w == except) continue;
        if (std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), w) ==
            wxTopLevelWindows.end())
            continue;
        auto* top = dynamic_cast<wxTopLevelWindow*>(w);
        if (!w->IsShown() || (top && top->IsIconized())) continue;
        w->Raise();
        w->SetFocus();
        return;
    }
}

void CMainFrame::AddModelessWindow(wxWindow* window)
{
    // Goes in at the front, as FocusNewestModeless relies on the newest coming first.
    if (window) m_ModelessWindows.insert(m_ModelessWindows.begin(), window);
}

// Takes the window off the list before destroying it. One that was not listed is destroyed all the
// same.
void CMainFrame::OnModelessClosed(wxWindow* window)
{
    auto it = std::find(m_ModelessWindows.begin(), m_ModelessWindows.end(), window);
    if (it != m_ModelessWindows.end()) m_ModelessWindows.erase(it);
    if (window) window->Destroy();
}

// The message decides what happens: WM_CLOSE_MODELESS tells the window and then destroys it,
// WM_CLOSE asks it to close, which it may refuse, and anything else is just passed on as a command
// event. Pointers no longer among the top-level windows are skipped without being used.
void CMainFrame::BroadcastToModeless(uint32_t message)
{
    // A copy: closing windows report back while the loop runs.
    const std::vector<wxWindow*> windows = m_ModelessWindows;
    for (wxWindow* w : windows)
    {
        if (std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), w) ==
            wxTopLevelWindows.end())
            continue;
        if (message == WM_CLOSE_MODELESS)
        {
            // Told first, so that the window can report its end to its owner.
            wxCommandEvent notice(wxEVT_MENU, ToWx(message));
            notice.SetEventObject(this);
            w->GetEventHandler()->ProcessEvent(notice);
            auto it = std::find(m_ModelessWindows.begin(), m_ModelessWindows.end(), w);
            if (it != m_ModelessWindows.end()) m_ModelessWindows.erase(it);
            // Its handler may have ended it already.
            if (std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), w) !=
                wxTopLevelWindows.end())
                w->Destroy();
            continue;
        }
        if (message == WM_CLOSE)
        {
            auto it = std::find(m_ModelessWindows.begin(), m_ModelessWindows.end(), w);
            if (it != m_ModelessWindows.end()) m_ModelessWindows.erase(it);
            w->Close();
            continue;
        }
        wxCommandEvent notice(wxEVT_MENU, ToWx(message));
        notice.SetEventObject(this);
        w->GetEventHandler()->ProcessEvent(notice);
    }
}

// m_CancelRunning, when set, takes the place of the command runner's own cancel. Without a running
// command neither is called.
void CMainFrame::CancelCommand()
{
    if (!IsCommandRunning()) return;
    if (m_CancelRunning)
        m_CancelRunning();
    else
        CQxCommandRunner::Get().CancelRunning();
}

void CMainFrame::OnToolbarCancel()
{
    if (!IsCommandRunning()) return;
    const int answer = guiplatform::ShowMessageBox(
        this, guiplatform::LoadStringResource(IDS_CANCEL_COMMAND_ASK), wxString(),
        guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION);
    // The command may have ended while the question was open; CancelCommand tests again and then
    // does nothing.
    if (answer == guiplatform::IDYES) CancelCommand();
}

void CMainFrame::BindTimerCommands()
{
    // This handler is bound to the timer itself and needs no id, while the close wait's events
    // arrive at the frame and are told apart by theirs.
    m_PasteStep.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PasteNextProjectItem(); });
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnCloseWaitTick(); }, kCloseWaitTimerId);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&)
        {
            // Tested here as well as in the menu's update handler, since a command can start
            // between the update and the click.
            if (!IsCommandRunning()) BroadcastToModeless(WM_CLOSE);
        },
        ToWx(ID_CLOSE_MODELESS_WINDOWS));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) { e.Enable(!m_ModelessWindows.empty() && !IsCommandRunning()); },
        ToWx(ID_CLOSE_MODELESS_WINDOWS));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { CancelCommand(); }, ToWx(ID_CANCEL_COMMAND_MENU));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnToolbarCancel(); }, ToWx(ID_CANCEL_COMMAND));
    for (uint32_t id : {ID_CANCEL_COMMAND_MENU, ID_CANCEL_COMMAND})
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e) { e.Enable(SetMenuItemBitmap(e, IsCommandRunning())); },
            ToWx(id));
}

// Three outcomes: false keeps the window, true closes it now, and true with m_bClosing set closes
// it once the command has ended. With modeless windows open under an application-wide modal count,
// the user is first asked about those, and anything but Yes ends the matter.
bool CMainFrame::AskCloseWhileBusy()
{
    // true: close; the waiting close is chosen by setting m_bClosing.
    if (!m_ModelessWindows.empty() && m_Shared.appModalCount && *m_Shared.appModalCount > 0)
    {
        const wxString text = guiplatform::FormatStringResource(
            IDS_CLOSE_WITH_MODELESS, {wxString::Format("%zu", m_ModelessWindows.size())});
        // The framework's second-button default is the box's own: No.
        if (guiplatform::ShowMessageBox(this, text, wxString(),
                                        guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION) !=
            guiplatform::IDYES)
            return false;
    }
    // The command may have ended while the first question was open, and then there is nothing left
    // to ask.
    if (!IsCommandRunning()) return true;
    if (IsExitOnError())
    {
        // With exit on error there is no choice to make: a notice, then the waiting close.
        const wxString text = guiplatform::FormatStringResource(
            IDS_CLOSE_EXIT_ON_ERROR, {wxString(m_Shared.settings.GetClient())});
        guiplatform::ShowMessageBox(this, text, wxString(),
                                    guiplatform::MB_OK | guiplatform::MB_ICONWARNING);
        m_bClosing = true;
        return true;
    }
    constexpr unsigned kThirdDefault = 0x200;
    const int answer =
        ShowMsgBox(IDS_CLOSE_WHILE_BUSY, guiplatform::MB_ICONEXCLAMATION | kThirdDefault, 0, this);
    if (answer == IDC_MSGBOX_THIRD)
    {
        m_bClosing = true;
        return true;
    }
    return answer == IDC_MSGBOX_FIRST;
}

// May run several times for one close: first to ask, then, for the waiting close, again from
// OnCloseWaitTick once the command is over. m_bClosing keeps the question from being asked twice,
// and m_bCloseProper refuses closes that arrive after the shutdown has begun. A first close that
// cannot be vetoed goes straight to CloseProper.
void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (m_bCloseProper)
    {
        // The close proper is waiting for the command to end.
        if (event.CanVeto()) event.Veto();
        return;
    }
    if (IsCommandRunning() && !m_bClosing && event.CanVeto())
    {
        if (!AskCloseWhileBusy())
        {
            event.Veto();
            return;
        }
    }
    if (m_bClosing && IsCommandRunning() && event.CanVeto())
    {
        // The waiting close: the window stays until the command has
        // ended, then the close comes back here.
        event.Veto();
        SetStatusBarText(guiplatform::LoadStringResource(IDS_CLOSE_WAITING));
        if (!m_CloseWait.IsRunning()) m_CloseWait.Start(kWaitingCloseStepMs);
        return;
    }
    // The timer is shared: CloseProper may start it again with its shorter step.
    m_CloseWait.Stop();
    CloseProper();
}

void CMainFrame::CloseProper()
{
    CQxSettings& settings = m_Shared.settings;
    // Set first: the logout and the windows told to close below may let a further close event in,
    // which OnClose must then refuse.
    m_bCloseProper = true;
    if (settings.m_LogoutOnExit.load())
    {
        wxCommandEvent logout(wxEVT_MENU, ToWx(ID_FRAME_LOGOUT));
        logout.SetEventObject(this);
        ProcessWindowEvent(logout);
    }
    const CQxStartupFields* startup = m_Shared.startup;
    // The diff path is the application state's (copied there once at start).
    CQxAppState* app = GetAppState();
    const bool diffMode = app && !app->GetDiffPath().empty();
    const bool pathMode =
        diffMode ||
        (startup && (!startup->m_HistoryPath.empty() || !startup->m_FileInfoPath.empty()));
    // A start on a single path (history, file info or diff) or an exit-on-error run leaves the
    // user's saved toolbar and expansion state as it was.
    if (!pathMode && !IsExitOnError())
    {
        settings.SetShowToolBar(m_pToolBar && m_pToolBar->IsShown() ? 1 : 0);
        if (settings.m_ExpandFlag.load() == 1)
            settings.SaveConnectionExpandPath(m_pPaneOps->GetSelectedDepotPath());
        m_pPaneOps->SaveExpandedChanges();
    }
    // Stopped before the windows go, so that no tick starts a poll during the shutdown.
    if (m_Timer.IsRunning()) m_Timer.Stop();
    BroadcastToModeless(WM_CLOSE_MODELESS);
    // GTK forgets whether a hidden window was maximised: the layout is
    // taken just before the window goes.
    if (!IsExitOnError()) SaveLayout();
    Hide();
    // A space and not an empty text, which would bring up the caption of a standing alert.
    SetStatusBarText(" ", false);
    if (CServerState* server = Server()) server->SetQuitting();
    // OnCloseWaitTick measures its limit from here, so it must be set before the timer below can
    // start.
    m_dwQuitTime = MsecTimer::Ticks();
    if (CQxAppState* app = GetAppState()) app->m_TempCopies.DeleteAll(settings.m_TempFiles.Get());
    if (IsCommandRunning())
        m_CloseWait.Start(kCloseWaitStepMs);
    else
        Destroy();
}

void CMainFrame::OnCloseWaitTick()
{
    if (!m_bCloseProper)
    {
        // The waiting close: back to the close once the command ended.
        if (!IsCommandRunning())
        {
            // Stopped before Close, which comes back through OnClose and, with no command running,
            // goes on to CloseProper.
            m_CloseWait.Stop();
            Close();
        }
        return;
    }
    // A wait for the server still on the stack uses this window: it ends
    // soon, since quitting cancels it.
    if (guiplatform::IsServerWaitActive()) return;
    const uint32_t now = MsecTimer::Ticks();
    // A counter that wrapped restarts the measure.
    if (now < m_dwQuitTime) m_dwQuitTime = now;
    // A running command is waited for until kCloseWaitMs have passed since CloseProper; after that
    // the window goes regardless.
    if (IsCommandRunning() && now - m_dwQuitTime < kCloseWaitMs) return;
    m_CloseWait.Stop();
    Destroy();
}

// ---------------------------------------------------------------------------
// Frame services and reply handlers

void CMainFrame::UpdateCaption(bool add)
{
    CQxSettings& settings = m_Shared.settings;
    const std::wstring port = settings.GetPort(), client = settings.GetClient(),
                       user = settings.GetUser();
    // A connection joins the recent list only when port, client and user are all known, so a
    // half-configured start adds no entry. The menu is loaded again to show it.
    if (add && GetMenuBar() && !port.empty() && !client.empty() && !user.empty())
    {
        settings.AddRecentPcu(CQxRecentConnections::EntryText(port, client, user));
        LoadRecentConnectionsMenu();
    }
    wxString caption;
    if (settings.m_ShowConnectionSettings.load())
    {
        std::wstring p = port;
        const size_t colon = p.find(L':');
        // Turns the shown text round at the first colon: "depot:1666" reads "1666:depot". Without
        // a colon it stays as it is, and the setting itself is not changed.
        if (settings.m_ShowConnectionPort1st.load() && colon != std::wstring::npos)
            p = p.substr(colon + 1) + L":" + p.substr(0, colon);
        caption = guiplatform::FormatStringResource(
            IDS_CAPTION_CONNECTION, {wxString(p), wxString(client), wxString(user)});
    }
    else
    {
        // Gives nothing for a value that is empty or equal to its default, so the caption names
        // just what differs. The Trim below takes off the blanks that empty parts leave at the
        // end.
        auto part = [](uint32_t id, const std::wstring& value, const std::wstring& dflt)
        {
            return !value.empty() && value != dflt
                       ? guiplatform::FormatStringResource(id, {wxString(value)})
                       : wxString();
        };
        caption = guiplatform::FormatStringResource(
            IDS_CAPTION_DEFAULTS, {part(IDS_CAPTION_PORT_PART, port, settings.GetPort(true)),
                                   part(IDS_CAPTION_CLIENT_PART, client, settings.GetClient(true)),
                                   part(IDS_CAPTION_USER_PART, user, settings.GetUser(true))});
        caption.Trim(true);
    }
    SetTitle(caption);
}

wxString CMainFrame::FormatServerInfo(const CQxInfo& info, const wxString& programVersion,
                                      const wxString& osName)
{
    // "Quorl 2026.1.42" reads "Quorl 2026.142": the first "." after the
    // last blank goes.
    wxString version = programVersion;
    const int blank = version.Find(' ', true);
    const int dot = version.find('.', blank == wxNOT_FOUND ? 0 : size_t(blank));
    if (dot != wxNOT_FOUND) version.erase(size_t(dot), 1);
    const wxString root = info.m_ClientRootDir.empty()
                              ? guiplatform::LoadStringResource(IDS_INFO_NO_ROOT)
                              : wxString(info.m_ClientRootDir);
    // A missing server date decides first, even when the directory is empty too. The same thirteen
    // arguments go to whichever text is chosen, so a change in their order has to suit all three.
    const uint32_t id = info.m_ServerDate.empty()   ? IDS_INFO_TEXT_NO_DATE
                        : info.m_CurrentDir.empty() ? IDS_INFO_TEXT_NO_CWD
                                                    : IDS_INFO_TEXT;
    wxString text = guiplatform::FormatStringResource(
        id, {info.m_UserName, info.m_ClientName, info.m_ClientHost, root, info.m_CurrentDir,
             info.m_ClientAddress, info.m_ServerAddress, info.m_ServerRoot, info.m_ServerDate,
             info.m_ServerUptime, info.m_ServerVersion, version, osName});
    if (!info.m_ProxyVersion.empty())
        text = guiplatform::FormatStringResource(IDS_INFO_WITH_PROXY,
                                                 {wxString(info.m_ProxyVersion), text});
    return text;
}

// Once Run succeeds the command is no longer this function's to free: it comes back as the payload
// of WM_INFO_DONE, and OnInfoDone frees it. If Run fails nothing will come back, so it is deleted
// here.
bool CMainFrame::OnServerInfo()
{
    auto* info = new CCmd_Info;
    info->Init(m_BusTarget, true);
    if (info->Run())
    {
        SetStatusBarText(guiplatform::LoadStringResource(IDS_INFO_ASKING));
        return true;
    }
    delete info;
    return false;
}

void CMainFrame::OnInfoDone(guiplatform::QxMessageEvent& event)
{
    event.SetResult(0);
    std::unique_ptr<CCmd_Info> info = event.TakePayload<CCmd_Info>();
    if (info && !info->GetError())
    {
        // A mode other than 0 wants just the client root for a step that follows; mode 0 prints
        // the information in the status pane.
        if (m_nInfoMode != 0)
        {
            if (CQxAppState* app = GetAppState())
                app->SetClientRoot(info->GetInfo().m_ClientRootDir);
        }
        else
        {
            const wxString text =
                FormatServerInfo(info->GetInfo(), m_Shared.programVersion, m_Shared.osName);
            CQxSettings& settings = m_Shared.settings;
            const int showMsgs = settings.m_ShowStatusMsgs.load(),
                      showTime = settings.m_ShowStatusTime.load();
            // Both settings are forced for this one message, so that it appears without a time
            // even when status messages are turned off, and are then put back.
            // FollowShowStatusMsgs is called after each change so that the pane takes notice of
            // it.
            settings.SetShowStatusMsgs(1);
            settings.SetShowStatusTime(0);
            if (m_pStatusView) m_pStatusView->FollowShowStatusMsgs();
            AddStatusMessage(text.ToStdWstring(), 0, false);
            settings.SetShowStatusMsgs(showMsgs);
            settings.SetShowStatusTime(showTime);
            if (m_pStatusView) m_pStatusView->FollowShowStatusMsgs();
        }
    }
    // Removes the asking text that OnServerInfo set, after a failed command as well.
    SetStatusBarText(wxString());
    // The add-files command and the command prompt asked for the client
    // root first; each goes on from here.
    if (m_nInfoMode == 1) AddFilesFromDialog();
    if (m_nInfoMode == 2) OpenCommandPrompt();
}

void CMainFrame::OnConnectionChanged(guiplatform::QxMessageEvent& event)
{
    // The clients and users panes follow with their lists; the kept
    // windows hear of it now.
    event.SetResult(0);
    if (event.GetId() == int(WM_CLIENT_CHANGED))
        if (CClientListCtrl* clients = GetClientListWnd())
            clients->OnClientChanged(int(event.GetWParam()));
    if (event.GetId() == int(WM_USER_CHANGED))
        if (CUserListCtrl* users = GetUserListWnd()) users->OnUserChanged(int(event.GetWParam()));
    // Passed on as a plain command event under the same message number; the wParam that the lists
    // get is not part of it.
    BroadcastToModeless(event.GetId() == int(WM_CLIENT_CHANGED) ? WM_CLIENT_CHANGED
                                                                : WM_USER_CHANGED);
}

void CMainFrame::OnBrowseResult(guiplatform::QxMessageEvent& event)
{
    constexpr uintptr_t kBrowseCancelled = 1489;
    if (event.GetWParam() == kBrowseCancelled)
    {
        // -1 stands for cancelled and 1 for chosen. OnClientUnknown sets 0 before it browses, so a
        // 0 still there afterwards means that no answer came.
        m_nBrowseResult = -1;
        event.SetResult(kBrowseCancelled);
        return;
    }
    // The list's answer points at the chosen name for the call only.
    if (const auto* chosen = reinterpret_cast<const wxString*>(event.GetLParam()))
        m_Shared.settings.SetClient(chosen->ToStdWstring(), false, false, false);
    UpdateCaption(true);
    m_nBrowseResult = 1;
    event.SetResult(1);
}

void CMainFrame::OnHandOverPath()
{
    // Marked before the rebuild is asked for, so that ExpandToStartupPath finds it set when the
    // continuation gets there.
    m_bExpandPending = true;
    UpdateDepotView(false, 0);
}

void CMainFrame::BindFrameServices()
{
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnServerInfo(); }, ToWx(ID_SERVER_INFO));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnFind(); }, ToWx(ID_FRAME_FIND));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e)
        {
            // If the active pane answers for the command, its answer stands. Otherwise the frame's
            // own dialog counts, and the item is greyed while that is open.
            if (AskActivePane(e)) return;
            e.SetText(guiplatform::LoadStringResource(IDS_FIND_MENU_TEXT));
            e.Enable(!m_pFindDlg);
        },
        ToWx(ID_FRAME_FIND));
    // A pane with found files of its own (the depot pane) steps through them.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& e)
        {
            if (!OfferActivePane(e)) OnFindAgain(false);
        },
        ToWx(ID_FRAME_FIND_NEXT));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& e)
        {
            if (!OfferActivePane(e)) OnFindAgain(true);
        },
        ToWx(ID_FRAME_FIND_PREVIOUS));
    for (uint32_t id : {ID_FRAME_FIND_NEXT, ID_FRAME_FIND_PREVIOUS})
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e)
            {
                if (AskActivePane(e)) return;
                wxWindow* active = GetActiveView();
                // Reached when the active pane gave no answer of its own. The depot and pending
                // panes are then left out, and the others need a text from an earlier search.
                e.Enable(!m_strFind.empty() && active != m_pDepotView &&
                         active != m_pRightPanes[0]);
            },
            ToWx(id));
    // One handler serves the three dialog events: find and find next both search, while close only
    // stores the text and flags.
    auto onDialog = [this](wxFindDialogEvent& e)
    {
        const bool next = e.GetEventType() == wxEVT_FIND || e.GetEventType() == wxEVT_FIND_NEXT;
        OnFindReplace(e.GetFlags(), e.GetFindString(), next, e.GetEventType() == wxEVT_FIND_CLOSE);
    };
    Bind(wxEVT_FIND, onDialog);
    Bind(wxEVT_FIND_NEXT, onDialog);
    Bind(wxEVT_FIND_CLOSE, onDialog);
    if (!m_BusTarget) return;
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnInfoDone, this, int(WM_INFO_DONE));
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnConnectionChanged, this, int(WM_CLIENT_CHANGED));
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnConnectionChanged, this, int(WM_USER_CHANGED));
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnBrowseResult, this, int(WM_BROWSE_RESULT));
    Bind(
        wxEVT_QX_MESSAGE,
        [this](guiplatform::QxMessageEvent& e)
        {
            e.SetResult(0);
            OnClientUnknown();
        },
        int(WM_CLIENT_UNKNOWN));
    BindReplyHandlers();
}

// ---------------------------------------------------------------------------
// Start-up modes and start-up continuation

namespace
{
// The continuation's own wait: "BusyWaitTime" x this many ms.
constexpr uint32_t kContinueWaitFactor = 40;
} // namespace

void CMainFrame::SetStartupOperations(std::unique_ptr<CQxStartupOperations> ops)
{
    if (ops) m_pStartupOps = std::move(ops);
}

uint32_t CMainFrame::StartupWaitLimit() const
{
    // A setting of 500 gives 20000 ms. Zero or less counts as 1, so there is still a wait of 40
    // ms.
    return uint32_t(std::max(1, m_Shared.settings.m_BusyWaitTime.load())) * kContinueWaitFactor;
}

void CMainFrame::PostAppExit()
{
    // Queued and not run at once: the exit is handled after the present call has returned, which
    // matters because RunStartupMode calls this while Create is still on the stack.
    wxCommandEvent exit(wxEVT_MENU, ToWx(ID_APP_EXIT));
    GetEventHandler()->AddPendingEvent(exit);
}

void CMainFrame::ShowStartupError(const wxString& text)
{
    // The frame's timer goes on running under the box; the raised count makes RunTimerTick hold
    // its polls until the box is closed.
    AddAppModalCount(1);
    guiplatform::ShowMessageBox(this, text, wxString(),
                                guiplatform::MB_OK | guiplatform::MB_ICONERROR);
    AddAppModalCount(-1);
}

// The first mode with a value wins, in the order history, file info, diff, tools import; without
// one the depot is loaded as usual. A file info or diff that cannot start posts the exit, and a
// tools import does so whether or not it worked. Missing start-up fields count as empty ones.
void CMainFrame::RunStartupMode()
{
    CQxStartupFields empty;
    const CQxStartupFields& f = m_Shared.startup ? *m_Shared.startup : empty;
    CQxStartupOperations& ops = *m_pStartupOps;
    // The diff path is read where the application put it once at start.
    CQxAppState* app = GetAppState();
    const std::wstring diffPath = app ? app->GetDiffPath() : std::wstring();
    if (!f.m_HistoryPath.empty())
    {
        if (m_HistoryPath.empty()) SetHistoryStart(f.m_HistoryPath, f.m_HistoryMaxRevs);
        OnStartupHistory();
    }
    else if (!f.m_FileInfoPath.empty())
    {
        if (ops.StartFileInfo(f.m_FileInfoPath))
            SetStatusBarText(guiplatform::LoadStringResource(IDS_STARTUP_FILE_INFO));
        else
            PostAppExit();
    }
    else if (!diffPath.empty())
    {
        if (ops.StartDiff(diffPath))
            SetStatusBarText(guiplatform::LoadStringResource(IDS_STARTUP_DIFFING));
        else
        {
            ShowStartupError(
                guiplatform::FormatStringResource(IDS_STARTUP_DIFF_FAILED, {diffPath}));
            PostAppExit();
        }
    }
    else if (!f.m_ToolsImportPath.empty())
    {
        const std::wstring error = ops.ImportTools(f.m_ToolsImportPath);
        if (!error.empty()) ShowStartupError(error);
        PostAppExit();
    }
    else
    {
        UpdateDepotView(false, 0);
        // ExpandToStartupPath acts on this once the start-up continuation gets that far.
        m_bExpandPending = m_Shared.settings.m_ExpandFlag.load() != 0;
    }
}

bool CMainFrame::WaitingForStartupLock()
{
    if (!IsCommandRunning()) return false;
    // The bound: after it the continuation goes on regardless.
    return MsecTimer::Ticks() - m_dwStartupWaitStart < StartupWaitLimit();
}

void CMainFrame::ContinueStartup(bool submittedRefreshDue)
{
    if (IsCommandRunning())
    {
        // A worker holding the lock may need this thread (a password
        // prompt, a question): the timer picks the continuation up.
        m_bStartupWaiting = true;
        // Kept for the tick that resumes the work, together with the time from which
        // WaitingForStartupLock measures its limit.
        m_bStartupArg = submittedRefreshDue;
        m_dwStartupWaitStart = MsecTimer::Ticks();
        return;
    }
    ContinueStartupNow(submittedRefreshDue);
}

// Does the first of these that applies and returns: submit the start-up files, refresh a deferred
// jobs list, open the start pane, expand the tree. Each one clears its own trigger, so the next
// continuation goes on to the one after it.
void CMainFrame::ContinueStartupNow(bool submittedRefreshDue)
{
    CQxStartupFields* f = m_Shared.startup;
    // A continuation while the submit mode waits has nothing left to do.
    if (m_bSubmitRunning) return;
    if (f && !f->m_SelectPath.empty())
    {
        // SubmitStartupFiles handles events while it waits, so a reply or a tick can call in here
        // again; the flag turns such a call away.
        m_bSubmitRunning = true;
        SubmitStartupFiles();
        m_bSubmitRunning = false;
        return;
    }
    m_bSubmittedRefreshDue = submittedRefreshDue;
    if (m_bJobsRefreshDeferred)
    {
        m_bJobsRefreshDeferred = false;
        if (m_nRightPane == kJobsPane) m_pPaneOps->RefreshList(kJobsPane);
        return;
    }
    if (f && f->m_StartPane)
    {
        const wchar_t letter = f->m_StartPane;
        f->m_StartPane = 0;
        switch (letter)
        {
        case L'B':
            OnViewBranches();
            break;
        case L'C':
            OnViewClients();
            break;
        case L'J':
            OnViewJobs();
            break;
        case L'L':
            OnViewLabels();
            break;
        case L'S':
            OnViewSubmitted();
            break;
        case L'U':
            OnViewUsers();
            break;
        default:
            break;
        }
        return;
    }
    ExpandToStartupPath();
}

void CMainFrame::SubmitStartupFiles()
{
    CQxStartupFields& f = *m_Shared.startup;
    CQxStartupOperations& ops = *m_pStartupOps;
    // Local paths become depot paths first; a first path in depot syntax
    // ("//", local paths here start with one "/") leaves the others as
    // they are.
    auto isDepot = [](const std::wstring& p) { return p.rfind(L"//", 0) == 0; };
    std::wstring first = f.m_SelectPath;
    std::vector<std::wstring> others = f.m_SelectPaths;
    // Emptied once copied, so that a later continuation does not start the submit again.
    f.m_SelectPath.clear();
    f.m_SelectPaths.clear();
    m_bSubmitPathsGiven = !others.empty();
    if (!isDepot(first))
    {
        // A path for which no depot path is found stays as it was given. The search below then
        // reports it as it stands.
        if (std::wstring depot = ops.WhereDepotPath(first); !depot.empty()) first = depot;
        for (std::wstring& p : others)
            if (!isDepot(p))
                if (std::wstring depot = ops.WhereDepotPath(p); !depot.empty()) p = depot;
    }

    // The waits between files: bounded, and the window keeps working.
    const uint32_t bound = uint32_t(std::max(0, m_Shared.settings.m_BusyWaitTime.load())) * 5;
    auto waitLock = [this, bound] { WaitForLockPumping(bound); };

    if (m_nRightPane != 0)
    {
        // Up for this switch only: OnViewPending then leaves out its refresh, which would start a
        // command just before the search below.
        m_bHoverSwitch = true;
        OnViewPending();
        m_bHoverSwitch = false;
    }
    // n is the changelist the file is opened in, or negative when it is not opened. Further files
    // must be in the same one: a first file in 12 and another in 15 give the two-changelists
    // error, and the program exits with nothing submitted.
    const int n = ops.FindOpenedFile(first, true, false, false);
    if (n >= 0)
    {
        for (const std::wstring& path : others)
        {
            waitLock();
            const int m = ops.FindOpenedFile(path, true, false, true);
            if (m != n)
            {
                ShowStartupError(guiplatform::FormatStringResource(
                    IDS_STARTUP_TWO_CHANGELISTS, {wxString::Format("%d", n), wxString(first),
                                                  wxString::Format("%d", m), wxString(path)}));
                PostAppExit();
                return;
            }
        }
        // Only a changelist numbered above 0 is selected as a whole.
        if (n > 0) ops.SelectAllPending();
        waitLock();
    }
    if (n < 0)
    {
        ShowStartupError(
            guiplatform::FormatStringResource(IDS_STARTUP_NOT_OPENED, {wxString(first)}));
        PostAppExit();
        return;
    }
    ops.SubmitSelected();
}

bool CMainFrame::WaitForLockPumping(uint32_t limitMs)
{
    // Events keep being handled, so a worker that holds the lock and
    // needs this thread can finish, and replies posted before are taken.
    if (m_bClosing) return false;
    // Since events are handled meanwhile, a caller must expect the frame's members to have changed
    // by the time this returns.
    return guiplatform::WaitForServerFree(std::chrono::milliseconds(limitMs), this);
}

// A path given at start goes before the saved one, is used once and then cleared. The saved path
// is used only while an expansion is pending.
void CMainFrame::ExpandToStartupPath()
{
    CQxStartupFields* f = m_Shared.startup;
    const bool havePath = f && !f->m_StartPath.empty();
    if (!m_bExpandPending && !havePath) return;
    m_bExpandPending = false;
    if (!havePath)
        m_pStartupOps->ExpandDepotToPath(m_Shared.settings.m_ExpandPath.Get(), true);
    else
    {
        m_pStartupOps->ExpandDepotToPath(f->m_StartPath, true);
        f->m_StartPath.clear();
    }
}

// Waits for the server, shows the clients pane, and then either has the client made from the local
// template or runs the wizard in a loop. The loop ends when a client is made, an existing one is
// chosen, or the user gives up; only the last of these goes on to the warning at the end.
void CMainFrame::OnClientUnknown()
{
    CQxSettings& settings = m_Shared.settings;
    CQxStartupOperations& ops = *m_pStartupOps;
    // Lets RunTimerTick load the clients pane while the update state is 1.
    m_bWizardPending = true;
    const int busyWait = settings.m_BusyWaitTime.load();
    // With a setting of 100 this waits for up to 6000 ms: (100 + 500) x 10.
    WaitForLockPumping(uint32_t(std::max(0, busyWait + 500)) * 10);
    OnViewClients();

    const std::wstring port = settings.GetPort(), client = settings.GetClient(),
                       user = settings.GetUser();
    const std::wstring templ = settings.m_LocalCliTemplate.Get();
    // The template counts only if it is switched on and its text begins with the client field;
    // otherwise the wizard runs.
    if (settings.m_LocalCliTemplateSw.load() && templ.rfind(L"\n\nClient:\t", 0) == 0)
    {
        ops.NewClientFromTemplate(client);
        return;
    }
    const wxString greeting =
        settings.m_bFirstRun.load()
            ? guiplatform::FormatStringResource(IDS_WIZARD_FIRST_RUN, {port, user})
            : guiplatform::FormatStringResource(IDS_CLIENT_UNKNOWN_ASK, {client, port, user});
    bool giveUp = false;
    for (;;)
    {
        CQxStartupOperations::NewClient made;
        const int result =
            ops.RunClientWizard(greeting.ToStdWstring(), client, port, !IsExitOnError(), made);
        // The unknown client is no connection to come back to.
        settings.RemoveRecentPcu(port + L" " + client + L" " + user);
        LoadRecentConnectionsMenu();
        if (result == CQxStartupOperations::kWizardCancel)
        {
            // Stays raised: no poll until the next modal step ends.
            ++m_nModalCount;
            giveUp = true;
            break;
        }
        if (result == CQxStartupOperations::kWizardUseExisting)
        {
            WaitForLockPumping(100 * 100);
            // Reset so that the answer from OnBrowseResult can be told apart: 1 goes on with the
            // chosen client and updates the depot, -1 leads back to the wizard, and an unchanged 0
            // gives up.
            m_nBrowseResult = 0;
            ops.BrowseClients();
            if (m_nBrowseResult == 1)
            {
                UpdateDepotView(true, 0);
                break;
            }
            if (m_nBrowseResult == 0)
            {
                giveUp = true;
                break;
            }
            continue;
        }
        // A name already listed, a missing name or root, and a failed creation each bring the
        // wizard up again. made starts afresh on each pass, while the greeting, client and port
        // passed in stay the same.
        if (!made.name.empty() && ops.ClientListed(made.name))
        {
            ShowStartupError(
                guiplatform::FormatStringResource(IDS_WIZARD_CLIENT_EXISTS, {made.name}));
            continue;
        }
        if (made.name.empty() || made.root.empty()) continue;
        if (ops.CreateClient(made)) break;
    }
    if (!giveUp) return;
    wxString note = guiplatform::FormatStringResource(IDS_CLIENT_UNKNOWN_ASK, {client, port, user});
    // Only the first line of the question goes to the status pane, without its leading blanks.
    note = note.BeforeFirst('\n');
    note.Trim(false);
    AddStatusMessage(note.ToStdWstring(), kStatusWarning, false);
    UpdateCaption(false);
    if (IsExitOnError()) PostAppExit();
}

// ---------------------------------------------------------------------------
// Find

namespace
{
// These bits travel in the wParam of WM_FIND_TEXT. kFindNext is added for a search from the dialog
// and kFindAgainBit for a repeat, both on the way out and not to the remembered flags.
constexpr int kFindDown = 0x1, kFindNext = 0x8, kHideWholeWord = 0x10000;
constexpr int kFindAgainBit = int(0x80000000u);
} // namespace

// With no active pane view the status pane stands in, so a search has somewhere to go.
wxWindow* CMainFrame::GetActiveView() const
{
    if (CQxPaneView* view = CQxPaneView::GetActiveView()) return view;
    return m_pStatusView;
}

void CMainFrame::PostFindText(int flags)
{
    // Deferred, so OnFindReplace has let go of the dialog before the search runs. The text is
    // copied and the target held weakly, since the one may change and the other go in the
    // meantime.
    wxWeakRef<wxWindow> target(GetActiveView());
    const std::wstring text = m_strFind.ToStdWstring();
    CallAfter(
        [target, flags, text]
        {
            if (!target) return;
            guiplatform::BusMessage message;
            message.message = WM_FIND_TEXT;
            // Through unsigned first: kFindAgainBit makes the int negative, and a direct cast
            // would fill the upper half of a 64-bit value with ones.
            message.wParam = uintptr_t(unsigned(flags));
            auto payload = std::make_unique<CQxStatusText>();
            payload->text = text;
            message.payload = std::move(payload);
            guiplatform::QxMessageEvent event(&message);
            target->GetEventHandler()->ProcessEvent(event);
        });
}

void CMainFrame::OnFind()
{
    // A pane with a find of its own (the depot pane's) takes it first.
    if (auto* view = dynamic_cast<CQxPaneView*>(GetActiveView()))
        if (wxWindow* content = view->GetContent())
        {
            wxCommandEvent find(wxEVT_MENU, ToWx(ID_FRAME_FIND));
            find.SetEventObject(this);
            // ProcessEventLocally keeps the command from climbing to the parents, where this
            // frame's own binding would call OnFind again.
            if (content->GetEventHandler()->ProcessEventLocally(find)) return;
        }
    const bool status = GetActiveView() == m_pStatusView;
    // The status pane and the lists each remember their own search flags, so changing the
    // direction in one does not change it in the other.
    const int flags = status ? m_nFindFlagsStatus : m_nFindFlagsList;
    if (!m_pFindDlg)
    {
        // The remembered flags carry kHideWholeWord too, so they are masked to the three bits that
        // the dialog data uses. The data is a member because the dialog goes on using it for as
        // long as it is open.
        m_FindData = std::make_unique<wxFindReplaceData>(
            unsigned(flags & (wxFR_DOWN | wxFR_MATCHCASE | wxFR_WHOLEWORD)));
        m_FindData->SetFindString(m_strFind);
        m_pFindDlg = new wxFindReplaceDialog(this, m_FindData.get(), wxString(), wxFR_NOWHOLEWORD);
        m_pFindDlg->Show();
    }
    SetMessageText(guiplatform::LoadStringResource(IDS_MESSAGE_READY));
}

void CMainFrame::OnFindReplace(int flags, const wxString& text, bool findNext, bool closing)
{
    if (!findNext && !closing) return;
    // Text and flags are kept on a plain close as well, so a later find next works with what was
    // typed last.
    m_strFind = text;
    (GetActiveView() == m_pStatusView ? m_nFindFlagsStatus : m_nFindFlagsList) =
        flags | kHideWholeWord;
    // A search closes the dialog too.
    if (findNext) PostFindText(flags | kHideWholeWord | kFindNext);
    if (m_pFindDlg) m_pFindDlg->Destroy();
    m_pFindDlg = nullptr;
}

void CMainFrame::OnFindAgain(bool previous)
{
    if (m_strFind.empty()) return;
    int flags =
        (GetActiveView() == m_pStatusView ? m_nFindFlagsStatus : m_nFindFlagsList) | kFindAgainBit;
    // Turns the remembered direction round rather than forcing it upward: after an upward search,
    // previous goes down. The change stays in the local copy, so asking for previous again keeps
    // the same direction.
    if (previous) flags ^= kFindDown;
    PostFindText(flags);
}
