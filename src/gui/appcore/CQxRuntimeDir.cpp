#include "CQxRuntimeDir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

bool CQxRuntimeDir::IsPrivate(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string CQxRuntimeDir::Prepare()
{
    return Prepare(getenv("XDG_RUNTIME_DIR"), "/tmp");
}

std::string CQxRuntimeDir::Prepare(const char* runtimeDir, const std::string& tmpBase)
{
    std::string dir;
    struct stat st;
    if (runtimeDir && *runtimeDir)
    {
        if (runtimeDir[0] != '/' || lstat(runtimeDir, &st) != 0 || !IsPrivate(st)) return {};
        dir = std::string(runtimeDir) + "/quorl";
    }
    else
        dir = tmpBase + "/quorl-" + std::to_string(geteuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // Under /tmp anyone may have made it first: only ours, as we would
    // have made it, will do.
    if (lstat(dir.c_str(), &st) != 0 || !IsPrivate(st)) return {};
    return dir;
}
