// View maps against an independent oracle: every pattern becomes a regular
// expression, and a path maps through the newest line that matches it
// unless that line excludes, or a newer line claims the translation.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Error.h"
#include "MapItemTable.h"
#include "MapTestScopes.h"
#include "MsgParse.h"
#include "QxDebugConfig.h"
#include "Tunables.h"
#include "ViewMap.h"

namespace
{
// The oracle's own reading of a pattern: literals and wildcards with the
// parameter numbers that pair them across a line.
struct Token
{
    char literal; // 0 for a wildcard
    bool dots;
    // Three ranges keep the kinds apart: "%%1" has its own digit, stars count from 10 and dots
    // from 20. The second star on the left is thus 11, and so is the second star on the right,
    // wherever it stands.
    int param;
};

std::vector<Token> Tokens(const std::string& p)
{
    std::vector<Token> out;
    int stars = 0, dots = 0;
    for (size_t i = 0; i < p.size();)
    {
        // "%%" counts as a wildcard only with a digit after it. Three dots are tried before a
        // single character, so "....c" reads as a wildcard followed by the literal ".c".
        if (p.compare(i, 2, "%%") == 0 && i + 2 < p.size() && isdigit((unsigned char)p[i + 2]))
            out.push_back({0, false, p[i + 2] - '0'}), i += 3;
        else if (p.compare(i, 3, "...") == 0)
            out.push_back({0, true, 20 + dots++}), i += 3;
        else if (p[i] == '*')
            out.push_back({0, false, 10 + stars++}), ++i;
        else
            out.push_back({p[i], false, 0}), ++i;
    }
    return out;
}

// One side of a line in three forms: its text, its tokens, and two expressions compiled up front,
// from which Match picks by the case mode in force at that moment. Mode 1 folds case; the other
// modes compare exactly.
struct OraclePattern
{
    std::string text;
    std::vector<Token> tokens;
    std::regex exact;
    std::regex folded;

    explicit OraclePattern(const std::string& t) : text(t), tokens(Tokens(t))
    {
        std::string re;
        // Wildcards become capture groups in token order, which Expand relies on when it counts
        // them. Dots may cross a slash, the others may not. Other literals than letters and digits
        // are escaped, because "." or "+" would have a meaning of its own; letters must stay bare,
        // since an escaped "d" would stand for a digit.
        for (const Token& k : tokens)
        {
            if (!k.literal)
                re += k.dots ? "(.*)" : "([^/]*)";
            else if (isalnum((unsigned char)k.literal))
                re += k.literal;
            else
                re += std::string("\\") + k.literal;
        }
        exact = std::regex(re);
        folded = std::regex(re, std::regex::ECMAScript | std::regex::icase);
    }

    // Greedy, leftmost-first: the first wildcard takes the most.
    bool Match(const std::string& path, std::smatch* m = nullptr) const
    {
        // Takes the groups when the caller wants none. Groups handed back point into path, so path
        // must live as long as they are used.
        std::smatch local;
        return std::regex_match(path, m ? *m : local, caseMode == 1 ? folded : exact);
    }

