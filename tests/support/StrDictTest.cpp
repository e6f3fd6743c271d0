/*
 * Runs the dictionary classes through the operations they share, then through what sets each kind
 * apart. The typed tests repeat the shared part for StrBufDict and BufferDict, which copy what
 * they are given; StrPtrDict has its own tests because it keeps views, so the caller's bytes must
 * outlive it. Contents are turned into std::string pairs before comparing, which makes order,
 * duplicates and empty names visible. Removal and reuse after Clear get special attention, as they
 * move entries or recycle storage.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BufferDict.h"
#include "Error.h"
#include "MsgSupp.h"
#include "StrBufDict.h"
#include "StrPtrDict.h"

namespace
{
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Asks for index 0, 1, 2 and so on until EntryAt returns false. Copies by length, because names
// and values in a view dictionary need not be terminated.
Pairs Entries(StrDict& d)
{
    Pairs out;
    StrPtr n, v;
    for (int i = 0; d.EntryAt(i, n, v); ++i)
        out.emplace_back(std::string(n.Text(), n.Length()), std::string(v.Text(), v.Length()));
    return out;
}

// The marker text keeps a missing name apart from a name whose value is empty.
std::string Value(StrDict& d, const char* name)
{
    const StrPtr* v = d.Find(name);
    return v ? std::string(v->Text(), v->Length()) : "<absent>";
}

// A temporary file that goes away with the test.
struct TempFile
{
    FILE* f = std::tmpfile();
    ~TempFile() { std::fclose(f); }
    // Rewinds after writing so that the code under test reads from the start.
    void Write(const std::string& s)
    {
        std::fwrite(s.data(), 1, s.size(), f);
        std::rewind(f);
    }
    // Rewinds first, because the position is at the end after a Save. The character is held in an
    // int so that EOF stays distinct from the byte 0xFF.
    std::string Read()
    {
        std::rewind(f);
        std::string s;
        for (int c; (c = std::fgetc(f)) != EOF;)
            s += char(c);
        return s;
    }
};
} // namespace

// The operations every dictionary inherits, on the kinds that copy. A
// StrPtrDict only points at bytes, so the puts that compose a name or a
// value of their own are not for it.
template <class D> class AnyDict : public testing::Test
{
};
using Kinds = testing::Types<StrBufDict, BufferDict>;
// Each TYPED_TEST below is compiled and run once per listed type, with TypeParam naming it.
TYPED_TEST_SUITE(AnyDict, Kinds);

TYPED_TEST(AnyDict, PutFindAndTheirForms)
{
    TypeParam d;
    d.Put("a", "1");
    d.Put("a", "2");
    EXPECT_EQ(Value(d, "a"), "1"); // both kept, the first found
    // A null value stores nothing, so the count stays at the two "a" entries. The casts select
    // between the overloads.
    d.Put("nothing", static_cast<const char*>(nullptr));
    d.Put("nothing", static_cast<const StrPtr*>(nullptr));
    EXPECT_EQ(Entries(d).size(), 2u);

    d.PutEmpty("e");
    d.PutInt("n", -42);
    // The indexed forms build the name from the base and the numbers: "code" and 3 give "code3",
    // "x" with 1 and 2 gives "x1,2". FindAt and FindAt2 must compose it the same way.
    d.PutAt("code", 3, StrPtr("c3"));
    d.PutAt2("x", 1, 2, StrPtr("pair"));
    const char* args[] = {"p1", "p2"};
    // Arguments are stored under the empty name, one entry each, so looking up "" finds the first,
    // "p1".
    d.PutArgs(2, args);
    // PutLine splits at the first '=', leaving "b=c" as the value; a line without one becomes a
    // name with an empty value.
    d.PutLine(StrPtr("k=b=c"));
    d.PutLine(StrPtr("bare"));

    EXPECT_EQ(Value(d, "e"), "");
    EXPECT_EQ(Value(d, "n"), "-42");
    EXPECT_EQ(Value(d, "code3"), "c3");
    const StrPtr* at = d.FindAt("code", 3);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::string(at->Text()), "c3");
    ASSERT_NE(d.FindAt2("x", 1, 2), nullptr);
    EXPECT_EQ(Value(d, "x1,2"), "pair");
    EXPECT_EQ(Value(d, ""), "p1");
    EXPECT_EQ(Value(d, "k"), "b=c");
    EXPECT_EQ(Value(d, "bare"), "");
    EXPECT_EQ(Value(d, "A"), "<absent>"); // names compare exactly
    EXPECT_EQ(d.FindAt("code", 4), nullptr);
}

TYPED_TEST(AnyDict, NeedReportsTheMissingName)
{
    TypeParam d;
    d.Put("have", "x");
    Error e;
    EXPECT_NE(d.Need("have", &e), nullptr);
    EXPECT_FALSE(e.Test());
    EXPECT_EQ(d.Need("clientFile", &e), nullptr);
    EXPECT_TRUE(e.IsFatal());
    EXPECT_TRUE(e.FirstIdIs(MsgSupp::NoParm));
    StrBuf b;
    e.Format(b);
    EXPECT_STREQ(b.Text(), "Required parameter 'clientFile' not set!");
}

TYPED_TEST(AnyDict, CopyFromClearsThenCopiesInOrder)
{
    StrBufDict from;
    from.Put("a", "1");
    from.Put("b", "2");
    TypeParam d;
    d.Put("old", "x");
    d.CopyFrom(from);
    EXPECT_EQ(Entries(d), (Pairs{{"a", "1"}, {"b", "2"}}));
    // Copying from itself must leave the entries in place, although a copy normally begins by
    // clearing the target.
    d.CopyFrom(d);
    EXPECT_EQ(Entries(d).size(), 2u);
}

TYPED_TEST(AnyDict, LoadAndSave)
{
    TempFile in;
    std::string longLine = "long=" + std::string(5000, 'x') + "\n";
    in.Write("# comment=no\n"
             "a=1\n"
             "no equals sign\n"
             "b=two = words \n"
             "crlf=v\r\n"
             "=positional\n" +
             longLine + "last=unterminated");
    StrBufDict d; // a view dictionary would point into Load's buffer
    d.Load(in.f);
    Pairs p = Entries(d);
    // Of the eight lines, the one starting with '#' is skipped despite its '=', and so is the one
    // without any '='. Values keep later '=' signs and trailing blanks but lose the CR of a CRLF.
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0], (std::pair<std::string, std::string>{"a", "1"}));
    EXPECT_EQ(p[1].second, "two = words ");
    EXPECT_EQ(p[2].second, "v");
    EXPECT_EQ(p[3], (std::pair<std::string, std::string>{"", "positional"}));
    // The first 4095 bytes are one line; the rest has no '=' and goes.
    EXPECT_EQ(p[4].second.size(), 4095u - 5);
    EXPECT_EQ(p[5].second, "unterminated");

    // An entry with an empty value is still written, as "y=".
    TypeParam out;
    out.Put("x", "1");
    out.Put("y", "");
    TempFile saved;
    out.Save(saved.f);
    EXPECT_EQ(saved.Read(), "x=1\ny=\n");
}

TEST(StrBufDict, RemoveMovesTheLastEntryAndReplaceLeavesOne)
{
    StrBufDict d;
    d.Put("a", "1");
    d.Put("b", "2");
    d.Put("c", "3");
    // The last entry fills the gap, so a, b, c becomes c, b. Code that removes while walking by
    // index must allow for this change of order.
    d.Remove("a");
    EXPECT_EQ(Entries(d), (Pairs{{"c", "3"}, {"b", "2"}}));
    d.Remove("absent");
    EXPECT_EQ(d.Count(), 2);

    d.Put("dup", "1");
    d.Put("dup", "2");
    // Both "dup" entries give way to a single one. A null value, further down, leaves the existing
    // entry alone.
    d.Replace("dup", StrPtr("3"));
    EXPECT_EQ(Value(d, "dup"), "3");
    int dups = 0;
    for (auto& [n, v] : Entries(d))
        dups += n == "dup";
    EXPECT_EQ(dups, 1);
    d.Replace("dup", static_cast<const StrPtr*>(nullptr));
    EXPECT_EQ(Value(d, "dup"), "3");
}

TEST(StrBufDict, OwnsCopiesAndReusesEntriesAfterClear)
{
    StrBufDict d;
    {
        std::string name = "name", value = "value";
        d.Put(StrPtr(name.c_str()), StrPtr(value.c_str()));
        // Overwriting the sources, which then go out of scope, would show in the lookup if the
        // dictionary held views.
        name.assign("XXXX");
        value.assign("XXXXX");
    }
    EXPECT_EQ(Value(d, "name"), "value");

    d.Put("second", "a rather longer value that needs its own block");
    const StrPtr* before = d.Find("second");
    const char* block = before->Text();
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.Find("name"), nullptr);
    // Clear keeps the entries' buffers. "n1" takes the first slot and "n2" the second, whose value
    // buffer held the long text, so "short" fits and the address is unchanged.
    d.Put("n1", "v1");
    d.Put("n2", "short");
    EXPECT_EQ(d.Find("n2")->Text(), block); // the old buffer, reused

    StrBufDict copy(d);
    d.Put("n1", "later");
    EXPECT_EQ(Entries(copy), (Pairs{{"n1", "v1"}, {"n2", "short"}}));

    // FindOrAdd hands out the stored value itself, so edits through the pointer change the
    // dictionary. An absent name is added at the end.
    StrBuf* filled = copy.FindOrAdd(StrPtr("n2"));
    filled->Append("!");
    EXPECT_EQ(Value(copy, "n2"), "short!");
    copy.FindOrAdd(StrPtr("n3"))->Set("new");
    EXPECT_EQ(Entries(copy).back(), (std::pair<std::string, std::string>{"n3", "new"}));
}

TEST(StrPtrDict, HoldsViewsOfTheCallersBytes)
{
    char value[] = "abc";
    StrPtrDict d;
    d.Put("v", StrPtr(value, 3));
    value[0] = 'X';
    EXPECT_EQ(Value(d, "v"), "Xbc");
    char line[] = "k=b=c";
    d.PutLine(StrPtr(line));
    const char* args[] = {"p1", "p2"};
    d.PutArgs(2, args);
    d.Put("v2", "2");
    // "v" was first, so the last entry, "v2", moves into its place and the others keep their
    // order.
    d.Remove("v");
    EXPECT_EQ(Entries(d), (Pairs{{"v2", "2"}, {"k", "b=c"}, {"", "p1"}, {"", "p2"}}));
    Error e;
    EXPECT_EQ(d.Need("v", &e), nullptr);
    EXPECT_TRUE(e.FirstIdIs(MsgSupp::NoParm));
}

TEST(StrPtrDict, GrowsPastItsInlineRoomAndReusesItAfterAClear)
{
    // The names are complete before the first view is taken, since a growing vector may move the
    // strings.
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("n" + std::to_string(i));
    StrPtrDict d;
    // The second round repeats everything on the storage that Clear left behind.
    for (int round = 0; round < 2; ++round)
    {
        // Each value is a view into its own name, past the letter: "n12" maps to "12".
        for (const std::string& n : names)
            d.Append(StrPtr(n.data(), int(n.size())), StrPtr(n.data() + 1, int(n.size()) - 1));
        ASSERT_EQ(d.Count(), 40);
        for (const std::string& n : names)
            EXPECT_EQ(Value(d, n.c_str()), n.substr(1));
        d.Remove("n0");
        EXPECT_EQ(Entries(d).front(), (std::pair<std::string, std::string>{"n39", "39"}));
        EXPECT_EQ(Entries(d).size(), 39u);
        d.Clear();
        EXPECT_EQ(Value(d, "n1"), "<absent>");
    }
}

// Names of one length that differ in any place, shorter than four bytes
// or not, find their own entry only; the names are views packed side by
// side, not terminated.
TEST(StrPtrDict, FindsTheWholeNameAmongNamesOfItsLength)
{
    const std::vector<std::string> names = {"",      "a",      "ab",     "abc",   "abd",
                                            "data",  "date",   "datum",  "func",  "xunc",
                                            "funcs", "handle", "handlf", "xandle"};
    // Packed without separators the names begin "aababc", so a lookup that ignored the stored
    // length would run into the next name.
    std::string packed;
    for (const std::string& n : names)
        packed += n;
    std::vector<std::string> values;
    for (size_t i = 0; i < names.size(); ++i)
        values.push_back(std::to_string(i));
    StrPtrDict d;
    size_t at = 0;
    for (size_t i = 0; i < names.size(); ++i)
    {
        d.Append(StrPtr(packed.data() + at, int(names[i].size())),
                 StrPtr(values[i].data(), int(values[i].size())));
        at += names[i].size();
    }
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Value(d, names[i].c_str()), values[i]) << names[i];
    // These are prefixes or extensions of stored names, or have a stored name's length and differ
    // in some place.
    for (const char* absent : {"b", "aa", "abe", "dat", "datb", "fund", "datu", "handl", "handlex"})
        EXPECT_EQ(Value(d, absent), "<absent>") << absent;
}

TEST(BufferDict, TwentyPairsAndLastOnlyRemove)
{
    BufferDict d;
    // There is room for 20 pairs. The twenty-first put takes over the last slot, so "k20" replaces
    // "k19" and the count stays at 20.
    for (int i = 0; i < 21; ++i)
        d.PutInt(("k" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(d.Count(), 20);
    Pairs p = Entries(d);
    EXPECT_EQ(p[19], (std::pair<std::string, std::string>{"k20", "20"}));
    EXPECT_EQ(Value(d, "k19"), "<absent>");

    d.Remove("k0"); // not the last: nothing happens
    EXPECT_EQ(d.Count(), 20);
    d.Remove("k20");
    EXPECT_EQ(d.Count(), 19);
    EXPECT_EQ(Value(d, "k18"), "18");

    // A found value put again, even when the storage has to grow.
    for (int i = 0; i < 5; ++i)
    {
        // The StrPtr is copied out of the dictionary, but its bytes still lie in the dictionary's
        // storage. Clear must leave them readable, and Put must cope with a source that overlaps
        // its destination.
        StrPtr v = *d.Find("k18");
        d.Clear();
        d.Put("k18", v); // a view of the storage that is being reused
    }
    EXPECT_EQ(Value(d, "k18"), "18");
    d.Put("self", *d.Find("k18"));
    EXPECT_EQ(Value(d, "self"), "18");

    // The copy has storage of its own, so clearing the original does not affect it.
    BufferDict copy(d);
    d.Clear();
    EXPECT_EQ(Entries(copy), (Pairs{{"k18", "18"}, {"self", "18"}}));
}
