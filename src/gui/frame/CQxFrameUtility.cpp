/*
 * Works out paths and revisions for the main window's commands from strings alone, with no window,
 * disk access or stored state. GettingStartedPlaces builds on GettingStartedPath and only lists
 * candidates; whether a file exists there is for the caller to find out. The other functions stand
 * alone.
 */
#include "CQxFrameUtility.h"

#include <algorithm>
#include <cwctype>

std::wstring CQxFrameUtility::GettingStartedPath(const std::wstring& helpPath)
{
    const size_t dot = helpPath.rfind(L'.');
    const size_t slash = helpPath.find_last_of(L"/\\");
    // A dot before the last slash belongs to a folder: "/opt/v1.2/help" gives an empty path, while
    // "/usr/bin/quorl.htm" gives "/usr/bin/quorl-gs.pdf".
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
    return helpPath.substr(0, dot) + L"-gs.pdf";
}

std::vector<std::wstring> CQxFrameUtility::GettingStartedPlaces(const std::wstring& helpPath,
                                                                const std::wstring& shared)
{
    std::vector<std::wstring> places;
    const std::wstring beside = GettingStartedPath(helpPath);
    if (!beside.empty())
    {
        places.push_back(beside);
        const size_t slash = beside.find_last_of(L'/');
        // Finds the slash before the file's folder. For "/usr/bin/quorl-gs.pdf" slash is 8 and
        // folder 4, which gives "/usr/share/doc/quorl/quorl-gs.pdf". A file directly below "/" has
        // no such parent, and slash - 1 would wrap round, so it is ruled out first.
        const size_t folder = slash == std::wstring::npos || slash == 0
                                  ? std::wstring::npos
                                  : beside.find_last_of(L'/', slash - 1);
        if (folder != std::wstring::npos)
            places.push_back(beside.substr(0, folder) + L"/share/doc/quorl" + beside.substr(slash));
    }
    if (!shared.empty() && std::find(places.begin(), places.end(), shared) == places.end())
        places.push_back(shared);
    return places;
}

std::wstring CQxFrameUtility::AddFilesFolder(const std::wstring& given,
                                             const std::wstring& remembered,
                                             const std::wstring& clientRoot)
{
    if (!given.empty()) return given;
    // This length check also keeps remembered[i] in range in the loop below.
    if (remembered.size() < clientRoot.size()) return clientRoot;
    for (size_t i = 0; i < clientRoot.size(); ++i)
        if (std::towlower(static_cast<wint_t>(remembered[i])) !=
            std::towlower(static_cast<wint_t>(clientRoot[i])))
            return clientRoot;
    return remembered;
}

std::vector<std::wstring>
CQxFrameUtility::CollectAddedPaths(const std::vector<std::wstring>& chosen,
                                   const std::function<void()>& manyWarning)
{
    std::vector<std::wstring> list(chosen.rbegin(), chosen.rend());
    // 499 paths give no warning, 500 or more give one; an empty function is skipped.
    if (list.size() >= kManyFiles && manyWarning) manyWarning();
    return list;
}

CQxFrameUtility::HistoryStart CQxFrameUtility::SplitHistoryPath(const std::wstring& path)
{
    HistoryStart start;
    const size_t hash = path.find(L'#');
    // Without a "#" hash is npos, and substr then takes the whole path.
    start.path = path.substr(0, hash);
    if (hash == std::wstring::npos) return start;
    // Leading digits as a decimal number, like atoi.
    long value = 0;
    for (size_t i = hash + 1;
         i < path.size() && path[i] >= L'0' && path[i] <= L'9' && value < 1000000000; ++i)
        value = value * 10 + (path[i] - L'0');
    // "a#12" gives 12; "a#0", "a#" and "a#head" all give -1.
    start.revision = value > 0 ? static_cast<int>(value) : -1;
    return start;
}
