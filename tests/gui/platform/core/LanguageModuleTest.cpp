/*
 * Exercises the search for a language module and the reading of what it holds. The candidate paths
 * are first checked as plain text; then prebuilt files are laid out in a temporary folder and Load
 * is run over them, with IsLoaded and LibraryName telling the outcome. Further tests read strings,
 * info, XRC and bitmaps from a loaded module, and look for a help file through a predicate that
 * stands in for the disk. One test changes the working directory and the environment of the whole
 * process and puts them back before it ends.
 */
#include "LanguageModule.h"
#include "TestModules.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

using guiplatform::LanguageModule;
using testmodules::TempFolder;

TEST(LanguageModule, CandidatesStayInTheProgramFolder)
{
    // Three paths for the language asked for, then the same three for 0x409. The second and third
    // are equal because the program's file name and the application name are both quorl.
    EXPECT_EQ(
        LanguageModule::Candidates("/opt/q/bin/quorl", "quorl", 0x40c),
        (std::vector<std::string>{"/opt/q/bin/../resource/quorl40c.so", "/opt/q/bin/quorl40c.so",
                                  "/opt/q/bin/quorl40c.so", "/opt/q/bin/../resource/quorl409.so",
                                  "/opt/q/bin/quorl409.so", "/opt/q/bin/quorl409.so"}));
    // The extension goes from the program path; the application name is
    // used as given.
    EXPECT_EQ(LanguageModule::Candidates("/x/quorl.bin", "quorl", 0x409),
              (std::vector<std::string>{"/x/../resource/quorl409.so", "/x/quorl409.so",
                                        "/x/quorl409.so"}));
    // Language 0 gives no candidates at all, not even the English ones.
    EXPECT_TRUE(LanguageModule::Candidates("/x/quorl", "quorl", 0).empty());
}

TEST(LanguageModule, LoadsTheFirstCandidateThatIsAModule)
{
    struct Row
    {
        const char* name;
        unsigned language;
        std::vector<std::pair<bool, const char*>> files; // good module?, where
        const char* expect;                              // loaded, or last tried with a '!' first
    };
    const Row rows[] = {
        {"own language in the resource folder first",
         0x407,
         {{true, "resource/quorl407.so"}, {true, "bin/quorl407.so"}, {true, "bin/quorl409.so"}},
         "bin/../resource/quorl407.so"},
        {"English when the language has none",
         0x407,
         {{true, "bin/quorl409.so"}},
         "bin/quorl409.so"},
        {"a file without the interface is passed over",
         0x40c,
         {{false, "bin/quorl40c.so"}, {true, "resource/quorl409.so"}},
         "bin/../resource/quorl409.so"},
        {"nothing anywhere names the last tried", 0x409, {}, "!bin/quorl409.so"},
        {"only a foreign file names the last tried",
         0x40c,
         {{false, "bin/quorl409.so"}},
         "!bin/quorl409.so"},
        {"language 0 tries nothing", 0, {{true, "bin/quorl0.so"}}, "!"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A fresh folder for each row, so that a file placed for one row cannot satisfy the next.
        TempFolder t;
        // The path bin/../resource resolves only if bin exists, so the rows that expect a module
        // from there also place a file in bin.
        for (auto& [good, where] : row.files)
            t.Place(good ? testmodules::Good() : testmodules::NotAModule(), where);
        LanguageModule m;
        bool loaded = m.Load(t.root + "/bin/quorl", "quorl", row.language);
        std::string expect = row.expect;
        bool expectLoaded = expect[0] != '!';
        // The mark is not part of the path. A bare "!" leaves nothing, and then LibraryName must
        // be empty too, without the folder in front.
        if (!expectLoaded) expect.erase(0, 1);
        EXPECT_EQ(loaded, expectLoaded);
        EXPECT_EQ(m.IsLoaded(), expectLoaded);
        EXPECT_EQ(m.LibraryName(), expect.empty() ? "" : t.root + "/" + expect);
    }
}

TEST(LanguageModule, FailureMessageNamesTheLastTried)
{
    TempFolder t;
    LanguageModule m;
    EXPECT_FALSE(m.Load(t.root + "/bin/quorl", "quorl", 0x409));
    EXPECT_EQ(LanguageModule::FailureText(m.LibraryName()),
              "Unable to load resource DLL: " + t.root + "/bin/quorl409.so");
    EXPECT_EQ(LanguageModule::FailureText(""), "Unable to load resource DLL: ");
}

TEST(LanguageModule, NeverTheCurrentFolderOrTheSearchPath)
{
    TempFolder t;
    // Good modules lie in the current folder under the very names the loader builds, so a fallback
    // to that folder would load one and fail the test.
    t.Place(testmodules::Good(), "cwd/quorl409.so");
    t.Place(testmodules::Good(), "cwd/resource/quorl409.so");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir((t.root + "/cwd").c_str()), 0);
    std::string saved = getenv("LD_LIBRARY_PATH") ? getenv("LD_LIBRARY_PATH") : "";
    setenv("LD_LIBRARY_PATH", (t.root + "/cwd").c_str(), 1);
    LanguageModule m;
    // A program named without a folder, and one in an empty folder.
    EXPECT_FALSE(m.Load("quorl", "quorl", 0x409));
    // LoadFile refuses a bare file name as well, although a module of that name is in the current
    // folder.
    EXPECT_FALSE(m.LoadFile("quorl409.so"));
    EXPECT_FALSE(m.Load(t.root + "/bin/quorl", "quorl", 0x409));
    setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
    // The working directory belongs to the process, and the temporary folder is removed when t
    // goes; without this, later tests would run in a deleted folder.
    ASSERT_EQ(chdir(old), 0);
}

