// The protected store against a real Secret Service: run by
// scripts/with-keyring.sh, which gives the program a session bus of its
// own with gnome-keyring's secrets component on it. The in-memory
// "session" collection needs no prompt and no display.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "../TempHome.h"
#include "SecretServiceStore.h"

using platform::DesktopProtectedStore;
using platform::ProtectedStore;
using platform::SecretServiceStore;

namespace
{
class SecretServiceTest : public TempHome
{
protected:
    std::string Files() const { return root + "/files"; }
    int FileCount() const
    {
        std::error_code ec;
        int n = 0;
        for (auto& entry : std::filesystem::directory_iterator(Files(), ec))
            n += entry.is_regular_file();
        return n;
    }
};

TEST_F(SecretServiceTest, PasswordStoredReadBackAndDeletedInTheKeyring)
{
    if (!SecretServiceStore::ServiceAnswers())
        GTEST_SKIP() << "no Secret Service answers on the session bus (gnome-keyring-daemon could "
                        "not start)";
    DesktopProtectedStore store("session", Files());
    ASSERT_TRUE(store.UsesSecretService());
    EXPECT_NE(store.Description().find("Secret Service"), std::string::npos);

    std::string reference, back;
    ASSERT_EQ(store.Protect("QXPASSWD", "s3cret pw", reference), 0);
    EXPECT_EQ(reference, std::string(ProtectedStore::kMark) + "secret-service:QXPASSWD");
    EXPECT_EQ(FileCount(), 0) << "the keyring holds it: no file is written";
    ASSERT_EQ(store.Reveal(reference, back), 0);
    EXPECT_EQ(back, "s3cret pw");

    // Replaced in place, then gone.
    ASSERT_EQ(store.Protect("QXPASSWD", "second", reference), 0);
    ASSERT_EQ(store.Unprotect(reference, back), 0);
    EXPECT_EQ(back, "second");
    EXPECT_EQ(store.Forget(reference), 0);
    EXPECT_EQ(store.Unprotect(reference, back), ENOENT);
    EXPECT_EQ(store.Forget(reference), ENOENT);

    // A file reference from before still reads from its file; a secret
    // the service cannot carry goes to the file store.
    platform::FileProtectedStore files(Files());
    std::string old;
    ASSERT_EQ(files.Protect("OLD", "from-a-file", old), 0);
    ASSERT_EQ(store.Unprotect(old, back), 0);
    EXPECT_EQ(back, "from-a-file");
    ASSERT_EQ(store.Protect("NUL", std::string("a\0b", 3), reference), 0);
    EXPECT_EQ(reference, std::string(ProtectedStore::kMark) + "file:NUL");
}

TEST_F(SecretServiceTest, WithoutAServiceTheOwnerOnlyFileHoldsIt)
{
    std::optional<std::string> bus, runtime;
    if (const char* v = getenv("DBUS_SESSION_BUS_ADDRESS")) bus = v;
    if (const char* v = getenv("XDG_RUNTIME_DIR")) runtime = v;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);

    EXPECT_FALSE(SecretServiceStore::ServiceAnswers());
    DesktopProtectedStore store("session", Files());
    EXPECT_FALSE(store.UsesSecretService());
    EXPECT_NE(store.Description().find("File-mode protection"), std::string::npos);
    std::string reference, back;
    ASSERT_EQ(store.Protect("QXPASSWD", "pw", reference), 0);
    EXPECT_EQ(reference, std::string(ProtectedStore::kMark) + "file:QXPASSWD");
    EXPECT_EQ(FileCount(), 1);
    ASSERT_EQ(store.Unprotect(reference, back), 0);
    EXPECT_EQ(back, "pw");
    // A keyring reference with no service is not found, not mistaken.
    EXPECT_NE(store.Unprotect(std::string(ProtectedStore::kMark) + "secret-service:QXPASSWD", back),
              0);
    EXPECT_EQ(store.Forget(reference), 0);

    if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", bus->c_str(), 1);
    if (runtime)
        setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
} // namespace
