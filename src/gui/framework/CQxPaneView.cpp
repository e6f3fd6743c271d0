/*
 * Builds a pane out of a caption strip and a content window, and stands between that content and
 * the rest of the frame. Create makes the parts, binds the events and runs the initial update,
 * which fills the toolbar and fixes the heights that the layout and painting rely on. Focus
 * arriving in any child makes the pane the active view, recorded in one reference shared by all
 * panes. Commands and drags are passed to the content, drag points being converted to its
 * coordinates.
 */
#include "CQxPaneView.h"

#include "CCaptionTextControl.h"
#include "CQuorlToolBarImageList.h"
#include "CQxOleDropTarget.h"
#include "CommandIds.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "SystemMetrics.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include <dlfcn.h>

using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kButtonWidth = 25, kButtonHeight = 23;
constexpr int kMinStripHeight = 23;

// The pane view that is active: one at a time.
wxWeakRef<CQxPaneView>& ActiveView()
{
    // The weak reference turns null when its window is destroyed, so callers test the pointer
    // before each use.
    static wxWeakRef<CQxPaneView> active;
    return active;
}

// GTK pads a tool button to more than the caption strip's height, which
// cut the pictures to a thin strip: a pane's toolbar buttons are padded
// no more than a picture needs, so that the tools are the bitmaps' size.
// The rule goes to the screen once, for the toolbars' name.
constexpr const char* kToolBarName = "quorl-pane-toolbar";
constexpr const char* kToolBarCss =
    "#quorl-pane-toolbar { padding: 0; margin: 0; }"
    " #quorl-pane-toolbar button { padding: 1px; margin: 0; min-height: 0; min-width: 0; }";
constexpr unsigned kCssPriorityApplication = 600; // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION

void FitToolButtons(wxToolBar* bar)
{
    using NewProvider = void* (*)();
    using LoadCss = int (*)(void* provider, const char* data, long length, void** error);
    using DefaultScreen = void* (*)();
    using AddProvider = void (*)(void* screen, void* provider, unsigned priority);
    using SetName = void (*)(void* widget, const char* name);
    using Unref = void (*)(void* object);
    // The GTK functions are looked up by name at run time, once for all toolbars. If one is
    // missing, the toolbar keeps the theme's padding and nothing else changes.
    static const auto newProvider =
        reinterpret_cast<NewProvider>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
    static const auto load =
        reinterpret_cast<LoadCss>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
    static const auto screen =
        reinterpret_cast<DefaultScreen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
    static const auto add = reinterpret_cast<AddProvider>(
        dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider_for_screen"));
    static const auto setName =
        reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "gtk_widget_set_name"));
    static const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    if (!newProvider || !load || !screen || !add || !setName || !unref || !bar->GTKGetToolbar())
        return;
    // The name is set on every toolbar because the style rule selects by it, while the rule itself
    // is added only once.
    setName(bar->GTKGetToolbar(), kToolBarName);
    static bool added = false;
    if (added || !screen()) return;
    // Set before the provider is made, so a failure there is not tried again for the next pane;
    // without a screen the flag stays clear and a later toolbar tries again.
    added = true;
    void* provider = newProvider();
    if (!provider) return;
    if (load(provider, kToolBarCss, -1, nullptr)) add(screen(), provider, kCssPriorityApplication);
    unref(provider); // the screen holds it
}
} // namespace

CQxPaneView::CQxPaneView(CQuorlToolBarImageList* images) : m_pImages(images) {}

CQxPaneView::~CQxPaneView()
{
    // The weak reference would clear itself only while the base classes are destroyed, when a
    // virtual call no longer reaches this class.
    if (ActiveView().get() == this) ActiveView() = nullptr;
}

bool CQxPaneView::Create(wxWindow* parent, wxWindowID id, bool shown, bool swapButtons)
{
    // Hidden before the window exists, so that it never shows up for a moment.
    if (!shown) Hide();
    if (!wxPanel::Create(parent, id, wxDefaultPosition, wxSize(50, 10),
                         wxTAB_TRAVERSAL | wxBORDER_NONE))
        return false;
    m_pReBar = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    m_pReBar->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_pToolBar = new wxToolBar(m_pReBar, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    FitToolButtons(m_pToolBar);
    m_pCaption = new CCaptionTextControl(m_pReBar, ToWx(IDC_PANE_CAPTION));
    m_pCaption->SetLabel(" ");
    // On failure the strip and toolbar stay children of this window and go with it. The heights
    // are still 0 then, which keeps LayoutPane from placing anything.
    if (!CreateContent() || !GetContent()) return false;

    m_fontNormal = m_pReBar->GetFont();
    m_fontBold = m_fontNormal.Bold();
    m_pCaption->SetFont(m_fontNormal);

    // The target lives on the content, where the mouse is while dragging.
    m_pDropTarget = new CQxOleDropTarget(this);
    GetContent()->SetDropTarget(m_pDropTarget);

    m_pCaption->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnCaptionClick(); });
    m_pCaption->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { OnCaptionDblClick(); });
    Bind(wxEVT_SIZE, &CQxPaneView::OnSize, this);
    Bind(wxEVT_PAINT, &CQxPaneView::OnPaint, this);
    Bind(wxEVT_SET_FOCUS, &CQxPaneView::OnSetFocus, this);
    Bind(wxEVT_CHILD_FOCUS, &CQxPaneView::OnChildFocus, this);
    // Toolbar clicks arrive here as well: wxEVT_TOOL is the same event type as wxEVT_MENU, and
    // command events climb from the toolbar through the strip to the view.
    Bind(wxEVT_MENU, &CQxPaneView::OnCmdMsg, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CQxPaneView::OnSysColourChanged, this);

    OnInitialUpdate();
    if (swapButtons) MoveToolBarFirst();
    return true;
}

