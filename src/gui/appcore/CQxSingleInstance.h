// CQxSingleInstance: one running instance per connection. Every instance
// of a user holds a shared lock on "running.lock" in the user's private
// directory for its whole life; a starting instance that cannot take it
// exclusively knows that another one runs. A second start that is to
// select a path hands the request to the running instances, one after
// another, until one takes it (it is for that one's connection), and then
// ends; otherwise the user may be asked whether to switch to the running
// one. Every instance also listens for those messages (CQxInstanceListener)
// and gives them to its window through a CQxInstanceSink.
//
// When no private directory can be had the instance runs alone: it asks
// nothing, hands nothing over and receives nothing.
//
// User-interface thread only (the sink is called on the listener's thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CQxInstanceListener;
class CQxInstanceRequest;
class CQxInstanceSink;
class CQxSettings;
struct CQxStartupFields;

class CQxSingleInstance
{
public:
    // The answer to "another instance runs: switch to it?".
    enum Answer
    {
        kYes,    // switch to it: this start ends
        kNo,     // open a second window
        kCancel, // end this start
    };
    enum Outcome
    {
        kStartNormally,
        kEndStart, // quietly: the running instance has it, or the user said so
    };

    // How long a running instance may take to answer one message before
    // the next one is tried.
    static constexpr int kAnswerTimeoutMs = 5000;

    // The directory is CQxRuntimeDir::Prepare()'s unless one is given.
    explicit CQxSingleInstance(std::string directory = {});
    CQxSingleInstance(const CQxSingleInstance&) = delete;
    CQxSingleInstance& operator=(const CQxSingleInstance&) = delete;
    // Stops listening and lets go of the running lock.
    ~CQxSingleInstance();

    // The registered-message id for a name (QxInstanceMessages::Register).
    static uint32_t RegisterMessage(const char* name);

    // Opens the running lock, once; true when another instance of this
    // user already runs. From then on this instance counts as running.
    bool OpenRunningLock();
    bool OthersRunning() const { return m_bOthersRunning; }

    // The start's single-instance rule, after the command line: with a
    // start path, the request (port, client, user in effect and that path)
    // is handed over and the start ends when an instance takes it; without
    // one, and when the command line leaves the question on, the user is
    // asked (Yes: the running instances come to the front; without a
    // question function nobody is asked and the start goes on).
    Outcome ApplyStartRule(const CQxStartupFields& fields, const std::wstring& port,
                           const std::wstring& client, const std::wstring& user,
                           const std::function<Answer()>& askIfRunning);
    Outcome ApplyStartRule(const CQxStartupFields& fields, CQxSettings& settings,
                           const std::function<Answer()>& askIfRunning);

    // "Quorl Send Command" to each listening instance in turn: true when one
    // took the request. False, sending nothing, when it does not fit.
    bool HandOver(const CQxInstanceRequest& request);
    // "Activate Previous Quorl" to every listening instance.
    void SendActivatePrevious();

    // The receiving side: false when this instance cannot listen.
    bool Listen(CQxInstanceSink& sink);
    void StopListening();

    const std::string& GetDirectory() const { return m_Directory; }

private:
    // Sends one message to every instance's socket, in the order of
    // their process ids, until stop says an answer is enough.
    void Broadcast(uint32_t message, uint32_t wParam, const unsigned char* record,
                   const std::function<bool(uint32_t answer)>& stop);

    std::string m_Directory;
    bool m_bDirectoryPrepared = false;
    int m_LockFd = -1;
    bool m_bOthersRunning = false;
    std::unique_ptr<CQxInstanceListener> m_pListener;
};
