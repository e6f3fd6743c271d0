// CQuorlLaunchHost: the launcher's window steps over the program's main
// window. While a program is waited for in place, menu, toolbar and
// button commands are dropped (FilterEvent, called from the
// application's event filter) and each timer first puts off the poll.
#pragma once

#include "CQxLaunchHost.h"

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <vector>

class CQuorlLaunchHost : public CQxLaunchHost
{
public:
    using MainWindow = std::function<wxFrame*()>;
    using FactSource = std::function<Facts()>;
    // frontmost: brings the main window and its last dialog in front.
    CQuorlLaunchHost(MainWindow mainWindow, FactSource facts, std::function<void()> frontmost);
    ~CQuorlLaunchHost() override;

    Facts GetFacts() override { return m_Facts(); }
    void AddToStatus(const std::wstring& text, int level) override;
    void BeginModalWait(LaunchOwner* owner, const std::wstring& caption,
                        bool reenableMain) override;
    void PumpModalWait() override;
    void EndModalWait() override;
    void RunAfter(int ms, std::function<void()> step) override;
    void HideMainWindow() override;

    static LaunchOwner* AsOwner(wxWindow* window) { return reinterpret_cast<LaunchOwner*>(window); }
    // The application's event filter: wxEventFilter::Event_Ignore for an
    // event a wait in place drops, else -1.
    static int FilterEvent(wxEvent& event);
    static bool IsWaiting();

private:
    struct Wait
    {
        wxString caption;
        bool reenableMain = false;
        wxWeakRef<wxWindow> owner; // may go while the program runs
    };
    class Step;

    MainWindow m_MainWindow;
    FactSource m_Facts;
    std::function<void()> m_Frontmost;
    std::vector<Wait> m_Waits;
    std::vector<std::unique_ptr<Step>> m_Steps;
};
