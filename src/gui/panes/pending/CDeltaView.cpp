/*
 * Hosts the pending tree in a pane and connects the pane's toolbar to it. The constructor calls
 * Create, after which the tree and toolbar are tested, then gives the drop target the tree's
 * formats and binds the buttons. Refresh events are passed on to the tree, while the options
 * button opens a menu whose commands the tree handles. During a drag, OnScroll uses the tree's
 * drop effect to choose between line scrolling and the base class.
 */
#include "CDeltaView.h"

#include "CDeltaTreeCtrl.h"
#include "CQxAppState.h"
#include "CQxOleDropTarget.h"
#include "CommandIds.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <memory>

using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kStyleButton = 0, kStyleWholeDropDown = 136;
constexpr int kImageRefresh = 26, kImageOptions = 24;
// The vertical half of a drag-scroll code: line up, line down.
constexpr unsigned kLineUp = 0, kLineDown = 1;

std::function<void(wxMenu&, const wxPoint&)>& MenuHook()
{
    // One hook serves all views together. While it is empty the menu is really shown, so setting
    // an empty function ends the diversion.
    static std::function<void(wxMenu&, const wxPoint&)> hook;
    return hook;
}
} // namespace

CDeltaView::CDeltaView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                       CQuorlToolBarImageList* images, bool swapButtons, wxImageList* viewImages)
    : CPanePlaceholder(logicalId, caption, images), m_pViewImages(viewImages)
{
    // Virtual calls reach this class's CreateContent and SetToolBarButtons only from its own
    // constructor body on, so Create belongs here. m_pViewImages is already set by then.
    Create(parent, wxID_ANY, shown, swapButtons);
    UpdateCaption();
    // The view's one drop target takes the formats the tree decides by.
    if (CQxOleDropTarget* target = GetPaneDropTarget(); target && m_pTree)
        target->SetDataObject(m_pTree->MakeDropData());

    wxToolBar* bar = GetToolBar();
    if (!bar || !m_pTree) return;
    const int options = ToWx(ID_PENDING_OPTIONS_BUTTON);
    bar->Bind(
        wxEVT_TOOL, [this](wxCommandEvent&) { ShowOptionsMenu(); }, options);
    bar->Bind(
        wxEVT_TOOL_DROPDOWN, [this](wxCommandEvent&) { ShowOptionsMenu(); }, options);
    bar->Bind(
        wxEVT_UPDATE_UI,
        [](wxUpdateUIEvent& e)
        {
            CQxAppState* app = GetAppState();
            e.Enable(app && !app->m_ServerState.IsBusy());
        },
        options);
    // The refresh button is the tree's command, with its rule.
    const int refresh = ToWx(ID_PANE_REFRESH);
    // ProcessEventLocally keeps the event from climbing to the tree's parents when the tree has no
    // handler for it.
    bar->Bind(
        wxEVT_TOOL,
        [this](wxCommandEvent& e) { m_pTree->GetEventHandler()->ProcessEventLocally(e); }, refresh);
    bar->Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) { m_pTree->GetEventHandler()->ProcessEventLocally(e); },
        refresh);
}

bool CDeltaView::CreateContent()
{
    m_pTree = new CDeltaTreeCtrl();
    if (!m_pTree->Create(this, wxID_ANY)) return false;
    if (m_pViewImages) m_pTree->SetImageList(m_pViewImages);
    m_pContent = m_pTree;
    return true;
}

void CDeltaView::SetToolBarButtons()
{
    AddToolButton(ID_PANE_REFRESH, kStyleButton, kImageRefresh);
    AddToolButton(ID_PENDING_OPTIONS_BUTTON, kStyleWholeDropDown, kImageOptions);
}

bool CDeltaView::OnScroll(unsigned code, bool doScroll)
{
    const wxDragResult effect = m_pTree ? m_pTree->GetDropEffect() : wxDragNone;
    if (effect != wxDragCopy && effect != wxDragMove)
        return CPanePlaceholder::OnScroll(code, doScroll);
    // The vertical half is the second byte: 0x0100 gives 1, line down, and 0x0000 gives 0, line
    // up.
    const unsigned vertical = (code >> 8) & 0xFF;
    if (vertical != kLineUp && vertical != kLineDown)
        return CPanePlaceholder::OnScroll(code, doScroll);
    // Positive lines go towards the first item.
    if (!doScroll) return true;
    return m_pTree->ScrollLines(vertical == kLineUp ? 1 : -1);
}

void CDeltaView::ShowOptionsMenu()
{
    std::unique_ptr<wxMenuBar> bar(guiplatform::LoadMenuBarResource(IDR_PENDING_OPTIONS_MENU));
    if (!bar || bar->GetMenuCount() == 0 || !m_pTree) return;
    // Remove hands the menu over, so it needs its own owner here; the bar deletes just the menus
    // it still holds.
    std::unique_ptr<wxMenu> menu(bar->Remove(0));
    wxToolBar* tools = GetToolBar();
    wxPoint at = tools->ClientToScreen(wxPoint(0, tools->GetClientSize().y + 1));
    // Shown over the tree: its commands and their rules are the tree's.
    menu->UpdateUI(m_pTree->GetEventHandler());
    if (MenuHook())
    {
        // The hook gets a screen point and must not keep the menu, which is deleted on return.
        MenuHook()(*menu, at);
        return;
    }
    m_pTree->PopupMenu(menu.get(), m_pTree->ScreenToClient(at));
}

void CDeltaView::SetOptionsMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook)
{
    MenuHook() = std::move(hook);
}
