// QxListDates: the sort keys of the list panes' date columns. A server
// may write dates as month/day/year; such a text sorts by year, then
// month, then day.
#pragma once

#include <string>

namespace QxListDates
{
// Rewrites each text whose third character is "/" (mm/dd/yyyy...) as
// year, month, day; other texts stay as they are.
void MakeDateSortKeys(std::wstring& first, std::wstring& second);
} // namespace QxListDates
