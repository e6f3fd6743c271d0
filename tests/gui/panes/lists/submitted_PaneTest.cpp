// The submitted changelists pane in the main window against the test
// server: its rows, the incremental refresh under a clock the tests move,
// the highest-change path, the self-filter of old servers, the sorting,
// the user and client filters and its context menu.
#include "CClientListCtrl.h"
#include "CClientView.h"
#include "CJobListCtrl.h"
#include "CJobListDlg.h"
#include "CJobView.h"
#include "COldChgFilterDlg.h"
#include "COldChgListCtrl.h"
#include "COldChgRevRangeDlg.h"
#include "COldChgView.h"
#include "CQxFrameDialogs.h"
#include "CQxLivePaneOperations.h"
#include "CQxOperationDialogs.h"
#include "CQxPaneView.h"
#include "CUserListCtrl.h"
#include "CUserView.h"
#include "CommandIds.h"
#include "IQxDescribeWindow.h"
#include "IQxPaneHost.h"
#include "MsecTimer.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"
#include "panes/pending/PendingFixture.h"

#include <atomic>
#include <fstream>
#include <set>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

namespace
{
// Milliseconds. Tests only add to it and nothing sets it back, so a test must count on
// differences, not on a start value. It is atomic so that a read from another thread while a test
// moves it is no data race.
std::atomic<uint32_t> g_Now{5000000};
// Handed to MsecTimer as a plain function pointer, which is why the clock is a global and not a
// fixture member.
uint32_t FakeTicks()
{
    return g_Now.load();
}
constexpr uint32_t kMinute = 60000;

// alice's workspace and bob's, a tab and a line end in change 3's
// description (a CR LF in the change object); bulk changes follow from 4.
std::string Depot(int bulk, const char* more = "")
{
    // The text in more goes straight into the changes array, so it must be empty or start with a
    // comma. The count in bulk adds changes above the three fixed ones: Depot(2) ends at change 5,
    // Depot(92) at 95. The result must keep its opening brace as the first character, as WithJobs
    // inserts right after it.
    return std::string(R"({"users": [{"name": "alice"}, {"name": "bob"}, {"name": "bobby"}],
  "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."]},
              {"name": "bobws", "owner": "bob", "root": "/tmp/nowhere", "view": ["//depot/... //bobws/..."]}],
  "changes": [
    {"change": 1, "user": "bob", "client": "bobws", "desc": "By bob."},
    {"change": 2, "user": "bobby", "client": "bobws", "desc": "By bobby."},
    {"change": 3, "user": "alice", "client": "ws", "desc": "a\tb\nc"})") +
           more + R"(],
  "bulkChanges": {"count": )" +
           std::to_string(bulk) + R"(, "user": "alice"}})";
}

// Runs the real frame with live pane operations and a clock that moves only when a test moves it.
// The age of the last load, which decides how a refresh fetches, is therefore exact and no test
// has to sleep.
struct SubmittedFixture : PendingFixture
{
    void SetUp() override
    {
        PendingFixture::SetUp();
        // The old source is kept for TearDown. The frame does not exist yet at this point, so
        // whatever it times from its start on uses the fake clock.
        previousTicks = MsecTimer::SetTickSource(&FakeTicks);
        // Only stored here and used when a test opens the frame, so a test can still replace it
        // before it calls OpenWith.
        beforeCreate = [](CMainFrame& f)
        { f.SetPaneOperations(std::make_unique<CQxLivePaneOperations>(f)); };
    }
    void TearDown() override
    {
        // The hook may hold a lambda with references to a test's locals, which are gone by now. It
        // is dropped before the frame is taken down.
        COldChgListCtrl::SetContextMenuHook(nullptr);
        PendingFixture::TearDown();
        // Put back last, so that the base's teardown still runs under the clock the test used.
        MsecTimer::SetTickSource(previousTicks);
    }
    // The frame comes first and the server second, then the wait. An ASSERT in a helper such as
    // this one leaves only the helper, not the test that called it.
    void OpenWith(const std::string& depot, int level = 19)
    {
        Open();
        StartServer(level, depot.c_str());
        ASSERT_TRUE(Settled());
    }
    // Another server with more changes takes the old one's place.
    void Replace(const std::string& depot, int level = 19)
    {
        // The old process is waited for before its port file is removed, so it cannot write the
        // file again. The expected lists below also show that Sent() starts afresh with the new
        // server: after a Replace, only commands sent since then are counted.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        // The new server's port file, not the old one's.
        std::remove((home + "/port").c_str());
        StartServer(level, depot.c_str());
    }
    COldChgListCtrl* List()
    {
        // Pane 6 is the submitted changes pane. The cast is unchecked, so the number and the view
        // type have to be changed together.
        return static_cast<COldChgView*>(frame->GetRightPane(6))->GetListCtrl();
    }
    // All conditions must hold in the same poll. A finished command can still have an event
    // waiting that starts the next one, so looking at the commands alone would end the wait too
    // early. After 20 seconds it gives false.
    bool Settled()
    {
        return PumpUntil(
            [&]
            {
                return List()->GetLoadState() != 1 && LockFree() &&
                       CQxCommandRunner::Get().Running() == 0 && NoEventsPending();
            },
            20000);
    }
    // Goes through RefreshList, which chooses between fetching the newest changes and a full load
    // by the time passed and the fetch count. A test that wants a full load calls OnRefresh
    // instead.
    void Refresh()
    {
        List()->RefreshList();
        ASSERT_TRUE(Settled());
    }
    // The submitted-changes commands the server received, as their
    // arguments after the command.
    std::vector<std::vector<std::string>> SubmittedAsked()
    {
        // The word "submitted" among the arguments separates this pane's commands from other uses
        // of the changes command. The command name itself is left out of the result.
        std::vector<std::vector<std::string>> out;
        for (auto& c : Sent())
            if (c[0] == "changes" && std::find(c.begin(), c.end(), "submitted") != c.end())
                out.emplace_back(c.begin() + 1, c.end());
        return out;
    }
    // Gives the word after -m as text, or an empty text when the option is absent or is the last
    // argument.
    static std::string MaxOf(const std::vector<std::string>& args)
    {
        auto m = std::find(args.begin(), args.end(), "-m");
        return m != args.end() && m + 1 != args.end() ? *(m + 1) : std::string();
    }
    // One entry for each submitted-changes command, in the order sent, so a test can check both
    // how many commands ran and how much each asked for.
    std::vector<std::string> Maxima()
    {
        std::vector<std::string> out;
        for (auto& args : SubmittedAsked())
            out.push_back(MaxOf(args));
        return out;
    }
    // The list's change numbers, top to bottom.
    std::vector<int> Numbers()
    {
        // The first column is padded with zeros; stoi reads base 10 by default, so "00012" gives
        // 12 and not an octal value.
        std::vector<int> out;
        for (int row = 0; row < List()->GetRowCount(); ++row)
            out.push_back(std::stoi(List()->GetRowText(row, 0)));
        return out;
    }

    MsecTimer::TickSource previousTicks = nullptr;
};
} // namespace

