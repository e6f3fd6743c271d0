/*
 * Checks how the NT and UNIX path classes split, join and compare paths purely as text. Most of it
 * is two tables: RunTable feeds each row to Run, which sets the character set, loads the path,
 * carries out the row's operation and compares the outcome. One path object serves a whole table,
 * so a row must set up everything it depends on. The tests after the tables cover what a single
 * row can't: a join followed by containment tests, arguments that are the path itself, the
 * factory's choice of class and the static classifiers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CharSetApi.h"
#include "PathNT.h"
#include "PathUNIX.h"

namespace
{
// Selects the PathSys method a row exercises. The arrows below say which Row fields are inputs and
// which are compared; apart from charset, the others are fillers that Run doesn't check.
enum class Op
{
    LiesUnder,         // path, root -> result
    UpToParent,        // path -> result, new text, last component
    AssignLocal,       // directory, name -> text
    AssignCanonical,   // root, canonical -> text
    RelativeCanonical, // path, root -> result, out (seeded with "//c")
};

// One table entry. What a and b mean depends on op: for LiesUnder they are path and root, but for
// AssignCanonical a is the root and b the canonical path.
struct Row
{
    Op op;
    const char* a;
    const char* b;
    int result;
    const char* text;
    const char* extra;
    // Zero makes the path code work byte by byte; with SJIS a second byte that equals '\' or a
    // letter is left alone.
    int charset;
};

constexpr int SJIS = CharSetApi::ShiftJis;
constexpr int UTF8 = CharSetApi::Utf8;

// Makes a path readable in a failure message by writing bytes from 0x80 up as hex in angle
// brackets: 0x95 0x5C comes out as "<95>\", so a character cut in half is visible.
std::string Show(const char* s)
{
    std::string out;
    // The unsigned view matters where char is signed: 0x95 would be negative there, fail the 0x80
    // test and be copied raw.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
    {
        if (*p >= 0x80)
        {
            static const char hex[] = "0123456789ABCDEF";
            out += '<';
            out += hex[*p >> 4];
            out += hex[*p & 15];
            out += '>';
        }
        else
            out += static_cast<char>(*p);
    }
    return out;
}

// Carries out one row on a path object left over from the row before. The checks are EXPECT ones,
// so a failing row is reported and the remaining rows still run.
void Run(PathSys& p, const Row& r, int index)
{
    SCOPED_TRACE("row " + std::to_string(index) + ": " + Show(r.a) + " | " + Show(r.b));
    // Set for each row, because an SJIS row would otherwise leave its setting to the next. It
    // comes before the path is loaded, so the rows also rely on the setting outliving the
    // assignment.
    p.UseCharSet(r.charset);
    switch (r.op)
    {
    case Op::LiesUnder:
        p = r.a;
        EXPECT_EQ(p.LiesUnder(r.b), r.result);
        break;
    case Op::UpToParent:
    {
        p = r.a;
        // A non-empty start shows that UpToParent replaces the buffer instead of appending to it:
        // for C:\a\b the result must be "b", not "junkb".
        StrBuf last("junk");
        EXPECT_EQ(p.UpToParent(&last), r.result);
        EXPECT_EQ(Show(p.Text()), Show(r.text));
        // With nothing to cut off, a row makes no claim about last; the path text is still checked
        // above and must be unchanged.
        if (r.result)
        {
            EXPECT_EQ(Show(last.Text()), Show(r.extra));
        }
        break;
    }
    case Op::AssignLocal:
        p = "junk";
        p.AssignLocal(r.a, r.b);
        EXPECT_EQ(Show(p.Text()), Show(r.text));
        break;
    case Op::AssignCanonical:
        p = "junk";
        p.AssignCanonical(r.a, r.b);
        EXPECT_EQ(Show(p.Text()), Show(r.text));
        break;
    case Op::RelativeCanonical:
    {
        p = r.a;
        // The seed shows both outcomes: on success the remainder is appended, as in "//c" +
        // "/a/b", and on refusal the buffer must still hold exactly "//c".
        StrBuf out("//c");
        EXPECT_EQ(p.RelativeCanonical(r.b, out), r.result);
        EXPECT_EQ(Show(out.Text()), Show(r.extra));
        break;
    }
    }
}

template <size_t N> void RunTable(PathSys& p, const Row (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
        Run(p, rows[i], static_cast<int>(i));
}
} // namespace

// The Windows syntax: '/' and '\' alike, ASCII letters
// folded, drives and shares as the fixed head.
TEST(PathNT, Cases)
{
    // Shift-JIS: 0x95 0x5C is one character whose second byte is '\';
    // 0x83 0x41 and 0x83 0x61 are two characters whose second bytes
    // differ only in ASCII case.
#define HYO "\x95\\"
    // Counting depth below the root explains the ".." rows of LiesUnder: in C:\ws\a/../../secret
    // it runs 1, 0, -1, so the path is outside, while C:\ws\a\..\b never drops below 0.
    // AssignLocal resolves leading dots against the directory but stops at the drive: C:\a with
    // ..\..\..\x gives C:\x. AssignCanonical keeps ".." as text and turns the '/' of the canonical
    // path into '\'. The root "null" stands for no root at all.
    static const Row rows[] = {
        {Op::LiesUnder, "C:\\ws\\src", "c:/WS", 1, "", "", 0},
        {Op::LiesUnder, "C:\\ws\\src", "C:\\w", 0, "", "", 0},
        {Op::LiesUnder, "C:\\ws", "C:\\ws\\", 1, "", "", 0},
        {Op::LiesUnder, "C:\\ws", "C:\\ws\\\\", 0, "", "", 0},
        {Op::LiesUnder, "c:/work/a", "C:\\Work", 1, "", "", 0},
        {Op::LiesUnder, "C:\\Workshop", "C:\\Work", 0, "", "", 0},
        {Op::LiesUnder, "C:\\", "C:\\", 1, "", "", 0},
        {Op::LiesUnder, "C:\\x", "C:\\", 1, "", "", 0},
        {Op::LiesUnder, "\\\\srv\\s\\a", "//SRV/s", 1, "", "", 0},
        {Op::LiesUnder, "C:\\ws", "C:\\ws\\src", 0, "", "", 0},
        // A server path that climbs out of the root is not under it.
        {Op::LiesUnder, "C:\\ws\\..\\secret", "C:\\ws", 0, "", "", 0},
        {Op::LiesUnder, "C:\\ws\\a/../../secret", "C:\\ws", 0, "", "", 0},
        {Op::LiesUnder, "C:\\ws\\..", "C:\\ws", 0, "", "", 0},
        {Op::LiesUnder, "C:\\ws\\a\\..\\b", "C:\\ws", 1, "", "", 0},
        {Op::LiesUnder, "C:\\ws\\.\\..\\x", "C:\\ws", 0, "", "", 0},
        {Op::LiesUnder, "C:\\ws\\..x", "C:\\ws", 1, "", "", 0},
        {Op::LiesUnder, "C:\\caf\xC3\xA9\\x", "C:\\caf\xC3\x89", 0, "", "", UTF8},
        {Op::LiesUnder, "C:\\\x83\x41\\x", "C:\\\x83\x61", 0, "", "", SJIS},
        {Op::LiesUnder, "C:\\\x83\x41\\x", "C:\\\x83\x61", 1, "", "", 0}, // bytes: 'A' folds to 'a'
        {Op::LiesUnder, "C:\\" HYO "\\x", "C:\\" HYO, 1, "", "", SJIS},
        {Op::LiesUnder, "C:\\" HYO "x", "C:\\\x95", 0, "", "", SJIS},
        {Op::LiesUnder, "C:\\" HYO "x", "C:\\\x95", 1, "", "", 0}, // bytes: 0x5C splits

        {Op::UpToParent, "C:\\a\\b", "", 1, "C:\\a", "b", 0},
        {Op::UpToParent, "C:\\a", "", 1, "C:\\", "a", 0},
        {Op::UpToParent, "C:\\", "", 0, "C:\\", "", 0},
        {Op::UpToParent, "\\\\srv\\share\\d", "", 1, "\\\\srv\\share\\", "d", 0},
        {Op::UpToParent, "//srv/share/d/e", "", 1, "//srv/share/d", "e", 0},
        {Op::UpToParent, "\\\\srv\\share", "", 0, "\\\\srv\\share", "", 0},
        {Op::UpToParent, "C:\\a\\b\\", "", 1, "C:\\a", "b\\", 0},
        {Op::UpToParent, "C:/a/b", "", 1, "C:/a", "b", 0},
        {Op::UpToParent, "\\a", "", 1, "\\", "a", 0},
        {Op::UpToParent, "a", "", 1, "", "a", 0},
        {Op::UpToParent, "", "", 0, "", "", 0},
        {Op::UpToParent, "C:\\a" HYO "b", "", 1, "C:\\", "a" HYO "b", SJIS},
        {Op::UpToParent, "C:\\a" HYO "b", "", 1, "C:\\a\x95", "b", 0},
        {Op::UpToParent, "C:\\" HYO "\\x", "", 1, "C:\\" HYO, "x", SJIS},

        {Op::AssignCanonical, "null", "a/b", 0, "a\\b", "", 0},
        {Op::AssignCanonical, "C:\\ws", "a/b", 0, "C:\\ws\\a\\b", "", 0},
        {Op::AssignCanonical, "C:\\ws\\", "a", 0, "C:\\ws\\a", "", 0},
        {Op::AssignCanonical, "C:/ws/", "a", 0, "C:/ws/a", "", 0},
        {Op::AssignCanonical, "", "a/b", 0, "a\\b", "", 0},
        {Op::AssignCanonical, "C:\\ws", "../../x", 0, "C:\\ws\\..\\..\\x", "", 0},
        {Op::AssignCanonical, "C:\\" HYO, "x/y", 0, "C:\\" HYO "\\x\\y", "", SJIS},
        {Op::AssignCanonical, "C:\\" HYO, "x", 0, "C:\\" HYO "x", "", 0},

        {Op::AssignLocal, "C:\\a\\b", "..\\c", 0, "C:\\a\\c", "", 0},
        {Op::AssignLocal, "C:\\a", "\\x", 0, "C:\\x", "", 0},
        {Op::AssignLocal, "C:\\a", "\\\\srv\\s\\x", 0, "\\\\srv\\s\\x", "", 0},
        {Op::AssignLocal, "C:\\a", "E:\\x", 0, "E:\\x", "", 0},
        {Op::AssignLocal, "C:\\a", "x", 0, "C:\\a\\x", "", 0},
        {Op::AssignLocal, "C:\\a\\", "x/y", 0, "C:\\a\\x/y", "", 0},
        {Op::AssignLocal, "C:\\a", ".\\x", 0, "C:\\a\\x", "", 0},
        {Op::AssignLocal, "C:\\a\\b", "../..\\./x", 0, "C:\\x", "", 0},
        {Op::AssignLocal, "C:\\a", "..\\..\\..\\x", 0, "C:\\x", "", 0},
        {Op::AssignLocal, "C:\\a", "..", 0, "C:\\", "", 0},
        {Op::AssignLocal, "C:\\a", "..x", 0, "C:\\a\\..x", "", 0},
        {Op::AssignLocal, "C:\\a", "", 0, "C:\\a", "", 0},
        {Op::AssignLocal, "", "x", 0, "x", "", 0},
        {Op::AssignLocal, "\\\\srv\\s\\a", "..\\b", 0, "\\\\srv\\s\\b", "", 0},
        // Drive-relative names: only a directory on the same drive says
        // where they are.
        {Op::AssignLocal, "C:\\a", "E:x", 0, "E:x", "", 0},
        {Op::AssignLocal, "C:\\a", "c:x", 0, "c:\\a\\x", "", 0},
        {Op::AssignLocal, "C:\\a" HYO, "x", 0, "C:\\a" HYO "\\x", "", SJIS},
        {Op::AssignLocal, "C:\\a" HYO "b", "..\\x", 0, "C:\\x", "", SJIS},

        {Op::RelativeCanonical, "C:\\ws\\a\\b", "C:\\ws", 1, "", "//c/a/b", 0},
        {Op::RelativeCanonical, "C:\\ws\\a\\b", "D:\\ws", 0, "", "//c", 0},
        {Op::RelativeCanonical, "c:/WS/a", "C:\\ws\\", 1, "", "//c/a", 0},
        {Op::RelativeCanonical, "C:\\ws", "C:\\ws", 1, "", "//c", 0},
        {Op::RelativeCanonical, "C:\\wsx", "C:\\ws", 0, "", "//c", 0},
        {Op::RelativeCanonical, "C:\\ws\\..\\x", "C:\\ws", 0, "", "//c", 0},
        {Op::RelativeCanonical, "a\\b", "null", 1, "", "//c/a/b", 0},
        {Op::RelativeCanonical, "\\x", "null", 1, "", "//c/x", 0},
        {Op::RelativeCanonical, "C:\\ws\\" HYO "\\x", "C:\\ws", 1, "", "//c/" HYO "/x", SJIS},
    };
#undef HYO
    PathNT p;
    RunTable(p, rows);
}

// The host's syntax: '/' only, byte-exact, '\' an ordinary byte.
TEST(PathUNIX, Cases)
{
    // AssignLocal resolves only the dots that lead a name: x/../y under /a stays /a/x/../y. From
    // the relative directory "a", ../../x uses up "a" with the first ".." and keeps the second,
    // giving ../x; a directory of "." or ".." has no name to remove, so the ".." is kept. A
    // repeated '/' counts as one, so UpToParent cuts /a//b to /a and hands back "b". The SJIS rows
    // come out as they would by bytes, since 0x5C separates nothing here.
    static const Row rows[] = {
        {Op::LiesUnder, "/ws/src", "/ws", 1, "", "", 0},
        {Op::LiesUnder, "/ws/src", "/w", 0, "", "", 0},
        {Op::LiesUnder, "/ws", "/ws/", 1, "", "", 0},
        {Op::LiesUnder, "/ws", "/ws", 1, "", "", 0},
        {Op::LiesUnder, "/wsx", "/ws", 0, "", "", 0},
        {Op::LiesUnder, "/WS/src", "/ws", 0, "", "", 0},
        {Op::LiesUnder, "/ws//src", "/ws", 1, "", "", 0},
        {Op::LiesUnder, "/ws/src", "/", 1, "", "", 0},
        {Op::LiesUnder, "/ws", "/ws/src", 0, "", "", 0},
        {Op::LiesUnder, "ws/a", "/ws", 0, "", "", 0},
        {Op::LiesUnder, "/ws/../etc", "/ws", 0, "", "", 0},
        {Op::LiesUnder, "/ws/a/../../etc/passwd", "/ws", 0, "", "", 0},
        {Op::LiesUnder, "/ws/./..", "/ws", 0, "", "", 0},
        {Op::LiesUnder, "/ws/a/../b", "/ws", 1, "", "", 0},
        {Op::LiesUnder, "/ws/...", "/ws", 1, "", "", 0},
        // '\' is part of a name, never a separator.
        {Op::LiesUnder, "/ws\\..\\etc", "/ws", 0, "", "", 0},
        {Op::LiesUnder, "/ws\\src", "/ws", 0, "", "", 0},
        {Op::LiesUnder, "/ws/a\\..\\..\\x", "/ws", 1, "", "", 0},
        {Op::LiesUnder, "/ws/..\\x", "/ws", 1, "", "", 0},
        {Op::LiesUnder, "/ws/\x95\\/x", "/ws/\x95\\", 1, "", "", SJIS},

        {Op::UpToParent, "/a/b", "", 1, "/a", "b", 0},
        {Op::UpToParent, "/a", "", 1, "/", "a", 0},
        {Op::UpToParent, "/", "", 0, "/", "", 0},
        {Op::UpToParent, "//", "", 0, "//", "", 0},
        {Op::UpToParent, "", "", 0, "", "", 0},
        {Op::UpToParent, "a", "", 1, "", "a", 0},
        {Op::UpToParent, "a/b", "", 1, "a", "b", 0},
        {Op::UpToParent, "/a/b/", "", 1, "/a", "b/", 0},
        {Op::UpToParent, "/a//b", "", 1, "/a", "b", 0},
        {Op::UpToParent, "/a\\b", "", 1, "/", "a\\b", 0},
        {Op::UpToParent, "C:\\a\\b", "", 1, "", "C:\\a\\b", 0},
        {Op::UpToParent, "/\x95\\/x", "", 1, "/\x95\\", "x", SJIS},

        {Op::AssignCanonical, "null", "a/b", 0, "a/b", "", 0},
        {Op::AssignCanonical, "/ws", "a/b", 0, "/ws/a/b", "", 0},
        {Op::AssignCanonical, "/ws/", "a", 0, "/ws/a", "", 0},
        {Op::AssignCanonical, "", "a/b", 0, "a/b", "", 0},
        {Op::AssignCanonical, "/ws", "a\\b", 0, "/ws/a\\b", "", 0},
        {Op::AssignCanonical, "/ws", "../../etc/passwd", 0, "/ws/../../etc/passwd", "", 0},

        {Op::AssignLocal, "/a/b", "../c", 0, "/a/c", "", 0},
        {Op::AssignLocal, "/a", "/x", 0, "/x", "", 0},
        {Op::AssignLocal, "/a", "x", 0, "/a/x", "", 0},
        {Op::AssignLocal, "/a/", "x", 0, "/a/x", "", 0},
        {Op::AssignLocal, "/", "x", 0, "/x", "", 0},
        {Op::AssignLocal, "/a", "./x", 0, "/a/x", "", 0},
        {Op::AssignLocal, "/a/b", "./.././c", 0, "/a/c", "", 0},
        {Op::AssignLocal, "/a/b", "..//x", 0, "/a/x", "", 0},
        {Op::AssignLocal, "/a", "../../../x", 0, "/x", "", 0},
        {Op::AssignLocal, "/a", "..", 0, "/", "", 0},
        {Op::AssignLocal, "/a", "x/../y", 0, "/a/x/../y", "", 0},
        {Op::AssignLocal, "/a", "...", 0, "/a/...", "", 0},
        {Op::AssignLocal, "/a", "", 0, "/a", "", 0},
        {Op::AssignLocal, "", "x", 0, "x", "", 0},
        // Relative directories keep the ".." the text cannot resolve.
        {Op::AssignLocal, "a", "../../x", 0, "../x", "", 0},
        {Op::AssignLocal, "", "../x", 0, "../x", "", 0},
        {Op::AssignLocal, ".", "../x", 0, "./../x", "", 0},
        {Op::AssignLocal, "..", "../x", 0, "../../x", "", 0},
        // No drives, shares or '\' separators.
        {Op::AssignLocal, "/a", "..\\x", 0, "/a/..\\x", "", 0},
        {Op::AssignLocal, "/a", "\\x", 0, "/a/\\x", "", 0},
        {Op::AssignLocal, "/a", "\\\\srv\\s", 0, "/a/\\\\srv\\s", "", 0},
        {Op::AssignLocal, "/a", "E:\\x", 0, "/a/E:\\x", "", 0},

        {Op::RelativeCanonical, "/ws/a/b", "/ws", 1, "", "//c/a/b", 0},
        {Op::RelativeCanonical, "/ws/a/b", "/wx", 0, "", "//c", 0},
        {Op::RelativeCanonical, "/ws/a", "/ws/", 1, "", "//c/a", 0},
        {Op::RelativeCanonical, "/ws", "/ws", 1, "", "//c", 0},
        {Op::RelativeCanonical, "/WS/a", "/ws", 0, "", "//c", 0},
        {Op::RelativeCanonical, "/ws/../etc", "/ws", 0, "", "//c", 0},
        {Op::RelativeCanonical, "/ws/a\\b", "/ws", 1, "", "//c/a\\b", 0},
        {Op::RelativeCanonical, "/x", "null", 1, "", "//c/x", 0},
        {Op::RelativeCanonical, "a", "null", 1, "", "//c/a", 0},
    };
    PathUNIX p;
    RunTable(p, rows);
}

// What the server sends goes through the whole round: a canonical path
// with ".." is joined as text, and the containment tests refuse it.
TEST(PathSys, ServerPathWithDotDotStaysOutside)
{
    struct Case
    {
        PathSys::Syntax syntax;
        const char* root;
    } cases[] = {{PathSys::Syntax::NT, "C:\\ws"}, {PathSys::Syntax::UNIX, "/ws"}};
    for (const Case& c : cases)
    {
        // Each path climbs above the root by a different route: at once, after one real component,
        // and with a bare ".." at the end. For a/b/../../.. the depth runs 1, 2, 1, 0, -1, which
        // lands on the root's parent.
        for (const char* canonical : {"../secret", "a/../../secret", "a/b/../../.."})
        {
            SCOPED_TRACE(std::string(c.root) + " + " + canonical);
            std::unique_ptr<PathSys> p(PathSys::Create(c.syntax));
            // The join keeps the dots, giving for instance /ws/../secret, and reports nothing, so
            // a caller has to run one of the tests below before using the result.
            p->AssignCanonical(c.root, canonical);
            EXPECT_EQ(p->LiesUnder(c.root), 0);
            StrBuf out("//c");
            EXPECT_EQ(p->RelativeCanonical(c.root, out), 0);
            EXPECT_STREQ(out.Text(), "//c");
        }
    }
}

// Passes the path to its own methods as directory, root, output and name in turn. A method that
// overwrote its buffer before reading the argument would get the lengths wrong.
TEST(PathSys, ArgumentsMayBeThePathItself)
{
    for (PathSys::Syntax s : {PathSys::Syntax::NT, PathSys::Syntax::UNIX})
    {
        std::unique_ptr<PathSys> p(PathSys::Create(s));
        // Long enough that every join reallocates.
        std::string dir = "/" + std::string(300, 'd');
        *p = dir.c_str();
        p->AssignLocal(*p, "x");
        p->AssignCanonical(*p, "y");
        // One slash and 300 letters make 301; "x" and "y" each add a separator and a letter,
        // giving 303 and then 305.
        EXPECT_EQ(p->Length(), 305);
        StrBuf dirOnly(dir.c_str());
        // The part below dirOnly is "/x/y", 4 characters, and it is appended to the 305 already in
        // *p, which is both the path read and the output.
        EXPECT_EQ(p->RelativeCanonical(dirOnly, *p), 1);
        EXPECT_EQ(p->Length(), 305 + 4);
        // The name starts at the root, so "/r" plays no part and the length stays at 309.
        p->AssignLocal("/r", *p);
        EXPECT_EQ(p->Length(), 305 + 4);
    }
}

TEST(PathSys, FactoryGivesTheHostSyntax)
{
    std::unique_ptr<PathSys> local(PathSys::NewLocal());
    EXPECT_NE(dynamic_cast<PathUNIX*>(local.get()), nullptr);
    EXPECT_EQ(local->Length(), 0);
    std::unique_ptr<PathSys> nt(PathSys::Create(PathSys::Syntax::NT));
    EXPECT_NE(dynamic_cast<PathNT*>(nt.get()), nullptr);
    EXPECT_STREQ(PathSys::LocalSyntaxName(), "UNIX");
}

// Leading slashes alone decide these rows: two or more mean a depot path, exactly one a local
// absolute path, and none neither. So "///x" is a depot path, "/" is local, and C:\a is neither
// because IsLocalAbsolute doesn't know drives.
TEST(PathSys, DepotOrLocal)
{
    struct
    {
        const char* path;
        bool depot, local;
    } rows[] = {
        {"//depot/a", true, false}, {"/home/a", false, true},     {"/", false, true},
        {"///x", true, false},      {"a/b", false, false},        {"", false, false},
        {"C:\\a", false, false},    {"\\\\srv\\s", false, false},
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ(PathSys::IsDepotPath(r.path), r.depot) << r.path;
        EXPECT_EQ(PathSys::IsLocalAbsolute(r.path), r.local) << r.path;
    }
}
