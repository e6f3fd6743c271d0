// The concrete file classes: line ends, gzip, converted text, the shared
// log, links and the empty file, through the factory as callers use it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "CharSetCvt.h"
#include "Error.h"
#include "FileSys.h"
#include "Md5Hash.h"
#include "MsgSupp.h"
#include "PlainTestFile.h"
#include "SignalCleanup.h"

namespace
{
std::string Text(const Error& e)
{
    StrBuf buf;
    e.Format(buf);
    return buf.Text();
}

class FileVariants : public ::testing::Test
{
protected:
    std::unique_ptr<FileSys> Make(FileSysType type, const std::string& name)
    {
        std::unique_ptr<FileSys> f(FileSys::NewForType(type));
        if (f) f->SetPath(StrPtr(name.c_str()));
        return f;
    }
    // The content as the class hands it out.
    std::string Read(FileSysType type, const std::string& name, Error* e)
    {
        auto f = Make(type, name);
        StrBuf text;
        f->ReadWhole(&text, e);
        return std::string(text.Text(), size_t(text.Length()));
    }
    void Write(FileSysType type, const std::string& name, const std::string& bytes, Error* e)
    {
        auto f = Make(type, name);
        f->WriteWhole(StrPtr(bytes.data(), int(bytes.size())), e);
    }
    std::string Path(const char* name) { return dir / name; }
    static int Shell(const std::string& command) { return system(command.c_str()); }

