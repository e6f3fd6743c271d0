// The depot tree by itself in a window, without a server: the language
// module, the bus, the settings in a fresh home and the view images.
// MakeTree lets a test put in a subclass.
#pragma once

#include "CDepotTreeCtrl.h"
#include "CMultiSelTreeCtrl.h"
#include "CQxAppState.h"
#include "CQxViewImageList.h"
#include "DepotTestHost.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

struct DepotModelFixture : testing::Test
{
    struct Link : CMultiSelTreeCtrl::FrameLink
    {
        void SetMessageText(const wxString& text) override { message = text; }
        void SetActivePaneView(wxWindow*, bool) override {}
        wxString message;
    };

    virtual CDepotTreeCtrl* MakeTree(wxWindow* parent) { return new CDepotTreeCtrl(parent, 1); }

    void SetUp() override
    {
        char pattern[] = "/tmp/quorl-depot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        guiplatform::SetCurrentLanguageModule(&module);
        guiplatform::MessageBus::SetCurrent(&bus);
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        app.m_Settings.LoadSettings();
        app.SetHost(&host);
        SetAppState(&app);
        // File images are told from folder images by their index.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        images.Create();
        window = new wxFrame(nullptr, wxID_ANY, "depot", wxDefaultPosition, wxSize(420, 640));
        tree = MakeTree(window);
        tree->SetImageList(&images);
        CMultiSelTreeCtrl::SetFrameLink(&link);
        window->Show();
    }
    void TearDown() override
    {
        CMultiSelTreeCtrl::SetFrameLink(nullptr);
        // The image list is this fixture's: the window must be gone (not
        // merely due to go) before the next test makes its own.
        tree->SetImageList(nullptr);
        delete window;
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
        guiplatform::SetCurrentLanguageModule(nullptr);
        std::filesystem::remove_all(home);
    }

    std::string home;
    guiplatform::LanguageModule module;
    guiplatform::WxMessageBus bus;
    CQxAppState app;
    DepotTestHost host;
    CQxViewImageList images;
    wxFrame* window = nullptr;
    CDepotTreeCtrl* tree = nullptr;
    Link link;
};
