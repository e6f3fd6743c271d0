// The jobs pane against the test server: the refresh chain, its
// columns and rows, the borrowing messages and the commands.
#include "JobsFixture.h"

#include "CJobDescribe.h"
#include "CJobsConfigure.h"
#include "CQxListBox.h"
#include "CQxOleDropTarget.h"
#include "CQxPaneView.h"
#include "CQxStartupOperations.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "PlainSpecSheet.h"

#include <wx/panel.h>
#include <wx/settings.h>

using guiplatform::CommandIds::ToWx;

// Runs the jobs pane in a real main window against a test server and checks both what the list
// shows and what the server was sent. A test opens the window with OpenLive, changes settings or
// list state, then calls Refresh, or WaitLoaded when something else started the load, and reads
// the list only after that. Columns and filter are stored in the profile, so a test that changes
// them on an open pane has the list read them again before it refreshes. Static hooks of
// CJobListCtrl replace the column dialog, the menu and the drag, and come out again after use. One
// plain test checks job name conversion without a window.
TEST_F(JobsFixture, DemoJobsWithCustomColumns)
{
    // The columns are stored before the window opens, so the list reads them by itself; tests that
    // store them on an open pane call LoadStoredColumns. An entry with a colon is a field code, a
    // bare word a field name: ":101" is headed "Job", "Severity" keeps its name.
    StoreColumns(L":101 :102 Severity Component :103 :105");
    OpenLive([&] { StartDemoServer(); });
    ASSERT_TRUE(Refresh()) << "the jobs listed";
    EXPECT_EQ(List()->m_nLoadState, 2);
    EXPECT_EQ(Headers(), (std::vector<std::wstring>{L"Job", L"Status", L"Severity", L"Component",
                                                    L"User", L"Description"}));
    ASSERT_EQ(List()->GetRowCount(), 12);
    // The row is looked up by name, so the check does not depend on the sort. Columns count from
    // zero in the stored order: 0 is Job, 1 Status, 2 Severity and 3 Component.
    const int row = List()->FindInList("job000004");
    ASSERT_GE(row, 0);
    EXPECT_EQ(List()->GetRowText(row, 2), L"A");
    EXPECT_EQ(List()->GetRowText(row, 3), L"main");
    // The jobspec first, then the jobs, tagged with the chosen fields.
    const auto sent = Sent();
    // Only the first command of each kind is kept, since the opening load and the refresh can both
    // send them. -1 means not seen, so spec is asserted first: with spec still -1, any index of a
    // jobs command would pass as later.
    int spec = -1, jobs = -1;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        if (sent[i][0] == "jobspec" && spec < 0) spec = int(i);
        if (sent[i][0] == "jobs" && jobs < 0) jobs = int(i);
    }
    ASSERT_GE(spec, 0);
    EXPECT_GT(jobs, spec);
    EXPECT_EQ(List()->GetPaneView(), View());
    Resize(1000, 600);
    SaveScreenshot("quorl-jobs-pane.png", frame);
}

