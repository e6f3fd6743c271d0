// The forms in which an error travels inside RPC messages, and the
// host's texts for system and socket errors.
#include <cerrno>
#include <cstring>

#include "Error.h"
#include "HostErrors.h"
#include "MsgOs.h"
#include "NetErrors.h"
#include "StrUtil.h"

namespace
{
constexpr const char kWalkVar[] = "errorMarshall2WalkOffset";
constexpr uint32_t kArgCountBits = 0x0F000000;

// Severities outside the known ones come only from a peer that sends
// nonsense; they read as the nearest known one.
int KnownSeverity(int64_t s)
{
    return s <= E_EMPTY ? E_EMPTY : s >= E_FATAL ? E_FATAL : int(s);
}

bool StartsWith(const StrPtr& s, const char* prefix)
{
    int n = int(std::strlen(prefix));
    return s.Length() >= n && !std::memcmp(s.Text(), prefix, size_t(n));
}

// The 0-terminated text at p inside [p, end); its end (the terminator,
// or end when the block holds none).
const char* TextEnd(const char* p, const char* end)
{
    const void* nul = std::memchr(p, 0, size_t(end - p));
    return nul ? static_cast<const char*>(nul) : end;
}
} // namespace

void Error::PackForm1(StrBuf& buf) const
{
    StrUtil::PackDecimal(buf, severity);
    if (severity == E_EMPTY) return;
    StrUtil::PackDecimal(buf, generic);
    StrUtil::PackDecimal(buf, IdCount());
    StrBuf block;
    for (int i = 0; i < IdCount(); ++i)
    {
        const MessageId& id = rep->ids[i];
        StrUtil::PackDecimal(buf, id.code & ~kArgCountBits);
        StrUtil::PackDecimal(buf, block.Length());
        int start = block.Length();
        if (id.fmt) StrUtil::ExpandMessage(id.fmt, rep->argDict, block);
        StrUtil::EscapePercents(block, start);
        block.Extend(0);
    }
    StrUtil::PackDecimalString(buf, block);
}

void Error::UnpackForm1(const StrPtr& packed)
{
    Reset();
    severity = E_EMPTY;
    ErrorPrivate* r = rep;
    r->ownership = ErrorPrivate::kStore;
    StrPtr in = packed;
    int sev = KnownSeverity(StrUtil::UnpackDecimal(in));
    if (sev == E_EMPTY) return;
    int gen = int(StrUtil::UnpackDecimal(in) & 0xFF);
    int64_t announced = StrUtil::UnpackDecimal(in);
    // Only as many ids as an error holds; the pairs of the rest are
    // read past.
    int n = 0;
    int64_t offsets[kMaxIds];
    for (int64_t i = 0; i < announced && in.Length() > 0; ++i)
    {
        StrUtil::UnpackDecimal(in); // the code: the severity and class say it all
        int64_t offset = StrUtil::UnpackDecimal(in);
        if (n < kMaxIds) offsets[n++] = offset;
    }
    StrPtr block;
    StrUtil::UnpackDecimalString(in, block);
    const char* base = block.Text();
    const char* end = block.End();

    severity = sev;
    generic = gen;
    for (int i = 0; i < n; ++i)
    {
        StrBuf copy;
        if (base && offsets[i] >= 0 && offsets[i] < block.Length())
        {
            const char* p = base + offsets[i];
            const char* stop = TextEnd(p, end);
            // Values for placeholders of the sender's own syntax follow
            // the text, one 0-terminated string each.
            const char* next = stop < end ? stop + 1 : end;
            for (; p < stop; ++p)
            {
                if (*p != '%' || p + 1 >= stop)
                {
                    copy.Append(p, 1);
                    continue;
                }
                ++p;
                if (*p == '%')
                {
                    copy.Append("%", 1);
                    continue;
                }
                if (next < end)
                {
                    const char* valueEnd = TextEnd(next, end);
                    copy.Append(next, int(valueEnd - next));
                    next = valueEnd < end ? valueEnd + 1 : end;
                }
            }
        }
        // The text is final: every '%' in it must print as itself.
        StrUtil::EscapePercents(copy, 0);
        MessageId id = {uint32_t(sev) << 28 | uint32_t(gen) << 16, nullptr};
        id.fmt = r->Store(copy.Text() ? copy.Text() : "", copy.Length());
        r->ids[r->idCount++] = id;
    }
}

void Error::PackForm2(StrBuf& buf) const
{
    StrUtil::PackInt(buf, severity);
    if (severity == E_EMPTY) return;
    StrUtil::PackInt(buf, generic);
    StrUtil::PackInt(buf, IdCount());
    for (int i = 0; i < IdCount(); ++i)
    {
        const MessageId& id = rep->ids[i];
        StrUtil::PackInt(buf, int(id.code));
        StrUtil::PackString(buf, StrPtr(id.fmt ? id.fmt : ""));
        buf.Extend(0);
    }
    StrPtr name, value;
    for (int i = 0; rep->argDict->EntryAt(i, name, value); ++i)
    {
        StrUtil::PackString(buf, name);
        StrUtil::PackString(buf, value);
    }
    // The walk goes last, as if it were the newest argument; it never
    // enters the dictionary, which may be full.
    if (rep->walk && IdCount())
    {
        const char* newest = rep->ids[IdCount() - 1].fmt;
        StrBuf offset;
        offset << int(rep->walk - newest);
        StrUtil::PackString(buf, StrPtr(kWalkVar));
        StrUtil::PackString(buf, offset);
    }
}

