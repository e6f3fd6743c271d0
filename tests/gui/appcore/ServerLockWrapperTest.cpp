// The application's server-lock wrappers: the lock's own rules plus a
// cursor refresh after every take and every release.
#include <gtest/gtest.h>

#include "CQxAppHost.h"
#include "CQxAppState.h"

#include <atomic>

namespace
{
struct CursorHost : CQxAppHost
{
    std::wstring LoadStringResource(int) override { return {}; }
    bool AskPassword(std::wstring&, bool&) override { return false; }
    void ShowMessage(const std::wstring&, Icon) override {}
    void UpdateCaption(bool) override {}
    void RefreshCursor() override { ++refreshes; }
    std::atomic<int> refreshes{0};
};
} // namespace

TEST(ServerLockWrappers, CursorRefreshedOnTakeAndReleaseOnly)
{
    CQxAppState state;
    CursorHost host;
    state.SetHost(&host);

    int first = 0, second = 7;
    ASSERT_TRUE(state.GetServerLock(first));
    EXPECT_NE(first, 0);
    EXPECT_TRUE(state.m_ServerState.IsBusy());
    EXPECT_EQ(host.refreshes, 1);
    // Refused: key 0, no refresh.
    EXPECT_FALSE(state.GetServerLock(second));
    EXPECT_EQ(second, 0);
    EXPECT_EQ(host.refreshes, 1);

    state.ReleaseServerLock(first);
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(state.m_ServerState.IsBusy());
    EXPECT_EQ(host.refreshes, 2);

    // Without a host the lock works alike.
    state.SetHost(nullptr);
    int key = 0;
    EXPECT_TRUE(state.GetServerLock(key));
    state.ReleaseServerLock(key);
    EXPECT_EQ(key, 0);
}
