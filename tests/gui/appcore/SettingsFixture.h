// SettingsFixture: a settings store over a fresh registry in a temporary
// directory (XDG_CONFIG_HOME, XDG_CONFIG_DIRS and TMPDIR point into it),
// with a host and a client-library environment that record their calls.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CQxClientEnviro.h"
#include "CQxSettings.h"
#include "CQxSettingsHost.h"
#include "ProtectedStore.h"
#include "QxWideText.h"
#include "RegistryStore.h"

struct RecordingHost : CQxSettingsHost
{
    // Two ids have a text here; any other id reads as an empty string, so a test that needs a
    // further resource has to add it.
    std::wstring LoadStringResource(int id) override
    {
        return id == 353 ? L"Sans" : id == 354 ? L"9 pt" : L"";
    }
    void PostClientChanged(int w) override { clientPosts.push_back(w); }
    void PostUserChanged(int w) override { userPosts.push_back(w); }
    void SendPortChanging() override { ++portChanging; }
    void ShowRegistryError(const std::wstring& text) override { registryErrors.push_back(text); }
    void SetCrashReportEnabled(bool on) override { crashReports = on; }

    std::vector<int> clientPosts, userPosts;
    int portChanging = 0;
    std::vector<std::wstring> registryErrors;
    int crashReports = -1; // never set
};

// The client library as the store sees it: saves go to the environment
// key (as the library's would), defaults are what the test says.
struct FakeEnviro : CQxClientEnviro
{
    // The attempt is recorded before saveOk is looked at, so a refused save still appears in saves
    // but leaves the registry as it was.
    bool Save(const char* name, const std::wstring& v)
    {
        saves.emplace_back(name, v);
        if (!saveOk) return false;
        platform::RegistryStore(platform::RegistryStore::kUser)
            .SetString(CQxSettings::kEnviroKey, name, Utf8FromWide(v));
        return true;
    }
    bool SavePort(const std::wstring& v) override { return Save("QXPORT", v); }
    bool SaveUser(const std::wstring& v) override { return Save("QXUSER", v); }
    bool SaveClient(const std::wstring& v) override { return Save("QXCLIENT", v); }
    bool SavePassword(const std::wstring& v) override { return Save("QXPASSWD", v); }
    bool SaveCharset(const std::wstring& v) override { return Save("QXCHARSET", v); }
    std::wstring GetDefaultClient() override { return defaultClient; }
    std::wstring GetDefaultUser() override { return defaultUser; }

    bool saveOk = true;
    std::wstring defaultClient = L"A", defaultUser = L"alice";
    std::vector<std::pair<std::string, std::wstring>> saves;
};

class SettingsFixture : public ::testing::Test
{
protected:
    static constexpr const char* kProgramKey = "Software\\Tessaryn\\Quorl";

    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorl-settings-XXXXXX";
        // mkdtemp writes the final name over the X's in place, so root can be taken from pattern
        // only afterwards. On failure the assertion leaves SetUp before any variable is saved or
        // changed.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // All values are copied before the first change, because a pointer from getenv may not
        // outlive a later setenv or unsetenv.
        for (const char* name : kVariables)
            saved.emplace_back(name, getenv(name) ? std::optional<std::string>(getenv(name))
                                                  : std::nullopt);
        // Cleared so that the editor, merge tool or login of whoever runs the tests can't leak
        // into the results.
        for (const char* name : kVariables)
            unsetenv(name);
        setenv("XDG_CONFIG_HOME", (root + "/user").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root + "/machine").c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        setenv("LC_ALL", "C", 1);
        // Made once per test and handed to each new store, so what it holds carries over a
        // simulated restart.
        protectedStore = std::make_unique<platform::FileProtectedStore>();
        NewStore();
    }

    void TearDown() override
    {
        // The store goes first, while the host, the environment object and the temporary directory
        // it was given still exist.
        settings.reset();
        // A variable that was unset before is unset again, not left as an empty string.
        for (auto& [name, value] : saved)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        // With an error code, a failed removal neither throws nor fails the test.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // A new program start: a fresh store over the same registry.
    void NewStore()
    {
        // The new store is constructed before the assignment destroys the old one, so both exist
        // for a moment. Nothing is loaded here.
        settings = std::make_unique<CQxSettings>();
        settings->SetHost(&host);
        settings->SetClientEnviro(&enviro);
        settings->SetProtectedStore(protectedStore.get());
        // Must agree with kProgramKey, under which Store, Stored and DumpProgramKey work.
        settings->Profile().SetRegistryKey("Tessaryn");
    }
    // Call Store first for values that the load should find; SetUp has only made a store, not
    // loaded it.
    void Start()
    {
        NewStore();
        settings->LoadSettings();
    }

    platform::RegistryStore Registry()
    {
        return platform::RegistryStore(platform::RegistryStore::kUser);
    }
    // A failed write ends only this helper; the calling test is marked as failed but runs on.
    void Store(const std::string& section, const std::string& name, const std::string& value)
    {
        ASSERT_EQ(Registry().SetString(std::string(kProgramKey) + "\\" + section, name, value), 0);
    }
    // The stored text, or "<absent>".
    std::string Stored(const std::string& section, const std::string& name)
    {
        std::string out;
        return Registry().GetString(std::string(kProgramKey) + "\\" + section, name, out) == 0
                   ? out
                   : "<absent>";
    }

    // The program key as "[Section]" and "name=value" lines, the
    // temporary folder written as $TMPDIR.
    std::string DumpProgramKey()
    {
        // Paths and user ids differ from run to run, so they are replaced to let a test compare
        // the dump with fixed text.
        std::vector<std::string> keys;
        Registry().ListKeys(keys);
        std::ostringstream out;
        for (const std::string& key : keys)
        {
            if (key.compare(0, strlen(kProgramKey), kProgramKey) != 0) continue;
            // The program key itself has nothing after the prefix; the min keeps substr within the
            // string, giving "[]". A subkey loses the prefix and its backslash, giving
            // "[Section]".
            out << "[" << key.substr(std::min(key.size(), strlen(kProgramKey) + 1)) << "]\n";
            std::vector<std::pair<std::string, platform::RegistryValue>> values;
            Registry().ListValues(key, values);
            for (auto& [name, v] : values)
            {
                std::string text = v.text;
                std::string tmp = root + "/tmp";
                if (text.compare(0, tmp.size(), tmp) == 0)
                    text = "$TMPDIR" + text.substr(tmp.size());
                std::string uid = "-" + std::to_string(geteuid());
                // For user 1000, "name-1000" becomes "name-$UID", while a text that is just
                // "-1000" stays.
                if (text.size() > uid.size() &&
                    text.compare(text.size() - uid.size(), uid.size(), uid) == 0)
                    text = text.substr(0, text.size() - uid.size()) + "-$UID";
                out << name << "=" << text << "\n";
            }
        }
        return out.str();
    }

    std::string root;
    RecordingHost host;
    FakeEnviro enviro;
    std::unique_ptr<platform::FileProtectedStore> protectedStore;
    std::unique_ptr<CQxSettings> settings;

private:
    // Any variable that SetUp sets must be listed here, or TearDown won't restore it.
    static constexpr const char* kVariables[] = {
        "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "TMPDIR",   "TEMP",        "TMP",
        "LC_ALL",          "EDITOR",          "DIFF",     "DIFFOPTARGS", "MERGE",
        "MERGEOPTARGS",    "USETEMPFOREXTS",  "QXPASSWD", "QXCLIENT",    "QXUSER"};
    // An empty optional means the variable was unset.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};
