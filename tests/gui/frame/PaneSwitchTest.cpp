// Pane switching, the toolbar drag hover, the timer's poll and the close
// of the main window, over a fake pane layer and an injected tick source.
#include "CMainFrame.h"
#include "CMsgBox.h"
#include "CQxAppState.h"
#include "CQxPaneOperations.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "MsecTimer.h"
#include "QxKeepAlive.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

#include <wx/dialog.h>

#include <fstream>
#include <string>
#include <vector>

using guiplatform::CommandIds::ToWx;

namespace
{
// The clock moves only when a test moves it. The start value is large enough for a test to
// subtract up to 700000 ms without passing below zero, except where wrapping is intended.
std::atomic<uint32_t> g_now{1000000};
uint32_t FakeTicks()
{
    return g_now.load();
}

// The panes as the frame sees them: load states it sets, and a record of
// what the frame asked.
struct FakePanes : CQxPaneOperations
{
    using CQxPaneOperations::CQxPaneOperations;
    int GetLoadState(int pane) const override { return loaded[pane]; }
    void RefreshList(int pane) override { calls.push_back("list" + std::to_string(pane)); }
    // Clearing also resets the load state to 0, so a pane cleared by a poll counts as never loaded
    // until a test sets its entry again.
    void ClearList(int pane) override
    {
        loaded[pane] = 0;
        calls.push_back("clear" + std::to_string(pane));
    }
    // The record reads "depot", then 1 or 0 for `update`, then "k" if a key came along: a poll
    // shows as "depot1k". A nonzero key is released at once, as if the command had already
    // finished, so the next poll finds the server lock free.
    void RefreshDepot(bool update, int key) override
    {
        calls.push_back(std::string("depot") + (update ? "1" : "0") + (key ? "k" : ""));
        if (key)
            if (CQxAppState* app = GetAppState()) app->ReleaseServerLock(key);
    }
    void ClearDepotFilter() override { calls.push_back("clearfilter"); }
    void SetDepotCaption(int mode) override { calls.push_back("caption" + std::to_string(mode)); }
    void SubmittedRefresh() override { calls.push_back("submittedrefresh"); }
    void SaveExpandedChanges() override { calls.push_back("saveexpanded"); }
    std::wstring GetSelectedDepotPath() const override { return selectedDepot; }
    std::wstring GetSelectedName(int pane) const override
    {
        return pane == 4 ? selectedClient : L"";
    }
    void SetSubmittedFilter(bool user, const std::wstring& name) override
    {
        // The name is narrowed character by character, which keeps it intact only for ASCII names
        // such as those used here.
        calls.push_back((user ? "user:" : "client:") + std::string(name.begin(), name.end()));
    }
    // Value-initialised to 0, so each pane starts as never loaded unless the test says otherwise.
    std::array<int, kPanes> loaded{};
    std::vector<std::string> calls;
    std::wstring selectedClient;
    std::wstring selectedDepot;
};

struct SwitchFixture : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        previousTicks = MsecTimer::SetTickSource(&FakeTicks);
        // Set again for each test, because the counter is global and earlier tests advance it.
        g_now = 1000000;
        SetAppState(&app);
    }
    void TearDown() override
    {
        // A main window closed while busy asks or waits, so the flag is cleared before the base
        // teardown runs.
        app.m_ServerState.SetBusyFlag(false);
        FrameFixture::TearDown();
        // The global pointer refers to the member `app` and must be cleared before the fixture is
        // destroyed. The base teardown runs first and still finds the state in place.
        SetAppState(nullptr);
        MsecTimer::SetTickSource(previousTicks);
        guiplatform::SetMessageBoxHook(nullptr);
        SetMsgBoxHook(nullptr);
    }
    void OpenWithFakes()
    {
        Open();
        // The fakes need an open frame to refer to. Ownership moves to the frame, and `panes` is
        // only a borrowed pointer that must not be used once the frame is gone.
        auto owned = std::make_unique<FakePanes>(*frame);
        panes = owned.get();
        frame->SetPaneOperations(std::move(owned));
    }
    void Command(uint32_t id)
    {
        wxCommandEvent event(wxEVT_MENU, ToWx(id));
        // The event is handled before this returns, so a test can check the effects on the next
        // line without pumping.
        frame->ProcessWindowEvent(event);
    }
    // The centre of a toolbar button, in toolbar coordinates.
    wxPoint ButtonCentre(uint32_t command)
    {
        return frame->GetMainToolBar()->GetToolRect(ToWx(command)).GetPosition() + wxPoint(8, 8);
    }
    void Busy(bool busy) { app.m_ServerState.SetBusyFlag(busy); }

    MsecTimer::TickSource previousTicks = nullptr;
    CQxAppState app;
    FakePanes* panes = nullptr;
};
} // namespace

