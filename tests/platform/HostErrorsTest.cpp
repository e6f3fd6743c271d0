/*
 * Checks the translation of the host's errno and resolver codes into Winsock numbers and names,
 * and the texts for those errors. The texts come from the host's own wording, not from Windows.
 * Numbers without a counterpart have their own expected answers.
 */
#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>

#include "HostErrors.h"

using namespace platform;

TEST(HostErrorsTest, SocketErrorsCarryTheWinsockNames)
{
    struct Row
    {
        int err;
        int code;
        const char* name;
    } rows[] = {
        {ECONNREFUSED, 10061, "WSAECONNREFUSED"}, {ETIMEDOUT, 10060, "WSAETIMEDOUT"},
        {ECONNRESET, 10054, "WSAECONNRESET"},     {EPIPE, 10054, "WSAECONNRESET"},
        {EAGAIN, 10035, "WSAEWOULDBLOCK"},        {EHOSTUNREACH, 10065, "WSAEHOSTUNREACH"},
        {EADDRINUSE, 10048, "WSAEADDRINUSE"},     {EINTR, 10004, "WSAEINTR"},
    };
    // The mapping is not one to one: EPIPE and ECONNRESET both become 10054, so errno cannot be
    // recovered from the code.
    for (const Row& r : rows)
    {
        EXPECT_EQ(WinsockCodeFromErrno(r.err), r.code) << r.name;
        EXPECT_STREQ(WinsockName(r.code), r.name);
    }
    // 0 stands both for no error and for an errno without a Winsock counterpart.
    EXPECT_EQ(WinsockCodeFromErrno(0), 0);
    EXPECT_EQ(WinsockCodeFromErrno(EDOM), 0);

    EXPECT_EQ(WinsockCodeFromResolver(EAI_NONAME), 11001);
    EXPECT_STREQ(WinsockName(11001), "WSAHOST_NOT_FOUND");
    EXPECT_EQ(WinsockCodeFromResolver(EAI_AGAIN), 11002);
    // EAI_SYSTEM only says that the cause is in errno, so that value is passed along and decides
    // the result.
    EXPECT_EQ(WinsockCodeFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);

    // Inside the Winsock range but without a constant, and outside it.
    EXPECT_STREQ(WinsockName(10072), "NO_ERROR");
    EXPECT_EQ(WinsockName(10150), nullptr);
    EXPECT_EQ(WinsockName(0), nullptr);
}

TEST(HostErrorsTest, TextsAreTheHostsOwn)
{
    EXPECT_EQ(ErrnoText(ENOENT), "No such file or directory");
    EXPECT_EQ(ErrnoText(ECONNREFUSED), "Connection refused");
    EXPECT_FALSE(ErrnoText(99999).empty());
    EXPECT_EQ(ResolverText(EAI_NONAME), gai_strerror(EAI_NONAME));
    EXPECT_EQ(ResolverText(EAI_SYSTEM, ENOENT), "No such file or directory");
}
