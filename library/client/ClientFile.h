// ClientFile: one file the server is writing into the workspace (or
// into a temporary copy for a diff or a match), kept under the
// request's handle from its open request to its close request. A
// failure on the way sets the error flag: later writes are ignored and
// the acknowledgement declines.
#pragma once

#include <memory>

#include "CharSetCvt.h"
#include "FileSys.h"
#include "LastChance.h"
#include "StrBuf.h"

class Error;
class Md5Hash;
class StrBufDict;

class ClientFile : public LastChance
{
public:
    ClientFile() = default;
    // The file goes with its object; an uncommitted one is deleted.
    ~ClientFile() override;

    // The file-type word of a wire type: up to three digit characters
    // (base kind, line-end mode, modifier); null gives text.
    static FileSysType TypeFromWire(const StrPtr* wire);
    // Whether the MD5 of a transfer is taken from the data as received
    // (text, unicode, utf16, Apple kinds, resource) rather than from the
    // bytes as written to disk.
    static int DigestsStream(FileSysType type);
    // MD5 of a file's content read through a converter from its
    // character set to UTF-8, as the server digests it.
    static void DigestOf(FileSys* f, StrBuf& hex, Error& e);
    // A converter between UTF-8 and a content character set; null when
    // the content is not translated.
    static CharSetCvt* NewConverter(int from, int to);

    FileSys* file = nullptr;     // being written
    FileSys* existing = nullptr; // replaced by file at commit; or none
    int isDiff = 0;
    StrBuf diffName;
    StrBuf diffFlags;
    StrBuf serverDigest;
    Md5Hash* checksum = nullptr;
    StrBufDict* matchDict = nullptr;
    std::unique_ptr<CharSetCvt> converter; // the file's, from UTF-8
    // The modification time the server asked for; 0 for none.
    int pendingTime = 0;
};

// The rows of the table that names a detected file type for the server.
struct ClientFileTypeName
{
    FileSysType type;
    int xfilesLevel; // the server level that knows the type
    int actionBelow;
    int actionAbove;
    const char* name;
    const char* oldName;        // for servers below the level; or null
    const char* compressedName; // or null
};

// Actions of the rows.
enum
{
    CFT_USE = 0,     // the name (or the forced one)
    CFT_ASSUME = 1,  // the old name, reported as assumed
    CFT_INSTEAD = 2, // the old name, reported as used instead
    CFT_BYSIZE = 3,  // the name, or the compressed one when large
    CFT_REFUSE = 4,  // cannot be added
};

extern const ClientFileTypeName kClientFileTypeNames[];
