// The describe window under the display: its text and links, clicks,
// the context menu's groups, the search keys, the owner requests, the
// busy wait of OK and printing, over a host that records what the main
// window is asked.
#include "CQxDescribeLinks.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "IQxWindowHost.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"
#include "dialogs/DialogsFixture.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
// Runs real describe windows on the display and checks both what they show and what they ask of
// the rest of the program. The fixture installs a message bus, a window host and a command
// handler, all process-wide, and binds a listener to the owner frame. The tests then compare the
// window's state with what these recorded. Opening a window and sending it a command both pump the
// event loop, so posted messages have arrived before the next check. TearDown has to take the
// settings back, because they point into the fixture object.
struct RecordingHost : IQxWindowHost
{
    void AddModelessWindow(wxWindow* w) override { kept.push_back(w); }
    // The window leaves the list before it is destroyed, so kept never holds a pointer to a window
    // that was closed this way.
    void ModelessClosed(wxWindow* w) override
    {
        kept.erase(std::remove(kept.begin(), kept.end(), w), kept.end());
        w->Destroy();
    }
    void SetStatusBarText(const wxString& t) override { status = t; }
    void DelayAutoRefresh() override {}
    void SetPanesRedraw(bool r) override { panesRedraw = r; }
    bool PrintText(const wxString& text, const wxString& title) override
    {
        printed = text;
        printTitle = title;
        return true;
    }
    void PageSetup() override {}
    wxString GetFindText() const override { return findText; }
    int GetFindFlags() const override { return 0x10000; }
    void ShowPreferencesPage(uint32_t page) override { preferencesPage = page; }
    void PostFrameCommand(uint32_t command) override { frameCommands.push_back(command); }
    bool InHistoryMode() const override { return false; }
    bool HasMorvaneTools() const override { return false; }

    std::vector<wxWindow*> kept;
    wxString status, printed, printTitle, findText;
    bool panesRedraw = false;
    uint32_t preferencesPage = 0;
    std::vector<uint32_t> frameCommands;
};

// A changelist description as the server writes it.
const wchar_t* const kChange5 = L"Change 5 by bob@bobws on 2023/11/14 10:00:00\n\n"
                                L"\tUpdate the read-me, see Changelist 3\n\n"
                                L"Jobs fixed ...\n\n"
                                L"job1 on 2023/11/14 by alice *open*\n\n"
                                L"Affected files ...\n\n"
                                L"... //depot/README.txt#2 edit\n";

