/*
 * Checks how the connection settings (port, client, user, password, host, character set) combine a
 * value for this run with a default. A test calls a setter with its three flags and then compares
 * the plain getter, the getter called with true, the registry and the posts recorded by the host.
 * The fixture's enviro and host play the library and the application, so their fields are changed
 * before the call whose reaction is wanted. The last two tests use a CQxRegistryEnviro instead, to
 * follow a password into the protected store.
 */
#include <gtest/gtest.h>

#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxRegistryEnviro.h"
#include "HeadlessMessageBus.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "SettingsFixture.h"

namespace
{
// Starts the store before each test, so a body can call setters at once. A test that needs other
// stored values writes them and calls Start() again.
class SettingsConnection : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        Start();
    }
    // A missing value comes back as "<absent>", which keeps it apart from a value stored empty.
    std::string EnviroValue(const char* name)
    {
        std::string out;
        return Registry().GetString(CQxSettings::kEnviroKey, name, out) == 0 ? out : "<absent>";
    }
};

// The common rule of the five setters, on the password (which adds nothing
// to it): (value, clear run, permanent, write through).
TEST_F(SettingsConnection, CommonSetterRule)
{
    struct Case
    {
        // The state before the call. An empty run means there is no run value, and the plain
        // getter then falls back to def.
        const wchar_t *def, *run, *value;
        bool clearRun, permanent, writeThrough, saveOk;
        // An empty runAfter means the plain getter should give defAfter. With def D, no run value
        // and X made permanent without clearing the run, the default becomes X while runAfter is
        // D: the old default is kept as the run value, so the running session does not change.
        const wchar_t *runAfter, *defAfter;
        bool result;
        // Whether a save was attempted, not whether it worked: the last row has saveOk false and
        // saved true.
        bool saved;
    } cases[] = {
        // for this run only
        {L"D", L"", L"X", true, false, false, true, L"X", L"D", true, false},
        {L"D", L"X", L"D", true, false, false, true, L"", L"D", true, false},
        {L"D", L"R", L"X", false, false, false, true, L"X", L"D", true, false},
        // adopted as the default without write-through: only an empty default takes it
        {L"D", L"", L"X", false, true, false, true, L"D", L"D", true, false},
        {L"", L"", L"X", false, true, false, true, L"", L"X", true, false},
        {L"D", L"D", L"D", false, true, false, true, L"", L"D", true, false},
        {L"D", L"R", L"X", true, true, false, true, L"", L"D", true, false},
        // made permanent
        {L"D", L"", L"X", true, true, true, true, L"", L"X", true, true},
        {L"D", L"R", L"X", false, true, true, true, L"R", L"X", true, true},
        {L"D", L"", L"X", false, true, true, true, L"D", L"X", true, true},
        // the library failed to store it: memory changes all the same
        {L"D", L"", L"X", true, true, true, false, L"", L"X", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "def " << Utf8FromWide(c.def) << " run " << Utf8FromWide(c.run) << " value "
                     << Utf8FromWide(c.value) << " flags " << c.clearRun << c.permanent
                     << c.writeThrough << " save " << c.saveOk);
        Start();
        // Seeds the default through the rule of the fifth row: without write-through only an empty
        // default takes a value, so this needs the fresh Start() above. The next call sets the run
        // value alone.
        settings->SetPassword(c.def, false, true, false);
        settings->SetPassword(c.run, true, false, false);
        // A wrong starting state ends the test here, since the expectations below would mean
        // nothing.
        ASSERT_EQ(settings->GetPassword(true), c.def);
        ASSERT_EQ(settings->GetPassword(), *c.run ? c.run : c.def);
        // Only saves made by the call under test may count, and saveOk must not disturb the
        // seeding.
        enviro.saves.clear();
        enviro.saveOk = c.saveOk;

        EXPECT_EQ(settings->SetPassword(c.value, c.clearRun, c.permanent, c.writeThrough),
                  c.result);
        EXPECT_EQ(settings->GetPassword(true), c.defAfter);
        EXPECT_EQ(settings->GetPassword(), *c.runAfter ? c.runAfter : c.defAfter);
        EXPECT_EQ(enviro.saves.size(), c.saved ? 1u : 0u);
    }
}

