/*
 * Moves one position forward through its own copy of the text, so callers must ask for fields in
 * the order they stand in the line; only SetText and Clear move it back.
 */
#include "CWordTokenizer.h"

namespace
{
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}
} // namespace

void CWordTokenizer::SetText(const std::wstring& text)
{
    m_Text = text;
    m_Length = text.size();
    m_HasText = true;
    m_Position = 0;
}

std::wstring CWordTokenizer::GetNextToken(bool quoted, bool angled)
{
    while (m_Position < m_Length && IsBlank(m_Text[m_Position]))
        ++m_Position;
    if (m_Position >= m_Length) return std::wstring();
    size_t start = m_Position;
    auto full = [&] { return m_Position - start >= kMaxToken; };
    wchar_t c = m_Text[m_Position];
    // With angled set, "<a b>,x y" gives "<a b>,x": the first loop stops at the '>', and the
    // second takes it and whatever follows up to the blank.
    wchar_t closing = quoted && c == L'"' ? L'"' : angled && c == L'<' ? L'>' : 0;
    if (closing)
        for (++m_Position; m_Position < m_Length && m_Text[m_Position] != closing && !full();)
            ++m_Position;
    while (m_Position < m_Length && !IsBlank(m_Text[m_Position]) && !full())
        ++m_Position;
    return m_Text.substr(start, m_Position - start);
}

std::wstring CWordTokenizer::GetRest()
{
    size_t start = m_Position < m_Length ? m_Position : m_Length;
    // Keeps the leading blank, and text beyond kMaxToken is dropped since the position then jumps
    // to the end.
    std::wstring rest = m_Text.substr(start, kMaxToken);
    m_Position = m_Length;
    return rest;
}

void CWordTokenizer::Clear()
{
    std::wstring().swap(m_Text);
    m_Length = 0;
    m_HasText = false;
    m_Position = 0;
}
