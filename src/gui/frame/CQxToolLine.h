// CQxToolLine: the command line of a tools-menu entry as the argument
// vector it starts. The stored text is split into words by the C-runtime
// rules first; each placeholder's value then goes inside its own word,
// so that no typed text, password or server name can add, split or quote
// arguments, and nothing runs through a shell.
//
// "$" placeholders ($p $c $u $P $r $D) are expanded in one left-to-right
// pass; inserted text is never searched again. At most one "%"
// placeholder (a letter naming the selection) may stand in the line; it
// is found in the stored text, never in a value put in. The shown form
// (trace, caption, messages) carries the password masked.
#pragma once

#include <string>
#include <vector>

class CQxToolLine
{
public:
    struct Values
    {
        std::wstring port, client, user, password, root, typed;
    };
    static constexpr const wchar_t* kPasswordMask = L"********";

    // Position of the next "$" placeholder at or after start, -1 when none:
    // "$", a letter, then the end, a blank or control character, "/" or "\".
    static int FindDollarMacro(const std::wstring& text, int start);
    // text with the two characters at position replaced by value.
    static std::wstring ReplaceMacroAt(const std::wstring& text, int position,
                                       const std::wstring& value);
    // Position of the next "%" placeholder at or after start, -1 when none:
    // "%", a letter, then neither a letter nor a digit.
    static int FindToolArgMacro(const std::wstring& text, int start);
    // One pass over text[0, end): known placeholders take their value; shown
    // (when given) gets the same with the password masked.
    static std::wstring ExpandDollars(const std::wstring& text, const Values& values,
                                      std::wstring* shown = nullptr,
                                      size_t end = std::wstring::npos);

    // The line before expansion: command, a blank, the typed text and a
    // blank unless a "$D" stands in command or arguments, the arguments.
    static std::wstring JoinLine(const std::wstring& command, const std::wstring& typed,
                                 const std::wstring& arguments);

    // Splits and expands line. False when a second "%" placeholder follows
    // the first (nothing may run then).
    bool Parse(const std::wstring& line, const Values& values);

    // The "%" placeholder's letter, 0 when there is none.
    wchar_t Letter() const { return m_Letter; }
    bool Empty() const { return m_Words.empty(); }

    // The argument vector with the placeholder replaced by items: the
    // first item joins the text in front of it in its word, each further
    // item is an argument of its own; text after the placeholder in its
    // word is dropped. Without items the placeholder's word stays whole
    // (as messages show the line); without a placeholder items is ignored.
    std::vector<std::wstring> Words(const std::vector<std::wstring>& items = {},
                                    bool shown = false) const;
    std::vector<std::string> Argv(const std::vector<std::wstring>& items = {}) const;
    // The words as one line for the user, quoted where needed, password masked.
    std::wstring Shown(const std::vector<std::wstring>& items = {}) const;
    // The words joined by blanks (the document of the shell-open form).
    std::wstring Joined(const std::vector<std::wstring>& items = {}) const;

private:
    struct Word
    {
        std::wstring text, shown;
        std::wstring whole, wholeShown; // the placeholder's word, expanded whole
    };
    std::vector<Word> m_Words;
    int m_MacroWord = -1; // the word holding the "%" placeholder
    wchar_t m_Letter = 0;
};
