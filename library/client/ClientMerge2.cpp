/*
 * Receives their version whole into a temporary file beside the workspace file and settles which
 * of the two complete files stays. Open digests yours, Write digests theirs as it arrives, and
 * Close turns both into four flags, so the three must run in that order, with SetBaseDigest before
 * Open. AutoResolve reads the flags, or compares the contents when no base digest was given.
 * Resolve starts from that answer and asks the user; Select then acts on the choice number.
 */
#include "ClientMerge2.h"

#include "CharSetCvt.h"
#include "ClientFile.h"
#include "ClientUser.h"
#include "Error.h"
#include "FileSys.h"
#include "MsgClient.h"

namespace
{
const char* const kHelp2[] = {
    "Two-way merge options:",
    "",
    "    Accept:",
    "            at              Keep only changes to their file.",
    "            ay              Keep only changes to your file.",
    "",
    "    Diff:",
    "            d               Diff their file against your file.",
    "",
    "    Edit:",
    "            et              Edit their file (read only).",
    "            ey              Edit your file (read/write).",
    "",
    "    Misc:",
    "            s               Skip this file.",
    "            h               Print this help message.",
    "            ^C              Quit the resolve operation.",
    "",
    "The suggested accept option is shown in brackets in the prompt.",
    nullptr,
};
} // namespace

// Takes ownership of both file objects, which the destructor deletes; ui is only borrowed.
ClientMerge2::ClientMerge2(ClientUser* ui, FileSys* yours, FileSys* theirs)
    : ui(ui), yours(yours), theirs(theirs)
{
}

ClientMerge2::~ClientMerge2()
{
    // The converter is a member, so it is destroyed after this body and theirs never outlives it.
    delete theirs;
    delete yours;
}

void ClientMerge2::SetBaseDigest(const StrPtr* digest)
{
    // Without a digest compareDigests stays 0, and AutoResolve falls back to comparing contents.
    if (!digest) return;
    baseDigest.Set(*digest);
    compareDigests = 1;
}

void ClientMerge2::Open(const StrPtr& path, Error* e, CharSetCvt* cvt, int charSet)
{
    yours->SetPath(path);
    if (anchorFrom) yours->AnchorLike(*anchorFrom);
    yours->SetContentCharSet(charSet);
    theirs->SetContentCharSet(charSet);
    // When nothing exists at the path, yourDigest stays empty, and Close then counts yours as
    // changed from a non-empty base digest.
    if (compareDigests && (yours->Stat() & (FSF_EXISTS | FSF_SYMLINK)))
    {
        Error read;
        ClientFile::DigestOf(yours, yourDigest, read);
    }
    // The temporary name is derived from yours, so its path and anchor must be set by now.
    if (!theirs->NameTempBeside(*yours, e)) return;
    theirs->SetDeleteOnClose();
    converter.reset(cvt ? cvt->Duplicate() : nullptr);
    theirs->SetCharSetCvt(converter.get());
    theirs->Open(FOM_WRITE, e);
}

void ClientMerge2::Write(const StrPtr& data, const StrPtr*, Error* e)
{
    theirs->Write(data.Text(), data.Length(), e);
    if (compareDigests) theirMd5.Update(data);
}

void ClientMerge2::Close(Error* e)
{
    theirs->Close(e);
    theirs->SetCharSetCvt(nullptr);
    if (!compareDigests) return;
    theirMd5.FinalHex(theirDigest);
    // With base A, yours B and theirs A only onlyYours becomes 1, and AutoResolve returns 5. If
    // all three are equal, all four flags stay 0 and it returns 4.
    bool youChanged = yourDigest != baseDigest;
    bool theyChanged = theirDigest != baseDigest;
    onlyYours = youChanged && !theyChanged;
    bothAlike = youChanged && theyChanged && yourDigest == theirDigest;
    conflict = youChanged && theyChanged && yourDigest != theirDigest;
    onlyTheirs = !youChanged && theyChanged;
}

int ClientMerge2::AutoResolve(int mode)
{
    Error m;
    if (compareDigests)
    {
        m.AddId(MsgClient::NonTextChunks) << onlyYours << onlyTheirs << bothAlike << conflict;
        ui->Message(&m);
        if (conflict) return 1;
        return onlyYours ? 5 : 4;
    }
    Error differ;
    // With no base nobody can tell who made a change, so differing contents are left to the user;
    // mode alters only the message.
    if (yours->ContentsDiffer(theirs, &differ))
    {
        m.AddId(mode == kForce ? MsgClient::NonTextMerge : MsgClient::MustResolve);
        ui->Message(&m);
        return 1;
    }
    m.AddId(MsgClient::NonTextChunks) << 0 << 0 << 1 << 0;
    ui->Message(&m);
    return 4;
}

int ClientMerge2::Resolve(Error* e)
{
    int suggest = AutoResolve(kForce);
    // On a conflict the suggestion is 1 and the default is empty, so an empty reply ends as an
    // unknown option and the prompt returns.
    const char* def = suggest == 4 ? "at" : suggest == 5 ? "ay" : "";
    bool editable = FileSys::IsTextType(yours->GetType()) && FileSys::IsTextType(theirs->GetType());
    for (;;)
    {
        Error q;
        q.AddId(editable ? MsgClient::AcceptEditSkipPrompt : MsgClient::AcceptSkipPrompt) << def;
        StrBuf prompt, reply;
        q.Format(prompt);
        ui->Prompt(prompt, reply, 0, e);
        if (e->Test()) return 0;
        if (!reply.Length()) reply.Set(def);
        // At most two characters count: "atx" acts as "at", but "skip" becomes "sk" and is
        // unknown.
        StrBuf cmd(StrPtr(reply.Text(), reply.Length() > 2 ? 2 : reply.Length()));
        Error err;
        if (cmd == "?" || cmd == "h")
            ui->PrintHelp(kHelp2);
        else if (cmd == "at")
            return 4;
        else if (cmd == "ay")
            return 5;
        else if (cmd == "s")
            return 1;
        else if (cmd == "d")
            ui->Diff(theirs, yours, 1, nullptr, &err);
        else if (cmd == "et")
            ui->EditFile(theirs, &err);
        else if (cmd == "ey")
            ui->EditFile(yours, &err);
        else
            err.AddId(MsgClient::UnknownFlag);
        if (err.Test()) ui->Message(&err);
    }
}

void ClientMerge2::Select(int choice, Error* e)
{
    // Choice 5 needs no work because yours is already in place; 0 and 1 leave it untouched too.
    if (choice != 4) return;
    theirs->SetPerm(FPM_RW);
    theirs->Rename(yours, e);
}

void ClientMerge2::SetYourPerms(const StrPtr* perms, Error* e)
{
    yours->ForceChmod(perms && FileSys::IsWritePerm(*perms) ? FPM_RW : FPM_RO, e);
}

void ClientMerge2::SetTheirTime(const StrPtr* time)
{
    if (time) theirs->SetModTimePending(time->Atoi());
}
