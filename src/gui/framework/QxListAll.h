// QxListAll: every row a list received from the server, also the rows a
// filter hides, in eight columns: column i of stored row r is
// m_Columns[i][r]. A list with more columns keeps only the first eight.
#pragma once
#include <array>
#include <string>
#include <vector>

class QxListAll
{
public:
    static constexpr int kColumns = 8;
    virtual ~QxListAll() = default;
    void Clear();
    // Rows counted in column 0.
    int GetCount() const { return int(m_Columns[0].size()); }
    // Appends one row; fields beyond the eighth are dropped, missing ones
    // are empty.
    void Add(const std::vector<std::wstring>& fields);
    std::array<std::vector<std::wstring>, kColumns> m_Columns;
};
