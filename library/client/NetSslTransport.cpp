/*
 * Runs a TLS stream over the TCP transport's socket. The handshake is lazy: the first
 * SendOrReceive, or PeerFingerprint on a connecting side, calls DoHandshake, which leaves ssl
 * ready or else closes the socket. From then on a SendOrReceive call moves bytes in one direction
 * at most once, waiting between tries for the readiness OpenSSL asked for. CheckPeerProtocol has
 * to run before the handshake, because the mismatch it sets diverts the exchange to plain TCP. A
 * negative sock marks a closed transport in all of these methods.
 */
#include "NetSslTransport.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cerrno>

#include "DebugTrace.h"
#include "HostErrors.h"
#include "MsecTimer.h"
#include "MsgOs.h"
#include "MsgRpc.h"
#include "NetErrors.h"
#include "NetSslLibrary.h"
#include "Tunables.h"

namespace
{
// The longest single wait where a time limit or keepAlive has to be looked at again between waits.
constexpr int kPollMs = 500;

bool Trace(int level)
{
    return Tunables::Get(DT_SSL) >= level;
}

// The peer went away without closing TLS: an EOF, not a library fault.
bool UnexpectedEof(int sslError)
{
    if (sslError == SSL_ERROR_SYSCALL) return true;
    // OpenSSL 3 reports a connection cut without a TLS close as SSL_ERROR_SSL with this reason.
    // The code is only peeked at, so the entry stays queued for the message built later.
    unsigned long code = ERR_peek_error();
    return sslError == SSL_ERROR_SSL && ERR_GET_LIB(code) == ERR_LIB_SSL &&
           ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}
} // namespace

NetSslTransport::NetSslTransport(int socket, bool accepted)
    : NetTcpTransport(socket, accepted), cipher("encrypted")
{
}

NetSslTransport::~NetSslTransport()
{
    // Within a destructor the call reaches this class's Close, so ssl is released before the TCP
    // base part is destroyed.
    Close();
}

const StrPtr& NetSslTransport::PeerFingerprint()
{
    if (IsAccepted()) return EmptyText();
    // Asked before the first exchange, the handshake runs now: an empty
    // answer would let the trust check pass while the stream could still
    // start. A failure is told by the next exchange.
    if (!ssl && sock >= 0 && !mismatch) DoHandshake(laterError);
    return credentials.GetFingerprint();
}

void NetSslTransport::CheckPeerProtocol(Error& e)
{
    // Only a SniffTls answer of 2 counts as a mismatch; after any other the handshake itself finds
    // out.
    if (sock < 0 || !IsAccepted() || SniffTls(sock) != 2) return;
    if (Trace(1)) DebugTrace::Printf("%s Handshake peek appears not to be for SSL.\n", Side());
    e.AddId(MsgRpc::SslNeedsPrefix);
    mismatch = true;
}

void NetSslTransport::FreeSsl()
{
    if (!ssl) return;
    // The socket adapter goes with the handle; it leaves the socket open.
    SSL_free(ssl);
    ssl = nullptr;
}

void NetSslTransport::AddHandshakeMessage(Error& e, int socketCode)
{
    // The reason is the socket code's name, or its number when it has no name; without a code it
    // is the oldest queued library error. With code 0 and an empty queue, as is usual after a
    // timeout, it stays empty.
    StrBuf why;
    if (socketCode)
    {
        const char* name = platform::WinsockName(socketCode);
        why << "(";
        if (name)
            why << name;
        else
            why << socketCode;
        why << ")";
    }
    else if (const char* reason = ERR_reason_error_string(ERR_peek_error()))
        why << "(" << reason << ")";
    ERR_clear_error();
    if (IsAccepted())
        e.AddId(MsgRpc::SslAccept) << why;
    else
        e.AddId(MsgRpc::SslConnect) << GetPortParser().Address() << why;
}

