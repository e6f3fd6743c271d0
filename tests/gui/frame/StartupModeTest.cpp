// The start-up modes the command line chooses and the start-up
// continuation, over fake commands and panes and an injected tick source.
#include "CMainFrame.h"
#include "CQxAppState.h"
#include "CQxPaneOperations.h"
#include "CQxStartupOperations.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "MsecTimer.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

using guiplatform::CommandIds::ToWx;

namespace
{
// The clock the window sees in these tests. It moves only when a test adds to it and is not reset
// between tests, so checks should rest on differences rather than on the absolute value.
std::atomic<uint32_t> g_ticks{5000000};
uint32_t Ticks()
{
    return g_ticks.load();
}

// Each wide character is cut to one char, which is right only for ASCII text such as the paths
// used here.
std::string Narrow(const std::wstring& w)
{
    return std::string(w.begin(), w.end());
}

// Stands in for the real start-up work. Most operations append a line of text to calls, so a test
// can compare both which operations ran and their order; the answers come from fields that the
// test sets.
struct FakeStartup : CQxStartupOperations
{
    bool StartHistory(const std::wstring& p, int revision, int) override
    {
        return Note("history " + Narrow(p) + " " + std::to_string(revision), startOk);
    }
    bool StartFileInfo(const std::wstring& p) override
    {
        return Note("info " + Narrow(p), startOk);
    }
    bool StartDiff(const std::wstring& p) override { return Note("diff " + Narrow(p), startOk); }
    // An empty return means the import went well; any other text is the error that ends up in a
    // message box.
    std::wstring ImportTools(const std::wstring& p) override
    {
        calls.push_back("tools " + Narrow(p));
        return importError;
    }
    // Translation just puts //depot in front, so /ws/a.c becomes //depot/ws/a.c. The hook runs
    // after the call is recorded and before the result is returned, which lets a test re-enter the
    // window in the middle of a translation.
    std::wstring WhereDepotPath(const std::wstring& local) override
    {
        calls.push_back("where " + Narrow(local));
        if (onWhere) onWhere();
        return L"//depot" + local;
    }
    // Answers with the changelist number stored for exactly this path text, or -1 if the file is
    // not opened. 0 is a valid changelist, so callers must not treat it as missing.
    int FindOpenedFile(const std::wstring& path, bool, bool, bool keep) override
    {
        calls.push_back("find " + Narrow(path) + (keep ? " keep" : ""));
        auto it = opened.find(Narrow(path));
        return it == opened.end() ? -1 : it->second;
    }
    void SelectAllPending() override { calls.push_back("select all"); }
    void SubmitSelected() override { calls.push_back("submit"); }
    void ExpandDepotToPath(const std::wstring& p, bool) override
    {
        calls.push_back("expand " + Narrow(p));
    }
    // Plays back the scripted results one per run. Once the script is used up it answers cancel
    // and leaves out untouched, so a window that keeps asking still comes to an end.
    int RunClientWizard(const std::wstring& greeting, const std::wstring&, const std::wstring&,
                        bool beginPage, NewClient& out) override
    {
        calls.push_back(std::string("wizard") + (beginPage ? "" : " no-begin"));
        greetings.push_back(greeting);
        if (wizard.empty()) return kWizardCancel;
        // The structured binding copies the pair, so result and made stay valid after the erase
        // below.
        auto [result, made] = wizard.front();
        wizard.erase(wizard.begin());
        out = made;
        return result;
    }
    // The one client name that counts as taken is ws. This query is not recorded in calls.
    bool ClientListed(const std::wstring& name) override { return name == L"ws"; }
    bool CreateClient(const NewClient& c) override
    {
        calls.push_back("create " + Narrow(c.name) + " " + Narrow(c.root));
        return true;
    }
    // The user's choice goes back through the frame's m_nBrowseResult rather than a return value,
    // so the fake needs the frame pointer.
    void BrowseClients() override
    {
        calls.push_back("browse");
        if (frame) frame->m_nBrowseResult = browseAnswer;
    }
    bool Note(const std::string& call, bool result)
    {
        calls.push_back(call);
        return result;
    }
    std::vector<std::string> calls;
    // Runs while a path is translated (the window handles events then).
    std::function<void()> onWhere;
    std::vector<std::wstring> greetings;
    std::vector<std::pair<int, NewClient>> wizard;
    int browseAnswer = 0;
    CMainFrame* frame = nullptr;
    std::map<std::string, int> opened;
    bool startOk = true;
    std::wstring importError;
};

// Every window gets a fresh FakeStartup, owned by the frame; ops is a borrowed pointer that is
// good only while that frame lives. startOk, importError and opened are copied into the fake as
// the window is made, so set them before Start(), and change them through ops afterwards.
struct StartupFixture : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        previous = MsecTimer::SetTickSource(&Ticks);
        SetAppState(&app);
        // Message boxes are answered with OK at once and their text is kept, so no modal dialog
        // can block the test.
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text);
                return guiplatform::IDOK;
            });
        beforeCreate = [this](CMainFrame& f)
        {
            auto owned = std::make_unique<FakeStartup>();
            ops = owned.get();
            ops->startOk = startOk;
            ops->importError = importError;
            ops->opened = opened;
            ops->frame = &f;
            f.SetStartupOperations(std::move(owned));
            // The exit command is counted and not skipped, so it goes no further and the window
            // stays up for the checks that follow.
            f.Bind(
                wxEVT_MENU, [this](wxCommandEvent&) { ++exits; }, ToWx(ID_APP_EXIT));
        };
    }
    // The lock is released first, then the base class tears down while the application state, fake
    // clock and message hook are still in place. Those are detached last because the window may
    // use them until it is gone.
    void TearDown() override
    {
        app.m_ServerState.SetBusyFlag(false);
        FrameFixture::TearDown();
        SetAppState(nullptr);
        MsecTimer::SetTickSource(previous);
        guiplatform::SetMessageBoxHook(nullptr);
    }
    // Opens the window and lets its posted events run.
    void Start()
    {
        Open();
        EXPECT_TRUE(PumpPending()) << "the start's posted events handled";
    }

    MsecTimer::TickSource previous = nullptr;
    CQxAppState app;
    FakeStartup* ops = nullptr;
    bool startOk = true;
    std::wstring importError;
    std::map<std::string, int> opened;
    std::vector<wxString> boxes;
    int exits = 0;
};
} // namespace