TEST_F(SettingsConnection, ClientChangesAreReportedOnce)
{
    EXPECT_EQ(settings->GetClient(), L"A");
    EXPECT_TRUE(settings->SetClient(L"B", true, false, false));
    EXPECT_EQ(settings->GetClient(), L"B");
    EXPECT_EQ(settings->GetClient(true), L"A");
    // A change of the run value posts 0. A changed default posts 1, as the permanent case in the
    // next test shows.
    EXPECT_EQ(host.clientPosts, std::vector<int>{0});
    // The client is B already, so no second post follows.
    settings->SetClient(L"B", true, false, false);
    EXPECT_EQ(host.clientPosts.size(), 1u);
    // A is also the default, but the effective client still changes from B to A and is reported.
    settings->SetClient(L"A", true, false, false);
    EXPECT_EQ(settings->GetClient(), L"A");
    EXPECT_EQ(host.clientPosts, (std::vector<int>{0, 0}));
    EXPECT_EQ(settings->GetUserAtClient(), L"alice@A");

    // The library resolves another client now: this run keeps A.
    enviro.defaultClient = L"C";
    // Asking for the default refreshes it from the library. It comes before the plain getter so
    // that the next line can show the run was not dragged along to C.
    EXPECT_EQ(settings->GetClient(true), L"C");
    EXPECT_EQ(settings->GetClient(), L"A");
    // The effective client stayed A, so the refresh posts nothing.
    EXPECT_EQ(host.clientPosts.size(), 2u);
}

TEST_F(SettingsConnection, PermanentClientThatTheLibraryOverrides)
{
    // An older stored value makes it visible what the registry holds after a refused save.
    Registry().SetString(CQxSettings::kEnviroKey, "QXCLIENT", "OLD");
    // After the save the library resolves a stronger source's client.
    enviro.defaultClient = L"FROMVAR";
    // NEW does not win over FROMVAR, so the setter returns false and the key ends up holding OLD.
    // The run value still becomes NEW, although clearRun was passed.
    EXPECT_FALSE(settings->SetClient(L"NEW", true, true, true));
    EXPECT_EQ(EnviroValue("QXCLIENT"), "OLD");
    EXPECT_EQ(settings->GetClient(true), L"FROMVAR"); // refreshed
    EXPECT_EQ(settings->GetClient(), L"NEW");

    // Accepted: the default takes it and both changes are reported.
    enviro.defaultClient = L"NEW2";
    // Drops the posts of the refused call, so that the check below sees the accepted one alone.
    host.clientPosts.clear();
    EXPECT_TRUE(settings->SetClient(L"NEW2", true, true, true));
    EXPECT_EQ(EnviroValue("QXCLIENT"), "NEW2");
    EXPECT_EQ(settings->GetClient(), L"NEW2");
    EXPECT_EQ(host.clientPosts, (std::vector<int>{0, 1}));
    EXPECT_TRUE(host.registryErrors.empty());
}

TEST_F(SettingsConnection, AnotherUserClearsTheRunPassword)
{
    // The password has to be set before the user changes, because it is the change from alice to
    // bob that clears it.
    settings->SetPassword(L"secret", true, false, false);
    EXPECT_TRUE(settings->SetUser(L"bob", true, false, false));
    EXPECT_EQ(settings->GetPassword(), L"");
    EXPECT_EQ(host.userPosts, std::vector<int>{0});
    EXPECT_EQ(settings->GetUserAtClient(), L"bob@A");
}

TEST_F(SettingsConnection, PortBringsBackItsCharacterSet)
{
    // After these two calls box:1666 is in slot 0 and ssl:box:1666 in slot 1, each with its own
    // character set. Setting the ssl port moves it to the head and its utf8 along with it.
    settings->AddRecentPort(L"ssl:box:1666", L"utf8");
    settings->AddRecentPort(L"box:1666", L"");
    EXPECT_TRUE(settings->SetPort(L"ssl:box:1666", true, false, false));
    EXPECT_EQ(host.portChanging, 1);
    EXPECT_EQ(settings->GetCharset(), L"utf8");
    EXPECT_EQ(settings->GetRecentPort(0), L"ssl:box:1666");
    EXPECT_EQ(settings->GetRecentPort(1), L"box:1666");
    EXPECT_EQ(Stored("Recent Port List", "Charset0"), "utf8");

    // A character set from the command line wins, once.
    settings->SetCharset(L"eucjp", true, false, false);
    // Changing the character set also updates the entry of the current port, which is in slot 0.
    EXPECT_EQ(Stored("Recent Port List", "Charset0"), "eucjp");
    settings->m_bCharsetGiven = 1;
    // With the flag set, the port change keeps eucjp instead of taking the empty set of box:1666,
    // and resets the flag.
    settings->SetPort(L"box:1666", true, false, false);
    EXPECT_EQ(settings->m_bCharsetGiven.load(), 0);
    EXPECT_EQ(settings->GetCharset(), L"eucjp");
    // Going away and back shows two things: the flag is used up, and eucjp was not written into
    // the entry of box:1666, which still brings back its empty set.
    settings->SetPort(L"ssl:box:1666", true, false, false);
    settings->SetPort(L"box:1666", true, false, false);
    EXPECT_EQ(settings->GetCharset(), L""); // its "" is "none", which reads as empty
    EXPECT_EQ(settings->GetCharset(true), L"");
}

