/*
 * Builds and splits the text forms of a changelist filter. One function turns the range dialog's
 * values into a revision suffix, with the server level deciding which have forms may be used; the
 * other two work on typed and stored path lists and keep no state.
 */
#include "QxChangeFilter.h"

namespace QxChangeFilter
{
namespace
{
std::wstring TrimTrailingBlanks(std::wstring text)
{
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    return text;
}

std::wstring Unquote(std::wstring text)
{
    while (!text.empty() && text.front() == L'"')
        text.erase(0, 1);
    while (!text.empty() && text.back() == L'"')
        text.pop_back();
    return text;
}
} // namespace

std::wstring BuildRangeSuffix(const Range& r, int serverLevel)
{
    if (r.fromKind == 0 && r.toKind == 1) return std::wstring();
    const bool exclusiveHave = serverLevel > kExclusiveHaveLevel;
    std::wstring out;
    switch (r.fromKind)
    {
    case 0:
        out = L"#1";
        break;
    case 1:
        // Revision "3" up to an inclusive have gives "#3,#have"; an exclusive have up to the head
        // gives "#>have,#head" on level 11 and "#have,#head" on level 10.
        out = exclusiveHave && r.fromExclusive ? L"#>have" : L"#have";
        break;
    case 2:
        out = L"#" + r.fromRevision;
        break;
    default:
        out = L"@" + r.fromValue;
        break;
    }
    switch (r.toKind)
    {
    case 0:
        out += !exclusiveHave || r.toInclusive ? L",#have" : L",#<have";
        break;
    case 1:
        out += L",#head";
        break;
    case 2:
        out += L",#" + r.toRevision;
        break;
    default:
        out += L",@" + r.toValue;
        break;
    }
    return out;
}

std::vector<std::wstring> SplitTypedFilter(const std::wstring& text)
{
    std::vector<std::wstring> out;
    auto add = [&](const std::wstring& piece)
    {
        // Blanks go first, since a closing quote followed by blanks would otherwise not be at the
        // end and would stay.
        std::wstring entry = Unquote(TrimTrailingBlanks(piece));
        if (!entry.empty()) out.push_back(entry);
    };
    size_t start = 0;
    // Searching from index 2 passes over the first entry's own slashes. The text //a/... "//b
    // c/..." yields //a/... and //b c/... without the quotes.
    for (size_t at = text.find(L"//", 2); at != std::wstring::npos; at = text.find(L"//", at + 2))
    {
        size_t cut = at;
        if (cut > start && text[cut - 1] == L'"') --cut;
        if (cut <= start) continue;
        add(text.substr(start, cut - start));
        start = cut;
    }
    add(text.substr(start));
    return out;
}

std::wstring RecentFilterText(const std::wstring& stored)
{
    std::wstring text = stored;
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t'))
        text.pop_back();
    for (size_t at = text.find(L"\t//"); at != std::wstring::npos; at = text.find(L"\t//", at))
        text[at] = L' ';
    return text;
}
} // namespace QxChangeFilter
