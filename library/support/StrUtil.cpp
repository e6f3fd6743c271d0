/*
 * Does the library's shared text work on borrowed views (StrPtr) and growing buffers (StrBuf):
 * message formatting, escaping, splitting, shortening, and packing values into bytes. Formatting
 * rests on one tokenizer, NextToken: ExpandMessage uses it to settle conditions and hands the
 * chosen ranges to Emit, which tokenizes them again and writes them. The unpackers move the front
 * of the caller's view forward, so values must be read in the order they were packed. No state is
 * kept between calls, but character counts and case folding depend on the global character set and
 * caseMode.
 */
#include "StrUtil.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "CharSetApi.h"
#include "CharSetValid.h"
#include "CharStep.h"
#include "DebugTrace.h"
#include "GlobalCharSet.h"
#include "StrDict.h"

namespace
{
// One piece of a message format.
enum class Tok
{
    Text,    // plain bytes up to the next '%'
    Percent, // "%%"
    Literal, // %'...'%: begin/end frame the inner text
    Name,    // %name%: begin/end frame the name
    Open,    // a '%' or literal without its close: the rest of the range
};

// Pointers into the format, valid as long as its bytes are. at to next is the source text and
// begin to end the part to print: for %'ab'% begin is at offset 2, end at 4 and next at 6.
struct Token
{
    Tok kind;
    const char* at;    // first byte of the token
    const char* begin; // its payload
    const char* end;
    const char* next; // first byte after it
};

// Needs p < end, since it reads *p first. next is beyond p for every kind, which is what makes the
// callers' loops end. "a%%b%x%" comes out as Text a, Percent, Text b, Name x.
Token NextToken(const char* p, const char* end)
{
    if (*p != '%')
    {
        auto q = static_cast<const char*>(std::memchr(p, '%', end - p));
        if (!q) q = end;
        return {Tok::Text, p, p, q, q};
    }
    // Tested before the search for a name, which would take "%%" for a placeholder with an empty
    // name. The payload is the first '%' alone, so printing it gives one.
    if (p + 1 < end && p[1] == '%') return {Tok::Percent, p, p, p + 1, p + 2};
    if (p + 1 < end && p[1] == '\'')
    {
        // Starting right after the opening quote lets %''% be an empty literal. A quote without a
        // '%' behind it belongs to the text.
        for (const char* s = p + 2; s + 1 < end; ++s)
            if (s[0] == '\'' && s[1] == '%') return {Tok::Literal, p, p + 2, s, s + 2};
        return {Tok::Open, p, p, end, end};
    }
    auto q = static_cast<const char*>(std::memchr(p + 1, '%', end - p - 1));
    if (!q) return {Tok::Open, p, p, end, end};
    return {Tok::Name, p, p + 1, q, q + 1};
}

constexpr int kMaxName = 59;

// The value of a placeholder: empty when absent, or when the name is
// too long to be one.
StrPtr Lookup(const char* name, const char* nameEnd, StrDict* dict)
{
    // In the format the name is followed by '%', so it is copied to give the dictionary a key with
    // a 0 byte after it. A name of 59 bytes fills key[0] to key[58], and the 0 goes into key[59].
    int len = int(nameEnd - name);
    if (!dict || len > kMaxName) return StrPtr("", 0);
    char key[kMaxName + 1];
    std::memcpy(key, name, len);
    key[len] = 0;
    const StrPtr* v = dict->Find(StrPtr(key, len));
    return v ? *v : StrPtr("", 0);
}

void Add(StrBuf& out, const char* p, const char* end)
{
    if (end > p) out.Append(p, int(end - p));
}

void Add(StrBuf& out, const StrPtr& s)
{
    if (s.Length()) out.Append(s.Text(), s.Length());
}

// Expands a range without conditions: the texts inside a condition.
void Emit(const char* p, const char* end, StrDict* dict, StrBuf& out)
{
    // '[', ']' and '|' are plain text here, so conditions do not nest. Values are appended as they
    // are, and a '%' inside one is not expanded again.
    while (p < end)
    {
        Token t = NextToken(p, end);
        switch (t.kind)
        {
        case Tok::Text:
        case Tok::Percent:
        case Tok::Literal:
            Add(out, t.begin, t.end);
            break;
        case Tok::Name:
            Add(out, Lookup(t.begin, t.end, dict));
            break;
        case Tok::Open:
            Add(out, t.at, end);
            return;
        }
        p = t.next;
    }
}
} // namespace