bool NetSslTransport::HandshakeLoop(Error& e)
{
    // T_NET_MAXWAIT can only shorten the limit: with 30 and 10 it is 10000 ms, with 30 and 0 it
    // stays 30000 ms.
    int64_t limitMs = int64_t(Tunables::Get(T_SSL_CLIENT_TIMEOUT)) * 1000;
    int64_t maxWaitMs = int64_t(Tunables::Get(T_NET_MAXWAIT)) * 1000;
    if (maxWaitMs && maxWaitMs < limitMs) limitMs = maxWaitMs;
    const char* step = IsAccepted() ? "SSL_accept" : "SSL_connect";
    int64_t spent = 0;
    for (;;)
    {
        // SSL_get_error looks at this thread's error queue as well as at the result, so an entry
        // left by an earlier call could make a mere want-read look fatal. errno is saved right
        // after the call because later calls may change it.
        ERR_clear_error();
        int r = IsAccepted() ? SSL_accept(ssl) : SSL_connect(ssl);
        int sysErr = errno;
        if (r == 1)
        {
            NetSslLibrary::Called(step);
            return true;
        }
        int err = SSL_get_error(ssl, r);
        bool readable = err == SSL_ERROR_WANT_READ;
        bool writable = err == SSL_ERROR_WANT_WRITE;
        if (!readable && !writable)
        {
            NetSslLibrary::Failed(step);
            // A protocol fault takes its text from the queue, which Failed has only peeked at. A
            // lost connection goes the other way, told by errno when the system set one and
            // otherwise by the queued reason.
            if (err == SSL_ERROR_SSL && !UnexpectedEof(err))
            {
                StrBuf text;
                NetSslLibrary::TakeErrorText(text);
                e.AddId(MsgOs::Sys) << "ssl handshake" << GetPortParser().Address() << text;
            }
            else
            {
                errno = sysErr;
                AddHandshakeMessage(e, err == SSL_ERROR_SYSCALL && sysErr
                                           ? platform::WinsockCodeFromErrno(errno)
                                           : 0);
            }
            return false;
        }
        // The limit holds both sides: a peer that stops half way through
        // must not hold a listener's thread for good either.
        MsecTimer timer;
        if (Wait(readable, writable, kPollMs) < 0)
        {
            e.AddSysError("select", StrPtr("socket"));
            return false;
        }
        spent += timer.MsecSince();
        // Only time spent in Wait is counted, and a wait that runs out just leads to another try.
        // With a limit of 2000 ms and waits of exactly 500 ms the fifth one ends the loop, since
        // 2000 is not above 2000.
        if (spent > limitMs)
        {
            AddHandshakeMessage(e, 0);
            return false;
        }
    }
}

// After a handshake was tried, either ssl is set and ready, or ssl is null, the socket is closed
// and e holds the reason; SendOrReceive relies on this and tests ssl alone. A repeated call
// returns at once.
void NetSslTransport::DoHandshake(Error& e)
{
    if (ssl || sock < 0 || mismatch) return;
    const char* side = IsAccepted() ? "server" : "client";
    // The context is only looked up here; the endpoint's Connect or Accept has to have made it
    // before.
    SSL_CTX* ctx = IsAccepted() ? NetSslLibrary::Server() : NetSslLibrary::Client();
    bool ok = false;
    if (!ctx)
        e.AddId(MsgRpc::SslInit);
    else if (!(ssl = SSL_new(ctx)))
    {
        NetSslLibrary::Failed("SSL_new");
        NetSslLibrary::AddStepError(e, "SSL_new");
    }
    else
    {
        NetSslLibrary::Called("SSL_new");
        ok = true;
        if (IsAccepted())
        {
            // This list governs TLS 1.2 and below; TLS 1.3 suites are set by a separate call and
            // keep the library's defaults. A library that lacks the named suite refuses the list,
            // and the handshake is given up.
            const char* suite =
                Tunables::Get(T_SSL_SECONDARY_SUITE) ? "CAMELLIA256-SHA" : "AES256-SHA";
            if (SSL_set_cipher_list(ssl, suite) != 1)
            {
                NetSslLibrary::Failed("SSL_set_cipher_list");
                NetSslLibrary::AddStepError(e, "SSL_set_cipher_list");
                ok = false;
            }
            else
                NetSslLibrary::Called("SSL_set_cipher_list");
        }
        if (ok && Trace(4))
        {
            DebugTrace::Printf("List of Cipher Suites supported:\n");
            for (int i = 0; const char* name = SSL_get_cipher_list(ssl, i); ++i)
                DebugTrace::Printf("  Priority %d: %s\n", i, name);
        }
        BIO* bio = ok ? BIO_new_socket(sock, BIO_NOCLOSE) : nullptr;
        if (ok && !bio)
        {
            NetSslLibrary::Failed("BIO_new_socket");
            NetSslLibrary::AddStepError(e, "BIO_new_socket");
            ok = false;
        }
        if (ok)
        {
            NetSslLibrary::Called("BIO_new_socket");
            // With the same BIO for both directions ssl takes over its one reference, so SSL_free
            // releases it too.
            SSL_set_bio(ssl, bio, bio);
            NetSslLibrary::Called("SSL_set_bio");
            ok = HandshakeLoop(e);
        }
    }

    if (ok && !IsAccepted())
    {
        // Nothing else stands for the server: without a certificate and
        // its fingerprint there would be nothing to check, so that is a
        // failed handshake, not a connection.
        X509* peer = SSL_get1_peer_certificate(ssl);
        if (!peer)
        {
            e.AddId(MsgRpc::SslConnect) << GetPortParser().Address() << "(no server certificate)";
            ok = false;
        }
        else
        {
            if (Trace(4))
            {
                char text[512];
                DebugTrace::Printf("Server certificate:\n");
                X509_NAME_oneline(X509_get_subject_name(peer), text, sizeof text);
                DebugTrace::Printf("\t subject: %s\n", text);
                X509_NAME_oneline(X509_get_issuer_name(peer), text, sizeof text);
                DebugTrace::Printf("\t issuer: %s\n", text);
            }
            // The reference obtained above passes to the credentials, so peer is not freed here.
            credentials.SetPeerCertificate(peer, e);
            ok = !e.Test() && credentials.GetFingerprint().Length() > 0;
        }
    }
    if (ok) return;

    if (Trace(1))
    {
        DebugTrace::Printf("%s NetSslTransport::DoHandshake In fail error code.\n", Side());
        DebugTrace::Printf("%s NetSslTransport::DoHandshake failed on %s side.\n", Side(), side);
    }
    // The handle goes first, so that Close finds no failed session to shut down. The message below
    // covers a failure that set no error of its own, such as an empty fingerprint.
    FreeSsl();
    if (!e.Test()) AddHandshakeMessage(e, 0);
    ERR_clear_error();
    Close();
}

