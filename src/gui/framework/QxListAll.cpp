/*
 * Adds and clears rows in all columns together, padding short rows, so that row indexes line up.
 */
#include "QxListAll.h"

void QxListAll::Clear()
{
    for (auto& column : m_Columns)
        column.clear();
}

void QxListAll::Add(const std::vector<std::wstring>& fields)
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
        m_Columns[i].push_back(i < fields.size() ? fields[i] : std::wstring());
}
