/*
 * Hashes and compares lines by their bytes other than blanks, tabs and line ends.
 */
#include "DiffwReader.h"

#include "TokenCursor.h"

void DiffwReader::Load(Error* e)
{
    LoadLines(e, kNoBlanks);
}

int DiffwReader::Equal(int i, DiffSequence* other, int j)
{
    TokenCursor a(sequence, i);
    TokenCursor b(other, j);
    for (;;)
    {
        // Skipped before each byte is compared, so "a b" matches "ab".
        a.SkipBlanks();
        b.SkipBlanks();
        int ca = a.Peek(), cb = b.Peek();
        if (ca < 0 || cb < 0 || TokenCursor::IsLineEnd(ca) || TokenCursor::IsLineEnd(cb)) break;
        if (ca != cb) return 0;
        a.Take();
        b.Take();
    }
    return a.RestIsWhite() && b.RestIsWhite();
}