TEST_F(SubmittedFixture, ListsTheChangesNewestFirstInFourColumns)
{
    OpenWith(Depot(2));
    frame->ProcessCommand(guiplatform::CommandIds::ToWx(ID_VIEW_SUBMITTED));
    // Waiting for the rows comes before Settled, which could already be true in the moment before
    // the switched pane has begun its load.
    ASSERT_TRUE(PumpUntil([&] { return List()->GetRowCount() == 5; }, 20000));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(frame->m_nRightPane, 6);
    EXPECT_EQ(Numbers(), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(List()->GetColumnCount(), COldChgListCtrl::kColumns);
    // The row of change 3: with 5, 4, 3, 2, 1 from the top it has index 2.
    const long three = 2;
    EXPECT_EQ(List()->GetRowText(three, 0), L"00003");
    EXPECT_EQ(List()->GetRowText(three, 2), L"alice@ws");
    EXPECT_EQ(List()->GetRowText(three, 3), L"ab c") << "tab and line feed dropped, CR a blank";
    EXPECT_FALSE(List()->GetRowText(three, 1).empty());
    EXPECT_EQ(List()->GetSelectedItem(), 0);
    // The first load asks for "FetchChangeCount" with full descriptions.
    ASSERT_EQ(SubmittedAsked().size(), 1u);
    EXPECT_EQ(MaxOf(SubmittedAsked()[0]), "100");
    EXPECT_NE(std::find(SubmittedAsked()[0].begin(), SubmittedAsked()[0].end(), "-l"),
              SubmittedAsked()[0].end());
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/submitted-pane.png", frame);
}

// After five and a half minutes five whole minutes count: 5 * 10 + 20 = 70. Below a fetch count of
// 100 that is a partial refresh, which only adds, so the lost change 5 stays in the list. Above a
// fetch count of 50 it turns into a full load of 50, and change 5 goes.
TEST_F(SubmittedFixture, ARefreshAsksForTenAMinutePlusTwentyOrReloadsInFull)
{
    // The next server has lost change 5: only a full reload shows that.
    struct Case
    {
        int fetchCount;
        std::string asked;
        std::vector<int> shown;
    } cases[] = {{100, "70", {5, 4, 3, 2, 1}}, {50, "50", {4, 3, 2, 1}}};
    OpenWith(Depot(2));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fetchCount);
        // The case before ended on a server without change 5, so one that has it is started again
        // for the next case.
        Replace(Depot(2));
        app.m_Settings.SetFetchChangeCount(c.fetchCount);
        // A full load under the new fetch count, so that both cases start with five rows and with
        // the present clock value as the time of the last load.
        List()->OnRefresh();
        ASSERT_TRUE(Settled());
        ASSERT_EQ(List()->GetRowCount(), 5);
        Replace(Depot(1));
        g_Now += 5 * kMinute + kMinute / 2;
        Refresh();
        // Exactly one command is allowed: the refresh must not ask a second time when its answer
        // reaches the changes already held.
        EXPECT_EQ(Maxima(), std::vector<std::string>{c.asked});
        EXPECT_EQ(Numbers(), c.shown) << "each change once";
    }
}

// Here the age of the list no longer sets the amount. The pane first asks for one change to learn
// the highest number and then compares it with m_MaxChange, so a long idle time costs one small
// command when nothing is new.
TEST_F(SubmittedFixture, PastTwentyMinutesTheHighestNumberDecidesWhatToFetch)
{
    OpenWith(Depot(2));
    Refresh();
    // Three fixed changes and two bulk ones. The difference to this number decides the next fetch.
    ASSERT_EQ(List()->m_MaxChange, 5);
    // Nothing new: the highest-change command alone, and the lock is free.
    g_Now += 21 * kMinute;
    Refresh();
    ASSERT_EQ(Maxima(), (std::vector<std::string>{"100", "1"}));
    EXPECT_EQ(Numbers().size(), 5u);
    // Five more: the highest number is 5 above the held one, so 15 are
    // asked for and only the 5 new ones added.
    Replace(Depot(7));
    g_Now += 21 * kMinute;
    Refresh();
    // The new highest number is 10 and the held one 5, so 5 + 10 = 15 are asked for. The server
    // has only ten changes, and the five already held must not appear twice.
    EXPECT_EQ(Maxima(), (std::vector<std::string>{"1", "15"}));
    EXPECT_EQ(Numbers(), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_TRUE(LockFree());
}

// The rule of ten a minute gives 70, but changes 6 to 95 are new. The first answer covers 95 down
// to 26, which does not reach the held change 5, so 25 down to 6 have to be fetched afterwards.
TEST_F(SubmittedFixture, MoreChangesThanARefreshAsksForAllAppear)
{
    // 90 submitted within five minutes, which ask for 70: the 20 below
    // those 70 are fetched as well.
    OpenWith(Depot(2));
    Refresh();
    Replace(Depot(92));
    g_Now += 5 * kMinute;
    Refresh();
    const std::vector<std::string> maxima = Maxima();
    // How many commands close the gap is left open; only the first amount is fixed. The list of
    // numbers below checks that the gap is really closed.
    ASSERT_GE(maxima.size(), 2u);
    EXPECT_EQ(maxima[0], "70");
    std::vector<int> expected;
    for (int n = 95; n >= 1; --n)
        expected.push_back(n);
    EXPECT_EQ(Numbers(), expected) << "every change once, none missing";
    EXPECT_EQ(List()->m_MaxChange, 95);
    EXPECT_TRUE(LockFree());
}

// At level 11 the command goes out without -u and the list drops the other users' changes itself;
// at level 19 the server gets the name. Both must give the same rows, and bobby is there to catch
// a comparison by the start of the name.
TEST_F(SubmittedFixture, OldServersAreFilteredByTheListOnExactNames)
{
    struct Case
    {
        int level;
        bool userArgument;
    } cases[] = {{11, false}, {19, true}};
    OpenWith(Depot(0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        Replace(Depot(0), c.level);
        Refresh(); // learns the server's level
        List()->SetUserFilter(L"bob");
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Numbers(), std::vector<int>{1}) << "bob's change, not bobby's";
        const auto asked = SubmittedAsked();
        ASSERT_FALSE(asked.empty());
        // The command that counts is the last one, as the refresh before the filter was set has
        // asked without a user in both cases.
        EXPECT_EQ(std::find(asked.back().begin(), asked.back().end(), "-u") != asked.back().end(),
                  c.userArgument);
        EXPECT_EQ(app.m_Settings.m_UserFilter.Get(), L"bob");
        EXPECT_EQ(app.m_Settings.m_FilteredByUser.load(), 1);
        EXPECT_TRUE(List()->GetCaption().Contains("bob"));
        // Taken off again so that the next case's first refresh runs unfiltered.
        List()->SetUserFilter(L"");
        ASSERT_TRUE(Settled());
    }
}

// The comparison gets its rows as pointers cast to integers, so two changes on the stack will do
// and need not be in the list. They have to outlive the calls.
TEST_F(SubmittedFixture, ColumnsSortByNumberDateUserAndDescription)
{
    OpenWith(Depot(0));
    Refresh();
    CQxChange older, newer;
    older.m_ChangeNumber = 9;
    older.m_Date = L"12/31/2023";
    older.m_User = L"Bob@x";
    older.m_Description = L"b";
    newer.m_ChangeNumber = 10;
    newer.m_Date = L"01/02/2024";
    newer.m_User = L"alice@x";
    newer.m_Description = L"a";
    COldChgListCtrl& list = *List();
    list.m_bSortAscending = true;
    const auto a = reinterpret_cast<uintptr_t>(&older), b = reinterpret_cast<uintptr_t>(&newer);
    // Numbers compare by value: 9 comes before 10, while as texts "10" would come first.
    EXPECT_LT(list.CompareItems(a, b, 0), 0);
    // Compared as plain text, "12/31/2023" would come after "01/02/2024"; year first, it comes
    // before it.
    EXPECT_LT(list.CompareItems(a, b, 1), 0) << "month/day/year sorts by year";
    EXPECT_GT(list.CompareItems(a, b, 3), 0);
    // Column 4 has no order, so any two rows are equal there.
    EXPECT_EQ(list.CompareItems(a, b, 4), 0);
    list.m_bSortAscending = false;
    // The same pair with the direction turned must change its sign.
    EXPECT_GT(list.CompareItems(a, b, 0), 0);
    // A click on the number's heading turns the list oldest first.
    list.OnColumnClick(0);
    // The direction was descending before the click, so the heading turns it round and the three
    // loaded changes come oldest first.
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3}));
}