    ScratchDir dir;
};

const std::string kMixed = "a\r\nb\rc\n";

TEST_F(FileVariants, ReadingTranslatesEachLineEndMode)
{
    WriteBytes(Path("mixed"), kMixed);
    const struct
    {
        FileSysType type;
        const char* expected;
    } rows[] = {
        {FST_TEXT, "a\r\nb\rc\n"}, // the native form is LF: bytes unchanged
        {FST_TEXT | FST_L_LF, "a\r\nb\rc\n"},
        {FST_TEXT | FST_L_CR, "a\n\nb\nc\n"},
        {FST_TEXT | FST_L_CRLF, "a\nb\rc\n"},
        {FST_TEXT | FST_L_LFCRLF, "a\nb\nc\n"},
    };
    for (const auto& r : rows)
    {
        Error e;
        EXPECT_EQ(Read(r.type, Path("mixed"), &e), r.expected) << std::hex << r.type;
        EXPECT_FALSE(e.Test()) << Text(e);
    }
}

TEST_F(FileVariants, WritingStoresEachLineEndMode)
{
    const struct
    {
        FileSysType type;
        const char* expected;
    } rows[] = {
        {FST_TEXT, "a\nb\n"},
        {FST_TEXT | FST_L_LF, "a\nb\n"},
        {FST_TEXT | FST_L_CR, "a\rb\r"},
        {FST_TEXT | FST_L_CRLF, "a\r\nb\r\n"},
        {FST_TEXT | FST_L_LFCRLF, "a\nb\n"},
    };
    for (const auto& r : rows)
    {
        Error e;
        Write(r.type, Path("out"), "a\nb\n", &e);
        EXPECT_FALSE(e.Test()) << Text(e);
        EXPECT_EQ(ReadBytes(Path("out")), r.expected) << std::hex << r.type;
    }
}

TEST_F(FileVariants, ReadLineEndsLinesByMode)
{
    WriteBytes(Path("mixed"), kMixed + "tail");
    const struct
    {
        FileSysType type;
        std::vector<std::string> lines;
    } rows[] = {
        {FST_TEXT | FST_L_LF, {"a\r", "b\rc", "tail"}},
        {FST_TEXT | FST_L_CR, {"a", "", "b", "c", "tail"}},
        {FST_TEXT | FST_L_CRLF, {"a", "b\rc", "tail"}},
        // "Any" reads a lone CR as a line end too, as its Read does.
        {FST_TEXT | FST_L_LFCRLF, {"a", "b", "c", "tail"}},
    };
    for (const auto& r : rows)
    {
        auto f = Make(r.type, Path("mixed"));
        Error e;
        f->Open(FOM_READ, &e);
        StrBuf line;
        std::vector<std::string> got;
        int result;
        while ((result = f->ReadLine(&line, &e)) != 0)
        {
            got.push_back(line.Text());
            EXPECT_EQ(result, got.back() == "tail" ? -1 : 1);
        }
        f->Close(&e);
        EXPECT_EQ(got, r.lines) << std::hex << r.type;
        EXPECT_FALSE(e.Test()) << Text(e);
    }
}

// The default buffer is 4096 bytes: a CR at offset 4095 ends the first
// fill and its LF starts the second.
TEST_F(FileVariants, CrLfSplitAcrossTheBuffer)
{
    std::string first(4095, 'x');
    WriteBytes(Path("split"), first + "\r\ny\r\n");
    for (FileSysType t : {FST_TEXT | FST_L_CRLF, FST_TEXT | FST_L_LFCRLF})
    {
        Error e;
        EXPECT_EQ(Read(t, Path("split"), &e), first + "\ny\n");
        auto f = Make(t, Path("split"));
        f->Open(FOM_READ, &e);
        StrBuf line;
        EXPECT_EQ(f->ReadLine(&line, &e), 1);
        EXPECT_EQ(std::string(line.Text()), first);
        EXPECT_EQ(f->ReadLine(&line, &e), 1);
        EXPECT_EQ(std::string(line.Text()), "y");
        EXPECT_EQ(f->ReadLine(&line, &e), 0);
        f->Close(&e);
        EXPECT_FALSE(e.Test()) << Text(e);
    }

    // Writing: the CR fills the buffer and its LF goes into the next.
    Error e;
    Write(FST_TEXT | FST_L_CRLF, Path("written"), first + "\ny\n", &e);
    EXPECT_EQ(ReadBytes(Path("written")), first + "\r\ny\r\n");

    // A lone CR at the end of a fill stays in its line, as it does
    // anywhere else in the buffer.
    std::string head(4000, 'p');
    std::string q(94, 'q');
    WriteBytes(Path("lone"), head + "\n" + q + "\rz\r\n");
    auto f = Make(FST_TEXT | FST_L_CRLF, Path("lone"));
    f->Open(FOM_READ, &e);
    StrBuf line;
    EXPECT_EQ(f->ReadLine(&line, &e), 1);
    EXPECT_EQ(f->ReadLine(&line, &e), 1);
    EXPECT_EQ(std::string(line.Text()), q + "\rz");
    f->Close(&e);

    // For "any" that CR ends its line wherever it falls.
    f = Make(FST_TEXT | FST_L_LFCRLF, Path("lone"));
    f->Open(FOM_READ, &e);
    std::vector<std::string> got;
    while (f->ReadLine(&line, &e) == 1)
        got.push_back(line.Text());
    f->Close(&e);
    EXPECT_EQ(got, (std::vector<std::string>{head, q, "z"}));
    EXPECT_FALSE(e.Test()) << Text(e);
}

TEST_F(FileVariants, GzipWrittenIsGzip)
{
    Error e;
    Write(FST_BINARY | FST_C_GZIP, Path("abc.gz"), "abc", &e);
    ASSERT_FALSE(e.Test()) << Text(e);
    std::string disk = ReadBytes(Path("abc.gz"));
    ASSERT_GT(disk.size(), 18u);
    EXPECT_EQ(disk.substr(0, 10), std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10));
    // CRC-32 of "abc" is 0x352441C2, then the length 3, little-endian.
    EXPECT_EQ(disk.substr(disk.size() - 8), std::string("\xC2\x41\x24\x35\x03\0\0\0", 8));
    EXPECT_EQ(Shell("gzip -t " + Path("abc.gz")), 0);
    EXPECT_EQ(Read(FST_BINARY | FST_C_GZIP, Path("abc.gz"), &e), "abc");

    // A text file stored gzip: line ends are translated inside.
    std::string lines;
    for (int i = 0; i < 3000; ++i)
        lines += "line " + std::to_string(i) + "\n";
    Write(FST_TEXT | FST_C_GZIP | FST_L_CRLF, Path("lines.gz"), lines, &e);
    ASSERT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(Shell("gzip -dc " + Path("lines.gz") + " > " + Path("lines.plain")), 0);
    std::string crlf;
    for (char c : lines)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadBytes(Path("lines.plain")), crlf);
    EXPECT_EQ(Read(FST_TEXT | FST_C_GZIP | FST_L_CRLF, Path("lines.gz"), &e), lines);
    EXPECT_FALSE(e.Test()) << Text(e);
}

