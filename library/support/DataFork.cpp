/*
 * Begin, write and end each become one call on the file, passing e along.
 */
#include "DataFork.h"

#include "FileSys.h"

void DataFork::BeginFork(int /*entryId*/, Error* e)
{
    file->Open(FOM_WRITE, e);
}

void DataFork::WriteData(const char* bytes, int n, Error* e)
{
    file->Write(bytes, n, e);
}

void DataFork::EndFork(Error* e)
{
    file->Close(e);
}
