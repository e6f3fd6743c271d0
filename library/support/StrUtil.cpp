#include "StrUtil.h"

#include <cstring>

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

struct Token
{
    Tok kind;
    const char* at;    // first byte of the token
    const char* begin; // its payload
    const char* end;
    const char* next; // first byte after it
};

Token NextToken(const char* p, const char* end)
{
    if (*p != '%')
    {
        auto q = static_cast<const char*>(std::memchr(p, '%', end - p));
        if (!q)
            q = end;
        return {Tok::Text, p, p, q, q};
    }
    if (p + 1 < end && p[1] == '%')
        return {Tok::Percent, p, p, p + 1, p + 2};
    if (p + 1 < end && p[1] == '\'')
    {
        for (const char* s = p + 2; s + 1 < end; ++s)
            if (s[0] == '\'' && s[1] == '%')
                return {Tok::Literal, p, p + 2, s, s + 2};
        return {Tok::Open, p, p, end, end};
    }
    auto q = static_cast<const char*>(std::memchr(p + 1, '%', end - p - 1));
    if (!q)
        return {Tok::Open, p, p, end, end};
    return {Tok::Name, p, p + 1, q, q + 1};
}

constexpr int kMaxName = 59;

// The value of a placeholder: empty when absent, or when the name is
// too long to be one.
StrPtr Lookup(const char* name, const char* nameEnd, StrDict* dict)
{
    int len = int(nameEnd - name);
    if (!dict || len > kMaxName)
        return StrPtr("", 0);
    char key[kMaxName + 1];
    std::memcpy(key, name, len);
    key[len] = 0;
    const StrPtr* v = dict->Find(StrPtr(key, len));
    return v ? *v : StrPtr("", 0);
}

void Add(StrBuf& out, const char* p, const char* end)
{
    if (end > p)
        out.Append(p, int(end - p));
}

void Add(StrBuf& out, const StrPtr& s)
{
    if (s.Length())
        out.Append(s.Text(), s.Length());
}

// Expands a range without conditions: the texts inside a condition.
void Emit(const char* p, const char* end, StrDict* dict, StrBuf& out)
{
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

void StrUtil::ExpandMessage(const StrPtr& fmt, StrDict* dict, StrBuf& out)
{
    const char* p = fmt.Text();
    const char* end = fmt.End();
    if (!p)
        return;
    const char* start = p;          // first byte not yet written
    const char* bracket = nullptr; // an open '[' since the last placeholder
    while (p < end)
    {
        Token t = NextToken(p, end);
        p = t.next;
        if (t.kind == Tok::Text)
        {
            for (const char* c = t.begin; c < t.end; ++c)
                if (*c == '[')
                    bracket = c;
                else if (*c == ']')
                    bracket = nullptr;
            continue;
        }
        if (t.kind == Tok::Percent || t.kind == Tok::Literal)
            continue;
        if (t.kind == Tok::Open)
        {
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
        if (value.Length())
        {
            Emit(bracket + 1, t.at, dict, out);
            Add(out, value);
            Emit(t.next, bar ? bar : close, dict, out);
        }
        else if (bar)
            Emit(bar + 1, close, dict, out);
        start = p = close + 1;
        bracket = nullptr;
    }
    Emit(start, end, dict, out);
}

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
