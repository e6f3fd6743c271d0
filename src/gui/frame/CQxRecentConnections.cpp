/*
 * Carries connections from stored entries to numbered menu labels and back again. Entries are
 * shortened and sorted, the caller numbers them through ItemLabel, and ParseLabel later undoes the
 * label. The two directions depend on each other: the tab put after the port is where parsing
 * splits, and the three characters before the text are what parsing cuts off.
 */
#include "CQxRecentConnections.h"

#include <utility>

std::wstring CQxRecentConnections::MenuText(const std::wstring& entry)
{
    std::wstring text = entry;
    const size_t at = text.find(L'@');
    if (at != std::wstring::npos && at > 0) text.erase(at);
    size_t start = 0;
    if (!text.empty() && text[0] == L'"')
    {
        const size_t quote = text.find(L'"', 1);
        // The search for the blank starts at the closing quote, so blanks inside the port stay. In
        // "my host:1" ws ann, with the port quoted, the quote is at 10 and the blank at 11 becomes
        // the tab; the one between client and user remains.
        if (quote != std::wstring::npos) start = quote;
    }
    const size_t blank = text.find(L' ', start);
    if (blank != std::wstring::npos && blank > 0) text[blank] = L'\t';
    return text;
}

std::vector<std::wstring>
CQxRecentConnections::SortedMenuTexts(const std::array<std::wstring, kEntries>& entries)
{
    std::array<std::wstring, kEntries> texts;
    for (int i = 0; i < kEntries; ++i)
        texts[size_t(i)] = MenuText(entries[size_t(i)]);
    // Exact code-unit order; empty texts come first and are left out.
    for (bool swapped = true; swapped;)
    {
        swapped = false;
        // Passes repeat until one makes no swap. The comparison must stay strict, since swapping
        // equal texts would keep the loop running for ever.
        for (size_t i = 0; i + 1 < texts.size(); ++i)
            if (texts[i].compare(texts[i + 1]) > 0)
            {
                std::swap(texts[i], texts[i + 1]);
                swapped = true;
            }
    }
    std::vector<std::wstring> out;
    for (const std::wstring& t : texts)
        if (!t.empty()) out.push_back(t);
    return out;
}

std::wstring CQxRecentConnections::ItemLabel(int k, const std::wstring& text)
{
    // The remainder keeps the prefix at three characters for item 10 too, as ParseLabel expects.
    return L"&" + std::to_wstring(k % 10) + L" " + text;
}

bool CQxRecentConnections::ParseLabel(const std::wstring& label, Connection& out)
{
    if (label.size() <= 3) return false;
    std::wstring text = label.substr(3);
    const size_t at = text.find(L'@');
    if (at != std::wstring::npos && at > 0) text.erase(at);
    size_t end = std::wstring::npos;
    if (!text.empty() && text[0] == L'"')
    {
        const size_t quote = text.find(L'"', 1);
        // One past the closing quote is the tab's place, the same position the unquoted case
        // finds.
        if (quote != std::wstring::npos) end = quote + 1;
    }
    else
        end = text.find(L'\t');
    std::wstring port = text.substr(0, end);
    std::wstring rest =
        end == std::wstring::npos || end >= text.size() ? std::wstring() : text.substr(end + 1);
    const size_t a = port.find_first_not_of(L'"'), b = port.find_last_not_of(L'"');
    out.port = a == std::wstring::npos ? std::wstring() : port.substr(a, b - a + 1);
    const size_t blank = rest.find(L' ');
    // The rest splits at its first blank: "host:1", a tab and "ws ann" give client "ws" and user
    // "ann". Without a blank all of it is the client and the user is empty.
    out.client = rest.substr(0, blank);
    out.user = blank == std::wstring::npos ? std::wstring() : rest.substr(blank + 1);
    return true;
}

std::wstring CQxRecentConnections::EntryText(const std::wstring& port, const std::wstring& client,
                                             const std::wstring& user)
{
    // A port with a blank inside needs the quotes, or MenuText would take that blank for the
    // port's end.
    const bool quote = port.find(L' ', 1) != std::wstring::npos;
    return (quote ? L"\"" + port + L"\"" : port) + L" " + client + L" " + user;
}
