/*
 * Formats one or two numbers, puts as much of the name as fits in front of them, and points the
 * base string at the object's own buffer.
 */
#include "IndexedName.h"

#include <cstring>

void IndexedName::Set(const StrPtr& name, int index)
{
    Build(name, &index, 1);
}

void IndexedName::SetPair(const StrPtr& name, int index, int second)
{
    int both[2] = {index, second};
    Build(name, both, 2);
}

void IndexedName::Build(const StrPtr& name, const int* indices, int count)
{
    // The digits are made first so that the name can be cut to what is
    // left of the buffer.
    char digits[2 * 12 + 1];
    int digitLength = 0;
    for (int i = 0; i < count; ++i)
    {
        char number[12];
        // "-2147483648" and its terminator fill the 12 bytes exactly.
        const char* d = StrPtr::FormatInt64(indices[i], number + sizeof(number));
        if (i > 0) digits[digitLength++] = ',';
        size_t n = strlen(d);
        memcpy(digits + digitLength, d, n);
        digitLength += int(n);
    }

    int nameLength = name.Length();
    // One byte stays for the terminator: before the digits "12" the name gets at most 61 bytes.
    if (nameLength > kSize - 1 - digitLength) nameLength = kSize - 1 - digitLength;
    // memmove, since name may be this object's own text.
    memmove(text, name.Text(), size_t(nameLength));
    memcpy(text + nameLength, digits, size_t(digitLength));
    text[nameLength + digitLength] = 0;
    StrPtr::Set(text, nameLength + digitLength);
}
