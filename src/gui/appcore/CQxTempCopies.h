// CQxTempCopies: the names of the temporary copies of depot revisions
// ("...-Rev-...") that this instance wrote into the "TempFiles" folder.
// The close deletes these and only these: the folder may be one the
// user shares with other instances or keeps work files in.
//
// Threads: workers add names while the user-interface thread may
// delete; every call takes the lock.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class CQxTempCopies
{
public:
    // Remembers a copy by its full path.
    void Add(const std::wstring& path);
    // The remembered paths, oldest first.
    std::vector<std::wstring> Paths() const;
    // Deletes every remembered copy that lies directly in folder and
    // whose name holds "-Rev-" (made writable first); forgets them all.
    // Returns how many files went. An empty or missing folder deletes
    // nothing.
    int DeleteAll(const std::wstring& folder);

private:
    mutable std::mutex m_Lock;
    std::vector<std::wstring> m_Paths;
};
