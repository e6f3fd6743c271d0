// AtomicFile: whole-file reads and replacements that never leave a
// half-written file: the new text goes to a fresh temporary file beside
// the target (O_EXCL, owner-only while it is written), is flushed to the
// disk and renamed over the target.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform
{
// 0, or an errno value (ENOENT when the file is not there).
int ReadWholeFile(const std::string& path, std::string& out);

// Creates the directory and any missing parents with the given mode
// (less the umask); 0 when it already exists.
int MakeDirectories(const std::string& dir, mode_t mode);

// Replaces path by data with the given mode. The temporary file is
// "<path>.tmp.<pid>.<n>"; hook, when given, runs after it is complete and
// before the rename. On failure the target is untouched and the
// temporary file removed.
int ReplaceFile(const std::string& path, const std::string& data, mode_t mode,
                void (*hook)(const char* tempPath) = nullptr);

// Removes temporary files that a replacement of path left behind when
// its process died. Only safe while the caller holds the lock that every
// writer of path takes.
void RemoveStaleTemporaries(const std::string& path);

// Holds an exclusive flock on a lock file, which it creates (0600) when
// needed. Released when destroyed or when the process ends.
class FileLock
{
public:
    explicit FileLock(const std::string& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // 0 when the lock is held, else the errno value of the failure.
    int Status() const { return status; }

private:
    int fd = -1;
    int status = 0;
};
} // namespace platform
