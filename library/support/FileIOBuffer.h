// FileIOBuffer: a text file read and written through a buffer, with
// the line ends of its mode translated between LF (the caller's side)
// and the disk form. The translation sits above the gzip layer, so a
// compressed text file keeps its line ends inside the compressed data.
#pragma once

#include "FileIOCompress.h"

class FileIOBuffer : public FileIOCompress
{
public:
    explicit FileIOBuffer(LineType lineType);

    void SetIoBufferSize(int size) override;
    void Open(int openMode, Error* e) override;
    void Write(const char* buf, int len, Error* e) override;
    int Read(char* buf, int len, Error* e) override;
    void Close(Error* e) override;
    void Seek(int64_t offset, Error* e) override;
    int64_t Tell() override;
    int ReadLine(StrBuf* line, Error* e) override;

    // The buffer to and from the layer below; Fill answers the bytes
    // now available, 0 at the end, -1 on error.
    virtual void Flush(Error* e);
    virtual int Fill(Error* e);

    LineType GetLineType() const { return lineType; }

protected:
    // Fill, with the bytes taken out when the buffer was empty anyway.
    int FillIfEmpty(Error* e);

    char* cursor = nullptr;
    int available = 0;
    int pending = 0;
    LineType lineType;
    FixedBuffer ioBuffer;

private:
    // A CR handed out whose LF may follow (reading), and an LF still to
    // store after its CR (writing).
    char* crOut = nullptr;
    bool crPending = false;
    bool lfPending = false;
    // ReadLine's CR at the end of a fill: an LF at the start of the next
    // one ends the line.
    bool lineCr = false;
};