// Each test gets its own bus, host, owner and records. The owner frame is released through Destroy
// and the bus by its unique_ptr, so only the bus has C++ ownership here.
class DescribeWindow : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        bus = std::make_unique<WxMessageBus>();
        MessageBus::SetCurrent(bus.get());
        // The host must be set before a window opens: creating a modeless window enters it in
        // host.kept, which is also how TearDown finds it again.
        IQxWindowHost::Set(&host);
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        // Reports reach the owner as messages. Only the done message counts, and its WPARAM is
        // what the tests compare: 0 for a plain close, another number for a request such as the
        // previous description.
        owner->Bind(wxEVT_QX_MESSAGE,
                    [this](QxMessageEvent& e)
                    {
                        if (e.GetMessage() == WM_BROWSE_DIALOG_DONE)
                            reports.push_back(int(e.GetWParam()));
                    });
        owner->Show();
        // Stands in for the program's commands. The selection is read at the moment of the call,
        // so a test can tell that the link was already selected when its command ran. Returning
        // true marks the command as handled.
        CSpecDescDlg::SetCommandHandler(
            [this](CSpecDescDlg& w, uint32_t command)
            {
                commands.emplace_back(command, w.GetSelText().ToStdWstring());
                return true;
            });
    }
    void TearDown() override
    {
        // The handler is static and its lambda holds this fixture's this pointer, so it must go
        // before the fixture does.
        CSpecDescDlg::SetCommandHandler(nullptr);
        // Windows a test left open are closed here. The loop walks a copy because ModelessClosed
        // erases from kept.
        for (wxWindow* w : std::vector<wxWindow*>(host.kept))
            host.ModelessClosed(w);
        // Destroy on a frame only schedules the deletion. The idle pump carries it out while the
        // bus and the host are still set; after that the current bus is cleared before the object
        // behind it is freed.
        owner->Destroy();
        PumpIdle();
        IQxWindowHost::Set(nullptr);
        MessageBus::SetCurrent(nullptr);
        bus.reset();
        DialogsFixture::TearDown();
    }
    // Makes a modeless window over the owner and returns it shown. The fields are filled before
    // Create so that the window is built from them; a test that needs other flags set builds its
    // own. The caller must not delete the result, as TearDown closes it through the host.
    CSpecDescDlg* Open(const wxString& text, bool skip = false, int kind = 3)
    {
        auto* w = new CSpecDescDlg(owner);
        w->m_bModeless = true;
        w->SetDescription(text, skip);
        w->m_Subject = "5";
        w->m_ObjectKind = kind;
        EXPECT_TRUE(w->Create(owner));
        PumpIdle();
        return w;
    }
    // A button or menu command as the window gets it.
    static void Command(CSpecDescDlg* w, int wxId)
    {
        // One event type serves for buttons and menu items alike. The event is processed at once,
        // and the pump then delivers what the handler posted, such as the report to the owner.
        wxCommandEvent event(wxEVT_MENU, wxId);
        event.SetEventObject(w);
        w->ProcessWindowEvent(event);
        PumpPending();
    }
    // Gives the first place of the word in the whole text, so the word must be chosen to be unique
    // up to there. A word that is missing gives -1.
    long LinkStart(CSpecDescDlg* w, const wchar_t* word)
    {
        return long(w->GetText().ToStdWstring().find(word));
    }

    RecordingHost host;
    std::unique_ptr<WxMessageBus> bus;
    wxFrame* owner = nullptr;
    std::vector<int> reports;
    std::vector<std::pair<uint32_t, std::wstring>> commands;
};
} // namespace

TEST_F(DescribeWindow, LinksOfAChangelistAndTheirClicks)
{
    CSpecDescDlg* w = Open(kChange5);
    ASSERT_TRUE(w->IsShown());
    // Create has entered the window with the host exactly once.
    EXPECT_EQ(host.kept, std::vector<wxWindow*>{w});
    std::vector<std::wstring> shown;
    const std::wstring text = w->GetText().ToStdWstring();
    for (const auto& link : w->GetLinks())
        shown.push_back(text.substr(link.start, link.end - link.start));
    // Links come in text order and without their surroundings: the @ between user and client is
    // left out, while the revision #2 belongs to the path. The 5 of the heading and the word open
    // get no link.
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"bob", L"bobws", L"3", L"job1", L"alice",
                                                L"//depot/README.txt#2"}));
    // The links are drawn in the link style, the rest is not.
    wxStyledTextCtrl* stc = w->GetTextCtrl();
    EXPECT_EQ(stc->GetStyleAt(int(LinkStart(w, L"job1"))), 1);
    EXPECT_EQ(stc->GetStyleAt(0), 0);

    // A left click on a link runs its command over the link's text; on a
    // path it only places the caret.
    struct Click
    {
        const wchar_t* word;
        // The change number is looked up as "3\n" because a bare 3 would first be found in the
        // year 2023 of the heading.
        uint32_t command;
    } clicks[] = {{L"bobws", ID_DESCRIBE_CLIENT},
                  {L"job1", ID_DESCRIBE_JOB},
                  {L"alice", ID_DESCRIBE_USER},
                  {L"3\n", ID_DESCRIBE_CHANGE}};
    for (const Click& c : clicks)
    {
        commands.clear();
        // The second argument tells a left click (true) from a right click (false).
        w->OnLinkClick(LinkStart(w, c.word), true);
        ASSERT_EQ(commands.size(), 1u) << c.word;
        EXPECT_EQ(commands[0].first, c.command);
    }
    commands.clear();
    w->OnLinkClick(LinkStart(w, L"//depot"), true);
    EXPECT_TRUE(commands.empty());

    // A real click through the display reaches the same command.
    commands.clear();
    w->Raise();
    PumpIdle();
    // The job stands at the start of its line, so line start plus 1 lies between the j and the o,
    // inside the link and not on its edge. The control counts bytes and LinkStart counts
    // characters; they agree because the text is plain ASCII.
    const int pos = stc->PositionFromLine(stc->LineFromPosition(int(LinkStart(w, L"job1")))) + 1;
    wxPoint at = stc->ClientToScreen(stc->PointFromPosition(pos));
    // PointFromPosition gives the top of the line, so half a line height is added to aim at the
    // middle of the letters.
    at.y += stc->TextHeight(0) / 2;
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpInput();
    sim.MouseClick();
    PumpInput();
    // Simulated input travels through the window system and arrives some time later, so the test
    // waits for the command instead of checking at once.
    EXPECT_TRUE(PumpUntil([&] { return !commands.empty(); }, 3000));
    if (!commands.empty())
    {
        EXPECT_EQ(commands[0].first, uint32_t(ID_DESCRIBE_JOB));
        EXPECT_EQ(commands[0].second, L"job1");
    }
    // Clears the selection the click made, so the picture shows the links in their own colour.
    w->SetSel(0, 0);
    PumpIdle();
    SaveScreenshot("describe-window.png");
}

