#include "PathNT.h"

#include <cstring>
#include <memory>

#include "CharStep.h"

namespace
{
// One character of a text: where it starts and how many bytes it has.
struct Char
{
    const char* p = nullptr;
    int n = 0;
};

bool IsSepByte(char c)
{
    return c == '/' || c == '\\';
}
bool IsSep(Char c)
{
    return c.n == 1 && IsSepByte(*c.p);
}
bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Single-byte characters match with ASCII letters folded and any two
// separators alike; a multi-byte character only matches itself, byte
// for byte (its following bytes are not letters to fold).
bool Same(Char a, Char b)
{
    if (IsSep(a) && IsSep(b)) return true;
    if (a.n != b.n) return false;
    if (a.n == 1)
        return StrPtr::FoldAscii(static_cast<unsigned char>(*a.p)) ==
               StrPtr::FoldAscii(static_cast<unsigned char>(*b.p));
    return std::memcmp(a.p, b.p, a.n) == 0;
}

// Walks [from, end) one character at a time in a character set, never
// past end. Peek looks at the next character without taking it.
class Walk
{
public:
    Walk(const char* from, const char* end, int charset)
        : at(from), end(end), step(CharStep::Create(from, charset))
    {
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    bool More() const { return at < end; }
    const char* At() const { return at; }

    Char Peek()
    {
        if (ahead.p != at)
        {
            step->Set(at);
            const char* next = step->Next();
            if (next > end) next = end;
            if (next <= at) // a NUL inside the text
                next = at + 1;
            ahead = {at, static_cast<int>(next - at)};
        }
        return ahead;
    }
    Char Next()
    {
        Char c = Peek();
        at += c.n;
        return c;
    }

private:
    const char* at;
    const char* end;
    std::unique_ptr<CharStep> step;
    Char ahead;
};

bool EndsWithSep(const StrPtr& text, int charset)
{
    Walk w(text.Text(), text.End(), charset);
    Char last;
    while (w.More())
        last = w.Next();
    return last.n && IsSep(last);
}

// The prefix test: on success view moves past the prefix and one
// separator after it.
bool SkipPrefix(StrPtr& view, const StrPtr& prefix, int charset)
{
    Walk a(view.Text(), view.End(), charset);
    Walk b(prefix.Text(), prefix.End(), charset);
    bool lastSep = false;
    while (a.More() && b.More())
    {
        Char y = b.Next();
        if (!Same(a.Next(), y)) return false;
        lastSep = IsSep(y);
    }
    if (b.More())
    {
        // The path has ended; a root written with a trailing
        // separator still names the path itself.
        if (!IsSep(b.Next()) || b.More()) return false;
        lastSep = true;
    }
    if (a.More())
    {
        if (IsSep(a.Peek()))
            a.Next();
        else if (!lastSep)
            return false;
    }
    view.Set(a.At(), static_cast<int>(view.End() - a.At()));
    return true;
}

// Whether a relative rest leaves its starting point through "..": the
// lexical prefix test alone would put C:\ws\..\x under C:\ws.
bool Climbs(const StrPtr& rest, int charset)
{
    Walk w(rest.Text(), rest.End(), charset);
    int depth = 0;
    for (;;)
    {
        const char* start = w.At();
        while (w.More() && !IsSep(w.Peek()))
            w.Next();
        long n = w.At() - start;
        if (n == 2 && start[0] == '.' && start[1] == '.')
        {
            if (--depth < 0) return true;
        }
        else if (n > 0 && !(n == 1 && start[0] == '.'))
            ++depth;
        if (!w.More()) return false;
        w.Next();
    }
}

bool HasDrive(const StrPtr& s)
{
    return s.Length() >= 2 && s.Text()[1] == ':';
}
bool IsUnc(const StrPtr& s)
{
    return s.Length() >= 2 && IsSepByte(s.Text()[0]) && s.Text()[0] == s.Text()[1];
}

int CutParent(StrBuf& text, StrBuf* last, int charset)
{
    const char* s = text.Text();
    const char* e = text.End();
    Walk w(s, e, charset);

    // The fixed head: a drive, or \\server\share; then one separator.
    if (text.Length() >= 2 && IsAsciiLetter(s[0]) && s[1] == ':')
    {
        w.Next();
        w.Next();
    }
    else if (IsUnc(text))
    {
        w.Next();
        w.Next();
        while (w.More() && !IsSep(w.Peek()))
            w.Next();
        if (w.More()) w.Next();
        while (w.More() && !IsSep(w.Peek()))
            w.Next();
    }
    if (w.More() && IsSep(w.Peek())) w.Next();
    const char* head = w.At();
    if (head == e) return 0;

    const char* sep = nullptr;
    const char* before = nullptr;
    while (w.More())
    {
        Char c = w.Next();
        if (IsSep(c))
        {
            before = sep;
            sep = c.p;
        }
    }
    if (sep && sep + 1 == e) sep = before;

    const char* component = sep ? sep + 1 : head;
    if (last) last->Set(component, static_cast<int>(e - component));
    text.SetLength(static_cast<int>((sep ? sep : head) - s));
    return 1;
}
} // namespace

void PathNT::AssignCanonical(const StrPtr& root, const StrPtr& canonical)
{
    StrBuf r;
    if (root != "null") r.Set(root);
    if (r.Length() && !EndsWithSep(r, charset)) r.Append("\\", 1);
    int from = r.Length();
    r.Append(canonical.Text(), canonical.Length());
    char* base = r.Text();
    Walk w(base + from, r.End(), charset);
    while (w.More())
    {
        Char c = w.Next();
        if (c.n == 1 && *c.p == '/') base[c.p - base] = '\\';
    }
    StrBuf::operator=(std::move(r));
}

void PathNT::AssignLocal(const StrPtr& dir, const StrPtr& name)
{
    StrPtr d = dir;
    StrPtr n = name;
    StrBuf r;

    if (HasDrive(n))
    {
        r.Append(n.Text(), 2);
        n.Advance(2);
        bool relative = !n.Length() || !IsSepByte(n.Text()[0]);
        if (relative &&
            !(HasDrive(d) && StrPtr::FoldAscii(d.Text()[0]) == StrPtr::FoldAscii(r.Text()[0])))
        {
            // E:x is relative to drive E's own current directory, which
            // a directory on another drive says nothing about.
            Set(name);
            return;
        }
        if (HasDrive(d)) d.Advance(2);
    }
    else if (!IsUnc(n) && HasDrive(d))
    {
        r.Append(d.Text(), 2);
        d.Advance(2);
    }

    if (!n.Length() || !IsSepByte(n.Text()[0]))
    {
        r.Append(d.Text(), d.Length());
        while (SkipPrefix(n, "..", charset))
            CutParent(r, nullptr, charset);
        while (SkipPrefix(n, ".", charset))
        {
        }
        if (r.Length() && !EndsWithSep(r, charset) && n.Length()) r.Append("\\", 1);
    }
    r.Append(n.Text(), n.Length());
    StrBuf::operator=(std::move(r));
}

int PathNT::RelativeCanonical(const StrPtr& root, StrBuf& out)
{
    StrPtr rest = *this;
    if (root != "null" && (!SkipPrefix(rest, root, charset) || Climbs(rest, charset))) return 0;

    StrBuf canonical(rest);
    char* base = canonical.Text();
    Walk w(base, canonical.End(), charset);
    while (w.More())
    {
        Char c = w.Next();
        if (c.n == 1 && *c.p == '\\') base[c.p - base] = '/';
    }
    if (canonical.Length() && base[0] != '/') out.Append("/", 1);
    out.Append(canonical.Text(), canonical.Length());
    return 1;
}

int PathNT::UpToParent(StrBuf* last)
{
    return CutParent(*this, last, charset);
}

int PathNT::LiesUnder(const StrPtr& root)
{
    StrPtr rest = *this;
    return SkipPrefix(rest, root, charset) && !Climbs(rest, charset);
}
