#include <cstdlib>

#include "Client.h"
#include "ClientServices.h"
#include "ClientUser.h"
#include "MsgClient.h"

void ClientServices::Protocol(Rpc& rpc, Error&)
{
    Client& client = static_cast<Client&>(rpc);
    if (StrPtr* v = client.Find("xfiles")) client.SetXfilesLevel(std::atoi(v->Text()));
    if (StrPtr* v = client.Find("server2"))
        client.SetServerLevel(std::atoi(v->Text()));
    else if (StrPtr* v = client.Find("server"))
        client.SetServerLevel(std::atoi(v->Text()));
    if (StrPtr* v = client.Find("security")) client.SetSecurityLevel(std::atoi(v->Text()));
    client.SetServerNoCase(client.Find("nocase") != nullptr);
    client.SetServerUnicode(client.Find("unicode") != nullptr);
}

void ClientServices::ErrorHandler(Rpc& rpc, Error& e)
{
    Client& client = static_cast<Client&>(rpc);
    e.AddId(MsgClient::Fatal);
    client.IncrementErrors();
    client.IncrementFatals();
    if (ClientUser* ui = client.CurrentUi()) ui->HandleError(&e);
    client.PromptMemory1().Clear();
    client.PromptMemory2().Clear();
    client.SetEndDispatch();
    // The request was not served and the server may wait for its answer:
    // no further call may go out on this connection.
    client.MarkDropped(e);
}
