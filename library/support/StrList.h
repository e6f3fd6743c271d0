// StrList: a list of strings that the list owns.
#pragma once

#include <memory>

#include "StrBuf.h"
#include "StrVarArray.h"

class StrList
{
public:
    StrList();
    StrList(const StrList&) = delete;
    StrList& operator=(const StrList&) = delete;
    ~StrList();

    int Size() const { return array->Count(); }
    // Null when i is not below Size().
    StrBuf* At(int i) const;
    // A new empty string at the end, for the caller to fill.
    StrBuf* Append();
    // Deletes the string and closes the gap.
    void RemoveAt(int i);
    // Set the flag for exact byte order (callers do when caseMode is
    // 0), clear it to fold ASCII letters.
    void SortByCase(int flag);

    const StrVarArray& Array() const { return *array; }

private:
    std::unique_ptr<StrVarArray> array;
};
