/*
 * Drives the status pane, its log file and the alert colour of the status bar through a real main
 * window. StatusFixture prepares the environment, settings, language module, bus and hooks, and a
 * test then calls Open to create the window, so settings that must hold from the start are changed
 * before that call. Messages enter directly through AddStatusMessage or over the bus from
 * PostStatusMsg and AddToStatus, and the tests follow them into rows, recent rows, log bytes,
 * sounds and boxes. Hooks and current-object pointers are process-wide, so whatever a test sets
 * beyond the fixture it must also clear.
 */
#include "CMainFrame.h"
#include "CMsgBox.h"
#include "CQuorlToolBarImageList.h"
#include "CQxAppState.h"
#include "CQxErrorLog.h"
#include "CQxSettingsHost.h"
#include "CQxViewImageList.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxSound.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/statusbr.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace guiplatform;

namespace
{
std::string ReadFile(const std::string& path)
{
    // Binary mode keeps carriage returns and zero bytes for exact comparison. A file that cannot
    // be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// UTF-16LE bytes of ASCII text.
std::string Le(const std::string& ascii)
{
    // Holds for ASCII alone, where the high byte is zero: "2" becomes the bytes 32 00.
    std::string out;
    for (char c : ascii)
    {
        out += c;
        out += '\0';
    }
    return out;
}

// The little-endian byte order mark that the tests expect at the head of a log, before any line.
const std::string kBom("\xFF\xFE", 2);

// Counts its own destruction, which shows that a payload given to the bus was freed. The counter
// is held by reference and must outlive the object.
struct CountedText : CQxStatusText
{
    explicit CountedText(int& n) : deleted(n) {}
    ~CountedText() override { ++deleted; }
    int& deleted;
};

// The real main window over a fresh registry, a temporary-files folder of
// its own, the process's bus and an application state.
struct StatusFixture : testing::Test
{
    // The order matters: the environment is in place before the settings load, the language module
    // before the resources read from it, and the bus and application state before a test opens the
    // window.
    void SetUp() override
    {
        // mkdtemp writes the chosen name into this buffer, so it has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/quorl-status-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        temp = home + "/temp";
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        SetCurrentLanguageModule(&module);
        std::string error;
        ASSERT_TRUE(LoadXrcResources(module, error)) << error;
        bus = std::make_unique<WxMessageBus>();
        MessageBus::SetCurrent(bus.get());
        SetAppState(&state);
        settings().Profile().SetRegistryKey("Tessaryn");
        settings().LoadSettings();
        settings().SetTempFiles(std::wstring(temp.begin(), temp.end()));
        // A sound that the caller waits for is recorded with a trailing "!", so "TessarynError!"
        // and "TessarynWarning" also tell how they were played.
        SetSoundHook([this](const std::string& e, bool async)
                     { sounds.push_back(e + (async ? "" : "!")); });
        // The hooks answer in place of real boxes, which would otherwise wait for a user and block
        // the test.
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned type)
            {
                errorBoxes.push_back(text.ToStdWstring());
                lastBoxType = type;
                return IDOK;
            });
        SetMsgBoxHook(
            [this](CMsgBox& box)
            {
                msgBoxes.push_back(box.GetText().ToStdWstring());
                lastMsgButtons = box.GetButtonCount();
                lastMsgButton = box.GetButton(0).ToStdWstring();
                lastMsgLarge = box.IsLarge();
                return box.ResultOf(3);
            });
    }
    void TearDown() override
    {
        // Destroy on a top-level window only schedules its deletion. The idle steps below carry it
        // out, and the bus, state and resources must stay until the frame is really gone.
        if (frame) frame->Destroy();
        PumpUntil(
            []
            {
                wxTheApp->ProcessIdle();
                return g_pMainFrame.load() == nullptr;
            });
        SetSoundHook(nullptr);
        SetMessageBoxHook(nullptr);
        SetMsgBoxHook(nullptr);
        SetAppState(nullptr);
        MessageBus::SetCurrent(nullptr);
        bus.reset();
        UnloadXrcResources();
        SetCurrentLanguageModule(nullptr);
        std::filesystem::remove_all(home);
    }
    // The settings live inside the application state, so the window and the code that asks for the
    // current state see the same values.
    CQxSettings& settings() { return state.m_Settings; }
    void Open()
    {
        views.Create();
        tools.Create();
        // The frame gets the addresses of the exit flag and the modal counter, so a test can
        // change or read them after the window is open.
        frame = new CMainFrame({settings(), tools, views, &state.m_bExitOnError, &modalCount});
        ASSERT_TRUE(frame->Create("Quorl"));
        frame->ActivateFrame();
        ASSERT_TRUE(PumpUntil([this] { return frame->IsShownOnScreen(); }));
        ASSERT_TRUE(PumpPending()) << "the new window's events handled";
        pane = frame->GetStatusPane();
        ASSERT_NE(pane, nullptr);
    }
    std::vector<std::wstring> Rows() const
    {
        std::vector<std::wstring> rows;
        for (int i = 0; i < pane->GetRowCount(); ++i)
            rows.push_back(pane->GetRowText(i));
        return rows;
    }
    std::string LogBytes() const { return ReadFile(temp + "/Qrlerr00.txt"); }
    // The colour of the status bar's middle, from a screenshot.
    // Events and idle steps (the list redraws in the idle step).
    static void Settle() { EXPECT_TRUE(PumpIdle()) << "events and idle steps done"; }
    // Returns wxNullColour when the screenshot cannot be taken or loaded; callers check IsOk on
    // the first sample before comparing with it.
    wxColour BarPixel()
    {
        Settle();
        const std::string shot = home + "/bar.png";
        if (!SaveScreenshot(shot)) return wxNullColour;
        wxImage image;
        if (!image.LoadFile(shot, wxBITMAP_TYPE_PNG)) return wxNullColour;
        wxStatusBar* bar = frame->GetStatusBar();
        wxRect field;
        bar->GetFieldRect(0, field);
        // The sample lies 20 pixels inside the right end of the first field, away from text that
        // starts at its left. Screen coordinates index the image because the screenshot is taken
        // without naming a window.
        const wxPoint p =
            bar->ClientToScreen(wxPoint(field.x + field.width - 20, field.y + field.height / 2));
        return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
    }

