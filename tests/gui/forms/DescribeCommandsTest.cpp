// The describe window's commands: how a selection is read (tables), and
// the commands against the test server's demo depot, with the diff
// program, the desktop's opener and the message boxes recorded.
#include "CCmd_Get.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "CQxDescribeLinks.h"
#include "CQxFileInfoCommand.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "IQxWindowHost.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxRunApp.h"
#include "ResourceModule.h"
#include "UserProgram.h"
#include "WxMessageBus.h"
#include "dialogs/DialogsFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <wx/frame.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include <mutex>
#include <string>
#include <vector>

using namespace guiplatform;

// The functions under test are static and work on plain text, so this test needs neither a window
// nor the server.
TEST(DescribeSelection, PathsRevisionsWordsJobsAndHeaders)
{
    const struct
    {
        const char* selection;
        const char* path;
        // Stays -1 unless a positive number follows the '#': "#0", "#head" and a bare path all
        // give -1, and revText tells them apart. From "#12 - edit" the leading digits give 12
        // while revText keeps "12 - edit".
        int revision;
        const char* revText;
    } paths[] = {
        {"//depot/a.c#2", "//depot/a.c", 2, "2"},
        {"//depot/a.c#0", "//depot/a.c", -1, "0"},
        {"//depot/a.c#head", "//depot/a.c", -1, "head"},
        {"//depot/a.c", "//depot/a.c", -1, ""},
        {"//depot/a b.c#12 - edit", "//depot/a b.c", 12, "12 - edit"},
    };
    for (const auto& r : paths)
    {
        wxString path, revText;
        // Starts at 0, a value no row expects, so a row expecting -1 also proves that the function
        // wrote its result.
        int revision = 0;
        CSpecDescDlg::SplitPathRevision(r.selection, path, revision, &revText);
        EXPECT_EQ(path, r.path) << r.selection;
        EXPECT_EQ(revision, r.revision) << r.selection;
        EXPECT_EQ(revText, r.revText) << r.selection;
    }

    const struct
    {
        // The command decides which part of "bob@bobws" counts: the client command takes what
        // follows the '@', the user command what precedes it. A label may contain an '@', so "a@b"
        // stays whole, and blanks around a job are trimmed.
        uint32_t command;
        const char* selection;
        const char* word;
    } words[] = {
        {ID_DESCRIBE_CLIENT, "bob@bobws", "bobws"}, {ID_DESCRIBE_USER, "bob@bobws", "bob"},
        {ID_DESCRIBE_CLIENT, "bobws", "bobws"},     {ID_DESCRIBE_JOB, " job1 ", "job1"},
        {ID_DESCRIBE_LABEL, "a@b", "a@b"},
    };
    for (const auto& r : words)
        EXPECT_EQ(CSpecDescDlg::DescribeWord(r.command, r.selection), r.word) << r.selection;

    const struct
    {
        const char* text;
        // True when the placeholder is the whole body of the Description field, with or without a
        // final line end. Words after it, or the same placeholder under Notes, mean the job
        // exists.
        bool missing;
    } jobs[] = {
        {"Job:\tnew\r\n\r\nDescription:\r\n\t<enter description here>\r\n", true},
        {"Job:\tnew\r\n\r\nDescription:\r\n\t<enter description here>", true},
        {"Job:\tj\r\n\r\nDescription:\r\n\t<enter description here> and more\r\n", false},
        {"Job:\tj\r\n\r\nNotes:\r\n\t<enter description here>\r\n", false},
        {"Job:\tj\r\n\r\nDescription:\r\n\tA real job.\r\n", false},
    };
    for (const auto& r : jobs)
        EXPECT_EQ(CSpecDescDlg::IsMissingJob(r.text), r.missing) << r.text;

    CSpecDescDlg::Diff2Sides sides;
    ASSERT_TRUE(CSpecDescDlg::ParseDiff2Header(
        "==== //depot/a.c#1 (text) - //depot/b.c#3 (text+x) ==== content", sides));
    EXPECT_EQ(sides.path1, "//depot/a.c");
    EXPECT_EQ(sides.rev1, 1);
    EXPECT_EQ(sides.type1, "text");
    EXPECT_EQ(sides.path2, "//depot/b.c");
    EXPECT_EQ(sides.rev2, 3);
    EXPECT_EQ(sides.type2, "text+x");
    // Each of these lacks something a header needs: the first three have no second side, and the
    // last has nothing in front of its first '#'. All must be refused, not half parsed into a
    // usable result.
    for (const char* bad : {"==== content", "==== //depot/a.c#1 (text)", "==== //depot/a.c (text)",
                            "#1 (text) - //depot/b.c#3 (text)"})
        EXPECT_FALSE(CSpecDescDlg::ParseDiff2Header(bad, sides)) << bad;
}

