/*
 * Hashes each word together with the white-space byte that ends it, scanning whatever the file has
 * buffered at a time. Two blanks after a word thus give a second token of one blank.
 */
#include "WordReader.h"

#include "DiffSequence.h"

namespace
{
bool EndsWord(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

void WordReader::Load(Error* e)
{
    uint32_t h = 0;
    bool open = false;
    while (int n = file->Avail())
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(file->Cur());
        int k = 0;
        while (k < n && !EndsWord(p[k]))
            h = DiffSequence::HashByte(h, p[k++]);
        // The buffer ran out inside a word: the hash carries over into the next one, so buffer
        // boundaries never split a token.
        if (k == n)
        {
            file->Skip(k);
            open = true;
            continue;
        }
        h = DiffSequence::HashByte(h, p[k++]);
        file->Skip(k);
        sequence->AddToken(h, e);
        if (e->GetSeverity() > 1) return;
        h = 0;
        open = false;
    }
    // Input that ends without white space still yields its last word.
    if (open) sequence->AddToken(h, e);
}
