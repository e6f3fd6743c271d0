// FileSys: the library's abstract file object. Callers never name a
// concrete class: they ask FileSys::NewForType for an object of a
// file-type word, name it, and open, read, write, close, stat, rename or
// delete through its virtual operations.
//
// Every operation that takes an Error adds its failure there and never
// throws; once the Error holds a warning or worse the file layer treats
// the operation as failed. A file object belongs to one thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "StrBuf.h"

class CharSetCvt;
class Error;
class Md5Hash;
class StrList;

// The file-type word. The server names file types; the client turns the
// names into this word.
typedef unsigned int FileSysType;

enum FileSysTypeBits : FileSysType
{
    // The kind (type & FST_MASK) picks the class.
    FST_TEXT = 0x0001,
    FST_BINARY = 0x0002,
    FST_DIRECTORY = 0x0005, // results of DetectType only
    FST_SYMLINK = 0x0006,
    FST_RESOURCE = 0x0007,
    FST_SPECIAL = 0x0008,  // results of DetectType only
    FST_MISSING = 0x0009,  // results of DetectType only
    FST_CANTTELL = 0x000A, // results of DetectType only: unreadable
    FST_EMPTY = 0x000B,
    FST_UNICODE = 0x000C,
    FST_UTF16 = 0x000E,
    FST_APPEND = 0x0011,
    FST_APPLETEXT = 0x0201,
    FST_APPLEFILE = 0x0202,
    FST_MASK = 0x021F,

    FST_M_EXCL = 0x0020,      // opening for writing fails when the file exists
    FST_M_CLOSEHOOK = 0x0040, // CloseHook runs before the descriptor closes
    FST_M_EXEC = 0x0100,      // permission changes add the execute bits

    // Compression of the disk form.
    FST_C_MASK = 0x0C00,
    FST_C_GZIP = 0x0800,   // disk holds gzip, callers see plain content
    FST_C_GUNZIP = 0x0C00, // disk holds plain, callers see gzip data

    // Line ends of text on disk; none means the native form, LF.
    FST_L_MASK = 0xF000,
    FST_L_LF = 0x1000,
    FST_L_CR = 0x2000,
    FST_L_CRLF = 0x3000,
    FST_L_LFCRLF = 0x4000, // any form on reading, LF on writing

    // Binary content that is already compressed (DetectType only).
    FST_GZIP = 0x0402,
    FST_BINARY_EXEC = FST_BINARY | FST_M_EXEC,
};

// Line-end modes of the buffered text classes.
enum LineType
{
    LineTypeRaw = 0,    // LF on disk, bytes unchanged
    LineTypeCr = 1,     // CR on disk
    LineTypeCrLf = 2,   // CR LF on disk
    LineTypeLfCrLf = 3, // any on reading, LF on writing
};

// Permission modes (Chmod and the pending permission). On this host 0
// and 1 are the workspace forms 0444 and 0666 (0555 and 0777 when the
// type is executable); 2 to 5 are owner-only, for secrets.
enum FilePerm
{
    FPM_RO = 0,   // read only
    FPM_RW = 1,   // writable
    FPM_ROO = 2,  // owner read only
    FPM_RXO = 3,  // owner read and execute
    FPM_RWO = 4,  // owner read and write
    FPM_RWXO = 5, // owner read, write and execute
};

// Status bits of Stat.
enum FileStatBits
{
    FSF_EXISTS = 0x01, // for a symbolic link: its target exists
    FSF_WRITEABLE = 0x02,
    FSF_DIRECTORY = 0x04,
    FSF_SYMLINK = 0x08,
    FSF_SPECIAL = 0x10, // not a regular file (directories too)
    FSF_EXECUTABLE = 0x20,
    FSF_EMPTY = 0x40, // size 0 (directories too)
};

// Open modes.
enum FileOpenMode
{
    FOM_READ = 0,
    FOM_WRITE = 1,
    FOM_RW = 2,
};

