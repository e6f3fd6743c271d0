/*
 * Hashes and compares lines so that blank runs of different lengths match.
 */
#include "DiffbReader.h"

#include "TokenCursor.h"

void DiffbReader::Load(Error* e)
{
    LoadLines(e, kBlankRuns);
}

int DiffbReader::Equal(int i, DiffSequence* other, int j)
{
    TokenCursor a(sequence, i);
    TokenCursor b(other, j);
    for (;;)
    {
        // Runs are skipped only where both lines have one, so "a b" and "ab" still differ at the
        // blank.
        if (TokenCursor::IsWhite(a.Peek()) && TokenCursor::IsWhite(b.Peek()))
        {
            a.SkipBlanks();
            b.SkipBlanks();
        }
        int ca = a.Peek(), cb = b.Peek();
        if (ca < 0 || cb < 0 || TokenCursor::IsLineEnd(ca) || TokenCursor::IsLineEnd(cb)) break;
        if (ca != cb) return 0;
        a.Take();
        b.Take();
    }
    return a.RestIsWhite() && b.RestIsWhite();
}
