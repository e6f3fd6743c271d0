/*
 * Compares the message catalogs with codes and texts written out by hand, then checks rules that
 * hold across whole tables. A code packs severity, argument count, generic code, subsystem and
 * number into 32 bits, and the argument count must agree with the placeholders in the text. The
 * trust messages get a test of their own because they do not follow the numbering rules of the
 * other tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "MsgClient.h"
#include "MsgOs.h"
#include "MsgParse.h"
#include "MsgRpc.h"
#include "MsgServer.h"
#include "MsgSupp.h"
#include "MsgTrust.h"

// The constants are usable where a code must be known at compile time
// (switches, id-mapping tables).
static_assert(MsgSupp::NoParm.code == 0x41210409);
// Equal addresses show that the named constant is the table's own record and not a copy of it.
static_assert(&MsgSupp::NoParm == &MsgSupp::table[7]);

namespace
{
// Holds a reference to the record, so the test reads the catalog itself beside the expected
// values.
struct Row
{
    const MessageId& id;
    uint32_t code;
    const char* text;
};

// Codes and texts written out independently of the tables, covering every
// subsystem and the awkward bytes: newlines, tabs, quotes, literals.
const Row rows[] = {
    {MsgOs::Sys, 0x33210001, "%operation%: %arg%: %errmsg%"},
    {MsgOs::Net, 0x33260003, "%operation%: %arg%: %errmsg%"},
    {MsgOs::NetUnknown, 0x33260004, "%operation%: %arg%: unknown network error %errno%"},
    {MsgOs::NameTooLong, 0x3321000C,
     "Filename '%filename%' is length %actual% which exceeds the internal length limit of "
     "%maxlen%."},
    {MsgSupp::NoTrans, 0x22040401, "No Translation for parameter '%arg%' value '%value%'!"},
    {MsgSupp::InvalidDate, 0x31010402, "Invalid date '%date%'."},
    {MsgSupp::NoParm, 0x41210409, "Required parameter '%arg%' not set!"},
    {MsgSupp::FileTransFailed, 0x2204040E,
     "Translation of file content failed near line %arg%[ file %name%]"},
    {MsgSupp::OptionData, 0x1300041F, "-%flag%%flag2%='%value%'"},
    {MsgSupp::PathTransFailed, 0x23040424,
     "Translation of %path% from %charset1% to %charset2% failed -- correct before proceeding."},
    {MsgRpc::NotPartner, 0x30260C06, "RpcTransport: partner is not a Tessaryn client/server."},
    {MsgRpc::SslConnect, 0x32260C17,
     "SSL connect to %host% failed %error%.\n\tRemove SSL protocol prefix from QXPORT."},
    {MsgRpc::SslNotCompiled, 0x40260C23,
     "Trying to use SSL when SSL library has not been compiled into program."},
    {MsgRpc::ErrorText, 0x31260C25, "%errortext%"},
    {MsgRpc::HostKeyUnknown, 0x33260C30,
     "The authenticity of '%host%' can't be established,\nthis may be your first attempt to "
     "connect to this QXPORT.\nThe fingerprint for the key sent to your client is\n%key%[\nTo "
     "allow connection use the '%cmd%' command.]"},
    {MsgRpc::HostKeyChanged, 0x33260C31,
     "******* WARNING QXPORT IDENTIFICATION HAS CHANGED! *******\nIt is possible that someone is "
     "intercepting your connection\nto the Tessaryn QXPORT '%host%'\nIf this is not a scheduled "
     "key change, then you should contact\nyour Tessaryn administrator.\nThe fingerprint for the "
     "mismatched key sent to your client is\n%key%[\nTo allow connection use the '%cmd%' "
     "command.]"},
    {MsgRpc::SslCfgExpire, 0x31260C35,
     "Certificate config.txt: invalid EX value \"%exValue%\", must be number > 0 and <= 24855 "
     "days."},
    {MsgRpc::NoHostname, 0x40260C47, "Cannot find hostname to use for QXPORT."},
    {MsgParse::TooManyDots, 0x31011023, "Only three %'...'% permitted in '%arg%'."},
    {MsgParse::TooManyStars, 0x31011024, "Too many %'*'%'s in '%arg%'."},
    {MsgParse::IncompatibleWildcards, 0x32011026,
     "Incompatible wildcards '%arg%' %'<->'% '%arg2%'."},
    {MsgParse::TooManyWildCombinations, 0x3027104F,
     "Excessive combinations of wildcards in path and maps."},
    {MsgServer::UnknownCommand, 0x30011C1A, "Unknown command.  Try '%'qx help'%' for info."},
    {MsgServer::TriggerFailed, 0x32051C2F, "'%trigger%' validation failed: %result%"},
    {MsgServer::SubmitFailed, 0x31051C30,
     "Submit validation failed -- fix problems then use '%'qx submit -c'% %change%'."},
    {MsgServer::TriggerOutput, 0x11051D6A, "%result%"},
    {MsgServer::NoPortInAddress, 0x31011EA0,
     "This network address '%addr%' does not include a port name or number."},
    {MsgClient::Fatal, 0x40222002, "Fatal client error; disconnecting!"},
    {MsgClient::NoMerger, 0x30222008, "No merge program specified with $DERERAD or $MERGE."},
    {MsgClient::MergePrompt, 0x11222016,
     "Accept(a) Edit(e) Diff(d) Merge (m) Skip(s) Help(?) [%mergeDefault%]: "},
    {MsgClient::DigestMismatch, 0x33222025,
     "%clientFile% corrupted during transfer (or bad on the server) %clientDigest% vs "
     "%serverDigest%"},
    {MsgClient::EditKept, 0x3122202B, "Edited File %file% kept due to errors."},
    {MsgSupp::HelpDelete, 0x1000042A,
     "%'--delete (-d)'%: specifies that the object should be deleted."},
    {MsgSupp::HelpStatus, 0x100004B4,
     "%'--status (-l)'%: specifies that status information should be displayed"},
    {MsgSupp::HelpReplacement, 0x100004E7,
     "%'--replacement (-r)'%: specifies that a replacement is affected."},
};

struct Table
{
    const char* name;
    const MessageId* records;
    int count;
    int subsystem;
    // Written by hand, so adding or removing a message means changing this number as well.
    int expected;
};

// MsgTrust is left out: its Help and NotSsl share one code, which would break the checks for
// ascending and unique numbers.
const Table tables[] = {
    {"MsgOs", MsgOs::table, MsgOs::count, 0, 8},
    {"MsgSupp", MsgSupp::table, MsgSupp::count, 1, 31},
    {"MsgRpc", MsgRpc::table, MsgRpc::count, 3, 46},
    {"MsgParse", MsgParse::table, MsgParse::count, 4, 18},
    {"MsgServer", MsgServer::table, MsgServer::count, 7, 7},
    {"MsgClient", MsgClient::table, MsgClient::count, 8, 34},
};

// Placeholders that take a value, by the rules of the error's argument walk:
// "%%" and %'literal'% take none.
int CountPlaceholders(const char* p)
{
    int n = 0;
    // Each branch moves p past what it has read, and the loop ends when no percent sign is left.
    // For "'%arg%' %'<->'% '%arg2%'" the result is 2.
    while ((p = std::strchr(p, '%')))
    {
        if (p[1] == '\'')
        {
            // The search starts after the opening quote, so that quote cannot be taken for the
            // closing one. Percent signs inside a literal are skipped with it.
            const char* close = std::strstr(p + 2, "'%");
            // An unclosed literal ends the count; what was found so far is returned.
            if (!close) break;
            p = close + 2;
        }
        else if (p[1] == '%')
            p += 2;
        else
        {
            const char* close = std::strchr(p + 1, '%');
            if (!close) break;
            ++n;
            // Going on after the closing sign matters when placeholders touch. In "%flag%%flag2%"
            // the next sign opens flag2; starting from the closing one would read the two as "%%"
            // and miss a value.
            p = close + 1;
        }
    }
    return n;
}
} // namespace

TEST(MessageCatalog, CodesAndTexts)
{
    for (const Row& r : rows)
    {
        // Names the message in the output if one of the checks below fails.
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.id.code, r.code);
        EXPECT_STREQ(r.id.fmt, r.text);
    }
}

TEST(MessageCatalog, CodeDecodesIntoItsFields)
{
    // The code 0x41210409 splits into severity 4, one argument and generic 0x21, which is 33. The
    // low half 0x0409 is 1 * 1024 + 9: subsystem 1, number 9.
    const MessageId& id = MsgSupp::NoParm;
    EXPECT_EQ(id.Severity(), 4);
    EXPECT_EQ(id.ArgCount(), 1);
    EXPECT_EQ(id.Generic(), 33);
    EXPECT_EQ(id.Subsystem(), 1);
    EXPECT_EQ(id.SubCode(), 9);
    EXPECT_STREQ(id.fmt, "Required parameter '%arg%' not set!");

    // Same text, different messages: the system-call and the socket form.
    EXPECT_STREQ(MsgOs::Sys.fmt, MsgOs::Net.fmt);
    // The low halves are 0x0001 and 0x0003, so the two stay distinct although text and argument
    // count are the same.
    EXPECT_NE(MsgOs::Sys.UniqueCode(), MsgOs::Net.UniqueCode());
    EXPECT_EQ(MsgOs::Sys.Generic(), 33);
    EXPECT_EQ(MsgOs::Net.Generic(), 38);
}

TEST(MessageCatalog, TablesAreCompleteOrderedAndConsistent)
{
    // Shared by all the tables, so a code used twice is found even when the two records are in
    // different tables.
    std::set<int> seen;
    for (const Table& t : tables)
    {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.count, t.expected);
        // Starts below zero so that number 0 would be accepted as the first.
        int last = -1;
        for (int i = 0; i < t.count; ++i)
        {
            const MessageId& id = t.records[i];
            SCOPED_TRACE(id.fmt);
            EXPECT_EQ(id.Subsystem(), t.subsystem);
            EXPECT_GT(id.SubCode(), last) << "numbers must ascend without repeats";
            last = id.SubCode();
            // insert reports false in second when the code is already in the set.
            EXPECT_TRUE(seen.insert(id.UniqueCode()).second);
            EXPECT_GE(id.Severity(), 1);
            EXPECT_LE(id.Severity(), 4);
            // Must stop the test here, because the next checks read through the pointer.
            ASSERT_NE(id.fmt, nullptr);
            EXPECT_NE(id.fmt[0], '\0');
            // A text edited without its code shows up here: adding a placeholder raises the count
            // on one side only.
            EXPECT_EQ(id.ArgCount(), CountPlaceholders(id.fmt));
        }
    }

    int help = 0;
    for (int i = 0; i < MsgSupp::count; ++i)
        if (std::strncmp(MsgSupp::table[i].fmt, "%'--", 4) == 0)
        {
            ++help;
            // The upper half 0x1000 means severity 1, no arguments and generic 0. The lower half
            // differs from record to record.
            EXPECT_EQ(MsgSupp::table[i].code >> 16, 0x1000u) << MsgSupp::table[i].fmt;
        }
    // Keeps the loop from passing without having found any help text.
    EXPECT_EQ(help, 7);
}

TEST(MessageCatalog, TrustMessages)
{
    ASSERT_EQ(MsgTrust::count, 3);
    // The low half is zero in all three trust codes, so they differ in severity at most and cannot
    // be told apart by number.
    EXPECT_EQ(MsgTrust::Help.code, 0x10000000u);
    EXPECT_EQ(MsgTrust::Usage.code, 0x30000000u);
    EXPECT_EQ(MsgTrust::NotSsl.code, 0x10000000u);
    EXPECT_STREQ(MsgTrust::Usage.fmt,
                 "qx [ -p port ] trust [ -y -n -d -l -f -r -i <fingerprint> ]\n"
                 "\tOnly one of -y -n -d -l -i is allowed.\n"
                 "\tUse qx trust -h for detailed help.\n");
    EXPECT_STREQ(MsgTrust::NotSsl.fmt, "Only SSL connections require trust");

    std::string help = MsgTrust::Help.fmt;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.rfind("\n\ttrust -- Establish trust of an SSL connection\n\n", 0), 0u);
    EXPECT_NE(help.find("\tThe -r flag specifies that a replacement fingerprint is to be\n"
                        "\taffected.  Replacement"),
              std::string::npos);
    EXPECT_EQ(help.substr(help.size() - 8), "\tor -d.\n");
    // Together with the checked start, middle and end, the length catches text lost or added
    // elsewhere.
    EXPECT_EQ(help.size(), 1774u);
}
