/*
 * Binds the request names a server may invoke to the handlers of ClientServices. Rows for work on
 * the user's files go through FileService, which asks the connection for permission before the
 * handler runs; the message, prompt and account rows mostly name their handler directly. Both
 * kinds have the same signature, so the dispatcher needs no knowledge of the check. A new file
 * service must be entered through the wrapper, or it would run even where file services are
 * refused. The last row has a null name, which marks the end of the table.
 */
#include "Client.h"
#include "ClientServices.h"

namespace
{
// A file service runs only when the connection allows file services.
template <RpcHandler Handler> void FileService(Rpc& rpc, Error& e)
{
    // The handler is a template argument, so each instance is an ordinary function that fits a
    // table row and needs no lookup at run time. On a connection that refuses file services,
    // "client-DeleteFile" returns here without entering DeleteFile; e is handed to the check as
    // well as to the handler. The cast requires that the table serves only Client connections.
    if (!static_cast<Client&>(rpc).RefusesFileServices(e)) Handler(rpc, e);
}
} // namespace

// The order is fixed; rows with the same handler serve the variants of
// one request. A null handler: the service lives in a part of the
// library that is not built here yet.
const RpcFunctionEntry ClientServices::table[] = {
    {"client-OpenFile", FileService<ClientServices::OpenFile>},
    {"client-OpenDiff", FileService<ClientServices::OpenFile>},
    {"client-OpenMatch", FileService<ClientServices::OpenFile>},
    {"client-WriteFile", FileService<ClientServices::WriteFile>},
    {"client-WriteDiff", FileService<ClientServices::WriteFile>},
    {"client-WriteMatch", FileService<ClientServices::WriteFile>},
    {"client-CloseFile", FileService<ClientServices::CloseFile>},
    {"client-CloseDiff", FileService<ClientServices::CloseFile>},
    {"client-CloseMatch", FileService<ClientServices::CloseFile>},
    {"client-AckMatch", FileService<ClientServices::AckMatch>},
    {"client-DeleteFile", FileService<ClientServices::DeleteFile>},
    {"client-ChmodFile", FileService<ClientServices::ChmodFile>},
    {"client-CheckFile", FileService<ClientServices::CheckFile>},
    {"client-ConvertFile", FileService<ClientServices::ConvertFile>},
    {"client-ReconcileEdit", FileService<ClientServices::ReconcileEdit>},
    {"client-MoveFile", FileService<ClientServices::MoveFile>},
    {"client-ActionResolve", FileService<ClientServices::ActionResolve>},
    {"client-OpenMerge2", FileService<ClientServices::OpenMerge>},
    {"client-OpenMerge3", FileService<ClientServices::OpenMerge>},
    {"client-WriteMerge", FileService<ClientServices::WriteMerge>},
    {"client-CloseMerge", FileService<ClientServices::CloseMerge>},
    {"client-ReceiveFiles", FileService<ClientServices::ReceiveFiles>},
    {"client-SendFile", FileService<ClientServices::SendFile>},
    {"client-EditData", FileService<ClientServices::EditData>},
    {"client-InputData", ClientServices::InputData},
    {"client-ReconcileAdd", FileService<ClientServices::ReconcileAdd>},
    {"client-ReconcileFlush", FileService<ClientServices::ReconcileFlush>},
    {"client-ExactMatch", FileService<ClientServices::ExactMatch>},
    {"client-Prompt", ClientServices::Prompt},
    {"client-Progress", ClientServices::Progress},
    {"client-ErrorPause", ClientServices::ErrorPause},
    {"client-HandleError", ClientServices::HandleError},
    {"client-Message", ClientServices::Message},
    {"client-OutputError", ClientServices::OutputError},
    {"client-OutputInfo", ClientServices::OutputInfo},
    {"client-OutputData", ClientServices::OutputInfo},
    {"client-OutputText", ClientServices::OutputText},
    {"client-OutputBinary", ClientServices::OutputBinary},
    {"client-FstatInfo", ClientServices::FstatInfo},
    {"client-Ack", ClientServices::Ack},
    {"client-Ping", ClientServices::Ping},
    {"client-Crypto", ClientServices::Crypto},
    {"client-SetPassword", ClientServices::SetPassword},
    {"client-SSO", ClientServices::SSO},
    {"protocol", ClientServices::Protocol},
    {"errorHandler", ClientServices::ErrorHandler},
    {nullptr, nullptr},
};
