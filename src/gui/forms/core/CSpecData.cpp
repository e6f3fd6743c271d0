/*
 * Holds one form's fields in definition order, filled from two sides and read back through Get.
 * SplitDefinition has to run first: it cuts the definition into entries, and m_Cursor marks the
 * next entry without a field. Set and SetLine then take the values of the form text; Reach first
 * adds the fields the text left out, with their presets, and Finish adds the field itself.
 * AddRemainingFields closes the gap after the last value. Single values live in the field, while
 * list lines live in stores chosen by type and tag.
 */
#include "CSpecData.h"

#include <algorithm>
#include <cwchar>
#include <stdexcept>

#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerText.h"
#include "QxWideText.h"
#include "SpecField.h"

// Replaces the $blank preset. A select holding this text gets no value list appended.
const wchar_t* const CSpecData::kBlankPreset = L"<enter description here>";

namespace
{
// CR and LF are not blanks here: SplitWords drops them at the ends of a line, but inside it they
// stay part of a word.
template <class Char> bool IsBlank(Char c)
{
    return c == Char(' ') || c == Char('\t');
}

// A line's first words as the form holds them: blanks around the line
// dropped, words split at blanks, a quoted word kept whole with its
// quotes (an unclosed one takes the rest), missing words empty. Make
// turns a piece of the line into a word: a View runs to thousands of
// lines, so nothing else is copied.
template <class Char, class Make>
std::vector<std::wstring> SplitWords(std::basic_string_view<Char> line, int words, Make make)
{
    const Char ends[] = {Char(' '), Char('\t'), Char('\r'), Char('\n')};
    const std::basic_string_view<Char> trim(ends, 4);
    const size_t first = line.find_first_not_of(trim);
    // A line of blanks only becomes an empty view, so the loop below returns nothing but empty
    // words.
    line = first == line.npos ? line.substr(0, 0)
                              : line.substr(first, line.find_last_not_of(trim) - first + 1);
    std::vector<std::wstring> out;
    // A negative count would turn into a huge size_t, hence the lower bound of 0.
    out.reserve(size_t(std::max(words, 0)));
    size_t at = 0;
    for (int i = 0; i < words; ++i)
    {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        // The line is used up: the result is still padded to the asked number of words, so callers
        // can index it by column.
        if (at >= line.size())
        {
            out.emplace_back();
            continue;
        }
        size_t end = at;
        // The closing quote belongs to the word and ends it even without a blank after it: "a b"c
        // gives "a b" and then c. A quote in the middle of an unquoted word has no effect.
        if (line[at] == Char('"'))
        {
            end = line.find(Char('"'), at + 1);
            end = end == line.npos ? line.size() : end + 1;
        }
        else
            while (end < line.size() && !IsBlank(line[end]))
                ++end;
        out.push_back(make(line.substr(at, end - at)));
        at = end;
    }
    return out;
}

// Only a space calls for quotes; Get takes them off again through Unquoted.
std::wstring Quoted(const std::wstring& word)
{
    return word.find(L' ') == std::wstring::npos ? word : L"\"" + word + L"\"";
}

// Also handles the unclosed word SplitWords can produce: "a b without its end gives a b, and a
// lone quote gives an empty word.
std::wstring Unquoted(const std::wstring& word)
{
    if (word.size() >= 2 && word.front() == L'"' && word.back() == L'"')
        return word.substr(1, word.size() - 2);
    if (!word.empty() && word.front() == L'"') return word.substr(1);
    return word;
}

// The text after the modifier up to the next ';' or the end; found says
// whether the modifier is there.
std::wstring Modifier(const std::wstring& entry, const wchar_t* key, bool* found = nullptr)
{
    // With key ;code: the entry Change;code:201;rq gives 201. The keys ;fmt and ;type are passed
    // without their colon, so the result still starts with it and the caller has to cut it.
    size_t at = entry.find(key);
    if (found) *found = at != std::wstring::npos;
    if (at == std::wstring::npos) return std::wstring();
    at += wcslen(key);
    size_t end = entry.find(L';', at);
    return entry.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
}

// Text that does not start with a number, or one too large for int, gives the fallback too, since
// std::stoi throws on both.
int Number(const std::wstring& text, int otherwise)
{
    if (text.empty()) return otherwise;
    try
    {
        return std::stoi(text);
    }
    catch (const std::exception&)
    {
        return otherwise;
    }
}

// The index is the type code, so the order of the words must match the type constants the rest of
// the class compares with.
int TypeOfWord(const std::wstring& word)
{
    static const wchar_t* const kWords[] = {L"word",  L"wlist", L"select", L"line",
                                            L"llist", L"date",  L"text",   L"bulk"};
    for (int i = 0; i < 8; ++i)
        if (word == kWords[i]) return i;
    return CSpecData::kNotAType;
}

// The position text of a library field, as the definition spells it.
std::wstring PositionOf(const SpecField* field)
{
    switch (field->fmt)
    {
    case SDF_LEFT:
        return L"L";
    case SDF_RIGHT:
        return L"R";
    case SDF_INDENT:
        return L"I";
    default:
        return L"BA";
    }
}
} // namespace