TEST_F(JobsFixture, RefreshAsksForTheStoredColumnsFilterAndFiles)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    // In the second case "status=open" leaves j1 and j3 of the four jobs, and rows run from the
    // highest name down, hence j3, j1. In the third case j4 is missing because no change fixes it,
    // so a query by file cannot find it.
    const struct
    {
        const wchar_t* columns; // stored "Column Names", empty: none
        const wchar_t* filter;
        std::vector<std::wstring> files;
        std::vector<std::string> args; // after "jobs"
        std::vector<std::wstring> headers;
        std::vector<std::wstring> names; // the rows, as sorted
    } cases[] = {
        // The defaults: text output parsed into the standard fields; the
        // jobspec has no date, so its placeholder stays, empty.
        {L"",
         L"",
         {},
         {"-l", "-m", "100", "-r"},
         {L"Job", L"Status", L"User", L":104", L"Description"},
         {L"j4", L"j3", L"j2", L"j1"}},
        // Chosen columns come tagged; the filter goes as an expression.
        {L":101 Area :104 Severity",
         L"status=open",
         {},
         {"-l", "-m", "100", "-r", "-e", "status=open"},
         {L"Job", L"Area", L":104", L"Severity"},
         {L"j3", L"j1"}},
        // Two file specs: j2, fixed under both, is listed once.
        {L":101 :102",
         L"",
         {L"//depot/src/...", L"//depot/doc/..."},
         {"-l", "-m", "100", "-r", "//depot/src/...", "//depot/doc/..."},
         {L"Job", L"Status"},
         {L"j3", L"j2", L"j1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "columns " << wxString(c.columns));
        // An empty entry deletes the stored value instead of storing an empty text, so the first
        // case runs with no value at all in the profile.
        if (*c.columns)
            StoreColumns(c.columns);
        else
            app.m_Settings.Profile().DeleteProfileValue("Layout\\Job List", "Column Names");
        // The profile has to hold the new filter before the message below goes out, because the
        // list reads it while handling that message.
        app.m_Settings.Profile().WriteProfileString("", "JobFilter", c.filter);
        // The stored filter read again, as the job list dialog's change asks.
        bus->Send(List()->GetBusTarget(), WM_JOB_FILTER_CLEAR);
        List()->LoadStoredColumns();
        List()->m_FileSpecs = c.files;
        // The emptied pane may load again by itself when next idle: that
        // load ends before the refresh is counted.
        EXPECT_TRUE(PumpIdle());
        EXPECT_TRUE(WaitLoaded());
        // With the pane quiet, before + 1 proves that one refresh sends exactly one jobs command,
        // and that the last command recorded is the one this refresh sent.
        const size_t before = JobsSent().size();
        ASSERT_TRUE(Refresh());
        const auto sent = JobsSent();
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back(), c.args);
        EXPECT_EQ(Headers(), c.headers);
        EXPECT_EQ(Column(0), c.names);
    }
    // The custom fields' values, and an empty column for the missing code.
    EXPECT_EQ(List()->GetRowText(List()->FindInList("j2"), 1), L"closed");
    // The count line counts the duplicate too.
    const auto lines = StatusLines();
    // This stops the test before back() is called on an empty vector. The 4 expected below is two
    // jobs for the src change, j1 and j2, plus two for the doc change, j2 and j3, although the
    // list shows three rows.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(L"4 jobs"), std::wstring::npos) << lines.back();
}

TEST_F(JobsFixture, ColumnsAndFilterOfTheCaseTables)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    // Naming Area twice must give two columns, both filled. The depot's jobspec leaves out field
    // 104, so that column keeps its code as header and has no text.
    StoreColumns(L":101 :104 Area Area");
    List()->LoadStoredColumns();
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(Headers(), (std::vector<std::wstring>{L"Job", L":104", L"Area", L"Area"}));
    const int j1 = List()->FindInList("j1");
    ASSERT_GE(j1, 0);
    EXPECT_EQ(List()->GetRowText(j1, 1), L"");
    EXPECT_EQ(List()->GetRowText(j1, 2), L"ui");
    EXPECT_EQ(List()->GetRowText(j1, 3), L"ui");

    // A stored filter of any length is read back whole.
    const std::wstring longFilter = L"status=open " + std::wstring(600, L'x');
    // The filter has 612 characters, 12 for "status=open " and 600 for the filling, so a read into
    // a shorter fixed buffer would fail the comparison.
    app.m_Settings.Profile().WriteProfileString("", "JobFilter", longFilter);
    bus->Send(List()->GetBusTarget(), WM_JOB_FILTER_CLEAR);
    EXPECT_EQ(List()->m_Filter, longFilter);
    // Nothing pumps events between the clear and this check, so the emptied pane has had no chance
    // to load again and the count is that of the clear alone.
    EXPECT_EQ(List()->GetRowCount(), 0) << "the clear empties the list";
    EXPECT_NE(List()->UpdateCaption().Find("status=open"), wxNOT_FOUND);
}

TEST_F(JobsFixture, LevelThreeDropsTheFilterAndKeepsFiveColumns)
{
    // The level is given twice, to the server and to the window's own state. Without the second
    // argument OpenLive would store its default of 19 and the pane would treat the server as a new
    // one.
    OpenLive([&] { StartServer(3, kJobsDepot); }, 3);
    StoreColumns(L":101 Area");
    app.m_Settings.Profile().WriteProfileString("", "JobFilter", L"status=open");
    bus->Send(List()->GetBusTarget(), WM_JOB_FILTER_CLEAR);
    List()->LoadStoredColumns();
    ASSERT_TRUE(Refresh());
    // This goes through everything sent since the server started, so the opening load may not ask
    // for the jobspec either.
    for (const auto& c : Sent())
        EXPECT_NE(c[0], "jobspec");
    ASSERT_FALSE(JobsSent().empty());
    // At level 3 the command has neither limit, order nor expression, although a filter was
    // stored; the list then drops the filter, so all four jobs show. The two stored columns are
    // passed over for the five standard ones.
    EXPECT_EQ(JobsSent().back(), (std::vector<std::string>{"-l"}));
    EXPECT_TRUE(List()->m_Filter.empty());
    EXPECT_EQ(Headers().size(), 5u);
    EXPECT_EQ(List()->GetRowCount(), 4);
}

