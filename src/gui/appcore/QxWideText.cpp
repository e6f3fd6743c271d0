#include "QxWideText.h"

namespace
{
constexpr wchar_t kReplacement = 0xFFFD;

bool Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}
} // namespace

std::wstring WideFromUtf8(const std::string& utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n)
    {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
        {
            out += static_cast<wchar_t>(c);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0, least = 0;
        if ((c & 0xE0) == 0xC0)
            extra = 1, cp = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, cp = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, cp = c & 0x07, least = 0x10000;
        else
        {
            out += kReplacement;
            ++i;
            continue;
        }
        size_t j = i + 1;
        for (int k = 0; k < extra && j < n && Continuation(static_cast<unsigned char>(utf8[j]));
             ++k, ++j)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
        // Overlong forms and surrogates are not UTF-8 either.
        if (j - i != static_cast<size_t>(extra) + 1 || cp < least || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
        {
            out += kReplacement;
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(cp);
        i = j;
    }
    return out;
}

std::string Utf8FromWide(const std::wstring& wide)
{
    std::string out;
    out.reserve(wide.size());
    for (wchar_t w : wide)
    {
        char32_t cp = static_cast<char32_t>(w);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800)
        {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}
