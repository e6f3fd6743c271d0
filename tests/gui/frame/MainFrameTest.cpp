/*
 * Checks the main window's layout, tool bar, stored settings, pop-up bookkeeping and poll delay on
 * a real frame, with no server started by these tests. The fixture's Open creates the window and
 * sets frame; a position string such as 50,40,900,700 gives its left, top, width and height. The
 * tests then drive splitters, menus and counters directly and compare the frame's members with the
 * expected numbers. Settings are written as the frame closes, so the storing test waits for the
 * window to be gone before it reads them.
 */
#include "CMainFrame.h"
#include "CPanePlaceholder.h"
#include "CQuorlToolBarImageList.h"
#include "CQxMenu.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "GuiTestSupport.h"
#include "MsecTimer.h"
#include "QxWindowFunctions.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>

using namespace guiplatform;
using CommandIds::ToWx;

TEST_F(FrameFixture, BuildsSplittersPanesToolBarAndStatusBar)
{
    Open();
    EXPECT_EQ(g_pMainFrame.load(), frame);
    CVudizavoSplitter& outer = frame->GetOuterSplitter();
    CFlatSplitter& inner = frame->GetPaneSplitter();
    EXPECT_EQ(outer.GetSplitMode(), wxSPLIT_HORIZONTAL);
    EXPECT_EQ(outer.GetWindow1(), &inner);
    EXPECT_EQ(outer.GetWindow2(), frame->GetStatusView());
    EXPECT_EQ(inner.GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(inner.GetWindow1(), frame->GetDepotView());
    EXPECT_EQ(inner.GetWindow2(), frame->GetRightPane(0));

    // Seven right-hand panes in one cell: the shown one carries the cell's
    // id, the hidden ones the cell's id + 16 i + 1.
    const uint32_t ids[] = {CMainFrame::kRightCell, 59666, 59682, 59698, 59714, 59730, 59746};
    // With a cell id of 59649, pane 1 has 59649 + 16 + 1 = 59666 and pane 6 has 59649 + 96 + 1 =
    // 59746.
    for (int i = 0; i < CMainFrame::kRightPanes; ++i)
    {
        auto* pane = static_cast<CPanePlaceholder*>(frame->GetRightPane(i));
        EXPECT_EQ(pane->GetParent(), &inner);
        EXPECT_EQ(pane->GetLogicalId(), ids[i]) << i;
        EXPECT_EQ(pane->IsShown(), i == 0) << i;
    }
    // The ids move with the display: pane 6 takes over the cell's id, and pane 0 falls back to its
    // hidden one, 16 * 0 + 1 above it.
    frame->ShowRightPane(6);
    EXPECT_EQ(inner.GetWindow2(), frame->GetRightPane(6));
    EXPECT_EQ(static_cast<CPanePlaceholder*>(frame->GetRightPane(6))->GetLogicalId(),
              CMainFrame::kRightCell);
    EXPECT_EQ(static_cast<CPanePlaceholder*>(frame->GetRightPane(0))->GetLogicalId(),
              CMainFrame::kRightCell + 1);
    EXPECT_FALSE(frame->GetRightPane(0)->IsShown());
    EXPECT_TRUE(frame->GetMainToolBar()->GetToolToggled(ToWx(32943)));
    EXPECT_FALSE(frame->GetMainToolBar()->GetToolToggled(ToWx(32934)));
    wxCommandEvent pending(wxEVT_MENU, ToWx(32934));
    frame->ProcessWindowEvent(pending);
    EXPECT_EQ(frame->m_nRightPane, 0);
    EXPECT_TRUE(frame->GetMainToolBar()->GetToolToggled(ToWx(32934)));

    wxAuiToolBar* bar = frame->GetMainToolBar();
    ASSERT_EQ(bar->GetToolCount(), 31);
    for (size_t i = 0; i < CMainFrame::kToolButtons.size(); ++i)
    {
        const auto& b = CMainFrame::kToolButtons[i];
        wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
        ASSERT_NE(item, nullptr);
        if (b.style == CMainFrame::kSeparator)
        {
            EXPECT_EQ(item->GetKind(), wxITEM_SEPARATOR) << i;
            continue;
        }
        EXPECT_EQ(item->GetId(), ToWx(b.id)) << i;
        EXPECT_EQ(item->GetKind(), b.style == CMainFrame::kCheck ? wxITEM_CHECK : wxITEM_NORMAL)
            << i;
        EXPECT_EQ(item->HasDropDown(), b.style == CMainFrame::kDropDown) << i;
        EXPECT_TRUE(item->GetBitmapBundle().IsOk()) << i;
        // Every button tells what it does when the pointer rests on it.
        EXPECT_FALSE(item->GetShortHelp().empty()) << b.id;
    }
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 2);
    EXPECT_TRUE(frame->IsTimerRunning());
    EXPECT_EQ(frame->m_nTimerId, 99);
    EXPECT_EQ(frame->GetFileNameFormat().GetId(), "FileName");
    EXPECT_EQ(frame->GetFileNameWFormat().GetId(), "FileNameW");
    // Menu images: one per button that is not a separator, and the end mark.
    EXPECT_EQ(frame->m_nMenuBitmaps, 24 + 1);
    EXPECT_EQ(frame->m_MenuBitmapIds[7], -15);
    EXPECT_EQ(frame->m_MenuBitmapIds[8], -14);
    EXPECT_EQ(frame->m_MenuBitmapIds[21], 32978);
    EXPECT_EQ(frame->m_MenuBitmapIds[24], 0);
}

