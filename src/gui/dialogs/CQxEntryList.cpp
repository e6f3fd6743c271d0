/*
 * Keeps a vector of entries in which the first empty text marks the end. Count finds the length by
 * walking up to that mark, so whatever sits behind it does not count. The methods that change the
 * list finish with Recount, which renews the heading count and the first heading's index that
 * RowText indents by.
 */
#include "CQxEntryList.h"

#include <algorithm>
#include <utility>

int CQxEntryList::Count() const
{
    int n = 0;
    while (n < int(m_Entries.size()) && !m_Entries[size_t(n)].text.empty())
        ++n;
    return n;
}

CQxEntryList::Entry& CQxEntryList::Slot(int index)
{
    if (index >= int(m_Entries.size())) m_Entries.resize(size_t(index) + 1);
    return m_Entries[size_t(index)];
}

void CQxEntryList::Load(std::vector<Entry> entries)
{
    if (int(entries.size()) > m_Slots) entries.resize(size_t(m_Slots));
    m_Entries = std::move(entries);
    Recount();
}

void CQxEntryList::Recount()
{
    m_SubMenus = 0;
    // The sentinel lies above every valid index, so min takes the first heading found, and with no
    // heading RowText indents nothing.
    m_FirstSubMenu = Sentinel();
    const int n = Count();
    for (int i = 0; i < n; ++i)
        if (m_Entries[size_t(i)].subMenu)
        {
            ++m_SubMenus;
            m_FirstSubMenu = std::min(m_FirstSubMenu, i);
        }
}

std::wstring CQxEntryList::RowText(int index, const std::wstring& headingSuffix) const
{
    const Entry& e = At(index);
    if (e.subMenu) return e.text + headingSuffix;
    if (index > m_FirstSubMenu) return L"    " + e.text;
    return e.text;
}

int CQxEntryList::Add(const Entry& entry)
{
    const int index = Count();
    if (index >= m_Slots || entry.text.empty()) return -1;
    Slot(index) = entry;
    // An old entry may still sit behind the blank slot just filled; without a text it cannot join
    // the list again through Count.
    if (index + 1 < int(m_Entries.size())) m_Entries[size_t(index) + 1].text.clear();
    Recount();
    return index;
}

void CQxEntryList::Replace(int index, const Entry& entry)
{
    if (index < 0 || index >= m_Slots) return;
    Slot(index) = entry;
    Recount();
}

bool CQxEntryList::MoveUp(int index)
{
    if (index <= 0 || index >= Count()) return false;
    std::swap(m_Entries[size_t(index)], m_Entries[size_t(index) - 1]);
    Recount();
    return true;
}

bool CQxEntryList::MoveDown(int index)
{
    if (index < 0 || index + 1 >= Count()) return false;
    std::swap(m_Entries[size_t(index)], m_Entries[size_t(index) + 1]);
    Recount();
    return true;
}

int CQxEntryList::Remove(int index)
{
    const int n = Count();
    if (index < 0 || index >= n) return index;
    m_Entries.erase(m_Entries.begin() + index);
    Recount();
    const int left = n - 1;
    if (left == 0) return -1;
    // Of 5 entries, removing index 4 gives 3, the new last one; removing index 1 gives 1, the
    // entry that followed.
    return std::min(index, left - 1);
}