CSpecData::CSpecData() : m_Clock([] { return std::time(nullptr); }) {}

CSpecData::~CSpecData() = default;

// Entries are closed by a double semicolon, single ones separate the modifiers inside an entry.
// Text after the last double semicolon makes no entry.
void CSpecData::SplitDefinition(const std::wstring& definition)
{
    size_t at = 0;
    for (size_t end; (end = definition.find(L";;", at)) != std::wstring::npos; at = end + 2)
        m_Entries.push_back(definition.substr(at, end - at));
}

const CSpecData::Field& CSpecData::At(int i) const
{
    if (i < 0 || i >= Count()) throw std::invalid_argument("form field index out of range");
    return m_Fields[size_t(i)];
}

void CSpecData::SetValue(int i, const std::wstring& value)
{
    // Called for its range check alone: a bad index throws here before the vector is written.
    At(i);
    m_Fields[size_t(i)].value = value;
}

void CSpecData::SetReadOnly(int i, bool readOnly)
{
    At(i);
    m_Fields[size_t(i)].readOnly = readOnly;
}

void CSpecData::SetPosition(int i, wchar_t first, wchar_t second)
{
    At(i);
    m_Fields[size_t(i)].first = first;
    m_Fields[size_t(i)].second = second;
}

// The comparison is exact, the first of equal tags wins, and -1 means none.
int CSpecData::Find(const std::wstring& tag) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_Fields[size_t(i)].tag == tag) return i;
    return -1;
}

// Both ways of making a field end here. The calls must follow definition order, because the row
// layout depends on the field added before and each call moves m_Cursor on by one entry.
void CSpecData::AddField(const std::wstring& tag, const std::wstring& value, bool readOnly,
                         bool required, int length, int code, int type, int words,
                         const std::wstring& position)
{
    Field f;
    f.tag = tag;
    f.value = value;
    std::wstring pos = position == L"L"   ? L"BH"
                       : position == L"R" ? L"MH"
                       : position == L"I" ? L"IH"
                                          : position;
    if (pos.empty()) pos = L"BA";
    f.first = pos[0];
    f.second = pos.size() > 1 ? pos[1] : L'A';
    // A group field placed at B restarts the count; the following ones placed elsewhere take M, R,
    // B, M and so on, whatever column their definition gives.
    if (tag.find(kGroupMark) != std::wstring::npos)
    {
        // An option group fills rows of three.
        if (f.first == L'B')
            m_GroupColumn = 0;
        else
            f.first = L"BMR"[++m_GroupColumn % 3];
    }
    // Lists and long texts override any position, even the group's. A text of length 63 keeps its
    // place; one of 64, or without a length, does not.
    if (type == kWordList || type == kLineList || (type == kText && (length <= 0 || length > 63)))
        f.first = L'B', f.second = L'A';
    // A field joins the current row only in column M or R, after a field that is in another
    // column, not I, and whose second letter is not A. So MH after BH shares the row, while MH
    // after MH or after BA starts a new one.
    f.newRow = !((f.first == L'M' || f.first == L'R') && m_PrevSecond != L'A' &&
                 m_PrevFirst != L'I' && m_PrevFirst != f.first);
    m_PrevFirst = f.first;
    m_PrevSecond = f.second;
    f.readOnly = readOnly;
    f.required = required;
    f.length = length;
    f.code = code;
    f.type = type;
    f.words = words;
    // Kept in the server's character set so that Get can compare tags without converting them on
    // each call.
    f.narrowTag = ToServerCharSet(tag).Bytes();
    m_Fields.push_back(std::move(f));
    ++m_Cursor;
}

