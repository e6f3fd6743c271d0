// The main of the window tests: wxWidgets is initialised once (it needs
// a display: the tests run through scripts/with-display.sh), then the
// tests run on this, the user-interface, thread.
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include <chrono>
#include <thread>

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() >= end) return false;
        while (loop && loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // A window application, not the console one wx makes by default.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
    {
        fprintf(stderr, "window tests: wxWidgets cannot start (no display?)\n");
        return 2;
    }
    // wx's own complaints go to stderr, not into a dialog nobody closes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int rc;
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        rc = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return rc;
}
