// The program's lock functions over the installed application state.
#include "CQuorlApp.h"

#include <gtest/gtest.h>

TEST(ServerLockFunctions, UseTheInstalledStateAndRefuseWithoutOne)
{
    CQxAppState* before = GetAppState();
    SetAppState(nullptr);
    // A nonzero start value shows that a refused lock overwrites the caller's key: 5 becomes 0. A
    // release zeroes it too, so 0 means that no lock is held.
    int key = 5;
    EXPECT_FALSE(GetServerLock(key));
    EXPECT_EQ(key, 0);

    CQxAppState state;
    SetAppState(&state);
    ASSERT_TRUE(GetServerLock(key));
    EXPECT_TRUE(state.m_ServerState.IsBusy());
    ReleaseServerLock(key);
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(state.m_ServerState.IsBusy());
    SetAppState(before);
}