// Makes the field for an entry the form text gave no value for, from its modifiers and preset.
void CSpecData::AddDefinitionField()
{
    // The cursor can stand past the end: a tag missing from the definition uses up all entries in
    // Reach, and Finish still adds one.
    if (m_Cursor >= m_Entries.size()) return;
    const std::wstring& entry = m_Entries[m_Cursor];
    size_t semi = entry.find(L';');
    std::wstring tag = entry.substr(0, semi);
    bool required = entry.find(L";rq", 1) != std::wstring::npos;
    bool readOnly = entry.find(L";ro", 1) != std::wstring::npos;
    int length = Number(Modifier(entry, L";len:"), 0);
    bool hasFmt = false;
    std::wstring position = Modifier(entry, L";fmt", &hasFmt);
    // Drops the colon Modifier left: fmt:R arrives as :R, becomes R, and AddField makes it MH.
    position = hasFmt && !position.empty() ? position.substr(1) : L"BA";
    int code = Number(Modifier(entry, L";code:"), 0);
    int words = Number(Modifier(entry, L";words:"), 1);
    bool hasType = false;
    std::wstring typeWord = Modifier(entry, L";type", &hasType);
    // No type modifier means a plain word, an unknown one kNotAType. The empty check is needed
    // because substr(1) throws on an empty string.
    int type = hasType ? TypeOfWord(typeWord.empty() ? typeWord : typeWord.substr(1)) : kWord;

    std::wstring values = Modifier(entry, L";val:");
    std::wstring preset = Modifier(entry, L";pre:");
    if (preset == L"$now")
    {
        std::time_t now = m_Clock();
        std::tm local{};
        localtime_r(&now, &local);
        wchar_t when[32];
        // The text takes 19 characters with a four-digit year, well within the buffer.
        std::wcsftime(when, 32, L"%Y/%m/%d %H:%M:%S", &local);
        preset = when;
    }
    else if (preset == L"$user")
        preset = m_User;
    else if (preset == L"$blank")
        preset = kBlankPreset;

    std::wstring value = preset;
    // Gives the value the same shape as Set does, choice, colon, list: preset open with values
    // open/closed becomes open:open/closed. A preset that already has a colon is kept as it is.
    if (type == kSelect && !values.empty() && preset != kBlankPreset &&
        preset.find(L':') == std::wstring::npos)
        value = preset + L":" + values;

    // A list missing from the form still gets one empty line in its store; a word line has at
    // least one word even when the count is 0 or less.
    if (type == kLineList)
        (tag == L"Files" ? m_Files : m_OtherLines).emplace_back();
    else if (type == kWordList)
    {
        if (tag == L"Reviews")
            m_Reviews.emplace_back();
        else if (tag == L"Jobs")
            m_Jobs.emplace_back();
        else
            m_WordLines.emplace_back(size_t(words > 0 ? words : 1));
    }
    AddField(tag, value, readOnly, required, length, code, type, words, position);
}

// To be called once the form text has been read; otherwise fields still to come would be added
// from their presets first.
void CSpecData::AddRemainingFields()
{
    while (m_Cursor < m_Entries.size())
        AddDefinitionField();
}

// False means another line of the field finished last, which needs no new field. With entries A,
// B, C and a form holding A and C, reaching C adds B from its preset and leaves the cursor on C.
bool CSpecData::Reach(const SpecField* field)
{
    if (m_HasLastTag && m_LastTag == field->tag.Text()) return false;
    std::wstring tag = FromServerCharSet(field->tag);
    while (m_Cursor < m_Entries.size() &&
           m_Entries[m_Cursor].substr(0, m_Entries[m_Cursor].find(L';')) != tag)
        AddDefinitionField();
    return true;
}