TEST_F(FrameFixture, FirstStartOpensOnTheMiddleOfTheScreenWithDefaultSplits)
{
    Open();
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxRect r = frame->GetRect();
    EXPECT_EQ(r.x, screen.width / 10);
    EXPECT_EQ(r.y, screen.height / 10);
    // The width is the difference of two separately truncated divisions: on a screen 1366 wide it
    // is 1229 - 136 = 1093, where 1366 * 8 / 10 would give 1092.
    EXPECT_EQ(r.width, screen.width * 9 / 10 - screen.width / 10);
    EXPECT_EQ(frame->GetOuterSplitter().BottomHeight(), 100);
    CFlatSplitter& inner = frame->GetPaneSplitter();
    // The sash takes 4 pixels, so the two panes share the client width less 4; the tolerance of 1
    // covers the rounding of an odd width.
    EXPECT_NEAR(inner.GetSashPosition(), (inner.GetClientSize().x - 4) / 2, 1);

    // The screenshot for review: toolbar, both splitters, status bar.
    frame->SetStatusBarText("Ready");
    EXPECT_TRUE(frame->IsShownOnScreen());
    EXPECT_TRUE(frame->GetStatusBar()->IsShownOnScreen());
    SaveScreenshot("quorl-mainframe.png", frame);
}

TEST_F(FrameFixture, StatusPaneKeepsItsHeightWhenTheWindowIsResized)
{
    Open(L"50,40,900,700");
    CVudizavoSplitter& outer = frame->GetOuterSplitter();
    EXPECT_EQ(frame->GetRect(), wxRect(50, 40, 900, 700));
    // The user drags the bar: the bottom row is 150 high.
    outer.SetSashPosition(outer.GetClientSize().y - outer.GetSashSize() - 150);
    // The sash position counts from the top: with a client height of 600 and a sash of 4 it is
    // 446, which leaves 150 below the bar.
    outer.RecalcLayout();
    EXPECT_EQ(outer.BottomHeight(), 150);

    Resize(1000, 900); // growing enlarges only the top row
    EXPECT_EQ(outer.BottomHeight(), 150);
    Resize(700, 500);
    EXPECT_EQ(outer.BottomHeight(), 150);
    Resize(700, 150); // below the bottom row: the top row goes to 0
    EXPECT_EQ(outer.TopHeight(), 0);
    EXPECT_EQ(outer.m_nBottomHeight, 150);
    Resize(700, 500); // and the status pane comes back at its height
    EXPECT_EQ(outer.BottomHeight(), 150);
}

TEST_F(FrameFixture, LayoutIsStoredAndRestored)
{
    Open(L"60,70,800,600");
    CVudizavoSplitter& outer = frame->GetOuterSplitter();
    outer.SetSashPosition(outer.GetClientSize().y - outer.GetSashSize() - 180);
    outer.RecalcLayout();
    frame->GetPaneSplitter().SetSashPosition(240);
    // Closing stores the layout and leads to the frame's deletion, so the pointer is dropped at
    // once and TearDown does not touch it again.
    frame->Close(true);
    frame = nullptr;
    ASSERT_TRUE(WaitGone());

    // The stored rectangle holds edges, not a size: 60 + 800 = 860 and 70 + 600 = 670.
    EXPECT_EQ(settings->GetWindowPosition(), (CQxSettings::Rect{60, 70, 860, 670}));
    EXPECT_EQ(settings->m_HorizontalSplitter.load(), 180);
    EXPECT_EQ(settings->m_VerticalSplitter.load(), 240);
    EXPECT_EQ(settings->m_ShowToolBar.load(), 1);

    // A new run reads them back.
    settings = std::make_unique<CQxSettings>();
    settings->Profile().SetRegistryKey("Tessaryn");
    Open();
    EXPECT_EQ(frame->GetRect(), wxRect(60, 70, 800, 600));
    EXPECT_EQ(frame->GetOuterSplitter().BottomHeight(), 180);
    EXPECT_EQ(frame->GetPaneSplitter().GetSashPosition(), 240);
}

