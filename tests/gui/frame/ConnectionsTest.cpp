// The recent-connections submenu and the switch, the settings-change
// refresh and its start page, and the programs started on the
// connection (a recording fake program stands for the terminal).
#include "CMainFrame.h"
#include "COptionsTreeDlg.h"
#include "CQxAppState.h"
#include "CQxPaneOperations.h"
#include "CQxPreferencesRefresh.h"
#include "CQxRecentConnections.h"
#include "CQxRegistryEnviro.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "QxChildEnvironment.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxWideText.h"
#include "RegistryStore.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using guiplatform::CommandIds::ToWx;
using Recent = CQxRecentConnections;

// Pins down the text and page-choice helpers with small tables, then drives a real frame and
// judges it by what it leaves behind. The fixture holds the application state, whose settings
// object is shared by the test and the frame, and swaps the frame's pane operations for a
// recorder, so a menu event ends as a list of calls and changed settings. OpenWithPanes has to run
// before a test uses the recorder. The preferences dialog is either replaced by a function or
// shown for real and worked by a timer from inside its modal loop.
TEST(RecentConnectionsMenu, ListsTheEntriesInCodeUnitOrder)
{
    struct Row
    {
        const char* what;
        // Ten slots, newest first in the settings; the slots a row does not fill are empty
        // strings, so the first row also checks that seven blanks give no label.
        std::array<std::wstring, 10> entries;
        std::vector<std::wstring> labels;
    };
    const Row rows[] = {
        {"a quoted port sorts first",
         {L"server:1666 ws1 bob", L"alpha:1666 ws3 bob", L"\"my host:1666\" ws2 bob"},
         {L"&1 \"my host:1666\"\tws2 bob", L"&2 alpha:1666\tws3 bob", L"&3 server:1666\tws1 bob"}},
        {"empty entries take no number; the path is not shown",
         {L"", L"b:1 c u", L"", L"a:1 c u@//depot/x", L"", L"", L"d:1 c u", L"", L"", L"c:1 c u"},
         {L"&1 a:1\tc u", L"&2 b:1\tc u", L"&3 c:1\tc u", L"&4 d:1\tc u"}},
        {"case counts; the tenth is &0",
         {L"j c u", L"i c u", L"h c u", L"g c u", L"f c u", L"e c u", L"d c u", L"c c u", L"b c u",
          L"A c u"},
         {L"&1 A\tc u", L"&2 b\tc u", L"&3 c\tc u", L"&4 d\tc u", L"&5 e\tc u", L"&6 f\tc u",
          L"&7 g\tc u", L"&8 h\tc u", L"&9 i\tc u", L"&0 j\tc u"}},
    };
    for (const Row& r : rows)
    {
        // Sorting is by character code, not by alphabet: the quote (0x22) comes before letters,
        // and "A" (0x41) before "b" (0x62). In the second row the path after "@" is dropped from
        // "a:1 c u@//depot/x" before it becomes a menu text.
        const std::vector<std::wstring> texts = Recent::SortedMenuTexts(r.entries);
        std::vector<std::wstring> labels;
        // ItemLabel counts from 1, so position 10 is the one that gets "&0".
        for (size_t k = 0; k < texts.size(); ++k)
            labels.push_back(Recent::ItemLabel(int(k) + 1, texts[k]));
        EXPECT_EQ(labels, r.labels) << r.what;
    }
}

// ParseLabel undoes ItemLabel: it drops the "&n " mark and the quotes around the port, splits off
// the client, and leaves the rest to the user. So "ws3 bob smith" gives the user "bob smith", and
// a trailing "@//depot/x" is cut from "u".
TEST(RecentConnectionsMenu, TheLabelNamesTheConnection)
{
    struct Row
    {
        std::wstring label, port, client, user;
    };
    const Row rows[] = {
        {L"&1 \"my host:1666\"\tws2 bob", L"my host:1666", L"ws2", L"bob"},
        {L"&2 alpha:1666\tws3 bob smith", L"alpha:1666", L"ws3", L"bob smith"},
        {L"&3 a:1\tc u@//depot/x", L"a:1", L"c", L"u"},
    };
    for (const Row& r : rows)
    {
        Recent::Connection c;
        ASSERT_TRUE(Recent::ParseLabel(r.label, c));
        EXPECT_EQ(c.port, r.port);
        EXPECT_EQ(c.client, r.client);
        EXPECT_EQ(c.user, r.user);
    }
    Recent::Connection c;
    // A number with no connection behind it is refused rather than giving empty fields.
    EXPECT_FALSE(Recent::ParseLabel(L"&1 ", c));
    // A blank inside the port brings quotes, since the port otherwise ends at the first blank. A
    // port that begins with the blank is left as it is, as the next check shows.
    EXPECT_EQ(Recent::EntryText(L"my host:1666", L"ws", L"bob"), L"\"my host:1666\" ws bob");
    EXPECT_EQ(Recent::EntryText(L" lead:1", L"ws", L"bob"), L" lead:1 ws bob");
}