// The menu command takes the current user, alice, who owns change 3 alone. Clearing the filter
// afterwards empties the rows and starts no load, unlike the pane's own clear command.
TEST_F(SubmittedFixture, TheViewMenuFiltersByTheCurrentUserAndConnectionSwitchClearsIt)
{
    OpenWith(Depot(0));
    frame->ProcessCommand(guiplatform::CommandIds::ToWx(ID_VIEW_SUBMITTED_OF_USER));
    // The row count goes to 1 only with the filter in force, so this waits for the filtered load
    // and not for an unfiltered one of three rows.
    ASSERT_TRUE(PumpUntil([&] { return List()->GetRowCount() == 1; }, 20000));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(frame->m_nRightPane, 6);
    EXPECT_EQ(Numbers(), (std::vector<int>{3}));
    EXPECT_TRUE(List()->GetCaption().Contains("alice"));
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/submitted-pane-filtered.png", frame);
    frame->GetPaneOperations().ClearSubmittedFilter();
    EXPECT_FALSE(List()->HasFilter());
    EXPECT_EQ(app.m_Settings.m_FilteredByUser.load(), 0);
    EXPECT_EQ(List()->GetRowCount(), 0) << "cleared; it loads when next shown";
    EXPECT_FALSE(List()->GetCaption().Contains("alice"));
}

TEST_F(SubmittedFixture, TheContextMenuRefreshesThePane)
{
    OpenWith(Depot(0));
    frame->SwitchRightPane(6);
    Refresh();
    ASSERT_EQ(List()->GetRowCount(), 3);
    // Used only to see that the hook ran. The menu belongs to the list and is not touched after
    // the hook returns.
    wxMenu* shown = nullptr;
    std::vector<int> ids;
    // With the hook set the test gets the menu to look at and no popup waits for a user. It notes
    // the enabled entries, since a disabled refresh would be of no use.
    COldChgListCtrl::SetContextMenuHook(
        [&](wxMenu& menu, const wxPoint&)
        {
            shown = &menu;
            for (wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator() && item->IsEnabled()) ids.push_back(item->GetId());
        });
    List()->ShowContextMenu(List(), wxDefaultPosition);
    ASSERT_NE(shown, nullptr);
    const int refresh = guiplatform::CommandIds::ToWx(ID_VIEW_REFRESH_ACTIVE_PANE);
    ASSERT_NE(std::find(ids.begin(), ids.end(), refresh), ids.end());
    // The row count is three before and after, so the refresh can only be seen by one more command
    // at the server.
    const size_t before = SubmittedAsked().size();
    // The command goes to the frame and means the active pane, so the list takes the focus first.
    List()->SetFocus();
    frame->ProcessCommand(refresh);
    ASSERT_TRUE(PumpUntil([&] { return SubmittedAsked().size() > before; }, 20000));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(List()->GetRowCount(), 3);
}

TEST_F(SubmittedFixture, TheDemoDepotsChangesAreListedNewestFirst)
{
    Open();
    StartDemoServer();
    ASSERT_TRUE(Settled());
    frame->ProcessCommand(guiplatform::CommandIds::ToWx(ID_VIEW_SUBMITTED));
    ASSERT_TRUE(PumpUntil([&] { return List()->GetRowCount() > 0; }, 20000));
    ASSERT_TRUE(Settled());
    const std::vector<int> numbers = Numbers();
    // Read from the bottom up the numbers must rise, which is the same as falling from the top
    // down.
    EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend()));
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 12), numbers.end());
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 2), numbers.end());
}

TEST_F(SubmittedFixture, ClearingTheFilterReloadsEverythingButNotWhileBusy)
{
    OpenWith(Depot(0));
    List()->SetUserFilter(L"bob");
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Numbers(), std::vector<int>{1});
    // The event is handled before this returns, so an ignored command and one that starts a load
    // can be told apart right after it.
    const auto clear = [&]
    {
        wxCommandEvent e(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_PANE_FILTER_CLEAR_C));
        List()->GetEventHandler()->ProcessEvent(e);
    };
    app.m_ServerState.SetBusyFlag(true);
    clear();
    // Lets waiting events run, so that a clear that was merely put off would show here.
    ASSERT_TRUE(PumpPending());
    EXPECT_TRUE(List()->HasFilter()) << "ignored while busy";
    EXPECT_EQ(Numbers(), std::vector<int>{1});
    app.m_ServerState.SetBusyFlag(false);
    clear();
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(List()->HasFilter());
    EXPECT_EQ(app.m_Settings.m_FilteredByUser.load(), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{3, 2, 1}));
    // With no filter the depot pane's question is answered off.
    wxUpdateUIEvent ui(guiplatform::CommandIds::ToWx(ID_PANE_FILTER_CLEAR_C));
    // Set to enabled first, so that the disabled state checked below must come from the pane's
    // answer.
    ui.Enable(true);
    // The event is on the stack and passed by address. That works because Send delivers before it
    // returns; a posted message would find it gone.
    bus->Send(List()->GetBusTarget(), WM_UPDATE_CMD_UI, 0, reinterpret_cast<intptr_t>(&ui));
    EXPECT_FALSE(ui.GetEnabled());
}

// ---------------------------------------------------------------------------
// Operations on one change

namespace
{
// Change 4 adds a.c and b.c, change 5 edits a.c and adds n.c.
const char* kFileChanges =
    R"(, {"change": 4, "user": "alice", "client": "ws", "desc": "Add a and b.", "files": [
        {"path": "//depot/a.c", "content": "1\n"}, {"path": "//depot/b.c", "content": "b\n"}]},
      {"change": 5, "user": "alice", "client": "ws", "desc": "Edit a, add n.", "files": [
        {"path": "//depot/a.c", "content": "2\n"}, {"path": "//depot/n.c", "content": "n\n"}]})";

// A describe window that records what it was given and is closed by the
// test's WM_BROWSE_DIALOG_DONE.
struct RecordedWindow : IQxDescribeWindow
{
    // Static, since a window deletes itself when it is closed and its record must remain. The
    // fixture empties both values before each test.
    static inline std::vector<QxDescribeSetup> opened;
    static inline int alive = 0;
    QxDescribeSetup setup;
    bool Create(wxWindow*, const QxDescribeSetup& s) override
    {
        setup = s;
        // The setup is kept twice: the member answers the pane while the window is open, the
        // static list answers the test afterwards.
        opened.push_back(s);
        ++alive;
        return true;
    }
    wxString GetObjectName() const override { return setup.objectName; }
    wxListCtrl* GetNavigationList() const override { return setup.navigationList; }
    wxWindow* GetAskingDialog() const override { return nullptr; }
    // Deletes the object, so nothing may touch a member after this call, and the fixture's pointer
    // to it is no longer valid.
    void DestroyWindow() override
    {
        --alive;
        delete this;
    }
};

