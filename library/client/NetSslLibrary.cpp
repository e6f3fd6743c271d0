#include "NetSslLibrary.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "DebugTrace.h"
#include "MsgOs.h"
#include "MsgRpc.h"
#include "NetSslCredentials.h"
#include "Tunables.h"

namespace
{
std::atomic<SSL_CTX*> clientContext{nullptr};
std::atomic<SSL_CTX*> serverContext{nullptr};
std::mutex clientMutex;
std::mutex serverMutex;

// The mutex when it comes within 1000 ms; else the work goes on without.
// Asked for again every millisecond rather than waited for with a timed
// lock: the thread checker does not see the steady-clock timed lock, and
// contention is rare (only while a context is first made).
class ContextLock
{
public:
    explicit ContextLock(std::mutex& m) : m(m)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (!(held = m.try_lock()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!held && Tunables::Get(DT_SSL) >= 1)
            DebugTrace::Printf("Unable to acquire lock on windows.\n");
    }
    ~ContextLock()
    {
        if (held) m.unlock();
    }

private:
    std::mutex& m;
    bool held = false;
};

// The steps every context needs first: the version check, the error
// texts and the library itself. False with e set.
bool Initialize(const char* side, const StrPtr& service, Error& e)
{
    // This library version locks for itself: it asks for no lock table.
    unsigned long runtime = NetSslLibrary::RuntimeVersion();
    if (Tunables::Get(DT_SSL) >= 1)
    {
        StrBuf have, want;
        NetSslLibrary::VersionText(runtime, have);
        NetSslLibrary::VersionText(NetSslLibrary::kLeastVersion, want);
        DebugTrace::Printf("%s OpenSSL runtime version %s\n", side, have.Text());
        DebugTrace::Printf("%s OpenSSL compile version %s\n", side, want.Text());
    }
    if ((runtime & ~0xFFFUL) < 0x10001000UL)
    {
        e.AddId(MsgRpc::SslVersion) << "1.0.1";
        if (Tunables::Get(DT_SSL) >= 1)
            DebugTrace::Printf("%s Version mismatch between compile OpenSSL version and runtime "
                               "OpenSSL version.\n",
                               side);
        return false;
    }

    static const struct
    {
        const char* step;
        uint64_t options;
    } kStrings[] = {{"SSL_load_error_strings", OPENSSL_INIT_LOAD_SSL_STRINGS},
                    {"ERR_load_BIO_strings", OPENSSL_INIT_LOAD_CRYPTO_STRINGS}};
    for (const auto& s : kStrings)
    {
        if (OPENSSL_init_ssl(s.options, nullptr) == 1)
        {
            NetSslLibrary::Called(s.step);
            continue;
        }
        NetSslLibrary::Failed(s.step);
        NetSslLibrary::AddStepError(e, s.step);
        e.AddId(MsgRpc::SslInit);
        e.AddId(MsgRpc::SslCtx) << service;
        return false;
    }
    if (OPENSSL_init_ssl(0, nullptr) != 1)
    {
        NetSslLibrary::Failed("SSL_library_init");
        e.AddId(MsgRpc::SslNotCompiled);
        return false;
    }
    NetSslLibrary::Called("SSL_library_init");
    return true;
}

SSL_CTX* NewContext(const SSL_METHOD* method, const StrPtr& service, Error& e)
{
    SSL_CTX* ctx = SSL_CTX_new(method);
    if (!ctx)
    {
        NetSslLibrary::Failed("SSL_CTX_new");
        NetSslLibrary::AddStepError(e, "SSL_CTX_new");
        e.AddId(MsgRpc::SslCtx) << service;
        return nullptr;
    }
    NetSslLibrary::Called("SSL_CTX_new");
    // A write may end part way, and its retry may come from a buffer that
    // has moved: the stream above compacts its buffers.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    NetSslLibrary::Called("SSL_CTX_set_mode");
    return ctx;
}

// Keeps the first context made; a second one made without the lock goes.
SSL_CTX* Install(std::atomic<SSL_CTX*>& slot, SSL_CTX* ctx)
{
    SSL_CTX* expected = nullptr;
    if (slot.compare_exchange_strong(expected, ctx)) return ctx;
    SSL_CTX_free(ctx);
    return expected;
}
} // namespace

