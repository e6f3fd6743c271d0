// CGuiClientEnviro: the settings store's view of the client library's
// stored connection values, through CGuiClient's static operations.
#pragma once

#include "CQxClientEnviro.h"

class CGuiClientEnviro : public CQxClientEnviro
{
public:
    bool SavePort(const std::wstring& port) override;
    bool SaveUser(const std::wstring& user) override;
    bool SaveClient(const std::wstring& client) override;
    bool SavePassword(const std::wstring& password) override;
    bool SaveCharset(const std::wstring& charset) override;
    std::wstring GetDefaultClient() override;
    std::wstring GetDefaultUser() override;
};

class CQxAppState;

// Connects the command layer to the application state: the settings
// store's library environment (owned by the caller, who keeps it as long
// as the state) and the client-root query, a synchronous info command.
void InstallCommandLayer(CQxAppState& app, CGuiClientEnviro& enviro);
