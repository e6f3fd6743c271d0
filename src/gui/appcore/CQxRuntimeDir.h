// CQxRuntimeDir: the private per-user directory that holds the files
// through which the instances of one user find each other (the running
// lock and each instance's socket). Nobody but the user may reach it.
#pragma once

#include <sys/stat.h>

#include <string>

class CQxRuntimeDir
{
public:
    // "quorl" inside $XDG_RUNTIME_DIR; when that is unset or empty,
    // "quorl-<uid>" under /tmp. Empty when no safe directory can be had.
    static std::string Prepare();
    // The same rule with the two bases given. A runtime directory that is
    // not absolute, not a directory of this user, or open to others is
    // refused. The directory is made with mode 0700; an existing one must
    // be a real directory (no symbolic link) of this user that nobody
    // else may enter, else it is refused (never changed or taken over).
    static std::string Prepare(const char* runtimeDir, const std::string& tmpBase);

    // A directory of this user with no access for group or others.
    static bool IsPrivate(const struct stat& st);
};
