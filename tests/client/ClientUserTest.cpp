// The console client user: what it prints, how it reads the terminal,
// the editor and diff programs it starts (from argument vectors, never
// through a shell), and the built-in diff.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ClientUser.h"
#include "EnvSettings.h"
#include "Error.h"
#include "FileSys.h"
#include "MsgClient.h"
#include "MsgServer.h"
#include "StrBufDict.h"

namespace
{
// Binary mode brings back every byte as written, so the tests can compare "\r" or "\x01" exactly.
// A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Standard output and error go to files while it lives; standard
// input, when given, comes from a file.
class Console
{
public:
    // Works on the descriptors and not on the streams, so that the editor, diff and pager
    // processes started meanwhile inherit the capture too.
    Console(const std::string& dir, const std::string* input = nullptr) : dir(dir)
    {
        // Text still waiting in the stdio buffers belongs to the real output; without the flush it
        // would be written to the capture file later.
        fflush(stdout);
        fflush(stderr);
        savedOut = dup(1);
        savedErr = dup(2);
        Redirect(1, dir + "/out", O_WRONLY | O_CREAT | O_TRUNC);
        Redirect(2, dir + "/err", O_WRONLY | O_CREAT | O_TRUNC);
        if (input)
        {
            // The unnamed stream is closed at the end of this statement, so the input is complete
            // on disk before it is opened for reading below.
            std::ofstream(dir + "/in", std::ios::binary) << *input;
            savedIn = dup(0);
            Redirect(0, dir + "/in", O_RDONLY);
            // An earlier test may have read standard input to its end; the end-of-file mark would
            // outlive the change of descriptor and stop the next read.
            clearerr(stdin);
        }
    }
    ~Console() { Restore(); }

    // Ends the capture; what was written.
    std::string Out()
    {
        Restore();
        return ReadAll(dir + "/out");
    }
    // Out and Err each end both captures. Whichever comes second finds nothing left to restore and
    // just reads its file, so the order of the two calls is free.
    std::string Err()
    {
        Restore();
        return ReadAll(dir + "/err");
    }

private:
    static void Redirect(int fd, const std::string& path, int flags)
    {
        int f = open(path.c_str(), flags, 0600);
        dup2(f, fd);
        close(f);
    }
    void Restore()
    {
        // savedOut doubles as the "capture is on" mark, which makes a second call, such as the
        // destructor's after Out, do nothing.
        if (savedOut < 0) return;
        // Must come before dup2: buffered text has to leave while 1 and 2 still lead to the
        // capture files.
        fflush(stdout);
        fflush(stderr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
        savedOut = -1;
        if (savedIn >= 0)
        {
            dup2(savedIn, 0);
            close(savedIn);
            clearerr(stdin);
        }
    }

    std::string dir;
    int savedOut = -1, savedErr = -1, savedIn = -1;
};

class ClientUserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quorl-cu-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and holds
        // the real name afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ui.SetEnviro(&env);
        // Nothing of the tester's own settings.
        for (const char* name : {"QXEDITOR", "EDITOR", "QXDIFF", "DIFF", "QXDIFFUNICODE", "QXPAGER",
                                 "PAGER", "DERERAD", "DERERADUNICODE", "MERGE"})
            env.SetInMemory(name, "");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<FileSys> File(const std::string& name, const std::string& content,
                                  FileSysType type = FST_TEXT)
    {
        std::string path = dir + "/" + name;
        // The stream is closed again before the FileSys object gets the path, so whoever opens it
        // finds the full content. An existing file of that name is overwritten.
        std::ofstream(path, std::ios::binary) << content;
        std::unique_ptr<FileSys> f(FileSys::NewForType(type));
        f->SetPath(path.c_str());
        return f;
    }

    std::string dir;
    // Declared before ui and so destroyed after it: ui has been given its address.
    EnvSettings env;
    ClientUser ui;
};
} // namespace