void Error::UnpackForm2(const StrPtr& packed)
{
    Reset();
    severity = E_EMPTY;
    ErrorPrivate* r = rep;
    r->ownership = ErrorPrivate::kOutside;
    StrPtr in = packed;
    int sev = KnownSeverity(StrUtil::UnpackInt(in));
    if (sev == E_EMPTY) return;
    severity = sev;
    generic = StrUtil::UnpackInt(in) & 0xFF;
    int n = StrUtil::UnpackInt(in);
    if (n > kMaxIds) n = kMaxIds;
    for (int i = 0; i < n; ++i)
    {
        MessageId id;
        id.code = uint32_t(StrUtil::UnpackInt(in));
        StrPtr fmt;
        StrUtil::UnpackString(in, fmt);
        // The separator is the format's terminator in the data; without
        // it (data cut short or forged) the format is copied.
        if (in.Length() > 0 && *in.Text() == 0)
        {
            id.fmt = fmt.Text() ? fmt.Text() : "";
            in.Advance(1);
        }
        else
            id.fmt = r->Store(fmt.Text() ? fmt.Text() : "", fmt.Length());
        r->ids[r->idCount++] = id;
    }

    int64_t walkOffset = -1;
    // A length needs four bytes: fewer left are the end of the data.
    while (in.Length() >= 4)
    {
        StrPtr name, value;
        StrUtil::UnpackString(in, name);
        StrUtil::UnpackString(in, value);
        if (name == StrPtr(kWalkVar, int(sizeof kWalkVar - 1)))
        {
            StrBuf number(value);
            walkOffset = number.Atoi64();
            continue;
        }
        r->ownDict.Put(name, value);
    }
    if (r->idCount && walkOffset >= 0)
    {
        const char* newest = r->ids[r->idCount - 1].fmt;
        if (walkOffset < int64_t(std::strlen(newest))) r->walk = newest + walkOffset;
    }
}

void Error::PutToDict(StrDict& dict, int rawFormats) const
{
    for (int i = 0; i < IdCount(); ++i)
    {
        const MessageId& id = rep->ids[i];
        StrBuf code;
        code << (long long)id.code;
        dict.PutAt("code", i, code);
        StrPtr fmt(id.fmt ? id.fmt : "");
        if (rawFormats)
            dict.PutAt("fmt", i, fmt);
        else
        {
            StrBuf bare;
            StrUtil::StripLiterals(fmt, bare);
            dict.PutAt("fmt", i, bare);
        }
    }
    if (!Test()) return;
    StrPtr name, value;
    for (int i = 0; rep->argDict->EntryAt(i, name, value); ++i)
        if (!(name == "func") && !StartsWith(name, "code") && !StartsWith(name, "fmt"))
            dict.Put(name, value);
}

void Error::ReadFromDict(StrDict& dict)
{
    Reset();
    severity = E_EMPTY;
    ErrorPrivate* r = rep;
    r->argDict = &dict;
    r->ownership = ErrorPrivate::kOutside;
    for (int i = 0; i < kMaxIds; ++i)
    {
        StrPtr* code = dict.FindAt("code", i);
        if (!code) break;
        uint32_t number = uint32_t(code->Atoi64());
        StrPtr* fmt = dict.FindAt("fmt", i);
        if (!fmt) break;
        Push(MessageId{number, fmt->Text()});
    }
    r->walk = nullptr;
}

void Error::SysErrorText(StrBuf& buf, int code)
{
    if (code == 0 && errno == EMFILE) code = EMFILE;
    buf.Set(platform::ErrnoText(code).c_str());
}

void Error::LastSysErrorText(StrBuf& buf)
{
    SysErrorText(buf, errno);
}

void Error::LastNetErrorText(StrBuf& buf)
{
    char text[256];
    NetErrors::Text(NetErrors::LastCode(), text, sizeof text);
    buf.Set(text);
}

Error& Error::AddSysError(const char* operation, const StrPtr& arg)
{
    StrBuf text;
    LastSysErrorText(text);
    return AddId(MsgOs::Sys) << operation << arg << text;
}

Error& Error::AddNetError(const char* operation, const StrPtr& arg)
{
    StrBuf text;
    LastNetErrorText(text);
    return AddId(MsgOs::Sys2) << operation << arg << text;
}

Error& Error::AddSocketError(const char* operation, const StrPtr& arg)
{
    int code = NetErrors::LastCode();
    if (const char* name = platform::WinsockName(code))
        return AddId(MsgOs::Net) << operation << arg << name;
    return AddId(MsgOs::NetUnknown) << operation << arg << (code ? code - 10000 : 0);
}
