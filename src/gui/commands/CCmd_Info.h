// CCmd_Info: the server's description of this connection ("info"),
// kept in a CQxInfo record that lives as long as the command.
#pragma once

#include "CQxCommand.h"
#include "QxMessages.h"

struct CQxInfo
{
    std::wstring m_UserName;
    std::wstring m_ClientName;
    std::wstring m_ClientHost;
    std::wstring m_ClientRootDir;
    std::wstring m_CurrentDir;
    std::wstring m_ClientAddress;
    std::wstring m_Charset;
    std::wstring m_CodePage;
    std::wstring m_ServerAddress;
    std::wstring m_ServerRoot;
    std::wstring m_ServerDate;
    std::wstring m_ServerUptime;
    std::wstring m_ServerVersion;
    std::wstring m_ProxyVersion;
    std::wstring m_UnicodeEnabled;
    std::wstring m_ClientUnknown;
};

class CCmd_Info : public CQxCommand
{
public:
    explicit CCmd_Info(CGuiClient* shared = nullptr);

    bool Run();
    const CQxInfo& GetInfo() const { return m_Info; }

    void BeforeRun(bool* done) override;
    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    // The same record on a connection with tagged output (a shared one).
    void OnOutputTagged(StrDict* record) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    bool AllowPasswordRetry() override { return false; }

private:
    CQxInfo m_Info;
};
