// SecretServiceStore: secrets in the desktop keyring through libsecret
// (the freedesktop Secret Service on the session bus). Each secret is an
// item of the schema "com.tessaryn.Quorl.Secret" with the attribute
// "name"; its reference is kMark + "secret-service:" + name.
//
// DesktopProtectedStore: the store the program uses. A secret goes to
// the Secret Service when one answers on the session bus and takes it,
// else to the owner-only file store; a reference is read back from
// whichever store its kind names.
#pragma once

#include <mutex>
#include <string>

#include "ProtectedStore.h"

namespace platform
{
class SecretServiceStore : public ProtectedStore
{
public:
    // collection: a collection alias, "default" (the user's keyring) or
    // "session" (kept in memory until the service ends).
    explicit SecretServiceStore(std::string collection = "default");

    // True when a Secret Service answers on the session bus. Never
    // starts a bus: without one (no DBUS_SESSION_BUS_ADDRESS and no
    // $XDG_RUNTIME_DIR/bus) the answer is false at once.
    static bool ServiceAnswers();

    // EHOSTDOWN when no service takes the call, EACCES when it refused
    // (a locked keyring whose prompt was dismissed, for example).
    int Protect(const std::string& name, const std::string& secret,
                std::string& reference) override;
    int Unprotect(const std::string& reference, std::string& secret) override;
    int Forget(const std::string& reference) override;
    std::string Description() const override;

    static constexpr const char* kKind = "secret-service";

private:
    // The item name a reference names; EINVAL, ENOTSUP as for Unprotect.
    static int NameOf(const std::string& reference, std::string& name);

    std::string collection;
};

class DesktopProtectedStore : public ProtectedStore
{
public:
    DesktopProtectedStore();
    // For tests: the keyring collection and the files' directory.
    DesktopProtectedStore(std::string collection, std::string directory);

    int Protect(const std::string& name, const std::string& secret,
                std::string& reference) override;
    int Unprotect(const std::string& reference, std::string& secret) override;
    int Forget(const std::string& reference) override;
    // The protection a new secret gets now.
    std::string Description() const override;

    // Whether the Secret Service is used (asked once, then kept).
    bool UsesSecretService() const;

private:
    ProtectedStore& StoreFor(const std::string& reference);

    SecretServiceStore secrets;
    FileProtectedStore files;
    mutable std::once_flag probed;
    mutable bool available = false;
};
} // namespace platform
