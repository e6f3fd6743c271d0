/*
 * Builds the new text of an edit box that received depot paths. Apply picks the layout from the
 * form kind, works on a copy and assigns it at the end; ClientViewLine supplies the two-sided view
 * lines.
 */
#include "CQxDropPathText.h"

const std::wstring CQxDropPathText::kEmptyFolderMarker = L"<contains no files or folders>";

namespace
{
std::wstring Quoted(const std::wstring& s)
{
    return L"\"" + s + L"\"";
}
} // namespace

std::wstring CQxDropPathText::ClientViewLine(const std::wstring& given, const std::wstring& client,
                                             bool useDepotInClientView)
{
    std::wstring path = given;
    const size_t marker = path.find(kEmptyFolderMarker);
    // Cuts the marker together with the blank before it, so an empty folder //depot/a becomes
    // //depot/a/... in the view.
    if (marker != std::wstring::npos) path = path.substr(0, marker > 0 ? marker - 1 : 0) + L"/...";
    std::wstring clientPath = L"//" + client;
    // The search starts behind the leading "//" and so finds the end of the depot name. For
    // //depot/a/b.c and client ws the client path is //ws/a/b.c, or //ws/depot/a/b.c with the
    // depot kept.
    const size_t slash = path.size() > 2 ? path.find(L'/', 2) : std::wstring::npos;
    if (!useDepotInClientView && slash != std::wstring::npos && slash > 2)
        clientPath += path.substr(slash);
    else
        clientPath += path.substr(path.empty() ? 0 : 1);
    const std::wstring depot = !path.empty() && path[0] == L' ' ? path : Quoted(path);
    return depot + L" " + Quoted(clientPath);
}

bool CQxDropPathText::Apply(std::wstring& text, int kind, const std::vector<std::wstring>& paths,
                            const std::wstring& client, bool useDepotInClientView)
{
    if (paths.empty()) return false;
    if (kind == kPlain)
    {
        text = paths.front();
        return true;
    }
    if (kind != kClient && kind != kLabel && kind != kUser) return false;
    std::wstring result = text;
    const size_t end = result.find_last_not_of(L" \t\r\n");
    result.erase(end == std::wstring::npos ? 0 : end + 1);
    // Trailing blanks and line ends are gone by now, so a second drop continues right under the
    // lines of the first.
    result += result.find(L"\r\n\r\n") != std::wstring::npos ? L"\r\n" : L"\r\n\r\n";
    for (const std::wstring& path : paths)
    {
        if (kind == kClient)
            result += ClientViewLine(path, client, useDepotInClientView);
        else
            result += path.find(L' ') != std::wstring::npos ? Quoted(path) : path;
        result += L"\r\n";
    }
    text = result;
    return true;
}
