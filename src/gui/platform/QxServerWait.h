// The one way the window waits for the server: the caller's command runs
// on a worker of CQxCommandRunner with a cancel flag of its run, while
// the user-interface thread goes on painting and handling input in the
// only nested event loop the program keeps.
//
// While a wait runs, the server lock is out on its behalf (the frame's
// Cancel is enabled and reaches the command; other server commands are
// refused as busy). After a short delay a small box says that the
// program waits for the server and offers Cancel; from then on it takes
// the input of every other window. A second wait is refused while one
// runs, so that no handler starts an operation over state a waiting one
// still uses. Quitting (the server state's flag) cancels the wait.
//
// Threads: user-interface thread only. It works before the main loop
// runs (the login at start) as well as inside it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <wx/string.h>

class CQxCommand;
class wxDialog;
class wxWindow;

namespace guiplatform
{
enum class ServerWaitEnd
{
    kDone,      // the run returned; its answer is in value
    kCancelled, // Cancel, the frame's Cancel or quitting ended it
    kRefused,   // not started: another wait runs, or the server is busy
};

struct ServerWaitResult
{
    ServerWaitEnd end = ServerWaitEnd::kRefused;
    // What the run answered (a command's Run: false when it did not
    // start); false unless end is kDone.
    bool value = false;

    bool Done() const { return end == ServerWaitEnd::kDone; }
    bool Cancelled() const { return end == ServerWaitEnd::kCancelled; }
    // Done, the run answered true and the command has no error.
    bool Succeeded(const CQxCommand& command) const;
};

// Runs run, the command's own synchronous call (for example
// [&] { return where.Run(path); }), on a runner worker and waits for it.
// The wait makes the command a synchronous one (Init) under key, the
// caller's, when given (or one the command already holds); otherwise it
// takes the server lock for it and gives it back afterwards. The command
// gets the run's cancel flag. A refusal shows a status line saying why;
// a cancelled command shows its own.
ServerWaitResult RunAndWait(CQxCommand& command, const std::function<bool()>& run, int key = 0,
                            wxWindow* parent = nullptr);

// What work that is more than one command call gets: the key the wait
// took for it and the run's cancel flag. Prepare makes a command one of
// the series: synchronous, under the key, cancelled with the wait.
struct ServerWork
{
    int key = 0;
    std::shared_ptr<const std::atomic<bool>> cancel;

    bool Cancelled() const { return cancel && cancel->load(); }
    void Prepare(CQxCommand& command) const;
};

// The same for a series of commands (or other work that must finish
// before the caller goes on): work runs on a runner worker under a key
// the wait takes for it, and should look at Cancelled between its steps.
// boxText, when given, is what the box says instead of the wait for the
// server (a tool the window waits for).
ServerWaitResult WaitForWork(const std::function<bool(const ServerWork&)>& work,
                             wxWindow* parent = nullptr, const wxString& boxText = wxString());

// Waits until the server lock is free, at most limit, the window going
// on meanwhile (a start-up step waiting for the pane's commands). True
// when it is free; false after the limit, a cancel or when refused.
bool WaitForServerFree(std::chrono::milliseconds limit, wxWindow* parent = nullptr);

// True while a wait runs (its nested loop is on the stack).
bool IsServerWaitActive();

// The box of the running wait; null before it shows and when none runs.
wxDialog* ServerWaitBox();

// How long a wait runs before its box shows (500 ms); tests lengthen it.
std::chrono::milliseconds ServerWaitBoxDelay();
void SetServerWaitBoxDelay(std::chrono::milliseconds delay);
} // namespace guiplatform
