/*
 * Checks what loading the settings does to values in memory and in the registry. A test stores
 * texts, calls Start(), and compares both the member and the stored text, since a load may also
 * write back a default or a corrected value. Most tests run several starts on one registry, so
 * what an earlier start stored is input to the next. Setters are tried only where they follow a
 * rule of their own.
 */
#include <gtest/gtest.h>

#include "SettingsFixture.h"

namespace
{
// Returns the whole text with its line ends. A file that cannot be opened gives an empty string,
// so the comparison with the dump fails.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Does not call Start() by itself: a test has to store its values first, and the first start must
// meet an empty registry.
class SettingsLoad : public SettingsFixture
{
};

// An empty registry: every single value is written with its default, in
// load order; a second start finds them all and changes nothing (the two
// values whose default is -1 keep it).
TEST_F(SettingsLoad, FirstStartWritesEveryDefaultAndSecondStartKeepsThem)
{
    Start();
    EXPECT_EQ(settings->m_bFirstRun.load(), 1);
    EXPECT_EQ(settings->m_bHostFilterPending.load(), 1);
    // The dump is compared as one text, so a missing, additional or changed value fails.
    EXPECT_EQ(DumpProgramKey(), ReadFile(QUORL_TEST_DATA "/first_start.txt"));

    std::string label;
    // The sound events lie outside the program key and so do not appear in the dump. The empty
    // name addresses the key's default value.
    EXPECT_EQ(Registry().GetString("AppEvents\\EventLabels\\TessarynCompleted", "", label), 0);
    EXPECT_EQ(label, "Tessaryn: Task Completed");
    EXPECT_TRUE(Registry().KeyExists("AppEvents\\Schemes\\Apps\\.Default\\TessarynError"));
    EXPECT_EQ(host.crashReports, 0);

    Start();
    EXPECT_EQ(settings->m_bFirstRun.load(), 0);
    // Stored empty is not stored: the first host reported still fills it.
    EXPECT_EQ(settings->m_bHostFilterPending.load(), 1);
    EXPECT_EQ(settings->m_SyncDlgFlag.load(), -1);
    EXPECT_EQ(settings->m_AddFilterExclude.load(), -1);
    // The same text as after the first start, so the second one neither added nor altered a value.
    EXPECT_EQ(DumpProgramKey(), ReadFile(QUORL_TEST_DATA "/first_start.txt"));
}

// The integer read rule, for a value of the common range and for one
// whose default -1 lies in its own range.
TEST_F(SettingsLoad, IntegerReadRule)
{
    struct Case
    {
        const char* stored; // nullptr: absent
        // The default is 4, but a number below 0 or above 9999999 becomes 100, not 4. A number too
        // long for an int is treated as too large and does not wrap around.
        int tabWidth;
        // The text is replaced only when the value was out of range, empty or absent. "abc" reads
        // as 0 and " 42" as 42, and both texts stay as they were.
        const char* tabWidthAfter;
        // Here -1 is a valid value, and it also takes the place of 100: "-2" and "10000000" both
        // give -1.
        int syncDlgFlag;
        const char* syncDlgFlagAfter;
    } cases[] = {
        {"-1", 100, "100", -1, "-1"},
        {"10000000", 100, "100", -1, "-1"},
        {"9999999", 9999999, "9999999", 9999999, "9999999"},
        {"abc", 0, "abc", 0, "abc"},
        {" 42", 42, " 42", 42, " 42"},
        {"", 4, "4", -1, "-1"},
        {nullptr, 4, "4", -1, "-1"},
        {"-2", 100, "100", -1, "-1"},
        {"99999999999999999999", 100, "100", -1, "-1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored ? std::string("stored \"") + c.stored + "\"" : "absent");
        // Without this the absent row would find the value that the row before it left behind.
        Registry().DeleteKey(kProgramKey);
        if (c.stored)
        {
            Store("Options", "TabWidth", c.stored);
            Store("Options", "SyncDlgFlag", c.stored);
        }
        Start();
        EXPECT_EQ(settings->m_TabWidth.load(), c.tabWidth);
        EXPECT_EQ(Stored("Options", "TabWidth"), c.tabWidthAfter);
        EXPECT_EQ(settings->m_SyncDlgFlag.load(), c.syncDlgFlag);
        EXPECT_EQ(Stored("Options", "SyncDlgFlag"), c.syncDlgFlagAfter);
        // Its default is the "TabWidth" just read.
        EXPECT_EQ(settings->m_MrgTabWidth.load(), c.tabWidth);
    }
}

