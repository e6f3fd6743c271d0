/*
 * Parses the field list of a job specification and fits the job list's columns to it. FieldLines
 * cuts out the block, NextField consumes it line by line, and ParseFields collects the result for
 * BuildColumns and FieldCode. RemapColumns writes a changed column choice, with low field codes as
 * placeholders such as ":102", and BuildColumns turns those back into the names of the
 * specification it is given. The last functions handle the default layout and typed job names.
 */
#include "QxJobSpec.h"

#include <cstdlib>
#include <cwctype>

namespace QxJobSpec
{
namespace
{
// The text between "Fields:" and "Required:", from after its first tab.
ParseError FieldLines(const std::wstring& spec, std::wstring& rest)
{
    static const std::wstring kFields = L"Fields:", kRequired = L"Required:";
    const size_t fields = spec.find(kFields);
    const size_t required = spec.find(kRequired);
    if (fields == std::wstring::npos || required == std::wstring::npos ||
        required < fields + kFields.size())
        return kNoFieldBlock;
    const size_t from = fields + kFields.size();
    const std::wstring block = spec.substr(from, required - from);
    // The first line loses its tab here while later lines keep theirs; NextField skips leading
    // blanks and tabs, so both read alike.
    const size_t tab = block.find(L'\t');
    if (tab == std::wstring::npos) return kNoTab;
    rest = block.substr(tab + 1);
    return kParsed;
}

// One field line: the code before the first blank, the name up to the
// second; false for the line that ends the list.
bool NextField(std::wstring& rest, Field& field)
{
    const size_t lf = rest.find(L'\n');
    // A line feed within the first nine characters marks the end of the list, such as the empty
    // line after the last field.
    if (lf == std::wstring::npos || lf <= 8) return false;
    std::wstring line = rest.substr(0, lf + 1);
    rest.erase(0, lf + 1);
    const size_t start = line.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return false;
    const size_t first = line.find(L' ', start);
    if (first == std::wstring::npos) return false;
    // "101 Job word 32 required" gives code 101 and name "Job". A line with nothing after the name
    // has no second blank and ends the list.
    const size_t second = line.find(L' ', first + 1);
    if (second == std::wstring::npos) return false;
    field.code = int(std::wcstol(line.substr(start, first - start).c_str(), nullptr, 10));
    field.name = line.substr(first + 1, second - first - 1);
    return true;
}

// ":10d", the placeholder of a standard field.
int PlaceholderCode(const std::wstring& word)
{
    if (word.size() != 4 || word[0] != L':' || word[1] != L'1' || word[2] != L'0' ||
        !std::iswdigit(word[3]))
        return -1;
    // ":103" gives 103; any other shape gives -1.
    return 100 + int(word[3] - L'0');
}

std::wstring Trimmed(const std::wstring& text)
{
    const size_t a = text.find_first_not_of(L" \t\r\n");
    if (a == std::wstring::npos) return std::wstring();
    const size_t b = text.find_last_not_of(L" \t\r\n");
    return text.substr(a, b - a + 1);
}
} // namespace

ParseError ParseFields(const std::wstring& spec, std::vector<Field>& fields)
{
    std::wstring rest;
    const ParseError error = FieldLines(spec, rest);
    if (error != kParsed) return error;
    Field field;
    // Fields are appended, so a caller passes an empty vector; on a parse error it is left
    // untouched.
    while (NextField(rest, field))
        fields.push_back(field);
    return kParsed;
}

ParseError BuildColumns(const std::wstring& spec, Columns& columns)
{
    columns.allFieldNames.clear();
    std::vector<Field> fields;
    const ParseError error = ParseFields(spec, fields);
    // On an error only allFieldNames has been cleared; the column names and codes keep their
    // former values.
    if (error != kParsed) return error;
    columns.columnCodes.clear();
    auto& names = columns.columnNames;
    const size_t stored = names.size();
    for (const Field& f : fields)
    {
        columns.allFieldNames.push_back(f.name);
        // The first column takes the name of field 101 whatever it was called before.
        if (f.code == 101 && !names.empty()) names[0] = f.name;
        if (f.code == 103) columns.userField = f.name;
        bool listed = false;
        for (size_t i = 0; i < stored; ++i)
        {
            // A column matches by name or by placeholder and then takes the field's name, so a
            // stored ":102" shows what this specification calls field 102. The codes come out in
            // the order of the fields, not of the columns.
            if (names[i] != f.name && PlaceholderCode(names[i]) != f.code) continue;
            names[i] = f.name;
            // A field that fills two columns is still listed once.
            if (!listed)
            {
                columns.specColumnNames.push_back(f.name);
                columns.columnCodes.push_back(f.code);
                listed = true;
            }
        }
    }
    return kParsed;
}

int FieldCode(const std::wstring& spec, const std::wstring& name)
{
    std::vector<Field> fields;
    if (ParseFields(spec, fields) != kParsed) return kUnknownCode;
    for (const Field& f : fields)
    {
        if (f.name.empty()) break;
        if (f.name == name) return f.code;
    }
    return kUnknownCode;
}

// Sort keys are column positions counted from 1, because their sign has to carry over. With old
// columns Job, Status of widths 90, 60 and a first key of -2, choosing Status, Job gives the
// widths "60,90" and a first key of -1.
Remap RemapColumns(const std::vector<std::wstring>& chosen, const std::vector<std::wstring>& old,
                   const std::vector<int>& oldWidths, const std::array<int, kSortKeys>& keys,
                   const std::wstring& spec)
{
    Remap out;
    int k = 0;
    for (std::wstring word : chosen)
    {
        ++k;
        // A column that was not shown before starts with this width.
        std::wstring width = L"50";
        for (size_t i = 0; i < old.size(); ++i)
        {
            if (old[i] != word) continue;
            if (i < oldWidths.size()) width = std::to_wstring(oldWidths[i]);
            for (size_t s = 0; s < keys.size(); ++s)
                if (std::abs(keys[s]) == int(i) + 1) out.sortKeys[s] = keys[s] < 0 ? -k : k;
            break;
        }
        if (k > 1) out.widths += L',';
        out.widths += width;
        const int code = FieldCode(spec, word);
        // Written by code, the column still finds its field when the name in the specification
        // changes.
        if (code < 106) word = L":" + std::to_wstring(code);
        out.names += word + L" ";
    }
    return out;
}

Remap DefaultLayout()
{
    Remap out;
    out.widths = L"90,80,60,90,200";
    out.sortKeys = {-1, 0, 0, 0};
    return out;
}

std::wstring DescribeName(const std::wstring& typed, bool convert)
{
    std::wstring name = Trimmed(typed);
    if (convert)
    {
        // "0012" becomes "12", and a name of zeros alone becomes empty.
        const size_t first = name.find_first_not_of(L'0');
        name.erase(0, first == std::wstring::npos ? name.size() : first);
    }
    return name;
}

bool IsNumber(const std::wstring& text)
{
    // An empty text is no number, and neither is one with a sign or a blank.
    if (text.empty()) return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9') return false;
    return true;
}
} // namespace QxJobSpec
