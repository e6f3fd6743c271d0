// DiffFile: the few file operations the diff engine reads its inputs
// with, over POSIX calls, in the shape of the library's file object.
// Stands in until the file object exists; reading fails and reports
// like it.
#pragma once

#include <cstdint>

#include "StrBuf.h"

class Error;

class DiffFile
{
public:
    DiffFile() = default;
    DiffFile(const DiffFile&) = delete;
    DiffFile& operator=(const DiffFile&) = delete;
    virtual ~DiffFile();

    void SetPath(const char* name) { path.Set(name); }
    const StrPtr* Path() const { return &path; }

    // Mode 0 only: the diff engine reads.
    virtual void Open(int mode, Error* e);
    // The count read, 0 at the end, -1 on error.
    virtual int Read(char* buf, int len, Error* e);
    virtual void Close(Error* e);
    // -1 when the status cannot be read.
    virtual int64_t FileSize();
    virtual void Seek(int64_t offset, Error* e);
    // One line without its LF: 1 when it ended with LF, -1 when cut at
    // BufferSize or by the end of the file, 0 at the end.
    virtual int ReadLine(StrBuf* line, Error* e);

    // The tunable filesys.bufsize.
    static int BufferSize();

    // "%operation%: %arg%: %errmsg%" with the text of errno.
    static void SysError(Error* e, const char* operation, const StrPtr& arg);

private:
    StrBuf path;
    int fd = -1;
};