namespace
{
// A window of the bus that records the WM_JOBS_DONE answers it gets.
struct JobsAsker
{
    // The panel is a child of the given window, which destroys it, so the asker never deletes it.
    // Attach gives the panel an id under which bus messages reach it.
    explicit JobsAsker(wxWindow* parent) : window(new wxPanel(parent))
    {
        target = guiplatform::WindowTarget::Attach(window);
        window->Bind(wxEVT_QX_MESSAGE,
                     [this](guiplatform::QxMessageEvent& e)
                     {
                         // An answer carries the number its request was sent with, so a test can
                         // tell which request was answered, and in what order.
                         if (e.GetMessage() == WM_JOBS_DONE) answers.push_back(int(e.GetWParam()));
                         e.SetResult(0);
                     });
    }
    wxWindow* window;
    // A request passes this id as its second argument, and the answer is sent to it.
    guiplatform::TargetId target = 0;
    std::vector<int> answers;
};

} // namespace

TEST_F(JobsFixture, AFinishedLoadExpandsTheDepotPaneToTheStartPathOnce)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    // The main window's start-up steps, recorded.
    struct Expands : CQxStartupOperations
    {
        // The frame takes ownership of this object, so the paths go to a vector that belongs to
        // the test and can still be read afterwards.
        std::vector<std::wstring>* paths = nullptr;
        void ExpandDepotToPath(const std::wstring& path, bool) override { paths->push_back(path); }
    };
    std::vector<std::wstring> expanded;
    auto ops = std::make_unique<Expands>();
    ops->paths = &expanded;
    frame->SetStartupOperations(std::move(ops));
    app.m_Settings.SetExpandPath(L"//depot/src");
    // This flag asks for the expansion. The first finished load must use it up, so the second
    // refresh below, which does not set it again, adds no path.
    frame->m_bExpandPending = true;
    ASSERT_TRUE(Refresh());
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(expanded, (std::vector<std::wstring>{L"//depot/src"})) << "once";
}

TEST_F(JobsFixture, RequestJobsIsAnsweredAtOnceOrAfterTheRefresh)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    ASSERT_TRUE(Refresh());
    JobsAsker asker(frame);
    ASSERT_GT(List()->GetRowCount(), 0);
    // Send runs the handler before it returns, so with rows in the list the answer is already
    // recorded on the next line.
    bus->Send(List()->GetBusTarget(), WM_REQUEST_JOBS, 7, intptr_t(asker.target));
    EXPECT_EQ(asker.answers, std::vector<int>{7}) << "rows: at once";

    bus->Send(List()->GetBusTarget(), WM_JOB_FILTER_CLEAR);
    ASSERT_EQ(List()->GetRowCount(), 0);
    // The list is empty now, so this request starts a load and returns. Its answer needs the
    // server's reply and thus the event loop, which has not run when the count is checked below.
    bus->Send(List()->GetBusTarget(), WM_REQUEST_JOBS, 8, intptr_t(asker.target));
    EXPECT_EQ(asker.answers.size(), 1u) << "empty: after the refresh";
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(asker.answers, (std::vector<int>{7, 8}));
    EXPECT_EQ(List()->GetRowCount(), 4);

    // The borrowed copies run from the last row to the first.
    std::unique_ptr<CJobListCtrl::JobList> jobs(reinterpret_cast<CJobListCtrl::JobList*>(
        bus->Send(List()->GetBusTarget(), WM_GET_JOB_LIST)));
    // The caller owns this list, hence the unique_ptr. Its order is the reverse of the rows: with
    // four jobs, front is row 3 and back is row 0.
    ASSERT_EQ(jobs->size(), 4u);
    EXPECT_EQ(jobs->front()->GetFieldText(0), List()->GetRowText(3, 0));
    EXPECT_EQ(jobs->back()->GetFieldText(0), List()->GetRowText(0, 0));
    const auto* columns = reinterpret_cast<const std::vector<std::wstring>*>(
        bus->Send(List()->GetBusTarget(), WM_GET_JOB_COLUMNS));
    // The columns are lent, not copied: the pointer is the address of the list's own member, so a
    // receiver must not delete it.
    EXPECT_EQ(columns, &List()->m_ColumnNames);
    std::vector<int> codes;
    // The codes take a third way: the caller passes the address of its own vector and the list
    // fills it.
    bus->Send(List()->GetBusTarget(), WM_GET_JOB_FIELD_CODES, reinterpret_cast<uintptr_t>(&codes));
    EXPECT_EQ(codes, List()->m_ColumnCodes);
    List()->SelectRow(1, true);
    const auto* selected =
        reinterpret_cast<const wxString*>(bus->Send(List()->GetBusTarget(), WM_GET_SELECTED_JOB));
    EXPECT_EQ(*selected, wxString(List()->GetRowText(1, 0)));
}