namespace
{
// Plays the part of the main window for the describe window. Three members matter to the tests:
// closed windows are destroyed, the status text is kept, and the depot target leads to the
// fixture's own frame. The rest do nothing or return a neutral value.
struct Host : IQxWindowHost
{
    void AddModelessWindow(wxWindow*) override {}
    // The host destroys the window reported as closed. For a top-level window wx puts the deletion
    // off until the event loop is idle, so the tests pump before they rely on it being gone.
    void ModelessClosed(wxWindow* w) override { w->Destroy(); }
    void SetStatusBarText(const wxString& t) override { status = t; }
    void DelayAutoRefresh() override {}
    void SetPanesRedraw(bool) override {}
    bool PrintText(const wxString&, const wxString&) override { return true; }
    void PageSetup() override {}
    wxString GetFindText() const override { return {}; }
    int GetFindFlags() const override { return 0; }
    void ShowPreferencesPage(uint32_t) override {}
    void PostFrameCommand(uint32_t) override {}
    bool InHistoryMode() const override { return false; }
    bool HasMorvaneTools() const override { return false; }
    TargetId GetDepotTarget() const override { return depot; }

    // Holds only the latest text, so an empty string means either that nothing was shown or that
    // the last text was cleared.
    wxString status;
    TargetId depot = 0;
};

// A description that names what the commands act on, one per line.
const wchar_t* const kText = L"Change 2 by bob@ws on 2023/11/14\n\n"
                             L"\tUtil implementation.\n\n"
                             L"Affected files ...\n\n"
                             L"... //depot/src/main.c#2 edit\n"
                             L"... //depot/src/main.c#1 add\n"
                             L"... //depot/src/main.c#0 none\n"
                             L"... //depot/src/main.c#head\n"
                             L"see //depot/src/main.c and nosuchlabel or -x\n"
                             L"mail <bob@example.com> or http://example.com/x\n";

class DescribeCommands : public DialogsFixture
{
protected:
    // The base fixture goes first because home and state are used right after it. The server
    // follows, then the environment that points to it, and only then the settings are loaded, so
    // that they are read with those variables in place. Windows and hooks come last.
    void SetUp() override
    {
        DialogsFixture::SetUp();
        const std::string portFile = home + "/port";
        port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo",
                                "--demo-root", home + "/ws", "--port-file", portFile},
                               portFile, pid);
        // A port of 0 counts as a failed start; the assertion ends the setup here and the test
        // body does not run.
        ASSERT_NE(port, 0);
        setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        setenv("QXUSER", "alice", 1);
        setenv("QXCLIENT", "ws", 1);
        state->m_Settings.LoadSettings();
        bus = std::make_unique<WxMessageBus>();
        MessageBus::SetCurrent(bus.get());
        IQxWindowHost::Set(&host);
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
        depot = new wxFrame(nullptr, wxID_ANY, "depot");
        depot->Bind(wxEVT_QX_MESSAGE,
                    [this](QxMessageEvent& e)
                    {
                        // The payload is taken out of the event and only its arguments are kept
                        // for the sync test. Other messages keep their payload, and each message
                        // is answered with 0.
                        if (e.GetMessage() == WM_SYNC_DONE)
                            if (auto get = e.TakePayload<CCmd_Get>()) synced = get->GetArgs();
                        e.SetResult(0);
                    });
        // GetDepotTarget hands this target out, so messages sent to the depot arrive at the
        // handler bound above. The frame must exist before it can be attached.
        host.depot = WindowTarget::Attach(depot);
        // Answers IDOK at once, so no message box stops the test, and keeps the texts in the order
        // they were shown.
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text);
                return IDOK;
            });
        // Records the arguments and reports success without starting a diff program.
        SetRunAppHook(
            [this](int, int, int, std::unique_ptr<CQxDiffCleanup>&, std::wstring&,
                   const std::vector<std::wstring>& args, bool&)
            {
                std::lock_guard<std::mutex> lock(mutex);
                diffs.push_back(args);
                return true;
            });
        // Keeps the argument list of a program that would have been started and returns 0, so no
        // browser or mail program opens on the desktop.
        platform::SetUserProgramHooks({[this](const platform::UserProgram& p)
                                       {
                                           std::lock_guard<std::mutex> lock(mutex);
                                           started.push_back(p.argv);
                                           return 0;
                                       },
                                       {}});
    }
    void TearDown() override
    {
        // Commands still running could call the hooks or post to the windows, so they get up to
        // ten seconds to finish before anything is taken down.
        PumpUntil([] { return CQxCommandRunner::Get().Running() == 0; }, 10000);
        if (window) window->DestroyWindow();
        owner->Destroy();
        depot->Destroy();
        // Destroy only marks a frame for deletion. Pumping here lets the windows go while the
        // hooks, the host and the message bus are still in place.
        PumpIdle();
        platform::SetUserProgramHooks();
        SetRunAppHook(nullptr);
        SetMessageBoxHook(nullptr);
        IQxWindowHost::Set(nullptr);
        // The bus is registered as a raw pointer, so it is unregistered before the object behind
        // it is freed.
        MessageBus::SetCurrent(nullptr);
        bus.reset();
        StopServer();
        for (const char* name : {"QXPORT", "QXUSER", "QXCLIENT"})
            unsetenv(name);
        DialogsFixture::TearDown();
    }
    // Can be called twice: a test may stop the server early and TearDown then finds pid at 0.
    // Resetting pid matters, because kill with 0 would signal the test's own process group.
    // waitpid returns once the server has ended and leaves no zombie behind.
    void StopServer()
    {
        if (!pid) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
    // Sets the text, subject and kind before Create, so the window is built with them. The tests
    // pass kind 6 with a job and kind 7 with a label, which turn on the fixes and the label files
    // buttons; the defaults describe change 2. The window is remembered for TearDown.
    CSpecDescDlg* Open(const wxString& text, int kind = 1, const wxString& subject = "2")
    {
        window = new CSpecDescDlg(owner);
        window->m_bModeless = true;
        window->SetDescription(text, false);
        window->m_Subject = subject;
        window->m_ObjectKind = kind;
        window->m_bShowFixes = kind == 6;
        window->m_bShowLabelFiles = kind == 7;
        EXPECT_TRUE(window->Create(owner));
        PumpIdle();
        return window;
    }
    // Selects the first occurrence of word and runs the command as the
    // context menu does.
    void Run(const wchar_t* word, uint32_t command)
    {
        // A missing word gives npos, which becomes -1 here and fails the assertion below. Since
        // the first occurrence counts, "//depot/src/main.c" selects the 18 characters of the path
        // in the "#2" line and leaves the revision out.
        const long at = long(window->GetText().ToStdWstring().find(word));
        ASSERT_GE(at, 0) << word;
        window->SetSel(at, at + long(wcslen(word)));
        wxCommandEvent event(wxEVT_MENU, CommandIds::ToWx(command));
        event.SetEventObject(window);
        window->ProcessWindowEvent(event);
        // Handles what the command has posted so far. An answer from the server can come later, so
        // tests that need one wait with PumpUntil or Idle.
        PumpPending();
    }
    // False means that commands were still running after 15 seconds. With nothing running it
    // returns true at once, so it tells that work has ended, not that a command was ever started.
    bool Idle()
    {
        return PumpUntil([] { return CQxCommandRunner::Get().Running() == 0; }, 15000);
    }
    // Takes the mutex itself, so it must not be called by a test that already holds the lock:
    // std::mutex is not recursive.
    size_t DiffCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return diffs.size();
    }

    int port = 0;
    pid_t pid = 0;
    Host host;
    std::unique_ptr<WxMessageBus> bus;
    wxFrame* owner = nullptr;
    wxFrame* depot = nullptr;
    CSpecDescDlg* window = nullptr;
    std::vector<wxString> boxes;
    std::vector<std::wstring> synced;
    // Guards diffs and started, which the hooks fill; tests lock it before reading them. The boxes
    // and synced lists are used without it.
    std::mutex mutex;
    std::vector<std::vector<std::wstring>> diffs;
    std::vector<std::vector<std::string>> started;
};
} // namespace

