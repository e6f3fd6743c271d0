// The clients pane against the test server: its rows under the stored
// filter, the current mark after a change (a hidden current client shown
// again), the lock check of a switch, the delete rule, and the progress
// of a long load.
#include "CClientListCtrl.h"
#include "CClientView.h"
#include "CCmd_Clients.h"
#include "CQxClient.h"
#include "CQxListFilters.h"
#include "CQxLivePaneOperations.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "panes/pending/PendingFixture.h"

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
// ws is alice's; bob's bob-ws is locked, Bob-box is locked by "Bob" (bob
// in another case), bob-laptop is open to anyone.
const char* const kClientsDepot = R"({"users": [{"name": "alice"}, {"name": "bob"}],
  "clients": [
    {"name": "ws", "owner": "alice", "root": "@ROOT@", "host": "", "desc": "Alice's own.",
     "view": ["//depot/... //ws/..."]},
    {"name": "alice-build", "owner": "alice", "root": "/b", "host": "buildhost",
     "desc": "Nightly BUILDS."},
    {"name": "bob-ws", "owner": "bob", "root": "/bob", "host": "bobhost", "desc": "Bob's.",
     "options": "noallwrite noclobber nocompress locked nomodtime normdir"},
    {"name": "Bob-box", "owner": "Bob", "root": "/box", "host": "", "desc": "Case.",
     "options": "noallwrite noclobber nocompress locked nomodtime normdir"},
    {"name": "bob-laptop", "owner": "bob", "root": "/lap", "host": "laptop", "desc": "Open.",
     "view": ["//depot/... //bob-laptop/..."]}],
  "changes": [{"change": 1, "user": "alice", "client": "ws", "desc": "One.",
               "files": [{"path": "//depot/a.c", "content": "a\n"}]}]})";

// OpenLive has to run before the other helpers that reach the list, since they go through the pane
// it opens. The helpers that use ASSERT_TRUE are void because that macro returns from the function
// it stands in: a failed wait ends the helper and marks the test failed, but the test body goes
// on.
struct ClientsFixture : PendingFixture
{
    // The order counts: the live pane operations are in place before the server starts, and the
    // server level is stored after the start-up commands have ended and before the view opens, so
    // the first load already runs at level 19.
    void OpenLive()
    {
        Open();
        frame->SetPaneOperations(std::make_unique<CQxLivePaneOperations>(*frame));
        StartServer(19, kClientsDepot);
        ASSERT_TRUE(
            PumpUntil([&] { return LockFree() && CQxCommandRunner::Get().Running() == 0; }, 20000));
        // The level the server's information gives (tagged lists).
        app.m_ServerState.m_ServerLevel.store(19);
        frame->OnViewClients();
        ASSERT_TRUE(WaitLoaded());
    }
    // The cast is unchecked: right pane 4 must hold the clients view, which is so once
    // OnViewClients has run.
    CClientListCtrl* List() { return static_cast<CClientView*>(frame->GetRightPane(4))->GetList(); }
    bool WaitLoaded()
    {
        return PumpUntil(
            [&]
            {
                // One condition alone would end the wait too early. The load state may have left 1
                // while a command still runs, and a finished command may have queued events that
                // still change the rows.
                return List()->m_nLoadState != 1 && CQxCommandRunner::Get().Running() == 0 &&
                       NoEventsPending();
            },
            20000);
    }
    // The names come in row order, so comparing the result with a list checks the sorting as well
    // as the filtering.
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> out;
        for (int r = 0; r < List()->GetRowCount(); ++r)
            out.push_back(List()->GetRowText(r, 0));
        return out;
    }
    // Counts rows bearing either of the two images whose first argument is true, whatever the
    // second says. A result of 0 means the mark was lost, 2 that the old client kept it.
    int CurrentMarks()
    {
        int n = 0;
        for (int r = 0; r < List()->GetRowCount(); ++r)
            n += List()->GetRowImage(r) == GetClientImageIndex(true, false) ||
                 List()->GetRowImage(r) == GetClientImageIndex(true, true);
        return n;
    }
    void Reload()
    {
        List()->RefreshList();
        ASSERT_TRUE(WaitLoaded());
    }
    void Changed(int which)
    {
        // Post queues the message, so the rows are not up to date until the pending events have
        // been handled.
        bus->Post(frame->GetBusTarget(), WM_CLIENT_CHANGED, uintptr_t(which), 0);
        ASSERT_TRUE(PumpUntil([&] { return NoEventsPending(); }, 5000));
    }
    int CountCommand(const std::string& name)
    {
        int n = 0;
        // The check for an empty command comes first because c[0] needs at least one word.
        for (const auto& c : Sent())
            n += !c.empty() && c[0] == name;
        return n;
    }
};
} // namespace

