// The pending pane's change form and submit against the test server,
// through the program's form sheet: the unchanged-file preview,
// the form, the submit with its options, cancelling, the many-files
// question and the synchronous new changelist.
#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_Revert.h"
#include "CQxSpecDlg.h"
#include "CQxSpecSheet.h"
#include "CReviewList.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "PendingFixture.h"
#include "QxAppServices.h"

#include "QxMessageBox.h"
#include "QxServerWait.h"
#include <wx/uiaction.h>

#include <wx/textctrl.h>
#include <wx/timer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>

namespace
{
using Args = std::vector<std::string>;

// Shared ground for the submit tests. A replaced sheet factory hands each form the pane opens to
// the test through `sheet`, so a test can send a menu command, wait for the form, end it with
// Store or Cancel, wait for the pane to settle, and then compare the commands the server recorded.
struct SubmitFixture : PendingFixture
{
    void SetUp() override
    {
        PendingFixture::SetUp();
        // The lambda reads `frame` when a form is made, not here, so it can be installed before
        // Open. It holds `this`, which is why TearDown takes it out again.
        SetSpecSheetFactory(
            [this](guiplatform::TargetId)
            {
                sheet = new CQxSpecSheet(frame);
                return static_cast<CQxSpecSheetApi*>(sheet);
            });
    }
    void TearDown() override
    {
        // The hook goes first: a test's hook may refer to that test's locals, which are gone by
        // now, so no message box raised during the teardown may reach it.
        guiplatform::SetMessageBoxHook(nullptr);
        SetSpecSheetFactory(nullptr);
        PendingFixture::TearDown();
    }
    // The window, a server at level, the workspace's a.txt edited on
    // disk, the tree loaded.
    void Start(int level)
    {
        Open();
        StartServer(level);
        std::filesystem::create_directories(home + "/ws");
        std::ofstream(home + "/ws/a.txt") << "a, edited\n";
        // The client root has to point at the directory holding the edited a.txt before Reload, so
        // that the tree is loaded with the workspace in place.
        app.SetClientRoot(std::wstring(home.begin(), home.end()) + L"/ws");
        Reload();
        // Counts the exit command instead of letting a test end the program; tests compare `exits`
        // to tell whether the end of a submit asked for it.
        frame->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { ++exits; },
            guiplatform::CommandIds::ToWx(ID_APP_EXIT));
    }
    void Command(uint32_t id)
    {
        wxCommandEvent event(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        // ProcessEvent runs the handler before it returns, so its direct effects can be checked at
        // once. Server work it starts still has to be waited for.
        Tree()->GetEventHandler()->ProcessEvent(event);
    }
    void SelectChange(int number)
    {
        Tree()->UnselectAll();
        Tree()->SetSelectState(Tree()->FindChangeItem(number), true);
    }
    bool WaitForForm()
    {
        // `sheet` is null until the factory has run, so it is tested before IsShown is called on
        // it.
        return PumpUntil([&] { return Tree()->IsChangeFormOpen() && sheet && sheet->IsShown(); },
                         20000);
    }
    bool WaitForEnd()
    {
        // Leaves `sheet` alone, since the form is ending. Waiting for the server lock as well
        // means the commands of the submit are through before a test reads the record.
        return PumpUntil([&] { return !Tree()->IsChangeFormOpen() && LockFree(); }, 20000);
    }
    // The server commands from the first one named first on.
    std::vector<Args> SentFrom(const std::string& first)
    {
        std::vector<Args> all = Sent(), out;
        bool on = false;
        for (const Args& a : all)
        {
            // `on` stays set once the first match is seen. For info, revert, fstat, change and
            // first "revert" the result is revert, change; if the name never occurs, the result is
            // empty.
            on = on || (!a.empty() && a[0] == first);
            if (on && !a.empty() && a[0] != "fstat" && a[0] != "info") out.push_back(a);
        }
        return out;
    }
    std::wstring LastStatusLine()
    {
        CStatusView* status = frame->GetStatusPane();
        const int n = status->GetRowCount();
        return n > 0 ? status->GetRowText(n - 1) : std::wstring();
    }

    // The rows of the sheet's Files list, one a line.
    std::wstring FilesRows() const
    {
        std::wstring out;
        // The cast gives null when the page has no such control or it is of another type; the
        // result is then an empty string, which fails a search for a path.
        if (auto* files = dynamic_cast<CReviewList*>(sheet->GetPage()->ControlOf(L"Files")))
            for (unsigned i = 0; i < files->GetList()->GetCount(); ++i)
                out += files->GetList()->GetString(i).ToStdWstring() + L"\n";
        return out;
    }

    // Set by the factory and never deleted here. Tests also read null as proof that no form was
    // made, so a test whose sheet is ended from outside clears it by hand.
    CQxSpecSheet* sheet = nullptr;
    int exits = 0;
};
} // namespace

