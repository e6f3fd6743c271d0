/*
 * Checks how CDialogPlacement stores and restores a dialog's place, with a fake window and a fresh
 * registry in place of a real desktop. Restore reads a text from the installed application state's
 * profile, fits it to the screen the fake reports and hands the result to SetNormalRect, where the
 * test picks it up. Save goes the other way, from GetNormalRect to the profile. The text holds
 * top, left, width and height, while a Rect holds left, top, right and bottom.
 */
#include "CDialogPlacement.h"
#include "../../platform/TempHome.h"
#include "CQxAppState.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Rect = CDialogPlacement::Rect;

struct FakeWindow : CQxPlacementWindow
{
    Rect GetWindowRect() const override { return now; }
    // With normalOk false this stands for a window that cannot tell its normal rectangle, which
    // Save has to cope with.
    bool GetNormalRect(Rect& r) const override
    {
        r = normal;
        return normalOk;
    }
    void SetNormalRect(const Rect& r) override
    {
        placed = r;
        ++sets;
    }
    Screen GetScreen() const override { return screen; }

    Rect now{100, 100, 400, 300};
    Rect normal;
    bool normalOk = true;
    Rect placed;
    int sets = 0;
    Screen screen{1920, 1080, 1, 17};
};

// A fresh registry (TempHome) with the application state installed.
struct PlacementFixture : TempHome
{
    void SetUp() override
    {
        TempHome::SetUp();
        state.m_Settings.Profile().SetRegistryKey("Tessaryn");
        // The state installed earlier is kept so that TearDown can put it back before this
        // fixture's own state is destroyed.
        before = GetAppState();
        SetAppState(&state);
        placement.Init(&window, L"MergeDlgs");
    }
    void TearDown() override
    {
        SetAppState(before);
        TempHome::TearDown();
    }
    void Store(const std::wstring& text)
    {
        state.m_Settings.Profile().WriteProfileString("Layout\\MergeDlgs", "WindowPosition", text);
    }
    std::wstring Stored()
    {
        std::wstring text;
        state.m_Settings.Profile().GetProfileString("Layout\\MergeDlgs", "WindowPosition", text);
        return text;
    }

    CQxAppState state;
    CQxAppState* before = nullptr;
    FakeWindow window;
    CDialogPlacement placement;
};
} // namespace

TEST_F(PlacementFixture, RestoreTable)
{
    struct Case
    {
        const char* what;
        const wchar_t* stored; // null: nothing stored
        int monitors;
        // Used only when nothing usable is stored, and only if it has an extent: top 20 with
        // bottom 20 counts as none.
        Rect defaultRect;
        // A width below the minimum is raised to it: 200 becomes 350, from 10 to 360. A height of
        // exactly 240 at a minimum of 240 grows by 34 to 274 and ends at 284, while 241 stays.
        int minWidth, minHeight;
        // Tells whether a text was stored, not whether it was usable: "x,y" and four zeros give
        // true with the window's own size, but an empty text gives false.
        bool found;
        // The size is cut to the screen first, then the place is moved: 5000 wide becomes 1920 at
        // left 0. A top of 1000 with height 400 would end at 1400, so it moves up to 1080 - 400 =
        // 680. With one monitor a left of 2500 becomes 1920 - 600 = 1320.
        Rect expected;
    };
    // The window is 300 x 200 at (100, 100); it opens 50 pixels taller.
    const Case cases[] = {
        {"nothing stored: own size, 50 taller", nullptr, 1, {}, 0, 0, false, {100, 100, 400, 350}},
        {"nothing stored: the default",
         nullptr,
         1,
         {10, 20, 610, 420},
         0,
         0,
         false,
         {10, 20, 610, 420}},
        {"a default without height is no default",
         nullptr,
         1,
         {10, 20, 610, 20},
         0,
         0,
         false,
         {100, 100, 400, 350}},
        {"empty text", L"", 1, {}, 0, 0, false, {100, 100, 400, 350}},
        {"as stored: top, left, width, height",
         L"80,120,600,400",
         1,
         {},
         0,
         0,
         true,
         {120, 80, 720, 480}},
        {"four zeros keep the own size", L"0,0,0,0", 1, {}, 0, 0, true, {100, 100, 400, 350}},
        {"-5 becomes 0", L"-5,-5,600,400", 1, {}, 0, 0, true, {0, 0, 600, 400}},
        {"5000 wide on 1920", L"10,100,5000,400", 1, {}, 0, 0, true, {0, 10, 1920, 410}},
        {"two monitors keep a left of 2500",
         L"1000,2500,600,400",
         2,
         {},
         0,
         0,
         true,
         {2500, 680, 3100, 1080}},
        {"one monitor pulls a left of 2500 back",
         L"100,2500,600,400",
         1,
         {},
         0,
         0,
         true,
         {1320, 100, 1920, 500}},
        {"malformed fields read as 0", L"x,y", 1, {}, 0, 0, true, {100, 100, 400, 350}},
        {"below 50 pixels: the middle 80 %",
         L"10,10,40,400",
         1,
         {},
         0,
         0,
         true,
         {192, 108, 1728, 972}},
        {"minimum width", L"10,10,200,300", 1, {}, 350, 0, true, {10, 10, 360, 310}},
        {"minimum height reached", L"10,10,300,240", 1, {}, 0, 240, true, {10, 10, 310, 284}},
        {"above the minimum height", L"10,10,300,241", 1, {}, 0, 240, true, {10, 10, 310, 251}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The profile outlives a row, so the last row's text has to go or a "nothing stored" row
        // would find it.
        state.m_Settings.Profile().DeleteProfileValue("Layout\\MergeDlgs", "WindowPosition");
        if (c.stored) Store(c.stored);
        window.screen.monitors = c.monitors;
        placement.m_rcDefault = c.defaultRect;
        placement.m_nMinWidth = c.minWidth;
        placement.m_nMinHeight = c.minHeight;
        EXPECT_EQ(placement.Restore(), c.found);
        EXPECT_EQ(window.placed, c.expected);
    }
}

TEST_F(PlacementFixture, SaveStoresTheNormalRectangle)
{
    window.normal = {120, 80, 720, 480};
    placement.Save();
    EXPECT_EQ(Stored(), L"80,120,600,400");
    // What was saved comes back.
    EXPECT_TRUE(placement.Restore());
    // Saving wrote the width 720 - 120 = 600 and the height 480 - 80 = 400; restoring adds them to
    // left and top again.
    EXPECT_EQ(window.placed, window.normal);

    // Without a normal rectangle the old value stays.
    window.normalOk = false;
    window.normal = {0, 0, 10, 10};
    placement.Save();
    EXPECT_EQ(Stored(), L"80,120,600,400");

    // Layouts of other names are apart.
    CDialogPlacement other;
    // The same window is used under another name, so only the name can keep the two stored texts
    // apart.
    other.Init(&window, L"IntegDlg");
    window.normalOk = true;
    window.normal = {1, 2, 301, 202};
    other.Save();
    EXPECT_EQ(Stored(), L"80,120,600,400");
}