TEST_F(FileVariants, GzipFromTheToolReadsBack)
{
    // Bytes of every value and long enough for several buffers; gzip
    // stores the file's name in the header (FNAME).
    std::string content;
    uint32_t x = 7;
    for (int i = 0; i < 200000; ++i)
    {
        x = x * 1103515245 + 12345;
        content += char(i % 3 ? 'a' + (x >> 28) : x >> 24);
    }
    WriteBytes(Path("data"), content);
    ASSERT_EQ(Shell("gzip -c -6 " + Path("data") + " > " + Path("data.gz")), 0);
    Error e;
    EXPECT_TRUE(Read(FST_BINARY | FST_C_GZIP, Path("data.gz"), &e) == content);
    EXPECT_FALSE(e.Test()) << Text(e);

    // The other direction: plain on disk, gzip to the caller and back.
    std::string gz = Read(FST_BINARY | FST_C_GUNZIP, Path("data"), &e);
    WriteBytes(Path("ours.gz"), gz);
    ASSERT_EQ(Shell("gzip -dc " + Path("ours.gz") + " > " + Path("ours")), 0);
    EXPECT_TRUE(ReadBytes(Path("ours")) == content);
    Write(FST_BINARY | FST_C_GUNZIP, Path("stored"), ReadBytes(Path("data.gz")), &e);
    EXPECT_FALSE(e.Test()) << Text(e);
    EXPECT_TRUE(ReadBytes(Path("stored")) == content);
}

// Several members one after the other (what "cat a.gz b.gz" makes) read
// whole, as "gzip -dc" reads them, in both directions.
TEST_F(FileVariants, GzipOfSeveralMembersReadsEveryMember)
{
    const struct
    {
        const char* name;
        std::vector<std::string> parts;
    } rows[] = {
        {"two", {"first member\n", "second member\n"}},
        {"three with an empty one", {std::string(70000, 'x'), "", "tail\n"}},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        std::string joined, whole;
        for (size_t i = 0; i < r.parts.size(); ++i)
        {
            std::string plain = Path(("part" + std::to_string(i)).c_str());
            WriteBytes(plain, r.parts[i]);
            ASSERT_EQ(Shell("gzip -c " + plain + " > " + plain + ".gz"), 0);
            joined += ReadBytes(plain + ".gz");
            whole += r.parts[i];
        }
        WriteBytes(Path("joined.gz"), joined);
        ASSERT_EQ(Shell("gzip -dc " + Path("joined.gz") + " > " + Path("oracle")), 0);
        ASSERT_EQ(ReadBytes(Path("oracle")), whole);
        Error e;
        EXPECT_TRUE(Read(FST_BINARY | FST_C_GZIP, Path("joined.gz"), &e) == whole);
        EXPECT_FALSE(e.Test()) << Text(e);
        Write(FST_BINARY | FST_C_GUNZIP, Path("stored"), joined, &e);
        EXPECT_FALSE(e.Test()) << Text(e);
        EXPECT_TRUE(ReadBytes(Path("stored")) == whole);
    }
    // A second member cut short is still an error.
    std::string good = ReadBytes(Path("part0.gz"));
    WriteBytes(Path("cut.gz"), good + good.substr(0, good.size() - 4));
    Error e;
    Read(FST_BINARY | FST_C_GZIP, Path("cut.gz"), &e);
    EXPECT_EQ(Text(e), "Unexpected end of file");
}

TEST_F(FileVariants, DamagedGzipIsReported)
{
    Error e;
    Write(FST_BINARY | FST_C_GZIP, Path("good.gz"), std::string(5000, 'k') + "end", &e);
    std::string good = ReadBytes(Path("good.gz"));
    std::string badCrc = good;
    badCrc[good.size() - 8] ^= 1;
    std::string badLength = good;
    badLength[good.size() - 3] ^= 1;
    const struct
    {
        const char* name;
        std::string bytes;
        const char* message;
    } rows[] = {
        {"foreign", "just some text, not gzip", "Gzip magic header wrong!"},
        {"crc", badCrc, "Gzip trailer wrong: the content is damaged."},
        {"length", badLength, "Gzip trailer wrong: the content is damaged."},
        {"no-trailer", good.substr(0, good.size() - 8), "Unexpected end of file"},
        {"half-trailer", good.substr(0, good.size() - 3), "Unexpected end of file"},
        {"cut-data", good.substr(0, 14), "Unexpected end of file"},
        {"empty", "", "Unexpected end of file"},
    };
    for (const auto& r : rows)
    {
        WriteBytes(Path(r.name), r.bytes);
        Error err;
        Read(FST_BINARY | FST_C_GZIP, Path(r.name), &err);
        EXPECT_TRUE(err.IsError()) << r.name;
        EXPECT_EQ(Text(err), r.message) << r.name;
    }

    // Gzip data handed to a plain-on-disk file that stops early.
    Error cut;
    Write(FST_BINARY | FST_C_GUNZIP, Path("cut"), good.substr(0, good.size() - 4), &cut);
    EXPECT_EQ(Text(cut), "Unexpected end of file");

    // A text class cannot hand out gzip.
    Error refused;
    auto f = Make(FST_TEXT | FST_C_GUNZIP, Path("good.gz"));
    f->Open(FOM_READ, &refused);
    EXPECT_TRUE(refused.FirstIdIs(MsgSupp::Deflate));
}

