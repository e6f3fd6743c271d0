// FileIOSymlink: a symbolic link whose content is its target text.
// Reading gives the target and an LF; the text written is the target of
// the link made at close.
#pragma once

#include "FileIO.h"

class FileIOSymlink : public FileIO
{
public:
    void Open(int openMode, Error* e) override;
    void Write(const char* buf, int len, Error* e) override;
    int Read(char* buf, int len, Error* e) override;
    void Close(Error* e) override;

    // A link has no permission or time of its own here, and no length.
    void Chmod(int /*perm*/, Error* /*e*/) override {}
    void SetModTime(int /*seconds*/, Error* /*e*/) override {}
    void Truncate(int64_t /*offset*/, Error* /*e*/) override {}
    void Truncate(Error* /*e*/) override {}
    int GetModTime() override;

private:
    StrBuf target;
    int offset = 0;
};
