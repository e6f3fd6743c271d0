// The dialog suites' fixture: the program's language module and XRC
// templates, and an application state whose settings live in a folder of
// their own.
#pragma once

#include "CQxAppState.h"
#include "app/LanguageModuleTest.h"

#include <wx/event.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

// Gives every test its own temporary settings folder and application state, and puts back the
// previous state afterwards. SetUp points the configuration variables at the new folder before it
// creates the state and loads the settings. TearDown goes the other way: the old state returns,
// the test's state is deleted, and then the folder is removed. A derived fixture calls this SetUp
// first and this TearDown last.
class DialogsFixture : public LanguageModuleTest
{
protected:
    void SetUp() override
    {
        LanguageModuleTest::SetUp();
        char pattern[] = "/tmp/quorl-dialogs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
        state = std::make_unique<CQxAppState>();
        state->m_Settings.Profile().SetRegistryKey("Tessaryn");
        state->m_Settings.LoadSettings();
        before = GetAppState();
        SetAppState(state.get());
    }
    void TearDown() override
    {
        SetAppState(before);
        state.reset();
        std::filesystem::remove_all(home);
        LanguageModuleTest::TearDown();
    }
    static void Click(wxWindow* dialog, int id)
    {
        // Takes a wxWidgets id as it is; program ids need mapping before the call.
        wxWindow* button = dialog->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    std::string home;
    std::unique_ptr<CQxAppState> state;
    CQxAppState* before = nullptr;
};
