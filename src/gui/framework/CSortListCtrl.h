// CSortListCtrl: a report list whose header shows the sort column and its
// direction (CSortListHeader); it has no other behaviour. For lists that
// sort themselves without the list panes' base.
#pragma once
#include "CSortListHeader.h"

#include <wx/listctrl.h>

class CSortListCtrl : public wxListCtrl
{
public:
    CSortListCtrl() = default;
    CSortListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

    CSortListHeader m_Header;
};
