/*
 * Exercises the fixed-size record that carries an instance request between processes. A request is
 * packed into a header of four text offsets and a reply flag, followed by zero-terminated UTF-16
 * texts, and unpacked again. The tests then damage packed records directly through the two
 * setters, so that Unpack meets layouts Pack would not produce. The last test compares a request
 * with a connection, including the default port that an empty one stands for.
 */
#include <gtest/gtest.h>

#include <functional>

#include "CQxInstanceMessages.h"
#include "CQxInstanceRequest.h"

namespace
{
using Record = CQxInstanceRequest::Record;

CQxInstanceRequest Request(std::wstring port, std::wstring client, std::wstring user,
                           std::wstring path)
{
    CQxInstanceRequest r;
    r.m_Port = std::move(port);
    r.m_Client = std::move(client);
    r.m_User = std::move(user);
    r.m_Path = std::move(path);
    return r;
}

// Field 0 is the port, 1 the client, 2 the user and 3 the path. The offset counts 16-bit units
// from the start of the text area, not bytes from the start of the record.
void SetOffset(Record& r, int field, uint32_t units)
{
    QxInstanceMessages::PutU32(r.data() + 4 * field, units);
}

// Stores the low byte first. With the texts starting at byte 20, unit 6 occupies bytes 32 and 33.
void SetUnit(Record& r, size_t unit, char16_t c)
{
    r[CQxInstanceRequest::kHeaderSize + 2 * unit] = static_cast<unsigned char>(c);
    r[CQxInstanceRequest::kHeaderSize + 2 * unit + 1] = static_cast<unsigned char>(c >> 8);
}

TEST(InstanceRequest, PackAndUnpack)
{
    // A character beyond the BMP takes two units; the texts follow each
    // other from byte 20, the reply flag starts at 0.
    CQxInstanceRequest in = Request(L"", L"ws", L"b\U0001F600b", L"//depot/a");
    Record record;
    // The filler shows that Pack itself clears the reply flag and does not rely on a zeroed
    // record.
    record.fill(0xEE);
    ASSERT_TRUE(in.Pack(record));
    EXPECT_EQ(CQxInstanceRequest::GetReplyFlag(record), 0u);
    // The empty port is just its zero, so the client starts at 1; "ws" and its zero take three
    // units, giving 4; the user takes 1 + 2 + 1 units and a zero, giving 9.
    const uint32_t offsets[] = {0, 1, 4, 9};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QxInstanceMessages::GetU32(record.data() + 4 * i), offsets[i]) << i;
    EXPECT_EQ(record[20], 0);
    EXPECT_EQ(record[22], 'w');

    CQxInstanceRequest out;
    ASSERT_TRUE(out.Unpack(record));
    EXPECT_EQ(out.m_Port, L"");
    EXPECT_EQ(out.m_Client, L"ws");
    EXPECT_EQ(out.m_User, L"b\U0001F600b");
    EXPECT_EQ(out.m_Path, L"//depot/a");

    // 2038 units in all, zeros included, fit; one more does not, and
    // the record is left as it was.
    std::wstring path(CQxInstanceRequest::kTextUnits - 10, L'p');
    // The first three texts need 4 + 3 + 2 units with their zeros, and the path adds kTextUnits -
    // 10 plus one, which fills the text area exactly.
    ASSERT_TRUE(Request(L"h:1", L"ws", L"u", path).Pack(record));
    ASSERT_TRUE(out.Unpack(record));
    EXPECT_EQ(out.m_Path, path);
    Record before = record;
    EXPECT_FALSE(Request(L"h:1", L"ws", L"u", path + L"p").Pack(record));
    // A zero inside a text would read back as its end, so Pack refuses it instead of cutting the
    // path short.
    EXPECT_FALSE(Request(L"h:1", L"ws", L"u", std::wstring(L"a\0b", 3)).Pack(record));
    EXPECT_EQ(record, before);
}

