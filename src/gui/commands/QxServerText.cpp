/*
 * Converts between wide strings and the client library's narrow bytes. The Unicode flag is read at
 * each server conversion and picks UTF-8 or the locale's codeset. A codeset other than UTF-8 or
 * Latin-1 is reached with UTF-8 as the middle form, and Latin-1 takes over when no converter
 * exists or it fails.
 */
#include "QxServerText.h"

#include <cstring>
#include <memory>

#include "CQxAppState.h"
#include "CharSetCvt.h"
#include "Error.h"
#include "QxWideText.h"

namespace
{
bool UnicodeMode()
{
    // Before there is an application state, text counts as UTF-8.
    CQxAppState* app = GetAppState();
    return !app || app->m_ServerState.m_UnicodeMode.load(std::memory_order_relaxed);
}

// The locale's codeset as a library id; the C locale (and a codeset the
// library cannot convert) count as Latin-1 bytes, one per character.
int AnsiId()
{
    int id = CharSetApi::FromCodePage();
    return id > 0 ? id : CharSetApi::None;
}

std::string Latin1FromWide(const std::wstring& text)
{
    // One byte per wide unit: 0xE9 stays 0xE9, 0x20AC becomes '?'.
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = unsigned(text[i]) < 0x100 ? char(text[i]) : '?';
    return out;
}

std::wstring WideFromLatin1(const char* text, size_t length)
{
    std::wstring out(length, L'\0');
    // Going through unsigned char prevents sign extension: byte 0xE9 must give 0xE9, not a huge or
    // negative value.
    for (size_t i = 0; i < length; ++i)
        out[i] = wchar_t(static_cast<unsigned char>(text[i]));
    return out;
}

} // namespace

std::string WideToAnsi(const std::wstring& text)
{
    int id = AnsiId();
    if (id == CharSetApi::Utf8) return Utf8FromWide(text);
    if (id == CharSetApi::None) return Latin1FromWide(text);
    std::string utf8 = Utf8FromWide(text);
    if (utf8.empty()) return utf8;
    // A converter of our own: the cached ones serve one thread at a time.
    std::unique_ptr<CharSetCvt> cvt(CharSetCvt::NewForPair(CharSetApi::Utf8, id));
    int length = 0;
    char* out = cvt ? cvt->ConvertInPlaceRetry(utf8.data(), int(utf8.size()), &length) : nullptr;
    // The fallback starts again from the wide original, so a failed conversion leaves no partial
    // result.
    return out ? std::string(out, size_t(length)) : Latin1FromWide(text);
}

std::wstring AnsiToWide(const char* text, size_t length)
{
    if (!text || !length) return {};
    int id = AnsiId();
    if (id == CharSetApi::Utf8) return WideFromUtf8(std::string(text, length));
    if (id == CharSetApi::None) return WideFromLatin1(text, length);
    std::unique_ptr<CharSetCvt> cvt(CharSetCvt::NewForPair(id, CharSetApi::Utf8));
    int outLength = 0;
    char* out = cvt ? cvt->ConvertInPlaceRetry(text, int(length), &outLength) : nullptr;
    return out ? WideFromUtf8(std::string(out, size_t(outLength))) : WideFromLatin1(text, length);
}

void CNarrowText::SetWide(const std::wstring& text)
{
    // Any code page value other than kUtf8 takes the locale's codeset.
    m_Buffer = m_CodePage == kUtf8 ? Utf8FromWide(text) : WideToAnsi(text);
    m_Set = true;
}

void CNarrowText::CopyText(const CNarrowText& other)
{
    m_Buffer = other.m_Buffer;
    m_Set = other.m_Set;
}

bool ServerTextIsUtf8()
{
    return UnicodeMode();
}

CNarrowText ToServerCharSet(const std::wstring& text)
{
    // The result keeps the code page chosen here; a later mode change does not convert it.
    return CNarrowText(UnicodeMode() ? CNarrowText::kUtf8 : CNarrowText::kAnsi, text);
}

std::wstring FromServerCharSet(const char* text)
{
    if (!text) return {};
    size_t length = std::strlen(text);
    return UnicodeMode() ? WideFromUtf8(std::string_view(text, length)) : AnsiToWide(text, length);
}

std::wstring FromServerCharSet(const StrPtr& text)
{
    // The length comes from the StrPtr, so an embedded zero does not end the text as strlen would.
    size_t length = size_t(text.Length());
    return UnicodeMode() ? WideFromUtf8(std::string_view(text.Text(), length))
                         : AnsiToWide(text.Text(), length);
}

std::wstring ErrorToString(const Error& e, int options)
{
    StrBuf buf;
    e.Format(buf, options);
    return FromServerCharSet(buf);
}
