// The main window's update rules and the menu-item pictures they swap,
// the picture slots the panes add, and the completed menu bar (with a
// screenshot of its menus).
#include "CMainFrame.h"
#include "CQxAppState.h"
#include "CQxPaneContent.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "QxResourceIds.h"

#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <map>
#include <memory>

using guiplatform::CommandIds::ToWx;

namespace
{
// A built pane's content that takes every command.
struct AnsweringContent : CQxPaneContent
{
    explicit AnsweringContent(wxWindow* parent) : window(new wxPanel(parent))
    {
        window->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); });
    }
    wxWindow* GetWnd() override { return window; }
    wxPanel* window;
};

struct FrameCommands : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        SetAppState(&app);
        useSettings = &app.m_Settings;
    }
    void TearDown() override
    {
        if (key) app.ReleaseServerLock(key);
        for (auto& [pane, content] : built)
            if (frame)
                if (auto* view = dynamic_cast<CQxPaneView*>(frame->GetRightPane(pane)))
                    view->SetPaneContent(nullptr);
        FrameFixture::TearDown();
        SetAppState(nullptr);
    }
    // The update of id as the menu bar sends it.
    wxUpdateUIEvent Update(uint32_t id)
    {
        wxUpdateUIEvent e(ToWx(id));
        wxMenuItem* item = frame->GetMenuBar()->FindItem(ToWx(id));
        if (item) e.SetEventObject(item->GetMenu());
        frame->ProcessWindowEvent(e);
        return e;
    }
    bool Enabled(uint32_t id) { return Update(id).GetEnabled(); }
    static wxImage Picture(const wxBitmap& b) { return b.IsOk() ? b.ConvertToImage() : wxImage(); }
    static bool SamePicture(const wxBitmap& a, const wxBitmap& b)
    {
        const wxImage x = Picture(a), y = Picture(b);
        return x.IsOk() && y.IsOk() && x.GetSize() == y.GetSize() &&
               std::equal(x.GetData(), x.GetData() + x.GetWidth() * x.GetHeight() * 3, y.GetData());
    }
    // Right-hand pane index gets a content that answers.
    void Build(int pane)
    {
        auto* view = dynamic_cast<CQxPaneView*>(frame->GetRightPane(pane));
        ASSERT_NE(view, nullptr);
        built[pane] = std::make_unique<AnsweringContent>(view);
        view->SetPaneContent(built[pane].get());
    }
    CQxAppState app;
    int key = 0;
    std::map<int, std::unique_ptr<AnsweringContent>> built;
};
} // namespace

TEST_F(FrameCommands, TheRulesWhileACommandHoldsTheLock)
{
    Open();
    // A pane answers only the commands it has: the branches, users and
    // labels panes make new objects, the clients pane shows no current
    // client yet.
    for (uint32_t id : {ID_BRANCH_NEW, ID_USER_NEW, ID_LABEL_NEW})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(ID_CLIENT_SHOW_CURRENT));
    Build(2), Build(4);
    // The frame's own answers: no active pane rules for its selection.
    CQxPaneView::DeactivateActiveView();
    app.m_ServerState.m_ServerLevel = 40;
    app.m_Settings.SetClient(L"a-client-with-a-long-name-that-goes-on-and-on-and-on-and-on", false,
                             false, false);
    struct Row
    {
        uint32_t id;
        bool idle, busy;
    };
    const Row rows[] = {
        {ID_SERVER_INFO, true, false},
        {ID_PREFERENCES, true, false},
        {ID_CANCEL_COMMAND_MENU, false, true},
        {ID_RECENT_CONNECTION_FIRST, true, false},
        {ID_FRAME_LOGOUT, true, false},
        {ID_FRAME_COMMAND_PROMPT, true, false},
        {ID_MAKE_CONNECTION_DEFAULT, true, false},
        {ID_CLIENT_SHOW_CURRENT, true, false},
        {ID_BRANCH_NEW, true, false},
        {ID_INDICATOR_FRAME_TEXT, true, true},
        // The panes' own commands are off when the frame answers.
        {ID_PENDING_SUBMIT_SELECTED, false, false},
        {ID_PANE_FILTER_A, false, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Enabled(r.id), r.idle) << r.id;
    ASSERT_TRUE(app.GetServerLock(key));
    for (const Row& r : rows)
        EXPECT_EQ(Enabled(r.id), r.busy) << r.id << " busy";
    app.ReleaseServerLock(key);

    // During a pane's operation: no switch, no preferences.
    frame->m_bPaneOperation = true;
    EXPECT_FALSE(Enabled(ID_RECENT_CONNECTION_FIRST));
    EXPECT_FALSE(Enabled(ID_PREFERENCES));
    EXPECT_FALSE(Enabled(ID_CLIENT_SHOW_CURRENT));
    EXPECT_TRUE(Enabled(ID_FRAME_EXPLORER));
    frame->m_bPaneOperation = false;
    // Logout needs a server of level 18.
    app.m_ServerState.m_ServerLevel = 17;
    EXPECT_FALSE(Enabled(ID_FRAME_LOGOUT));
    // The current client's item names it, cut at 50 characters.
    EXPECT_EQ(Update(ID_CLIENT_SHOW_CURRENT).GetText(),
              "&Go to a-client-with-a-long-name-that-goes-on-and-on-and-...");

    // Paste follows what the clipboard holds (asked without waiting).
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("//depot/a"));
    wxTheClipboard->Close();
    EXPECT_TRUE(PumpUntil([&] { return Enabled(ID_EDIT_PASTE); }, 5000));
    ASSERT_TRUE(app.GetServerLock(key));
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    app.ReleaseServerLock(key);

    // With the status pane active a pane command stays off.
    CQxPaneView::DeactivateActiveView();
    EXPECT_EQ(frame->GetActiveView(), frame->GetStatusView());
    EXPECT_FALSE(Enabled(ID_PENDING_SUBMIT_SELECTED));
}

