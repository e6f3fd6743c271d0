/*
 * Keeps secrets in the desktop keyring through libsecret, with a file store as the fallback in
 * DesktopProtectedStore. Protect hands back a reference made of kMark, the kind and the name;
 * Unprotect and Forget take the name out of it again with NameOf and use it as the lookup
 * attribute. For a new secret DesktopProtectedStore chooses by a probe made once per object, for
 * an existing one by the reference alone. Failures that libsecret reports become errno values in
 * ErrorCode, which also frees the error.
 */
#include "SecretServiceStore.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform
{
namespace
{
// The name attribute is the whole lookup key: storing under a name already present in the
// collection replaces that item instead of adding a second. The null entry ends the attribute
// list.
const SecretSchema kSchema = {"com.tessaryn.Quorl.Secret",
                              SECRET_SCHEMA_NONE,
                              {
                                  {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                              },
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

constexpr int kProbeTimeoutMs = 2000;

// What a failed call means to the caller. The service's own message
// may carry the secret's attributes, never the secret: it is not kept.
int ErrorCode(GError* error)
{
    if (!error) return EIO;
    int rc = EIO;
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)
        rc = EHOSTDOWN;
    else if (error->domain == SECRET_ERROR)
        rc = EACCES;
    g_error_free(error);
    return rc;
}

// An address in the environment is enough, without testing that anything listens there; otherwise
// the runtime directory must hold a socket named "bus". An empty variable counts as unset.
bool SessionBusConfigured()
{
    if (const char* address = getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    struct stat st;
    return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
           S_ISSOCK(st.st_mode);
}
} // namespace

SecretServiceStore::SecretServiceStore(std::string collection) : collection(std::move(collection))
{
}

bool SecretServiceStore::ServiceAnswers()
{
    if (!SessionBusConfigured()) return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
    {
        g_clear_error(&error);
        return false;
    }
    // Running, or started by the bus on demand.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "StartServiceByName", g_variant_new("(su)", "org.freedesktop.secrets", 0u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr, &error);
    // Any reply will do, as the bus sends one both for a service it has just started and for one
    // already running; an unknown service or a timeout gives null.
    bool answers = reply != nullptr;
    if (reply) g_variant_unref(reply);
    g_clear_error(&error);
    g_object_unref(bus);
    return answers;
}

// For kMark followed by "secret-service:mail" this yields "mail". Another kind gives ENOTSUP and
// leaves name alone, while an ill-formed name gives EINVAL with name already overwritten.
int SecretServiceStore::NameOf(const std::string& reference, std::string& name)
{
    if (!IsReference(reference)) return EINVAL;
    std::string rest = reference.substr(std::char_traits<char>::length(kMark));
    std::string kind = std::string(kKind) + ":";
    if (rest.compare(0, kind.size(), kind) != 0) return ENOTSUP;
    name = rest.substr(kind.size());
    return ValidName(name) ? 0 : EINVAL;
}

int SecretServiceStore::Protect(const std::string& name, const std::string& secret,
                                std::string& reference)
{
    // The service takes a C string: a secret with a NUL byte would be
    // cut short, so it is refused (and goes to the file store).
    if (!ValidName(name) || secret.find('\0') != std::string::npos) return EINVAL;
    // Never a bus started on the way (glib's X11 autolaunch).
    if (!SessionBusConfigured()) return EHOSTDOWN;
    GError* error = nullptr;
    std::string label = "Quorl " + name;
    if (!secret_password_store_sync(&kSchema, collection.c_str(), label.c_str(), secret.c_str(),
                                    nullptr, &error, "name", name.c_str(), nullptr))
        return ErrorCode(error);
    reference = std::string(kMark) + kKind + ":" + name;
    return 0;
}

int SecretServiceStore::Unprotect(const std::string& reference, std::string& secret)
{
    std::string name;
    if (int rc = NameOf(reference, name)) return rc;
    // Never a bus started on the way (glib's X11 autolaunch).
    if (!SessionBusConfigured()) return EHOSTDOWN;
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(&kSchema, nullptr, &error, "name", name.c_str(), nullptr);
    // A null result alone is ambiguous: with error set the call failed, without it no item
    // matches.
    if (error) return ErrorCode(error);
    if (!found) return ENOENT;
    secret.assign(found);
    // Wipes the buffer before freeing it, which a plain g_free would not do.
    secret_password_free(found);
    return 0;
}

int SecretServiceStore::Forget(const std::string& reference)
{
    std::string name;
    if (int rc = NameOf(reference, name)) return rc;
    // Never a bus started on the way (glib's X11 autolaunch).
    if (!SessionBusConfigured()) return EHOSTDOWN;
    GError* error = nullptr;
    bool removed =
        secret_password_clear_sync(&kSchema, nullptr, &error, "name", name.c_str(), nullptr);
    if (error) return ErrorCode(error);
    return removed ? 0 : ENOENT;
}

std::string SecretServiceStore::Description() const
{
    return "The desktop keyring (Secret Service, collection \"" + collection + "\").";
}

DesktopProtectedStore::DesktopProtectedStore() = default;

DesktopProtectedStore::DesktopProtectedStore(std::string collection, std::string directory)
    : secrets(std::move(collection)), files(std::move(directory))
{
}

// The first caller probes and concurrent callers wait for its answer. The answer then holds for
// this object's lifetime, so a keyring service that appears later goes unused for new secrets.
bool DesktopProtectedStore::UsesSecretService() const
{
    std::call_once(probed, [this] { available = SecretServiceStore::ServiceAnswers(); });
    return available;
}

// The colon is part of the comparison, so a kind that merely begins with the same letters does not
// match.
ProtectedStore& DesktopProtectedStore::StoreFor(const std::string& reference)
{
    if (IsReference(reference) &&
        reference.compare(std::char_traits<char>::length(kMark),
                          std::strlen(SecretServiceStore::kKind) + 1,
                          std::string(SecretServiceStore::kKind) + ":") == 0)
        return secrets;
    return files;
}

int DesktopProtectedStore::Protect(const std::string& name, const std::string& secret,
                                   std::string& reference)
{
    // A keyring that refuses (locked, prompt dismissed) leaves the file.
    if (UsesSecretService() && secrets.Protect(name, secret, reference) == 0) return 0;
    // Reached for every keyring failure, including the EINVAL for a secret with a NUL byte.
    return files.Protect(name, secret, reference);
}

// The probe is not consulted: a keyring reference goes to the keyring even when the probe said no,
// since the reference names the store that holds the secret.
int DesktopProtectedStore::Unprotect(const std::string& reference, std::string& secret)
{
    return StoreFor(reference).Unprotect(reference, secret);
}

int DesktopProtectedStore::Forget(const std::string& reference)
{
    return StoreFor(reference).Forget(reference);
}

std::string DesktopProtectedStore::Description() const
{
    return UsesSecretService() ? secrets.Description() : files.Description();
}
} // namespace platform
