// FileIOCompress: a binary file whose disk form may be gzip. In mode 1
// the disk holds gzip and callers see the plain content; in mode 2 the
// disk holds the plain content and callers see gzip data. The mode is
// taken from the type at each open.
#pragma once

#include <memory>

#include "FileIOBinary.h"

class GzipStream;

class FileIOCompress : public FileIOBinary
{
public:
    FileIOCompress();
    ~FileIOCompress() override;

    void Open(int openMode, Error* e) override;
    void Write(const char* buf, int len, Error* e) override;
    int Read(char* buf, int len, Error* e) override;
    void Close(Error* e) override;
    void Seek(int64_t offset, Error* e) override;

protected:
    enum
    {
        kPlain = 0,
        kDiskGzip = 1,
        kCallerGzip = 2,
    };

    // The compressing (or, in mode 2, uncompressing) layer itself, for
    // the classes above that add their own Write and Read.
    void WriteStream(const char* buf, int len, Error* e);
    int ReadStream(char* buf, int len, Error* e);

    int compression = kPlain;

private:
    // Writes the filled part of the stream buffer; it starts again.
    void WriteOut(Error* e);
    // The caller's gzip data of mode 2 may end with output still held
    // in zlib: everything that the input gave is stored.
    void DrainCallerGzip(Error* e);
    void Finish(Error* e);

    std::unique_ptr<GzipStream> stream;
    std::unique_ptr<char[]> streamBuffer;
    int streamSize = 0;
};