TEST_F(FileVariants, Utf16WithMarkAndOrder)
{
    Error e;
    Write(FST_UTF16, Path("a16"), "a", &e);
    EXPECT_EQ(ReadBytes(Path("a16")), std::string("\xFF\xFE\x61\0", 4));
    Write(FST_UTF16 | FST_L_CRLF, Path("line16"), "\xC3\xA9\n", &e);
    EXPECT_EQ(ReadBytes(Path("line16")), std::string("\xFF\xFE\xE9\0\r\0\n\0", 8));
    EXPECT_EQ(Read(FST_UTF16 | FST_L_CRLF, Path("line16"), &e), "\xC3\xA9\n");

    // No mark: little-endian; a big-endian mark turns the order.
    WriteBytes(Path("le"), std::string("h\0i\0", 4));
    WriteBytes(Path("be"), std::string("\xFE\xFF\0h\0i", 6));
    EXPECT_EQ(Read(FST_UTF16, Path("le"), &e), "hi");
    EXPECT_EQ(Read(FST_UTF16, Path("be"), &e), "hi");
    EXPECT_FALSE(e.Test()) << Text(e);

    auto f = Make(FST_UTF16, Path("x"));
    EXPECT_EQ(f->GetContentCharSet(), CharSetApi::Utf16);
}

TEST_F(FileVariants, TranslationFailuresStopWithAWarning)
{
    const char* failed = "Translation of file content failed near line 2 file ";
    // A file that ends inside a character.
    WriteBytes(Path("odd16"), std::string("\xFF\xFEh\0\n\0i", 7));
    Error e;
    Read(FST_UTF16, Path("odd16"), &e);
    EXPECT_TRUE(e.IsWarning());
    EXPECT_EQ(Text(e), failed + Path("odd16"));

    // Written text that ends inside a character: what came before is
    // kept, the cut character is not.
    Error w;
    Write(FST_UTF16, Path("cut16"), "h\ni\xC3", &w);
    EXPECT_TRUE(w.IsWarning());
    EXPECT_EQ(Text(w), failed + Path("cut16"));
    EXPECT_EQ(ReadBytes(Path("cut16")), std::string("\xFF\xFEh\0\n\0i\0", 8));

    // A character the set cannot hold.
    std::unique_ptr<CharSetCvt> toLatin(
        CharSetCvt::NewForPair(CharSetApi::Utf8, CharSetApi::Iso8859_1));
    auto f = Make(FST_UNICODE, Path("latin"));
    f->SetCharSetCvt(toLatin.get());
    Error bad;
    f->WriteWhole(StrPtr("caf\xC3\xA9\n\xE2\x82\xAC"), &bad);
    EXPECT_TRUE(bad.IsWarning());
    EXPECT_EQ(Text(bad), failed + Path("latin"));
}