TEST_F(JobsFixture, RequestJobsIsAnsweredWhenTheRefreshFails)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    JobsAsker asker(frame);
    // The server gone: the jobspec's connection fails.
    kill(pid, SIGTERM);
    // Waiting for the process to end makes sure it cannot still answer the request below. The pid
    // is then zeroed, because the number no longer names this test's server.
    waitpid(pid, nullptr, 0);
    pid = 0;
    bus->Send(List()->GetBusTarget(), WM_JOB_FILTER_CLEAR);
    bus->Send(List()->GetBusTarget(), WM_REQUEST_JOBS, 9, intptr_t(asker.target));
    // The wait is for the answer itself, not for a finished load: a request must be answered after
    // a failure too, or the asker would wait for ever. The failed load leaves state 0, not the 2
    // of a loaded list.
    ASSERT_TRUE(PumpUntil([&] { return !asker.answers.empty(); }, 20000));
    EXPECT_EQ(asker.answers, std::vector<int>{9});
    EXPECT_EQ(List()->GetRowCount(), 0);
    EXPECT_EQ(List()->m_nLoadState, 0);
}

namespace
{
// The plain text sheet in place of the form editor for these tests.
struct StandInSheets
{
    // The factory is shared by the whole process, so the destructor removes it even when an ASSERT
    // leaves the test early. The lambda looks the main window up when a form opens, which is why
    // the object can be made before OpenLive.
    StandInSheets()
    {
        SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                            { return new PlainSpecSheet(g_pMainFrame.load()); });
    }
    ~StandInSheets() { SetSpecSheetFactory(nullptr); }
};
} // namespace

