/*
 * Runs command lines through the option parser and compares the recorded options, the messages and
 * the arguments left over. Most cases are rows of one table, and Check sends each row through both
 * Parse forms, C strings and StrPtr views, which must agree. Parse takes the argument count and
 * pointer by reference and moves them past what it has consumed. The remaining tests cover the
 * option limit, lookup and printing of recorded options, and the table of long options.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Error.h"
#include "MsgSupp.h"
#include "MsgTrust.h"
#include "OptionParser.h"
#include "StrBuf.h"

namespace
{
using Strings = std::vector<std::string>;

// The trust command's options.
const char kTrustLetters[] = "lyndfri:";
// Zero ends the list. Long options outside it are refused even when the parser's table has them,
// as "--max=3" shows.
const int kTrustLongs[] = {OptionParser::LongYes,         OptionParser::LongNo,
                           OptionParser::LongDelete,      OptionParser::LongForce,
                           OptionParser::LongReplacement, OptionParser::LongValue,
                           OptionParser::LongStatus,      0};
// Every other kind of option: integer, sub-letter, rest of argument, value.
const char kOtherLetters[] = "m#s+x.a:q";
// A long option with a short form is listed by its letter, so "--max=7" is recorded as m=7. Those
// without one have numbers beyond the character range.
const int kOtherLongs[] = {'m', 1006 /* batchsize */, 1189 /* pid-file */, 0};

std::string Text(const StrPtr& s)
{
    return std::string(s.Text(), size_t(s.Length()));
}

// Oldest first.
Strings Messages(const Error& e)
{
    Strings out;
    // Messages are numbered from 1, so the last index is IdCount itself.
    for (int i = 1; i <= e.IdCount(); ++i)
    {
        StrBuf b;
        e.FormatOne(i, b);
        out.push_back(b.Text());
    }
    return out;
}

// Joins the options as flag=value in the order they were given. An option with only a long name
// keeps one dash, as in "-batchsize=8".
std::string Recorded(const OptionParser& opts)
{
    std::string out;
    for (int i = 0; i < opts.Count(); ++i)
    {
        StrBuf flag, value;
        opts.GetFlag(i, flag);
        opts.GetValue(i, value);
        out += (i ? " " : "") + std::string(flag.Text()) + "=" + value.Text();
    }
    return out;
}

const char* Usage()
{
    // The raw text can be compared directly because it has no percent marks that formatting would
    // change.
    return MsgTrust::Usage.fmt;
}

// A help text as it prints: its literal without the marks.
std::string Shown(const MessageId& id)
{
    Error e;
    e.AddId(id);
    StrBuf b;
    e.Format(b);
    return b.Text();
}

// One command line with its expected outcome. Messages are listed oldest first, and an empty list
// means that the parse must succeed.
struct Case
{
    Strings args;
    bool trust; // else the other letters
    int flags;
    std::string recorded;
    Strings messages;
    // Compared only when no message is expected; in failing rows the value has no effect.
    int remaining;
};

// Runs one case through both entry forms.
void Check(const Case& c, int row)
{
    const char* letters = c.trust ? kTrustLetters : kOtherLetters;
    const int* longs = c.trust ? kTrustLongs : kOtherLongs;
    for (int form = 0; form < 2; ++form)
    {
        SCOPED_TRACE("row " + std::to_string(row) + (form ? " (views)" : " (texts)"));
        // The parser wants writable text, so the arguments are copied for each form. The pointers
        // and views below refer to these strings, which must not change or move until the checks
        // are done.
        std::vector<std::string> storage(c.args);
        std::vector<char*> texts;
        std::vector<StrPtr> views;
        for (auto& s : storage)
        {
            texts.push_back(s.data());
            views.emplace_back(s.data(), int(s.size()));
        }
        // A new parser for each form, so options recorded by the first do not show up in the
        // second.
        OptionParser opts;
        Error e;
        int argc = int(c.args.size());
        if (form == 0)
        {
            char** argv = texts.data();
            opts.Parse(argc, argv, letters, longs, c.flags, MsgTrust::Usage, &e);
            // The pointer must advance by as many places as the count drops. For "-y extra" one
            // argument is left, so the pointer has moved by one.
            EXPECT_EQ(argv - texts.data(), int(c.args.size()) - argc);
        }
        else
        {
            StrPtr* argv = views.data();
            opts.Parse(argc, argv, letters, longs, c.flags, MsgTrust::Usage, &e);
            EXPECT_EQ(argv - views.data(), int(c.args.size()) - argc);
        }
        EXPECT_EQ(Recorded(opts), c.recorded);
        EXPECT_EQ(Messages(e), c.messages);
        // After an error, how far the parser got is left open; only the agreement of count and
        // pointer is checked above.
        if (c.messages.empty())
        {
            EXPECT_EQ(argc, c.remaining);
        }
    }
}
} // namespace