TEST_F(FileVariants, UnicodeThroughACallersConverter)
{
    std::unique_ptr<CharSetCvt> toLatin(
        CharSetCvt::NewForPair(CharSetApi::Utf8, CharSetApi::Iso8859_1));
    std::unique_ptr<CharSetCvt> fromLatin(
        CharSetCvt::NewForPair(CharSetApi::Iso8859_1, CharSetApi::Utf8));
    std::string utf8;
    for (int i = 0; i < 3000; ++i)
        utf8 += "caf\xC3\xA9\n";
    Error e;
    auto w = Make(FST_UNICODE | FST_L_CRLF, Path("latin"));
    w->SetCharSetCvt(toLatin.get());
    w->WriteWhole(StrPtr(utf8.data(), int(utf8.size())), &e);
    std::string latin;
    for (int i = 0; i < 3000; ++i)
        latin += "caf\xE9\r\n";
    EXPECT_TRUE(ReadBytes(Path("latin")) == latin);
    auto r = Make(FST_UNICODE | FST_L_CRLF, Path("latin"));
    r->SetCharSetCvt(fromLatin.get());
    StrBuf back;
    r->ReadWhole(&back, &e);
    EXPECT_TRUE(std::string(back.Text(), size_t(back.Length())) == utf8);
    EXPECT_FALSE(e.Test()) << Text(e);
    // Without a converter the bytes pass unchanged.
    EXPECT_EQ(Read(FST_UNICODE, Path("latin"), &e).substr(0, 6), "caf\xE9\r\n");
}

TEST_F(FileVariants, AppendLogSharedByWriters)
{
    Error e;
    for (int i = 0; i < 2; ++i)
    {
        auto f = Make(FST_APPEND, Path("log"));
        f->Open(FOM_WRITE, &e);
        f->Write("x\n", 2, &e);
        EXPECT_EQ(f->FileSize(), 3 * (i + 1));
        f->Close(&e);
    }
    EXPECT_EQ(ReadBytes(Path("log")), "x\r\nx\r\n");
    EXPECT_EQ(Read(FST_APPEND | FST_L_LF, Path("log"), &e), "x\nx\n");

    auto log = Make(FST_APPEND, Path("log"));
    auto copy = Make(FST_TEXT, Path("copy"));
    log->Rename(copy.get(), &e);
    EXPECT_FALSE(e.Test()) << Text(e);
    // The copy gets the content, as the log's class hands it out.
    EXPECT_EQ(ReadBytes(Path("copy")), "x\nx\n");
    EXPECT_EQ(ReadBytes(Path("log")), "");
}

// A writer in another process appends lines while the log is renamed
// again and again: every line ends up in a copy or in the log. The writer
// keeps going until the renamer has renamed enough times, so the two always
// overlap however the machine schedules them, and then says how many lines
// it wrote.
TEST_F(FileVariants, AppendRenameLosesNoLine)
{
    const int renamesWhileWriting = 20;
    int stop[2];
    int written[2];
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(written), 0);
    WriteBytes(Path("log"), "");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        close(stop[1]);
        close(written[0]);
        auto f = Make(FST_APPEND, Path("log"));
        Error e;
        f->Open(FOM_WRITE, &e);
        f->Write("line\n", 5, &e);
        long lines = 1;
        const char started = 's';
        bool sent = write(written[1], &started, 1) == 1;
        pollfd told = {stop[0], POLLIN, 0};
        while (!e.Test() && poll(&told, 1, 0) == 0)
        {
            f->Write("line\n", 5, &e);
            ++lines;
        }
        f->Close(&e);
        sent = sent && write(written[1], &lines, sizeof lines) == ssize_t(sizeof lines);
        _exit(e.Test() || !sent ? 1 : 0);
    }
    close(stop[0]);
    close(written[1]);
    int copies = 0;
    int status = 0;
    // Gives the error's text, empty when the rename worked.
    auto renameOnce = [&]
    {
        auto log = Make(FST_APPEND, Path("log"));
        auto copy = Make(FST_BINARY, Path(("copy" + std::to_string(copies++)).c_str()));
        Error e;
        log->Rename(copy.get(), &e);
        return e.Test() ? Text(e) : std::string();
    };
    char started = 0;
    const bool writing = read(written[0], &started, 1) == 1;
    std::string failure;
    for (int i = 0; writing && i < renamesWhileWriting && failure.empty(); ++i)
        failure = renameOnce();
    // Whatever happened above, the writer stops now and is waited for.
    close(stop[1]);
    while (failure.empty() && waitpid(pid, &status, WNOHANG) == 0)
        failure = renameOnce();
    if (!failure.empty()) waitpid(pid, &status, 0);
    ASSERT_TRUE(writing) << "the writer never started";
    ASSERT_EQ(failure, "");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    long lines = 0;
    ASSERT_EQ(read(written[0], &lines, sizeof lines), ssize_t(sizeof lines));
    close(written[0]);
    auto count = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    long total = count(ReadBytes(Path("log")));
    for (int i = 0; i < copies; ++i)
        total += count(ReadBytes(Path(("copy" + std::to_string(i)).c_str())));
    EXPECT_EQ(total, lines);
}

