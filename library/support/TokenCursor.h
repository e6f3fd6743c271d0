// TokenCursor: the bytes of one token, read again from its file, for the
// readers that compare tokens while skipping white space.
#pragma once

#include "DiffSequence.h"

class TokenCursor
{
public:
    TokenCursor(DiffSequence* s, int i) : file(s->File()), left(s->Length(i)) { s->Seek(i); }

    bool Done() const { return left <= 0; }
    // -1 when the token (or the data) ends.
    int Peek() { return left > 0 ? file->Peek() : -1; }
    void Take()
    {
        file->Skip(1);
        --left;
    }
    void SkipBlanks()
    {
        for (int c; (c = Peek()) == ' ' || c == '\t';)
            Take();
    }
    // 1 when only blanks, tabs, CR and LF are left.
    int RestIsWhite()
    {
        for (int c; (c = Peek()) >= 0; Take())
            if (!IsWhite(c)) return 0;
        return 1;
    }

    static bool IsWhite(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

private:
    ReadBuffer* file;
    int64_t left;
};
