// CSortListHeader: the sort arrow of a list's header. The header shows
// the sort column and its direction with the list's own sort indicator.
#pragma once

class wxListCtrl;

class CSortListHeader
{
public:
    void Attach(wxListCtrl* list) { m_pList = list; }
    // Moves the arrow to column (-1: none); returns the previous column.
    int SetSortImage(int column, bool ascending);
    int m_nSortColumn = -1;
    bool m_bSortAscending = false;

private:
    wxListCtrl* m_pList = nullptr;
};