TEST_F(DescribeCommands, DiffWithPreviousHandsBothRevisionsToTheDiffProgram)
{
    Open(kText);
    Run(L"//depot/src/main.c#2", ID_DESCRIBE_DIFF_PREVIOUS);
    ASSERT_TRUE(PumpUntil([&] { return DiffCount() == 1; }, 15000));
    // Locked only after the wait, since DiffCount needs the same mutex while pumping.
    std::lock_guard<std::mutex> lock(mutex);
    const std::vector<std::wstring>& args = diffs[0];
    // Looks for both revisions anywhere among the arguments, so the test does not fix their order
    // or the options around them.
    EXPECT_NE(std::find(args.begin(), args.end(), L"//depot/src/main.c#1"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), L"//depot/src/main.c#2"), args.end());
    EXPECT_TRUE(boxes.empty());
}

// The same selection can fail for different reasons: "#0" gives one message for the previous
// revision, another for the diff with the have revision and a third for viewing or annotating. The
// message therefore depends on the command as well as on the text.
TEST_F(DescribeCommands, SelectionsWithoutWhatTheCommandNeedsAreReportedAndRunNothing)
{
    Open(kText);
    const struct
    {
        const wchar_t* word;
        uint32_t command;
        uint32_t message;
    } rows[] = {
        // main.c's head is #2.
        {L"//depot/src/main.c#2", ID_FILE_DIFF_HAVE, IDS_DESCRIBE_AT_HEAD},
        {L"//depot/src/main.c#1", ID_DESCRIBE_DIFF_PREVIOUS, IDS_DESCRIBE_FIRST_REVISION},
        {L"//depot/src/main.c#0", ID_DESCRIBE_DIFF_PREVIOUS, IDS_DESCRIBE_NO_PREVIOUS},
        {L"//depot/src/main.c#0", ID_FILE_DIFF_HAVE, IDS_DESCRIBE_NO_REVISION},
        {L"//depot/src/main.c#0", ID_DESCRIBE_VIEW_WITH, IDS_DESCRIBE_NO_FILE_REVISION},
        {L"//depot/src/main.c#0", ID_DEPOT_ANNOTATE, IDS_DESCRIBE_NO_FILE_REVISION},
    };
    for (const auto& r : rows)
    {
        boxes.clear();
        Run(r.word, r.command);
        // Some rows may need an answer from the server before they can report, so the commands
        // finish first and the posted results are handled before the boxes are counted.
        ASSERT_TRUE(Idle());
        PumpPending();
        ASSERT_EQ(boxes.size(), 1u) << r.word << " " << r.command;
        // Compares only the beginning, so a row does not depend on text that may follow the
        // resource string.
        EXPECT_TRUE(boxes[0].StartsWith(LoadStringResource(r.message))) << boxes[0];
    }
    EXPECT_EQ(DiffCount(), 0u);
}

