// ClientMerge2: the two-way merge of a file that cannot be merged by
// lines: the server's version is received whole, and the choice is
// between yours and theirs. With the base's digest known, the digests
// tell who changed what.
#pragma once

#include <memory>

#include "ClientMerge.h"
#include "Md5Hash.h"
#include "StrBuf.h"

class ClientUser;

class ClientMerge2 : public ClientMerge
{
public:
    // Takes the workspace file and the object for their copy.
    ClientMerge2(ClientUser* ui, FileSys* yours, FileSys* theirs);
    ~ClientMerge2() override;

    int AutoResolve(int mode) override;
    int Resolve(Error* e) override;
    int CheckMergedResult() override { return 1; }
    int MarkersResolved() override { return 1; }

    FileSys* BaseFile() override { return nullptr; }
    FileSys* YourFile() override { return yours; }
    FileSys* TheirFile() override { return theirs; }
    FileSys* ResultFile() override { return nullptr; }

    int YourChunks() override { return onlyYours; }
    int TheirChunks() override { return onlyTheirs; }
    int BothChunks() override { return bothAlike; }
    int ConflictChunks() override { return conflict; }

    const StrPtr* MergeDigest() override { return nullptr; }
    const StrPtr* YourDigest() override { return yourDigest.Length() ? &yourDigest : nullptr; }
    const StrPtr* TheirDigest() override { return theirDigest.Length() ? &theirDigest : nullptr; }

    void SetNames(const StrPtr*, const StrPtr*, const StrPtr*) override {}
    void SetBaseDigest(const StrPtr* digest) override;
    void SetShowAll() override {}
    void SetDiffFlags(const StrPtr*) override {}

    void Open(const StrPtr& path, Error* e, CharSetCvt* cvt, int charSet) override;
    void Write(const StrPtr& data, const StrPtr* bits, Error* e) override;
    void Close(Error* e) override;
    void Select(int choice, Error* e) override;
    void SetResultPerms(const StrPtr* perms, Error* e) override { SetYourPerms(perms, e); }
    void SetYourPerms(const StrPtr* perms, Error* e) override;
    void SetTheirTime(const StrPtr* time) override;

private:
    ClientUser* ui;
    FileSys* yours;
    FileSys* theirs;
    std::unique_ptr<CharSetCvt> converter;
    Md5Hash theirMd5;
    StrBuf baseDigest, yourDigest, theirDigest;
    int compareDigests = 0;
    int onlyYours = 0, onlyTheirs = 0, bothAlike = 0, conflict = 0;
};
