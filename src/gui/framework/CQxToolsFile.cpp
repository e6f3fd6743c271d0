/*
 * Turns tools-menu entries into lines of text and file bytes, and back again. For writing,
 * CanWrite is the check to make before EntryLine, since the separators are not escaped, and
 * EncodeUtf16 converts the joined text. For reading, Decode or repeated DecodeLine calls give the
 * text that Parse splits with ReadToolField. The functions keep no state between calls; offsets
 * and results pass through arguments and return values.
 */
#include "CQxToolsFile.h"

#include "QxServerText.h"

#include <cstring>

namespace
{
bool HasBreakOrTab(const std::wstring& text)
{
    return text.find_first_of(L"\t\r\n") != std::wstring::npos;
}
// Only the first character counts: "0" and "05" give 0, while "1", "x" and an empty field give 1.
int Flag(const std::wstring& field)
{
    return field.empty() || field[0] != L'0' ? 1 : 0;
}
} // namespace

bool CQxToolsFile::CanWrite(const Entry& e)
{
    return !HasBreakOrTab(e.name) && !HasBreakOrTab(e.command) && !HasBreakOrTab(e.arguments) &&
           !HasBreakOrTab(e.folder) && !HasBreakOrTab(e.promptText);
}

// The field order must match the indexes in Parse; the prompt text is the twelfth field, between
// two flags.
std::wstring CQxToolsFile::EntryLine(const Entry& e)
{
    auto d = [](int v) { return std::to_wstring(v); };
    return L">>" + e.name + L"\t" + e.command + L"\t" + e.arguments + L"\t" + e.folder + L"\t" +
           d(e.isConsole) + L"\t" + d(e.isPrompt) + L"\t" + d(e.isCloseOnExit) + L"\t" +
           d(e.isSubMenu) + L"\t" + d(e.isShowBrowse) + L"\t" + d(e.onContext) + L"\t" +
           d(e.isRefresh) + L"\t" + e.promptText + L"\t" + d(e.isOutput2Status) + L"\r\n";
}

std::wstring CQxToolsFile::HeadLine(const std::wstring& user)
{
    return L"Quorl Tools File from " + user + L"\r\n";
}

// A character above 0xFFFF is split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
// 0xD83D and 0xDE00, stored as the bytes 3D D8 00 DE. Smaller values, surrogates included, are
// written as they are.
std::string CQxToolsFile::EncodeUtf16(const std::wstring& text)
{
    std::string out = "\xFF\xFE";
    auto unit = [&out](unsigned u)
    {
        out += char(u & 0xFF);
        out += char((u >> 8) & 0xFF);
    };
    for (wchar_t wc : text)
    {
        unsigned c = unsigned(wc);
        if (c >= 0x10000)
        {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        }
        else
            unit(c);
    }
    return out;
}

namespace
{
bool HasMark(const std::string& bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE;
}

// The caller makes sure that i + 1 is inside bytes. The casts keep bytes above 0x7F from being
// sign-extended into the result.
unsigned Unit(const std::string& bytes, size_t i)
{
    return static_cast<unsigned char>(bytes[i]) |
           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8);
}

