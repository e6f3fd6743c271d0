// FileIOEmpty: a file that is always empty and never exists; reading
// gives nothing and every change does nothing.
#pragma once

#include "FileSys.h"

class FileIOEmpty : public FileSys
{
public:
    void Open(int /*openMode*/, Error* /*e*/) override {}
    void Write(const char* /*buf*/, int /*len*/, Error* /*e*/) override {}
    int Read(char* /*buf*/, int /*len*/, Error* /*e*/) override { return 0; }
    void Close(Error* /*e*/) override {}

    int Stat() override { return FSF_EMPTY; }
    int GetModTime() override { return 0; }
    virtual void SetModTime(int /*seconds*/, Error* /*e*/) {}
    void Truncate(int64_t /*offset*/, Error* /*e*/) override {}
    void Truncate(Error* /*e*/) override {}
    void Unlink(Error* /*e*/) override {}
    void Rename(FileSys* /*target*/, Error* /*e*/) override {}
    void Chmod(int /*perm*/, Error* /*e*/) override {}
    void ApplyModTime(Error* /*e*/) override {}
    int64_t FileSize() override { return 0; }
};
