// QxJobSpec: what the jobs pane and its dialogs read of the server's job
// specification ("jobspec -o"): the field lines between "Fields:" and
// "Required:", the columns a stored layout stands for, the values of
// the status field, and the stored column words after the column
// dialog (widths and sort keys follow their columns).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace QxJobSpec
{
// The code of a field the jobspec does not have.
constexpr int kUnknownCode = 32767;
constexpr int kMaxColumns = 16;
constexpr int kSortKeys = 4;

enum ParseError
{
    kParsed = 0,
    kNoFieldBlock, // "Fields:" or "Required:" missing, or in the wrong order
    kNoTab,        // the field block holds no tab
};

struct Field
{
    int code = 0;
    std::wstring name;
};

// The field lines in jobspec order, up to the blank line that ends the
// list or the first line without a code, a name and a type.
ParseError ParseFields(const std::wstring& spec, std::vector<Field>& fields);

// The columns of a stored layout over a jobspec.
struct Columns
{
    std::vector<std::wstring> columnNames;     // in: the stored words; out: display names
    std::vector<std::wstring> specColumnNames; // the fields that are columns, jobspec order
    std::vector<int> columnCodes;              // the code of each of specColumnNames
    std::vector<std::wstring> allFieldNames;   // every field, jobspec order
    std::wstring userField;                    // the name of field 103
};
// Replaces the placeholders ":101" to ":109" and finds the columns'
// codes. On an error the names stay the stored words.
ParseError BuildColumns(const std::wstring& spec, Columns& columns);

// The code of the field named name; kUnknownCode when there is none or
// the spec cannot be read.
int FieldCode(const std::wstring& spec, const std::wstring& name);

// The stored layout after the column dialog's OK.
struct Remap
{
    std::wstring names;  // the words to store, ":<code>" for codes below 106
    std::wstring widths; // "w1,w2,..."
    std::array<int, kSortKeys> sortKeys{};
};
// chosen: the dialog's words in display order; old: the columns shown
// with their widths; keys: the sort keys (1-based column, sign the
// direction).
Remap RemapColumns(const std::vector<std::wstring>& chosen, const std::vector<std::wstring>& old,
                   const std::vector<int>& oldWidths, const std::array<int, kSortKeys>& keys,
                   const std::wstring& spec);
// The layout of the defaults button.
Remap DefaultLayout();

// The name typed into the describe-job box, blanks trimmed; with
// convert, leading zeros go too.
std::wstring DescribeName(const std::wstring& typed, bool convert);
// Not empty and only decimal digits: a number that the program's job
// name pattern turns into a name.
bool IsNumber(const std::wstring& text);
} // namespace QxJobSpec