TEST_F(FileVariants, SymlinkAndEmpty)
{
    Error e;
    if (FileSys::CanCreateSymlinks())
    {
        Write(FST_SYMLINK, Path("link"), "some/target\nignored", &e);
        ASSERT_FALSE(e.Test()) << Text(e);
        char buf[64];
        ssize_t n = readlink(Path("link").c_str(), buf, sizeof buf);
        EXPECT_EQ(std::string(buf, size_t(n > 0 ? n : 0)), "some/target");
        EXPECT_EQ(Read(FST_SYMLINK, Path("link"), &e), "some/target\n");
        auto f = Make(FST_SYMLINK, Path("link"));
        EXPECT_EQ(f->GetModTime(), 0); // the target does not exist
        Read(FST_SYMLINK, Path("nolink"), &e);
        EXPECT_EQ(Text(e).rfind("readlink: ", 0), 0u) << Text(e);
    }
    auto empty = Make(FST_EMPTY, Path("none"));
    Error n;
    empty->WriteWhole(StrPtr("lost"), &n);
    EXPECT_EQ(empty->Stat(), FSF_EMPTY);
    EXPECT_EQ(Read(FST_EMPTY, Path("none"), &n), "");
    EXPECT_FALSE(n.Test());
    EXPECT_FALSE(FileSys::Exists(Path("none").c_str()));
}

TEST_F(FileVariants, BinaryOpenRules)
{
    Error e;
    // A size hint reserves room; content shorter than the hint is not
    // padded with it.
    auto f = Make(FST_BINARY, Path("hinted"));
    f->SetSizeHint(10000);
    f->Open(FOM_WRITE, &e);
    f->Write("short", 5, &e);
    EXPECT_EQ(f->Tell(), 5);
    f->Close(&e);
    EXPECT_EQ(ReadBytes(Path("hinted")), "short");

    // Exclusive creation refuses an existing file and leaves it alone.
    auto excl = Make(FST_BINARY | FST_M_EXCL, Path("hinted"));
    excl->SetDeleteOnClose();
    excl->Open(FOM_WRITE, &e);
    EXPECT_EQ(Text(e).rfind("open for write: ", 0), 0u) << Text(e);
    EXPECT_FALSE(excl->IsDeleteOnClose());
    excl.reset();
    EXPECT_EQ(ReadBytes(Path("hinted")), "short");

    Error r;
    auto rw = Make(FST_BINARY, Path("hinted"));
    rw->Open(FOM_RW, &r);
    rw->Seek(2, &r);
    rw->Write("X", 1, &r);
    rw->Close(&r);
    EXPECT_EQ(ReadBytes(Path("hinted")), "shXrt");
    EXPECT_FALSE(r.Test()) << Text(r);
}

// Writes gathered into blocks reach the disk whole and in order, the
// attached digest sees the same bytes, a seek or a read takes what is
// gathered first, and a failure of the gathered write is still reported.
TEST_F(FileVariants, GatheredWritesReachTheDiskWhole)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += char('a' + i % 26);
    const int pieces[] = {1, 6, 7, 8, 20, 3, 64, 2, 100, 89};
    for (int block : {0, 1, 7, 8, 64, 4096})
    {
        for (FileSysType type : {FileSysType(FST_BINARY), FileSysType(FST_TEXT)})
        {
            SCOPED_TRACE("block " + std::to_string(block) + " type " + std::to_string(type));
            Error e;
            auto f = Make(type, Path("gathered"));
            Md5Hash digest;
            if (type == FST_BINARY) f->AttachDigest(&digest);
            f->SetWriteBlock(block);
            f->Open(FOM_WRITE, &e);
            size_t at = 0;
            for (int n : pieces)
            {
                f->Write(bytes.data() + at, n, &e);
                at += size_t(n);
            }
            EXPECT_EQ(f->Tell(), int64_t(at));
            f->Close(&e);
            ASSERT_FALSE(e.Test()) << Text(e);
            EXPECT_EQ(ReadBytes(Path("gathered")), bytes);
            if (type == FST_BINARY)
            {
                StrBuf mine, expected;
                digest.FinalHex(mine);
                Md5Hash whole;
                whole.Update(bytes.data(), bytes.size());
                whole.FinalHex(expected);
                EXPECT_EQ(mine, expected);
            }
        }
    }

    Error r;
    auto rw = Make(FST_BINARY, Path("gathered"));
    rw->SetWriteBlock(64);
    rw->Open(FOM_RW, &r);
    rw->Write("XYZ", 3, &r);
    rw->Seek(1, &r);
    char got[4] = {};
    EXPECT_EQ(rw->Read(got, 3, &r), 3);
    EXPECT_STREQ(got, "YZd");
    rw->Close(&r);
    EXPECT_FALSE(r.Test()) << Text(r);
    EXPECT_EQ(ReadBytes(Path("gathered")).substr(0, 5), "XYZde");

    Error full;
    auto device = Make(FST_BINARY, "/dev/full");
    device->SetWriteBlock(4096);
    device->Open(FOM_WRITE, &full);
    ASSERT_FALSE(full.Test()) << Text(full);
    device->Write("lost?", 5, &full);
    device->Close(&full);
    EXPECT_EQ(Text(full).rfind("write: ", 0), 0u) << Text(full);
}