TEST_F(ClientUserTest, OutputLevelsTaggedRecordsAndErrors)
{
    Console console(dir);
    ui.OutputInfo('0', "plain");
    ui.OutputInfo('1', "one");
    ui.OutputInfo('2', "two");
    StrBufDict record;
    // Neither func nor specFormatted appears in the expected text, otherOpen goes one level deeper
    // than depotFile, and an empty line ends the record.
    record.Put("func", "client-FstatInfo");
    record.Put("otherOpen", "alice@ws");
    record.Put("depotFile", "//depot/a");
    record.Put("specFormatted", "");
    ui.OutputTagged(&record);
    ui.OutputText("raw", 3);
    ui.OutputBinary("\x01\x02", 2);
    ui.OutputBinary("", 0);
    ui.OutputError("bad\n");
    Error info;
    info.AddId(MsgServer::TriggerOutput) << "said";
    ui.Message(&info);
    // Last on purpose: "hidden" must be missing from the output, while everything sent before this
    // call is there.
    ui.SetQuiet();
    ui.OutputInfo('0', "hidden");
    EXPECT_EQ(console.Out(), "plain\n... one\n... ... two\n"
                             "... ... otherOpen alice@ws\n... depotFile //depot/a\n\n"
                             "raw\x01\x02"
                             "said\n");
    EXPECT_EQ(console.Err(), "bad\n");
}

// A message at info level reaches OutputInfo with '0' + its generic
// class; anything worse goes to HandleError.
TEST_F(ClientUserTest, MessageLevelsFollowTheGenericClass)
{
    // Records the raw level character, which the real OutputInfo would already have turned into a
    // "... " prefix.
    struct Recorder : ClientUser
    {
        void OutputInfo(char level, const char* text) override
        {
            infos += std::string(1, level) + text + "|";
        }
        void OutputError(const char* text) override { errors += text; }
        std::string infos, errors;
    } r;
    Error revision;
    revision.AddId(MessageId{MessageId::Make(1, 0, 1, 6, 999), "#3 change 7"});
    // An id made up here, so that the test fixes its generic class and text itself. The class is
    // 1, hence the level '0' + 1 = '1' in the record.
    r.Message(&revision);
    Error failed;
    failed.AddId(MsgServer::UnknownCommand);
    r.Message(&failed);
    EXPECT_EQ(r.infos, "1#3 change 7|");
    EXPECT_EQ(r.errors, "Unknown command.  Try 'qx help' for info.\n");
}

// After the editor ran, the message that follows decides whether the
// edited file stays: a failed form stays for the user to fix it.
TEST_F(ClientUserTest, EditedFileKeptOrDeletedByTheNextMessage)
{
    // The program "true" exits with success and leaves the file alone, so the message that follows
    // is all that differs between the rows.
    env.SetInMemory("QXEDITOR", "true");
    struct Row
    {
        const char* label;
        MessageId id;
        bool kept;
    } rows[] = {
        {"spec not corrected", MsgServer::SpecNotCorrected, true},
        {"other error", MsgServer::UnknownCommand, true},
        {"spec error", MsgServer::SpecError, false},
        {"plain info", MsgServer::TriggerOutput, false},
    };
    for (const Row& row : rows)
    {
        // Written anew for each row, since the row before may have ended with the file deleted.
        std::unique_ptr<FileSys> f = File("form.txt", "Client: ws\n");
        Error e;
        {
            Console console(dir);
            ui.EditFile(f.get(), &e);
            Error m;
            m.AddId(row.id) << "x";
            ui.Message(&m);
            std::string err = console.Err();
            EXPECT_EQ(err.find("kept due to errors") != std::string::npos, row.kept) << row.label;
        }
        EXPECT_FALSE(e.Test()) << row.label;
        EXPECT_EQ(FileSys::Exists((dir + "/form.txt").c_str()), row.kept ? 1 : 0) << row.label;
        // The remembered name is empty whether the file stayed or went, so one message settles the
        // matter and a later one has no file to act on.
        EXPECT_EQ(ui.EditFileName().Length(), 0) << row.label;
    }
    // Only text kinds can be edited.
    std::unique_ptr<FileSys> bin = File("b.bin", "x", FST_BINARY);
    Error e;
    ui.EditFile(bin.get(), &e);
    StrBuf text;
    e.Format(text);
    EXPECT_EQ(std::string(text.Text()), dir + "/b.bin - can't edit this type of file!");
}

