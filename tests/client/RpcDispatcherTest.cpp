// The dispatcher's look-up: newest table first, rows without a handler
// passed over, and a name matched whole (the client's functions share a
// long prefix, so a prefix or a longer name must not pass for another).
#include <gtest/gtest.h>

#include "RpcDispatcher.h"

namespace
{
void Older(Rpc&, Error&) {}
void Newer(Rpc&, Error&) {}

const RpcFunctionEntry kOld[] = {
    {"client-WriteFile", Older},
    {"client-Write", Older},
    {"echo", Older},
    {"client-Gone", nullptr},
    {"", Older},
    {nullptr, nullptr},
};
const RpcFunctionEntry kNew[] = {
    {"client-WriteFile", Newer}, {"echo", nullptr},  {"client-Only", Newer},
    {"client-WriteFile", Older}, {nullptr, nullptr},
};

TEST(RpcDispatcherTest, FindsTheNewestRowWithAHandlerByTheWholeName)
{
    RpcDispatcher d;
    d.Add(kOld);
    d.Add(kNew);
    struct Case
    {
        StrPtr name;
        const RpcFunctionEntry* row;
    } cases[] = {
        {StrPtr("client-WriteFile"), &kNew[0]}, // the newer table first, its first row
        {StrPtr("client-Write"), &kOld[1]},     // a prefix of another name
        {StrPtr("echo"), &kOld[2]},             // the newer row has no handler
        {StrPtr("client-Only"), &kNew[2]},
        {StrPtr(""), &kOld[4]},
        {StrPtr("client-Gone"), nullptr}, // listed, not served
        {StrPtr("client-WriteFil"), nullptr},
        {StrPtr("client-WriteFileX"), nullptr},
        {StrPtr("client-Write\0File", 17), nullptr},
        {StrPtr("Client-WriteFile"), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.Find(c.name), c.row) << std::string(c.name.Text(), size_t(c.name.Length()));
    EXPECT_EQ(d.Find("client-Write"), &kOld[1]);
}

TEST(RpcDispatcherTest, ATableAddedLaterTakesOverItsNames)
{
    RpcDispatcher d;
    EXPECT_EQ(d.Find("echo"), nullptr);
    d.Add(kOld);
    EXPECT_EQ(d.Find("client-WriteFile"), &kOld[0]);
    EXPECT_EQ(d.Find("client-Only"), nullptr);
    d.Add(kNew);
    EXPECT_EQ(d.Find("client-WriteFile"), &kNew[0]);
    EXPECT_EQ(d.Find("client-Only"), &kNew[2]);
}
} // namespace