// Text is held back rather than written at once, because only a placeholder after a '[' shows that
// the bracket opens a condition. With "x[ by %u%|none]", u = "bob" gives "x by bob" and an absent
// u gives "xnone".
void StrUtil::ExpandMessage(const StrPtr& fmt, StrDict* dict, StrBuf& out)
{
    const char* p = fmt.Text();
    const char* end = fmt.End();
    if (!p) return;
    const char* start = p;         // first byte not yet written
    const char* bracket = nullptr; // an open '[' since the last placeholder
    while (p < end)
    {
        Token t = NextToken(p, end);
        p = t.next;
        if (t.kind == Tok::Text)
        {
            // The nearest '[' counts, and a ']' before any placeholder cancels it: in "[a] %x%"
            // the brackets are ordinary text, while in "[[%x%]" only the second one opens the
            // condition.
            for (const char* c = t.begin; c < t.end; ++c)
                if (*c == '[')
                    bracket = c;
                else if (*c == ']')
                    bracket = nullptr;
            continue;
        }
        // Both stay in the pending range from start and are written by a later Emit. Brackets
        // inside a literal are not looked at, so they cannot open a condition.
        if (t.kind == Tok::Percent || t.kind == Tok::Literal) continue;
        if (t.kind == Tok::Open)
        {
            // The text before the open '%' still goes through Emit, so its "%%" pairs are reduced;
            // only the part from the open '%' on is copied raw.
            Emit(start, t.at, dict, out);
            Add(out, t.at, end);
            return;
        }

        if (!bracket)
        {
            Emit(start, t.at, dict, out);
            Add(out, Lookup(t.begin, t.end, dict));
            start = p;
            continue;
        }

        // A condition: find its '|' and ']' outside literals.
        const char* bar = nullptr;
        const char* close = nullptr;
        // Stepping by tokens hides a '|' or ']' inside a literal or a name. An unclosed '%' is
        // searched too, so the ']' of "[%a% 5%]" still closes the condition when no further '%'
        // follows.
        for (const char* q = t.next; q < end && !close;)
        {
            Token u = NextToken(q, end);
            if (u.kind == Tok::Text || u.kind == Tok::Open)
            {
                for (const char* c = u.at; c < u.next && !close; ++c)
                {
                    if (*c == ']')
                        close = c;
                    else if (*c == '|' && !bar)
                        bar = c;
                }
            }
            q = u.next;
        }
        if (!close)
        {
            Add(out, start, end);
            return;
        }
        Emit(start, bracket, dict, out);
        StrPtr value = Lookup(t.begin, t.end, dict);
        // Only the first placeholder after the '[' decides. Others in the chosen part are merely
        // filled in, and an empty value counts the same as an absent one.
        if (value.Length())
        {
            Emit(bracket + 1, t.at, dict, out);
            Add(out, value);
            Emit(t.next, bar ? bar : close, dict, out);
        }
        else if (bar)
            Emit(bar + 1, close, dict, out);
        // Scanning resumes after the ']', and bracket is reset so that the next placeholder is not
        // taken for part of the finished condition.
        start = p = close + 1;
        bracket = nullptr;
    }
    // Writes what followed the last placeholder or condition, or the whole format when it had
    // neither.
    Emit(start, end, dict, out);
}

// The result points at the start of out, ahead of anything it held before the call. An n of 0 or
// less adds no digits.
char* StrUtil::ToHex(const void* bytes, int n, StrBuf& out)
{
    auto b = static_cast<const unsigned char*>(bytes);
    char* at = n > 0 ? out.Alloc(2 * n) : nullptr;
    if (at)
    {
        for (int i = 0; i < n; ++i)
        {
            *at++ = StrPtr::HexDigit(b[i] >> 4);
            *at++ = StrPtr::HexDigit(b[i] & 0x0F);
        }
    }
    out.Terminate();
    return out.Text();
}