TEST_F(DescribeWindow, RightClickSelectsTheLinkAndTheMenuEnablesItsGroups)
{
    CSpecDescDlg* w = Open(kChange5);
    struct Row
    {
        const wchar_t* word;
        std::vector<uint32_t> enabled, disabled;
    } rows[] = {
        {L"bobws", {ID_DESCRIBE_CLIENT}, {ID_DESCRIBE_USER, ID_DESCRIBE_CHANGE}},
        {L"//depot",
         {ID_STATUS_FIND_IN_DEPOT, ID_FILE_HISTORY, ID_FILE_DIFF_HAVE, ID_DEPOT_FILE_INFO},
         {ID_DESCRIBE_JOB}},
    };
    for (const Row& r : rows)
    {
        // One character past the start puts the click inside the link. The selection it makes
        // decides which groups of the menu are enabled, so the menu is made afresh after each
        // click.
        w->OnLinkClick(LinkStart(w, r.word) + 1, false);
        std::unique_ptr<wxMenu> menu = w->MakeContextMenu(false);
        ASSERT_NE(menu, nullptr);
        // No companion tools, no tracker setting: their items are gone.
        EXPECT_EQ(menu->FindItem(CommandIds::ToWx(ID_FILE_REVISION_GRAPH)), nullptr);
        EXPECT_EQ(menu->FindItem(CommandIds::ToWx(ID_DESCRIBE_TRACKER)), nullptr);
        for (uint32_t id : r.enabled)
            EXPECT_TRUE(menu->IsEnabled(CommandIds::ToWx(id))) << id;
        for (uint32_t id : r.disabled)
            EXPECT_FALSE(menu->IsEnabled(CommandIds::ToWx(id))) << id;
        EXPECT_TRUE(menu->IsEnabled(CommandIds::ToWx(ID_EDIT_COPY)));
    }
    // Help has no file here: disabled.
    EXPECT_FALSE(w->IsCommandEnabled(ID_HELP));
    // Without another handler the window's own commands answer.
    CSpecDescDlg::SetCommandHandler(nullptr);
    // The selection left by the last row, the depot path, is still there, so the file commands
    // apply. Changing the order of the rows would change this result.
    EXPECT_TRUE(w->IsCommandEnabled(ID_FILE_HISTORY));
}