TEST(LanguageModule, ReadsStringsInfoAndImages)
{
    LanguageModule m;
    ASSERT_TRUE(m.LoadFile(testmodules::Good()));
    // Ids 3 and 1735 are in the test module's table. Of the absent ones, 4 falls between two
    // entries, 0 before the first and 99999 after the last.
    EXPECT_STREQ(m.String(3), "three");
    EXPECT_STREQ(m.String(1735), "tst: %1 and %2");
    EXPECT_EQ(m.String(4), nullptr);
    EXPECT_EQ(m.String(0), nullptr);
    EXPECT_EQ(m.String(99999), nullptr);
    EXPECT_EQ(m.Info(QUORL_RES_VERSION), "9.9 TEST 1.0");
    EXPECT_NE(m.Xrc().find("dlg280"), std::string_view::npos);
    EXPECT_EQ(m.Bitmap(402).size(), 4u);
    EXPECT_TRUE(m.Bitmap(403).empty());
    m.Unload();
    // After Unload the readers answer as if nothing had been loaded: null for a string, empty for
    // an info text.
    EXPECT_EQ(m.String(3), nullptr);
    EXPECT_EQ(m.Info(QUORL_RES_VERSION), "");
}

TEST(LanguageModule, HelpFileCandidates)
{
    std::set<std::string> present;
    // Looks at present by reference, so each assignment below changes which files seem to exist;
    // none of these paths has to be on the disk.
    auto exists = [&](const std::string& p) { return present.count(p) != 0; };
    const std::string given = "/p/quorl.html";
    EXPECT_EQ(LanguageModule::HelpPath("/p/quorl", "quorl", 0x409, given, exists), given);
    present = {"/p/quorl407.html"};
    EXPECT_EQ(LanguageModule::HelpPath("/p/quorl", "quorl", 0x407, given, exists),
              "/p/quorl407.html");
    // The capital Q tells the application name from the program's file name, so this match can
    // only come from the application name.
    present = {"/p/Quorl407.html"};
    EXPECT_EQ(LanguageModule::HelpPath("/p/quorl", "Quorl", 0x407, given, exists),
              "/p/Quorl407.html");
    present = {"/p/Quorl.html"};
    EXPECT_EQ(LanguageModule::HelpPath("/p/quorl", "Quorl", 0x409, given, exists), "/p/Quorl.html");
}