    std::string Expand(const OraclePattern& source, const std::smatch& m) const
    {
        std::string out;
        for (const Token& k : tokens)
        {
            if (k.literal)
            {
                out += k.literal;
                continue;
            }
            // The count goes up before the comparison, because group 0 is the whole match and
            // wildcards start at 1. The target's wildcards must have partners in the source;
            // without one the search would end on the last group.
            int group = 0;
            for (const Token& s : source.tokens)
                if (!s.literal && (++group, s.param == k.param)) break;
            out += m[group].str();
        }
        return out;
    }
};

struct OracleLine
{
    // Index 0 is left and 1 is right. A direction is the index of the side matched, so 1 - dir is
    // the side to build.
    OraclePattern side[2];
    int type;
};

using Lines = std::vector<OracleLine>; // oldest first

// Overlays do not take a translation away from older lines, so the claim checks leave them out.
bool Overlay(int type)
{
    return type == MfRemap || type == MfHavemap;
}

// Newest matching line decides; a newer non-overlay line claiming the
// translation on the other side takes it away.
std::optional<std::string> Translate(const Lines& lines, const std::string& path, int dir,
                                     size_t* line = nullptr)
{
    // Older lines are not tried once a line matches, even if that line then fails to give a
    // translation.
    for (size_t i = lines.size(); i-- > 0;)
    {
        std::smatch m;
        if (!lines[i].side[dir].Match(path, &m)) continue;
        if (lines[i].type == MfUnmap) return std::nullopt;
        // Newer exclusions can claim the target as well. With //depot/a/... and then //depot/b/...
        // both mapped to //ws/x/..., the path //depot/a/f becomes //ws/x/f, the newer line matches
        // that, and the path stays unmapped.
        std::string to = lines[i].side[1 - dir].Expand(lines[i].side[dir], m);
        for (size_t n = i + 1; n < lines.size(); ++n)
            if (!Overlay(lines[n].type) && lines[n].side[1 - dir].Match(to)) return std::nullopt;
        // Written on success alone; otherwise the caller's value stands.
        if (line) *line = i;
        return to;
    }
    return std::nullopt;
}

class Generator
{
public:
    // One engine serves all draws, so an added or moved Pick changes the paths and lines that come
    // after it.
    explicit Generator(unsigned seed) : rng(seed) {}

    // Gives 0 to n - 1, so n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    std::string Path(const char* root)
    {
        // The names overlap with the literals used in Line and differ among themselves by case, so
        // that paths hit patterns often and the case modes give different answers.
        static const char* const names[] = {"a", "b", "A", "B", "x.c", "X.C", "ab", "aB"};
        std::string p = root;
        // One to four components; the draw is made once, before the countdown.
        for (int depth = 1 + Pick(4); depth--;)
            p += std::string("/") + names[Pick(8)];
        return p;
    }

    // A valid line: left under //depot, right under //ws with the same
    // wildcards rearranged.
    std::pair<std::string, std::string> Line()
    {
        static const char* const literals[] = {"a", "b", "A", "ab"};
        // Tries again until the pair passes validation, so callers get lines that both the oracle
        // and the map can take.
        for (;;)
        {
            std::string left = "//depot", right = Pick(2) ? "//ws" : "//ws/w";
            std::vector<std::string> wild;
            int positional = 0;
            for (int n = 1 + Pick(3); n--;)
            {
                // Out of 20, literals take 10, a star 3, a positional wildcard 2, "*.c" and "x*" 2
                // each and dots 1. Once two positional wildcards are in use, 13 and 14 fall
                // through to "*.c". For mixed components only the wildcard is remembered, as only
                // that part has to appear on the right.
                int r = Pick(20);
                std::string comp;
                if (r < 10)
                    comp = literals[Pick(4)];
                else if (r < 13)
                    comp = "*", wild.push_back("*");
                else if (r < 15 && positional < 2)
                    comp = "%%" + std::to_string(++positional), wild.push_back(comp);
                else if (r < 17)
                    comp = "*.c", wild.push_back("*");
                else if (r < 19)
                    comp = "x*", wild.push_back("*");
                else
                    comp = Pick(2) ? "..." : "a...", wild.push_back("...");
                left += "/" + comp;
            }
            // In one case out of three the line ends in dots, either as a component of their own
            // or as "....c" straight after the last one.
            if (Pick(3) == 0) left += Pick(2) ? "/..." : "....c", wild.push_back("...");
            // Positional wildcards change places; stars and dots keep
            // their order, which is what pairs them.
            std::vector<std::string> pos, rest;
            for (const std::string& w : wild)
                (w[0] == '%' ? pos : rest).push_back(w);
            std::reverse(pos.begin(), pos.end());
            size_t p = 0, s = 0;
            for (const std::string& w : wild)
                right += "/" + (w[0] == '%' ? pos[p++] : rest[s++]);
            // Made anew on each try, so a rejected pair does not spoil the next.
            Error e;
            MapItemTable::ValidatePair(left.c_str(), right.c_str(), e);
            if (!e.Test()) return {left, right};
        }
    }

    // Seven plain mappings to two exclusions and one overlay. MfHavemap is not drawn.
    int Type()
    {
        int r = Pick(10);
        return r < 7 ? MfMap : r < 9 ? MfUnmap : MfRemap;
    }

