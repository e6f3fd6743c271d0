/*
 * Collects messages with their named arguments and turns them into text on demand. Adding a
 * message points a walk at its format; each value supplied then goes into the dictionary under the
 * next placeholder's name and moves the walk on. Formats may live in catalog text, in the error's
 * own store or in received data, and the ownership mark decides whether copying an error
 * duplicates them. The store can move as it grows, so pointers into it are saved as offsets and
 * set again. Clearing leaves the private part untouched, so the next message added must reset it
 * first.
 */
#include "Error.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "StrUtil.h"

namespace
{
// Compares addresses as integers, because ordering pointers into unrelated objects with < has no
// dependable result. The end is exclusive, and an empty buffer contains nothing.
bool InBuffer(const char* p, const StrBuf& buf)
{
    auto at = reinterpret_cast<uintptr_t>(p);
    auto base = reinterpret_cast<uintptr_t>(buf.Text());
    return p && buf.Length() && at >= base && at < base + uintptr_t(buf.Length());
}

// "name" followed by digits only.
bool IsIndexed(const StrPtr& name, const char* prefix)
{
    int n = int(std::strlen(prefix));
    // The bare prefix does not count: "code0" is an id variable, while "code" and "codec" remain
    // ordinary arguments.
    if (name.Length() <= n || std::memcmp(name.Text(), prefix, n)) return false;
    for (int i = n; i < name.Length(); ++i)
        if (name.Text()[i] < '0' || name.Text()[i] > '9') return false;
    return true;
}

// Puts the arguments of from into to. A message that an error was read
// from also holds the error's ids as variables: those stay behind.
void CopyArgs(StrDict& from, bool outside, StrDict& to)
{
    StrPtr n, v;
    for (int i = 0; from.EntryAt(i, n, v); ++i)
        if (!outside || (!(n == "func") && !IsIndexed(n, "code") && !IsIndexed(n, "fmt")))
            to.Put(n, v);
}

const char* SeverityName(int severity)
{
    static const char* const names[] = {"empty", "info", "warning", "error", "error"};
    return severity >= 0 && severity <= E_FATAL ? names[severity] : "unknown";
}
} // namespace

const char* ErrorPrivate::Store(const char* text, int length)
{
    // The store may move: remember where our formats sit in it.
    int offsets[Error::kMaxIds];
    for (int i = 0; i < idCount; ++i)
        offsets[i] = InBuffer(ids[i].fmt, formatStore) ? int(ids[i].fmt - formatStore.Text()) : -1;
    int walkOffset = InBuffer(walk, formatStore) ? int(walk - formatStore.Text()) : -1;
    // Appending may free the memory that text itself points into, so such a text is copied out
    // first.
    StrBuf copy;
    if (InBuffer(text, formatStore))
    {
        copy.Set(text, length);
        text = copy.Text();
    }

    int at = formatStore.Length();
    formatStore.Append(text, length);
    // The zero byte counts in the store's length, so the next format starts after it and each one
    // can be read as a C string.
    formatStore.Extend(0);

    for (int i = 0; i < idCount; ++i)
        if (offsets[i] >= 0) ids[i].fmt = formatStore.Text() + offsets[i];
    if (walkOffset >= 0) walk = formatStore.Text() + walkOffset;
    return formatStore.Text() + at;
}

Error::~Error()
{
    delete rep;
}

ErrorPrivate* Error::Rep()
{
    if (!rep) rep = new ErrorPrivate;
    return rep;
}

void Error::Reset()
{
    ErrorPrivate* r = Rep();
    r->idCount = 0;
    r->ownDict.Clear();
    // The dictionary may have been an outside one; pointing back at our own keeps new arguments
    // out of a message read earlier.
    r->argDict = &r->ownDict;
    r->ownership = ErrorPrivate::kStatic;
    r->walk = nullptr;
    r->formatStore.Clear();
}

