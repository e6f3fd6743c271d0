/*
 * Turns secrets into marked references and back, and keeps the secrets of the file-based store.
 * Reveal takes a registry value: unmarked text comes back as it is, a reference goes through the
 * virtual Unprotect to the concrete store. In FileProtectedStore, Protect, Unprotect and Forget
 * all go through PathOf, which checks a reference and maps it to a file in the store's directory.
 */
#include "ProtectedStore.h"

#include <unistd.h>

#include <cerrno>

#include "AtomicFile.h"
#include "RegistryStore.h"

namespace platform
{
namespace
{
constexpr const char* kFileKind = "file:";
constexpr const char* kFilePrefix = "/protected-";
} // namespace

bool ProtectedStore::IsReference(const std::string& stored)
{
    // A value shorter than the mark compares unequal, so an empty one is no reference.
    return stored.compare(0, std::char_traits<char>::length(kMark), kMark) == 0;
}

std::string ProtectedStore::KindOf(const std::string& reference)
{
    if (!IsReference(reference)) return std::string();
    std::string rest = reference.substr(std::char_traits<char>::length(kMark));
    // Without a colon find gives npos and the whole rest is the kind.
    return rest.substr(0, rest.find(':'));
}

int ProtectedStore::Reveal(const std::string& stored, std::string& secret)
{
    if (!IsReference(stored))
    {
        secret = stored;
        return 0;
    }
    return Unprotect(stored, secret);
}

bool ProtectedStore::ValidName(const std::string& name)
{
    // With '/' outside the allowed set as well, no name can act as a path.
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name)
    {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

FileProtectedStore::FileProtectedStore() : directory(DefaultDirectory()) {}

FileProtectedStore::FileProtectedStore(std::string directory) : directory(std::move(directory)) {}

std::string FileProtectedStore::DefaultDirectory()
{
    // Beside the user's registry store.
    std::string registry = RegistryStore::UserPath();
    // Cuts off the last component: "/home/u/x/registry" gives "/home/u/x".
    return registry.substr(0, registry.rfind('/'));
}

int FileProtectedStore::PathOf(const std::string& reference, std::string& path) const
{
    if (!IsReference(reference)) return EINVAL;
    std::string rest = reference.substr(std::char_traits<char>::length(kMark));
    std::string kind = kFileKind;
    // Tested before the name, so that a reference of another store gives ENOTSUP whatever its name
    // looks like.
    if (rest.compare(0, kind.size(), kind) != 0) return ENOTSUP;
    // The reference comes from the registry: a name that leaves the
    // directory is refused, not followed.
    std::string name = rest.substr(kind.size());
    if (!ValidName(name)) return EINVAL;
    path = directory + kFilePrefix + name;
    return 0;
}

int FileProtectedStore::Protect(const std::string& name, const std::string& secret,
                                std::string& reference)
{
    // A refused name returns before any directory is made.
    if (!ValidName(name)) return EINVAL;
    if (int rc = MakeDirectories(directory, 0700)) return rc;
    std::string candidate = std::string(kMark) + kFileKind + name;
    std::string path;
    // Taking the path from PathOf makes Unprotect and Forget find the very file written here.
    if (int rc = PathOf(candidate, path)) return rc;
    if (int rc = ReplaceFile(path, secret, 0600)) return rc;
    // Set last: on failure the caller's reference keeps its old text.
    reference = candidate;
    return 0;
}

int FileProtectedStore::Unprotect(const std::string& reference, std::string& secret)
{
    std::string path;
    if (int rc = PathOf(reference, path)) return rc;
    return ReadWholeFile(path, secret);
}

int FileProtectedStore::Forget(const std::string& reference)
{
    std::string path;
    if (int rc = PathOf(reference, path)) return rc;
    return unlink(path.c_str()) == 0 ? 0 : errno;
}

std::string FileProtectedStore::Description() const
{
    return "File-mode protection only: the secret is kept unencrypted in files \"" + directory +
           kFilePrefix +
           "*\" that only their owner may read or write (mode 0600). Anyone who can "
           "read this account's files can read it.";
}
} // namespace platform