    std::mt19937 rng;
};

// The same lines in two forms, the oracle's list and the map under test. Add feeds both in one
// order, which matters because newer lines win. The map sits behind a pointer, so a View can be
// returned by value while the ViewMap itself stays in place.
struct View
{
    Lines oracle;
    std::unique_ptr<ViewMap> map = std::make_unique<ViewMap>();

    void Add(const std::string& l, const std::string& r, int type)
    {
        oracle.push_back({{OraclePattern(l), OraclePattern(r)}, type});
        map->AddLine(l.c_str(), r.c_str(), type);
    }
};

View RandomView(Generator& g)
{
    View v;
    for (int n = 1 + g.Pick(6); n--;)
    {
        auto [l, r] = g.Line();
        v.Add(l, r, g.Type());
    }
    return v;
}

std::string Describe(const Lines& lines)
{
    // The type serves as an offset into the four marks, so the marks must follow the order of the
    // type values. The count of 1 takes a single character from there.
    std::string s;
    for (const OracleLine& l : lines)
        s += std::string(" -+$" + l.type, 1) + l.side[0].text + " " + l.side[1].text + "\n";
    return s;
}

// The original line, oldest first, behind a line of the rewritten table:
// the rewrite keeps every line that is not an exclusion, in order.
int OriginalIndex(const Lines& lines, MapItemTable& table, const MapItem* item)
{
    // Counts the kept lines older than the item, then walks the original lines until that many
    // have passed. For a mapping, an exclusion and a mapping, an item with one kept line below it
    // gives index 2.
    int below = 0;
    for (const MapItem* i = table.Head(); i; i = i->next)
        below += !i->IsExclude() && i->precedence < item->precedence;
    // The type is tested first, so that an exclusion does not use up a count. The result is -1
    // when the lines run out.
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].type != MfUnmap && below-- == 0) return int(k);
    return -1;
}

TEST(ViewMapTest, TranslatesLikeTheOracleBothWaysInEveryCaseMode)
{
    for (int mode : {0, 1, 2})
    {
        CaseModeScope scope(mode);
        Generator g(1234 + mode);
        int mapped = 0;
        for (int view = 0; view < 150; ++view)
        {
            View v = RandomView(g);
            // Results of the forward direction become extra input for the reverse one, since
            // random paths under //ws hit the targets less surely. Direction 0 therefore has to
            // run first.
            std::vector<std::string> back;
            for (int dir : {0, 1})
            {
                std::vector<std::string> paths = dir ? back : std::vector<std::string>{};
                for (int k = 0; k < 60; ++k)
                    paths.push_back(g.Path(dir ? "//ws" : "//depot"));
                for (const std::string& p : paths)
                {
                    auto want = Translate(v.oracle, p, dir);
                    StrBuf got;
                    // Filled beforehand to show that a failed call leaves the output alone.
                    got = "untouched";
                    int ok = v.map->MapPath(p.c_str(), got, dir);
                    ASSERT_EQ(ok, want.has_value())
                        << "mode " << mode << " dir " << dir << " " << p << "\n"
                        << Describe(v.oracle);
                    if (!ok)
                    {
                        EXPECT_STREQ(got.Text(), "untouched");
                        continue;
                    }
                    ++mapped;
                    ASSERT_EQ(std::string(got.Text()), *want) << "mode " << mode << " " << p;
                    if (!dir) back.push_back(*want);

                    // No newer line claims the path or its translation.
                    MapItemTable& t = v.map->Table();
                    StrBuf again;
                    // Finds the table row behind the translation. The path has just been mapped,
                    // so there is a row to read.
                    const MapItem* item = t.MapTrans(dir, p.c_str(), again);
                    int k = OriginalIndex(v.oracle, t, item);
                    ASSERT_GE(k, 0);
                    // The rewrite may add exclusions, but the row that translates must still carry
                    // the text of the line it came from.
                    EXPECT_STREQ(item->Half(dir).Text().Text(), v.oracle[k].side[dir].text.c_str());
                    for (size_t n = k + 1; n < v.oracle.size(); ++n)
                        if (!Overlay(v.oracle[n].type))
                        {
                            EXPECT_FALSE(v.oracle[n].side[dir].Match(p)) << p;
                            EXPECT_FALSE(v.oracle[n].side[1 - dir].Match(got.Text())) << got.Text();
                        }
                }
            }
        }
        // Two sides that both reject everything would agree as well; this makes sure that enough
        // paths were really translated.
        EXPECT_GT(mapped, 1000) << "mode " << mode; // the generator must exercise mapping
    }
}

