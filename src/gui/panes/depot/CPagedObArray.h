// CPagedObArray: the depot tree's file records, indexed by the number a
// file item carries. Pages of kPageSize slots are added as indexes grow,
// so a large folder never moves the records already stored. The page
// table grows as needed: a tree of more than kPageSize * kInitialPages
// files keeps working instead of refusing files.
#pragma once

#include "CQxFileStats.h"

#include <memory>
#include <vector>

class CPagedObArray
{
public:
    static constexpr int kPageSize = 5000;
    static constexpr int kInitialPages = 100;

    // One empty page.
    CPagedObArray();

    // Null for an empty slot or an index outside the pages.
    CQxFileStats* GetAt(int index) const;
    // Adds pages up to the index; a record already in the slot is freed.
    void SetAt(int index, std::unique_ptr<CQxFileStats> record);
    // Frees every record and every page.
    void RemoveAll();
    int GetPageCount() const { return static_cast<int>(m_Pages.size()); }

private:
    using Page = std::vector<std::unique_ptr<CQxFileStats>>;
    std::vector<std::unique_ptr<Page>> m_Pages;
};