TEST_F(JobsFixture, NewAndEditedJobsComeIntoTheListWithoutAReload)
{
    StandInSheets sheets;
    OpenLive([&] { StartServer(19, kJobsDepot); });
    StoreColumns(L":101 :102 Area");
    List()->LoadStoredColumns();
    ASSERT_TRUE(Refresh());
    const int listed = List()->GetRowCount();
    // Returns null when the edit window is no PlainSpecSheet, so callers check the result before
    // using it.
    auto openForm = [&](uint32_t command)
    {
        Command(command);
        EXPECT_TRUE(PumpUntil([&] { return List()->IsJobFormOpen(); }, 20000)) << "the form open";
        return dynamic_cast<PlainSpecSheet*>(List()->m_pEditWindow);
    };
    // A closed form is not enough: the server lock must be free too, because a form asked for
    // while the lock is held does not open at once.
    auto store = [&](PlainSpecSheet* sheet)
    {
        sheet->Store();
        EXPECT_TRUE(PumpUntil([&] { return !List()->IsJobFormOpen() && LockFree(); }, 20000))
            << "the form stored and closed";
    };
    const size_t reloads = JobsSent().size();

    // A new job saved with an empty status is listed as "open".
    PlainSpecSheet* sheet = openForm(ID_JOB_NEW);
    ASSERT_NE(sheet, nullptr);
    wxString form = sheet->GetTextBox()->GetValue();
    // Replace returns the number of replacements, so a form without this line fails here instead
    // of being saved unchanged.
    ASSERT_TRUE(form.Replace("Status:\topen", "Status:\t"));
    form += "\nArea:\tnet\n";
    sheet->GetTextBox()->SetValue(form);
    const size_t statusBefore = StatusLines().size();
    store(sheet);
    ASSERT_EQ(List()->GetRowCount(), listed + 1);
    // The saved job must also be the selected row. The depot has four jobs, so the server numbers
    // the fifth job000005; column 2 is Area, the third one stored.
    const int added = List()->GetSelectedItem();
    ASSERT_GE(added, 0);
    EXPECT_EQ(List()->GetRowText(added, 0), L"job000005");
    EXPECT_EQ(List()->GetRowText(added, 1), L"open");
    EXPECT_EQ(List()->GetRowText(added, 2), L"net");

    // A second edit while a form is open warns and sends nothing.
    List()->SelectRow(List()->FindInList("j1"), true);
    sheet = openForm(ID_JOB_EDIT);
    ASSERT_NE(sheet, nullptr);
    const auto sentBefore = Sent().size();
    Command(ID_JOB_EDIT);
    // Pending events run before the commands are counted, so that a command the second edit had
    // queued would show in the count.
    EXPECT_TRUE(PumpPending());
    EXPECT_EQ(Sent().size(), sentBefore);
    const auto lines = StatusLines();
    ASSERT_GT(lines.size(), statusBefore);
    EXPECT_NE(lines.back().find(L"job"), std::wstring::npos) << lines.back();

    // The saved job replaces its row.
    form = sheet->GetTextBox()->GetValue();
    ASSERT_TRUE(form.Replace("Area:\tui", "Area:\tcore"));
    sheet->GetTextBox()->SetValue(form);
    store(sheet);
    EXPECT_EQ(List()->GetRowCount(), listed + 1);
    EXPECT_EQ(List()->GetRowText(List()->FindInList("j1"), 2), L"core");
    EXPECT_EQ(JobsSent().size(), reloads) << "no reload";
}

TEST_F(JobsFixture, ANewJobAskedWhileBusyOpensAfterTheNextLoad)
{
    StandInSheets sheets;
    OpenLive([&] { StartServer(19, kJobsDepot); });
    int key = 0;
    // Holding the server lock makes the pane find the server busy. The key filled in here is
    // needed to release it, which must happen before the refresh or the load could not run.
    ASSERT_TRUE(app.GetServerLock(key));
    Command(ID_JOB_NEW);
    EXPECT_TRUE(List()->m_NewJobPending);
    EXPECT_FALSE(List()->IsJobFormOpen());
    app.ReleaseServerLock(key);
    ASSERT_TRUE(Refresh());
    EXPECT_TRUE(PumpUntil([&] { return List()->IsJobFormOpen(); }, 20000));
    EXPECT_FALSE(List()->m_NewJobPending);
    // The form is cancelled and waited for, so that the test does not end with an open form or a
    // held lock.
    if (auto* sheet = dynamic_cast<PlainSpecSheet*>(List()->m_pEditWindow)) sheet->Cancel();
    EXPECT_TRUE(PumpUntil([&] { return !List()->IsJobFormOpen() && LockFree(); }, 20000));
}

TEST_F(JobsFixture, DropsContextMenuAndDepotSelection)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    ASSERT_TRUE(Refresh());
    // Text naming a listed job selects it; other text changes nothing.
    for (const auto& [text, selected] :
         std::vector<std::pair<wxString, wxString>>{{"j3", "j3"}, {" nothing ", "j3"}})
    {
        // Both texts are accepted as a copy on entering and on dropping, even one that names no
        // job. What differs is the selection, which stays on j3 for the second text.
        wxTextDataObject data(text);
        ASSERT_EQ(List()->DragEnter(&data, wxDragCopy, wxPoint(5, 5)), wxDragCopy);
        EXPECT_TRUE(List()->Drop(&data, wxDragCopy, wxPoint(5, 5)));
        EXPECT_EQ(List()->GetSelectedItemText(), selected) << text;
    }
    // The context menu on empty space: no edit, describe or delete.
    std::vector<int> ids;
    CJobListCtrl::SetContextMenuHook(
        [&](wxMenu& menu, const wxPoint&)
        {
            for (wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator())
                    ids.push_back(guiplatform::CommandIds::FromWx(item->GetId()));
        });
    // Four rows do not reach down to five pixels above the bottom edge, so the point used below
    // lies on empty space.
    const wxRect rows = List()->GetScreenRect();
    List()->m_bMenuAtClick = true;
    List()->ShowContextMenu(nullptr, wxPoint(rows.x + 20, rows.GetBottom() - 5));
    // The hook is static and its lambda refers to locals of this test, so it must be removed
    // before they go out of scope.
    CJobListCtrl::SetContextMenuHook(nullptr);
    for (uint32_t absent : {ID_JOB_EDIT, ID_JOB_DESCRIBE, ID_JOB_DELETE})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), int(absent)), 0) << absent;
    for (uint32_t present :
         {ID_JOB_NEW, ID_PANE_FILTER_B, ID_PANE_FILTER_CLEAR_B, ID_DEPOT_FORWARD_JOBS,
          ID_JOB_CLEAR_FILE_FILTER, ID_JOB_CONFIGURE_COLUMNS, ID_VIEW_REFRESH_ACTIVE_PANE})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), int(present)), 1) << present;
}

