// The jobs pane's window-free rules: the jobspec's field block and the
// columns a stored layout gives, the status values, the column dialog's
// remap and the describe box's name.
#include "QxJobSpec.h"
#include "QxJobStatusChoice.h"

#include <gtest/gtest.h>

using namespace QxJobSpec;

namespace
{
// The seven fields here feed the fixed numbers in the tests below. Codes 101 to 105 are the ones
// the default layout stores, 106 and 107 are custom fields. Field 102 is called State rather than
// Status, so a lookup by the usual name would not find it.
const std::wstring kSpec = L"# A job specification.\n"
                           L"Fields:\n"
                           L"\t101 Job word 32 required\n"
                           L"\t102 State select 10 required\n"
                           L"\t103 Owner word 32 required\n"
                           L"\t104 Date date 20 always\n"
                           L"\t105 Description text 0 required\n"
                           L"\t106 Severity select 8 optional\n"
                           L"\t107 Area word 32 optional\n"
                           L"\n"
                           L"Required:\n"
                           L"\t101\n"
                           L"\n"
                           L"Values:\n"
                           L"\tState open/suspended/closed\n"
                           L"\tSeverity A/B/C\n";

// Splits at blanks and drops empty words, so the case tables can give a list as one string. An
// empty text gives an empty list.
std::vector<std::wstring> Words(const std::wstring& text)
{
    std::vector<std::wstring> out;
    std::wstring word;
    // The blank added at the end closes the last word, which would otherwise never be pushed.
    for (wchar_t c : text + L" ")
    {
        // A moved-from string has no fixed content, so the word is cleared before the next letters
        // are added to it.
        if (c != L' ')
            word += c;
        else if (!word.empty())
            out.push_back(std::move(word)), word.clear();
    }
    return out;
}
} // namespace

// The second and fourth specs both start with Fields:, but the second has no Required: after it
// and counts as having no field block. The third shows that a Required: before the fields does not
// help. The fourth has both in order and fails later, at a field line that starts with a blank
// instead of a tab.
TEST(JobSpec, BadBlocksAreRefused)
{
    const struct
    {
        const wchar_t* spec;
        ParseError error;
    } cases[] = {
        {L"Required:\n\t101\n", kNoFieldBlock},
        {L"Fields:\n\t101 Job word 32 required\n\n", kNoFieldBlock},
        {L"Required:\n\t101\nFields:\n\t101 Job word 32 required\n\n", kNoFieldBlock},
        {L"Fields:\n 101 Job word 32 required\n\nRequired:\n", kNoTab},
    };
    for (const auto& c : cases)
    {
        // The columns are filled before the call, so a parse that failed halfway and had already
        // replaced a word would show up.
        Columns columns;
        columns.columnNames = {L":101", L"Area"};
        EXPECT_EQ(BuildColumns(c.spec, columns), c.error) << c.spec;
        // The columns stay the stored words; no field has a code.
        EXPECT_EQ(columns.columnNames, (std::vector<std::wstring>{L":101", L"Area"}));
        EXPECT_EQ(FieldCode(c.spec, L"Job"), kUnknownCode);
    }
}

// BuildColumns reads the stored words from columnNames and writes the names back into the same
// list. A word such as :102 is looked up by code and becomes State, while Area is looked up by
// name.
TEST(JobSpec, StoredWordsBecomeColumns)
{
    const struct
    {
        const wchar_t* stored;
        const wchar_t* names;
        const wchar_t* spec; // the fields that are columns, jobspec order
        std::vector<int> codes;
    } cases[] = {
        // The default: the five standard fields by code, renamed ones too.
        {L":101 :102 :103 :104 :105",
         L"Job State Owner Date Description",
         L"Job State Owner Date Description",
         {101, 102, 103, 104, 105}},
        // Custom fields by name, in the stored order; the spec's order for
        // the codes.
        {L":101 Area :102 Severity",
         L"Job Area State Severity",
         L"Job State Severity Area",
         {101, 102, 106, 107}},
        // A code the spec lacks stays a placeholder and no column code.
        {L":101 :109 Area", L"Job :109 Area", L"Job Area", {101, 107}},
        // A field listed twice: both columns, one code.
        {L":101 Area Area", L"Job Area Area", L"Job Area", {101, 107}},
        // A name the spec lacks stays as it is.
        {L":101 Nothing", L"Job Nothing", L"Job", {101}},
    };
    for (const auto& c : cases)
    {
        Columns columns;
        columns.columnNames = Words(c.stored);
        ASSERT_EQ(BuildColumns(kSpec, columns), kParsed) << c.stored;
        EXPECT_EQ(columns.columnNames, Words(c.names)) << c.stored;
        // These two lists run in parallel and follow the jobspec, not the display. With Area
        // stored second, the names show Job, Area, State, Severity, but the codes are 101, 102,
        // 106, 107.
        EXPECT_EQ(columns.specColumnNames, Words(c.spec)) << c.stored;
        EXPECT_EQ(columns.columnCodes, c.codes) << c.stored;
        // The user field does not depend on the chosen columns: most cases here have no Owner
        // column and still get the name.
        EXPECT_EQ(columns.userField, L"Owner");
        EXPECT_EQ(columns.allFieldNames.size(), 7u);
    }
}

