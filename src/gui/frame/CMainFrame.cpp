#include "CMainFrame.h"

#include "CPanePlaceholder.h"
#include "CQuorlToolBarImageList.h"
#include "CQxAppState.h"
#include "CQxViewImageList.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "MainFramePlacement.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "MsecTimer.h"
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
#include <thread>

using guiplatform::CommandIds::ToWx;

std::atomic<CMainFrame*> g_pMainFrame{nullptr};

CMainFrame* WaitForMainFrame(const std::atomic<bool>* quitting)
{
    for (;;)
    {
        if (CMainFrame* frame = g_pMainFrame.load())
            return frame;
        if (quitting && quitting->load(std::memory_order_relaxed))
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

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
    {ID_FILE_DIFF_HAVE, 0, 9},
    {0, kSeparator, 0},
    {ID_FILE_HISTORY, 0, 10},
    {ID_FILE_PROPERTIES, 0, 11},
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
constexpr int kBookmarksSlot = -15, kFavoritesSlot = -14;

// A command's tooltip: the text after the prompt's line break.
wxString ToolTipText(uint32_t id)
{
    wxString text = guiplatform::LoadStringResource(id);
    int nl = text.Find('\n');
    return nl == wxNOT_FOUND ? text : text.Mid(nl + 1);
}

bool IsInside(const wxWindow* w, const wxWindow* ancestor)
{
    for (; w; w = w->GetParent())
        if (w == ancestor)
            return true;
    return false;
}
} // namespace

CMainFrame::CMainFrame(const Shared& shared) : m_Shared(shared), m_Timer(this, kTimerId)
{
    m_nRedrawTicks = (shared.settings.m_StatusUpdate10thsSec.load() + 1) / 2;
    m_cfFileName.SetId("FileName");
    m_cfFileNameW.SetId("FileNameW");
}

CMainFrame::~CMainFrame()
{
    m_Timer.Stop();
    CMainFrame* self = this;
    g_pMainFrame.compare_exchange_strong(self, nullptr);
}

bool CMainFrame::Create(const wxString& title)
{
    if (!wxFrame::Create(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(900, 600)))
        return false;
    if (wxMenuBar* menu = guiplatform::LoadMenuBarResource(IDR_MAINFRAME)) SetMenuBar(menu);

    if (!OnCreateClient() || !CreateMainToolBar())
        return false;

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
        for (size_t i = 0; i < kToolButtons.size(); ++i)
            if (kToolButtons[i].style != kSeparator)
                MakeMenuBitmap(kToolButtons[i], static_cast<int>(i));
        if (m_nMenuBitmaps < kMenuBitmapSlots)
            m_MenuBitmapIds[m_nMenuBitmaps] = 0;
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
    if (!m_pStatusBar)
        return false;
    const int widths[2] = {-1, 220};
    m_pStatusBar->SetStatusWidths(2, widths);
    RegisterBusTarget();

    Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
    Bind(wxEVT_MOVE, &CMainFrame::OnMove, this);
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this, kTimerId);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CMainFrame::OnSysColourChanged, this);
    Bind(wxEVT_ACTIVATE, &CMainFrame::OnActivateApp, this);
    Bind(wxEVT_MENU, &CMainFrame::OnViewToolBar, this, ToWx(kViewToolBar));
    for (uint32_t id : kPaneCommands)
        Bind(wxEVT_MENU, &CMainFrame::OnViewPane, this, ToWx(id));

    Bind(wxEVT_MENU_HIGHLIGHT, &CMainFrame::OnMenuHighlight, this);
    BindUtilityCommands();

    // The pending pane is shown first; activation starts in the depot pane.
    ShowRightPane(0);
    m_pDepotView->SetFocus();
    g_pMainFrame.store(this);

    m_Shared.settings.TestMachineEnviroWrite();

    m_Timer.Start(kTimerPeriodMs);
    m_nTimerId = kTimerId;

    // The companion graphical client is found on the path, its version is
    // not readable here: the items that need a recent one go.
    m_nMorvaneVersion = 0;
    m_bMorvaneRevGraph = m_bMorvaneAnnotate = m_nMorvaneVersion >= 20042;
    if (wxMenuBar* bar = GetMenuBar())
    {
        std::vector<uint32_t> remove;
        if (!m_bMorvaneRevGraph) remove = {ID_FILE_REVISION_GRAPH, ID_FILE_ANNOTATE};
        if (m_Shared.settings.m_EnableSubChgIntegFilter.load() == 0)
            remove.push_back(ID_SUBMITTED_INTEG_FILTER);
        for (uint32_t id : remove)
            if (wxMenuItem* item = bar->FindItem(ToWx(id)))
                if (wxMenu* menu = item->GetMenu())
                    menu->Destroy(item);
    }
    return true;
}

