// The file and merge services against the scripted server: a sync into
// a temporary workspace, transfers that must not replace the old file,
// server paths that would leave the workspace, a submit in blocks, a
// three-way merge with its markers, and an action resolve that cannot
// get a usable answer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <set>

#include "ClientApi.h"
#include "ClientUser.h"
#include "Md5Hash.h"
#include "ServerFixture.h"
#include "Tunables.h"
#include "WorkspaceClient.h"

namespace
{
namespace fs = std::filesystem;

// In hex, the form in which the scripted messages carry a digest.
std::string Md5(const std::string& text)
{
    Md5Hash md5;
    md5.Update(text.data(), text.size());
    StrBuf hex;
    md5.FinalHex(hex);
    return hex.Text();
}

std::string Json(const std::string& s)
{
    std::string out = "\"";
    // Unsigned matters: as a signed char, a byte from 0x80 up would be negative, pass for a
    // control character and be escaped wrongly. Such bytes go through unchanged.
    for (unsigned char c : s)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += char(c);
        else if (c < 0x20)
        {
            char b[8];
            snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        }
        else
            out += char(c);
    }
    return out + "\"";
}

// {"send": {...}} from name/value pairs, func first.
std::string Send(const std::string& func, std::vector<std::pair<std::string, std::string>> vars)
{
    // The variables follow in the order given, and names are not checked for repeats.
    std::string m = "{\"send\": {\"func\": " + Json(func);
    for (auto& [n, v] : vars)
        m += ", " + Json(n) + ": " + Json(v);
    return m + "}}";
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Keeps what the client would print, one line per info message, and gives the same answer to every
// prompt. The count of prompts shows how often a service asked again.
struct RecordingUser : ClientUser
{
    void OutputInfo(char, const char* text) override { infos += std::string(text) + "\n"; }
    void OutputError(const char* text) override { errors += text; }
    void Prompt(const StrPtr&, StrBuf& reply, int, Error*) override
    {
        ++prompts;
        reply.Set(answer.c_str());
    }
    std::string infos, errors, answer;
    int prompts = 0;
};

class FileServicesTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        // Has to run first: the paths below are built on the dir it provides.
        ServerFixture::SetUp();
        ws = dir + "/ws";
        // Lies beside the workspace, so ws + "/../outside" really leads here and a path that was
        // let through would leave a trace.
        outside = dir + "/outside";
        fs::create_directories(ws);
        fs::create_directories(outside);
    }

    // The steps run as one command; Close's result.
    int Run(RecordingUser& ui, const std::string& steps, const char* command = "sync")
    {
        // The server has to be up before Address() is used and Init connects. The steps come as
        // list items without the brackets, which are added here.
        StartServer({"--scenario",
                     WriteScenario("{\"protocol\": {\"level\": 40}, \"steps\": [" + steps + "]}")});
        ClientApi api(&ui);
        PointAtWorkspace(api, Address(), dir + "/tickets", ws);
        Error e;
        api.Init(e);
        EXPECT_FALSE(e.Test());
        api.Run(command);
        Error closing;
        // Not a count of errors: the test with nine refused paths still expects 1 here.
        return api.Close(closing);
    }

    // One file's transfer as the server sends it during a sync.
    static std::string Transfer(const std::string& path, const std::string& data,
                                std::vector<std::pair<std::string, std::string>> extra = {},
                                const std::string& digest = "")
    {
        // Unless a test passes a digest of its own, the true one is sent, so a transfer fails just
        // for the reason its test sets up.
        std::vector<std::pair<std::string, std::string>> open = {
            {"path", path}, {"handle", "sync"}, {"digest", digest.empty() ? Md5(data) : digest}};
        open.insert(open.end(), extra.begin(), extra.end());
        // The handle ties the four messages together and can be used again by the next transfer,
        // because this one is closed and acknowledged first. The Ack names the two possible
        // answers, srv-ok and srv-no, which the scenario then expects.
        return Send("client-OpenFile", open) + ", " +
               Send("client-WriteFile", {{"handle", "sync"}, {"data", data}}) + ", " +
               Send("client-CloseFile", {{"handle", "sync"}, {"commit", ""}}) + ", " +
               Send("client-Ack",
                    {{"handle", "sync"}, {"confirm", "srv-ok"}, {"decline", "srv-no"}});
    }

    // Names in the folder, recursively, as relative paths.
    static std::set<std::string> Listing(const std::string& root)
    {
        // Folders are listed as well as files, so a test that counts entries has to include them.
        std::set<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(root))
            out.insert(fs::relative(e.path(), root).string());
        return out;
    }

    std::string ws, outside;
};
} // namespace

