// A top-level window for the controls' tests with the language module
// loaded, so that captions and status texts are the program's own.
#pragma once

#include "GuiTestSupport.h"
#include "LanguageModule.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

class ControlsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        guiplatform::SetCurrentLanguageModule(&module);
        frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(40, 40), wxSize(420, 360));
        frame->Show();
        PumpUntil([this] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        // Gone before the fixture's bus and state: idle time deletes it.
        frame->Destroy();
        EXPECT_TRUE(WaitDestroyed(frame)) << "the frame deleted";
        guiplatform::SetCurrentLanguageModule(nullptr);
    }
    // Lets the window system deliver what the simulator sent.
    static void Settle() { EXPECT_TRUE(PumpInput()) << "the simulated input handled"; }

    guiplatform::LanguageModule module;
    wxFrame* frame = nullptr;
};