TEST_F(JobsFixture, TheColumnDialogsButtonsAndItsStoredLayout)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    StoreColumns(L":101 :102 Area");
    List()->LoadStoredColumns();
    ASSERT_TRUE(Refresh());
    // Sorted by Area ascending, then by the status descending.
    List()->m_nSortKeys = {3, -2, 0, 0};
    // Kept to show that a width moves with its column: Area goes from index 2 to index 1 and must
    // still have this width.
    const int areaWidth = List()->GetColumnWidth(2);
    bool shown = false;
    CJobListCtrl::SetColumnDialogHook(
        [&](CJobsConfigure& d)
        {
            // The checks in here run only if the command reaches the hook. Without this flag a
            // dialog that never opened would pass unnoticed.
            shown = true;
            wxString texts;
            for (unsigned i = 0; i < d.GetFieldList()->GetCount(); ++i)
                texts += d.GetFieldList()->GetString(i) + " ";
            // The fields not shown are offered, the shown ones not again.
            EXPECT_EQ(texts, "User Description Severity ");
            // The first column never moves or goes, the second never up.
            for (const auto& [row, remove, up, down] :
                 std::vector<std::tuple<int, bool, bool, bool>>{
                     {0, false, false, false}, {1, true, false, true}, {2, true, true, false}})
            {
                // Selecting a row from code raises no event, so the buttons are brought up to date
                // by hand.
                d.GetColumnList()->SetSelection(row);
                d.UpdateButtons(true);
                EXPECT_EQ(d.FindWindow(guiplatform::CommandIds::ToWx(IDC_JOB_COLUMNS_REMOVE))
                              ->IsEnabled(),
                          remove)
                    << row;
                EXPECT_EQ(
                    d.FindWindow(guiplatform::CommandIds::ToWx(IDC_JOB_COLUMNS_UP))->IsEnabled(),
                    up)
                    << row;
                EXPECT_EQ(
                    d.FindWindow(guiplatform::CommandIds::ToWx(IDC_JOB_COLUMNS_DOWN))->IsEnabled(),
                    down)
                    << row;
            }
            // Area from third to second; Severity added last.
            d.GetColumnList()->SetSelection(2);
            // Job, Status, Area becomes Job, Area, Status; the Add below then puts Severity at the
            // end.
            d.MoveUp();
            d.GetFieldList()->SetSelection(d.GetFieldList()->FindString("Severity"));
            d.Add();
            // The hook runs in place of the modal loop, so the dialog is shown here for the
            // screenshot and to give the description window a position to be measured against.
            d.Show();
            SaveScreenshot("quorl-job-columns-dialog.png", &d);
            // The field descriptions: the new-job form's comment block only,
            // in a describe window the dialog owns.
            wxCommandEvent click(wxEVT_BUTTON,
                                 guiplatform::CommandIds::ToWx(IDC_JOB_COLUMNS_FIELD_DESCRIPTIONS));
            click.SetEventObject(
                d.FindWindow(guiplatform::CommandIds::ToWx(IDC_JOB_COLUMNS_FIELD_DESCRIPTIONS)));
            d.ProcessWindowEvent(click);
            EXPECT_TRUE(PumpUntil([&] { return d.GetDescribeWindow() != nullptr; }, 15000));
            if (CSpecDescDlg* window = d.GetDescribeWindow())
            {
                EXPECT_EQ(window->GetParent(), &d);
                const wxString text = window->GetText();
                EXPECT_TRUE(text.StartsWith("#")) << text;
                EXPECT_NE(text.Find("Severity"), wxNOT_FOUND) << text;
                EXPECT_EQ(text.Find("\nJob:"), wxNOT_FOUND) << text;
                // Below the dialog.
                EXPECT_GE(window->GetScreenRect().GetTop(), d.GetScreenRect().GetBottom() - 12);
                SaveScreenshot("quorl-job-columns-fields.png", window);
            }
            d.Hide();
            d.TakeColumns();
            return int(CJobsConfigure::kOk);
        });
    Command(ID_JOB_CONFIGURE_COLUMNS);
    CJobListCtrl::SetColumnDialogHook(nullptr);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(WaitLoaded());
    std::wstring names, widths, sort;
    app.m_Settings.Profile().GetProfileString("Layout\\Job List", "Column Names", names);
    app.m_Settings.Profile().GetProfileString("Layout\\Job List", "Sort Columns", sort);
    EXPECT_EQ(names, L":101 Area :102 Severity");
    // Sort keys are column numbers from one, negative for descending. Area moves from 3 to 2 and
    // Status from 2 to 3, so "3,-2" has to become "2,-3" for the rows to stay sorted by the same
    // fields.
    EXPECT_EQ(sort.substr(0, 5), L"2,-3,") << sort;
    EXPECT_EQ(Headers(), (std::vector<std::wstring>{L"Job", L"Area", L"Status", L"Severity"}));
    EXPECT_EQ(List()->GetColumnWidth(1), areaWidth);
    EXPECT_EQ(List()->GetColumnWidth(3), 50);

    // With sixteen columns add is off even with a field selected.
    CJobsConfigure full(frame);
    // The text holds each name followed by a blank, c0 to c15, which makes the sixteen columns at
    // which adding stops.
    for (int i = 0; i < 16; ++i)
        full.m_ColumnsText += L"c" + std::to_wstring(i) + L" ";
    full.m_FieldsText = L"extra ";
    full.Fill();
    full.GetFieldList()->SetSelection(0);
    full.UpdateButtons(false);
    EXPECT_FALSE(full.FindWindow(guiplatform::CommandIds::ToWx(IDC_JOB_COLUMNS_ADD))->IsEnabled());

    // The defaults button: the stored names go, the sort is "-1,0,0,0".
    // The preferences' jobs page asks for the choice over the bus.
    CJobListCtrl::SetColumnDialogHook([](CJobsConfigure&)
                                      { return int(CJobsConfigure::kDefaults); });
    bus->Post(List()->GetBusTarget(), ID_JOB_CONFIGURE_COLUMNS, 0, 0);
    // Post returns before the command has run, so the profile is polled until the new sort
    // appears.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            std::wstring stored;
            app.m_Settings.Profile().GetProfileString("Layout\\Job List", "Sort Columns", stored);
            return stored == L"-1,0,0,0";
        }));
    CJobListCtrl::SetColumnDialogHook(nullptr);
    ASSERT_TRUE(WaitLoaded());
    // A result other than 0 means that no value is stored, so the default columns are used from
    // now on; names is not looked at.
    EXPECT_NE(app.m_Settings.Profile().GetProfileString("Layout\\Job List", "Column Names", names),
              0);
    app.m_Settings.Profile().GetProfileString("Layout\\Job List", "Sort Columns", sort);
    EXPECT_EQ(sort, L"-1,0,0,0");
}

