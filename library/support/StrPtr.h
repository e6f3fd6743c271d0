// StrPtr: a borrowed view of bytes. Every interface of the library
// passes text this way; the bytes belong to somebody else.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

// How names compare everywhere in the library: 0 case-sensitive,
// 1 ASCII letters folded (the start value), 2 folded with a
// case-sensitive tie-break. Set by the connection from the server's
// answer and read by many threads, hence atomic.
extern std::atomic<int> caseMode;

class StrPtr
{
public:
    StrPtr() = default;
    StrPtr(const char* text) : buffer(const_cast<char*>(text)), length(int(std::strlen(text))) {}
    StrPtr(const char* text, int length) : buffer(const_cast<char*>(text)), length(length) {}

    char* Text() const { return buffer; }
    char* Value() const { return buffer; }
    int Length() const { return length; }
    char* End() const { return buffer + length; }

    void Set(const char* text, int len)
    {
        buffer = const_cast<char*>(text);
        length = len;
    }
    void Set(const StrPtr& s) { Set(s.buffer, s.length); }

    // Exact byte equality, terminator included: 1 or 0.
    int operator==(const char* s) const;
    int operator!=(const char* s) const { return !(*this == s); }
    int operator==(const StrPtr& s) const;
    int operator!=(const StrPtr& s) const { return !(*this == s); }

    int HasSuffix(const char* bytes, int n) const;
    // 0 when text begins with this string's bytes, else the sign of the
    // first difference.
    int StartsOf(const char* text) const;
    void FillChar(char c, int n);
    void Advance(int n)
    {
        buffer += n;
        length -= n;
    }

    // Compares this string's Length() bytes with other under caseMode.
    int CompareN(const StrPtr& other) const;
    int IsInteger() const;
    int64_t Atoi64() const { return ParseInt64(buffer); }
    int Atoi() const { return static_cast<int>(ParseInt64(buffer)); }

    static int64_t ParseInt64(const char* p);
    // Backwards formatters: write a terminator at end[-1], the digits
    // before it, and return where the text starts.
    static char* FormatInt64(int64_t value, char* end);
    static char* FormatHex(uint32_t value, char* end);
    static char* FormatSize(uint64_t value, char* end, int base);
    static char HexDigit(int v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10); }

    static int CaseCompare(const char* a, const char* b);
    static int CompareFolded(const char* a, const char* b);
    static int CompareNoCase(const char* a, const char* b);
    static int CharCompare(unsigned char a, unsigned char b);
    static int CharEqual(unsigned char a, unsigned char b);
    static int NaturalCompare(const char* a, const char* b);

    static unsigned char FoldAscii(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    }

protected:
    char* buffer = nullptr;
    int length = 0;
};
