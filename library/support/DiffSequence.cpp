#include "DiffSequence.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "DiffOptions.h"
#include "DiffbReader.h"
#include "DifflReader.h"
#include "DiffwReader.h"
#include "LineReader.h"
#include "WClassReader.h"
#include "WordReader.h"

DiffSequence::DiffSequence(FileSys* f, const DiffOptions& options, Error* e)
{
    file = new ReadBuffer;
    switch (options.mode)
    {
    case DiffOptions::Words:
        reader = new WordReader(this, file);
        break;
    case DiffOptions::IgnoreLineEnds:
        reader = new DifflReader(this, file);
        break;
    case DiffOptions::IgnoreBlankAmount:
        reader = new DiffbReader(this, file);
        break;
    case DiffOptions::IgnoreBlanks:
        reader = new DiffwReader(this, file);
        break;
    case DiffOptions::CharClasses:
        reader = new WClassReader(this, file);
        break;
    default:
        reader = new LineReader(this, file);
    }
    file->Open(f, e);
    if (e->GetSeverity() > 1) return;
    Grow(e);
    if (e->GetSeverity() > 1) return;
    reader->Load(e);
    // A read that failed would leave a shorter file behind, and a diff
    // of it would look like a real one: the comparison fails instead.
    if (e->GetSeverity() <= 1 && ReadError()->GetSeverity() > 1) e->Merge(*ReadError());
}

DiffSequence::~DiffSequence()
{
    delete reader;
    delete file;
    free(tokens);
}

void DiffSequence::Grow(Error* e)
{
    int64_t size = file->SizeKnown() ? FileSize() : 0;
    int64_t want;
    if (growths == 0)
        want = size / 32 + 200;
    else if (growths == 1)
        want = size / 10 * 13 / (tokens[count].offset / count);
    else
        want = int64_t(capacity) * 2;
    // Never shrink, whatever the estimate says; and stay countable.
    if (want <= capacity + 1) want = int64_t(capacity) * 2 + 2;
    if (want > INT_MAX) want = INT_MAX;
    if (want <= capacity)
    {
        FileSys::SysError(e, "malloc", "out of memory", ENOMEM);
        return;
    }
    void* grown = realloc(tokens, size_t(want) * sizeof(DiffToken));
    if (!grown)
    {
        FileSys::SysError(e, "malloc", "out of memory", ENOMEM);
        return;
    }
    tokens = static_cast<DiffToken*>(grown);
    if (growths == 0) tokens[0].offset = tokens[1].offset = 0;
    capacity = int(want);
    ++growths;
}

void DiffSequence::AddToken(uint32_t hash, Error* e)
{
    if (count + 1 >= capacity)
    {
        Grow(e);
        if (count + 1 >= capacity) return;
    }
    tokens[count].hash = hash;
    tokens[count + 1].offset = file->Tell();
    ++count;
}

int DiffSequence::WriteTokens(FILE* out, int n, int lineMode)
{
    char block[1024];
    int lastLf = 1;
    while (int got = ReadUpTo(n, block, sizeof block, lineMode))
    {
        fwrite(block, 1, size_t(got), out);
        lastLf = block[got - 1] == '\n';
    }
    return lastLf;
}

int DiffSequence::ReadUpTo(int n, char* buf, int size, int lineMode)
{
    if (n > count) n = count;
    int64_t available = tokens[n].offset - file->Tell();
    return available > 0 ? file->ReadText(buf, size, available, lineMode) : 0;
}

int DiffSequence::ReadToken(int i, char* buf, int size, int lineMode)
{
    Seek(i);
    int64_t available = Length(i);
    return file->ReadText(buf, size, available, lineMode);
}
