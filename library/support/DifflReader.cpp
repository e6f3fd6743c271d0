/*
 * Cuts a file into lines in one pass and hashes each while reading it. LoadLines also serves
 * DiffbReader and DiffwReader, through the Hashing choice. Equal rereads both tokens from their
 * files, which moves both read positions.
 */
#include "DifflReader.h"

#include "DiffSequence.h"

namespace
{
bool LineEnd(int c)
{
    return c == '\r' || c == '\n';
}
} // namespace

void DifflReader::Load(Error* e)
{
    LoadLines(e, kAll);
}

void DifflReader::LoadLines(Error* e, Hashing hashing)
{
    uint32_t h = 0;
    bool open = false;
    bool blank = false; // a run of blanks waits for a byte after it
    for (int c; (c = file->Next()) >= 0;)
    {
        open = true;
        if (LineEnd(c))
        {
            // CR LF is taken as one end; otherwise its LF would add an empty line.
            if (c == '\r' && file->Peek() == '\n') file->Skip(1);
            if (hashing == kAll) h = DiffSequence::HashByte(h, '\n');
            sequence->AddToken(h, e);
            if (e->GetSeverity() > 1) return;
            h = 0;
            open = blank = false;
            continue;
        }
        if (hashing != kAll && (c == ' ' || c == '\t'))
        {
            blank = true;
            continue;
        }
        // A run is hashed only once another byte follows, so blanks at the line end leave no
        // trace.
        if (blank && hashing == kBlankRuns) h = DiffSequence::HashByte(h, ' ');
        blank = false;
        h = DiffSequence::HashByte(h, static_cast<unsigned char>(c));
    }
    if (open)
    {
        if (hashing == kAll) h = DiffSequence::HashByte(h, '\n');
        sequence->AddToken(h, e);
    }
}

int DifflReader::Equal(int i, DiffSequence* other, int j)
{
    int64_t la = sequence->Length(i), lb = other->Length(j);
    if (la - lb > 1 || lb - la > 1) return 0;
    sequence->Seek(i);
    other->Seek(j);
    ReadBuffer* fb = other->File();
    for (int64_t n = la < lb ? la : lb; n > 0; --n)
    {
        int a = file->Next(), b = fb->Next();
        if (a != b) return LineEnd(a) || LineEnd(b);
    }
    if (la == lb) return 1;
    // "ab" with LF has 3 bytes, "ab" at the end of the file 2: the extra byte is an LF, so they
    // match.
    return LineEnd(la > lb ? file->Next() : fb->Next());
}
