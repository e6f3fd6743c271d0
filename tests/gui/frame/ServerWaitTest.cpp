// The window's waits for the server against a server that holds back its
// answer for 20 s: while each waits, the window repaints and a menu
// opens, no two handled events lie 100 ms apart, the waiting box comes,
// and its Cancel ends the wait soon on the operation's cancelled path.
// One table of the waits; a row names the command the server holds back
// and how the operation starts and ends.
#include "CCmd_Info.h"
#include "CMainFrame.h"
#include "CPanePlaceholder.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "CQxLiveStartupOperations.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "WxMessageBus.h"

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>

using namespace std::chrono;
using guiplatform::CommandIds::ToWx;

namespace
{
// Goes into the server's arguments and, less 5 seconds, into the upper bound of RunWatched: an
// operation that takes 15 s or more was not cut short.
constexpr int kHeldSeconds = 20;
// Bounds with room for a loaded machine: a window that waited on the
// network itself would stop for the whole delay.
constexpr int kCancelBoundMs = 1500;
// Compared with the time between two ticks of a 10 ms timer, so it bounds how late the event loop
// may come round to a tick.
constexpr int kLongestGapMs = 250;

// Declared ahead because the functions of a row take the fixture by reference.
struct SlowServer;

// One wait: the command the server holds back, the operation (it returns
// once its wait has ended) and what its cancelled path leaves.
struct WaitRow
{
    const char* name;
    // May be null. It runs before the workspace and the status rows are noted, so what it adds
    // itself does not count as an effect of the wait.
    std::function<void(SlowServer&)> prepare;
    std::function<void(SlowServer&)> run;
    // May be null. It runs after the checks common to all rows.
    std::function<void(SlowServer&)> afterCancel;
};

// What the window did while a wait ran.
struct Watch
{
    // The time of the latest tick; the zero value means that none has come yet.
    steady_clock::time_point last{};
    milliseconds longestGap{0};
    // Set at the first tick that finds a wait running. The gap that ends at that tick is not
    // counted, since part of it lies before the wait.
    bool measuring = false;
    int paints = 0;
    bool menuOpened = false;
    bool boxSeen = false;
    bool frameBlocked = false;
    bool nestedRefused = false;
    // Stays zero when Cancel was never clicked, and RunWatched then skips the bound on the time
    // after the click.
    steady_clock::time_point cancelAt{};
    // Where the longest gap fell: "menu box 57" means at the 57th tick of the wait, with the menu
    // opened and the box seen.
    std::string gapAt;
};

// Runs a real server process beside the frame for each test. The bus, the app state and the host
// are members that get registered by pointer, so TearDown removes the frame first and then takes
// the pointers back.
struct SlowServer : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        guiplatform::MessageBus::SetCurrent(&bus);
        app.SetHost(&host);
        SetAppState(&app);
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        // Answers every message box with OK, so that no modal box waits for a user who isn't
        // there.
        guiplatform::SetMessageBoxHook([](const wxString&, const wxString&, unsigned)
                                       { return guiplatform::IDOK; });
        const std::string server = QUORL_SOURCE_DIR "/tests/server/tessaryn_server";
        const std::string held = "=" + std::to_string(kHeldSeconds);
        std::vector<std::string> args = {server,       "--demo",      "--demo-root",
                                         home + "/ws", "--port-file", home + "/port"};
        // Gives the server one pair of arguments for each command, such as --delay-command
        // where=20. A new row whose operation sends another command needs that command here, or
        // its wait is over before the box comes.
        for (const char* command : {"where", "client", "opened", "info", "logout"})
        {
            args.push_back("--delay-command");
            args.push_back(command + held);
        }
        port = StartTestServer(args, home + "/port", pid);
        ASSERT_NE(port, 0);
        useSettings = &app.m_Settings;
        Open();
        CQxSettings& s = app.m_Settings;
        s.SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
        s.SetClient(L"ws", false, false, false);
        s.SetUser(L"alice", false, false, false);
        // Longer than the 500 ms that TearDown puts back. The refused second wait and the menu,
        // which closes after about 200 ms, are over before the box appears, and the 300 ms timers
        // of the last two tests fire while there is no box.
        guiplatform::SetServerWaitBoxDelay(milliseconds(1200));
    }
    void TearDown() override
    {
        guiplatform::SetServerWaitBoxDelay(milliseconds(500));
        // The quitting test has already lost its window and sets frame to null, so the window is
        // not destroyed twice.
        if (frame) frame->Destroy();
        frame = nullptr;
        EXPECT_TRUE(WaitGone());
        // pid is still 0 when no server was started, and kill with 0 would signal the whole
        // process group of the test. waitpid collects the ended server, so none is left as a
        // zombie.
        if (pid)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        // Hook and pointers are taken back only now, after the frame has gone, because the window
        // may use them while it closes.
        guiplatform::SetMessageBoxHook(nullptr);
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
        FrameFixture::TearDown();
    }

    std::vector<std::wstring> StatusRows() const
    {
        std::vector<std::wstring> rows;
        CStatusView* pane = frame->GetStatusPane();
        for (int i = 0; i < pane->GetRowCount(); ++i)
            rows.push_back(pane->GetRowText(i));
        return rows;
    }
    bool HasStatus(const wxString& text) const
    {
        for (const std::wstring& row : StatusRows())
            if (wxString(row).Contains(text)) return true;
        return false;
    }
    // The workspace as names and sizes: what a cancelled wait must leave.
    std::string Workspace() const
    {
        std::ostringstream out;
        std::error_code ec;
        // Both the start and each step report through ec, so a missing folder gives an empty
        // listing instead of an exception.
        for (auto it = std::filesystem::recursive_directory_iterator(home + "/ws", ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            out << it->path().string() << ' ' << (it->is_regular_file() ? it->file_size() : 0)
                << '\n';
        return out.str();
    }
    // A missing file reads as an empty string, which the rows take as "the tool never ran".
    std::string Recorded() const
    {
        std::ifstream in(home + "/tool.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A tool entry that notes its arguments in tool.txt.
    void RecordingTool(const std::wstring& args)
    {
        // Removes the notes of an earlier row, so that Recorded shows only what this tool does.
        std::filesystem::remove(home + "/tool.txt");
        const std::string script = home + "/tool.sh";
        // The stream is a temporary that closes at the end of the statement, so the script is
        // complete on disk before it is made executable and started. It appends to tool.txt, so a
        // second run would show as well.
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << home << "/tool.txt'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        CQxSettings& s = app.m_Settings;
        s.SetToolMenuName(0, L"Rec");
        s.SetToolCommand(0, std::wstring(script.begin(), script.end()));
        s.SetToolArguments(0, args);
        s.SetToolIsSubMenu(0, 0);
    }

    // Runs the row's operation and, while it waits, measures the gaps
    // between handled events, repaints the tool bar, opens a menu, waits
    // for the box and clicks its Cancel.
    Watch RunWatched(const WaitRow& row, bool screenshot)
    {
        Watch w;
        wxMenu popup;
        popup.Append(wxID_ANY, "Item");
        wxWindow* painted = frame->GetMainToolBar();
        painted->Bind(wxEVT_PAINT,
                      [&w](wxPaintEvent& e)
                      {
                          ++w.paints;
                          e.Skip();
                      });
        popup.Bind(wxEVT_MENU_OPEN,
                   [&w](wxMenuEvent& e)
                   {
                       w.menuOpened = true;
                       e.Skip();
                   });
        // tick measures and decides when each step is due, menu opens the popup and escape closes
        // it. They are needed because row.run blocks this function until the wait ends: all that
        // happens meanwhile must come from events.
        wxTimer tick, menu, escape;
        int ticks = 0, boxTick = 0;
        tick.Bind(wxEVT_TIMER,
                  [&](wxTimerEvent&)
                  {
                      const auto now = steady_clock::now();
                      const milliseconds gap = duration_cast<milliseconds>(now - w.last);
                      // Nothing is measured before the wait runs or without an earlier tick to
                      // compare with.
                      if (w.measuring && w.last != steady_clock::time_point{} && gap > w.longestGap)
                      {
                          w.longestGap = gap;
                          w.gapAt = std::string(w.menuOpened ? "menu " : "") +
                                    (w.boxSeen ? "box " : "") + std::to_string(ticks);
                      }
                      w.last = now;
                      // ticks counts only while a wait is active, so the step numbers below are
                      // relative to the start of the wait. last is updated before this, so the
                      // next gap starts from a fresh time.
                      if (!guiplatform::IsServerWaitActive()) return;
                      w.measuring = true;
                      // About every 100 ms the tool bar is marked for repainting, so that there is
                      // something to paint during the wait.
                      if (++ticks % 10 == 0) painted->Refresh();
                      if (ticks == 5)
                      {
                          // A second wait is refused at once.
                          CCmd_Info again;
                          // Only the way it ends matters: kRefused shows that the running wait
                          // turned the second one away.
                          w.nestedRefused =
                              guiplatform::RunAndWait(again, [&] { return again.Run(); }).end ==
                              guiplatform::ServerWaitEnd::kRefused;
                          // Opened from a timer of its own because PopupMenu returns only when the
                          // menu has closed. Called here, it would hold up this handler and the
                          // measuring with it.
                          menu.StartOnce(10);
                      }
                      wxDialog* box = guiplatform::ServerWaitBox();
                      // The box is accepted only after the menu has opened, and beyond tick 20, so
                      // the two steps come in a known order. The state of the frame is read at
                      // once, while the box is certainly up.
                      if (box && box->IsShownOnScreen() && !w.boxSeen && w.menuOpened && ticks > 20)
                      {
                          w.boxSeen = true;
                          w.frameBlocked = !frame->IsEnabled();
                          boxTick = ticks;
                      }
                      // Once the box has had time to paint: its picture,
                      // then a click on its Cancel.
                      if (box && w.boxSeen && ticks == boxTick + 30)
                      {
                          if (screenshot)
                          {
                              SaveScreenshot("quorl-server-wait.png");
                          }
                          auto* cancel = wxDynamicCast(
                              box->FindWindow(ToWx(IDC_SERVER_WAIT_CANCEL)), wxButton);
                          ASSERT_NE(cancel, nullptr);
                          // The simulator works in screen coordinates, so the centre is taken from
                          // the screen rectangle: a button at x = 100 and 80 wide is clicked at
                          // 140.
                          const wxRect r = cancel->GetScreenRect();
                          wxUIActionSimulator sim;
                          sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                          sim.MouseClick();
                          w.cancelAt = steady_clock::now();
                          // The picture and the simulator, which waits for
                          // its own events, take the test's time, not the
                          // window's.
                          w.last = w.cancelAt;
                      }
                  });
        menu.Bind(wxEVT_TIMER,
                  [&](wxTimerEvent&)
                  {
                      // Armed before the menu opens, since the next line does not return until
                      // Escape has closed it.
                      escape.StartOnce(200);
                      frame->PopupMenu(&popup, wxPoint(40, 40));
                  });
        escape.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
        tick.Start(10);
        const auto began = steady_clock::now();
        // Returns once the wait has ended, by the click on Cancel or by the server's late answer;
        // the timers above do their work inside this call.
        row.run(*this);
        const auto ended = steady_clock::now();
        tick.Stop();
        EXPECT_LT(ended - began, seconds(kHeldSeconds - 5))
            << row.name << ": the wait was not cut short";
        // Without a click there is no moment to measure from; the missing box is reported by the
        // calling test.
        if (w.cancelAt != steady_clock::time_point{})
        {
            // The transport asks its keep-alive every 500 ms; the rest is
            // room for a loaded machine, far below the server's delay.
            EXPECT_LT(duration_cast<milliseconds>(ended - w.cancelAt).count(), kCancelBoundMs)
                << row.name;
        }
        return w;
    }

    guiplatform::WxMessageBus bus;
    CQxAppState app;
    StringHost host;
    pid_t pid = 0;
    int port = 0;
};

// The rows run in this order on one frame and one server, so each must leave the settings usable
// for the next. A new wait is covered by adding a row.
const std::vector<WaitRow>& Waits()
{
    static const std::vector<WaitRow> rows = {
        {"the describe before a client switch", nullptr,
         [](SlowServer& t) { EXPECT_FALSE(t.frame->SwitchClient(L"other", false, false)); },
         [](SlowServer& t) { EXPECT_EQ(t.app.m_Settings.GetClient(), L"ws"); }},
        {"the where of the status pane's find in the pending pane",
         [](SlowServer& t)
         {
             // Find works from a status line, so one with a workspace path is added and then
             // selected. The new line is the last one, hence the row count less one.
             CStatusView* pane = t.frame->GetStatusPane();
             pane->AddMessage(std::wstring(t.home.begin(), t.home.end()) + L"/ws/a.c", 0, false,
                              true);
             const long last = pane->GetRowCount() - 1;
             pane->SetItemState(last, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
         },
         [](SlowServer& t) { t.frame->GetStatusPane()->OnFindInPending(); }, nullptr},
        {"the where of a start-up path", nullptr,
         [](SlowServer& t)
         {
             // An empty path is the answer of a cancelled lookup, so the check belongs to the
             // operation itself and the row needs no afterCancel.
             CQxLiveStartupOperations ops(*t.frame);
             EXPECT_EQ(ops.WhereDepotPath(std::wstring(t.home.begin(), t.home.end()) + L"/ws/a.c"),
                       L"");
         },
         nullptr},
        {"the info before a tool that names the client root",
         [](SlowServer& t) { t.RecordingTool(L"$r"); },
         [](SlowServer& t) { t.frame->OnToolCommand(ID_TOOL_FIRST); },
         [](SlowServer& t) { EXPECT_EQ(t.Recorded(), "") << "the tool ran after a cancel"; }},
        {"the opened files of a tool's %O",
         [](SlowServer& t)
         {
             t.RecordingTool(L"%O");
             auto* pending = static_cast<CPanePlaceholder*>(t.frame->GetRightPane(0));
             // Sends the pane the focus event directly instead of moving the real focus, which a
             // test window may not be given.
             wxChildFocusEvent focus(pending->GetContent());
             pending->ProcessWindowEvent(focus);
         },
         [](SlowServer& t) { t.frame->OnToolCommand(ID_TOOL_FIRST); },
         [](SlowServer& t) { EXPECT_EQ(t.Recorded(), "") << "the tool ran after a cancel"; }},
        {"the logout", nullptr, [](SlowServer& t) { t.frame->OnLogout(); }, nullptr},
        {"a tool the window waits for",
         [](SlowServer& t)
         {
             // The script writes "done" only after 8 s, so an empty Recorded shows that the wait
             // ended before the tool did.
             const std::string script = t.home + "/slow.sh";
             std::ofstream(script)
                 << "#!/bin/sh\nsleep 8\necho done > '" << t.home << "/tool.txt'\n";
             std::filesystem::permissions(script, std::filesystem::perms::owner_all);
             CQxSettings& s = t.app.m_Settings;
             s.SetToolMenuName(0, L"Slow");
             s.SetToolCommand(0, std::wstring(script.begin(), script.end()));
             s.SetToolArguments(0, L"");
             // Switched on for this row alone; its afterCancel switches it off again.
             s.SetToolIsRefresh(0, 1);
         },
         [](SlowServer& t) { t.frame->OnToolCommand(ID_TOOL_FIRST); },
         [](SlowServer& t)
         {
             EXPECT_EQ(t.Recorded(), "") << "the wait outlived the cancel";
             t.app.m_Settings.SetToolIsRefresh(0, 0);
         }},
    };
    return rows;
}
} // namespace

TEST_F(SlowServer, EveryWaitKeepsTheWindowGoingAndEndsOnCancel)
{
    const wxString cancelled = guiplatform::LoadStringResource(IDS_COMMAND_CANCELLED);
    bool first = true;
    for (const WaitRow& row : Waits())
    {
        SCOPED_TRACE(row.name);
        if (row.prepare) row.prepare(*this);
        // Noted after prepare and before the wait, so the comparison below covers just the
        // cancelled operation.
        const std::string before = Workspace();
        const size_t rowsBefore = StatusRows().size();
        // Only the first row takes a picture; the others would write the same file again.
        const Watch w = RunWatched(row, first);
        first = false;
        // Helps to find the cause when the box never came: the command and step lines from the
        // record file are added to the failure output.
        if (!w.boxSeen)
        {
            std::ifstream in(home + "/record");
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("command", 0) == 0 || line.rfind("step", 0) == 0)
                    ADD_FAILURE() << line;
        }
        EXPECT_TRUE(w.menuOpened);
        EXPECT_GT(w.paints, 0);
        EXPECT_TRUE(w.boxSeen);
        EXPECT_TRUE(w.frameBlocked) << "the box takes the input";
        EXPECT_TRUE(w.nestedRefused);
        EXPECT_LT(w.longestGap.count(), kLongestGapMs) << "at " << w.gapAt;
        // Checked without pumping events first: the wait, the busy lock and the disabled frame
        // must all be undone by the time the operation returns.
        EXPECT_FALSE(guiplatform::IsServerWaitActive());
        EXPECT_FALSE(app.m_ServerState.IsBusy()) << "the lock was not given back";
        EXPECT_TRUE(frame->IsEnabled());
        // The line about the cancel arrives with later events, so the loop is pumped for up to 15
        // s. The row count must have grown as well, so text that was there before is not enough.
        EXPECT_TRUE(PumpUntil(
            [&] { return StatusRows().size() > rowsBefore && HasStatus(cancelled); }, 15000));
        EXPECT_EQ(Workspace(), before);
        if (row.afterCancel) row.afterCancel(*this);
        // The cancelled command's connection is gone before the next row.
        EXPECT_TRUE(PumpUntil([] { return CQxCommandRunner::Get().Running() == 0; }, 15000));
        // The next row looks for the same text, and a line left over from this one would satisfy
        // it too early.
        frame->GetStatusPane()->DeleteAllItems();
    }
}

// Closing the program while a wait runs: quitting cancels the wait, the
// window goes once it has ended, and no worker is left.
TEST_F(SlowServer, QuittingDuringAWaitEndsItAndLeavesNoThread)
{
    // OnLogout below does not return while the wait runs, so the close has to come from a timer.
    wxTimer close;
    close.Bind(wxEVT_TIMER,
               [this](wxTimerEvent&)
               {
                   // Makes sure the close really falls into a wait; otherwise the test would pass
                   // without showing anything.
                   ASSERT_TRUE(guiplatform::IsServerWaitActive());
                   frame->Close(true);
               });
    close.StartOnce(300);
    const auto began = steady_clock::now();
    frame->OnLogout();
    // Far below the 20 s the server holds its answer, so only the quitting can have ended the
    // wait.
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - began).count(), 1500);
    EXPECT_TRUE(app.m_ServerState.IsQuitting());
    EXPECT_TRUE(WaitGone());
    // The window has deleted itself; a pointer kept here would make TearDown destroy it again.
    frame = nullptr;
    EXPECT_TRUE(PumpUntil([] { return CQxCommandRunner::Get().Running() == 0; }, 15000));
    app.m_ServerState.Clear();
}

