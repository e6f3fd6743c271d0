/*
 * Folds one character at a time: ASCII goes straight through StrPtr::FoldAscii, anything longer is
 * decoded, looked up and encoded again. Characters without a table entry, and those above plane 1,
 * pass unchanged.
 */
#include "FoldCaseUTF8.h"

#include "CharSetUTF8.h"
#include "CodePageTables.h"
#include "StrBuf.h"

using namespace CharSetUTF8;

int FoldCaseUTF8(const StrPtr& text, StrBuf& out)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.Text());
    const unsigned char* e = s + text.Length();
    while (s < e)
    {
        unsigned c = *s;
        if (c < 0x80)
        {
            out.Extend(static_cast<char>(StrPtr::FoldAscii(static_cast<unsigned char>(c))));
            ++s;
            continue;
        }
        unsigned cp;
        int n = DecodeUTF8(s, e, cp);
        if (n <= 0)
        {
            out.Terminate();
            return 1;
        }
        if (cp >= 0x10000 && cp < 0x20000)
        {
            // Keys and results are offsets from 0x10000, so an entry 0x400 to 0x428 turns U+10400
            // into U+10428; 0 means no entry.
            unsigned folded = CodePairLookup(cp - 0x10000, foldCasePlane1, foldCasePlane1Count, 0);
            if (folded) cp = 0x10000 + folded;
        }
        else if (cp < 0x10000)
        {
            unsigned folded = CodePairLookup(cp, foldCaseBmp, foldCaseBmpCount, 0);
            if (folded) cp = folded;
        }
        unsigned char bytes[4];
        int w = EncodeUTF8(cp, bytes, bytes + 4);
        out.Append(reinterpret_cast<const char*>(bytes), w);
        // Advance by the source length n: the folded form's length w can differ.
        s += n;
    }
    out.Terminate();
    return 0;
}
