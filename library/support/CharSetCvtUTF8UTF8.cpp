/*
 * Settles the byte-order mark once at the start of the text, then copies as many bytes as both
 * ranges allow. With a validator, that run is scanned first and the copy is cut back to its
 * well-formed part. Convert returns 0 in every case, so callers must go by the moved cursors and
 * lastError.
 */
#include "CharSetCvtUTF8UTF8.h"

#include <cstring>

CharSetCvtUTF8UTF8::CharSetCvtUTF8UTF8(int direction, int flags)
    : direction(direction), flags(flags)
{
    // Reverse passes Checked on unchanged, so reversing a writer that carries it gives a checking
    // reader.
    if (direction == -1 && (flags & Checked)) validator = std::make_unique<CharSetUTF8Valid>();
}

CharSetCvt* CharSetCvtUTF8UTF8::Duplicate() const
{
    return new CharSetCvtUTF8UTF8(direction, flags);
}

CharSetCvt* CharSetCvtUTF8UTF8::Reverse() const
{
    return new CharSetCvtUTF8UTF8(-direction, flags);
}

int CharSetCvtUTF8UTF8::Convert(const char*& source, const char* sourceEnd, char*& target,
                                char* targetEnd)
{
    if (atStart)
    {
        const char* s = source;
        if (s < sourceEnd && static_cast<unsigned char>(*s) == 0xEF)
        {
            // 0xEF also leads ordinary characters, so three bytes are needed to decide; nothing is
            // consumed and atStart stays set for the retry.
            if (sourceEnd - s < 3)
            {
                lastError = Partial;
                return 0;
            }
            if (!std::memcmp(s, "\xEF\xBB\xBF", 3)) s += 3;
        }
        if ((flags & Bom) && direction == 1)
        {
            if (targetEnd - target < 3)
            {
                lastError = Partial;
                return 0;
            }
            std::memcpy(target, "\xEF\xBB\xBF", 3);
            target += 3;
        }
        // Committed only once the target has room for its mark, so a retry after Partial sees the
        // source's mark again.
        source = s;
        atStart = 0;
    }
    long n = sourceEnd - source;
    if (targetEnd - target < n) n = targetEnd - target;
    if (n <= 0) return 0;
    if (validator)
    {
        const char* stop = nullptr;
        int r = validator->Check(source, static_cast<int>(n), &stop);
        if (r != CharSetValid::Valid)
        {
            lastError = r == CharSetValid::Invalid ? BadChar : Partial;
            // The cut character stays in the source and is offered again from its lead byte, which
            // a still pending sequence would reject.
            validator->Reset();
            // For "ab" followed by a lone 0xC3, stop is source + 2: "ab" is copied and 0xC3
            // remains.
            n = stop - source;
        }
        for (const char* p = source; (p = static_cast<const char*>(std::memchr(
                                          p, '\n', static_cast<size_t>(source + n - p))));
             ++p)
            ++line;
    }
    std::memcpy(target, source, static_cast<size_t>(n));
    source += n;
    target += n;
    return 0;
}
