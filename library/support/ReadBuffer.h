// ReadBuffer: reads one input of the diff engine through a block buffer
// of FileSys::BufferSize bytes, or kBlock when that is more (a smaller
// file needs no more than its size). Tokenising reads it once from the start;
// confirming tokens and writing output seek back, and a seek that stays
// inside the block costs nothing.
//
// Read and seek failures end the data where they happen and are kept in
// the buffer's own Error, which the diff engine reports to its caller.
#pragma once

#include <cstdint>

#include "Error.h"
#include "FileSys.h"

class ReadBuffer
{
public:
    ReadBuffer() = default;
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    ~ReadBuffer();

    // The least block size.
    static constexpr int kBlock = 64 << 10;

    // Opens the file for reading into e; starts empty at offset 0.
    void Open(FileSys* f, Error* e);
    // Frees the block and closes the file.
    void Close();

    // Lets go of the bytes held: what is read next comes from the file
    // again.
    void Forget() { cur = end = buffer; }
    // Reads the next block; 0 at the end of the data.
    int Fill();
    // Bytes left in the block, filling it when empty; 0 at the end.
    int Avail() { return cur < end || Fill() ? int(end - cur) : 0; }
    int AtEnd() { return !Avail(); }
    // The next byte, or -1 at the end.
    int Next() { return Avail() ? static_cast<unsigned char>(*cur++) : -1; }
    int Peek() { return Avail() ? static_cast<unsigned char>(*cur) : -1; }

    // The valid bytes of the block, for the token readers; Skip moves
    // past n of them (n <= Avail()).
    const char* Cur() const { return cur; }
    const char* Limit() const { return end; }
    void Skip(int n) { cur += n; }

    int64_t Read(char* dst, int64_t n);
    // Up to and including the byte, at most n bytes.
    int64_t CopyUntil(char* dst, char byte, int64_t n);
    // Up to the byte, not past it, at most n bytes (-1: no limit).
    int64_t SkipTo(char byte, int64_t n);
    // Compares the next n bytes of both (memcmp order), advancing both.
    int CompareWith(ReadBuffer& other, int64_t n);
    void Seek(int64_t offset);
    // At most min(n, available) bytes of a token; available goes down
    // by the bytes consumed. Line-end mode 1 turns CR into LF; 2 and 3
    // turn CR LF into LF; others copy.
    int ReadText(char* dst, int n, int64_t& available, int lineMode);

    // The file offset of the next byte.
    int64_t Tell() const { return position - (end - cur); }
    // The size the data has; smaller than the file when reading failed.
    int64_t Size() const { return size; }
    // Whether the file told its size when it was opened.
    bool SizeKnown() const { return !sizeUnknown; }
    // Read and seek failures.
    const Error* ReadError() const { return &error; }

private:
    char* cur = nullptr;
    char* buffer = nullptr;
    char* end = nullptr;
    int64_t size = 0;
    int64_t position = 0;
    int bufferSize = 0;
    FileSys* file = nullptr;
    Error error;
    // The size was unknown at open: read until the file says the end.
    bool sizeUnknown = false;
};