TEST(ViewMapTest, JoinComposesTwoMaps)
{
    for (int mode : {0, 1, 2})
    {
        CaseModeScope scope(mode);
        Generator g(77 + mode);
        int mapped = 0;
        for (int round = 0; round < 80; ++round)
        {
            // First map //depot -> //ws, second //ws -> //depot: read the
            // second one's lines with their sides exchanged. Without
            // overlays, which let a path map to two places at once, a
            // join is the composition of the two translations.
            View first, second;
            for (int n = 1 + g.Pick(6); n--;)
            {
                auto [l, r] = g.Line();
                // Three mappings to one exclusion on average; the second map below uses the same
                // mix.
                first.Add(l, r, g.Pick(4) ? MfMap : MfUnmap);
            }
            for (int n = 1 + g.Pick(4); n--;)
            {
                auto [l, r] = g.Line();
                second.Add(r, l, g.Pick(4) ? MfMap : MfUnmap);
            }
            std::unique_ptr<ViewMap> joined(ViewMap::Join(*first.map, 0, *second.map, 0));
            // The random joins must stay within the limits, as a join that gave up would hold no
            // lines to compare.
            ASSERT_EQ(joined->JoinError(), 0);
            for (int k = 0; k < 60; ++k)
            {
                std::string p = g.Path("//depot");
                auto mid = Translate(first.oracle, p, 0);
                // Set by the second translation when it succeeds, and read below only in that
                // case.
                size_t line = 0;
                // A path that the first map drops ends there, and the joined map must drop it too.
                auto want = mid ? Translate(second.oracle, *mid, 0, &line) : std::nullopt;
                StrBuf got;
                ASSERT_EQ(joined->MapPath(p.c_str(), got), want.has_value())
                    << "mode " << mode << " " << p << "\n"
                    << Describe(first.oracle) << "--\n"
                    << Describe(second.oracle);
                // Where neighbouring wildcards share a run of bytes, the
                // joined line may split it otherwise than two translations
                // in a row; the result lands under the same target line.
                if (want)
                {
                    ++mapped;
                    EXPECT_TRUE(second.oracle[line].side[1].Match(got.Text()))
                        << p << " " << got.Text();
                }
            }
        }
        EXPECT_GT(mapped, 50) << "mode " << mode;
    }
}

TEST(ViewMapTest, TreeJoinAndNestedLoopGiveTheSameTable)
{
    Generator g(99);
    for (int round = 0; round < 60; ++round)
    {
        View a = RandomView(g), b = RandomView(g);
        // Both maps are rewritten first, so that the joins work on final tables.
        a.map->Disambiguate();
        b.map->Disambiguate();
        MapItemTable& ta = a.map->Table();
        MapItemTable& tb = b.map->Table();
        // The two joins are the same call; what differs is the EnsureTree in between. The nested
        // loop therefore has to come first.
        std::unique_ptr<MapItemTable> loop(ta.Join(0, tb, 0));
        tb.EnsureTree(0);
        std::unique_ptr<MapItemTable> tree(ta.Join(0, tb, 0));
        ASSERT_EQ(loop->Count(), tree->Count());
        EXPECT_EQ(loop->Hash(), tree->Hash()) << Describe(a.oracle) << "--\n" << Describe(b.oracle);
    }
}

