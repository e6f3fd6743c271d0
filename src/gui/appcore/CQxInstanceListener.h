// CQxInstanceListener: the receiving side of the hand-over. It listens on
// this instance's socket in the private directory ("quorl-<pid>.sock")
// and, on its own thread, reads each message a same-user instance sends,
// hands it to the sink and answers. Connections from another user are
// closed unread; a request record that breaks the record's rules is
// answered "not taken" without reaching the sink.
#pragma once

#include <string>
#include <thread>

class CQxInstanceSink;
class CQxInstanceSocket;

class CQxInstanceListener
{
public:
    // How long a sender may take to deliver its message.
    static constexpr int kReadTimeoutMs = 2000;

    explicit CQxInstanceListener(CQxInstanceSink& sink) : m_Sink(sink) {}
    CQxInstanceListener(const CQxInstanceListener&) = delete;
    CQxInstanceListener& operator=(const CQxInstanceListener&) = delete;
    ~CQxInstanceListener() { Stop(); }

    // Removes the sockets that instances which no longer run left behind,
    // makes this instance's socket (it appears only once it listens) and
    // starts the thread. False when any of that fails.
    bool Start(const std::string& directory);
    // Ends the thread (after the message it is serving) and removes the
    // socket. The sink must not be waiting for the calling thread.
    void Stop();

    // The socket file of the instance with this process id.
    static std::string SocketPath(const std::string& directory, long pid);
    // The process id in a socket file's name, or 0 when it is none.
    static long SocketPid(const std::string& name);

private:
    void Run();
    void Serve(CQxInstanceSocket& peer);

    CQxInstanceSink& m_Sink;
    std::thread m_Thread;
    int m_ListenFd = -1;
    int m_Wake[2] = {-1, -1};
    std::string m_Path;
};
