// CQxClientEnviro: what the settings store asks of the client library for
// the connection values. Permanent changes are the client library's to
// store, in its registry environment "Software\Tessaryn\environment"
// (values QXPORT, QXUSER, QXCLIENT, QXPASSWD, QXCHARSET), never in the
// program's own key.
//
// The command layer implements this over CGuiClient (SavePort ...
// GetDefaultUser); until it exists CQxRegistryEnviro stands in. Called on
// the UI thread and on the workers' connection set-up, never with a
// window lock held.
#pragma once

#include <string>

class CQxClientEnviro
{
public:
    virtual ~CQxClientEnviro() = default;

    // Store the value permanently; false when that failed. An empty
    // character set is stored as empty.
    virtual bool SavePort(const std::wstring& port) = 0;
    virtual bool SaveUser(const std::wstring& user) = 0;
    virtual bool SaveClient(const std::wstring& client) = 0;
    virtual bool SavePassword(const std::wstring& password) = 0;
    virtual bool SaveCharset(const std::wstring& charset) = 0;

    // The name the client library resolves now from its own sources.
    virtual std::wstring GetDefaultClient() = 0;
    virtual std::wstring GetDefaultUser() = 0;
};
