// CWordTokenizer: splits one line of server output into words, for the
// record parsers. A token holds at most kMaxToken characters; the rest of
// a longer word begins the next token.
#pragma once

#include <string>

class CWordTokenizer
{
public:
    static constexpr size_t kMaxToken = 2047;

    void SetText(const std::wstring& text);
    // Blanks, tabs and line ends are skipped; with quoted (angled) a token
    // that starts with '"' ('<') runs to the next '"' ('>') first, then,
    // like any other, to the next blank. Empty at the end of the text.
    std::wstring GetNextToken(bool quoted = false, bool angled = false);
    // From the current position to the end, moving the position there.
    std::wstring GetRest();
    void Clear();
    bool HasText() const { return m_HasText; }

private:
    std::wstring m_Text;
    size_t m_Length = 0;
    bool m_HasText = false;
    size_t m_Position = 0;
};