// Ends the connection after a fatal read or write and says why. A system error counts only with a
// nonzero errno; SSL_ERROR_SYSCALL without one falls through to the EOF text. The queue must be
// read before it is cleared, and SslSend or SslRecv is added on top of the specific reason.
void NetSslTransport::Failure(int sslError, int sysErr, bool writing, Error& e)
{
    const char* step = writing ? "SSL_write" : "SSL_read";
    NetSslLibrary::Failed(step);
    if (sslError == SSL_ERROR_SYSCALL && sysErr)
    {
        errno = sysErr;
        NetErrors::SetFromErrno(errno);
        e.AddSocketError(writing ? "write" : "read", StrPtr("socket"));
    }
    else if (UnexpectedEof(sslError))
        e.AddId(MsgRpc::ErrorText)
            << (writing ? "SSL_write encountered an EOF." : "SSL_read encountered an EOF.");
    else
    {
        StrBuf text;
        if (!NetSslLibrary::TakeErrorText(text)) text.Set("unknown error");
        e.AddId(MsgOs::Sys) << step << "socket" << text;
    }
    ERR_clear_error();
    e.AddId(writing ? MsgRpc::SslSend : MsgRpc::SslRecv);
    Close();
}

int NetSslTransport::SendOrReceive(NetIoWindow& io, Error& sendError, Error& receiveError)
{
    if (sock < 0)
    {
        // Left by a handshake that PeerFingerprint ran. It is told once, on the sending side if
        // bytes are waiting there, then cleared, so later calls just return 0.
        if (laterError.Test())
        {
            (io.sendEnd > io.sendStart ? sendError : receiveError).Merge(laterError);
            laterError.Clear();
        }
        if (Trace(1))
            DebugTrace::Printf("%s NetSslTransport::SendOrReceive connection closed, returning w/o "
                               "doing anything.\n",
                               Side());
        return 0;
    }
    if (mismatch)
    {
        // One plain exchange, so that the peer can read why, then the end.
        int moved = NetTcpTransport::SendOrReceive(io, sendError, receiveError);
        Close();
        return moved;
    }
    if (!ssl)
    {
        DoHandshake(io.sendEnd > io.sendStart ? sendError : receiveError);
        if (!ssl) return 0;
    }

    // A direction takes part only if its window has room or data and its own error is below
    // E_WARN, so a failed send does not stop input from being read.
    bool wantRead = io.recvLimit > io.recvEnd && receiveError.GetSeverity() < E_WARN;
    bool wantWrite = io.sendEnd > io.sendStart && sendError.GetSeverity() < E_WARN;
    if (!wantRead && !wantWrite) return 0;

    const int trace = Tunables::Get(DT_SSL);
    const int maxWait = Tunables::Get(T_NET_MAXWAIT);
    const int64_t limitMs = int64_t(maxWait) * 1000;
    MsecTimer timer;
    for (;;)
    {
        // Writes first. A call that blocks says which readiness it needs;
        // trying again before that shows costs only a call that answers
        // the same, and keeps input the TLS layer already holds moving.
        if (wantWrite)
        {
            ERR_clear_error();
            // The contexts allow partial writes, so n may be less than asked. Of 20000 waiting
            // bytes one call may take a single full TLS record of 16384; sendStart moves on by
            // that much and 3616 are left for the next call.
            int n = SSL_write(ssl, io.sendStart, int(io.sendEnd - io.sendStart));
            int sysErr = errno;
            if (n > 0)
            {
                writeWaitsRead = writeWaitsWrite = false;
                if (trace >= 4) DebugTrace::Printf("%s NetSslTransport send %d bytes\n", Side(), n);
                lastRead = 0;
                io.sendStart += n;
                return 1;
            }
            int err = SSL_get_error(ssl, n);
            // TLS exchanges messages of its own, so a write can need input and a read can need
            // output; hence two flags for each direction.
            writeWaitsRead = err == SSL_ERROR_WANT_READ;
            writeWaitsWrite = err == SSL_ERROR_WANT_WRITE;
            if (!writeWaitsRead && !writeWaitsWrite)
            {
                Failure(err, sysErr, true, sendError);
                return 0;
            }
        }
        if (wantRead)
        {
            ERR_clear_error();
            int n = SSL_read(ssl, io.recvEnd, int(io.recvLimit - io.recvEnd));
            int sysErr = errno;
            if (n > 0)
            {
                readWaitsRead = readWaitsWrite = false;
                if (trace >= 4) DebugTrace::Printf("%s NetSslTransport recv %d bytes\n", Side(), n);
                lastRead = 1;
                io.recvEnd += n;
                return 1;
            }
            int err = SSL_get_error(ssl, n);
            if (err == SSL_ERROR_ZERO_RETURN)
            {
                // The peer closed TLS properly: the end, without error.
                lastRead = 0;
                Close();
                return 0;
            }
            readWaitsRead = err == SSL_ERROR_WANT_READ;
            readWaitsWrite = err == SSL_ERROR_WANT_WRITE;
            if (!readWaitsRead && !readWaitsWrite)
            {
                Failure(err, sysErr, false, receiveError);
                return 0;
            }
        }

        // The flags outlast the call, so those of a direction not wanted this time may be old and
        // have to be masked out.
        bool readable = (wantWrite && writeWaitsRead) || (wantRead && readWaitsRead);
        bool writable = (wantWrite && writeWaitsWrite) || (wantRead && readWaitsWrite);
        if (trace >= 5)
            DebugTrace::Printf("%s NetSslTransport::SendOrReceive wantRead=%d wantWrite=%d "
                               "writeWaitsWrite=%d writeWaitsRead=%d readWaitsWrite=%d "
                               "readWaitsRead=%d\n",
                               Side(), wantRead, wantWrite, writeWaitsWrite, writeWaitsRead,
                               readWaitsWrite, readWaitsRead);
        // Bytes already decrypted inside ssl no longer show on the socket, so with some pending
        // the wait is 0. Otherwise it is 500 ms if keepAlive or the time limit needs checking, and
        // -1 if neither does.
        int timeout = SSL_pending(ssl) > 0 ? 0 : (wantRead && keepAlive) || maxWait ? kPollMs : -1;
        int r = Wait(readable, writable, timeout);
        if (r < 0)
        {
            receiveError.AddSysError("select", StrPtr("socket"));
            return 0;
        }
        // Time runs from the start of this call and is checked only when a wait ends with nothing
        // ready. With maxWait 2 and idle waits of exactly 500 ms the fourth one, at 2000 ms, ends
        // the call. The socket stays open here, unlike after Failure.
        if (!r && maxWait && timer.MsecSince() >= limitMs)
        {
            if (trace >= 1) DebugTrace::Printf("%s SSL SendOrReceive maxwait expired.\n", Side());
            lastRead = 0;
            receiveError.AddId(MsgRpc::TcpDuration) << (wantRead ? "receive" : "send") << maxWait;
            return 0;
        }
        // Asked only while reading; the 500 ms waits bound how long a dead keepAlive goes
        // unnoticed on an idle socket.
        if (wantRead && keepAlive && !keepAlive->IsAlive())
        {
            lastRead = 0;
            receiveError.AddId(MsgRpc::TcpRecvInterrupted);
            return 0;
        }
    }
}

void NetSslTransport::Close()
{
    // A repeated call, such as the destructor's after a failure has already closed the socket,
    // only drops a handle that is left.
    if (sock < 0)
    {
        FreeSsl();
        return;
    }
    AwaitPeerClose();
    if (ssl)
    {
        // Only a peer that has sent its TLS close gets one in return. Otherwise the handle is
        // reset without sending, since SSL_shutdown must not follow a fatal error on the
        // connection.
        if (SSL_get_shutdown(ssl) & SSL_RECEIVED_SHUTDOWN)
            SSL_shutdown(ssl);
        else
            SSL_clear(ssl);
        ERR_clear_error();
        FreeSsl();
    }
    close(sock);
    sock = -1;
}