TEST(ViewMapTest, DisambiguationShapes)
{
    // Prints a map as one text, newest line first. Index 0 is the oldest line, hence the
    // countdown. The type picks the mark: space for a mapping, minus for an exclusion, plus for an
    // overlay.
    auto lines = [](ViewMap& m)
    {
        std::string s;
        for (int i = m.Count(); i-- > 0;) // newest first
            s += std::string(1, " -+"[m.TypeOf(i)]) + m.LeftOf(i)->Text() + ">" +
                 m.RightOf(i)->Text() + ";";
        return s;
    };
    ViewMap m;
    // The short form of AddLine uses one text for both sides.
    m.AddLine("//depot/...", MfMap);
    m.AddLine("//depot/a/...", MfUnmap);
    EXPECT_EQ(lines(m), "-//depot/a/...>//depot/a/...; //depot/...>//depot/...;");
    StrBuf out;
    EXPECT_EQ(m.MapPath("//depot/a/f", out), 0);
    EXPECT_EQ(m.MapPath("//depot/b/f", out), 1);

    m.Clear();
    // In this order the exclusion is older than a line that covers it whole. It can no longer
    // decide anything, and the rewritten map leaves it out.
    m.AddLine("//depot/a/...", MfUnmap);
    m.AddLine("//depot/...", MfMap);
    EXPECT_EQ(lines(m), " //depot/...>//depot/...;");
    EXPECT_EQ(m.MapPath("//depot/a/f", out), 1);

    for (int overlay : {0, 1})
    {
        ViewMap two;
        two.AddLine("//depot/a/...", "//ws/x/...", MfMap);
        two.AddLine("//depot/b/...", "//ws/x/...", overlay ? MfRemap : MfMap);
        // Two sources share one target. As a plain mapping the newer line claims the target, so an
        // exclusion for the older source is put between them and //depot/a/f maps nowhere. As an
        // overlay it claims nothing, and both sources still map forward.
        EXPECT_EQ(lines(two), overlay ? "+//depot/b/...>//ws/x/...; //depot/a/...>//ws/x/...;"
                                      : " //depot/b/...>//ws/x/...;-//depot/a/...>//ws/x/...; "
                                        "//depot/a/...>//ws/x/...;");
        // Both directions decide by the same line.
        EXPECT_EQ(two.MapPath("//ws/x/f", out, 1), 1);
        EXPECT_STREQ(out.Text(), "//depot/b/f");
        EXPECT_EQ(two.MapPath("//depot/a/f", out), overlay);
    }
}

TEST(ViewMapTest, TooManyWildcardsInAnExclusionEmptiesTheMap)
{
    // The exclusion needs two generated wildcards; the limit allows one.
    // Leaving it out would map the excluded paths again.
    MaxWildScope one(1);
    ViewMap m;
    m.AddLine("//a/*/*", "//b/*/*", MfMap);
    m.AddLine("//a/*/*", "//b/*/*", MfUnmap);
    StrBuf out;
    EXPECT_EQ(m.MapPath("//a/x/y", out), 0);
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.JoinError(), 1);
    ASSERT_NE(m.EmptyReason(), nullptr);
    EXPECT_EQ(m.EmptyReason()->UniqueCode(), MsgParse::TooManyDotCombinations.UniqueCode());

    // Both ways of joining tables give up the same way.
    MapItemTable a, b;
    a.Insert("//a/*/*", "//b/*/*", MfMap);
    b.Insert("//b/*/*", "//c/*/*", MfMap);
    for (int tree : {0, 1})
    {
        if (tree) b.EnsureTree(0);
        // The right side of a meets the left side of b, so without the limit the result would lead
        // from //a to //c. The plain join runs first, because the tree built for the second round
        // stays with b.
        std::unique_ptr<MapItemTable> j(a.Join(1, b, 0));
        EXPECT_EQ(j->Count(), 0) << tree;
        EXPECT_EQ(j->JoinError(), 1) << tree;
        EXPECT_EQ(j->EmptyReason(), &MsgParse::TooManyDotCombinations) << tree;
    }

    // A fresh map starts clean.
    m.Clear();
    EXPECT_EQ(m.EmptyReason(), nullptr);
    EXPECT_EQ(m.JoinError(), 0);
}