namespace
{
// Encoding and decoding share this set. '%' must be in it for the round trip: "%40" encodes to
// "%2540", which decodes to "%40" and not to "@".
const char kSpecialChars[] = "@#%*";

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// -1 unless both are hexadecimal digits.
int HexPair(const char* p)
{
    // The second byte is read only when the first is a digit; the caller makes sure both are
    // there. "2A" gives 2 * 16 + 10 = 42, which is '*'.
    int hi = HexValue(p[0]);
    int lo = hi < 0 ? -1 : HexValue(p[1]);
    return lo < 0 ? -1 : hi * 16 + lo;
}

void AddHex(StrBuf& out, unsigned char c)
{
    out.Extend('%');
    out.Extend(StrPtr::HexDigit(c >> 4));
    out.Extend(StrPtr::HexDigit(c & 0x0F));
}

bool InSet(const char* set, char c)
{
    // strchr also finds the terminator of set, so a 0 byte is ruled out first. A null set picks
    // nothing.
    return c && set && std::strchr(set, c);
}

// Printable ASCII; bytes from 0x80 up count as printable here.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// Empties out, then copies text with every byte that hit() picks as %xx.
template <class Pick> void EncodeIf(const StrPtr& text, StrBuf& out, Pick hit)
{
    // Because out is emptied before text is read, text must not be a view of out's own bytes.
    out.Clear();
    for (const char* p = text.Text(); p < text.End(); ++p)
        if (hit(static_cast<unsigned char>(*p)))
            AddHex(out, static_cast<unsigned char>(*p));
        else
            out.Extend(*p);
    out.Terminate();
}

// White space among the bytes below 0x80.
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

uint64_t ReadLittle(const char* p, int n)
{
    // Builds the value from the highest byte down: 01 02 00 00 gives 0x0201 = 513. The unsigned
    // cast keeps bytes from 0x80 up from spreading their sign over the higher bits.
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

void WriteLittle(StrBuf& out, uint64_t v, int n)
{
    char* at = out.Alloc(n);
    if (at)
        for (int i = 0; i < n; ++i, v >>= 8)
            *at++ = char(v & 0xFF);
    out.Terminate();
}

// Takes at most n bytes off the front of in.
StrPtr Take(StrPtr& in, int64_t n)
{
    // The length often comes from the packed data itself. A negative one gives an empty view and
    // one that is too large gives what is left; n stays 64 bits wide until clamped, so a huge
    // length cannot wrap into a small one.
    if (n < 0) n = 0;
    if (n > in.Length()) n = in.Length();
    StrPtr taken(in.Text(), int(n));
    in.Advance(int(n));
    return taken;
}
} // namespace

void StrUtil::FromHex(const StrPtr& hex, StrBuf& out)
{
    // An odd last digit is ignored: "ABC" gives the single byte AB.
    int n = hex.Length() / 2;
    char* at = n > 0 ? out.Alloc(n) : nullptr;
    if (at)
    {
        const char* p = hex.Text();
        for (int i = 0; i < n; ++i, p += 2)
            *at++ = char((HexValue(p[0]) & 0x0F) << 4 | (HexValue(p[1]) & 0x0F));
    }
    out.Terminate();
}

int StrUtil::IsHex32(const StrPtr& text)
{
    if (text.Length() != 32) return 0;
    for (const char* p = text.Text(); p < text.End(); ++p)
        if (!IsHexChar(*p)) return 0;
    return 1;
}

int StrUtil::IsHexChar(char c)
{
    return HexValue(c) >= 0;
}

void StrUtil::EncodeSpecialChars(const StrPtr& text, StrBuf& out)
{
    EncodeChars(text, out, kSpecialChars);
}

void StrUtil::EncodeChars(const StrPtr& text, StrBuf& out, const char* set)
{
    EncodeIf(text, out, [set](unsigned char c) { return InSet(set, char(c)); });
}

void StrUtil::DecodeSpecialChars(const StrPtr& text, StrBuf& out)
{
    out.Clear();
    const char* p = text.Text();
    const char* end = text.End();
    while (p < end)
    {
        if (*p != '%' || end - p < 3)
        {
            out.Extend(*p++);
            continue;
        }
        // The pair is passed over whole so that its second '%' cannot start an escape: "%%40"
        // stays as it is instead of becoming "%@".
        if (p[1] == '%')
        {
            out.Append(p, 2);
            p += 2;
            continue;
        }
        // HexPair's -1 is not in the set, so a malformed escape is copied like one for an ordinary
        // character: "%41" stays "%41".
        int c = HexPair(p + 1);
        if (InSet(kSpecialChars, char(c)) && c > 0)
            out.Extend(char(c));
        else
            out.Append(p, 3);
        p += 3;
    }
    out.Terminate();
}

void StrUtil::DecodeChars(const StrPtr& text, StrBuf& out)
{
    out.Clear();
    const char* p = text.Text();
    const char* end = text.End();
    while (p < end)
    {
        if (*p == '%' && end - p >= 2 && p[1] == '%')
        {
            out.Append(p, 2);
            p += 2;
            continue;
        }
        // The length is checked before HexPair reads two bytes ahead. "%00" decodes to a 0 byte
        // inside out, so the result has to be used by its length.
        int c = *p == '%' && end - p >= 3 ? HexPair(p + 1) : -1;
        if (c >= 0)
        {
            out.Extend(char(c));
            p += 3;
        }
        else
            out.Extend(*p++);
    }
    out.Terminate();
}

void StrUtil::EncodeNonPrintable(const StrPtr& text, StrBuf& out)
{
    EncodeIf(text, out, IsControl);
}

void StrUtil::PrintableCopy(const StrPtr& text, StrBuf& out)
{
    out.Clear();
    for (const char* p = text.Text(); p < text.End(); ++p)
        out.Extend(IsControl(static_cast<unsigned char>(*p)) ? '_' : *p);
    out.Terminate();
}

void StrUtil::LowerAscii(StrPtr& text)
{
    for (char* p = text.Text(); p < text.End(); ++p)
        *p = char(StrPtr::FoldAscii(static_cast<unsigned char>(*p)));
}

void StrUtil::UpperAscii(StrPtr& text)
{
    for (char* p = text.Text(); p < text.End(); ++p)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
}

void StrUtil::UpperFirst(StrPtr& text)
{
    if (text.Length() > 0 && text.Text()[0] >= 'a' && text.Text()[0] <= 'z')
        text.Text()[0] = char(text.Text()[0] - 'a' + 'A');
}

void StrUtil::ReplaceChar(char* text, char from, char to)
{
    // A null text is accepted. The loop steps past a byte before testing the next, so to may be 0:
    // "a/b/c" with '/' replaced by 0 becomes three strings in a row.
    for (char* p = text; p && *p; ++p)
        if (*p == from) *p = to;
}

void StrUtil::ReplaceAll(StrBuf& out, const StrPtr& text, const StrPtr& pattern,
                         const StrPtr& replacement)
{
    out.Clear();
    const char* p = text.Text();
    const char* end = text.End();
    int n = pattern.Length();
    while (p < end)
    {
        // An empty pattern must match nothing, or p would stop advancing. Replacing "aa" by "b" in
        // "aaa" gives "ba": the search goes on behind the match.
        if (n > 0 && end - p >= n && std::memcmp(p, pattern.Text(), size_t(n)) == 0)
        {
            Add(out, replacement);
            p += n;
        }
        else
            out.Extend(*p++);
    }
    out.Terminate();
}

// Walks the format as the message formatter does, so that a literal is
// only what the formatter would take for one.
void StrUtil::StripLiterals(const StrPtr& format, StrBuf& out)
{
    const char* p = format.Text();
    const char* end = format.End();
    while (p < end)
    {
        Token t = NextToken(p, end);
        // Everything but a literal keeps its marks: "%%" stays two bytes and %name% stays whole,
        // while %'50%'% becomes "50%".
        if (t.kind == Tok::Literal)
            Add(out, t.begin, t.end);
        else
            Add(out, t.at, t.next);
        p = t.next;
    }
    out.Terminate();
}

void StrUtil::ReducePercentDigits(const StrPtr& text, StrBuf& out)
{
    out.Clear();
    const char* p = text.Text();
    const char* end = text.End();
    while (p < end)
    {
        // Skips the first '%' and lets the next line copy the second: "%%1" becomes "%1", and
        // "%%%1" becomes "%%1".
        if (end - p >= 3 && p[0] == '%' && p[1] == '%' && IsDigit(p[2])) ++p;
        out.Extend(*p++);
    }
    out.Terminate();
}

void StrUtil::EscapePercents(StrBuf& out, int start)
{
    if (start < 0) start = 0;
    if (start >= out.Length()) return;
    // The tail is copied out first, since doubling in place would overwrite bytes that are still
    // to be read.
    StrBuf tail;
    tail.Append(out.Text() + start, out.Length() - start);
    out.SetLength(start);
    for (const char* p = tail.Text(); p < tail.End(); ++p)
    {
        if (*p == '%') out.Extend('%');
        out.Extend(*p);
    }
    out.Terminate();
}

int StrUtil::SameLetter(char a, char b)
{
    // A difference of 0x20 alone does not prove a letter, as '@' and '`' differ by it too;
    // CharEqual makes the final decision.
    if (a == b) return 1;
    return (a ^ b) == 0x20 &&
           StrPtr::CharEqual(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
}

void StrUtil::ExpandVars(StrBuf& out, const StrPtr& text, StrDict* dict, StrDict* missing)
{
    const char* p = text.Text();
    const char* end = text.End();
    while (p < end)
    {
        const char* pct = static_cast<const char*>(std::memchr(p, '%', size_t(end - p)));
        if (!pct)
        {
            Add(out, p, end);
            break;
        }
        Add(out, p, pct);
        const char* close =
            static_cast<const char*>(std::memchr(pct + 1, '%', size_t(end - pct - 1)));
        if (!close)
        {
            Add(out, pct + 1, end); // an unclosed '%' is dropped
            break;
        }
        StrPtr name(pct + 1, int(close - pct - 1));
        // "%%" has an empty name and yields its '%' without a lookup.
        if (!name.Length())
            out.Extend('%');
        else if (StrPtr* value = dict ? dict->Find(name) : nullptr)
            Add(out, *value);
        else
        {
            Add(out, pct, close + 1);
            // Find comes first because a dictionary may append without checking, as StrPtrDict
            // does. The name is a view into text, so with such a dictionary text must outlive
            // missing.
            if (missing && !missing->Find(name)) missing->Put(name, StrPtr("", 0));
        }
        p = close + 1;
    }
    out.Terminate();
}

int StrUtil::SplitWords(const StrPtr& text, StrBuf& out, char** words, int max)
{
    // Words never take more room than the text plus one terminator, so
    // the buffer is sized once and the word pointers stay valid.
    out.Clear();
    int len = text.Length() > 0 ? text.Length() : 0;
    char* base = out.Alloc(len + 1);
    if (!base) return 0;
    char* w = base;
    const char* p = text.Text();
    const char* end = p + len;
    int n = 0;
    while (n < max)
    {
        while (p < end && IsSpace(*p))
            ++p;
        if (p >= end) break;
        words[n++] = w;
        bool quoted = false;
        // Quotes may open and close within a word: a" "b is the one word "a b". An unclosed quote
        // runs to the end of the text.
        while (p < end && (quoted || !IsSpace(*p)))
        {
            if (*p != '"')
                *w++ = *p++;
            else if (p + 1 < end && p[1] == '"')
            {
                *w++ = '"';
                p += 2;
            }
            else
            {
                quoted = !quoted;
                ++p;
            }
        }
        *w++ = 0;
    }
    // The length covers the 0 byte after each word. For "a b" that is 4, exactly the len + 1 bytes
    // reserved.
    out.SetLength(int(w - base));
    return n;
}

int StrUtil::SplitLines(StrPtr& text, char** lines, int max)
{
    char* p = text.Text();
    char* end = text.End();
    int n = 0;
    while (p < end && n < max)
    {
        lines[n++] = p;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        // A last line without a line end gets no 0 byte here, so it ends at whatever terminates
        // the text itself; the caller has to provide that.
        if (p == end) break;
        // Must be worked out before the 0 byte replaces the CR. Taking CR LF as one end avoids an
        // extra empty line, while "a\n\nb" still gives three lines.
        bool crlf = *p == '\r' && p + 1 < end && p[1] == '\n';
        *p = 0;
        p += crlf ? 2 : 1;
    }
    return n;
}

void StrUtil::IndentLines(StrBuf& out, const StrPtr& text)
{
    const char* p = text.Text();
    const char* end = text.End();
    while (p < end)
    {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = nl ? nl : end;
        out.Extend('\t');
        Add(out, p, lineEnd);
        out.Extend('\n');
        // Text that ends in a newline adds no extra line: "a\nb" and "a\nb\n" both give
        // "\ta\n\tb\n", and empty text adds nothing.
        p = nl ? nl + 1 : end;
    }
    out.Terminate();
}

void StrUtil::StripLineEnd(StrBuf& buf)
{
    int n = buf.Length();
    // The order matters: "x\r\n" loses both bytes, but "x\n\r" loses only the CR.
    if (n > 0 && buf.Text()[n - 1] == '\n') --n;
    if (n > 0 && buf.Text()[n - 1] == '\r') --n;
    if (n != buf.Length()) buf.SetLength(n);
}

void StrUtil::LfToCrLf(const StrPtr& text, StrBuf& out)
{
    out.Clear();
    for (const char* p = text.Text(); p < text.End(); ++p)
    {
        if (*p == '\n') out.Extend('\r');
        out.Extend(*p);
    }
    out.Terminate();
}

void StrUtil::HostOfUncPath(const StrPtr& text, StrBuf& out)
{
    // Text that does not start with two forward slashes leaves out untouched; "//srv/share"
    // appends "srv".
    if (text.Length() < 2 || text.Text()[0] != '/' || text.Text()[1] != '/') return;
    const char* host = text.Text() + 2;
    const char* slash = static_cast<const char*>(std::memchr(host, '/', size_t(text.End() - host)));
    Add(out, host, slash ? slash : text.End());
    out.Terminate();
}

void StrUtil::DumpPrintable(const StrPtr& bytes)
{
    StrBuf line;
    for (const char* p = bytes.Text(); p < bytes.End(); ++p)
    {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7F)
            line.Extend(char(c));
        else
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02x>", c);
            line.Append(hex);
        }
    }
    line.Append("\n");
    // The text goes through "%s" because the dumped bytes may contain '%'. A 0 byte was written as
    // "<00>", so it cannot cut the line short.
    DebugTrace::Printf("%s", line.Text());
}

