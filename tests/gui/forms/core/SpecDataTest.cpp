// The field store: the defaults of fields the text lacks, the word lines,
// the Reviews and quoted values, the position letters of option groups.
#include "FormModelFixture.h"

#include "SpecDef.h"

namespace
{
// The store of a text read with a definition, the library's way.
struct Read
{
    // The steps run in the order a read needs: the store gets its user, clock and split definition
    // first, then the library parses the form and passes the values it finds to the store, and
    // last the store adds the fields the text did not have.
    Read(const char* definition, const char* text)
    {
        // The user and the clock stand behind the presets $user and $now, so they are set before
        // AddRemainingFields fills in presets. Fixed values let a test compare the results
        // exactly.
        data.SetUser(L"bob");
        data.SetClock([] { return std::time_t(1700000000); });
        // The definition is parsed twice, by the store as wide text and by SpecDef as UTF-8 bytes.
        // Both must get the same string, or the values the library hands over would not match the
        // store's entries.
        data.SplitDefinition(WideFromUtf8(definition));
        def.LoadDefinition(definition, &e);
        data.BeginRead();
        def.ReadForm(text, &data, &e, false);
        // Without this call a store read from "Job:\tjob1\n" would hold one field, however many
        // the definition has.
        data.AddRemainingFields();
    }
    const CSpecData::Field& Field(const wchar_t* tag) { return data.At(data.Find(tag)); }
    std::string Written()
    {
        StrBuf out;
        def.WriteForm(&data, out);
        return out.Text();
    }
    CSpecData data;
    SpecDef def;
    Error e;
};
} // namespace

TEST_F(FormModel, FieldsMissingFromTheTextTakeTheirPresets)
{
    // The same second as the clock set in Read. The expected string is built in local time, so the
    // Date row holds in whatever time zone the test runs.
    std::time_t when = 1700000000;
    std::tm local{};
    localtime_r(&when, &local);
    char now[32];
    std::strftime(now, sizeof now, "%Y/%m/%d %H:%M:%S", &local);
    struct Row
    {
        const char* entry;
        // A select field's value is its preset, a colon and the choices, so Status gives
        // "open:open/suspended/closed". A preset with a colon of its own is kept as it is: Mode
        // gives "a:x" and its list a/b is not appended. $blank gives the bare marker, for a select
        // too.
        std::wstring value;
    } rows[] = {
        {"Status;type:select;pre:open;val:open/suspended/closed;;", L"open:open/suspended/closed"},
        {"Mode;type:select;pre:a:x;val:a/b;;", L"a:x"},
        {"Date;type:date;pre:$now;;", WideFromUtf8(now)},
        {"User;pre:$user;;", L"bob"},
        {"Description;type:text;pre:$blank;;", CSpecData::kBlankPreset},
        {"Kind;type:select;pre:$blank;val:a/b;;", CSpecData::kBlankPreset},
        {"Plain;type:line;;", L""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.entry);
        std::string definition = std::string("Job;rq;;") + row.entry;
        // The text holds Job alone, so field 1 can only be the row's entry, added from the
        // definition with its preset.
        Read r(definition.c_str(), "Job:\tjob1\n");
        ASSERT_EQ(r.data.Count(), 2);
        EXPECT_EQ(r.data.GetValue(1), row.value);
    }
}

TEST_F(FormModel, WordLinesKeepTheirWordCountAndQuotedWordsReadBack)
{
    Read r("Name;rq;;Reviews;type:wlist;;View;type:wlist;words:2;;",
           "Name:\t\"two words\"\n\nReviews:\n\t\"#\"\n\t//depot/a/...\n\n"
           "View:\n\t//depot/a/... //ws/a/... //extra/...\n\t//depot/b/...\n"
           "\t\"//depot/c d/...\" //ws/c/...\n");
    ASSERT_LT(r.e.GetSeverity(), E_WARN) << Utf8FromWide(ErrorToString(r.e, 0));
    EXPECT_EQ(r.Field(L"Name").value, L"\"two words\"");
    // The line with the quoted # becomes an empty entry but keeps its place in the list.
    EXPECT_EQ(r.data.m_Reviews, (std::vector<std::wstring>{L"", L"//depot/a/..."}));
    // Three lines, all of View: those of Reviews, which has no word count in the definition, go to
    // m_Reviews instead.
    ASSERT_EQ(r.data.m_WordLines.size(), 3u);
    // words:2 cuts the line after its second word, so //extra/... is dropped.
    EXPECT_EQ(r.data.m_WordLines[0], (std::vector<std::wstring>{L"//depot/a/...", L"//ws/a/..."}));
    // A line with one word is filled up with an empty one, so code that reads the second word
    // finds an entry there.
    EXPECT_EQ(r.data.m_WordLines[1], (std::vector<std::wstring>{L"//depot/b/...", L""}));
    // The quotes hold a path with a blank together as one word, and they stay part of the stored
    // word.
    EXPECT_EQ(r.data.m_WordLines[2],
              (std::vector<std::wstring>{L"\"//depot/c d/...\"", L"//ws/c/..."}));
    // Handed back: the quoted value without its quotes (the library
    // quotes it again), the short line with the words it has.
    std::string text = r.Written();
    EXPECT_NE(text.find("Name:\t\"two words\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t//depot/b/...\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\"//depot/c d/...\" //ws/c/...\n"), std::string::npos) << text;
    // The third word was cut on reading, so it cannot come back when the form is written.
    EXPECT_EQ(text.find("extra"), std::string::npos) << text;
}

