/*
 * Helpers shared by the user interface and the workers: status lines and commands sent to windows,
 * string resources, and text functions for server output, paths and forms. Status calls wrap their
 * text in a payload and pass it to the main window over the message bus, sent directly on the
 * user-interface thread and posted from others. The comparisons read the server's case flag from
 * the application state at each call. The text functions return new strings and leave their input
 * as it was.
 */
#include "QxAppServices.h"

#include <algorithm>
#include <cwctype>

#include <locale.h>
#include <wchar.h>

#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "MessageFormat.h"
#include "QxMessages.h"
#include "QxResourceIds.h"
#include "QxWideText.h"

intptr_t StatusParam(int level, bool flag)
{
    // Only the low 16 bits of the level survive, which keeps a large or negative level out of the
    // bits above: 0x10002 becomes 2 and -1 becomes 0xFFFF.
    return intptr_t(level & 0xFFFF) | (flag ? kStatusFlagBit : 0);
}

namespace
{
bool PostToMainWindow(uint32_t message, intptr_t lParam,
                      std::unique_ptr<guiplatform::MessagePayload> payload)
{
    CQxAppState* app = GetAppState();
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    // Without a main window the payload simply goes with the pointer.
    if (app && bus && app->GetMainWindow())
        return bus->Post(app->GetMainWindow(), message, 0, lParam, std::move(payload));
    return false;
}

// Maps one character to one character, so positions in the result are also positions in the
// original; FindNoCase relies on this.
std::wstring Lower(const std::wstring& text)
{
    std::wstring out = text;
    for (wchar_t& c : out)
        c = wchar_t(std::towlower(wint_t(c)));
    return out;
}

bool ServerIgnoresCase()
{
    CQxAppState* app = GetAppState();
    // Without an application state the comparison is case-sensitive.
    return app && app->m_ServerState.m_NoCase.load(std::memory_order_relaxed);
}

bool IsLineEnd(wchar_t c)
{
    return c == L'\r' || c == L'\n';
}

std::wstring Trim(const std::wstring& text)
{
    size_t b = text.find_first_not_of(L" \t\r\n");
    if (b == std::wstring::npos) return {};
    size_t e = text.find_last_not_of(L" \t\r\n");
    return text.substr(b, e - b + 1);
}
} // namespace

bool PostStatusMsg(const std::wstring& text, int level, bool flag)
{
    if (text.empty()) return false;
    auto copy = std::make_unique<CQxStatusText>();
    copy->text = text;
    return PostToMainWindow(WM_STATUS_TEXT, StatusParam(level, flag), std::move(copy));
}

bool PostStatusLines(std::vector<std::wstring> lines, int level, bool flag)
{
    auto copy = std::make_unique<CQxStatusLines>();
    copy->lines = std::move(lines);
    return PostToMainWindow(WM_STATUS_TEXT2, StatusParam(level, flag), std::move(copy));
}

void AddToStatus(const std::wstring& text, int level, bool flag)
{
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    // Without a bus this path ends in PostToMainWindow, which then drops the text.
    if (!bus || !bus->IsUiThread())
    {
        PostStatusMsg(text, level, flag);
        return;
    }
    CQxAppState* app = GetAppState();
    if (!app || !app->GetMainWindow()) return;
    // Sent on this thread: the main window has the line when Send returns.
    auto copy = std::make_unique<CQxStatusText>();
    copy->text = text;
    bus->Send(app->GetMainWindow(), WM_STATUS_TEXT, 0, StatusParam(level, flag), std::move(copy));
}

std::wstring LoadStringResource(int id)
{
    CQxAppState* app = GetAppState();
    CQxAppHost* host = app ? app->GetHost() : nullptr;
    return host ? host->LoadStringResource(id) : std::wstring();
}

std::wstring FormatStringResource(int id, const std::vector<std::wstring>& inserts)
{
    // FormatInserts works on narrow strings, so the template and the inserts go through UTF-8 and
    // the result is widened again.
    std::vector<std::string> narrow;
    narrow.reserve(inserts.size());
    for (const std::wstring& insert : inserts)
        narrow.push_back(Utf8FromWide(insert));
    return WideFromUtf8(guiplatform::FormatInserts(Utf8FromWide(LoadStringResource(id)), narrow));
}

