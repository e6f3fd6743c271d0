// The recent lists and the tool, bookmark and favorite slots of the
// settings store, in memory and in the registry.
#include <gtest/gtest.h>

#include "SettingsFixture.h"

namespace
{
// Starts once on the untouched registry. Tests that fill a list with StoreList call Start() again,
// because lists are read into memory only then.
class SettingsLists : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        Start();
    }
    // The list's slots in memory, as "a,b,,c".
    template <class Get> std::string Memory(Get get, int slots)
    {
        // Slots are separated by commas, and an empty slot leaves nothing between them. The result
        // has slots - 1 commas, so a gap stays visible.
        std::string out;
        for (int i = 0; i < slots; ++i)
            out += (i ? "," : "") + Utf8FromWide(get(i));
        return out;
    }
    // The stored values of a list, as Memory; "<absent>" for a missing one.
    std::string StoredList(const std::string& key, const std::string& prefix, int slots)
    {
        std::string out;
        for (int i = 0; i < slots; ++i)
            out += (i ? "," : "") + Stored(key, prefix + std::to_string(i));
        return out;
    }
    // The list has 16 slots, and the lambda picks one by index.
    std::string JobFilters()
    {
        return Memory([&](int i) { return settings->GetRecentFilter(i); }, 16);
    }
    std::string StoredJobFilters() { return StoredList("Recent Filter List", "Filter", 16); }
    std::string Pcus()
    {
        return Memory([&](int i) { return settings->GetRecentPcu(i); }, 10);
    }
    // Writes the values from index 0 up. Higher slots left from before are not removed, and memory
    // does not change until the next Start().
    void StoreList(const std::string& key, const std::string& prefix,
                   const std::vector<std::string>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            Store(key, prefix + std::to_string(i), values[i]);
    }
    // Stands for n empty slots after the last entry. Six entries and Empties(10) describe a list
    // of 16 slots: 5 + 10 = 15 commas.
    static std::string Empties(int n) { return std::string(size_t(n), ','); }
};
} // namespace

TEST_F(SettingsLists, AddMovesAnEntryToTheHeadAndDropsTheOldest)
{
    StoreList("Recent Filter List", "Filter", {"a", "b", "c", "d", "e", "f"});
    Start();
    // d leaves slot 3 for slot 0, and a, b and c each move down one. e and f, behind the old place
    // of d, stay where they are.
    settings->AddRecentFilter(L"d");
    EXPECT_EQ(JobFilters(), "d,a,b,c,e,f" + Empties(10));
    // The add writes all 16 slots, the unused ones as empty text; a slot left out would show as
    // "<absent>".
    EXPECT_EQ(StoredJobFilters(), "d,a,b,c,e,f" + Empties(10));

    // Sixteen different entries fill the list completely, so x0, added first, ends in slot 15.
    for (int i = 0; i < 16; ++i)
        settings->AddRecentFilter(L"x" + std::to_wstring(i));
    EXPECT_EQ(settings->GetRecentFilter(0), L"x15");
    EXPECT_EQ(settings->GetRecentFilter(15), L"x0"); // d and the rest fell off
    // An empty text is not added, so the head stays x15.
    settings->AddRecentFilter(L"");
    EXPECT_EQ(settings->GetRecentFilter(0), L"x15");
    EXPECT_EQ(settings->GetRecentFilter(16), L""); // outside the list
}

// Compares the two list kinds on the same input: "abc " added to a list that holds "abc".
TEST_F(SettingsLists, TrailingBlanksOfGeneralAndChangelistFilterLists)
{
    StoreList("Recent Find String List", "FindStr", {"abc"});
    StoreList("Recent Chg Filter List", "Filter", {"abc"});
    Start();
    // The general list compares with the blank included, so this is a new entry and the old "abc"
    // moves to slot 1.
    settings->AddRecentFindStr(L"abc ");
    EXPECT_EQ(settings->GetRecentFindStr(0), L"abc ");
    EXPECT_EQ(settings->GetRecentFindStr(1), L"abc");
    // The changelist filter list drops the blank before comparing. The text then equals slot 0,
    // and the list keeps one entry.
    settings->AddRecentChgFilter(L"abc ");
    EXPECT_EQ(settings->GetRecentChgFilter(0), L"abc");
    EXPECT_EQ(settings->GetRecentChgFilter(1), L"");
    EXPECT_EQ(Stored("Recent Chg Filter List", "Filter0"), "abc");
    EXPECT_EQ(Stored("Recent Chg Filter List", "Filter1"), "");
    // A stored slot loses its trailing blanks when the list changes.
    settings->AddRecentFindStr(L"z");
    EXPECT_EQ(settings->GetRecentFindStr(1), L"abc");
    EXPECT_EQ(Stored("Recent Find String List", "FindStr1"), "abc");
}