bool CMainFrame::OnCreateClient()
{
    // The outer splitter: the pane area above, the status pane below.
    if (!m_wndSplitter.Create(this, wxID_ANY))
        return false;
    m_pStatusView = new CStatusView(&m_wndSplitter, this, m_Shared.settings, &m_Shared.viewImages);
    if (!m_wndPaneSplitter.Create(&m_wndSplitter, wxID_ANY))
        return false;
    m_wndPaneSplitter.SetWindowStyleFlag(m_wndPaneSplitter.GetWindowStyleFlag() | wxBORDER_NONE);
    const bool swap = m_Shared.settings.m_SwapButtonPosition.load() != 0;
    m_pDepotView = new CPanePlaceholder(&m_wndPaneSplitter, kPaneFirst, wxString(), true,
                                        &m_Shared.toolImages, swap);
    for (int i = 0; i < kRightPanes; ++i)
        m_pRightPanes[i] =
            new CPanePlaceholder(&m_wndPaneSplitter, GetPaneLogicalId(i),
                                 ToolTipText(kPaneCommands[i]), i == 0, &m_Shared.toolImages, swap);
    m_nRightPane = 0;
    m_pRightPane = m_pRightPanes[0];
    m_pRightPanes[0]->SetLogicalId(kRightCell);
    m_wndPaneSplitter.SplitVertically(m_pDepotView, m_pRightPanes[0]);
    m_wndSplitter.SplitHorizontally(&m_wndPaneSplitter, m_pStatusView);
    return true;
}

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

wxWindow* CMainFrame::GetDepotView() const
{
    return m_pDepotView;
}

wxWindow* CMainFrame::GetStatusView() const
{
    return m_pStatusView;
}

void CMainFrame::ShowRightPane(int index)
{
    if (index < 0 || index >= kRightPanes)
        return;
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
    }
    if (m_pToolBar)
    {
        for (int i = 0; i < kRightPanes; ++i)
            m_pToolBar->ToggleTool(ToWx(kPaneCommands[i]), i == index);
        m_pToolBar->Refresh(false);
    }
}

bool CMainFrame::CreateMainToolBar()
{
    m_pToolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
        wxAUI_TB_HORIZONTAL | wxAUI_TB_PLAIN_BACKGROUND);
    if (!m_pToolBar)
        return false;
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
        wxBitmap normal = b.image < images.GetImageCount() ? images.GetBitmap(b.image) : wxBitmap(18, 16);
        wxBitmap grey = disabled && b.image < disabled->GetImageCount() ? disabled->GetBitmap(b.image)
                                                                        : wxBitmap();
        m_pToolBar->AddTool(wxId, wxString(), normal, grey,
                            b.style == kCheck ? wxITEM_CHECK : wxITEM_NORMAL, ToolTipText(b.id),
                            wxString(), nullptr);
        if (b.style == kDropDown) m_pToolBar->SetToolDropDown(wxId, true);
    }
    m_pToolBar->Realize();
    m_pToolBar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CMainFrame::OnToolDropDown, this);
    return true;
}