// The classes that NewForType makes, one per row of the kind table.
enum FileSysClass
{
    FSC_NONE = 0,
    FSC_BUFFER,   // FileIOBuffer: text with a line-end mode
    FSC_COMPRESS, // FileIOCompress: binary with a gzip form
    FSC_BINARY,   // FileIOBinary
    FSC_SYMLINK,  // FileIOSymlink
    FSC_RESOURCE, // FileIOResource
    FSC_EMPTY,    // FileIOEmpty
    FSC_UNICODE,  // FileIOUnicode
    FSC_UTF16,    // FileIOUTF16
    FSC_APPEND,   // FileIOAppend
    FSC_APPLE,    // FileIOApple
};

class FileSys
{
public:
    // A new object for the type, owned by the caller; null for a kind
    // that no class handles. The object is on the interrupt clean-up
    // list from birth, so a temporary file goes when the program is
    // interrupted.
    static FileSys* NewForType(FileSysType type);
    // Which class a type gets, and the line-end mode it is made with.
    static FileSysClass ClassForType(FileSysType type);
    static LineType LineTypeFor(FileSysType type);
    // Makes an object of a class with its line-end mode; the one place
    // that names the concrete classes (FileSysCreate.cpp). Null for a
    // class this build does not have.
    static FileSys* Create(FileSysClass c, LineType lineType);

    static int IsTextType(FileSysType type);
    static int IsUnicodeType(FileSysType type);
    // Exactly "rw" is writable (1); anything else read only (0).
    static int IsWritePerm(const StrPtr& perm);
    // The permission bits of a mode for a type, before the mask.
    static int PermBits(int perm, FileSysType type);

    // The chunk size of every copy, comparison, digest and whole-file
    // read (tunable filesys.bufsize).
    static int BufferSize();
    // 1 when a file of that name exists (for a link: its target).
    static int Exists(const char* name);
    // Whether symbolic links can be made here; asked once per process.
    static int CanCreateSymlinks();

    // The longest name SetPath takes without complaint.
    static constexpr int kMaxPath = 4096;

    FileSys();
    FileSys(const FileSys&) = delete;
    FileSys& operator=(const FileSys&) = delete;
    virtual ~FileSys();

    virtual void SetIoBufferSize(int /*size*/) {}
    // While writing, bytes gather into blocks of up to size before they
    // reach the disk; 0 (the default) writes each call through. Classes
    // without a descriptor of their own ignore it.
    virtual void SetWriteBlock(int /*size*/) {}
    virtual void SetMarker() { marker = 1; }
    virtual void AttachDigest(Md5Hash* digest) { checksum = digest; }
    // The "\\?\" long-name forms have no counterpart here: the mode
    // stays 0 whatever filesys.windows.lfn says.
    virtual void CheckLongPath(const StrPtr& /*name*/) {}
    // Sets the name; longer than kMaxPath adds the length error (the
    // name is set all the same).
    virtual void SetPath(const StrPtr& name, Error* e);
    virtual void SetPath(const StrPtr& name);
    void SetPath(const char* name) { SetPath(StrPtr(name)); }
    virtual const StrPtr* Path() const { return &path; }

    // Names the file by an open folder (the descriptor is taken over) and
    // a name in it. Every later operation then runs relative to that
    // folder, so what was checked is what is acted on even when the path
    // is changed on disk meanwhile, and a link in the last place is acted
    // on as a link, never followed. A folder of -1 makes an object that
    // refers to nothing: it reads as missing and every change fails.
    // SetPath drops the anchor (the path stays the name shown).
    void Anchor(int folder, const StrPtr& name);
    int IsAnchored() const { return anchored; }
    // An anchored file opened for reading follows a link in the last
    // place (its target was checked); nothing else does.
    void SetReadsFollowLink(int on) { followReads = on; }
    // Takes the other object's path and anchor (its own copy of the
    // folder descriptor).
    void AnchorLike(const FileSys& other);
    // The anchored folder's device and inode as whoever anchored found
    // them, so that later checks of the folder need no status call; 0
    // when not noted (every new anchor drops them).
    void NoteFolderId(uint64_t dev, uint64_t ino)
    {
        folderDev = dev;
        folderIno = ino;
        folderIdKnown = 1;
    }
    int FolderId(uint64_t& dev, uint64_t& ino) const
    {
        dev = folderDev;
        ino = folderIno;
        return folderIdKnown;
    }
    // What whoever anchored found at the name (its type and permission
    // bits, 0 for nothing there, and its size), so that the first status
    // asked of it needs no call; every later one asks again, and a new
    // anchor or path drops it.
    void NoteStat(uint32_t mode, int64_t size)
    {
        notedMode = mode;
        notedSize = size;
        statNoted = 1;
    }
    // The folder and name the *at calls take: AT_FDCWD and the path when
    // the object is not anchored.
    int AtFolder() const;
    const char* AtName() const { return anchored ? leaf.Text() : path.Text(); }
    virtual int WritesViaTemp() { return 1; }
    virtual void SetCharSetCvt(CharSetCvt* /*cvt*/) {}

