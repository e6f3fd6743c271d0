// PlainFile: a file object straight over a descriptor, bytes in and out
// unchanged, for the settings, ticket and log files until the I/O
// layer's own classes are there. Readers of those files take CR LF, CR
// or LF alike, and writers write LF, the native form, so they need no
// line-end translation.
#pragma once

#include "FileIO.h"

class PlainFile : public FileIO
{
public:
    // The I/O layer's object for the type when it has a class for it,
    // else a PlainFile of that type; owned by the caller.
    static FileSys* Make(FileSysType type);

    explicit PlainFile(FileSysType t);
    ~PlainFile() override;

    // Writing truncates, or appends for FST_APPEND; FST_M_EXCL refuses
    // an existing file. New files are made 0600 and get the pending
    // permission when closed.
    void Open(int openMode, Error* e) override;
    void Write(const char* buf, int len, Error* e) override;
    int Read(char* buf, int len, Error* e) override;
    void Close(Error* e) override;
    int Descriptor() override { return fd; }
    int64_t FileSize() override;

private:
    int fd = -1;
};