TEST_F(ClientUserTest, PromptReadsOneLineWithoutItsEnd)
{
    // One line ending in "\r\n" and one in "\n": both kinds of line end must be gone from the
    // replies. The third read finds nothing.
    std::string input = "secret\r\nnext\n";
    Console console(dir, &input);
    StrBuf reply;
    Error e;
    ui.Prompt(StrPtr("Password: "), reply, 1, &e);
    EXPECT_EQ(std::string(reply.Text()), "secret");
    // "unseen" is not in the expected output: called this way, AskUser reads the line without
    // showing the prompt.
    ui.AskUser(StrPtr("unseen"), reply, 0, 1, &e);
    EXPECT_EQ(std::string(reply.Text()), "next");
    EXPECT_FALSE(e.Test());
    ui.Prompt(StrPtr("More? "), reply, 0, &e);
    // The reply still held "next" from the call before; at end of input it has to be emptied, not
    // left as a stale answer.
    EXPECT_EQ(reply.Length(), 0);
    EXPECT_TRUE(e.FirstIdIs(MsgClient::Eof));
    EXPECT_EQ(console.Out(), "Password: More? ");
}

TEST_F(ClientUserTest, InputDataTakesAllOfStandardInput)
{
    // 100003 bytes in all, with a different tail, so that a read that stops early or loses its
    // last part shows up. The "old" set below must be replaced, not added to.
    std::string input(100000, 'x');
    input += "end";
    Console console(dir, &input);
    StrBuf data;
    data.Set("old");
    Error e;
    ui.InputData(&data, &e);
    EXPECT_FALSE(e.Test());
    EXPECT_EQ(std::string(data.Text(), size_t(data.Length())), input);
}

TEST_F(ClientUserTest, BuiltInDiffAndNonTextFiles)
{
    std::unique_ptr<FileSys> a = File("a.txt", "one\ntwo\nthree\n");
    std::unique_ptr<FileSys> b = File("b.txt", "one\n2\nthree\n");
    std::unique_ptr<FileSys> x = File("x.bin", "same", FST_BINARY);
    std::unique_ptr<FileSys> y = File("y.bin", "same", FST_BINARY);
    std::unique_ptr<FileSys> z = File("z.bin", "other", FST_BINARY);
    Error e;
    Console console(dir);
    ui.Diff(a.get(), b.get(), 0, nullptr, &e);
    ui.Diff(x.get(), y.get(), 0, nullptr, &e); // equal: nothing at all
    ui.Diff(x.get(), z.get(), 0, nullptr, &e);
    EXPECT_EQ(console.Out(), "2c2\n< two\n---\n> 2\n(... files differ ...)\n");
    EXPECT_FALSE(e.Test());

    // Into an output file, unified.
    std::unique_ptr<FileSys> out = File("out.txt", "");
    ui.DiffFiles(a.get(), b.get(), out.get(), 0, "u", &e);
    EXPECT_FALSE(e.Test());
    EXPECT_NE(ReadAll(dir + "/out.txt").find("@@ -1,3 +1,3 @@\n one\n-two\n+2\n three\n"),
              std::string::npos);
}