// The order of the choices matters: a fixed page beats the option; then option 0 takes the
// suggested page, or 33112 when there is none, option 1 the stored page even if it is 0, and
// option 2 always 33112. With page 33125, option 1 and stored 33120 the result is 33125.
TEST(PreferencesStartPage, PageSuggestionOrStoredPage)
{
    struct Row
    {
        uint32_t suggested, page;
        int option, stored;
        uint32_t start;
    };
    const Row rows[] = {
        {33119, 0, 0, 33120, 33119},                      // the jobs pane's own page
        {33119, 0, 1, 33120, 33120},                      // the stored page instead
        {33119, 0, 2, 33120, 33112},                      // the connection page
        {0, 33125, 1, 33120, 33125},                      // a fixed page wins
        {0, 0, 0, 33120, 33112},     {33119, 0, 1, 0, 0}, // a stored 0: no page at all
    };
    for (const Row& r : rows)
        EXPECT_EQ(CQxPreferencesRefresh::StartPage(r.suggested, r.page, r.option, r.stored),
                  r.start)
            << r.suggested << " " << r.page << " " << r.option;
}

namespace
{
// The panes as the frame sees them: what it asked of them.
struct RecordingPanes : CQxPaneOperations
{
    using CQxPaneOperations::CQxPaneOperations;
    // The pane number goes into the text, so comparing the call lists checks both which lists were
    // cleared and in what order.
    void ClearList(int pane) override { calls.push_back("clear" + std::to_string(pane)); }
    // The two kinds of refresh get different names because the tests tell them apart; the second
    // argument is not recorded.
    void RefreshDepot(bool update, int) override
    {
        calls.push_back(update ? "depot-update" : "depot-reload");
    }
    void ClearSubmittedFilter() override { calls.push_back("clearfilter"); }
    void SetDepotCaption(int mode) override { calls.push_back("caption" + std::to_string(mode)); }
    // Records the request before answering, so a refused switch still shows up in the list. Only
    // the client and the port flag are kept: "ws2+port" means the frame said the port differs.
    bool SwitchToClient(const std::wstring& client, bool, bool portChanged) override
    {
        switched.push_back(client + (portChanged ? L"+port" : L""));
        return acceptClient;
    }
    std::vector<std::string> calls;
    std::vector<std::wstring> switched;
    // Set to false to let the frame see a refusal and take its way back.
    bool acceptClient = true;
};

struct ConnectionsFixture : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        // The global state points at a member of this fixture, so TearDown has to clear it before
        // the fixture goes away.
        SetAppState(&app);
        useSettings = &app.m_Settings;
        // The hook keeps the text and answers OK at once, so a message box cannot stop a test by
        // waiting for a click. It captures this fixture and must be removed in TearDown.
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text);
                return guiplatform::IDOK;
            });
    }
    void TearDown() override
    {
        // The base class goes first, while the hook and the application state are still in place
        // for whatever closing the frame calls. Only then are the global pointers cleared.
        FrameFixture::TearDown();
        guiplatform::SetMessageBoxHook(nullptr);
        SetAppState(nullptr);
    }
    void OpenWithPanes()
    {
        Open();
        auto owned = std::make_unique<RecordingPanes>(*frame);
        // The plain pointer is taken before ownership moves to the frame; after the move, owned is
        // null. The frame holds the recorder from then on, and the tests only look at it.
        panes = owned.get();
        frame->SetPaneOperations(std::move(owned));
        app.m_ServerState.m_ServerLevel = 40;
        s().SetPort(L"one:1666", false, false, false);
        s().SetClient(L"ws", false, false, false);
        s().SetUser(L"alice", false, false, false);
    }
    CQxSettings& s() { return app.m_Settings; }
    // Puts the command id in front of each label, as in "32999 &1 ...", so one comparison checks
    // ids, order and text together.
    std::vector<std::wstring> RecentLabels()
    {
        std::vector<std::wstring> out;
        wxMenu* menu = frame->GetRecentConnectionsMenu();
        for (wxMenuItem* item : menu->GetMenuItems())
            out.push_back(wxString::Format("%d %s", guiplatform::CommandIds::FromWx(item->GetId()),
                                           item->GetItemLabel())
                              .ToStdWstring());
        return out;
    }
    CQxAppState app;
    // Not owned, and null until OpenWithPanes has run.
    RecordingPanes* panes = nullptr;
    std::vector<wxString> boxes;
};
} // namespace

