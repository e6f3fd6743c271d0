#include "QxLabelForm.h"

namespace
{
const std::wstring kViewBlock = L"\n\nView:\n";
// How the depot pane names a folder with nothing in it.
const std::wstring kEmptyFolder = L"<contains no files or folders>";

std::wstring ViewSpec(std::wstring spec)
{
    const size_t empty = spec.find(kEmptyFolder);
    // Cut before the separator ahead of the marker.
    if (empty != std::wstring::npos) spec = spec.substr(0, empty > 0 ? empty - 1 : 0) + L"/...";
    if (spec.find(L' ') != std::wstring::npos) spec = L"\"" + spec + L"\"";
    return spec;
}
} // namespace

namespace QxLabelForm
{
std::wstring AddViewLines(const std::wstring& form, const std::vector<std::wstring>& specs)
{
    std::wstring lines;
    for (const std::wstring& spec : specs)
        lines += L"\t" + ViewSpec(spec) + L"\n";
    const size_t view = form.find(kViewBlock);
    if (view == std::wstring::npos)
    {
        std::wstring text = form;
        while (!text.empty() && text.back() == L'\n')
            text.pop_back();
        return text + kViewBlock + lines;
    }
    // After the block's own lines, so that a field after it keeps its own.
    size_t end = view + kViewBlock.size();
    while (end < form.size() && form[end] == L'\t')
    {
        const size_t lf = form.find(L'\n', end);
        end = lf == std::wstring::npos ? form.size() : lf + 1;
    }
    std::wstring before = form.substr(0, end);
    if (!before.empty() && before.back() != L'\n') before += L'\n';
    return before + L"\t@\n" + lines + form.substr(end);
}
} // namespace QxLabelForm
