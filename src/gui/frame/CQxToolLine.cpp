/*
 * Splits a command line into words and only then expands the placeholders inside them. JoinLine
 * composes a line, Parse splits it and fills in the dollar values word by word, and Words puts the
 * selected items in at the percent placeholder. Argv, Shown and Joined are renderings of what
 * Words returns. Parse must succeed first; after that the words stay fixed, so one parsed line can
 * serve several item lists.
 */
#include "CQxToolLine.h"

#include "ProcessSpawn.h"
#include "QxWideText.h"

#include <cwctype>

namespace
{
bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}
bool IsAsciiDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}
// The letters the tools handle; any other keeps its text.
bool IsSelectionLetter(wchar_t c)
{
    return c && std::wstring(L"DdFfLlRrOoPpCcJjAaBbIiSsUu").find(c) != std::wstring::npos;
}
} // namespace

// The character after the letter decides: "$p/x" matches at 0, "$port" does not match.
int CQxToolLine::FindDollarMacro(const std::wstring& text, int start)
{
    for (size_t i = start < 0 ? 0 : size_t(start); i + 1 < text.size(); ++i)
    {
        if (text[i] != L'$' || !IsAsciiLetter(text[i + 1])) continue;
        const size_t after = i + 2;
        if (after == text.size() || text[after] <= L' ' || text[after] == L'/' ||
            text[after] == L'\\')
            return int(i);
    }
    return -1;
}

std::wstring CQxToolLine::ReplaceMacroAt(const std::wstring& text, int position,
                                         const std::wstring& value)
{
    std::wstring out = text;
    out.replace(size_t(position), 2, value);
    return out;
}

int CQxToolLine::FindToolArgMacro(const std::wstring& text, int start)
{
    size_t i = start < 0 ? 0 : size_t(start);
    while ((i = text.find(L'%', i)) != std::wstring::npos)
    {
        if (i + 1 >= text.size()) return -1;
        const bool letter = IsAsciiLetter(text[i + 1]);
        const bool joined =
            i + 2 < text.size() && (IsAsciiLetter(text[i + 2]) || IsAsciiDigit(text[i + 2]));
        if (letter && !joined) return int(i);
        // Steps over the character after the sign as well, so "%%f" holds no placeholder.
        i += 2;
    }
    return -1;
}

std::wstring CQxToolLine::ExpandDollars(const std::wstring& text, const Values& values,
                                        std::wstring* shown, size_t end)
{
    if (end > text.size()) end = text.size();
    std::wstring out, masked;
    size_t from = 0;
    int pos;
    // The search sees the whole text, not just the part before end: in "$p%f" with end 2, the "%"
    // still follows "$p" and keeps it from matching. A match must lie wholly before end, which
    // keeps from at or below end for the last substr.
    while ((pos = FindDollarMacro(text, int(from))) >= 0 && size_t(pos) + 1 < end)
    {
        const std::wstring* value = nullptr;
        switch (text[size_t(pos) + 1])
        {
        case L'p':
            value = &values.port;
            break;
        case L'c':
            value = &values.client;
            break;
        case L'u':
            value = &values.user;
            break;
        case L'P':
            value = &values.password;
            break;
        case L'r':
            value = &values.root;
            break;
        case L'D':
            value = &values.typed;
            break;
        default:
            break;
        }
        const std::wstring before = text.substr(from, size_t(pos) - from);
        out += before;
        masked += before;
        if (value)
        {
            out += *value;
            // An empty password is shown as empty, not as the mask.
            masked += value == &values.password && !value->empty() ? kPasswordMask : *value;
        }
        else
        {
            // An unknown letter is copied as it stands.
            out += text.substr(size_t(pos), 2);
            masked += text.substr(size_t(pos), 2);
        }
        from = size_t(pos) + 2;
    }
    out += text.substr(from, end - from);
    masked += text.substr(from, end - from);
    if (shown) *shown = masked;
    return out;
}

std::wstring CQxToolLine::JoinLine(const std::wstring& command, const std::wstring& typed,
                                   const std::wstring& arguments)
{
    std::wstring line = command + L" ";
    // Command and arguments are searched as one text, with a blank between them so that a "$D"
    // ending the command counts.
    const std::wstring both = line + L" " + arguments;
    bool hasTyped = false;
    for (int pos = 0; (pos = FindDollarMacro(both, pos)) >= 0; pos += 2)
        if (both[size_t(pos) + 1] == L'D') hasTyped = true;
    if (!typed.empty() && !hasTyped) line += typed + L" ";
    return line + arguments;
}

// The percent placeholder is looked for in the raw word before expansion, so a value containing
// "%f" is never taken for one. For the word "-c%f.txt", text becomes "-c" and whole stays
// "-c%f.txt". On false the words read so far and the letter remain, so the object must not be used
// until another Parse succeeds.
bool CQxToolLine::Parse(const std::wstring& line, const Values& values)
{
    m_Words.clear();
    m_MacroWord = -1;
    m_Letter = 0;
    for (const std::string& raw8 : platform::SplitCommandLine(Utf8FromWide(line), true))
    {
        const std::wstring raw = WideFromUtf8(raw8);
        const int pos = FindToolArgMacro(raw, 0);
        size_t end = std::wstring::npos;
        if (pos >= 0)
        {
            if (m_Letter || FindToolArgMacro(raw, pos + 2) >= 0) return false;
            m_Letter = raw[size_t(pos) + 1];
            // Any other letter is still reported by Letter and still counts as the one allowed
            // placeholder, but its word is expanded whole and items never reach it.
            if (IsSelectionLetter(m_Letter))
            {
                m_MacroWord = int(m_Words.size());
                end = size_t(pos);
            }
        }
        Word word;
        word.text = ExpandDollars(raw, values, &word.shown, end);
        if (end != std::wstring::npos) word.whole = ExpandDollars(raw, values, &word.wholeShown);
        m_Words.push_back(std::move(word));
    }
    return true;
}

std::vector<std::wstring> CQxToolLine::Words(const std::vector<std::wstring>& items,
                                             bool shown) const
{
    std::vector<std::wstring> out;
    for (size_t i = 0; i < m_Words.size(); ++i)
    {
        const std::wstring& text = shown ? m_Words[i].shown : m_Words[i].text;
        if (int(i) != m_MacroWord)
        {
            out.push_back(text);
            continue;
        }
        if (items.empty())
        {
            out.push_back(shown ? m_Words[i].wholeShown : m_Words[i].whole);
            continue;
        }
        // With items "a" and "b", the word "-c%f.txt" gives "-ca" and "b".
        out.push_back(text + items[0]);
        out.insert(out.end(), items.begin() + 1, items.end());
    }
    return out;
}

std::vector<std::string> CQxToolLine::Argv(const std::vector<std::wstring>& items) const
{
    std::vector<std::string> argv;
    for (const std::wstring& word : Words(items))
        argv.push_back(Utf8FromWide(word));
    return argv;
}

std::wstring CQxToolLine::Shown(const std::vector<std::wstring>& items) const
{
    std::wstring line;
    for (const std::wstring& word : Words(items, true))
    {
        if (!line.empty()) line += L' ';
        line += WideFromUtf8(platform::QuoteArgument(Utf8FromWide(word)));
    }
    return line;
}

// Takes the real values, password included, and adds no quotes, so the result is not for display
// and cannot be split back into the same words when one holds a blank.
std::wstring CQxToolLine::Joined(const std::vector<std::wstring>& items) const
{
    std::wstring line;
    for (const std::wstring& word : Words(items))
    {
        if (!line.empty()) line += L' ';
        line += word;
    }
    return line;
}