TEST_F(ClientsFixture, TheFilterHidesRowsButNeverTheClientInUse)
{
    OpenLive();
    CQxSettings& s = app.m_Settings;
    struct Case
    {
        const char* what;
        int flags;
        const wchar_t *owner, *host, *desc;
        // With owner bob, Bob-box stays out because its owner is "Bob", so the owner is matched by
        // case, while ws is listed as the client in use. With host laptop, ws and Bob-box stay
        // because their host is empty and alice-build goes because it has another one.
        std::vector<std::wstring> shown; // sorted by name
    } cases[] = {
        {"no filter",
         0,
         L"",
         L"",
         L"",
         {L"alice-build", L"Bob-box", L"bob-laptop", L"bob-ws", L"ws"}},
        {"my own", CQxListFilters::kOwnerIsMe, L"", L"", L"", {L"alice-build", L"ws"}},
        {"a named owner keeps the current client",
         CQxListFilters::kOwnerIsNamed,
         L"bob",
         L"",
         L"",
         {L"bob-laptop", L"bob-ws", L"ws"}},
        {"a named host keeps clients without one",
         CQxListFilters::kHostIsNamed,
         L"",
         L"laptop",
         L"",
         {L"Bob-box", L"bob-laptop", L"ws"}},
        {"the description in any case",
         CQxListFilters::kDescriptionHas,
         L"",
         L"",
         L"builds",
         {L"alice-build", L"ws"}},
    };
    for (const Case& c : cases)
    {
        // All four values are set for each case, so no case inherits a filter from the one before
        // it.
        s.SetClientFilteredFlags(c.flags);
        s.SetClientFilterOwner(c.owner);
        s.SetClientFilterHost(c.host);
        s.SetClientFilterDesc(c.desc);
        Reload();
        // The expected order ignores case: Bob-box stands between alice-build and bob-laptop,
        // where a plain character compare would put it first.
        EXPECT_EQ(Names(), c.shown) << c.what;
        // Every client of the reply stays in the store.
        EXPECT_EQ(List()->m_ListAll.GetCount(), 5) << c.what;
        EXPECT_EQ(CurrentMarks(), 1) << c.what;
    }
    // The last case left its description filter on, so the caption must differ here from the plain
    // type name. It is the counterpart of the equality checked after the clearing.
    EXPECT_NE(List()->GetCaption(), LoadStringResource(IDS_CLIENT_TYPE_NAME));
    // Clearing the filter shows every row again.
    wxCommandEvent clear(wxEVT_MENU, ToWx(ID_PANE_FILTER_CLEAR_E));
    List()->GetEventHandler()->ProcessEvent(clear);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Names().size(), 5u);
    EXPECT_EQ(List()->GetCaption(), LoadStringResource(IDS_CLIENT_TYPE_NAME));
}

