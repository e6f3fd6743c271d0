/*
 * Collects paths under a mutex and, on DeleteAll, removes those files that pass the checks on
 * name, folder and file type.
 */
#include "CQxTempCopies.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

void CQxTempCopies::Add(const std::wstring& path)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Paths.push_back(path);
}

std::vector<std::wstring> CQxTempCopies::Paths() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Paths;
}

int CQxTempCopies::DeleteAll(const std::wstring& folder)
{
    // Swapping the list out keeps the lock short: workers can add while files are being deleted,
    // and what they add waits for the next call. The list is emptied even when the folder check
    // below fails.
    std::vector<std::wstring> paths;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        paths.swap(m_Paths);
    }
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return 0;
    const fs::path dir = fs::weakly_canonical(fs::path(folder), ec);
    int deleted = 0;
    for (const std::wstring& p : paths)
    {
        const fs::path file(p);
        if (file.filename().wstring().find(L"-Rev-") == std::wstring::npos) continue;
        // Only a plain file directly in the folder: a name that reached
        // elsewhere (a link, "..") is left alone.
        if (fs::weakly_canonical(file.parent_path(), ec) != dir || ec) continue;
        // symlink_status looks at the link itself, so a link is skipped and its target keeps its
        // permissions.
        if (!fs::is_regular_file(fs::symlink_status(file, ec))) continue;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                        ec);
        if (fs::remove(file, ec)) ++deleted;
    }
    return deleted;
}