    std::string home, temp;
    LanguageModule module;
    std::unique_ptr<WxMessageBus> bus;
    CQxAppState state;
    int modalCount = 0;
    CQxViewImageList views;
    CQuorlToolBarImageList tools;
    CMainFrame* frame = nullptr;
    CStatusView* pane = nullptr;
    std::vector<std::string> sounds;
    std::vector<std::wstring> errorBoxes, msgBoxes;
    unsigned lastBoxType = 0;
    int lastMsgButtons = -1;
    std::wstring lastMsgButton;
    bool lastMsgLarge = false;
};
} // namespace

TEST(StatusPaneRules, TimeStampsAndLimits)
{
    struct Stamp
    {
        int h, m, s;
        bool clock24;
        const wchar_t* text;
    };
    // With the 12-hour clock, hour 0 stays "0" and only hours above 12 are reduced, so 13 gives
    // "1" and 12 stays "12". The 24-hour form pads the hour to two digits. Both end in the blank
    // that separates stamp and text.
    const Stamp stamps[] = {
        {0, 5, 9, false, L"0:05:09 "},   {13, 5, 9, false, L"1:05:09 "},
        {12, 0, 0, false, L"12:00:00 "}, {23, 59, 59, false, L"11:59:59 "},
        {0, 5, 9, true, L"00:05:09 "},   {13, 5, 9, true, L"13:05:09 "},
    };
    for (const Stamp& s : stamps)
        EXPECT_EQ(CStatusView::TimeStamp(s.h, s.m, s.s, s.clock24), s.text);

    // The expected limit is a sixteenth of the list's maximum, held between 250 and 2000 but not
    // above the maximum itself: 5000 / 16 gives 312, 1000 / 16 gives 62 and is raised to 250,
    // 40000 / 16 gives 2500 and is cut to 2000, and 100 stays 100.
    const int limits[][2] = {{1000, 250},   {4000, 250},   {5000, 312},
                             {32000, 2000}, {40000, 2000}, {100, 100}};
    for (const auto& l : limits)
        EXPECT_EQ(CStatusView::RecentLimit(l[0]), l[1]) << l[0];

    // A log line is a level digit, one blank and the text. The line end is removed, while blanks
    // inside the text are kept.
    int level = -1;
    std::wstring text;
    EXPECT_TRUE(CStatusView::ParseLogLine(L"2 ab\r\n", level, text));
    EXPECT_EQ(level, 2);
    EXPECT_EQ(text, L"ab");
    EXPECT_TRUE(CStatusView::ParseLogLine(L"6 with blanks  inside\r\n", level, text));
    EXPECT_EQ(text, L"with blanks  inside");
    EXPECT_FALSE(CStatusView::ParseLogLine(L"x y", level, text));
}