TEST_F(SubmitFixture, SubmitAtLevel18PreviewsUnchangedFilesThenSubmitsTheForm)
{
    app.m_Settings.SetSubmitOnlyChged(1);
    Start(18);
    SelectChange(12);
    Command(ID_PENDING_SUBMIT_SELECTED);
    ASSERT_TRUE(WaitForForm());
    EXPECT_NE(FilesRows().find(L"//depot/a.txt"), std::wstring::npos);
    Resize(900, 600);
    EXPECT_TRUE(sheet->IsShownOnScreen());
    SaveScreenshot("quorl-submit-form.png", frame);

    // A second form is refused while this one is open.
    Command(ID_CHANGE_NEW);
    // The refusal is written while the command is handled, so the last status line can be read
    // without pumping events. The text comes from the resource, so rewording it does not break the
    // test.
    EXPECT_NE(LastStatusLine().find(
                  guiplatform::LoadStringResource(IDS_PENDING_FORM_OPEN_FORM).ToStdWstring()),
              std::wstring::npos);

    sheet->Store();
    ASSERT_TRUE(WaitForEnd());
    // The whole sequence is compared, so order counts: the preview with -n comes before the form
    // is fetched, and the submit is last. Commands sent by the load lie before the first revert
    // and drop out.
    EXPECT_EQ(SentFrom("revert"),
              (std::vector<Args>{
                  {"revert", "-an", "-c", "12"}, {"change", "-o", "12"}, {"submit", "-i"}}));
    // The submit refreshed the depot pane and ended no program.
    EXPECT_EQ(frame->GetPaneOperations().GetLoadState(0), 1);
    // The counterpart is the cancel test below, which sets m_bSubmitPathsGiven and expects one
    // exit.
    EXPECT_EQ(exits, 0);
}

TEST_F(SubmitFixture, BelowTheRevertPreviewTheFormAsksTheServerWhichFilesAreUnchanged)
{
    // Level 13 knows no revert preview: the pane gathers the edited files
    // and the form asks the server about them all at once.
    app.m_Settings.SetSubmitOnlyChged(1);
    Start(13);
    // Written after Start, which creates the ws directory; the stream would otherwise fail to open
    // without a word.
    std::ofstream(home + "/ws/b.txt") << "b\n"; // opened, unchanged
    SelectChange(0);
    Command(ID_PENDING_SUBMIT_SELECTED);
    ASSERT_TRUE(WaitForForm());
    // The form is shown while the server is still being asked, so the ticks are final only when
    // the check has ended.
    ASSERT_TRUE(PumpUntil([&] { return !sheet->GetPage()->IsCheckingFiles(); }, 20000));
    auto* files = dynamic_cast<CReviewList*>(sheet->GetPage()->ControlOf(L"Files"));
    ASSERT_TRUE(files);
    // Keyed by path, so the comparison does not depend on the order of the rows.
    std::map<std::wstring, bool> ticks;
    for (unsigned i = 0; i < files->GetList()->GetCount(); ++i)
        ticks[CQxSpecDlg::FilesRowPath(files->GetList()->GetString(i).ToStdWstring())] =
            files->GetList()->IsChecked(i);
    EXPECT_EQ(ticks, (std::map<std::wstring, bool>{{L"//depot/b.txt", false},
                                                   {L"//depot/new.txt", true}}));
    std::vector<Args> diffs;
    for (const Args& a : SentFrom("change"))
        if (a[0] == "diff") diffs.push_back(a);
    // One diff names b.txt alone: new.txt is not asked about and keeps its tick, while b.txt comes
    // back as unchanged and loses it.
    EXPECT_EQ(diffs, (std::vector<Args>{{"diff", "-sr", "//depot/b.txt"}}));
    sheet->Cancel();
    ASSERT_TRUE(WaitForEnd());
}