TEST(OptionParser, ParsesTheTable)
{
    const int none = OptionParser::NoArgs;
    const std::string usage = Usage();
    // Options read before an error stay recorded: "-yq5" keeps y and then reports the unread rest
    // as "-q5". A colon is a mark in the letter list, so "-y:" must not find it as an option. An
    // option that needs a value takes the next argument even if it looks like an option, hence "-i
    // -y" gives i=-y. In explain mode, options named after "--explain" select single help texts;
    // with none named, the whole accepted list is shown.
    const Case cases[] = {
        // Short options and groups.
        {{"-y", "-i", "fp"}, true, none, "y=true i=fp", {}, 0},
        {{"-yn", "-ifp"}, true, none, "y=true n=true i=fp", {}, 0},
        {{"-q"}, true, none, "", {"Invalid option: -q.", usage}, 0},
        {{"-yq5"}, true, none, "y=true", {"Invalid option: -q5.", usage}, 0},
        {{"-y:"}, true, none, "y=true", {"Invalid option: -:.", usage}, 0},
        {{"-i"}, true, none, "", {"Option: -i needs argument.", usage}, 0},
        {{"-i", "-y"}, true, none, "i=-y", {}, 0},
        // Long options: the accepted numbers pick the row.
        {{"--yes", "--value=ab"}, true, none, "y=true i=ab", {}, 0},
        {{"--value", "cd", "--status"}, true, none, "i=cd l=true", {}, 0},
        {{"--value="}, true, none, "i=", {}, 0},
        {{"--value"}, true, none, "", {"Option: --value needs argument.", usage}, 0},
        {{"--yes=1"}, true, none, "", {"Unexpected arguments.", usage}, 0},
        {{"--bogus"}, true, none, "", {"Invalid option: --bogus.", usage}, 0},
        {{"--max=3"}, true, none, "", {"Invalid option: --max.", usage}, 0},
        {{"--"}, true, none, "", {"Invalid option: --.", usage}, 0},
        // What follows the options.
        {{"-y", "extra"}, true, none, "y=true", {"Unexpected arguments.", usage}, 1},
        {{"-", "-y"}, true, none, "", {"Unexpected arguments.", usage}, 2},
        {{"-y", "a"}, true, OptionParser::OneArg, "y=true", {}, 1},
        {{"-y"},
         true,
         OptionParser::OneArg,
         "y=true",
         {"Missing/wrong number of arguments.", usage},
         0},
        {{}, true, OptionParser::OneArg | OptionParser::NoneDefaultsToOne, "", {}, 0},
        {{"a", "b"},
         true,
         OptionParser::OneArg | OptionParser::ThreeArgs,
         "",
         {"Missing/wrong number of arguments.", usage},
         2},
        {{"a", "b", "c"}, true, OptionParser::OneArg | OptionParser::ThreeArgs, "", {}, 3},
        {{"a", "b", "c", "d"}, true, OptionParser::MoreArgs, "", {}, 4},
        {{"a", "b"}, true, OptionParser::TwoArgs | none, "", {}, 2},
        // Explain mode: the usage and help texts instead of a parse.
        {{"--explain"},
         true,
         none,
         "",
         {usage, Shown(MsgSupp::HelpYes), Shown(MsgSupp::HelpNo), Shown(MsgSupp::HelpDelete),
          Shown(MsgSupp::HelpForce), Shown(MsgSupp::HelpReplacement), Shown(MsgSupp::HelpValue),
          Shown(MsgSupp::HelpStatus)},
         0},
        {{"-y", "--explain", "-n", "-d"}, true, none, "y=true", {usage, Shown(MsgSupp::HelpNo)}, 1},
        {{"--explain", "--replacement"},
         true,
         none,
         "",
         {usage, Shown(MsgSupp::HelpReplacement)},
         0},
        {{"--explain", "-q"}, true, none, "", {"Invalid option: -q.", usage}, 0},
        {{"--explain", "--bogus"}, true, none, "", {"Invalid option: --bogus.", usage}, 0},
        // Integers, sub-letters, rest-of-argument values.
        {{"-m", "5", "-m0"}, false, none, "m=5 m=0", {}, 0},
        {{"-m-3"},
         false,
         none,
         "",
         {"Option: -m needs a non-negative integer argument.", usage},
         0},
        {{"-m", "x"},
         false,
         none,
         "",
         {"Option: -m needs a non-negative integer argument.", usage},
         0},
        {{"-m"}, false, none, "", {"Option: -m needs argument.", usage}, 0},
        {{"-sAval", "-sB", "v"}, false, none, "sA=val sB=v", {}, 0},
        {{"-s"}, false, none, "", {"Option: -s needs a flag and an argument.", usage}, 0},
        {{"-sA"}, false, none, "", {"Option: -s needs argument.", usage}, 0},
        {{"-qx", "-xabc", "-a", "b"}, false, none, "q=true x= x=abc a=b", {}, 0},
        {{"--max=7", "--batchsize", "8"}, false, none, "m=7 -batchsize=8", {}, 0},
        {{"--batchsize=-1"},
         false,
         none,
         "",
         {"Option: --batchsize needs a non-negative integer argument.", usage},
         0},
        {{"--pid-file", "--pid-file=p"}, false, none, "-pid-file= -pid-file=p", {}, 0},
    };
    int row = 0;
    // The row number appears in the failure trace and counts from 0.
    for (const Case& c : cases)
        Check(c, row++);
}