TEST_F(ConnectionsFixture, TheSubmenuFollowsTheRecentList)
{
    OpenWithPanes();
    for (const wchar_t* e : {L"server:1666 ws1 bob", L"alpha:1666 ws3 bob",
                             L"\"my host:1666\" ws2 bob", L"beta:1 ws4 bob"})
        s().AddRecentPcu(e);
    // The newest entry gets a depot path to expand to.
    ASSERT_TRUE(s().SaveConnectionExpandPath(L"//depot/a"));
    // Index 0 is the entry added last. The path is stored in the entry itself after an "@", yet
    // the submenu below must not show it.
    ASSERT_EQ(s().GetRecentPcu(0), L"beta:1 ws4 bob@//depot/a");
    frame->LoadRecentConnectionsMenu();
    // GTK shows nothing after a tab: blanks stand for it.
    const std::vector<std::wstring> expect = {
        L"32999 &1 \"my host:1666\"    ws2 bob", L"33000 &2 alpha:1666    ws3 bob",
        L"33001 &3 beta:1    ws4 bob", L"33002 &4 server:1666    ws1 bob"};
    // Ids follow the sorted position and not the age: beta:1 is the newest entry but stands third,
    // with 33001.
    EXPECT_EQ(RecentLabels(), expect);
    // Rebuilt, never edited in place: a caption that adds the connection
    // puts it in.
    frame->UpdateCaption(true);
    // Stops the test here if the entry was not added, since the next line reads index 3.
    // "one:1666" sorts between "beta:1" and "server:1666", so it takes 33002 and the server entry
    // moves to fifth place.
    ASSERT_EQ(RecentLabels().size(), 5u);
    EXPECT_EQ(RecentLabels()[3], L"33002 &4 one:1666    ws alice");
}

TEST_F(ConnectionsFixture, ASwitchSetsPortAndUserAndARefusalPutsThemBack)
{
    OpenWithPanes();
    s().AddRecentPcu(L"\"my host:1666\" ws2 bob");
    s().AddRecentPcu(L"one:1666 ws alice");
    frame->LoadRecentConnectionsMenu();
    // The quoted port sorts first.
    wxCommandEvent choose(wxEVT_MENU, ToWx(ID_RECENT_CONNECTION_FIRST));
    frame->ProcessWindowEvent(choose);
    EXPECT_EQ(s().GetPort(), L"my host:1666");
    EXPECT_EQ(s().GetUser(), L"bob");
    ASSERT_EQ(panes->switched.size(), 1u);
    // The port went from one:1666 to "my host:1666", hence the "+port".
    EXPECT_EQ(panes->switched[0], L"ws2+port");

    // The connection already in use still switches, with the port the same.
    wxCommandEvent again(wxEVT_MENU, ToWx(ID_RECENT_CONNECTION_FIRST));
    frame->ProcessWindowEvent(again);
    ASSERT_EQ(panes->switched.size(), 2u);
    EXPECT_EQ(panes->switched[1], L"ws2");

    // Refused: the run values go back.
    panes->acceptClient = false;
    wxCommandEvent other(wxEVT_MENU, ToWx(ID_RECENT_CONNECTION_FIRST + 1));
    frame->ProcessWindowEvent(other);
    // The panes were asked with the port already counted as changed, so the refusal comes after
    // the new values were set. The two checks below show that port and user both return to those
    // of the last accepted switch, not to the ones the test began with.
    EXPECT_EQ(panes->switched.back(), L"ws+port");
    EXPECT_EQ(s().GetPort(), L"my host:1666");
    EXPECT_EQ(s().GetUser(), L"bob");

    // Inert during a pane's operation; an item not in the menu does nothing.
    frame->m_bPaneOperation = true;
    // The item exists, so only the flag holds the switch back.
    frame->SwitchToRecentConnection(1);
    frame->m_bPaneOperation = false;
    frame->SwitchToRecentConnection(7);
    // Still the three requests from above, two accepted and one refused: neither of the last two
    // calls reached the panes.
    EXPECT_EQ(panes->switched.size(), 3u);
}

