#include "FileIOAppend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Error.h"

FileIOAppend::FileIOAppend() : FileIOBuffer(LineTypeCrLf) {}

void FileIOAppend::Open(int openMode, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    static const struct
    {
        const char* word;
        int flags;
    } rows[] = {
        {"open for read", O_RDONLY},
        {"open for write", O_WRONLY | O_APPEND | O_CREAT},
        {"open for read/write", O_RDWR | O_APPEND | O_CREAT},
    };
    if (openMode < FOM_READ || openMode > FOM_RW) openMode = FOM_READ;
    lineType = LineTypeCrLf;
    OpenWith(openMode, rows[openMode].flags, rows[openMode].word, err);
    available = pending = 0;
    cursor = ioBuffer.Text();
}

void FileIOAppend::Write(const char* buf, int len, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    if (len <= 0) return;
    // The whole write is one system call under the lock, so lines of
    // two writers never interleave.
    StrBuf text;
    for (const char* p = buf; p < buf + len;)
    {
        const char* lf = static_cast<const char*>(memchr(p, '\n', size_t(buf + len - p)));
        const char* stop = lf ? lf : buf + len;
        text.Append(p, int(stop - p));
        if (lf) text.Append("\r\n", 2);
        p = lf ? lf + 1 : stop;
    }
    if (LockFileRange(fd, LOCKF_EX) != 0)
    {
        SysError(err, "lock", path, errno);
        return;
    }
    FileIOBinary::Write(text.Text(), text.Length(), err);
    if (LockFileRange(fd, LOCKF_UN) != 0) SysError(err, "unlock", path, errno);
}

void FileIOAppend::Close(Error* e)
{
    // Others write to the log too: its times and permission are not
    // this writer's to set.
    mode = FOM_READ;
    FileIOBuffer::Close(e);
}

int64_t FileIOAppend::FileSize()
{
    struct stat st;
    if (fd >= 0 && LockFileRange(fd, LOCKF_SH) == 0)
    {
        int r = fstat(fd, &st);
        LockFileRange(fd, LOCKF_UN);
        if (r == 0) return int64_t(st.st_size);
    }
    if (stat(path.Text(), &st) != 0) return -1;
    return int64_t(st.st_size);
}

void FileIOAppend::Rename(FileSys* target, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    // The lock is held from the copy to the truncation: a line written
    // between the two would be lost.
    int lockFd = ::open(path.Text(), O_WRONLY | O_CLOEXEC);
    if (lockFd < 0)
    {
        SysError(err, "open for write", path, errno);
        return;
    }
    if (LockFileRange(lockFd, LOCKF_EX) != 0)
    {
        SysError(err, "lock", path, errno);
        ::close(lockFd);
        return;
    }
    CopyTo(target, FPM_RO, err);
    if (!Failed(err) && ftruncate(lockFd, 0) != 0) SysError(err, "truncate", path, errno);
    if (LockFileRange(lockFd, LOCKF_UN) != 0) SysError(err, "unlock", path, errno);
    ::close(lockFd);
}
