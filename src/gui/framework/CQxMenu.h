// CQxMenu: the panes' context menu. It opens a little up and to the
// left of the point and, while it is open, counts as a modal step of the
// main frame and marks a context menu open, so that the automatic
// refresh waits and the status pane leaves the mouse capture alone.
#pragma once

#include <wx/menu.h>

class CQxMenu : public wxMenu
{
public:
    // The only flag callers pass: the choice reaches the owner as a
    // menu command.
    static constexpr unsigned kRightButton = 0x0002;
    // How far up and left of the asked point the menu opens.
    static constexpr int kOffset = 6;

    // Shows the menu at (x - 6, y - 6) in screen coordinates over owner
    // and returns when it closes; false when it could not be shown. The
    // main frame's counters are balanced whatever the menu does.
    bool TrackPopupMenu(unsigned flags, int x, int y, wxWindow* owner,
                        const wxRect* rect = nullptr);

protected:
    // The framework's pop-up at a screen point.
    virtual bool ShowPopup(wxWindow* owner, const wxPoint& screenPoint);
};
