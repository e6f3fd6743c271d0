/*
 * Carries a depot drag through wx's sequence of enter, over, drop and data. OnEnter settles in
 * m_bOffered and m_dropEffect whether the drag is acceptable; OnDragOver can only withdraw the
 * effect, and OnDrop checks the server again before it sends anything.
 */
#include "CEBDropTarget.h"

#include "CQxAppState.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <atomic>

namespace
{
// One tree shared by all drop targets.
std::atomic<guiplatform::TargetId> g_depotTree{0};
}

void CEBDropTarget::SetDepotTree(guiplatform::TargetId tree)
{
    g_depotTree = tree;
}

guiplatform::TargetId CEBDropTarget::GetDepotTree()
{
    return g_depotTree;
}

wxDataFormat CEBDropTarget::DepotPathsFormat()
{
    return wxDataFormat(guiplatform::LoadStringResource(IDS_DEPOT_PATHS_FORMAT));
}

CEBDropTarget::CEBDropTarget(CQxEditBox* edit) : m_pEdit(edit), m_cfDepotPaths(DepotPathsFormat())
{
    // Only the format is looked at; the object just names it for wx.
    SetDataObject(new wxCustomDataObject(m_cfDepotPaths));
}

bool CEBDropTarget::ServerBusy()
{
    CQxAppState* state = GetAppState();
    // Without an application state the server counts as idle.
    return state && state->m_ServerState.IsBusy();
}

wxDragResult CEBDropTarget::OnEnter(wxCoord, wxCoord, wxDragResult)
{
    // Clears what an earlier drag left behind, since one target serves many drags.
    m_dropEffect = wxDragNone;
    m_bOffered = false;
    CQxAppState* state = GetAppState();
    if (ServerBusy() || (state && state->m_Settings.m_ShowEntireDepot.load() > 1))
        return wxDragNone;
    if (GetMatchingPair() == m_cfDepotPaths)
    {
        m_bOffered = true;
        m_dropEffect = wxDragCopy;
    }
    return m_dropEffect;
}

wxDragResult CEBDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult)
{
    // Refused until the drag leaves and enters again.
    if (ServerBusy()) m_dropEffect = wxDragNone;
    return m_dropEffect;
}

bool CEBDropTarget::OnDrop(wxCoord x, wxCoord y)
{
    if (ServerBusy() || !m_bOffered) return false;
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (!bus) return true;
    // Drops the previous selection, so an unanswered request leaves the list empty and nothing is
    // sent to the box.
    m_paths.clear();
    bus->Send(g_depotTree, WM_GET_DEPOT_SELECTION, reinterpret_cast<uintptr_t>(&m_paths), 0);
    if (!m_paths.empty())
    {
        // Packs y above the low 16 bits of x: (10, 20) gives 1310730. The mask keeps a negative x
        // from overwriting y.
        const intptr_t point = (static_cast<intptr_t>(y) << 16) | (x & 0xFFFF);
        bus->Send(guiplatform::WindowTarget::Attach(m_pEdit, *bus), WM_DROP_POINT,
                  reinterpret_cast<uintptr_t>(&m_paths), point);
    }
    return true;
}

wxDragResult CEBDropTarget::OnData(wxCoord, wxCoord, wxDragResult def)
{
    // The paths came from the depot tree itself in OnDrop.
    return m_bOffered ? def : wxDragNone;
}
