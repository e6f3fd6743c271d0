/*
 * Checks dictionaries that translate between a client's and a server's character sets on top of a
 * plain dictionary. FakeCvt makes the direction visible: upper case means towards the client,
 * lower case towards the server, so an expected string shows which conversion ran. TransDict
 * converts names and values and caches what it found, while TransDictQues converts values alone
 * and fills gaps with question marks. The last test repeats the main path with a real UTF-8 and
 * Latin-1 pair.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CharSetCvt.h"
#include "Error.h"
#include "MsgSupp.h"
#include "StrBufDict.h"
#include "TransDict.h"
#include "TransDictQues.h"

namespace
{
// A stand-in converter: towards the client it upper-cases ASCII
// letters, towards the server it lower-cases them; the byte 0xFF
// cannot be converted either way.
class FakeCvt : public CharSetCvt
{
public:
    // The counter follows live converters. Reverse and Duplicate hand the same pointer on, so
    // their objects are counted too, and the integer must outlive them.
    explicit FakeCvt(bool toClient, int* alive = nullptr) : toClient(toClient), alive(alive)
    {
        if (alive) ++*alive;
    }
    ~FakeCvt() override
    {
        if (alive) --*alive;
    }

    CharSetCvt* Reverse() const override { return new FakeCvt(!toClient, alive); }
    CharSetCvt* Duplicate() const override { return new FakeCvt(toClient, alive); }

    char* ConvertInPlace(const char* text, int length, int* outLength) override
    {
        return Run(text, length, outLength, false);
    }
    char* ConvertInPlaceRetry(const char* text, int length, int* outLength) override
    {
        return Run(text, length, outLength, true);
    }

private:
    // The result lies in this object's own buffer and holds until the next call. Two spare zero
    // bytes end the text, so 3 bytes of input use 5. Without retry the first 0xFF stops the run
    // with BadChar and null, leaving outLength untouched; with retry it becomes '?' and the length
    // stays the same.
    char* Run(const char* text, int length, int* outLength, bool retry)
    {
        // Otherwise a BadChar from an earlier call would still show after a success.
        ClearError();
        out.assign(length + 2, 0);
        for (int i = 0; i < length; ++i)
        {
            char c = text[i];
            if (c == '\xFF')
            {
                if (!retry)
                {
                    lastError = BadChar;
                    return nullptr;
                }
                c = '?';
            }
            else if (toClient && c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            else if (!toClient && c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            out[i] = c;
        }
        if (outLength) *outLength = length;
        return out.data();
    }

    bool toClient;
    int* alive;
    std::vector<char> out;
};

// Null reads as "<absent>", which keeps it apart from an empty value.
std::string Str(const StrPtr* p)
{
    return p ? std::string(p->Text(), p->Length()) : "<absent>";
}
} // namespace

TEST(TransDict, ReadsAndWritesThroughTheConverters)
{
    // Declared outside the block so that it can be read after d is gone: going from 2 to 0 shows
    // that d deletes the converter it was given and the reverse it made.
    int alive = 0;
    StrBufDict server;
    server.Put("depotfile", "//depot/a");
    {
        TransDict d(&server, new FakeCvt(true, &alive));
        EXPECT_EQ(alive, 2); // the converter and its reverse

        // The client's name goes to the server's set, the value back.
        EXPECT_EQ(Str(d.Find("DEPOTFILE")), "//DEPOT/A");
        EXPECT_EQ(d.LastError(), 0);
        server.Clear();
        EXPECT_EQ(Str(d.Find("DEPOTFILE")), "//DEPOT/A"); // from the cache
        d.Clear();                                        // the cache only
        EXPECT_EQ(Str(d.Find("DEPOTFILE")), "<absent>");

        // The value goes to the server's set on the way in, "/WS/B" to "/ws/b", and reads back in
        // the client's form.
        d.Put("clientFile", StrPtr("/WS/B"));
        EXPECT_EQ(Str(server.Find("clientFile")), "/ws/b");
        EXPECT_EQ(Str(d.Find("clientFile")), "/WS/B");

        // A value that fails to convert is not stored at all. Its original bytes stay available
        // through Untranslated for a report.
        d.Put("bad", StrPtr("x\xFFy"));
        EXPECT_EQ(Str(server.Find("bad")), "<absent>");
        EXPECT_EQ(d.LastError(), CharSetCvt::BadChar);
        EXPECT_EQ(std::string(d.Untranslated().Text()), "x\xFFy");
    }
    EXPECT_EQ(alive, 0);
}

TEST(TransDict, FailedConversionsAndTheirReports)
{
    StrBufDict server;
    // One entry that converts, one whose value fails and one whose name fails.
    server.Put("ok", "fine");
    server.Put("v", "a\xFF");
    server.Put("n\xFF", "b");
    TransDict d(&server, new FakeCvt(true));

    Error e;
    // The report shows the value's bytes in hex, 'a' as 61 and then FF, because text that has no
    // translation may not be printable.
    EXPECT_EQ(d.Need("v", &e), nullptr);
    EXPECT_EQ(e.GetSeverity(), E_WARN);
    EXPECT_TRUE(e.FirstIdIs(MsgSupp::NoTrans));
    StrBuf text;
    e.Format(text);
    EXPECT_STREQ(text.Text(), "No Translation for parameter 'v' value '61FF'!");

    // A name the server's set cannot hold.
    Error n;
    // Here the lookup cannot even start. The name takes the value's place in the report, so its
    // own byte appears as FF.
    EXPECT_EQ(d.Need("\xFF", &n), nullptr);
    n.Format(text);
    EXPECT_STREQ(text.Text(), "No Translation for parameter '\xFF' value 'FF'!");

    // Simply absent: the plain report.
    Error missing;
    EXPECT_EQ(d.Need("absent", &missing), nullptr);
    EXPECT_TRUE(missing.FirstIdIs(MsgSupp::NoParm));

    // Entries: stand-ins for what cannot be converted.
    std::vector<std::pair<std::string, std::string>> seen;
    StrPtr name, value;
    // Entries that fail are not skipped, so positions match the server's dictionary. The bad name
    // at index 2 becomes "variable2", and its value is still converted.
    for (int i = 0; d.EntryAt(i, name, value); ++i)
        seen.emplace_back(name.Text(), value.Text());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"OK", "FINE"}, {"V", "untranslatable"}, {"variable2", "B"}}));
}

TEST(TransDictQues, PutsQuestionMarksForWhatCannotBeConverted)
{
    StrBufDict server;
    server.Put("fmt0", "caf\xFF %arg%");
    server.Put("code0", "805306369");
    server.Put("arg", "x\xFFz");
    // A local passed by address, so d must not delete it, unlike the heap object TransDict takes
    // over. It is declared first and so outlives d.
    FakeCvt cvt(true);
    TransDictQues d(&server, &cvt);
    EXPECT_EQ(Str(d.Find("fmt0")), "CAF? %ARG%");
    EXPECT_EQ(Str(d.Find("FMT0")), "<absent>"); // names are not converted
    EXPECT_EQ(Str(d.Find("none")), "<absent>");

    std::vector<std::string> values;
    StrPtr name, value;
    for (int i = 0; d.EntryAt(i, name, value); ++i)
        values.push_back(std::string(name.Text()) + "=" + value.Text());
    EXPECT_EQ(values, (std::vector<std::string>{"fmt0=CAF? %ARG%", "code0=805306369", "arg=X?Z"}));
}

TEST(TransDict, OverARealConverter)
{
    // The server speaks UTF-8, the client Latin-1.
    CharSetCvt* cvt = CharSetCvt::NewForPair(CharSetApi::Utf8, CharSetApi::Iso8859_1);
    ASSERT_NE(cvt, nullptr);
    StrBufDict server;
    server.Put("desc", "caf\xC3\xA9");
    server.Put("euro", "\xE2\x82\xAC");
    TransDict d(&server, cvt);
    // One character, two lengths: C3 A9 in UTF-8 is E9 in Latin-1. The Put below goes the other
    // way, FC to C3 BC.
    EXPECT_EQ(Str(d.Find("desc")), "caf\xE9");
    d.Put("user", StrPtr("J\xFCrgen"));
    EXPECT_EQ(Str(server.Find("user")), "J\xC3\xBCrgen");

    Error e;
    // Latin-1 has no euro sign, so the report lists its three UTF-8 bytes.
    EXPECT_EQ(d.Need("euro", &e), nullptr);
    StrBuf text;
    e.Format(text);
    EXPECT_STREQ(text.Text(), "No Translation for parameter 'euro' value 'E282AC'!");
}
