// NetErrors: the calling thread's last socket error, as a Winsock code
// (10061 for a refused connection, 11001 for an unknown host), which is
// what the network layer's messages and its callers' checks expect. The
// transports set it from errno or a resolver result after each failing
// call.
#pragma once

class NetErrors
{
public:
    static int LastCode();
    static void SetCode(int code);
    // The Winsock code for a socket errno value, or for a getaddrinfo
    // result (EAI_SYSTEM takes its meaning from savedErrno).
    static void SetFromErrno(int err);
    static void SetFromResolver(int code, int savedErrno);

    // 1 when the last socket error is not 0.
    static int Pending() { return LastCode() != 0; }
    // 1 when the last system error (errno) is not 0.
    static int SysPending();
    // 1 when either is.
    static int AnyPending() { return Pending() || SysPending(); }

    // The host's text for a Winsock code: the text of the errno value or
    // resolver result it stands for.
    static void Text(int code, char* buf, int size);
};