TEST_F(SettingsLists, CharacterSetsOfAFirstStartAreWrittenOnlyByTheFirstAdd)
{
    // Twelve names, used while the registry has no list. With Empties(4) they make up the 16
    // slots.
    const std::string known = "shiftjis,winansi,eucjp,iso8859-1,utf8,iso8859-15,macosroman,"
                              "iso8859-5,cp1251,koi8-r,utf16le-bom,utf8-bom";
    auto charsets = [&]
    { return Memory([&](int i) { return settings->GetRecentCharset(i); }, 16); };
    EXPECT_EQ(charsets(), known + Empties(4));
    // The names are in memory only. Writing them at start would store a list nobody has chosen.
    EXPECT_EQ(Stored("Recent Charset List", "Charset0"), "<absent>");

    settings->AddRecentCharset(L"utf8@x"); // holds "@": nothing changes
    // The whole call is dropped, including its valid character set, as the unchanged list below
    // shows.
    settings->AddRecentPort(L"", L"utf8"); // empty port: the same
    settings->AddRecentPort(L"p@q", L"utf8");
    EXPECT_EQ(charsets(), known + Empties(4));
    EXPECT_EQ(Stored("Recent Charset List", "Charset0"), "<absent>");
    EXPECT_EQ(Stored("Recent Port List", "Port0"), "<absent>");

    // utf8 moves from slot 4 to the head and the four names before it move down. This first
    // accepted add stores the complete list, not just the new head.
    settings->AddRecentCharset(L"utf8");
    EXPECT_EQ(charsets(), "utf8,shiftjis,winansi,eucjp,iso8859-1,iso8859-15,macosroman,"
                          "iso8859-5,cp1251,koi8-r,utf16le-bom,utf8-bom" +
                              Empties(4));
    EXPECT_EQ(StoredList("Recent Charset List", "Charset", 16), charsets());
    // Proves that the stored order is read back instead of the built-in one.
    Start();
    // The comma is part of the comparison, so that "utf8-bom" at the head would not pass.
    EXPECT_EQ(charsets().substr(0, 5), "utf8,");
}

TEST_F(SettingsLists, RemovalLeavesAGapInMemoryAndClosesItInTheStore)
{
    StoreList("Recent Filter List", "Filter", {"a", "b", "c"});
    StoreList("Recent Viewer List", "File", {"/usr/bin/meld", "gvim", "/opt/x/kdiff3"});
    StoreList("Recent Port-Client-User List", "Pcu",
              {"p c u@//depot/x", "q c u", "p c u", "r c u "});
    Start();
    // In memory slot 1 becomes empty and c keeps index 2. The store gets the entries packed
    // together, so the next start loads c at index 1.
    settings->RemoveRecentFilter(L"b");
    EXPECT_EQ(JobFilters(), "a,,c" + Empties(13));
    EXPECT_EQ(StoredJobFilters(), "a,c" + Empties(14));
    Start();
    EXPECT_EQ(JobFilters(), "a,c" + Empties(14));

    // The name is the part after the last slash. A viewer without a slash is returned whole, and
    // an empty slot gives an empty name.
    EXPECT_EQ(settings->GetRecentViewerName(0), L"meld");
    EXPECT_EQ(settings->GetRecentViewerName(1), L"gvim");
    EXPECT_EQ(settings->GetRecentViewerName(4), L"");
    settings->RemoveRecentViewer(L"gvim");
    EXPECT_EQ(Memory([&](int i) { return settings->GetRecentViewer(i); }, 5),
              "/usr/bin/meld,,/opt/x/kdiff3,,");
    EXPECT_EQ(StoredList("Recent Viewer List", "File", 5), "/usr/bin/meld,/opt/x/kdiff3,,,");

    // A connection goes by its connection part, with or without a path.
    // A stored blank after a connection without a path stays part of it.
    settings->RemoveRecentPcu(L"p c u");
    // Matches nothing, because slot 3 holds "r c u " with its blank.
    settings->RemoveRecentPcu(L"r c u");
    EXPECT_EQ(Pcus(), ",q c u,,r c u " + Empties(6));
    EXPECT_EQ(StoredList("Recent Port-Client-User List", "Pcu", 10), "q c u,r c u " + Empties(8));
}