// All four modes are requested at once, and the single recorded call shows that the other three
// are passed over. No revision is set, so it arrives as -1.
TEST_F(StartupFixture, HistoryWinsOverTheOtherModes)
{
    startup.m_HistoryPath = L"/ws/a.c";
    startup.m_FileInfoPath = L"/ws/b.c";
    startup.m_DiffPath = L"/ws/c.c";
    app.SetDiffPath(startup.m_DiffPath);
    startup.m_ToolsImportPath = L"/ws/tools.txt";
    Start();
    EXPECT_EQ(ops->calls, std::vector<std::string>{"history /ws/a.c -1"});
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(boxes.empty());
    // No normal start: the depot pane was not loaded.
    EXPECT_EQ(frame->m_dwPaneRefreshed[0], 0u);
}

TEST_F(StartupFixture, EachModeThatCannotStartEndsTheProgram)
{
    struct Row
    {
        // A pointer to member lets one loop fill a different path field for each row.
        std::wstring CQxStartupFields::*field;
        bool startOk;
        std::wstring importError;
        size_t boxes;
        int exits;
    };
    const Row rows[] = {
        {&CQxStartupFields::m_HistoryPath, false, L"", 1, 1}, // message 1924
        {&CQxStartupFields::m_HistoryPath, true, L"", 0, 0},  // the history window stays
        {&CQxStartupFields::m_FileInfoPath, false, L"", 0, 1},
        {&CQxStartupFields::m_FileInfoPath, true, L"", 0, 0},    // its reply ends it
        {&CQxStartupFields::m_DiffPath, false, L"", 1, 1},       // message 364
        {&CQxStartupFields::m_ToolsImportPath, true, L"", 0, 1}, // ends in every case
        {&CQxStartupFields::m_ToolsImportPath, true, L"bad file", 1, 1},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& r = rows[i];
        // Clears the path left by the row before; otherwise an earlier history path would win over
        // the mode under test.
        startup = CQxStartupFields();
        startup.*r.field = L"/ws/x.c";
        // The application copies the diff path into its state at start.
        app.SetDiffPath(startup.m_DiffPath);
        startOk = r.startOk;
        importError = r.importError;
        boxes.clear();
        exits = 0;
        Start();
        EXPECT_EQ(boxes.size(), r.boxes) << i;
        EXPECT_EQ(exits, r.exits) << i;
        frame->Destroy();
        frame = nullptr;
        // Destroy() on a top-level window is deferred, so the old window must be really gone
        // before the next row opens another.
        ASSERT_TRUE(WaitGone());
    }
}