TEST_F(SubmitFixture, OnTheDemoAnUnchangedOpenedFileStaysUncheckedWhenOnlyChangedFilesCount)
{
    // The demo's change 14 holds main.c, opened and unchanged on disk.
    app.m_Settings.SetSubmitOnlyChged(1);
    Open();
    StartDemoServer();
    app.SetClientRoot(std::wstring(home.begin(), home.end()) + L"/ws");
    Reload();
    // Drops boxes recorded during the load, so that the comparison below sees those of this submit
    // alone.
    boxes.clear();
    SelectChange(14);
    Command(ID_PENDING_SUBMIT_SELECTED);
    ASSERT_TRUE(WaitForForm());
    ASSERT_TRUE(PumpUntil([&] { return !sheet->GetPage()->IsCheckingFiles(); }, 20000));
    auto* files = dynamic_cast<CReviewList*>(sheet->GetPage()->ControlOf(L"Files"));
    ASSERT_TRUE(files);
    // An assert rather than an expect, because the lines below read row 0.
    ASSERT_EQ(files->GetList()->GetCount(), 1u);
    EXPECT_NE(files->GetList()->GetString(0).Find("//depot/src/main.c"), wxNOT_FOUND);
    EXPECT_FALSE(files->GetList()->IsChecked(0));
    EXPECT_EQ(boxes,
              std::vector<std::wstring>{
                  guiplatform::LoadStringResource(IDS_FORM_NO_CHANGED_FILES).ToStdWstring()});
    sheet->Cancel();
    ASSERT_TRUE(WaitForEnd());
}

TEST_F(SubmitFixture, SubmitIsOfferedForAnOwnChangelistWithFilesOnly)
{
    Start(18);
    auto enabled = [&](bool settle = true)
    {
        // The rule asks for a free server: what the load started ends first.
        if (settle) PumpUntil([&] { return LockFree(); }, 5000);
        wxUpdateUIEvent e(guiplatform::CommandIds::ToWx(ID_PENDING_SUBMIT_SELECTED));
        e.SetEventObject(Tree());
        Tree()->GetEventHandler()->ProcessEvent(e);
        // GetSetEnabled is true only if a handler gave an answer. Without it, an event that nobody
        // handled could pass for an enabled command.
        return e.GetSetEnabled() && e.GetEnabled();
    };
    Tree()->UnselectAll();
    EXPECT_FALSE(enabled()) << "nothing selected";
    SelectChange(12);
    EXPECT_TRUE(enabled()) << "the changelist";
    const wxTreeItemId change = Tree()->FindChangeItem(12);
    wxTreeItemIdValue cookie;
    const wxTreeItemId file = Tree()->GetFirstChild(change, cookie);
    ASSERT_TRUE(file.IsOk());
    // The changelist's own row must be unselected first, or the command could be enabled by it and
    // the file row would prove nothing.
    Tree()->UnselectAll();
    Tree()->SetSelectState(file, true);
    EXPECT_TRUE(enabled()) << "a file of it: " << Tree()->GetItemText(file)
                           << (app.m_ServerState.IsBusy() ? " (busy)" : "");

    // Not a second time while its form is open.
    SelectChange(12);
    Command(ID_PENDING_SUBMIT_SELECTED);
    ASSERT_TRUE(WaitForForm());
    // Asked without settling, so the rule is tested as things stand with the form up, not after a
    // wait of up to 5 seconds for the lock.
    EXPECT_FALSE(enabled(false)) << "form open";
    sheet->Cancel();
    ASSERT_TRUE(WaitForEnd());
}

TEST_F(SubmitFixture, SubmitOptionsFollowTheClientFormFromLevel22)
{
    // From level 19 the local digests decide; the edited a.txt differs.
    Start(22);
    app.m_Settings.SetUseClientSpecSubmitOpts(1);
    // With the client form's options in use, the value 2 has to turn up as "-f revertunchanged" in
    // the submit compared below.
    app.m_SubmitOptions = 2;
    SelectChange(12);
    Command(ID_PENDING_SUBMIT_SELECTED);
    ASSERT_TRUE(WaitForForm());
    EXPECT_TRUE(Tree()->m_UnchangedKnown);
    // m_SubmitEdited takes the files a revert would give back as unchanged. The check has
    // finished, as m_UnchangedKnown says, and it is empty because a.txt differs on disk.
    EXPECT_TRUE(Tree()->m_SubmitEdited.empty());
    SaveScreenshot("form-sheet-submit.png", sheet);
    sheet->Store();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(SentFrom("change"), (std::vector<Args>{{"change", "-o", "12"},
                                                     {"submit", "-f", "revertunchanged", "-i"}}));
}

