/*
 * Appends name and value bytes to one growing buffer and records where they lie as offsets, so
 * entries stay valid when the buffer moves or the whole object is copied. Put does not look for an
 * existing name and find scans from the oldest entry, so the first of two equal names wins.
 * Removal only lowers the count; the bytes stay in the buffer.
 */
#include "BufferDict.h"

#include <cstdint>
#include <cstring>

namespace
{
bool Same(const char* stored, int storedLength, const StrPtr& name)
{
    // An empty name matches on length alone, so memcmp is not handed a possibly null pointer.
    return storedLength == name.Length() &&
           (!storedLength || !std::memcmp(stored, name.Text(), storedLength));
}

bool Inside(const StrPtr& s, const StrBuf& buf)
{
    auto p = reinterpret_cast<uintptr_t>(s.Text());
    auto base = reinterpret_cast<uintptr_t>(buf.Text());
    return buf.Size() && p >= base && p < base + uintptr_t(buf.Size());
}
} // namespace

BufferDict::BufferDict(const BufferDict& other)
    : StrDict(), count(other.count), storage(other.storage)
{
    std::memcpy(entries, other.entries, sizeof entries);
}

BufferDict& BufferDict::operator=(const BufferDict& other)
{
    if (this != &other)
    {
        count = other.count;
        std::memcpy(entries, other.entries, sizeof entries);
        storage = other.storage;
        // The old view may point into the bytes that the assignment has just replaced.
        found = StrPtr();
    }
    return *this;
}

BufferDict::~BufferDict() = default;

StrPtr* BufferDict::DoFind(const StrPtr& name)
{
    for (int i = 0; i < count; ++i)
    {
        const Entry& e = entries[i];
        if (Same(storage.Text() + e.nameOffset, e.nameLength, name))
        {
            found.Set(storage.Text() + e.valueOffset, e.valueLength);
            return &found;
        }
    }
    return nullptr;
}

void BufferDict::DoPut(const StrPtr& name, const StrPtr& value)
{
    // With 20 entries count drops to 19, entries[19] is rewritten below, and ++count makes it 20
    // again.
    if (count == kMaxEntries) count = kMaxEntries - 1;
    // The pair may be a view into this very storage (a found value put
    // again): a growing append would free it before it is read.
    StrBuf n, v;
    StrPtr nameBytes = name, valueBytes = value;
    if (Inside(name, storage))
    {
        n.Set(name);
        nameBytes = n;
    }
    if (Inside(value, storage))
    {
        v.Set(value);
        valueBytes = v;
    }
    Entry& e = entries[count];
    // Each offset is taken before its append: "ab" = "xyz" put into an empty buffer gives name
    // offset 0 and, past the 0 byte, value offset 3.
    e.nameOffset = storage.Length();
    e.nameLength = nameBytes.Length();
    storage.Append(nameBytes.Text() ? nameBytes.Text() : "", nameBytes.Length());
    storage.Extend(0);
    e.valueOffset = storage.Length();
    e.valueLength = valueBytes.Length();
    storage.Append(valueBytes.Text() ? valueBytes.Text() : "", valueBytes.Length());
    storage.Extend(0);
    ++count;
}

bool BufferDict::DoRemove(const StrPtr& name)
{
    if (!count) return false;
    const Entry& e = entries[count - 1];
    if (!Same(storage.Text() + e.nameOffset, e.nameLength, name)) return false;
    --count;
    return true;
}

int BufferDict::DoEntryAt(int i, StrPtr& name, StrPtr& value)
{
    if (i < 0 || i >= count) return 0;
    const Entry& e = entries[i];
    name.Set(storage.Text() + e.nameOffset, e.nameLength);
    value.Set(storage.Text() + e.valueOffset, e.valueLength);
    return 1;
}

void BufferDict::DoClear()
{
    count = 0;
    storage.Clear();
}
