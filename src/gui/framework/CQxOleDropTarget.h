// CQxOleDropTarget: a pane view's drop target. It hands the drag to the
// view, which passes it on to its content, and scrolls the content while
// the mouse rests in the band along the content's edges: after the
// delay, then once per interval, showing move, copy (Ctrl) or link
// (Ctrl+Shift) while it scrolls.
#pragma once

#include <wx/dnd.h>

#include <cstdint>
#include <functional>

class CQxPaneView;

class CQxOleDropTarget : public wxDropTarget
{
public:
    // The usual system values: inset in pixels, delay and interval in ms.
    static constexpr int kScrollInset = 11;
    static constexpr uint32_t kScrollDelay = 50;
    static constexpr uint32_t kScrollInterval = 50;
    static constexpr unsigned kNotScrolling = 0xFFFF;

    // A private format: registered under the name in the string.
    static wxDataFormat PrivateFormat(uint32_t stringId);

    explicit CQxOleDropTarget(CQxPaneView* view);

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

    // The drag-scroll step at point (view coordinates): a scroll effect
    // while scrolling, wxDragNone otherwise. ctrl, shift: keys held.
    wxDragResult OnDragScroll(wxPoint point, bool ctrl, bool shift);
    // The scroll code of point against the scroll area: low byte x (0
    // left, 1 right, 0xFF neither), high byte y; 0xFFFF when the point
    // is outside the area or inside its inner part.
    static unsigned ScrollCode(const wxRect& area, wxPoint point, int inset);

    // For tests: the tick count in ms.
    std::function<uint32_t()> m_Tick;

private:
    wxPoint ToView(wxCoord x, wxCoord y) const;

    CQxPaneView* m_pView;
    unsigned m_nLastCode = kNotScrolling;
    uint32_t m_dwLastTick = 0;
    uint32_t m_nDelay = kScrollDelay;
};
