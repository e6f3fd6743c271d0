#include "CQxRegistryEnviro.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "CQxSettings.h"
#include "ProtectedStore.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxWideText.h"
#include "RegistryStore.h"
#include "SecretServiceStore.h"

using platform::RegistryStore;

CQxRegistryEnviro::CQxRegistryEnviro(platform::ProtectedStore* protectedStore)
    : protectedStore(protectedStore)
{
}

bool CQxRegistryEnviro::Save(const char* name, const std::wstring& value)
{
    RegistryStore user(RegistryStore::kUser);
    if (value.empty())
    {
        int rc = user.DeleteValue(CQxSettings::kEnviroKey, name);
        return rc == 0 || rc == ENOENT;
    }
    return user.SetString(CQxSettings::kEnviroKey, name, Utf8FromWide(value)) == 0;
}

bool CQxRegistryEnviro::SavePassword(const std::wstring& password)
{
    RegistryStore user(RegistryStore::kUser);
    std::string old;
    bool hadOld = user.GetString(CQxSettings::kEnviroKey, "QXPASSWD", old) == 0;
    if (password.empty())
    {
        int rc = hadOld ? user.DeleteValue(CQxSettings::kEnviroKey, "QXPASSWD") : 0;
        if (rc == 0 && protectedStore && platform::ProtectedStore::IsReference(old))
            protectedStore->Forget(old);
        return rc == 0 || rc == ENOENT;
    }
    if (!protectedStore) return false;
    std::string reference;
    if (protectedStore->Protect("QXPASSWD", Utf8FromWide(password), reference) != 0) return false;
    if (user.SetString(CQxSettings::kEnviroKey, "QXPASSWD", reference) != 0) return false;
    // A secret the old reference named in another store (the file
    // before a keyring answered, say) would stay behind: it goes.
    if (hadOld && old != reference && platform::ProtectedStore::IsReference(old))
        protectedStore->Forget(old);
    // The user is told which store holds the password.
    if (platform::ProtectedStore::IsReference(reference))
    {
        bool keyring =
            platform::ProtectedStore::KindOf(reference) == platform::SecretServiceStore::kKind;
        PostStatusMsg(keyring
                          ? LoadStringResource(IDS_PASSWORD_IN_KEYRING)
                          : FormatStringResource(
                                IDS_PASSWORD_IN_FILE,
                                {WideFromUtf8(platform::FileProtectedStore::DefaultDirectory())}),
                      kStatusInfo);
    }
    return true;
}

bool CQxRegistryEnviro::Lookup(const char* name, std::string& out)
{
    if (const char* v = getenv(name); v && *v)
    {
        out = v;
        return true;
    }
    for (RegistryStore::Hive hive : {RegistryStore::kUser, RegistryStore::kMachine})
        if (RegistryStore(hive).GetString(CQxSettings::kEnviroKey, name, out) == 0 && !out.empty())
            return true;
    return false;
}

std::wstring CQxRegistryEnviro::GetDefaultClient()
{
    std::string name;
    if (Lookup("QXCLIENT", name)) return WideFromUtf8(name);
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    return WideFromUtf8(host);
}

std::wstring CQxRegistryEnviro::GetDefaultUser()
{
    std::string name;
    if (Lookup("QXUSER", name)) return WideFromUtf8(name);
    if (const char* v = getenv("USER"); v && *v) return WideFromUtf8(v);
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return WideFromUtf8(found->pw_name);
    return {};
}
