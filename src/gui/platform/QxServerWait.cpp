#include "QxServerWait.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <memory>
#include <thread>

#include "CQxAppState.h"
#include "CQxCommand.h"
#include "CQxCommandRunner.h"
#include "CommandIds.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

namespace guiplatform
{
namespace
{
// How often the loop looks at quitting and at a run that ended without
// a reply (the bus gone).
constexpr int kWaitCheckMs = 50;
// How often a wait for the free lock looks at it.
constexpr int kFreeCheckMs = 10;

bool g_Active = false;
wxDialog* g_Box = nullptr;
std::chrono::milliseconds g_BoxDelay{500};

// Hears the run's end through the bus.
class DoneTarget : public ReplyTarget
{
public:
    intptr_t OnBusMessage(BusMessage& message) override
    {
        if (message.message != WM_SERVER_WAIT_DONE) return 0;
        done = true;
        ExitIfActive();
        return 0;
    }
    // Only the wait's own loop may be ended here: a modal box opened
    // inside the wait (a password) runs a loop of its own, and ending
    // that one would end the wrong wait. The check ends it later.
    void ExitIfActive()
    {
        if (loop && loop->IsRunning() && wxEventLoopBase::GetActive() == loop) loop->Exit();
    }
    bool done = false;
    wxGUIEventLoop* loop = nullptr;
};

class CheckTimer : public wxTimer
{
public:
    explicit CheckTimer(std::function<void()> tick) : m_Tick(std::move(tick)) {}
    void Notify() override { m_Tick(); }

private:
    std::function<void()> m_Tick;
};

wxDialog* MakeBox(wxWindow* parent, const wxString& text, const std::function<void()>& cancel)
{
    auto* box = new wxDialog(parent, CommandIds::ToWx(IDD_SERVER_WAIT),
                             LoadStringResource(IDS_SERVER_WAIT_TITLE), wxDefaultPosition,
                             wxDefaultSize, wxCAPTION);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(box, wxID_ANY,
                                text.empty() ? LoadStringResource(IDS_SERVER_WAIT_TEXT) : text),
               0, wxALL, box->FromDIP(16));
    auto* button = new wxButton(box, CommandIds::ToWx(IDC_SERVER_WAIT_CANCEL),
                                LoadStringResource(IDS_SERVER_WAIT_CANCEL));
    sizer->Add(button, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, box->FromDIP(16));
    box->SetSizerAndFit(sizer);
    button->Bind(wxEVT_BUTTON, [cancel](wxCommandEvent&) { cancel(); });
    // Escape and the window's close mean Cancel; the box goes with the
    // wait, not before.
    box->Bind(wxEVT_CLOSE_WINDOW,
              [cancel](wxCloseEvent& e)
              {
                  cancel();
                  if (e.CanVeto()) e.Veto();
              });
    box->SetEscapeId(CommandIds::ToWx(IDC_SERVER_WAIT_CANCEL));
    if (parent)
        box->CentreOnParent();
    else
        box->Centre();
    return box;
}

// The wait proper: work runs as a runner task whose cancel flag is flag.
// The key is taken here when takeKey; busyText is the refusal's line.
ServerWaitResult Wait(const std::function<bool(const std::atomic<bool>&, int)>& work,
                      std::shared_ptr<std::atomic<bool>> flag, CQxCommand* command, bool takeLock,
                      const std::wstring& busyText, wxWindow* parent, const wxString& boxText)
{
    ServerWaitResult result;
    if (g_Active)
    {
        ::PostStatusMsg(LoadStringResource(IDS_SERVER_WAIT_NESTED).ToStdWstring(), kStatusWarning);
        return result;
    }
    CQxAppState* app = GetAppState();
    if (!app) return result;
    if (app->m_ServerState.IsQuitting())
    {
        result.end = ServerWaitEnd::kCancelled;
        return result;
    }
    int key = 0;
    const bool takeKey = takeLock && (!command || !command->HasServerKey());
    if (takeKey)
    {
        if (!app->GetServerLock(key))
        {
            ::PostStatusMsg(busyText, kStatusWarning);
            return result;
        }
        if (command) command->SetServerKey(key);
    }
    auto giveBack = [&]
    {
        if (!takeKey) return;
        if (command) command->ForgetServerKey();
        app->ReleaseServerLock(key);
    };

    MessageBus* bus = MessageBus::Current();
    DoneTarget target;
    TargetId targetId = bus ? bus->Register(&target) : 0;
    auto answer = std::make_shared<std::atomic<bool>>(false);
    CQxCommandRunner::Task task;
    task.cancel = flag;
    task.replyTarget = targetId;
    task.replyMsg = WM_SERVER_WAIT_DONE;
    // The work holds references into the caller's frame: the loop below
    // does not end before the worker has left it.
    task.work = [&work, command, key,
                 answer](const std::atomic<bool>& cancel) -> std::unique_ptr<MessagePayload>
    {
        try
        {
            answer->store(work(cancel, key));
        }
        catch (const std::exception& e)
        {
            if (!command) throw;
            command->FailRun(CQxCommandRunner::FailureText(command->GetName(), e.what()));
        }
        catch (...)
        {
            if (!command) throw;
            command->FailRun(CQxCommandRunner::FailureText(command->GetName(), ""));
        }
        return nullptr;
    };
    CQxCommandRunner& runner = CQxCommandRunner::Get();
    const CQxCommandRunner::TaskId id = runner.StartTask(std::move(task));
    if (!id)
    {
        if (bus) bus->Unregister(targetId);
        giveBack();
        result.end = ServerWaitEnd::kCancelled;
        return result;
    }

    g_Active = true;
    wxGUIEventLoop loop;
    target.loop = &loop;
    std::unique_ptr<wxWindowDisabler> disabler;
    wxDialog* box = nullptr;
    const auto started = std::chrono::steady_clock::now();
    auto cancel = [&runner, id] { runner.CancelTask(id); };
    CheckTimer check(
        [&]
        {
            if (app->m_ServerState.IsQuitting()) cancel();
            if (target.done || !runner.IsTaskRunning(id))
            {
                target.done = true;
                target.ExitIfActive();
                return;
            }
            if (!box && std::chrono::steady_clock::now() - started >= g_BoxDelay)
            {
                box = MakeBox(parent ? parent : wxTheApp->GetTopWindow(), boxText, cancel);
                g_Box = box;
                disabler = std::make_unique<wxWindowDisabler>(box);
                box->Show();
                box->Raise();
            }
        });
    check.Start(kWaitCheckMs);
    // The reply ends the loop at once; the timer covers one that cannot
    // come (the bus shut down at quitting). Once the reply is posted the
    // worker no longer touches the caller's frame.
    while (!target.done)
        loop.Run();
    check.Stop();
    disabler.reset();
    if (box)
    {
        g_Box = nullptr;
        box->Hide();
        box->Destroy();
    }
    g_Active = false;
    if (bus) bus->Unregister(targetId);
    giveBack();

    if (flag->load())
        result.end = ServerWaitEnd::kCancelled;
    else
    {
        result.end = ServerWaitEnd::kDone;
        result.value = answer->load();
    }
    return result;
}
} // namespace

