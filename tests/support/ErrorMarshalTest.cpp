/*
 * Checks the ways an Error is turned into data and read back, and the texts it builds for system
 * and network errors. Form 1 carries formatted texts; form 2 carries codes, formats and arguments,
 * plus the place where the next argument goes, so the receiver can go on adding them. The
 * variables form spreads the same parts over a dictionary. Besides round trips, the tests feed
 * hand-built, truncated and out-of-range data to the readers. Results are mostly compared as
 * formatted text, where the newest message comes first.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "BufferDict.h"
#include "Error.h"
#include "MsgOs.h"
#include "NetErrors.h"
#include "StrBufDict.h"
#include "StrUtil.h"

namespace
{
const MessageId kCopy = {MessageId::Make(E_FAILED, 2, 17, 6, 200), "copy %from% to %to%"};
// Formats to "50% done [x]" when pct is 50: a variable, a doubled percent for a literal one, and
// quoted text whose brackets must come out as they are.
const MessageId kDone = {MessageId::Make(E_WARN, 1, 3, 6, 201), "%pct%%% %'done [x]'%"};
const MessageId kTwo = {MessageId::Make(E_FAILED, 2, 5, 6, 202), "first %a% then %b%"};

std::string Text(const Error& e)
{
    StrBuf b;
    e.Format(b);
    return std::string(b.Text(), b.Length());
}

// Returns a marker for a missing variable, so that it can be told apart from one that is present
// but empty.
std::string Value(StrDict* d, const char* name)
{
    const StrPtr* v = d ? d->Find(name) : nullptr;
    return v ? std::string(v->Text(), v->Length()) : "<absent>";
}

// Form-1 bytes by hand: severity, class, ids with offsets, block.
std::string Form1(int severity, int generic, std::initializer_list<int> offsets,
                  const std::string& block)
{
    StrBuf b;
    StrUtil::PackDecimal(b, severity);
    StrUtil::PackDecimal(b, generic);
    StrUtil::PackDecimal(b, int(offsets.size()));
    for (int o : offsets)
    {
        // The ids get the same plain code, since the tests using this helper look at the texts and
        // the id count, not at the codes.
        StrUtil::PackDecimal(b, 0x10000000);
        StrUtil::PackDecimal(b, o);
    }
    StrUtil::PackDecimalString(b, StrPtr(block.data(), int(block.size())));
    return std::string(b.Text(), b.Length());
}

StrPtr View(const std::string& s)
{
    return StrPtr(s.data(), int(s.size()));
}
} // namespace

TEST(ErrorMarshal, Form1RoundTripKeepsTheFormattedTexts)
{
    Error e;
    // The percent sign inside the argument must survive, although the packed text is itself read
    // as a format in which percent is special.
    e.AddId(kCopy) << "a%b"
                   << "c";
    e.AddId(kDone) << "50";
    StrBuf packed;
    e.PackForm1(packed);

    Error back;
    back.UnpackForm1(packed);
    EXPECT_EQ(back.GetSeverity(), E_FAILED);
    EXPECT_EQ(back.GetGeneric(), 17);
    ASSERT_EQ(back.IdCount(), 2);
    EXPECT_EQ(Text(back), Text(e));
    EXPECT_EQ(Text(back), "50% done [x]\ncopy a%b to c");
    // Form 1 does not bring back the separate codes. Both ids get the severity and class of the
    // whole error, even kDone, which was a warning of class 3.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(back.IdAt(i)->code, uint32_t(E_FAILED) << 28 | 17u << 16);

    // An unpacked error copies and packs like any other.
    Error copy = back;
    StrBuf again;
    copy.PackForm1(again);
    Error twice;
    twice.UnpackForm1(again);
    EXPECT_EQ(Text(twice), Text(e));

    Error empty;
    StrBuf zero;
    // An empty error packs to the digit 0 and its terminator. Unpacking that into an error already
    // in use clears it.
    empty.PackForm1(zero);
    EXPECT_EQ(std::string(zero.Text(), zero.Length()), std::string("0\0", 2));
    back.UnpackForm1(zero);
    EXPECT_FALSE(back.Test());
}

TEST(ErrorMarshal, Form1ReadsTheSendersTexts)
{
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes inside the strings. The cut id list is written in pieces
    // because "\01" would be read as one octal character. With two ids, "one" and its terminator
    // fill bytes 0 to 3, so "two" starts at offset 4.
    struct Case
    {
        const char* name;
        std::string packed;
        int ids;
        std::string text;
    } cases[] = {
        {"doubled percent", Form1(3, 1, {0}, "50%% done\0"s), 1, "50% done"},
        {"values follow the text", Form1(3, 1, {0}, "copy %s to %s\0a\0b\0"s), 1, "copy a to b"},
        {"values run out", Form1(3, 1, {0}, "copy %s to %s\0a\0"s), 1, "copy a to "},
        {"lone percent at the end", Form1(2, 1, {0}, "100%\0"s), 1, "100%"},
        {"two ids", Form1(3, 1, {0, 4}, "one\0two\0"s), 2, "two\none"},
        {"offset outside the block", Form1(3, 1, {99}, "x\0"s), 1, ""},
        {"no terminator", Form1(3, 1, {0}, "cut"s), 1, "cut"},
        {"cut inside the id list",
         "3\0"s
         "1\0"s
         "2\0"s
         "268435456\0"s,
         1, ""},
        {"empty", "0\0"s, 0, ""},
        {"nothing at all", ""s, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Error e;
        e.UnpackForm1(View(c.packed));
        EXPECT_EQ(e.IdCount(), c.ids);
        EXPECT_EQ(Text(e), c.text);
    }

    // More ids announced than an error holds: the first twenty, and the
    // block is still found after the rest of the pairs.
    StrBuf many;
    StrUtil::PackDecimal(many, 3);
    StrUtil::PackDecimal(many, 1);
    StrUtil::PackDecimal(many, 25);
    for (int i = 0; i < 25; ++i)
    {
        StrUtil::PackDecimal(many, 0);
        // Each text is one letter and its terminator, so text i starts at 2 * i.
        StrUtil::PackDecimal(many, 2 * i);
    }
    std::string block;
    for (int i = 0; i < 25; ++i)
        block += std::string(1, char('a' + i)) + '\0';
    StrUtil::PackDecimalString(many, View(block));
    Error e;
    e.UnpackForm1(many);
    ASSERT_EQ(e.IdCount(), Error::kMaxIds);
    StrBuf last;
    // FormatOne counts from one: with twenty ids kept, number 20 is "t", the twentieth letter.
    e.FormatOne(Error::kMaxIds, last);
    EXPECT_STREQ(last.Text(), "t");
}

TEST(ErrorMarshal, Form2RoundTripKeepsCodesFormatsArgumentsAndTheWalk)
{
    Error e;
    e.AddId(kCopy) << "here"
                   << "there";
    e.AddId(kTwo) << "x"; // %b% still open
    StrBuf packed;
    e.PackForm2(packed);
    // The walk offset travels as an extra variable in the packed data, but must not be left behind
    // in the sender's dictionary.
    EXPECT_EQ(Value(e.GetDict(), "errorMarshall2WalkOffset"), "<absent>");

    Error back;
    back.UnpackForm2(packed);
    EXPECT_EQ(back.GetSeverity(), E_FAILED);
    // Both ids are E_FAILED; at equal severity the class comes from the later one, here 5 and not
    // 17.
    EXPECT_EQ(back.GetGeneric(), 5);
    ASSERT_EQ(back.IdCount(), 2);
    EXPECT_EQ(back.IdAt(0)->code, kCopy.code);
    EXPECT_STREQ(back.IdAt(1)->fmt, kTwo.fmt);
    EXPECT_EQ(Value(back.GetDict(), "errorMarshall2WalkOffset"), "<absent>");
    // The receiver continues where the sender stopped: "x" already fills %a%, so "y" goes to %b%.
    back << "y";
    EXPECT_EQ(Text(back), "first x then y\ncopy here to there");

    // After OwnTexts the packed data may go.
    Error kept;
    {
        StrBuf copy(packed);
        kept.UnpackForm2(copy);
        // Must run while copy still exists, because the unpacked error may refer to its bytes
        // until then.
        kept.OwnTexts();
    }
    kept << "z";
    EXPECT_EQ(Text(kept), "first x then z\ncopy here to there");
}

TEST(ErrorMarshal, Form2WalkOffsetOnlyInsideTheNewestFormat)
{
    // Builds a form 2 error by hand with "a" already set to 1. The variable "late" comes after the
    // offset, to show that reading goes on past an offset that is refused.
    auto packWith = [](const char* offset)
    {
        StrBuf b;
        StrUtil::PackInt(b, E_FAILED);
        StrUtil::PackInt(b, 1);
        StrUtil::PackInt(b, 1);
        StrUtil::PackInt(b, int(kTwo.code));
        StrUtil::PackString(b, StrPtr(kTwo.fmt));
        b.Extend(0);
        StrUtil::PackString(b, StrPtr("a"));
        StrUtil::PackString(b, StrPtr("1"));
        StrUtil::PackString(b, StrPtr("errorMarshall2WalkOffset"));
        StrUtil::PackString(b, StrPtr(offset));
        StrUtil::PackString(b, StrPtr("late"));
        StrUtil::PackString(b, StrPtr("v"));
        return b;
    };
    // In "first %a% then %b%" the first variable takes bytes 6 to 8 and the second bytes 15 to 17.
    // Offset 10 lies between them, so "2" becomes b. The other offsets lie outside the 18 bytes,
    // so there is no place to continue and "2" is ignored.
    struct Case
    {
        const char* offset;
        const char* after; // the text once "2" is added
    } cases[] = {
        {"-1", "first 1 then "},
        {"18", "first 1 then "}, // the format's length
        {"99", "first 1 then "},
        {"10", "first 1 then 2"}, // before " then %b%"
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        StrBuf packed = packWith(c.offset);
        Error e;
        e.UnpackForm2(packed);
        EXPECT_EQ(Value(e.GetDict(), "errorMarshall2WalkOffset"), "<absent>");
        EXPECT_EQ(Value(e.GetDict(), "late"), "v");
        e << "2";
        EXPECT_EQ(Text(e), c.after);
    }
}

TEST(ErrorMarshal, Form2OfAFullDictionaryLosesNoArgument)
{
    static const MessageId many = {MessageId::Make(E_FAILED, 0, 1, 6, 203),
                                   "%a0%%a1%%a2%%a3%%a4%%a5%%a6%%a7%%a8%%a9%%b0%%b1%%b2%%b3%%b4%"
                                   "%b5%%b6%%b7%%b8%%b9% %open%"};
    Error e;
    e.AddId(many);
    for (int i = 0; i < 20; ++i)
        e << std::string(1, char('a' + i)).c_str();
    // With twenty arguments stored and %open% still unfilled, packing has to send a walk offset as
    // well. It must not push out the last argument, b9, to make room.
    ASSERT_EQ(static_cast<BufferDict*>(e.GetDict())->Count(), 20);
    StrBuf packed;
    e.PackForm2(packed);
    EXPECT_EQ(Value(e.GetDict(), "b9"), "t");

    Error back;
    back.UnpackForm2(packed);
    EXPECT_EQ(Value(back.GetDict(), "b9"), "t");
    EXPECT_EQ(Text(back), "abcdefghijklmnopqrst ");
}

TEST(ErrorMarshal, Form2CutShortReadsWhatIsThere)
{
    Error e;
    e.AddId(kCopy) << "here"
                   << "there";
    StrBuf packed;
    e.PackForm2(packed);
    // Tries the proper prefixes of the packed data, from empty to one byte short. No text is
    // expected; the test passes if unpacking, formatting and copying get through without a crash.
    for (int cut = 0; cut < packed.Length(); ++cut)
    {
        StrBuf part(StrPtr(packed.Text(), cut));
        Error back;
        back.UnpackForm2(StrPtr(part.Text(), cut));
        StrBuf text;
        back.Format(text); // must stay inside the data
        back.OwnTexts();
    }
}

TEST(ErrorMarshal, VariablesFormRoundTripAndWhatItLeavesOut)
{
    Error e;
    e.AddId(kDone) << "50";
    e.AddId(kCopy) << "x"
                   << "y";
    // These names are set beside the real arguments to show that PutToDict holds them back, while
    // an ordinary one such as pct goes through.
    e.GetDict()->Put("func", "client-Message");
    e.GetDict()->Put("codeword", "secret");
    e.GetDict()->Put("fmtx", "f");

    StrBufDict raw;
    // With 1 the format is written as it stands, quotes included. With 0, as further down, the
    // quoting around "done [x]" is removed but the variables stay.
    e.PutToDict(raw, 1);
    EXPECT_EQ(Value(&raw, "code0"), std::to_string(kDone.code));
    EXPECT_EQ(Value(&raw, "fmt0"), kDone.fmt);
    EXPECT_EQ(Value(&raw, "fmt1"), kCopy.fmt);
    EXPECT_EQ(Value(&raw, "pct"), "50");
    EXPECT_EQ(Value(&raw, "func"), "<absent>");
    EXPECT_EQ(Value(&raw, "codeword"), "<absent>");
    EXPECT_EQ(Value(&raw, "fmtx"), "<absent>");

    StrBufDict bare;
    e.PutToDict(bare, 0);
    EXPECT_EQ(Value(&bare, "fmt0"), "%pct%%% done [x]");

    Error back;
    back.ReadFromDict(raw);
    EXPECT_EQ(back.GetSeverity(), E_FAILED);
    EXPECT_EQ(back.GetGeneric(), 17);
    EXPECT_EQ(back.IdCount(), 2);
    // The error reads its arguments from raw itself, not from a dictionary of its own.
    EXPECT_EQ(back.GetDict(), &raw);
    EXPECT_EQ(Text(back), Text(e));
    back << "ignored"; // no walk: nothing changes
    EXPECT_EQ(Text(back), Text(e));

    // The ids stop at the first gap.
    StrBufDict gap;
    gap.Put("code0", "805306368");
    gap.Put("fmt0", "zero");
    gap.Put("code2", "805306368");
    gap.Put("fmt2", "two");
    // code1 is missing, so reading stops after code0 and the complete pair at index 2 is not used.
    back.ReadFromDict(gap);
    EXPECT_EQ(back.IdCount(), 1);
}

TEST(ErrorMarshal, SystemAndSocketErrorTexts)
{
    // AddSysError takes its reason from errno, so errno is set right before the error is built.
    errno = ENOENT;
    Error sys;
    sys.AddSysError("open", StrPtr("/x"));
    EXPECT_TRUE(sys.FirstIdIs(MsgOs::Sys));
    EXPECT_EQ(Text(sys), "open: /x: No such file or directory");

    // 10003 is inside the table but has no name, so it gives NO_ERROR and still uses the Net
    // message. 10150 is unknown and shown less 10000, as 150.
    struct Case
    {
        int code;
        const MessageId& id;
        const char* text;
    } cases[] = {
        {10061, MsgOs::Net, "connect: h:1: WSAECONNREFUSED"},
        {11001, MsgOs::Net, "connect: h:1: WSAHOST_NOT_FOUND"},
        {10003, MsgOs::Net, "connect: h:1: NO_ERROR"},
        {10150, MsgOs::NetUnknown, "connect: h:1: unknown network error 150"},
        {0, MsgOs::NetUnknown, "connect: h:1: unknown network error 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        NetErrors::SetCode(c.code);
        EXPECT_EQ(NetErrors::Pending(), c.code != 0);
        Error e;
        e.AddSocketError("connect", StrPtr("h:1"));
        EXPECT_TRUE(e.FirstIdIs(c.id));
        EXPECT_EQ(Text(e), c.text);
    }

    // Setting the code from an errno keeps the system's own reason, so the message is Sys2 with
    // "Connection refused" and not the WSA name.
    NetErrors::SetFromErrno(ECONNREFUSED);
    EXPECT_EQ(NetErrors::LastCode(), 10061);
    Error net;
    net.AddNetError("connect", StrPtr("h:1"));
    EXPECT_TRUE(net.FirstIdIs(MsgOs::Sys2));
    EXPECT_EQ(Text(net), "connect: h:1: Connection refused");
    NetErrors::SetCode(10013); // set directly: the table's own errno
    StrBuf text;
    Error::LastNetErrorText(text);
    EXPECT_STREQ(text.Text(), "Permission denied");
    // The code is shared state outside the test, so it is cleared for whatever runs next.
    NetErrors::SetCode(0);

    errno = EMFILE;
    // Passing 0 takes the current errno. The result replaces the earlier "Permission denied" in
    // text and is not appended to it.
    Error::SysErrorText(text, 0);
    EXPECT_STREQ(text.Text(), "Too many open files");
}
