// The depot pane's view: its toolbar, the view-mode drop-down driven by
// real clicks and keys, the button's rule while a refresh runs and the
// menu pictures of its buttons.
#include "DepotPaneFixture.h"

#include "CCaptionTextControl.h"
#include "CommandIds.h"
#include "QxResourceIds.h"

#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>

namespace
{
using guiplatform::CommandIds::ToWx;

// Tests drive the view through the frame and read the result back, so each step that sends input
// or changes a state needs a pump or an update pass before it is checked.
struct DepotViewFixture : DepotPaneFixture
{
    void TearDown() override
    {
        // The hook belongs to the class, not to one view, and the tests' lambdas capture locals of
        // their bodies by reference. Left set, it would point at dead variables once the test body
        // has returned.
        CDepotView::SetViewModeMenuHook(nullptr);
        DepotPaneFixture::TearDown();
    }
    // The cast is unchecked, so it relies on the frame's depot view being a CDepotView.
    CDepotView& View() { return *static_cast<CDepotView*>(frame->GetDepotView()); }
    wxToolBar& Bar() { return *View().GetToolBar(); }
    // A real click at the button's point (fraction of its width).
    void ClickTool(uint32_t command, double across = 0.25)
    {
        const wxRect r = View().GetToolRect(command);
        // The rectangle is in the toolbar's coordinates, the simulator's pointer in screen
        // coordinates. On a tool 40 wide, 0.25 lands 10 pixels in, on the button itself, and 0.85
        // lands 34 in, on a drop-down's arrow.
        sim.MouseMove(
            Bar().ClientToScreen(wxPoint(r.x + int(r.width * across), r.y + r.height / 2)));
        // The move is handled before the press is sent, so the toolbar already knows which tool
        // the pointer is on.
        Settle();
        sim.MouseClick();
        Settle();
    }
    bool ViewModeEnabled()
    {
        // Enabling comes from update handlers that normally run at idle. Running them here makes
        // the answer current instead of that of the last idle pass.
        Bar().UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
        return Bar().GetToolEnabled(ToWx(ID_DEPOT_VIEW_MODE_BUTTON));
    }
    static void Settle() { EXPECT_TRUE(PumpInput()) << "the simulated input handled"; }
    wxUIActionSimulator sim;
};
} // namespace

TEST_F(DepotViewFixture, ToolbarHoldsItsFourButtonsAndDropsTheViewModesBelowTheLast)
{
    StartServer();
    OpenConnected();
    wxToolBar& bar = Bar();
    const std::vector<std::pair<uint32_t, wxItemKind>> expected = {
        {ID_DEPOT_REFRESH, wxITEM_NORMAL},
        {ID_DEPOT_FILTER, wxITEM_NORMAL},
        {ID_DEPOT_FILTER_CLEAR, wxITEM_NORMAL},
        {ID_DEPOT_VIEW_MODE_BUTTON, wxITEM_DROPDOWN}};
    // The loop below dereferences the tool at each position, so a wrong count has to end the test
    // here.
    ASSERT_EQ(bar.GetToolsCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const wxToolBarToolBase* tool = bar.GetToolByPos(int(i));
        EXPECT_EQ(tool->GetId(), ToWx(expected[i].first)) << i;
        EXPECT_EQ(tool->GetKind(), expected[i].second) << i;
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << i;
    }
    // The buttons sit side by side, the view-mode one last.
    const wxRect filter = View().GetToolRect(ID_DEPOT_FILTER_CLEAR);
    const wxRect button = View().GetToolRect(ID_DEPOT_VIEW_MODE_BUTTON);
    // GetRight is the last column inside the rectangle, so a neighbour that touches it starts one
    // past it and passes.
    EXPECT_GE(button.x, filter.GetRight());
    EXPECT_LT(button.width, bar.GetClientSize().x / 2);

    // The button and its arrow both open the menu, at the button's
    // bottom-left corner one pixel lower.
    std::vector<std::vector<int>> shownIds;
    std::vector<wxPoint> shownAt;
    CDepotView::SetViewModeMenuHook(
        [&](wxMenu& menu, const wxPoint& at)
        {
            // The ids are copied during the call, so the checks below don't depend on the menu
            // object still existing.
            std::vector<int> ids;
            for (wxMenuItem* item : menu.GetMenuItems())
                ids.push_back(item->GetId());
            shownIds.push_back(ids);
            shownAt.push_back(at);
        });
    ClickTool(ID_DEPOT_VIEW_MODE_BUTTON, 0.25);
    ClickTool(ID_DEPOT_VIEW_MODE_BUTTON, 0.85);
    ASSERT_EQ(shownIds.size(), 2u);
    const std::vector<int> modes = {ToWx(ID_VIEW_DEPOT_CLIENT), ToWx(ID_VIEW_DEPOT_ENTIRE),
                                    ToWx(ID_VIEW_DEPOT_LOCAL), ToWx(ID_VIEW_DEPOT_FILES),
                                    ToWx(ID_VIEW_DEPOT_FILES_ALT)};
    // GetBottomLeft is the last row inside the button. With y 2 and height 30 that is row 31, and
    // the menu is expected at 32, the first row below.
    const wxPoint corner = bar.ClientToScreen(button.GetBottomLeft()) + wxPoint(0, 1);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(shownIds[i], modes) << i;
        EXPECT_EQ(shownAt[i], corner) << i;
    }
    // The refresh button is the tree's refresh.
    const int depots = CountCommands("depots");
    ClickTool(ID_DEPOT_REFRESH, 0.5);
    // The count includes the load on opening as the first chain, so this refresh is the second.
    ASSERT_TRUE(WaitChain(2));
    EXPECT_EQ(CountCommands("depots"), depots + 1);
    // Still the two menus from before: the refresh click opened none.
    EXPECT_EQ(shownIds.size(), 2u);

    // The filter buttons take the tree's update rules: filtering is
    // offered, clearing only once a filter is in force.
    Bar().UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_TRUE(bar.GetToolEnabled(ToWx(ID_DEPOT_FILTER)));
    EXPECT_FALSE(bar.GetToolEnabled(ToWx(ID_DEPOT_FILTER_CLEAR)));
    // A handler bound later is asked first and this one doesn't skip, so it overrides the tree's
    // own rule. The button going grey shows that the toolbar takes its state from the tree.
    Tree().Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, ToWx(ID_DEPOT_FILTER));
    Bar().UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_FALSE(bar.GetToolEnabled(ToWx(ID_DEPOT_FILTER)));

    // "IconsInMenus" on: the refresh command's menu item shows the
    // refresh button's picture.
    wxMenuItem* refresh = frame->GetMenuBar()->FindItem(ToWx(ID_VIEW_REFRESH_ACTIVE_PANE));
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(refresh->GetBitmap().IsOk());
}