// Before the box comes the window is the user's: the frame's Cancel is
// enabled by the wait's busy state and reaches the waited command.
TEST_F(SlowServer, TheFramesCancelReachesTheWaitedCommand)
{
    bool enabled = false;
    wxTimer cancel;
    cancel.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    // Asks the frame for the state of the menu item the way wx does before it
                    // shows a menu, then sends the command as a click would. Both happen inside
                    // the wait, so the answer reflects its busy state.
                    wxUpdateUIEvent update(ToWx(ID_CANCEL_COMMAND_MENU));
                    frame->ProcessWindowEvent(update);
                    enabled = update.GetEnabled();
                    wxCommandEvent command(wxEVT_MENU, ToWx(ID_CANCEL_COMMAND_MENU));
                    frame->ProcessWindowEvent(command);
                });
    // 300 ms is well before the box, which SetUp delays to 1200 ms, so the frame is still enabled
    // and its own Cancel is what gets tested.
    cancel.StartOnce(300);
    int boxes = 0;
    // Replaces the hook from SetUp with one that also counts, so that the last check can tell that
    // no message box was shown.
    guiplatform::SetMessageBoxHook(
        [&](const wxString&, const wxString&, unsigned)
        {
            ++boxes;
            return guiplatform::IDOK;
        });
    CQxLiveStartupOperations ops(*frame);
    const auto began = steady_clock::now();
    EXPECT_EQ(ops.WhereDepotPath(std::wstring(home.begin(), home.end()) + L"/ws/a.c"), L"");
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - began).count(), 1500);
    EXPECT_TRUE(enabled);
    // The wait ended before its delay ran out, so there must be no box left or still to come.
    EXPECT_EQ(guiplatform::ServerWaitBox(), nullptr);
    EXPECT_FALSE(app.m_ServerState.IsBusy());
    const wxString cancelled = guiplatform::LoadStringResource(IDS_COMMAND_CANCELLED);
    EXPECT_TRUE(PumpUntil([&] { return HasStatus(cancelled); }, 15000));
    // A cancel the user asked for is a warning: no error line, no box.
    CStatusView* pane = frame->GetStatusPane();
    // Rows with other text pass whatever their level; a row with the cancel text must be a
    // warning.
    for (int i = 0; i < pane->GetRowCount(); ++i)
        EXPECT_TRUE(!wxString(pane->GetRowText(i)).Contains(cancelled) ||
                    pane->GetRowLevel(i) == kStatusWarning)
            << pane->GetRowText(i);
    EXPECT_EQ(boxes, 0);
}
