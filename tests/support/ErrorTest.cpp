/*
 * Checks how an Error collects message ids and arguments and turns them into text. A test adds ids
 * with AddId or AddText, streams values with <<, and reads the result back through the Text helper
 * or, for single arguments, through Value and the dictionary. The walk that matches values to
 * placeholders follows the newest id, so the order of AddId and << calls decides where a value
 * lands. The ids at the top are shared constants whose codes differ in severity and generic class,
 * which the severity, mapping and merge tests rely on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BufferDict.h"
#include "Error.h"
#include "MsgSupp.h"
#include "StrUtil.h"

namespace
{
// Make takes severity, argument count, generic class, system and number within the system. The
// last two print as one code: system 1 and number 100 give 1 * 1024 + 100 = 1124, the figure the
// EF_CODE check expects.
const MessageId kWarn = {MessageId::Make(E_WARN, 1, 4, 1, 100), "warn %w%"};
const MessageId kFail = {MessageId::Make(E_FAILED, 1, 33, 1, 101), "fail %f%"};
const MessageId kFail2 = {MessageId::Make(E_FAILED, 0, 1, 2, 102), "other failure"};
const MessageId kInfo = {MessageId::Make(E_INFO, 1, 0, 1, 103), "note %n%"};
// The code says 3 arguments, yet the text takes four values: a, !hidden, b and c. The walk goes by
// the text, not by the count.
const MessageId kWalk = {MessageId::Make(E_FAILED, 3, 1, 1, 104),
                         "100%% %'lit %x%'% %a% %!hidden% [%b%] %c%"};

// Formats into a fresh buffer, so whether Format appends or replaces cannot show here; tests of
// that pass their own buffer.
std::string Text(const Error& e, int options = EF_PLAIN)
{
    StrBuf b;
    e.Format(b, options);
    return std::string(b.Text(), b.Length());
}

// A null dictionary and a missing name both give "<absent>", which keeps them apart from a value
// that is present but empty.
std::string Value(StrDict* d, const char* name)
{
    const StrPtr* v = d ? d->Find(name) : nullptr;
    return v ? std::string(v->Text(), v->Length()) : "<absent>";
}
} // namespace

TEST(Error, NewErrorIsEmptyAndCheap)
{
    Error e;
    EXPECT_FALSE(e.Test());
    EXPECT_EQ(e.IdCount(), 0);
    EXPECT_EQ(e.IdAt(0), nullptr);
    EXPECT_EQ(e.GetDict(), nullptr);
    EXPECT_FALSE(e.FirstIdIs(kWarn));
    e << "dropped"; // nothing to fill yet
    // The buffer starts with text to show that formatting an empty Error neither adds to it nor
    // clears it.
    StrBuf b("kept");
    e.Format(b);
    EXPECT_STREQ(b.Text(), "kept");
}

TEST(Error, SeverityAndGenericFollowTheMostSevereNewestId)
{
    Error e;
    e.AddId(kWarn) << "x";
    EXPECT_EQ(e.GetSeverity(), E_WARN);
    EXPECT_EQ(e.GetGeneric(), 4);
    e.AddId(kFail) << "y";
    EXPECT_EQ(e.GetSeverity(), E_FAILED);
    EXPECT_EQ(e.GetGeneric(), 33);
    // A later but milder id is counted, yet leaves the severity at E_FAILED and the generic class
    // at 33.
    e.AddId(kWarn) << "z";
    EXPECT_EQ(e.GetSeverity(), E_FAILED);
    EXPECT_EQ(e.GetGeneric(), 33);
    e.AddId(kFail2); // same severity, newer: its class wins
    EXPECT_EQ(e.GetGeneric(), 1);
    EXPECT_TRUE(e.IsError());
    EXPECT_EQ(e.IdCount(), 4);
}

TEST(Error, FormatOrderAndOptions)
{
    Error e;
    e.AddId(kWarn) << "A";
    e.AddId(kFail) << "B";
    // The newest id comes first. Line breaks stand between ids, and the last line gets one when
    // EF_NEWLINE asks for it.
    EXPECT_EQ(Text(e), "fail B\nwarn A");
    EXPECT_EQ(Text(e, EF_NEWLINE), "fail B\nwarn A\n");
    EXPECT_EQ(Text(e, EF_INDENT | EF_NEWLINE), "\tfail B\n\twarn A\n");
    EXPECT_EQ(Text(e, EF_CODE), "1125:fail B\n1124:warn A");

    StrBuf one("old");
    // FormatOne counts from 1 with the oldest id first, unlike IdAt, which counts from 0. Number 1
    // is therefore kWarn, and its text replaces "old".
    e.FormatOne(1, one);
    EXPECT_STREQ(one.Text(), "warn A");
    e.FormatOne(3, one); // out of range: untouched
    EXPECT_STREQ(one.Text(), "warn A");
}

TEST(Error, InfoAppendsWorseReplacesEmptyLeavesAlone)
{
    Error info;
    info.AddId(kInfo) << "i";
    StrBuf b("before ");
    info.Format(b);
    EXPECT_STREQ(b.Text(), "before note i");

    Error warn;
    warn.AddId(kWarn) << "w";
    // The buffer still holds "before note i": the info was appended, while a warning wipes what
    // was there before writing.
    warn.Format(b);
    EXPECT_STREQ(b.Text(), "warn w");

    Error empty;
    empty.Format(b);
    EXPECT_STREQ(b.Text(), "warn w");
}

TEST(Error, ArgumentWalk)
{
    // "%%" and literals take no value, %!hidden% takes one and drops it,
    // brackets are plain text to the walk, surplus values are dropped.
    Error e;
    // A fills %a%, H is used up by %!hidden%, and B and C fill %b% and %c%. The expected text has
    // two spaces between A and B because the hidden placeholder expands to nothing between its
    // neighbouring spaces.
    e.AddId(kWalk) << "A"
                   << "H"
                   << "B"
                   << "C"
                   << "surplus";
    StrDict* d = e.GetDict();
    EXPECT_EQ(Value(d, "a"), "A");
    EXPECT_EQ(Value(d, "b"), "B");
    EXPECT_EQ(Value(d, "c"), "C");
    EXPECT_EQ(Value(d, "x"), "<absent>");
    EXPECT_EQ(Value(d, "!hidden"), "<absent>");
    EXPECT_EQ(Text(e), "100% lit %x% A  B C");

    Error n;
    n.AddId(kFail) << 42;
    EXPECT_EQ(Text(n), "fail 42");
    const StrPtr* none = nullptr;
    n.AddId(kWarn) << none; // a null value fills the placeholder empty
    EXPECT_EQ(Text(n), "warn \nfail 42");
}

TEST(Error, ExpandMessage)
{
    BufferDict d;
    d.Put("x", "X");
    d.Put("empty", "");
    // Expansion looks the name up with its exclamation mark, so a key put in by hand is found,
    // although << would not have stored it.
    d.Put("!bang", "B");
    struct Row
    {
        const char* fmt;
        const char* out;
    } rows[] = {
        {"plain", "plain"},
        {"50%% of %x%", "50% of X"},
        {"%'50%'%", "50%"},
        {"%'--change (-c)'% and %x%", "--change (-c) and X"},
        {"%'[a|b]'%", "[a|b]"},
        {"a%missing%b", "ab"},
        {"%!bang%/%!nope%", "B/"},
        {"a[ (%n%)|none]", "anone"},
        {"a[ (%empty%)|none]", "anone"},
        {"a[ (%x%)|none]", "a (X)"},
        {"a[ (%n%)]z", "az"},
        {"[%x%]: ", "X: "},
        {"%x%[\nuse '%x%' now.]", "X\nuse 'X' now."},
        {"[%n%|%x%]", "X"},
        {"[%x% %'|]'%|no]", "X |]"},
        {"[x] %x%", "[x] X"},
        {"a [%x% no close", "a [%x% no close"},
        {"%x% then [%x% open", "X then [%x% open"},
        {"left %open", "left %open"},
        {"left %'open", "left %'open"},
        {"%% %'a'% %x", "% a %x"},
        {"%0123456789012345678901234567890123456789012345678901234567890%", ""},
    };
    // A bracket group is kept if its placeholder has a value; otherwise the part after | is used,
    // or nothing: with n absent, "a[ (%n%)|none]" gives "anone" and "a[ (%n%)]z" gives "az". An
    // empty value counts as absent. Brackets without a placeholder and unclosed ones stay as text,
    // and %'...'% hides |, ] and % from the parser.
    for (const Row& r : rows)
    {
        StrBuf out;
        StrUtil::ExpandMessage(r.fmt, &d, out);
        EXPECT_STREQ(out.Text(), r.out) << r.fmt;
    }

    // Expansion appends to the buffer, and with a null dictionary the name simply counts as
    // missing.
    StrBuf out("keep:");
    StrUtil::ExpandMessage("%x%", nullptr, out);
    EXPECT_STREQ(out.Text(), "keep:");
}

TEST(Error, LocalisedFormats)
{
    Error e;
    e.AddId(kWarn) << "A";
    e.AddId(kFail) << "B";
    // The 0 in lfmt0 is the id's index, here kWarn, the oldest. kFail at index 1 has no such entry
    // and keeps its own text. The translated format takes w from the same dictionary.
    e.GetDict()->Put("lfmt0", "übersetzt %w%");
    EXPECT_EQ(Text(e), "fail B\nübersetzt A");
    EXPECT_EQ(Text(e, EF_NOXLATE), "fail B\nwarn A");
}

TEST(Error, TwentyIdsAndTwentyArguments)
{
    const MessageId many = {MessageId::Make(E_FAILED, 0, 0, 1, 200), "many"};
    const MessageId last = {MessageId::Make(E_FAILED, 0, 0, 1, 201), "last"};
    Error e;
    for (int i = 0; i < Error::kMaxIds; ++i)
        e.AddId(many);
    // With the twenty slots taken, a further id overwrites the last one: index 19 becomes last
    // while index 18 is still many.
    e.AddId(last);
    EXPECT_EQ(e.IdCount(), Error::kMaxIds);
    EXPECT_EQ(e.IdAt(Error::kMaxIds - 1)->UniqueCode(), last.UniqueCode());
    EXPECT_EQ(e.IdAt(Error::kMaxIds - 2)->UniqueCode(), many.UniqueCode());
    EXPECT_EQ(e.IdAt(Error::kMaxIds), nullptr);

    e.LimitIds();
    EXPECT_EQ(e.IdCount(), 8);

    const MessageId args = {MessageId::Make(E_FAILED, 15, 0, 1, 202),
                            "%a0%%a1%%a2%%a3%%a4%%a5%%a6%%a7%%a8%%a9%%a10%%a11%%a12%%a13%"
                            "%a14%%a15%%a16%%a17%%a18%%a19%%a20%"};
    Error a;
    a.AddId(args);
    // The values are 0 to 9 twice, then 0. a0 to a18 show nineteen digits, a19 has lost its 9 and
    // expands to nothing, and a20 shows the final 0.
    for (int i = 0; i <= 20; ++i)
        a << i % 10;
    // The 21st pair took the place of the 20th.
    EXPECT_EQ(Text(a), "0123456789012345678"
                       "0");
}

TEST(Error, ClearStartsOver)
{
    Error e;
    e.AddId(kFail) << "old";
    e.Clear();
    EXPECT_FALSE(e.Test());
    EXPECT_EQ(e.IdCount(), 0);
    e.AddId(kWarn) << "new";
    EXPECT_EQ(e.IdCount(), 1);
    EXPECT_EQ(e.GetSeverity(), E_WARN);
    // Clear must drop the arguments too, or a later id with the same placeholder could show a
    // stale value.
    EXPECT_EQ(Value(e.GetDict(), "f"), "<absent>");
    EXPECT_EQ(Text(e), "warn new");
}

TEST(Error, FirstIdIsComparesTheMessageOnly)
{
    // Differs from kFail in severity, argument count and generic class but shares system 1 and
    // number 101, the part that is compared.
    const MessageId sameMessage = {MessageId::Make(E_INFO, 0, 99, 1, 101), "whatever"};
    const MessageId otherNumber = {MessageId::Make(E_FAILED, 1, 33, 1, 102), "fail %f%"};
    Error e;
    e.AddId(kFail) << "x";
    e.AddId(kWarn) << "y";
    EXPECT_TRUE(e.FirstIdIs(sameMessage));
    EXPECT_FALSE(e.FirstIdIs(otherNumber));
    EXPECT_FALSE(e.FirstIdIs(kWarn)); // the newest, not the oldest
    e.Clear();
    EXPECT_FALSE(e.FirstIdIs(kFail));
}

TEST(Error, AddTextCopiesItsText)
{
    Error e;
    {
        std::string text = "form fault at %pos%";
        e.AddText(E_FATAL, text.c_str()) << "12";
        // Overwrites the caller's characters, so a merely borrowed pointer would show # signs in
        // the formatted text.
        text.assign(text.size(), '#');
    }
    EXPECT_EQ(e.GetSeverity(), E_FATAL);
    EXPECT_EQ(e.GetGeneric(), 0);
    // A free text has no catalog number: the severity sits in the top four bits and the rest is
    // zero.
    EXPECT_EQ(e.IdAt(0)->code, uint32_t(E_FATAL) << 28);
    // More texts move the store; the earlier ones follow.
    for (int i = 0; i < 5; ++i)
        e.AddText(E_FAILED, "another rather long text to make the store grow");
    StrBuf first;
    e.FormatOne(1, first);
    EXPECT_STREQ(first.Text(), "form fault at 12");
    EXPECT_EQ(e.IdCount(), 6);
}

TEST(Error, CopyKeepsIdsArgumentsAndWalk)
{
    auto source = std::make_unique<Error>();
    source->AddText(E_FAILED, "owned %one% %two%") << "1";
    // This id gets no value. Adding kWalk moves the walk on to the new format, so w stays unset
    // and the line reads "warn ".
    source->AddId(kWarn);
    source->AddId(kWalk) << "A";

    Error copy(*source);
    Error assigned;
    assigned.AddId(kInfo) << "replaced";
    assigned = *source;
    source.reset();

    for (Error* e : {&copy, &assigned})
    {
        EXPECT_EQ(e->GetSeverity(), E_FAILED);
        EXPECT_EQ(e->IdCount(), 3);
        *e << "H"
           << "B"; // the walk goes on where the source stopped
        EXPECT_EQ(Text(*e), "100% lit %x% A  B \nwarn \nowned 1 ");
    }

    Error catalogOnly;
    catalogOnly.AddId(kWarn);
    Error shared(catalogOnly);
    EXPECT_EQ(shared.IdAt(0)->fmt, kWarn.fmt); // catalog texts are not copied

    Error empty;
    copy = empty;
    EXPECT_FALSE(copy.Test());
}

TEST(Error, MergeTakesSeverityIdsAndArguments)
{
    Error a;
    a.AddId(kWarn) << "A";
    auto b = std::make_unique<Error>();
    b->AddText(E_FAILED, "owned %o%") << "O";
    b->AddId(kFail) << "F";
    a.Merge(*b);
    b.reset(); // its owned formats were copied
    EXPECT_EQ(a.GetSeverity(), E_FAILED);
    EXPECT_EQ(a.GetGeneric(), 33);
    EXPECT_EQ(a.IdCount(), 3);
    EXPECT_EQ(Text(a), "fail F\nowned O\nwarn A");

    Error info;
    info.AddId(kInfo) << "n";
    a.Merge(info); // less severe: keeps severity and class
    EXPECT_EQ(a.GetSeverity(), E_FAILED);
    EXPECT_EQ(a.GetGeneric(), 33);

    // Ids beyond twenty in all are dropped.
    Error full;
    for (int i = 0; i < 19; ++i)
        full.AddId(kFail2);
    // 19 ids plus 4 make 23: the first of a's, kWarn, takes slot 19 and the other three are
    // dropped. AddId on a full Error overwrites the last slot instead.
    full.Merge(a);
    EXPECT_EQ(full.IdCount(), Error::kMaxIds);
    EXPECT_EQ(full.IdAt(19)->UniqueCode(), kWarn.UniqueCode());

    Error cleared;
    cleared.AddId(kFail) << "stale";
    cleared.Clear();
    cleared.Merge(info);
    EXPECT_EQ(cleared.IdCount(), 1);
    EXPECT_EQ(Text(cleared), "note n");
}

TEST(Error, MapIdFindsTheFirstMatchingRow)
{
    // The row with code 0 ends the table. MapId returns a pointer into the table itself, so the
    // table must outlive the use of the result.
    const ErrorIdMap table[] = {
        {kWarn, kFail2},
        {kFail, kInfo},
        {{0, nullptr}, {0, nullptr}},
    };
    Error e;
    EXPECT_EQ(e.MapId(table), nullptr);
    e.AddId(kFail) << "x";
    EXPECT_EQ(e.MapId(table), &table[1].outgoing);
    e.AddId(kWarn) << "y";
    EXPECT_EQ(e.MapId(table), &table[0].outgoing);
}

TEST(Error, Dump)
{
    Error e;
    e.AddId(MsgSupp::NoParm) << "clientFile";
    testing::internal::CaptureStdout();
    e.Dump("here");
    std::string out = testing::internal::GetCapturedStdout();
    char head[64];
    // The head line contains the address of e, so it has to be built at run time.
    std::snprintf(head, sizeof head, "Error here %p\n", static_cast<void*>(&e));
    // 1092682761 is 4 << 28 plus 1 << 24 plus 33 << 16 plus 1033, and 1033 is 1 * 1024 + 9, system
    // 1 and sub 9.
    EXPECT_EQ(out, std::string(head) +
                       "\tSeverity 4 (error)\n"
                       "\tGeneric 33\n"
                       "\tCount 1\n"
                       "\t\t0: 1092682761 (sub 9 sys 1 gen 33 args 1 sev 4 code 1033)\n"
                       "\t\t0: Required parameter '%arg%' not set!\n"
                       "\t\targ = clientFile\n");

    Error empty;
    testing::internal::CaptureStdout();
    empty.Dump("none");
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\tSeverity 0 (empty)\n"), std::string::npos);
    EXPECT_EQ(out.find("Generic"), std::string::npos);
}