TEST_F(DepotViewFixture, MenusShowNoPicturesWithIconsInMenusOff)
{
    StartServer();
    // Written before OpenConnected, so the test covers the option as found on opening, not a
    // change made while the window is up.
    app.m_Settings.Profile().WriteProfileString("Options", "IconsInMenus", L"0");
    OpenConnected();
    wxMenuItem* refresh = frame->GetMenuBar()->FindItem(ToWx(ID_VIEW_REFRESH_ACTIVE_PANE));
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->GetBitmap().IsOk());
    // The toolbar keeps its pictures.
    EXPECT_TRUE(Bar().GetToolByPos(0)->GetNormalBitmap().IsOk());
}

TEST_F(DepotViewFixture, PickingAModeFromTheOpenedMenuSwitchesTheTree)
{
    StartServer();
    OpenConnected();
    Resize(1000, 600);
    struct Case
    {
        int downs; // to the item, from none selected
        int mode;
        uint32_t caption;
        const char* shot;
    };
    // Modes follow the menu's order from 0, so the mode is one less than the key presses: two
    // downs reach the entire depot, mode 1. Each row picks another mode than the row before, so
    // the wait for the setting can't be met by the old value.
    const Case cases[] = {{2, 1, IDS_DEPOT_CAPTION_ENTIRE, "depot-view-menu.png"},
                          {4, 3, IDS_DEPOT_CAPTION_LOCAL_ALL, nullptr},
                          {1, 0, IDS_DEPOT_CAPTION_CLIENT, nullptr}};
    // The load on opening was the first chain; each switch then waits for the next number.
    int chains = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        int ticks = 0;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       // Runs inside the menu's own loop.
                       if (++ticks != 3) return;
                       // Acting on one tick alone sends the keys once; later ticks just count.
                       if (c.shot) SaveScreenshot(c.shot);
                       wxUIActionSimulator keys;
                       for (int i = 0; i < c.downs; ++i)
                           keys.Char(WXK_DOWN);
                       keys.Char(WXK_RETURN);
                   });
        // Started before the click, because the open menu holds control in its own loop and the
        // keys have to come from inside it. The third tick comes after about 450 ms, which leaves
        // the menu time to open.
        timer.Start(150);
        ClickTool(ID_DEPOT_VIEW_MODE_BUTTON);
        ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
        timer.Stop();
        // The keys have been sent by now but perhaps not handled, so the setting is waited for
        // before the reload it causes.
        ASSERT_TRUE(PumpUntil([&] { return app.m_Settings.m_ShowEntireDepot.load() == c.mode; }));
        ASSERT_TRUE(WaitChain(++chains));
        EXPECT_EQ(Tree().GetCaption(), guiplatform::LoadStringResource(c.caption));
        EXPECT_EQ(View().GetCaptionControl()->GetLabel(),
                  guiplatform::LoadStringResource(c.caption));
    }
}

TEST_F(DepotViewFixture, ViewModeButtonIsOffWhileARefreshRuns)
{
    // The delay, in seconds, keeps the refresh running long enough for the checks made in the
    // middle of it.
    StartServer(std::string(), {"--delay", "0.15"});
    OpenConnected();
    Resize(1000, 600);
    EXPECT_TRUE(ViewModeEnabled());
    int menus = 0;
    CDepotView::SetViewModeMenuHook([&](wxMenu&, const wxPoint&) { ++menus; });

    ClickTool(ID_DEPOT_REFRESH, 0.5);
    ASSERT_TRUE(PumpUntil([&] { return app.m_ServerState.IsBusy(); }));
    EXPECT_FALSE(ViewModeEnabled());
    Settle();
    // Checked again because pumping input may have let the refresh finish; the picture and the
    // click below would then meet an enabled button.
    ASSERT_TRUE(app.m_ServerState.IsBusy());
    SaveScreenshot("depot-view-pane-refreshing.png", frame);
    // A click on the greyed button opens nothing.
    ClickTool(ID_DEPOT_VIEW_MODE_BUTTON);
    EXPECT_EQ(menus, 0);

    ASSERT_TRUE(WaitChain(2));
    EXPECT_TRUE(ViewModeEnabled());
    // The same click now opens the menu, which shows that the earlier one failed because of the
    // button's state and not because it missed.
    ClickTool(ID_DEPOT_VIEW_MODE_BUTTON);
    EXPECT_EQ(menus, 1);
    SaveScreenshot("depot-view-pane.png", frame);
}