TEST_F(FormModel, ViewWordsReadFromTheServerAsFromTheEdit)
{
    // The server's lines are split as bytes, the edit's as wide text:
    // both give the same words, whatever the characters around the blanks.
    struct Row
    {
        // Blanks, tabs and a carriage return around the words are dropped. A byte that is not
        // valid UTF-8 becomes U+FFFD and must not swallow what follows: in "\xc3 x y" the lone
        // lead byte is a word of its own, x is the second, and y falls to the limit of two.
        const char* line;
        std::vector<std::wstring> words;
    } rows[] = {
        {"//depot/\xc3\xa9/... //ws/\xc3\xa9/...", {L"//depot/\u00e9/...", L"//ws/\u00e9/..."}},
        {"  \"//depot/a b/...\"\t//ws/\xc3\xbc/...  \r",
         {L"\"//depot/a b/...\"", L"//ws/\u00fc/..."}},
        {"//a/\xff... //b/...", {L"//a/\ufffd...", L"//b/..."}},
        {"\xc3 x y", {L"\ufffd", L"x"}},
        {"//depot/c/...", {L"//depot/c/...", L""}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.line);
        Read r("View;type:wlist;words:2;;", (std::string("View:\n\t") + row.line + "\n").c_str());
        ASSERT_LT(r.e.GetSeverity(), E_WARN) << Utf8FromWide(ErrorToString(r.e, 0));
        ASSERT_EQ(r.data.m_WordLines.size(), 1u);
        EXPECT_EQ(r.data.m_WordLines[0], row.words);
        // SetViewLines replaces the line ReadForm stored instead of adding to it, so the size
        // stays 1. Here the bytes are made wide before the split, not after it.
        r.data.SetViewLines(2, WideFromUtf8(row.line));
        ASSERT_EQ(r.data.m_WordLines.size(), 1u);
        EXPECT_EQ(r.data.m_WordLines[0], row.words);
    }
}

TEST_F(FormModel, PositionLettersAndRows)
{
    CSpecData d;
    const std::wstring g = std::wstring(L"Options") + CSpecData::kGroupMark;
    struct Row
    {
        std::wstring tag, position;
        int type, length;
        // Expected results, which depend on the fields before as well as on the row's own
        // position. Option groups go three to a row: groups 1 to 3 get B, M and R, and group 4
        // begins a new row at B although its position is R too. Plain gives both letters itself,
        // and "BA" comes out as B and A.
        wchar_t first, second;
        bool newRow;
    } rows[] = {
        {L"Owner", L"L", CSpecData::kWord, 32, L'B', L'H', true},
        {L"Host", L"R", CSpecData::kWord, 32, L'M', L'H', false},
        {g + L"1", L"L", CSpecData::kSelect, 20, L'B', L'H', true},
        {g + L"2", L"R", CSpecData::kSelect, 20, L'M', L'H', false},
        {g + L"3", L"R", CSpecData::kSelect, 20, L'R', L'H', false},
        {g + L"4", L"R", CSpecData::kSelect, 20, L'B', L'H', true},
        {L"Indented", L"I", CSpecData::kLine, 20, L'I', L'H', true},
        {L"After", L"R", CSpecData::kLine, 20, L'M', L'H', true}, // never beside an indented one
        {L"Desc", L"R", CSpecData::kText, 128, L'B', L'A', true}, // long texts take the row
        {L"View", L"R", CSpecData::kWordList, 0, L'B', L'A', true},
        {L"Plain", L"BA", CSpecData::kWord, 0, L'B', L'A', true},
    };
    // All rows go into one store in table order. Moving or removing a row can change the letters
    // and the row break of the next one.
    for (const Row& row : rows)
        d.AddField(row.tag, L"", false, false, row.length, 0, row.type, 1, row.position);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(Utf8FromWide(rows[i].tag));
        EXPECT_EQ(d.At(int(i)).first, rows[i].first);
        EXPECT_EQ(d.At(int(i)).second, rows[i].second);
        EXPECT_EQ(d.At(int(i)).newRow, rows[i].newRow);
    }
    // One past the last field throws instead of reading beyond the store. The -1 below is what
    // Find returns for an unknown tag.
    EXPECT_THROW(d.At(int(std::size(rows))), std::invalid_argument);
    EXPECT_THROW(d.SetValue(-1, L"x"), std::invalid_argument);
}

TEST_F(FormModel, EveryReadStartsWithoutARememberedTag)
{
    // The same store read twice: the second read's first View line is a
    // new field, not a further line of the first read's last field.
    const char* def = "View;type:wlist;words:2;;";
    CSpecData d;
    d.SplitDefinition(WideFromUtf8(def));
    SpecDef sd;
    Error e;
    sd.LoadDefinition(def, &e);
    d.BeginRead();
    sd.ReadForm("View:\n\ta b\n", &d, &e, false);
    d.SplitDefinition(WideFromUtf8(def));
    d.BeginRead();
    sd.ReadForm("View:\n\tc d\n", &d, &e, false);
    // Neither SplitDefinition nor BeginRead empties the store, so the first View is still there.
    // Were its tag remembered, "c d" would join that field and the count would be 1.
    EXPECT_EQ(d.Count(), 2);
}