// Runs for the first line of a field only; remembering the tag is what makes Reach return false
// for the lines after it.
void CSpecData::Finish(const SpecField* field, const std::wstring& value)
{
    AddField(FromServerCharSet(field->tag), value, field->IsReadOnly(), field->IsRequired(),
             field->len, field->code, field->type, field->words, PositionOf(field));
    m_LastTag = field->tag.Text();
    m_HasLastTag = true;
}

void CSpecData::Set(SpecField* field, int, const char** words, Error*)
{
    // Must come before any store is written: the fields it adds may put their own empty lines into
    // the same stores.
    bool first = Reach(field);
    std::wstring word = words && words[0] ? FromServerCharSet(words[0]) : std::wstring();
    std::wstring tag = FromServerCharSet(field->tag);
    std::wstring value;
    switch (field->type)
    {
    case kWordList:
        if (tag == L"Jobs")
            m_Jobs.push_back(word);
        else if (tag == L"Reviews")
            m_Reviews.push_back(word == L"#" ? std::wstring() : Quoted(word));
        else
        {
            // The words end at the first null: what follows it is not ours.
            std::vector<std::wstring>& line = m_WordLines.emplace_back();
            // Short lines are padded with empty words to the field's count. The limit is tested
            // before words[i] is read, and once ended is set the array is not touched again.
            bool ended = !words;
            for (int i = 0; i < field->words; ++i)
            {
                ended = ended || i >= kMaxWords || !words[i];
                line.push_back(ended ? L"" : Quoted(FromServerCharSet(words[i])));
            }
        }
        break;
    case kSelect:
        // The list travels with the value; Get cuts it off again.
        value = word + L":" + FromServerCharSet(field->values);
        break;
    case kLineList:
        (tag == L"Files" ? m_Files : m_OtherLines).push_back(word);
        break;
    default:
        // An unknown type is only reported: the field is still added, with an empty value, so the
        // cursor stays in step.
        if (field->type > kBulk || field->type < 0)
            AddToStatus(LoadStringResource(IDS_FORM_UNKNOWN_FIELD_TYPE), kStatusQuiet);
        else
            value = field->type == kWord ? Quoted(word) : word;
        break;
    }
    if (first) Finish(field, value);
}

void CSpecData::SetLine(SpecField* field, int index, const StrPtr* value, Error* e)
{
    // Successive lines of one field reuse the converted tag, which matters for a long View.
    if (m_LineNarrowTag != field->tag.Text())
    {
        m_LineNarrowTag = field->tag.Text();
        m_LineTag = FromServerCharSet(field->tag);
    }
    const std::wstring& tag = m_LineTag;
    // Only the general word lists are split here; every other field, Jobs and Reviews included,
    // goes to the base class.
    if (field->type != kWordList || tag == L"Jobs" || tag == L"Reviews")
    {
        SpecData::SetLine(field, index, value, e);
        return;
    }
    bool first = Reach(field);
    // The blanks and quotes that split a line are the same bytes in
    // UTF-8, so each word is made wide by itself, with no wide copy of
    // the line.
    if (ServerTextIsUtf8())
        m_WordLines.push_back(SplitWords(std::string_view(value->Text(), size_t(value->Length())),
                                         field->words, WideFromUtf8));
    else
        AddWordLine(field->words, FromServerCharSet(*value));
    // The value stays empty because the lines are in m_WordLines.
    if (first) Finish(field, std::wstring());
}

