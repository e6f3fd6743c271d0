/*
 * Runs gzip writing and reading as two state machines that share one set of fields, so an object
 * serves one direction. Each step first moves pending bytes of small out or in, and acts on state
 * only when none remain; a state that calls SetPending therefore names as its successor the state
 * that may rely on that move being complete. Content passes through zlib between the caller's
 * areas while crc and count follow the uncompressed side, to be written into the trailer or
 * compared with it.
 */
#include "GzipStream.h"

#include <zlib.h>

#include <cstring>

#include "Error.h"
#include "MsgSupp.h"

namespace
{
enum
{
    FHCRC = 0x02,
    FEXTRA = 0x04,
    FNAME = 0x08,
    FCOMMENT = 0x10,
};

// The states of both machines.
enum
{
    // Must equal the initial value of state; the others must stay clear of kMemberEnd (98) and
    // kDone (99), which are held in the same variable.
    kStart = 0,
    kDeflating = 1,
    kFinishing = 2,
    kTrailerOut = 3,
    kOutDone = 4,
    kHeaderIn = 5,
    kFlags = 6,
    kExtraLength = 7,
    kExtraSkip = 8,
    kTextSkip = 9,
    kInflating = 10,
    kTrailerIn = 11,
    kTrailerCheck = 12,
};

void PutLE32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t GetLE32(const unsigned char* p)
{
    // Widened before shifting, since a byte of 0x80 or more shifted by 24 would not fit a signed
    // int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The fourth byte is the flags, and 0 there promises that no optional field stands between header
// and data.
const unsigned char kHeader[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
} // namespace

GzipStream::GzipStream() : zs(new z_stream)
{
    // Zeroed allocator fields make zlib use its own allocation functions.
    memset(zs, 0, sizeof *zs);
}

GzipStream::~GzipStream()
{
    if (inflating) inflateEnd(zs);
    if (deflating) deflateEnd(zs);
    delete zs;
}

// n may not exceed the 10 bytes of small. When compressing, the window holds bytes to send; when
// uncompressing, it is room to fill.
void GzipStream::SetPending(int n)
{
    headPtr = small;
    headEnd = small + n;
}

int GzipStream::CopyOut()
{
    // Copies what fits: with 10 bytes pending and room for 4, 4 go out, 6 stay and the answer is
    // 1, so the next step resumes at headPtr.
    int n = int(headEnd - headPtr);
    if (n > outEnd - outPtr) n = int(outEnd - outPtr);
    if (n > 0)
    {
        memcpy(outPtr, headPtr, size_t(n));
        outPtr += n;
        headPtr += n;
    }
    return headPtr < headEnd;
}

int GzipStream::CopyIn()
{
    int n = int(headEnd - headPtr);
    if (!inPtr || n > inEnd - inPtr) n = inPtr ? int(inEnd - inPtr) : 0;
    if (n > 0)
    {
        memcpy(headPtr, inPtr, size_t(n));
        inPtr += n;
        headPtr += n;
    }
    return headPtr < headEnd;
}

int GzipStream::Deflate(int flush, Error* e)
{
    const char* in = inPtr ? inPtr : outPtr;
    zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    zs->avail_in = inPtr ? uInt(inEnd - inPtr) : 0;
    zs->next_out = reinterpret_cast<Bytef*>(outPtr);
    zs->avail_out = uInt(outEnd - outPtr);
    int r = deflate(zs, flush);
    const char* used = reinterpret_cast<const char*>(zs->next_in);
    if (inPtr)
    {
        // The checksum covers just what deflate consumed; the remainder is offered again and would
        // otherwise be counted twice.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(inPtr), uInt(used - inPtr));
        count += uint32_t(used - inPtr);
        inPtr = used;
    }
    outPtr = reinterpret_cast<char*>(zs->next_out);
    // No room or nothing to take is no failure: the owner moves on.
    if (r == Z_BUF_ERROR) return Z_OK;
    if (r != Z_OK && r != Z_STREAM_END) e->AddId(MsgSupp::Deflate);
    return r;
}

int GzipStream::CompressStep(Error* e)
{
    if (CopyOut()) return 1;
    switch (state)
    {
    case kStart:
        crc = crc32(0, nullptr, 0);
        count = 0;
        // Negative window bits select raw deflate, so zlib adds no header or checksum of its own
        // beside those made here.
        if (deflateInit2(zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK)
        {
            e->AddId(MsgSupp::DeflateInit);
            state = kDone;
            return 0;
        }
        deflating = 1;
        memcpy(small, kHeader, sizeof kHeader);
        SetPending(10);
        state = kDeflating;
        return 1;
    case kDeflating:
        if (!inPtr)
        {
            state = kFinishing;
            return 1;
        }
        if (Deflate(Z_NO_FLUSH, e) != Z_OK)
        {
            state = kDone;
            return 0;
        }
        return 1;
    case kFinishing:
        // Z_OK means output is still held back for lack of room, so the same Z_FINISH call is
        // repeated on the next step.
        switch (Deflate(Z_FINISH, e))
        {
        case Z_OK:
            return 1;
        case Z_STREAM_END:
            // Cleared first so that the destructor does not end the same stream again, even if
            // deflateEnd fails.
            deflating = 0;
            if (deflateEnd(zs) != Z_OK)
            {
                e->AddId(MsgSupp::DeflateEnd);
                state = kDone;
                return 0;
            }
            state = kTrailerOut;
            return 1;
        default:
            state = kDone;
            return 0;
        }
    case kTrailerOut:
        PutLE32(small, uint32_t(crc));
        // The length wraps at 2^32: 5 GiB of content is recorded as 1 GiB.
        PutLE32(small + 4, count);
        SetPending(8);
        state = kOutDone;
        return 1;
    default:
        state = kDone;
        return 0;
    }
}

int GzipStream::UncompressStep(Error* e)
{
    if (CopyIn()) return 1;
    switch (state)
    {
    case kStart:
        crc = crc32(0, nullptr, 0);
        count = 0;
        if (inflateInit2(zs, -MAX_WBITS) != Z_OK)
        {
            e->AddId(MsgSupp::InflateInit);
            state = kDone;
            return 0;
        }
        inflating = 1;
        SetPending(10);
        state = kHeaderIn;
        return 1;
    case kHeaderIn:
        if (small[0] != 0x1F || small[1] != 0x8B || small[2] != 8)
        {
            e->AddId(MsgSupp::GzipMagic);
            state = kDone;
            return 0;
        }
        flags = small[3];
        state = kFlags;
        return 1;
    case kFlags:
        // Optional fields come in a fixed order, and this state is re-entered after each. Flags
        // 0x18 become 0x10 and the name is skipped, then 0 and the comment is skipped, and then
        // inflating starts.
        if (flags & FEXTRA)
        {
            flags &= ~FEXTRA;
            SetPending(2);
            state = kExtraLength;
        }
        else if (flags & (FNAME | FCOMMENT))
        {
            flags &= (flags & FNAME) ? ~FNAME : ~FCOMMENT;
            state = kTextSkip;
        }
        else if (flags & FHCRC)
        {
            flags &= ~FHCRC;
            // The state stays kFlags: CopyIn takes the two bytes, then the next pass finds the bit
            // gone.
            SetPending(2);
        }
        else
            state = kInflating;
        return 1;
    case kExtraLength:
        extraLength = small[0] | small[1] << 8;
        state = kExtraSkip;
        return 1;
    case kExtraSkip:
    {
        int n = inPtr ? int(inEnd - inPtr) : 0;
        if (n > extraLength) n = extraLength;
        if (inPtr) inPtr += n;
        extraLength -= n;
        // A length of 0 passes straight on without needing input.
        if (!extraLength) state = kFlags;
        return 1;
    }
    case kTextSkip:
    {
        if (!inPtr) return 1;
        const char* zero = static_cast<const char*>(memchr(inPtr, 0, size_t(inEnd - inPtr)));
        // The text may span several inputs; without a zero byte this one is used up whole and the
        // state stays.
        inPtr = zero ? zero + 1 : inEnd;
        if (zero) state = kFlags;
        return 1;
    }
    case kInflating:
    {
        zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inPtr ? inPtr : ""));
        zs->avail_in = inPtr ? uInt(inEnd - inPtr) : 0;
        zs->next_out = reinterpret_cast<Bytef*>(outPtr);
        zs->avail_out = uInt(outEnd - outPtr);
        int r = inflate(zs, Z_NO_FLUSH);
        char* made = reinterpret_cast<char*>(zs->next_out);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(outPtr), uInt(made - outPtr));
        count += uint32_t(made - outPtr);
        outPtr = made;
        if (inPtr) inPtr = reinterpret_cast<const char*>(zs->next_in);
        // Without input or room zlib can only wait for the owner.
        if (r == Z_OK || (r == Z_BUF_ERROR && (zs->avail_in == 0 || zs->avail_out == 0))) return 1;
        if (r == Z_STREAM_END)
        {
            // inflate stops at the end of the deflate data, so inPtr now stands at the first
            // trailer byte.
            state = kTrailerIn;
            return 1;
        }
        e->AddId(MsgSupp::Inflate);
        state = kDone;
        return 0;
    }
    case kTrailerIn:
        SetPending(8);
        state = kTrailerCheck;
        return 1;
    case kTrailerCheck:
        // A damaged member must not pass for the content it claims.
        if (GetLE32(small) != uint32_t(crc) || GetLE32(small + 4) != count)
        {
            state = kDone;
            e->AddText(E_FAILED, "Gzip trailer wrong: the content is damaged.");
            return 0;
        }
        state = kMemberEnd;
        return 1;
    case kMemberEnd:
        if (!inPtr)
        {
            state = kDone;
            return 0;
        }
        if (inPtr == inEnd) return 1; // another member may follow
        // The next member, read as the first was.
        inflateReset(zs);
        crc = crc32(0, nullptr, 0);
        count = 0;
        SetPending(10);
        state = kHeaderIn;
        return 1;
    default:
        return 0;
    }
}

namespace
{
struct Snapshot
{
    int state;
    const char* in;
    char* out;
    // Compared too because the step that asks for the two header CRC bytes changes neither state
    // nor the caller's areas, yet is progress.
    const unsigned char* head;
    bool operator==(const Snapshot&) const = default;
};
} // namespace

int GzipStream::Compress(Error* e)
{
    Snapshot before{state, inPtr, outPtr, headPtr};
    int r = CompressStep(e);
    if (!(Snapshot{state, inPtr, outPtr, headPtr} == before)) ++moves;
    return r;
}

int GzipStream::Uncompress(Error* e)
{
    Snapshot before{state, inPtr, outPtr, headPtr};
    int r = UncompressStep(e);
    if (!(Snapshot{state, inPtr, outPtr, headPtr} == before)) ++moves;
    return r;
}
