/*
 * Serves two kinds of server reply: tagged records, whose values are looked up by name and
 * converted to wide text, and plain lines, which are split into words. For the latter
 * ParseNameDateLine takes name and date from the tokenizer and leaves the quotes of the
 * description to QuotedDescription.
 */
#include "QxRecordText.h"

#include <cwctype>

#include "CWordTokenizer.h"

#include "DateValue.h"
#include "Error.h"
#include "QxServerText.h"
#include "StrDict.h"

std::wstring TaggedText(StrDict* record, const char* name)
{
    StrPtr* value = record->Find(name);
    return value ? FromServerCharSet(*value) : std::wstring();
}

std::wstring TaggedUpdateDate(StrDict* record)
{
    StrPtr* value = record->Find("Update");
    Error e;
    DateValue date;
    date.Parse(value ? value->Text() : "", &e);
    if (e.GetSeverity() > E_INFO) return std::wstring();
    StrBuf text;
    date.Format(text);
    return FromServerCharSet(text);
}

std::wstring TrimTrailingSpace(const std::wstring& text)
{
    size_t end = text.find_last_not_of(L" \t\r\n");
    return end == std::wstring::npos ? std::wstring() : text.substr(0, end + 1);
}

std::wstring QuotedDescription(const std::wstring& first, const std::wstring& rest)
{
    std::wstring text = (!first.empty() && first[0] == L'\'' ? first.substr(1) : first) + rest;
    size_t quote = text.rfind(L'\'');
    // "'Created" and " by bob. '" join to "Created by bob. '", and the cut at the blank before the
    // last quote leaves "Created by bob."; a text without a quote is kept whole.
    if (quote != std::wstring::npos) text.erase(quote > 0 ? quote - 1 : 0);
    return text;
}

std::wstring WithoutEnclosingQuotes(const std::wstring& text)
{
    if (text.size() > 2 && text.front() == L'\'' && text.back() == L'\'')
        return text.substr(1, text.size() - 2);
    return text;
}

bool ParseNameDateLine(const std::wstring& line, size_t skip, std::wstring& name,
                       std::wstring& date, std::wstring& description)
{
    CWordTokenizer words;
    // substr throws when skip is past the end, so a short line becomes empty text and fails the
    // date test below.
    words.SetText(line.size() > skip ? line.substr(skip) : std::wstring());
    std::wstring n = words.GetNextToken();
    std::wstring d = words.GetNextToken();
    if (d.find(L'/') == std::wstring::npos) return false;
    std::wstring first = words.GetNextToken();
    // The outputs are written only after the date test, so they keep their values when the line is
    // refused.
    name = n;
    date = d;
    // GetRest begins right after the first word, so the spacing inside the description survives
    // the joining.
    description = QuotedDescription(first, words.GetRest());
    return true;
}

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

bool StartsWith(const std::wstring& text, const std::wstring& head)
{
    return text.compare(0, head.size(), head) == 0;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& head)
{
    // The loop indexes text by head's length, so a shorter text has to be turned away first.
    if (text.size() < head.size()) return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (std::towlower(text[i]) != std::towlower(head[i])) return false;
    return true;
}
