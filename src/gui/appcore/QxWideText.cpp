#include "QxWideText.h"

namespace
{
constexpr wchar_t kReplacement = 0xFFFD;

bool Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}
} // namespace

std::wstring WideFromUtf8(std::string_view utf8)
{
    // At most a wide character a byte: the room is made once and written
    // in place, trimmed at the end.
    std::wstring out(utf8.size(), L'\0');
    wchar_t* to = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = p + utf8.size();
    while (p < end)
    {
        const unsigned char c = *p;
        if (c < 0x80)
        {
            *to++ = static_cast<wchar_t>(c);
            ++p;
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
            *to++ = kReplacement;
            ++p;
            continue;
        }
        const unsigned char* q = p + 1;
        for (int k = 0; k < extra && q < end && Continuation(*q); ++k, ++q)
            cp = (cp << 6) | (*q & 0x3F);
        // Overlong forms and surrogates are not UTF-8 either.
        if (q - p != extra + 1 || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            *to++ = kReplacement;
            ++p;
            continue;
        }
        *to++ = static_cast<wchar_t>(cp);
        p = q;
    }
    out.resize(size_t(to - out.data()));
    return out;
}

std::string Utf8FromWide(const std::wstring& wide)
{
    // Most text is plain ASCII: that is narrowed in one pass with no look
    // at each character (through plain pointers, so that the loop is
    // vectorised); only other text takes the encoder below.
    {
        std::string out(wide.size(), '\0');
        const wchar_t* from = wide.data();
        char* to = out.data();
        unsigned seen = 0;
        for (size_t i = 0, n = wide.size(); i < n; ++i)
        {
            seen |= unsigned(from[i]);
            to[i] = char(from[i]);
        }
        if (seen < 0x80) return out;
    }
    auto codePoint = [](wchar_t w)
    {
        char32_t cp = static_cast<char32_t>(w);
        return cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? char32_t(kReplacement) : cp;
    };
    // The length first, so the text is written in place in one pass.
    size_t length = 0;
    for (wchar_t w : wide)
    {
        const char32_t cp = codePoint(w);
        length += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    std::string out(length, '\0');
    char* to = out.data();
    for (wchar_t w : wide)
    {
        const char32_t cp = codePoint(w);
        if (cp < 0x80)
            *to++ = static_cast<char>(cp);
        else if (cp < 0x800)
        {
            *to++ = static_cast<char>(0xC0 | (cp >> 6));
            *to++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            *to++ = static_cast<char>(0xE0 | (cp >> 12));
            *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *to++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
        else
        {
            *to++ = static_cast<char>(0xF0 | (cp >> 18));
            *to++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *to++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}