TEST_F(ConnectionsFixture, TheRefreshDoesWhatTheChangesCallFor)
{
    OpenWithPanes();
    struct Row
    {
        const char* what;
        // True makes the change from within the dialog call, as a user would; false makes it
        // beforehand and asks for the refresh without a dialog.
        bool show;
        std::function<void(CQxSettings&)> change;
        bool portChanged;
        std::vector<std::string> calls;
    };
    // The full sequence for a new port, in its exact order: the lists are emptied first and the
    // depot is reloaded last.
    const std::vector<std::string> everyList = {"clear6", "clearfilter", "clear2", "clear4",
                                                "clear3", "clear1",      "clear5", "depot-reload"};
    // The rows build on each other, as the settings are not put back between them: the port from
    // the fifth row is still in use in the sixth. Moving a row can change what the later ones see.
    const Row rows[] = {
        {"no change", true, [](CQxSettings&) {}, false, {}},
        {"MaxStatusLines only", true, [](CQxSettings& s) { s.SetMaxStatusLines(2000); }, false, {}},
        {"FetchJobCount only",
         true,
         [](CQxSettings& s) { s.SetFetchJobCount(5); },
         false,
         {"clear5"}},
        {"ShowDeleted",
         true,
         [](CQxSettings& s) { s.SetShowDeleted(1); },
         false,
         {"caption0", "depot-update"}},
        {"another port", false, [](CQxSettings& s) { s.SetPort(L"two:1666", true, false, false); },
         true, everyList},
        {"another user, same port",
         false,
         [](CQxSettings& s) { s.SetUser(L"bob", true, false, false); },
         false,
         {"depot-update"}},
    };
    for (const Row& r : rows)
    {
        panes->calls.clear();
        // Cleared for each row, so that a refresh left due from opening the frame or from an
        // earlier row does not add a depot call.
        frame->m_bFullDepotRefresh = false;
        const int maxBefore = frame->GetStatusPane()->GetMaxRows();
        frame->m_PreferencesDialog = [&](uint32_t) { r.change(s()); };
        if (!r.show) r.change(s());
        frame->ShowPreferences(r.show, r.portChanged, 0, 0);
        EXPECT_EQ(panes->calls, r.calls) << r.what;
        // Compares against the row's own description, so the text of the MaxStatusLines row must
        // stay the same in both places. In the other rows the limit has to stay put.
        EXPECT_EQ(frame->GetStatusPane()->GetMaxRows() != maxBefore,
                  std::string(r.what) == "MaxStatusLines only")
            << r.what;
        // The caption and the recent list are rebuilt every time.
        EXPECT_TRUE(frame->GetTitle().Contains(s().GetUser())) << r.what;
    }
    // The last two rows together: the port of one and the user of the other, with the client
    // unchanged.
    EXPECT_EQ(s().GetRecentPcu(0), L"two:1666 ws bob");
    // A full refresh still due (the first load) reloads even without
    // changes; the jobs pane's page is suggested.
    uint32_t start = 1;
    // The replacement only notes the page it was given and changes nothing, so the depot call
    // below comes from the flag alone. Option 0 lets the suggested 33119 through.
    frame->m_PreferencesDialog = [&](uint32_t page) { start = page; };
    s().SetOptionStartUpOption(0);
    frame->m_bFullDepotRefresh = true;
    panes->calls.clear();
    frame->ShowPreferences(true, false, 33119, 0);
    EXPECT_EQ(start, 33119u);
    EXPECT_EQ(panes->calls, std::vector<std::string>{"depot-update"});
}

