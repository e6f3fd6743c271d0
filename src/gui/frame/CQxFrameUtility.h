// CQxFrameUtility: the rules of the main window's utility commands that
// need no window: the getting-started document's path, the add-files
// dialog's first folder and the collection of the chosen files.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CQxFrameUtility
{
public:
    // The help file's path with everything from its last "." replaced by
    // "-gs.pdf"; empty for a path without a "." in its file name.
    static std::wstring GettingStartedPath(const std::wstring& helpPath);
    // Where the getting-started document may be, in order: beside the
    // help file (the build tree), then where the install puts it below the
    // program's folder (bin/../share/doc/quorl/), then the system's
    // documentation folder (shared).
    static std::vector<std::wstring> GettingStartedPlaces(const std::wstring& helpPath,
                                                          const std::wstring& shared);
    // The given folder when not empty; else the remembered folder while it
    // lies inside the client root (compared without case over the root's
    // length; always with an empty root), else the root.
    static std::wstring AddFilesFolder(const std::wstring& given, const std::wstring& remembered,
                                       const std::wstring& clientRoot);
    // The chosen paths in reverse order; manyWarning runs once, when the
    // 500th path has been added.
    static std::vector<std::wstring> CollectAddedPaths(const std::vector<std::wstring>& chosen,
                                                       const std::function<void()>& manyWarning);
    static constexpr size_t kManyFiles = 500;

    // A history start path: the part before the first "#" and the
    // revision after it (-1 for none, 0 or no number).
    struct HistoryStart
    {
        std::wstring path;
        int revision = -1;
    };
    static HistoryStart SplitHistoryPath(const std::wstring& path);
};
