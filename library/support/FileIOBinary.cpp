#include "FileIOBinary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Error.h"
#include "Md5Hash.h"

namespace
{
struct OpenRow
{
    const char* word;
    int flags;
    int standard;
};

const OpenRow kOpenTable[] = {
    {"open for read", O_RDONLY, 0},
    {"open for write", O_WRONLY | O_CREAT | O_TRUNC, 1},
    {"open for read/write", O_RDWR | O_CREAT, 1},
};
} // namespace

FileIOBinary::~FileIOBinary()
{
    if (fd >= 0)
    {
        Error ignore;
        FileIOBinary::Close(&ignore);
    }
}

void FileIOBinary::Open(int openMode, Error* e)
{
    if (openMode < FOM_READ || openMode > FOM_RW) openMode = FOM_READ;
    const OpenRow& row = kOpenTable[openMode];
    int flags = row.flags;
    if ((type & FST_M_EXCL) && (flags & O_CREAT)) flags |= O_EXCL;
    OpenWith(openMode, flags, row.word, e);
    if (fd < 0 || !sizeHint || openMode == FOM_READ ||
        (path.Length() == 1 && path.Text()[0] == '-'))
        return;
    // Reserving the room at once makes a full disk fail here, not
    // half way through the content.
    static const char zero = 0;
    if (lseek(fd, off_t(sizeHint - 1), SEEK_SET) < 0 || ::write(fd, &zero, 1) != 1 ||
        lseek(fd, 0, SEEK_SET) < 0)
    {
        SysError(e, "Seek", path, errno);
        return;
    }
    reserved = sizeHint;
}

void FileIOBinary::OpenWith(int openMode, int flags, const char* word, Error* e)
{
    mode = openMode;
    position = 0;
    reserved = 0;
    written = 0;
    gathered.Clear();
    if (path.Length() == 1 && path.Text()[0] == '-')
    {
        if (openMode == FOM_WRITE) fflush(stdout);
        fd = kOpenTable[openMode].standard;
        return;
    }
    if (createdFd >= 0)
    {
        // The temporary file this object just created, still empty: the
        // same file as its name would give, without a second open.
        int created = createdFd;
        createdFd = -1;
        if (openMode == FOM_WRITE && (flags & O_ACCMODE) == O_WRONLY && !(flags & O_APPEND))
        {
            fd = created;
            if (anchored && IsDeleteOnClose()) LockFileRange(fd, LOCKF_EX_NB);
            return;
        }
        ::close(created);
    }
    if (anchored) flags |= O_NONBLOCK | (openMode == FOM_READ && followReads ? 0 : O_NOFOLLOW);
    do
        fd = ::openat(AtFolder(), AtName(), flags | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 && anchored)
    {
        // Opened without blocking, so that a FIFO or a device in the
        // file's place is turned away instead of hanging the transfer
        // (O_NONBLOCK means nothing for a regular file).
        struct stat st;
        st.st_mode = 0;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        {
            ::close(fd);
            fd = -1;
            SysError(e, word, path, S_ISDIR(st.st_mode) ? EISDIR : ENXIO);
            return;
        }
        // A temporary being written stays locked while its writer lives;
        // the sweep of stale temporaries passes it over.
        if (openMode != FOM_READ && IsDeleteOnClose()) LockFileRange(fd, LOCKF_EX_NB);
    }
    if (fd >= 0) return;
    int failure = errno;
    // The name was taken: the file there is somebody else's, not a
    // temporary of ours to delete.
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) ClearDeleteOnClose();
    SysError(e, word, path, failure);
}

int FileIOBinary::Read(char* buf, int len, Error* e)
{
    if (FlushGathered(e) != 0) return -1;
    ssize_t n;
    do
        n = ::read(fd, buf, size_t(len));
    while (n < 0 && errno == EINTR);
    if (n < 0)
    {
        SysError(e, "read", path, errno);
        return -1;
    }
    position += n;
    return int(n);
}

int FileIOBinary::WriteThrough(const char* buf, int len, Error* e)
{
    for (int done = 0; done < len;)
    {
        ssize_t n = ::write(fd, buf + done, size_t(len - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
        {
            SysError(e, "write", path, n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += int(n);
    }
    return 0;
}

int FileIOBinary::FlushGathered(Error* e)
{
    if (!gathered.Length()) return 0;
    int failed = WriteThrough(gathered.Text(), gathered.Length(), e);
    gathered.Clear();
    return failed;
}

void FileIOBinary::Write(const char* buf, int len, Error* e)
{
    if (len <= 0) return;
    if (!writeBlock)
    {
        if (WriteThrough(buf, len, e) != 0) return;
    }
    else if (gathered.Length() + len <= writeBlock)
        gathered.Append(buf, len);
    else if (FlushGathered(e) != 0)
        return;
    else if (len >= writeBlock)
    {
        if (WriteThrough(buf, len, e) != 0) return;
    }
    else
        gathered.Append(buf, len);
    position += len;
    if (position > written) written = position;
    if (checksum) checksum->Update(buf, size_t(len));
}

void FileIOBinary::Seek(int64_t offset, Error* e)
{
    Error local;
    if (FlushGathered(e ? e : &local) != 0) return;
    if (lseek(fd, off_t(offset), SEEK_SET) < 0)
    {
        if (e) SysError(e, "Seek", path, errno);
        return;
    }
    position = offset;
}

void FileIOBinary::Close(Error* e)
{
    if (fd < 0) return;
    FlushGathered(e);
    int was = fd;
    fd = -1;
    // The standard descriptors stay open for the rest of the program.
    if (was < 2) return;
    if (type & FST_M_CLOSEHOOK) CloseHook(e);
    // A size hint larger than the content must not leave zeros behind.
    if (reserved > written)
        if (ftruncate(was, off_t(written)) != 0) SysError(e, "truncate", path, errno);
    reserved = 0;
    if (anchored && mode == FOM_WRITE && !Failed(e))
    {
        // On the open file itself: nothing that changed on disk since the
        // open can take these anywhere else.
        fd = was;
        ApplyModTime(e);
        Chmod(perms, e);
        fd = -1;
    }
    if (::close(was) != 0) SysError(e, "close", path, errno);
    if (!anchored && mode == FOM_WRITE && !Failed(e))
    {
        ApplyModTime(e);
        Chmod(perms, e);
    }
}

int64_t FileIOBinary::FileSize()
{
    Error ignored;
    FlushGathered(&ignored);
    struct stat st;
    if (fd >= 0 ? fstat(fd, &st) != 0 : fstatat(AtFolder(), AtName(), &st, 0) != 0) return -1;
    return int64_t(st.st_size);
}
