// ClientServices: the client-side services that a server invokes by
// name while a command runs, and the table that maps the names to them.
// Each handler gets the connection (a Client) and the dispatch's Error.
// A required variable that is missing leaves its fatal error in e; the
// dispatcher then ends the command through ErrorHandler. What goes
// wrong in the work itself is reported by the error rule
// (Client::ReportHandlerError) and the dispatch goes on.
#pragma once

#include "RpcDispatcher.h"

struct ClientServices
{
    // The 46 rows of the client's dispatch table in their fixed order.
    // A row whose handler is null names a service this library does not
    // serve (yet): the peer gets the unregistered-function error for it.
    static const RpcFunctionEntry table[];

    // File services.
    static void OpenFile(Rpc& rpc, Error& e);
    static void WriteFile(Rpc& rpc, Error& e);
    static void CloseFile(Rpc& rpc, Error& e);
    static void DeleteFile(Rpc& rpc, Error& e);
    static void ChmodFile(Rpc& rpc, Error& e);
    static void CheckFile(Rpc& rpc, Error& e);
    static void ConvertFile(Rpc& rpc, Error& e);
    static void MoveFile(Rpc& rpc, Error& e);
    static void SendFile(Rpc& rpc, Error& e);

    // Reconcile services.
    static void AckMatch(Rpc& rpc, Error& e);
    static void ReconcileEdit(Rpc& rpc, Error& e);
    static void ReceiveFiles(Rpc& rpc, Error& e);
    static void ReconcileAdd(Rpc& rpc, Error& e);
    static void ReconcileFlush(Rpc& rpc, Error& e);
    static void ExactMatch(Rpc& rpc, Error& e);

    // Merge services.
    static void ActionResolve(Rpc& rpc, Error& e);
    static void OpenMerge(Rpc& rpc, Error& e);
    static void WriteMerge(Rpc& rpc, Error& e);
    static void CloseMerge(Rpc& rpc, Error& e);

    // Message, prompt and account services.
    static void EditData(Rpc& rpc, Error& e);
    static void InputData(Rpc& rpc, Error& e);
    static void Prompt(Rpc& rpc, Error& e);
    static void Progress(Rpc& rpc, Error& e);
    static void ErrorPause(Rpc& rpc, Error& e);
    static void HandleError(Rpc& rpc, Error& e);
    static void Message(Rpc& rpc, Error& e);
    static void OutputError(Rpc& rpc, Error& e);
    static void OutputInfo(Rpc& rpc, Error& e);
    static void OutputText(Rpc& rpc, Error& e);
    static void OutputBinary(Rpc& rpc, Error& e);
    static void FstatInfo(Rpc& rpc, Error& e);
    static void Ack(Rpc& rpc, Error& e);
    static void Ping(Rpc& rpc, Error& e);
    static void Crypto(Rpc& rpc, Error& e);
    static void SetPassword(Rpc& rpc, Error& e);
    static void SSO(Rpc& rpc, Error& e);

    // The connection's own: the server's properties, and the end of a
    // command after a request failed.
    static void Protocol(Rpc& rpc, Error& e);
    static void ErrorHandler(Rpc& rpc, Error& e);
};
