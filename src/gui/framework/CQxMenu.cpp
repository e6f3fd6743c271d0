#include "CQxMenu.h"

#include "CMainFrame.h"

#include <wx/window.h>

bool CQxMenu::TrackPopupMenu(unsigned, int x, int y, wxWindow* owner, const wxRect*)
{
    CMainFrame* frame = g_pMainFrame.load();
    if (frame)
    {
        ++frame->m_nModalCount;
        frame->m_bContextMenuOpen = true;
    }
    const bool shown = owner && ShowPopup(owner, wxPoint(x - kOffset, y - kOffset));
    if (frame)
    {
        frame->m_bContextMenuOpen = false;
        frame->DecModalCount();
    }
    return shown;
}

bool CQxMenu::ShowPopup(wxWindow* owner, const wxPoint& screenPoint)
{
    return owner->PopupMenu(this, owner->ScreenToClient(screenPoint));
}