void CMainFrame::MakeMenuBitmap(const ToolButton& button, int)
{
    if (m_nMenuBitmaps >= kMenuBitmapSlots - 1)
        return;
    CQuorlToolBarImageList& images = m_Shared.toolImages;
    if (button.image >= images.GetImageCount())
        return;
    const int slot = m_nMenuBitmaps++;
    wxBitmap normal(20, 16);
    {
        wxMemoryDC dc(normal);
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU)));
        dc.Clear();
        images.Draw(button.image, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
    }
    m_MenuBitmaps[slot] = normal;
    wxImageList* menuDisabled = images.GetMenuDisabledList();
    wxBitmap grey(20, 16);
    {
        wxMemoryDC dc(grey);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (menuDisabled && button.image < menuDisabled->GetImageCount())
            menuDisabled->Draw(button.image, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
        else
            images.Draw(button.image, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
    }
    m_MenuBitmapsDisabled[slot] = grey;
    m_bDisabledBitmaps = true;

    wxMenuBar* bar = GetMenuBar();
    auto attach = [&](wxMenuItem* item) {
        if (item)
            item->SetBitmap(normal);
    };
    if (button.id == ID_BOOKMARKS || button.id == ID_FAVORITES)
    {
        m_MenuBitmapIds[slot] = button.id == ID_BOOKMARKS ? kBookmarksSlot : kFavoritesSlot;
        const size_t menuIndex = button.id == ID_BOOKMARKS ? 2 : 3;
        const size_t fromEnd = button.id == ID_BOOKMARKS ? 4 : 3;
        if (bar && menuIndex < bar->GetMenuCount())
        {
            wxMenu* menu = bar->GetMenu(menuIndex);
            if (menu->GetMenuItemCount() >= fromEnd)
                attach(menu->FindItemByPosition(menu->GetMenuItemCount() - fromEnd));
        }
        return;
    }
    const uint32_t id = button.id == ID_CANCEL_COMMAND ? kCancelMenuItem : button.id;
    m_MenuBitmapIds[slot] = static_cast<int>(id);
    if (bar)
        attach(bar->FindItem(ToWx(id)));
}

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
    CQxSettings::Rect r = PlaceMainWindow(settings.GetWindowPosition(), screen.width, screen.height, m_nMonitors);
    m_rcNormal = wxRect(wxPoint(r.left, r.top), wxPoint(r.right - 1, r.bottom - 1));
    SetSize(m_rcNormal);

    bool maximise = show == kShowMaximized || (show == kShowNormal && settings.m_WindowRestoreMaximized.load() != 0);
    bool minimise = show == kShowMinimized || startupMode;

    Layout();
    ApplySplitterSizes();

    Show();
    if (maximise)
        Maximize();
    if (minimise)
        Iconize();
}

void CMainFrame::ApplySplitterSizes()
{
    CQxSettings& settings = m_Shared.settings;
    const int borderY = guiplatform::SystemMetric(guiplatform::Metric::BorderY);
    const int borderX = guiplatform::SystemMetric(guiplatform::Metric::BorderX);

    const int clientH = m_wndSplitter.GetClientSize().y;
    const int h = StatusPaneHeight(settings.m_HorizontalSplitter.load(), clientH - 4 * borderY);
    m_wndSplitter.SetBarPosition(clientH - h - m_wndSplitter.GetSashSize());
    m_wndSplitter.RecalcLayout();

    const int clientW = m_wndPaneSplitter.GetClientSize().x;
    const int w = DepotPaneWidth(settings.m_VerticalSplitter.load(), clientW - 4 * borderX);
    m_wndPaneSplitter.SetBarPosition(w);
}

void CMainFrame::SaveLayout()
{
    CQxSettings& settings = m_Shared.settings;
    RecordNormalRect();
    settings.SetWindowPosition({m_rcNormal.GetLeft(), m_rcNormal.GetTop(), m_rcNormal.GetRight() + 1,
        m_rcNormal.GetBottom() + 1});
    settings.SetWindowIconic(IsIconized() ? 1 : 0);
    settings.SetWindowRestoreMaximized(IsMaximized() ? 1 : 0);
    settings.SetHorizontalSplitter(m_wndSplitter.BottomHeight());
    settings.SetVerticalSplitter(m_wndPaneSplitter.GetSashPosition());
}

void CMainFrame::RecordNormalRect()
{
    // GTK keeps no normal placement: the last size and place the window had
    // while neither minimised nor maximised stand for it.
    if (IsShown() && !IsIconized() && !IsMaximized() && !IsFullScreen())
        m_rcNormal = GetRect();
}

void CMainFrame::OnSize(wxSizeEvent&)
{
    if (m_pStatusView)
    {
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
    // The automatic poll and the loads of the right-hand panes join this
    // tick with the panes that need them.
    if (m_pStatusView && m_pStatusView->IsRedrawOff()) m_pStatusView->SetRedraw(true);
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (m_bClosing && event.CanVeto())
    {
        event.Veto();
        return;
    }
    m_Shared.settings.SetShowToolBar(m_pToolBar && m_pToolBar->IsShown() ? 1 : 0);
    m_Timer.Stop();
    SaveLayout();
    Hide();
    SetStatusBarText(" ", false);
    Destroy();
}

void CMainFrame::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    UpdateImageListBackgrounds(m_Shared.viewImages, m_Shared.toolImages);
    event.Skip();
    if (!m_pToolBar)
        return;
    wxImageList* disabled = m_Shared.toolImages.GetDisabledList();
    for (const ToolButton& b : kToolButtons)
    {
        if (b.style == kSeparator || b.image >= m_Shared.toolImages.GetImageCount()) continue;
        m_pToolBar->SetToolBitmap(ToWx(b.id), m_Shared.toolImages.GetBitmap(b.image));
        if (wxAuiToolBarItem* item = m_pToolBar->FindTool(ToWx(b.id)))
            item->SetDisabledBitmap(disabled && b.image < disabled->GetImageCount() ? disabled->GetBitmap(b.image)
                                                                                    : wxBitmap());
    }
    m_pToolBar->Refresh();
}