// Two changes of client without a reload between them: the first goes to a row already on show,
// the second to one the filter hides. The pane has to correct its marks and rows from the change
// message alone.
TEST_F(ClientsFixture, AfterAChangeOneCurrentMarkAndAHiddenCurrentClientComesBack)
{
    OpenLive();
    app.m_Settings.SetClientFilteredFlags(CQxListFilters::kOwnerIsMe);
    Reload();
    ASSERT_EQ(Names(), (std::vector<std::wstring>{L"alice-build", L"ws"}));
    // The message carries no client name, so the setting must hold the new client before Changed
    // posts it.
    app.m_Settings.SetClient(L"alice-build", true, false, false);
    Changed(0);
    EXPECT_EQ(CurrentMarks(), 1);
    EXPECT_EQ(List()->GetRowImage(List()->FindInList("alice-build")),
              GetClientImageIndex(true, false));
    // bob-laptop was hidden by the filter: in use now, its row is back,
    // its store entry appended and the others as they were.
    const auto before = List()->m_ListAll.m_Columns[0];
    app.m_Settings.SetClient(L"bob-laptop", true, false, false);
    Changed(0);
    // The row is back in its sorted place between the other two although its store entry is the
    // last one, so row order and store order are separate things.
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"alice-build", L"bob-laptop", L"ws"}));
    EXPECT_EQ(CurrentMarks(), 1);
    const auto& after = List()->m_ListAll.m_Columns[0];
    // The store grows from five entries to six. The old bob-laptop entry is not removed but reads
    // "@@" in its place, so the indexes of the entries behind it do not shift. The earlier column
    // was copied for this compare, as a reference would show the new state twice.
    ASSERT_EQ(after.size(), before.size() + 1);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i] == L"bob-laptop" ? L"@@" : before[i]) << i;
    EXPECT_EQ(after.back(), L"bob-laptop");
}

// The refused clients come first on purpose: the title is compared with the one saved at the
// start, which no longer holds once bob-laptop has been switched to. A new refused case belongs
// before that row.
TEST_F(ClientsFixture, ASwitchChecksTheLockExactly)
{
    OpenLive();
    const wxString caption = frame->GetTitle();
    struct Case
    {
        const char* name;
        bool switched;
    } cases[] = {
        {"bob-ws", false},    // locked by bob
        {"Bob-box", false},   // locked by "Bob": another user than alice
        {"bob-laptop", true}, // not locked
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so that the single box expected below is the one this switch
        // raised.
        boxes.clear();
        const bool result = List()->SwitchToClient(wxString(c.name).ToStdWstring(), false, false);
        // What the switch queued is handled first, so the setting and the title are read in their
        // final state.
        ASSERT_TRUE(PumpUntil([&] { return NoEventsPending(); }, 5000));
        EXPECT_EQ(result, c.switched) << c.name;
        // One comparison covers both outcomes: the setting must name the client after a switch and
        // must not after a refusal.
        EXPECT_EQ(app.m_Settings.GetClient() == wxString(c.name).ToStdWstring(), c.switched)
            << c.name;
        if (!c.switched)
        {
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            EXPECT_NE(boxes[0].find(wxString(c.name).ToStdWstring()), std::wstring::npos);
            EXPECT_EQ(frame->GetTitle(), caption) << c.name;
        }
    }
    EXPECT_NE(frame->GetTitle(), caption);
}

// bob-laptop is not locked and could be switched to, so the refusal rests on its not being the
// current client, which is ws.
TEST_F(ClientsFixture, DeletingAnotherClientSaysWhyAndSendsNothing)
{
    OpenLive();
    const int row = List()->FindInList("bob-laptop");
    // The row is used as an index below, so the test stops here if the client is not listed.
    ASSERT_GE(row, 0);
    EXPECT_EQ(List()->GetRowText(row, 1), L"bob");
    EXPECT_EQ(List()->GetRowText(row, 2), L"laptop");
    List()->SelectRow(row, true);
    List()->DeleteItem(List()->GetDeleteType());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LoadStringResource(IDS_CLIENT_DELETE_ONLY_CURRENT));
    // A delete would go out as a "client" command too, with its options behind the name, so a
    // count of 0 rules it out.
    EXPECT_EQ(CountCommand("client"), 0);
    SaveScreenshot("quorl-clients-pane.png", frame);
}