TEST_F(StartupFixture, SubmitModeChecksTheFilesThenSubmits)
{
    struct Row
    {
        std::wstring first;
        std::vector<std::wstring> others;
        std::map<std::string, int> opened;
        std::vector<std::string> calls;
        const char* box; // the start of the message shown, or null
    };
    // In the first row both files are in changelist 12, so everything pending is selected before
    // the submit. In the second both are in changelist 0 and the submit comes without that step. A
    // file that is not opened, or changelists 3 and 4 together, gives a message and an exit with
    // no submit.
    const Row rows[] = {
        // Local paths are translated first, all of them.
        {L"/ws/a.c",
         {L"/ws/b.c"},
         {{"//depot/ws/a.c", 12}, {"//depot/ws/b.c", 12}},
         {"where /ws/a.c", "where /ws/b.c", "find //depot/ws/a.c", "find //depot/ws/b.c keep",
          "select all", "submit"},
         nullptr},
        // A depot first path leaves the others untranslated.
        {L"//depot/a.c",
         {L"/ws/b.c"},
         {{"//depot/a.c", 0}, {"/ws/b.c", 0}},
         {"find //depot/a.c", "find /ws/b.c keep", "submit"},
         nullptr},
        {L"//depot/a.c", {}, {}, {"find //depot/a.c"}, "//depot/a.c is not opened"},
        {L"//depot/a.c",
         {L"//depot/b.c"},
         {{"//depot/a.c", 3}, {"//depot/b.c", 4}},
         {"find //depot/a.c", "find //depot/b.c keep"},
         "The files to submit lie in different changelists: //depot/a.c is in changelist 3, "
         "//depot/b.c in "
         "changelist 4"},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& r = rows[i];
        startup = CQxStartupFields();
        startup.m_SelectPath = r.first;
        startup.m_SelectPaths = r.others;
        opened = r.opened;
        boxes.clear();
        exits = 0;
        Start();
        EXPECT_EQ(ops->calls, r.calls) << i;
        EXPECT_EQ(frame->m_nRightPane, 0) << i;
        if (r.box)
        {
            ASSERT_EQ(boxes.size(), 1u) << i;
            EXPECT_TRUE(boxes[0].StartsWith(r.box)) << boxes[0];
            EXPECT_EQ(exits, 1) << i;
        }
        else
        {
            EXPECT_TRUE(boxes.empty()) << i;
            EXPECT_EQ(exits, 0) << i;
        }
        frame->Destroy();
        frame = nullptr;
        ASSERT_TRUE(WaitGone());
    }
}

TEST_F(StartupFixture, AContinuationDuringTheSubmitModeSubmitsNothingMore)
{
    // The window starts with no mode set; the path is filled in afterwards, so the continuation
    // called by hand below is the one that enters submit mode.
    Start();
    startup.m_SelectPath = L"/ws/a.c";
    ops->opened = {{"//depot/ws/a.c", 0}};
    // The submitted pane's first load ends while the path is translated;
    // the submit mode neither submits twice nor expands the depot pane.
    frame->m_bExpandPending = true;
    // The nested call arrives while the outer one is still inside WhereDepotPath. The three
    // recorded calls must come from the outer one alone.
    ops->onWhere = [this] { frame->ContinueStartup(true); };
    frame->ContinueStartup(true);
    EXPECT_EQ(ops->calls,
              (std::vector<std::string>{"where /ws/a.c", "find //depot/ws/a.c", "submit"}));
}

