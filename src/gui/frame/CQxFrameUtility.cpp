#include "CQxFrameUtility.h"

#include <cwctype>

std::wstring CQxFrameUtility::GettingStartedPath(const std::wstring& helpPath)
{
    const size_t dot = helpPath.rfind(L'.');
    const size_t slash = helpPath.find_last_of(L"/\\");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
    return helpPath.substr(0, dot) + L"-gs.pdf";
}

std::wstring CQxFrameUtility::AddFilesFolder(const std::wstring& given,
                                             const std::wstring& remembered,
                                             const std::wstring& clientRoot)
{
    if (!given.empty()) return given;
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
    if (list.size() >= kManyFiles && manyWarning) manyWarning();
    return list;
}