TEST_F(DescribeWindow, CommentLinesAreSkippedAndCarryNoLinks)
{
    // Three comment lines: the third shows that leading blanks before the # are allowed. The
    // second holds a user@client pair that would be a link elsewhere.
    wxString body = "# A form.\n#  bob@ws here\n  # third\nClient:\tws\n\nOwner:\tbob\n";
    // Long enough to scroll.
    for (int i = 0; i < 60; ++i)
        body += "\tline\n";
    CSpecDescDlg* w = Open(body, true, 4);
    EXPECT_EQ(w->GetCommentLines(), 3);
    wxStyledTextCtrl* stc = w->GetTextCtrl();
    EXPECT_EQ(stc->LineFromPosition(stc->GetCurrentPos()), 3);
    EXPECT_EQ(stc->GetFirstVisibleLine(), 3);
    // The one link is the bob after "Owner:"; the pair in the comment gives none.
    ASSERT_EQ(w->GetLinks().size(), 1u);
    EXPECT_EQ(w->GetLinks()[0].kind, CQxDescribeLinks::kUser);
}

TEST_F(DescribeWindow, SearchKeysSelectTheMatchesAndStopAtTheLast)
{
    // The matches lie at 4 to 7, 8 to 11 and 24 to 27: the first line takes 8 characters with its
    // line end and the second 10, so the third begins at 18 and its "two" six further on.
    CSpecDescDlg* w = Open(L"one two\ntwo three\nthree two\n");
    wxStyledTextCtrl* stc = w->GetTextCtrl();
    w->m_FindText = "two";
    w->m_FindFlags = CSpecDescDlg::kFindDown;
    stc->SetFocus();
    w->SetSel(0, 0);
    // Hands the key event straight to the text control's handler, so the test does not depend on
    // which window the display gives the keyboard to.
    auto press = [&](int key, int modifiers)
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key;
        down.m_controlDown = modifiers & wxMOD_CONTROL;
        down.m_shiftDown = modifiers & wxMOD_SHIFT;
        down.SetEventObject(stc);
        stc->GetEventHandler()->ProcessEvent(down);
        PumpPending();
    };
    auto selected = [&]
    {
        long s = 0, e = 0;
        w->GetSel(s, e);
        return std::make_pair(s, e);
    };
    // Each search goes on from the current selection: the caret at 0 finds the match at 4, and the
    // one selected there leads on to 8.
    press(WXK_F3, 0);
    EXPECT_EQ(selected(), std::make_pair(4L, 7L));
    press(WXK_F3, 0);
    EXPECT_EQ(selected(), std::make_pair(8L, 11L));
    press(WXK_F3, 0);
    EXPECT_EQ(selected(), std::make_pair(24L, 27L));
    // No wrap: the last match stays selected.
    press(WXK_F3, 0);
    EXPECT_EQ(selected(), std::make_pair(24L, 27L));
    // Shift turns the direction round although kFindDown is set, so from 24 the search goes back
    // to 8.
    press(WXK_F3, wxMOD_SHIFT);
    EXPECT_EQ(selected(), std::make_pair(8L, 11L));
    // An empty search text does nothing.
    w->m_FindText.clear();
    press(WXK_F3, 0);
    EXPECT_EQ(selected(), std::make_pair(8L, 11L));
    // Ctrl+F opens one find dialog; Ctrl+T the preferences' form page.
    press('F', wxMOD_CONTROL);
    // The find command is disabled while its dialog is open, which keeps a second one from being
    // opened.
    EXPECT_FALSE(w->IsCommandEnabled(ID_FRAME_FIND));
    press('T', wxMOD_CONTROL);
    EXPECT_EQ(host.preferencesPage, uint32_t(IDD_PREF_PAGE_FORMS));
}