// A text setting takes its variable only while the registry has no text,
// and stores it; a variable too long is not taken.
TEST_F(SettingsLoad, EnvironmentFallbacks)
{
    setenv("EDITOR", "vim", 1);
    setenv("DIFF", "meld", 1);
    // 255 characters are one too many; the 254 further down are accepted.
    setenv("MERGEOPTARGS", std::string(255, 'x').c_str(), 1);
    // A stored text wins over DIFF. "MergeApp" is stored empty, which leaves the way open for
    // MERGE.
    Store("Options", "DiffApp", "kdiff3");
    Store("Options", "MergeApp", "");
    setenv("MERGE", "kdiff3 --merge", 1);
    Start();
    EXPECT_EQ(settings->m_EditApp.Get(), L"vim");
    EXPECT_EQ(Stored("Options", "EditApp"), "vim");
    EXPECT_EQ(settings->m_DiffApp.Get(), L"kdiff3");
    EXPECT_EQ(settings->m_MergeApp.Get(), L"kdiff3 --merge");
    // The variable was too long, so the built-in default is used.
    EXPECT_EQ(settings->m_MergeOptArgs.Get(), L"%1 %2 %3 %4");
    EXPECT_EQ(settings->m_bFirstRun.load(), 0);

    // Once stored, the variable no longer counts.
    setenv("EDITOR", "emacs", 1);
    setenv("MERGEOPTARGS", std::string(254, 'y').c_str(), 1);
    // The first start stored the default arguments, and they would win over the variable. Emptying
    // the value lets the variable count again.
    Store("Options", "MergeOptArgs", "");
    Start();
    EXPECT_EQ(settings->m_EditApp.Get(), L"vim");
    EXPECT_EQ(settings->m_MergeOptArgs.Get(), std::wstring(254, L'y'));

    // Stored empty counts as absent; an empty variable as unset.
    Store("Options", "EditApp", "");
    setenv("EDITOR", "", 1);
    Start();
    // With the registry and the variable both empty, only the built-in default is left.
    EXPECT_EQ(settings->m_EditApp.Get(), L"notepad");
    EXPECT_EQ(Stored("Options", "EditApp"), "notepad");
}

// Values whose load does more than the rule.
TEST_F(SettingsLoad, SpecialValues)
{
    Store("Options", "ResolveWhtSp", "1"); // "MrgWhtSpFlag" absent
    // The trailing blanks and the slash before them are cut off at load, and the shortened path is
    // written back.
    Store("Options", "TempFiles", "/var/tmp/quorl/  ");
    Store("Options", "ShowClientPath4Chgs", "1");
    // The value is an owner's name instead of a number, and it turns the flag on.
    Store("Options", "LabelFilterByOwner", "bob");
    Store("Options", "AllowExceptionReporting", "2");
    Store("Settings", "MaxStatusLines", "500");
    Store("Settings", "ClientFilterHost", "box");
    Start();
    EXPECT_EQ(settings->m_MrgWhtSpFlag.load(), 0);
    EXPECT_EQ(Stored("Options", "MrgWhtSpFlag"), "0");
    EXPECT_EQ(settings->m_ResolveWhtSp.load(), 1);
    EXPECT_EQ(Stored("Options", "ResolveWhtSp"), "1");
    EXPECT_EQ(settings->m_TempFiles.Get(), L"/var/tmp/quorl");
    EXPECT_EQ(Stored("Options", "TempFiles"), "/var/tmp/quorl");
    // The stored 1 is not kept: the load sets it to 0 in memory and in the registry.
    EXPECT_EQ(settings->m_ShowClientPath4Chgs.load(), 0);
    EXPECT_EQ(Stored("Options", "ShowClientPath4Chgs"), "0");
    EXPECT_EQ(settings->m_LabelFilterByOwnerFlag.load(), 1);
    EXPECT_EQ(host.crashReports, 0);
    EXPECT_EQ(settings->m_MaxStatusLines.load(), 500);
    // A host filter that is stored with a text needs no filling by the first reported host.
    EXPECT_EQ(settings->m_bHostFilterPending.load(), 0);
    EXPECT_EQ(settings->m_DialogFontFace.Get(), L"Sans");
    EXPECT_EQ(settings->m_DialogFontSize.load(), 9);
    EXPECT_EQ(settings->m_Use24hourClock.load(), 1);

    // The setter raises 500 to 1000, whereas the load above accepted 500 as it was.
    EXPECT_TRUE(settings->SetMaxStatusLines(500));
    EXPECT_EQ(settings->m_MaxStatusLines.load(), 1000);
    EXPECT_EQ(Stored("Settings", "MaxStatusLines"), "1000");
    settings->SetAltExplorer(L"/usr/bin/");
    EXPECT_EQ(Stored("Options", "AltExplorer"), "/usr/bin");
    // The root is kept whole, because cutting its slash would leave no path.
    settings->SetTempFiles(L"/");
    EXPECT_EQ(settings->m_TempFiles.Get(), L"/");
    settings->SetAllowExceptionReporting(1);
    EXPECT_EQ(host.crashReports, 1);
    EXPECT_TRUE(settings->SetFetchCompleteHist(1));
    EXPECT_EQ(Stored("Options", "FetchCompleteHist"), "1");

    Store("Options", "AllowExceptionReporting", "1");
    Start();
    EXPECT_EQ(host.crashReports, 1);
}

