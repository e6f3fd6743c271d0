/*
 * Lets the settings store save and look up connection values without knowing the client library,
 * by forwarding each call to a static function of CGuiClient. InstallCommandLayer plugs this
 * adapter into the store and also gives the application state a way to ask the server for the
 * client root.
 */
#include "CGuiClientEnviro.h"

#include "CCmd_Info.h"
#include "CGuiClient.h"
#include "CQxAppState.h"

bool CGuiClientEnviro::SavePort(const std::wstring& port)
{
    return CGuiClient::SavePort(port);
}

bool CGuiClientEnviro::SaveUser(const std::wstring& user)
{
    return CGuiClient::SaveUser(user);
}

bool CGuiClientEnviro::SaveClient(const std::wstring& client)
{
    return CGuiClient::SaveClient(client);
}

bool CGuiClientEnviro::SavePassword(const std::wstring& password)
{
    return CGuiClient::SavePassword(password);
}

bool CGuiClientEnviro::SaveCharset(const std::wstring& charset)
{
    return CGuiClient::SaveCharset(charset);
}

std::wstring CGuiClientEnviro::GetDefaultClient()
{
    return CGuiClient::GetDefaultClient();
}

std::wstring CGuiClientEnviro::GetDefaultUser()
{
    return CGuiClient::GetDefaultUser();
}

void InstallCommandLayer(CQxAppState& app, CGuiClientEnviro& enviro)
{
    // Only the address is handed over, so the adapter must outlive its use by the settings.
    app.m_Settings.SetClientEnviro(&enviro);
    app.SetServerRootQuery(
        []
        {
            CCmd_Info info;
            info.Init(0, false);
            // A run that fails and one that finishes with an error both yield an empty string.
            if (!info.Run() || info.GetError()) return std::wstring();
            return info.GetInfo().m_ClientRootDir;
        });
}
