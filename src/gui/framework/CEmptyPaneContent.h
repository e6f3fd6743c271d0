// CEmptyPaneContent: the content of a pane view whose list or tree is
// not there yet: an empty window that knows the pane's caption and the
// other panes like every content does.
#pragma once

#include "CQxPaneContent.h"

#include <wx/panel.h>

class CEmptyPaneContent : public wxPanel, public CQxPaneContent
{
public:
    CEmptyPaneContent(wxWindow* parent, wxWindowID id, const wxString& caption);
    wxWindow* GetWnd() override { return this; }
};
