// The pending pane's switch to a changelist's user or client against the
// test server: which changelists offer them, and what each changes.
#include "CommandIds.h"

#include "PendingFixture.h"

namespace
{
struct Switch : PendingFixture
{
    // True once no command runs, the server state is not busy, its lock is free and no events
    // wait; false if that takes over 20 seconds, so callers assert it.
    bool Settle()
    {
        return PumpUntil(
            [&]
            {
                return CQxCommandRunner::Get().Running() == 0 && !app.m_ServerState.IsBusy() &&
                       LockFree() && NoEventsPending();
            },
            20000);
    }
    void Command(uint32_t id)
    {
        wxCommandEvent event(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        Tree()->GetEventHandler()->ProcessEvent(event);
    }
    // SetSelectState adds to the selection, so the old one is cleared first to leave just this
    // item.
    void Select(const wxTreeItemId& item)
    {
        Tree()->UnselectAll();
        Tree()->SetSelectState(item, true);
    }
    // Asks the tree's update handler as a menu would. GetSetEnabled makes a command that no
    // handler answers count as disabled.
    bool Enabled(uint32_t id)
    {
        wxUpdateUIEvent e(guiplatform::CommandIds::ToWx(id));
        e.SetEventObject(Tree());
        Tree()->GetEventHandler()->ProcessEvent(e);
        return e.GetSetEnabled() && e.GetEnabled();
    }
};
} // namespace

TEST_F(Switch, AChangelistOfAnotherUserOrClientSwitchesToIt)
{
    Open();
    StartServer();
    Reload();
    ASSERT_TRUE(Settle());
    CDeltaTreeCtrl* tree = Tree();
    struct Row
    {
        const char* what;
        int change;
        // Expected state of each switch for alice on ws: 16 is bob's on ws, so only the user
        // differs; 20 is bob's on bobws, so both do.
        bool user, client;
    } rows[] = {
        {"an own changelist", 12, false, false},
        {"another user's on this client", 16, true, false},
        {"another client's", 20, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Settle());
        const wxTreeItemId item = tree->FindChangeItem(row.change);
        ASSERT_TRUE(item.IsOk());
        Select(item);
        // Another client's changelist loads its files once selected.
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Enabled(ID_USER_SWITCH), row.user);
        EXPECT_EQ(Enabled(ID_CLIENT_SWITCH), row.client);
    }
    // The root is no changelist, so it offers neither switch.
    Select(tree->m_MyRoot);
    EXPECT_FALSE(Enabled(ID_USER_SWITCH));
    EXPECT_FALSE(Enabled(ID_CLIENT_SWITCH));

    // bob's client, then (the tree reloaded for it) bob himself.
    Select(tree->FindChangeItem(20));
    ASSERT_TRUE(Settle());
    Command(ID_CLIENT_SWITCH);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(app.m_Settings.GetClient(), L"bobws");
    EXPECT_EQ(app.m_Settings.GetUser(), L"alice");
    // Being idle does not prove that 16 is in the tree, so the wait needs the item first and then
    // Settle.
    ASSERT_TRUE(PumpUntil([&] { return Tree()->FindChangeItem(16).IsOk() && Settle(); }, 20000));
    Select(Tree()->FindChangeItem(16));
    Command(ID_USER_SWITCH);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(app.m_Settings.GetUser(), L"bob");
}
