#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "IgnoreRules.h"
#include "PlainTestFile.h"
#include "QxDebugConfig.h"
#include "StrList.h"
#include "Tunables.h"

namespace
{
const StrPtr kIgnore(".qxignore");
const StrPtr kConfig(".qxconfig");

std::vector<std::string> Patterns(const StrList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Size(); ++i)
        out.emplace_back(list.At(i)->Text(), size_t(list.At(i)->Length()));
    return out;
}

struct MapDebugScope
{
    explicit MapDebugScope(int level) { Tunables::Set(DT_MAP, level); }
    ~MapDebugScope() { Tunables::Unset(StrPtr("map")); }
};

// A workspace under a scratch directory with ignore files in it.
class IgnoreTree : public testing::Test
{
protected:
    std::string At(const std::string& rel) const { return rel.empty() ? dir.Path() : dir / rel; }
    void Write(const std::string& rel, const std::string& text)
    {
        std::filesystem::path p(At(rel));
        std::filesystem::create_directories(p.parent_path());
        WriteBytes(p.string(), text);
    }
    int Ignored(IgnoreRules& rules, const std::string& rel, const StrPtr& setting = kIgnore)
    {
        return rules.IsIgnored(StrBuf(At(rel).c_str()), setting, kConfig);
    }

    ScratchDir dir;
};
} // namespace

TEST(IgnoreRules, LinesBecomePatterns)
{
    struct Row
    {
        const char* line;
        const char* dir;
        std::vector<std::string> patterns;
    };
    const Row rows[] = {
        {"build", "/ws", {"/ws/build", "/ws/.../build", "/ws/build/...", "/ws/.../build/..."}},
        {"build", "/ws/", {"/ws/build", "/ws/.../build", "/ws/build/...", "/ws/.../build/..."}},
        {"*.obj", "/ws", {"/ws/....obj"}},
        {"foo*", "/ws", {"/ws/foo*", "/ws/.../foo*"}},
        {"!a/b", "/ws", {"!/ws/a/b", "!/ws/.../a/b", "!/ws/a/b/...", "!/ws/.../a/b/..."}},
        {"!*.txt", "/", {"!/....txt"}},
        {"x...",
         "/ws",
         {"### SENSELESS JUXTAPOSITION /ws/x...", "### SENSELESS JUXTAPOSITION /ws/.../x...",
          "### SENSELESS JUXTAPOSITION /ws/x.../...",
          "### SENSELESS JUXTAPOSITION /ws/.../x.../..."}},
        {"!a*****",
         "/ws",
         {"### SENSELESS JUXTAPOSITION !/ws/a*****",
          "### SENSELESS JUXTAPOSITION !/ws/.../a*****"}},
        // Found relative to the current directory: relative patterns.
        {"obj", "", {"obj", ".../obj", "obj/...", ".../obj/..."}},
    };
    for (const Row& r : rows)
    {
        StrList out;
        IgnoreRules::AddRule(StrPtr(r.line), StrPtr(r.dir), out);
        EXPECT_EQ(Patterns(out), r.patterns) << r.line << " in " << r.dir;
    }
}

TEST_F(IgnoreTree, UnsetSettingIgnoresOnlyTheFixedFiles)
{
    Write(".qxignore", "*.o\n");
    IgnoreRules rules;
    const StrPtr unset("unset");
    EXPECT_EQ(Ignored(rules, ".qxroot", unset), 1);
    EXPECT_EQ(Ignored(rules, "a/b/.qxconfig", unset), 1);
    EXPECT_EQ(Ignored(rules, "a.o", unset), 0);
    EXPECT_EQ(Ignored(rules, "x.qxroot", unset), 0);
    EXPECT_EQ(Patterns(*rules.Rules()), (std::vector<std::string>{".../.qxroot", ".../.qxconfig"}));

    // Without a configuration file only the root marker is fixed.
    IgnoreRules bare;
    EXPECT_EQ(bare.IsIgnored(StrBuf(At(".qxconfig").c_str()), unset, StrPtr("")), 0);
    EXPECT_EQ(bare.Rules()->Size(), 1);
}

// Every path of the table is answered alike by one object that walks the
// tree in table order (using and rebuilding its cache) and by a fresh
// object per path.
TEST_F(IgnoreTree, NestedFilesInTestOrder)
{
    Write(".qxignore", "# build output\n"
                       "\n"
                       "  build \t\r\n"
                       "!build/keep.txt\r\n"
                       "*.obj\n"
                       "foo*\n"
                       "a...b\n"
                       "!.qxroot\n"
                       "   # indented comment\n"
                       "tail"); // no line end
    Write("sub/.qxignore", "!x.obj\n"
                           "local.txt\n");
    Write("sub/deep/.qxignore", "!local.txt\n");
    struct Row
    {
        const char* path;
        int ignored;
    };
    const Row rows[] = {
        {"build/a.o", 1},
        {"build/keep.txt", 0},     // the later line is tested first
        {"src/build/keep.txt", 0}, // and anywhere below
        {"build", 1},
        {"src/build/deep/f.c", 1},
        {"x/y.obj", 1},
        {"sub/x.obj", 0}, // a nearer '!' wins over a farther rule
        {"sub/deep/x.obj", 0},
        {"sub/y.obj", 1},
        {"foo", 1},
        {"foobar", 1},
        {"sub/foo.c", 1},
        {"foobar/z.c", 0}, // '*' stays within one name
        {"local.txt", 0},  // sub's rules stay under sub
        {"sub/local.txt", 1},
        {"sub/more/local.txt", 1},
        {"sub/deep/local.txt", 0},
        {"sub/deep/x/local.txt", 0},
        {"a...b", 0}, // "..." lines never match
        {"axyzb", 0},
        {"# build output", 0},
        {"tail", 1},
        {".qxroot", 1}, // nothing overrides the fixed rules
        {"sub/deep/.qxconfig", 1},
        {"src/main.c", 0},
        {"build/keep.txt", 0},
        {"sub/deep/x.obj", 0},
    };
    IgnoreRules shared;
    for (const Row& r : rows)
    {
        IgnoreRules fresh;
        EXPECT_EQ(Ignored(fresh, r.path), r.ignored) << r.path;
        EXPECT_EQ(Ignored(shared, r.path), r.ignored) << r.path << " (cached)";
    }
}