TEST_F(SettingsLoad, WindowPosition)
{
    struct Case
    {
        const char* stored;
        // The store holds left, top, width and height, the rectangle left, top, right and bottom:
        // 10,20,300,200 gives right 10 + 300 = 310 and bottom 20 + 200 = 220. A negative corner
        // becomes 0 before the size is added, so -5 with width 100 gives 100, not 95. Missing
        // numbers count as 0, and a sum beyond the int range stops at 2147483647.
        CQxSettings::Rect rect;
        // Only the empty text is replaced by the default. Corrections to the rectangle are not
        // written back.
        const char* after;
    } cases[] = {
        {"10,20,300,200", {10, 20, 310, 220}, "10,20,300,200"},
        {"-5,-5,100,100", {0, 0, 100, 100}, "-5,-5,100,100"},
        {"10,20", {10, 20, 10, 20}, "10,20"},
        {"", {0, 0, 0, 0}, "0,0,0,0"},
        {"2147483647,0,2147483647,1", {2147483647, 0, 2147483647, 1}, "2147483647,0,2147483647,1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        Store("Layout", "WindowPosition", c.stored);
        Start();
        EXPECT_EQ(settings->GetWindowPosition(), c.rect);
        EXPECT_EQ(Stored("Layout", "WindowPosition"), c.after);
    }
    // The way back subtracts: 105 - 5 = 100 wide and 56 - 6 = 50 high.
    EXPECT_TRUE(settings->SetWindowPosition({5, 6, 105, 56}));
    EXPECT_EQ(Stored("Layout", "WindowPosition"), "5,6,100,50");

    std::wstring list = L"10,20,30";
    // Each call takes the first number and its comma off the string. An empty string gives 0,
    // which is why short positions load without an error.
    EXPECT_EQ(PopCommaInt(list), 10);
    EXPECT_EQ(PopCommaInt(list), 20);
    EXPECT_EQ(PopCommaInt(list), 30);
    EXPECT_EQ(list, L"");
    EXPECT_EQ(PopCommaInt(list), 0);
}

TEST_F(SettingsLoad, FileAssociations)
{
    Store("DiffAssocs", "TXT", "meld");
    Store("DiffAssocs", "cpp", "kdiff3");
    Store("DiffAssocs", "empty", "");
    Start();
    // Extensions are compared without regard to case, so "txt" finds the value stored as "TXT".
    EXPECT_EQ(settings->GetDiffAssociation(L"txt"), L"meld");
    // The whole extension has to match; "c" does not find "cpp".
    EXPECT_EQ(settings->GetDiffAssociation(L"c"), L"");
    EXPECT_EQ(settings->FindDiffAssociation(L"cpp"), 0); // the last loaded comes first
    EXPECT_EQ(Stored("DiffAssocs", "empty"), "");

    EXPECT_TRUE(settings->SetDiffAssociation(L"c", L"diffuse"));
    EXPECT_EQ(settings->GetDiffAssociation(L"C"), L"diffuse");
    EXPECT_TRUE(settings->RemoveDiffAssociation(L"txt"));
    // The value is deleted under the spelling it was stored with, although the call used another
    // one.
    EXPECT_EQ(Stored("DiffAssocs", "TXT"), "<absent>");
    EXPECT_FALSE(settings->RemoveDiffAssociation(L"txt"));
    EXPECT_EQ(settings->GetDiffAssociation(L"txt"), L"");
}
} // namespace

// A dialog font stored as "" or 0 (a start whose module had no defaults)
// is repaired to the module's defaults; a chosen one is kept.
TEST_F(SettingsLoad, EmptyDialogFontIsRepairedToTheModulesDefault)
{
    struct Case
    {
        // Each is repaired on its own: "Serif" with size 0 keeps its face and gets size 9, and an
        // empty face with size 12 keeps the 12.
        const char *face, *size;
        const wchar_t* faceAfter;
        int sizeAfter;
    } cases[] = {
        {"", "0", L"Sans", 9},
        {"Serif", "0", L"Serif", 9},
        {"", "12", L"Sans", 12},
        {"Serif", "12", L"Serif", 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.face) + "/" + c.size);
        // Each row starts from an empty program key, so a repaired font of the row before cannot
        // hide a failure.
        Registry().DeleteKey(kProgramKey);
        Store("Options", "DialogFontFace", c.face);
        Store("Options", "DialogFontSize", c.size);
        Start();
        EXPECT_EQ(settings->m_DialogFontFace.Get(), c.faceAfter);
        EXPECT_EQ(settings->m_DialogFontSize.load(), c.sizeAfter);
        // Copies the wide characters one by one into a narrow string, which is enough for the
        // ASCII names used here.
        EXPECT_EQ(Stored("Options", "DialogFontFace"),
                  std::string(c.faceAfter, c.faceAfter + wcslen(c.faceAfter)));
        EXPECT_EQ(Stored("Options", "DialogFontSize"), std::to_string(c.sizeAfter));
    }
}
