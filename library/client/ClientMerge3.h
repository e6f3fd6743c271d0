// ClientMerge3: the three-way merge of a text file. The server streams
// the merge as chunks tagged with where each belongs (base, theirs,
// yours, result, conflict); the engine writes the base, their and the
// merged copy, counts the kinds of change, and puts marker lines around
// conflicts. ClientMerge32 is the same without a common base.
#pragma once

#include <memory>

#include "ClientMerge.h"
#include "Md5Hash.h"
#include "StrBuf.h"

class ClientUser;

class ClientMerge3 : public ClientMerge
{
public:
    // Chunk bits.
    enum
    {
        kBase = 1,
        kTheirs = 2,
        kYours = 4,
        kResult = 8,
        kConflict = 16,
    };

    // Takes the four file objects: the workspace file, then the merged,
    // their and base copies.
    ClientMerge3(ClientUser* ui, FileSys* yours, FileSys* result, FileSys* theirs, FileSys* base);
    ~ClientMerge3() override;

    int AutoResolve(int mode) override;
    int Resolve(Error* e) override;
    int CheckMergedResult() override;
    int MarkersResolved() override;

    FileSys* BaseFile() override { return base; }
    FileSys* YourFile() override { return yours; }
    FileSys* TheirFile() override { return theirs; }
    FileSys* ResultFile() override { return result; }

    int YourChunks() override { return yourChunks; }
    int TheirChunks() override { return theirChunks; }
    int BothChunks() override { return bothChunks; }
    int ConflictChunks() override { return conflictChunks; }

    const StrPtr* MergeDigest() override;
    const StrPtr* YourDigest() override { return &yourDigest; }
    const StrPtr* TheirDigest() override { return &theirDigest; }

    void SetNames(const StrPtr* baseName, const StrPtr* theirName, const StrPtr* yourName) override;
    void SetBaseDigest(const StrPtr*) override {}
    void SetShowAll() override { showAll = 1; }
    void SetDiffFlags(const StrPtr* flags) override;

    void Open(const StrPtr& path, Error* e, CharSetCvt* cvt, int charSet) override;
    void Write(const StrPtr& data, const StrPtr* bits, Error* e) override;
    void Close(Error* e) override;
    void Select(int choice, Error* e) override;
    void SetResultPerms(const StrPtr* perms, Error* e) override { SetYourPerms(perms, e); }
    void SetYourPerms(const StrPtr* perms, Error* e) override;
    void SetTheirTime(const StrPtr* time) override;

    // The marker lines: original, theirs, yours, both, end.
    const StrBuf& Marker(int i) const { return markers[i]; }
    int MarkersWritten() const { return markersWritten; }

protected:
    int ShowAll() const { return showAll; }

    ClientUser* ui;

private:
    // 1 when the merged copy still holds one of the marker lines.
    int HasMarkerLine();
    void WriteMarker(const StrBuf& line, Error* e);

    StrBuf markers[5];
    bool namesSet = false;
    FileSys* yours;
    FileSys* base;
    FileSys* theirs;
    FileSys* result;
    Md5Hash yourMd5, theirMd5, mergedMd5;
    StrBuf yourDigest, theirDigest, mergedDigest;
    int yourChunks = 0, theirChunks = 0, conflictChunks = 0, bothChunks = 0;
    // A file starts in common text: a change in the first chunk is
    // counted like any other.
    int previousBits = kBase | kTheirs | kYours | kResult;
    int markersWritten = 0;
    int showAll = 0;
    int noNewline = 0;
    StrBuf diffFlags;
    std::unique_ptr<CharSetCvt> cvtTheirs, cvtBase, cvtResult;
};

class ClientMerge32 : public ClientMerge3
{
public:
    using ClientMerge3::ClientMerge3;
    int AutoResolve(int mode) override;
};