TEST(OptionParser, ErrorsCarryTheirSeverity)
{
    Error e;
    OptionParser opts;
    char q[] = "-q";
    char* args[] = {q};
    char** argv = args;
    int argc = 1;
    opts.Parse(argc, argv, kTrustLetters, kTrustLongs, OptionParser::NoArgs, MsgTrust::Usage, &e);
    // An unknown option is an ordinary error, unlike too many options, which is fatal.
    EXPECT_TRUE(e.IsError());
    EXPECT_TRUE(e.FirstIdIs(MsgSupp::InvalidOption));
}

TEST(OptionParser, TooManyOptions)
{
    // One more than the limit; the first pass uses only 256 of them.
    std::vector<std::string> storage(257, "-q");
    std::vector<char*> texts;
    for (auto& s : storage)
        texts.push_back(s.data());
    for (int n : {256, 257})
    {
        OptionParser opts;
        Error e;
        int argc = n;
        // Parse moves this local pointer, so the second pass starts again from the first argument.
        char** argv = texts.data();
        opts.Parse(argc, argv, kOtherLetters, kOtherLongs, OptionParser::NoArgs, MsgTrust::Usage,
                   &e);
        if (n == 256)
        {
            EXPECT_FALSE(e.Test());
            EXPECT_EQ(opts.Count(), 256);
        }
        else
        {
            // The 257th option must be refused with a message, not dropped silently.
            EXPECT_TRUE(e.IsFatal());
            EXPECT_EQ(Messages(e), (Strings{"Too many options on command!", Usage()}));
        }
    }
}