// Replaces the describe window by the recorded one and adds helpers that act as the user would:
// choose a row, send a menu command, press a button in a dialog.
struct SubmittedOpsFixture : SubmittedFixture
{
    void SetUp() override
    {
        SubmittedFixture::SetUp();
        // The records are static and would carry over from the test before.
        RecordedWindow::opened.clear();
        RecordedWindow::alive = 0;
        CQxListCtrl::SetDescribeWindowFactory(
            [this]
            {
                // Not owned by the fixture: the window frees itself in DestroyWindow. The pointer
                // kept in last always names the newest window made.
                auto* w = new RecordedWindow;
                last = w;
                return w;
            });
    }
    void TearDown() override
    {
        // The factory holds this fixture's address and must not outlive it.
        CQxListCtrl::SetDescribeWindowFactory(nullptr);
        SubmittedFixture::TearDown();
    }
    // Sent to the list's own handler and not through the frame, so it does not matter which pane
    // has the focus.
    void Command(uint32_t id)
    {
        wxCommandEvent e(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        List()->GetEventHandler()->ProcessEvent(e);
    }
    // Looks the row up by the padded text of the first column, change 5 as "00005". The row must
    // be loaded already.
    void Select(int change)
    {
        const int row = List()->FindInList(wxString::Format("%05d", change));
        ASSERT_GE(row, 0);
        List()->SelectRow(row, true);
    }
    void Press(wxWindow* dialog, uint32_t id)
    {
        // wxID_OK is a wx id and used as it is; the resource ids have to be translated first.
        wxWindow* button =
            dialog->FindWindow(id == wxID_OK ? int(id) : guiplatform::CommandIds::ToWx(id));
        ASSERT_NE(button, nullptr);
        // Only the event is sent. Whether the button is enabled is not looked at, unlike in Click
        // further down.
        wxCommandEvent e(wxEVT_BUTTON, button->GetId());
        e.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(e);
    }
    void ChooseScope(wxWindow* dialog, uint32_t id)
    {
        auto* radio =
            dynamic_cast<wxRadioButton*>(dialog->FindWindow(guiplatform::CommandIds::ToWx(id)));
        ASSERT_NE(radio, nullptr);
        // Setting the value sends no event, so this covers dialogs that read the button when OK or
        // Preview is pressed, not those that act on the click.
        radio->SetValue(true);
    }
    void CloseWindow(int id)
    {
        // The pane gets the window back as an integer and reads it as the interface type. The cast
        // to the interface must come before the cast to an integer, or the address could be that
        // of another part of the object.
        bus->Send(List()->GetBusTarget(), WM_BROWSE_DIALOG_DONE, uintptr_t(id),
                  reinterpret_cast<intptr_t>(static_cast<IQxDescribeWindow*>(last)));
        ASSERT_TRUE(Settled());
    }
    std::vector<std::vector<std::string>> Commands(const std::string& name)
    {
        std::vector<std::vector<std::string>> out;
        for (auto& c : Sent())
            if (c[0] == name) out.emplace_back(c.begin() + 1, c.end());
        return out;
    }
    // Without a pane host no dialog can be marked as open, so that counts as false.
    bool ModelessFlag() { return QxPaneHost() && QxPaneHost()->IsModelessOpDialog(); }
    // Valid only from the opening of a window until it is closed; CloseWindow must not be called
    // twice for one window.
    RecordedWindow* last = nullptr;
};
} // namespace

TEST_F(SubmittedOpsFixture, DescribeShowsTheShortDescribeAndPreviousAndNextMoveAlongTheList)
{
    OpenWith(Depot(0, kFileChanges));
    frame->SwitchRightPane(6);
    Refresh();
    ASSERT_EQ(Numbers(), (std::vector<int>{5, 4, 3, 2, 1}));
    // Change 1 is the oldest and so the last row: next has nowhere to go from here, and previous
    // moves up to change 2.
    Select(1);
    Command(ID_DESCRIBE_CHANGE);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(RecordedWindow::opened.size(), 1u);
    // The short form -s leaves out the diffs, and the change number has no padding, unlike the
    // text in the list.
    EXPECT_EQ(Commands("describe").back(), (std::vector<std::string>{"-s", "1"}));
    EXPECT_EQ(RecordedWindow::opened[0].objectName, L"1");
    EXPECT_TRUE(RecordedWindow::opened[0].allowPrevNext);
    EXPECT_TRUE(RecordedWindow::opened[0].allowEdit);
    EXPECT_NE(RecordedWindow::opened[0].description.find(L"By bob."), wxString::npos);

    // Next on the last row only closes the window.
    CloseWindow(IDC_DESCRIBE_NEXT);
    EXPECT_EQ(RecordedWindow::alive, 0);
    EXPECT_EQ(RecordedWindow::opened.size(), 1u);
    EXPECT_EQ(List()->GetSelectedItemText(), L"00001");

    // Previous goes up to change 2 and describes it.
    Select(1);
    Command(ID_DESCRIBE_CHANGE);
    ASSERT_TRUE(Settled());
    CloseWindow(IDC_DESCRIBE_PREVIOUS);
    // Two windows for change 1 and one for change 2. Moving along the list closes the old window
    // and opens a new one.
    ASSERT_EQ(RecordedWindow::opened.size(), 3u);
    EXPECT_EQ(List()->GetSelectedItemText(), L"00002");
    EXPECT_EQ(RecordedWindow::opened[2].objectName, L"2");
    // An id of 0 asks for nothing further: the window closes and no other opens.
    CloseWindow(0);
    EXPECT_EQ(RecordedWindow::alive, 0);

    // A describe option asks again with its diff flag.
    Command(ID_DESCRIBE_CHANGE);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(RecordedWindow::opened.back().allowModeChoice);
    // 0 stands for the short describe without a diff option, the state before the user has chosen
    // one.
    EXPECT_EQ(RecordedWindow::opened.back().describeMode, 0u);
    CloseWindow(ID_DESCRIBE_OPTION_DS);
    EXPECT_EQ(Commands("describe").back(), (std::vector<std::string>{"-ds", "2"}));
    // The window opened in that mode names it.
    EXPECT_EQ(RecordedWindow::opened.back().describeMode, uint32_t(ID_DESCRIBE_OPTION_DS));
    CloseWindow(0);

    // While a form of the pane is open the window offers no edit.
    List()->m_bEditWindowOpen = true;
    Command(ID_DESCRIBE_CHANGE);
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(RecordedWindow::opened.back().allowEdit);
    List()->m_bEditWindowOpen = false;
    CloseWindow(0);

    // Without a selection a box says so and nothing is asked.
    List()->SetItemState(List()->GetSelectedItem(), 0, wxLIST_STATE_SELECTED);
    const size_t describes = Commands("describe").size();
    // Boxes from earlier steps are dropped, so that the one counted below belongs to this command.
    boxes.clear();
    Command(ID_DESCRIBE_CHANGE);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Commands("describe").size(), describes);
}

// The same dialog is used for three scopes in turn. Previews add -n and leave it open, so the
// modeless flag must stay set until the real sync or a close ends it.
TEST_F(SubmittedOpsFixture, SyncToAChangeByScopePreviewKeepsTheWindowAndRollbackGoesBackARevision)
{
    OpenWith(Depot(0, kFileChanges));
    frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
    frame->SwitchRightPane(6);
    Refresh();
    Select(5);
    Command(ID_SUBMITTED_SYNC);
    wxWindow* dialog = List()->GetSyncDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(ModelessFlag());
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/submitted-sync.png", dialog);

    ChooseScope(dialog, IDC_SYNC_CHANGE_OWN);
    Press(dialog, IDC_SYNC_CHANGE_PREVIEW);
    ASSERT_TRUE(Settled());
    // The equals sign limits the sync to the files of change 5 itself; the next scope, "@5", takes
    // the whole view as it was at that change.
    EXPECT_EQ(Commands("sync").back(), (std::vector<std::string>{"-n", "@=5"}));
    EXPECT_EQ(List()->GetSyncDialog(), dialog) << "a preview keeps the window open";
    EXPECT_TRUE(ModelessFlag());

    ChooseScope(dialog, IDC_SYNC_CHANGE_AS_OF);
    Press(dialog, IDC_SYNC_CHANGE_PREVIEW);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Commands("sync").back(), (std::vector<std::string>{"-n", "@5"}));

    // The roll-back reads the change's files from its short describe.
    ChooseScope(dialog, IDC_SYNC_CHANGE_LISTED);
    Press(dialog, wxID_OK);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(List()->GetSyncDialog(), nullptr) << "a sync closes the window";
    EXPECT_FALSE(ModelessFlag());
    EXPECT_EQ(Commands("describe").back(), (std::vector<std::string>{"-s", "5"}));
    // Each file goes to the revision before the one in the change. Change 5 made a.c#2, so it goes
    // to #1; n.c was added there as #1, and since nothing comes before it, it becomes #none and
    // leaves the workspace.
    EXPECT_EQ(Commands("sync").back(),
              (std::vector<std::string>{"//depot/a.c#1", "//depot/n.c#none"}));

    // Closing the window runs nothing.
    Command(ID_SUBMITTED_SYNC);
    ASSERT_NE(List()->GetSyncDialog(), nullptr);
    // The count is taken with the dialog open, so any sync started by closing it would show.
    const size_t syncs = Commands("sync").size();
    List()->GetSyncDialog()->Close();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(List()->GetSyncDialog(), nullptr);
    EXPECT_FALSE(ModelessFlag());
    EXPECT_EQ(Commands("sync").size(), syncs);
}

