// DataFork: the data fork of a Macintosh file, written straight into
// its own file.
#pragma once

#include "AppleFork.h"

class FileSys;

class DataFork : public AppleFork
{
public:
    // The file is the caller's.
    explicit DataFork(FileSys* file) : file(file) {}

    int Accepts(int entryId) override { return entryId == 1; }
    void BeginFork(int entryId, Error* e) override;
    void WriteData(const char* bytes, int n, Error* e) override;
    void EndFork(Error* e) override;

private:
    FileSys* file;
};