    virtual void Open(int openMode, Error* e) = 0;
    virtual void Write(const char* buf, int len, Error* e) = 0;
    // The count read, 0 at the end, -1 on error.
    virtual int Read(char* buf, int len, Error* e) = 0;
    // After writing applies the pending modification time and
    // permission.
    virtual void Close(Error* e) = 0;

    virtual int Stat() = 0;
    // Seconds since 1970; -1 when unknown.
    virtual int GetModTime() = 0;
    virtual void Truncate(int64_t offset, Error* e) = 0;
    virtual void Truncate(Error* e) = 0;
    virtual void Unlink(Error* e) = 0;
    // Moves this file onto the target's name, replacing the target
    // atomically; neither file is lost when it fails.
    virtual void Rename(FileSys* target, Error* e) = 0;
    virtual void Chmod(int perm, Error* e) = 0;
    virtual void ApplyModTime(Error* e) = 0;
    virtual void ApplyAttributes(int /*bits*/, Error* /*e*/) {}
    virtual void CloseHook(Error* /*e*/) {}
    virtual int PermIsExactly(int /*perm*/) { return 1; }
    virtual int Descriptor() { return -1; }
    virtual int GetOwnerId() { return 0; }
    virtual int64_t FileSize() { return 0; }
    virtual void Seek(int64_t /*offset*/, Error* /*e*/) {}
    virtual int64_t Tell() { return 0; }

    // Names this object as a new temporary file beside the path (in its
    // directory) and creates it empty and exclusively; a name that is
    // taken gets a fresh one. The object is marked temporary. 0 with an
    // error after filesys.maketmp names were all taken.
    virtual int NameTempBeside(const StrPtr& path, Error* e = nullptr);
    // The same beside another object; when that one is anchored the new
    // file is made in its folder and anchored there too.
    int NameTempBeside(const FileSys& near, Error* e = nullptr);
    // The same, anchored on near's own folder descriptor (no copy of it):
    // near must outlive this object and keep its anchor meanwhile.
    int NameTempSharing(const FileSys& near, Error* e = nullptr);
    // The same in the temporary directory: TMPDIR, else TEMP, else TMP,
    // else /tmp; ten tries.
    int NameTempInTempDir(Error* e = nullptr);

    // Creates an empty file of a new temporary name in the directory,
    // exclusively (0600), drawing a fresh name while names are taken;
    // the open descriptor, or -1 with errno set. name holds the last
    // name drawn.
    static int MakeTempFile(const StrPtr& dir, int tries, StrBuf& name);
    // The same in an open folder; name gets the bare name drawn.
    static int MakeTempFileAt(int folder, int tries, StrBuf& name);
    // Whether a bare name has the form of the temporary names drawn here.
    static int IsTempName(const char* name);
    // Removes the temporary files a killed run left in an open folder:
    // names of the temporary form, regular files of this user that no
    // live writer holds locked. The count removed.
    static int SweepStaleTemps(int folder);

    // A new list of the names in the directory named by the path,
    // without "." and ".."; the caller deletes it.
    virtual StrList* ListDir(Error* e);
    // Creates the directory that holds the path, with missing parents.
    virtual void MakeDir(const StrPtr& path, Error* e);
    // Deletes a directory and everything in it; links are removed, never
    // followed.
    virtual void RemoveTree(const StrPtr& dir, Error* e);
    // Removes the directory that holds the path, then its parents while
    // they are empty; stops at a link.
    virtual void RemoveEmptyDirs(const StrPtr& path, Error* e);
    // One line without its LF: 1 when it ended with LF, -1 when cut at
    // BufferSize or by the end of the file, 0 at the end.
    virtual int ReadLine(StrBuf* line, Error* e);
    // MD5 of the content (as Read gives it), 32 upper-case hex digits.
    virtual void ContentDigest(StrBuf& hex, Error* e);