TEST(StatusPacking, ParamsAndPostsToTheMainWindow)
{
    // The level takes the low 16 bits and the flag is bit 16. A level of 0x12345 is cut to 0x2345,
    // otherwise its high part would read as the flag.
    EXPECT_EQ(StatusParam(3, true), 0x10003);
    EXPECT_EQ(StatusParam(1, false), 1);
    EXPECT_EQ(StatusParam(0x12345, false), 0x2345);

    // A main window that records what reaches it.
    struct Recorder : ReplyTarget
    {
        // Taking the payload moves the text out of the message, and the unique pointer frees it
        // here. The parameter is recorded even if no text came along.
        intptr_t OnBusMessage(BusMessage& m) override
        {
            params.push_back(m.lParam);
            if (auto text = m.TakePayload<CQxStatusText>()) texts.push_back(text->text);
            return 0;
        }
        std::vector<intptr_t> params;
        std::vector<std::wstring> texts;
    } recorder;
    WxMessageBus bus;
    MessageBus::SetCurrent(&bus);
    CQxAppState state;
    SetAppState(&state);
    EXPECT_FALSE(PostStatusMsg(L"no window yet", 1)); // dropped
    state.SetMainWindow(bus.Register(&recorder));
    // An empty text is refused even though a main window is registered by now.
    EXPECT_FALSE(PostStatusMsg(L"", 1));
    std::thread worker(
        []
        {
            EXPECT_TRUE(PostStatusMsg(L"err", 3, true));
            AddToStatus(L"from a worker", 1);
        });
    // Joining first fixes the order: both worker messages are already queued when this thread adds
    // its own.
    worker.join();
    AddToStatus(L"here", 2); // on this thread: delivered before it returns
    // Only the direct message has arrived, since the queued ones wait for the event loop. That is
    // why the parameters below read 2, 0x10003, 1 although the worker posted first.
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_EQ(recorder.texts[0], L"here");
    EXPECT_TRUE(PumpUntil([&] { return recorder.texts.size() == 3; }));
    EXPECT_EQ(recorder.params, (std::vector<intptr_t>{2, 0x10003, 1}));
    EXPECT_EQ(recorder.texts[1], L"err");
    // The bus, the state and the recorder are locals, so the process-wide pointers to them are
    // cleared before they go out of scope.
    SetAppState(nullptr);
    MessageBus::SetCurrent(nullptr);
}