// A sync of a few dozen files: every file lands with the content, the
// permission and the modification time the server sent, in folders
// made on the way, and every transfer is confirmed.
TEST_F(FileServicesTest, SyncWritesContentModesAndTimes)
{
    // The folder, permission and type choices repeat after 12 files (4, 2 and 3), so 36 files go
    // through each combination three times. File 7, for instance, lands in d3, is writable and is
    // not executable.
    const int n = 36;
    std::string sends, acks;
    for (int i = 0; i < n; ++i)
    {
        std::string path = ws + "/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt";
        // The length grows with the number, from no x at all in file 0 to 1295 in file 35, so that
        // mixed-up contents cannot pass unseen.
        std::string data =
            "file " + std::to_string(i) + "\n" + std::string(size_t(i) * 37, 'x') + "\n";
        std::vector<std::pair<std::string, std::string>> extra = {
            {"time", std::to_string(1600000000 + i)}};
        // Even-numbered files come without any permission and must end up read-only, which is
        // checked below.
        if (i % 2) extra.push_back({"perms", "rw"});
        if (i % 3 == 0) extra.push_back({"type", "3"}); // executable binary
        if (!sends.empty()) sends += ", ";
        sends += Transfer(path, data, extra);
        // The confirmations are expected in the order of the transfers, each giving back the time
        // that was sent. The last one is answered with "release", which lets the command end.
        acks += ", {\"expect\": \"srv-ok\", \"vars\": {\"syncTime\": \"" +
                std::to_string(1600000000 + i) + "\"}" +
                (i + 1 == n ? ", \"reply\": [\"release\"]" : "") + "}";
    }
    RecordingUser ui;
    EXPECT_EQ(Run(ui, "{\"expect\": \"user-sync\", \"reply\": [" + sends + "]}" + acks), 0)
        << ui.errors;
    EXPECT_EQ(Finish(), 0);
    for (int i = 0; i < n; ++i)
    {
        std::string path = ws + "/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt";
        SCOPED_TRACE(path);
        EXPECT_EQ(Slurp(path),
                  "file " + std::to_string(i) + "\n" + std::string(size_t(i) * 37, 'x') + "\n");
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 1600000000 + i);
        // Both sides are turned into bool because the mask leaves the permission bit itself, 0200
        // for S_IWUSR, and not 1.
        EXPECT_EQ(bool(st.st_mode & S_IWUSR), bool(i % 2));
        EXPECT_EQ(bool(st.st_mode & S_IXUSR), i % 3 == 0);
    }
    // 36 files and the folders d0 to d3 make 40 entries; a leftover temporary file would make it
    // more.
    EXPECT_EQ(Listing(ws).size(), size_t(n + 4)); // no temporary file left behind
}

// A transfer that fails keeps the old file as it was, leaves no
// temporary file, and is declined.
TEST_F(FileServicesTest, FailedTransfersKeepTheOldFile)
{
    // extra and digest are what spoils the transfer, and error is a part of the message expected
    // for it. An empty digest means the true one, so the noclobber row fails through the existing
    // file alone.
    struct Row
    {
        const char* label;
        std::vector<std::pair<std::string, std::string>> extra;
        std::string digest;
        std::string error;
    } rows[] = {
        {"digest mismatch", {}, std::string(32, '0'), "corrupted during transfer"},
        // The server's digest is reported whole, short or long.
        {"digest of 55 bytes", {}, std::string(55, 'a'), "vs " + std::string(55, 'a')},
        {"digest of 56 bytes", {}, std::string(56, 'b'), "vs " + std::string(56, 'b')},
        {"digest of 300 bytes", {}, std::string(300, 'c'), "vs " + std::string(300, 'c')},
        {"noclobber on a writable file", {{"noclobber", ""}}, "", "Can't clobber writable file"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.label);
        // Each row starts with a fresh workspace, so what one transfer leaves behind cannot affect
        // the check of the next.
        fs::remove_all(ws);
        fs::create_directories(ws);
        std::string path = ws + "/keep.txt";
        // Created with ordinary permissions and so writable by its owner, which is what the
        // noclobber row depends on.
        std::ofstream(path) << "old content\n";
        RecordingUser ui;
        // The scenario goes on only with srv-no: a client that confirmed the failed transfer would
        // not follow the script.
        EXPECT_EQ(Run(ui, "{\"expect\": \"user-sync\", \"reply\": [" +
                              Transfer(path, "new content\n", r.extra, r.digest) +
                              "]}, {\"expect\": \"srv-no\", \"reply\": [\"release\"]}"),
                  1);
        EXPECT_EQ(Finish(), 0);
        EXPECT_NE(ui.errors.find(r.error), std::string::npos) << ui.errors;
        EXPECT_EQ(Slurp(path), "old content\n");
        // Compares the whole listing, so a temporary file under whatever name is noticed.
        EXPECT_EQ(Listing(ws), std::set<std::string>{"keep.txt"});
        // The fixture's records would otherwise still hold this row's traffic when the next row
        // starts its own server.
        frames.clear();
        record.clear();
    }
}