    // 1 when the contents differ. A file that cannot be opened or read
    // counts as different, and the failure is reported.
    int ContentsDiffer(FileSys* other, Error* e);
    // Opens this for reading and the target for writing with the mode as
    // its pending permission, copies, closes both, applies the mode.
    void CopyTo(FileSys* target, int perm, Error* e);
    // Chmod, else rewrite the file through a temporary copy with the
    // mode and rename it over.
    void ForceChmod(int perm, Error* e);
    void ReadWhole(StrBuf* text, Error* e);
    void ReadRest(StrBuf* text, Error* e);
    void WriteWhole(const StrPtr& text, Error* e);

    // 1 when the list (';'-separated directories) is empty or the file
    // lies under one of them. The names are compared as texts: a link
    // inside a listed directory may lead anywhere, so no confinement may
    // rest on this (WorkspaceGuard resolves the links).
    int IsUnderAnyDir(const StrPtr& dirs);
    static int IsUnderDir(const StrPtr& name, const StrPtr& dir);

    // Kind of an existing file from its status and first bytes; a scan
    // size below 0 means the tunable filesys.binaryscan.
    FileSysType DetectType(int scanSize = -1);

    void SetType(FileSysType t) { type = t; }
    FileSysType GetType() const { return type; }
    int GetOpenMode() const { return mode; }
    void SetPerm(int p) { perms = p; }
    int GetPerm() const { return perms; }
    void SetModTimePending(int t) { modTime = t; }
    void SetSizeHint(int64_t size) { sizeHint = size; }
    int64_t GetSizeHint() const { return sizeHint; }
    // A temporary file is deleted with its object or on an interrupt.
    void SetDeleteOnClose() { isTemp.store(1, std::memory_order_relaxed); }
    void ClearDeleteOnClose() { isTemp.store(0, std::memory_order_relaxed); }
    int IsDeleteOnClose() const { return isTemp.load(std::memory_order_relaxed); }
    int GetPathCharSet() const { return pathCharSet; }
    void SetPathCharSet(int c) { pathCharSet = c; }
    int GetContentCharSet() const { return contentCharSet; }
    void SetContentCharSet(int c) { contentCharSet = c; }
    int GetMarker() const { return marker; }
    int GetLongNameMode() const { return lfn; }

    // Adds "%operation%: %arg%: %errmsg%" with the system's text for the
    // error number; for the file classes of every layer.
    static void SysError(Error* e, const char* operation, const StrPtr& arg, int errnum);

protected:
    // Warnings and worse stop the file layer; information does not.
    static bool Failed(const Error* e);
    // The clean-up of an interrupt: removes a temporary file.
    static void OnInterrupt(void* object);
    // Draws names until one is created exclusively in the directory.
    int CreateTempIn(const StrPtr& dir, int tries, Error* e);

    int mode = FOM_READ;
    int perms = FPM_RO;
    int modTime = 0;
    int64_t sizeHint = 0;
    StrBuf path;
    FileSysType type = 0;
    Md5Hash* checksum = nullptr;
    int marker = 0;
    int lfn = 0;
    // Read by the interrupt thread.
    std::atomic<int> isTemp{0};
    int pathCharSet;
    int contentCharSet;
    // The descriptor a new temporary file was created with, kept for its
    // first open for writing so that the file is opened once; -1 when
    // none (dropped when the object is named anew).
    int createdFd = -1;
    void DropCreated();
    void CopyFolderId(const FileSys& other);
    int NameTempNear(const FileSys& near, int share, Error* e);
    // The anchor: folder descriptor (or -1) and the name in it.
    int anchored = 0;
    int followReads = 0;
    int folderFd = -1;
    int folderShared = 0; // folderFd belongs to the object named beside
    StrBuf leaf;
    // The permission bits this object last gave its file, -1 for none
    // (the file may have others).
    int modeApplied = -1;
    int folderIdKnown = 0;
    uint64_t folderDev = 0;
    uint64_t folderIno = 0;
    int statNoted = 0;
    uint32_t notedMode = 0;
    int64_t notedSize = 0;
};
