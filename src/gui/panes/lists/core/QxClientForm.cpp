/*
 * Edits client forms as plain text, finding fields by their headings and list blocks by their
 * leading tabs. AddViewLines puts the lines made by ViewLine into a form's View. MakeLocalTemplate
 * cuts a form down to its fields and swaps the client's name for a placeholder, and
 * MergeLocalTemplate reverses that for another client. The two share ClientFieldAt and the
 * convention that a stored template starts with the blank line before the Client field.
 */
#include "QxClientForm.h"

#include <cwctype>

namespace
{
const std::wstring kViewBlock = L"\n\nView:\n";
// How the depot pane names a folder with nothing in it.
const std::wstring kEmptyFolder = L"<contains no files or folders>";

std::wstring Quoted(const std::wstring& side)
{
    return side.find(L' ') == std::wstring::npos ? side : L"\"" + side + L"\"";
}

// Where the line starting at at ends (past its line feed).
size_t LineEnd(const std::wstring& text, size_t at)
{
    const size_t end = text.find(L'\n', at);
    return end == std::wstring::npos ? text.size() : end + 1;
}

// The start of the second word of a view line (quoted words count as one).
size_t SecondWord(const std::wstring& line)
{
    size_t at = 0;
    while (at < line.size() && (line[at] == L'\t' || line[at] == L' '))
        ++at;
    // A quoted word runs to its closing quote, blanks included; without one the rest of the line
    // counts as the first word and no second is found.
    if (at < line.size() && line[at] == L'"')
    {
        const size_t close = line.find(L'"', at + 1);
        at = close == std::wstring::npos ? line.size() : close + 1;
    }
    else
        while (at < line.size() && line[at] != L'\t' && line[at] != L' ')
            ++at;
    while (at < line.size() && (line[at] == L'\t' || line[at] == L' '))
        ++at;
    return at;
}

bool WordChar(wchar_t c)
{
    return std::iswalnum(wint_t(c)) || c == L'_' || c == L'-';
}

// Every whole word equal to name replaced.
std::wstring ReplaceWords(const std::wstring& text, const std::wstring& name,
                          const std::wstring& with, bool (*inWord)(wchar_t))
{
    std::wstring out;
    size_t from = 0;
    for (size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at + 1))
    {
        const size_t end = at + name.size();
        if ((at > 0 && inWord(text[at - 1])) || (end < text.size() && inWord(text[end]))) continue;
        // The search moves on by one character, so a match may overlap the one just replaced; it
        // is passed over.
        if (at < from) continue;
        out += text.substr(from, at - from) + with;
        from = end;
    }
    return out + text.substr(from);
}

bool PathChar(wchar_t c)
{
    return c != L'/' && c != L'\\' && c != L'\n' && c != L'\r';
}

// The value of a one-line field "Name:\t" or the block of a list field
// "Name:\n" (tab lines), as [start, end) within text from at.
bool FieldAt(const std::wstring& text, const std::wstring& head, size_t& start, size_t& end)
{
    // A heading counts only at the start of the text or right after a line feed, so the same words
    // inside a line are not taken for a field. The start computed next adds one for that line feed
    // when the heading was found by the second search.
    size_t at = text.compare(0, head.size(), head) == 0 ? 0 : text.find(L"\n" + head);
    if (at == std::wstring::npos) return false;
    start = at + (at == 0 && text.compare(0, head.size(), head) == 0 ? 0 : 1) + head.size();
    if (head.back() == L'\t')
    {
        end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        return true;
    }
    end = start;
    // The block ends at the first line without a leading tab, which may leave it empty.
    while (end < text.size() && text[end] == L'\t')
        end = LineEnd(text, end);
    return true;
}
// Where the Client field's line starts after its blank line; a form
// without a comment head starts with the field.
size_t ClientFieldAt(const std::wstring& form, std::wstring& head)
{
    // Without its two line feeds the field can be matched at the very start of the form. In that
    // case head supplies them, so that head plus the form's text from the returned position begins
    // with a blank line either way.
    const std::wstring field = std::wstring(QxClientForm::kClientField).substr(2);
    head = form.compare(0, field.size(), field) == 0 ? L"\n\n" : L"";
    return head.empty() ? form.find(QxClientForm::kClientField) : 0;
}
} // namespace

