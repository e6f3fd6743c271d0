#include "CDepotView.h"

#include "CDepotTreeCtrl.h"
#include "CQxAppState.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/imaglist.h>
#include <wx/menu.h>

#include <dlfcn.h>

#include <memory>

using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kStyleButton = 0, kStyleWholeDropDown = 136;
constexpr int kImageRefresh = 26, kImageFilter = 23, kImageFilterClear = 27, kImageViewMode = 24;

// wx gives no tool rectangles on GTK: the tool item's place in the
// toolbar widget is asked of GTK itself, found in the running program
// (wx has loaded it); false when it cannot be.
bool ToolItemRect(wxToolBar* bar, int pos, wxRect& rect)
{
    using NthItem = void* (*)(void* toolbar, int n);
    using Translate = int (*)(void* from, void* to, int x, int y, int* toX, int* toY);
    using Extent = int (*)(void* widget);
    static const auto nth =
        reinterpret_cast<NthItem>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_nth_item"));
    static const auto translate =
        reinterpret_cast<Translate>(dlsym(RTLD_DEFAULT, "gtk_widget_translate_coordinates"));
    static const auto width =
        reinterpret_cast<Extent>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    static const auto height =
        reinterpret_cast<Extent>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    if (!nth || !translate || !width || !height || !bar->GTKGetToolbar()) return false;
    void* item = nth(bar->GTKGetToolbar(), pos);
    int x = 0, y = 0;
    if (!item || !translate(item, bar->GetHandle(), 0, 0, &x, &y)) return false;
    rect = wxRect(x, y, width(item), height(item));
    return rect.width > 0 && rect.height > 0;
}

std::function<void(wxMenu&, const wxPoint&)>& MenuHook()
{
    static std::function<void(wxMenu&, const wxPoint&)> hook;
    return hook;
}
} // namespace

CDepotView::CDepotView(wxWindow* parent, CQuorlToolBarImageList* images, wxImageList* viewImages,
                       bool swapButtons)
    : CQxPaneView(images), m_pViewImages(viewImages)
{
    Create(parent, wxID_ANY, true, swapButtons);
    if (CQxAppState* app = GetAppState())
        m_pTree->SetCaption(app->m_Settings.m_ShowEntireDepot.load());
    UpdateCaption();

    wxToolBar* bar = GetToolBar();
    const int viewMode = ToWx(ID_DEPOT_VIEW_MODE_BUTTON);
    // The whole button opens the menu, its arrow as well.
    bar->Bind(
        wxEVT_TOOL, [this](wxCommandEvent&) { ShowViewModeMenu(); }, viewMode);
    bar->Bind(
        wxEVT_TOOL_DROPDOWN, [this](wxCommandEvent&) { ShowViewModeMenu(); }, viewMode);
    bar->Bind(
        wxEVT_UPDATE_UI,
        [](wxUpdateUIEvent& e)
        {
            // The view mode changes only while the server lock is free.
            CQxAppState* app = GetAppState();
            e.Enable(!app || !app->m_ServerState.IsBusy());
        },
        viewMode);
    // The other buttons follow the tree's rules where it has them, else
    // the frame's.
    for (uint32_t command : {ID_DEPOT_REFRESH, ID_DEPOT_FILTER, ID_DEPOT_FILTER_CLEAR})
        bar->Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e)
            {
                if (!m_pTree->GetEventHandler()->ProcessEventLocally(e)) e.Skip();
            },
            ToWx(command));
    AttachMenuImages();
}

bool CDepotView::CreateContent()
{
    m_pTree = new CDepotTreeCtrl(this, 1);
    if (m_pViewImages) m_pTree->SetImageList(m_pViewImages);
    m_pContent = m_pTree;
    return true;
}

void CDepotView::SetToolBarButtons()
{
    AddToolButton(ID_DEPOT_REFRESH, kStyleButton, kImageRefresh);
    AddToolButton(ID_DEPOT_FILTER, kStyleButton, kImageFilter);
    AddToolButton(ID_DEPOT_FILTER_CLEAR, kStyleButton, kImageFilterClear);
    AddToolButton(ID_DEPOT_VIEW_MODE_BUTTON, kStyleWholeDropDown, kImageViewMode);
}

void CDepotView::AttachMenuImages()
{
    // The setting is read as the main window is made (this view is made
    // with it); the host has no older system without menu images.
    auto* host = dynamic_cast<IQxPaneHost*>(wxGetTopLevelParent(this));
    CQxAppState* app = GetAppState();
    if (!host || !app || app->m_Settings.m_IconsInMenus.load() == 0) return;
    host->AddMenuBitmap(kImageRefresh, ID_VIEW_REFRESH_ACTIVE_PANE);
    host->AddMenuBitmap(kImageFilter, ID_DEPOT_FILTER);
    host->AddMenuBitmap(kImageFilterClear, ID_DEPOT_FILTER_CLEAR);
}

wxRect CDepotView::GetToolRect(uint32_t command) const
{
    wxToolBar* bar = GetToolBar();
    const int pos = bar->GetToolPos(ToWx(command));
    wxRect rect;
    if (pos == wxNOT_FOUND || !ToolItemRect(bar, pos, rect))
        return wxRect(wxPoint(0, 0), bar->GetClientSize());
    return rect;
}

void CDepotView::ShowViewModeMenu()
{
    std::unique_ptr<wxMenuBar> bar(guiplatform::LoadMenuBarResource(IDR_DEPOT_VIEW_MODE_MENU));
    if (!bar || bar->GetMenuCount() == 0) return;
    std::unique_ptr<wxMenu> menu(bar->Remove(0));
    const wxRect button = GetToolRect(ID_DEPOT_VIEW_MODE_BUTTON);
    const wxPoint at = GetToolBar()->ClientToScreen(button.GetBottomLeft()) + wxPoint(0, 1);
    if (MenuHook())
    {
        MenuHook()(*menu, at);
        return;
    }
    // The main window owns the menu: its commands switch the view mode.
    wxWindow* owner = wxGetTopLevelParent(this);
    if (!owner) owner = this;
    owner->PopupMenu(menu.get(), owner->ScreenToClient(at));
}

void CDepotView::SetViewModeMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook)
{
    MenuHook() = std::move(hook);
}
