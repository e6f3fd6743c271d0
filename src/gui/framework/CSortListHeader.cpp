/*
 * Keeps the sort column and direction and passes them to the attached list; without a list only
 * the stored values change.
 */
#include "CSortListHeader.h"

#include <wx/listctrl.h>

int CSortListHeader::SetSortImage(int column, bool ascending)
{
    const int previous = m_nSortColumn;
    m_nSortColumn = column;
    m_bSortAscending = ascending;
    if (m_pList)
    {
        if (column < 0 || column >= m_pList->GetColumnCount())
            m_pList->RemoveSortIndicator();
        else
            m_pList->ShowSortIndicator(column, ascending);
    }
    return previous;
}