// Every row must end with pane 1 shown. Only the refresh depends on the conditions, so a busy
// program or a fresh list suppresses the reload but not the switch.
TEST_F(SwitchFixture, ViewCommandsSwitchAndRefreshOnlyAStalePane)
{
    OpenWithFakes();
    // Each row: loaded, ReloadOnUncover, hover switch, busy, last poll set,
    // from the same pane, stale -> the labels list is refreshed.
    struct Row
    {
        int loaded, reload;
        bool hover, busy, polled, same, stale, refresh;
    };
    const Row rows[] = {
        {0, 0, false, false, true, false, true, true},  // never loaded: loads even without reload
        {1, 0, false, false, true, false, true, false}, // loaded, no reload on uncover
        {1, 1, false, false, true, false, true, true},  // loaded, reload on uncover, stale
        {1, 1, true, false, true, false, true, false}, // a hover switch never reloads a loaded list
        {1, 1, false, true, true, false, true, false}, // a command runs
        {0, 0, false, false, false, false, true, false}, // before the first server update
        {0, 0, false, false, true, true, true, false},   // the pane was shown already
        {1, 1, false, false, true, false, false, false}, // fresh
    };
    // The time is in minutes: 1 means 60000 ms, so an age of 60001 is stale and 59000 is fresh.
    settings->SetReloadUncoverTime(1);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& r = rows[i];
        // With `same` the labels pane is already in front and the command has nothing to uncover.
        // The record is cleared afterwards, so calls caused by this preparation do not count.
        frame->SwitchRightPane(r.same ? 1 : 0);
        panes->calls.clear();
        panes->loaded[1] = r.loaded;
        settings->SetReloadOnUncover(r.reload);
        frame->m_bHoverSwitch = r.hover;
        Busy(r.busy);
        // A last poll of 0 stands for no server update yet, which blocks even the first load of
        // the list.
        frame->m_dwLastPoll = r.polled ? g_now.load() : 0;
        frame->m_dwPaneRefreshed[1] = r.stale ? g_now - 60001 : g_now - 59000;
        Command(32942);
        EXPECT_EQ(frame->m_nRightPane, 1) << i;
        EXPECT_EQ(frame->GetPaneSplitter().GetWindow2(), frame->GetRightPane(1)) << i;
        EXPECT_EQ(panes->calls,
                  r.refresh ? std::vector<std::string>{"list1"} : std::vector<std::string>{})
            << i;
        // Both flags are reset so that the preparing switch of the next row does not run as busy
        // or as a hover switch.
        Busy(false);
        frame->m_bHoverSwitch = false;
    }
    // The last row showed pane 1, so its button alone is down and that of the pending pane is up.
    EXPECT_TRUE(frame->GetMainToolBar()->GetToolToggled(ToWx(32942)));
    EXPECT_FALSE(frame->GetMainToolBar()->GetToolToggled(ToWx(32934)));
}

// The pane's content hears of the switch: a list hides or restores its
// open form window by its show events.
TEST_F(SwitchFixture, SwitchingTellsThePanesContentItIsShownOrHidden)
{
    OpenWithFakes();
    frame->ShowRightPane(0);
    std::vector<std::string> seen;
    auto listen = [&](int pane)
    {
        auto* view = static_cast<CQxPaneView*>(frame->GetRightPane(pane));
        ASSERT_NE(view->GetContent(), nullptr);
        view->GetContent()->Bind(wxEVT_SHOW,
                                 [&seen, pane](wxShowEvent& e)
                                 {
                                     seen.push_back(std::to_string(pane) +
                                                    (e.IsShown() ? "+" : "-"));
                                     // Skipping passes the event on to the content's own show
                                     // handling, which would otherwise be cut off by this
                                     // listener.
                                     e.Skip();
                                 });
    };
    listen(0);
    listen(4);
    frame->ShowRightPane(4);
    // Showing the pane already in front must send nothing, so the four calls around here give only
    // four events. The outgoing pane hears of its hiding before the incoming one is shown.
    frame->ShowRightPane(4);
    frame->ShowRightPane(0);
    EXPECT_EQ(seen, (std::vector<std::string>{"0-", "4+", "4-", "0+"}));
}