void Error::Push(const MessageId& id)
{
    ErrorPrivate* r = rep;
    // On equal severity the newer message wins, so the generic class is that of the latest among
    // the most severe.
    if (id.Severity() >= severity)
    {
        severity = id.Severity();
        generic = id.Generic();
    }
    // Full: the newest message takes the last place, the oldest stay.
    if (r->idCount == kMaxIds) r->idCount = kMaxIds - 1;
    // With 20 ids held, the count drops to 19 and the new id overwrites index 19; indexes 0 to 18
    // are untouched.
    r->ids[r->idCount++] = id;
    r->walk = id.fmt;
}

Error& Error::AddId(const MessageId& id)
{
    Rep();
    // Clear resets the severity alone, so ids and arguments of the previous use are still here and
    // must go before the first new message.
    if (severity == E_EMPTY) Reset();
    Push(id);
    return *this;
}

Error& Error::AddText(int sev, const char* text)
{
    ErrorPrivate* r = Rep();
    if (severity == E_EMPTY) Reset();
    // The severity sits in the top four bits: E_FAILED (3) gives 0x30000000, with all lower bits
    // zero.
    MessageId id = {uint32_t(sev & 0x0F) << 28, nullptr};
    if (text)
    {
        // The text may be a caller's temporary: keep a copy.
        id.fmt = r->Store(text, int(std::strlen(text)));
        // An error marked kOutside stays so: its other formats still point into received data, and
        // OwnTexts must still copy them.
        if (r->ownership == ErrorPrivate::kStatic) r->ownership = ErrorPrivate::kStore;
    }
    Push(id);
    return *this;
}

Error& Error::operator<<(const StrPtr& value)
{
    ErrorPrivate* r = rep;
    // Without a walk there is no placeholder to name the value, so it is dropped.
    if (!r || !r->walk) return *this;
    const char* p = r->walk;
    for (;;)
    {
        const char* q = std::strchr(p, '%');
        if (!q) break;
        if (q[1] == '\'')
        {
            // A literal ends where the formatter ends it, at "'%".
            const char* close = std::strstr(q + 2, "'%");
            if (!close) break;
            p = close + 2;
            continue;
        }
        if (q[1] == '%')
        {
            p = q + 2;
            continue;
        }
        const char* e = std::strchr(q + 1, '%');
        if (!e) break;
        // With "%'50% off'% %name%" the quoted part is skipped whole, and the value is stored
        // under "name". For "%!name%" the walk still moves on, so the values after it stay in
        // step.
        if (q[1] != '!') r->argDict->Put(StrPtr(q + 1, int(e - q - 1)), value);
        r->walk = e + 1;
        return *this;
    }
    r->walk = nullptr;
    return *this;
}

Error& Error::operator<<(const StrPtr* value)
{
    return *this << (value ? *value : StrPtr("", 0));
}

Error& Error::operator<<(const char* value)
{
    return *this << StrPtr(value ? value : "");
}

Error& Error::operator<<(int value)
{
    char digits[24];
    char* text = StrPtr::FormatInt64(value, digits + sizeof digits);
    // The digits end just before the buffer's last byte, which is not counted: -42 starts at
    // digits + 20, giving 23 - 20 = 3 characters.
    return *this << StrPtr(text, int(digits + sizeof digits - 1 - text));
}

void Error::Expand(int i, StrBuf& buf, int options) const
{
    const MessageId& id = rep->ids[i];
    if (options & EF_CODE) buf << id.UniqueCode() << ":";
    if (options & EF_INDENT) buf.Append("\t", 1);
    if (!(options & EF_NOXLATE))
    {
        // The index is the id's position, so the format for the oldest message is looked up as
        // "lfmt0". When found, it replaces the built-in one.
        if (const StrPtr* localised = rep->argDict->FindAt("lfmt", i))
        {
            StrPtr fmt = *localised;
            StrUtil::ExpandMessage(fmt, rep->argDict, buf);
            return;
        }
    }
    if (id.fmt) StrUtil::ExpandMessage(id.fmt, rep->argDict, buf);
}