// A new temporary is opened for writing on the descriptor it was created
// with; named anew first, the object writes where its name now leads.
TEST_F(FileVariants, TemporaryOpenedOnceWritesItsOwnFile)
{
    for (FileSysType type : {FileSysType(FST_BINARY), FileSysType(FST_TEXT | FST_C_GZIP)})
    {
        SCOPED_TRACE(type);
        Error e;
        std::unique_ptr<FileSys> t(FileSys::NewForType(type));
        ASSERT_TRUE(t->NameTempBeside(StrPtr(Path("target").c_str()), &e));
        std::string name = t->Path()->Text();
        t->Open(FOM_WRITE, &e);
        t->Write("content\n", 8, &e);
        t->Close(&e);
        ASSERT_FALSE(e.Test()) << Text(e);
        EXPECT_EQ(Read(type, name, &e), "content\n");
        t.reset();
        EXPECT_EQ(ReadBytes(name), "<missing>");
    }

    Error e;
    std::unique_ptr<FileSys> t(FileSys::NewForType(FST_BINARY));
    ASSERT_TRUE(t->NameTempBeside(StrPtr(Path("target").c_str()), &e));
    std::string temp = t->Path()->Text();
    t->ClearDeleteOnClose();
    t->SetPath(StrPtr(Path("elsewhere").c_str()));
    t->Open(FOM_WRITE, &e);
    t->Write("moved", 5, &e);
    t->Close(&e);
    EXPECT_EQ(ReadBytes(Path("elsewhere")), "moved");
    EXPECT_EQ(ReadBytes(temp), "");

    // An appending class opens by name, with its own flags, and each of
    // its writes reaches the log at once, whatever block is asked for.
    WriteBytes(Path("log"), "");
    std::unique_ptr<FileSys> a(FileSys::NewForType(FST_APPEND));
    ASSERT_TRUE(a->NameTempBeside(StrPtr(Path("log").c_str()), &e));
    a->SetWriteBlock(4096);
    size_t had = 0;
    for (const char* line : {"one\n", "two\n"})
    {
        a->Open(FOM_WRITE, &e);
        a->Write(line, 4, &e);
        EXPECT_GT(ReadBytes(a->Path()->Text()).size(), had) << "written before the close";
        had = ReadBytes(a->Path()->Text()).size();
        a->Close(&e);
    }
    EXPECT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(Read(FST_APPEND, a->Path()->Text(), &e), "one\ntwo\n");
}

// An interrupt while a file is written through a temporary name leaves
// no temporary file behind.
TEST_F(FileVariants, InterruptLeavesNoTemporaryFile)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        close(ready[0]);
        SignalCleanup::Global().Install();
        std::unique_ptr<FileSys> f(FileSys::NewForType(FST_TEXT | FST_C_GZIP));
        Error e;
        f->NameTempBeside(StrPtr(Path("target").c_str()), &e);
        f->Open(FOM_WRITE, &e);
        f->Write("half written\n", 13, &e);
        char c = e.Test() ? 0 : 1;
        if (write(ready[1], &c, 1) != 1) _exit(90);
        for (;;)
            pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(c, 1);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    DIR* d = opendir(dir.Path().c_str());
    int left = 0;
    while (struct dirent* ent = readdir(d))
        if (ent->d_name[0] != '.') ++left;
    closedir(d);
    EXPECT_EQ(left, 0);
}
} // namespace