TEST_F(DescribeCommands, SyncKeepsTheRevisionWordAndAWordBeginningWithADashIsRefused)
{
    Open(kText);
    Run(L"//depot/src/main.c#head", ID_FILE_SYNC_CUSTOM);
    // Filled by the depot frame when WM_SYNC_DONE arrives, so the sync has finished by then. The
    // word "head" must survive as typed, although splitting it off yields no revision number.
    ASSERT_TRUE(PumpUntil([&] { return !synced.empty(); }, 15000));
    EXPECT_NE(std::find(synced.begin(), synced.end(), L"//depot/src/main.c#head"), synced.end());

    // The server's text could pass an option: nothing is sent.
    boxes.clear();
    // The sync before may have left a status text; clearing it makes the last check speak for the
    // refused word alone.
    host.status.clear();
    Run(L"-x", ID_DESCRIBE_JOB);
    // No wait is needed: the word is refused while the command is being handled, so the box is
    // there and no command runs as soon as Run returns.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(window->GetSelectedWord().empty());
    EXPECT_EQ(CQxCommandRunner::Get().Running(), 0u);
    EXPECT_TRUE(host.status.empty());
}

TEST_F(DescribeCommands, AMissingLabelIsNamedAndOpensNoWindow)
{
    Open(kText);
    Run(L"nosuchlabel", ID_DESCRIBE_LABEL);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 15000));
    EXPECT_EQ(boxes[0], "nosuchlabel - no such label");
    // These children are the describe windows opened from this one, not its controls, so an empty
    // list means that no description was opened.
    EXPECT_TRUE(window->GetChildren().empty());
}

