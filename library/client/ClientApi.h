// ClientApi: the one object through which the program talks to a
// Tessaryn server. It owns a Client and forwards to it; command
// variables and arguments are put on it as on any dictionary (they go
// into the next outgoing message, converted when translation is on),
// and reading a variable reads the current server request.
//
// Calling order: protocol variables, settings, Init, keep-alive and
// program name, then Run (or SendCommand and WaitForCommands) per
// command, then Close. Every command needs a ClientUser: the one passed
// or the default one.
#pragma once

#include "Client.h"
#include "StrDict.h"

class ClientApi : public StrDict
{
public:
    ClientApi() : ClientApi(nullptr) {}
    explicit ClientApi(ClientUser* ui);
    ClientApi(const ClientApi&) = delete;
    ClientApi& operator=(const ClientApi&) = delete;
    // Closes nothing: Close must have run on a connected client.
    ~ClientApi() override;

    void Init(Error& e) { client->Init(e); }
    void Run(const char* cmd) { Run(cmd, defaultUi); }
    void Run(const char* cmd, ClientUser* ui) { client->Run(cmd, ui); }
    void SendCommand(const char* cmd, ClientUser* ui) { client->SendCommand(cmd, ui); }
    void WaitForCommands(ClientUser* ui = nullptr) { client->WaitForCommands(ui); }
    int Close(Error& e) { return client->Close(e); }
    int Dropped() { return client->Dropped(); }
    int GetErrors() { return client->GetErrors(); }
    // Without an open transport nothing happens.
    void SetKeepAlive(KeepAlive* keepAlive) { client->SetKeepAlive(keepAlive); }
    void SetUi(ClientUser* ui) { defaultUi = ui; }

    void SetTranslation(int output, int content = -2, int fnames = -2, int dialog = -2)
    {
        client->SetTranslation(output, content, fnames, dialog);
    }
    int IsUnicode() { return client->IsUnicode(); }
    int GetOutputCharset() { return client->GetOutputCharset(); }

    const char* GetProtocol(const char* name) { return client->GetProtocol(name); }
    // Sent in the first "protocol" message: set before the first command.
    void SetProtocol(const char* name, const char* value) { client->SetProtocol(name, value); }
    void SetProtocolV(const char* text) { client->SetProtocolV(text); }
    void SetProg(const char* text) { client->SetProg(text); }
    void SetProg(const StrPtr& text) { client->SetProg(text); }
    // "version" goes into the next outgoing message.
    void SetVersion(const char* text) { client->Put("version", text); }
    void SetVersion(const StrPtr& text) { client->Put("version", text); }
    const char* GetLibraryVersion() { return client->GetLibraryVersion(); }
    IgnoreRules* GetIgnore() { return client->GetIgnore(); }

    void SetCharset(const char* v) { client->SetCharset(v); }
    void SetCharset(const StrPtr& v) { client->SetCharset(v); }
    void SetClient(const char* v) { client->SetClient(v); }
    void SetClient(const StrPtr& v) { client->SetClient(v); }
    void SetCwd(const char* v) { client->SetCwd(v); }
    void SetCwd(const StrPtr& v) { client->SetCwd(v); }
    void SetCwdNoReload(const char* v) { client->SetCwdNoReload(v); }
    void SetCwdNoReload(const StrPtr& v) { client->SetCwdNoReload(v); }
    void SetEnviroFile(const char* v) { client->SetEnviroFile(v); }
    void SetEnviroFile(const StrPtr& v) { client->SetEnviroFile(v); }
    void SetHost(const char* v) { client->SetHost(v); }
    void SetHost(const StrPtr& v) { client->SetHost(v); }
    void SetIgnoreFile(const char* v) { client->SetIgnoreFile(v); }
    void SetWorkspaceRoot(const char* v) { client->SetWorkspaceRoot(v); }
    void SetIgnoreFile(const StrPtr& v) { client->SetIgnoreFile(v); }
    void SetLanguage(const char* v) { client->SetLanguage(v); }
    void SetLanguage(const StrPtr& v) { client->SetLanguage(v); }
    void SetPassword(const char* v) { client->SetPassword(v); }
    void SetPassword(const StrPtr& v) { client->SetPassword(v); }
    void SetPort(const char* v) { client->SetPort(v); }
    void SetPort(const StrPtr& v) { client->SetPort(v); }
    void SetTicketFile(const char* v) { client->SetTicketFile(v); }
    void SetTicketFile(const StrPtr& v) { client->SetTicketFile(v); }
    void SetUser(const char* v) { client->SetUser(v); }
    void SetUser(const StrPtr& v) { client->SetUser(v); }
    void IgnorePasswdSetting() { client->IgnorePasswdSetting(); }

    const StrPtr& GetCharset() { return client->GetCharset(); }
    const StrPtr& GetClient() { return client->GetClient(); }
    const StrPtr& GetClientNoHost() { return client->GetClientNoHost(); }
    const StrPtr& GetConfig() { return client->GetConfig(); }
    const StrPtr& GetCwd() { return client->GetCwd(); }
    const StrPtr& GetHost() { return client->GetHost(); }
    const StrPtr& GetIgnoreFile() { return client->GetIgnoreFile(); }
    const StrPtr& GetLanguage() { return client->GetLanguage(); }
    const StrPtr& GetOs() { return client->GetOs(); }
    const StrPtr& GetPassword() { return client->GetPassword(); }
    const StrPtr& GetPort() { return client->GetPort(); }
    const StrPtr& GetUser() { return client->GetUser(); }

    void StoreCharset(const StrPtr& v, Error& e) { client->StoreCharset(v, e); }
    void StoreClient(const StrPtr& v, Error& e) { client->StoreClient(v, e); }
    void StoreHost(const StrPtr& v, Error& e) { client->StoreHost(v, e); }
    void StoreLanguage(const StrPtr& v, Error& e) { client->StoreLanguage(v, e); }
    void StorePassword(const StrPtr& v, Error& e) { client->StorePassword(v, e); }
    void StorePort(const StrPtr& v, Error& e) { client->StorePort(v, e); }
    void StoreUser(const StrPtr& v, Error& e) { client->StoreUser(v, e); }

    Client* GetClientObject() { return client; }

protected:
    StrPtr* DoFind(const StrPtr& name) override { return client->Translated()->Find(name); }
    void DoPut(const StrPtr& name, const StrPtr& value) override
    {
        client->Translated()->Put(name, value);
    }

private:
    Client* client;
    ClientUser* defaultUi;
};
