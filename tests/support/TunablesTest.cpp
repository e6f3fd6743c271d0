/*
 * Checks the process-wide table of named settings, where debug levels fill the first DT_COUNT rows
 * and the tunables follow. Text such as "rpc=3,net=2" goes through SetList, which scales a suffix,
 * limits the value to the row's range and rounds it; lookups by index or name then read it back.
 * The first set of a row saves the value that Unset restores. Since the table outlives a test, the
 * fixture unsets everything afterwards, and loops that set values do so between rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "StrBuf.h"
#include "Tunables.h"

namespace
{
// The table is process-wide: every test leaves it as it found it.
class TunablesTest : public ::testing::Test
{
protected:
    void TearDown() override { Tunables::UnsetAll(); }
};
} // namespace

TEST_F(TunablesTest, RowsKeepTheirOrderAndIndexes)
{
    // Adding or removing a row changes this number, and the line count at the end of
    // ListsAndAllDebug with it.
    EXPECT_EQ(Tunables::Count(), 201);
    EXPECT_EQ(DT_COUNT, 26);
    struct
    {
        int index;
        const char* name;
    } rows[] = {
        {DT_DB, "db"},
        {DT_NET, "net"},
        {DT_RECORDS, "records"},
        {DT_RPC, "rpc"},
        {DT_TIME, "time"},
        {DT_DVCS, "dvcs"},
        {T_CLUSTER_JOURNAL_SHARED, "cluster.journal.shared"},
        {T_FILESYS_WINDOWS_LFN, "filesys.windows.lfn"},
        {T_NET_TCPSIZE, "net.tcpsize"},
        {T_RPC_HIMARK, "rpc.himark"},
        {T_SSL_CLIENT_TIMEOUT, "ssl.client.timeout"},
        {T_ISTAT_MIMIC_ICHANGES, "istat.mimic.ichanges"},
    };
    // Checked in both directions, so a constant that has slipped out of step with its row is
    // noticed.
    for (auto& r : rows)
    {
        EXPECT_STREQ(Tunables::Name(r.index), r.name);
        EXPECT_EQ(Tunables::IndexOf(r.name), r.index);
    }
    EXPECT_EQ(T_ISTAT_MIMIC_ICHANGES, Tunables::Count() - 1);
    // A name must match in full: one letter less or one part more finds nothing.
    EXPECT_EQ(Tunables::IndexOf("net.tcpsiz"), -1);
    EXPECT_EQ(Tunables::IndexOf("net.tcpsize.x"), -1);
    EXPECT_FALSE(Tunables::Exists("nope"));
    // An unknown name reads as 0, the same as a setting whose value is 0. Exists tells the two
    // apart.
    EXPECT_EQ(Tunables::GetByName("nope"), 0);
    EXPECT_EQ(Tunables::Name(Tunables::Count()), nullptr);
    EXPECT_EQ(Tunables::Get(-1), 0);
}

TEST_F(TunablesTest, Defaults)
{
    // Debug levels start at -1, which is also the floor that "net=-7" is raised to in the next
    // test.
    for (int i = 0; i < DT_COUNT; ++i)
        EXPECT_EQ(Tunables::Get(i), -1) << Tunables::Name(i);
    EXPECT_EQ(Tunables::Get(T_NET_TCPSIZE), 524288);
    EXPECT_EQ(Tunables::Get(T_RPC_HIMARK), 2000);
    EXPECT_EQ(Tunables::Get(T_RPC_LOWMARK), 700);
    EXPECT_EQ(Tunables::Get(T_FILESYS_DETECTUNICODE), 1);
    EXPECT_EQ(Tunables::GetByName("diff.slimit2"), 100000000);
    // Having a default does not count as being set.
    for (int i = 0; i < Tunables::Count(); ++i)
        EXPECT_FALSE(Tunables::IsSet(i)) << Tunables::Name(i);
}

// Each item is set alone on a fresh table.
TEST_F(TunablesTest, ClampsScalesAndRounds)
{
    // A value is scaled by its suffix, held within 32 bits, limited to the row's range and rounded
    // up to its step. "net.tcpsize=600000" lies between 585 and 586 steps of 1024 and becomes 586
    // * 1024 = 600064. "net.tcpsize=4096m" would be 2 to the power 32; it saturates at 2147483647
    // and is then lowered to the maximum, 268435456.
    struct
    {
        const char* item;
        int index;
        int expected;
    } rows[] = {
        {"net.tcpsize=1000", T_NET_TCPSIZE, 1024},     // raised to the minimum
        {"net.tcpsize=100k", T_NET_TCPSIZE, 102400},   // unit 1024
        {"net.tcpsize=600000", T_NET_TCPSIZE, 600064}, // rounded up to 1024
        {"net.tcpsize=1025", T_NET_TCPSIZE, 2048},
        {"net.tcpsize=1m", T_NET_TCPSIZE, 1048576},
        {"net.tcpsize=300M", T_NET_TCPSIZE, 268435456}, // lowered to the maximum
        {"net.tcpsize=-5", T_NET_TCPSIZE, 1024},
        {"sys.rename.wait=10", T_SYS_RENAME_WAIT, 50},
        {"sys.rename.wait=2k", T_SYS_RENAME_WAIT, 2000}, // unit 1000
        {"diff.sthresh=3K", T_DIFF_STHRESH, 3000},
        {"filesys.bufsize=2m", T_FILESYS_BUFSIZE, 2097152},
        {"map.maxwild=3m", T_MAP_MAXWILD, 3}, // unit 1: a suffix changes nothing
        {"map.maxwild=30", T_MAP_MAXWILD, 10},
        {"filesys.detectunicode=0", T_FILESYS_DETECTUNICODE, 0},
        {"net=3", DT_NET, 3},
        {"net=11", DT_NET, 10},
        {"net=-7", DT_NET, -1},
        // Suffixed values that leave 32 bits saturate before clamping
        // instead of wrapping round to the minimum.
        {"rpc.himark=2097152k", T_RPC_HIMARK, 2147483647},
        {"rpc.himark=4294967296", T_RPC_HIMARK, 2147483647},
        {"rpc.himark=99999999999999999999999999m", T_RPC_HIMARK, 2147483647},
        {"net.tcpsize=4096m", T_NET_TCPSIZE, 268435456},
        {"diff.slimit1=-99999999999999999999999m", T_DIFF_SLIMIT1, 10000},
        // Rounding up near the top stays within 32 bits.
        {"net.tcpsize=268435455", T_NET_TCPSIZE, 268435456},
    };
    for (auto& r : rows)
    {
        Tunables::SetList(r.item);
        EXPECT_EQ(Tunables::Get(r.index), r.expected) << r.item;
        EXPECT_TRUE(Tunables::IsSet(r.index)) << r.item;
        // Several rows set the same tunable, so without this IsSet could be true from the row
        // before.
        Tunables::UnsetAll();
    }
}

TEST_F(TunablesTest, ListsAndAllDebug)
{
    // The unknown name and the item without "=" are passed over, and the good items around them
    // still apply.
    Tunables::SetList("rpc=3,bogus=1,net=2,net.tcpsize");
    EXPECT_EQ(Tunables::Get(DT_RPC), 3);
    EXPECT_EQ(Tunables::Get(DT_NET), 2);
    EXPECT_EQ(Tunables::Get(DT_MAP), -1);
    EXPECT_FALSE(Tunables::IsSetByName("net.tcpsize"));

    StrBuf listed;
    // With 0 just the set rows are listed, in table order: net comes before rpc although rpc was
    // set first. With 1, further down, unset rows appear too.
    Tunables::List(listed, 0);
    EXPECT_STREQ(listed.Text(), "net: 2\nrpc: 3\n");

    // A bare number goes to the debug levels alone; the first tunable after them keeps its 0.
    Tunables::SetList("5");
    for (int i = 0; i < DT_COUNT; ++i)
        EXPECT_EQ(Tunables::Get(i), 5) << Tunables::Name(i);
    EXPECT_EQ(Tunables::Get(T_CLUSTER_JOURNAL_SHARED), 0);

    // Not a decimal number and not a list: nothing changes.
    Tunables::SetList("7k");
    Tunables::SetList("x");
    EXPECT_EQ(Tunables::Get(DT_DB), 5);

    listed.Clear();
    Tunables::List(listed, 1);
    std::string all = listed.Text();
    // rfind limited to position 0 is a test for how the text starts. The line breaks around the
    // next search text make it match one whole line.
    EXPECT_EQ(all.rfind("db: 5\n", 0), 0u);
    EXPECT_NE(all.find("\nnet.tcpsize: 524288\n"), std::string::npos);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 201);
}

TEST_F(TunablesTest, UnsetRestoresTheValueBeforeTheFirstSet)
{
    Tunables::Unset("rpc.himark");
    EXPECT_EQ(Tunables::Get(T_RPC_HIMARK), 2000);
    EXPECT_FALSE(Tunables::IsSet(T_RPC_HIMARK));

    // Unset must go back to 2000, not to the 5000 in between: a second set may not overwrite the
    // saved value.
    Tunables::SetList("rpc.himark=5000");
    Tunables::SetList("rpc.himark=9000");
    EXPECT_EQ(Tunables::Get(T_RPC_HIMARK), 9000);
    Tunables::Unset("rpc.himark");
    EXPECT_EQ(Tunables::Get(T_RPC_HIMARK), 2000);
    EXPECT_FALSE(Tunables::IsSet(T_RPC_HIMARK));

    Tunables::SetAllDebug(4);
    Tunables::UnsetAll();
    EXPECT_EQ(Tunables::Get(DT_SSL), -1);
}

// The accepted form is an optional minus, at least one digit and at most one k or m in either
// case. The limit is 32 bits after scaling by 1024: 2097151k is 2147482624 and fits, 2097152k is
// 2147483648 and is one too many, while the same number negated just fits. This is stricter than
// SetList, which takes "rpc.himark=4294967296" and saturates it.
TEST_F(TunablesTest, ValidValues)
{
    struct
    {
        const char* text;
        int valid;
    } rows[] = {
        {"0", 1},
        {"-12", 1},
        {"100k", 1},
        {"7M", 1},
        {"2097151k", 1},
        {"2097152k", 0},
        {"-2097152k", 1},
        {"2047m", 1},
        {"2048m", 0},
        {"2147483647", 1},
        {"2147483648", 0},
        {"-2147483648", 1},
        {"99999999999999999999", 0},
        {"", 0},
        {"-", 0},
        {"k", 0},
        {"12kb", 0},
        {"1 ", 0},
        {" 1", 0},
        {"+1", 0},
    };
    for (auto& r : rows)
        EXPECT_EQ(Tunables::IsValidValue(r.text), r.valid) << r.text;
}