TEST_F(StartupFixture, ContinuationWaitsForTheLockOnTheTimer)
{
    Start();
    // The start pane letter shows its pane once the lock is free.
    startup.m_StartPane = L'J';
    // While the lock is held, both the continuation and a timer tick leave pane 0 showing; the
    // first tick after the release switches to pane 5.
    app.m_ServerState.SetBusyFlag(true);
    frame->ContinueStartup(true);
    EXPECT_EQ(frame->m_nRightPane, 0);
    frame->RunTimerTick();
    EXPECT_EQ(frame->m_nRightPane, 0);
    app.m_ServerState.SetBusyFlag(false);
    frame->RunTimerTick();
    EXPECT_EQ(frame->m_nRightPane, 5);
    EXPECT_EQ(startup.m_StartPane, 0);

    // A lock that stays out: the continuation goes on after its bound.
    startup.m_StartPane = L'U';
    app.m_ServerState.SetBusyFlag(true);
    frame->ContinueStartup(false);
    // One tick short of the limit the window still waits, and the single tick added below reaches
    // it. The bound therefore counts as expired when the elapsed time equals the limit.
    g_ticks += frame->StartupWaitLimit() - 1;
    frame->RunTimerTick();
    EXPECT_EQ(frame->m_nRightPane, 5);
    g_ticks += 1;
    frame->RunTimerTick();
    EXPECT_EQ(frame->m_nRightPane, 3);
    app.m_ServerState.SetBusyFlag(false);

    // Another letter selects nothing and is forgotten; the depot pane
    // is not expanded then.
    ops->calls.clear();
    frame->m_bExpandPending = true;
    startup.m_StartPane = L'X';
    frame->ContinueStartup(true);
    EXPECT_EQ(startup.m_StartPane, 0);
    EXPECT_TRUE(ops->calls.empty());
    // Without a letter: the start path once, then the stored expand path.
    startup.m_StartPath = L"//depot/main";
    frame->ContinueStartup(true);
    // The expand request is raised again for the stored path. The two continuations that follow
    // add just one expand call, so the request is used up by the first.
    frame->m_bExpandPending = true;
    settings->SetExpandPath(L"//depot/dev");
    frame->ContinueStartup(true);
    frame->ContinueStartup(true);
    EXPECT_EQ(ops->calls, (std::vector<std::string>{"expand //depot/main", "expand //depot/dev"}));
    EXPECT_TRUE(startup.m_StartPath.empty());
}

TEST_F(StartupFixture, AnUnknownClientRunsTheWizardUntilAClientIsMadeOrChosen)
{
    Start();
    settings->SetClient(L"ws", false, false, false);
    using NC = CQxStartupOperations::NewClient;
    struct Row
    {
        std::vector<std::pair<int, NC>> wizard;
        int browse;
        std::vector<std::string> calls;
        bool gaveUp;
        size_t boxes;
    };
    // In the second row the name ws is already listed and the next name is empty; both lead back
    // to the wizard, with one message box between them, before ws2 is created. Result 5 opens the
    // client browser, where 1 accepts a client, 0 gives up and -1 returns to the wizard, whose
    // empty script then cancels.
    const Row rows[] = {
        {{}, 0, {"wizard"}, true, 0},
        {{{1, NC{L"ws", L"/home/a", L"", L""}},
          {1, NC{L"", L"/r", L"", L""}},
          {1, NC{L"ws2", L"/home/a", L"", L""}}},
         0,
         {"wizard", "wizard", "wizard", "create ws2 /home/a"},
         false,
         1},
        {{{5, NC{}}}, 1, {"wizard", "browse"}, false, 0},
        {{{5, NC{}}}, 0, {"wizard", "browse"}, true, 0},
        {{{5, NC{}}}, -1, {"wizard", "browse", "wizard"}, true, 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& r = rows[i];
        ops->calls.clear();
        ops->wizard = r.wizard;
        ops->browseAnswer = r.browse;
        boxes.clear();
        // Reset for each row, since a cancelled wizard leaves the count at 1 and would spoil the
        // next row's check.
        frame->m_nModalCount = 0;
        // Taken before the call because giving up is recognised by new rows in the status pane.
        const int statusRows = frame->GetStatusPane()->GetRowCount();
        frame->OnClientUnknown();
        EXPECT_EQ(ops->calls, r.calls) << i;
        EXPECT_EQ(frame->m_nRightPane, 4) << i;
        EXPECT_EQ(boxes.size(), r.boxes) << i;
        // A cancelled wizard leaves the frame's modal count raised.
        EXPECT_EQ(frame->m_nModalCount, r.calls.back() == "wizard" ? 1 : 0) << i;
        EXPECT_EQ(frame->GetStatusPane()->GetRowCount() > statusRows, r.gaveUp) << i;
        // Leaves pane 4, so that the next row proves the switch to it anew.
        frame->SwitchRightPane(0);
    }
}