namespace
{
// Shows nothing: notes where the menu would open and what the frame's
// counters were meanwhile.
struct RecordingMenu : CQxMenu
{
    // Takes the place of the modal loop: it runs at the moment the menu would be open, so the
    // counters noted here are those in force during a pop-up.
    bool ShowPopup(wxWindow*, const wxPoint& at) override
    {
        point = at;
        modalCount = g_pMainFrame.load()->m_nModalCount;
        menuOpen = g_pMainFrame.load()->m_bContextMenuOpen;
        return true;
    }
    wxPoint point;
    int modalCount = -1;
    bool menuOpen = false;
};
} // namespace

TEST_F(FrameFixture, ContextMenuOpensUpLeftAndCountsAsModal)
{
    Open();
    // Starting from 1 shows that the pop-up adds to the count and takes its own share back, rather
    // than resetting it to 0.
    frame->m_nModalCount = 1;
    RecordingMenu menu;
    menu.Append(ToWx(32771), "item");
    EXPECT_TRUE(menu.TrackPopupMenu(CQxMenu::kRightButton, 100, 200, frame));
    // Both coordinates move by 6: 100 - 6 = 94 and 200 - 6 = 194.
    EXPECT_EQ(menu.point, wxPoint(94, 194));
    EXPECT_EQ(menu.modalCount, 2);
    EXPECT_TRUE(menu.menuOpen);
    EXPECT_EQ(frame->m_nModalCount, 1);
    EXPECT_FALSE(frame->m_bContextMenuOpen);

    // A real pop-up, closed with Escape, leaves the counters balanced.
    CQxMenu real;
    real.Append(ToWx(32771), "item");
    int seen = -1;
    wxTimer close;
    // TrackPopupMenu does not return while the menu is open, so the timer is started before it.
    // The handler runs inside the menu's loop, reads the count there and then closes the menu.
    close.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   seen = frame->m_nModalCount;
                   wxUIActionSimulator().Char(WXK_ESCAPE);
               });
    close.StartOnce(300);
    const wxPoint at = frame->ClientToScreen(wxPoint(100, 100));
    EXPECT_TRUE(real.TrackPopupMenu(CQxMenu::kRightButton, at.x, at.y, frame));
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(frame->m_nModalCount, 1);
    EXPECT_FALSE(frame->m_bContextMenuOpen);
}

TEST_F(FrameFixture, DecModalCountDelaysThePoll)
{
    Open();
    settings->SetAutoPollServer(1);
    settings->SetAutoPollTime(10);
    // Ticks are unsigned milliseconds. With a poll time of 10 minutes, 600000 ms, a last poll
    // 700000 ms ago is 100 s overdue.
    const uint32_t now = MsecTimer::Ticks();
    // The next poll is at least 20 s away once the count reaches 0.
    frame->m_dwLastPoll = now - 700000;
    frame->m_nModalCount = 2;
    frame->DecModalCount();
    EXPECT_EQ(frame->m_nModalCount, 1);
    EXPECT_EQ(frame->m_dwLastPoll, now - 700000);
    frame->DecModalCount();
    EXPECT_EQ(frame->m_nModalCount, 0);
    // A poll falls due 600000 ms after the last one, so one due in 20 s means a last poll at now -
    // 580000.
    const uint32_t due = now + 20000 - 600000;
    // The unsigned difference read as a signed number stays right when the tick count wraps. The
    // limit of 5000 below allows for the time between reading now and the call.
    EXPECT_GE(int32_t(frame->m_dwLastPoll - due), 0);
    EXPECT_LT(int32_t(frame->m_dwLastPoll - due), 5000);
    // A later poll time stays; a negative count becomes 0.
    frame->m_dwLastPoll = now;
    frame->m_nModalCount = -3;
    frame->DecModalCount();
    EXPECT_EQ(frame->m_nModalCount, 0);
    EXPECT_EQ(frame->m_dwLastPoll, now);
    // Without the automatic poll nothing moves.
    settings->SetAutoPollServer(0);
    frame->m_dwLastPoll = now - 700000;
    frame->DelayAutoRefresh();
    EXPECT_EQ(frame->m_dwLastPoll, now - 700000);
}
