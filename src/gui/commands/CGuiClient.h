// CGuiClient: the program's connection to the server. A ClientApi that
// announces itself as the window client ("wingui" 9), takes port, client,
// user and password as wide text, keeps the connection's character-set
// translation in step with the settings store, and reads the server's
// protocol values into the server state.
//
// The commands that run on it form a stack: only the newest (the head)
// receives the server's output. A connection and its stack belong to the
// thread that runs its command.
#pragma once

#include <string>
#include <vector>

#include "ClientApi.h"
#include "QxServerText.h"

class CGuiClientUser;
class CQxCommand;

class CGuiClient : public ClientApi
{
public:
    CGuiClient();
    ~CGuiClient() override;

    // Each also converts with ToServerCharSet; SetPort sets Unicode mode
    // and synchronises the character set.
    void SetPort(const std::wstring& port);
    void SetClient(const std::wstring& client);
    void SetUser(const std::wstring& user);
    void SetPassword(const std::wstring& password);

    // The library reads and writes only below the workspace root: the
    // application's client root once it knows one.
    void UseClientRootAsWorkspace();

    void UseTaggedOutput() { SetProtocol("tag", "yes"); }
    void UseSpecString() { SetProtocol("specstring", "yes"); }

    void PushCommand(CQxCommand* command) { m_Commands.push_back(command); }
    void RemoveCommand();
    CGuiClientUser* GetUi() const { return m_pUi; }
    // Null when no command is registered.
    CQxCommand* HeadCommand() const { return m_Commands.empty() ? nullptr : m_Commands.back(); }

    // The server command, with our ClientUser.
    void Run(const char* function);
    void SendCommand(const char* function);
    void WaitForCommands();

    // The translation from the settings store's character set (see the
    // .cpp); an unknown or unsupported one is reported and erased.
    void SyncCharset();
    // Protocol level, security level and case handling of the server into
    // the server state; a form definition for the head command.
    void ReadServerProtocol();

    // Through a fresh, unconnected library client: store the value in the
    // library's environment; true when that raised at most an info.
    static bool SaveCharset(const std::wstring& value);
    static bool SaveClient(const std::wstring& value);
    static bool SavePassword(const std::wstring& value);
    static bool SavePort(const std::wstring& value);
    static bool SaveUser(const std::wstring& value);
    // The name the library resolves now.
    static std::wstring GetDefaultClient();
    static std::wstring GetDefaultUser();

    // For tests: the next SyncCharset behaves as the program's first.
    static void ResetFirstSync();

    // A connection to another server than the current one: what it
    // learns of its server stays out of the server state.
    void SetForeign() { m_bForeign = true; }

private:
    bool m_bForeign = false;
    CGuiClientUser* m_pUi;
    CNarrowText m_Port, m_Client, m_User, m_Password;
    std::vector<CQxCommand*> m_Commands;
};