TEST_F(SwitchFixture, PendingAndSubmittedPanesHaveTheirOwnRefreshRules)
{
    OpenWithFakes();
    frame->m_dwLastPoll = g_now;
    // Stale by the one minute measure, and the load state is still 0. Even so, the pending pane
    // must not load while reload on uncover is off, unlike a list pane.
    frame->m_dwPaneRefreshed[0] = g_now - 60001;
    // The pending pane reloads (through the depot) only with reload on
    // uncover.
    frame->SwitchRightPane(2);
    Command(32934);
    EXPECT_TRUE(panes->calls.empty());
    settings->SetReloadOnUncover(1);
    // Going to another pane first makes the following command a real switch and not a repeat for
    // the pane already shown.
    frame->SwitchRightPane(2);
    Command(32934);
    EXPECT_EQ(panes->calls, std::vector<std::string>{"depot1"});

    // The submitted pane: never refreshed (entry 0) -> loads and the due
    // request is dropped; when fresh, the due request goes instead, once.
    settings->SetReloadOnUncover(0);
    panes->calls.clear();
    frame->m_dwPaneRefreshed[6] = 0;
    frame->m_bSubmittedRefreshDue = true;
    Command(32943);
    EXPECT_EQ(panes->calls, std::vector<std::string>{"list6"});
    // The full load covers the due request, so keeping the flag would fetch the same changelists
    // twice.
    EXPECT_FALSE(frame->m_bSubmittedRefreshDue);
    panes->calls.clear();
    panes->loaded[6] = 1;
    frame->m_dwPaneRefreshed[6] = g_now;
    frame->m_bSubmittedRefreshDue = true;
    frame->SwitchRightPane(0);
    Command(32943);
    // The list is loaded and was refreshed just now, so no "list6" appears and only the due
    // request is sent.
    EXPECT_EQ(panes->calls, std::vector<std::string>{"submittedrefresh"});
    Command(32943);
    // The flag was used up by the first command and the pane is already in front, so the repeat
    // adds no call.
    EXPECT_EQ(panes->calls.size(), 1u);

    // RefreshCurrentPane: only a list pane never loaded.
    panes->calls.clear();
    frame->SwitchRightPane(0);
    // Pane 0 also has load state 0, yet the answer is false: the pending pane is not loaded
    // through a list refresh of its own.
    EXPECT_FALSE(frame->RefreshCurrentPane());
    frame->SwitchRightPane(3);
    EXPECT_TRUE(frame->RefreshCurrentPane());
    panes->loaded[3] = 1;
    EXPECT_FALSE(frame->RefreshCurrentPane());
    EXPECT_EQ(panes->calls, std::vector<std::string>{"list3"});
}

