/*
 * Builds the dictionary's convenience calls on a few virtual operations: the find, put and replace
 * forms shape names and values as views and hand them to DoFind, DoPut or DoRemove. The defaults
 * for put, remove, entry access and clear do nothing, so a kind of dictionary overrides what it
 * supports; DoFind must be supplied. CopyFrom and Save walk the entries by index until DoEntryAt
 * returns 0, and Load puts name=value lines one by one.
 */
#include "StrDict.h"

#include <cstring>

#include "Error.h"
#include "IndexedName.h"
#include "MsgSupp.h"

StrDict::~StrDict() = default;

void StrDict::DoPut(const StrPtr&, const StrPtr&) {}

bool StrDict::DoRemove(const StrPtr&)
{
    return false;
}

int StrDict::DoEntryAt(int, StrPtr&, StrPtr&)
{
    return 0;
}

void StrDict::DoClear() {}

void StrDict::ReportMissing(const StrPtr& name, Error* e)
{
    if (e) e->AddId(MsgSupp::NoParm) << name;
}

StrPtr* StrDict::FindAt(const char* name, int index)
{
    IndexedName key(StrPtr(name), index);
    return DoFind(key);
}

StrPtr* StrDict::FindAt2(const char* name, int a, int b)
{
    IndexedName key;
    key.SetPair(StrPtr(name), a, b);
    return DoFind(key);
}

StrPtr* StrDict::Need(const char* name, Error* e)
{
    StrPtr n(name);
    StrPtr* v = DoFind(n);
    if (!v) ReportMissing(n, e);
    return v;
}

void StrDict::Put(const char* name, const char* value)
{
    if (value) DoPut(StrPtr(name), StrPtr(value));
}

void StrDict::Put(const char* name, const StrPtr* value)
{
    if (value) DoPut(StrPtr(name), *value);
}

void StrDict::PutInt(const char* name, int value)
{
    char digits[24];
    char* text = StrPtr::FormatInt64(value, digits + sizeof digits);
    // The text ends one byte before the array does: 42 starts at offset 21, so its length is 24 -
    // 1 - 21 = 2.
    DoPut(StrPtr(name), StrPtr(text, int(digits + sizeof digits - 1 - text)));
}

void StrDict::PutAt(const char* name, int index, const StrPtr& value)
{
    PutAt(StrPtr(name), index, value);
}

void StrDict::PutAt(const StrPtr& name, int index, const StrPtr& value)
{
    IndexedName key(name, index);
    DoPut(key, value);
}

void StrDict::PutAt2(const char* name, int a, int b, const StrPtr& value)
{
    IndexedName key;
    key.SetPair(StrPtr(name), a, b);
    DoPut(key, value);
}

void StrDict::PutArgs(int count, const char* const* texts)
{
    StrPtr positional("", 0);
    // A null text is skipped and leaves no gap: the next text takes its position.
    for (int i = 0; i < count; ++i)
        if (texts[i]) DoPut(positional, StrPtr(texts[i]));
}

void StrDict::PutLine(const StrPtr& text)
{
    const char* p = text.Text();
    // memchr must not get a null pointer, so null text takes the branch without '='.
    const char* eq = p ? static_cast<const char*>(std::memchr(p, '=', text.Length())) : nullptr;
    if (!eq)
    {
        DoPut(text, StrPtr("", 0));
        return;
    }
    DoPut(StrPtr(p, int(eq - p)), StrPtr(eq + 1, int(text.End() - eq - 1)));
}

void StrDict::Replace(const char* name, const StrPtr* value)
{
    if (!value) return;
    StrPtr n(name);
    // Every earlier entry goes, or a later find would still see one.
    while (DoRemove(n))
    {
    }
    // A plain put: the new entry need not keep the old one's place in the order.
    DoPut(n, *value);
}

void StrDict::CopyFrom(StrDict& other)
{
    // Clearing first would lose the very entries to be copied.
    if (&other == this) return;
    DoClear();
    StrPtr n, v;
    for (int i = 0; other.DoEntryAt(i, n, v); ++i)
        DoPut(n, v);
}

void StrDict::Load(FILE* f)
{
    // Lines longer than the buffer arrive in pieces, each taken as a line.
    char line[4096];
    while (std::fgets(line, sizeof line, f))
    {
        int len = int(std::strlen(line));
        // A '\r' is dropped only in front of a '\n'; anywhere else it stays part of the line.
        if (len && line[len - 1] == '\n')
        {
            --len;
            if (len && line[len - 1] == '\r') --len;
        }
        if (line[0] == '#') continue;
        const char* eq = static_cast<const char*>(std::memchr(line, '=', len));
        if (!eq) continue;
        // Only the first '=' splits: a=b=c gives the name a and the value b=c.
        DoPut(StrPtr(line, int(eq - line)), StrPtr(eq + 1, int(line + len - eq - 1)));
    }
}

void StrDict::Save(FILE* f)
{
    StrPtr n, v;
    for (int i = 0; DoEntryAt(i, n, v); ++i)
    {
        // An empty name or value may have null text, so fwrite is skipped for it.
        if (n.Length()) std::fwrite(n.Text(), 1, n.Length(), f);
        std::fputc('=', f);
        if (v.Length()) std::fwrite(v.Text(), 1, v.Length(), f);
        std::fputc('\n', f);
    }
}