TEST_F(SubmittedOpsFixture, RollingBackTheDemosChangeTwelveSyncsToolToItsFirstRevision)
{
    Open();
    frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
    StartDemoServer();
    ASSERT_TRUE(Settled());
    frame->ProcessCommand(guiplatform::CommandIds::ToWx(ID_VIEW_SUBMITTED));
    // Waits for the row that is selected next, not just for any row, as Select fails at once when
    // the change is missing.
    ASSERT_TRUE(PumpUntil([&] { return List()->FindInList(L"00012") >= 0; }, 20000));
    ASSERT_TRUE(Settled());
    Select(12);
    Command(ID_SUBMITTED_SYNC);
    ASSERT_NE(List()->GetSyncDialog(), nullptr);
    ChooseScope(List()->GetSyncDialog(), IDC_SYNC_CHANGE_LISTED);
    Press(List()->GetSyncDialog(), wxID_OK);
    ASSERT_TRUE(Settled());
    // The file's revision in change 12 is the second, so rolling back gives the first. Only the
    // change's own file is named.
    EXPECT_EQ(Commands("sync").back(), (std::vector<std::string>{"//projects/tool/tool.py#1"}));
}

TEST_F(SubmittedOpsFixture, IntegrateFromAChangeOpensTheDepotPanesIntegrateOverItsFiles)
{
    Open();
    StartDemoServer();
    ASSERT_TRUE(Settled());
    frame->ProcessCommand(guiplatform::CommandIds::ToWx(ID_VIEW_SUBMITTED));
    ASSERT_TRUE(PumpUntil([&] { return List()->FindInList(L"00012") >= 0; }, 20000));
    ASSERT_TRUE(Settled());
    Select(12);
    Command(ID_DEPOT_INTEGRATE_SPECS);
    wxWindow* integrate = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // The dialog belongs to the depot pane and not to this list, so it is searched for by
            // window name in the whole program. It opens only after the describe has answered,
            // hence the polling.
            integrate = wxWindow::FindWindowByName("IntegDlg");
            return integrate != nullptr;
        },
        20000));
    EXPECT_EQ(Commands("describe").back(), (std::vector<std::string>{"-s", "12"}));
    // The dialog lists the sources it was given.
    bool listed = false;
    // Looks at the dialog's direct children only; a source field moved into a panel would not be
    // found here.
    for (wxWindow* w : integrate->GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(w))
            listed = listed || text->GetValue().Contains("//projects/tool/tool.py");
    EXPECT_TRUE(listed);
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/submitted-integrate.png", frame);
    integrate->Close();
    ASSERT_TRUE(Settled());
}

// ---------------------------------------------------------------------------
// Stored file filter and drops

TEST(SubmittedRules, StoredFiltersAndDroppedTextsAreRead)
{
    // Tabs and at-signs both separate, and empty entries are dropped, so leading, doubled and
    // closing separators do no harm. A blank belongs to the path: "//depot/b c/..." stays one
    // entry.
    struct Split
    {
        std::wstring text;
        std::vector<std::wstring> entries;
    } splits[] = {
        {L"//depot/a/...\t//depot/b c/...\t", {L"//depot/a/...", L"//depot/b c/..."}},
        {L"//depot/a/...@//depot/b/...@", {L"//depot/a/...", L"//depot/b/..."}},
        {L"\t\t//x\t", {L"//x"}},
        {L"", {}},
    };
    for (const Split& c : splits)
        EXPECT_EQ(COldChgListCtrl::SplitStoredFilter(c.text), c.entries) << c.text;
    // The text must begin with a number, blanks aside. What follows it is ignored, and the number
    // is padded to five digits as in the list's first column, so that the row can be found by it.
    // Six digits stay as they are.
    const std::pair<const char*, const char*> drops[] = {
        {"42", "00042"}, {"  7 and more", "00007"}, {"123456", "123456"}, {"x42", ""}, {"", ""}};
    for (const auto& [text, name] : drops)
        EXPECT_EQ(COldChgListCtrl::DroppedChangeName(text), wxString(name)) << text;
}

TEST_F(SubmittedOpsFixture, AFilterStoredOnAnotherPortIsNotLoadedAndTurnsTheSwitchesOff)
{
    OpenWith(Depot(0));
    CQxProfile& profile = app.m_Settings.Profile();
    // The three values belong together: the paths, the integrations switch and the port they were
    // stored for.
    profile.WriteProfileString(std::string(), "ChgFilter", L"//depot/a/...@//depot/b/...@");
    profile.WriteProfileString(std::string(), "ChgFiltype", L"1");
    profile.WriteProfileString(std::string(), "ChgFilPort", L"elsewhere:1666");
    // The stored switch and the list's own copy are both set, so that the test sees whether
    // loading turns off each of them.
    app.m_Settings.SetFilteredByUser(1);
    List()->m_FilteredByUser = 1;
    List()->LoadFileFilter();
    EXPECT_TRUE(List()->m_FileFilter.empty());
    EXPECT_FALSE(List()->m_IncludeIntegrations);
    EXPECT_EQ(List()->m_FilteredByUser, 0);
    EXPECT_EQ(app.m_Settings.m_FilteredByUser.load(), 0) << "the stored switch too";

    // On its own port the older at-sign form loads as two entries.
    profile.WriteProfileString(std::string(), "ChgFilPort", app.m_Settings.GetPort(false));
    List()->LoadFileFilter();
    EXPECT_EQ(List()->m_FileFilter,
              (std::vector<std::wstring>{L"//depot/a/...", L"//depot/b/..."}));
    EXPECT_TRUE(List()->m_IncludeIntegrations);
    EXPECT_NE(List()->GetCaption().Find("//depot/a/..., //depot/b/..."), wxNOT_FOUND);

    // A saved filter is written tab-separated under this port.
    List()->SaveFileFilter();
    std::wstring stored;
    // A return value of 0 means that the entry was found and read.
    ASSERT_EQ(profile.GetProfileString(std::string(), "ChgFilter", stored), 0);
    // Every entry is followed by a tab, the last one too, which SplitStoredFilter accepts. A
    // filter read in the at-sign form is thus rewritten in the newer one.
    EXPECT_EQ(stored, L"//depot/a/...\t//depot/b/...\t");
}

TEST_F(SubmittedOpsFixture, DroppedTextSelectsItsChangeAndADroppedJobIsFixedAfterAsking)
{
    OpenWith(Depot(0, R"(, {"change": 4, "user": "alice", "client": "ws", "desc": "Four."})"));
    frame->SwitchRightPane(6);
    Refresh();
    // The leading 2 becomes the row text "00002"; the words after it do not count.
    wxTextDataObject text("2 is the one");
    ASSERT_EQ(List()->DragEnter(&text, wxDragCopy, wxPoint()), wxDragCopy);
    EXPECT_TRUE(List()->Drop(&text, wxDragCopy, wxPoint()));
    EXPECT_EQ(List()->GetSelectedItemText(), L"00002");

    // A job row dropped on change 3's row asks, and fixes on Yes.
    auto* jobs = static_cast<CJobView*>(frame->GetRightPane(5))->GetList();
    // The data object below carries only a format, no name. The drop learns from the format that a
    // job is meant and takes its name from the jobs list.
    jobs->m_strDragName = L"job000001";
    wxDataObjectSimple jobRow(wxDataFormat(guiplatform::LoadStringResource(IDS_JOB_NAMES_FORMAT)));
    wxRect rect;
    ASSERT_TRUE(List()->GetItemRect(List()->FindInList(L"00003"), rect));
    // A point inside the row, a little from the left edge and at half height, as the row under the
    // pointer decides which change gets the fix.
    const wxPoint at = rect.GetPosition() + wxPoint(4, rect.height / 2);
    std::vector<std::wstring> asked;
    // Answers Yes for the user and keeps the question, so that the test can check that it names
    // both the job and the change.
    guiplatform::SetMessageBoxHook(
        [&](const wxString& question, const wxString&, unsigned)
        {
            asked.push_back(question.ToStdWstring());
            return int(guiplatform::IDYES);
        });
    ASSERT_EQ(List()->DragEnter(&jobRow, wxDragCopy, at), wxDragCopy);
    EXPECT_TRUE(List()->Drop(&jobRow, wxDragCopy, at));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(L"job000001"), std::wstring::npos);
    EXPECT_NE(asked[0].find(L"ab c"), std::wstring::npos) << "the row's description";
    EXPECT_EQ(Commands("fix").back(), (std::vector<std::string>{"-c", "3", "job000001"}));
    EXPECT_EQ(List()->GetSelectedItemText(), L"00003");

    // While the server is busy nothing is taken.
    app.m_ServerState.SetBusyFlag(true);
    // The refusal comes at DragEnter, so the user sees it before letting go.
    EXPECT_EQ(List()->DragEnter(&text, wxDragCopy, wxPoint()), wxDragNone);
    app.m_ServerState.SetBusyFlag(false);
}