TEST_F(DescribeCommands, AChangelistWordOpensAChildThatReportsToItsParent)
{
    Open(kText);
    // "Change " is 7 characters long, so adding 7 to its position selects just the digit 2.
    const long at = long(window->GetText().ToStdWstring().find(L"Change 2") + 7);
    window->SetSel(at, at + 1);
    wxCommandEvent event(wxEVT_MENU, CommandIds::ToWx(ID_DESCRIBE_CHANGE));
    window->ProcessWindowEvent(event);
    ASSERT_TRUE(PumpUntil([&] { return window->GetChildren().size() == 1; }, 15000));
    CSpecDescDlg* child = window->GetChildren()[0];
    EXPECT_EQ(child->GetParent(), window);
    EXPECT_TRUE(child->GetText().Contains("Util implementation."));
    EXPECT_EQ(child->GetTitle(), FormatStringResource(IDS_LIST_DESCRIBE_CAPTION, {"2"}));
    // Its closing reaches this window, which destroys it.
    child->Close();
    // The child may leave the list only after further events are handled, so the test waits for it
    // instead of checking at once.
    EXPECT_TRUE(PumpUntil([&] { return window->GetChildren().empty(); }));
}

TEST_F(DescribeCommands, AJobsFixesAreAppendedAsChangelistLinks)
{
    Open(L"Job:\tjob000001\n\nStatus:\tclosed\n\nDescription:\n\tWrite util.c.\n", 6, "job000001");
    DialogsFixture::Click(window, CommandIds::ToWx(IDC_DESCRIBE_FIXES));
    ASSERT_TRUE(PumpUntil([&] { return window->GetText().Contains("Fixes ..."); }, 15000));
    const std::wstring text = window->GetText().ToStdWstring();
    bool changeLink = false;
    // A link holds start and end offsets into the window's text, with the end excluded. Fixes are
    // appended to the job's text, so both the text and the links are read after the wait, and a
    // changelist link covering exactly "2" is looked for.
    for (const auto& link : window->GetLinks())
        if (link.kind == CQxDescribeLinks::kChange &&
            text.substr(link.start, link.end - link.start) == L"2")
            changeLink = true;
    EXPECT_TRUE(changeLink) << text;
    // The button goes away once the fixes are shown, so they cannot be appended a second time from
    // it.
    EXPECT_FALSE(window->FindWindow(CommandIds::ToWx(IDC_DESCRIBE_FIXES))->IsShown());
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/describe-fixes.png", window);
}

