// ClientMerge: the merge engine of one file being resolved, kept under
// the request's handle from the open request to the close request. The
// server streams the versions into it; then it decides by itself or the
// user chooses through ClientUser::ResolveMerge, and the chosen version
// becomes the workspace file.
//
// Choices: 0 quit, 1 skip, 2 accept merged, 3 accept edited, 4 accept
// theirs, 5 accept yours.
#pragma once

#include "LastChance.h"

class CharSetCvt;
class Error;
class FileSys;
class StrPtr;

class ClientMerge : public LastChance
{
public:
    // Modes of AutoResolve.
    enum
    {
        kAuto = 0,
        kSafe = 1,
        kForce = 2,
    };

    virtual int AutoResolve(int mode) = 0;
    // The console dialogue.
    virtual int Resolve(Error* e) = 0;
    virtual int CheckMergedResult() = 0;
    virtual int MarkersResolved() = 0;

    // The versions; null where the engine has none.
    virtual FileSys* BaseFile() = 0;
    virtual FileSys* YourFile() = 0;
    virtual FileSys* TheirFile() = 0;
    virtual FileSys* ResultFile() = 0;

    virtual int YourChunks() = 0;
    virtual int TheirChunks() = 0;
    virtual int BothChunks() = 0;
    virtual int ConflictChunks() = 0;

    // Hex digests; null where there is none.
    virtual const StrPtr* MergeDigest() = 0;
    virtual const StrPtr* YourDigest() = 0;
    virtual const StrPtr* TheirDigest() = 0;

    virtual void SetNames(const StrPtr* base, const StrPtr* theirs, const StrPtr* yours) = 0;
    virtual void SetBaseDigest(const StrPtr* digest) = 0;
    virtual void SetShowAll() = 0;
    virtual void SetDiffFlags(const StrPtr* flags) = 0;

    virtual void Open(const StrPtr& path, Error* e, CharSetCvt* cvt, int charSet) = 0;
    // The checked file object of the path Open is given: "yours" and the
    // copies beside it are then anchored where it is.
    void SetAnchorFrom(const FileSys* checked) { anchorFrom = checked; }
    virtual void Write(const StrPtr& data, const StrPtr* bits, Error* e) = 0;
    virtual void Close(Error* e) = 0;
    virtual void Select(int choice, Error* e) = 0;
    virtual void SetResultPerms(const StrPtr* perms, Error* e) = 0;
    virtual void SetYourPerms(const StrPtr* perms, Error* e) = 0;
    virtual void SetTheirTime(const StrPtr* time) = 0;

protected:
    const FileSys* anchorFrom = nullptr;
};