int StrUtil::CharCount(const StrPtr& text)
{
    int charSet = GlobalCharSet::Get();
    if (!charSet || text.Length() <= 0) return text.Length() > 0 ? text.Length() : 0;
    std::unique_ptr<CharStep> step(CharStep::Create(text.Text(), charSet));
    return step->CountTo(text.End());
}

void StrUtil::TruncateChars(const StrPtr& text, StrBuf& out, int n)
{
    int length = text.Length() > 0 ? text.Length() : 0;
    int charSet = GlobalCharSet::Get();
    int keep = n < 0 ? 0 : n;
    if (charSet && length)
    {
        std::unique_ptr<CharStep> step(CharStep::Create(text.Text(), charSet));
        // From here keep counts bytes instead of characters: one two-byte UTF-8 character turns 1
        // into 2.
        keep = int(step->Skip(keep) - text.Text());
    }
    out.Set(text.Text() ? text.Text() : "", keep < length ? keep : length);
}

int StrUtil::ValidUtf8Length(const StrPtr& text)
{
    if (GlobalCharSet::Get() != CharSetApi::Utf8 || text.Length() <= 0)
        return text.Length() > 0 ? text.Length() : 0;
    CharSetUTF8Valid valid;
    const char* stop = nullptr;
    // stop is used only when the check fails, and then marks the end of the valid part.
    if (valid.Check(text.Text(), text.Length(), &stop) == CharSetValid::Valid) return text.Length();
    return int(stop - text.Text());
}