TEST_F(StatusFixture, AMessageBecomesRowsAndLogLines)
{
    Open();
    // The tab is dropped, both kinds of line end split the text, and the final line feed adds no
    // row. Rows after the first carry the level plus 4, so "ab" has level 2 and "c" has level 6.
    frame->AddStatusMessage(L"a\tb\r\nc\n", 2, false);
    ASSERT_EQ(pane->GetRowCount(), 2);
    EXPECT_EQ(pane->GetRowText(0), L"ab");
    EXPECT_EQ(pane->GetRowLevel(0), 2);
    EXPECT_EQ(pane->GetRowText(1), L"c");
    EXPECT_EQ(pane->GetRowLevel(1), 6);
    EXPECT_EQ(LogBytes(), kBom + Le("2 ab\r\n6 c\r\n"));
    EXPECT_EQ(sounds, (std::vector<std::string>{"TessarynWarning"}));
    EXPECT_TRUE(msgBoxes.empty());

    // With the flag: the box with one "OK" and the text without tabs.
    frame->AddStatusMessage(L"a\tb\r\nc\n", 2, true);
    ASSERT_EQ(msgBoxes.size(), 1u);
    // The box text is built separately from the rows: a line feed goes in front, a tab becomes a
    // blank and the line ends stay.
    EXPECT_EQ(msgBoxes[0], L"\na b\r\nc\n");
    EXPECT_EQ(lastMsgButtons, 1);
    EXPECT_EQ(lastMsgButton, L"OK");
    EXPECT_FALSE(lastMsgLarge);

    // Nothing at all: no row, no log line, no sound, no box.
    sounds.clear();
    frame->AddStatusMessage(L"\n\t\n", 2, true);
    frame->AddStatusMessage(L"", 3, false);
    // Still the four rows of the two earlier calls, two from each.
    EXPECT_EQ(pane->GetRowCount(), 4);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(msgBoxes.size(), 1u);
    EXPECT_TRUE(errorBoxes.empty());

    // An error without the flag: the error sound (waited for) and box, the
    // application's modal counter up for it and back.
    frame->AddStatusMessage(L"It failed", 3, false);
    EXPECT_EQ(sounds, (std::vector<std::string>{"TessarynError!"}));
    EXPECT_EQ(errorBoxes, (std::vector<std::wstring>{L"It failed"}));
    // Only the icon bits are compared, so the buttons in the box type do not matter here.
    EXPECT_EQ(lastBoxType & MB_ICONMASK, unsigned(MB_ICONHAND));
    EXPECT_EQ(modalCount, 0);

    // A long flagged text uses the large form.
    frame->AddStatusMessage(std::wstring(199, L'x'), 0, true);
    EXPECT_TRUE(lastMsgLarge);
    frame->AddStatusMessage(std::wstring(194, L'x'), 0, true);
    EXPECT_FALSE(lastMsgLarge);
    frame->AddStatusMessage(L"1\n2\n3\n4\n5\n6\n7", 0, true);
    EXPECT_TRUE(lastMsgLarge);
}

TEST_F(StatusFixture, LevelsShownWhileOnlyImportantRowsAreShown)
{
    settings().SetShowStatusMsgs(0);
    settings().SetShowStatusTime(1);
    settings().SetUse24hourClock(0);
    // A fixed clock makes the stamps predictable: 13:05:09 shows as "1:05:09 ". The hook is static
    // and would outlast this test, so it is cleared at the end.
    CStatusView::SetClockHook([](int& h, int& m, int& s) { h = 13, m = 5, s = 9; });
    Open();
    frame->AddStatusMessage(L"done\nsecond line", 1, false);
    frame->AddStatusMessage(L"quiet", 0, false);
    frame->AddStatusMessage(L"not shown", 4, false);
    // Only the first row of the level 1 message passes. Its second line has level 5, and levels 0
    // and 4 are held back as well.
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1:05:09 done"}));
    EXPECT_EQ(LogBytes(), kBom); // nothing logged
    // The recent rows keep "done", "second line" and "quiet", although two of them are not shown.
    // The level 4 message is not kept even here.
    EXPECT_EQ(pane->GetRecentRows().size(), 3u);
    EXPECT_EQ(pane->GetRecentRows().back(), L"0 1:05:09 quiet\r\n");

    // A message that starts with a line feed: a first row of the stamp.
    frame->AddStatusMessage(L"\nwarned", 2, false);
    // The text before the leading line feed is empty, so the stamp alone forms the row of level 2
    // and "warned" follows as its level 6 continuation.
    EXPECT_EQ(pane->GetRowText(1), L"1:05:09 ");
    EXPECT_EQ(pane->GetRowText(2), L"warned");

    // Every level again, from the recent rows.
    pane->OnToggleShowAll();
    EXPECT_EQ(settings().m_ShowStatusMsgs.load(), 1);
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1:05:09 done", L"second line", L"1:05:09 quiet",
                                                 L"1:05:09 ", L"warned"}));
    // The important rows again, from the log: rows of levels 1, 2, 3 and
    // 5 only, since the re-added rows are not logged again.
    pane->OnToggleShowAll();
    // "done" is lost by this round trip because level 1 was not logged. The log holds the stamp
    // row at level 2 and "warned" at level 6, and only the first of these passes the filter.
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1:05:09 "}));
    CStatusView::SetClockHook(nullptr);
}

