#include "QxJobStatusChoice.h"

#include <algorithm>

namespace
{
// The status field's code in every job specification.
constexpr const wchar_t* kStatusFieldLine = L"\n\t102 ";

// The value of name's line that starts at or after from: past the one
// character after the name and any run of colons, blanks and tabs, up to
// the line feed. False without the name or the line feed.
bool ValueAfter(const std::wstring& spec, const std::wstring& name, size_t from,
                std::wstring& value)
{
    size_t at = spec.find(name, from);
    if (at == std::wstring::npos) return false;
    at = std::min(spec.size(), at + name.size() + 1);
    at = std::min(spec.size(), spec.find_first_not_of(L": \t", at));
    const size_t lf = spec.find(L'\n', at);
    if (lf == std::wstring::npos) return false;
    value = spec.substr(at, lf - at);
    return true;
}
} // namespace

bool ReadJobStatusChoice(const std::wstring& spec, std::vector<std::wstring>& values,
                         std::wstring* preset)
{
    values.clear();
    if (preset) preset->clear();
    const size_t fields = spec.find(L"\nFields:\n\t");
    if (fields == std::wstring::npos) return false;
    const std::wstring statusLine = kStatusFieldLine;
    const size_t status = spec.find(statusLine, fields);
    if (status == std::wstring::npos) return false;
    const size_t nameAt = status + statusLine.size();
    const size_t blank = spec.find(L' ', nameAt);
    if (blank == std::wstring::npos) return false;
    const std::wstring name = spec.substr(nameAt, blank - nameAt);
    size_t block = spec.find(L"\nValues:", blank);
    if (block == std::wstring::npos) block = spec.find(L"\nValues-" + name, blank);
    if (block == std::wstring::npos) return false;
    std::wstring list;
    if (!ValueAfter(spec, name, block + 1, list)) return false;
    for (size_t from = 0;;)
    {
        const size_t slash = list.find(L'/', from);
        values.push_back(list.substr(from, slash == std::wstring::npos ? slash : slash - from));
        if (slash == std::wstring::npos) break;
        from = slash + 1;
    }
    if (!preset) return true;
    if (const size_t presets = spec.find(L"\nPresets:"); presets != std::wstring::npos)
        ValueAfter(spec, name, presets + 1, *preset);
    return true;
}