TEST_F(IgnoreTree, LaterLinesOverrideEarlierOnes)
{
    Write("a/.qxignore", "build\n!build/keep.txt\n");
    Write("b/.qxignore", "!build/keep.txt\nbuild\n");
    IgnoreRules rules;
    EXPECT_EQ(Ignored(rules, "a/build/a.o"), 1);
    EXPECT_EQ(Ignored(rules, "a/build/keep.txt"), 0);
    EXPECT_EQ(Ignored(rules, "b/build/a.o"), 1);
    EXPECT_EQ(Ignored(rules, "b/build/keep.txt"), 1);

    // An ignore file that cannot be read takes nothing away.
    std::filesystem::create_directories(At("b/c/.qxignore"));
    EXPECT_EQ(Ignored(rules, "b/c/build/keep.txt"), 1);
}

TEST_F(IgnoreTree, CacheServesOneDirectoryAndItsNeighbours)
{
    Write(".qxignore", "top\n");
    Write("a/.qxignore", "one\n");
    IgnoreRules rules;
    EXPECT_EQ(Ignored(rules, "a/one"), 1);
    EXPECT_EQ(rules.CachedDir(), StrPtr(At("a").c_str()));
    EXPECT_EQ(rules.NearestRuleDir(), StrPtr(At("a").c_str()));

    // The same directory again does not read the files.
    Write("a/.qxignore", "one\ntwo\n");
    EXPECT_EQ(Ignored(rules, "a/two"), 0);

    // Going down looks only at the directories in between: nothing new
    // there keeps the rules (still without "two").
    EXPECT_EQ(Ignored(rules, "a/x/y/two"), 0);
    EXPECT_EQ(Ignored(rules, "a/x/y/top"), 1);
    EXPECT_EQ(rules.CachedDir(), StrPtr(At("a/x/y").c_str()));

    // Going up to where the nearest file is keeps the rules as well.
    EXPECT_EQ(Ignored(rules, "a/two"), 0);
    EXPECT_EQ(rules.CachedDir(), StrPtr(At("a").c_str()));

    // Another branch rebuilds and sees the change.
    EXPECT_EQ(Ignored(rules, "b/one"), 0);
    EXPECT_EQ(rules.NearestRuleDir(), StrPtr(dir.Path().c_str()));
    EXPECT_EQ(Ignored(rules, "a/two"), 1);

    // Going down to a new ignore file rebuilds the whole list: the new
    // file's rules and those above it.
    Write("a/c/.qxignore", "three\n!top\n");
    EXPECT_EQ(Ignored(rules, "a/c/three"), 1);
    EXPECT_EQ(rules.NearestRuleDir(), StrPtr(At("a/c").c_str()));
    EXPECT_EQ(Ignored(rules, "a/c/one"), 1);
    EXPECT_EQ(Ignored(rules, "a/c/top"), 0);
    EXPECT_EQ(Ignored(rules, "a/top"), 1); // up past the nearest file

    // A sibling whose name extends the cached one is not below it.
    Write("a/cc/.qxignore", "four\n");
    EXPECT_EQ(Ignored(rules, "a/c/x"), 0);
    EXPECT_EQ(Ignored(rules, "a/cc/three"), 0);
    EXPECT_EQ(Ignored(rules, "a/cc/four"), 1);
}

TEST_F(IgnoreTree, MapDebuggingMarksFilesAndTraces)
{
    Write(".qxignore", "*.o\n!keep.o\n");
    std::vector<std::string> lines;
    QxDebugConfig capture;
    capture.SetHook([](void* d, StrBuf* l)
                    { static_cast<std::vector<std::string>*>(d)->push_back(l->Text()); },
                    &lines);
    capture.Install();
    MapDebugScope debug(4);
    IgnoreRules rules;
    const std::string file = At(".qxignore");
    const std::string top = dir.Path() + "/";
    EXPECT_EQ(Ignored(rules, "keep.o"), 0);
    EXPECT_EQ(Patterns(*rules.Rules()),
              (std::vector<std::string>{"#FILE - defaults", ".../.qxroot", ".../.qxconfig",
                                        "#FILE " + file, "!" + top + ".../keep.o/...",
                                        "!" + top + "keep.o/...", "!" + top + ".../keep.o",
                                        "!" + top + "keep.o", top + "....o"}));
    std::string all;
    for (const std::string& l : lines)
        all += l;
    std::string expect = "\n\tIgnore list:\n\n";
    for (const std::string& p : Patterns(*rules.Rules()))
        expect += "\t" + p + "\n";
    expect += "\n\n\tfile[" + At("keep.o") + "]\n\tmatch[+" + top + "keep.o]KEEP\n\tignore[" +
              file + "]\n\n";
    EXPECT_EQ(all, expect);

    lines.clear();
    EXPECT_EQ(Ignored(rules, ".qxroot"), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "\n\tfile[" + At(".qxroot") +
                            "]\n\tmatch[-.../.qxroot]REJECT\n\tignore[- defaults]\n\n");
}
