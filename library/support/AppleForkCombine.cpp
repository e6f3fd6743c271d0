/*
 * Builds an AppleSingle or AppleDouble container from entries handed over one at a time. Each
 * entry runs through BeginFork, WriteData and EndFork; descriptors gather in header while contents
 * go to data or, once large, to spill. The first Read seals the header, so all entries must be in
 * by then; Reset makes the object ready for another container.
 */
#include "AppleForkCombine.h"

#include <cstring>

#include "AppleFormat.h"
#include "Error.h"
#include "FileSys.h"

AppleForkCombine::AppleForkCombine()
{
    Reset();
}

AppleForkCombine::~AppleForkCombine() = default;

void AppleForkCombine::Reset()
{
    header.Clear();
    char fixed[AppleFormat::kFixed] = {};
    AppleFormat::Put32(fixed, AppleFormat::kDouble);
    AppleFormat::Put32(fixed + 4, AppleFormat::kVersion);
    header.Append(fixed, AppleFormat::kFixed);
    data.Clear();
    data.Terminate();
    spill.reset();
    entries = 0;
    current = 0;
    dataForkSeen = 0;
    output = 0;
    position = 0;
}

void AppleForkCombine::BeginFork(int entryId, Error* /*e*/)
{
    // Offset and length stay zero for now: EndFork fills in the length, Seal the offset.
    char descriptor[AppleFormat::kDescriptor] = {};
    AppleFormat::Put32(descriptor, uint32_t(entryId));
    header.Append(descriptor, AppleFormat::kDescriptor);
    if (entryId == 1) dataForkSeen = 1;
    current = 0;
}

void AppleForkCombine::WriteData(const char* bytes, int n, Error* e)
{
    // The test sees only bytes already held, so the write that crosses kSpillAbove stays in memory
    // and the next one moves everything to the file.
    if (!spill && data.Length() > kSpillAbove)
    {
        spill.reset(FileSys::NewForType(FST_BINARY));
        if (!spill->NameTempInTempDir(e))
        {
            spill.reset();
            return;
        }
        spill->Open(FOM_WRITE, e);
        spill->Write(data.Text(), data.Length(), e);
        data.Clear();
        data.Terminate();
    }
    if (spill)
        spill->Write(bytes, n, e);
    else
        data.Append(bytes, n);
    current += n;
}

void AppleForkCombine::EndFork(Error* /*e*/)
{
    char* descriptor = header.Text() + AppleFormat::kFixed + AppleFormat::kDescriptor * entries;
    AppleFormat::Put32(descriptor + 8, uint32_t(current));
    ++entries;
    current = 0;
}

void AppleForkCombine::Seal(Error* e)
{
    char* p = header.Text();
    // Contents start right after the descriptors. With two entries of 10 and 5 bytes the header is
    // 26 + 24 = 50 bytes, so the offsets are 50 and 60.
    uint32_t at = uint32_t(header.Length());
    for (int i = 0; i < entries; ++i)
    {
        char* descriptor = p + AppleFormat::kFixed + AppleFormat::kDescriptor * i;
        AppleFormat::Put32(descriptor + 4, at);
        at += AppleFormat::Get32(descriptor + 8);
    }
    AppleFormat::Put16(p + 24, uint16_t(entries));
    if (dataForkSeen) AppleFormat::Put32(p, AppleFormat::kSingle);
    if (spill)
    {
        spill->Close(e);
        spill->Open(FOM_READ, e);
    }
}

int AppleForkCombine::Read(char* buf, int n, Error* e)
{
    if (output == 0)
    {
        Seal(e);
        output = 1;
        position = 0;
    }
    int done = 0;
    if (output == 1)
    {
        int k = header.Length() - position;
        if (k > n) k = n;
        memcpy(buf, header.Text() + position, size_t(k));
        position += k;
        done = k;
        if (position == header.Length())
        {
            output = 2;
            position = 0;
        }
    }
    // One call can span both parts: with 50 header bytes left and n at 80, up to 30 bytes of
    // contents follow.
    if (output != 2 || done == n) return done;
    if (spill)
    {
        int r = spill->Read(buf + done, n - done, e);
        return r < 0 ? -1 : done + r;
    }
    int k = data.Length() - position;
    if (k > n - done) k = n - done;
    memcpy(buf + done, data.Text() + position, size_t(k));
    position += k;
    return done + k;
}
