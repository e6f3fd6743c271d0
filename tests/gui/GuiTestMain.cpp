// The main of the window tests: wxWidgets is initialised once (it needs
// a display: the tests run through scripts/with-display.sh), then the
// tests run on this, the user-interface, thread.
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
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

namespace
{
bool ChildSignalHandled()
{
    struct sigaction child
    {
    };
    return sigaction(SIGCHLD, nullptr, &child) == 0 && child.sa_handler != SIG_DFL;
}

// The program starts its children through its own starter, which leaves
// the child signal alone. wx's starters (wxExecute and the desktop
// launchers) put in a handler whose wake-up writes run on whichever
// thread the signal lands on, a toolkit thread included: a test that
// brings one in is named here, and the suite fails.
class ChildSignalWatch : public testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const testing::TestInfo& test) override
    {
        if (m_Named || !ChildSignalHandled()) return;
        m_Named = true;
        std::fprintf(stderr, "%s.%s put in a child-signal handler (a wx starter ran)\n",
                     test.test_suite_name(), test.name());
    }

private:
    bool m_Named = false;
};
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ChildSignalWatch);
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
    if (ChildSignalHandled()) rc = 1;
    wxEntryCleanup();
    return rc;
}
