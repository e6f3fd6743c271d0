// CQxDiffCleanup: the temporary files handed to one run of the diff
// program, removed once it has ended. Whoever waits for the program owns
// it: the command itself when it waits, else the watcher that RunApp
// starts, from the moment it is started.
#pragma once

#include <string>
#include <vector>

class CQxDiffCleanup
{
public:
    CQxDiffCleanup() = default;
    CQxDiffCleanup(const CQxDiffCleanup&) = delete;
    CQxDiffCleanup& operator=(const CQxDiffCleanup&) = delete;

    void AddFile(const std::string& path) { m_Files.push_back(path); }
    const std::vector<std::string>& Files() const { return m_Files; }
    // Makes each file writable by its owner and deletes it.
    void RemoveFiles();

    // The started program, filled by RunApp.
    int m_ProcessId = 0;

private:
    std::vector<std::string> m_Files;
};