TEST(OptionParser, FindAndShowRecordedOptions)
{
    // Five arguments make four options, because "-a" takes "x" as its value. The indexes used
    // below are 0 for a=x, 1 for a=y, 2 for sA=val and 3 for the pid-file.
    std::string a1 = "-a", v1 = "x", a2 = "-ay", s = "-sAval", l = "--pid-file=p";
    char* args[] = {a1.data(), v1.data(), a2.data(), s.data(), l.data()};
    char** argv = args;
    int argc = 5;
    OptionParser opts;
    Error e;
    opts.Parse(argc, argv, kOtherLetters, kOtherLongs, OptionParser::NoArgs, MsgTrust::Usage, &e);
    ASSERT_FALSE(e.Test());

    ASSERT_NE(opts.Find('a'), nullptr);
    EXPECT_EQ(Text(*opts.Find('a')), "x");
    // The third argument picks the occurrence, counted from 0 in command-line order. Asking past
    // the last one gives null.
    EXPECT_EQ(Text(*opts.Find('a', 0, 1)), "y");
    EXPECT_EQ(opts.Find('a', 0, 2), nullptr);
    EXPECT_EQ(Text(*opts.Find('s', 'A')), "val");
    // An option recorded with a sub-letter is not found by its main letter alone.
    EXPECT_EQ(opts.Find('s'), nullptr);
    // The subscript is an option number, not a position in the recorded list.
    EXPECT_EQ(Text(*opts[1189]), "p");

    StrBuf out;
    opts.FormatOption(2, out);
    EXPECT_STREQ(out.Text(), "-sA val");
    // The buffer is reused without clearing, so FormatOption must replace its content and not
    // append.
    opts.FormatOption(3, out);
    EXPECT_STREQ(out.Text(), "--pid-file p");
    EXPECT_TRUE(opts.IsValidIndex(3));
    EXPECT_FALSE(opts.IsValidIndex(4));
    EXPECT_FALSE(opts.IsValidIndex(-1));

    Error shown;
    opts.AddToError(2, &shown);
    EXPECT_TRUE(shown.IsInfo());
    // The sub-letter fills the second placeholder of the message "-%flag%%flag2%='%value%'"; for a
    // plain option that place stays empty.
    EXPECT_EQ(Messages(shown), Strings{"-sA='val'"});
    Error plain;
    opts.AddToError(0, &plain);
    EXPECT_EQ(Messages(plain), Strings{"-a='x'"});
}

TEST(OptionParser, LongOptionTable)
{
    int rows = 0, flags = 0, values = 0, integers = 0, optional = 0;
    // The table ends at a row whose name is null, and rows counts those before it.
    for (const OptionParser::LongOption* r = OptionParser::longOptions; r->name; ++r, ++rows)
    {
        // Each comparison adds 1 or 0, so a row is counted under its kind.
        flags += r->kind == 0;
        values += r->kind == ':';
        integers += r->kind == '#';
        optional += r->kind == '?';
        // Every number picks one row, so a command accepts exactly the rows it lists.
        for (const OptionParser::LongOption* o = OptionParser::longOptions; o < r; ++o)
            EXPECT_NE(o->number, r->number) << r->name;
    }
    EXPECT_EQ(rows, 225);
    // The four kinds add up to 137 + 79 + 8 + 1 = 225, the full row count, so no row has another
    // kind.
    EXPECT_EQ(flags, 137);
    EXPECT_EQ(values, 79);
    EXPECT_EQ(integers, 8);
    EXPECT_EQ(optional, 1);
    // The first and last rows are fixed by position, so reordering at either end fails here even
    // when the counts still agree.
    EXPECT_STREQ(OptionParser::longOptions[0].name, "change");
    EXPECT_STREQ(OptionParser::longOptions[224].name, "java");
    EXPECT_EQ(OptionParser::longOptions[223].number, 2007);
    EXPECT_EQ(OptionParser::longOptions[224].number, 2008);
}
