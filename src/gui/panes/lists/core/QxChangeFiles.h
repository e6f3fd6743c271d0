// QxChangeFiles: what the submitted changelists pane reads of a short
// describe ("describe -s") of a change and how it turns it into sync
// arguments: the files after "Affected files" with their revisions, the
// roll-back targets, and the change-only sync argument by server level.
#pragma once

#include <string>
#include <vector>

namespace QxChangeFiles
{
struct File
{
    std::wstring path;
    int revision = 0;
};

// The files of a short describe text (line ends of either kind). False
// when a path has no "#" after it: the text cannot be trusted and the
// caller syncs or sends nothing; files then holds those read before it.
bool Parse(const std::wstring& text, std::vector<File>& files);

// The sync arguments that put each file back to the revision before the
// change: "#none" for a file the change added at its first revision.
std::vector<std::wstring> RollbackArgs(const std::vector<File>& files);

// The sync argument of a scope: 0 the whole workspace at the change, 1
// only the change's own revisions (the range form on servers that lack
// the "=" form).
std::wstring SyncArg(int scope, long change, int serverLevel);

// The first server level that syncs to "@=N".
constexpr int kLevelOwnRevisions = 17;
} // namespace QxChangeFiles
