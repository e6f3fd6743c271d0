#include "PathUNIX.h"

namespace
{
const char* SkipSlashes(const char* p, const char* end)
{
    while (p < end && *p == '/')
        ++p;
    return p;
}

// The prefix test: root must match whole components, byte for byte;
// on success view moves past it and the separators after it.
bool SkipPrefix(StrPtr& view, const StrPtr& prefix)
{
    const char* a = view.Text();
    const char* ae = view.End();
    const char* b = prefix.Text();
    const char* be = prefix.End();
    while (a < ae && b < be && *a == *b)
    {
        ++a;
        ++b;
    }
    bool lastSep = b > prefix.Text() && b[-1] == '/';
    if (b < be)
    {
        // Only a trailing '/' of the root may be left, once the path
        // has ended: /ws lies under /ws/.
        if (a < ae || be - b != 1 || *b != '/') return false;
        lastSep = true;
    }
    if (a < ae)
    {
        if (*a == '/')
            a = SkipSlashes(a, ae);
        else if (!lastSep)
            return false;
    }
    view.Set(a, static_cast<int>(ae - a));
    return true;
}

// Whether [p, p + n) is "." (dots 1) or ".." (dots 2).
bool IsDots(const char* p, long n, int dots)
{
    return n == dots && p[0] == '.' && (dots < 2 || p[1] == '.');
}

// Whether a relative rest leaves its starting point through "..".
bool Climbs(const StrPtr& rest)
{
    const char* p = rest.Text();
    const char* end = rest.End();
    int depth = 0;
    while (p < end)
    {
        const char* start = p;
        while (p < end && *p != '/')
            ++p;
        long n = p - start;
        if (IsDots(start, n, 2))
        {
            if (--depth < 0) return true;
        }
        else if (n > 0 && !IsDots(start, n, 1))
            ++depth;
        p = SkipSlashes(p, end);
    }
    return false;
}

// Where the last component of [head, end) starts, trailing slashes
// left with it; head when there is only one component.
const char* LastComponent(const char* head, const char* end)
{
    const char* q = end;
    while (q > head && q[-1] == '/')
        --q;
    while (q > head && q[-1] != '/')
        --q;
    return q;
}

int CutParent(StrBuf& text, StrBuf* last)
{
    const char* s = text.Text();
    const char* e = text.End();
    const char* head = SkipSlashes(s, e);
    if (head == e) return 0;
    const char* component = LastComponent(head, e);
    const char* cut = component;
    while (cut > head && cut[-1] == '/')
        --cut;
    if (last) last->Set(component, static_cast<int>(e - component));
    text.SetLength(static_cast<int>(cut - s));
    return 1;
}

// Takes a leading "." (dots 1) or ".." (dots 2) component off name.
bool TakeDots(StrPtr& name, int dots)
{
    const char* p = name.Text();
    const char* end = name.End();
    const char* q = p;
    while (q < end && *q != '/')
        ++q;
    if (!IsDots(p, q - p, dots)) return false;
    q = SkipSlashes(q, end);
    name.Set(q, static_cast<int>(end - q));
    return true;
}

// Whether ".." can be taken off dir lexically: not from an empty or
// relative-upward directory, whose parent the text does not show.
bool CanClimb(const StrBuf& dir)
{
    const char* head = SkipSlashes(dir.Text(), dir.End());
    if (head == dir.End()) return true; // "/" is its own parent; "" is caught below
    const char* c = LastComponent(head, dir.End());
    const char* ce = c;
    while (ce < dir.End() && *ce != '/')
        ++ce;
    return !IsDots(c, ce - c, 1) && !IsDots(c, ce - c, 2);
}
} // namespace

void PathUNIX::AssignCanonical(const StrPtr& root, const StrPtr& canonical)
{
    StrBuf r;
    if (root != "null") r.Set(root);
    if (r.Length() && r.End()[-1] != '/') r.Append("/", 1);
    r.Append(canonical.Text(), canonical.Length());
    StrBuf::operator=(std::move(r));
}

void PathUNIX::AssignLocal(const StrPtr& dir, const StrPtr& name)
{
    StrPtr n = name;
    StrBuf r;
    if (n.Length() && n.Text()[0] == '/')
    {
        r.Set(n);
        StrBuf::operator=(std::move(r));
        return;
    }

    r.Set(dir);
    for (;;)
    {
        if (TakeDots(n, 1)) continue;
        if (!r.Length() || !CanClimb(r) || !TakeDots(n, 2)) break;
        CutParent(r, nullptr); // "/.." stays "/"
    }
    if (r.Length() && r.End()[-1] != '/' && n.Length()) r.Append("/", 1);
    r.Append(n.Text(), n.Length());
    StrBuf::operator=(std::move(r));
}

int PathUNIX::RelativeCanonical(const StrPtr& root, StrBuf& out)
{
    StrPtr rest = *this;
    if (root != "null" && (!SkipPrefix(rest, root) || Climbs(rest))) return 0;
    // Copied first: out may be this path itself.
    StrBuf canonical(rest);
    if (canonical.Length() && canonical.Text()[0] != '/') out.Append("/", 1);
    out.Append(canonical.Text(), canonical.Length());
    return 1;
}

int PathUNIX::UpToParent(StrBuf* last)
{
    return CutParent(*this, last);
}

int PathUNIX::LiesUnder(const StrPtr& root)
{
    StrPtr rest = *this;
    return SkipPrefix(rest, root) && !Climbs(rest);
}