// Paths that lead out of the workspace, by "..", as absolute names, or
// through a link inside it, are refused for every service; nothing
// outside changes.
TEST_F(FileServicesTest, PathsOutsideTheWorkspaceAreRefused)
{
    // The path through this link begins with the workspace's name but ends up outside it, so
    // comparing the text of the paths is not enough to refuse it.
    fs::create_directory_symlink(outside, ws + "/out");
    std::ofstream(outside + "/secret") << "secret\n";
    // Sets the permissions to exactly read and write for the owner, so that the comparison at the
    // end does not depend on the umask.
    fs::permissions(outside + "/secret", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(outside + "/secret", ws + "/secretlink");
    // The file has to exist before a second name can be linked to it, and being empty it shows any
    // write.
    std::ofstream(dir + "/tickets") << "";
    // The ticket file under another name inside the workspace: known by
    // its identity, whatever the name.
    fs::create_hard_link(dir + "/tickets", ws + "/tickets-too");
    struct Row
    {
        const char* label;
        std::string message;
    } rows[] = {
        {"dot-dot", Transfer(ws + "/../outside/new", "x\n")},
        {"dot-dot deep", Transfer(ws + "/a/b/../../../outside/new", "x\n")},
        {"absolute", Transfer(outside + "/new", "x\n")},
        {"link to a folder", Transfer(ws + "/out/new", "x\n")},
        {"ticket file", Transfer(dir + "/tickets", "x\n")},
        {"ticket file by another name", Transfer(ws + "/tickets-too", "x\n")},
        {"delete through a link", Send("client-DeleteFile", {{"path", ws + "/out/secret"}})},
        {"chmod through a link",
         Send("client-ChmodFile", {{"path", ws + "/secretlink"}, {"perms", "ro"}})},
        {"move out", Send("client-MoveFile", {{"path", ws + "/inside"},
                                              {"path2", outside + "/moved"},
                                              {"type2", "0"},
                                              {"confirm", "srv-moved"}})},
    };
    // All nine messages go into one reply, so a refusal must not keep the client from handling the
    // ones after it.
    std::string sends;
    for (const Row& r : rows)
        sends += (sends.empty() ? "" : ", ") + r.message;
    // The source of the move has to exist, so that the refusal comes from its target and not from
    // a missing file.
    std::ofstream(ws + "/inside") << "in\n";
    std::string declines;
    // Six of the nine rows are transfers, whose Ack asks for an answer. The delete and chmod
    // messages name none, and the move's srv-moved is never expected, since it must not succeed.
    // The sixth answer releases the client.
    for (int i = 0; i < 6; ++i)
        declines += ", {\"expect\": \"srv-no\"" +
                    std::string(i == 5 ? ", \"reply\": [\"release\"]" : "") + "}";
    RecordingUser ui;
    EXPECT_EQ(Run(ui, "{\"expect\": \"user-sync\", \"reply\": [" + sends + "]}" + declines), 1);
    EXPECT_EQ(Finish(), 0);
    size_t count = 0;
    // Counts the occurrences in the collected text; the step by one takes the search past the
    // match just found.
    for (size_t at = 0;
         (at = ui.errors.find("is not inside permitted filesystem path", at)) != std::string::npos;
         ++at)
        ++count;
    EXPECT_EQ(count, std::size(rows)) << ui.errors;
    // Neither "new" nor "moved" has appeared, and "secret" was not deleted.
    EXPECT_EQ(Listing(outside), std::set<std::string>{"secret"});
    EXPECT_EQ(Slurp(outside + "/secret"), "secret\n");
    // The "ro" sent through the link would have taken away the owner's write permission.
    EXPECT_TRUE(fs::status(outside + "/secret").permissions() ==
                (fs::perms::owner_read | fs::perms::owner_write));
    EXPECT_EQ(Slurp(dir + "/tickets"), "");
    EXPECT_EQ(Slurp(ws + "/inside"), "in\n");
}

// The roots a command's files are checked against are taken once per
// command: a root changed between two commands on one connection holds
// for every file of the second, and the old root no longer does.
TEST_F(FileServicesTest, RootsChangedBetweenCommandsHoldForTheNext)
{
    std::string other = dir + "/other";
    struct Row
    {
        const char* label;
        // A plain function pointer is enough because the lambdas capture nothing. It is called
        // between the two commands, on the open connection.
        void (*change)(ClientApi& api, const std::string& to);
    } rows[] = {
        {"another workspace root",
         [](ClientApi& api, const std::string& to) { api.SetWorkspaceRoot(to.c_str()); }},
        {"the current folder, no root set",
         [](ClientApi& api, const std::string& to)
         {
             // With the root emptied, the client's current folder takes its place, so changing
             // that folder moves the boundary in the same way.
             api.SetWorkspaceRoot("");
             api.GetClientObject()->SetCwd(to.c_str());
         }},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.label);
        fs::remove_all(ws);
        fs::remove_all(other);
        fs::create_directories(ws);
        fs::create_directories(other);
        // Two files in each command, so that the second file of each
        // meets the roots its command settled on.
        std::string first = Transfer(ws + "/a1", "a1\n") + ", " + Transfer(ws + "/a2", "a2\n");
        // Old and new root take turns: b1, c1, b2, c2. The answers must therefore be no, ok, no,
        // ok, and a root remembered from the first command would turn them around.
        std::string second = Transfer(ws + "/b1", "b1\n") + ", " + Transfer(other + "/c1", "c1\n") +
                             ", " + Transfer(ws + "/b2", "b2\n") + ", " +
                             Transfer(other + "/c2", "c2\n");
        std::string steps = "{\"expect\": \"user-sync\", \"reply\": [" + first +
                            "]}, {\"expect\": \"srv-ok\"}, {\"expect\": \"srv-ok\", \"reply\": "
                            "[\"release\"]}, {\"expect\": \"user-sync\", \"reply\": [" +
                            second +
                            "]}, {\"expect\": \"srv-no\"}, {\"expect\": \"srv-ok\"}, {\"expect\": "
                            "\"srv-no\"}, {\"expect\": \"srv-ok\", \"reply\": [\"release\"]}";
        // Run is not used here because it makes one connection for a single command, and this test
        // needs two commands on the same one.
        StartServer({"--scenario",
                     WriteScenario("{\"protocol\": {\"level\": 40}, \"steps\": [" + steps + "]}")});
        RecordingUser ui;
        ClientApi api(&ui);
        PointAtWorkspace(api, Address(), dir + "/tickets", ws);
        Error e;
        api.Init(e);
        EXPECT_FALSE(e.Test());
        api.Run("sync");
        // Nothing was refused so far, so the error looked for at the end must come from the second
        // command.
        EXPECT_EQ(ui.errors, "");
        r.change(api, other);
        api.Run("sync");
        Error closing;
        EXPECT_EQ(api.Close(closing), 1);
        EXPECT_EQ(Finish(), 0);
        // b1 and b2 are missing although ws was the root a moment before; just the files of the
        // first command are there.
        EXPECT_EQ(Listing(ws), (std::set<std::string>{"a1", "a2"}));
        EXPECT_EQ(Listing(other), (std::set<std::string>{"c1", "c2"}));
        EXPECT_NE(ui.errors.find("is not inside permitted filesystem path"), std::string::npos)
            << ui.errors;
        frames.clear();
        record.clear();
    }
}

