/*
 * Reads single fields and the review list out of a user form's text, and builds a copy of the form
 * with more review specs. The functions share no state. FieldValue and ReviewLines find their
 * place through the same search, and AddReviews calls ReviewLines first to learn which specs are
 * there already. Specs are compared without their quotes but written with them when they hold a
 * blank.
 */
#include "QxUserForm.h"

#include <algorithm>

namespace
{
const std::wstring kReviewsBlock = L"\n\nReviews:\n";
// How the depot pane names a folder with nothing in it.
const std::wstring kEmptyFolder = L"<contains no files or folders>";

// Gives the offset just past head, or npos. Away from the text's start, head must follow an empty
// line, so the same words inside another field's lines do not match.
size_t FieldStart(const std::wstring& form, const std::wstring& head)
{
    if (form.compare(0, head.size(), head) == 0) return head.size();
    const size_t at = form.find(L"\n\n" + head);
    return at == std::wstring::npos ? at : at + 2 + head.size();
}

std::wstring Unquoted(std::wstring spec)
{
    if (spec.size() >= 2 && spec.front() == L'"' && spec.back() == L'"')
        spec = spec.substr(1, spec.size() - 2);
    return spec;
}

// The spec as the review list writes it.
std::wstring ReviewSpec(std::wstring spec)
{
    const size_t empty = spec.find(kEmptyFolder);
    if (empty != std::wstring::npos)
    {
        // The blanks before the marker go too: in "//depot/a <contains no files or folders>" the
        // marker is at 10, end drops to 9, and the result is "//depot/a/...".
        size_t end = empty;
        while (end > 0 && spec[end - 1] == L' ')
            --end;
        spec = spec.substr(0, end) + L"/...";
    }
    // Quoting comes last so that the closing quote lands after an added "/...".
    if (spec.find(L' ') != std::wstring::npos) spec = L"\"" + spec + L"\"";
    return spec;
}
} // namespace

namespace QxUserForm
{
std::wstring FieldValue(const std::wstring& form, const std::wstring& name)
{
    const size_t at = FieldStart(form, name + L":\t");
    if (at == std::wstring::npos) return std::wstring();
    const size_t end = form.find(L'\n', at);
    std::wstring value = form.substr(at, end == std::wstring::npos ? end : end - at);
    if (!value.empty() && value.back() == L'\r') value.pop_back();
    return value;
}

std::vector<std::wstring> ReviewLines(const std::wstring& form)
{
    std::vector<std::wstring> lines;
    size_t at = FieldStart(form, L"Reviews:\n");
    if (at == std::wstring::npos) return lines;
    // The block's lines start with a tab; the first other line ends it.
    while (at < form.size() && form[at] == L'\t')
    {
        const size_t end = form.find(L'\n', at);
        std::wstring line = form.substr(at + 1, end == std::wstring::npos ? end : end - at - 1);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // A comment is no spec.
        const size_t hash = line.find(L'#');
        // Cutting at "#" and then trimming empties a pure comment line, so the "#" separator that
        // AddReviews writes is not read back as a spec.
        if (hash != std::wstring::npos) line.erase(hash);
        while (!line.empty() && (line.back() == L' ' || line.back() == L'\t'))
            line.pop_back();
        if (!line.empty()) lines.push_back(line);
        if (end == std::wstring::npos) break;
        at = end + 1;
    }
    return lines;
}

std::wstring AddReviews(const std::wstring& form, const std::vector<std::wstring>& additions)
{
    std::vector<std::wstring> present = ReviewLines(form);
    for (std::wstring& line : present)
        line = Unquoted(line);
    std::wstring text = form;
    if (text.find(kReviewsBlock) == std::wstring::npos)
        text += kReviewsBlock;
    else
    {
        // The block ends the form: the additions follow its last line.
        if (!text.empty() && text.back() != L'\n') text += L'\n';
        text += L"\t#\n";
    }
    for (const std::wstring& addition : additions)
    {
        const std::wstring spec = ReviewSpec(addition);
        const std::wstring bare = Unquoted(spec);
        if (bare.empty() || std::find(present.begin(), present.end(), bare) != present.end())
            continue;
        // Remembering the spec makes a second copy among the additions fail the test above.
        present.push_back(bare);
        text += L"\t" + spec + L"\n";
    }
    return text;
}
} // namespace QxUserForm
