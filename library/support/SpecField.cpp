/*
 * Converts one form field between its definition element and its members, and answers questions
 * about select choices and presets. Three name tables, indexed by the enum values, serve both
 * directions: Parse looks names up through the setters, Format prints them through the name
 * methods. Format writes mostly what differs from the defaults, relying on Parse and on
 * SpecDef::Add to restore the rest.
 */
#include "SpecField.h"

#include <cstring>

#include "Error.h"
#include "MsgParse.h"

namespace
{
// The order must follow SpecType, because the position found in the table is stored as the type.
// The two tables below follow SpecOpt and SpecFmt in the same way.
const char* const kTypeNames[] = {"word",  "wlist", "select", "line",
                                  "llist", "date",  "text",   "bulk"};
const char* const kOptNames[] = {"optional", "default", "required", "once", "always", "key"};
const char* const kFmtNames[] = {"normal", "L", "R", "I"};

template <int N> int IndexOf(const char* const (&names)[N], const char* name)
{
    for (int i = 0; i < N; ++i)
        if (!std::strcmp(names[i], name)) return i;
    return -1;
}

// The enum values are held in plain public ints, so a number outside the table is answered with a
// name instead of a read past its end.
template <int N> const char* NameAt(const char* const (&names)[N], int i)
{
    return i >= 0 && i < N ? names[i] : "unknown";
}

// Equal ignoring the case of ASCII letters, over exactly n bytes of b.
bool SameNoCase(const StrPtr& a, const char* b, int n)
{
    // Comparing lengths first keeps a mere beginning from matching, and keeps the loop within both
    // texts.
    if (a.Length() != n) return false;
    for (int i = 0; i < n; ++i)
        if (StrPtr::FoldAscii(static_cast<unsigned char>(a.Text()[i])) !=
            StrPtr::FoldAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

const char* SpecField::NameOfType(int t)
{
    return NameAt(kTypeNames, t);
}
const char* SpecField::NameOfOpt(int o)
{
    return NameAt(kOptNames, o);
}
const char* SpecField::NameOfFmt(int f)
{
    return NameAt(kFmtNames, f);
}

const char* SpecField::TypeName() const
{
    return NameOfFmt(fmt);
}
const char* SpecField::DataTypeName() const
{
    return NameOfType(type);
}
const char* SpecField::OptName() const
{
    return NameOfOpt(opt);
}

void SpecField::SetType(const char* name, Error* e)
{
    int i = IndexOf(kTypeNames, name);
    if (i >= 0)
        type = i;
    else if (e)
        e->AddId(MsgParse::FieldTypeUnknown) << name << tag;
}

void SpecField::SetOpt(const char* name, Error* e)
{
    int i = IndexOf(kOptNames, name);
    if (i >= 0)
        opt = i;
    else if (e)
        e->AddId(MsgParse::FieldOptionUnknown) << name << tag;
}

void SpecField::SetFmt(const char* name, Error* e)
{
    int i = IndexOf(kFmtNames, name);
    if (i >= 0)
        fmt = i;
    else if (e)
        e->AddId(MsgParse::FieldTypeUnknown) << name << tag;
}

// For "Job;code:101;rq;;" the tag becomes Job, the items code:101 and rq are applied in turn, and
// the empty item ends the element. The result points behind the last semicolon, at the next
// element or the terminator.
char* SpecField::Parse(char* text, Error* e)
{
    char* end = text + std::strlen(text);
    char* semi = std::strchr(text, ';');
    tag.Set(text, int((semi ? semi : end) - text));
    char* p = semi ? semi + 1 : end;

    bool rq = false;
    bool ro = false;
    while (*p)
    {
        char* itemEnd = std::strchr(p, ';');
        if (itemEnd == p)
        {
            ++p; // the empty item that closes the element
            break;
        }
        // The next item's start is taken before the semicolon is overwritten; a last item without
        // a semicolon leads to the end of the text.
        char* next = itemEnd ? itemEnd + 1 : end;
        if (itemEnd) *itemEnd = 0;

        char* key = p;
        // Only the first colon splits, so "pre:a:b" gives the value "a:b". A key without a colon
        // gets an empty value at its own terminator.
        char* value = std::strchr(p, ':');
        if (value)
            *value++ = 0;
        else
            value = p + std::strlen(p);
        p = next;

        if (!std::strcmp(key, "code"))
            code = StrPtr(value).Atoi();
        else if (!std::strcmp(key, "type"))
            SetType(value, e);
        else if (!std::strcmp(key, "opt"))
            SetOpt(value, e);
        else if (!std::strcmp(key, "fmt"))
            SetFmt(value, nullptr);
        else if (!std::strcmp(key, "words"))
            words = uint8_t(StrPtr(value).Atoi());
        else if (!std::strcmp(key, "maxwords"))
            maxwords = uint8_t(StrPtr(value).Atoi());
        else if (!std::strcmp(key, "len"))
            len = uint16_t(StrPtr(value).Atoi());
        else if (!std::strcmp(key, "seq"))
            seq = StrPtr(value).Atoi();
        else if (!std::strcmp(key, "pre"))
            preset.Set(value);
        else if (!std::strcmp(key, "val"))
            values.Set(value);
        else if (!std::strcmp(key, "rq"))
            rq = true;
        else if (!std::strcmp(key, "ro"))
            ro = true;
    }

    // The flags are applied after the loop because rq, ro and opt may come in any order. Without
    // another option, rq gives required, ro gives always, and both give key. An option such as
    // once is kept as it is.
    if (rq && opt == SDO_OPTIONAL)
        opt = ro ? SDO_KEY : SDO_REQUIRED;
    else if (ro && opt == SDO_OPTIONAL)
        opt = SDO_ALWAYS;
    // Covers opt:required together with ro, which also means key.
    if (ro && opt == SDO_REQUIRED) opt = SDO_KEY;
    return p;
}

void SpecField::Format(StrBuf& out, int index) const
{
    out << tag;
    if (code != index) out << ";code:" << code;
    if (type != SDT_WORD) out << ";type:" << DataTypeName();
    // A key field is written as rq and ro without an opt item; Parse joins the two flags into key
    // again.
    if (opt != SDO_OPTIONAL && opt != SDO_KEY) out << ";opt:" << OptName();
    if (fmt != SDF_NORMAL) out << ";fmt:" << TypeName();
    if (IsWords())
    {
        // One word is the count SpecDef::Add gives a new field, so only another number has to be
        // written.
        if (words != 1) out << ";words:" << int(words);
        if (maxwords) out << ";maxwords:" << int(maxwords);
    }
    if (IsRequired()) out << ";rq";
    if (IsReadOnly()) out << ";ro";
    if (seq) out << ";seq:" << seq;
    if (len) out << ";len:" << int(len);
    if (preset.Length()) out << ";pre:" << preset;
    if (values.Length()) out << ";val:" << values;
    out << ";;";
}

// With the select preset "open,fix/closed", no token gives "open", the first entry without a
// slash, and the token "fix" gives "closed". A token that matches no entry gives an empty result,
// as does any token on a field that is not a select.
const StrBuf& SpecField::GetPreset(const char* token)
{
    presetResult.Clear();
    bool anyToken = token && *token;
    if (type != SDT_SELECT)
    {
        if (!anyToken) presetResult.Set(preset);
        return presetResult;
    }

    const char* p = preset.Text();
    const char* end = p + preset.Length();
    size_t tokenLength = anyToken ? std::strlen(token) : 0;
    while (p < end)
    {
        const char* comma = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
        const char* entryEnd = comma ? comma : end;
        const char* slash = static_cast<const char*>(std::memchr(p, '/', size_t(entryEnd - p)));
        if (!anyToken && !slash)
        {
            presetResult.Set(p, int(entryEnd - p));
            break;
        }
        // The lengths must agree before the bytes are compared, so "fi" does not match the entry
        // "fix/closed".
        if (anyToken && slash && size_t(slash - p) == tokenLength &&
            !std::memcmp(p, token, tokenLength))
        {
            presetResult.Set(slash + 1, int(entryEnd - slash - 1));
            break;
        }
        p = comma ? comma + 1 : end;
    }
    return presetResult;
}

// Selects without a list and fields of other types accept every value unchanged. With the choices
// "open/closed", the value "CLOSED" is accepted and rewritten as "closed".
bool SpecField::CheckValue(StrBuf& value) const
{
    if (type != SDT_SELECT || !values.Length()) return true;
    const char* p = values.Text();
    const char* end = p + values.Length();
    // The exit is the missing slash and not the end of the list, so an empty choice after a last
    // slash is still compared.
    for (;;)
    {
        const char* slash = static_cast<const char*>(std::memchr(p, '/', size_t(end - p)));
        const char* entryEnd = slash ? slash : end;
        if (SameNoCase(value, p, int(entryEnd - p)))
        {
            value.Set(p, int(entryEnd - p));
            return true;
        }
        if (!slash) return false;
        p = slash + 1;
    }
}

bool SpecField::Differs(const SpecField& other) const
{
    // Layout, length, sequence and preset are not compared, so fields that vary only in these
    // count as the same.
    return !(tag == other.tag) || code != other.code || type != other.type || opt != other.opt ||
           words != other.words || !(values == other.values);
}