TEST_F(SubmitFixture, ClosingTheProgramEndsAnOpenSheetThroughItsPane)
{
    Start(22);
    SelectChange(12);
    Command(ID_PENDING_SUBMIT_SELECTED);
    ASSERT_TRUE(WaitForForm());
    const std::vector<wxWindow*>& modeless = frame->GetModelessWindows();
    EXPECT_NE(std::find(modeless.begin(), modeless.end(), sheet), modeless.end());
    // The sheet tells its pane before the main window ends it: the form
    // is closed, with nothing sent.
    frame->BroadcastToModeless(WM_CLOSE_MODELESS);
    // The broadcast ends the sheet, so the pointer must not be used again.
    sheet = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return !Tree()->IsChangeFormOpen(); }));
    EXPECT_TRUE(frame->GetModelessWindows().empty());
    EXPECT_TRUE(SentFrom("submit").empty());
}

TEST_F(SubmitFixture, AnEditedChangelistFormIsStoredByItsUpdateButton)
{
    Start(24);
    SelectChange(15);
    Tree()->OnEditChangeForm();
    ASSERT_TRUE(WaitForForm());
    auto* description = dynamic_cast<wxTextCtrl*>(sheet->GetPage()->ControlOf(L"Description"));
    ASSERT_TRUE(description);
    EXPECT_EQ(sheet->GetOkButton()->GetLabelText(), "Update");
    // Typed and clicked as the user does.
    description->SetFocus();
    // With the old text selected, the typed word replaces it instead of being added to it.
    description->SelectAll();
    EXPECT_TRUE(PumpInput());
    wxUIActionSimulator sim;
    sim.Text("Edited");
    EXPECT_TRUE(PumpInput());
    // Simulated keys arrive as events of their own; clicking before they are in the control could
    // store the old description.
    EXPECT_TRUE(PumpUntil([&] { return description->GetValue() == "Edited"; }));
    // The simulator needs screen coordinates; 8 pixels in from the corner lands inside the button.
    sim.MouseMove(sheet->GetOkButton()->GetScreenRect().GetPosition() + wxPoint(8, 8));
    sim.MouseClick();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(SentFrom("change"), (std::vector<Args>{{"change", "-o", "15"}, {"change", "-i"}}));
    // The description is read back from the server, which proves that it was stored and not merely
    // that a change -i was sent.
    CCmd_Describe describe;
    describe.Init(0, false);
    ASSERT_TRUE(describe.Run(CCmd_Describe::kChange, L"15", L"", false, 0, false));
    EXPECT_EQ(GetSpecFieldValue(L"Description", describe.GetDescription()), L"Edited");
}

TEST_F(SubmitFixture, PreviewKeepsNotRevertedFilesAndCancelEndsTheSubmitMode)
{
    Start(18);
    const int refreshes = frame->GetPaneOperations().GetLoadState(0);
    frame->m_bSubmitPathsGiven = true;
    // The state a submit command would leave behind is set by hand, so the reply handler can be
    // given chosen lines without a preview from the server.
    Tree()->m_FormChange = 12;
    Tree()->m_FormChangeItem = Tree()->FindChangeItem(12);
    Tree()->m_SubmitForm = true;
    auto preview = std::make_unique<CCmd_Revert>();
    preview->GetRevertedList() = {L"//depot/a.txt#1 - was edit, reverted",
                                  L"//depot/d.txt#1 - has pending integrations, not reverted"};
    Tree()->OnSubmitRevertDone(std::move(preview));
    // The path is what stands before "#1" in the line. d.txt was not reverted, so it is left out
    // although the reply names it.
    EXPECT_EQ(Tree()->m_SubmitEdited, std::vector<std::wstring>{L"//depot/a.txt"});
    EXPECT_TRUE(Tree()->m_UnchangedKnown);
    ASSERT_TRUE(WaitForForm());

    sheet->Cancel();
    ASSERT_TRUE(WaitForEnd());
    // The exit may follow the closing of the form, so it gets a wait of its own; the result is
    // judged by the next line.
    PumpUntil([&] { return exits > 0; }, 2000);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(CountSent({"submit", "-i"}), 0);
    EXPECT_EQ(frame->GetPaneOperations().GetLoadState(0), refreshes);
}

