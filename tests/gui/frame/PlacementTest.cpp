#include "MainFramePlacement.h"

#include <gtest/gtest.h>

using Rect = CQxSettings::Rect;

TEST(PlaceMainWindow, ClampedToTheScreen)
{
    struct Row
    {
        Rect stored;
        int monitors;
        Rect placed;
    } rows[] = {
        {{0, 0, 0, 0}, 1, {128, 102, 1152, 921}},      // first start: 10 %-90 %
        {{10, 10, 59, 500}, 1, {128, 102, 1152, 921}}, // narrower than 50
        {{10, 10, 500, 59}, 2, {128, 102, 1152, 921}}, // lower than 50, whatever the monitors
        {{100, 50, 900, 650}, 1, {100, 50, 900, 650}}, // fits
        {{0, 0, 1480, 1124}, 1, {0, 0, 1280, 1024}}, // larger: shrunk evenly, then onto the screen
        {{200, 100, 1580, 700},
         1,
         {0, 100, 1280, 700}}, // wider by 100: 50 off each side, pulled left
        {{900, 800, 1500, 1200}, 1, {680, 624, 1280, 1024}}, // pulled back left and up
        {{-300, 0, 1480, 400},
         1,
         {-50, 0, 1230, 400}}, // shrunk, then nothing lies beyond the right
        {{2000, 1500, 2600, 1900}, 2, {2000, 1500, 2600, 1900}}, // two monitors: as stored
    };
    for (const Row& r : rows)
        EXPECT_EQ(PlaceMainWindow(r.stored, 1280, 1024, r.monitors), r.placed)
            << r.stored.left << "," << r.stored.top << "," << r.stored.right << ","
            << r.stored.bottom;
}

TEST(PlaceMainWindow, SplitterSizes)
{
    EXPECT_EQ(StatusPaneHeight(0, 500), 100);
    EXPECT_EQ(StatusPaneHeight(180, 500), 180);
    EXPECT_EQ(StatusPaneHeight(900, 500), 500);
    EXPECT_EQ(DepotPaneWidth(0, 801), 400);
    EXPECT_EQ(DepotPaneWidth(250, 800), 250);
    EXPECT_EQ(DepotPaneWidth(1200, 800), 800);
}