void CQxPaneView::OnInitialUpdate()
{
    // The order matters: the bitmap size comes before the tools, and Realize after them, as it
    // lays out what has been added. The tool count then decides whether the toolbar shows, which
    // LayoutStrip reads.
    m_pToolBar->SetToolBitmapSize(wxSize(18, 16));
    SetToolBarButtons();
    m_pToolBar->Realize();
    m_pToolBar->Show(m_pToolBar->GetToolsCount() > 0);

    // With a caption height of 20 and an edge of 2 the strip is 23 high and the content starts at
    // 25; rows 23 and 24 are left for the edge that OnPaint draws.
    m_nCaptionBarHeight =
        std::max(guiplatform::SystemMetric(guiplatform::Metric::CaptionHeight), kMinStripHeight);
    m_nContentTop = m_nCaptionBarHeight + guiplatform::SystemMetric(guiplatform::Metric::EdgeY);
    LayoutPane(GetClientSize());
}

void CQxPaneView::AddToolButton(uint32_t command, int style, int image)
{
    if (style == 1)
    {
        m_pToolBar->AddSeparator();
        return;
    }
    // An index past the end of the list, or no list at all, gives a blank bitmap of the same size,
    // so the button keeps its place.
    wxBitmap normal = m_pImages && image < m_pImages->GetImageCount() ? m_pImages->GetBitmap(image)
                                                                      : wxBitmap(18, 16);
    wxImageList* disabled = m_pImages ? m_pImages->GetDisabledList() : nullptr;
    // An invalid bitmap here leaves the greyed look to the toolbar.
    wxBitmap grey =
        disabled && image < disabled->GetImageCount() ? disabled->GetBitmap(image) : wxBitmap();
    const wxItemKind kind = style == 2     ? wxITEM_CHECK
                            : style == 136 ? wxITEM_DROPDOWN
                                           : wxITEM_NORMAL;
    m_pToolBar->AddTool(ToWx(command), wxString(), normal, grey, kind,
                        guiplatform::LoadToolTipResource(command));
    // Kept so that OnSysColourChanged can set the pictures again; separators have returned earlier
    // and are not in the list.
    m_ToolImages.emplace_back(ToWx(command), image);
}

void CQxPaneView::LayoutStrip()
{
    if (!m_pReBar) return;
    const wxSize strip = m_pReBar->GetClientSize();
    // A toolbar without buttons stays hidden: its size is not asked for
    // (that costs the toolkit a style pass per pane).
    const wxSize best = m_pToolBar->IsShown() ? m_pToolBar->GetBestSize() : wxSize(0, 0);
    const int toolWidth = best.x;
    // The toolbar gets at least the button height but never more than the strip. In a strip of 40
    // a best height of 20 becomes 23, placed at (40 - 23) / 2 = 8; in a strip of 23 a best height
    // of 30 is cut to 23, placed at 0.
    const int toolHeight = std::min(strip.y, std::max(kButtonHeight, best.y));
    // The caption takes what the tools leave, and keeps one pixel when they leave nothing.
    const int captionWidth = std::max(1, strip.x - toolWidth);
    const int toolY = (strip.y - toolHeight) / 2;
    if (m_bToolBarFirst)
    {
        m_pToolBar->SetSize(0, toolY, toolWidth, toolHeight);
        m_pCaption->SetSize(toolWidth, 0, captionWidth, strip.y);
    }
    else
    {
        m_pCaption->SetSize(0, 0, captionWidth, strip.y);
        m_pToolBar->SetSize(captionWidth, toolY, toolWidth, toolHeight);
    }
}

void CQxPaneView::LayoutPane(const wxSize& size)
{
    if (!m_nCaptionBarHeight) return; // before the initial update nothing is placed
    m_pReBar->SetSize(0, 0, size.x, m_nCaptionBarHeight);
    LayoutStrip();
    // A pane lower than the content's top gives the content height 0 instead of a negative size.
    if (wxWindow* content = GetContent())
        content->SetSize(0, m_nContentTop, size.x, std::max(0, size.y - m_nContentTop));
}

void CQxPaneView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    LayoutPane(GetClientSize());
}

