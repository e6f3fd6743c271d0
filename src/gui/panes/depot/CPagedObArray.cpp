/*
 * Stores owned records in fixed-size pages and finds a slot by dividing the index; growth adds
 * pages, so record pointers stay valid.
 */
#include "CPagedObArray.h"

CPagedObArray::CPagedObArray()
{
    m_Pages.reserve(kInitialPages);
    m_Pages.push_back(std::make_unique<Page>(kPageSize));
}

CQxFileStats* CPagedObArray::GetAt(int index) const
{
    if (index < 0) return nullptr;
    // Index 12003 is page 2, slot 2003. After RemoveAll, every lookup ends at the page check.
    const size_t page = size_t(index) / kPageSize;
    if (page >= m_Pages.size()) return nullptr;
    return (*m_Pages[page])[size_t(index) % kPageSize].get();
}

void CPagedObArray::SetAt(int index, std::unique_ptr<CQxFileStats> record)
{
    if (index < 0) return;
    const size_t page = size_t(index) / kPageSize;
    while (page >= m_Pages.size())
        m_Pages.push_back(std::make_unique<Page>(kPageSize));
    (*m_Pages[page])[size_t(index) % kPageSize] = std::move(record);
}

void CPagedObArray::RemoveAll()
{
    m_Pages.clear();
}