namespace
{
// A program that writes its folder and its QX* variables to a file.
std::string MakeRecorder(const std::string& dir)
{
    const std::string path = dir + "/recorder.sh";
    // The script writes to seen.tmp and renames it when done, so a reader that finds "seen" finds
    // it complete. The variables are sorted to give a fixed order. The stream is a temporary and
    // closes at the end of this statement, before the file can be run.
    std::ofstream(path) << "#!/bin/sh\n{ pwd; env | grep '^QX' | sort; } > '" << dir
                        << "/seen.tmp'\nmv '" << dir << "/seen.tmp' '" << dir << "/seen'\n";
    // A file made by ofstream is not executable, and the frame has to start this one as a program.
    chmod(path.c_str(), 0755);
    return path;
}

std::string ReadWhenThere(const std::string& path)
{
    std::string text;
    // The recorder runs as a separate process, so events are pumped until its file turns up. If
    // the wait runs out, the text stays empty and the caller's comparison fails.
    PumpUntil(
        [&]
        {
            std::ifstream in(path);
            if (!in) return false;
            std::stringstream all;
            all << in.rdbuf();
            text = all.str();
            return true;
        },
        10000);
    // Removed after reading, so that the next row waits for a new file and does not read the old
    // one again.
    std::remove(path.c_str());
    return text;
}
} // namespace

TEST_F(ConnectionsFixture, ProgramsGetTheConnectionInTheirOwnEnvironment)
{
    OpenWithPanes();
    const std::string recorder = MakeRecorder(home);
    // The recorder takes the terminal's place, so choosing the command prompt runs the script.
    setenv("TERMINAL", recorder.c_str(), 1);
    setenv("SHELL", "/bin/sh", 1);
    // A value inherited from the shell that runs the tests would reach the child in the row that
    // expects no password, and would fail the check at the end.
    unsetenv("QXPASSWD");
    s().SetPassword(L"s3cret", false, false, false);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string root = home + "/ws";
    // The folder must exist, because the start falls back to the program's own folder when the
    // client root does not.
    mkdir(root.c_str(), 0700);

    struct Row
    {
        int security;
        std::string root;
        std::string expect;
    };
    // Only the row with level 2 leaves the password out. The names stand in the order the script
    // sorts them: QXPASSWD comes before QXPORT because "A" precedes "O".
    const Row rows[] = {
        {1, root, root + "\nQXCLIENT=ws\nQXPASSWD=s3cret\nQXPORT=one:1666\nQXUSER=alice\n"},
        {2, root, root + "\nQXCLIENT=ws\nQXPORT=one:1666\nQXUSER=alice\n"},
        // A root that does not exist here: the program's own folder.
        {0, home + "/elsewhere",
         std::string(cwd) + "\nQXCLIENT=ws\nQXPASSWD=s3cret\nQXPORT=one:1666\nQXUSER=alice\n"},
    };
    for (const Row& r : rows)
    {
        app.m_ServerState.m_SecurityLevel = r.security;
        app.SetClientRoot(WideFromUtf8(r.root));
        wxCommandEvent prompt(wxEVT_MENU, ToWx(ID_FRAME_COMMAND_PROMPT));
        frame->ProcessWindowEvent(prompt);
        EXPECT_EQ(ReadWhenThere(home + "/seen"), r.expect) << r.security << " " << r.root;
    }
    // The program's own environment never holds the connection.
    EXPECT_EQ(getenv("QXPASSWD"), nullptr);
    EXPECT_EQ(getenv("QXCLIENT"), nullptr);
    // The environment belongs to the whole test program, so later tests would otherwise start the
    // recorder too.
    unsetenv("TERMINAL");
}

