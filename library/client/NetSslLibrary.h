// NetSslLibrary: what the secure transport needs of the TLS library
// (OpenSSL 3) once per process: its initialisation and version check, the
// client and the server context, and the texts of its error queue.
//
// Each context is made once, under its own mutex, taken with a 1000 ms
// wait; when the wait runs out the work goes on without it, and of two
// contexts made at once one is kept and the other freed. The contexts
// live until the program ends.
#pragma once

#include <openssl/ssl.h>

#include "Error.h"
#include "StrBuf.h"

class NetSslCredentials;

class NetSslLibrary
{
public:
    // The client context, made on the first call; null with e set when
    // the library cannot be used. service names the port in messages.
    static SSL_CTX* ClientContext(const StrPtr& service, Error& e);
    // The server context, made on the first call with these credentials
    // (read first when they hold no key yet).
    static SSL_CTX* ServerContext(NetSslCredentials& credentials, const StrPtr& service, Error& e);
    // The contexts as they are, or null.
    static SSL_CTX* Client();
    static SSL_CTX* Server();

    // The version number of the library in use and the least one the
    // code takes, as major.minor.fix.
    static unsigned long RuntimeVersion();
    static void VersionText(unsigned long number, StrBuf& out);
    static constexpr unsigned long kLeastVersion = 0x1000100fUL; // 1.0.1

    // The traces of a step: "%s Successfully called.\n" at "ssl" level
    // 2; "%s Failed: %s\n" with the library's text (or "%s Failed.\n")
    // at level 1.
    static void Called(const char* step);
    static void Failed(const char* step);
    // Takes the oldest text of the error queue and empties the queue;
    // false when it was empty.
    static bool TakeErrorText(StrBuf& out);
    // The failed step as a system error: "%step%: SSL library: %text%".
    static void AddStepError(Error& e, const char* step);
};