void CQxPaneView::OnPaint(wxPaintEvent&)
{
    // The raised edge below the caption strip.
    wxPaintDC dc(this);
    const int w = GetClientSize().x;
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(0, m_nCaptionBarHeight, w, m_nCaptionBarHeight);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    // The first row is the highlight, the rest down to the content are shadow; with an edge of 1
    // the loop draws nothing.
    for (int y = m_nCaptionBarHeight + 1; y < m_nContentTop; ++y)
        dc.DrawLine(0, y, w, y);
}

void CQxPaneView::MoveToolBarFirst()
{
    m_bToolBarFirst = true;
    LayoutStrip();
}

void CQxPaneView::UpdateCaption()
{
    if (!m_pContent || !m_pCaption) return;
    m_pCaption->SetLabel(m_pContent->GetCaption());
    m_pReBar->Refresh();
    m_pCaption->Refresh();
}

void CQxPaneView::OnCaptionClick()
{
    // The focus passes on to the content, and the child focus event from there makes the pane
    // active.
    SetFocus();
}

void CQxPaneView::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    if (wxWindow* content = GetContent()) content->SetFocus();
}

void CQxPaneView::OnChildFocus(wxChildFocusEvent& event)
{
    event.Skip();
    CQxPaneView* previous = ActiveView().get();
    // Focus moving between controls of the same pane changes nothing.
    if (previous == this) return;
    // The old view is told first, while GetActiveView still returns it; the new one is recorded
    // before its own call, so each finds itself as the active view.
    if (previous) previous->OnActivateView(false);
    ActiveView() = this;
    OnActivateView(true);
}

CQxPaneView* CQxPaneView::GetActiveView()
{
    return ActiveView().get();
}

void CQxPaneView::DeactivateActiveView()
{
    if (CQxPaneView* active = ActiveView().get()) active->OnActivateView(false);
    ActiveView() = nullptr;
}

void CQxPaneView::OnActivateView(bool activate)
{
    // Stored ahead of the content test, so IsActive is right even for a pane without content.
    m_bActive = activate;
    wxWindow* content = GetContent();
    if (!content) return;
    m_pToolBar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    m_pCaption->SetFont(activate ? m_fontBold : m_fontNormal);
    UpdateCaption();
}

void CQxPaneView::OnCmdMsg(wxCommandEvent& event)
{
    // The content is offered the command first; what it leaves goes on
    // up to the frame.
    wxWindow* content = GetContent();
    // A command sent by the content itself is not offered to it again. The flag stops a loop when
    // a content handler sends another command through this view: that one goes straight up to the
    // frame.
    if (content && !m_bInCommand && event.GetEventObject() != content)
    {
        m_bInCommand = true;
        // ProcessEventLocally does not climb to the parents, so a command the content leaves alone
        // returns here and goes up once, through Skip.
        const bool handled = content->GetEventHandler()->ProcessEventLocally(event);
        m_bInCommand = false;
        if (handled) return;
    }
    event.Skip();
}

void CQxPaneView::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    event.Skip();
    m_pReBar->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // Without shared images the buttons have blank bitmaps, which need no renewal.
    if (!m_pImages) return;
    // The buttons take the shared images again.
    wxImageList* disabled = m_pImages->GetDisabledList();
    for (const auto& [wxId, image] : m_ToolImages)
    {
        if (image < m_pImages->GetImageCount())
            m_pToolBar->SetToolNormalBitmap(wxId, m_pImages->GetBitmap(image));
        if (disabled && image < disabled->GetImageCount())
            m_pToolBar->SetToolDisabledBitmap(wxId, disabled->GetBitmap(image));
    }
    m_pToolBar->Refresh();
}

bool CQxPaneView::OnScroll(unsigned, bool)
{
    // With this answer the drop target never starts scrolling, so drags over the edge band reach
    // the content like all others.
    return false;
}

wxDragResult CQxPaneView::OnDragEnter(wxDataObject* data, wxDragResult suggested, wxPoint point)
{
    wxWindow* content = GetContent();
    if (!m_pContent || !content) return wxDragNone;
    // Undoes the shift made by the drop target: with the content at (0, 25), the mouse at (40, 10)
    // in it comes in as (40, 35) and goes out as (40, 10).
    return m_pContent->DragEnter(data, suggested, point - content->GetPosition());
}

wxDragResult CQxPaneView::OnDragOver(wxDataObject* data, wxDragResult suggested, wxPoint point)
{
    wxWindow* content = GetContent();
    if (!m_pContent || !content) return wxDragNone;
    return m_pContent->DragOver(data, suggested, point - content->GetPosition());
}

void CQxPaneView::OnDragLeave()
{
    if (m_pContent) m_pContent->DragLeave();
}

bool CQxPaneView::OnDrop(wxDataObject* data, wxDragResult effect, wxPoint point)
{
    wxWindow* content = GetContent();
    // Without content the drop is refused, and the drop target reports wxDragNone.
    if (!m_pContent || !content) return false;
    return m_pContent->Drop(data, effect, point - content->GetPosition());
}
