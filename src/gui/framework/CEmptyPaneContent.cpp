/*
 * Sets up a borderless panel in the system's window colour and stores the caption it is given.
 */
#include "CEmptyPaneContent.h"

#include <wx/settings.h>

CEmptyPaneContent::CEmptyPaneContent(wxWindow* parent, wxWindowID id, const wxString& caption)
    : wxPanel(parent, id, wxPoint(0, 0), wxSize(10, 10), wxBORDER_NONE | wxWANTS_CHARS)
{
    m_strCaption = caption;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
}
