// GzipStream: a gzip member made or taken apart one step at a time,
// over raw deflate data from zlib with the header and the trailer
// handled here. The owner points the input and output areas at its
// buffers between steps.
#pragma once

#include <cstdint>

class Error;
struct z_stream_s;

class GzipStream
{
public:
    GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;
    ~GzipStream();

    // One step each: 1 to call again (the output is full or the input
    // used up), 0 when finished or failed (the error tells which).
    int Compress(Error* e);
    int Uncompress(Error* e);

    // The whole member, trailer included, has been made or read.
    int Finished() const { return state == kDone; }
    // A member has ended and no byte of another has come yet: an end of
    // the input here is the stream's proper end (a stream may hold
    // several members, as concatenated gzip files do).
    int BetweenMembers() const { return state == kMemberEnd; }
    // Counts the steps that moved the stream on (took input, made
    // output or changed state); a step that did not is waiting.
    uint64_t Moves() const { return moves; }

    // Bytes the stream may consume; a null input pointer says that no
    // more input will come.
    const char* inPtr = nullptr;
    const char* inEnd = nullptr;
    // Room the stream may fill.
    char* outPtr = nullptr;
    char* outEnd = nullptr;

private:
    enum
    {
        kMemberEnd = 98,
        kDone = 99,
    };

    // Moves pending header or trailer bytes out (compressing) or in
    // (uncompressing); 1 while some are still to go.
    int CompressStep(Error* e);
    int UncompressStep(Error* e);
    int CopyOut();
    int CopyIn();
    void SetPending(int n);
    int Deflate(int flush, Error* e);

    z_stream_s* zs;
    int inflating = 0;
    int deflating = 0;
    int state = 0;
    unsigned char* headPtr = nullptr;
    unsigned char* headEnd = nullptr;
    unsigned long crc = 0;
    unsigned char small[10];
    int flags = 0;
    int extraLength = 0;
    // Bytes of uncompressed content, for the trailer's length.
    uint32_t count = 0;
    uint64_t moves = 0;
};