TEST_F(SettingsLists, ConnectionsBringBackTheirExpandPath)
{
    struct Row
    {
        const char* what;
        // The recent connections before the call, written from slot 0 up.
        std::vector<std::string> recent;
        std::string favorite; // slot 3
        const wchar_t* added;
        // The ten recent slots expected after the add. In the second row the path comes from the
        // favorite, so it becomes the expand path but is not added to the list entry.
        std::string list;
        // The path expected in memory and in the store. A favorite's path ends at "#", so
        // "//depot/x#Main" gives "//depot/x". When both a recent entry and a favorite have one,
        // the recent entry's is used.
        const wchar_t* expandPath;
    } rows[] = {
        {"recent with a path",
         {"q c u", "p c u@//depot/main"},
         "",
         L"p c u",
         "p c u@//depot/main,q c u" + Empties(8),
         L"//depot/main"},
        {"favorite with a path",
         {"p c u"},
         "p c u@//depot/x#Main",
         L"p c u",
         "p c u" + Empties(9),
         L"//depot/x"},
        {"the recent path wins",
         {"p c u@//depot/r"},
         "p c u@//depot/f",
         L"p c u ",
         "p c u@//depot/r" + Empties(9),
         L"//depot/r"},
        {"favorite of another connection",
         {"q c u"},
         "q c u@//depot/q",
         L"p c u",
         "p c u,q c u" + Empties(8),
         L""},
        {"favorite without a path", {}, "p c u", L"p c u", "p c u" + Empties(9), L""},
        {"a text with @ changes no list",
         {"q c u"},
         "",
         L"p c u@//depot/y",
         "q c u" + Empties(9),
         L""},
        {"quoted port",
         {"\"my host:1\" c u@//depot/z"},
         "",
         L"\"my host:1\" c u",
         "\"my host:1\" c u@//depot/z" + Empties(9),
         L"//depot/z"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        // Both keys are removed because StoreList and the condition below would leave longer lists
        // or the favorite of the previous row in place.
        Registry().DeleteKey(std::string(kProgramKey) + "\\Recent Port-Client-User List");
        Registry().DeleteKey(std::string(kProgramKey) + "\\Favorites");
        StoreList("Recent Port-Client-User List", "Pcu", r.recent);
        if (!r.favorite.empty()) Store("Favorites", "MenuName3", r.favorite);
        // A path left from another connection. Rows that expect an empty path thereby prove it is
        // really cleared, even where the added text is refused for its "@".
        Store("Options", "ExpandPath", "//depot/stale");
        Start();
        settings->AddRecentPcu(r.added);
        EXPECT_EQ(Pcus(), r.list);
        EXPECT_EQ(settings->m_ExpandPath.Get(), r.expandPath);
        EXPECT_EQ(Stored("Options", "ExpandPath"), Utf8FromWide(r.expandPath));
    }
}

TEST_F(SettingsLists, SaveConnectionExpandPath)
{
    // The path is saved for the connection in slot 0, and that slot is still empty.
    EXPECT_FALSE(settings->SaveConnectionExpandPath(L"//depot/a")); // no recent connection

    // Slot 0 makes "p c u" the current connection. Favorites 2 and 5 both belong to it, favorite 0
    // to another one.
    StoreList("Recent Port-Client-User List", "Pcu", {"p c u@//depot/main", "q c u"});
    Store("Favorites", "MenuName0", "q c u@//depot/q");
    Store("Favorites", "MenuName2", "p c u@//depot/old#Main line");
    Store("Favorites", "MenuName5", "p c u@//depot/second");
    Start();

    // An empty path keeps recent connection 0 and clears the favorite's.
    EXPECT_TRUE(settings->SaveConnectionExpandPath(L""));
    EXPECT_EQ(settings->GetRecentPcu(0), L"p c u@//depot/main");
    EXPECT_EQ(settings->GetFavoriteMenuName(2), L"p c u#Main line");
    EXPECT_EQ(Stored("Favorites", "MenuName2"), "p c u#Main line");
    EXPECT_EQ(Stored("Favorites", "MenuName5"), "p c u@//depot/second"); // only the first
    EXPECT_EQ(Stored("Favorites", "MenuName0"), "q c u@//depot/q");

    // Favorite 2 has no path by now and is still matched by its connection part. The new path goes
    // in between that part and "#Main line".
    EXPECT_TRUE(settings->SaveConnectionExpandPath(L"//depot/new"));
    EXPECT_EQ(Stored("Recent Port-Client-User List", "Pcu0"), "p c u@//depot/new");
    EXPECT_EQ(Stored("Favorites", "MenuName2"), "p c u@//depot/new#Main line");
    // A restart shows that the change reached the store and that recent slot 1 was left alone.
    Start();
    EXPECT_EQ(settings->GetRecentPcu(0), L"p c u@//depot/new");
    EXPECT_EQ(settings->GetRecentPcu(1), L"q c u");
}

TEST_F(SettingsLists, SlotsStoreNothingWithoutAMenuName)
{
    // The name comes first, because the other setters of a slot write to the registry only if it
    // has one.
    EXPECT_TRUE(settings->SetToolMenuName(5, L"Build"));
    EXPECT_TRUE(settings->SetToolCommand(5, L"make"));
    EXPECT_TRUE(settings->SetToolIsConsole(5, 0));
    EXPECT_EQ(Stored("Tools", "MenuName5"), "Build");
    EXPECT_EQ(Stored("Tools", "Command5"), "make");
    EXPECT_EQ(Stored("Tools", "IsConsole5"), "0"); // a named slot writes its 0 flags

    // Clearing the name deletes the name alone. Each other value is deleted when its own setter is
    // called next.
    EXPECT_TRUE(settings->SetToolMenuName(5, L""));
    EXPECT_EQ(Stored("Tools", "MenuName5"), "<absent>");
    EXPECT_EQ(Stored("Tools", "Command5"), "make"); // until it is set in turn
    // The command is unchanged in memory, yet the call must still reach the registry to delete the
    // stored value. A shortcut for equal values would leave it behind.
    EXPECT_TRUE(settings->SetToolCommand(5, L"make"));
    EXPECT_TRUE(settings->SetToolIsConsole(5, 1));
    EXPECT_EQ(Stored("Tools", "Command5"), "<absent>");
    EXPECT_EQ(Stored("Tools", "IsConsole5"), "<absent>");
    EXPECT_EQ(settings->GetToolCommand(5), L"make"); // memory keeps it
    EXPECT_EQ(settings->GetToolIsConsole(5), 1);

    // 127 is the last bookmark slot, as the refused 128 below shows.
    EXPECT_TRUE(settings->SetBookmarkMenuName(127, L"//depot/main/..."));
    EXPECT_TRUE(settings->SetBookmarkIsSubMenu(127, 1));
    // Returns true although nothing is written: a slot without a name is no error.
    EXPECT_TRUE(settings->SetFavoriteIsSubMenu(63, 1)); // unnamed: deleted, not written
    EXPECT_EQ(Stored("Bookmarks", "MenuName127"), "//depot/main/...");
    EXPECT_EQ(Stored("Bookmarks", "IsSubMenu127"), "1");
    EXPECT_EQ(Stored("Favorites", "IsSubMenu63"), "<absent>");
    EXPECT_FALSE(settings->SetBookmarkMenuName(128, L"x")); // outside the slots
    EXPECT_EQ(settings->GetBookmarkMenuName(128), L"");
}

// Flags outside 0 to 9999999 become 100 in memory, so both "-1" and "10000000" read as 100, while
// 1 and 2 are kept.
TEST_F(SettingsLists, SlotsLoadWithTheIntegerRuleAndAreNotWrittenBack)
{
    Store("Tools", "MenuName3", "Diff");
    Store("Tools", "Command3", "meld");
    Store("Tools", "Arguments3", "%f");
    Store("Tools", "InitialDirectory3", "/tmp");
    Store("Tools", "PromptText3", "Which?");
    Store("Tools", "IsConsole3", "-1");
    Store("Tools", "IsPrompt3", "1");
    Store("Tools", "IsRefresh3", "10000000");
    Store("Tools", "OnContext3", "2");
    // This bookmark has no name, but its flag is loaded all the same.
    Store("Bookmarks", "IsSubMenu0", "-1");
    Store("Favorites", "MenuName63", "p c u#Fav");
    Start();
    EXPECT_EQ(settings->GetToolMenuName(3), L"Diff");
    EXPECT_EQ(settings->GetToolCommand(3), L"meld");
    EXPECT_EQ(settings->GetToolArguments(3), L"%f");
    EXPECT_EQ(settings->GetToolInitialDirectory(3), L"/tmp");
    EXPECT_EQ(settings->GetToolPromptText(3), L"Which?");
    EXPECT_EQ(settings->GetToolIsConsole(3), 100);
    EXPECT_EQ(settings->GetToolIsPrompt(3), 1);
    EXPECT_EQ(settings->GetToolIsRefresh(3), 100);
    EXPECT_EQ(settings->GetToolOnContext(3), 2);
    // A flag missing from the registry reads as 0.
    EXPECT_EQ(settings->GetToolIsOutput2Status(3), 0);
    EXPECT_EQ(settings->GetBookmarkIsSubMenu(0), 100);
    EXPECT_EQ(settings->GetFavoriteMenuName(63), L"p c u#Fav");
    // The corrected 100 exists in memory only. The single settings differ here: their corrected
    // value is written back at load.
    EXPECT_EQ(Stored("Tools", "IsConsole3"), "-1");
    EXPECT_EQ(Stored("Tools", "IsCloseOnExit3"), "<absent>");
    EXPECT_EQ(Stored("Tools", "MenuName0"), "<absent>");
}
