// DiffSequence: one input of a comparison as a table of tokens. Each
// token keeps only its 32-bit hash and where it starts in the file (16
// bytes), so an input need not fit in memory; its text is read again
// from the file when it must be confirmed or written.
//
// Entry i holds the hash of token i and its start; entry Count() holds
// the end of the last token.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ReadBuffer.h"

class DiffOptions;
class Sequencer;

struct DiffToken
{
    uint32_t hash;
    int64_t offset;
};

class DiffSequence
{
public:
    // Opens the file and cuts it into tokens with the reader of the
    // options' mode. Stops at the first failure in e, read failures
    // included; the caller checks e.
    DiffSequence(FileSys* file, const DiffOptions& options, Error* e);
    DiffSequence(const DiffSequence&) = delete;
    DiffSequence& operator=(const DiffSequence&) = delete;
    ~DiffSequence();

    // Ends a token at the current read position.
    void AddToken(uint32_t hash, Error* e);

    int Count() const { return count; }
    uint32_t Hash(int i) const { return tokens[i].hash; }
    int64_t Start(int i) const { return tokens[i].offset; }
    int64_t Length(int i) const { return tokens[i + 1].offset - tokens[i].offset; }
    const DiffToken* Tokens() const { return tokens; }
    int64_t FileSize() const { return file->Size(); }
    int64_t Tell() const { return file->Tell(); }

    // Positions the file at the start of token i.
    void Seek(int i) { file->Seek(tokens[i].offset); }
    // Writes the bytes from the read position up to the start of token
    // n (at most Count()); 1 when nothing was written or the last byte
    // was LF, else 0.
    int WriteTokens(FILE* out, int n, int lineMode);
    // At most size bytes of the text from the read position up to the
    // start of token n; 0 when nothing is left.
    int ReadUpTo(int n, char* buf, int size, int lineMode);
    // The text of token i, at most size bytes; the count copied.
    int ReadToken(int i, char* buf, int size, int lineMode);

    Sequencer* Reader() const { return reader; }
    ReadBuffer* File() const { return file; }
    // Failures of reading the file after it was opened.
    const Error* ReadError() const { return file->ReadError(); }

    // The library's 32-bit text hash: h = h * 293 + byte, wrapping.
    static uint32_t HashBytes(uint32_t h, const char* p, int64_t n);
    static uint32_t HashByte(uint32_t h, unsigned char c) { return h * 293 + c; }

private:
    void Grow(Error* e);

    DiffToken* tokens = nullptr;
    int count = 0;
    int capacity = 0;
    int growths = 0;
    Sequencer* reader = nullptr;
    ReadBuffer* file = nullptr;
};