TEST_F(SubmitFixture, MoreThan32000EditedFilesAskFirstAndNoOpensNoForm)
{
    app.m_Settings.SetSubmitOnlyChged(1);
    Start(18);
    const wxTreeItemId change = Tree()->FindChangeItem(12);
    Tree()->Freeze();
    // The bound is inclusive: i runs from 0 to 32000, which makes 32001 files, one more than may
    // pass without a question.
    for (int i = 0; i <= 32000; ++i)
    {
        auto file = std::make_unique<CQxFileStats>();
        file->m_DepotPath = L"//depot/many/f" + std::to_wstring(i) + L".txt";
        file->m_MyOpenAction = kFileActionEdit;
        file->m_HaveRev = file->m_HeadRev = 1;
        file->m_OpenChangeNum = 12;
        Tree()->InsertFileItem(std::move(file), change, false);
    }
    Tree()->Thaw();
    wxString asked;
    // Must be in place before the command, because the question is asked while the command is
    // being handled. It answers No without showing a box.
    guiplatform::SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned)
        {
            asked = text;
            return int(guiplatform::IDNO);
        });
    SelectChange(12);
    Command(ID_PENDING_SUBMIT_SELECTED);
    EXPECT_NE(asked.Find("32001"), wxNOT_FOUND);
    // The checks below are for things that must not happen, so they mean something only after all
    // running work and queued events are done.
    EXPECT_TRUE(PumpUntil(
        [&] { return CQxCommandRunner::Get().Running() == 0 && LockFree() && NoEventsPending(); },
        10000))
        << "the refused submit's commands done";
    EXPECT_FALSE(Tree()->IsChangeFormOpen());
    EXPECT_TRUE(LockFree());
    EXPECT_EQ(CountSent({"change", "-o", "12"}), 0);
}

TEST_F(SubmitFixture, NewChangelistFromADescriptionKeepsItOneField)
{
    // The text takes the place of the placeholder, and each further line gets a tab. Unindented,
    // "Files: two" would start a second Files field.
    EXPECT_EQ(CDeltaTreeCtrl::PutDescription(
                  L"Description:\n\t<enter description here>\n\nFiles:\n", L"One\nFiles: two"),
              L"Description:\n\tOne\n\tFiles: two\n\nFiles:\n");

    Start(18);
    const std::wstring description = L"First line.\nFiles: not a field";
    // OK as soon as the modal form shows.
    wxTimer poll;
    // CreateChangelist does not return until its modal form has ended, so the answer has to come
    // from a timer that fires inside the form's own event loop.
    poll.Bind(wxEVT_TIMER,
              [&](wxTimerEvent&)
              {
                  if (!sheet || !sheet->IsModal()) return;
                  // Stopped before Store, so that no later tick reaches for a sheet that is
                  // ending.
                  poll.Stop();
                  sheet->Store();
              });
    poll.Start(20);
    const int number = Tree()->CreateChangelist(0, &description, false);
    ASSERT_GT(number, 0);
    // The description as the user wrote it; in the form its further line
    // is indented, inside the field.
    EXPECT_EQ(Tree()->m_NewChangeDesc, L"First line.\nFiles: not a field");
    EXPECT_TRUE(LockFree());

    CCmd_Describe describe;
    describe.Init(0, false);
    ASSERT_TRUE(
        describe.Run(CCmd_Describe::kChange, std::to_wstring(number), L"", false, 0, false));
    // The tab before the first line belongs to the form and is dropped on reading; the one before
    // the second line stays in the value.
    EXPECT_EQ(GetSpecFieldValue(L"Description", describe.GetDescription()),
              L"First line.\n\tFiles: not a field");
}

namespace
{
// What the program's exit does once the window has gone: the bus shut
// down, then every worker cancelled and joined within this bound.
constexpr std::chrono::milliseconds kExitBound{3000};

// A port whose listener takes no further connection (its queue is full):
// a connect to it waits until it is given up.
struct FullListener
{
    FullListener()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        // Port 0 in the address lets the system choose a free one, and getsockname reads it back.
        // If a step fails, `port` stays 0, which the test asserts against.
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(listener, 0) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port = ntohs(a.sin_port);
        for (int i = 0; i < 2; ++i)
        {
            // Nonblocking, because a connect to the full queue would hang the constructor. Nobody
            // accepts, and the sockets stay open in `fillers`, so the queue remains full until the
            // destructor.
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(s);
        }
    }
    ~FullListener()
    {
        for (int s : fillers)
            close(s);
        close(listener);
    }
    int listener = -1;
    int port = 0;
    std::vector<int> fillers;
};
} // namespace