TEST_F(ClientsFixture, ALongLoadTellsTheRowsStillToCome)
{
    OpenLive();
    std::vector<wxString> progress;
    // The hook is static and captures a local vector by reference, so it must be taken off again
    // before the test returns. Otherwise a later load would write into a dead vector.
    CClientListCtrl::SetProgressHook([&](const wxString& text) { progress.push_back(text); });
    auto command = std::make_unique<CCmd_Clients>();
    constexpr int kClients = 20000;
    for (int i = 0; i < kClients; ++i)
    {
        auto client = std::make_unique<CQxClient>();
        client->Create(L"c" + std::to_wstring(i), L"alice", L"", L"2024/01/01", L"/r", L"d");
        command->GetList().push_back(std::move(client));
    }
    // The five clients of the server go first, so the final count is that of the made-up reply.
    // OnClientsDone is then called directly, which needs no server with 20000 clients.
    List()->Clear();
    List()->OnClientsDone(std::move(command));
    CClientListCtrl::SetProgressHook(nullptr);
    std::vector<wxString> expected;
    // The progress is told each 8192 rows: 20000 at the start, 20000 - 8192 = 11808, then 11808 -
    // 8192 = 3616. The remaining 3616 rows are fewer than one more step, so no fourth text
    // follows.
    for (int left : {20000, 11808, 3616})
        expected.push_back(
            FormatStringResource(IDS_CLIENT_ROWS_TO_COME, {wxString::Format("%d", left)}));
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(List()->GetRowCount(), kClients);
}

// A sort compares keys made once per row: in every column they order the
// clients as the pane's compare does (case folded, dates by year first).
TEST_F(ClientsFixture, SortKeysOrderTheClientsAsTheCompareDoes)
{
    OpenLive();
    CClientListCtrl* list = List();
    // The keys are compared in plain ascending order, so the list's direction is set to match
    // before CompareItems is asked.
    list->m_bSortAscending = true;
    // The rows mix cases, empty fields, accented letters and two date forms. As text "01/02/2026"
    // sorts before "12/31/2025 10:00", but by year it comes after, so a key that kept the raw date
    // would fail.
    const wchar_t* const texts[][6] = {
        {L"ws", L"alice", L"", L"2026/12/01", L"/a", L"Alice's."},
        {L"WS2", L"Alice", L"host", L"12/31/2025 10:00", L"/A", L"alice's."},
        {L"bob-ws", L"bob", L"Host", L"01/02/2026", L"/b", L"Z"},
        {L"Bob-box", L"BOB", L"laptop", L"2026/01/02", L"/b/c", L"z"},
        {L"b\u00e9", L"b\u00c9", L"", L"1/2/2026", L"", L""},
    };
    // The list is handed bare addresses as numbers, so this vector has to keep the clients alive
    // through all the compares.
    std::vector<std::unique_ptr<CQxClient>> clients;
    for (const auto& t : texts)
    {
        clients.push_back(std::make_unique<CQxClient>());
        clients.back()->Create(t[0], t[1], t[2], t[3], t[4], t[5]);
    }
    // Only the direction counts: the two compares may return different magnitudes for the same
    // order.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    // Each column runs 5 x 5 = 25 pairs, which takes each pair in both directions and each client
    // against itself, where both sides must give 0.
    for (int column = 0; column < CClientListCtrl::kColumns; ++column)
        for (const auto& a : clients)
            for (const auto& b : clients)
            {
                // Each key has its own spare string, so that building the second cannot overwrite
                // the first while both are needed.
                std::wstring spareA, spareB;
                const auto da = reinterpret_cast<uintptr_t>(a.get());
                const auto db = reinterpret_cast<uintptr_t>(b.get());
                const std::wstring* ka = list->SortKey(da, column, spareA);
                const std::wstring* kb = list->SortKey(db, column, spareB);
                ASSERT_TRUE(ka && kb);
                EXPECT_EQ(sign(ka->compare(*kb)), sign(list->CompareItems(da, db, column)))
                    << "column " << column << ": " << a->m_Name << " against " << b->m_Name;
            }
}
