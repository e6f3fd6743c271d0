// Text between the window code's wide strings and the client library's
// narrow ones: UTF-8 while the server runs in Unicode mode
// (CServerState::m_UnicodeMode), else the host's "ANSI" code page, the
// locale's codeset. Characters the code page cannot hold become '?'.
#pragma once

#include <string>

#include "StrBuf.h"

class Error;

// A narrow copy of a wide text, owned; Text() is null until set.
class CNarrowText
{
public:
    enum
    {
        kAnsi = 0,
        kUtf8 = 65001,
    };

    explicit CNarrowText(int codePage = kAnsi) : m_CodePage(codePage) {}
    CNarrowText(int codePage, const std::wstring& text) : m_CodePage(codePage) { SetWide(text); }
    CNarrowText(const CNarrowText& other) = default;
    CNarrowText& operator=(const CNarrowText& other) = default;

    // The text converted into this object's code page.
    void SetWide(const std::wstring& text);
    // A copy of the other's bytes; the code page stays this one's.
    void CopyText(const CNarrowText& other);
    void CopyFrom(const CNarrowText& other) { *this = other; }

    int CodePage() const { return m_CodePage; }
    const char* Text() const { return m_Set ? m_Buffer.c_str() : nullptr; }
    // Empty while not set.
    const std::string& Bytes() const { return m_Buffer; }
    StrPtr Ptr() const { return StrPtr(m_Buffer.c_str(), int(m_Buffer.size())); }

private:
    int m_CodePage;
    bool m_Set = false;
    std::string m_Buffer;
};

class CUtf8Text : public CNarrowText
{
public:
    explicit CUtf8Text(const std::wstring& text) : CNarrowText(kUtf8, text) {}
};

class CAnsiText : public CNarrowText
{
public:
    explicit CAnsiText(const std::wstring& text) : CNarrowText(kAnsi, text) {}
};

// In the server's character set as it stands now.
CNarrowText ToServerCharSet(const std::wstring& text);
std::wstring FromServerCharSet(const char* text);
std::wstring FromServerCharSet(const StrPtr& text);
// True while that character set is UTF-8 (the server in Unicode mode).
bool ServerTextIsUtf8();

// The "ANSI" code page conversions by themselves.
std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const char* text, size_t length);
inline std::wstring AnsiToWide(const StrPtr& text)
{
    return AnsiToWide(text.Text(), size_t(text.Length()));
}

// Every message of the error formatted with Error::Format and those
// options, read back with FromServerCharSet.
std::wstring ErrorToString(const Error& e, int options);
