/*
 * Reads a file through POSIX calls on one descriptor. Open sets it, Read and Seek use it, and
 * Close gives it up. Failures go to SysError, which takes its text from errno and so must run
 * right after the failed call.
 */
#include "DiffFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Error.h"
#include "MsgOs.h"
#include "Tunables.h"

DiffFile::~DiffFile()
{
    if (fd >= 0)
        close(fd);
}

void DiffFile::Open(int /*mode*/, Error* e)
{
    fd = open(path.Text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        SysError(e, "open for read", path);
}

int DiffFile::Read(char* buf, int len, Error* e)
{
    ssize_t n;
    do
        n = read(fd, buf, size_t(len));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        SysError(e, "read", path);
    return int(n);
}

void DiffFile::Close(Error* e)
{
    if (fd >= 0 && close(fd) < 0)
        SysError(e, "close", path);
    // Reset even when close failed, so that the destructor does not close the same number again.
    fd = -1;
}

int64_t DiffFile::FileSize()
{
    struct stat st;
    if (fd >= 0 ? fstat(fd, &st) : stat(path.Text(), &st))
        return -1;
    return int64_t(st.st_size);
}

void DiffFile::Seek(int64_t offset, Error* e)
{
    if (lseek(fd, off_t(offset), SEEK_SET) < 0)
        SysError(e, "Seek", path);
}

int DiffFile::ReadLine(StrBuf* line, Error* e)
{
    line->Clear();
    int limit = BufferSize();
    char c;
    int n = 0;
    while (n < limit)
    {
        int got = Read(&c, 1, e);
        if (got <= 0)
            break;
        if (c == '\n')
            return 1;
        line->Extend(c);
        ++n;
    }
    line->Terminate();
    // With a limit of 4, abcd followed by LF gives -1 first, then 1 with an empty line.
    return n ? -1 : 0;
}

int DiffFile::BufferSize()
{
    return Tunables::Get(T_FILESYS_BUFSIZE);
}

void DiffFile::SysError(Error* e, const char* operation, const StrPtr& arg)
{
    char text[256];
    const char* msg = strerror_r(errno, text, sizeof text);
    e->AddId(MsgOs::Sys) << operation << arg << msg;
}
