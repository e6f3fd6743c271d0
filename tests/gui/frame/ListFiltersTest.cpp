/*
 * Checks which branches and clients the list filters hide, and which depot paths match a list of
 * specs. The filter tests share a fixture that builds real settings over a throwaway configuration
 * directory. Each one writes filter flags and texts into those settings, then asks a filter object
 * that refers to them. The path test needs no settings, because its function is static and takes
 * all its input as arguments.
 */
#include "CQxBranch.h"
#include "CQxClient.h"
#include "CQxListFilters.h"
#include "CQxSettings.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

namespace
{
struct ListFiltersTest : testing::Test
{
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to
        // a literal.
        char pattern[] = "/tmp/quorl-filters-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // Both variables are set before the settings object exists, so that it cannot pick up the
        // user's or the machine's own configuration.
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
        settings = std::make_unique<CQxSettings>();
        settings->Profile().SetRegistryKey("Tessaryn");
        settings->SetHost(std::wstring(L"buildhost"));
    }
    void TearDown() override
    {
        // The settings go before the directory they were set up over.
        settings.reset();
        std::filesystem::remove_all(home);
    }
    static CQxClient Client(const wchar_t* name, const wchar_t* owner, const wchar_t* host,
                            const wchar_t* desc)
    {
        CQxClient c;
        c.Create(name, owner, host, L"2024/01/01", L"/ws", desc);
        return c;
    }
    // The table rows in Clients depend on these fixed names: user ann, current client ann-main,
    // default client default-ws.
    bool Hidden(const CQxClient& c) const
    {
        return CQxListFilters(*settings).IsClientFilteredOut(c, L"ann", L"ann-main", L"default-ws");
    }

    std::string home;
    std::unique_ptr<CQxSettings> settings;
};
} // namespace

TEST_F(ListFiltersTest, Branches)
{
    CQxBranch mine, theirs;
    mine.m_Owner = L"ann";
    theirs.m_Owner = L"bob";
    // Built once, before any flag is set. The later expectations hold only if the filter reads the
    // settings at each call.
    CQxListFilters filters(*settings);
    EXPECT_FALSE(filters.IsBranchFilteredOut(theirs, L"ann")); // no filter
    settings->SetBranchFilteredFlags(CQxListFilters::kOwnerIsMe);
    EXPECT_FALSE(filters.IsBranchFilteredOut(mine, L"ann"));
    EXPECT_TRUE(filters.IsBranchFilteredOut(theirs, L"ann"));
    EXPECT_TRUE(filters.IsBranchFilteredOut(mine, L"Ann")); // exact on a case-sensitive server
    // The named owner now replaces the user passed in: ann's own branch is hidden although ann is
    // asking, and bob's is shown.
    settings->SetBranchFilteredFlags(CQxListFilters::kOwnerIsNamed);
    settings->SetBranchFilterOwner(L"bob");
    EXPECT_TRUE(filters.IsBranchFilteredOut(mine, L"ann"));
    EXPECT_FALSE(filters.IsBranchFilteredOut(theirs, L"ann"));
}

TEST_F(ListFiltersTest, Clients)
{
    // These texts stay set for every row below, so the flags alone decide which of them count.
    // With flags 0, host "elsewhere" passes although the named host is "farm".
    settings->SetClientFilterOwner(L"bob");
    settings->SetClientFilterHost(L"farm");
    settings->SetClientFilterDesc(L"Build");
    // Flags combine as bits: 0x22 is this computer (0x20) plus the named host (0x02). Under it
    // "farm" is hidden and "buildhost" shown, so the two tests are neither joined by "or" nor by
    // "and": the first one replaces the second.
    const struct
    {
        const char* what;
        int flags;
        CQxClient client;
        bool hidden;
    } cases[] = {
        {"no filter", 0, Client(L"x", L"bob", L"elsewhere", L""), false},
        {"owner me: another's client", 0x10, Client(L"x", L"bob", L"", L""), true},
        {"owner me: the current client owned by someone else", 0x10,
         Client(L"ann-main", L"bob", L"", L""), false},
        {"owner me: the default client", 0x10, Client(L"default-ws", L"bob", L"", L""), false},
        {"the current client compares exactly", 0x10, Client(L"ANN-MAIN", L"bob", L"", L""), true},
        {"named owner", 0x01, Client(L"x", L"bob", L"", L""), false},
        {"named owner: another", 0x01, Client(L"x", L"ann", L"", L""), true},
        {"this computer", 0x20, Client(L"x", L"ann", L"buildhost", L""), false},
        {"this computer: another host", 0x20, Client(L"x", L"ann", L"farm", L""), true},
        {"this computer wins over the named host", 0x22, Client(L"x", L"ann", L"farm", L""), true},
        {"named host not examined with this computer", 0x22,
         Client(L"x", L"ann", L"buildhost", L""), false},
        {"named host", 0x02, Client(L"x", L"ann", L"farm", L""), false},
        {"named host: another", 0x02, Client(L"x", L"ann", L"buildhost", L""), true},
        {"no host passes the host tests", 0x22, Client(L"x", L"ann", L"", L""), false},
        {"no host passes the named host", 0x02, Client(L"x", L"ann", L"", L""), false},
        {"description, any case", 0x04, Client(L"x", L"ann", L"", L"nightly builds"), false},
        {"description missing", 0x04, Client(L"x", L"ann", L"", L"release"), true},
    };
    for (const auto& c : cases)
    {
        // Replaces the previous row's flags. If 0x10 lingered, the "named owner" row would hide
        // bob's client.
        settings->SetClientFilteredFlags(c.flags);
        EXPECT_EQ(Hidden(c.client), c.hidden) << c.what;
    }
    // An empty filter text occurs everywhere.
    settings->SetClientFilterDesc(L"");
    settings->SetClientFilteredFlags(0x04);
    // The last table row hid this same client under "Build", so only the emptied text changes the
    // result.
    EXPECT_FALSE(Hidden(Client(L"x", L"ann", L"", L"release")));
}

TEST(PathMatchesSpecListTest, Cases)
{
    using Specs = std::vector<std::wstring>;
    // One matching spec is enough, and an empty list matches nothing. A revision such as "#12" is
    // ignored, letter case counts, and "/..." needs the slash in the path: "//depot/main/"
    // matches, "//depot/main" and "//depot/mainline/a.txt" do not.
    const struct
    {
        std::wstring path;
        Specs specs;
        bool matches;
    } cases[] = {
        {L"//depot/main/src/a.txt#4", {L"//depot/rel/...", L"//depot/main/..."}, true},
        {L"//depot/mainline/a.txt", {L"//depot/main/..."}, false},
        {L"//depot/main/a.txt", {L"//depot/x/...", L"//depot/main/a.txt"}, true},
        {L"//depot/main/a.txt#12", {L"//depot/main/a.txt"}, true},
        {L"//depot/main/a.txt", {L"//depot/main/a.tx"}, false},
        {L"//depot/Main/a.txt", {L"//depot/main/..."}, false},
        {L"//depot/main/", {L"//depot/main/..."}, true},
        {L"//depot/main", {L"//depot/main/..."}, false},
        {L"//depot/main/a.txt", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQxListFilters::PathMatchesSpecList(c.path, c.specs), c.matches) << c.path.size();
}
