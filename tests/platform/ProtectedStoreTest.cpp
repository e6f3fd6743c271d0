/*
 * Checks a store that keeps each secret in a file and hands out a marked reference in its place.
 * The first test follows one secret through its life: protect, reveal, replace and forget, with
 * the file modes and the number of files checked on the way. The second feeds malformed references
 * and names and expects an error code, with nothing created on the disk.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "ProtectedStore.h"
#include "TempHome.h"

using platform::FileProtectedStore;
using platform::ProtectedStore;

namespace
{
class ProtectedStoreTest : public TempHome
{
};

TEST_F(ProtectedStoreTest, SecretsLiveInOwnerOnlyFilesBehindMarkedReferences)
{
    FileProtectedStore store;
    EXPECT_EQ(store.Directory(), userConfig + "/tessaryn");
    EXPECT_NE(store.Description().find("File-mode protection"), std::string::npos);
    EXPECT_NE(store.Description().find("unencrypted"), std::string::npos);

    // The explicit length, 11, keeps the zero byte inside the string. With the newline and the
    // equals sign it shows that the secret is stored byte for byte.
    std::string secret("pa\0ss\nword=", 11);
    std::string reference;
    ASSERT_EQ(store.Protect("QXPASSWD", secret, reference), 0);
    EXPECT_TRUE(ProtectedStore::IsReference(reference));
    EXPECT_EQ(reference.find("pa"), std::string::npos);
    std::string file = store.Directory() + "/protected-QXPASSWD";
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(store.Directory()), 0700u);

    std::string back;
    ASSERT_EQ(store.Reveal(reference, back), 0);
    EXPECT_EQ(back, secret);
    // A value written in the clear before reads as itself.
    ASSERT_EQ(store.Reveal("plain-old-password", back), 0);
    EXPECT_EQ(back, "plain-old-password");

    // Replacing leaves one file and no temporary behind.
    ASSERT_EQ(store.Protect("QXPASSWD", "second", reference), 0);
    ASSERT_EQ(store.Unprotect(reference, back), 0);
    EXPECT_EQ(back, "second");
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(store.Directory()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);

    EXPECT_EQ(store.Forget(reference), 0);
    EXPECT_EQ(store.Unprotect(reference, back), ENOENT);
    // Forgetting twice is an error, not a silent success.
    EXPECT_EQ(store.Forget(reference), ENOENT);
}

TEST_F(ProtectedStoreTest, ReferencesCannotLeaveTheDirectory)
{
    FileProtectedStore store;
    std::string mark = ProtectedStore::kMark;
    std::string back, reference;
    struct Row
    {
        std::string reference;
        int rc;
    } rows[] = {
        {mark + "file:../../../etc/passwd", EINVAL},
        {mark + "file:/etc/passwd", EINVAL},
        {mark + "file:.hidden", EINVAL},
        {mark + "file:", EINVAL},
        {mark + "keyring:QXPASSWD", ENOTSUP},
        {"file:QXPASSWD", EINVAL},
    };
    // Unprotect and Forget must judge a reference alike. ENOTSUP is for a marked reference of
    // another kind than file; a bad name or a missing mark gives EINVAL.
    for (const Row& r : rows)
    {
        EXPECT_EQ(store.Unprotect(r.reference, back), r.rc) << r.reference;
        EXPECT_EQ(store.Forget(r.reference), r.rc) << r.reference;
    }
    EXPECT_EQ(store.Protect("../x", "s", reference), EINVAL);
    EXPECT_EQ(store.Protect("", "s", reference), EINVAL);
    // The refusals come before any work on the disk, so not even the directory has been made.
    EXPECT_FALSE(Exists(store.Directory()));
}
} // namespace
