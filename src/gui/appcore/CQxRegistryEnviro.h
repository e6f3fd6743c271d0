// CQxRegistryEnviro: the client library's registry environment as the
// settings store needs it, until the client library's own (CGuiClient's
// SavePort ... GetDefaultUser, built with the command layer) replaces it.
//
// Values live in "Software\Tessaryn\environment" of the user's store; a
// name resolves from the process environment first, then the user's and
// the machine's key, then this computer's host name (client) or the
// login name (user). The password is never written in the clear: the key
// holds the protected store's marked reference to it.
#pragma once

#include <string>

#include "CQxClientEnviro.h"

namespace platform
{
class ProtectedStore;
class RegistryStore;
} // namespace platform

class CQxRegistryEnviro : public CQxClientEnviro
{
public:
    // Without a protected store a password cannot be stored.
    explicit CQxRegistryEnviro(platform::ProtectedStore* protectedStore);

    bool SavePort(const std::wstring& port) override { return Save("QXPORT", port); }
    bool SaveUser(const std::wstring& user) override { return Save("QXUSER", user); }
    bool SaveClient(const std::wstring& client) override { return Save("QXCLIENT", client); }
    bool SavePassword(const std::wstring& password) override;
    bool SaveCharset(const std::wstring& charset) override { return Save("QXCHARSET", charset); }

    std::wstring GetDefaultClient() override;
    std::wstring GetDefaultUser() override;

private:
    // An empty value removes the stored one.
    bool Save(const char* name, const std::wstring& value);
    // The variable, then the user's key, then the machine's key.
    static bool Lookup(const char* name, std::string& out);

    platform::ProtectedStore* protectedStore;
};