// The two drops build on each other: the client dropped second is added to the user filter and
// does not replace it, which the checks after the loop show.
TEST_F(SubmittedOpsFixture, DroppedUserAndClientRowsSetStoreAndReloadTheirFilter)
{
    OpenWith(Depot(0, ""));
    frame->SwitchRightPane(6);
    Refresh();
    auto* users = static_cast<CUserView*>(frame->GetRightPane(3))->GetList();
    auto* clients = static_cast<CClientView*>(frame->GetRightPane(4))->GetList();
    const struct
    {
        uint32_t format;
        CQxListCtrl* source;
        // other-ws is not among the depot's clients. Only the argument sent matters here, not the
        // rows that come back.
        const wchar_t* name;
        const char* flag;
    } cases[] = {{IDS_USER_NAMES_FORMAT, users, L"bob", "-u"},
                 {IDS_CLIENT_NAMES_FORMAT, clients, L"other-ws", "-c"}};
    for (const auto& c : cases)
    {
        c.source->m_strDragName = c.name;
        wxDataObjectSimple row(wxDataFormat(guiplatform::LoadStringResource(c.format)));
        // Taken before the drop, to prove that a new command ran and that the one checked is not
        // left from an earlier load.
        const size_t before = Commands("changes").size();
        ASSERT_EQ(List()->DragEnter(&row, wxDragCopy, wxPoint()), wxDragCopy) << c.flag;
        EXPECT_TRUE(List()->Drop(&row, wxDragCopy, wxPoint())) << c.flag;
        ASSERT_TRUE(Settled());
        // The drag is over; the next case must find the name of its own source only.
        c.source->m_strDragName.clear();
        const auto sent = Commands("changes");
        ASSERT_GT(sent.size(), before) << c.flag << ": the list reloads";
        const auto& args = sent.back();
        // The value is the argument right after its flag, so both are checked as a pair.
        const auto flag = std::find(args.begin(), args.end(), std::string(c.flag));
        ASSERT_NE(flag, args.end()) << c.flag;
        ASSERT_NE(flag + 1, args.end());
        EXPECT_EQ(*(flag + 1), wxString(c.name).ToStdString());
    }
    EXPECT_EQ(app.m_Settings.m_FilteredByUser.load(), 1);
    EXPECT_EQ(app.m_Settings.m_UserFilter.Get(), L"bob");
    EXPECT_EQ(app.m_Settings.m_FilteredByClient.load(), 1);
    EXPECT_EQ(app.m_Settings.m_ClientFilter.Get(), L"other-ws");
    EXPECT_NE(List()->GetCaption().Find("bob"), wxNOT_FOUND);
}

namespace
{
// The delete-fixes window as the test answers it: a plain window, the
// lines and status the pane handed over kept to be changed.
struct FixesDialogs : CQxFrameDialogs
{
    using CQxFrameDialogs::CQxFrameDialogs;
    wxWindow* OpenDeleteFixes(wxWindow* owner, const DeleteFixes& s) override
    {
        // The copy holds pointers to the lines, the status and the jobspec kept by the pane.
        // Writing through them is how the answer gets back, so they may be used only while the
        // pane has the operation open.
        setup = s;
        // Made but never shown. It gives the pane a real window to keep track of.
        window = new wxDialog(owner, wxID_ANY, wxString(s.caption));
        return window;
    }
    DeleteFixes setup;
    wxWindow* window = nullptr;
};

std::string WithJobs(std::string depot)
{
    // Goes in right after the opening brace and ends with a comma, so the users that follow keep
    // the text valid JSON.
    depot.insert(1, R"("jobs": [{"name": "j1", "status": "open", "user": "alice", "desc": "One."},
                               {"name": "j2", "status": "open", "user": "alice", "desc": "Two."}],)");
    return depot;
}
} // namespace

// With a status chosen, the job is first given it by a fix with -s and then unlinked with -d; the
// other way round the status would come with a new link. Without a status a single -d is sent.
TEST_F(SubmittedOpsFixture, RemovingFixesWithAStatusSetsItFirstAndWithoutOneUnlinksAtOnce)
{
    FixesDialogs* dialogs = nullptr;
    // This replaces the fixture's function as a whole, so the live pane operations have to be set
    // here too. It must happen before OpenWith creates the frame.
    beforeCreate = [&](CMainFrame& f)
    {
        f.SetPaneOperations(std::make_unique<CQxLivePaneOperations>(f));
        auto d = std::make_unique<FixesDialogs>(f);
        // The frame owns the dialogs; this pointer is good for as long as the frame lives.
        dialogs = d.get();
        f.SetFrameDialogs(std::move(d));
    };
    OpenWith(WithJobs(Depot(0, R"(, {"change": 4, "user": "alice", "client": "ws",
                                     "desc": "Four.", "jobs": ["j1", "j2"]})")));
    frame->SwitchRightPane(6);
    Refresh();
    struct Case
    {
        const char* name;
        std::wstring status;
        std::vector<std::vector<std::string>> fixes;
    } cases[] = {
        {"with a status", L"closed", {{"-s", "closed", "-c", "4"}, {"-d", "-c", "4"}}},
        {"without one", L"", {{"-d", "-c", "4"}}},
    };
    for (const Case& c : cases)
    {
        Select(4);
        const size_t before = Commands("fix").size();
        Command(ID_PENDING_REMOVE_FIX);
        ASSERT_TRUE(PumpUntil([&] { return dialogs->window != nullptr; }, 20000)) << c.name;
        ASSERT_TRUE(Settled());
        ASSERT_NE(dialogs->setup.fixes, nullptr);
        // The jobs pane never loaded: the jobspec comes from the server, for
        // the status choice.
        ASSERT_NE(dialogs->setup.jobSpec, nullptr) << c.name;
        EXPECT_NE(dialogs->setup.jobSpec->find(L"Status"), std::wstring::npos) << c.name;
        ASSERT_FALSE(dialogs->setup.fixes->empty()) << c.name;
        // The user keeps the first row and picks the status.
        std::vector<std::wstring>& lines = *dialogs->setup.fixes;
        // Rows left in the list are the ones to be removed. Two jobs are linked and one row stays,
        // so one job is unlinked per case.
        lines.resize(1);
        // The order of the two jobs is not fixed, so the name is read from the row, up to its
        // first blank.
        const std::string job = wxString(lines[0]).BeforeFirst(' ').ToStdString();
        ASSERT_TRUE(job == "j1" || job == "j2") << c.name;
        std::vector<std::vector<std::string>> expected = c.fixes;
        for (auto& fix : expected)
            fix.push_back(job);
        *dialogs->setup.newStatus = c.status;
        // Reset so that the wait in the next case cannot be satisfied by this window.
        dialogs->window = nullptr;
        // Takes the place of the dialog's OK: the 1 stands for a confirmed choice. It is posted,
        // so the pane handles it when events are next pumped.
        bus->Post(List()->GetBusTarget(), WM_FIXES_CHOSEN, 1, 0);
        ASSERT_TRUE(
            PumpUntil([&] { return Commands("fix").size() == before + c.fixes.size(); }, 20000))
            << c.name;
        ASSERT_TRUE(Settled());
        const auto all = Commands("fix");
        // Only the commands of this case, in order; the ones before belong to the case before.
        EXPECT_EQ(std::vector<std::vector<std::string>>(all.begin() + long(before), all.end()),
                  expected)
            << c.name;
        EXPECT_FALSE(ModelessFlag());
    }
}

namespace
{
// Runs act inside the modal loop of the first dialog of type T shown; a
// timer, so that the loop runs between two polls.
template <class T> struct WhenModal : wxTimer
{
    // Must exist before the command that opens the dialog, since that call does not return until
    // the dialog has been answered.
    explicit WhenModal(std::function<void(T&)> a) : act(std::move(a)) { Start(20); }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<T*>(w); d && d->IsModal() && d->IsShown())
            {
                // Stopped before act runs. The action may pump events or open a further dialog,
                // and a timer still running would then call it a second time.
                Stop();
                done = true;
                // The walk over the windows ends after this, as the action may close the dialog
                // and change the list being walked.
                act(*d);
                return;
            }
    }
    std::function<void(T&)> act;
    bool done = false;
};

