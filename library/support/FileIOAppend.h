// FileIOAppend: a log shared by several writers, in this process and in
// others. Each write goes to the end at once, under an exclusive lock,
// with every LF stored as CR LF; reading turns CR LF back into LF.
#pragma once

#include "FileIOBuffer.h"

class FileIOAppend : public FileIOBuffer
{
public:
    FileIOAppend();

    void Open(int openMode, Error* e) override;
    void Write(const char* buf, int len, Error* e) override;
    void Close(Error* e) override;
    int64_t FileSize() override;
    // Copies the log to the target and empties it; the log stays where
    // it is, so writers that hold it open go on writing to it.
    void Rename(FileSys* target, Error* e) override;
    // Each write reaches the log at once, under the lock: never gathered.
    void SetWriteBlock(int /*size*/) override {}
};