TEST_F(StatusFixture, TheListKeepsMaxStatusLinesRows)
{
    settings().SetMaxStatusLines(5000);
    Open();
    EXPECT_EQ(pane->GetMaxRecent(), 312);
    // Drawing is off while the rows are added, which spares the list a repaint for each of 5001
    // rows.
    pane->SetRedraw(false);
    for (int i = 1; i <= 5001; ++i)
        pane->AddMessage(L"row " + std::to_wstring(i), 1, false, false);
    pane->SetRedraw(true);
    EXPECT_EQ(pane->GetRowCount(), 5000);
    EXPECT_EQ(pane->GetItemCount(), 5000);
    // One row more than the maximum was added, so exactly the oldest, "row 1", has been dropped.
    EXPECT_EQ(pane->GetRowText(0), L"row 2");
    EXPECT_EQ(pane->GetRowText(4999), L"row 5001");
    EXPECT_EQ(pane->GetItemText(4999), "row 5001");
    // The recent rows settle at one more than their limit of 312: rows 4689 to 5001 are 313 rows.
    EXPECT_EQ(pane->GetRecentRows().size(), 313u);
    EXPECT_EQ(pane->GetRecentRows().front(), L"1 row 4689\r\n");
    pane->Clear();
    EXPECT_EQ(pane->GetRowCount(), 0);
    // Clear empties the list but leaves the recent rows, from which the view can be filled again.
    EXPECT_EQ(pane->GetRecentRows().size(), 313u);
}

TEST_F(StatusFixture, WorkerLinesArriveInOrderWhileTheTimerTicks)
{
    // The maximum equals the number of lines sent, so no row is trimmed before the order is
    // checked.
    settings().SetMaxStatusLines(100000);
    Open();
    ASSERT_TRUE(frame->IsTimerRunning());
    constexpr int kLines = 100000;
    std::thread worker(
        []
        {
            for (int i = 0; i < kLines; ++i)
                PostStatusMsg(L"line " + std::to_wstring(i), 0);
        });
    // This thread has to pump while the worker posts, because the rows are added here and not on
    // the worker.
    const bool all = PumpUntil([this] { return pane->GetRowCount() == kLines; }, 120000);
    // The join comes before the assertion: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the program.
    worker.join();
    ASSERT_TRUE(all) << pane->GetRowCount();
    // A plain comparison with FAIL stops at the first wrong row instead of reporting up to 100000
    // of them.
    for (int i = 0; i < kLines; ++i)
        if (pane->GetRowText(i) != L"line " + std::to_wstring(i))
            FAIL() << "row " << i << " is " << wxString(pane->GetRowText(i));

    // A batch: every line, drawing on again at the end; level 4 drops it.
    PostStatusLines({L"b1", L"b2"}, 1);
    PostStatusLines({L"hidden"}, 4);
    int deleted = 0;
    auto quiet = std::make_unique<CountedText>(deleted);
    quiet->text = L"quiet";
    // The fourth argument is the packed parameter, here level 4 without the flag. The line is not
    // shown, but its payload must still be deleted exactly once.
    bus->Post(frame->GetBusTarget(), WM_STATUS_TEXT, 0, 4, std::move(quiet));
    EXPECT_TRUE(PumpUntil([&] { return deleted == 1; }));
    EXPECT_TRUE(PumpPending()) << "the line shown";
    EXPECT_EQ(pane->GetRowCount(), kLines); // the two oldest made room
    EXPECT_EQ(pane->GetRowText(0), L"line 2");
    EXPECT_EQ(pane->GetRowText(kLines - 1), L"b2");
    EXPECT_FALSE(pane->IsRedrawOff());
}