TEST_F(DescribeCommands, ALabelsFilesOpenInANewWindow)
{
    Open(L"Label:\trelease-1.0\n\nOwner:\talice\n\nUpdate:\t2023/11/14\n", 7, "release-1.0");
    DialogsFixture::Click(window, CommandIds::ToWx(IDC_DESCRIBE_LABEL_FILES));
    ASSERT_TRUE(PumpUntil([&] { return window->GetChildren().size() == 1; }, 15000));
    CSpecDescDlg* child = window->GetChildren()[0];
    EXPECT_TRUE(child->GetText().Contains("//depot/README.txt#1")) << child->GetText();
    EXPECT_TRUE(child->GetText().Contains("//depot/src/main.c#1")) << child->GetText();
    // The count of 2 agrees with the two files checked above; the subject given to Open appears in
    // this line and in the title.
    EXPECT_TRUE(child->GetText().Contains(
        FormatStringResource(IDS_DESCRIBE_LABEL_FILE_COUNT, {"release-1.0", "2"})));
    EXPECT_EQ(child->GetTitle(),
              FormatStringResource(IDS_DESCRIBE_LABEL_FILES_CAPTION, {"release-1.0"}));
}

TEST_F(DescribeCommands, AFailedOpenedByQueryLeavesTheServerLockFree)
{
    Open(kText);
    // Stopped after the window is open, so the file information query fails while it is under way
    // from a normal window.
    StopServer();
    Run(L"//depot/src/main.c", ID_DEPOT_FILE_INFO);
    // The test goes on when the status text is empty and no command is running; only then does
    // trying the lock say something about how the failed query ended.
    ASSERT_TRUE(PumpUntil([&] { return host.status.empty(); }, 20000));
    ASSERT_TRUE(Idle());
    int key = 0;
    // Taking the lock succeeds only if the failed query has given it back. The key received here
    // is needed to release it again.
    EXPECT_TRUE(state->m_ServerState.GetServerLock(key));
    state->m_ServerState.ReleaseServerLock(key);
}

TEST_F(DescribeCommands, MailAndWebAddressesReachTheDesktopsOpener)
{
    Open(kText);
    Run(L"<bob@example.com>", ID_HELP_SEND_MAIL);
    Run(L"http://example.com/x", ID_HELP_WEB_PAGE);
    std::lock_guard<std::mutex> lock(mutex);
    // The angle brackets are dropped and "mailto:" is put in front of the mail address, while the
    // web address goes through unchanged. The whole list is compared, so an extra start or another
    // order fails too.
    const std::vector<std::vector<std::string>> expected = {{"xdg-open", "mailto:bob@example.com"},
                                                            {"xdg-open", "http://example.com/x"}};
    EXPECT_EQ(started, expected);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DescribeCommands, TheContextMenuOfARevisionOffersItsCommands)
{
    Open(kText);
    wxStyledTextCtrl* text = window->GetTextCtrl();
    const long at = long(window->GetText().ToStdWstring().find(L"//depot/src/main.c#2"));
    // Three characters into the link, so the click lands inside it and not on its edge.
    const wxPoint point = text->PointFromPosition(int(at) + 3);
    bool shown = false;
    // The menu runs its own loop: the picture is taken inside it, then
    // Escape ends it.
    text->CallAfter(
        [&]
        {
            // The condition is never true, so this simply runs events for 400 milliseconds and
            // gives the menu time to appear before the picture is taken.
            PumpUntil([] { return false; }, 400);
            shown = SaveScreenshot(QUORL_SCREENSHOT_DIR "/describe-context-menu.png");
            // Without this key the menu's loop would not end and ProcessEvent below would not
            // return.
            wxUIActionSimulator().Char(WXK_ESCAPE);
        });
    // A context menu event carries screen coordinates. PointFromPosition gives the top of the
    // character, and 4 pixels more put the point within the line.
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, text->GetId(),
                             text->ClientToScreen(point + wxPoint(0, 4)));
    event.SetEventObject(text);
    text->GetEventHandler()->ProcessEvent(event);
    EXPECT_TRUE(shown);
    // The right click selected the link the menu acts on.
    EXPECT_EQ(window->GetSelText(), "//depot/src/main.c#2");
    EXPECT_TRUE(window->IsCommandEnabled(ID_DESCRIBE_DIFF_PREVIOUS));
}