TEST_F(SwitchFixture, DepotViewModesStoreTheModeAndPickTheRefresh)
{
    OpenWithFakes();
    settings->SetExpandFlag(1);
    app.m_ServerState.m_ServerLevel = 20;
    struct Row
    {
        uint32_t command;
        int stored;
        bool alt;
        std::vector<std::string> calls;
        bool expand;
    };
    // The order of the rows matters, since each starts from the mode the row before stored. Modes
    // 0 and 1 form one family, 2 and 3 the other. Staying inside a family gives "depot1", as in 3
    // to 2, while crossing over gives "depot0" and a pending expansion, as in 2 to 1.
    const Row rows[] = {
        {ID_VIEW_DEPOT_FILES_ALT,
         3,
         true,
         {"clearfilter", "caption3", "depot0"},
         true},                                                         // 0 -> 3: other family
        {ID_VIEW_DEPOT_FILES, 3, false, {"caption3", "depot1"}, false}, // same family
        {ID_VIEW_DEPOT_LOCAL, 2, false, {"caption2", "depot1"}, false},
        {ID_VIEW_DEPOT_ENTIRE, 1, false, {"caption1", "depot0"}, true},
        {ID_VIEW_DEPOT_CLIENT, 0, false, {"caption0", "depot1"}, false},
    };
    for (const Row& r : rows)
    {
        panes->calls.clear();
        frame->m_bExpandPending = false;
        // Cleared for each row, so the check below proves that this command set it and not an
        // earlier one.
        frame->m_bFullDepotRefresh = false;
        Command(r.command);
        EXPECT_EQ(settings->m_ShowEntireDepot.load(), r.stored) << r.command;
        // Two commands store mode 3, so the stored mode alone cannot tell them apart. This flag
        // does, and the menu mark relies on it.
        EXPECT_EQ(frame->m_bViewModeAlt, r.alt) << r.command;
        EXPECT_EQ(panes->calls, r.calls) << r.command;
        EXPECT_EQ(frame->m_bExpandPending, r.expand) << r.command;
        EXPECT_TRUE(frame->m_bFullDepotRefresh);
        // The menu's radio mark follows the stored mode (33075 by its flag).
        frame->GetMenuBar()->UpdateMenus();
        EXPECT_TRUE(frame->GetMenuBar()->IsChecked(ToWx(r.command))) << r.command;
    }
    // Below server level 4 the depot is never only brought up to date.
    app.m_ServerState.m_ServerLevel = 3;
    panes->calls.clear();
    Command(ID_VIEW_DEPOT_ENTIRE);
    // The mode goes from 0 to 1, inside one family, which at level 20 would give "depot1". The
    // level alone turns it into "depot0".
    EXPECT_EQ(panes->calls.back(), "depot0");

    // The toggles flip their settings and refresh the depot.
    panes->calls.clear();
    Command(ID_VIEW_SHOW_DELETED);
    Command(ID_VIEW_SORT_BY_EXTENSION);
    EXPECT_EQ(settings->m_ShowDeleted.load(), 1);
    EXPECT_EQ(settings->m_SortByExtension.load(), 1);
    // The server level is still 3 here and the toggles give "depot1" all the same, so the level
    // rule belongs to the mode commands. The caption is set again before each refresh.
    EXPECT_EQ(panes->calls, (std::vector<std::string>{"caption1", "depot1", "caption1", "depot1"}));

    // Submitted changelists of the selected client, else the current one.
    settings->SetClient(L"ws", false, false, false);
    panes->calls.clear();
    panes->selectedClient = L"build-box";
    Command(ID_VIEW_SUBMITTED_OF_CLIENT);
    // The filter must come first, so that the submitted list is not fetched with the old one.
    EXPECT_EQ(panes->calls.front(), "client:build-box");
    EXPECT_EQ(frame->m_nRightPane, 6);
    panes->selectedClient.clear();
    wxUpdateUIEvent update(ToWx(ID_VIEW_SUBMITTED_OF_CLIENT));
    frame->ProcessWindowEvent(update);
    // With no client selected the menu text names the current client, here "ws", the same fallback
    // the command itself uses.
    EXPECT_EQ(update.GetText(), guiplatform::LoadStringResource(IDS_SUBMITTED_OF_CLIENT) + "ws");
}

