/*
 * The drop target stands between the toolkit's drag events and a pane view: it turns each point
 * from content to view coordinates and passes the event on, unless the mouse is in the scroll
 * band. OnDragScroll runs first in OnDragOver, and the code it leaves in m_nLastCode decides
 * whether its own effect or the content's answer is shown. The same code, with the last tick and
 * the current delay, paces the scrolling. A drop is accepted at once and judged in OnData.
 */
#include "CQxOleDropTarget.h"

#include "CQxPaneView.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/dataobj.h>
#include <wx/utils.h>

#include <chrono>

namespace
{
// The private formats the target takes besides files and text.
constexpr uint32_t kPrivateFormats[] = {IDS_PENDING_FILES_FORMAT, IDS_DEPOT_PATHS_FORMAT,
                                        IDS_CLIENT_NAMES_FORMAT, IDS_USER_NAMES_FORMAT,
                                        IDS_JOB_NAMES_FORMAT};
} // namespace

CQxOleDropTarget::CQxOleDropTarget(CQxPaneView* view) : m_pView(view)
{
    // SetDataObject hands the composite to the base class, which deletes it; the composite in turn
    // owns the objects added to it. The file format is marked as the preferred one.
    auto* data = new wxDataObjectComposite;
    data->Add(new wxFileDataObject, true);
    data->Add(new wxTextDataObject);
    // The program's own formats, by name so that every window agrees on
    // them; a content asks GetMatchingPair which one the drag offers.
    for (uint32_t id : kPrivateFormats)
        data->Add(new wxCustomDataObject(PrivateFormat(id)));
    SetDataObject(data);
    m_Tick = []
    {
        using namespace std::chrono;
        // The count wraps after about 49.7 days; the unsigned subtraction in OnDragScroll still
        // gives the right distance across the wrap.
        return uint32_t(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}

wxDataFormat CQxOleDropTarget::PrivateFormat(uint32_t stringId)
{
    return wxDataFormat(guiplatform::LoadStringResource(stringId));
}

wxPoint CQxOleDropTarget::ToView(wxCoord x, wxCoord y) const
{
    // The target sits on the content, which the view places below its
    // caption strip.
    wxWindow* content = m_pView->GetContent();
    return content ? wxPoint(x, y) + content->GetPosition() : wxPoint(x, y);
}

unsigned CQxOleDropTarget::ScrollCode(const wxRect& area, wxPoint p, int inset)
{
    wxRect inner = area;
    inner.Deflate(inset);
    if (!area.Contains(p) || inner.Contains(p)) return kNotScrolling;
    // With an area of 200 by 100 at (0, 20) and inset 11, point (5, 60) gives x 0 and y 0xFF, so
    // 0xFF00. A point outside the inner part misses it on at least one axis, so the result cannot
    // equal kNotScrolling.
    unsigned x = p.x < inner.GetLeft() ? 0 : p.x > inner.GetRight() ? 1 : 0xFF;
    unsigned y = p.y < inner.GetTop() ? 0 : p.y > inner.GetBottom() ? 1 : 0xFF;
    return x | (y << 8);
}

wxDragResult CQxOleDropTarget::OnDragScroll(wxPoint point, bool ctrl, bool shift)
{
    wxWindow* content = m_pView->GetContent();
    if (!content) return wxDragNone;
    const wxRect area(content->GetPosition(), content->GetClientSize());
    const unsigned code = ScrollCode(area, point, kScrollInset);
    // The call with false only asks whether the view can scroll that way.
    if (code != kNotScrolling && m_pView->OnScroll(code, false))
    {
        const uint32_t now = m_Tick();
        // A new direction restarts the wait: entered at tick 1000, the band scrolls at the first
        // event after 1050.
        if (code != m_nLastCode)
        {
            m_dwLastTick = now;
            m_nDelay = kScrollDelay;
        }
        if (uint32_t(now - m_dwLastTick) > m_nDelay)
        {
            m_pView->OnScroll(code, true);
            m_dwLastTick = now;
            m_nDelay = kScrollInterval;
        }
        if (m_nLastCode == kNotScrolling)
            m_pView->OnDragLeave(); // the content's feedback goes while scrolling
        m_nLastCode = code;
        return ctrl && shift ? wxDragLink : ctrl ? wxDragCopy : wxDragMove;
    }
    // The content was told the drag had left when scrolling began, so it must get an enter before
    // OnDragOver sends it the next move.
    if (m_nLastCode != kNotScrolling)
    {
        // Back to the content's own dragging.
        m_nLastCode = kNotScrolling;
        m_pView->OnDragEnter(GetDataObject(), wxDragMove, point);
    }
    return wxDragNone;
}

wxDragResult CQxOleDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult suggested)
{
    // OnData does not reset the code, so each new drag has to start from the idle state.
    m_nLastCode = kNotScrolling;
    return m_pView->OnDragEnter(GetDataObject(), suggested, ToView(x, y));
}

wxDragResult CQxOleDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested)
{
    const wxPoint p = ToView(x, y);
    const wxDragResult scroll =
        OnDragScroll(p, wxGetKeyState(WXK_CONTROL), wxGetKeyState(WXK_SHIFT));
    if (m_nLastCode != kNotScrolling) return scroll;
    return m_pView->OnDragOver(GetDataObject(), suggested, p);
}

void CQxOleDropTarget::OnLeave()
{
    m_nLastCode = kNotScrolling;
    m_pView->OnDragLeave();
}

bool CQxOleDropTarget::OnDrop(wxCoord, wxCoord)
{
    return true; // OnData asks the content
}

wxDragResult CQxOleDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult suggested)
{
    // GetData fills the data object with the dropped data, so it must succeed before the content
    // reads anything.
    if (!GetData()) return wxDragNone;
    return m_pView->OnDrop(GetDataObject(), suggested, ToView(x, y)) ? suggested : wxDragNone;
}
