/*
 * Turns pasted or dropped text into paths and decides what the panes do with them. Free text is
 * cut down to one path by CutPastedPath, and DecideText then chooses between locating, expanding
 * and selecting a row, by the form of the path and the active pane. The list parsers work on raw
 * clipboard data: a URI list loses only its bad lines, while a project item block with a broken
 * frame yields nothing. No state is kept between calls.
 */
#include "CQxPasteText.h"

#include "QxWideText.h"

#include <cwctype>

namespace
{
bool IsBlank(wchar_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

std::wstring TrimRight(std::wstring text)
{
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
    return text;
}

std::wstring Trim(const std::wstring& text)
{
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    return TrimRight(text.substr(start));
}

bool StartsWithDrive(const std::wstring& text)
{
    return text.size() >= 2 && std::iswalpha(static_cast<wint_t>(text[0])) && text[1] == L':';
}

// Tokens as CString::Tokenize gives them: runs of '|' are one separator.
std::vector<std::wstring> Tokens(const std::wstring& item)
{
    std::vector<std::wstring> out;
    size_t at = 0;
    while (at < item.size())
    {
        // Skipping the whole run means empty fields vanish: "a||b" gives "a" and "b", so later
        // fields move up.
        at = item.find_first_not_of(L'|', at);
        if (at == std::wstring::npos) break;
        size_t end = item.find(L'|', at);
        if (end == std::wstring::npos) end = item.size();
        out.push_back(item.substr(at, end - at));
        at = end;
    }
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool CQxPasteText::IsWildcardPath(const std::wstring& path)
{
    return path.find_first_of(L"?*") != std::wstring::npos ||
           path.find(L"...") != std::wstring::npos;
}

bool CQxPasteText::IsLocalAbsolute(const std::wstring& path)
{
    // "C:\x", "/" and "/home" count as local, "//depot" does not. "C:/x" fails here, but
    // StartsWithDrive accepts it for the callers that test both.
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return true;
    return !path.empty() && path[0] == L'/' && (path.size() == 1 || path[1] != L'/');
}

std::wstring CQxPasteText::CutPastedPath(const std::wstring& pasted)
{
    // Everything from the first '#' goes: "//depot/a.c#3 - edit" becomes "//depot/a.c". Without a
    // '#' the search gives npos and the whole text stays.
    std::wstring text = Trim(pasted.substr(0, pasted.find(L'#')));
    if (!text.empty() && text[0] == L'/') return text;
    if (text.size() >= 2 && text[1] == L':') return text;
    const size_t depot = text.find(L"//");
    if (depot != std::wstring::npos && depot > 0)
    {
        text = text.substr(depot);
        // The search starts behind the path's own slashes, so "edit //depot/a.c //depot/b.c" is
        // cut to "//depot/a.c".
        const size_t next = text.find(L"//", 2);
        return TrimRight(next == std::wstring::npos ? text : text.substr(0, next));
    }
    const size_t drive = text.find(L":\\");
    if (drive != std::wstring::npos && drive > 0)
    {
        // One step back takes in the drive letter. From "open C:\a D:\b" this leaves "C:\a D:\b";
        // the next ":\" is at 6, and the first 5 characters, trimmed, are "C:\a".
        text = text.substr(drive - 1);
        const size_t next = text.find(L":\\", 3);
        return TrimRight(next == std::wstring::npos ? text : text.substr(0, next - 1));
    }
    return text;
}

CQxPasteText::Decision CQxPasteText::DecideText(const std::wstring& pasted, ActivePane active)
{
    const std::wstring path = CutPastedPath(pasted);
    if (path.empty()) return {};
    // Tested before the path forms, so "//depot/..." is located, not expanded, whichever pane is
    // active.
    if (IsWildcardPath(path)) return {kLocate, path};
    // The depot and pending panes expand any other text; elsewhere it must look like a path.
    if (active == kDepotPane || active == kPendingPane || path.compare(0, 2, L"//") == 0 ||
        StartsWithDrive(path) || IsLocalAbsolute(path))
        return {kExpand, path};
    if (active == kOtherPane) return {kSelectRow, path};
    return {};
}

CQxPasteText::Decision CQxPasteText::DecideFileName(const std::wstring& name)
{
    if (name.empty()) return {};
    // Unlike pasted text, a file name may contain "..." or '#' as plain characters, so only '?'
    // and '*' make it a pattern and nothing is cut off.
    if (name.find_first_of(L"?*") == std::wstring::npos &&
        (StartsWithDrive(name) || IsLocalAbsolute(name)))
        return {kExpand, name};
    return {kLocate, name};
}

std::wstring CQxPasteText::FirstFileOfUriList(const std::string& list)
{
    std::vector<std::wstring> files = FilesOfUriList(list);
    return files.empty() ? std::wstring() : files.front();
}

std::vector<std::wstring> CQxPasteText::FilesOfUriList(const std::string& list, int* refused)
{
    std::vector<std::wstring> files;
    // Set before any line is read, so an empty list reports 0. Blank lines and comments are passed
    // over without being counted.
    if (refused) *refused = 0;
    auto refuse = [&]
    {
        if (refused) ++*refused;
    };
    size_t at = 0;
    while (at < list.size())
    {
        size_t end = list.find('\n', at);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.compare(0, 5, "file:") != 0)
        {
            refuse();
            continue;
        }
        std::string rest = line.substr(5);
        // "file:///p" or "file://localhost/p"; another host is no local file.
        if (rest.compare(0, 2, "//") == 0)
        {
            const size_t slash = rest.find('/', 2);
            const std::string host =
                rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (slash == std::string::npos || (!host.empty() && host != "localhost"))
            {
                refuse();
                continue;
            }
            rest = rest.substr(slash);
        }
        if (rest.empty() || rest[0] != '/')
        {
            refuse();
            continue;
        }
        std::string path;
        bool bad = false;
        for (size_t i = 0; i < rest.size(); ++i)
        {
            if (rest[i] != '%')
            {
                path.push_back(rest[i]);
                continue;
            }
            // Both digits must be present: "%20" gives 2 * 16 + 0 = 32, a space, while "%4" at the
            // end or "%zz" refuses the whole line.
            const int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
            const int lo = hi >= 0 ? HexValue(rest[i + 2]) : -1;
            if (lo < 0)
            {
                bad = true;
                break;
            }
            const char byte = static_cast<char>(hi * 16 + lo);
            // A NUL would end the name where the file manager did not.
            if (byte == '\0')
            {
                bad = true;
                break;
            }
            // Bytes are collected first and decoded as UTF-8 after the loop, because one character
            // can span several escapes, as in "%C3%A9".
            path.push_back(byte);
            i += 2;
        }
        if (bad)
            refuse();
        else
            files.push_back(WideFromUtf8(path));
    }
    return files;
}

std::vector<std::wstring> CQxPasteText::ParseProjectItems(const std::vector<uint8_t>& block)
{
    if (block.size() < 4) return {};
    // The first four bytes give the start of the text, lowest byte first: 20, 0, 0, 0 means 20. It
    // cannot lie inside those four bytes, and what follows must be whole two-byte units.
    const uint32_t offset = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                            static_cast<uint32_t>(block[2]) << 16 |
                            static_cast<uint32_t>(block[3]) << 24;
    if (offset < 4 || offset >= block.size() || (block.size() - offset) % 2 != 0) return {};
    // Every item, the empty last one included, must end inside the block.
    std::vector<std::wstring> items;
    std::wstring item;
    bool ended = false;
    for (size_t at = offset; at + 1 < block.size(); at += 2)
    {
        const auto unit = static_cast<char16_t>(block[at] | block[at + 1] << 8);
        if (unit != 0)
        {
            item.push_back(static_cast<wchar_t>(unit));
            continue;
        }
        // A zero with nothing collected before it is the empty item that closes the list.
        if (item.empty())
        {
            ended = true;
            break;
        }
        items.push_back(std::move(item));
        // A moved-from string has no certain content, so it is emptied before the next item.
        item.clear();
    }
    // Without the closing item the block counts as cut short, and even its complete items are
    // dropped.
    if (!ended) return {};
    std::vector<std::wstring> paths;
    for (const std::wstring& it : items)
    {
        const std::vector<std::wstring> tokens = Tokens(it);
        // The path is the third field, as in "a|b|C:\x.c". An item with fewer fields ends the
        // reading but keeps the paths found so far.
        if (tokens.size() < 3) break;
        paths.push_back(tokens[2]);
    }
    return paths;
}
