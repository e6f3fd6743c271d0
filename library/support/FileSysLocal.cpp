#include "FileSysLocal.h"

#include <unistd.h>

#include <climits>
#include <cstring>

StrBuf FileSysLocal::Parent(const StrPtr& path)
{
    const char* s = path.Text();
    int end = path.Length();
    // Trailing separators belong to the last component.
    while (end > 1 && s[end - 1] == '/')
        --end;
    int slash = end - 1;
    while (slash >= 0 && s[slash] != '/')
        --slash;
    StrBuf dir;
    if (slash < 0 || end <= 1)
        return dir; // a bare name, or the root itself
    int keep = slash;
    while (keep > 0 && s[keep - 1] == '/')
        --keep;
    dir.Set(s, keep ? keep : 1);
    return dir;
}

StrBuf FileSysLocal::Join(const StrPtr& dir, const StrPtr& name)
{
    StrBuf out;
    if (name.Length() && name.Text()[0] == '/')
    {
        out.Set(name);
        return out;
    }
    out.Set(dir);
    if (out.Length() && out.Text()[out.Length() - 1] != '/')
        out.Append("/", 1);
    out.Append(name.Text(), name.Length());
    return out;
}

int FileSysLocal::LiesUnder(const StrPtr& name, const StrPtr& dir)
{
    int d = dir.Length();
    while (d > 1 && dir.Text()[d - 1] == '/')
        --d;
    if (d == 0 || name.Length() < d || memcmp(name.Text(), dir.Text(), d) != 0)
        return 0;
    if (name.Length() == d || dir.Text()[d - 1] == '/')
        return 1;
    return name.Text()[d] == '/';
}

StrBuf FileSysLocal::CurrentDir()
{
    char buf[PATH_MAX];
    StrBuf out;
    if (getcwd(buf, sizeof buf))
        out.Set(buf);
    return out;
}

int FileSysLocal::GlobalCharSet() { return 0; }

int FileSysLocal::ConvertToUtf8(int /*from*/, const char* /*bytes*/, int /*n*/, char* /*out*/, int /*room*/,
                                int* produced)
{
    *produced = 0;
    return -1;
}

namespace
{
// Trailing bytes of a lead byte, or -1 for a byte that cannot lead.
int Trailing(unsigned char c)
{
    if (c < 0x80)
        return 0;
    if (c >= 0xC2 && c <= 0xDF)
        return 1;
    if (c >= 0xE0 && c <= 0xEF)
        return 2;
    if (c >= 0xF0 && c <= 0xF4)
        return 3;
    return -1;
}
} // namespace

int FileSysLocal::Utf8Valid(const char* bytes, int n)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    for (int i = 0; i < n;)
    {
        int t = Trailing(p[i]);
        if (t < 0)
            return 0;
        // The first continuation byte is narrowed so that overlong
        // forms, surrogates and values above U+10FFFF are refused.
        unsigned char lo = 0x80, hi = 0xBF;
        if (p[i] == 0xE0)
            lo = 0xA0;
        else if (p[i] == 0xED)
            hi = 0x9F;
        else if (p[i] == 0xF0)
            lo = 0x90;
        else if (p[i] == 0xF4)
            hi = 0x8F;
        for (int k = 1; k <= t; ++k)
        {
            if (i + k >= n)
                return 1;
            unsigned char c = p[i + k];
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
                return 0;
        }
        i += t + 1;
    }
    return 1;
}

int FileSysLocal::CountUtf8(const char* text, int n, int* spaces)
{
    int chars = 0, ws = 0;
    for (int i = 0; i < n; ++chars)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            ++ws;
        int t = Trailing(c);
        i += t > 0 ? t + 1 : 1;
    }
    *spaces = ws;
    return chars;
}
