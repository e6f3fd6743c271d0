/*
 * Reads and writes a file through one POSIX descriptor, fd, which is -1 while nothing is open.
 * Open sets it, Write and Read loop over interrupted calls, and Close gives it up and then settles
 * the file's time and permission. Failures go to the caller's Error with the path.
 */
#include "PlainFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Error.h"
#include "Md5Hash.h"

FileSys* PlainFile::Make(FileSysType type)
{
    if (FileSys* f = FileSys::NewForType(type))
        return f;
    return new PlainFile(type);
}

PlainFile::PlainFile(FileSysType t) { SetType(t); }

PlainFile::~PlainFile()
{
    if (fd >= 0)
        ::close(fd);
}

void PlainFile::Open(int openMode, Error* e)
{
    if (fd >= 0)
        ::close(fd);
    mode = openMode;
    int flags = O_RDONLY;
    if (openMode != FOM_READ)
    {
        flags = (openMode == FOM_RW ? O_RDWR : O_WRONLY) | O_CREAT;
        // Append wins over truncation, and FOM_RW does neither, so existing content stays.
        if ((type & FST_MASK) == FST_APPEND)
            flags |= O_APPEND;
        else if (openMode == FOM_WRITE)
            flags |= O_TRUNC;
        if (type & FST_M_EXCL)
            flags |= O_EXCL;
    }
    do
        fd = ::open(path.Text(), flags | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        SysError(e, openMode == FOM_READ ? "open for read" : "open for write", path, errno);
}

void PlainFile::Write(const char* buf, int len, Error* e)
{
    // Hashed before the loop, which moves buf and len.
    if (checksum && len > 0)
        checksum->Update(buf, size_t(len));
    while (len > 0)
    {
        ssize_t n = ::write(fd, buf, size_t(len));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so EIO stands in for it.
        if (n <= 0)
        {
            SysError(e, "write", path, n < 0 ? errno : EIO);
            return;
        }
        buf += n;
        len -= int(n);
    }
}

int PlainFile::Read(char* buf, int len, Error* e)
{
    ssize_t n;
    do
        n = ::read(fd, buf, size_t(len));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        SysError(e, "read", path, errno);
    return int(n);
}

void PlainFile::Close(Error* e)
{
    if (fd < 0)
        return;
    // errno is saved at once, before later calls can change it.
    int failed = ::close(fd) != 0 ? errno : 0;
    fd = -1;
    if (failed)
        SysError(e, "close", path, failed);
    else if (mode != FOM_READ)
    {
        // Done after the last write, which would change the modification time again.
        ApplyModTime(e);
        Chmod(perms, e);
    }
}

int64_t PlainFile::FileSize()
{
    struct stat st;
    // A failed lookup gives 0, just like an empty file.
    if (fd >= 0 ? fstat(fd, &st) : ::stat(path.Text(), &st))
        return 0;
    return int64_t(st.st_size);
}
