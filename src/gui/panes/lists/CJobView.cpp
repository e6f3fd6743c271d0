/*
 * Wraps a CJobListCtrl in a pane and gives it a toolbar. The list makes the decisions: the buttons
 * and the drop-down menus ask its GetCommandState what is enabled, and the popup menu is run on
 * the list. The constructor calls Create first, because the bindings after it need the toolbar and
 * their handlers need m_pList.
 */
#include "CJobView.h"

#include "CJobListCtrl.h"
#include "CQxAppState.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/menu.h>
#include <wx/toolbar.h>

#include <memory>

using guiplatform::CommandIds::FromWx;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kStyleButton = 0, kStyleDropDown = 136;
constexpr int kImageRefresh = 26, kImageFilter = 23, kImageFilterClear = 27, kImageColumns = 25;

// The one hook shared by all job panes, made on first use.
std::function<void(wxMenu&, const wxPoint&)>& DropDownHook()
{
    static std::function<void(wxMenu&, const wxPoint&)> hook;
    return hook;
}
} // namespace

CJobView::CJobView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                   CQuorlToolBarImageList* images, bool swapButtons)
    : CPanePlaceholder(logicalId, caption, images)
{
    // Called from this constructor's body, so that virtual calls reach the overrides below; from
    // the base constructor they would not.
    Create(parent, wxID_ANY, shown, swapButtons);
    UpdateCaption();
    wxToolBar* bar = GetToolBar();
    // The button id is captured by value, because the handler runs long after the loop variable is
    // gone.
    for (uint32_t button : {ID_JOB_FILTER_BUTTON, ID_JOB_CLEAR_FILTER_BUTTON})
        bar->Bind(
            wxEVT_TOOL_DROPDOWN, [this, button](wxCommandEvent&) { ShowDropDown(button); },
            ToWx(button));
    // The buttons follow the list's rules.
    for (uint32_t command : {ID_PANE_REFRESH, ID_JOB_FILTER_BUTTON, ID_JOB_CLEAR_FILTER_BUTTON,
                             ID_JOB_CONFIGURE_COLUMNS})
        bar->Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e)
            {
                // A command the list does not know is passed on to other handlers.
                if (!m_pList->GetCommandState(FromWx(e.GetId()), e)) e.Skip();
                // Toolbar buttons keep their pictures, not the menu texts.
                e.SetText(wxString());
            },
            ToWx(command));
    CQxAppState* app = GetAppState();
    // Made with the main window, before it is the panes' host.
    if (auto* host = dynamic_cast<IQxPaneHost*>(wxGetTopLevelParent(this));
        host && app && app->m_Settings.m_IconsInMenus.load() != 0)
        host->AddMenuBitmap(kImageColumns, ID_JOB_CONFIGURE_COLUMNS);
}

bool CJobView::CreateContent()
{
    // As a child window the list belongs to this pane, so m_pList is not deleted by hand.
    m_pList = new CJobListCtrl();
    if (!m_pList->Create(this, 1)) return false;
    m_pContent = m_pList;
    return true;
}

void CJobView::SetToolBarButtons()
{
    AddToolButton(ID_PANE_REFRESH, kStyleButton, kImageRefresh);
    AddToolButton(ID_JOB_FILTER_BUTTON, kStyleDropDown, kImageFilter);
    AddToolButton(ID_JOB_CLEAR_FILTER_BUTTON, kStyleDropDown, kImageFilterClear);
    AddToolButton(ID_JOB_CONFIGURE_COLUMNS, kStyleButton, kImageColumns);
}

void CJobView::OnCaptionDblClick()
{
    if (m_pList) m_pList->OnFilterJobs();
}

void CJobView::ShowDropDown(uint32_t button)
{
    const uint32_t resource =
        button == ID_JOB_FILTER_BUTTON ? IDR_JOB_FILTER_MENU : IDR_JOB_CLEAR_FILTER_MENU;
    std::unique_ptr<wxMenuBar> bar(guiplatform::LoadMenuBarResource(resource));
    if (!bar || bar->GetMenuCount() == 0 || !m_pList) return;
    // Remove takes the menu out of the bar and hands over its ownership. Without it the menu would
    // be deleted with the bar.
    std::unique_ptr<wxMenu> menu(bar->Remove(0));
    CQxAppState* app = GetAppState();
    // The entry is dropped when the setting is off, and also when there is no application state to
    // ask.
    if (button == ID_JOB_FILTER_BUTTON &&
        (!app || app->m_Settings.m_EnableSubChgIntegFilter.load() == 0))
        if (wxMenuItem* item = menu->FindItem(ToWx(ID_SUBMITTED_INTEG_FILTER))) menu->Destroy(item);
    for (wxMenuItem* item : menu->GetMenuItems())
    {
        // Asks the list through an event made up for each item. Items the list does not know stay
        // as loaded, and a known one is enabled unless the list said otherwise.
        wxUpdateUIEvent state(item->GetId());
        if (m_pList->GetCommandState(FromWx(item->GetId()), state))
            item->Enable(!state.GetSetEnabled() || state.GetEnabled());
    }
    // Below the toolbar, at the button's place among the buttons.
    wxToolBar* tools = GetToolBar();
    // Estimates the button's place as if all tools were equally wide: tool 1 of 4 on a bar 200
    // wide gives x = 50. The lower limits avoid a division by zero and a negative place when the
    // button is not found.
    const int count = std::max<int>(1, int(tools->GetToolsCount()));
    const int pos = std::max(0, tools->GetToolPos(ToWx(button)));
    const wxSize size = tools->GetClientSize();
    const wxPoint at = tools->ClientToScreen(wxPoint(size.x * pos / count, size.y + 1));
    // The hook may use the menu only during the call, since it is deleted on return. PopupMenu
    // likewise returns only once the menu has closed.
    if (DropDownHook())
    {
        DropDownHook()(*menu, at);
        return;
    }
    // The list takes the menu's commands first.
    m_pList->PopupMenu(menu.get(), m_pList->ScreenToClient(at));
}

void CJobView::SetDropDownHook(std::function<void(wxMenu&, const wxPoint&)> hook)
{
    DropDownHook() = std::move(hook);
}
