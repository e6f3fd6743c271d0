#include "CQxToolsFile.h"

#include "QxServerText.h"

namespace
{
bool HasBreakOrTab(const std::wstring& text)
{
    return text.find_first_of(L"\t\r\n") != std::wstring::npos;
}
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

std::wstring CQxToolsFile::Decode(const std::string& bytes)
{
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return AnsiToWide(bytes.data(), bytes.size());
    std::wstring out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    {
        unsigned u = static_cast<unsigned char>(bytes[i]) |
                     (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size())
        {
            unsigned low = static_cast<unsigned char>(bytes[i + 2]) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 3])) << 8);
            if (low >= 0xDC00 && low < 0xE000)
            {
                out += wchar_t(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        out += wchar_t(u);
    }
    return out;
}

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
                if (text[pos - 1] == L'\t')
                    skipLine();
                else if (pos < text.size() && text[pos] == L'\n')
                    ++pos;
                else
                    ok = false;
            }
        }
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