void Error::Format(StrBuf& buf, int options) const
{
    if (severity == E_EMPTY) return;
    if (severity > E_INFO) buf.Clear();
    // Three messages come out as 2, 1, 0 with a newline after 2 and after 1; the one after 0
    // depends on EF_NEWLINE.
    for (int i = IdCount() - 1; i >= 0; --i)
    {
        Expand(i, buf, options);
        if (i > 0 || (options & EF_NEWLINE)) buf.Append("\n", 1);
    }
    buf.Terminate();
}

void Error::FormatOne(int index, StrBuf& buf, int options) const
{
    if (index < 1 || index > IdCount()) return;
    if (severity > E_INFO) buf.Clear();
    Expand(index - 1, buf, options);
    buf.Terminate();
}

int Error::IdCount() const
{
    // A cleared error still holds its old count, so the severity is tested as well.
    return rep && severity != E_EMPTY ? rep->idCount : 0;
}

const MessageId* Error::IdAt(int i) const
{
    return i >= 0 && i < IdCount() ? &rep->ids[i] : nullptr;
}

bool Error::FirstIdIs(const MessageId& id) const
{
    return IdCount() && rep->ids[0].UniqueCode() == id.UniqueCode();
}

StrDict* Error::GetDict() const
{
    return rep ? rep->argDict : nullptr;
}

void Error::OwnArgs()
{
    ErrorPrivate* r = rep;
    if (r->argDict == &r->ownDict) return;
    // Read from a message: its id variables are already our ids.
    StrDict* outside = r->argDict;
    r->ownDict.Clear();
    CopyArgs(*outside, true, r->ownDict);
    r->argDict = &r->ownDict;
}

void Error::RebuildStore()
{
    ErrorPrivate* r = rep;
    int newest = r->idCount - 1;
    // The walk is kept as a distance from the start of the newest format, which stays valid
    // wherever that format is copied to.
    int walkOffset = r->walk && newest >= 0 ? int(r->walk - r->ids[newest].fmt) : -1;
    StrBuf fresh;
    int offsets[kMaxIds];
    for (int i = 0; i < r->idCount; ++i)
    {
        offsets[i] = -1;
        if (!r->ids[i].fmt) continue;
        offsets[i] = fresh.Length();
        fresh.Append(r->ids[i].fmt);
        fresh.Extend(0);
    }
    // The old store is replaced after all formats are copied, since some of them may still point
    // into it.
    r->formatStore = std::move(fresh);
    for (int i = 0; i < r->idCount; ++i)
        if (offsets[i] >= 0) r->ids[i].fmt = r->formatStore.Text() + offsets[i];
    r->walk = walkOffset >= 0 ? r->ids[newest].fmt + walkOffset : nullptr;
    r->ownership = ErrorPrivate::kStore;
}

Error& Error::operator=(const Error& other)
{
    if (this == &other) return *this;
    severity = other.severity;
    generic = other.generic;
    // The old private part stays allocated but hidden, as an empty severity makes the count 0.
    if (severity == E_EMPTY) return *this;

    ErrorPrivate* r = Rep();
    const ErrorPrivate* s = other.rep;
    r->idCount = s->idCount;
    r->ownership = s->ownership;
    for (int i = 0; i < s->idCount; ++i)
        r->ids[i] = s->ids[i];
    r->formatStore.Clear();
    r->argDict = s->argDict;
    if (s->argDict == &s->ownDict)
    {
        r->ownDict = s->ownDict;
        r->argDict = &r->ownDict;
    }
    else
        OwnArgs();
    // Points into other's newest format; a rebuilt store moves it along.
    r->walk = s->walk;
    // Catalog formats are shared by both errors; any others are copied, so this error does not
    // depend on the lifetime of other's store or received data.
    if (r->ownership != ErrorPrivate::kStatic) RebuildStore();
    return *this;
}

