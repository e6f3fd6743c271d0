// FileIO: the operations that work on a file's name rather than on an
// open descriptor (status, times, truncation, deletion, renaming,
// permissions), shared by every class that opens files.
#pragma once

#include "FileSys.h"

class FileIO : public FileSys
{
public:
    FileIO();

    int Stat() override;
    int GetModTime() override;
    virtual void SetModTime(int seconds, Error* e);
    void Truncate(int64_t offset, Error* e) override;
    void Truncate(Error* e) override;
    void Unlink(Error* e) override;
    void Rename(FileSys* target, Error* e) override;
    void Chmod(int perm, Error* e) override;
    void ApplyModTime(Error* e) override;
    // The hidden attribute has no counterpart here: nothing to do.
    void ApplyAttributes(int /*bits*/, Error* /*e*/) override {}
    int GetOwnerId() override;

    // The process's file-creation mask, read once and never changed.
    static int CreateMask();
    // Status bits of a name (FileSys::Stat), for callers without an
    // object.
    static int StatName(const char* name);
    // The same for a name in an open folder (or AT_FDCWD).
    static int StatAt(int folder, const char* name);
};

// 1 for a symbolic link, 0 for anything else that exists, -1 when
// missing; *isDir tells whether the link leads to a directory.
int IsSymlink(const char* name, int* isDir);
// The link's target text into target; its length, or -1.
int ReadSymlink(const char* name, StrBuf& target);
int ReadSymlinkAt(int folder, const char* name, StrBuf& target);
// 0, or -1 with errno set.
int CreateSymlink(const char* target, const char* linkName);

// Locks kinds of LockFileRange.
enum LockKind
{
    LOCKF_UN = 0,
    LOCKF_SH = 1,    // shared, waiting
    LOCKF_EX = 2,    // exclusive, waiting
    LOCKF_SH_NB = 3, // shared, failing at once
    LOCKF_EX_NB = 4, // exclusive, failing at once
};

// Locks or unlocks one byte at the highest offset, which no content
// reaches, so that writers of a shared log take turns. The lock belongs
// to the open descriptor, so two objects in one process exclude each
// other as well as two processes do. 0 or -1.
int LockFileRange(int fd, int kind);
