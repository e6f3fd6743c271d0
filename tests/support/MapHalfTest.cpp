// Patterns one at a time: compilation, matching, covering, validation and
// the intersection of two patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Error.h"
#include "MapHalf.h"
#include "MapItemTable.h"
#include "MapJoiner.h"
#include "MapTestScopes.h"
#include "MsgParse.h"
#include "Tunables.h"

namespace
{
// Kinds and parameter numbers as text: 'c' literal, '/' slash, then the
// wildcards by parameter: "%1", "*10", ".20".
std::string Shape(const MapHalf& h)
{
    std::string s;
    // The loop has no bound of its own and ends only at cEOS, so a compiled pattern must carry
    // that end mark even when it is empty.
    for (const MapChar* c = h.Chars();; ++c)
    {
        switch (c->type)
        {
        case cEOS:
            return s;
        case cCHAR:
            s += 'c';
            break;
        case cSLASH:
            s += '/';
            break;
        case cPERC:
            s += " %" + std::to_string(c->param) + ' ';
            break;
        case cSTAR:
            s += " *" + std::to_string(c->param) + ' ';
            break;
        case cDOTS:
            s += " ." + std::to_string(c->param) + ' ';
            break;
        }
    }
}

TEST(MapHalfTest, CompilesUnitsLongestFirst)
{
    struct Row
    {
        const char* text;
        const char* shape;
        int fixed;
        int wild;
        int wildCount;
    } rows[] = {
        {"a..b", "cccc", 4, 0, 0},
        {"%%x", "ccc", 3, 0, 0},
        {"%%%1", "c %1 ", 1, 1, 1},
        {"//d/...", "//c/ .20 ", 4, 1, 1},
        {"//d/*/*.c/....", "//c/ *10 / *11 cc/ .20 c", 4, 1, 3},
        {"a\\b%", "cccc", 4, 0, 0},
        {"", "", 0, 0, 0},
    };
    for (const Row& r : rows)
    {
        MapHalf h(r.text);
        EXPECT_EQ(Shape(h), r.shape) << r.text;
        EXPECT_EQ(h.FixedLength(), r.fixed) << r.text;
        EXPECT_EQ(h.IsWild(), r.wild) << r.text;
        EXPECT_EQ(h.WildCount(), r.wildCount) << r.text;
    }
}

TEST(MapHalfTest, MatchTextByCaseMode)
{
    struct Row
    {
        const char* pattern;
        const char* path;
        int exact; // modes 0 and 2
        int folded;
    } rows[] = {
        {"//depot/...", "//depot/", 1, 1},
        {"//depot/...", "//depot/a/b", 1, 1},
        {"//depot/...", "//depot", 0, 0},
        {"//depot/*", "//depot/a", 1, 1},
        {"//depot/*", "//depot/a/b", 0, 0},
        {"//depot/*/x", "//depot/a/x", 1, 1},
        {"//depot/file", "//Depot/FILE", 0, 1},
        {"//depot/*.C", "//depot/a.c", 0, 1},
        {"//depot/a/*", "//DEPOT/A/b", 0, 1},
        {"//d/%%1/%%1", "//d/a/b", 1, 1}, // a repeated wildcard is not checked for equal slices
        {"//d/.../x/...", "//d/x/x/x", 1, 1},
        {"//d/*x", "//d/x", 1, 1},
        {"//d/*x", "//d/", 0, 0},
    };
    for (int mode : {0, 1, 2})
    {
        // The scope restores the previous mode at the end of each pass, so later tests do not
        // inherit it.
        CaseModeScope scope(mode);
        for (const Row& r : rows)
            EXPECT_EQ(MapHalf::MatchText(r.pattern, r.path), mode == 1 ? r.folded : r.exact)
                << r.pattern << " " << r.path << " mode " << mode;
    }
}

TEST(MapHalfTest, CoversByElements)
{
    // A star covers "a*b" because nothing in that element can cross a slash, but it does not cover
    // "..." because that can. The "//d/A" row expects case to matter and runs under whatever mode
    // is already set.
    struct Row
    {
        const char* self;
        const char* other;
        int covers;
    } rows[] = {
        {"//d/...", "//d/a/x", 1},     {"//d/...", "//d/*/...", 1}, {"//d/*", "//d/a*b", 1},
        {"//d/*", "//d/%%1", 1},       {"//d/*", "//d/a/b", 0},     {"//d/*", "//d/...", 0},
        {"//d/a", "//d/A", 0},         {"//d/*/x", "//d/a/x", 1},   {"//d/*x", "//d/ax", 1},
        {"//d/.../x", "//d/a/b/x", 1}, {"//d/x", "//d/x", 1},       {"//d/x", "//d/xy", 0},
    };
    for (const Row& r : rows)
    {
        MapHalf a(r.self), b(r.other);
        EXPECT_EQ(a.Covers(b), r.covers) << r.self << " covers " << r.other;
    }
}

TEST(MapHalfTest, ValidationMessages)
{
    // A null id marks a pattern that must be accepted; its text is then not compared. The rows
    // show that "**" and "*..." at the very start pass, while the same neighbours after "//a/" or
    // "//b/x/" are refused.
    struct Row
    {
        const char* left;
        const char* right; // null: the left half alone
        const MessageId* id;
        const char* text;
    } rows[] = {
        {"//a/.../.../.../...", nullptr, &MsgParse::TooManyDots,
         "Only three ... permitted in '//a/.../.../.../...'."},
        {"//a/*x*x*x*x*x*x*x*x*x*x*", nullptr, &MsgParse::TooManyStars,
         "Too many *'s in '//a/*x*x*x*x*x*x*x*x*x*x*'."},
        {"//a/%%1/%%1", nullptr, &MsgParse::DuplicateWildcards,
         "Duplicate wildcards in '//a/%%1/%%1'."},
        {"//a/**", nullptr, &MsgParse::Juxtaposed,
         "Senseless juxtaposition of wildcards in '//a/**'."},
        {"//a/%%1/%%2/*/*/*/*/*/*/*/*/*", nullptr, &MsgParse::TooManyWildCombinations,
         "Excessive combinations of wildcards in path and maps."},
        {"//a/%%1", "//b/%%2", &MsgParse::IncompatibleWildcards,
         "Incompatible wildcards '//a/%%1' <-> '//b/%%2'."},
        {"//a/...", "//b/x/*...", &MsgParse::Juxtaposed,
         "Senseless juxtaposition of wildcards in '//b/x/*...'."},
        {"**", "**", nullptr, ""},
        {"*...", nullptr, nullptr, ""},
        {"//a/.../*/%%1", "//b/%%1/*/...", nullptr, ""},
    };
    for (const Row& r : rows)
    {
        Error e;
        // A pair is checked together because some errors, such as %%1 against %%2, exist only
        // between the two sides.
        if (r.right)
            MapItemTable::ValidatePair(r.left, r.right, e);
        else
            MapHalf(r.left).Validate(nullptr, e);
        if (!r.id)
        {
            EXPECT_FALSE(e.Test()) << r.left;
            continue;
        }
        // Exactly one message is allowed, so a pattern that breaks a rule must not be reported
        // twice.
        ASSERT_EQ(e.IdCount(), 1) << r.left;
        EXPECT_TRUE(e.FirstIdIs(*r.id)) << r.left;
        StrBuf text;
        e.Format(text);
        EXPECT_STREQ(text.Text(), r.text);
    }

    // The limit follows the tunable; a table checks one side of each line.
    MaxWildScope one(1);
    MapItemTable t;
    t.Insert("//a/*", "//b/*/*", MfMap);
    Error left, right;
    t.Validate(0, left);
    t.Validate(1, right);
    EXPECT_FALSE(left.Test());
    EXPECT_TRUE(right.FirstIdIs(MsgParse::TooManyWildCombinations));
}

// Records every intersection as the joined text with both sides' slices.
class RecordingJoiner : public MapJoiner
{
public:
    std::vector<std::string> results;
    // Join reports through this virtual call. The text is copied with its explicit length, so the
    // result does not depend on a terminating zero.
    void Insert() override { results.emplace_back(Text(), Length()); }
};

std::vector<std::string> Intersect(const char* a, const char* b, int* tooMany = nullptr)
{
    // Returns one string per reported intersection, so an empty list means that the patterns do
    // not meet. The optional output tells this apart from a join given up for too many wildcards.
    MapHalf ha(a), hb(b);
    RecordingJoiner j;
    ha.Join(hb, j);
    if (tooMany) *tooMany = j.tooMany;
    return j.results;
}

TEST(MapHalfTest, IntersectionsOfTwoPatterns)
{
    using V = std::vector<std::string>;
    // The joined text holds only what the wildcards took.
    EXPECT_EQ(Intersect("//a/...", "//a/..."), V{"..."});
    // The star takes "x*" from the other side: the literal x stays and the remaining wildcard is
    // written as %%1.
    EXPECT_EQ(Intersect("//a/*", "//a/x*"), V{"x%%1"});
    // A star cannot take "b/c" because of the slash; the dots in the next case can.
    EXPECT_EQ(Intersect("//a/*", "//a/b/c"), V{});
    EXPECT_EQ(Intersect("//a/...", "//a/b/c"), V{"b/c"});
    EXPECT_EQ(Intersect("//a/x...", "//a/y..."), V{});
    // One intersection with empty text, since there was no wildcard to take anything. This differs
    // from V{}, which is no intersection.
    EXPECT_EQ(Intersect("//a/b", "//a/b"), V{""});
    for (int mode : {0, 1, 2})
    {
        CaseModeScope scope(mode);
        EXPECT_EQ(Intersect("//A/b", "//a/b").size(), mode == 1 ? 1u : 0u) << mode;
    }

    int tooMany = 0;
    {
        MaxWildScope one(1);
        // The overlap needs two wildcards but only one is allowed, so no result is reported and
        // the flag is set.
        EXPECT_EQ(Intersect("//a/*/*", "//a/*/*", &tooMany), V{});
        EXPECT_EQ(tooMany, 1);
    }
    // The slash between the two wildcards is a literal of both patterns and so is not part of the
    // joined text.
    EXPECT_EQ(Intersect("//a/*/*", "//a/*/*", &tooMany), V{"%%1%%2"});
    EXPECT_EQ(tooMany, 0);
}

TEST(MapHalfTest, IntersectionSlicesExpandToTheOverlap)
{
    CaseModeScope exact(0);
    MapItemTable t;
    MapItem* a = t.Insert("//a/*", "//w/*", MfMap);
    MapItem* b = t.Insert("//a/x*", "//v/x*", MfMap);
    MapJoiner j;
    // Both items are set before Join so that the joiner can build its output from them.
    j.itemA = a;
    j.itemB = b;
    a->left.Join(b->left, j);
    ASSERT_EQ(j.output->Count(), 1);
    EXPECT_STREQ(j.output->Head()->left.Text().Text(), "//a/x%%1");
    EXPECT_STREQ(j.output->Head()->right.Text().Text(), "//w/x%%1");
}
} // namespace
