/*
 * Cuts a file into lines, one hashed token each, and decides by the bytes themselves whether two
 * lines are equal. The comparisons move the read position of both files.
 */
#include "LineReader.h"

#include <cstring>

#include "DiffSequence.h"

int LineReader::Equal(int i, DiffSequence* other, int j)
{
    int64_t n = sequence->Length(i);
    if (n != other->Length(j)) return 0;
    sequence->Seek(i);
    other->Seek(j);
    return file->CompareWith(*other->File(), n) == 0;
}

int LineReader::EqualRun(int i, DiffSequence* other, int j, int n)
{
    // Tokens of equal lengths side by side: the blocks agree exactly
    // when every pair does.
    int same = 0;
    while (same < n && sequence->Length(i + same) == other->Length(j + same))
        ++same;
    // A single pair gains nothing from a block comparison and goes straight to the base method.
    if (same > 1)
    {
        int64_t bytes = sequence->Start(i + same) - sequence->Start(i);
        sequence->Seek(i);
        other->Seek(j);
        if (file->CompareWith(*other->File(), bytes) == 0) return same;
    }
    // Passing same instead of n is enough: the pair after it differs in length and cannot be
    // equal.
    return Sequencer::EqualRun(i, other, j, same);
}

void LineReader::Load(Error* e)
{
    uint32_t h = 0;
    bool open = false;
    while (int n = file->Avail())
    {
        const char* p = file->Cur();
        const char* lf = static_cast<const char*>(memchr(p, '\n', size_t(n)));
        int take = lf ? int(lf - p) + 1 : n;
        // h carries over when a line continues in the next buffer, so the line still becomes one
        // token.
        h = DiffSequence::HashBytes(h, p, take);
        file->Skip(take);
        open = true;
        if (lf)
        {
            sequence->AddToken(h, e);
            if (e->GetSeverity() > 1) return;
            h = 0;
            open = false;
        }
    }
    // Only a last line without LF is left here; an empty file gets no token.
    if (open) sequence->AddToken(h, e);
}
