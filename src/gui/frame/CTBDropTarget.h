// CTBDropTarget: the drop target of the main toolbar. It takes nothing;
// it hands each drag call to the main window, which switches the
// right-hand pane when a drag rests on a pane button, with the point in
// the toolbar's coordinates.
#pragma once

#include <wx/dnd.h>

class CMainFrame;

class CTBDropTarget : public wxDropTarget
{
public:
    explicit CTBDropTarget(CMainFrame& frame);

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

private:
    CMainFrame& m_Frame;
};