void StrUtil::CommonDirPrefix(StrBuf& prefix, int& started, const StrPtr& path)
{
    const char* p = path.Text();
    if (!started)
    {
        started = 1;
        // The first path sets the prefix: "//a/b/c.txt" gives "//a/b/". Without any '/' the prefix
        // is empty and stays so, since later calls only shorten it.
        int cut = path.Length();
        while (cut > 0 && p[cut - 1] != '/')
            --cut;
        prefix.Set(p ? p : "", cut);
        return;
    }
    int n = prefix.Length() < path.Length() ? prefix.Length() : path.Length();
    const char* q = prefix.Text();
    bool fold = caseMode.load(std::memory_order_relaxed) == 1;
    int i = 0;
    while (i < n &&
           (q[i] == p[i] || (fold && StrPtr::FoldAscii(static_cast<unsigned char>(q[i])) ==
                                         StrPtr::FoldAscii(static_cast<unsigned char>(p[i])))))
        ++i;
    if (i == prefix.Length()) return;
    // Falls back to a whole directory: "//a/bc/" and "//a/bd/x" agree up to "//a/b", which is cut
    // to "//a/".
    while (i > 0 && q[i - 1] != '/')
        --i;
    prefix.SetLength(i);
}

void StrUtil::JoinElided(StrBuf& out, int count, const StrPtr* items, int width, char separator,
                         const char* encodeSet)
{
    if (count <= 0) return;
    // With more than four items the share stays a quarter of the width, as not all of them are
    // expected to fit: width 40 gives 13 each for three items and 10 each for ten.
    int share = width / (count < 4 ? count : 4);
    auto piece = [&](int i, StrBuf& s)
    {
        if (encodeSet)
        {
            StrBuf escaped;
            EncodeChars(items[i], escaped, encodeSet);
            EncodeNonPrintable(escaped, s);
        }
        else
            s.Set(items[i]);
        if (s.Length() <= share) return;
        // No room for the dots and a byte of the item, so it is simply cut.
        if (share <= 3)
        {
            s.SetLength(share > 0 ? share : 0);
            return;
        }
        // A share of 10 gives head 4 and tail 3, which with the three dots makes 10 again.
        int head = (share - 2) / 2; // share = head + "..." + tail
        int tail = share - 3 - head;
        // s is overwritten next, while the tail still has to come from the full text.
        StrBuf whole(s);
        s.Set(whole.Text(), head);
        s << "...";
        s.Append(whole.End() - tail, tail);
    };

    StrBuf last;
    // The last item is prepared first because it is shown in any case, and its length is reserved
    // in each test below.
    piece(count - 1, last);
    int start = out.Length();
    for (int i = 0; i < count - 1; ++i)
    {
        StrBuf s;
        piece(i, s);
        int used = out.Length() - start;
        // Counts the item, its separators and the last item. Four items of 4 bytes need 19, so at
        // width 18 the third is left out: "aaaa,bbbb,(1),dddd". The note itself is not counted, so
        // the result can run past width.
        if (used + (i ? 1 : 0) + s.Length() + 1 + last.Length() > width)
        {
            if (i) out.Extend(separator);
            out << "(" << (count - 1 - i) << ")";
            break;
        }
        if (i) out.Extend(separator);
        out << s;
    }
    if (count > 1) out.Extend(separator);
    out << last;
}