TEST_F(StatusFixture, ALoggedWarningTurnsTheBarRedUntilThePaneIsActivated)
{
    Open();
    // The colour before any warning is the reference for the return to normal further down.
    const wxColour plain = BarPixel();
    ASSERT_TRUE(plain.IsOk());
    EXPECT_NE(plain, CMainFrame::kAlertColour);

    AddToStatus(L"careful", 2);
    EXPECT_EQ(frame->m_nAlertLevel, 2);
    // An empty text makes the frame write its second field again, which then shows the caption for
    // the current alert level.
    frame->SetStatusBarText("");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), LoadStringResource(IDS_CAPTION_WARNING));
    EXPECT_EQ(BarPixel(), CMainFrame::kAlertColour);
    // The screenshot for review: the status pane with its rows.
    AddToStatus(L"Sync completed", 1);
    AddToStatus(L"Connecting to demo:1666", 0);
    EXPECT_TRUE(pane->IsShownOnScreen());
    SaveScreenshot("quorl-statuspane.png", frame);

    // An error raises it; a later warning keeps it.
    frame->AddStatusMessage(L"broken", 3, true);
    frame->AddStatusMessage(L"again", 2, false);
    EXPECT_EQ(frame->m_nAlertLevel, 3);
    frame->SetStatusBarText("");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), LoadStringResource(IDS_CAPTION_ERROR));

    // Activation resets the alert level, empties the second field and selects the newest row.
    pane->OnActivateView(true);
    EXPECT_EQ(frame->m_nAlertLevel, 0);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "");
    EXPECT_EQ(pane->GetItemState(pane->GetItemCount() - 1, wxLIST_STATE_SELECTED),
              wxLIST_STATE_SELECTED);
    EXPECT_EQ(BarPixel(), plain);

    // Opening the log clears it too.
    wxString opened;
    // The hook stands in for opening the log and writes to a local by reference, so it must be
    // cleared before the test ends.
    CStatusView::SetOpenLogHook([&](const std::wstring& path, bool) { opened = path; });
    AddToStatus(L"careful", 2);
    wxCommandEvent open(wxEVT_MENU, CommandIds::ToWx(ID_OPEN_ERROR_LOG)); // the frame's command
    frame->ProcessWindowEvent(open);
    EXPECT_EQ(opened, wxString(temp + "/Qrlerr00.txt"));
    EXPECT_EQ(frame->m_nAlertLevel, 0);
    CStatusView::SetOpenLogHook(nullptr);

    // The exit-on-error mode never turns it red, and shows every logged
    // message in the box.
    state.m_bExitOnError = true;
    frame->AddStatusMessage(L"warned", 2, false);
    EXPECT_EQ(frame->m_nAlertLevel, 0);
    // The box appears although the call passed false for its flag.
    EXPECT_EQ(msgBoxes.back(), L"\nwarned");
}

TEST_F(StatusFixture, TheLogIsNeverALinkAndASecondInstanceTakesTheNextName)
{
    // A link planted at the first name is not followed.
    std::filesystem::create_directories(temp);
    const std::string victim = home + "/victim.txt";
    std::ofstream(victim) << "keep me";
    // The link must exist before Open, since the log is opened while the window is being created.
    // With the first name occupied, the log moves on to number 01.
    std::filesystem::create_symlink(victim, temp + "/Qrlerr00.txt");
    Open();
    EXPECT_EQ(pane->GetErrorLog().GetPath(),
              std::wstring(temp.begin(), temp.end()) + L"/Qrlerr01.txt");
    EXPECT_EQ(ReadFile(victim), "keep me");
    AddToStatus(L"logged", 2);
    EXPECT_EQ(ReadFile(temp + "/Qrlerr01.txt"), kBom + Le("2 logged\r\n"));

    // A second instance (another process) cannot have the held log: it
    // takes the next name and leaves this one's lines alone.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The log has to be opened by another process for the held file to count as taken by a second
    // instance.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        CQxErrorLog log;
        log.Open(std::wstring(temp.begin(), temp.end()));
        log.Write(L"2 second\r\n");
        const std::string path(log.GetPath().begin(), log.GetPath().end());
        (void)!write(fds[1], path.data(), path.size());
        // _exit runs no destructors or exit handlers and flushes no stdio buffers, so the child
        // leaves the inherited test state alone. The line found in its log below must therefore
        // have reached the file within Write.
        _exit(0);
    }
    // While this process holds a write end, the read below could not see the end of the pipe and
    // would hang if the child died without writing.
    close(fds[1]);
    char buf[512] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, size_t(n)), temp + "/Qrlerr02.txt");
    EXPECT_EQ(ReadFile(temp + "/Qrlerr01.txt"), kBom + Le("2 logged\r\n"));
    EXPECT_EQ(ReadFile(temp + "/Qrlerr02.txt"), kBom + Le("2 second\r\n"));

    // Once the first instance is gone its name is free again, and the next
    // start truncates it.
    frame->Destroy();
    // TearDown destroys the frame if this pointer is set, so it is cleared to avoid a second
    // Destroy.
    frame = nullptr;
    PumpUntil(
        []
        {
            wxTheApp->ProcessIdle();
            return g_pMainFrame.load() == nullptr;
        });
    CQxErrorLog again;
    ASSERT_TRUE(again.Open(std::wstring(temp.begin(), temp.end())));
    EXPECT_EQ(again.GetPath(), std::wstring(temp.begin(), temp.end()) + L"/Qrlerr01.txt");
    // Only the mark remains: "2 logged" is gone. The first name is still occupied by the link,
    // which is why the free one is number 01.
    EXPECT_EQ(ReadFile(temp + "/Qrlerr01.txt"), kBom);
}