void Error::OwnTexts()
{
    if (!rep) return;
    OwnArgs();
    if (rep->ownership == ErrorPrivate::kOutside) RebuildStore();
}

void Error::Merge(const Error& other)
{
    // Merging an error into itself would add its own ids again, so it does nothing.
    if (!other.Test() || &other == this) return;
    ErrorPrivate* r = Rep();
    if (severity == E_EMPTY) Reset();
    if (other.severity >= severity)
    {
        severity = other.severity;
        generic = other.generic;
    }
    // Arguments go into our own dictionary, never into a message that
    // this error was read from.
    OwnArgs();

    const ErrorPrivate* o = other.rep;
    int taken = 0;
    // The oldest of other's messages are taken first: with 15 held here and 10 there, five fit and
    // the newest five are lost.
    for (; taken < o->idCount && r->idCount < kMaxIds; ++taken)
    {
        MessageId id = o->ids[taken];
        if (o->ownership != ErrorPrivate::kStatic && id.fmt)
        {
            id.fmt = r->Store(id.fmt, int(std::strlen(id.fmt)));
            if (r->ownership == ErrorPrivate::kStatic) r->ownership = ErrorPrivate::kStore;
        }
        r->ids[r->idCount++] = id;
    }
    if (taken)
    {
        // Arguments supplied after the merge go to other's newest message
        // when it came along, else nowhere.
        r->walk = nullptr;
        // The walk moves to the same distance within our copy of the format. If other's newest
        // message did not fit, its values must not fill an older message's placeholders.
        if (taken == o->idCount && o->walk)
            r->walk = r->ids[r->idCount - 1].fmt + (o->walk - o->ids[taken - 1].fmt);
    }

    // Arguments are copied even when some ids did not fit. From an outside dictionary the id
    // variables are left out, as the ids themselves were taken above.
    CopyArgs(*o->argDict, o->argDict != &o->ownDict, r->ownDict);
}

void Error::LimitIds()
{
    if (rep && rep->idCount > 8)
    {
        rep->idCount = 8;
        // The walk belonged to the newest message, which has just been cut off.
        rep->walk = nullptr;
    }
}

const MessageId* Error::MapId(const ErrorIdMap* table) const
{
    if (!table) return nullptr;
    // Table order decides before message order: an earlier row matching the newest message beats a
    // later row matching the oldest. The end test looks at the low code bits, but a match needs
    // the whole code, severity included.
    for (const ErrorIdMap* row = table; row->incoming.UniqueCode(); ++row)
        for (int i = 0; i < IdCount(); ++i)
            if (rep->ids[i].code == row->incoming.code) return &row->outgoing;
    return nullptr;
}

void Error::Dump(const char* label) const
{
    std::printf("Error %s %p\n", label ? label : "", static_cast<const void*>(this));
    std::printf("\tSeverity %d (%s)\n", severity, SeverityName(severity));
    if (severity == E_EMPTY) return;
    std::printf("\tGeneric %d\n", generic);
    std::printf("\tCount %d\n", IdCount());
    for (int i = 0; i < IdCount(); ++i)
    {
        const MessageId& id = rep->ids[i];
        std::printf("\t\t%d: %d (sub %d sys %d gen %d args %d sev %d code %d)\n", i, int(id.code),
                    id.SubCode(), id.Subsystem(), id.Generic(), id.ArgCount(), id.Severity(),
                    id.UniqueCode());
        std::printf("\t\t%d: %s\n", i, id.fmt ? id.fmt : "");
    }
    StrPtr n, v;
    for (int i = 0; rep->argDict->EntryAt(i, n, v); ++i)
        std::printf("\t\t%.*s = %.*s\n", n.Length(), n.Text() ? n.Text() : "", v.Length(),
                    v.Text() ? v.Text() : "");
}