// Deleting the last file of a workspace removes the folders it leaves
// empty, but never the workspace root or anything above it.
TEST_F(FileServicesTest, DeleteRemovesEmptyFoldersUpToTheRoot)
{
    // Two folders with a single file below them: removing the file leaves deep empty, and removing
    // deep leaves sub empty.
    fs::create_directories(ws + "/sub/deep");
    std::ofstream(ws + "/sub/deep/f") << "f\n";
    RecordingUser ui;
    // "release" follows in the same reply because this delete names no message to answer with.
    EXPECT_EQ(Run(ui, "{\"expect\": \"user-sync\", \"reply\": [" +
                          Send("client-DeleteFile", {{"path", ws + "/sub/deep/f"}, {"rmdir", ""}}) +
                          ", \"release\"]}"),
              0)
        << ui.errors;
    EXPECT_EQ(Finish(), 0);
    // The workspace is empty as well by now, so it would be the next folder to go; that it is
    // still there shows where the removal stops.
    EXPECT_TRUE(fs::is_directory(ws));
    EXPECT_TRUE(fs::is_empty(ws));
}

// A submit reads the file in blocks of the copy buffer size, one
// message each, and ends with the digest and size of what it sent.
TEST_F(FileServicesTest, SubmitSendsBlocks)
{
    const int block = 4096;
    // Set for the whole process, not for this client, and therefore unset again below so that
    // later tests get their usual buffer size.
    Tunables::Set(T_FILESYS_BUFSIZE, block);
    std::string content;
    for (int i = 0; content.size() < size_t(block) * 3 + 1000; ++i)
        content += "line " + std::to_string(i) + "\n";
    std::ofstream(ws + "/big.txt") << content;
    std::string steps = "{\"expect\": \"user-submit\", \"reply\": [" +
                        Send("client-SendFile", {{"path", ws + "/big.txt"},
                                                 {"handle", "h"},
                                                 {"open", "srv-open"},
                                                 {"write", "srv-write"},
                                                 {"confirm", "srv-done"},
                                                 {"decline", "srv-no"},
                                                 {"perms", "ro"}}) +
                        "]}, {\"expect\": \"srv-open\", \"vars\": {\"fileSize\": \"" +
                        std::to_string(content.size()) + "\"}}";
    // The scenario is strict about the order: srv-open with the size, four srv-write with the
    // handle, then srv-done.
    for (int i = 0; i < 4; ++i)
        steps += ", {\"expect\": \"srv-write\", \"vars\": {\"handle\": \"h\"}}";
    steps += ", {\"expect\": \"srv-done\", \"vars\": {\"digest\": \"" + Md5(content) +
             "\", \"fileSize\": \"" + std::to_string(content.size()) +
             "\"}, \"reply\": [\"release\"]}";
    RecordingUser ui;
    EXPECT_EQ(Run(ui, steps, "submit"), 0) << ui.errors;
    // Done ahead of the checks that follow. The setting was made by its id and is taken back by
    // its name.
    Tunables::Unset(StrPtr("filesys.bufsize"));
    EXPECT_EQ(Finish(), 0);
    std::string received;
    int blocks = 0;
    // Joins the data of the recorded messages in the order of arrival, so a lost, repeated or
    // swapped block makes the comparison with the file fail.
    for (const Frame& f : frames)
        if (f.func == "srv-write")
        {
            ++blocks;
            for (auto& [n, v] : f.vars)
                if (n == "data")
                {
                    EXPECT_LE(v.size(), size_t(block));
                    received += v;
                }
        }
    EXPECT_EQ(blocks, 4);
    EXPECT_EQ(received, content);
    // Follows from the "ro" in the request: the file, writable when it was created, is read-only
    // after the submit.
    EXPECT_EQ(fs::status(ws + "/big.txt").permissions() & fs::perms::owner_write, fs::perms::none);
}