TEST(ViewMapTest, JoinLimitsGiveAnEmptyTableWithTheReason)
{
    // Four pairs of lines meet, against a limit of three.
    Tunables::Set(T_MAP_JOINMAX2, 3);
    MapItemTable a, b;
    for (const char* d : {"a", "b", "c", "d"})
    {
        std::string l = std::string("//x/") + d + "/...";
        a.Insert(l.c_str(), ("//y/" + std::string(d) + "/...").c_str(), MfMap);
        b.Insert(("//y/" + std::string(d) + "/...").c_str(),
                 ("//z/" + std::string(d) + "/...").c_str(), MfMap);
    }
    std::unique_ptr<MapItemTable> j(a.Join(1, b, 0));
    // Lifted right after the join, because tunables are process-wide and the second join below
    // needs the normal limit.
    Tunables::Unset(StrPtr("map.joinmax2"));
    EXPECT_EQ(j->Count(), 0);
    // Unlike the wildcard limit above, this one leaves JoinError at 0. The reason alone tells such
    // a result from a join that found nothing.
    EXPECT_EQ(j->JoinError(), 0);
    EXPECT_EQ(j->EmptyReason(), &MsgParse::TooManyDotCombinations);

    std::unique_ptr<MapItemTable> full(a.Join(1, b, 0));
    EXPECT_EQ(full->Count(), 4);
    EXPECT_EQ(full->EmptyReason(), nullptr);
    // One path under a joined line and one under a directory that neither table names.
    EXPECT_EQ(full->IsInMap(0, "//x/a/f"), 1);
    EXPECT_EQ(full->IsInMap(0, "//x/e/f"), 0);
}

TEST(ViewMapTest, TranslationExamples)
{
    struct Row
    {
        const char* left;
        const char* right;
        const char* path;
        const char* want;
    } rows[] = {
        {"//depot/.../*.c", "//ws/*/...", "//depot/a/b.c", "//ws/b/a"},
        {"//depot/%%1/%%2", "//ws/%%2/%%1", "//depot/x/y", "//ws/y/x"},
        {"//depot/...", "//WS/...", "//Depot/A/b", "//WS/A/b"}, // the target keeps its case
    };
    for (const Row& r : rows)
    {
        ViewMap m;
        m.AddLine(r.left, r.right, MfMap);
        StrBuf out;
        ASSERT_EQ(m.MapPath(r.path, out), 1) << r.path;
        EXPECT_STREQ(out.Text(), r.want);
        StrBuf back;
        // Only success is checked on the way back. The third row would return the pattern's
        // spelling, "//depot/A/b", and not the path that went in.
        ASSERT_EQ(m.MapPath(out, back, 1), 1);
    }
}