TEST(JobDescribe, ANumberBecomesTheJobNamePattern)
{
    guiplatform::LanguageModule module;
    ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
    // The module is a local of this test, so the current module is set back to null at the end,
    // before the pointer would dangle.
    guiplatform::SetCurrentLanguageModule(&module);
    // With conversion, digits alone get the "job" prefix after blanks are trimmed: " 000123 "
    // gives "job000123". Mixed text gets no prefix but loses its leading zeros, so "0012ab" gives
    // "12ab". Without conversion the zeros stay.
    const struct
    {
        const char* typed;
        bool convert;
        const char* name;
    } cases[] = {{" 000123 ", true, "job000123"},
                 {"000123", false, "000123"},
                 {"0012ab", true, "12ab"},
                 {"bug-7", true, "bug-7"}};
    for (const auto& c : cases)
        EXPECT_EQ(CJobDescribe::ConvertedName(c.typed, c.convert), c.name) << c.typed;
    guiplatform::SetCurrentLanguageModule(nullptr);
}

TEST_F(JobsFixture, AJobDraggedOutOffersTheJobsFormatOnceTheMouseMoves)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    ASSERT_TRUE(Refresh());
    CJobListCtrl* list = List();
    // The rows may be drawn by an inner window of the list control; mouse events and client
    // coordinates then belong to that window.
    wxWindow* rows = list->GetTargetWindow() ? list->GetTargetWindow() : list;
    const int row = list->FindInList("j2");
    ASSERT_GE(row, 0);
    // A point on the row, as the list's own hit test finds it.
    wxPoint at(20, -1);
    // The search goes down one pixel at a time and ends at the first hit, when at.y is no longer
    // negative. The two extra pixels move the point off the row's upper edge.
    for (int y = 0; y < rows->GetClientSize().y && at.y < 0; ++y)
    {
        int flags = 0;
        if (list->HitTest(wxPoint(at.x, y), flags) == row && (flags & wxLIST_HITTEST_ONITEM))
            at.y = y + 2;
    }
    ASSERT_GE(at.y, 0);
    std::vector<std::pair<bool, wxString>> drags; // the jobs format offered, the drag name
    CJobListCtrl::SetDragHook(
        [&](wxDataObject& data)
        {
            drags.emplace_back(data.IsSupported(wxDataFormat("Quorl Job Names")),
                               frame->GetDraggedJob());
            return wxDragCopy;
        });
    auto mouse = [&](wxEventType type, wxPoint p, bool down)
    {
        wxMouseEvent e(type);
        e.SetPosition(p);
        e.SetLeftDown(down);
        e.SetEventObject(rows);
        rows->GetEventHandler()->ProcessEvent(e);
    };
    // The system metric is -1 where it is unknown, so at least 4 is used. With 4, a move of 4
    // pixels is still a click and one of 5 starts the drag.
    const int dx = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_X, list), 4);
    // A click, and a press that moves within the threshold: no drag.
    mouse(wxEVT_LEFT_DOWN, at, true);
    mouse(wxEVT_LEFT_UP, at, false);
    mouse(wxEVT_MOTION, at + wxPoint(dx + 10, 0), false);
    mouse(wxEVT_LEFT_DOWN, at, true);
    mouse(wxEVT_MOTION, at + wxPoint(dx, 0), true);
    EXPECT_TRUE(drags.empty());
    // Beyond it with the button down: one drag of the pressed job.
    mouse(wxEVT_MOTION, at + wxPoint(dx + 1, 0), true);
    // The button is still down and the pointer moves on, which must not start a second drag; the
    // size check below counts both moves.
    mouse(wxEVT_MOTION, at + wxPoint(dx + 20, 0), true);
    mouse(wxEVT_LEFT_UP, at + wxPoint(dx + 20, 0), false);
    CJobListCtrl::SetDragHook(nullptr);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_TRUE(drags[0].first);
    EXPECT_EQ(drags[0].second, "j2");
    EXPECT_EQ(list->GetSelectedItemText(), "j2");
}

TEST_F(JobsFixture, ThePanesDropTargetTakesThePrivateFormatsByName)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    CQxOleDropTarget* target = View()->GetPaneDropTarget();
    ASSERT_TRUE(target);
    // The data object belongs to the drop target. Asking with Set tells what it can receive, while
    // a drag is judged by what its data offers, and the two differ here.
    wxDataObject* data = target->GetDataObject();
    ASSERT_TRUE(data);
    for (const char* name : {"Quorl Pending Files", "Quorl Depot Paths", "Quorl Client Names",
                             "Quorl User Names", "Quorl Job Names"})
        EXPECT_TRUE(data->IsSupported(wxDataFormat(name), wxDataObject::Set)) << name;
    EXPECT_TRUE(data->IsSupported(wxDataFormat(wxDF_FILENAME), wxDataObject::Set));
    // Offered by nothing, the target's own data names no depot files:
    // the list goes by what the drag offers, not by what it could take.
    EXPECT_EQ(List()->DragEnter(data, wxDragCopy, wxPoint(5, 5)), wxDragNone);
}