TEST_F(DescribeWindow, OkSavesThePlacementEscDoesNotAndBothReportClosing)
{
    // Tells whether a placement is in the profile; the read returns 0 when it found the value.
    auto stored = [&]
    {
        std::wstring value;
        return state->m_Settings.Profile().GetProfileString("Layout\\BrowseDlg", "WindowPosition",
                                                            value) == 0;
    };
    // Esc has to come first: once OK has written the placement it stays in the profile, and the
    // check that Esc stores nothing could no longer hold.
    CSpecDescDlg* esc = Open(L"text");
    Command(esc, wxID_CANCEL);
    EXPECT_TRUE(PumpUntil([&] { return reports.size() == 1; }));
    // The owner of this test only notes the report and closes nothing, so the window is hidden but
    // can still be asked.
    EXPECT_FALSE(esc->IsShown());
    EXPECT_FALSE(stored());
    CSpecDescDlg* ok = Open(L"text");
    Command(ok, wxID_OK);
    EXPECT_TRUE(PumpUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports, (std::vector<int>{0, 0}));
    EXPECT_FALSE(ok->IsShown());
    EXPECT_TRUE(stored());
}

TEST_F(DescribeWindow, OkWaitsForABusyServerThroughATimer)
{
    // Kept far below the limit given to PumpUntil, so that the row that stays busy runs out of its
    // wait before the test does.
    state->m_Settings.SetBusyWaitTime(300);
    struct Row
    {
        const char* name;
        bool freed; // the other command ends within the wait
    } rows[] = {{"freed", true}, {"still busy", false}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        reports.clear();
        host.frameCommands.clear();
        CSpecDescDlg* w = Open(L"text");
        // Set only after the window is open, so that nothing but OK meets the busy server.
        state->m_ServerState.SetBusyFlag(true);
        Command(w, wxID_OK);
        // The window thread goes on; the window waits disabled.
        EXPECT_FALSE(w->IsEnabled());
        EXPECT_TRUE(w->IsShown());
        if (r.freed) state->m_ServerState.SetBusyFlag(false);
        // The window is enabled again in both rows, either because the server came free or because
        // the wait ran out. What follows tells them apart: a close with report 0, or a window that
        // stays open and asks the frame to cancel the running command.
        EXPECT_TRUE(PumpUntil([&] { return w->IsEnabled(); }, 3000));
        PumpPending();
        if (r.freed)
        {
            EXPECT_EQ(reports, std::vector<int>{0});
            EXPECT_FALSE(w->IsShown());
            EXPECT_TRUE(host.frameCommands.empty());
        }
        else
        {
            EXPECT_TRUE(reports.empty());
            EXPECT_TRUE(w->IsShown());
            EXPECT_EQ(host.frameCommands, std::vector<uint32_t>{ID_CANCEL_COMMAND});
        }
        // Otherwise the next row would open its window under a busy server.
        state->m_ServerState.SetBusyFlag(false);
    }
}