unsigned long NetSslLibrary::RuntimeVersion()
{
    return OpenSSL_version_num();
}

void NetSslLibrary::VersionText(unsigned long number, StrBuf& out)
{
    out.Clear();
    out << int((number >> 28) & 0xF) << "." << int((number >> 20) & 0xFF) << "."
        << int((number >> 12) & 0xFF);
}

SSL_CTX* NetSslLibrary::Client()
{
    return clientContext.load();
}

SSL_CTX* NetSslLibrary::Server()
{
    return serverContext.load();
}

SSL_CTX* NetSslLibrary::ClientContext(const StrPtr& service, Error& e)
{
    if (SSL_CTX* ctx = clientContext.load()) return ctx;
    ContextLock lock(clientMutex);
    if (SSL_CTX* ctx = clientContext.load()) return ctx;
    if (Tunables::Get(DT_SSL) >= 2)
        DebugTrace::Printf(
            "%s NetSslTransport::SslClientInit - Initializing client CTX structure.\n", "<-");
    if (!Initialize("<-", service, e)) return nullptr;
    SSL_CTX* ctx = NewContext(TLS_client_method(), service, e);
    return ctx ? Install(clientContext, ctx) : nullptr;
}

SSL_CTX* NetSslLibrary::ServerContext(NetSslCredentials& credentials, const StrPtr& service,
                                      Error& e)
{
    if (SSL_CTX* ctx = serverContext.load()) return ctx;
    ContextLock lock(serverMutex);
    if (SSL_CTX* ctx = serverContext.load()) return ctx;
    if (Tunables::Get(DT_SSL) >= 2)
        DebugTrace::Printf(
            "%s NetSslTransport::SslServerInit - Initializing server CTX structure.\n", "->");
    if (!Initialize("->", service, e)) return nullptr;
    if (!credentials.Key())
    {
        credentials.ReadCredentials(e);
        if (e.GetSeverity() >= E_WARN) return nullptr;
    }
    SSL_CTX* ctx = NewContext(TLS_server_method(), service, e);
    if (!ctx) return nullptr;
    // The context keeps references of its own to the key and certificate.
    static const char* const kSteps[] = {"SSL_CTX_use_PrivateKey", "SSL_CTX_use_certificate"};
    int ok[] = {SSL_CTX_use_PrivateKey(ctx, credentials.Key()),
                SSL_CTX_use_certificate(ctx, credentials.Certificate())};
    for (int i = 0; i < 2; ++i)
    {
        if (ok[i] == 1)
        {
            Called(kSteps[i]);
            continue;
        }
        Failed(kSteps[i]);
        AddStepError(e, kSteps[i]);
        e.AddId(MsgRpc::SslCtx) << service;
        SSL_CTX_free(ctx);
        return nullptr;
    }
    // The server shows its key; the client decides whether to trust it
    // by its fingerprint, so no client certificate is asked for.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    Called("SSL_CTX_set_verify");
    return Install(serverContext, ctx);
}

void NetSslLibrary::Called(const char* step)
{
    if (Tunables::Get(DT_SSL) >= 2) DebugTrace::Printf("%s Successfully called.\n", step);
}

void NetSslLibrary::Failed(const char* step)
{
    if (Tunables::Get(DT_SSL) < 1) return;
    unsigned long code = ERR_peek_error();
    if (!code)
    {
        DebugTrace::Printf("%s Failed.\n", step);
        return;
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    DebugTrace::Printf("%s Failed: %s\n", step, text);
}

bool NetSslLibrary::TakeErrorText(StrBuf& out)
{
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (!code) return false;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    out.Set(text);
    return true;
}

void NetSslLibrary::AddStepError(Error& e, const char* step)
{
    StrBuf text;
    if (!TakeErrorText(text)) text.Set("unknown error");
    e.AddId(MsgOs::Sys) << step << "SSL library" << text;
}