TEST_F(SwitchFixture, ADragRestingOnAPaneButtonSwitches)
{
    OpenWithFakes();
    wxDropTarget* target = frame->GetMainToolBar()->GetDropTarget();
    ASSERT_NE(target, nullptr);
    const wxPoint jobs = ButtonCentre(32940), pending = ButtonCentre(32934);
    EXPECT_EQ(frame->PaneIndexAtPoint(jobs.x, jobs.y), 5);
    EXPECT_EQ(frame->PaneIndexAtPoint(ButtonCentre(32943).x, 8), 6);
    const wxPoint server = ButtonCentre(32771);
    // A toolbar button that belongs to no pane gives -1, the value that makes the drop target
    // refuse the drag.
    EXPECT_EQ(frame->PaneIndexAtPoint(server.x, server.y), -1);

    EXPECT_EQ(target->OnEnter(jobs.x, jobs.y, wxDragMove), wxDragCopy);
    EXPECT_EQ(target->OnDragOver(jobs.x, jobs.y, wxDragMove), wxDragCopy);
    g_now += 700;
    target->OnDragOver(jobs.x, jobs.y, wxDragMove);
    // 700 ms of rest is still too short. The next 100 ms bring it to 800, and the pane switches on
    // the following drag event, not on the passing of time alone.
    EXPECT_EQ(frame->m_nRightPane, 0);
    g_now += 100;
    target->OnDragOver(jobs.x, jobs.y, wxDragMove);
    EXPECT_EQ(frame->m_nRightPane, 5);
    // The hover flag holds only during the switch itself. Left set, it would suppress reloads on
    // later switches made by command.
    EXPECT_FALSE(frame->m_bHoverSwitch);
    // Resting on the pane shown keeps restarting the hover time.
    g_now += 800;
    target->OnDragOver(jobs.x, jobs.y, wxDragMove);
    // Without the restart, the time spent over the shown pane's button could count towards a later
    // switch.
    EXPECT_EQ(frame->m_dwHoverStart, g_now.load());
    EXPECT_EQ(frame->m_nRightPane, 5);
    // Off the pane buttons nothing is taken.
    EXPECT_EQ(target->OnDragOver(server.x, server.y, wxDragMove), wxDragNone);
    // While a command runs the drag is refused, until it has ended.
    Busy(true);
    EXPECT_EQ(target->OnDragOver(pending.x, pending.y, wxDragMove), wxDragNone);
    g_now += 2000;
    // Two seconds pass over the button while a command runs, far more than the hover needs, and
    // still the pane must stay.
    EXPECT_EQ(target->OnDragOver(pending.x, pending.y, wxDragMove), wxDragNone);
    EXPECT_EQ(frame->m_nRightPane, 5);
    Busy(false);
    EXPECT_EQ(target->OnDragOver(pending.x, pending.y, wxDragMove), wxDragCopy);
    // The drag is accepted again first, and then 751 ms are enough for the switch.
    g_now += 751;
    target->OnDragOver(pending.x, pending.y, wxDragMove);
    EXPECT_EQ(frame->m_nRightPane, 0);
    // Dropping on the toolbar only explains.
    int boxes = 0;
    guiplatform::SetMessageBoxHook(
        [&](const wxString&, const wxString&, unsigned)
        {
            ++boxes;
            return guiplatform::IDOK;
        });
    EXPECT_FALSE(target->OnDrop(pending.x, pending.y));
    EXPECT_EQ(boxes, 1);
    target->OnLeave();
    // A hover start of 0 means that no hover is being timed, so the next drag begins afresh.
    EXPECT_EQ(frame->m_dwHoverStart, 0u);
}

