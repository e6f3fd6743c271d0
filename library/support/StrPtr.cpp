/*
 * Compares, parses and formats text that a StrPtr views but does not own. The members mostly stay
 * within the view's length, while the static text comparisons and ParseInt64 run to a zero byte
 * and need terminated text. CaseCompare, CompareN and the two single-character functions follow
 * the shared caseMode; CompareFolded and NaturalCompare fold ASCII letters whatever it says. The
 * formatters write backwards into the caller's buffer and allocate nothing.
 */
#include "StrPtr.h"

#include <cstring>

std::atomic<int> caseMode{1};

namespace
{
using uchar = unsigned char;

int Mode()
{
    // Relaxed order is enough: only the number itself is read, and no other data depends on it.
    return caseMode.load(std::memory_order_relaxed);
}

// Only 7-bit bytes count as white space: a lead byte of a multi-byte
// character is never skipped.
bool IsSpace(uchar c)
{
    return c < 0x80 && (c == ' ' || (c >= '\t' && c <= '\r'));
}
bool IsDigit(uchar c)
{
    return c >= '0' && c <= '9';
}
int Sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

int StrPtr::operator==(const char* s) const
{
    // The zero test stops at the end of s, so a view with a zero byte inside equals no C string.
    for (int i = 0; i < length; ++i)
        if (s[i] != buffer[i] || s[i] == 0) return 0;
    return s[length] == 0;
}

int StrPtr::operator==(const StrPtr& s) const
{
    return length == s.length && std::memcmp(buffer, s.buffer, length) == 0;
}

int StrPtr::HasSuffix(const char* bytes, int n) const
{
    // The length test comes first, or the start of the suffix would lie before the buffer.
    return n >= 0 && length >= n && std::memcmp(buffer + length - n, bytes, n) == 0;
}

int StrPtr::StartsOf(const char* text) const
{
    for (int i = 0; i < length; ++i)
    {
        if (buffer[i] != text[i]) return Sign(uchar(buffer[i]) - uchar(text[i]));
    }
    return 0;
}

void StrPtr::FillChar(char c, int n)
{
    if (n > 0) std::memset(buffer, c, n < length ? n : length);
}

int StrPtr::CompareN(const StrPtr& other) const
{
    // Read once, so that a change by another thread cannot mix two rules in one comparison.
    const int mode = Mode();
    for (int i = 0; i < length; ++i)
    {
        uchar a = uchar(buffer[i]);
        // Past its end, other counts as zero bytes. A longer other still matches: "ab" against
        // "abc" gives 0.
        uchar b = i < other.length ? uchar(other.buffer[i]) : 0;
        if (mode == 0)
        {
            if (a != b) return a - b;
        }
        else
        {
            uchar fa = FoldAscii(a), fb = FoldAscii(b);
            if (fa != fb) return fa - fb;
        }
        // The loop ignores case differences in mode 2; CaseCompare rescans both texts to add the
        // tie-break. A span without a zero byte gets no tie-break.
        if (a == 0) // both texts end inside the span
            return CaseCompare(buffer, other.buffer);
    }
    return 0;
}

// Accepts leading white space and one sign, then needs at least one digit and nothing after: "
// -12" passes, "12 " and "+" do not.
int StrPtr::IsInteger() const
{
    int i = 0;
    while (i < length && IsSpace(uchar(buffer[i])))
        ++i;
    if (i < length && (buffer[i] == '+' || buffer[i] == '-')) ++i;
    int digits = 0;
    while (i < length && IsDigit(uchar(buffer[i])))
        ++i, ++digits;
    return digits > 0 && i == length;
}

// Stops at the first byte that is not a digit and reports no error: "12ab" gives 12, and text
// without digits gives 0.
int64_t StrPtr::ParseInt64(const char* p)
{
    while (IsSpace(uchar(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t v = 0; // wraps modulo 2^64 on purpose
    while (IsDigit(uchar(*p)))
        v = v * 10 + uint64_t(*p++ - '0');
    return static_cast<int64_t>(negative ? ~v + 1 : v);
}

char* StrPtr::FormatInt64(int64_t value, char* end)
{
    *--end = 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart. That value
    // needs 21 bytes with sign and terminator.
    uint64_t v = value < 0 ? ~uint64_t(value) + 1 : uint64_t(value);
    // The body runs before the test, so 0 still yields one digit.
    do
        *--end = char('0' + v % 10);
    while (v /= 10);
    if (value < 0) *--end = '-';
    return end;
}

char* StrPtr::FormatHex(uint32_t value, char* end)
{
    *--end = 0;
    do
        *--end = HexDigit(value & 0xF);
    while (value >>= 4);
    *--end = 'x';
    *--end = '0';
    return end;
}

char* StrPtr::FormatSize(uint64_t value, char* end, int base)
{
    static const char units[] = "BKMGTP";
    int unit = 0;
    // Each division drops the remainder: 1536 with base 1024 becomes 1K. The last unit takes
    // whatever is left, however large.
    while (value >= uint64_t(base) && unit < 5)
        value /= base, ++unit;
    *--end = 0;
    *--end = units[unit];
    do
        *--end = char('0' + value % 10);
    while (value /= 10);
    return end;
}

int StrPtr::CaseCompare(const char* a, const char* b)
{
    const uchar* p = reinterpret_cast<const uchar*>(a);
    const uchar* q = reinterpret_cast<const uchar*>(b);
    while (*p && *p == *q)
        ++p, ++q;
    // The first exact difference is kept as the tie-break, and the folded scan goes on from there.
    // "File" against "file" gives exact -32 and folded 0, so mode 1 returns 0 and mode 2 returns
    // -32.
    const int exact = *p - *q;
    const int mode = Mode();
    if (mode == 0 || exact == 0) return exact;
    while (*p && FoldAscii(*p) == FoldAscii(*q))
        ++p, ++q;
    const int folded = FoldAscii(*p) - FoldAscii(*q);
    if (folded != 0 || mode == 1) return folded;
    return exact;
}

int StrPtr::CompareFolded(const char* a, const char* b)
{
    const uchar* p = reinterpret_cast<const uchar*>(a);
    const uchar* q = reinterpret_cast<const uchar*>(b);
    while (*p && FoldAscii(*p) == FoldAscii(*q))
        ++p, ++q;
    return FoldAscii(*p) - FoldAscii(*q);
}

int StrPtr::CompareNoCase(const char* a, const char* b)
{
    return CompareFolded(a, b);
}

int StrPtr::CharCompare(uchar a, uchar b)
{
    if (Mode() == 0) return a - b;
    return FoldAscii(a) - FoldAscii(b);
}

int StrPtr::CharEqual(uchar a, uchar b)
{
    // Mode 2 does not fold here, unlike in CharCompare: 'A' and 'a' are then unequal, though
    // CharCompare returns 0 for them.
    if (Mode() == 1) return FoldAscii(a) == FoldAscii(b);
    return a == b;
}

namespace
{
// Runs of digits with no leading zero: the longer run is the bigger
// number; of equal length the first difference decides.
int CompareWhole(const uchar*& a, const uchar*& b)
{
    // The first difference counts only if both runs end together. For 123 against 45 bias becomes
    // -1, but the second run ends first and the result is 1.
    int bias = 0;
    for (;; ++a, ++b)
    {
        bool da = IsDigit(*a), db = IsDigit(*b);
        if (!da && !db) return bias;
        if (!da) return -1;
        if (!db) return 1;
        if (!bias && *a != *b) bias = *a < *b ? -1 : 1;
    }
}

// Runs that start with '0' compare digit by digit, as a fraction would.
int CompareFraction(const uchar*& a, const uchar*& b)
{
    for (;; ++a, ++b)
    {
        bool da = IsDigit(*a), db = IsDigit(*b);
        if (!da && !db) return 0;
        // With equal digits so far, the run that ends first is the smaller: 0 sorts before 00.
        if (!da) return -1;
        if (!db) return 1;
        if (*a != *b) return *a < *b ? -1 : 1;
    }
}
} // namespace

int StrPtr::NaturalCompare(const char* pa, const char* pb)
{
    const uchar* a = reinterpret_cast<const uchar*>(pa);
    const uchar* b = reinterpret_cast<const uchar*>(pb);
    for (;;)
    {
        // White space is skipped before every step, so "a b" and "ab" compare equal.
        while (IsSpace(*a))
            ++a;
        while (IsSpace(*b))
            ++b;
        if (IsDigit(*a) && IsDigit(*b))
        {
            // One leading zero is enough to choose the fraction rule: 05 sorts before 5, and 9
            // before 10 by the whole-number rule.
            bool fractional = *a == '0' || *b == '0';
            int r = fractional ? CompareFraction(a, b) : CompareWhole(a, b);
            if (r) return r;
            // Both helpers move a and b past the equal runs, so the loop resumes behind them.
            continue;
        }
        if (!*a && !*b) return 0;
        uchar fa = FoldAscii(*a), fb = FoldAscii(*b);
        // A text that has ended supplies 0 here, which puts it before any longer one.
        if (fa != fb) return fa < fb ? -1 : 1;
        ++a, ++b;
    }
}