// A click as the user makes it: the control changes, its event follows.
void Click(wxWindow* d, int id)
{
    wxWindow* w = d->FindWindow(id);
    ASSERT_NE(w, nullptr) << id;
    ASSERT_TRUE(w->IsEnabled()) << id;
    wxEventType type = wxEVT_BUTTON;
    if (auto* box = dynamic_cast<wxCheckBox*>(w))
    {
        // A click turns a check box round, so the result depends on its state before: an option
        // that starts ticked is switched off.
        box->SetValue(!box->GetValue());
        type = wxEVT_CHECKBOX;
    }
    else if (auto* radio = dynamic_cast<wxRadioButton*>(w))
    {
        radio->SetValue(true);
        type = wxEVT_RADIOBUTTON;
    }
    wxCommandEvent e(type, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}
// Takes resource ids and translates them. wxID_OK goes to the int version above and is used as it
// is.
void Click(wxWindow* d, uint32_t id)
{
    Click(d, guiplatform::CommandIds::ToWx(id));
}
wxWindow* Find(wxWindow* d, uint32_t id)
{
    return d->FindWindow(guiplatform::CommandIds::ToWx(id));
}

// The depot pane's selection as the filter dialog asks for it.
struct DepotSelection : wxWindow
{
    DepotSelection(wxWindow* parent, std::vector<std::wstring> p)
        : wxWindow(parent, wxID_ANY), paths(std::move(p))
    {
        // Answers one message and passes on all others. The sender gives the address of its own
        // list, which is filled here, and gets that address back as a result other than 0.
        Bind(wxEVT_QX_MESSAGE,
             [this](guiplatform::QxMessageEvent& e)
             {
                 if (e.GetMessage() != WM_GET_DEPOT_SELECTION) return e.Skip();
                 *reinterpret_cast<std::vector<std::wstring>*>(e.GetWParam()) = paths;
                 e.SetResult(e.GetWParam());
             });
    }
    std::vector<std::wstring> paths;
};
} // namespace

// Two runs of the dialog: first typed paths with a client, then the depot selection with a
// revision range. Each answer must reach both the list's filter and what is shown.
TEST_F(SubmittedOpsFixture, TheFilterDialogsAnswersBecomeTheClientAndFileFilter)
{
    OpenWith(Depot(0, ""));
    frame->SwitchRightPane(6);
    Refresh();
    // Stored before the dialog opens, as it fills its list of recent filters when it starts.
    app.m_Settings.AddRecentChgFilter(L"//depot/x/...\t//depot/y/...\t");
    std::vector<std::wstring> refused;
    guiplatform::SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned)
        {
            refused.push_back(text.ToStdWstring());
            return int(guiplatform::IDOK);
        });
    bool stayedOpen = false;
    // Prepared before the command is sent, because the command stays in the dialog's modal loop
    // until this answer closes it.
    WhenModal<COldChgFilterDlg> answer(
        [&](COldChgFilterDlg& d)
        {
            auto* combo = static_cast<wxComboBox*>(Find(&d, IDC_OLDCHG_FILTER_RECENT));
            // A stored tab-separated filter is listed with a blank.
            ASSERT_GE(combo->GetCount(), 1u);
            EXPECT_EQ(combo->GetString(0), "//depot/x/... //depot/y/...");
            EXPECT_FALSE(combo->IsEnabled()) << "all files is chosen";
            EXPECT_FALSE(Find(&d, IDC_OLDCHG_FILTER_SELECTION_CHOICE)->IsEnabled())
                << "nothing selected in the depot pane";
            Click(&d, IDC_OLDCHG_FILTER_CLIENT_BOX);
            static_cast<wxTextCtrl*>(Find(&d, IDC_OLDCHG_FILTER_CLIENT))->SetValue("bobws");
            Click(&d, IDC_OLDCHG_FILTER_TYPED);
            EXPECT_TRUE(combo->IsEnabled());
            // A typed option is refused and the dialog stays.
            combo->SetValue("-m 1 //depot/a/...");
            Click(&d, wxID_OK);
            // Noted right after OK: the refusal must leave the dialog open, so that the text can
            // be corrected in place.
            stayedOpen = d.IsModal();
            // The quotes keep a path with a blank together; the filter then holds it without them,
            // as the check of m_FileFilter shows.
            combo->SetValue("\"//depot/my dir/...\" //depot/b/...");
            PumpPending();
            SaveScreenshot("quorl-submitted-filter-dialog.png", &d);
            Click(&d, wxID_OK);
        });
    Command(ID_PANE_FILTER_C);
    guiplatform::SetMessageBoxHook(nullptr);
    // Without this a dialog that never opened would leave the checks inside the lambda unrun and
    // unnoticed.
    ASSERT_TRUE(answer.done);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find(L"-m"), std::wstring::npos) << refused[0];
    EXPECT_EQ(List()->m_FileFilter,
              (std::vector<std::wstring>{L"//depot/my dir/...", L"//depot/b/..."}));
    EXPECT_EQ(List()->m_FilteredByClient, 1);
    EXPECT_EQ(app.m_Settings.m_ClientFilter.Get(), L"bobws");
    const auto asked = SubmittedAsked();
    ASSERT_FALSE(asked.empty());
    const auto& last = asked.back();
    for (const char* spec : {"//depot/my dir/...", "//depot/b/..."})
        EXPECT_NE(std::find(last.begin(), last.end(), std::string(spec)), last.end()) << spec;
    EXPECT_NE(List()->GetCaption().Find("bobws"), wxNOT_FOUND) << List()->GetCaption();

    // The depot selection through a revision range: the range on every path.
    app.m_ServerState.m_ServerLevel.store(11);
    DepotSelection selection(frame, {L"//depot/a/...", L"//depot/b/..."});
    List()->SetDepotWnd(&selection);
    wxString shown;
    WhenModal<COldChgFilterDlg> ranged(
        [&](COldChgFilterDlg& d)
        {
            EXPECT_TRUE(Find(&d, IDC_OLDCHG_FILTER_SELECTION_CHOICE)->IsEnabled());
            Click(&d, IDC_OLDCHG_FILTER_SELECTION_CHOICE);
            EXPECT_FALSE(Find(&d, IDC_OLDCHG_FILTER_RECENT)->IsEnabled());
            // From the have revision after it, to it without it.
            auto range = std::make_shared<WhenModal<COldChgRevRangeDlg>>(
                [&](COldChgRevRangeDlg& r)
                {
                    EXPECT_FALSE(Find(&r, IDC_OLDCHG_RANGE_FROM_EXCLUSIVE)->IsEnabled());
                    Click(&r, IDC_OLDCHG_RANGE_FROM_HAVE);
                    EXPECT_TRUE(Find(&r, IDC_OLDCHG_RANGE_FROM_EXCLUSIVE)->IsEnabled());
                    Click(&r, IDC_OLDCHG_RANGE_TO_HAVE);
                    Click(&r, IDC_OLDCHG_RANGE_TO_INCLUSIVE);
                    SaveScreenshot("quorl-submitted-range-dialog.png", &r);
                    Click(&r, wxID_OK);
                });
            // Does not return until the range dialog has closed. Its timer was made just before
            // and fires inside that inner loop; the outer timer has already stopped itself.
            Click(&d, IDC_OLDCHG_FILTER_RANGE);
            EXPECT_TRUE(range->done);
            // Read between the two dialogs, as the field is gone once OK has closed this one.
            shown = static_cast<wxTextCtrl*>(Find(&d, IDC_OLDCHG_FILTER_SELECTION))->GetValue();
            Click(&d, wxID_OK);
        });
    Command(ID_PANE_FILTER_C);
    List()->SetDepotWnd(frame->GetDepotView());
    ASSERT_TRUE(ranged.done);
    ASSERT_TRUE(Settled());
    // "After the have revision" gives #>have. The upper end starts as inclusive and the click took
    // that off, so it is #<have and not #<=have. The range is added to each of the two paths.
    EXPECT_EQ(shown, "//depot/a/...#>have,#<have //depot/b/...#>have,#<have ");
    EXPECT_EQ(List()->m_FileFilter, (std::vector<std::wstring>{L"//depot/a/...#>have,#<have",
                                                               L"//depot/b/...#>have,#<have"}));
}