TEST(ViewMapTest, TableOperations)
{
    MapItemTable one;
    one.Insert("//depot/...", "//ws/...", MfMap);
    // Fixed values, so a change in what the hash takes in, or in how, shows up here. The byte E9
    // in the second table is negative as a signed char and would give another number if read as
    // unsigned.
    EXPECT_EQ(one.Hash(), 1396695520u);
    MapItemTable high;
    high.Insert("//d/\xe9*", "//w/*", MfUnmap); // bytes count signed
    EXPECT_EQ(high.Hash(), 284021307u);

    // The recent lines that cover a new one keep it out.
    MapItemTable t;
    t.InsertNoDup("//depot/...", "//depot/...", MfMap);
    t.InsertNoDup("//depot/...", "//depot/...", MfMap);
    // Already covered by //depot/... with the same translation, so it adds nothing. As an overlay,
    // on the next insert, it is compared by text and goes in.
    t.InsertNoDup("//depot/a/x", "//depot/a/x", MfMap);
    EXPECT_EQ(t.Count(), 1);
    t.InsertNoDup("//depot/a/x", "//depot/a/x", MfRemap); // overlays compare texts
    EXPECT_EQ(t.Count(), 2);

    // Copies keep order and precedence; a swapped copy follows its line.
    MapItemTable c;
    // Two lines give four, each with its swapped copy. The newest comes first here, so item 0 has
    // the highest precedence, 3, and item 3 has 0. ViewMap counts the other way round.
    c.CopyFrom(t, 1, 1);
    ASSERT_EQ(c.Count(), 4);
    EXPECT_STREQ(c.ItemAt(0)->left.Text().Text(), "//depot/a/x");
    EXPECT_EQ(c.ItemAt(0)->precedence, 3);
    EXPECT_EQ(c.ItemAt(3)->precedence, 0);
    std::unique_ptr<MapItemTable> s(c.Swapped());
    EXPECT_EQ(s->Hash(), c.Hash()); // these lines read the same either way
    // Both overlays go, the line and its swapped copy, and the two plain mappings stay.
    std::unique_ptr<MapItemTable> w(c.CopyWithoutType(MfRemap));
    EXPECT_EQ(w->Count(), 2);
    EXPECT_EQ(w->HasOverlay(), 0);
    EXPECT_EQ(c.CountOfType(MfRemap), 2);

    ViewMap v;
    v.Table().Insert("//a/...", "//b/...", MfHavemap);
    // An MfHavemap line placed straight into the table is reported as 0, like a plain mapping.
    EXPECT_EQ(v.TypeOf(0), 0);

    struct Row
    {
        const char* left;
        const char* right;
        const char* wantLeft;
        const char* wantRight;
    } paths[] = {
        {"//depot/main/src/a.c", "//ws/dev/src/a.c", "//depot/main/...", "//ws/dev/..."},
        {"//depot/main/x.c", "//ws/dev/y.c", "//depot/main/x*", "//ws/dev/y*"},
        {"//depot/main/a/x", "//ws/dev/b/x", "//depot/main/a/x", "//ws/dev/b/x"},
    };
    // A shared tail is folded into a wildcard. "/src/a.c" after "main" and "dev" becomes "/...",
    // while the ".c" shared by x.c and y.c lies inside a name and becomes a star. In the third row
    // the names just before "/x" differ, and both paths stay literal.
    for (const Row& r : paths)
    {
        MapItemTable g;
        g.InsertPaths(r.left, r.right, MfMap);
        ASSERT_EQ(g.Count(), 1);
        EXPECT_STREQ(g.Head()->left.Text().Text(), r.wantLeft);
        EXPECT_STREQ(g.Head()->right.Text().Text(), r.wantRight);
    }
}
TEST(ViewMapTest, DumpsAndDistinctPrefixes)
{
    // Declared before the capture, which holds its address, so that it is destroyed after it.
    std::string trace;
    QxDebugConfig capture;
    capture.SetHook(
        [](void* data, StrBuf* line) { *static_cast<std::string*>(data) += line->Text(); }, &trace);
    capture.Install();

    MapItemTable t;
    t.Insert("//depot/a/...", "//ws/a/...", MfMap);
    t.Insert("//depot/a/b/*", "//ws/b/*", MfUnmap);
    t.Insert("//depot/c", "//ws/c", MfRemap);
    // Lines come newest first by default; a second argument of 1 turns the order round.
    t.Dump("view");
    t.Dump("old", 1);
    EXPECT_EQ(trace, "map view: 3 items, joinError 0, emptyReason 0\n"
                     "\t+ //depot/c -> //ws/c\n"
                     "\t- //depot/a/b/* -> //ws/b/*\n"
                     "\t  //depot/a/... -> //ws/a/...\n"
                     "map old: 3 items, joinError 0, emptyReason 0\n"
                     "\t  //depot/a/... -> //ws/a/...\n"
                     "\t- //depot/a/b/* -> //ws/b/*\n"
                     "\t+ //depot/c -> //ws/c\n");

    // Drops the two dumps, so the next comparison sees the tree's output alone.
    trace.clear();
    t.DumpTree(0, "root");
    // Tabs show the depth. The exclusion begins with the root's fixed part, //depot/a/, and hangs
    // below it as "==="; //depot/c sorts after the root and is marked ">>>". Root and children
    // make the depth of 2 checked below.
    EXPECT_EQ(trace, "MapTree\n"
                     "root  //depot/a/...\n"
                     "\t=== -//depot/a/b/*\n"
                     "\t>>> +//depot/c\n");
    EXPECT_EQ(t.TreeDepth(0), 2);

    // Exclusions give no prefix; a prefix extending another folds into it.
    std::vector<MapString> s = t.MapStrings(0);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_STREQ(s[0].half->Text().Text(), "//depot/a/...");
    // Here the flag is 1 for the text that ends in a wildcard and 0 for the one that has none.
    EXPECT_EQ(s[0].flag, 1);
    EXPECT_STREQ(s[1].half->Text().Text(), "//depot/c");
    EXPECT_EQ(s[1].flag, 0);
}
} // namespace