TEST_F(FrameCommands, PicturesSwapWithTheState)
{
    settings->SetIconsInMenus(1);
    app.m_Settings.SetIconsInMenus(1);
    Open();
    ASSERT_TRUE(frame->m_bIconsInMenus);
    // The depot pane's filter picture, shared by the other panes' filters.
    const int slots = frame->m_nMenuBitmaps;
    ASSERT_TRUE(frame->AddMenuBitmap(23, ID_DEPOT_FILTER));
    EXPECT_EQ(frame->m_nMenuBitmaps, slots + 1);
    wxMenu* branch = frame->GetMenuBar()->GetMenu(5);
    wxMenuItem* filter = branch->Append(ToWx(ID_PANE_FILTER_A), "Filter");
    Update(ID_PANE_FILTER_A);
    EXPECT_TRUE(SamePicture(filter->GetBitmap(), frame->m_MenuBitmapsDisabled[size_t(slots)]));

    // A toolbar button's own picture: the menu item goes grey while busy.
    wxMenuItem* info = frame->GetMenuBar()->FindItem(ToWx(ID_SERVER_INFO));
    Update(ID_SERVER_INFO);
    const wxImage normal = Picture(info->GetBitmap());
    ASSERT_TRUE(app.GetServerLock(key));
    Update(ID_SERVER_INFO);
    const wxImage grey = Picture(info->GetBitmap());
    EXPECT_TRUE(grey.IsOk() && normal.IsOk());
    EXPECT_FALSE(SamePicture(wxBitmap(normal), wxBitmap(grey)));

    // A command without a menu item takes a slot and changes no menu; the
    // 33rd slot is refused.
    while (frame->m_nMenuBitmaps < CMainFrame::kMenuBitmapSlots)
        ASSERT_TRUE(frame->AddMenuBitmap(25, ID_HELP_FINDER));
    EXPECT_FALSE(frame->AddMenuBitmap(25, ID_JOB_CONFIGURE_COLUMNS));
    EXPECT_EQ(frame->m_nMenuBitmaps, CMainFrame::kMenuBitmapSlots);
}

TEST_F(FrameCommands, WithoutIconsOnlyTheStateChanges)
{
    settings->SetIconsInMenus(0);
    app.m_Settings.SetIconsInMenus(0);
    Open();
    wxMenuItem* info = frame->GetMenuBar()->FindItem(ToWx(ID_SERVER_INFO));
    ASSERT_TRUE(app.GetServerLock(key));
    EXPECT_FALSE(Update(ID_SERVER_INFO).GetEnabled());
    EXPECT_FALSE(info->GetBitmap().IsOk());
}

TEST_F(FrameCommands, TheMenuBarHasItsItemsWhereTheyAreCounted)
{
    app.m_Settings.SetIconsInMenus(1);
    Open();
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 12u);
    wxMenu* view = bar->GetMenu(2);
    EXPECT_EQ(view->FindItemByPosition(22)->GetSubMenu(), frame->GetBookmarksMenu());
    EXPECT_EQ(view->GetMenuItemCount() - 4, 22u);
    wxMenu* connection = bar->GetMenu(3);
    EXPECT_EQ(connection->FindItemByPosition(4)->GetSubMenu(), frame->GetRecentConnectionsMenu());
    EXPECT_EQ(connection->FindItemByPosition(5)->GetSubMenu(), frame->GetFavoritesMenu());
    // Its picture goes four from the end: the new-window item, a
    // separator and Log Out follow it.
    EXPECT_EQ(connection->GetMenuItemCount() - 4, 5u);
    EXPECT_EQ(bar->GetMenu(10), frame->GetToolsMenu());

    // The screenshot for review: the connection menu open with its recent
    // connections.
    app.m_Settings.SetPort(L"demo:1666", false, false, false);
    app.m_Settings.SetClient(L"ws", false, false, false);
    app.m_Settings.SetUser(L"alice", false, false, false);
    app.m_Settings.AddRecentPcu(L"\"my host:1666\" ws2 bob");
    frame->UpdateCaption(true);
    Resize(1000, 600);
    wxTimer timer;
    int ticks = 0;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   wxUIActionSimulator keys;
                   if (++ticks == 3)
                   {
                       // Down to the recent connections, and open them.
                       for (int i = 0; i < 4; ++i)
                           keys.Char(WXK_DOWN);
                       keys.Char(WXK_RIGHT);
                   }
                   if (ticks == 6)
                   {
                       SaveScreenshot("quorl-menus.png");
                       keys.Char(WXK_ESCAPE);
                       keys.Char(WXK_ESCAPE);
                   }
               });
    timer.Start(150);
    // A copy of the connection menu and its recent submenu, popped up
    // where the menu bar would open it.
    wxMenu shown;
    for (wxMenuItem* item : connection->GetMenuItems())
    {
        if (item->IsSeparator())
            shown.AppendSeparator();
        else if (wxMenu* sub = item->GetSubMenu())
        {
            auto* copy = new wxMenu;
            for (wxMenuItem* s : sub->GetMenuItems())
                if (!s->IsSeparator()) copy->Append(wxID_ANY, s->GetItemLabel());
            shown.AppendSubMenu(copy, item->GetItemLabel());
        }
        else
            shown.Append(wxID_ANY, item->GetItemLabel());
    }
    frame->PopupMenu(&shown, wxPoint(160, 0));
    timer.Stop();
    EXPECT_GE(ticks, 6);
}