void StrUtil::PackInt(StrBuf& out, int v)
{
    WriteLittle(out, uint32_t(v), 4);
}

int StrUtil::UnpackInt(StrPtr& in)
{
    if (in.Length() < 4) return 0;
    // Going through uint32_t restores negative values: FE FF FF FF gives -2.
    int v = int(uint32_t(ReadLittle(in.Text(), 4)));
    in.Advance(4);
    return v;
}

void StrUtil::PackInt64(StrBuf& out, int64_t v)
{
    WriteLittle(out, uint64_t(v), 8);
}

int64_t StrUtil::UnpackInt64(StrPtr& in)
{
    if (in.Length() < 8) return 0;
    int64_t v = int64_t(ReadLittle(in.Text(), 8));
    in.Advance(8);
    return v;
}

void StrUtil::PackDecimal(StrBuf& out, int64_t v)
{
    out << static_cast<long long>(v);
    // This 0 byte counts in out's length; UnpackDecimal needs it to find the end of the number.
    out.Append("", 1);
}

int64_t StrUtil::UnpackDecimal(StrPtr& in)
{
    const char* p = in.Text();
    const char* end = in.End();
    const char* nul = p ? static_cast<const char*>(std::memchr(p, 0, size_t(end - p))) : nullptr;
    const char* stop = nul ? nul : end;
    bool negative = p < stop && *p == '-';
    if (negative) ++p;
    uint64_t v = 0; // wraps like the library's other parsers, never traps
    for (; p < stop && IsDigit(*p); ++p)
        v = v * 10 + uint64_t(*p - '0');
    // Moves past the 0 byte even when the digits stopped earlier: "12x" and its 0 byte give 12 and
    // are consumed whole, so the next value starts in the right place.
    in.Advance(int((nul ? nul + 1 : end) - in.Text()));
    // Negating while unsigned is defined for every v, including the magnitude of the smallest
    // int64_t.
    return negative ? int64_t(0 - v) : int64_t(v);
}

