/*
 * Checks the registry store against real files in a directory made for each test. Most tests write
 * through one RegistryStore and judge the result by lookups, by a second object or by the raw text
 * of the file. Store calls answer 0 or an errno value, so the expected error is part of each
 * check. The store finds its files through the environment that the fixture sets, so stores are
 * built inside the test bodies. Tests that need a second process fork and learn the outcome from
 * its exit status, its fatal signal or a pipe, because a failed gtest assertion in a child would
 * not reach the parent.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "AtomicFile.h"
#include "RegistryStore.h"
#include "TempHome.h"

using platform::RegistryStore;
using platform::RegistryValue;

namespace
{
class RegistryStoreTest : public TempHome
{
protected:
    // Built from the value SetUp puts into XDG_CONFIG_HOME, not by asking RegistryStore, so the
    // path rule itself stays under test.
    std::string UserStore() const { return userConfig + "/tessaryn/registry"; }

    std::string FileText(const std::string& path) const
    {
        std::string text;
        platform::ReadWholeFile(path, text);
        return text;
    }

    // Makes the parent directories first, since ofstream creates only the file. An existing file
    // is truncated and rewritten under the same inode, which the in-place cases of the
    // outside-change test depend on. Binary mode keeps "\r\n" as given. The path must contain a
    // slash. A failed ASSERT leaves only this helper, not the calling test.
    void WriteText(const std::string& path, const std::string& text) const
    {
        ASSERT_EQ(platform::MakeDirectories(path.substr(0, path.rfind('/')), 0755), 0);
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(RegistryStoreTest, HivesFollowTheEnvironment)
{
    EXPECT_EQ(RegistryStore::UserPath(), UserStore());
    // XDG_CONFIG_DIRS holds two entries here, the test's own directory and then /etc/xdg. The
    // first one supplies the path.
    EXPECT_EQ(RegistryStore::MachinePath(), machineConfig + "/tessaryn/registry");
    EXPECT_EQ(RegistryStore(RegistryStore::kUser).Path(), UserStore());

    // A relative XDG_CONFIG_HOME does not count; nor does an empty list.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    // With the relative directory ignored, the user path falls back to .config below HOME, so HOME
    // has to be a known directory too.
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", "", 1);
    EXPECT_EQ(RegistryStore::UserPath(), root + "/.config/tessaryn/registry");
    EXPECT_EQ(RegistryStore::MachinePath(), "/etc/xdg/tessaryn/registry");
}

// The cases use characters that mean something in the file format: line breaks, the equals sign,
// backslashes, brackets, comment signs and the "dword:" prefix. A string that looks like a number
// must come back as a string, and the empty name must work as a name.
TEST_F(RegistryStoreTest, ValuesSurviveTheFileWhateverTheirBytes)
{
    RegistryStore store(RegistryStore::kUser);
    struct Case
    {
        const char* name;
        RegistryValue value;
    } cases[] = {
        {"plain", RegistryValue::String("value")},
        {"empty", RegistryValue::String("")},
        {"breaks", RegistryValue::String("line1\nline2\r\nend\n")},
        {"a=b", RegistryValue::String("x=y==")},
        {"back\\slash", RegistryValue::String("C:\\dir\\\\n\\")},
        {"[section]", RegistryValue::String("[not a section]")},
        {";comment", RegistryValue::String("; not a comment")},
        {"#hash", RegistryValue::String("#")},
        {"looks numeric", RegistryValue::String("dword:0000002a")},
        {"prefix only", RegistryValue::String("dword:")},
        {"utf8 \xC3\xA9", RegistryValue::String("\xE2\x82\xAC 5")},
        {"", RegistryValue::String("the key's default value")},
        {"zero", RegistryValue::Number(0)},
        {"max", RegistryValue::Number(0xFFFFFFFFu)},
        {"answer", RegistryValue::Number(42)},
    };
    for (const Case& c : cases)
        ASSERT_EQ(store.Set("Software\\Tessaryn\\Test", c.name, c.value), 0) << c.name;
    // Read back by a fresh object from the file alone.
    RegistryStore again(UserStore(), false);
    // The comparison is on the whole RegistryValue, so "dword:0000002a" stored as text must not
    // come back as the number 42.
    for (const Case& c : cases)
    {
        RegistryValue v;
        ASSERT_EQ(again.Get("Software\\Tessaryn\\Test", c.name, v), 0) << c.name;
        EXPECT_TRUE(v == c.value) << c.name << ": " << v.text;
    }
    std::vector<std::pair<std::string, RegistryValue>> all;
    ASSERT_EQ(again.ListValues("Software\\Tessaryn\\Test", all), 0);
    // All 15 cases have different names, so an equal count shows that none overwrote another, none
    // was split in two, and the unnamed value is listed as well.
    EXPECT_EQ(all.size(), std::size(cases));

    // The raw text pins the format. 42 is 0x2a and is written with eight lowercase digits. Line
    // breaks become \n and \r escapes, so a value stays on one line. Equals signs inside names and
    // values are escaped, which leaves the first bare one as the separator: a=b with the value
    // x=y== becomes a\=b=x\=y\=\=.
    std::string text = FileText(UserStore());
    EXPECT_NE(text.find("[Software\\Tessaryn\\Test]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nanswer=dword:0000002a\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nbreaks=line1\\nline2\\r\\nend\\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\na\\=b=x\\=y\\=\\=\n"), std::string::npos) << text;
}

// All three writes must land in one key. The second changes the value of QXPort and the third adds
// Count, so the end state is one key with two values, both under the spelling used first.
TEST_F(RegistryStoreTest, NamesCompareWithoutCaseAndKeepTheFirstSpelling)
{
    RegistryStore store(RegistryStore::kUser);
    ASSERT_EQ(store.SetString("Software\\Tessaryn\\Environment", "QXPort", "a:1666"), 0);
    // Leading, doubled and trailing backslashes count for nothing: this path names the same key as
    // the line before.
    ASSERT_EQ(store.SetString("\\SOFTWARE\\\\tessaryn\\environment\\", "qxport", "b:1666"), 0);
    ASSERT_EQ(store.SetNumber("software\\tessaryn\\ENVIRONMENT", "Count", 3), 0);

    std::string port;
    EXPECT_EQ(store.GetString("software\\Tessaryn\\environment", "QXPORT", port), 0);
    EXPECT_EQ(port, "b:1666");
    std::vector<std::string> keys;
    ASSERT_EQ(store.ListKeys(keys), 0);
    EXPECT_EQ(keys, std::vector<std::string>{"Software\\Tessaryn\\Environment"});
    std::vector<std::pair<std::string, RegistryValue>> values;
    ASSERT_EQ(store.ListValues("SOFTWARE\\TESSARYN\\ENVIRONMENT", values), 0);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].first, "QXPort");

    // Wrong type and malformed paths are errors, not silent defaults.
    uint32_t n = 0;
    EXPECT_EQ(store.GetNumber("Software\\Tessaryn\\Environment", "QXPort", n), EINVAL);
    EXPECT_EQ(store.GetString("Software\\Tessaryn\\Environment", "Count", port), EINVAL);
    // A path made only of separators names no key. A line break in a key name is refused as well;
    // the name has to fit in a one-line section header.
    EXPECT_EQ(store.SetString("\\\\", "x", "y"), EINVAL);
    EXPECT_EQ(store.SetString("a\nb", "x", "y"), EINVAL);

    // Keys exist through their subkeys; a sibling with a longer name is
    // not below.
    EXPECT_TRUE(store.KeyExists("software"));
    EXPECT_TRUE(store.KeyExists("Software\\Tessaryn"));
    EXPECT_FALSE(store.KeyExists("Software\\Tess"));
}

TEST_F(RegistryStoreTest, LookupsAndMissedDeletionsCreateNothing)
{
    RegistryStore store(RegistryStore::kUser);
    RegistryValue v;
    EXPECT_EQ(store.Get("Software\\Tessaryn", "x", v), ENOENT);
    EXPECT_FALSE(store.KeyExists("Software"));
    std::vector<std::pair<std::string, RegistryValue>> values;
    EXPECT_EQ(store.ListValues("Software", values), ENOENT);
    EXPECT_EQ(store.DeleteValue("Software\\Tessaryn", "x"), ENOENT);
    EXPECT_EQ(store.DeleteKey("Software"), ENOENT);
    // Not even the directory may appear: a failed lookup or deletion has to return before it
    // creates a store, a lock file or their parent.
    EXPECT_FALSE(Exists(userConfig));

    ASSERT_EQ(store.SetString("Software\\Tessaryn", "x", "1"), 0);
    // From here on the file exists, so the check changes from "no directory" to "the same bytes"
    // after each miss.
    std::string before = FileText(UserStore());
    EXPECT_EQ(store.Get("Software\\Tessaryn\\Other", "x", v), ENOENT);
    EXPECT_EQ(store.DeleteValue("Software\\Tessaryn", "y"), ENOENT);
    EXPECT_EQ(store.DeleteValue("Software\\Other", "x"), ENOENT);
    EXPECT_EQ(FileText(UserStore()), before);
    EXPECT_FALSE(store.KeyExists("Software\\Tessaryn\\Other"));
}

TEST_F(RegistryStoreTest, EmptyKeysAndSeveralValuesAtOnce)
{
    RegistryStore store(RegistryStore::kUser);
    // A key can exist without values. KeyExists then says true while ListValues answers ENOENT, so
    // ENOENT from ListValues does not prove that the key is missing.
    ASSERT_EQ(store.CreateKey("AppEvents\\Schemes\\X"), 0);
    EXPECT_TRUE(store.KeyExists("appevents\\schemes\\x"));
    std::vector<std::pair<std::string, RegistryValue>> values;
    EXPECT_EQ(store.ListValues("AppEvents\\Schemes\\X", values), ENOENT);
    std::string before = FileText(UserStore());
    // Creating a key that exists under another spelling succeeds and leaves the file byte for byte
    // as it was, the first spelling included.
    EXPECT_EQ(store.CreateKey("APPEVENTS\\Schemes\\X"), 0);
    EXPECT_EQ(FileText(UserStore()), before);

    // "a" and "A" are the same name even within one call. The later value wins but keeps the place
    // and spelling of the first, so four entries give three values: a=2, the unnamed one and n=7.
    ASSERT_EQ(store.SetValues("K", {{"a", RegistryValue::String("1")},
                                    {"", RegistryValue::String("unnamed")},
                                    {"A", RegistryValue::String("2")},
                                    {"n", RegistryValue::Number(7)}}),
              0);
    ASSERT_EQ(store.ListValues("K", values), 0);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].first, "a");
    EXPECT_EQ(values[0].second, RegistryValue::String("2"));
    std::string unnamed;
    EXPECT_EQ(store.GetString("K", "", unnamed), 0);
    EXPECT_EQ(unnamed, "unnamed");
}

// The keys are chosen around a shared prefix: A\B\C lies below A\B, while A\BC only begins with
// the same letters. Deleting A\B must take the first along and leave the second.
TEST_F(RegistryStoreTest, DeletionsRemoveWhatTheyNameAndReportRealFailures)
{
    RegistryStore store(RegistryStore::kUser);
    ASSERT_EQ(store.SetString("A\\B", "keep", "1"), 0);
    ASSERT_EQ(store.SetString("A\\B", "drop", "2"), 0);
    ASSERT_EQ(store.SetString("A\\B\\C", "x", "3"), 0);
    ASSERT_EQ(store.SetString("A\\BC", "x", "4"), 0);

    EXPECT_EQ(store.DeleteValue("a\\b", "DROP"), 0);
    RegistryValue v;
    EXPECT_EQ(store.Get("A\\B", "drop", v), ENOENT);
    EXPECT_EQ(store.Get("A\\B", "keep", v), 0);

    EXPECT_EQ(store.DeleteKey("a\\b"), 0);
    EXPECT_FALSE(store.KeyExists("A\\B"));
    EXPECT_FALSE(store.KeyExists("A\\B\\C"));
    EXPECT_EQ(store.Get("A\\BC", "x", v), 0);

    // A store that cannot be read is a failure, not "nothing there".
    ASSERT_EQ(mkdir((root + "/dirstore").c_str(), 0700), 0);
    // The store path is a directory, so reading it fails with EISDIR. Deletion, lookup and write
    // each have to pass that error on. If the write took the failure for an empty store, it would
    // go on to replace contents it never saw.
    RegistryStore broken(root + "/dirstore", true);
    EXPECT_EQ(broken.DeleteValue("A", "x"), EISDIR);
    EXPECT_EQ(broken.Get("A", "x", v), EISDIR);
    EXPECT_EQ(broken.SetString("A", "x", "1"), EISDIR);
}

// The input holds what the store itself would not write: CRLF endings, single backslashes, a short
// hex number, a line without an equals sign, and the same section twice in different case.
TEST_F(RegistryStoreTest, HandWrittenLinesAreReadAndKept)
{
    WriteText(UserStore(), "; written by hand\r\n"
                           "[Software\\Tessaryn\\Tools]\r\n"
                           "# the diff tool\r\n"
                           "Diff=C:\\tools\\diff.exe -x\r\n"
                           "Width=dword:1F4\r\n"
                           "no equals sign here\r\n"
                           "\r\n"
                           "[software\\tessaryn\\tools]\r\n"
                           "diff=C:\\later\\diff.exe\r\n");
    RegistryStore store(RegistryStore::kUser);
    std::string diff;
    ASSERT_EQ(store.GetString("Software\\Tessaryn\\Tools", "Diff", diff), 0);
    // The repeated section counts as the same key, and its later line wins. The single backslashes
    // before "l" and "d" start no known escape and are read as they stand.
    EXPECT_EQ(diff, "C:\\later\\diff.exe");
    uint32_t width = 0;
    ASSERT_EQ(store.GetNumber("Software\\Tessaryn\\Tools", "width", width), 0);
    // Fewer than eight digits and capital letters are accepted: 0x1F4 is 256 + 240 + 4 = 500.
    EXPECT_EQ(width, 500u);

    ASSERT_EQ(store.SetString("Software\\Tessaryn\\Tools", "Editor", "vi"), 0);
    // One write puts the whole file into the store's own form. The two sections merge into the
    // first, where Diff keeps its first spelling and takes the later value. Backslashes are
    // doubled, 1F4 is padded to 000001f4, and CRLF becomes LF. The comments and the line that
    // could not be parsed stay in place, and the new value goes last in its section.
    EXPECT_EQ(FileText(UserStore()), "; written by hand\n"
                                     "\n"
                                     "[Software\\Tessaryn\\Tools]\n"
                                     "# the diff tool\n"
                                     "Diff=C:\\\\later\\\\diff.exe\n"
                                     "Width=dword:000001f4\n"
                                     "no equals sign here\n"
                                     "Editor=vi\n");
}

TEST_F(RegistryStoreTest, FilesAreOwnerOnlyAndTheMachineHiveIsReadOnlyForUsers)
{
    RegistryStore user(RegistryStore::kUser);
    ASSERT_EQ(user.SetString("K", "v", "secret-ish"), 0);
    EXPECT_EQ(ModeOf(UserStore()), 0600u);
    // The lock is a file of its own beside the store, and it remains after the write.
    EXPECT_EQ(ModeOf(UserStore() + ".lock"), 0600u);

    // Laid out as an administrator would: readable by everybody.
    std::string machinePath = RegistryStore::MachinePath();
    WriteText(machinePath, "[Software\\Tessaryn\\Environment]\nQXPORT=central:1666\n");
    // mkdtemp makes the root with mode 0700. Without this the child, once it has dropped root,
    // could not reach the machine file at all, and the read check would fail for the wrong reason.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(machinePath.c_str(), 0644), 0);

    // The user change happens in a child because giving up all three user ids cannot be undone,
    // and the test still needs its own rights afterwards. Each step has its own exit code, 10 to
    // 13, so the status seen by the parent tells which one failed.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // An ordinary user, even where the directory would let it write.
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(10);
        RegistryStore machine(RegistryStore::kMachine);
        std::string port;
        if (machine.GetString("Software\\Tessaryn\\Environment", "QXPORT", port) != 0 ||
            port != "central:1666")
            _exit(11);
        if (machine.SetString("Software\\Tessaryn\\Environment", "QXPORT", "x") != EACCES)
            _exit(12);
        if (machine.DeleteValue("Software\\Tessaryn\\Environment", "QXPORT") != EACCES) _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileText(machinePath), "[Software\\Tessaryn\\Environment]\nQXPORT=central:1666\n");
    // The refused write and deletion must give up before they create a lock file.
    EXPECT_FALSE(Exists(machinePath + ".lock"));

    // Only root can play the administrator, so under another user the test ends with the checks
    // above.
    if (geteuid() == 0)
    {
        // The administrator's changes keep the store readable for all.
        RegistryStore machine(RegistryStore::kMachine);
        ASSERT_TRUE(machine.Writable());
        ASSERT_EQ(machine.SetString("Software\\Tessaryn\\Environment", "QXUSER", "bob"), 0);
        EXPECT_EQ(ModeOf(machinePath), 0644u);

        // Points the machine hive at a directory that does not exist yet, to see the modes given
        // to a newly created store. The file is expected at 0644 exactly, while its directory
        // follows the umask.
        setenv("XDG_CONFIG_DIRS", (root + "/fresh").c_str(), 1);
        RegistryStore fresh(RegistryStore::kMachine);
        ASSERT_EQ(fresh.SetNumber("Software\\Tessaryn", "n", 1), 0);
        EXPECT_EQ(ModeOf(fresh.Path()), 0644u);
        // umask can only be read by setting it, so a value is put in and the old one is restored
        // at once. With a mask of 022 the directory is expected at 0755, with 077 at 0700.
        mode_t mask = umask(022);
        umask(mask);
        EXPECT_EQ(ModeOf(root + "/fresh/tessaryn"), 0755u & ~mask);
    }
}

// The child stops here, its new store complete in the temporary file,
// and tells the parent where that file is.
int hookPipe = -1;
// Runs in the forked child as the store's hook. It never returns, so the rename is never reached
// and the child still holds its lock when it is killed. The newline tells the parent that the path
// is complete.
void PauseBeforeRename(const char* tempPath)
{
    std::string line = std::string(tempPath) + "\n";
    if (write(hookPipe, line.data(), line.size()) < 0) _exit(20);
    // pause returns after a handled signal, hence the loop.
    for (;;)
        pause();
}

TEST_F(RegistryStoreTest, ACrashBetweenTemporaryFileAndRenameLosesNothing)
{
    RegistryStore store(RegistryStore::kUser);
    ASSERT_EQ(store.SetString("Software\\Tessaryn", "kept", "old value"), 0);
    ASSERT_EQ(store.SetNumber("Software\\Tessaryn", "count", 7), 0);
    std::string before = FileText(UserStore());

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        close(fds[0]);
        hookPipe = fds[1];
        // Set after the fork, so only the child's copy of the hook changes and the parent's later
        // writes run through.
        RegistryStore::SetBeforeRenameHook(PauseBeforeRename);
        RegistryStore child(RegistryStore::kUser);
        child.SetString("Software\\Tessaryn", "kept", "new value");
        // Reached only if SetString returns, which means the hook did not stop it. The parent then
        // reads an empty path and fails there.
        _exit(21);
    }
    // The parent has to close its copy of the write end. Otherwise read would never see the end of
    // the pipe if the child died without writing, and the loop below would hang.
    close(fds[1]);
    std::string tempPath;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        tempPath += c;
    close(fds[0]);
    ASSERT_FALSE(tempPath.empty());
    ASSERT_TRUE(Exists(tempPath));
    // The new contents are already in the temporary file at this point, while the store itself
    // still has to hold the old ones.
    EXPECT_NE(FileText(tempPath).find("new value"), std::string::npos);

    // SIGKILL cannot be caught, so no cleanup code runs in the child, much as in a real crash.
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(FileText(UserStore()), before);
    std::string kept;
    EXPECT_EQ(store.GetString("Software\\Tessaryn", "kept", kept), 0);
    EXPECT_EQ(kept, "old value");

    // The dead writer's lock went with it; the next writer clears its
    // leftover file.
    ASSERT_EQ(store.SetString("Software\\Tessaryn", "after", "yes"), 0);
    EXPECT_FALSE(Exists(tempPath));
    uint32_t count = 0;
    EXPECT_EQ(store.GetNumber("Software\\Tessaryn", "count", count), 0);
    EXPECT_EQ(count, 7u);
}

// Six processes with 15 values each and two threads with 15 each all change the same file. A write
// carries the other keys along, so one based on an outdated read would drop somebody's values, and
// the counts at the end would fall short.
TEST_F(RegistryStoreTest, ConcurrentWritersLoseNoUpdate)
{
    constexpr int kWriters = 6;
    constexpr int kEach = 15;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w)
    {
        // The processes are forked before the threads start. A fork copies only the calling
        // thread, so a mutex held by another thread at that moment would stay locked in the child
        // for good.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            RegistryStore store(RegistryStore::kUser);
            for (int i = 0; i < kEach; ++i)
                if (store.SetNumber("Counters\\W" + std::to_string(w), "n" + std::to_string(i),
                                    i) != 0)
                    _exit(1);
            _exit(0);
        }
        children.push_back(pid);
    }
    // Threads of this process write too: each takes its own lock.
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(
            [t]
            {
                RegistryStore store(RegistryStore::kUser);
                // Results are not checked inside the threads. A failed write shows in the final
                // count, which must be 2 * 15 = 30.
                for (int i = 0; i < kEach; ++i)
                    store.SetString("Threads", "t" + std::to_string(t) + "-" + std::to_string(i),
                                    "x");
            });
    for (auto& t : threads)
        t.join();
    for (pid_t pid : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    RegistryStore store(RegistryStore::kUser);
    std::vector<std::pair<std::string, RegistryValue>> values;
    for (int w = 0; w < kWriters; ++w)
    {
        ASSERT_EQ(store.ListValues("Counters\\W" + std::to_string(w), values), 0);
        // The same vector serves each call, so the exact size also requires ListValues to replace
        // the contents and not append to them.
        EXPECT_EQ(values.size(), size_t(kEach)) << w;
    }
    ASSERT_EQ(store.ListValues("Threads", values), 0);
    EXPECT_EQ(values.size(), size_t(2 * kEach));
}
} // namespace

// Lookups reuse what they read while the file stays as it was: whatever
// another writer does to it, even at the same size, the next lookup sees.
TEST_F(RegistryStoreTest, LookupsSeeEveryChangeOfTheFileFromOutside)
{
    const std::string path = UserStore();
    auto inPlace = [this, &path](const char* text) { WriteText(path, text); };
    // The new file is written beside the old one and moved over it, so the path leads to a
    // different inode afterwards.
    auto renamedOver = [this, &path](const char* text)
    {
        WriteText(path + ".new", text);
        ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
    };
    // The hardest change to notice: same inode, same size, and the modification time put back to
    // the nanosecond. The inode's change time still moves, because utimensat cannot set that one.
    auto inPlaceOldTime = [&](const char* text)
    {
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        inPlace(text);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    struct Case
    {
        const char* how;
        std::function<void(const char*)> change;
    } cases[] = {{"written in place", inPlace},
                 {"renamed over", renamedOver},
                 {"in place, modification time put back", inPlaceOldTime}};
    // One object serves the whole test, so whatever it keeps from one lookup is still there for
    // the next.
    RegistryStore store(RegistryStore::kUser);
    // A single digit that runs from 1 to 4 over the three cases, so the file stays 8 bytes long
    // and its size gives no hint of a change.
    char value = '1';
    WriteText(path, "[K]\nv=1\n");
    for (const Case& c : cases)
    {
        // Settled: the lookup may keep what it read.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string got;
        EXPECT_EQ(store.GetString("K", "v", got), 0);
        EXPECT_EQ(got, std::string(1, value)) << c.how;
        ++value;
        c.change((std::string("[K]\nv=") + value + "\n").c_str());
        // No pause before this lookup: the change has to be seen at once, although the lookup
        // before it has just read the old value.
        EXPECT_EQ(store.GetString("K", "v", got), 0);
        EXPECT_EQ(got, std::string(1, value)) << c.how;
    }
    // Gone: nothing there any more.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string got;
    // Loads the last contents once more, so the lookups after the removal would have something
    // outdated to answer from.
    EXPECT_EQ(store.GetString("K", "v", got), 0);
    std::filesystem::remove(path);
    EXPECT_EQ(store.GetString("K", "v", got), ENOENT);
    EXPECT_FALSE(store.KeyExists("K"));
}