TEST_F(SwitchFixture, TimerPollsOnlyWhenDueAndFree)
{
    OpenWithFakes();
    settings->SetAutoPollServer(1);
    // Ten minutes, or 600000 ms. The first two rows sit on the edge: 600000 polls and 599999 does
    // not.
    settings->SetAutoPollTime(10);
    app.m_ServerState.m_ServerLevel = 20;
    // A shown pane that was never loaded is loaded in place of a poll, so all are marked loaded to
    // keep that case out of the table.
    panes->loaded.fill(1);
    struct Row
    {
        const char* what;
        uint32_t sinceLastPoll; // ms
        bool activity;
        int iconic, modal, appModal;
        bool busy, password, polls;
    };
    const Row rows[] = {
        {"due, active", 600000, true, 0, 0, 0, false, false, true},
        {"not due", 599999, true, 0, 0, 0, false, false, false},
        {"idle without AutoPollIconic", 700000, false, 0, 0, 0, false, false, false},
        {"idle with AutoPollIconic", 700000, false, 1, 0, 0, false, false, true},
        {"frame modal count", 700000, true, 0, 1, 0, false, false, false},
        {"application modal", 700000, true, 0, 0, 1, false, false, false},
        {"command runs", 700000, true, 0, 0, 0, true, false, false},
        {"password due", 700000, true, 0, 0, 0, false, true, false},
        {"wrapped counter", uint32_t(-5000), true, 0, 0, 0, false, false, true},
    };
    for (const Row& r : rows)
    {
        panes->calls.clear();
        // Unsigned arithmetic wraps here. For the last row, 1000000 - (2^32 - 5000) gives 1005000,
        // a last poll ahead of the clock. The elapsed time again comes out as 2^32 - 5000 ms, far
        // past the limit, so the poll is due.
        frame->m_dwLastPoll = g_now - r.sinceLastPoll;
        frame->m_bUserActivity = r.activity;
        frame->m_bFullDepotRefresh = false;
        settings->SetAutoPollIconic(r.iconic);
        frame->m_nModalCount = r.modal;
        appModalCount = r.appModal;
        Busy(r.busy);
        app.m_ServerState.m_NeedPassword = r.password;
        frame->RunTimerTick();
        EXPECT_EQ(panes->calls,
                  r.polls ? std::vector<std::string>{"depot1k"} : std::vector<std::string>{})
            << r.what;
        if (r.polls)
        {
            EXPECT_EQ(frame->m_dwLastPoll, g_now.load()) << r.what;
            // Each poll uses up the activity, so an idle program is not polled again unless
            // `AutoPollIconic` is set.
            EXPECT_FALSE(frame->m_bUserActivity) << r.what;
        }
        // An application modal window restarts the poll clock without polling, while the other
        // blocking rows are checked only for sending nothing.
        if (r.appModal)
        {
            EXPECT_EQ(frame->m_dwLastPoll, g_now.load()) << r.what;
        }
        Busy(false);
        app.m_ServerState.m_NeedPassword = false;
        frame->m_nModalCount = 0;
        appModalCount = 0;
    }
    // Every poll in the table took a key that the fake panes gave straight back, and none of those
    // releases was counted as stale.
    EXPECT_EQ(app.m_ServerState.StaleReleases(), 0);

    // After a modal dialog the next poll is 20 s away.
    frame->m_dwLastPoll = g_now - 700000;
    frame->m_bUserActivity = true;
    frame->m_nModalCount = 1;
    // The poll was long overdue at 700000 ms. Leaving the last modal dialog sets the clock so that
    // 20 s remain: nothing happens after 19000 ms, and the poll comes at 20000.
    frame->DecModalCount();
    panes->calls.clear();
    g_now += 19000;
    frame->RunTimerTick();
    EXPECT_TRUE(panes->calls.empty());
    g_now += 1000;
    frame->RunTimerTick();
    EXPECT_EQ(panes->calls.size(), 1u);

    // A pane never loaded is loaded instead of a poll; the jobs list is
    // cleared by a poll with "AutoPollJobs", or deferred while shown.
    panes->calls.clear();
    panes->loaded[2] = 0;
    frame->SwitchRightPane(2);
    frame->m_dwLastPoll = g_now - 700000;
    frame->RunTimerTick();
    EXPECT_EQ(panes->calls, std::vector<std::string>{"list2"});
    // Loading the pane restarts the poll clock too, so a poll does not follow on the next tick.
    EXPECT_EQ(frame->m_dwLastPoll, g_now.load());
    panes->loaded[2] = 1;
    settings->SetAutoPollJobs(1);
    panes->calls.clear();
    frame->m_dwLastPoll = g_now - 700000;
    frame->m_bUserActivity = true;
    frame->RunTimerTick();
    // The jobs list is emptied before the poll starts. Pane 2 is in front, so the user sees
    // nothing vanish.
    EXPECT_EQ(panes->calls, (std::vector<std::string>{"clear5", "depot1k"}));
    frame->SwitchRightPane(5);
    // The poll before reset this entry to 0 through `ClearList`. Without setting it back, the tick
    // would load the jobs list instead of polling.
    panes->loaded[5] = 1;
    panes->calls.clear();
    frame->m_dwLastPoll = g_now - 700000;
    frame->m_bUserActivity = true;
    frame->RunTimerTick();
    // Clearing would empty the list under the user's eyes, so the poll goes out without "clear5"
    // and only this flag remembers the work.
    EXPECT_TRUE(frame->m_bJobsRefreshDeferred);
    EXPECT_EQ(panes->calls, std::vector<std::string>{"depot1k"});
}

TEST_F(SwitchFixture, CancelCommandsOnlyWhileACommandRuns)
{
    OpenWithFakes();
    int cancels = 0;
    frame->m_CancelRunning = [&] { ++cancels; };
    Command(ID_CANCEL_COMMAND_MENU);
    EXPECT_EQ(cancels, 0);
    Busy(true);
    int answer = guiplatform::IDNO;
    // The hook reads `answer` by reference, so changing the variable later changes the reply
    // without a new hook.
    guiplatform::SetMessageBoxHook([&](const wxString&, const wxString&, unsigned)
                                   { return answer; });
    Command(ID_CANCEL_COMMAND);
    EXPECT_EQ(cancels, 0);
    answer = guiplatform::IDYES;
    Command(ID_CANCEL_COMMAND);
    EXPECT_EQ(cancels, 1);
    Command(ID_CANCEL_COMMAND_MENU);
    // Both command ids reach the same cancel function, and each accepted one calls it once.
    EXPECT_EQ(cancels, 2);
}