void StrUtil::PackString(StrBuf& out, const StrPtr& s)
{
    PackInt(out, s.Length());
    PackRaw(out, s);
}

void StrUtil::UnpackString(StrPtr& in, StrPtr& view)
{
    int n = UnpackInt(in);
    // The view points into in's bytes, so it is good only as long as they are. With fewer than 4
    // bytes left it is empty and in does not move.
    view = Take(in, n);
}

void StrUtil::UnpackString(StrPtr& in, StrBuf& copy)
{
    StrPtr view;
    UnpackString(in, view);
    copy.Set(view.Text() ? view.Text() : "", view.Length());
}

void StrUtil::PackDecimalString(StrBuf& out, const StrPtr& s)
{
    PackDecimal(out, s.Length());
    PackRaw(out, s);
}

void StrUtil::UnpackDecimalString(StrPtr& in, StrPtr& view)
{
    // Take receives in by reference and reads it after UnpackDecimal has moved it past the length,
    // so the view starts at the first data byte.
    view = Take(in, UnpackDecimal(in));
}

void StrUtil::UnpackDecimalString(StrPtr& in, StrBuf& copy)
{
    StrPtr view;
    UnpackDecimalString(in, view);
    copy.Set(view.Text() ? view.Text() : "", view.Length());
}

