// The main-window fixture of the frame tests: a main window over a fresh
// registry and the real language module.
#pragma once

#include "CMainFrame.h"
#include "CQuorlToolBarImageList.h"
#include "CQxAppHost.h"
#include "CQxStartupFields.h"
#include "CQxViewImageList.h"
#include "GuiTestSupport.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <wx/app.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// What the command layer needs of the program: its strings.
struct StringHost : CQxAppHost
{
    std::wstring LoadStringResource(int id) override
    {
        return guiplatform::LoadStringResource(uint32_t(id)).ToStdWstring();
    }
    bool AskPassword(std::wstring&, bool&) override { return false; }
    void ShowMessage(const std::wstring&, Icon) override {}
    void UpdateCaption(bool) override {}
    void RefreshCursor() override {}
};

// A main window over a fresh registry and the real language module.
struct FrameFixture : testing::Test
{
    void SetUp() override
    {
        char pattern[] = "/tmp/quorl-frame-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        guiplatform::SetCurrentLanguageModule(&module);
        std::string error;
        ASSERT_TRUE(guiplatform::LoadXrcResources(module, error)) << error;
        settings = std::make_unique<CQxSettings>();
        settings->Profile().SetRegistryKey("Tessaryn");
    }
    void TearDown() override
    {
        if (frame) frame->Destroy();
        EXPECT_TRUE(WaitGone());
        guiplatform::UnloadXrcResources();
        guiplatform::SetCurrentLanguageModule(nullptr);
        std::filesystem::remove_all(home);
    }
    void Open(const std::wstring& position = L"")
    {
        if (!position.empty())
            settings->Profile().WriteProfileString("Layout", "WindowPosition", position);
        CQxSettings& store = useSettings ? *useSettings : *settings;
        store.LoadSettings();
        views.Create();
        tools.Create();
        frame = new CMainFrame({store, tools, views, &exitOnError, &appModalCount, &startup});
        if (beforeCreate) beforeCreate(*frame);
        ASSERT_TRUE(frame->Create("Quorl"));
        frame->ActivateFrame();
        ASSERT_TRUE(PumpUntil([this] { return frame->IsShownOnScreen(); }));
        ASSERT_TRUE(PumpPending()) << "the new window's events handled";
    }
    // A destroyed window goes in the idle step.
    static bool WaitGone()
    {
        return PumpUntil(
            []
            {
                wxTheApp->ProcessIdle();
                return g_pMainFrame.load() == nullptr;
            });
    }
    // Sizes the window and lets it lay out.
    void Resize(int w, int h)
    {
        frame->SetSize(w, h);
        EXPECT_TRUE(PumpUntil([this, w, h] { return frame->GetSize() == wxSize(w, h); }, 10000))
            << "the window sized " << w << "x" << h;
        EXPECT_TRUE(PumpPending()) << "the layout done";
    }

    std::string home;
    guiplatform::LanguageModule module;
    std::unique_ptr<CQxSettings> settings;
    CQxViewImageList views;
    CQuorlToolBarImageList tools;
    std::atomic<bool> exitOnError{false};
    int appModalCount = 0;
    CQxStartupFields startup;
    CMainFrame* frame = nullptr;
    // Another store for the window (the application state's own).
    CQxSettings* useSettings = nullptr;
    // Runs between the window's construction and its creation.
    std::function<void(CMainFrame&)> beforeCreate;
};