TEST_F(SwitchFixture, CloseStoresStateDeletesOwnCopiesAndEnds)
{
    const std::string temp = home + "/temp";
    std::filesystem::create_directories(temp);
    // Three cases for the cleanup: a revision copy this instance recorded, one it did not record,
    // and a recorded file whose name lacks the revision part. Only the first may be deleted.
    for (const char* name : {"/a.c-Rev-3.c", "/other.c-Rev-7.c", "/notes.txt"})
        std::ofstream(temp + name) << "x";
    OpenWithFakes();
    settings->SetTempFiles(std::wstring(temp.begin(), temp.end()));
    const std::string ours = temp + "/a.c-Rev-3.c", notRev = temp + "/notes.txt";
    app.m_TempCopies.Add(std::wstring(ours.begin(), ours.end()));
    app.m_TempCopies.Add(std::wstring(notRev.begin(), notRev.end()));
    auto* modeless = new wxDialog(frame, wxID_ANY, "kept");
    modeless->Show();
    frame->AddModelessWindow(modeless);
    // The depot selection is kept with the connection for the next start.
    settings->SetExpandFlag(1);
    settings->AddRecentPcu(L"1666 ws alice");
    panes->selectedDepot = L"//depot/src";
    frame->Close();
    // The selected depot path is appended to the newest recent connection after an "@".
    EXPECT_EQ(settings->GetRecentPcu(0), L"1666 ws alice@//depot/src");
    EXPECT_TRUE(app.m_ServerState.IsQuitting());
    EXPECT_FALSE(frame->IsTimerRunning());
    EXPECT_TRUE(frame->GetModelessWindows().empty());
    // The frame's deletion is deferred, so it and the fakes it owns can still be read here, before
    // any events are pumped.
    EXPECT_EQ(panes->calls, std::vector<std::string>{"saveexpanded"});
    // The frame deletes itself after closing. Dropping the pointer keeps the fixture from touching
    // it later.
    frame = nullptr;
    EXPECT_TRUE(WaitGone());
    // Only this instance's revision copy went.
    EXPECT_FALSE(std::filesystem::exists(ours));
    EXPECT_TRUE(std::filesystem::exists(temp + "/other.c-Rev-7.c"));
    EXPECT_TRUE(std::filesystem::exists(notRev));
}

TEST_F(SwitchFixture, CloseWhileACommandRunsAsksAndWaits)
{
    OpenWithFakes();
    Busy(true);
    std::vector<unsigned> asked;
    int answer = 3; // keep the program open
    SetMsgBoxHook(
        [&](CMsgBox& box)
        {
            asked.push_back(box.GetDefaultButton());
            return answer;
        });
    frame->Close();
    // The question came once, and its answer left the window open with no close in progress, so
    // the next `Close` must ask again.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(frame->m_bClosing);
    // Wait, then close: the window stays while the command runs.
    answer = IDC_MSGBOX_THIRD;
    frame->Close();
    // The close is now decided but held back, so `m_bClosing` is set while the window is still
    // visible.
    EXPECT_TRUE(frame->m_bClosing);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(asked.size(), 2u);
    // A fixed time on purpose: over a second of the waiting close's ticks
    // pass, and the window must stay through them.
    PumpUntil([] { return false; }, 1300);
    EXPECT_NE(g_pMainFrame.load(), nullptr);
    // The end of the command is all the waiting close needs. No second `Close` is sent.
    Busy(false);
    frame = nullptr;
    EXPECT_TRUE(WaitGone());

    // Close now: the command is abandoned after at most 10 s.
    Open();
    Busy(true);
    answer = IDC_MSGBOX_FIRST;
    frame->Close();
    // Unlike the waiting close, this one hides the window at once, while the object lives on until
    // the command ends or the time is up.
    EXPECT_FALSE(frame->IsShown());
    EXPECT_TRUE(app.m_ServerState.IsQuitting());
    // A fixed time on purpose: ticks pass before the bound, and the
    // window must stay through them.
    PumpUntil([] { return false; }, 300);
    EXPECT_NE(g_pMainFrame.load(), nullptr);
    // The fake clock stood still during the pumping above, so the whole waiting time is still left
    // and this single step reaches its end.
    g_now += CMainFrame::kCloseWaitMs;
    frame = nullptr;
    EXPECT_TRUE(WaitGone());
}

