// The branches pane against the test server: the rules of its commands
// on locked and open branches of either owner, the owner filter on a
// case-insensitive and a case-sensitive server, the selection after a
// load, the date sort, a saved form that the filter hides, the
// integration it hands to the depot pane and the branch list request.
#include "CBranchListCtrl.h"
#include "CBranchView.h"
#include "CQxBranch.h"
#include "CQxListFilters.h"
#include "CQxLivePaneOperations.h"
#include "CommandIds.h"
#include "PlainSpecSheet.h"
#include "panes/pending/PendingFixture.h"

#include <wx/menu.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
// alice's open and locked branches, bob's locked one, and "Alice-old"
// owned by alice written in another case. Dates month/day/year on two of
// them, as an older server writes them.
const char* const kBranchesDepot = R"({"users": [{"name": "alice"}, {"name": "bob"}],
  "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."]}],
  "branches": [
    {"name": "a-main", "owner": "alice", "view": ["//depot/main/... //depot/rel/..."],
     "desc": "Main\tline.\nSecond line."},
    {"name": "a-locked", "owner": "alice", "options": "locked", "view": ["//depot/a/... //depot/b/..."]},
    {"name": "bob-locked", "owner": "bob", "options": "locked", "view": ["//depot/c/... //depot/d/..."]},
    {"name": "old-one", "owner": "ALICE", "view": ["//depot/e/... //depot/f/..."]}],
  "changes": [{"change": 1, "user": "alice", "client": "ws", "desc": "One.",
               "files": [{"path": "//depot/main/a.c", "content": "a\n"}]}]})";

// The fixture all tests of the branches pane share. OpenLive has to come first: it makes the
// frame, starts the server and loads the list, and List and the helpers built on it read that
// loaded pane. Reload, Command and Select then act on the list, while Names, Rule and CountCommand
// read back what came of it.
struct BranchesFixture : PendingFixture
{
    // The branch depot on a server that compares names as given, or
    // (noCase) in any letter case.
    void StartBranchServer(bool noCase)
    {
        // The guard covers all three steps of the comma expression. It matters because kill with
        // pid 0 would signal the test's own process group. waitpid reaps the old server, so it has
        // ended before the next one starts.
        if (pid > 0) kill(pid, SIGTERM), waitpid(pid, nullptr, 0), pid = 0;
        std::string depot = kBranchesDepot;
        // 6 is the length of "@ROOT@". The mark has to be in the text: with none found, replace
        // would throw for a position past the end.
        depot.replace(depot.find("@ROOT@"), 6, home + "/ws");
        // The temporary stream is closed at the end of the statement, so the depot is fully on
        // disk before the server is started on it.
        std::ofstream(home + "/depot.json") << depot;
        const std::string portFile = home + "/port";
        // A port file left by an earlier server must not be taken for the one the new server
        // writes.
        std::filesystem::remove(portFile);
        std::vector<std::string> argv = {QUORL_SOURCE_DIR "/tests/server/tessaryn_server",
                                         "--depot",
                                         home + "/depot.json",
                                         "--port-file",
                                         portFile,
                                         "--record",
                                         home + "/record",
                                         "--idle-timeout",
                                         "0"};
        if (noCase) argv.push_back("--nocase");
        const int port = StartTestServer(argv, portFile, pid);
        // An ASSERT leaves only this function, not the test that called it. After a failed start
        // the settings below are not touched.
        ASSERT_NE(port, 0);
        app.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
        app.m_Settings.SetUser(L"alice", false, false, false);
        app.m_Settings.SetClient(L"ws", false, false, false);
    }
    void OpenLive()
    {
        // The frame has to exist before it can be given its operations, and both are there before
        // the server starts and the pane asks for branches.
        Open();
        frame->SetPaneOperations(std::make_unique<CQxLivePaneOperations>(*frame));
        StartBranchServer(false);
        // The start has to settle first: no lock held and no command running when the server level
        // is set by hand and the pane is shown.
        ASSERT_TRUE(
            PumpUntil([&] { return LockFree() && CQxCommandRunner::Get().Running() == 0; }, 20000));
        app.m_ServerState.m_ServerLevel.store(19);
        frame->OnViewBranches();
        ASSERT_TRUE(WaitLoaded());
    }
    // The cast is unchecked: pane 2 on the right has to be the branches pane, which OpenLive
    // brings up.
    CBranchListCtrl* List() { return static_cast<CBranchView*>(frame->GetRightPane(2))->GetList(); }
    bool WaitLoaded()
    {
        // Load state 1 means a load is under way. Leaving it is not enough: the lock, running
        // commands and queued events are waited for too, so that no late message changes the rows
        // while a test reads them.
        return PumpUntil(
            [&]
            {
                return List()->m_nLoadState != 1 && LockFree() &&
                       CQxCommandRunner::Get().Running() == 0 && NoEventsPending();
            },
            20000);
    }
    void Reload()
    {
        List()->RefreshList();
        ASSERT_TRUE(WaitLoaded());
    }
    // Sends the command to the list as a menu choice would. ProcessEvent runs the handler before
    // it returns, but a load or a form that the handler starts still has to be waited for. Rule is
    // not asked here, so the command is sent whether or not the menu would offer it.
    void Command(uint32_t id)
    {
        wxCommandEvent e(wxEVT_MENU, ToWx(id));
        e.SetEventObject(List());
        List()->GetEventHandler()->ProcessEvent(e);
    }
    // The pair holds whether the command is enabled and the menu text set for it. An update event
    // on which Enable was never called leaves the item as it was, so that counts as enabled;
    // Enable(false) gives GetSetEnabled true and GetEnabled false, hence false.
    std::pair<bool, wxString> Rule(uint32_t id)
    {
        wxUpdateUIEvent e(ToWx(id));
        List()->GetCommandState(id, e);
        return {!e.GetSetEnabled() || e.GetEnabled(), e.GetText()};
    }
    void Select(const wxString& name) { List()->SelectRow(List()->FindInList(name), true); }
    // The names from column 0 in the order shown, so a comparison with them checks the sort as
    // well as the filter.
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> out;
        for (int r = 0; r < List()->GetRowCount(); ++r)
            out.push_back(List()->GetRowText(r, 0));
        return out;
    }
    // Counts every recorded command whose first word is the name. The count runs on through a
    // test, so it tells something only against one taken earlier.
    int CountCommand(const std::string& name)
    {
        int n = 0;
        for (const auto& c : Sent())
            n += !c.empty() && c[0] == name;
        return n;
    }
};