// Neither dialog runs modally: OnInitDialog is called by hand, so the controls can be checked
// without a timer that answers.
TEST_F(SubmittedFixture, TheFilterDialogInPendingModeAndWidened)
{
    OpenWith(Depot(0, ""), 20);
    COldChgFilterDlg pending(frame);
    // Both members have to be set before OnInitDialog, which chooses the title and the controls by
    // them.
    pending.m_PendingMode = true;
    pending.m_SelectionText = "//depot/a/...";
    ASSERT_TRUE(pending.OnInitDialog());
    EXPECT_EQ(pending.GetTitle(), guiplatform::LoadStringResource(IDS_OLDCHG_FILTER_PENDING_TITLE));
    for (uint32_t off :
         {IDC_OLDCHG_FILTER_CLIENT_BOX, IDC_OLDCHG_FILTER_USER_BOX, IDC_OLDCHG_FILTER_TYPED,
          IDC_OLDCHG_FILTER_SELECTION_CHOICE, IDC_OLDCHG_FILTER_RECENT, IDC_OLDCHG_FILTER_WHERE})
        EXPECT_FALSE(Find(&pending, off)->IsEnabled()) << off << " at level 20";
    EXPECT_FALSE(Find(&pending, IDC_OLDCHG_FILTER_INTEGRATIONS)->IsShown());
    EXPECT_FALSE(Find(&pending, IDC_OLDCHG_FILTER_RANGE)->IsShown());
    pending.Show();
    SaveScreenshot("quorl-pending-filter-dialog.png", &pending);
    pending.Hide();

    // Submitted mode: wider moves OK and Cancel along, the height stays.
    COldChgFilterDlg submitted(frame);
    ASSERT_TRUE(submitted.OnInitDialog());
    submitted.Show();
    ASSERT_TRUE(PumpPending());
    // The first size is the base for the checks below: the width may grow from it, the height may
    // not.
    const wxSize first = submitted.GetFirstSize();
    wxWindow* ok = submitted.FindWindow(wxID_OK);
    const int okX = ok->GetPosition().x;
    // Asks for 120 more in width and 80 more in height. Only the width is granted, and OK moves
    // right by the same 120.
    submitted.SetSize(first.x + 120, first.y + 80);
    submitted.Layout();
    ASSERT_TRUE(PumpPending());
    EXPECT_EQ(submitted.GetSize().y, first.y);
    EXPECT_EQ(ok->GetPosition().x, okX + 120);
    EXPECT_TRUE(Find(&submitted, IDC_OLDCHG_FILTER_INTEGRATIONS)->IsShown());
    submitted.Hide();
}

TEST_F(SubmittedOpsFixture, JobFixesAddedThroughTheJobListDialogWhichAChangedFilterReopens)
{
    OpenWith(WithJobs(Depot(0, "")));
    frame->SwitchRightPane(6);
    Refresh();
    // A stored filter the dialog can clear, which ends it with 4.
    CJobListCtrl::StoreFilter(L"status=open");
    Select(3);
    // Each dialog shown is answered; each answer ends it.
    struct EachDialog : wxTimer
    {
        // Unlike WhenModal this timer keeps running after an answer, because the dialog comes up a
        // second time.
        std::function<void(CJobListDlg&)> act;
        void Notify() override
        {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<CJobListDlg*>(w); d && d->IsModal() && d->IsShown())
                    return act(*d);
        }
    } each;
    int opened = 0;
    std::vector<wxString> listed;
    each.act = [&](CJobListDlg& d)
    {
        // The stored filter goes: the dialog ends, the jobs pane reloads
        // without it and the dialog opens again.
        if (++opened == 1) return Click(&d, IDC_JOB_LIST_CLEAR_FILTER);
        for (long row = 0; row < d.GetList()->GetItemCount(); ++row)
            listed.push_back(d.GetList()->GetItemText(row, 0));
        const long j2 = d.GetList()->FindItem(-1, "j2");
        ASSERT_GE(j2, 0);
        // State and mask name the same bit, so the row is selected and its other states stay as
        // they are.
        d.GetList()->SetItemState(j2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        SaveScreenshot("quorl-submitted-add-fixes.png", &d);
        Click(&d, wxID_OK);
    };
    each.Start(20);
    Command(ID_PENDING_ADD_FIX);
    // Both parts are needed: two openings prove the way through the cleared filter, and the fix
    // proves that the second answer was taken.
    ASSERT_TRUE(PumpUntil([&] { return opened == 2 && !Commands("fix").empty(); }, 20000))
        << opened;
    // Stopped while the locals its action refers to are still alive.
    each.Stop();
    ASSERT_TRUE(Settled());
    // The jobs were loaded again between the two openings; a list that was not emptied first would
    // show j2 twice.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "j2"), 1);
    EXPECT_EQ(Commands("fix").back(), (std::vector<std::string>{"-c", "3", "j2"}));
    EXPECT_EQ(frame->GetAppModalCount(), 0) << "the count held meanwhile is given back";
}

TEST_F(SubmittedOpsFixture, TheChangesFilesAreSelectedInTheDepotPane)
{
    OpenWith(Depot(0, R"(, {"change": 4, "user": "alice", "client": "ws", "desc": "Four.",
        "files": [{"path": "//depot/src/a.c", "content": "a\n"},
                  {"path": "//depot/doc/b.txt", "content": "b\n"}]})"));
    frame->SwitchRightPane(6);
    Refresh();
    // The pane's content window is the tree itself, and it is the one that answers for the
    // selection.
    wxWindow* depot = static_cast<CQxPaneView*>(frame->GetDepotView())->GetContent();
    ASSERT_NE(depot, nullptr);
    // The depot pane loaded first, as at the program's start.
    frame->UpdateDepotView(false, 0);
    ASSERT_TRUE(PumpUntil([&] { return static_cast<wxTreeCtrl*>(depot)->GetCount() > 0; }, 20000));
    ASSERT_TRUE(Settled());
    Select(4);
    Command(ID_STATUS_FIND_IN_DEPOT);
    std::vector<std::wstring> selected;
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            // Emptied before every poll, so that an answer from an earlier poll cannot add to the
            // count.
            selected.clear();
            bus->Send(guiplatform::WindowTarget::Attach(depot, *bus), WM_GET_DEPOT_SELECTION,
                      reinterpret_cast<uintptr_t>(&selected), 0);
            return selected.size() == 2;
        },
        20000))
        << testing::PrintToString(selected);
    ASSERT_TRUE(Settled());
    // The order in which the tree reports its selection is not part of the rule, so the paths are
    // sorted before the comparison.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<std::wstring>{L"//depot/doc/b.txt", L"//depot/src/a.c"}));
    // The paths come from the change's short describe, which is why the selection appears only
    // some time after the command.
    EXPECT_EQ(Commands("describe").back(), (std::vector<std::string>{"-s", "4"}));
}