TEST_F(SwitchFixture, CloseInExitOnErrorModeWarnsAndKeepsTheLayout)
{
    OpenWithFakes();
    exitOnError = true;
    Busy(true);
    std::vector<unsigned> types;
    guiplatform::SetMessageBoxHook(
        [&](const wxString&, const wxString&, unsigned type)
        {
            types.push_back(type);
            return guiplatform::IDOK;
        });
    std::vector<std::string>* calls = &panes->calls;
    std::wstring before, after;
    settings->Profile().GetProfileString("Layout", "WindowPosition", before);
    // The size is changed so that a placement stored by mistake would differ from `before` and be
    // noticed.
    const wxSize size = frame->GetSize() + wxSize(40, 30);
    frame->SetSize(size);
    EXPECT_TRUE(PumpUntil([&] { return frame->GetSize() == size; }, 10000)) << "the window resized";
    EXPECT_TRUE(PumpPending()) << "the resize handled";
    frame->Close();
    // Ends the test if no box came up, since `types[0]` is read next. In this mode a single
    // warning takes the place of the usual question.
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0] & guiplatform::MB_ICONMASK, guiplatform::MB_ICONWARNING);
    EXPECT_TRUE(frame->m_bClosing);
    Busy(false);
    PumpUntil([this] { return !frame->IsShown(); }, 3000);
    EXPECT_TRUE(calls->empty());
    frame = nullptr;
    EXPECT_TRUE(WaitGone());
    // Neither the expanded changelists nor the placement were stored.
    settings->Profile().GetProfileString("Layout", "WindowPosition", after);
    EXPECT_EQ(after, before);
}

TEST_F(SwitchFixture, ScreenshotAfterSwitchingToEachPane)
{
    OpenWithFakes();
    Resize(900, 600);
    // The order follows the pane index, since `names[i]` labels the picture of pane `i`.
    const char* names[] = {"pending", "labels", "branches", "users",
                           "clients", "jobs",   "submitted"};
    for (int i = 0; i < CMainFrame::kRightPanes; ++i)
    {
        Command(CMainFrame::CommandOfPane(i));
        // The wait keeps the screenshot from being taken before the pane is really visible.
        EXPECT_TRUE(PumpUntil([&] { return frame->GetRightPane(i)->IsShownOnScreen(); }, 10000))
            << "pane " << i << " shown";
        SaveScreenshot(std::string("quorl-pane-") + names[i] + ".png", frame);
    }
}

TEST_F(SwitchFixture, KeptWindowsCloseOnTheCommandUnlessACommandRuns)
{
    OpenWithFakes();
    wxUpdateUIEvent none(ToWx(ID_CLOSE_MODELESS_WINDOWS));
    frame->ProcessWindowEvent(none);
    // With no kept window the command is disabled. A fresh update event is used later because this
    // one already carries its answer.
    EXPECT_FALSE(none.GetEnabled());
    auto* older = new wxDialog(frame, wxID_ANY, "older");
    auto* newer = new wxDialog(frame, wxID_ANY, "newer");
    int closed = 0;
    // Each dialog counts its close and then destroys itself, as a modeless window must: the
    // default handling of a close would only hide a `wxDialog`.
    for (wxDialog* d : {older, newer})
    {
        d->Bind(wxEVT_CLOSE_WINDOW,
                [&closed, d](wxCloseEvent&)
                {
                    ++closed;
                    d->Destroy();
                });
        d->Show();
        frame->AddModelessWindow(d);
    }
    // Windows added later come first in the list.
    EXPECT_EQ(frame->GetModelessWindows().front(), newer);
    Busy(true);
    Command(ID_CLOSE_MODELESS_WINDOWS);
    // While a command runs the request is ignored entirely, and both windows stay in the list for
    // the later attempt.
    EXPECT_EQ(closed, 0);
    Busy(false);
    wxUpdateUIEvent some(ToWx(ID_CLOSE_MODELESS_WINDOWS));
    frame->ProcessWindowEvent(some);
    EXPECT_TRUE(some.GetEnabled());
    Command(ID_CLOSE_MODELESS_WINDOWS);
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(frame->GetModelessWindows().empty());
    EXPECT_TRUE(PumpPending()) << "the closes handled";
    // Dialogs destroyed above are deleted in idle time. Running it here frees them while `closed`,
    // which their handlers refer to, still exists.
    wxTheApp->ProcessIdle();
}
