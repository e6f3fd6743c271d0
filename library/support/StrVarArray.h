// StrVarArray: a VVarArray of strings. Elements are StrPtr pointers
// (a StrBuf goes in as its StrPtr base); the array frees none of them.
#pragma once

#include "StrPtr.h"
#include "VVarArray.h"

class StrVarArray : public VVarArray
{
public:
    // 0: ASCII letters folded, whatever caseMode says; set: exact byte
    // order.
    int CaseFlag() const { return caseFlag; }
    void SetCaseFlag(int flag) { caseFlag = flag; }

    // Texts compare as C strings (up to a NUL) but never past their
    // length, so a key need not be terminated. Exact order gives -1, 0
    // or 1.
    int Compare(const void* a, const void* b) const override;
    void Destroy(void*) const override {}

    StrPtr* At(int i) const { return static_cast<StrPtr*>(VarArray::At(i)); }

private:
    int caseFlag = 0;
};
