/*
 * Reads form texts through SpecDef::ReadForm, writes them back through WriteForm, and compares
 * values, layout and messages. The definition decides how a form's text is split; the values then
 * go to a SpecData store, from which WriteForm fetches them again. Two stores are used:
 * SpecDataTable, whose dictionary holds each value as one string, and WordStore, which overrides
 * Get and Set and holds separate words. Round trips compare the stores and not the original text,
 * because writing normalises the layout. Both a store and an Error keep what they were given, so
 * table rows start with new ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Error.h"
#include "QxDebugConfig.h"
#include "SpecData.h"
#include "SpecDataTable.h"
#include "SpecDef.h"
#include "SpecField.h"
#include "SpecForms.h"
#include "StrBufDict.h"
#include "Tunables.h"

namespace
{
std::string Text(const Error& e)
{
    StrBuf b;
    e.Format(b);
    return b.Text();
}

// name=value of every entry, "|" between.
std::string Entries(StrDict& d)
{
    // EntryAt returns false past the last entry, which ends the loop. The order is that of the
    // dictionary, so a form listing Status before Job shows Status first.
    std::string out;
    StrPtr n, v;
    for (int i = 0; d.EntryAt(i, n, v); ++i)
        out += (i ? "|" : "") + std::string(n.Text(), n.Length()) + "=" +
               std::string(v.Text(), v.Length());
    return out;
}

// Values kept as words, the way the form editor keeps them.
struct WordStore : SpecData
{
    using Key = std::pair<std::string, int>;
    // The key is the field's tag and its line number, 0 for a field with a single value. Being a
    // sorted map, it lists Many before Pair whatever the order in the definition.
    std::map<Key, std::vector<std::string>> values;
    // Set never fills this, so comments get here only when a test puts them in. They are kept
    // without the leading #, which the writer adds.
    std::map<Key, std::string> comments;

    // Leaving words untouched is how a missing line is reported: GetLine then returns null, and
    // loops over the lines of a field end there. The pointers handed out belong to the map's
    // strings, so they hold only until that entry is changed.
    void Get(SpecField* f, int index, const char** words, const char** comment) override
    {
        Key key(f->tag.Text(), index);
        auto it = values.find(key);
        if (it == values.end()) return;
        // The caller's array has room for kMaxWords pointers, so further stored words must not be
        // written to it.
        for (size_t i = 0; i < it->second.size() && i < size_t(kMaxWords); ++i)
            words[i] = it->second[i].c_str();
        auto c = comments.find(key);
        if (c != comments.end()) *comment = c->second.c_str();
    }
    // The words end with a null pointer, while an empty word is a valid pointer to "" and is kept.
    // They are copied into strings, so nothing here depends on the caller's buffers. A second Set
    // for the same line replaces the first.
    void Set(SpecField* f, int index, const char** words, Error*) override
    {
        std::vector<std::string>& v = values[Key(f->tag.Text(), index)];
        v.clear();
        for (; *words; ++words)
            v.push_back(*words);
    }
    // Gives entries such as Paths0=a|b;Paths1=c; with the line number joined to the tag. An empty
    // last word shows as a | with nothing after it.
    std::string Show() const
    {
        std::string out;
        for (const auto& [key, words] : values)
        {
            out += key.first + std::to_string(key.second) + "=";
            for (size_t i = 0; i < words.size(); ++i)
                out += (i ? "|" : "") + words[i];
            out += ";";
        }
        return out;
    }
};

std::string Write(SpecDef& def, SpecData& data)
{
    StrBuf out;
    def.WriteForm(&data, out);
    return out.Text();
}
} // namespace

TEST(SpecForm, ServerFormsRoundTripThroughBothStores)
{
    for (const SpecForms::Kind& k : SpecForms::kKinds)
    {
        Error e;
        // The second argument is the comment put at the top of each written form. Reading the form
        // back has to skip it.
        SpecDef def(k.definition, "# Written by the tests.\n", &e);
        ASSERT_FALSE(e.Test()) << k.name;

        SpecDataTable table;
        def.ReadForm(k.form, &table, &e, true);
        ASSERT_FALSE(e.Test()) << k.name << ": " << Text(e);
        std::string written = Write(def, table);
        SpecDataTable again;
        def.ReadForm(written.c_str(), &again, &e, true);
        ASSERT_FALSE(e.Test()) << k.name << ": " << Text(e) << "\n" << written;
        // Values are compared first and the text after that. Equal text alone would not show a
        // value lost in the first write, as it would be missing from both texts.
        EXPECT_EQ(Entries(*again.Dict()), Entries(*table.Dict())) << k.name;
        EXPECT_EQ(Write(def, again), written) << k.name;

        // The same form goes through a store that splits and joins words, so quoting is now taken
        // off when reading and put back when writing.
        WordStore words;
        def.ReadForm(k.form, &words, &e, true);
        ASSERT_FALSE(e.Test()) << k.name << ": " << Text(e);
        std::string wordsWritten = Write(def, words);
        WordStore wordsAgain;
        def.ReadForm(wordsWritten.c_str(), &wordsAgain, &e, true);
        ASSERT_FALSE(e.Test()) << k.name << ": " << Text(e) << "\n" << wordsWritten;
        EXPECT_EQ(wordsAgain.Show(), words.Show()) << k.name;
        EXPECT_EQ(Write(def, wordsAgain), wordsWritten) << k.name;

        // Extract puts what the table holds, in definition order.
        StrBufDict extracted;
        def.Extract(&again, extracted);
        StrBufDict expected;
        for (int i = 0; i < def.Count(); ++i)
        {
            SpecField* f = def.At(i);
            // GetLine returns null after the last line of a field. List fields go in by tag and
            // line number, the others under the bare tag, which is the naming Extract has to
            // match.
            for (int j = 0; StrPtr* v = again.GetLine(f, j, nullptr); ++j)
                f->IsList() ? expected.PutAt(f->tag, j, *v) : expected.Put(f->tag, *v);
        }
        EXPECT_EQ(Entries(extracted), Entries(expected)) << k.name;
    }
}

TEST(SpecForm, ValuesAsReadAndWritten)
{
    struct Row
    {
        const char* kind;
        // List fields carry their line number, so AltRoots1 is the second line. Fields with one
        // value use the tag alone.
        const char* name;
        // The value as the table holds it: without the comment after it, as for Host, but with the
        // quotes of View1 still in place. Text fields keep a # and end with a newline.
        // SubmitOptions is mixed case in the form and takes the spelling of the val list.
        const char* value;
    } rows[] = {
        {"client", "Host", "ana-laptop"},
        {"client", "Root", "C:\\work\\ana"},
        {"client", "Description",
         "Ana's workspace for the release branch.\n\n  Indented: keeps its # and blanks.\n"},
        {"client", "AltRoots1", "/home/ana/work"},
        {"client", "SubmitOptions", "submitunchanged+reopen"},
        {"client", "View1", "\"//depot/my docs/...\" \"//ws-ana/my docs/...\""},
        {"branch", "Owner", "ana"},
        {"job", "Description",
         "Crash when a view line holds a \"quoted: path #1\".\n\nSteps below.\n"},
        {"change", "Jobs0", "job000123 open"},
        {"change", "Files1", "//depot/main/src/b.cpp"},
        {"user", "Reviews1", "//depot/rel-1.0/..."},
    };
    for (const Row& r : rows)
    {
        // The pointer is used without a check below, so the kind in a row must be one of the names
        // in kKinds.
        const SpecForms::Kind* kind = nullptr;
        for (const SpecForms::Kind& k : SpecForms::kKinds)
            if (std::string(k.name) == r.kind) kind = &k;
        SpecDef def(kind->definition, "", nullptr);
        SpecDataTable table;
        Error e;
        def.ReadForm(kind->form, &table, &e, true);
        StrPtr* v = table.Dict()->Find(r.name);
        ASSERT_NE(v, nullptr) << r.kind << " " << r.name;
        EXPECT_EQ(std::string(v->Text(), v->Length()), r.value) << r.kind << " " << r.name;
    }

    // The layout: comment, fields apart by an empty line, a default field
    // without value still written.
    SpecDef label(SpecForms::Definition("label"), "# Label form.\n", nullptr);
    SpecDataTable table;
    // Index 1 has to stay the label form, as it is read here with the label definition. Update and
    // Access have no value in it and are left out of the expected text.
    label.ReadForm(SpecForms::kKinds[1].form, &table, nullptr, true);
    EXPECT_EQ(Write(label, table), "# Label form.\n\n"
                                   "Label:\trel-1.0\n\n"
                                   "Owner:\tana\n\n"
                                   "Description:\n\tRelease 1.0.\n\n"
                                   "Options:\tlocked\n\n"
                                   "Revision:\n\n"
                                   "View:\n\t//depot/main/...\n");

    // Comments of a store go after their values.
    SpecDef change(SpecForms::Definition("change"), "", nullptr);
    WordStore words;
    words.values[{"Change", 0}] = {"new"};
    words.values[{"Type", 0}] = {"public"};
    words.comments[{"Type", 0}] = "or restricted";
    // One stored string with three lines. Each is written behind a tab of its own, so the empty
    // one becomes a lone tab and the last keeps its two blanks of indent.
    words.values[{"Description", 0}] = {"line one\n\n  line three"};
    words.values[{"Jobs", 0}] = {"job1", "open"};
    words.values[{"Files", 0}] = {"//depot/a"};
    words.values[{"Files", 1}] = {"//depot/b"};
    words.comments[{"Files", 1}] = "add";
    EXPECT_EQ(Write(change, words), "Change:\tnew\n\n"
                                    "Type:\tpublic\t# or restricted\n\n"
                                    "Description:\n\tline one\n\t\n\t  line three\n\n"
                                    "Jobs:\n\tjob1 open\n\n"
                                    "Files:\n\t//depot/a\n\t//depot/b\t# add\n");
}

TEST(SpecForm, TokenizerRows)
{
    struct Row
    {
        // The kind matters because the field type changes the splitting: User, a word field, drops
        // what follows a #, while Description, a text field, keeps it.
        const char* kind;
        const char* text;
        // When false, a status outside the val list is stored as it stands and required fields may
        // be absent. When true, CLOSED is stored as closed, and the row has to fill in all
        // required fields of the job.
        bool validate;
        // Quotes stay in the value, and a # or newline between them is part of it. Text lines lose
        // one leading tab and each ends with a newline, added if the form has none. A tag with
        // nothing after it makes no entry.
        const char* entries;
    } rows[] = {
        {"job", "User:  ana   # the owner\n", false, "User=ana"},
        {"job", "User:\t\"a#b:c\"  # x\n", false, "User=\"a#b:c\""},
        {"job", "User:\t\"a\nb\"\n", false, "User=\"a\nb\""},
        {"job", "Description:\n\tfirst\n\n\t  third\n", false, "Description=first\n\n  third\n"},
        {"job", "Description: same line\n\tnext", false, "Description=same line\nnext\n"},
        {"job", "Description:\n\tkeeps # and \"quotes\n", false,
         "Description=keeps # and \"quotes\n"},
        {"job", "User:\n\nJob:\tj1\n", false, "Job=j1"},
        {"job", "# heading\nJob:\tj1 # trailing\r\n", false, "Job=j1"},
        {"job", "Job:\n\t  j1\n", false, "Job=j1"},
        {"job", "job:\tj1\n", false, "Job=j1"},
        {"job", "", false, ""},
        {"job", "\n \n# only comments\n", false, ""},
        {"job", "Status:\tpending\n", false, "Status=pending"},
        {"job", "Status:\tCLOSED\nJob:\tj\nUser:\tu\nDescription:\n\td\n", true,
         "Status=closed|Job=j|User=u|Description=d\n"},
        {"client", "AltRoots:\n\tD:\\a\n\t/b\n", false, "AltRoots0=D:\\a|AltRoots1=/b"},
        {"client", "View:\n\t//a/... //b/...\n\n\t//c/... //d/...\n", false,
         "View0=//a/... //b/...|View1=//c/... //d/..."},
    };
    for (const Row& r : rows)
    {
        SpecDef def(SpecForms::Definition(r.kind), "", nullptr);
        SpecDataTable table;
        Error e;
        def.ReadForm(r.text, &table, &e, r.validate);
        EXPECT_EQ(Text(e), "") << r.text;
        EXPECT_EQ(Entries(*table.Dict()), r.entries) << r.text;
    }

    // The trace names state, class and action.
    std::vector<std::string> lines;
    {
        // The inner block ends the capture before the lines are checked. The vector is declared
        // outside it because the hook writes to it through a plain pointer.
        QxDebugConfig capture;
        capture.SetHook([](void* d, StrBuf* l)
                        { static_cast<std::vector<std::string>*>(d)->push_back(l->Text()); },
                        &lines);
        capture.Install();
        Tunables::Set(DT_SPEC, 5);
        SpecDef def(SpecForms::Definition("job"), "", nullptr);
        SpecDataTable table;
        def.ReadForm("Job:\tj\n", &table, nullptr, false);
        // The level is set for the whole process, so it is taken back here to keep later tests
        // from being traced.
        Tunables::Unset(StrPtr("spec"));
    }
    ASSERT_GE(lines.size(), 3u);
    // The first four lines stand for the four characters of "Job:". J saves the start, o and b
    // each advance, and the colon returns the tag, hence index 3 for the last of these.
    EXPECT_EQ(lines[0], "x[START][*] -> save start\n");
    EXPECT_EQ(lines[1], "x[TAG][*] -> advance\n");
    EXPECT_EQ(lines[3], "x[TAG][:] -> return tag\n");
    EXPECT_EQ(lines.back(), "x[START][EOS] -> EOS\n");
}

TEST(SpecForm, HostileFormsGiveTheirMessages)
{
    // The message quotes the whole tag, so this also shows that neither the tag nor the error text
    // is cut at a fixed size.
    std::string longTag(100000, 'X');
    struct Row
    {
        std::string text;
        std::string error;
    } rows[] = {
        {"", "Missing required field 'Job'."},
        {"Job:\tjob1\n\nStatus:\topen\n\nUser:\tana\n", "Missing required field 'Description'."},
        {"Job:\tjob1\nStatus:\tpending\n", "Error detected at line 2.\nValue for field 'Status' "
                                           "must be one of open/suspended/closed."},
        {"Job:\tjob1\nColour:\tred\n", "Error detected at line 2.\nUnknown field name 'Colour'."},
        {"Job:\tjob1\n\tjob2\n", "Error detected at line 2.\nToo many entries for field 'Job'."},
        {"Description:\n\ta\nDescription:\n\tb\n",
         "Error detected at line 5.\nToo many entries for field 'Description'."},
        {"Job:\tjob1\nUser:\t\"ana\n\nDescription:\n\tx\n",
         "Error detected at line 6.\nNo matching end quote in '\"ana'."},
        {"Job:\tj\nUser:\tan\"a\n", "Error detected at line 3.\nNo matching end quote in 'an\"a'."},
        {"Job id: 1\n", "Error detected at line 1.\nSyntax error in 'Job'."},
        {": x\n", "Error detected at line 1.\nSyntax error in ''."},
        {"Job:\tjob1\nUser:", "Error detected at line 2.\nSyntax error in ''."},
        {"Description:", "Error detected at line 1.\nSyntax error in ''."},
        {"Job:\tj1\n\t", "Error detected at line 2.\nSyntax error in ''."},
        {"Job:\tj1\n:x\n", "Error detected at line 2.\nSyntax error in ''."},
        {"Job#1:\tj\n", "Error detected at line 1.\nSyntax error in 'Job'."},
        {longTag + ":\tv\n", "Error detected at line 1.\nUnknown field name '" + longTag + "'."},
    };
    SpecDef def(SpecForms::Definition("job"), "", nullptr);
    for (const Row& r : rows)
    {
        SpecDataTable table;
        Error e;
        def.ReadForm(r.text.c_str(), &table, &e, true);
        // Only the first 80 characters are shown on failure, because one row holds a tag of
        // 100000.
        EXPECT_EQ(Text(e), r.error) << r.text.substr(0, 80);
        EXPECT_EQ(e.GetSeverity(), E_FAILED) << r.text.substr(0, 80);
    }
}

TEST(SpecForm, OverlongLinesAreKeptWhole)
{
    SpecDef def(SpecForms::Definition("job"), "", nullptr);
    std::string user(100000, 'u');
    std::string text(300000, 't');
    std::string form =
        "Job:\tj\nStatus:\topen\nUser:\t" + user + "\nDescription:\n\t" + text + "\n";
    SpecDataTable table;
    Error e;
    def.ReadForm(form.c_str(), &table, &e, true);
    ASSERT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(table.Dict()->Find("User")->Length(), int(user.size()));
    // One more than the text itself, for the newline that ends each line of a text field.
    EXPECT_EQ(table.Dict()->Find("Description")->Length(), int(text.size() + 1));

    std::string written = Write(def, table);
    SpecDataTable again;
    def.ReadForm(written.c_str(), &again, &e, true);
    ASSERT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(Entries(*again.Dict()), Entries(*table.Dict()));
}

TEST(SpecForm, WordFieldsSplitCountAndJoin)
{
    // words is the least number of words and maxwords the most, so Pair takes two or three: "a"
    // and "a b c d" are both refused.
    SpecDef def("Pair;words:2;maxwords:3;;Many;words:1;maxwords:10;;Wide;words:1;maxwords:11;;"
                "Paths;type:wlist;words:2;;Name;type:line;;Choice;type:select;words:1;val:yes/no;;",
                "", nullptr);
    struct Row
    {
        const char* text;
        // Quotes are gone once a value is split, and "" counts as a word, so "my file" "" fills
        // both words of Pair. A line with the wrong count stores nothing at all.
        const char* words;
        const char* error;
    } rows[] = {
        {"Pair:\ta b\n", "Pair0=a|b;", ""},
        {"Pair:\t a   b c \n", "Pair0=a|b|c;", ""},
        {"Pair:\ta\n", "", "Error detected at line 1.\nWrong number of words for field 'Pair'."},
        {"Pair:\ta b c d\n", "",
         "Error detected at line 1.\nWrong number of words for field 'Pair'."},
        {"Pair:\t\"my file\" \"\"\n", "Pair0=my file|;", ""},
        {"Pair:\t\"a#b\" c\n", "Pair0=a#b|c;", ""},
        {"Many:\t1 2 3 4 5 6 7 8 9 10\n", "Many0=1|2|3|4|5|6|7|8|9|10;", ""},
        // Beyond what a value can hold: refused rather than cut.
        {"Many:\t1 2 3 4 5 6 7 8 9 10 11\n", "",
         "Error detected at line 1.\nWrong number of words for field 'Many'."},
        {"Wide:\t1 2 3 4 5 6 7 8 9 10 11 12\n", "",
         "Error detected at line 1.\nWrong number of words for field 'Wide'."},
        {"Paths:\n\t//a/... //b/...\n\t\"//c d/...\" //e/...\n",
         "Paths0=//a/...|//b/...;Paths1=//c d/...|//e/...;", ""},
        {"Name:\ta line  of words\n", "Name0=a line  of words;", ""},
        {"Choice:\tYES\n", "Choice0=yes;", ""},
    };
    for (const Row& r : rows)
    {
        WordStore store;
        Error e;
        def.ReadForm(r.text, &store, &e, true);
        EXPECT_EQ(Text(e), r.error) << r.text;
        EXPECT_EQ(store.Show(), r.words) << r.text;
    }

    // Joining: all of up to maxwords when all are there, else the words
    // needed, stopping at the first missing one; quotes where a word
    // would not read back alone.
    WordStore store;
    store.values[{"Pair", 0}] = {"a", "b", "c"};
    store.values[{"Many", 0}] = {"x"};
    store.values[{"Wide", 0}] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    // These words need quotes for different reasons: a blank inside, being empty, a # that would
    // start a comment, and a tab. Name is a line field and is written as it is, even with a # in
    // it.
    store.values[{"Paths", 0}] = {"//my docs/...", ""};
    store.values[{"Paths", 1}] = {"#1", "tab\there"};
    store.values[{"Name", 0}] = {"as is # here"};
    std::string written = Write(def, store);
    EXPECT_EQ(written, "Pair:\ta b c\n\n"
                       "Many:\tx\n\n"
                       "Wide:\t1 2 3 4 5 6 7 8 9 10\n\n"
                       "Paths:\n\t\"//my docs/...\" \"\"\n\t\"#1\" \"tab\there\"\n\n"
                       "Name:\tas is # here\n");
    // The third word is missing, so only the two that Pair needs are joined. With one word stored,
    // as in the next step, joining stops after it and gives "a" without an error.
    store.values[{"Pair", 0}] = {"a", "b"};
    SpecField* pair = def.At(0);
    EXPECT_STREQ(store.GetLine(pair, 0, nullptr)->Text(), "a b");
    store.values[{"Pair", 0}] = {"a"};
    EXPECT_STREQ(store.GetLine(pair, 0, nullptr)->Text(), "a");
    EXPECT_EQ(store.GetLine(pair, 1, nullptr), nullptr);

    // The word fields read back as written.
    WordStore back;
    Error e;
    // Name is the last field written and is cut off here, since its # stands there without quotes.
    std::string wordsOnly = written.substr(0, written.find("Name:"));
    def.ReadForm(wordsOnly.c_str(), &back, &e, true);
    EXPECT_EQ(Text(e), "");
    // Sorted by tag, not in the order of the definition. The | before the second ; is the empty
    // second word of Paths.
    EXPECT_EQ(back.Show(), "Many0=x;Pair0=a|b|c;Paths0=//my docs/...|;Paths1=#1|tab\there;"
                           "Wide0=1|2|3|4|5|6|7|8|9|10;");
}

TEST(SpecForm, BaseDataMustBeOverridden)
{
    SpecDef def("Name;type:line;;", "", nullptr);
    SpecData base;
    Error e;
    StrPtr value("v");
    // SetLine has to reach the store's Set, and the base version reports a fatal error instead of
    // dropping the value.
    base.SetLine(def.At(0), 0, &value, &e);
    EXPECT_EQ(e.GetSeverity(), E_FATAL);
    EXPECT_EQ(Text(e), "SpecData::Set called!");

    // Reading through it stops at once, with the line.
    Error read;
    def.ReadForm("Name:\tv\n", &base, &read, false);
    EXPECT_EQ(Text(read), "Error detected at line 1.\nSpecData::Set called!");

    // The threadsafe style starts the test program again for the child process instead of going on
    // from a fork, so the child runs this test from its beginning.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // GetLine has no Error to report through, so the base Get prints its message and ends the
    // process with status 255. That is why the call must run in a child process.
    EXPECT_EXIT(base.GetLine(def.At(0), 0, nullptr), testing::ExitedWithCode(255),
                "SpecData::Get called!");
}