// The pointers handed out lead into m_Narrow, which the next call clears, so the caller must use
// them before that.
void CSpecData::Get(SpecField* field, int index, const char** words, const char**)
{
    // A null first word is the answer for an unknown tag or an index past the last line.
    words[0] = nullptr;
    m_Narrow.clear();
    int at = -1;
    // Lists are asked for line by line, so the field found last is tried before searching.
    if (m_GetField >= 0 && m_GetField < Count() &&
        m_Fields[size_t(m_GetField)].narrowTag == field->tag.Text())
        at = m_GetField;
    for (int i = 0; at < 0 && i < Count(); ++i)
        if (m_Fields[size_t(i)].narrowTag == field->tag.Text()) at = i;
    if (at < 0) return;
    m_GetField = at;
    const Field& f = m_Fields[size_t(at)];
    std::vector<std::wstring> out;
    auto entry = [&](const std::vector<std::wstring>& store)
    {
        if (index >= 0 && size_t(index) < store.size()) out.push_back(store[size_t(index)]);
    };
    switch (field->type)
    {
    case kSelect:
    {
        // A value read from the text still carries its list: the value is
        // what stands before it.
        std::wstring value = f.value;
        // With the list open/closed, open:open/closed is cut to open; a value that does not end in
        // the list is left whole.
        std::wstring list = L":" + FromServerCharSet(field->values);
        if (value.size() >= list.size() &&
            value.compare(value.size() - list.size(), list.size(), list) == 0)
            value.resize(value.size() - list.size());
        // An empty required select still yields one empty word, an optional one yields nothing.
        if (!value.empty() || f.required) out.push_back(value);
        break;
    }
    case kLineList:
        entry(f.tag == L"Files" ? m_Files : m_OtherLines);
        break;
    case kWordList:
        if (f.tag == L"Reviews")
        {
            entry(m_Reviews);
            // Removes the opening quote and any run of quotes and CRs at the end, so "a b"
            // followed by CR gives a b.
            if (!out.empty() && !out[0].empty() && out[0][0] == L'"')
            {
                std::wstring& r = out[0];
                r.erase(0, 1);
                while (!r.empty() && (r.back() == L'"' || r.back() == L'\r'))
                    r.pop_back();
            }
        }
        else if (f.tag == L"Jobs")
            entry(m_Jobs);
        else if (index >= 0 && size_t(index) < m_WordLines.size())
        {
            // An empty word ends the line: it would be written as "".
            for (const std::wstring& w : m_WordLines[size_t(index)])
            {
                if (int(out.size()) >= f.words || w.empty()) break;
                out.push_back(Unquoted(w));
            }
            // A line whose first word is empty yields one empty word: with none, it would look
            // like the end of the list.
            if (out.empty()) out.emplace_back();
        }
        break;
    case kWord:
        if (index == 0) out.push_back(Unquoted(f.value));
        break;
    default:
        if (index == 0) out.push_back(f.value);
        break;
    }
    if (out.empty()) return;
    int n = 0;
    for (const std::wstring& w : out)
    {
        // The null goes after the last word, so the caller's array needs room for kMaxWords + 1
        // pointers.
        if (n == kMaxWords) break;
        m_Narrow.push_back(ToServerCharSet(w).Bytes());
        words[n++] = m_Narrow.back().c_str();
    }
    words[n] = nullptr;
}

// Replaces the store's content. Every CR is removed and empty lines are dropped, so a, CR LF, CR
// LF, b gives two lines; a last line needs no line end.
void CSpecData::SplitLines(std::vector<std::wstring>& store, const std::wstring& text)
{
    store.clear();
    size_t at = 0;
    while (at <= text.size())
    {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(at, end - at);
        line.erase(std::remove(line.begin(), line.end(), L'\r'), line.end());
        if (!line.empty()) store.push_back(line);
        at = end + 1;
    }
}

void CSpecData::SetViewLines(int words, const std::wstring& text)
{
    // Clears the store shared by all general word lists, not just one field's lines.
    m_WordLines.clear();
    size_t at = 0;
    while (at < text.size())
    {
        // Only CR LF ends a line here; a lone LF stays inside it.
        size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos) end = text.size();
        // Blank lines are left out: one pass, however many there are.
        if (text.find_first_not_of(L" \t", at) < end)
            AddWordLine(words, std::wstring_view(text).substr(at, end - at));
        // After a last line without CR LF this steps past the end of the text, which stops the
        // loop.
        at = end + 2;
    }
}

// Each word is copied out of the view, so the line's text need not outlive the call.
void CSpecData::AddWordLine(int words, std::wstring_view line)
{
    m_WordLines.push_back(
        SplitWords(line, words, [](std::wstring_view w) { return std::wstring(w); }));
}