TEST_F(StatusFixture, TheMachineKeyWarningIsTheFirstLine)
{
    // The program's settings host posts registry warnings as status lines.
    struct Host : CQxSettingsHost
    {
        std::wstring LoadStringResource(int) override { return {}; }
        void PostClientChanged(int) override {}
        void PostUserChanged(int) override {}
        void SendPortChanging() override {}
        void ShowRegistryError(const std::wstring& text) override
        {
            PostStatusMsg(text, kStatusWarning);
        }
        void SetCrashReportEnabled(bool) override {}
    } host;
    // The host is a local while the settings belong to the fixture, so it is detached again at the
    // end of the test.
    settings().SetHost(&host);
    // A machine store that cannot be written: its folder is a file.
    std::ofstream(home + "/machine") << "not a folder";
    Open();
    // The warning was posted and not added directly, so the row appears only after events are
    // handled.
    PumpUntil([this] { return pane->GetRowCount() > 0; }, 2000);
    ASSERT_GE(pane->GetRowCount(), 1);
    EXPECT_EQ(pane->GetRowLevel(0), 2);
    EXPECT_EQ(frame->m_nAlertLevel, 2);
    // Four bytes are the two of the mark and the two of the level digit, which leaves the wording
    // of the warning open.
    EXPECT_EQ(ReadFile(temp + "/Qrlerr00.txt").substr(0, 4), kBom + Le("2"));
    settings().SetHost(static_cast<CQxSettingsHost*>(nullptr));
}

TEST_F(StatusFixture, MessagePaneTextsAndTheToolsLine)
{
    Open();
    wxStatusBar* bar = frame->GetStatusBar();
    frame->SetMessageText("Ready");
    EXPECT_EQ(bar->GetStatusText(0), "Ready");
    // A count above zero appends the modal notice to the same text.
    frame->m_nModalCount = 1;
    frame->SetMessageText("Ready");
    EXPECT_EQ(bar->GetStatusText(0), "Ready" + LoadStringResource(IDS_MODAL_DIALOG_OPEN));
    frame->m_nModalCount = 0;

    // A tools-menu item puts its line in the message pane; another item
    // takes it away.
    frame->m_bUserActivity = false;
    bar->SetStatusText("prompt of a tool", 0);
    frame->OnMenuSelect(58001);
    EXPECT_TRUE(frame->m_bUserActivity);
    frame->OnMenuSelect(58064);
    bar->SetStatusText("still the tool", 0);
    frame->OnMenuSelect(57665);
    // The line is cleared because the previous selection was a tool item, whatever text the field
    // holds by then. That clearing also ends the tool state, so the next selection leaves the
    // field alone.
    EXPECT_EQ(bar->GetStatusText(0), "");
    bar->SetStatusText("another prompt", 0);
    frame->OnMenuSelect(57664); // no tool line shown: left alone
    EXPECT_EQ(bar->GetStatusText(0), "another prompt");
}
