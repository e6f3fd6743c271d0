// CQxMenuListFile: the bookmarks and favorites files, lists passed
// between users. UTF-16LE after the byte-order mark, one entry a line
// ended by CR LF: "#" and the name for a submenu heading, else the
// entry's text with " #" before its description. A bookmarks file
// starts with its header line; both then hold a line naming the user who
// exported them, which an import recognises and passes over. Read back
// from UTF-16LE or the locale's character set, CR LF or bare LF line
// ends. No window; the questions go through the caller.
#pragma once

#include "CQxEntryList.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CQxMenuListFile
{
public:
    static constexpr const wchar_t* kBookmarksHeader = L"<Quorl Bookmarks>";
    // How much of a line a question or an error shows.
    static constexpr size_t kShownLength = 60;

    // The file's lines, each ended by CR LF. header is empty for a
    // favorites file; userLine is the line naming the exporting user;
    // headingLine and entryLine are templates with %1 for the text.
    static std::wstring Compose(const std::wstring& header, const std::wstring& userLine,
                                const std::wstring& headingLine, const std::wstring& entryLine,
                                const std::vector<CQxEntryList::Entry>& entries);

    struct ImportResult
    {
        // Ended by a "no" to a question: nothing is to be added.
        bool declined = false;
        std::vector<CQxEntryList::Entry> added;
        // Lines dropped for an "@" or "#" in their text.
        std::vector<std::wstring> dropped;
        // The line at which the list was full (cut), empty when none.
        std::wstring full;
    };
    // Reads the file's bytes into at most room entries, decoding them
    // (as CQxToolsFile::Decode) only as far as it reads. With a header, a
    // text without it asks first (ask gets the text's first characters;
    // false declines); either way the first entry line before any heading
    // asks once. userTemplate (with %1) names the exporter's line,
    // skipped wherever a line of that form stands first.
    static ImportResult Parse(const std::string& bytes, const std::wstring& header,
                              const std::wstring& userTemplate, int room,
                              const std::function<bool(const std::wstring& shown)>& ask);
    // True when line was made from the template's %1 with some name.
    static bool MadeFromTemplate(const std::wstring& line, const std::wstring& pattern);
    // The first line of text, cut to the shown length.
    static std::wstring FirstLineCut(std::wstring_view text);
};
