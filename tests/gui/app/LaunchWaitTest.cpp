// The launcher's wait in place over real windows: the main window and
// its dialog are disabled while the program runs, still repaint, drop
// menu commands, and come back as they should.
#include "CQuorlLaunchHost.h"
#include "CQxAppState.h"
#include "CQxLauncher.h"
#include "GuiTestSupport.h"
#include "QxAppTasks.h"
#include "QxCommandLaunch.h"
#include "QxRunApp.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
struct LaunchWaitFixture : testing::Test
{
    void SetUp() override
    {
        char pattern[] = "/tmp/quorl-wait-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        tool = dir + "/sleeper";
        std::ofstream(tool) << "#!/bin/sh\nsleep 2.5\n";
        chmod(tool.c_str(), 0755);
        before = GetAppState();
        SetAppState(&app);
        CQxSettings& s = app.m_Settings;
        s.m_DiffAppInternal = 0;
        s.m_DiffApp.Set(std::wstring(tool.begin(), tool.end()));
        s.m_MergeAppInternal = 0;
        s.m_MergeApp.Set(std::wstring(tool.begin(), tool.end()));

        main = new wxFrame(nullptr, wxID_ANY, "Quorl", wxPoint(50, 50), wxSize(500, 400));
        main->Show();
        dialog = new wxDialog(main, wxID_ANY, "dialog", wxPoint(100, 100), wxSize(300, 200));
        panel = new wxPanel(dialog);
        panel->Bind(wxEVT_PAINT,
                    [this](wxPaintEvent&)
                    {
                        wxPaintDC dc(panel);
                        if (CQuorlLaunchHost::IsWaiting()) ++paintsWhileWaiting;
                    });
        dialog->Show();
        PumpUntil([this] { return main->IsShownOnScreen() && dialog->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        dialog->Destroy();
        main->Destroy();
        EXPECT_TRUE(WaitDestroyed(dialog) && WaitDestroyed(main)) << "the windows deleted";
        SetAppState(before);
        std::filesystem::remove_all(dir);
    }

    // During the wait: what the windows are, and whether a menu command
    // would get through.
    void WatchTheWait()
    {
        probe.Bind(wxEVT_TIMER,
                   [this](wxTimerEvent&)
                   {
                       mainEnabled = main->IsEnabled();
                       dialogEnabled = dialog->IsEnabled();
                       caption = main->GetTitle();
                       wxCommandEvent menu(wxEVT_MENU, 20003);
                       menuFiltered = CQuorlLaunchHost::FilterEvent(menu);
                       panel->Refresh();
                   });
        probe.StartOnce(200);
    }

    std::string dir, tool;
    CQxAppState app;
    CQxAppState* before = nullptr;
    wxFrame* main = nullptr;
    wxDialog* dialog = nullptr;
    wxPanel* panel = nullptr;
    int fronts = 0;
    CQuorlLaunchHost host{[this] { return main; }, [] { return CQxLaunchHost::Facts{}; },
                          [this] { ++fronts; }};
    CQxLauncher launcher{app, host};
    wxTimer probe;
    bool mainEnabled = true, dialogEnabled = true;
    wxString caption;
    int menuFiltered = 0;
    int paintsWhileWaiting = 0;
};
} // namespace

TEST_F(LaunchWaitFixture, WaitInPlaceDisablesMainWindowAndOwnerWhileTheyRepaint)
{
    WatchTheWait();
    std::wstring error;
    ASSERT_TRUE(
        launcher.RunApp(1, 1, CQuorlLaunchHost::AsOwner(dialog), 0, nullptr, &error, {L"a", L"b"}))
        << error;
    EXPECT_FALSE(mainEnabled);
    EXPECT_FALSE(dialogEnabled);
    EXPECT_NE(caption, "Quorl");
    EXPECT_EQ(menuFiltered, wxEventFilter::Event_Ignore);
    EXPECT_GT(paintsWhileWaiting, 0);
    // Afterwards: both enabled again, the caption back, the main window
    // asked to the front.
    EXPECT_TRUE(main->IsEnabled());
    EXPECT_TRUE(dialog->IsEnabled());
    EXPECT_EQ(main->GetTitle(), "Quorl");
    EXPECT_EQ(fronts, 1);
    EXPECT_FALSE(CQuorlLaunchHost::IsWaiting());
    wxCommandEvent menu(wxEVT_MENU, 20003);
    EXPECT_EQ(CQuorlLaunchHost::FilterEvent(menu), -1);
}

TEST_F(LaunchWaitFixture, MergeModeBringsTheMainWindowBackEnabled)
{
    // Disabled before the call (as under a modal dialog): a diff leaves
    // it so, a merge enables it.
    main->Disable();
    std::wstring error;
    ASSERT_TRUE(launcher.RunApp(1, 1, nullptr, 0, nullptr, &error, {L"a", L"b"})) << error;
    EXPECT_FALSE(main->IsEnabled());
    ASSERT_TRUE(
        launcher.RunApp(3, 1, nullptr, 0, nullptr, &error, {L"b", L"t", L"y", L"r", L"T", L"B"}))
        << error;
    EXPECT_TRUE(main->IsEnabled());
}

TEST_F(LaunchWaitFixture, WithoutOwnerTheMainWindowsDialogInFrontIsTaken)
{
    dialog->Raise();
    dialog->SetFocus();
    PumpUntil([this] { return dialog->IsActive(); }, 2000);
    if (!dialog->IsActive())
        GTEST_SKIP() << "the display has no window manager to activate the dialog";
    WatchTheWait();
    std::wstring error;
    ASSERT_TRUE(launcher.RunApp(1, 1, nullptr, 0, nullptr, &error, {L"a", L"b"})) << error;
    EXPECT_FALSE(dialogEnabled);
    EXPECT_TRUE(dialog->IsEnabled());
}

// The diff commands' launch: the program's launcher behind the command
// layer's hook. In the watching mode the clean-up record goes to the
// watcher, which removes the handed-over file once the program ends.
TEST_F(LaunchWaitFixture, CommandLaunchHandsTheCleanupToTheWatcher)
{
    SetLauncher(&launcher);
    InstallAppTaskStarter();
    InstallCommandLaunch();
    const std::string copy = dir + "/a.c-Rev-1.tmp";
    std::ofstream(copy) << "x\n";
    auto cleanup = std::make_unique<CQxDiffCleanup>();
    cleanup->AddFile(copy);
    std::wstring error;
    ASSERT_TRUE(CommandRunApp(kRunAppDiff, kRunAppWatch, 0, cleanup, error,
                              {std::wstring(copy.begin(), copy.end()), L"b"}))
        << error;
    EXPECT_EQ(cleanup, nullptr) << "the watcher owns the record";
    EXPECT_TRUE(std::filesystem::exists(copy));
    PumpUntil([&] { return !std::filesystem::exists(copy); }, 8000);
    EXPECT_FALSE(std::filesystem::exists(copy)) << "removed once the program ended";
    SetRunAppHook(nullptr);
    SetAppTaskStarter(nullptr);
    SetLauncher(nullptr);
}