TEST(StartedPrograms, FileManagerAndTerminalVectors)
{
    struct Row
    {
        std::wstring explorer, root;
        std::vector<std::string> argv;
    };
    // Explorer.exe and its switches are replaced by xdg-open, and the root "null" becomes "/".
    // Another program is split at its blanks and keeps its options. The root is one argument of
    // its own, so "/w/x y" needs no quotes and "/w/a(1)" no escaping.
    const Row rows[] = {
        {L"Explorer.exe ", L"", {"xdg-open", "/"}},
        {L"Explorer.exe ", L"null", {"xdg-open", "/"}},
        {L"Explorer.exe /e,", L"/work", {"xdg-open", "/work"}},
        {L"Explorer.exe ", L"/home/me/my work", {"xdg-open", "/home/me/my work"}},
        {L"Explorer.exe /e,", L"/w/a(1)", {"xdg-open", "/w/a(1)"}},
        {L"nautilus --new-window ", L"/w/x y", {"nautilus", "--new-window", "/w/x y"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ExplorerArgv(r.explorer, r.root), r.argv);
    // No shell named, or one too long for a command line: nothing starts.
    EXPECT_TRUE(CommandPromptArgv(nullptr).empty());
    EXPECT_TRUE(CommandPromptArgv("").empty());
    EXPECT_TRUE(CommandPromptArgv(std::string(300, 'x').c_str()).empty());
    // The entries come in the order port, client, user; the recorder's output differs only because
    // its script sorts.
    EXPECT_EQ(ChildEnvironmentEntries(L"p", L"c", L"u", L"", 0),
              (std::vector<std::string>{"QXPORT=p", "QXCLIENT=c", "QXUSER=u"}));
}

TEST_F(ConnectionsFixture, MakingTheConnectionTheDefaultStoresAllThree)
{
    OpenWithPanes();
    // Without the client library's store the first setter fails: the
    // chain stops with the warning.
    wxCommandEvent make(wxEVT_MENU, ToWx(ID_MAKE_CONNECTION_DEFAULT));
    frame->ProcessWindowEvent(make);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], guiplatform::LoadStringResource(IDS_CONNECTION_DEFAULT_FAILED));

    // A local object that the settings only point to, so the pointer is taken back below before it
    // goes out of scope.
    CQxRegistryEnviro enviro(nullptr);
    s().SetClientEnviro(&enviro);
    frame->ProcessWindowEvent(make);
    s().SetClientEnviro(nullptr);
    // Still the one warning from the first try: the second try went through without a box.
    EXPECT_EQ(boxes.size(), 1u);
    // Reads the values through a store object of its own, so they must have been written and not
    // just kept in the settings.
    platform::RegistryStore user(platform::RegistryStore::kUser);
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"QXPORT", "one:1666"},
                                      {"QXCLIENT", "ws"},
                                      {"QXUSER", "alice"}})
    {
        std::string stored;
        EXPECT_EQ(user.GetString(CQxSettings::kEnviroKey, name, stored), 0) << name;
        EXPECT_EQ(stored, value);
    }
    EXPECT_EQ(s().GetPort(true), L"one:1666");
}

namespace
{
// The log messages written while it lives (wx's accelerator parser
// writes its complaints there).
struct LogRecorder : wxLog
{
    // Setting a target returns the one before it, which is kept and put back by the destructor.
    // Otherwise wx would go on logging to an object that no longer exists.
    LogRecorder() : previous(wxLog::SetActiveTarget(this)) {}
    ~LogRecorder() override { wxLog::SetActiveTarget(previous); }
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { texts.push_back(text); }
    wxLog* previous;
    std::vector<wxString> texts;
};
} // namespace

