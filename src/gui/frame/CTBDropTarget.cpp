/*
 * Forwards the enter, over, leave and drop calls on the toolbar to the main frame and returns its
 * answers, ignoring the drag result wxWidgets suggests.
 */
#include "CTBDropTarget.h"

#include "CMainFrame.h"

#include <wx/dataobj.h>

namespace
{
// Whatever a pane lets the user drag: names as text, files.
wxDataObject* MakeAnyData()
{
    // The composite owns both parts and the drop target owns the composite, so nothing here
    // deletes them.
    auto* data = new wxDataObjectComposite;
    data->Add(new wxTextDataObject, true);
    data->Add(new wxFileDataObject);
    return data;
}
} // namespace

CTBDropTarget::CTBDropTarget(CMainFrame& frame) : wxDropTarget(MakeAnyData()), m_Frame(frame) {}

wxDragResult CTBDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult)
{
    return m_Frame.OnToolbarDragEnter(wxPoint(x, y));
}

wxDragResult CTBDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult)
{
    return m_Frame.OnToolbarDragOver(wxPoint(x, y));
}

void CTBDropTarget::OnLeave()
{
    m_Frame.OnToolbarDragLeave();
}

bool CTBDropTarget::OnDrop(wxCoord x, wxCoord y)
{
    return m_Frame.OnToolbarDrop(wxPoint(x, y));
}

// GetData is not called, so the dragged data is not fetched.
wxDragResult CTBDropTarget::OnData(wxCoord, wxCoord, wxDragResult)
{
    return wxDragNone;
}
