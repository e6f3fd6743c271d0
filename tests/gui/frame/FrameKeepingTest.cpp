// The main window's book-keeping: a pane's age across the tick counter's
// wrap, the kept modeless windows told before they go at the close, and
// the View menu's labels as the loaded menu bar shows them.
#include "CMainFrame.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "MsecTimer.h"
#include "QxResourceIds.h"

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

using guiplatform::CommandIds::ToWx;

namespace
{
std::atomic<uint32_t> g_now{0};
uint32_t FakeTicks()
{
    return g_now.load();
}

struct KeepingFixture : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        previousTicks = MsecTimer::SetTickSource(&FakeTicks);
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        MsecTimer::SetTickSource(previousTicks);
    }
    MsecTimer::TickSource previousTicks = nullptr;
};
} // namespace

TEST_F(KeepingFixture, APanesAgeHoldsAcrossTheTickCountersWrap)
{
    Open();
    settings->SetReloadUncoverTime(1); // a minute
    constexpr uint32_t kTop = 0xFFFFFFFFu;
    struct Row
    {
        uint32_t refreshed, now;
        bool stale;
    };
    const Row rows[] = {
        {1000000, 1000000 + 59000, false}, {1000000, 1000000 + 60001, true},
        {kTop - 1000, kTop - 500, false}, // near the wrap, not yet over it
        {kTop - 1000, 500, false},        // over the wrap, 1.5 s later
        {kTop - 1000, 70000, true},       // over the wrap, 71 s later
        {kTop - 100000, kTop - 10, true},
    };
    for (const Row& r : rows)
    {
        frame->m_dwPaneRefreshed[1] = r.refreshed;
        g_now = r.now;
        EXPECT_EQ(frame->IsPaneStale(1), r.stale) << r.refreshed << " -> " << r.now;
    }
}

TEST_F(KeepingFixture, TheCloseTellsEachKeptWindowBeforeItGoes)
{
    Open();
    // Each window reports to its owner when told; the second also ends
    // itself while told.
    std::vector<std::string> owner;
    wxWeakRef<wxDialog> first = new wxDialog(frame, wxID_ANY, "first");
    wxWeakRef<wxDialog> second = new wxDialog(frame, wxID_ANY, "second");
    for (wxDialog* d : {first.get(), second.get()})
    {
        d->Bind(
            wxEVT_MENU,
            [&owner, d, second](wxCommandEvent&)
            {
                owner.push_back(d->GetTitle().ToStdString());
                if (d == second) d->Destroy();
            },
            ToWx(WM_CLOSE_MODELESS));
        d->Show();
        frame->AddModelessWindow(d);
    }
    frame->BroadcastToModeless(WM_CLOSE_MODELESS);
    EXPECT_EQ(owner, (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(frame->GetModelessWindows().empty());
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            wxTheApp->ProcessIdle();
            return !first && !second;
        }));
}

TEST_F(KeepingFixture, TheViewMenuNamesTheNotInDepotModeAsThePaneDoes)
{
    Open();
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    wxMenuItem* item = bar->FindItem(ToWx(ID_VIEW_DEPOT_FILES_ALT));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabel().ToStdString(), "Depot: Workspace Files &Not in the Depot");

    // The screenshot for review: a copy of the item's menu popped up where
    // the menu bar would open it, taken once it has opened and drawn.
    wxMenu shown;
    for (wxMenuItem* i : item->GetMenu()->GetMenuItems())
        if (i->IsSeparator())
            shown.AppendSeparator();
        else
            shown.Append(wxID_ANY, i->GetItemLabel());
    bool opened = false;
    int ticksOpen = 0;
    frame->Bind(wxEVT_MENU_OPEN,
                [&](wxMenuEvent& e)
                {
                    opened = true;
                    e.Skip();
                });
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   if (!opened || ++ticksOpen != 3) return;
                   SaveScreenshot("quorl-view-menu.png");
                   wxUIActionSimulator().Char(WXK_ESCAPE);
               });
    timer.Start(100);
    frame->PopupMenu(&shown, wxPoint(200, 0));
    timer.Stop();
    EXPECT_GE(ticksOpen, 3);
}
