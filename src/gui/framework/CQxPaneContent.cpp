/*
 * Gives pane contents their neutral defaults, which refuse drags and report an empty selection as
 * a success, and finds the way between a content window and the pane view that is its parent.
 */
#include "CQxPaneContent.h"

#include "CQxPaneView.h"

wxDragResult CQxPaneContent::DragEnter(wxDataObject*, wxDragResult, wxPoint)
{
    return wxDragNone;
}

wxDragResult CQxPaneContent::DragOver(wxDataObject*, wxDragResult, wxPoint)
{
    return wxDragNone;
}

bool CQxPaneContent::Drop(wxDataObject*, wxDragResult, wxPoint)
{
    return false;
}

CQxPaneView* CQxPaneContent::GetPaneView()
{
    wxWindow* self = GetWnd();
    return self ? dynamic_cast<CQxPaneView*>(self->GetParent()) : nullptr;
}

wxWindow* CQxPaneContent::ContentOf(wxWindow* pane)
{
    // Messages must go to the control itself, so a view is unwrapped; a null pane stays null,
    // since the cast then fails.
    if (auto* view = dynamic_cast<CQxPaneView*>(pane)) return view->GetContent();
    return pane;
}

bool CQxPaneContent::GetSelectedSpecs(std::vector<std::wstring>& specs)
{
    specs.clear();
    return true;
}

bool CQxPaneContent::GetSelectedLocalPaths(std::vector<std::wstring>& paths)
{
    paths.clear();
    return true;
}

bool CQxPaneContent::GetSelectedDepotPaths(std::vector<std::wstring>& paths)
{
    paths.clear();
    return true;
}