// The configured diff program and pager run as two processes joined by
// a pipe; file names with shell characters stay plain arguments.
TEST_F(ClientUserTest, ExternalDiffThroughPagerWithoutShell)
{
    std::unique_ptr<FileSys> a = File("a;touch pwned", "one\n");
    std::unique_ptr<FileSys> b = File("b $(touch pwned2)", "two\n");
    env.SetInMemory("QXDIFF", "diff");
    // The setting is split into a program and its arguments. The "paged:" it puts before each line
    // proves that the text went through the pager.
    env.SetInMemory("QXPAGER", "sed -e s/^/paged:/");
    Error e;
    std::string cwd = std::filesystem::current_path();
    // A shell that ran the "touch" parts would create its files in the current folder, so that is
    // made the folder searched for them below.
    std::filesystem::current_path(dir);
    Console console(dir);
    // The 1 asks for the pager, and "u0" for a unified diff without context, so the removed and
    // the added line follow each other directly.
    ui.Diff(a.get(), b.get(), 1, "u0", &e);
    std::string out = console.Out();
    std::filesystem::current_path(cwd);
    EXPECT_FALSE(e.Test());
    EXPECT_NE(out.find("paged:-one\npaged:+two\n"), std::string::npos) << out;
    EXPECT_NE(out.find("paged:--- \"" + dir + "/a;touch pwned\""), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned2"));

    // Without paging the program writes straight to standard output.
    Console plain(dir);
    // The new Console truncated the same capture file, so the paged text from before is not in
    // this result.
    ui.Diff(a.get(), b.get(), 0, nullptr, &e);
    EXPECT_EQ(plain.Out(), "1c1\n< one\n---\n> two\n");
}

TEST_F(ClientUserTest, MergeProgramOrItsAbsence)
{
    std::unique_ptr<FileSys> base = File("base", "b\n");
    std::unique_ptr<FileSys> theirs = File("theirs", "t\n");
    std::unique_ptr<FileSys> yours = File("yours", "y\n");
    std::unique_ptr<FileSys> result = File("result", "");
    Error e;
    // SetUp emptied MERGE, so there is no program to start and the error has to say so.
    ui.MergeFiles(base.get(), theirs.get(), yours.get(), result.get(), &e);
    EXPECT_TRUE(e.FirstIdIs(MsgClient::NoMerger));

    // The four names in order: the test's merge copies theirs.
    e.Clear();
    // The space in the name is deliberate: the setting must be taken as one program and not cut at
    // the space.
    std::string script = dir + "/merge tool";
    // Arguments 2 and 4 are theirs and result, so "t" in the result proves the order. The stream
    // is closed within the statement, as a script still open for writing could not be run.
    std::ofstream(script) << "#!/bin/sh\ncp \"$2\" \"$4\"\n";
    chmod(script.c_str(), 0755);
    env.SetInMemory("MERGE", script.c_str());
    ui.MergeFiles(base.get(), theirs.get(), yours.get(), result.get(), &e);
    EXPECT_FALSE(e.Test());
    EXPECT_EQ(ReadAll(dir + "/result"), "t\n");
}

TEST_F(ClientUserTest, SilentUserKeepsTheLastError)
{
    Error kept;
    ClientUserNULL quiet(&kept);
    Console console(dir);
    Error first, second;
    first.AddId(MsgServer::UnknownCommand);
    second.AddId(MsgClient::Eof);
    quiet.Message(&first);
    quiet.Message(&second);
    quiet.OutputInfo('0', "nothing");
    quiet.OutputText("x", 1);
    EXPECT_EQ(console.Out(), "");
    EXPECT_EQ(console.Err(), "");
    EXPECT_TRUE(kept.FirstIdIs(MsgClient::Eof));
    // The second message replaces the first; had it been added, there would be two ids.
    EXPECT_EQ(kept.IdCount(), 1);
}

TEST_F(ClientUserTest, ProgressTextWithAndWithoutTotal)
{
    Console console(dir);
    ClientProgressText plain(CPT_GENERAL);
    plain.Description(StrPtr("files"), CPU_FILES);
    plain.Total(0);
    plain.Update(7);
    plain.Update(12);
    plain.Done(CPP_DONE);
    ClientProgressText percent(CPT_SENDFILE);
    percent.Description(StrPtr("send"), CPU_KBYTES);
    percent.Total(200);
    percent.Update(50);
    percent.Done(CPP_FAILED);
    // With no total the bare count is shown: three backspaces take back "7 /" before "12 -" is
    // written, and one takes back the "-" before the closing word. With a total, 50 of 200 gives
    // 25%.
    EXPECT_EQ(console.Out(), "files 7 /\b\b\b12 -\bfinishing\nsend 25% /\bfailed!\n");
}
