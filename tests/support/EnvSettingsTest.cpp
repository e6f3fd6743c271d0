/*
 * Checks how EnvSettings finds, describes and stores settings that can come from a configuration
 * file, an environment file, the process environment, or the service, user and machine keys of the
 * registry. The fixture points the home and configuration directories into a scratch tree, so the
 * registry stores and the files searched for belong to one test. Tests fill the sources directly,
 * ask a new EnvSettings for value and origin, and read files and registry back after Store. An
 * EnvSettings remembers what it looked up, so a test that changes a source behind its back calls
 * Forget or makes another object.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "EnvSettings.h"
#include "Error.h"
#include "ErrorLogger.h"
#include "HostInfo.h"
#include "MsgSupp.h"
#include "PlainTestFile.h"
#include "ProtectedStore.h"
#include "RegistryStore.h"
#include "Tunables.h"

using platform::RegistryStore;

namespace
{
// Variables cleared before each test and restored after it. A test that sets a variable has to
// have it listed here, or the value leaks into the tests that follow.
const char* const kTouched[] = {
    "HOME",     "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "QXPORT",  "QXUSER", "QXCLIENT", "QXCONFIG",
    "QXENVIRO", "QXPASSWD",        "QXTICKETS",       "QXTRUST", "PWD",    "USER",     "QXFAKE"};

// Every test gets a home, a registry root and a directory tree of its
// own, and the variables it touches back as they were.
class EnvSettingsTest : public ::testing::Test
{
protected:
    // Saves first and clears second, so that no value from the caller's shell can decide a test.
    // The deep a/b/c/d/e tree is there for the upward search for configuration files.
    void SetUp() override
    {
        for (const char* name : kTouched)
        {
            const char* v = std::getenv(name);
            // Copied into a string, since the pointer from getenv need not stay valid once the
            // variable is removed. A variable that was not set gets no entry, which is how
            // TearDown knows to unset it instead of making it empty.
            if (v) saved[name] = v;
            unsetenv(name);
        }
        setenv("HOME", (dir / "home").c_str(), 1);
        // The user's registry store lives below this directory and the machine's below the next
        // one; tests empty a store by removing the directory.
        setenv("XDG_CONFIG_HOME", (dir / "home/.config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (dir / "etc").c_str(), 1);
        std::filesystem::create_directories(dir / "home");
        std::filesystem::create_directories(dir / "a/b/c/d/e");
    }
    // Runs after a failed ASSERT too, so the environment is restored in that case as well. The
    // tunables are reset because loading a configuration file can set them.
    void TearDown() override
    {
        for (const char* name : kTouched)
        {
            auto it = saved.find(name);
            if (it != saved.end())
                setenv(name, it->second.c_str(), 1);
            else
                unsetenv(name);
        }
        Tunables::UnsetAll();
    }

    // Writes to the store without going through EnvSettings, so an object that has already looked
    // the name up needs Forget to see the change.
    static void UserKey(const char* name, const char* value)
    {
        RegistryStore(RegistryStore::kUser).SetString(EnvSettings::kEnvironmentKey, name, value);
    }
    static void MachineKey(const char* name, const char* value)
    {
        RegistryStore(RegistryStore::kMachine).SetString(EnvSettings::kEnvironmentKey, name, value);
    }
    // GetString returns 0 when it finds the value. The marker text keeps a missing value apart
    // from one that is stored but empty.
    static std::string UserValue(const char* name)
    {
        std::string v;
        return RegistryStore(RegistryStore::kUser)
                           .GetString(EnvSettings::kEnvironmentKey, name, v) == 0
                   ? v
                   : "<absent>";
    }
    static std::string Text(const Error& e)
    {
        StrBuf b;
        e.Format(b);
        return b.Text();
    }

    ScratchDir dir;
    std::map<std::string, std::string> saved;
};

// Lets null and text be compared as strings: building a std::string from null is undefined, and
// the marker keeps null apart from an empty value.
std::string Str(const char* s)
{
    return s ? s : "<null>";
}

// Error hook whose data pointer must be a vector of strings. It formats the error at once and
// keeps just the text, so nothing holds on to the Error after the call.
void Collect(void* data, Error* e)
{
    StrBuf b;
    e->Format(b);
    static_cast<std::vector<std::string>*>(data)->push_back(b.Text());
}
} // namespace

TEST_F(EnvSettingsTest, PrecedenceOfTheSources)
{
    // A null field means that the source is not set up for the case. The origins in the table are
    // 1 for no source, 3 environment, 4 configuration file, 5 environment file, 6 service key, 7
    // user key and 8 machine key. An empty environment value still counts as a source: it hides
    // the user's u:1 and reads as null with origin 3.
    struct Case
    {
        const char* name;
        const char* machine;
        const char* user;
        const char* environment;
        const char* enviroFile; // a line for QXPORT
        const char* configFile;
        const char* service;
        const char* value;
        int origin;
    } cases[] = {
        {"nowhere", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1},
        {"machine", "m:1", nullptr, nullptr, nullptr, nullptr, nullptr, "m:1", 8},
        {"user over machine", "m:1", "u:1", nullptr, nullptr, nullptr, nullptr, "u:1", 7},
        {"environment over user", "m:1", "u:1", "e:1", nullptr, nullptr, nullptr, "e:1", 3},
        {"empty environment value", nullptr, "u:1", "", nullptr, nullptr, nullptr, nullptr, 3},
        {"environment file over environment", nullptr, "u:1", "e:1", "f:1", nullptr, nullptr, "f:1",
         5},
        {"configuration file over everything", "m:1", "u:1", "e:1", "f:1", "c:1", nullptr, "c:1",
         4},
        {"service key over environment", "m:1", "u:1", "e:1", "f:1", nullptr, "svc", "s:1", 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both registry stores go, so that m:1, u:1 or s:1 from an earlier case cannot answer for
        // a source this case leaves out.
        std::filesystem::remove_all(dir / "home/.config");
        std::filesystem::remove_all(dir / "etc");
        unsetenv("QXPORT");
        unsetenv("QXCONFIG");
        if (c.machine) MachineKey("QXPORT", c.machine);
        if (c.user) UserKey("QXPORT", c.user);
        if (c.service)
        {
            // A service has its own key in the machine store, apart from the shared environment
            // key that MachineKey writes to.
            RegistryStore(RegistryStore::kMachine)
                .SetString("SYSTEM\\CurrentControlSet\\Services\\svc\\Parameters", "QXPORT", "s:1");
        }
        if (c.environment) setenv("QXPORT", c.environment, 1);
        EnvSettings env;
        if (c.enviroFile)
        {
            // The CR LF here, and the extra spaces in the configuration file below, have to be
            // stripped for the value to compare equal.
            WriteBytes(dir / "enviro", std::string("QXPORT=") + c.enviroFile + "\r\n");
            env.UseEnviroFile((dir / "enviro").c_str());
        }
        if (c.configFile)
        {
            // The variable holds just a file name; LoadConfigFrom looks for it in the directory it
            // is given and then in the parents.
            setenv("QXCONFIG", "cfg.txt", 1);
            WriteBytes(dir / "a/cfg.txt", std::string("QXPORT=") + c.configFile + "  \r\n");
            env.LoadConfigFrom(StrPtr((dir / "a").c_str()));
        }
        if (c.service)
        {
            // The service case has an environment file and a user key as well, so getting s:1
            // shows that the service key beats both of them.
            ASSERT_EQ(env.SetServiceName(c.service, 1), 1);
        }
        EXPECT_EQ(Str(env.ValueOf("QXPORT")), Str(c.value));
        EXPECT_EQ(env.OriginOf("qxport"), c.origin); // names match without case
        // The three registry origins are the highest numbers, 6 to 8, so one comparison covers
        // them.
        EXPECT_EQ(env.CameFromRegistry("QXPORT"), c.origin >= 6);
        // Fails harmlessly in the cases that wrote no such file; the result is ignored.
        std::remove((dir / "a/cfg.txt").c_str());
    }
}

TEST_F(EnvSettingsTest, LookupsNeverCreateRegistryKeysOrFiles)
{
    EnvSettings env;
    EXPECT_EQ(env.ValueOf("QXPORT"), nullptr);
    EXPECT_EQ(env.ValueOf("QXCLIENT"), nullptr);
    // Neither store file exists at this point, so a lookup that opened one for writing would show
    // up here.
    EXPECT_FALSE(std::filesystem::exists(RegistryStore::UserPath()));
    EXPECT_FALSE(std::filesystem::exists(RegistryStore::MachinePath()));

    // The machine key's version values come from the host.
    EXPECT_EQ(env.OriginOf("CurrentVersion"), EnvSettings::kMachineKey);
    // The version depends on the host, so a dot in it is as much as can be checked.
    EXPECT_NE(std::string(env.ValueOf("CurrentVersion")).find('.'), std::string::npos);

    // A value stored with its terminator counted reads without it.
    RegistryStore(RegistryStore::kUser)
        .SetString(EnvSettings::kEnvironmentKey, "QXUSER", std::string("bob\0", 4));
    EnvSettings again;
    EnvSettings::Item* item = again.Lookup("QXUSER");
    // Four bytes were stored. The length is checked as well as the text, because a string
    // comparison stops at the first zero and would not notice a terminator that was kept.
    EXPECT_EQ(item->value.Length(), 3);
    EXPECT_STREQ(item->value.Text(), "bob");
}

TEST_F(EnvSettingsTest, ConfigurationFileSearchUpwards)
{
    setenv("QXCONFIG", ".qxconfig", 1);
    // $configdir stands for the directory of the file that was found, not the one the search began
    // in: the search starts in a/b/c/d, yet the value becomes a/ws. The net.tcpsize line ends up
    // in Tunables, and the line without an equals sign is passed over.
    WriteBytes(dir / "a/.qxconfig", "QXCLIENT=$configdir/ws\nnet.tcpsize=2097152\n"
                                    "# a comment=with equals\nno equals here\n");
    // Lies below the starting directory a/b/c/d. The search goes upwards only, so this file must
    // not be picked.
    WriteBytes(dir / "a/b/c/d/e/.qxconfig", "QXCLIENT=below\n");
    EnvSettings env;
    env.LoadConfigFrom(StrPtr((dir / "a/b/c/d").c_str()));
    EXPECT_EQ(std::string(env.ConfigName()), dir / "a/.qxconfig");
    EXPECT_EQ(Str(env.ValueOf("QXCLIENT")), dir / "a/ws");
    EXPECT_EQ(env.OriginOf("QXCLIENT"), EnvSettings::kConfigFile);
    EXPECT_EQ(Tunables::GetByName(StrPtr("net.tcpsize")), 2097152);
    // A leading # does not make a comment when the line has an equals sign: the text before the
    // sign is kept as a name.
    EXPECT_EQ(env.OriginOf("# a comment"), EnvSettings::kConfigFile);

    // A folder of the file's name is passed over, not taken for the file.
    std::filesystem::create_directories(dir / "a/b/c/.qxconfig");
    // The folder lies in a/b/c, between the start and the real file in a, so the search meets it
    // first and has to go on.
    EnvSettings past;
    past.LoadConfigFrom(StrPtr((dir / "a/b/c/d").c_str()));
    EXPECT_EQ(std::string(past.ConfigName()), dir / "a/.qxconfig");
    EXPECT_EQ(Str(past.ValueOf("QXCLIENT")), dir / "a/ws");

    EnvSettings none;
    setenv("QXCONFIG", "no-such-file", 1);
    none.LoadConfigFrom(StrPtr((dir / "a/b").c_str()));
    // ConfigName gives this fixed word when the search reaches the top without a match.
    EXPECT_STREQ(none.ConfigName(), "noconfig");
}

TEST_F(EnvSettingsTest, ConfigurationInAParentThatOthersControlIsSkipped)
{
    std::vector<std::string> warnings;
    // errorLog is shared by the whole program while warnings is local to this test. The hook has
    // to be taken off before the vector goes away, which the last two lines of the test do.
    errorLog.SetHook(&warnings, Collect);
    errorLog.SetLog((dir / "log.txt").c_str());
    setenv("QXCONFIG", ".qxconfig", 1);
    // The file to fall back on, two levels above the planted one. A search from a/b/c meets a/b
    // first and gets here only when it skips that file.
    WriteBytes(dir / ".qxconfig", "QXPORT=safe:1666\n");
    std::string planted = dir / "a/b/.qxconfig";
    WriteBytes(planted, "QXPORT=evil:1666\n");

    struct Case
    {
        const char* name;
        int uid; // -1: ours
        int mode;
        bool taken;
    } cases[] = {
        {"ours", -1, 0644, true},
        {"another user's", 65534, 0644, false},
        {"writable by others", -1, 0666, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        warnings.clear();
        // Mode and owner are both set in each round, since the file keeps what the round before
        // gave it.
        ASSERT_EQ(chmod(planted.c_str(), mode_t(c.mode)), 0);
        // Giving the file to another user needs the privilege to do so; without it the test stops
        // here. A group of -1 leaves the group unchanged.
        ASSERT_EQ(chown(planted.c_str(), c.uid < 0 ? geteuid() : uid_t(c.uid), -1u), 0);
        EnvSettings env;
        env.LoadConfigFrom(StrPtr((dir / "a/b/c").c_str()));
        EXPECT_EQ(Str(env.ValueOf("QXPORT")), c.taken ? "evil:1666" : "safe:1666");
        // A skipped file is reported exactly once, and a file that is taken causes no message.
        EXPECT_EQ(warnings.size(), c.taken ? 0u : 1u);
        // The size check above does not stop the test when it fails, so the vector may be empty
        // here.
        if (!c.taken && !warnings.empty())
        {
            EXPECT_NE(warnings[0].find("Ignoring configuration file " + planted), std::string::npos)
                << warnings[0];
        }
    }

    // In the directory the search starts from, the file is the user's
    // own choice.
    warnings.clear();
    // The last round left the file writable by others. It is taken all the same and without a
    // warning, because here the search starts in its directory.
    EnvSettings here;
    here.LoadConfigFrom(StrPtr((dir / "a/b").c_str()));
    EXPECT_EQ(Str(here.ValueOf("QXPORT")), "evil:1666");
    EXPECT_TRUE(warnings.empty());
    errorLog.SetHook(nullptr, nullptr);
    errorLog.SetLog("stderr");
}

TEST_F(EnvSettingsTest, DescribeNamesTheOrigin)
{
    // Each source gets a different variable, so that one object can show the suffix of every
    // origin without one source hiding another.
    UserKey("QXUSER", "bob");
    MachineKey("QXCLIENT", "ws");
    setenv("QXPORT", "e:1", 1);
    setenv("QXCONFIG", "cfg", 1);
    WriteBytes(dir / "a/cfg", "QXTRUST=/t\n");
    WriteBytes(dir / "enviro", "QXTICKETS=/k\n");
    RegistryStore(RegistryStore::kMachine)
        .SetString("SYSTEM\\CurrentControlSet\\Services\\svc\\Parameters", "QXIGNORE", ".ign");

    EnvSettings env;
    env.UseEnviroFile((dir / "enviro").c_str());
    env.LoadConfigFrom(StrPtr((dir / "a").c_str()));
    // A value set in memory has no origin to name: Describe leaves the line empty, just as for
    // QXLANGUAGE, which is not set at all.
    env.SetInMemory("QXHOST", "h");
    struct Case
    {
        const char* name;
        // Text expected from Describe. The QXCONFIG row is special: its value comes from the
        // environment, but the suffix names the file that was found with it.
        std::string line;
    } cases[] = {
        {"QXUSER", "QXUSER=bob (set)"},
        {"QXCLIENT", "QXCLIENT=ws (set -s)"},
        {"QXPORT", "QXPORT=e:1"},
        {"QXTRUST", "QXTRUST=/t (config)"},
        {"QXTICKETS", "QXTICKETS=/k (enviro)"},
        {"QXCONFIG", "QXCONFIG=cfg (config '" + (dir / "a/cfg") + "')"},
        {"QXHOST", ""},
        {"QXLANGUAGE", ""},
    };
    for (const Case& c : cases)
    {
        StrBuf line;
        env.Describe(c.name, line);
        EXPECT_EQ(std::string(line.Text()), c.line) << c.name;
    }

    EnvSettings service;
    service.SetServiceName("svc", 0);
    StrBuf line;
    service.Describe("QXIGNORE", line);
    EXPECT_STREQ(line.Text(), "QXIGNORE=.ign (set -S)");
    StrBuf name;
    // CurrentServiceName is static and still answers with the name given to one object. The name
    // is thus shared state, which is why the test passes a null name when it is done.
    EnvSettings::CurrentServiceName(name);
    EXPECT_STREQ(name.Text(), "svc");
    service.SetServiceName(nullptr, 0);

    // The listing shows every known variable that is set, and never the
    // password.
    UserKey("QXPASSWD", "hunter2");
    // The password was written straight to the store after env had been in use, so env has to drop
    // what it remembers first.
    env.Forget();
    StrBuf list;
    env.List(list);
    std::string text = list.Text();
    // The mask has eight stars although the password has seven letters, so it does not give away
    // the length.
    EXPECT_NE(text.find("QXPASSWD=******** (set)\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    // Masking belongs to the listing alone; a lookup still returns the password itself.
    EXPECT_EQ(Str(env.ValueOf("QXPASSWD")), "hunter2");
}

TEST_F(EnvSettingsTest, StoringToTheRegistry)
{
    EnvSettings env;
    Error e;
    // With no environment file in use, Store writes to the user's registry key. The object then
    // answers with the new value without a call to Forget.
    env.Store("QXUSER", "bob", &e);
    EXPECT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(UserValue("QXUSER"), "bob");
    EXPECT_EQ(Str(env.ValueOf("QXUSER")), "bob");

    // The environment still wins: said, but written all the same.
    setenv("QXUSER", "env", 1);
    env.Store("QXUSER", "carol", &e);
    EXPECT_TRUE(e.FirstIdIs(MsgSupp::EnvHidesRegistry));
    EXPECT_EQ(Text(e), "Warning: environment variable hides registry definition of QXUSER.");
    EXPECT_EQ(UserValue("QXUSER"), "carol");
    // The object had answered "bob" before the variable was set, and now gives the environment's
    // value; no Forget is needed after a Store.
    EXPECT_EQ(Str(env.ValueOf("QXUSER")), "env");
    unsetenv("QXUSER");

    // Deleting, also what is not there, is no failure.
    e.Clear();
    // An empty value and null both mean delete. The first call removes "carol", the second finds
    // nothing left to remove.
    env.Store("QXUSER", "", &e);
    env.Store("QXUSER", nullptr, &e);
    EXPECT_FALSE(e.Test()) << Text(e);
    EXPECT_EQ(UserValue("QXUSER"), "<absent>");

    // Unknown QX names are stored with a warning.
    env.Store("QXFAKE", "1", &e);
    EXPECT_TRUE(e.FirstIdIs(MsgSupp::UnrecognizedVar));

    // A store that cannot be read or written reports the deletion too.
    std::filesystem::remove_all(dir / "home/.config");
    // A directory in the place of the store file makes both reading and writing fail, even for a
    // user whom file permissions would not stop.
    std::filesystem::create_directories(RegistryStore::UserPath());
    e.Clear();
    env.Store("QXUSER", nullptr, &e);
    EXPECT_TRUE(e.IsError());
    EXPECT_NE(Text(e).find("registry: delete key: "), std::string::npos) << Text(e);
    // Cleared so that the next text can come from the failed write alone and not from the failed
    // deletion.
    e.Clear();
    env.Store("QXUSER", "x", &e);
    EXPECT_NE(Text(e).find("registry: set key: "), std::string::npos) << Text(e);
}

TEST_F(EnvSettingsTest, StoredPasswordIsProtectedNotInTheClear)
{
    std::string enviro = dir / "enviro";
    WriteBytes(enviro, "QXPORT=p:1\n");
    EnvSettings env;
    env.UseEnviroFile(enviro.c_str());
    Error e;
    env.Store("QXPASSWD", "s3cret", &e);
    EXPECT_FALSE(e.Test()) << Text(e);
    // Other variables go to the environment file while one is in use, but the password leaves it
    // untouched and goes to the registry.
    EXPECT_EQ(ReadBytes(enviro), "QXPORT=p:1\n");
    // The registry holds a reference in place of the password. The checks below look for the clear
    // text in the value and in the whole store file, then confirm that ValueOf turns the reference
    // back into the password.
    std::string stored = UserValue("QXPASSWD");
    EXPECT_TRUE(platform::ProtectedStore::IsReference(stored)) << stored;
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(std::string(ReadBytes(RegistryStore::UserPath())).find("s3cret"), std::string::npos);
    EXPECT_EQ(Str(env.ValueOf("QXPASSWD")), "s3cret");

    // A plain value written earlier still reads as itself.
    UserKey("QXPASSWD", "plain");
    // Without this the object could go on answering with the remembered "s3cret".
    env.Forget();
    EXPECT_EQ(Str(env.ValueOf("QXPASSWD")), "plain");
    env.Store("QXPASSWD", nullptr, &e);
    EXPECT_EQ(UserValue("QXPASSWD"), "<absent>");
}

TEST_F(EnvSettingsTest, StoringToTheEnvironmentFile)
{
    std::string enviro = dir / "enviro";
    EnvSettings env;
    env.UseEnviroFile(enviro.c_str());
    Error e;

    // Deleting what no file holds makes no file.
    env.Store("QXCLIENT", nullptr, &e);
    EXPECT_FALSE(std::filesystem::exists(enviro));

    env.Store("QXCLIENT", "ws1", &e);
    EXPECT_EQ(ReadBytes(enviro), "QXCLIENT=ws1\r\n");
    // Sets up the awkward lines: a commented-out name, spaces at the end of a value, a name in
    // lower case and a second line for the same variable.
    WriteBytes(enviro,
               "# QXCLIENT=comment\r\nQXPORT=p:1   \r\nqxclient=old\r\nQXCLIENT=second\r\n");
    env.Forget();
    EXPECT_EQ(Str(env.ValueOf("QXCLIENT")), "second"); // the file's last line wins on reading

    env.Store("QXCLIENT", "ws2", &e);
    EXPECT_FALSE(e.Test()) << Text(e);
    // The first line that matches without regard to case is replaced and takes the spelling passed
    // to Store. The commented line does not match, the second QXCLIENT line stays, and the spaces
    // after p:1 are dropped in the rewrite.
    EXPECT_EQ(ReadBytes(enviro),
              "# QXCLIENT=comment\r\nQXPORT=p:1\r\nQXCLIENT=ws2\r\nQXCLIENT=second\r\n");
    EXPECT_EQ(Str(env.ValueOf("QXCLIENT")), "ws2");
    // The file took the value, so the registry must not have received a copy.
    EXPECT_EQ(UserValue("QXCLIENT"), "<absent>");

    // A name the file does not hold yet is added at the end, while an empty value removes the
    // whole line and leaves no "QXPORT=" behind.
    env.Store("QXUSER", "bob", &e);
    env.Store("QXPORT", "", &e);
    EXPECT_EQ(ReadBytes(enviro),
              "# QXCLIENT=comment\r\nQXCLIENT=ws2\r\nQXCLIENT=second\r\nQXUSER=bob\r\n");
    EXPECT_FALSE(e.Test()) << Text(e);

    // Not in the file and nothing to write: the registry's value goes.
    UserKey("QXHOST", "h");
    env.Store("QXHOST", nullptr, &e);
    EXPECT_EQ(UserValue("QXHOST"), "<absent>");
    EXPECT_EQ(ReadBytes(enviro),
              "# QXCLIENT=comment\r\nQXCLIENT=ws2\r\nQXCLIENT=second\r\nQXUSER=bob\r\n");
    // No temporary file was left beside it.
    int files = 0;
    // Looks at the top of the scratch tree only. The registry store lies further down under home,
    // so enviro is the one regular file expected.
    for (auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);

    setenv("QXUSER", "env", 1);
    env.Store("QXUSER", "carol", &e);
    EXPECT_TRUE(e.FirstIdIs(MsgSupp::EnvHidesRegistry));
}

TEST_F(EnvSettingsTest, HostFileLocations)
{
    StrBuf path;
    EnvSettings env;
    // A result of 1 means that a path was found. With nothing configured, both files are placed in
    // the home directory.
    EXPECT_EQ(HostInfo::TicketFilePath(path, &env), 1);
    EXPECT_EQ(std::string(path.Text()), dir / "home/qxtickets.txt");
    EXPECT_EQ(HostInfo::TrustFilePath(path), 1);
    EXPECT_EQ(std::string(path.Text()), dir / "home/qxtrust.txt");

    setenv("QXTICKETS", "/elsewhere/t", 1);
    // Called without the EnvSettings object, so that what env remembers about QXTICKETS from the
    // call above plays no part.
    EXPECT_EQ(HostInfo::TicketFilePath(path), 1);
    EXPECT_STREQ(path.Text(), "/elsewhere/t");

    // No home setting: the account's own home directory.
    unsetenv("HOME");
    // The expected path comes from the account database for the effective user, as HOME is no
    // longer there to ask.
    passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(HostInfo::TrustFilePath(path), 1);
    EXPECT_EQ(std::string(path.Text()), std::string(account->pw_dir) + "/qxtrust.txt");

    setenv("PWD", "/some/where", 1);
    // The process has not changed its directory, so this result shows that PWD is believed as it
    // stands.
    EXPECT_EQ(HostInfo::CurrentDir(path), 1);
    EXPECT_STREQ(path.Text(), "/some/where");
    setenv("USER", "someone", 1);
    EXPECT_EQ(HostInfo::UserName(path), 1);
    EXPECT_STREQ(path.Text(), "someone");
    EXPECT_EQ(HostInfo::HostName(path), 1);
    // The name differs from host to host, so the test asks just for some text.
    EXPECT_GT(path.Length(), 0);
}

TEST_F(EnvSettingsTest, KnownVariables)
{
    EXPECT_STREQ(EnvSettings::KnownName(0), "QXAUDIT");
    EXPECT_STREQ(EnvSettings::KnownName(48), "QXZEROSYNC");
    // The table has 49 names, at 0 to 48, and null marks the end for a loop that counts up. Adding
    // or removing a name moves the numbers in this test.
    EXPECT_EQ(EnvSettings::KnownName(49), nullptr);
    EXPECT_TRUE(EnvSettings::IsKnown("qxport"));
    EXPECT_TRUE(EnvSettings::IsKnown("QX_SERVER_CHARSET"));
    EXPECT_FALSE(EnvSettings::IsKnown("QX_CHARSET"));
    // The whole name has to match: a known name with one more letter is not known.
    EXPECT_FALSE(EnvSettings::IsKnown("QXPORTS"));
}
