#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform
{
namespace
{
std::atomic<unsigned> tempCounter{0};

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0)
    {
        ssize_t w = write(fd, p, n);
        if (w < 0)
        {
            if (errno == EINTR) continue;
            return errno;
        }
        p += w;
        n -= size_t(w);
    }
    return 0;
}

// So that the rename itself survives a power cut.
void SyncDirectory(const std::string& dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}
} // namespace

namespace
{
// Reads into [at, at + size) until it is full or the file ends; the
// bytes read, or -1 with errno.
ssize_t ReadFully(int fd, char* at, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t r = read(fd, at + done, size - done);
        if (r < 0)
        {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += size_t(r);
    }
    return ssize_t(done);
}
} // namespace

int ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    // The size the file has now is read straight into place; whatever
    // follows (a file that grew meanwhile, or one whose size says
    // nothing, as a pipe's) is read on in steps until its end.
    struct stat st;
    out.resize(fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? size_t(st.st_size) : 0);
    int rc = 0;
    ssize_t got = ReadFully(fd, out.data(), out.size());
    if (got < 0)
        rc = errno;
    else
    {
        out.resize(size_t(got));
        char buffer[16384];
        while ((got = ReadFully(fd, buffer, sizeof buffer)) > 0)
            out.append(buffer, size_t(got));
        if (got < 0) rc = errno;
    }
    if (rc) out.clear();
    close(fd);
    return rc;
}

int MakeDirectories(const std::string& dir, mode_t mode)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    std::string parent = DirectoryOf(dir);
    if (parent != dir && parent != "." && parent != "/")
        if (int rc = MakeDirectories(parent, mode)) return rc;
    if (mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return errno;
    return 0;
}

int ReplaceFile(const std::string& path, const std::string& data, mode_t mode,
                void (*hook)(const char* tempPath))
{
    std::string temp;
    int fd = -1;
    // A fresh name on every collision: an earlier writer that died may
    // have left its file, and O_EXCL never reuses it.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = path + ".tmp." + std::to_string(getpid()) + "." +
               std::to_string(tempCounter.fetch_add(1, std::memory_order_relaxed));
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;

    int rc = WriteAll(fd, data.data(), data.size());
    if (!rc && mode != 0600 && fchmod(fd, mode) != 0) rc = errno;
    if (!rc && fsync(fd) != 0) rc = errno;
    if (close(fd) != 0 && !rc) rc = errno;
    if (!rc && hook) hook(temp.c_str());
    if (!rc && rename(temp.c_str(), path.c_str()) != 0) rc = errno;
    if (rc)
    {
        unlink(temp.c_str());
        return rc;
    }
    SyncDirectory(DirectoryOf(path));
    return 0;
}

void RemoveStaleTemporaries(const std::string& path)
{
    std::string dir = DirectoryOf(path);
    std::string prefix = BaseOf(path) + ".tmp.";
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (struct dirent* e = readdir(d))
    {
        if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0)
            unlink((dir + "/" + e->d_name).c_str());
    }
    closedir(d);
}

FileLock::FileLock(const std::string& lockPath)
{
    fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        status = errno;
        return;
    }
    while (flock(fd, LOCK_EX) != 0)
    {
        if (errno == EINTR) continue;
        status = errno;
        close(fd);
        fd = -1;
        return;
    }
}

FileLock::~FileLock()
{
    if (fd >= 0) close(fd);
}
} // namespace platform