// Drops tabs, puts a CR before each LF that lacks one and takes off one line end at the end: "a",
// tab, "b", LF, "c", LF becomes "ab", CR LF, "c". Further blank lines at the end stay, unlike in
// LfToCrLf.
std::wstring FormatServerText(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i)
    {
        wchar_t c = text[i];
        if (c == L'\t') continue;
        if (c == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += c;
    }
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, L"\r\n") == 0) out.resize(out.size() - 2);
    return out;
}

int CompareServerCase(const std::wstring& a, const std::wstring& b)
{
    if (ServerIgnoresCase()) return Lower(a).compare(Lower(b));
    return a.compare(b);
}

int CompareServerCaseN(const std::wstring& a, const std::wstring& b, size_t n)
{
    // A text shorter than n is compared whole, so "ab" sorts before "abc" with n = 3, while "abc"
    // and "abd" are equal with n = 2.
    std::wstring left = a.substr(0, n), right = b.substr(0, n);
    if (ServerIgnoresCase()) return Lower(left).compare(Lower(right));
    return left.compare(right);
}

// The length is in characters and may end inside a path component. For "//depot/Main" and
// "//depot/main" it is 8, or 12 when the server ignores case.
int CommonPrefixLength(const std::wstring& a, const std::wstring& b)
{
    bool noCase = ServerIgnoresCase();
    size_t n = 0;
    for (; n < a.size() && n < b.size(); ++n)
    {
        wchar_t x = a[n], y = b[n];
        if (noCase) x = wchar_t(std::towupper(wint_t(x))), y = wchar_t(std::towupper(wint_t(y)));
        if (x != y) break;
    }
    return int(n);
}

int CountLines(const std::wstring& text)
{
    // Counts line ends, so a last line without one is not included: "a", LF, "b" gives 1.
    return int(std::count(text.begin(), text.end(), L'\n'));
}

std::wstring GetExactPathCase(const std::wstring& path)
{
    return path;
}

std::wstring LfToCrLf(const std::wstring& text)
{
    std::wstring out;
    // Rounds the capacity up to the next multiple of 4096, so 5000 characters reserve 8192; this
    // leaves room for added CRs and does not limit the result.
    out.reserve(text.size() + 4096 - text.size() % 4096);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    // Every LF now follows a CR: the line ends at the end are pairs.
    while (out.size() >= 2 && out.compare(out.size() - 2, 2, L"\r\n") == 0)
        out.resize(out.size() - 2);
    return out;
}

// Expects text whose lines end in CR alone: an LF is copied too, so CR LF would come out as CR LF
// LF. The CRs at the end are cut off first, and text of nothing but CRs gives an empty string.
std::wstring CrToCrLf(const std::wstring& text)
{
    size_t end = text.find_last_not_of(L'\r');
    end = end == std::wstring::npos ? 0 : end + 1;
    std::wstring out;
    out.reserve(end + end / 16);
    for (size_t i = 0; i < end; ++i)
    {
        out += text[i];
        if (text[i] == L'\r') out += L'\n';
    }
    return out;
}

std::wstring CrLfToLf(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    // Every CR goes, also one without an LF, which joins the text on both sides of it.
    for (wchar_t c : text)
        if (c != L'\r') out += c;
    size_t end = out.find_last_not_of(L'\n');
    out.resize(end == std::wstring::npos ? 0 : end + 1);
    return out;
}

std::wstring TabsToBlanks(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
    {
        if (c == L'\t' || IsLineEnd(c))
        {
            // A run of tabs and line ends becomes one blank, and none at the start of the text.
            // Blanks already in the text are copied as they are, so two in a row stay two.
            if (!out.empty() && out.back() != L' ') out += L' ';
            continue;
        }
        out += c;
    }
    return out;
}

// Breaks lines longer than column after their latest blank or control character. With column 5,
// "aaa bbb ccc" becomes "aaa ", "bbb " and "ccc": the sixth character triggers the break after
// position 3. A word without such a place stays whole, and a negative column turns wrapping off.
std::wstring WrapText(const std::wstring& text, int column)
{
    std::wstring out;
    out.reserve(text.size() + text.size() / 32);
    // Where the current line begins in out, its length, and the latest
    // place it may be broken after (npos: none yet).
    size_t lineStart = 0, count = 0, candidate = std::wstring::npos;
    auto isBreak = [](wchar_t c) { return c >= 1 && c <= 32; };
    for (size_t i = 0; i < text.size(); ++i)
    {
        wchar_t c = text[i];
        out += c;
        if (IsLineEnd(c))
        {
            lineStart = out.size();
            count = 0;
            candidate = std::wstring::npos;
            continue;
        }
        ++count;
        // A line whose last character is the one too many is left alone, since its own line end
        // follows at once.
        bool nextEndsLine = i + 1 < text.size() && IsLineEnd(text[i + 1]);
        if (column >= 0 && count > size_t(column) && candidate != std::wstring::npos &&
            candidate > lineStart && !nextEndsLine)
        {
            // The blank stays at the end of its line; the rest moves down.
            out.insert(candidate + 1, L"\r\n");
            // Skips the blank and the two inserted characters.
            lineStart = candidate + 3;
            count = out.size() - lineStart;
            candidate = std::wstring::npos;
            // The character just added may itself be a blank, and the continue below skips the
            // line that would have recorded it.
            for (size_t k = lineStart; k < out.size(); ++k)
                if (isBreak(out[k])) candidate = k;
            continue;
        }
        if (isBreak(c)) candidate = out.size() - 1;
    }
    return out;
}

