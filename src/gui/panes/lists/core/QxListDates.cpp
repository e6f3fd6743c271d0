#include "QxListDates.h"

namespace
{
constexpr size_t kSlash = 2, kDay = 3, kYear = 6, kPart = 2;

void MakeKey(std::wstring& text)
{
    // Each text by its own shape: a short or other-shaped second text
    // must not be cut as if it were a date.
    if (text.size() <= kYear || text[kSlash] != L'/') return;
    text = text.substr(kYear) + text.substr(0, kPart) + text.substr(kDay, kPart);
}
} // namespace

namespace QxListDates
{
void MakeDateSortKeys(std::wstring& first, std::wstring& second)
{
    MakeKey(first);
    MakeKey(second);
}
} // namespace QxListDates