// A record from another process: offsets outside it, texts running off its
// end, overlapping or out of order are no request at all.
TEST(InstanceRequest, HostileRecords)
{
    const size_t last = CQxInstanceRequest::kTextUnits - 1;
    struct Row
    {
        const char* name;
        // Changes one well-formed record. The offset 0x80000000 doubles to 0 in 32-bit arithmetic,
        // so a range check on bytes alone would let it through.
        std::function<void(Record&)> spoil;
        bool accepted;
    } rows[] = {
        {"as packed", [](Record&) {}, true},
        {"gap between texts", [](Record& r) { SetOffset(r, 3, 8); }, true},
        {"port beyond the record",
         [](Record& r) { SetOffset(r, 0, CQxInstanceRequest::kTextUnits); }, false},
        {"path offset huge", [](Record& r) { SetOffset(r, 3, 0xFFFFFFFFu); }, false},
        {"path offset wraps in bytes", [](Record& r) { SetOffset(r, 3, 0x80000000u); }, false},
        {"client overlaps port", [](Record& r) { SetOffset(r, 1, 0); }, false},
        {"client inside port", [](Record& r) { SetOffset(r, 1, 1); }, false},
        {"user before client",
         [](Record& r)
         {
             // Both offsets still point at terminated texts; only their order is wrong.
             SetOffset(r, 1, 4);
             SetOffset(r, 2, 2);
         },
         false},
        {"all at one text",
         [](Record& r)
         {
             for (int i = 0; i < 4; ++i)
                 SetOffset(r, i, 6);
         },
         false},
        {"path not terminated",
         [last](Record& r)
         {
             // Overwrites everything from the path's first unit on, so no zero is left to end it.
             for (size_t u = 6; u <= last; ++u)
                 SetUnit(r, u, u'x');
         },
         false},
        {"path ends in the last unit",
         [last](Record& r)
         {
             // Stops one unit earlier, which leaves the last unit as the terminator.
             for (size_t u = 6; u < last; ++u)
                 SetUnit(r, u, u'x');
         },
         true},
        {"path starts at the last unit",
         [last](Record& r) { SetOffset(r, 3, static_cast<uint32_t>(last)); }, true},
        {"lone surrogate", [](Record& r) { SetUnit(r, 6, 0xD800); }, true},
    };
    for (const Row& row : rows)
    {
        Record record;
        ASSERT_TRUE(Request(L"p", L"c", L"u", L"/x").Pack(record)); // offsets 0, 2, 4, 6
        row.spoil(record);
        // The preset port reveals whether a refused record has changed the target.
        CQxInstanceRequest out = Request(L"untouched", L"", L"", L"");
        EXPECT_EQ(out.Unpack(record), row.accepted) << row.name;
        if (!row.accepted)
        {
            EXPECT_EQ(out.m_Port, L"untouched") << row.name;
        }
    }

    Record record;
    ASSERT_TRUE(Request(L"p", L"c", L"u", L"/x").Pack(record));
    // Unit 6 is the path's slash. The surrogate now has a plain x behind it, so it has no partner
    // and is read as U+FFFD.
    SetUnit(record, 6, 0xD800);
    CQxInstanceRequest out;
    ASSERT_TRUE(out.Unpack(record));
    EXPECT_EQ(out.m_Path, L"\xFFFDx");
}

TEST(InstanceRequest, ForConnection)
{
    struct Row
    {
        const wchar_t *port, *client, *user;
        bool match;
    } rows[] = {
        {L"h:1", L"ws", L"bob", true},
        {L"", L"ws", L"bob", false}, // empty: the stored default, d:1
        {L"d:1", L"ws", L"bob", false},
        {L"h:1", L"WS", L"bob", false}, // exact case
        {L"h:1", L"ws", L"bob2", false},
        {L"h:2", L"ws", L"bob", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Request(row.port, row.client, row.user, L"/x")
                      .IsForConnection(L"h:1", L"ws", L"bob", L"d:1"),
                  row.match)
            << row.port << " " << row.client << " " << row.user;
    // The same empty port that failed above matches here, because the connection itself is on the
    // default d:1.
    EXPECT_TRUE(Request(L"", L"ws", L"bob", L"/x").IsForConnection(L"d:1", L"ws", L"bob", L"d:1"));
}
} // namespace