void SendCommandFromAnyThread(guiplatform::MessageBus* bus, guiplatform::TargetId target,
                              uint32_t command)
{
    if (!bus || !target) return;
    // On the user-interface thread the command has been handled when this returns; from other
    // threads it is only queued.
    if (bus->IsUiThread())
        bus->Send(target, WM_COMMAND, command);
    else
        bus->Post(target, WM_COMMAND, command);
}

int FindNoCase(const std::wstring& text, const std::wstring& what, int start)
{
    // A start equal to the length is allowed, so an empty search text is found there.
    if (start < 0 || size_t(start) > text.size()) return -1;
    size_t at = Lower(text).find(Lower(what), size_t(start));
    return at == std::wstring::npos ? -1 : int(at);
}

std::wstring GetFileExtension(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"/\\");
    size_t dot = path.rfind(L'.');
    // A dot before the last slash belongs to a folder: "/a.b/readme" has no extension. A name such
    // as ".profile" gives "profile".
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

std::wstring GetSpecFieldValue(const std::wstring& field, const std::wstring& form)
{
    size_t pos = 0;
    while (pos < form.size())
    {
        size_t end = form.find(L'\n', pos);
        if (end == std::wstring::npos) end = form.size();
        std::wstring line = form.substr(pos, end - pos);
        // This is a prefix test at the start of the line, so the field should be passed with its
        // colon; "Desc" would also match "Description:".
        if (line.compare(0, field.size(), field) == 0)
        {
            size_t tab = line.find(L'\t');
            // The value is on the field's own line: "Client:", tab, "ws1" gives "ws1". Trim also
            // removes the CR of a CR LF line end.
            if (tab != std::wstring::npos) return Trim(line.substr(tab + 1));
            // The indented block below the field's line, as it stands.
            size_t from = end + 1, next = from;
            while (next < form.size())
            {
                size_t e = form.find(L'\n', next);
                if (e == std::wstring::npos) e = form.size();
                // The block ends at the first blank line, and one holding only blanks, tabs or a
                // CR counts as blank.
                if (Trim(form.substr(next, e - next)).empty()) break;
                next = e + 1;
            }
            // When the field's line is the last one, from can lie past the end of the form, where
            // substr would throw.
            return from < form.size() ? Trim(form.substr(from, next - from)) : std::wstring();
        }
        pos = end + 1;
    }
    return {};
}

namespace
{
// A mark drawn on the character before it (zero width in the UTF-8
// locale's tables): it goes with that character.
bool IsCombiningMark(wchar_t c)
{
    // Created once and kept for the life of the process. It is null when the system lacks this
    // locale, and the fixed ranges below then decide.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (c < 0x300) return false;
    if (utf8)
    {
        // uselocale changes the calling thread only, so other threads keep their locale; the old
        // one is put back right after the lookup.
        const locale_t old = uselocale(utf8);
        const int width = wcwidth(c);
        uselocale(old);
        return width == 0;
    }
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}
} // namespace

std::wstring LeftChars(const std::wstring& text, int n)
{
    // A wide character is a whole code point here (no surrogate pairs);
    // a character is one with the combining marks that follow it.
    size_t end = 0;
    for (int taken = 0; taken < n && end < text.size(); ++taken)
    {
        // The first character is taken without a test, so a mark at the very start counts as a
        // character of its own. For "e", U+0301, "a" and n = 1 the result is the first two code
        // points; n of 0 or less gives an empty string.
        ++end;
        while (end < text.size() && IsCombiningMark(text[end]))
            ++end;
    }
    return text.substr(0, end);
}
