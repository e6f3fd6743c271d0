/*
 * Wraps the pop-up in paired host calls, so the modal count and the open-menu mark are undone
 * after the menu closes, and also when a null owner means none was shown.
 */
#include "CQxMenu.h"

#include "IQxPaneHost.h"

#include <wx/window.h>

bool CQxMenu::TrackPopupMenu(unsigned, int x, int y, wxWindow* owner, const wxRect*)
{
    IQxPaneHost* host = QxPaneHost();
    if (host)
    {
        host->IncModalCount();
        host->SetContextMenuOpen(true);
    }
    const bool shown = owner && ShowPopup(owner, wxPoint(x - kOffset, y - kOffset));
    if (host)
    {
        host->SetContextMenuOpen(false);
        host->DecModalCount();
    }
    return shown;
}

bool CQxMenu::ShowPopup(wxWindow* owner, const wxPoint& screenPoint)
{
    return owner->PopupMenu(this, owner->ScreenToClient(screenPoint));
}