bool ServerWaitResult::Succeeded(const CQxCommand& command) const
{
    return Done() && value && !command.GetError();
}

ServerWaitResult RunAndWait(CQxCommand& command, const std::function<bool()>& run, int key,
                            wxWindow* parent)
{
    command.Init(0, false, false, key);
    auto flag = std::make_shared<std::atomic<bool>>(false);
    command.SetCancelFlag(flag);
    std::function<bool(const std::atomic<bool>&, int)> work = [&run](const std::atomic<bool>&, int)
    { return run(); };
    return Wait(
        work, flag, &command, true,
        FormatStringResource(IDS_COMMAND_SERVER_BUSY, {wxString(command.GetName())}).ToStdWstring(),
        parent, wxString());
}

void ServerWork::Prepare(CQxCommand& command) const
{
    command.Init(0, false, false, key);
    command.SetCancelFlag(cancel);
}

ServerWaitResult WaitForWork(const std::function<bool(const ServerWork&)>& work, wxWindow* parent,
                             const wxString& boxText)
{
    auto flag = std::make_shared<std::atomic<bool>>(false);
    ServerWork series;
    series.cancel = flag;
    // The key is known once the wait has taken it, before the worker
    // starts.
    std::function<bool(const std::atomic<bool>&, int)> run = [&](const std::atomic<bool>&, int key)
    {
        series.key = key;
        return work(series);
    };
    return Wait(run, flag, nullptr, true, LoadStringResource(IDS_SERVER_WAIT_BUSY).ToStdWstring(),
                parent, boxText);
}

bool WaitForServerFree(std::chrono::milliseconds limit, wxWindow* parent)
{
    CQxAppState* app = GetAppState();
    if (!app) return true;
    // Run even when the lock is free: what was posted before (a pane's
    // reply) is handled before the wait ends.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    const auto until = std::chrono::steady_clock::now() + limit;
    std::function<bool(const std::atomic<bool>&, int)> work =
        [app, until](const std::atomic<bool>& cancel, int)
    {
        while (!cancel.load() && app->m_ServerState.IsBusy() &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(kFreeCheckMs));
        return !app->m_ServerState.IsBusy();
    };
    const ServerWaitResult result =
        Wait(work, flag, nullptr, false, std::wstring(), parent, wxString());
    return result.Done() && result.value;
}

bool IsServerWaitActive()
{
    return g_Active;
}

wxDialog* ServerWaitBox()
{
    return g_Box;
}

std::chrono::milliseconds ServerWaitBoxDelay()
{
    return g_BoxDelay;
}

void SetServerWaitBoxDelay(std::chrono::milliseconds delay)
{
    g_BoxDelay = delay;
}
} // namespace guiplatform
