// CQxDialogXmlHandler: makes a dialog template's window as the toolkit's
// own dialog handler does, but at the template's size from the start.
// Made without a size, a dialog first asks the display for its work area
// (a round trip to the X server) for a default size that the template's
// size replaces at once.
#pragma once

#include <wx/xrc/xh_dlg.h>

class CQxDialogXmlHandler : public wxDialogXmlHandler
{
public:
    wxObject* DoCreateResource() override;
};
