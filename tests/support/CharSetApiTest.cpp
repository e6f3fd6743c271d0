/*
 * Pins the charset numbering and the converters built on it. The first tests treat ids as a fixed
 * contract, comparing names, Unicode flags and unit sizes with literal numbers, so adding or
 * moving an id breaks them. The later tests pass pairs of ids to NewCvt and to the cache, then
 * check the class, settings and identity of what comes back. The codeset override and the cache
 * are reached through static calls, so their state outlives a single test.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <typeinfo>
#include <vector>

#include "CharSetCvtCp.h"
#include "CharSetCvtEUCJP.h"
#include "CharSetCvtShiftJis.h"
#include "CharSetCvtSimple.h"
#include "CharSetCvtUTF16.h"
#include "CharSetCvtUTF8UTF8.h"
#include "CharSetTestUtil.h"

namespace
{
// The override would otherwise stay set after the test that made it. Clearing it in a destructor
// covers every way out of the scope, so later tests do not inherit the codeset of the last row.
struct CodesetGuard
{
    ~CodesetGuard() { CharSetApi::SetLocaleCodeset(nullptr); }
};
} // namespace

TEST(CharSetApi, NamesAndIds)
{
    EXPECT_EQ(CharSetApi::Count(), 35);
    std::set<std::string> seen;
    for (int id = 0; id < CharSetApi::Count(); ++id)
    {
        const char* name = CharSetApi::NameOf(id);
        // Must stop the test, since building a std::string from a null name below is undefined.
        ASSERT_NE(name, nullptr);
        // insert reports false for a name already in the set, so two ids cannot share one name.
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(CharSetApi::IdOf(name), id) << name;
    }
    EXPECT_STREQ(CharSetApi::NameOf(0), "none");
    EXPECT_STREQ(CharSetApi::NameOf(18), "utf8-bom");
    EXPECT_STREQ(CharSetApi::NameOf(34), "iso8859-7");
    EXPECT_EQ(CharSetApi::NameOf(35), nullptr);
    EXPECT_EQ(CharSetApi::NameOf(-1), nullptr);
    EXPECT_EQ(CharSetApi::IdOf("UTF8"), -1); // names are case-sensitive
    EXPECT_EQ(CharSetApi::IdOf("latin1"), -1);
    EXPECT_EQ(CharSetApi::IdOf(nullptr), -1);
}

TEST(CharSetApi, UnicodeAndUnitSize)
{
    // Goes one id past each end: -1 and 35 must give "not Unicode" and unit size 0.
    for (int id = -1; id <= 35; ++id)
    {
        bool unicode = id == 1 || id == 3 || (id >= 13 && id <= 26);
        EXPECT_EQ(CharSetApi::IsUnicode(id), unicode ? 1 : 0) << id;
        // Ids 18, 25 and 26 are Unicode but made of bytes, so they fall through to 1 like the
        // legacy charsets, while 3 gives 2 and 22 gives 4.
        int unit = id < 0 || id > 34                   ? 0
                   : id == 3 || (id >= 13 && id <= 17) ? 2
                   : id >= 19 && id <= 24              ? 4
                                                       : 1;
        EXPECT_EQ(CharSetApi::UnitSize(id), unit) << id;
    }
}

TEST(CharSetApi, DiscoveryFromTheLocaleCodeset)
{
    CodesetGuard guard;
    // Having a charset id is not enough to be discovered: "ISO-8859-7" gives -1 here although
    // iso8859-7 is id 34.
    struct Row
    {
        const char* codeset;
        int id;
    } rows[] = {
        {"UTF-8", 1},   {"utf-8", 1},       {"ISO-8859-1", 2},     {"CP1252", 6},
        {"EUC-JP", 5},  {"SHIFT_JIS", 4},   {"GBK", 28},           {"BIG5", 29},
        {"KOI8-R", 11}, {"ISO-8859-15", 9}, {"ANSI_X3.4-1968", 0}, {"ISO-8859-7", -1},
        {"CP737", -1},  {"TIS-620", -1},
    };
    for (const Row& r : rows)
    {
        CharSetApi::SetLocaleCodeset(r.codeset);
        EXPECT_EQ(CharSetApi::FromCodePage(), r.id) << r.codeset;
        // "auto" is resolved at the time of the call, so it follows each override and can itself
        // return -1.
        EXPECT_EQ(CharSetApi::IdOf("auto"), r.id) << r.codeset;
    }
}

TEST(CharSetCvt, FactoryMakesTheStatedKinds)
{
    EXPECT_EQ(NewCvt(2, 3), nullptr);
    EXPECT_EQ(NewCvt(1, 0), nullptr);
    EXPECT_EQ(NewCvt(0, 1), nullptr);
    EXPECT_EQ(NewCvt(1, 35), nullptr);
    EXPECT_EQ(NewCvt(-1, 1), nullptr);
    // typeid sees the dynamic type, so this demands the plain base class and not a subclass of it.
    EXPECT_EQ(typeid(*NewCvt(1, 25)), typeid(CharSetCvt));
    EXPECT_EQ(typeid(*NewCvt(25, 1)), typeid(CharSetCvt));

    struct Row
    {
        int other;
        const std::type_info& to;
        const std::type_info& from;
    } rows[] = {
        {2, typeid(CharSetCvtUTF8to8859_1), typeid(CharSetCvt8859_1toUTF8)},
        {4, typeid(CharSetCvtUTF8toShiftJis), typeid(CharSetCvtShiftJistoUTF8)},
        {5, typeid(CharSetCvtUTF8toEUCJP), typeid(CharSetCvtEUCJPtoUTF8)},
        {6, typeid(CharSetCvtUTF8toSimple), typeid(CharSetCvtSimpletoUTF8)},
        {13, typeid(CharSetCvtUTF816), typeid(CharSetCvtUTF168)},
        {22, typeid(CharSetCvtUTF832), typeid(CharSetCvtUTF328)},
        {18, typeid(CharSetCvtUTF8UTF8), typeid(CharSetCvtUTF8UTF8)},
        {27, typeid(CharSetCvtUTF8toCp949), typeid(CharSetCvtCp949toUTF8)},
        {28, typeid(CharSetCvtUTF8toCp936), typeid(CharSetCvtCp936toUTF8)},
        {29, typeid(CharSetCvtUTF8toCp950), typeid(CharSetCvtCp950toUTF8)},
    };
    for (const Row& r : rows)
    {
        auto to = NewCvt(1, r.other), from = NewCvt(r.other, 1);
        // The typeid checks below dereference both pointers, so a missing converter has to end the
        // test.
        ASSERT_TRUE(to && from) << r.other;
        EXPECT_EQ(typeid(*to), r.to) << r.other;
        EXPECT_EQ(typeid(*from), r.from) << r.other;
        // Reverse gives the partner, Duplicate the same kind.
        std::unique_ptr<CharSetCvt> rev(to->Reverse()), dup(to->Duplicate());
        EXPECT_EQ(typeid(*rev), r.from) << r.other;
        EXPECT_EQ(typeid(*dup), r.to) << r.other;
    }

    // Byte order and marks of the Unicode forms.
    struct Form
    {
        // Order 1 is little-endian and 0 big-endian, as with 13 (UTF-16LE) and 14 (UTF-16BE). The
        // UTF-32 ids 19 to 24 must pass the same cast, so their classes have to derive from
        // CharSetCvtUTF16.
        int id, order, bom;
    } forms[] = {{3, 1, 0},  {13, 1, 0}, {14, 0, 0}, {15, 1, 1}, {16, 0, 1}, {17, 1, 1},
                 {19, 1, 0}, {20, 1, 0}, {21, 0, 0}, {22, 1, 1}, {23, 0, 1}, {24, 1, 1}};
    for (const Form& f : forms)
    {
        auto c = NewCvt(1, f.id);
        auto* u = dynamic_cast<CharSetCvtUTF16*>(c.get());
        ASSERT_NE(u, nullptr) << f.id;
        EXPECT_EQ(u->ConfiguredOrder(), f.order) << f.id;
        EXPECT_EQ(u->WithBom(), f.bom) << f.id;
        std::unique_ptr<CharSetCvt> rev(c->Reverse());
        auto* r = dynamic_cast<CharSetCvtUTF16*>(rev.get());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->ConfiguredOrder(), f.order);
        EXPECT_EQ(r->WithBom(), f.bom);
    }

    struct Utf8Form
    {
        // One class serves both ways, so only the direction tells the partners apart: 1 to 18
        // gives 1 and 18 to 1 gives -1, with flags 3 in both.
        int from, to, direction, flags;
    } utf8[] = {{1, 1, 1, 2}, {1, 18, 1, 3}, {18, 1, -1, 3}, {1, 26, 1, 1}, {26, 1, -1, 1}};
    for (const Utf8Form& f : utf8)
    {
        auto c = NewCvt(f.from, f.to);
        auto* u = dynamic_cast<CharSetCvtUTF8UTF8*>(c.get());
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->Direction(), f.direction);
        EXPECT_EQ(u->Flags(), f.flags);
    }
}

TEST(CharSetCvt, CacheHandsOutOneConverterPerPair)
{
    EXPECT_EQ(CharSetCvt::CachedForPair(2, 3), nullptr);
    EXPECT_EQ(CharSetCvt::CachedForPair(1, 0), nullptr);
    EXPECT_EQ(CharSetCvt::CachedForPair(1, 99), nullptr);

    // Not deleted here, because the cache hands the same pointer out again.
    CharSetCvt* c = CharSetCvt::CachedForPair(1, 2);
    ASSERT_NE(c, nullptr);
    const char* s = "\xE4\xB8\x80";
    char out[8];
    char* d = out;
    c->Convert(s, s + 3, d, out + 8);
    // Has to be read before the next CachedForPair call, which resets it. U+4E00 has no Latin-1
    // code, hence error 1.
    EXPECT_EQ(c->LastError(), 1);
    EXPECT_EQ(CharSetCvt::CachedForPair(1, 2), c);
    EXPECT_EQ(c->LastError(), 0); // every hand-out clears the error
    EXPECT_NE(CharSetCvt::CachedForPair(2, 1), c);
    EXPECT_NE(CharSetCvt::CachedForPair(1, 1), nullptr);

    // Many threads asking at once still share one converter per pair.
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<CharSetCvt*> got(16);
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&got, i] { got[i] = CharSetCvt::CachedForPair(28, 1); });
    for (auto& t : threads)
        t.join();
    for (CharSetCvt* g : got)
        EXPECT_EQ(g, got[0]);
}