TEST_F(SettingsConnection, HostFillsAnUnstoredHostFilterOnce)
{
    // With a filter already stored, SetHost would have nothing to fill and the checks below would
    // prove nothing.
    ASSERT_EQ(settings->m_bHostFilterPending.load(), 1);
    settings->SetHost(L"box");
    settings->SetHost(L"other");
    EXPECT_EQ(settings->GetHost(), L"other");
    EXPECT_EQ(settings->m_ClientFilterHost.Get(), L"box");
    EXPECT_EQ(Stored("Settings", "ClientFilterHost"), "box");
}

// The first row has a quoted port with a blank in it and a path after the user, which is cut off
// at the "@". The last row lacks a user, so nothing of it is taken: even the port stays empty, and
// client and user keep their defaults A and alice.
TEST_F(SettingsConnection, StartWithTheLastConnection)
{
    struct Case
    {
        const char* pcu;
        const wchar_t *port, *client, *user;
    } cases[] = {
        {"\"my box:1666\" ws bob@//depot/main", L"my box:1666", L"ws", L"bob"},
        {"box:1666 ws bob", L"box:1666", L"ws", L"bob"},
        {"box:1666 ws", L"", L"A", L"alice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcu);
        // Both values are read during Start(), so they must be in the registry before it.
        Store("Options", "QxStartWith", "0");
        Store("Recent Port-Client-User List", "Pcu0", c.pcu);
        Start();
        EXPECT_EQ(settings->GetPort(), c.port);
        EXPECT_EQ(settings->GetClient(), c.client);
        EXPECT_EQ(settings->GetUser(), c.user);
        EXPECT_EQ(settings->GetUserAtClient(), std::wstring(c.user) + L"@" + c.client);
    }
}

// The environment key holds a reference to the protected store, never
// the password itself.
TEST_F(SettingsConnection, StoredPasswordIsProtected)
{
    CQxRegistryEnviro registryEnviro(protectedStore.get());
    settings->SetClientEnviro(&registryEnviro);
    EXPECT_TRUE(settings->SetPassword(L"s3cr\u00e9t", true, true, true));
    std::string stored = EnviroValue("QXPASSWD");
    EXPECT_TRUE(platform::ProtectedStore::IsReference(stored)) << stored;
    // Reads the registry's file as raw text, which finds the secret under whatever key it might
    // have landed. The search uses only the ASCII start of the password, so the encoding of the
    // accented letter does not matter.
    std::ifstream in(Registry().Path());
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("s3cr"), std::string::npos);
    EXPECT_EQ(settings->GetStoredPassword(), L"s3cr\u00e9t");

    // Written in the clear by an earlier version: reads as itself.
    Registry().SetString(CQxSettings::kEnviroKey, "QXPASSWD", "plain");
    EXPECT_EQ(settings->GetStoredPassword(), L"plain");

    // Cleared: the secret goes too; the process environment is next.
    Registry().SetString(CQxSettings::kEnviroKey, "QXPASSWD", stored);
    EXPECT_TRUE(registryEnviro.SavePassword(L""));
    EXPECT_EQ(EnviroValue("QXPASSWD"), "<absent>");
    std::string secret;
    EXPECT_EQ(protectedStore->Unprotect(stored, secret), ENOENT);
    setenv("QXPASSWD", "fromvar", 1);
    EXPECT_EQ(settings->GetStoredPassword(), L"fromvar");
    // registryEnviro is a local object, so the store must not keep pointing to it after the test
    // body ends.
    settings->SetClientEnviro(&enviro);
}
// A keyring taking over from the file store: the registry names the
// keyring's item, and the file the old reference named is removed.
TEST_F(SettingsConnection, PasswordMovedToAnotherStoreLeavesNoOldCopy)
{
    // Keeps its items in memory and gives out references that differ from those of the file store,
    // which is how a change of store is recognised.
    struct Keyring : platform::ProtectedStore
    {
        int Protect(const std::string& name, const std::string& secret,
                    std::string& reference) override
        {
            items[name] = secret;
            reference = std::string(kMark) + "secret-service:" + name;
            return 0;
        }
        int Unprotect(const std::string& reference, std::string& secret) override
        {
            // The item's name is what follows the last colon, as built in Protect, so
            // "...secret-service:QXPASSWD" gives "QXPASSWD".
            auto it = items.find(reference.substr(reference.rfind(':') + 1));
            // The comma expression assigns the secret and yields 0. When the item is missing,
            // secret stays untouched.
            return it == items.end() ? ENOENT : (secret = it->second, 0);
        }
        int Forget(const std::string& reference) override
        {
            // Records the call and passes it to a file store, since the reference to be forgotten
            // here is one that protectedStore made.
            forgotten.push_back(reference);
            return files.Forget(reference);
        }
        std::string Description() const override { return "keyring"; }
        std::map<std::string, std::string> items;
        std::vector<std::string> forgotten;
        platform::FileProtectedStore files;
    } keyring;

    // The status line that says where the password went.
    struct Host : CQxAppHost
    {
        std::wstring LoadStringResource(int id) override
        {
            // Any other message would arrive as an empty line and fail the final comparison.
            return id == int(IDS_PASSWORD_IN_KEYRING) ? L"in the keyring" : L"";
        }
        bool AskPassword(std::wstring&, bool&) override { return false; }
        void ShowMessage(const std::wstring&, Icon) override {}
        void UpdateCaption(bool) override {}
        void RefreshCursor() override {}
    } host;
    struct Window : guiplatform::ReplyTarget
    {
        intptr_t OnBusMessage(guiplatform::BusMessage& m) override
        {
            // A message with another payload gives null here and is ignored.
            if (auto text = m.TakePayload<CQxStatusText>()) lines.push_back(text->text);
            return 0;
        }
        std::vector<std::wstring> lines;
    } window;
    guiplatform::HeadlessMessageBus bus;
    guiplatform::MessageBus::SetCurrent(&bus);
    CQxAppState app;
    app.SetHost(&host);
    SetAppState(&app);
    app.SetMainWindow(bus.Register(&window));
    // Declared after bus, host, window and app, so it is destroyed before them: the global
    // pointers are cleared while their targets still exist, also when the ASSERT below leaves the
    // test early.
    struct Uninstall
    {
        ~Uninstall()
        {
            SetAppState(nullptr);
            guiplatform::MessageBus::SetCurrent(nullptr);
        }
    } uninstall;

    std::string old;
    ASSERT_EQ(protectedStore->Protect("QXPASSWD", "old-secret", old), 0);
    Registry().SetString(CQxSettings::kEnviroKey, "QXPASSWD", old);
    CQxRegistryEnviro registryEnviro(&keyring);
    EXPECT_TRUE(registryEnviro.SavePassword(L"new-secret"));
    EXPECT_EQ(EnviroValue("QXPASSWD"),
              std::string(platform::ProtectedStore::kMark) + "secret-service:QXPASSWD");
    EXPECT_EQ(keyring.forgotten, std::vector<std::string>{old});
    std::string secret;
    EXPECT_EQ(protectedStore->Unprotect(old, secret), ENOENT) << "the old file is still there";

    // Stored again in the same place: nothing is forgotten.
    EXPECT_TRUE(registryEnviro.SavePassword(L"third"));
    // The new reference equals the stored one. Forgetting it would remove the password that was
    // just written.
    EXPECT_EQ(keyring.forgotten.size(), 1u);
    EXPECT_EQ(keyring.items["QXPASSWD"], "third");
    // The status texts are posted, not sent directly, so the window receives them only when the
    // bus dispatches. Two saves give two lines.
    bus.DispatchPending();
    EXPECT_EQ(window.lines, std::vector<std::wstring>(2, L"in the keyring"));
}
} // namespace