// Names match by exact case, so "area" does not find Area, and an empty name gives the unknown
// code as well.
TEST(JobSpec, FieldCodes)
{
    const struct
    {
        const wchar_t* name;
        int code;
    } cases[] = {{L"Job", 101},
                 {L"Owner", 103},
                 {L"Area", 107},
                 {L"area", kUnknownCode},
                 {L"Nothing", kUnknownCode},
                 {L"", kUnknownCode}};
    for (const auto& c : cases)
        EXPECT_EQ(FieldCode(kSpec, c.name), c.code) << c.name;
}

// The values belong to field 102 under whatever name the spec gives it, State or Status here. They
// may stand in a Values block, with a blank or a colon and tab after the name, or in a field of
// their own. The fourth case has no line end after its values and is not found; the last has no
// field 102.
TEST(JobSpec, StatusChoice)
{
    const std::wstring fields = L"x\nFields:\n\t101 Job word 32 required\n"
                                L"\t102 Status select 10 required\n\nRequired:\n\t101\n";
    const struct
    {
        std::wstring spec;
        bool found;
        const wchar_t* values;
    } cases[] = {
        {L"#\n" + kSpec.substr(kSpec.find(L"Fields:")), true, L"open suspended closed"},
        {fields + L"\nValues:\n\tStatus:\topen/closed\n", true, L"open closed"},
        {fields + L"\nValues-Status:\tnew/done\n", true, L"new done"},
        {fields + L"\nValues:\n\tStatus open/closed", false, L""},
        {fields, false, L""},
        {L"x\nFields:\n\t101 Job word 32 required\n\nValues:\n\tJob a/b\n", false, L""},
    };
    for (const auto& c : cases)
    {
        std::vector<std::wstring> values;
        EXPECT_EQ(ReadJobStatusChoice(c.spec, values), c.found) << c.spec;
        // On a failed read the content of the list is left open, so nothing is compared.
        if (c.found)
        {
            EXPECT_EQ(values, Words(c.values)) << c.spec;
        }
    }
}

// A sort key is the column's position counted from 1, with a sign, and 0 marks an unused place.
// Key 3 is Area in the old order; when Area moves to second, the key becomes 2. A removed column
// leaves a 0 in its place, and the keys after it do not move up. Standard fields are stored again
// as codes, custom ones by name.
TEST(JobSpec, RemapKeepsWidthsAndSortKeys)
{
    const std::vector<std::wstring> old = {L"Job", L"State", L"Area", L"Owner"};
    const std::vector<int> widths = {90, 80, 70, 60};
    const struct
    {
        const wchar_t* chosen;
        std::array<int, kSortKeys> keys;
        const wchar_t* names;
        const wchar_t* widths;
        std::array<int, kSortKeys> newKeys;
    } cases[] = {
        // Area moves from third to second: its width and its key go along,
        // with their signs.
        {L"Job Area State Owner",
         {3, -1, 0, 0},
         L":101 Area :102 :103 ",
         L"90,70,80,60",
         {2, -1, 0, 0}},
        {L"Job Area State Owner",
         {-3, 2, 0, 0},
         L":101 Area :102 :103 ",
         L"90,70,80,60",
         {-2, 3, 0, 0}},
        // A new column gets 50; a column gone takes its key with it.
        {L"Job Severity", {4, 1, 0, 0}, L":101 Severity ", L"90,50", {0, 1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const Remap r = RemapColumns(Words(c.chosen), old, widths, c.keys, kSpec);
        EXPECT_EQ(r.names, c.names) << c.chosen;
        EXPECT_EQ(r.widths, c.widths) << c.chosen;
        EXPECT_EQ(r.sortKeys, c.newKeys) << c.chosen;
    }
    const Remap defaults = DefaultLayout();
    EXPECT_EQ(defaults.widths, L"90,80,60,90,200");
    EXPECT_EQ(defaults.sortKeys, (std::array<int, kSortKeys>{-1, 0, 0, 0}));
}

// Leading zeros go only when conversion is asked for and only at the start, so job000001 keeps its
// own. "000" loses all its digits, and the empty name left over is not a number.
TEST(JobSpec, DescribeName)
{
    const struct
    {
        const wchar_t* typed;
        bool convert;
        const wchar_t* name;
        bool number;
    } cases[] = {
        {L"  000123 ", true, L"123", true}, {L"000123", false, L"000123", true},
        {L" 0012ab", true, L"12ab", false}, {L"job000001", true, L"job000001", false},
        {L"000", true, L"", false},         {L"\tbug-7\n", true, L"bug-7", false},
    };
    for (const auto& c : cases)
    {
        const std::wstring name = DescribeName(c.typed, c.convert);
        EXPECT_EQ(name, c.name) << c.typed;
        EXPECT_EQ(IsNumber(name), c.number) << c.typed;
    }
}
