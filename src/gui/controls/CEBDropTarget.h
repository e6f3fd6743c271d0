// CEBDropTarget: the drop target of a CQxEditBox for depot files dragged
// from the depot pane. It accepts only the depot-paths format (the
// format registered under the name of string IDS_DEPOT_PATHS_FORMAT) and
// never reads the dragged data: on a drop it asks the depot tree for its
// selection (WM_GET_DEPOT_SELECTION, wParam a CQxDepotPathList* it
// fills) and hands the paths to the box (WM_DROP_POINT). Drops are
// refused while a command holds the server or the depot pane shows more
// than the depot view (the "ShowEntireDepot" modes above 1).
//
// User-interface thread only.
#pragma once

#include "CQxEditBox.h"
#include "MessageBus.h"

#include <wx/dnd.h>

class CEBDropTarget : public wxDropTarget
{
public:
    explicit CEBDropTarget(CQxEditBox* edit);

    // The depot pane's tree as a bus target; 0 while there is none.
    static void SetDepotTree(guiplatform::TargetId tree);
    static guiplatform::TargetId GetDepotTree();
    // The format of dragged depot paths.
    static wxDataFormat DepotPathsFormat();

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;

    CQxEditBox* m_pEdit;
    wxDataFormat m_cfDepotPaths;
    bool m_bOffered = false;
    wxDragResult m_dropEffect = wxDragNone;
    CQxDepotPathList m_paths;

private:
    static bool ServerBusy();
};
