/*
 * Writes a menu list as text lines and reads such a file back. Compose turns the tab between an
 * entry's text and its description into " #", and Parse turns that back into a tab. Parse works on
 * a buffer that its two helpers fill from the bytes on demand and that loses each line once it is
 * read, so pos is an index into the buffer and not into the file. It ends early when the list is
 * full or a question gets a "no".
 */
#include "CQxMenuListFile.h"

#include "CQxToolsFile.h"

#include <algorithm>

namespace
{
// Replaces the first %1 and does not search the text put in, so a "%1" inside an entry's name
// stays as it is.
std::wstring Format(const std::wstring& pattern, const std::wstring& text)
{
    std::wstring out = pattern;
    const size_t at = out.find(L"%1");
    if (at != std::wstring::npos) out.replace(at, 2, text);
    return out;
}

void BlankControls(std::wstring& text)
{
    for (wchar_t& c : text)
        if (c < L' ') c = L' ';
}
} // namespace

std::wstring CQxMenuListFile::Compose(const std::wstring& header, const std::wstring& userLine,
                                      const std::wstring& headingLine,
                                      const std::wstring& entryLine,
                                      const std::vector<CQxEntryList::Entry>& entries)
{
    std::wstring out;
    if (!header.empty()) out += header + L"\r\n";
    out += userLine + L"\r\n";
    for (const CQxEntryList::Entry& e : entries)
    {
        if (e.text.empty()) break;
        std::wstring text = e.text;
        const size_t tab = text.find(L'\t');
        // "Sync", a tab and "Get files" become "Sync #Get files". A tab with nothing after it is
        // dropped, and a heading keeps its tab.
        if (!e.subMenu && tab != std::wstring::npos)
        {
            const std::wstring description = text.substr(tab + 1);
            text.erase(tab);
            if (!description.empty()) text += L" #" + description;
        }
        out += Format(e.subMenu ? headingLine : entryLine, text) + L"\r\n";
    }
    return out;
}

bool CQxMenuListFile::MadeFromTemplate(const std::wstring& line, const std::wstring& pattern)
{
    const size_t at = pattern.find(L"%1");
    if (at == std::wstring::npos) return line == pattern;
    const std::wstring before = pattern.substr(0, at), after = pattern.substr(at + 2);
    // The length test has to come first: with the pattern "-%1-" a lone "-" would match both ends
    // at once, and for a line shorter than the ending the subtraction would wrap.
    return line.size() >= before.size() + after.size() &&
           line.compare(0, before.size(), before) == 0 &&
           line.compare(line.size() - after.size(), after.size(), after) == 0;
}

std::wstring CQxMenuListFile::FirstLineCut(std::wstring_view text)
{
    std::wstring_view line = text.substr(0, text.find_first_of(L"\r\n"));
    if (line.size() > kShownLength) line = line.substr(0, kShownLength);
    return std::wstring(line);
}

CQxMenuListFile::ImportResult
CQxMenuListFile::Parse(const std::string& bytes, const std::wstring& header,
                       const std::wstring& userTemplate, int room,
                       const std::function<bool(const std::wstring& shown)>& ask)
{
    ImportResult result;
    // The text decoded so far, from the line being read on; a full list
    // leaves the rest of a long file undecoded.
    std::wstring text;
    size_t decoded = 0, pos = 0;
    auto more = [&]
    {
        if (decoded >= bytes.size()) return false;
        decoded = CQxToolsFile::DecodeLine(bytes, decoded, text);
        return true;
    };
    // True when text holds the character at index i.
    auto has = [&](size_t i)
    {
        while (i >= text.size())
            if (!more()) return false;
        return true;
    };
    if (!header.empty())
    {
        // Decodes enough for both the comparison and the question; a shorter file just leaves less
        // text.
        has(std::max(header.size(), kShownLength));
        if (text.compare(0, header.size(), header) != 0)
        {
            if (!ask(text.substr(0, kShownLength)))
            {
                result.declined = true;
                return result;
            }
        }
        else
        {
            pos = header.size();
            // Passes over the line end after the header and any blank lines there, so that the
            // exporter's line counts as the first.
            while (has(pos) && text[pos] < L' ')
                ++pos;
        }
    }
    bool headingSeen = false, asked = false, first = true;
    while (has(pos))
    {
        text.erase(0, pos);
        pos = 0;
        size_t end = text.find(L'\n');
        while (end == std::wstring::npos && more())
            end = text.find(L'\n');
        std::wstring line = text.substr(0, end);
        const size_t next = end == std::wstring::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        const bool firstLine = first;
        first = false;
        // The exporter's own line is no entry; nor is an empty line.
        if ((firstLine && MadeFromTemplate(line, userTemplate)) || line.empty())
        {
            pos = next;
            continue;
        }
        // Tested before the line is looked at, so with no room left even a bare "#" or a line that
        // would be dropped ends the import. The entries added so far are kept.
        if (int(result.added.size()) >= room)
        {
            result.full = FirstLineCut(text);
            return result;
        }
        CQxEntryList::Entry entry;
        if (line[0] == L'#')
        {
            entry.text = line.substr(1);
            BlankControls(entry.text);
            entry.subMenu = true;
            headingSeen = true;
            // A bare "#" adds nothing, yet it counts as a heading and so prevents the question
            // below.
            if (!entry.text.empty()) result.added.push_back(entry);
            pos = next;
            continue;
        }
        if (!headingSeen && !asked)
        {
            asked = true;
            if (!ask(line.substr(0, kShownLength)))
            {
                result = ImportResult();
                result.declined = true;
                return result;
            }
        }
        // Has to run before the separator goes in: a tab from the file becomes a blank, and the
        // one tab left is the one put in for "#".
        BlankControls(line);
        // A quoted start hides its "#" characters.
        size_t from = 0;
        if (line[0] == L'"')
        {
            const size_t close = line.find(L'"', 1);
            // For "a#b" in quotes followed by " #c", the closing quote is at 4, the search starts
            // at 5 and finds the "#" at 6. The quoted "#" stays in the head, which sends the line
            // to the dropped ones. An unclosed quote leaves no description.
            from = close == std::wstring::npos ? line.size() : close + 1;
        }
        const size_t hash = line.find(L'#', from);
        if (hash != std::wstring::npos)
        {
            const size_t cut = hash > 0 && line[hash - 1] == L' ' ? hash - 1 : hash;
            line = line.substr(0, cut) + L"\t" + line.substr(hash + 1);
        }
        // The description after the tab may hold "@" or "#". A line such as " #note" has an empty
        // head and is passed over without a report.
        const std::wstring head = line.substr(0, line.find(L'\t'));
        if (head.find_first_of(L"@#") != std::wstring::npos)
            result.dropped.push_back(line);
        else if (!head.empty())
        {
            entry.text = line;
            result.added.push_back(entry);
        }
        pos = next;
    }
    return result;
}
