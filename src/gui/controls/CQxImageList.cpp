#include "CQxImageList.h"

#include <wx/gdicmn.h>
#include <wx/settings.h>

int CQxImageList::DisplayBitsPerPixel() const
{
    return wxDisplayDepth();
}

void CQxImageList::ResetBkColor(const wxColour&)
{
    const int depth = DisplayBitsPerPixel();
    // The generic list draws its masked images transparently: a
    // 16-colour list on a 16-colour display has no background to change.
    if (m_nBitsPerPixel == 4 && depth == 4)
        return;
    if (m_nBitsPerPixel == 32 && depth == 32)
        return;
    RemoveAll();
    if (m_pDisabledList)
        m_pDisabledList->RemoveAll();
    Create();
}

void UpdateImageListBackgrounds(CQxImageList& view, CQxImageList& toolbar)
{
    view.ResetBkColor(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    toolbar.ResetBkColor(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}