// Puts plain sheets in place of the spec forms for as long as it lives. The factory is global, so
// the destructor takes it back and later tests don't get these sheets.
struct StandInSheets
{
    StandInSheets()
    {
        // The main frame is read when a sheet is made and not when the factory is set, so this
        // object can be made before the frame exists.
        SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                            { return new PlainSpecSheet(g_pMainFrame.load()); });
    }
    ~StandInSheets() { SetSpecSheetFactory(nullptr); }
};
} // namespace

TEST_F(BranchesFixture, CommandsFollowTheLockAndTheOwnerOfTheSelectedRow)
{
    OpenLive();
    EXPECT_EQ(Names(),
              (std::vector<std::wstring>{L"a-locked", L"a-main", L"bob-locked", L"old-one"}));
    // Tabs and line ends of the description are single blanks.
    EXPECT_EQ(List()->GetRowText(List()->FindInList("a-main"), 4), L"Main line. Second line.");
    EXPECT_EQ(List()->GetRowText(List()->FindInList("bob-locked"), 2), L"locked");
    // The last three rows of the table don't depend on the lock: a new branch and the filter
    // dialog are offered even on bob's locked branch, and clearing the filter is off because no
    // filter is set.
    struct Case
    {
        const char* row;
        uint32_t command;
        bool enabled;
    } cases[] = {
        {"a-main", ID_BRANCH_EDIT, true},
        {"a-main", ID_BRANCH_DELETE, true},
        {"a-main", ID_DESCRIBE_BRANCH, true},
        {"a-main", ID_BRANCH_INTEGRATE, true},
        // Locked by its owner: edited by that owner only, deleted by nobody.
        {"a-locked", ID_BRANCH_EDIT, true},
        {"a-locked", ID_BRANCH_DELETE, false},
        {"bob-locked", ID_BRANCH_EDIT, false},
        {"bob-locked", ID_BRANCH_DELETE, false},
        {"bob-locked", ID_DESCRIBE_BRANCH, true},
        {"bob-locked", ID_BRANCH_INTEGRATE, true},
        {"bob-locked", ID_BRANCH_NEW, true},
        {"bob-locked", ID_PANE_FILTER_G, true},
        {"bob-locked", ID_PANE_FILTER_CLEAR_F, false},
    };
    for (const Case& c : cases)
    {
        // The rules answer for the selected row, so the row is selected anew before each question.
        Select(c.row);
        EXPECT_EQ(Rule(c.command).first, c.enabled) << c.row << " " << c.command;
    }
    Select("bob-locked");
    // The menu text names the selected branch.
    EXPECT_EQ(Rule(ID_BRANCH_INTEGRATE).second,
              FormatStringResource(IDS_BRANCH_MENU_INTEGRATE, {"bob-locked"}));
    EXPECT_EQ(Rule(ID_DESCRIBE_BRANCH).second,
              FormatStringResource(IDS_BRANCH_MENU_DESCRIBE, {"bob-locked"}));

    // The context menu: the row's items only on a row.
    std::vector<int> ids;
    // The hook gets each menu before this test reads ids, and ids is cleared every time, so it
    // holds the items of the latest menu alone. Separators are left out.
    CBranchListCtrl::SetContextMenuHook(
        [&](wxMenu& menu, const wxPoint&)
        {
            ids.clear();
            for (wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator()) ids.push_back(item->GetId());
        });
    // With no position given, the menu is for the selected row, which is still bob-locked.
    List()->ShowContextMenu(List(), wxDefaultPosition);
    // A copy, as the next menu overwrites ids.
    const std::vector<int> onRow = ids;
    // Beside the rows, with none selected.
    for (int r = 0; r < List()->GetRowCount(); ++r)
        List()->SetItemState(r, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // The rectangle of the last row. The point taken from it below lies 40 pixels under the row's
    // bottom edge, where there is no row, and is turned into screen coordinates for the menu.
    const wxRect last = [&]
    {
        wxRect r;
        List()->GetItemRect(List()->GetRowCount() - 1, r);
        return r;
    }();
    List()->ShowContextMenu(List(), List()->ClientToScreen(last.GetBottomLeft() + wxPoint(4, 40)));
    // The hook refers to ids, a local of this test, so it has to be gone before the test ends.
    CBranchListCtrl::SetContextMenuHook(nullptr);
    // Exactly one: an item that stands in the menu twice fails as well as a missing one.
    auto has = [](const std::vector<int>& in, uint32_t id)
    { return std::count(in.begin(), in.end(), ToWx(id)) == 1; };
    for (uint32_t id :
         {ID_BRANCH_NEW, ID_BRANCH_EDIT, ID_DESCRIBE_BRANCH, ID_BRANCH_DELETE, ID_BRANCH_INTEGRATE,
          ID_PANE_FILTER_G, ID_PANE_FILTER_CLEAR_F, ID_VIEW_REFRESH_ACTIVE_PANE})
        EXPECT_TRUE(has(onRow, id)) << id;
    for (uint32_t id : {ID_BRANCH_EDIT, ID_DESCRIBE_BRANCH, ID_BRANCH_DELETE, ID_BRANCH_INTEGRATE})
        EXPECT_FALSE(has(ids, id)) << "beside the rows: " << id;
    EXPECT_TRUE(has(ids, ID_BRANCH_NEW));
    SaveScreenshot("quorl-branches-pane.png", frame);
}

TEST_F(BranchesFixture, TheOwnerFilterComparesAsTheServerDoes)
{
    OpenLive();
    CQxSettings& s = app.m_Settings;
    // old-one belongs to "ALICE" and so counts as alice's on the case-insensitive server only. In
    // the same way "Bob" finds bob's branch there and nothing on the case-sensitive one.
    struct Case
    {
        const char* what;
        int flags;
        const wchar_t* owner;
        bool noCase;
        std::vector<std::wstring> shown;
    } cases[] = {
        {"mine, case-sensitive", CQxListFilters::kOwnerIsMe, L"", false, {L"a-locked", L"a-main"}},
        {"named, case-sensitive", CQxListFilters::kOwnerIsNamed, L"Bob", false, {}},
        {"mine, case-insensitive",
         CQxListFilters::kOwnerIsMe,
         L"",
         true,
         {L"a-locked", L"a-main", L"old-one"}},
        {"named, case-insensitive", CQxListFilters::kOwnerIsNamed, L"Bob", true, {L"bob-locked"}},
    };
    for (const Case& c : cases)
    {
        s.SetBranchFilteredFlags(c.flags);
        s.SetBranchFilterOwner(c.owner);
        // The server is restarted only when the case wants the other mode. The first two cases use
        // the one from OpenLive, the third starts a case-insensitive one and the fourth keeps it.
        // The app learns the new mode during the reload, which the first check after it confirms.
        if (c.noCase != app.m_ServerState.m_NoCase.load()) StartBranchServer(c.noCase);
        Reload();
        EXPECT_EQ(app.m_ServerState.m_NoCase.load(), c.noCase) << c.what;
        EXPECT_EQ(Names(), c.shown) << c.what;
        EXPECT_EQ(List()->m_ListAll.GetCount(), 4) << "every branch stays in the store: " << c.what;
        EXPECT_NE(List()->GetCaption(), LoadStringResource(IDS_BRANCH_TYPE_NAME)) << c.what;
    }
    // The state of the last case is still in force here. The caption shows the owner as typed,
    // "Bob", not as the server spells it.
    EXPECT_EQ(List()->GetCaption(), LoadStringResource(IDS_BRANCH_TYPE_NAME) +
                                        FormatStringResource(IDS_JOB_CAPTION_FILTER, {"Bob"}));
    // A user change empties a list filtered by the current user only.
    s.SetBranchFilteredFlags(CQxListFilters::kOwnerIsMe);
    Reload();
    // Post only queues the message, so the list is pumped until it is empty. Load state 0 shows
    // that it went back to not loaded instead of loading again for the new user.
    bus->Post(List()->GetBusTarget(), WM_USER_CHANGED, 0, 0);
    EXPECT_TRUE(
        PumpUntil([&] { return List()->m_nLoadState == 0 && List()->GetRowCount() == 0; }, 10000))
        << "the list emptied: load state " << List()->m_nLoadState << ", " << List()->GetRowCount()
        << " rows";
    // Clearing the filter also loads the list that was just emptied, which brings back all four
    // rows.
    Command(ID_PANE_FILTER_CLEAR_F);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(List()->GetCaption(), LoadStringResource(IDS_BRANCH_TYPE_NAME));
}

TEST_F(BranchesFixture, AGoneLastBranchSelectsTheFirstRowAndDatesSortByYear)
{
    OpenLive();
    app.m_Settings.SetLastBranch(L"bob-locked");
    // Both the selection and the remembered name are dropped. Otherwise the reload could return to
    // the earlier row and would not need the stored last branch.
    List()->SelectRow(-1, false);
    List()->m_strItemName.clear();
    // Nothing selected: the stored last branch.
    for (int r = 0; r < List()->GetRowCount(); ++r)
        List()->SetItemState(r, 0, wxLIST_STATE_SELECTED);
    Reload();
    EXPECT_EQ(List()->GetSelectedItemText(), "bob-locked");
    // No branch has this name, so the reload has nothing to return to and takes row 0, which is
    // a-locked in the sorted list.
    app.m_Settings.SetLastBranch(L"gone");
    for (int r = 0; r < List()->GetRowCount(); ++r)
        List()->SetItemState(r, 0, wxLIST_STATE_SELECTED);
    Reload();
    EXPECT_EQ(List()->GetSelectedItem(), 0);
    EXPECT_EQ(List()->GetSelectedItemText(), "a-locked");

    // Compared as plain text, "12/31/2004" would come after "01/01/2005" although it is the
    // earlier day; the first and third case catch that from both sides. The second has the year in
    // front, where text order and date order agree.
    struct Case
    {
        const wchar_t *a, *b;
        int sign; // of a against b, ascending
    } cases[] = {
        {L"12/31/2004", L"01/01/2005", -1},
        {L"2004/12/31", L"2005/01/01", -1},
        {L"01/02/2005", L"12/31/2004", 1},
    };
    // The signs in the table hold for an ascending sort.
    List()->m_bSortAscending = true;
    for (const Case& c : cases)
    {
        CQxBranch a, b;
        a.Create(L"a", L"", L"", c.a, L"");
        b.Create(L"b", L"", L"", c.b, L"");
        // The list compares rows by the addresses of their branches, so two local branches can
        // stand in for rows. Column 3 is the date, the fourth argument of Create.
        const int r = List()->CompareItems(uintptr_t(&a), uintptr_t(&b), 3);
        // Only the sign counts: a result of -5 becomes 0 - 1 = -1, and 7 becomes 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << std::string(wxString(c.a).utf8_string());
    }
}

TEST_F(BranchesFixture, SavedFormsUpdateTheirRowOrOnlyTheirStoreEntry)
{
    StandInSheets sheets;
    OpenLive();
    CQxSettings& s = app.m_Settings;
    // Returns null when no form came up or when it is not a PlainSpecSheet, so each caller checks
    // the result before using it.
    auto openForm = [&](uint32_t command)
    {
        Command(command);
        EXPECT_TRUE(PumpUntil([&] { return List()->IsBranchFormOpen(); }, 20000));
        return dynamic_cast<PlainSpecSheet*>(List()->m_pEditWindow);
    };
    // The form closes only once the server has taken it. The pending events are pumped after that,
    // so the list has its update before the rows are read.
    auto store = [&](PlainSpecSheet* sheet)
    {
        sheet->Store();
        EXPECT_TRUE(PumpUntil([&] { return !List()->IsBranchFormOpen() && LockFree(); }, 20000))
            << "the form stored and closed";
        EXPECT_TRUE(PumpPending());
    };
    // Taken before the first form, for the last comparison of counts further down.
    const int listsBefore = CountCommand("branches");

    // A new branch: the form comes without a name; saved, it gets a row.
    PlainSpecSheet* sheet = openForm(ID_BRANCH_NEW);
    ASSERT_NE(sheet, nullptr);
    wxString form = sheet->GetTextBox()->GetValue();
    // Replace returns how many places it changed, so the assertion also shows that the form came
    // with the placeholder name.
    ASSERT_TRUE(form.Replace(CBranchListCtrl::kNewSpecName, "fresh"));
    sheet->GetTextBox()->SetValue(form);
    store(sheet);
    ASSERT_EQ(Names().size(), 5u);
    EXPECT_EQ(List()->GetSelectedItemText(), "fresh");
    // The owner was not typed: the form of a new branch already names the current user.
    EXPECT_EQ(List()->GetRowText(List()->FindInList("fresh"), 1), L"alice");
    EXPECT_EQ(List()->m_ListAll.GetCount(), 5);

    // bob's branches hidden by the filter; a form saved under the name of
    // one changes its store entry alone.
    s.SetBranchFilteredFlags(CQxListFilters::kOwnerIsMe);
    Reload();
    ASSERT_EQ(List()->FindInList("bob-locked"), -1);
    // The row is gone but the entry is not: FindInList searches the rows shown, FindInNames the
    // store behind them. The entry index is used below to tell the changed entry from the others.
    const int entry = List()->FindInNames("bob-locked");
    ASSERT_GE(entry, 0);
    // A full copy of the columns, indexed by column and then by entry. It has to be a copy,
    // because the save changes the store in place.
    const auto before = List()->m_ListAll.m_Columns;
    const std::vector<std::wstring> rows = Names();
    sheet = openForm(ID_BRANCH_NEW);
    ASSERT_NE(sheet, nullptr);
    form = sheet->GetTextBox()->GetValue();
    ASSERT_TRUE(form.Replace(CBranchListCtrl::kNewSpecName, "bob-locked"));
    // The owner has to stay bob. With alice as owner the branch would pass the filter and could
    // rightly get a row.
    ASSERT_TRUE(form.Replace("Owner:\talice", "Owner:\tbob"));
    ASSERT_TRUE(form.Replace("Created by alice.", "Taken over."));
    sheet->GetTextBox()->SetValue(form);
    // Counted just before the save, so a request sent by the filter's reload or by opening the
    // form is not laid to the save.
    const int lists = CountCommand("branches");
    store(sheet);
    EXPECT_EQ(Names(), rows) << "no row added";
    EXPECT_EQ(CountCommand("branches"), lists) << "no reload";
    const auto& after = List()->m_ListAll.m_Columns;
    EXPECT_EQ(after[4][size_t(entry)], L"Taken over.");
    EXPECT_EQ(after[0][size_t(entry)], L"bob-locked");
    // Every column of every other entry has to be as before, so a save that wrote to a wrong index
    // or moved entries would show.
    for (int column = 0; column < CBranchListCtrl::kColumns; ++column)
        for (size_t e = 0; e < before[0].size(); ++e)
        {
            if (e == size_t(entry)) continue;
            EXPECT_EQ(after[size_t(column)][e], before[size_t(column)][e])
                << "entry " << e << " column " << column;
        }
    // The reload under the filter sent at least one list request. This shows that such requests
    // are recorded at all, without which "no reload" above would prove nothing.
    EXPECT_GT(CountCommand("branches"), listsBefore);

    // Cancel stores nothing and keeps the rows.
    sheet = openForm(ID_BRANCH_NEW);
    ASSERT_NE(sheet, nullptr);
    sheet->Cancel();
    EXPECT_TRUE(PumpUntil([&] { return !List()->IsBranchFormOpen() && LockFree(); }, 20000));
    EXPECT_EQ(Names(), rows);
    EXPECT_EQ(List()->m_pEditBranch, nullptr);
}

TEST_F(BranchesFixture, IntegrateGoesToTheDepotPaneAndCopiesAnswerARequest)
{
    OpenLive();
    Select("a-main");
    Command(ID_BRANCH_INTEGRATE);
    // The depot pane's integrate dialog opens on the branch.
    wxWindow* dialog = nullptr;
    // Looks for any shown dialog among the top-level windows besides the main frame. It comes up
    // some time after the command, hence the polling.
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            for (wxWindow* w : wxTopLevelWindows)
                if (w != frame && w->IsShown() && dynamic_cast<wxDialog*>(w)) dialog = w;
            return dialog != nullptr;
        },
        20000))
        << "the integrate dialog";
    // The wait above is only an EXPECT, so the dialog may be missing here and the rest of the test
    // still runs.
    if (dialog) dialog->Close(true);
    // Integrating also stores the branch as the last one used.
    EXPECT_EQ(app.m_Settings.m_LastBranch.Get(), L"a-main");
    ASSERT_TRUE(PumpUntil([&] { return LockFree() && NoEventsPending(); }, 20000));

    // A loaded list answers at once with copies of its rows.
    const auto* copies = reinterpret_cast<const std::vector<std::unique_ptr<CQxBranch>>*>(
        bus->Send(List()->GetBusTarget(), WM_BRANCH_LIST_CLEAR, 0, 0));
    // The answer is the address of a vector passed as a plain number, so the cast has to name the
    // very type the list sends.
    ASSERT_NE(copies, nullptr);
    ASSERT_EQ(copies->size(), 4u);
    EXPECT_EQ((*copies)[0]->m_Name, L"a-locked");
    // A different address from the list's own branch: the asker gets an object of its own and not
    // a pointer into the list.
    EXPECT_NE((*copies)[0].get(), List()->GetBranch(0));
    // Forced: a reload, after which the asker gets WM_BRANCH_SENT_1441.
    wxFrame asker(nullptr, wxID_ANY, "asker");
    size_t sent = 0;
    // The message carries the address of the vector, and its size is read while the message is
    // handled. Other messages are skipped on to their usual handlers. If none of this kind comes,
    // sent stays 0.
    asker.Bind(wxEVT_QX_MESSAGE,
               [&](guiplatform::QxMessageEvent& e)
               {
                   if (e.GetMessage() != WM_BRANCH_SENT_1441) return e.Skip();
                   sent = reinterpret_cast<const std::vector<std::unique_ptr<CQxBranch>>*>(
                              e.GetWParam())
                              ->size();
               });
    const guiplatform::TargetId target = guiplatform::WindowTarget::Attach(&asker, *bus);
    // The last argument forces the reload and the one before it names who is to be told. The
    // direct answer is then an empty vector and not null, as the branches follow in the message.
    copies = reinterpret_cast<const std::vector<std::unique_ptr<CQxBranch>>*>(
        bus->Send(List()->GetBusTarget(), WM_BRANCH_LIST_CLEAR, target, 1));
    ASSERT_NE(copies, nullptr);
    EXPECT_TRUE(copies->empty());
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(sent, 4u);
}