// The bytes from..to appended as text. Callers cut only after a line
// feed, which is never part of a surrogate pair or a multibyte character.
void DecodeRange(const std::string& bytes, bool utf16, size_t from, size_t to, std::wstring& out)
{
    if (!utf16)
    {
        out += AnsiToWide(bytes.data() + from, to - from);
        return;
    }
    out.reserve(out.size() + (to - from) / 2);
    // An odd byte at the end is dropped, because a unit needs two.
    for (size_t i = from; i + 1 < to; i += 2)
    {
        const unsigned u = Unit(bytes, i);
        // A high surrogate is combined only with a low one inside the range; one left alone is
        // appended unchanged.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < to)
        {
            const unsigned low = Unit(bytes, i + 2);
            if (low >= 0xDC00 && low < 0xE000)
            {
                out += wchar_t(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        out += wchar_t(u);
    }
}
} // namespace

std::wstring CQxToolsFile::Decode(const std::string& bytes)
{
    std::wstring out;
    const bool utf16 = HasMark(bytes);
    DecodeRange(bytes, utf16, utf16 ? 2 : 0, bytes.size(), out);
    return out;
}

// Start at 0 and pass each returned offset back in until it equals the size of bytes. With a mark,
// offsets must be even, which the returned ones are up to the last line feed.
size_t CQxToolsFile::DecodeLine(const std::string& bytes, size_t position, std::wstring& text)
{
    const bool utf16 = HasMark(bytes);
    if (utf16 && position < 2) position = 2;
    if (position >= bytes.size()) return bytes.size();
    size_t end = bytes.size();
    if (utf16)
    {
        // Stepping by whole units avoids a false match across two characters: U+0A00 followed by
        // U+4100 is 00 0A 00 41, which holds 0A 00 at an odd offset. If no line feed is found, the
        // rest of the bytes is the line.
        for (size_t i = position; i + 1 < bytes.size(); i += 2)
            if (bytes[i] == '\n' && bytes[i + 1] == '\0')
            {
                end = i + 2;
                break;
            }
    }
    else if (const void* lf = std::memchr(bytes.data() + position, '\n', bytes.size() - position))
        end = size_t(static_cast<const char*>(lf) - bytes.data()) + 1;
    DecodeRange(bytes, utf16, position, end, text);
    return end;
}

// From position 0, "ab", a tab and "c" give the field "ab" and return 3. Text that ends without a
// delimiter fails and leaves field untouched. The delimiter is at the returned position less one,
// where Parse looks to tell a tab from a carriage return.
size_t CQxToolsFile::ReadToolField(const std::wstring& text, size_t position, std::wstring& field)
{
    size_t i = position;
    while (i < text.size() && text[i] >= L' ')
        ++i;
    if (i >= text.size() || (text[i] != L'\t' && text[i] != L'\r')) return std::wstring::npos;
    field = text.substr(position, i - position);
    return i + 1;
}

CQxToolsFile::ParseResult CQxToolsFile::Parse(const std::wstring& text, int room,
                                              std::vector<Entry>& entries)
{
    ParseResult result;
    size_t pos = 0;
    const size_t npos = std::wstring::npos;
    auto skipLine = [&]
    {
        const size_t lf = text.find(L'\n', pos);
        pos = lf == npos ? text.size() : lf + 1;
    };
    while (pos < text.size())
    {
        if (text.compare(pos, 2, L">>") != 0)
        {
            skipLine();
            continue;
        }
        pos += 2;
        // The limit is on the vector's total size, so entries the caller already had in it count
        // towards room. It is tested only when another entry begins, so a file that fills the last
        // slot exactly still ends with kDone.
        if (int(entries.size()) >= room)
        {
            result.status = kFull;
            result.detail = text.substr(pos);
            return result;
        }
        const size_t lineStart = pos;
        std::wstring fields[13];
        bool ok = true, lineEnded = false;
        int read = 0;
        for (int f = 0; f < 13 && ok && !lineEnded; ++f)
        {
            // A line that ends before its eighth field leaves pos on the line feed, where the next
            // read fails, so the entry is malformed.
            const size_t next = ReadToolField(text, pos, fields[f]);
            if (next == npos)
            {
                ok = false;
                break;
            }
            read = f + 1;
            pos = next;
            // From field 8 on, a line feed right after the delimiter ends
            // the line early; after field 13 it must come (or a tab).
            if (f >= 7 && f < 12 && pos < text.size() && text[pos] == L'\n')
            {
                lineEnded = true;
                ++pos;
            }
            else if (f == 12)
            {
                // A tab after field 13 means more fields follow; they are skipped with the rest of
                // the line.
                if (text[pos - 1] == L'\t')
                    skipLine();
                else if (pos < text.size() && text[pos] == L'\n')
                    ++pos;
                else
                    ok = false;
            }
        }
        // A failed entry is not added, and parsing does not go on to later lines.
        if (!ok)
        {
            result.status = kMalformed;
            result.detail = read == 0 ? text.substr(lineStart) : fields[0];
            return result;
        }
        Entry e;
        e.name = fields[0];
        e.command = fields[1];
        e.arguments = fields[2];
        e.folder = fields[3];
        // Fields the line did not reach give 0, whereas an empty field that is present gives 1.
        // With eight fields read is 8, so flags 8, 9, 10 and 12 are 0 and the prompt text is
        // empty.
        auto flag = [&](int f) { return f < read ? Flag(fields[f]) : 0; };
        e.isConsole = flag(4);
        e.isPrompt = flag(5);
        e.isCloseOnExit = flag(6);
        e.isSubMenu = flag(7);
        e.isShowBrowse = flag(8);
        e.onContext = flag(9);
        e.isRefresh = flag(10);
        e.promptText = fields[11];
        e.isOutput2Status = flag(12);
        entries.push_back(std::move(e));
    }
    return result;
}
