// PlainTestFile: the smallest file class over a descriptor, so that the
// operations of the file base can be exercised before (and apart from)
// the I/O layer's own classes. Tests and benchmarks only.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Error.h"
#include "FileIO.h"
#include "Md5Hash.h"

// Supplies just the descriptor handling; path, type, perms, checksum and error reporting come from
// FileIO. The path must be set before Open, and Read and Write need an Open that succeeded.
class PlainTestFile : public FileIO
{
public:
    explicit PlainTestFile(FileSysType t = FST_BINARY) { SetType(t); }
    ~PlainTestFile() override
    {
        if (fd >= 0) ::close(fd);
    }

    void Open(int openMode, Error* e) override
    {
        mode = openMode;
        // Modes other than read and write open for both and keep existing contents, as only
        // FOM_WRITE truncates. A new file starts as 0600; after writing, Close gives it its real
        // permissions.
        int flags = openMode == FOM_READ    ? O_RDONLY
                    : openMode == FOM_WRITE ? O_WRONLY | O_CREAT | O_TRUNC
                                            : O_RDWR | O_CREAT;
        if (openMode != FOM_READ && (type & FST_M_EXCL)) flags |= O_EXCL;
        fd = ::open(path.Text(), flags | O_CLOEXEC, 0600);
        if (fd < 0)
            SysError(e, openMode == FOM_READ ? "open for read" : "open for write", path, errno);
    }
    void Write(const char* buf, int len, Error* e) override
    {
        // The digest takes in a buffer only after it was written in full, so it never covers bytes
        // that failed to reach the file.
        if (::write(fd, buf, size_t(len)) != len)
            SysError(e, "write", path, errno);
        else if (checksum)
            checksum->Update(buf, size_t(len));
    }
    int Read(char* buf, int len, Error* e) override
    {
        // Short reads on purpose: callers must not rely on full chunks.
        if (len > shortReads && shortReads > 0) len = shortReads;
        ssize_t n = ::read(fd, buf, size_t(len));
        if (n < 0) SysError(e, "read", path, errno);
        return int(n);
    }
    void Close(Error* e) override
    {
        if (fd < 0) return;
        if (::close(fd) != 0) SysError(e, "close", path, errno);
        // Makes a second Close a no-op and keeps the destructor from closing a number that may
        // since belong to another file.
        fd = -1;
        // Comes after the last write, which would otherwise move the modification time just set.
        if (mode == FOM_WRITE)
        {
            ApplyModTime(e);
            Chmod(perms, e);
        }
    }
    int Descriptor() override { return fd; }

    // Largest count one Read may return, or 0 for no cap: with 3, a request for 4096 bytes yields
    // at most 3.
    int shortReads = 0;

private:
    int fd = -1;
};

#include <cstdlib>
#include <string>

#include "StrBuf.h"

// A fresh directory under /tmp, removed with everything in it.
class ScratchDir
{
public:
    ScratchDir()
    {
        // A writable array, because mkdtemp fills in the six X's in place.
        char name[] = "/tmp/qxfsXXXXXX";
        dir = mkdtemp(name) ? name : "";
    }
    ~ScratchDir()
    {
        PlainTestFile f;
        f.RemoveTree(StrBuf(dir.c_str()), nullptr);
    }
    std::string operator/(const std::string& name) const { return dir + "/" + name; }
    const std::string& Path() const { return dir; }

private:
    std::string dir;
};

inline void WriteBytes(const std::string& name, const std::string& bytes)
{
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
    {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        (void)n;
        ::close(fd);
    }
}

// Answers "<missing>" for a file that can't be opened, so a test can tell it from an empty one.
inline std::string ReadBytes(const std::string& name)
{
    std::string out;
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    ::close(fd);
    return out;
}
