/*
 * Cuts the input into runs of one character class and hands the sequence one hash per run. Load
 * peeks at a byte, closes the open token if the byte cannot extend it, and only then consumes the
 * byte into the hash.
 */
#include "WClassReader.h"

#include "DiffSequence.h"

int WClassReader::ClassOf(unsigned char c)
{
    if (c == '\r') return kCr;
    if (c == '\n') return kLf;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80)
        return kWord;
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') return kSpace;
    return kOther;
}

void WClassReader::Load(Error* e)
{
    uint32_t h = 0;
    bool open = false;
    int run = kOther; // the class of the open token
    for (int c; (c = file->Peek()) >= 0;)
    {
        int k = ClassOf(static_cast<unsigned char>(c));
        // A CR run may take in an LF, so "ab \r\n" gives three tokens: "ab", the blank, and CR LF.
        if (open && k != run && !(run == kCr && k == kLf))
        {
            sequence->AddToken(h, e);
            if (e->GetSeverity() > 1) return;
            h = 0;
            open = false;
        }
        file->Skip(1);
        h = DiffSequence::HashByte(h, static_cast<unsigned char>(c));
        if (!open) run = k;
        open = true;
        // Closing at once keeps two LFs in a row from merging into one token.
        if (k == kLf)
        {
            sequence->AddToken(h, e);
            if (e->GetSeverity() > 1) return;
            h = 0;
            open = false;
        }
    }
    if (open) sequence->AddToken(h, e);
}