// A three-way merge with a conflict: the markers around it, the count,
// and what each way of closing does to the workspace file.
TEST_F(FileServicesTest, ThreeWayMergeMarkers)
{
    // answer is the message the client has to close the merge with, and how the mergeHow value
    // expected in it. A null how stands for a refusal, where none is looked for.
    struct Row
    {
        const char* mode;
        const char* answer;
        const char* how;
        bool replaced;
    } rows[] = {
        {"force", "srv-ok", "edit", true},
        {"safe", "srv-no", nullptr, false},
    };
    // Each side's text stands under a marker with the name given in client-OpenMerge3; the lines
    // "a" and "z", common to all, stay outside the markers.
    const std::string merged = "a\n>>>> ORIGINAL base#1\nbase\n==== THEIRS their#2\ntheirs\n"
                               "==== YOURS ws-file\nyours\n<<<<\nz\n";
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.mode);
        std::string path = ws + "/m.txt";
        std::ofstream(path) << "a\nyours\nz\n";
        std::string sends = Send("client-OpenMerge3", {{"path", path},
                                                       {"handle", "m"},
                                                       {"yourName", "ws-file"},
                                                       {"theirName", "their#2"},
                                                       {"baseName", "base#1"}});
        // Five pieces in file order. The first and the last share their bits and come out
        // unmarked, while the three between are the base, theirs and yours sides of the one
        // conflict.
        for (auto [bits, data] :
             std::vector<std::pair<const char*, const char*>>{{"15", "a\n"},
                                                              {"17", "base\n"},
                                                              {"26", "theirs\n"},
                                                              {"28", "yours\n"},
                                                              {"15", "z\n"}})
            sends +=
                ", " + Send("client-WriteMerge", {{"handle", "m"}, {"data", data}, {"bits", bits}});
        sends += ", " + Send("client-CloseMerge", {{"handle", "m"},
                                                   {"mergeConfirm", "srv-ok"},
                                                   {"mergeDecline", "srv-no"},
                                                   {"mergeAuto", r.mode}});
        std::string answer = "{\"expect\": \"" + std::string(r.answer) + "\"";
        // Leaves the object open: the brace here closes just "vars", and the one after "reply"
        // below closes the whole step, with or without this part.
        if (r.how) answer += ", \"vars\": {\"mergeHow\": \"" + std::string(r.how) + "\"}";
        RecordingUser ui;
        // The result is 0 for both rows: declining a merge that still has a conflict is an
        // ordinary outcome, not an error.
        EXPECT_EQ(Run(ui,
                      "{\"expect\": \"user-resolve\", \"reply\": [" + sends + "]}, " + answer +
                          ", \"reply\": [\"release\"]}",
                      "resolve"),
                  0);
        EXPECT_EQ(Finish(), 0);
        EXPECT_NE(ui.infos.find("Diff chunks: 0 yours + 0 theirs + 0 both + 1 conflicting"),
                  std::string::npos);
        // "force" puts the merged text, markers included, into the workspace file; "safe" does not
        // accept a conflict and leaves the file as it was.
        EXPECT_EQ(Slurp(path), r.replaced ? merged : "a\nyours\nz\n");
        // The merge result must not stay behind as a file of its own, in either case.
        EXPECT_EQ(Listing(ws), std::set<std::string>{"m.txt"});
        frames.clear();
        record.clear();
    }
}

