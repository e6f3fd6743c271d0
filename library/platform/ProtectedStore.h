// ProtectedStore: where a secret that the registry would otherwise hold
// in the clear (the stored password) is kept. The registry value then
// holds only a marked reference to it; a value without the mark is a
// secret written in the clear earlier and reads as itself.
//
// References are kMark + kind + ":" + name. FileProtectedStore gives
// file-mode protection, not encryption; SecretServiceStore (its own
// header) keeps secrets in the desktop keyring.
#pragma once

#include <string>

namespace platform
{
class ProtectedStore
{
public:
    virtual ~ProtectedStore() = default;

    // Keeps secret under name (letters, digits, '.', '_', '-'; not
    // starting with '.'); reference receives the marked text to store in
    // the registry instead. 0 or an errno value.
    virtual int Protect(const std::string& name, const std::string& secret,
                        std::string& reference) = 0;
    // The secret a reference names: ENOENT when it is gone, ENOTSUP for
    // a reference of another store, EINVAL for a malformed one.
    virtual int Unprotect(const std::string& reference, std::string& secret) = 0;
    // Removes the secret; ENOENT when there was none.
    virtual int Forget(const std::string& reference) = 0;
    // What protection this is, in plain words for the user.
    virtual std::string Description() const = 0;

    // A registry value: the secret when it is a reference, else the
    // value itself.
    int Reveal(const std::string& stored, std::string& secret);
    static bool IsReference(const std::string& stored);
    // The store kind a reference names ("file", "secret-service"); empty
    // for a value that is no reference.
    static std::string KindOf(const std::string& reference);

    static constexpr const char* kMark = "@tessaryn-protected:";

protected:
    static bool ValidName(const std::string& name);
};

// Each secret is a file "protected-<name>" in $XDG_CONFIG_HOME/tessaryn/
// (default ~/.config), created owner-only (0600, O_EXCL) and renamed
// into place, in a directory made 0700. It is NOT encrypted: anyone who
// can read the user's files (root, a backup, a process of the same
// user) can read the secret. No cipher with a built-in key is used,
// since such a key protects nothing.
class FileProtectedStore : public ProtectedStore
{
public:
    FileProtectedStore();
    explicit FileProtectedStore(std::string directory);

    int Protect(const std::string& name, const std::string& secret,
                std::string& reference) override;
    int Unprotect(const std::string& reference, std::string& secret) override;
    int Forget(const std::string& reference) override;
    std::string Description() const override;

    static std::string DefaultDirectory();
    const std::string& Directory() const { return directory; }

private:
    // The file a reference names; EINVAL, ENOTSUP as for Unprotect.
    int PathOf(const std::string& reference, std::string& path) const;

    std::string directory;
};
} // namespace platform
