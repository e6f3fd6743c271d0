// FileIOApple: a Macintosh file kept as two files, the data fork under
// the file's own name and everything else as an AppleDouble header file
// named with "%" before the last component ("dir/f" and "dir/%f").
// Reading gives the pair as one AppleSingle stream (AppleDouble without
// a data fork); an AppleSingle stream written to it is split back into
// the pair at close.
#pragma once

#include <memory>

#include "AppleForkCombine.h"
#include "AppleSplitter.h"
#include "DataFork.h"
#include "FileIOBinary.h"

class FileIOApple : public FileIO
{
public:
    FileIOApple();
    ~FileIOApple() override;

    void SetPath(const StrPtr& name) override;
    using FileSys::SetPath;

    void Open(int openMode, Error* e) override;
    void Write(const char* buf, int len, Error* e) override;
    int Read(char* buf, int len, Error* e) override;
    void Close(Error* e) override;

    int Stat() override;
    int GetModTime() override;
    void SetModTime(int seconds, Error* e) override;
    void Chmod(int perm, Error* e) override;
    void Truncate(int64_t /*offset*/, Error* /*e*/) override {}
    void Truncate(Error* e) override;
    void Unlink(Error* e) override;
    void Rename(FileSys* target, Error* e) override;
    int PermIsExactly(int perm) override;

    const StrPtr& HeaderPath() const { return *headerFile.Path(); }

private:
    // The two files take this object's type bits, pending permission
    // and time, and its temporary mark.
    void ShareSettings();

    AppleSplitter splitter;
    AppleForkCombine combine;
    std::unique_ptr<DataFork> dataFork;
    FileIOBinary dataFile;
    FileIOBinary headerFile;
};
