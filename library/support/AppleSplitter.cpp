/*
 * Parses a container with a state machine that accepts input cut at arbitrary points. Write
 * gathers the fixed header and the descriptors in buffer, then passes entry bytes straight to the
 * chosen handler; Advance opens and closes entries in between. Done must end the stream, and since
 * it drops the handlers, they have to be added again before the next one. An Error at E_WARN or
 * above stops the parsing.
 */
#include "AppleSplitter.h"

#include "AppleFork.h"
#include "AppleFormat.h"
#include "Error.h"

namespace
{
bool Failed(const Error* e)
{
    return e->GetSeverity() >= E_WARN;
}
} // namespace

AppleSplitter::AppleSplitter()
{
    Reset();
}

void AppleSplitter::Reset()
{
    handlerCount = 0;
    state = kHeader;
    wanted = AppleFormat::kFixed;
    buffer.Clear();
    buffer.Terminate();
    index = count = 0;
    current = nullptr;
}

void AppleSplitter::AddHandler(AppleFork* handler)
{
    if (handlerCount < kMaxHandlers) handlers[handlerCount++] = handler;
}

// Header and descriptors are appended to the same buffer, which is why Advance finds descriptor i
// at kFixed + 12 * i. With wanted at zero this succeeds without input.
bool AppleSplitter::Collect(const char*& bytes, int& n)
{
    int k = wanted < n ? int(wanted) : n;
    buffer.Append(bytes, k);
    bytes += k;
    n -= k;
    wanted -= k;
    return wanted == 0;
}

void AppleSplitter::Advance(Error* e)
{
    // Loops because an entry of length zero needs no bytes: it is begun and ended here, and the
    // next one begun, before Write looks at more input.
    while (!Failed(e))
    {
        if (state == kEntry && wanted == 0)
        {
            current->EndFork(e);
            ++index;
            state = kBetween;
            continue;
        }
        if (state != kBetween || index >= count) return;
        const char* descriptor =
            buffer.Text() + AppleFormat::kFixed + AppleFormat::kDescriptor * index;
        int id = int(AppleFormat::Get32(descriptor));
        wanted = long(AppleFormat::Get32(descriptor + 8));
        current = nullptr;
        for (int i = 0; i < handlerCount && !current; ++i)
            if (handlers[i]->Accepts(id)) current = handlers[i];
        if (!current)
        {
            e->AddText(E_FATAL, "Missing AppleSingle/Double handler.");
            return;
        }
        current->BeginFork(id, e);
        state = kEntry;
    }
}

void AppleSplitter::Write(const char* bytes, int n, Error* e)
{
    while (n > 0 && !Failed(e))
    {
        switch (state)
        {
        case kHeader:
        {
            if (!Collect(bytes, n)) return;
            const char* p = buffer.Text();
            uint32_t magic = AppleFormat::Get32(p);
            count = AppleFormat::Get16(p + 24);
            if (AppleFormat::Get32(p + 4) != AppleFormat::kVersion ||
                (magic != AppleFormat::kSingle && magic != AppleFormat::kDouble) ||
                count > AppleFormat::kMaxEntries)
            {
                e->AddText(E_FAILED, "Bad AppleSingle/Double header.");
                return;
            }
            wanted = long(AppleFormat::kDescriptor) * count;
            state = kDescriptors;
            // With no entries, wanted is zero and the fall-through completes this state at once;
            // waiting for another byte would make an empty container look cut short.
            if (wanted) break;
            [[fallthrough]];
        }
        case kDescriptors:
            if (!Collect(bytes, n)) return;
            index = 0;
            state = kBetween;
            Advance(e);
            break;
        case kBetween:
            // Every announced entry is in: nothing may follow.
            e->AddText(E_FAILED, "AppleSingle/Double corrupted.");
            return;
        case kEntry:
        {
            int k = wanted < n ? int(wanted) : n;
            current->WriteData(bytes, k, e);
            bytes += k;
            n -= k;
            wanted -= k;
            Advance(e);
            break;
        }
        }
    }
}

void AppleSplitter::Done(Error* e)
{
    // Only an untouched splitter or one past its last entry has seen
    // the whole stream.
    bool whole =
        (state == kHeader && buffer.Length() == 0) || (state == kBetween && index >= count);
    // An open entry is ended even after an error, so its handler gets an EndFork for the BeginFork
    // it saw.
    if (state == kEntry) current->EndFork(e);
    if (!whole && !Failed(e)) e->AddText(E_FAILED, "Premature end of AppleSingle/Double data.");
    Reset();
}
