/*
 * Orders two string elements byte by byte over their common length, then lets the length decide
 * between texts that agree so far.
 */
#include "StrVarArray.h"

int StrVarArray::Compare(const void* a, const void* b) const
{
    const StrPtr* x = static_cast<const StrPtr*>(a);
    const StrPtr* y = static_cast<const StrPtr*>(b);
    // Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(x->Text());
    const unsigned char* q = reinterpret_cast<const unsigned char*>(y->Text());
    const int n = x->Length() < y->Length() ? x->Length() : y->Length();
    const bool fold = !caseFlag;
    int i = 0;
    for (; i < n; ++i)
    {
        unsigned char c = fold ? StrPtr::FoldAscii(p[i]) : p[i];
        unsigned char d = fold ? StrPtr::FoldAscii(q[i]) : q[i];
        if (c != d) return fold ? c - d : (c < d ? -1 : 1);
        if (!c) return 0; // both end here as C strings
    }
    // The shorter text ends with its length: its next byte reads as 0.
    int c = i < x->Length() ? (fold ? StrPtr::FoldAscii(p[i]) : p[i]) : 0;
    // "ab" against "abc" leaves c at 0 and d at 'c', so exact order gives 0 - 1 = -1.
    int d = i < y->Length() ? (fold ? StrPtr::FoldAscii(q[i]) : q[i]) : 0;
    if (fold) return c - d;
    return (c > d) - (c < d);
}
