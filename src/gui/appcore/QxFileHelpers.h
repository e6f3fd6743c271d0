// What the server reports about files, read for the panes: the file-type
// suffix of a row, the state flags that pick a file's icon, the order of
// file names in the depot tree, and the client-library file type under
// which a workspace file is digested.
//
// The file-state functions take CQxFileFacts, the few values of a file
// record they read, so that they stand apart from the record itself.
#pragma once

#include <string>

// The parts of a file type, read by ParseFileTypeText. Whatever a type
// does not name keeps the value the caller set.
struct CQxFileTypeParts
{
    int base = 0;        // 0 text, 1 binary, 2 symlink, 3 resource, 4 apple, 5 unicode, 6 utf16
    int storage = 0;     // 0 none given, 1 compressed full file, 2 deltas, 3 full file
    int keywords = 0;    // "k" (or "o")
    int writable = 0;    // "w"
    int executable = 0;  // "x"
    int oldKeywords = 0; // "o"
    int modTime = 0;     // "m"
    int exclusive = 0;   // "l"
    int headOnly = 0;    // "S"
    int keptRevs = 0;    // revisions kept with "S"
    int unknownModifier = 0;
};

// The type suffix " <type>" of a row text. Without one, base and storage
// are -1.
void ParseFileTypeText(const std::wstring& text, CQxFileTypeParts& parts);

// Open actions of a file record.
enum
{
    kFileActionNone = 0,
    kFileActionAdd = 2,
    kFileActionEdit = 3,
    kFileActionDelete = 4,
    kFileActionBranch = 5,
    kFileActionIntegrate = 6,
    kFileActionImport = 7,
};

// File-state flags: the bits that select a composed file icon.
enum
{
    kFileStateNewerThanHead = 0x1, // depot form: have above head, no own action
    kFileStateText = 0x2,
    kFileStateBinary = 0x4,
    kFileStateMyEdit = 0x8,
    kFileStateMyDelete = 0x10,
    kFileStateMyAdd = 0x20,
    kFileStateOtherEdit = 0x40,
    kFileStateOtherDelete = 0x80,
    kFileStateOtherAdd = 0x100,
    kFileStateMyLock = 0x200,
    kFileStateOtherLock = 0x400,
    kFileStateHaveHead = 0x800,
    kFileStateOutOfDate = 0x1000, // depot form; pending form: needs resolving
};

// The forms of GetFileStateFlags.
enum
{
    kFileFormDepot = 0,
    kFileFormPending = 1,
};

// What the file-state functions read of a file record.
struct CQxFileFacts
{
    std::wstring headType; // file type of the head revision
    int haveRev = 0;       // 0: not in the workspace
    int headRev = 0;
    int myAction = kFileActionNone;
    int otherAction = kFileActionNone;
    bool myLock = false;
    bool otherLock = false;
    bool openedExclusiveByMe = false;
    bool openedExclusiveByOther = false;
    bool unresolved = false;
    bool isTextFile = false;
    std::wstring digest;     // the server's digest of the head revision; empty: none
    std::wstring clientPath; // the workspace file
};

// The icon's flags of a file in the depot or the pending form.
int GetFileStateFlags(const CQxFileFacts& file, int form);

// The client-library file type a workspace file is digested as: the
// text kinds (unicode, utf16, else text) for a text file, else apple,
// resource, symlink or binary by the head type.
unsigned LocalFileTypeOf(const CQxFileFacts& file);

// The depot tree's order, without case: by extension and then name, or
// by name with every "'" and "-" left out.
int CompareFileNames(const std::wstring& a, const std::wstring& b, bool byExtension);