// A "#" description stays in the label, after blanks: only the key hint
// follows a tab, so GTK takes no description for an accelerator, and
// choosing the entry switches to its connection alone.
TEST_F(ConnectionsFixture, FavoriteDescriptionsStayOutOfTheAccelerator)
{
    OpenWithPanes();
    // Twelve entries: the first ten have key hints, the rest none.
    for (int i = 0; i < 12; ++i)
        s().SetFavoriteMenuName(i, L"host" + std::to_wstring(i) + L":1666 ws bob@//depot/x#team " +
                                       std::to_wstring(i));
    // Replaces the first entry with one that has two "#" marks: only the first one splits, and the
    // second stays in the description "the # lead".
    s().SetFavoriteMenuName(0, L"\"my host:1666\" ws bob#the # lead");
    s().SetBookmarkMenuName(0, L"//depot/main/readme.txt#main notes");
    std::vector<wxString> labels;
    {
        LogRecorder log;
        frame->LoadFavoritesMenu();
        frame->LoadBookmarksMenu();
        // wx can hold back a repeated message, so the log is flushed before its texts are read.
        wxLog::FlushActive();
        for (const wxString& text : log.texts)
            EXPECT_FALSE(text.Lower().Contains("accel")) << text;
    }
    // Ids count from 1 and names from 0: base + 10 is entry 9, the last with a key hint, and base
    // + 12 is entry 11, which has none.
    const uint32_t favoriteIds[] = {ID_FAVORITE_BASE + 1, ID_FAVORITE_BASE + 10,
                                    ID_FAVORITE_BASE + 12, ID_BOOKMARK_BASE + 1};
    // "host9:1666 ws bob@//depot/x#team 9" loses its path and gets four blanks for the "#". The
    // bookmark keeps its path, as that is what it points to.
    const wxString shown[] = {"\"my host:1666\" ws bob    the # lead",
                              "host9:1666 ws bob    team 9", "host11:1666 ws bob    team 11",
                              "//depot/main/readme.txt    main notes"};
    const wxString hints[] = {"Ctrl+Alt+1", "Ctrl+Alt+0", "", "Ctrl+1"};
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t k = 0; k < std::size(favoriteIds); ++k)
    {
        wxMenuItem* item = bar->FindItem(ToWx(favoriteIds[k]));
        ASSERT_NE(item, nullptr) << k;
        const wxString label = item->GetItemLabel();
        EXPECT_EQ(label.BeforeFirst('\t'), shown[k]) << label;
        // Without a tab AfterFirst gives an empty string and BeforeFirst the whole label, so the
        // entry with no hint passes through the same two checks.
        EXPECT_EQ(label.AfterFirst('\t'), hints[k]) << label;
    }

    std::vector<std::wstring> switched;
    // Takes the place of the real switch and joins the three parts with "|", so a description that
    // slipped into the user name would show.
    frame->m_UserMenuHooks.switchConnection =
        [&switched](const std::wstring& port, const std::wstring& client, const std::wstring& user)
    { switched.push_back(port + L"|" + client + L"|" + user); };
    frame->OnFavorite(ID_FAVORITE_BASE + 1);
    frame->OnFavorite(ID_FAVORITE_BASE + 12);
    EXPECT_EQ(switched, (std::vector<std::wstring>{L"my host:1666|ws|bob", L"host11:1666|ws|bob"}));
    frame->OnBookmark(ID_BOOKMARK_BASE + 1);
    EXPECT_TRUE(boxes.empty());
}

namespace
{
// Runs fn on the preferences dialog as soon as it shows modally.
void OnModalPreferences(wxTimer& poll, const std::function<void(COptionsTreeDlg&)>& fn)
{
    // The call that shows the dialog does not return until it closes, so the work has to come from
    // a timer running in its event loop. The function is copied into the handler; the timer is
    // held by reference and must outlive the dialog.
    poll.Bind(wxEVT_TIMER,
              [&poll, fn](wxTimerEvent&)
              {
                  for (wxWindow* w : wxTopLevelWindows)
                      if (auto* d = dynamic_cast<COptionsTreeDlg*>(w); d && d->IsModal())
                      {
                          // Stopped before the function runs, so that a further tick cannot run it
                          // a second time on the same dialog.
                          poll.Stop();
                          fn(*d);
                          return;
                      }
              });
    poll.Start(20);
}
} // namespace

TEST_F(ConnectionsFixture, PreferencesOpenersStartOnTheirPageAndApplyStays)
{
    OpenWithPanes();
    // With no replacement set, the frame shows the real dialog.
    frame->m_PreferencesDialog = nullptr;
    struct Row
    {
        int option, stored;
        uint32_t suggested, selected;
    };
    const Row rows[] = {
        {0, IDD_PREF_PAGE_JOBS, IDD_PREF_PAGE_DEPOT, IDD_PREF_PAGE_DEPOT},
        {0, IDD_PREF_PAGE_JOBS, IDD_PREF_PAGE_STATUS, IDD_PREF_PAGE_STATUS},
        {1, IDD_PREF_PAGE_JOBS, IDD_PREF_PAGE_DEPOT, IDD_PREF_PAGE_JOBS},
        {2, IDD_PREF_PAGE_JOBS, IDD_PREF_PAGE_DEPOT, IDD_PREF_PAGE_CONNECTION},
        {0, IDD_PREF_PAGE_JOBS, 0, IDD_PREF_PAGE_CONNECTION},
        {1, 0, IDD_PREF_PAGE_STATUS, 0},
    };
    for (const Row& r : rows)
    {
        s().SetOptionStartUpOption(r.option);
        s().SetOptionStartUpPage(r.stored);
        // Begins at a value no row expects. With 0, the last row would pass even if the dialog had
        // never appeared.
        uint32_t selected = 1;
        wxTimer poll;
        OnModalPreferences(poll,
                           [&](COptionsTreeDlg& d)
                           {
                               // The selection is read first, since cancelling ends the dialog.
                               selected = d.GetSelectedItem();
                               d.OnCancel();
                           });
        frame->ShowPreferences(true, false, r.suggested, 0);
        EXPECT_EQ(selected, r.selected) << r.option << " " << r.suggested;
    }

    // Connection > Preferences; Apply on the integrate page, then Cancel:
    // what Apply stored stays.
    s().SetOptionStartUpOption(0);
    // Starts from 0, so the 1 found below can only come from the check box.
    s().SetIntegDefIsNoCopy(0);
    wxTimer poll;
    OnModalPreferences(poll,
                       [&](COptionsTreeDlg& d)
                       {
                           d.SelectItem(IDD_PREF_PAGE_INTEGRATE);
                           auto* check =
                               dynamic_cast<wxCheckBox*>(d.FindWindow(ToWx(IDC_INTEGOPT_NO_COPY)));
                           ASSERT_NE(check, nullptr);
                           check->SetValue(true);
                           d.OnApply();
                           d.OnCancel();
                       });
    wxCommandEvent menu(wxEVT_MENU, ToWx(ID_PREFERENCES));
    frame->ProcessWindowEvent(menu);
    EXPECT_EQ(s().m_IntegDefIsNoCopy.load(), 1);
    // A second settings object, loaded from the same key, shows that Apply wrote to the store; the
    // check before this one only covers the value in memory.
    CQxSettings fresh;
    fresh.Profile().SetRegistryKey("Tessaryn");
    fresh.LoadSettings();
    EXPECT_EQ(fresh.m_IntegDefIsNoCopy.load(), 1);
}