// The local check is the runner's: quitting while its connection waits
// ends it within the exit's bound, no worker is left, and nothing of the
// submit happens afterwards.
TEST_F(SubmitFixture, QuittingDuringTheLocalCheckEndsItWithinTheExitBound)
{
    Start(22);
    const int changes = CountSent({"change", "-o", "12"});
    FullListener nowhere;
    ASSERT_NE(nowhere.port, 0);
    // Changed only after Start, so the tree comes from the real test server and just the check's
    // new connection runs into the full listener.
    app.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(nowhere.port), false, false, false);
    SelectChange(12);
    ASSERT_TRUE(PumpPending()) << "the selection's events handled";
    const size_t running = CQxCommandRunner::Get().Running();
    Command(ID_PENDING_SUBMIT_SELECTED);
    EXPECT_TRUE(PumpUntil([&] { return CQxCommandRunner::Get().Running() > running; }, 10000))
        << "the check started";
    // Exactly one more than before the command: the check is a worker the runner knows of, so Stop
    // can cancel and join it.
    ASSERT_EQ(CQxCommandRunner::Get().Running(), running + 1) << "the check runs on the runner";

    app.m_ServerState.SetQuitting();
    bus->Shutdown();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(CQxCommandRunner::Get().Stop(app.m_ServerState, kExitBound));
    EXPECT_LT(std::chrono::steady_clock::now() - began, kExitBound);
    EXPECT_EQ(CQxCommandRunner::Get().Running(), 0u);
    // What the stopped worker posted is handled before the checks.
    EXPECT_TRUE(PumpPending()) << "the stopped check's replies handled";
    // A check cut short must not count as an answer; with this set, the pane would take the
    // unchanged files as known.
    EXPECT_FALSE(Tree()->m_UnchangedKnown);
    EXPECT_FALSE(Tree()->IsChangeFormOpen());
    EXPECT_EQ(sheet, nullptr);
    EXPECT_EQ(CountSent({"change", "-o", "12"}), changes);
}

// Quitting while the new changelist's form is fetched: the wait ends, no
// form is shown or stored, and the exit joins every worker in its bound.
TEST_F(SubmitFixture, QuittingDuringTheFormFetchEndsItWithinTheExitBound)
{
    Start(18);
    // This server keeps its own record file, which is read by hand at the end of the test.
    const std::string portFile = home + "/slowport", slowRecord = home + "/slow-record";
    pid_t slowPid = 0;
    const int slowPort = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server",
                                          "--delay", "20", "--connections", "1000", "--port-file",
                                          portFile, "--record", slowRecord, "--idle-timeout", "0"},
                                         portFile, slowPid);
    ASSERT_NE(slowPort, 0);
    app.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(slowPort), false, false, false);

    std::chrono::steady_clock::time_point quitAt{};
    wxTimer quit;
    quit.Bind(wxEVT_TIMER,
              [&](wxTimerEvent&)
              {
                  // Ticks before the wait has begun are ignored, so that the quit falls within the
                  // form's fetch and not ahead of it.
                  if (!guiplatform::IsServerWaitActive()) return;
                  quit.Stop();
                  // What the window's close does before the program ends.
                  quitAt = std::chrono::steady_clock::now();
                  app.m_ServerState.SetQuitting();
              });
    quit.Start(200);
    const int number = Tree()->CreateChangelist(0, nullptr, false);
    quit.Stop();
    // Still the default value if the timer never met an active wait; the -1 below would then say
    // nothing about quitting.
    ASSERT_NE(quitAt, std::chrono::steady_clock::time_point{});
    EXPECT_EQ(number, -1);
    EXPECT_EQ(sheet, nullptr);
    bus->Shutdown();
    EXPECT_TRUE(CQxCommandRunner::Get().Stop(app.m_ServerState, kExitBound));
    // Measured from the moment of quitting, so the bound covers the end of the wait inside
    // CreateChangelist as well as the joining of the workers.
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt, kExitBound);
    EXPECT_EQ(CQxCommandRunner::Get().Running(), 0u);
    // Only the form's fetch reached the server.
    std::ifstream in(slowRecord);
    int sent = 0;
    // rfind with position 0 tests for a prefix. Each recorded line that starts with "frame" and
    // has a field beginning "user-" adds 1, the others 0.
    for (std::string line; std::getline(in, line);)
        sent += line.rfind("frame\t", 0) == 0 && line.find("\tuser-") != std::string::npos;
    EXPECT_EQ(sent, 1);
    // The test started this server itself, so it ends it here, and waitpid collects the process so
    // that no zombie is left.
    kill(slowPid, SIGTERM);
    waitpid(slowPid, nullptr, 0);
}
