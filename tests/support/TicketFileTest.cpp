/*
 * Runs a ticket store against a real file in a scratch directory. The ticket helpers build a new
 * TicketFile on the shared path for each call, so a step sees just what earlier steps left on
 * disk. Error text from Store is kept in lastError, apart from the return value. The tests go from
 * parsing hand-written lines, through storing, listing and removing with exact bytes and file
 * mode, to failures after which the old bytes must still stand.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Error.h"
#include "PlainTestFile.h"
#include "TicketFile.h"

namespace
{
class TicketFileTest : public ::testing::Test
{
protected:
    std::string Ticket(const char* port, const char* user)
    {
        TicketFile t(&path);
        const char* v = t.TicketFor(StrPtr(port), StrPtr(user));
        return v ? v : "<none>";
    }
    // Two results come back: the return code, and the error text in lastError. A success does not
    // clear lastError, so one check at the end of a series covers the whole series.
    int Store(const char* port, const char* user, const char* value, int remove = 0)
    {
        TicketFile t(&path);
        Error e;
        int r = t.Store(StrPtr(port), StrPtr(user), StrPtr(value), remove, &e);
        if (e.Test())
        {
            StrBuf b;
            e.Format(b);
            lastError = b.Text();
        }
        return r;
    }
    std::string Listing()
    {
        TicketFile t(&path);
        StrBuf out;
        t.List(out);
        return out.Text();
    }
    // The mask drops the file type and keeps the permission bits. A failed stat gives -1, which no
    // real mode can equal.
    static int Mode(const std::string& name)
    {
        struct stat st;
        return stat(name.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    ScratchDir dir;
    // Must stay below dir: members are initialised in declaration order, and this one uses dir.
    StrBuf path = StrBuf((dir / "tickets.txt").c_str());
    std::string lastError;
};
} // namespace

TEST_F(TicketFileTest, LinesSplitAtTheRightColon)
{
    // Line ends are mixed on purpose: "\r\n", "\n" and a bare "\r". In "a:b:ABC" the last colon
    // splits user from ticket, but after "**++**" and "******" the first one does, since those
    // values contain colons themselves. The two malformed lines stand before carol's, so finding
    // T1 shows that reading goes on past them.
    WriteBytes(path.Text(), "host:1666=bob:ABC\r\n"
                            "host:1667=a:b:ABC\n"
                            "10.0.0.1:1666=**++**:AA:BB:CC\n"
                            "trusted:1666=******:11:22\r"
                            "no equals sign\n"
                            "nocolon=justuser\n"
                            "localhost:1666=carol:T1\n");
    EXPECT_EQ(Ticket("host:1666", "bob"), "ABC");
    EXPECT_EQ(Ticket("HOST:1666", "bob"), "ABC"); // ports fold case
    EXPECT_EQ(Ticket("host:1667", "a:b"), "ABC");
    EXPECT_EQ(Ticket("10.0.0.1:1666", "**++**"), "AA:BB:CC");
    EXPECT_EQ(Ticket("trusted:1666", "anyone"), "11:22");
    EXPECT_EQ(Ticket("1666", "carol"), "T1"); // localhost: is implied
    EXPECT_EQ(Ticket("host:1666", "alice"), "<none>");
    EXPECT_EQ(Ticket("nocolon", "justuser"), "<none>");

    // Listing is a second operation, so it gets an object of its own.
    TicketFile t(&path);
    StrBuf out;
    t.ListByUser(StrPtr("**++**"), out);
    EXPECT_STREQ(out.Text(), "10.0.0.1:1666 AA:BB:CC\n");
}

TEST_F(TicketFileTest, StoreListRemoveRoundTripOwnerOnly)
{
    EXPECT_EQ(Ticket("host:1666", "bob"), "<none>"); // no file yet
    EXPECT_EQ(Store("host:1666", "bob", "T1"), 0);
    EXPECT_EQ(Store("1666", "carol", "T2"), 0);
    EXPECT_EQ(Store("other:1", "bob", "T3"), 0);
    EXPECT_EQ(ReadBytes(path.Text()),
              "host:1666=bob:T1\nlocalhost:1666=carol:T2\nother:1=bob:T3\n");
    // Not even the owner has write permission now, yet the stores that follow must still replace
    // the content.
    EXPECT_EQ(Mode(path.Text()), 0400);

    // Replaced in place, file order kept; the user takes the new spelling.
    EXPECT_EQ(Store("HOST:1666", "Bob", "T4"), 0);
    EXPECT_EQ(Listing(), "host:1666 (Bob) T4\nlocalhost:1666 (carol) T2\nother:1 (bob) T3\n");

    EXPECT_EQ(Store("localhost:1666", "carol", "", 1), 0);
    EXPECT_EQ(Store("nowhere:1", "nobody", "", 1), 0); // nothing to remove
    EXPECT_EQ(ReadBytes(path.Text()), "host:1666=Bob:T4\nother:1=bob:T3\n");
    EXPECT_EQ(Mode(path.Text()), 0400);
    EXPECT_TRUE(lastError.empty()) << lastError;

    // A file that others could read before is the owner's alone after.
    chmod(path.Text(), 0644);
    EXPECT_EQ(Store("host:1666", "Bob", "T5"), 0);
    EXPECT_EQ(Mode(path.Text()), 0400);

    // Nothing but the ticket file is left in the directory.
    int files = 0;
    // Anything but a regular file adds 100, so a leftover directory gives 101 and cannot pass as
    // the one expected file.
    for (auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files += entry.is_regular_file() ? 1 : 100;
    EXPECT_EQ(files, 1);
}

TEST_F(TicketFileTest, FailuresLeaveTheOldFile)
{
    EXPECT_EQ(Store("host:1666", "bob", "T1"), 0);
    std::string before = ReadBytes(path.Text());

    // A line break would forge a second entry.
    EXPECT_EQ(Store("host:1666", "bob", "X\nevil:1=bob:Y"), 0);
    EXPECT_NE(lastError.find("line breaks"), std::string::npos);
    EXPECT_EQ(ReadBytes(path.Text()), before);

    // Objects serve one operation; a path that is a directory, or none,
    // cannot be prepared.
    TicketFile once(&path);
    EXPECT_STREQ(once.TicketFor(StrPtr("host:1666"), StrPtr("bob")), "T1");
    // Shared by the two refused stores below: they return non-zero and leave it unset, the reverse
    // of the failed write at the end.
    Error e;
    EXPECT_NE(once.Store(StrPtr("host:1666"), StrPtr("bob"), StrPtr("T2"), 0, &e), 0);
    StrBuf empty;
    TicketFile none(&empty);
    EXPECT_NE(none.Store(StrPtr("a:1"), StrPtr("b"), StrPtr("c"), 0, &e), 0);
    StrBuf dirPath(dir.Path().c_str());
    TicketFile directory(&dirPath);
    EXPECT_EQ(directory.TicketFor(StrPtr("a:1"), StrPtr("b")), nullptr);
    EXPECT_FALSE(e.Test());

    // No room for a temporary file beside it: reported, old file kept.
    StrBuf missing((dir / "no/such/dir/tickets.txt").c_str());
    TicketFile lost(&missing);
    EXPECT_EQ(lost.Store(StrPtr("a:1"), StrPtr("b"), StrPtr("c"), 0, &e), 0);
    EXPECT_TRUE(e.IsError());
    EXPECT_EQ(ReadBytes(path.Text()), before);
}