void CMainFrame::OnViewToolBar(wxCommandEvent&)
{
    if (!m_pToolBar)
        return;
    m_pToolBar->Show(!m_pToolBar->IsShown());
    Layout();
}

void CMainFrame::OnViewPane(wxCommandEvent& event)
{
    const uint32_t id = guiplatform::CommandIds::FromWx(event.GetId());
    for (int i = 0; i < kRightPanes; ++i)
        if (kPaneCommands[i] == id)
            ShowRightPane(i);
}

void CMainFrame::OnToolDropDown(wxAuiToolBarEvent& event)
{
    // The bookmarks and favorites menus drop down from their buttons once
    // they are built; a button without one does nothing.
    event.Skip();
}

void CMainFrame::OnActivateApp(wxActivateEvent& event)
{
    event.Skip();
    m_bAppActive = event.GetActive();
    m_bUserActivity = true;
}

void CMainFrame::SetActivePaneView(wxWindow* view, bool toStatus)
{
    wxWindow* next = nullptr;
    if (view && IsInside(view, m_pDepotView))
        next = m_pRightPane;
    else
        next = toStatus ? static_cast<wxWindow*>(m_pStatusView) : m_pDepotView;
    if (next)
        next->SetFocus();
}

bool CMainFrame::EnumSetRedrawProc(wxWindow* window, bool redraw)
{
    if (!window)
        return true;
    const bool affected = !IsInside(window, &m_wndSplitter) || IsInside(window, m_pDepotView) ||
                          (m_pRightPane && IsInside(window, m_pRightPane)) || window == &m_wndPaneSplitter;
    if (!affected)
        return true;
    if (redraw)
    {
        if (window->IsFrozen())
            window->Thaw();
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
    m_BusTarget = guiplatform::WindowTarget::Attach(this);
    if (CQxAppState* app = GetAppState()) app->SetMainWindow(m_BusTarget);
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnStatusText, this, int(WM_STATUS_TEXT));
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnStatusLines, this, int(WM_STATUS_TEXT2));
}

void CMainFrame::OnStatusText(guiplatform::QxMessageEvent& event)
{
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

void CMainFrame::AddStatusBatch(const std::vector<std::wstring>& lines, int level, bool flag)
{
    if (level == kStatusQuiet || lines.empty() || !m_pStatusView) return;
    m_pStatusView->SetRedraw(false);
    for (size_t i = 0; i < lines.size(); ++i)
        m_pStatusView->AddMessage(lines[i], level, flag, i + 1 == lines.size());
    m_pStatusView->SetRedraw(true);
    m_pStatusView->Update();
}

void CMainFrame::SetStatusBarText(const wxString& text, bool redraw)
{
    if (!m_pStatusBar)
        return;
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
        m_nAlertLevel = std::max(level, m_nAlertLevel);
        if (m_pStatusBar->GetBackgroundColour() != kAlertColour)
        {
            m_pStatusBar->SetBackgroundColour(kAlertColour);
            m_pStatusBar->Refresh();
        }
        return;
    }
    m_nAlertLevel = 0;
    m_pStatusBar->SetBackgroundColour(wxNullColour);
    m_pStatusBar->Refresh();
    if (m_bAlertTextShown) SetStatusBarText("", true);
}

void CMainFrame::SetMessageText(const wxString& text)
{
    wxString shown = text;
    if (m_nModalCount > 0) shown += guiplatform::LoadStringResource(IDS_MODAL_DIALOG_OPEN);
    if (m_pStatusBar) m_pStatusBar->SetStatusText(shown, 0);
}

void CMainFrame::AddAppModalCount(int delta)
{
    if (m_Shared.appModalCount)
        *m_Shared.appModalCount = std::max(0, *m_Shared.appModalCount + delta);
}

namespace
{
constexpr uint32_t kFirstToolCommand = 58001, kLastToolCommand = 58064;
}

wxString CMainFrame::ToolMenuLine(int) const
{
    // The tool slots of the settings store come with the tools menu;
    // until then no tool has a command line.
    return wxString();
}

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
    if (int32_t(due) > int32_t(m_dwLastPoll)) m_dwLastPoll = due;
}
