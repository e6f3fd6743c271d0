#include "FileSysLocal.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>

#include "CharSetCvt.h"
#include "GlobalCharSet.h"
#include "PathSys.h"

StrBuf FileSysLocal::Parent(const StrPtr& path)
{
    std::unique_ptr<PathSys> p(PathSys::NewLocal());
    p->Set(path);
    // The root has no parent: nothing to strip leaves nothing.
    if (!p->UpToParent())
        return StrBuf();
    return StrBuf(*p);
}

StrBuf FileSysLocal::Join(const StrPtr& dir, const StrPtr& name)
{
    std::unique_ptr<PathSys> p(PathSys::NewLocal());
    p->AssignLocal(dir, name);
    return StrBuf(*p);
}

int FileSysLocal::LiesUnder(const StrPtr& name, const StrPtr& dir)
{
    if (!dir.Length())
        return 0;
    std::unique_ptr<PathSys> p(PathSys::NewLocal());
    p->Set(name);
    return p->LiesUnder(dir);
}

StrBuf FileSysLocal::CurrentDir()
{
    char buf[PATH_MAX];
    StrBuf out;
    if (getcwd(buf, sizeof buf))
        out.Set(buf);
    return out;
}

int FileSysLocal::GlobalCharSet() { return ::GlobalCharSet::Get(); }

int FileSysLocal::ConvertToUtf8(int from, const char* bytes, int n, char* out, int room, int* produced)
{
    *produced = 0;
    std::unique_ptr<CharSetCvt> cvt(CharSetCvt::NewForPair(from, CharSetApi::Utf8));
    if (!cvt)
        return -1;
    const char* src = bytes;
    char* dst = out;
    cvt->Convert(src, bytes + n, dst, out + room);
    *produced = int(dst - out);
    // A character cut by the end of the bytes is the scan's doing, not
    // the text's.
    return cvt->LastError() == CharSetCvt::BadChar ? 1 : 0;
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