// An action resolve whose every answer is unusable ends as a skip
// instead of asking for ever.
TEST_F(FileServicesTest, ActionResolveEndsOnRepeatedBadReply)
{
    // The client expects these texts as packed messages, not as plain strings. The length is
    // passed along because packed data need not end at the first zero byte.
    auto packed = [](const char* text)
    {
        Error e;
        e.AddText(E_INFO, text);
        StrBuf b;
        e.PackForm2(b);
        return std::string(b.Text(), size_t(b.Length()));
    };
    // Hex keeps the packed bytes intact on their way through the JSON scenario.
    auto hexValue = [&](const char* text) { return "{\"hex\": \"" + Hex(packed(text)) + "\"}"; };
    // rAutoResult holds the name of another variable, rOptSkip, whose text "s" is what a user
    // would type to skip. The other choice offered is "am".
    std::string msg =
        "{\"send\": {\"func\": \"client-ActionResolve\", \"rActionType\": " + hexValue("type") +
        ", \"rAutoResult\": \"rOptSkip\", \"rOptSkip\": " + hexValue("s") +
        ", \"rOptMerge\": " + hexValue("am") + ", \"rUserPrompt\": " + hexValue("Choice: ") +
        ", \"rUserError\": " + hexValue("bad") +
        ", \"confirm\": \"srv-ok\", \"decline\": \"srv-no\"}}";
    RecordingUser ui;
    // Matches neither "s" nor "am", and Prompt gives it again every time, so a loop without a
    // limit would never end.
    ui.answer = "bogus";
    EXPECT_EQ(Run(ui,
                  "{\"expect\": \"user-resolve\", \"reply\": [" + msg +
                      "]}, {\"expect\": \"srv-no\", \"vars\": {\"rUserResult\": \"rOptSkip\"}, "
                      "\"reply\": [\"release\"]}",
                  "resolve"),
              0);
    EXPECT_EQ(Finish(), 0);
    // The question is asked once more after the first bad reply; the second bad reply ends it with
    // the skip, reported as rOptSkip through srv-no.
    EXPECT_EQ(ui.prompts, 2);
}
