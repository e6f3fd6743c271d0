// CQxInstanceListener: the receiving side of the hand-over. It listens on
// this instance's socket in the private directory ("quorl-<pid>.sock")
// and, on a task of the program's (QxAppTasks), reads each message a
// same-user instance sends, hands it to the sink and answers. Connections from another user are
// closed unread; a request record that breaks the record's rules is
// answered "not taken" without reaching the sink.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

class CQxInstanceSink;
class CQxInstanceSocket;

class CQxInstanceListener
{
public:
    // How long a sender may take to deliver its message.
    static constexpr int kReadTimeoutMs = 2000;
    // How often a waiting listener looks at its task's cancel flag.
    static constexpr int kCancelCheckMs = 100;

    explicit CQxInstanceListener(CQxInstanceSink& sink) : m_Sink(sink) {}
    CQxInstanceListener(const CQxInstanceListener&) = delete;
    CQxInstanceListener& operator=(const CQxInstanceListener&) = delete;
    ~CQxInstanceListener() { Stop(); }

    // Removes the sockets that instances which no longer run left behind,
    // makes this instance's socket (it appears only once it listens) and
    // starts its task. False when any of that fails (no task starter
    // included).
    bool Start(const std::string& directory);
    // Ends the task (after the message it is serving), waits until it has
    // ended and removes the socket. The sink must not be waiting for the
    // calling thread. A task cancelled by its owner ends by itself.
    void Stop();

    // The socket file of the instance with this process id.
    static std::string SocketPath(const std::string& directory, long pid);
    // The process id in a socket file's name, or 0 when it is none.
    static long SocketPid(const std::string& name);

private:
    void Run(const std::atomic<bool>& cancel);
    void Serve(CQxInstanceSocket& peer);
    void Close();

    CQxInstanceSink& m_Sink;
    std::mutex m_Lock;
    std::condition_variable m_Ended;
    bool m_Running = false; // the task has not ended yet
    int m_ListenFd = -1;
    int m_Wake[2] = {-1, -1};
    std::string m_Path;
};
