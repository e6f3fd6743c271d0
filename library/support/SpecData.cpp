#include "SpecData.h"

#include "Error.h"
#include "ErrorLogger.h"
#include "MsgParse.h"
#include "SpecField.h"

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Empty words and those with a blank or '#' would not read back alone.
bool NeedsQuotes(const char* w)
{
    if (!*w) return true;
    for (; *w; ++w)
        if (IsBlank(*w) || *w == '#') return true;
    return false;
}
} // namespace

SpecData::~SpecData() = default;

void SpecData::Get(SpecField*, int, const char**, const char**)
{
    Error e;
    // A subclass that reads forms must supply Get: calling the base is a
    // programming error, and the process ends.
    e.AddText(E_FATAL, "SpecData::Get called!");
    errorLog.Abort(e);
}

void SpecData::Set(SpecField*, int, const char**, Error* e)
{
    if (e) e->AddText(E_FATAL, "SpecData::Set called!");
}

StrPtr* SpecData::GetLine(SpecField* field, int index, const char** comment)
{
    for (const char*& w : words)
        w = nullptr;
    const char* ignored = nullptr;
    if (!comment) comment = &ignored;
    *comment = nullptr;

    GetWords(field, index, words, comment);
    words[kMaxWords] = nullptr;
    if (!words[0]) return nullptr;

    if (!field->IsWords())
    {
        line.Set(words[0]);
        return &line;
    }

    // A field of up to m words shows them all when all are there, else
    // the w it must have. Never more than the words we can hold.
    int w = field->words < kMaxWords ? field->words : kMaxWords;
    int m = field->maxwords < kMaxWords ? field->maxwords : kMaxWords;
    int n = (m && words[m - 1]) ? m : w;

    line.Clear();
    for (int i = 0; i < n && words[i]; ++i)
    {
        if (i) line.Append(" ", 1);
        if (NeedsQuotes(words[i]))
            line << "\"" << words[i] << "\"";
        else
            line << words[i];
    }
    return &line;
}

void SpecData::SetLine(SpecField* field, int index, const StrPtr* value, Error* e)
{
    if (!field->IsWords())
    {
        const char* single[2] = {value->Text(), nullptr};
        SetWords(field, index, single, e);
        return;
    }

    line.Set(*value);
    char* p = line.Text();
    int n = 0;
    bool overflow = false;
    for (;;)
    {
        while (IsBlank(*p))
            ++p;
        if (!*p) break;
        if (n == kMaxWords)
        {
            // Dropping it would lose the user's text without a word.
            overflow = true;
            break;
        }
        char* start = p;
        if (*p == '"')
        {
            start = ++p;
            while (*p && *p != '"')
                ++p;
        }
        else
        {
            while (*p && !IsBlank(*p))
                ++p;
        }
        words[n++] = start;
        if (*p) *p++ = 0;
    }
    words[n] = nullptr;

    int w = field->words;
    int m = field->maxwords ? field->maxwords : w;
    if (overflow || n < w || n > m)
    {
        if (e) e->AddId(MsgParse::FieldWordCount) << field->tag;
        return;
    }
    SetWords(field, index, words, e);
}