TEST_F(DescribeWindow, RequestsToTheOwner)
{
    struct Row
    {
        const char* name;
        bool prevNext, change, busy;
        uint32_t command;
        // What the owner must receive, with an empty list for a request that is dropped. The same
        // list gives the other results: a reported request hides the window and stops the pane
        // redrawing, a dropped one changes neither.
        std::vector<int> reported;
    } rows[] = {
        {"previous", true, false, false, IDC_DESCRIBE_PREVIOUS, {1228}},
        {"next while busy beeps", true, false, true, IDC_DESCRIBE_NEXT, {}},
        {"next without the buttons", false, false, false, IDC_DESCRIBE_NEXT, {}},
        {"option button asks for the describe without option",
         false,
         true,
         false,
         IDC_DESCRIBE_OPTION,
         {int(ID_DESCRIBE_OPTION_NONE)}},
        {"an option", false, true, false, ID_DESCRIBE_OPTION_DU, {int(ID_DESCRIBE_OPTION_DU)}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        reports.clear();
        // Open is not used because these flags have to be set before Create.
        auto* w = new CSpecDescDlg(owner);
        w->m_bModeless = true;
        w->m_bShowPrevNext = r.prevNext;
        w->m_bChangeDescription = r.change;
        w->SetDescription(kChange5, false);
        ASSERT_TRUE(w->Create(owner));
        PumpIdle();
        // Starts as true, so a false afterwards can only come from the request.
        host.panesRedraw = true;
        state->m_ServerState.SetBusyFlag(r.busy);
        Command(w, CommandIds::ToWx(r.command));
        PumpPending();
        state->m_ServerState.SetBusyFlag(false);
        EXPECT_EQ(reports, r.reported);
        EXPECT_EQ(w->IsShown(), r.reported.empty());
        // A request turns pane redrawing off until the owner answers.
        EXPECT_EQ(host.panesRedraw, r.reported.empty());
    }
}

TEST_F(DescribeWindow, PrintDropsTheLeadingCommentLines)
{
    // Besides the two comment lines, the blank line after them and the white space at the end are
    // dropped, which leaves just the job line. The title is the window's caption.
    CSpecDescDlg* w = Open(L"# comment one\n# comment two\n\nJob:\tjob1\n\t \n", true, 6);
    w->m_Caption = "Job job1";
    Command(w, CommandIds::ToWx(IDC_DESCRIBE_PRINT));
    EXPECT_EQ(host.printed, "Job:\tjob1");
    EXPECT_EQ(host.printTitle, "Job job1");
}

TEST_F(DescribeWindow, TextAboveTheLimitIsCut)
{
    // Never created on the display: the text is cut and its line ends are changed in
    // SetDescription itself.
    CSpecDescDlg w(owner);
    for (size_t size : {CSpecDescDlg::kTextLimit, CSpecDescDlg::kTextLimit + 1})
    {
        w.SetDescription(wxString(size, 'x'), false);
        const bool cut = size > CSpecDescDlg::kTextLimit;
        // A cut text ends up longer than the limit, since the notice is added after the first
        // kTextLimit characters and does not replace any of them. A text of exactly the limit
        // stays as it is.
        EXPECT_EQ(w.GetText().size() > CSpecDescDlg::kTextLimit, cut);
        EXPECT_EQ(w.GetText().Left(CSpecDescDlg::kTextLimit),
                  wxString(CSpecDescDlg::kTextLimit, 'x'));
        if (cut)
        {
            EXPECT_TRUE(
                w.GetText().EndsWith(FormatStringResource(IDS_DESCRIBE_TEXT_CUT, {"256000"})));
        }
    }
    // Only the pair CR LF becomes a line feed; a CR on its own stays.
    w.SetDescription("a\r\nb\rc", false);
    EXPECT_EQ(w.GetText(), "a\nb\rc");
}

TEST(DescribeLinkColour, ByTheButtonTextAndTheDisplayDepth)
{
    // Black and white have fixed answers that the general XOR would not give: black would turn
    // into 0xFFFF00. For black the second argument matters too.
    EXPECT_EQ(CSpecDescDlg::LinkColour(0x000000, true), 0xFF0000u);
    EXPECT_EQ(CSpecDescDlg::LinkColour(0x000000, false), 0x008000u);
    EXPECT_EQ(CSpecDescDlg::LinkColour(0xFFFFFF, true), 0xFF00FFu);
    // The general case flips the upper two bytes and keeps the lowest: 0x102030 becomes 0xEFDF30.
    EXPECT_EQ(CSpecDescDlg::LinkColour(0x102030, true), 0x102030u ^ 0xFFFF00u);
    // This value comes back unchanged, where the XOR would give 0xFF3FC0.
    EXPECT_EQ(CSpecDescDlg::LinkColour(0x00C0C0, true), 0x00C0C0u);
}
