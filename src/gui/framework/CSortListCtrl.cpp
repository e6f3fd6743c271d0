/*
 * Attaches the sort header only after the list control has been created; a default-constructed
 * list therefore has none attached until Create succeeds.
 */
#include "CSortListCtrl.h"

CSortListCtrl::CSortListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool CSortListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
{
    if (!wxListCtrl::Create(parent, id, pos, size, style)) return false;
    m_Header.Attach(this);
    return true;
}
