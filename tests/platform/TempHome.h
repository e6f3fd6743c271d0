// TempHome: a fresh directory for one test, with XDG_CONFIG_HOME and
// XDG_CONFIG_DIRS pointing into it, removed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Base fixture for tests that depend on the XDG directories. The environment belongs to the whole
// process, so the old values are saved before they are replaced and restored after each test.
class TempHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp replaces the X characters in place, so pattern
        // holds the real path afterwards.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorl-platform-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        userConfig = root + "/user";
        machineConfig = root + "/machine";
        saveHome = Save("XDG_CONFIG_HOME");
        saveDirs = Save("XDG_CONFIG_DIRS");
        setenv("XDG_CONFIG_HOME", userConfig.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (machineConfig + ":/etc/xdg").c_str(), 1);
    }

    void TearDown() override
    {
        Restore("XDG_CONFIG_HOME", saveHome);
        Restore("XDG_CONFIG_DIRS", saveDirs);
        // With an error_code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    // Keeps the permission bits and drops the file type. A file that cannot be examined gives 0.
    static mode_t ModeOf(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }

    std::string root, userConfig, machineConfig;

private:
    // Keeps "not set" apart from "set but empty", so Restore can unset the first and write back
    // the second.
    struct Saved
    {
        bool set = false;
        std::string value;
    };
    static Saved Save(const char* name)
    {
        const char* v = getenv(name);
        return v ? Saved{true, v} : Saved{};
    }
    static void Restore(const char* name, const Saved& s)
    {
        if (s.set)
            setenv(name, s.value.c_str(), 1);
        else
            unsetenv(name);
    }
    Saved saveHome, saveDirs;
};