void StrUtil::PackBytes(StrBuf& out, const char* bytes, int n)
{
    if (!bytes || n <= 0) return;
    const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size_t(n)));
    // The 0 byte is packed too, as it tells the reader where to stop: "ab", a 0 and "cd" with n =
    // 5 append three bytes. Without a 0 the reader must pass the same n.
    out.Append(bytes, nul ? int(nul - bytes) + 1 : n);
}

int StrUtil::UnpackBytes(StrPtr& in, char* dest, int n)
{
    // dest needs room for n bytes. It gets no terminator of its own when there is no 0 byte among
    // those copied.
    int m = n < in.Length() ? n : in.Length();
    if (m <= 0) return 0;
    const char* nul = static_cast<const char*>(std::memchr(in.Text(), 0, size_t(m)));
    if (nul) m = int(nul - in.Text()) + 1;
    std::memcpy(dest, in.Text(), size_t(m));
    in.Advance(m);
    return m;
}

void StrUtil::PackRaw(StrBuf& out, const StrPtr& s)
{
    if (s.Length() > 0)
        out.Append(s.Text(), s.Length());
    else
        out.Terminate();
}

int StrUtil::UnpackRaw(StrPtr& in, StrPtr& target)
{
    // target's length is the room on entry and is not changed, so the caller learns from the
    // returned count how much was filled.
    int m = target.Length() < in.Length() ? target.Length() : in.Length();
    if (m <= 0) return 0;
    std::memcpy(target.Text(), in.Text(), size_t(m));
    in.Advance(m);
    return m;
}
