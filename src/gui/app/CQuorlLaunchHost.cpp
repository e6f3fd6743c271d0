/*
 * Takes the main window out of use while a launched program is waited for, brings it back
 * afterwards, and runs timed continuations. BeginModalWait pushes a record of what it changed and
 * EndModalWait pops the latest one, so the calls must be paired and nested waits unwind in reverse
 * order. The count g_waits moves in step with these records, and the static FilterEvent reads it
 * to decide whether commands are dropped. Continuations stay in m_Steps until they have run.
 */
#include "CQuorlLaunchHost.h"

#include "CMainFrame.h"
#include "QxAppServices.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>

#include <algorithm>

namespace
{
// Waits in place now running (they can nest).
int g_waits = 0;
} // namespace

// One timed continuation; it goes once it has run.
class CQuorlLaunchHost::Step : public wxTimer
{
public:
    Step(CQuorlLaunchHost& host, std::function<void()> step) : m_Host(host), m_Run(std::move(step))
    {
    }
    void Notify() override
    {
        // What is still needed moves into locals first: the step may pump events, and the removal
        // queued below can then delete this object before run() returns.
        auto run = std::move(m_Run);
        CQuorlLaunchHost& host = m_Host;
        Step* self = this;
        // Deleted after its notification has returned.
        wxTheApp->CallAfter(
            [&host, self]
            {
                auto& steps = host.m_Steps;
                // Matched by address, since other steps may have been added or removed between
                // queuing and running this.
                steps.erase(std::remove_if(steps.begin(), steps.end(),
                                           [self](const std::unique_ptr<Step>& s)
                                           { return s.get() == self; }),
                            steps.end());
            });
        if (run) run();
    }
    // A step still due when the program ends runs then, so that its
    // watcher still cleans up after the program.
    void RunNow()
    {
        // Stopped first, so that the timer cannot fire as well.
        Stop();
        if (auto run = std::move(m_Run)) run();
    }

private:
    CQuorlLaunchHost& m_Host;
    std::function<void()> m_Run;
};

CQuorlLaunchHost::CQuorlLaunchHost(MainWindow mainWindow, FactSource facts,
                                   std::function<void()> frontmost)
    : m_MainWindow(std::move(mainWindow)), m_Facts(std::move(facts)),
      m_Frontmost(std::move(frontmost))
{
}

CQuorlLaunchHost::~CQuorlLaunchHost()
{
    for (auto& step : m_Steps)
        step->RunNow();
}

void CQuorlLaunchHost::AddToStatus(const std::wstring& text, int level)
{
    PostStatusMsg(text, level);
}

bool CQuorlLaunchHost::IsWaiting()
{
    return g_waits > 0;
}

int CQuorlLaunchHost::FilterEvent(wxEvent& event)
{
    // -1 lets the event go on to its normal handling.
    if (g_waits == 0) return -1;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU || type == wxEVT_BUTTON) return wxEventFilter::Event_Ignore;
    if (type == wxEVT_TIMER)
    {
        // The timer event itself is not dropped; it goes on after the poll is put off.
        if (CMainFrame* frame = g_pMainFrame.load()) frame->DelayAutoRefresh();
    }
    return -1;
}

void CQuorlLaunchHost::BeginModalWait(LaunchOwner* owner, const std::wstring& caption,
                                      bool reenableMain)
{
    Wait wait;
    wait.reenableMain = reenableMain;
    wxFrame* main = m_MainWindow();
    if (main)
    {
        wait.caption = main->GetTitle();
        main->SetTitle(caption);
        // A window found enabled is enabled again by EndModalWait whatever the caller asked; one
        // already disabled follows reenableMain.
        if (main->IsEnabled())
        {
            main->Disable();
            wait.reenableMain = true;
        }
    }
    // Undoes the cast in AsOwner; a LaunchOwner pointer is a wxWindow pointer in disguise.
    wait.owner = reinterpret_cast<wxWindow*>(owner);
    if (!owner && main)
    {
        // The main window's dialog in front, when there is one.
        for (wxWindow* w : wxTopLevelWindows)
        {
            auto* top = dynamic_cast<wxTopLevelWindow*>(w);
            if (top && top != main && top->IsShown() && top->IsActive() && top->GetParent() == main)
                wait.owner = top;
        }
    }
    if (wait.owner) wait.owner->Disable();
    if (main) main->Iconize(true);
    m_Waits.push_back(wait);
    ++g_waits;
}

void CQuorlLaunchHost::PumpModalWait()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop) return;
    // A loop told to end only ends this pass.
    while (loop->Pending())
    {
        if (!loop->Dispatch() && wxTheApp->GetMainLoop()) break;
    }
    // Runs work queued with CallAfter too, such as the removal of finished steps.
    wxTheApp->ProcessPendingEvents();
}

void CQuorlLaunchHost::EndModalWait()
{
    // An unmatched call changes nothing, which keeps g_waits from falling below zero.
    if (m_Waits.empty()) return;
    const Wait wait = m_Waits.back();
    m_Waits.pop_back();
    --g_waits;
    wxFrame* main = m_MainWindow();
    // Null when there was no owner or it was destroyed during the wait.
    wxWindow* owner = wait.owner.get();
    auto* ownerTop = dynamic_cast<wxTopLevelWindow*>(owner);
    if (ownerTop && ownerTop->IsIconized()) ownerTop->Iconize(false);
    if (main && wait.reenableMain)
    {
        main->Enable();
        main->Raise();
        main->SetFocus();
    }
    // Done after the main window, so that the owner is the one left in front with the focus.
    if (owner)
    {
        owner->Enable();
        owner->Raise();
        owner->SetFocus();
    }
    if (main)
    {
        // In nested waits the inner record holds the outer wait's caption, so the first title
        // returns with the outermost end.
        main->SetTitle(wait.caption);
        main->Iconize(false);
        main->Show();
    }
    if (m_Frontmost) m_Frontmost();
}

void CQuorlLaunchHost::RunAfter(int ms, std::function<void()> step)
{
    // The list owns the timer before it starts; a timer destroyed early would never fire.
    m_Steps.push_back(std::make_unique<Step>(*this, std::move(step)));
    m_Steps.back()->StartOnce(ms);
}

void CQuorlLaunchHost::HideMainWindow()
{
    if (wxFrame* main = m_MainWindow()) main->Hide();
}