TEST_F(ConnectionsFixture, ThePreferencesPortAndFilterReachTheWindow)
{
    OpenWithPanes();
    frame->m_PreferencesDialog = nullptr;
    s().SetOptionStartUpOption(0);
    s().SetEnableSubChgIntegFilter(1);
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // Counts the item over the top-level menus without going into submenus. A count and not a
    // search, so an item added twice is caught as well as one that is missing.
    auto filterItems = [bar]
    {
        int n = 0;
        for (size_t m = 0; m < bar->GetMenuCount(); ++m)
            for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
                n += item->GetId() == ToWx(ID_SUBMITTED_INTEG_FILTER);
        return n;
    };
    ASSERT_EQ(filterItems(), 1);
    struct Row
    {
        const char* what;
        bool filter;
        const wchar_t* port;
        int items;
        bool reload;
    };
    // The connection page with the port typed in; the panes page's filter.
    const Row rows[] = {
        {"filter off", false, nullptr, 0, false},
        {"filter on again", true, nullptr, 1, false},
        {"another port", true, L"two:1666", 1, true},
    };
    for (const Row& r : rows)
    {
        panes->calls.clear();
        wxTimer poll;
        OnModalPreferences(
            poll,
            [&](COptionsTreeDlg& d)
            {
                if (r.port)
                {
                    d.SelectItem(IDD_PREF_PAGE_CONNECTION);
                    auto* port = dynamic_cast<wxComboBox*>(d.FindWindow(ToWx(IDC_PREF_CONN_PORT)));
                    ASSERT_NE(port, nullptr) << d.GetSelectedItem();
                    // ChangeValue sets the text without sending the event that typing would.
                    port->ChangeValue(r.port);
                }
                d.SelectItem(IDD_PREF_PAGE_PANES);
                if (auto* filter =
                        dynamic_cast<wxCheckBox*>(d.FindWindow(ToWx(IDC_PREF_PANES_INTEG_FILTER))))
                    filter->SetValue(r.filter);
                d.OnOK();
            });
        wxCommandEvent menu(wxEVT_MENU, ToWx(ID_PREFERENCES));
        frame->ProcessWindowEvent(menu);
        EXPECT_EQ(filterItems(), r.items) << r.what;
        // Each unexpected message is reported with its row, then the list is emptied so that it is
        // not charged to the next one.
        for (const wxString& b : boxes)
            ADD_FAILURE() << r.what << ": " << b;
        boxes.clear();
        const auto& calls = panes->calls;
        // Looks for the reload anywhere in the list, because other calls may stand around it; the
        // filter rows must not cause one.
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "depot-reload") != calls.end(), r.reload)
            << r.what;
    }
    EXPECT_EQ(s().GetPort(), L"two:1666");
}
