// FileIOBinary: a file held open as one descriptor, its bytes moved
// unchanged. The base of every class that opens a file by its name.
#pragma once

#include <cstdint>

#include "FileIO.h"

class FileIOBinary : public FileIO
{
public:
    FileIOBinary() = default;
    ~FileIOBinary() override;

    void Open(int openMode, Error* e) override;
    void Write(const char* buf, int len, Error* e) override;
    int Read(char* buf, int len, Error* e) override;
    void Close(Error* e) override;

    // -1 when the status cannot be read.
    int64_t FileSize() override;
    void Seek(int64_t offset, Error* e) override;
    int64_t Tell() override { return position; }
    int Descriptor() override { return fd; }
    // Flushed by Close, Seek, FileSize and a read.
    void SetWriteBlock(int size) override { writeBlock = size > 0 ? size : 0; }

protected:
    // The open itself with the flags of a row of the open table; the
    // name "-" takes the standard descriptor instead.
    void OpenWith(int openMode, int flags, const char* word, Error* e);
    int IsOpen() const { return fd >= 0; }

    int fd = -1;
    int64_t position = 0;

    // The gathered bytes to the disk; 0, or -1 with the failure in e.
    int FlushGathered(Error* e);

private:
    int WriteThrough(const char* buf, int len, Error* e);

    // A reserved size beyond what was written is given back at close.
    int64_t reserved = 0;
    int64_t written = 0;
    int writeBlock = 0;
    StrBuf gathered;
};