namespace QxClientForm
{
std::wstring ViewLine(std::wstring spec, const std::wstring& client, bool useDepotName)
{
    const size_t empty = spec.find(kEmptyFolder);
    if (empty != std::wstring::npos)
    {
        size_t end = empty;
        while (end > 0 && spec[end - 1] == L' ')
            --end;
        // "//depot/old <contains no files or folders>" becomes "//depot/old/...".
        spec = spec.substr(0, end) + L"/...";
    }
    std::wstring side = L"//" + client;
    const size_t slash = spec.find(L'/', 2);
    // For client ws, "//depot/src/..." maps to "//ws/src/...", or to "//ws/depot/src/..." with
    // useDepotName. A spec with no slash after the depot's name keeps that name in both cases, as
    // there is no remainder to use.
    if (!useDepotName && slash != std::wstring::npos && slash > 2)
        side += spec.substr(slash);
    else if (!spec.empty())
        side += spec.substr(1);
    return L"\t" + Quoted(spec) + L"\t" + Quoted(side) + L"\n";
}

std::wstring AddViewLines(const std::wstring& form, const std::vector<std::wstring>& specs,
                          const std::wstring& client, bool useDepotName)
{
    std::wstring lines;
    for (const std::wstring& spec : specs)
        lines += ViewLine(spec, client, useDepotName);
    const size_t view = form.find(kViewBlock);
    if (view == std::wstring::npos)
    {
        std::wstring text = form;
        // kViewBlock brings its own line feeds, so those at the end of the form go first.
        while (!text.empty() && text.back() == L'\n')
            text.pop_back();
        return text + kViewBlock + lines;
    }
    size_t end = view + kViewBlock.size();
    while (end < form.size() && form[end] == L'\t')
        end = LineEnd(form, end);
    std::wstring before = form.substr(0, end);
    // If the form ends inside the View without a line feed, the marker would otherwise run into
    // the last view line.
    if (!before.empty() && before.back() != L'\n') before += L'\n';
    return before + L"\t@\t@\n" + lines + form.substr(end);
}

std::wstring MakeLocalTemplate(const std::wstring& form, const std::wstring& name)
{
    std::wstring head;
    const size_t client = ClientFieldAt(form, head);
    if (client == std::wstring::npos || name.empty()) return std::wstring();
    std::wstring text = head + form.substr(client);
    const std::wstring with = kTemplateName;
    size_t start = 0, end = 0;
    // Each field in turn; a replacement changes only its own field.
    auto edit = [&](const std::wstring& head, auto&& change)
    {
        if (!FieldAt(text, head, start, end)) return;
        text = text.substr(0, start) + change(text.substr(start, end - start)) + text.substr(end);
    };
    edit(L"Client:\t", [&](const std::wstring& v) { return v == name ? with : v; });
    edit(L"Root:\t", [&](const std::wstring& v) { return ReplaceWords(v, name, with, PathChar); });
    edit(L"Description:\n",
         [&](const std::wstring& v) { return ReplaceWords(v, name, with, WordChar); });
    edit(L"View:\n",
         [&](const std::wstring& block)
         {
             std::wstring out;
             for (size_t at = 0; at < block.size();)
             {
                 const size_t next = LineEnd(block, at);
                 std::wstring line = block.substr(at, next - at);
                 // Only the client side may change: a depot path that happens to contain the
                 // client's name must stay. The slash closing the prefix keeps "//ws2/" from
                 // matching ws, and the replacement starts two characters in, behind the leading
                 // slashes.
                 size_t side = SecondWord(line);
                 if (side < line.size() && line[side] == L'"') ++side;
                 const std::wstring prefix = L"//" + name + L"/";
                 if (line.compare(side, prefix.size(), prefix) == 0)
                     line.replace(side + 2, name.size(), with);
                 out += line;
                 at = next;
             }
             return out;
         });
    return text;
}

std::wstring MergeLocalTemplate(const std::wstring& form, const std::wstring& stored,
                                const std::wstring& name)
{
    std::wstring head;
    const size_t client = ClientFieldAt(form, head);
    // An empty template also leaves the form as fetched.
    if (client == std::wstring::npos || stored.empty()) return form;
    std::wstring merged = stored;
    const std::wstring placeholder = kTemplateName;
    // The search resumes behind the inserted name, so a name that itself contains the placeholder
    // cannot be replaced again and loop forever.
    for (size_t at = merged.find(placeholder); at != std::wstring::npos;
         at = merged.find(placeholder, at + name.size()))
        merged.replace(at, placeholder.size(), name);
    // Without a comment head the form starts with the Client field too.
    return head.empty() ? form.substr(0, client) + merged : merged.substr(2);
}
} // namespace QxClientForm
