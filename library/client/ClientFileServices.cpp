// The file services of the client: the server writes workspace files
// (and temporary copies for diffs and matches), deletes, checks,
// converts and moves them, and reads them back for a submit.
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "CharSetApi.h"
#include "CharSetCvt.h"
#include "Client.h"
#include "ClientFile.h"
#include "ClientProgressReport.h"
#include "ClientServices.h"
#include "ClientUser.h"
#include "DiffAnalysis.h"
#include "DiffOptions.h"
#include "DiffSequence.h"
#include "Error.h"
#include "IgnoreRules.h"
#include "Md5Hash.h"
#include "MsgClient.h"
#include "MsgSupp.h"
#include "StrBufDict.h"
#include "Tunables.h"
#include "WorkspaceGuard.h"

namespace
{
// This is 262144 bytes. OpenFile passes it to SetWriteBlock before the file is opened.
constexpr int kTransferWriteBlock = 256 << 10;

// The cast is not checked at run time, so the handlers below may only be called with an Rpc that
// really is a Client.
Client& ClientOf(Rpc& rpc)
{
    return static_cast<Client&>(rpc);
}

// Request values are views into the received message, which a reply
// may reuse: each handler copies what it keeps.
struct Var
{
    // A copy: a handler may change the variables it reads. Most values
    // are a few bytes long and are kept here, with no allocation.
    Var(StrDict& d, const char* name)
    {
        // An absent variable leaves present false and value as the empty, terminated string, so
        // reading Text() through the arrow operator works even then.
        StrPtr* v = d.Find(name);
        if (!v) return;
        present = true;
        const int n = v->Length();
        // The strict comparison leaves room for the terminator: 55 bytes still fit in small, while
        // 56 go to own.
        if (n < int(sizeof small))
        {
            std::memcpy(small, v->Text(), size_t(n));
            small[n] = 0;
            value.Set(small, n);
        }
        else
        {
            own.Set(*v);
            value.Set(own.Text(), own.Length());
        }
    }
    // value points into small or own of this same object, so a copy would refer to the buffer of
    // the object it was copied from.
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    const StrPtr* operator->() const { return &value; }
    // Null stands for a variable that was not sent, which callers can so tell apart from one that
    // was sent empty.
    const StrPtr* Ptr() const { return present ? &value : nullptr; }
    // This tests presence, not content: a variable sent with an empty value counts as true.
    explicit operator bool() const { return present; }
    StrPtr value{"", 0}; // always terminated
    bool present = false;

private:
    char small[56];
    StrBuf own;
};

ClientUser* Ui(Client& client)
{
    return client.CurrentUi();
}

// The user interface, when there is one, decides which FileSys object is made. The caller owns the
// result.
FileSys* MakeFile(Client& client, FileSysType type)
{
    ClientUser* ui = Ui(client);
    return ui ? ui->MakeFileSys(type) : FileSys::NewForType(type);
}

CharSetCvt* NewConverter(int from, int to)
{
    return ClientFile::NewConverter(from, to);
}

void DigestOf(FileSys* f, StrBuf& hex, Error& e)
{
    ClientFile::DigestOf(f, hex, e);
}

// The mask drops the modifier bits, so a symlink type that carries flags still compares equal to
// the plain one.
bool IsSymlinkType(FileSysType t)
{
    return (t & FST_MASK) == FST_SYMLINK;
}

// Whether the kind on disk agrees with the type the server knows.
bool KindsAgree(FileSys* f, int status)
{
    // Where links cannot be created, a symlink type is expected to be an ordinary file on disk.
    // There a plain file agrees with the type and a real link does not.
    bool linkType = IsSymlinkType(f->GetType()) && FileSys::CanCreateSymlinks();
    return bool(status & FSF_SYMLINK) == linkType;
}

// This only queues the two variables. They reach the server with the Confirm or Invoke that the
// caller makes next.
void PutDigestAnswer(Client& client, const StrPtr& digest)
{
    client.Put("status", "same");
    client.Put("digest", digest);
}

// Only the write bit of the wire permissions matters here: the file ends up either read-write or
// read-only.
void ApplyPerms(FileSys* f, const StrPtr& perms, Error& e)
{
    f->ForceChmod(FileSys::IsWritePerm(perms) ? FPM_RW : FPM_RO, &e);
}

// The best match among the candidates "toFile<n>" for the received
// copy: the one with the longest runs in common.
void ComputeMatch(Client& client, ClientFile* cf, Error& e)
{
    // OpenFile fills this dictionary for client-OpenMatch only, so a handle opened in another way
    // ends here with a missing-variable error.
    StrBufDict* match = cf->matchDict;
    if (!match)
    {
        client.ReportMissing(StrPtr("clientCloseMatch"), &e);
        return;
    }
    DiffOptions options;
    options.Parse(match->Find("diffFlags"));
    // A candidate must score above 0 to be chosen. If none shares a run with the received copy,
    // best stays -1 and no result is stored, which AckMatch later recognises by the missing keys.
    int best = -1, bestScore = 0;
    int64_t upper = 0;
    for (int i = 0;; ++i)
    {
        StrPtr* to = match->FindAt("toFile", i);
        if (!to) break;
        // Each candidate has its own error, so one that cannot be resolved or read is passed over
        // without failing the whole match.
        Error local;
        StrBuf resolved;
        if (!client.CheckFilePath(*to, Client::kFileMayBeTemp, 0, resolved, local))
        {
            client.ReportHandlerError(local);
            continue;
        }
        std::unique_ptr<FileSys> candidate(MakeFile(client, cf->file->GetType()));
        if (!candidate) continue;
        candidate->SetContentCharSet(cf->file->GetContentCharSet());
        candidate->SetPath(resolved);
        DiffSequence a(cf->file, options, &local);
        if (local.Test()) break; // the received copy itself cannot be read
        DiffSequence b(candidate.get(), options, &local);
        if (local.Test()) continue;
        DiffAnalysis analysis(&a, &b, 0);
        int score = 0;
        // The score is the total length of the common runs, measured in the received copy. Runs
        // covering 0 to 3 and 5 to 9 give 3 + 4 = 7, and upper becomes at least 9. upper is kept
        // across all the candidates compared, not just for the best one.
        for (DiffRun* r = analysis.FirstRun(); r; r = r->next)
        {
            score += r->endA - r->startA;
            if (r->endA > upper) upper = r->endA;
        }
        // The strict comparison means that on a tie the candidate with the lower number wins.
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    cf->file->Close(&e);
    if (best >= 0)
    {
        // The winner is stored under the plain names, beside the numbered entries it came from.
        // AckMatch looks for exactly these four keys.
        match->Put("index", match->FindAt("index", best));
        match->Put("toFile", match->FindAt("toFile", best));
        match->PutInt("lower", bestScore);
        match->PutInt("upper", int(upper + 1));
    }
}
} // namespace

// Starts a transfer. A ClientFile is registered under the server's handle, and WriteFile and
// CloseFile find it there in later messages. When the open fails, the object stays registered with
// its error set, so the blocks that still arrive are dropped quietly instead of hitting an unknown
// handle.
void ClientServices::OpenFile(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    Var func(client, "func"), handle(client, "handle"), type(client, "type");
    // Reading a Var never fails, so required variables are also named to Need, which records a
    // missing one in e. A single test then covers them all.
    client.Need("func", &e);
    client.Need("handle", &e);
    client.TranslatedFnames()->Need("path", &e);
    if (e.Test()) return;
    Var time(client, "time"), noclobber(client, "noclobber"), fileSize(client, "fileSize"),
        perms(client, "perms"), diffFlags(client, "diffFlags"), digest(client, "digest");
    // The time is cleared here and set again by CloseFile, so a transfer that fails does not leave
    // the time of an earlier file behind.
    client.SetSyncTime(0);
    bool isMatch = func.value == "client-OpenMatch";
    // A match is handled as a diff with a dictionary added, so everything below that tests isDiff
    // applies to matches too.
    bool isDiff = isMatch || func.value == "client-OpenDiff";

    auto* cf = new ClientFile;
    // A diff target may be a temporary file and is reached through a link. A file to be written is
    // addressed as the link itself, because the link is what gets replaced.
    cf->file = client.FileForRequest(
        "path", type.Ptr(),
        isDiff ? Client::kFileMayBeTemp | Client::kFileThrough : Client::kFileLinkItself, e);
    if (isMatch && cf->file)
    {
        // The match is computed only when the file is closed, several messages later, so the
        // request's values are copied into a dictionary that lives with the ClientFile.
        cf->matchDict = new StrBufDict;
        for (const char* name : {"fromFile", "key", "diffFlags"})
            if (StrPtr* v = client.Find(name)) cf->matchDict->Put(name, *v);
        for (int i = 0;; ++i)
        {
            // The list ends at the first number without a toFile. An index is optional and does
            // not end it.
            StrPtr* to = client.TranslatedFnames()->FindAt("toFile", i);
            StrPtr* index = client.FindAt("index", i);
            if (!to) break;
            cf->matchDict->PutAt("toFile", i, *to);
            if (index) cf->matchDict->PutAt("index", i, *index);
        }
    }
    // Even without a file the object is registered, marked as failed, so that later messages for
    // this handle find it.
    if (!cf->file) cf->SetError();
    if (handle.value == "sync") client.Handles().TakeErrorFlag(handle.value);
    // Ownership passes to the handle table only when Register succeeds. After a failure the object
    // is still ours and must be deleted here.
    if (!client.Handles().Register(handle.value, cf, &e))
    {
        delete cf;
        client.ReportHandlerError(e);
        return;
    }
    if (!cf->file) return;

    FileSys* f = cf->file;
    FileSysType fileType = f->GetType();
    if (isDiff)
    {
        cf->isDiff = 1;
        // The workspace name has to be saved before the next step gives the received copy a
        // temporary name. CloseFile compares the copy with the file of this saved name.
        cf->diffName.Set(*f->Path());
        cf->diffFlags.Set(diffFlags.value);
        // The name is noted only once it has been assigned, and CloseFile takes the note back
        // before the object is deleted.
        if (f->NameTempInTempDir(&e)) client.NoteOwnTemp(*f->Path());
        f->SetDeleteOnClose();
    }
    else
    {
        int st = f->Stat();
        // Either bit counts as existing, so a link is taken into account even when FSF_EXISTS is
        // not set for it.
        bool exists = st & (FSF_EXISTS | FSF_SYMLINK);
        if (!exists && f->IsAnchored() && f->AtFolder() < 0)
        {
            // The folders are made from the workspace root down, never
            // through a link.
            Error made;
            if (!client.AnchorFile(f, Client::kFileLinkItself, 1, made)) e = made;
        }
        // The empty branch is deliberate: an error from the step above skips the whole chain, so
        // nothing on disk is touched after it.
        if (e.Test())
            ;
        else if (noclobber && (st & FSF_WRITEABLE) && !(st & FSF_SYMLINK))
            e.AddId(MsgClient::ClobberFile) << f->Path();
        else if ((st & FSF_EXISTS) && (st & FSF_SPECIAL) && !(st & FSF_SYMLINK))
            e.AddId(MsgClient::NotRegular) << f->Path();
        else if (!(st & FSF_SPECIAL) && f->WritesViaTemp())
        {
            // The content goes to a new file beside the name and replaces
            // what is there (or takes the free name) only when complete
            // and verified; what killed runs left there goes first.
            client.SweepStaleTemps(f);
            FileSys* temp = MakeFile(client, fileType);
            temp->SetContentCharSet(f->GetContentCharSet());
            // From here on cf->file is the temporary that receives the data, and cf->existing is
            // the name it will take. CloseFile renames the one onto the other.
            cf->existing = f;
            cf->file = f = temp;
            // The handle deletes the temporary before the file it
            // replaces, so the two share the folder's descriptor.
            f->NameTempSharing(*cf->existing, &e);
            f->SetDeleteOnClose();
        }
        else if (st & FSF_SYMLINK)
        {
            // The link is removed first, since writing through it would change the file it points
            // to. The new file is deleted on close unless CloseFile commits it.
            f->Unlink(&e);
            f->SetDeleteOnClose();
        }
        else if (st & FSF_EXISTS)
        {
            // A failure here is ignored because the Open below reports a file that cannot be
            // written. Delete-on-close is not set on this branch, as the file was there before the
            // transfer.
            Error ignored;
            f->ForceChmod(FPM_RW, &ignored);
        }
        else if (!(st & FSF_EXISTS))
        {
            // The detailed error from MakeDir is replaced by one message that names the file. With
            // that error set, the Open below is skipped.
            Error made;
            f->MakeDir(*f->Path(), &made);
            if (made.Test()) e.AddId(MsgClient::MkDir) << f->Path();
            // The new file stays provisional until CloseFile clears this mark after a successful
            // commit.
            f->SetDeleteOnClose();
            // Created exclusively: a link slipped in under the new name is
            // not followed out of the workspace.
            f->SetType(fileType | FST_M_EXCL);
        }
        if (perms && FileSys::IsWritePerm(perms.value)) f->SetPerm(FPM_RW);
        // The time is kept twice: the file applies it to itself, and pendingTime lets CloseFile
        // report it as the sync time.
        if (time)
        {
            cf->pendingTime = time->Atoi();
            f->SetModTimePending(cf->pendingTime);
        }
        if (fileSize) f->SetSizeHint(fileSize->Atoi64());
    }
    if (!e.Test())
    {
        // Verification needs all three: a digest from the server, the tunable switched on, and a
        // file that is not a link. Otherwise checksum stays null and CloseFile skips the
        // comparison.
        if (digest && Tunables::Get(T_LBR_VERIFY_OUT) && !IsSymlinkType(fileType))
        {
            cf->serverDigest.Set(digest.value);
            cf->checksum = new Md5Hash;
            // Exactly one side feeds the checksum. For types whose digest covers the stream,
            // WriteFile updates it, and for the others the file does. Feeding it from both would
            // count each block twice and make every file mismatch.
            if (!ClientFile::DigestsStream(fileType)) f->AttachDigest(cf->checksum);
        }
        // The file gets only a raw pointer, while the converter is owned by cf, because it must
        // live through all the WriteFile calls that follow. Content arrives as UTF-8 and is
        // converted to the file's own character set.
        cf->converter.reset(NewConverter(CharSetApi::Utf8, f->GetContentCharSet()));
        f->SetCharSetCvt(cf->converter.get());
        // The server sends small blocks: a large file goes to disk in
        // large ones.
        f->SetWriteBlock(kTransferWriteBlock);
        f->Open(FOM_WRITE, &e);
    }
    // Messages below warning level do not mark the transfer as failed.
    if (e.GetSeverity() >= E_WARN)
    {
        cf->SetError();
        client.ReportHandlerError(e);
    }
}

// Called once for each block of data. The first failure is reported and remembered on the handle,
// and later blocks are then ignored.
void ClientServices::WriteFile(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    // Plain pointers into the message are enough here, because both values are used up before any
    // reply is sent.
    StrPtr* handle = client.Need("handle", &e);
    StrPtr* data = client.Need("data", &e);
    if (e.Test()) return;
    auto* cf = static_cast<ClientFile*>(client.HandledObject(*handle, e));
    if (!cf) return;
    if (cf->GetError()) return;
    // The checksum takes the data as it was received, before the file's converter changes it.
    if (cf->checksum && ClientFile::DigestsStream(cf->file->GetType())) cf->checksum->Update(*data);
    cf->file->Write(data->Text(), data->Length(), &e);
    if (e.GetSeverity() >= E_WARN)
    {
        cf->SetError();
        client.ReportHandlerError(e);
    }
}

// Ends a transfer: the file is closed, checked, then compared, matched or moved into place. Except
// after client-CloseMatch has computed a match, the ClientFile is deleted here.
void ClientServices::CloseFile(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    Var handle(client, "handle"), func(client, "func"), commit(client, "commit");
    client.Need("handle", &e);
    client.Need("func", &e);
    if (e.Test()) return;
    auto* cf = static_cast<ClientFile*>(client.HandledObject(handle.value, e));
    if (!cf) return;
    FileSys* f = cf->file;
    if (f)
    {
        // Closing comes first, since an error in the last write may show only now, and the content
        // must be complete before it is verified, compared or renamed.
        f->Close(&e);
        // Without a time from the server, the sync time is the one the file has on disk after the
        // close.
        client.SetSyncTime(cf->pendingTime ? cf->pendingTime : f->GetModTime());
    }
    // The name must still lead where the file was opened: a folder moved
    // or swapped for a link since is reported, and nothing is committed.
    if (f && !cf->isDiff && !cf->GetError())
        client.StillAnchored(cf->existing ? cf->existing : f, e);
    // Any failure so far, including a folder that has moved, sets the flag that keeps the steps
    // below from verifying or committing.
    if (e.GetSeverity() >= E_WARN) cf->SetError();
    bool verified = true;
    // The digest matters only when the content is to be kept, so a close without commit is not
    // verified.
    if (!cf->GetError() && cf->checksum && commit)
    {
        StrBuf mine;
        cf->checksum->FinalHex(mine);
        if (mine != cf->serverDigest)
        {
            e.AddId(MsgClient::DigestMismatch) << f->Path() << mine << cf->serverDigest;
            verified = false;
        }
    }
    if (!cf->GetError() && verified)
    {
        // The match result is left in the dictionary and the object stays registered. AckMatch,
        // called with the same handle, sends the result and deletes the object.
        if (cf->isDiff && func.value == "client-CloseMatch")
        {
            ComputeMatch(client, cf, e);
            if (e.GetSeverity() >= E_WARN)
            {
                cf->SetError();
                client.ReportHandlerError(e);
            }
            // Kept for the acknowledgement.
            return;
        }
        if (cf->isDiff)
        {
            Error local;
            StrBuf resolved;
            // The saved name is resolved and checked again, because the workspace may have changed
            // since the file was opened.
            if (client.CheckFilePath(cf->diffName, Client::kFileMayBeTemp, 0, resolved, local))
            {
                std::unique_ptr<FileSys> target(MakeFile(client, f->GetType()));
                target->SetContentCharSet(f->GetContentCharSet());
                target->SetPath(resolved);
                if (ClientUser* ui = Ui(client))
                    ui->Diff(f, target.get(), 0, cf->diffFlags.Text(), &e);
            }
            else
                e = local;
        }
        else if (commit)
        {
            // Without cf->existing the data was written under its final name and no rename is
            // needed. The delete mark is cleared only after a successful rename, so a failed one
            // still removes the new file. Without commit the mark stays as well.
            if (cf->existing) f->Rename(cf->existing, &e);
            if (!e.Test()) f->ClearDeleteOnClose();
        }
    }
    // A file that failed or did not verify is not committed: the old one
    // stays and the new one goes with its object.
    if (e.GetSeverity() >= E_WARN) cf->SetError();
    // The path belongs to the file that the next line destroys, so the note must be taken back
    // first.
    if (cf->isDiff && f) client.ForgetOwnTemp(*f->Path());
    delete cf;
    client.ReportHandlerError(e);
}

// Removes a workspace file or link. A failed removal is reported only when the server gave a
// handle and the file is still there. In the other cases the error is dropped, since a file that
// is already gone is the wanted result.
void ClientServices::DeleteFile(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    client.TranslatedFnames()->Need("path", &e);
    if (e.Test()) return;
    Var type(client, "type"), noclobber(client, "noclobber"), handle(client, "handle"),
        rmdir(client, "rmdir");
    client.SetSyncTime(0);
    // The link itself is addressed, so deleting a link leaves its target alone.
    std::unique_ptr<FileSys> f(
        client.FileForRequest("path", type.Ptr(), Client::kFileLinkItself, e));
    if (!f) return;
    int st = f->Stat();
    if (st & FSF_DIRECTORY && !(st & FSF_SYMLINK)) return; // a directory is never deleted
    // Registers an empty ClientFile that carries only an error, so that the server's handle shows
    // the failure. If Register refuses it, it is still ours to delete.
    auto flagHandle = [&]
    {
        auto* cf = new ClientFile;
        cf->SetError();
        Error reg;
        if (!client.Handles().Register(handle.value, cf, &reg)) delete cf;
    };
    // A writeable file is taken as changed by the user and kept. Links are exempt, and without a
    // handle the file is deleted in spite of noclobber.
    if (noclobber && handle && (st & FSF_WRITEABLE) && !(st & FSF_SYMLINK))
    {
        flagHandle();
        e.AddId(MsgClient::ClobberFile) << f->Path();
        client.ReportHandlerError(e);
        return;
    }
    f->Unlink(&e);
    if (e.Test())
    {
        // The second Stat tells a file that could not be removed from one that was not there in
        // the first place.
        if (handle && (f->Stat() & (FSF_EXISTS | FSF_SYMLINK)))
        {
            flagHandle();
            client.ReportHandlerError(e);
            // st was taken before the attempt, so a file that was read-only then is made read-only
            // again.
            if (!(st & FSF_WRITEABLE))
            {
                Error ignored;
                f->Chmod(FPM_RO, &ignored);
            }
        }
        e.Clear();
        return;
    }
    if (rmdir) client.RemoveEmptyDirsAbove(*f->Path());
}

void ClientServices::ChmodFile(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    client.TranslatedFnames()->Need("path", &e);
    Var perms(client, "perms");
    client.Need("perms", &e);
    if (e.Test()) return;
    Var type(client, "type"), time(client, "time");
    std::unique_ptr<FileSys> f(client.FileForRequest("path", type.Ptr(), Client::kFileThrough, e));
    if (!f) return;
    // The time is set before the permissions, while the file is still writeable. A read-only file
    // keeps its time.
    if (time && (f->Stat() & FSF_WRITEABLE))
    {
        f->SetModTimePending(time->Atoi());
        f->ApplyModTime(&e);
    }
    if (!e.Test()) ApplyPerms(f.get(), perms.value, e);
    client.ReportHandlerError(e);
}

// Answers one of two questions. With a type, it compares the file with what the server knows and
// says missing, exists or same. Without one, it detects the type for a file to be added and
// applies the type table.
void ClientServices::CheckFile(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrPtr* pathVar = client.TranslatedFnames()->Need("path", &e);
    Var confirm(client, "confirm");
    client.Need("confirm", &e);
    if (e.Test()) return;
    // The path is copied because the messages further down need it after other client calls have
    // been made.
    StrBuf path(*pathVar);
    Var type(client, "type"), type2(client, "type2"), forceType(client, "forceType"),
        digest(client, "digest"), fileSize(client, "fileSize"), scanSize(client, "scanSize"),
        ignore(client, "ignore");
    ClientUser* ui = Ui(client);

    if (ignore)
    {
        StrBuf local;
        WorkspaceGuard::Normalize(path, client.GetCwd(), local);
        if (client.GetIgnore()->IsIgnored(local, client.GetIgnoreFile(), client.GetConfig()))
        {
            Error m;
            m.AddId(MsgClient::CantAdd) << path << "ignored";
            if (ui) ui->Message(&m);
            client.IncrementErrors();
            return;
        }
        // With this value the request asks only whether the path is ignored, so the answer ends
        // here. Any other value goes on to the type check. An empty confirm sends no answer.
        if (ignore.value == "client-Ack")
        {
            if (confirm->Length()) client.Confirm(confirm.value);
            return;
        }
    }

    StrBuf answerType, status;
    if (type)
    {
        std::unique_ptr<FileSys> f(
            client.FileForRequest("path", type.Ptr(), Client::kFileThrough, e));
        if (!f) return;
        int st = f->Stat();
        status.Set("missing");
        if (st & (FSF_EXISTS | FSF_SYMLINK))
        {
            status.Set("exists");
            // The cheap tests come first, so the content is read for its digest only if the kind
            // agrees and the size, when sent, is equal.
            if (KindsAgree(f.get(), st) && digest &&
                (!fileSize || f->FileSize() == fileSize->Atoi64()))
            {
                StrBuf hex;
                // A file that cannot be read is no error here: the answer simply stays at exists.
                Error read;
                DigestOf(f.get(), hex, read);
                if (!read.Test() && hex == digest.value) status.Set("same");
            }
        }
        answerType.Set(type.value);
    }
    else
    {
        StrBuf binaryWire("1"); // any kind that is not in the table: binary
        std::unique_ptr<FileSys> f(
            client.FileForRequest("path", &binaryWire, Client::kFileThrough, e));
        if (!f) return;
        FileSysType detected = f->DetectType(scanSize ? scanSize->Atoi() : -1);
        int64_t size = f->FileSize();
        // The first row of the table serves as the fallback when the detected type is not listed.
        const ClientFileTypeName* row = kClientFileTypeNames;
        for (const ClientFileTypeName* r = kClientFileTypeNames; r->name; ++r)
            if (r->type == detected)
            {
                row = r;
                break;
            }
        // A client level equal to the row's level already selects actionAbove.
        int action = client.XfilesLevel() >= row->xfilesLevel ? row->actionAbove : row->actionBelow;
        const char* forced = forceType ? forceType->Text() : nullptr;
        Error m;
        switch (action)
        {
        case CFT_USE:
            answerType.Set(forced ? forced : row->name);
            break;
        // The type forced by the server wins over the row's older name, and the user is told which
        // type was assumed in either case.
        case CFT_ASSUME:
            answerType.Set(forced ? forced : row->oldName);
            if (type2)
                m.AddId(MsgClient::AssumeTypeModified)
                    << path << row->name << answerType << type2.value;
            else
                m.AddId(MsgClient::AssumeType) << path << row->name << answerType;
            break;
        case CFT_INSTEAD:
            answerType.Set(row->oldName);
            m.AddId(MsgClient::UsingType) << path << row->oldName << row->name;
            break;
        case CFT_BYSIZE:
            // On this path fileSize is a limit, not the expected size as in the branch above. With
            // a limit of 1000, a file of 1000 bytes gets the plain name and one of 1001 the
            // compressed name, if the row has one.
            if (forced)
                answerType.Set(forced);
            else if (!fileSize || size <= fileSize->Atoi64() || !row->compressedName)
                answerType.Set(row->name);
            else
                answerType.Set(row->compressedName);
            break;
        // The file cannot be added: the user is told and the error counted, but no Confirm goes to
        // the server for this path.
        default:
            m.AddId(MsgClient::CantAdd) << path << row->name;
            if (ui) ui->Message(&m);
            client.IncrementErrors();
            return;
        }
        if (m.Test() && ui) ui->Message(&m);
        status.Set("exists");
    }
    client.Put("type", answerType);
    client.Put("status", status);
    client.Confirm(confirm.value);
}

// Rewrites a file from one character set to another by way of UTF-8. The result is built in a
// temporary file that replaces the original only when every step has succeeded. A null converter
// means that its half of the conversion is skipped.
void ClientServices::ConvertFile(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    client.TranslatedFnames()->Need("path", &e);
    Var perms(client, "perms");
    client.Need("perms", &e);
    if (e.Test()) return;
    Var charset1(client, "charset1"), charset2(client, "charset2");
    if (!charset1 || !charset2)
    {
        e.AddId(MsgSupp::NeedsArg) << "charset";
        client.ReportHandlerError(e);
        return;
    }
    int from = CharSetApi::IdOf(charset1->Text());
    int to = CharSetApi::IdOf(charset2->Text());
    if (from < 0 || to < 0) return; // unknown names leave the file alone
    std::unique_ptr<FileSys> f(client.FileForRequest("path", nullptr, Client::kFileThrough, e));
    if (!f) return;
    // The kind comes from the request's type when given.
    if (StrPtr* type = client.Find("type")) f->SetType(ClientFile::TypeFromWire(type));
    f->SetContentCharSet(from);
    int st = f->Stat();
    if (!(st & FSF_EXISTS) || (st & FSF_SYMLINK))
    {
        e.AddId(MsgClient::OpenFailed);
        client.ReportHandlerError(e);
        return;
    }
    std::unique_ptr<FileSys> out(MakeFile(client, f->GetType()));
    out->SetContentCharSet(to);
    // The temporary lies beside the original, so the final rename stays within one folder.
    out->NameTempBeside(*f, &e);
    out->SetDeleteOnClose();
    std::unique_ptr<CharSetCvt> toUtf8(NewConverter(from, CharSetApi::Utf8));
    std::unique_ptr<CharSetCvt> fromUtf8(NewConverter(CharSetApi::Utf8, to));
    bool failed = false;
    if (!e.Test()) f->Open(FOM_READ, &e);
    if (!e.Test()) out->Open(FOM_WRITE, &e);
    if (!e.Test())
    {
        int size = FileSys::BufferSize();
        std::unique_ptr<char[]> buf(new char[size_t(size)]);
        StrBuf pending; // a character cut at the end of a block
        // The loop makes one more pass with n at 0 after the last data. That pass decides whether
        // bytes left in pending are a character that was never completed.
        for (;;)
        {
            int n = f->Read(buf.get(), size, &e);
            if (n < 0 || e.Test()) break;
            pending.Append(buf.get(), n);
            StrBuf utf8;
            const char* src = pending.Text();
            const char* srcEnd = src + pending.Length();
            if (toUtf8)
            {
                while (src < srcEnd)
                {
                    // Each source byte is given room for four bytes of UTF-8 plus a margin: 100
                    // bytes left ask for 416. The length is then cut back to what was really
                    // written, so a further pass appends after it.
                    char* room = utf8.Alloc(4 * int(srcEnd - src) + 16);
                    char* at = room;
                    toUtf8->Convert(src, srcEnd, at, room + 4 * (srcEnd - src) + 16);
                    utf8.SetLength(int(at - utf8.Text()));
                    // A partial character is an error only at the end of the file. If a two-byte
                    // character is split between blocks, its first byte stays in pending and the
                    // next read supplies the second.
                    if (toUtf8->LastError() == CharSetCvt::BadChar ||
                        (toUtf8->LastError() == CharSetCvt::Partial && !n))
                    {
                        failed = true;
                        break;
                    }
                    if (toUtf8->LastError() == CharSetCvt::Partial) break;
                }
                // src points into pending's own buffer, so the rest is copied out before pending
                // is overwritten.
                StrBuf rest(StrPtr(src, int(srcEnd - src)));
                pending = rest;
            }
            else
            {
                utf8.Set(pending);
                pending.Clear();
            }
            if (failed) break;
            StrBuf converted;
            if (fromUtf8 && utf8.Length())
            {
                int outLength = 0;
                // The new buffer belongs to this code and is freed below. Null means that the text
                // cannot be expressed in the target character set.
                char* c = fromUtf8->ConvertNew(utf8.Text(), utf8.Length(), &outLength);
                if (!c)
                {
                    failed = true;
                    break;
                }
                converted.Set(c, outLength);
                delete[] c;
            }
            else
                converted.Set(utf8);
            out->Write(converted.Text(), converted.Length(), &e);
            if (!n || e.Test()) break;
        }
    }
    // Both files are closed whatever happened, into an error of their own, so that closing does
    // not hide the first failure. An error here also prevents the rename.
    Error closing;
    f->Close(&closing);
    out->Close(&closing);
    if (failed)
    {
        e.Clear();
        e.AddId(MsgSupp::PathTransFailed) << f->Path() << charset1.value << charset2.value;
    }
    if (!e.Test() && !closing.Test())
    {
        out->Rename(f.get(), &e);
        // The permissions come after the rename, when the path already leads to the converted
        // content.
        if (!e.Test()) ApplyPerms(f.get(), perms.value, e);
    }
    client.ReportHandlerError(e);
}

// Renames a workspace file. Confirm is sent only on success. On failure the error is reported and,
// if a handle was given, a failed object is registered under it, as in DeleteFile.
void ClientServices::MoveFile(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    client.TranslatedFnames()->Need("path", &e);
    client.TranslatedFnames()->Need("path2", &e);
    Var type2(client, "type2"), confirm(client, "confirm");
    client.Need("type2", &e);
    client.Need("confirm", &e);
    if (e.Test()) return;
    Var type(client, "type"), handle(client, "handle"), rmdir(client, "rmdir"),
        force(client, "force"), perm(client, "perm");
    std::unique_ptr<FileSys> from(
        client.FileForRequest("path", type.Ptr(), Client::kFileLinkItself, e));
    if (!from) return;
    std::unique_ptr<FileSys> to(
        client.FileForRequest("path2", type2.Ptr(), Client::kFileLinkItself, e));
    if (!to) return;
    int st = from->Stat();
    if (!(st & (FSF_EXISTS | FSF_SYMLINK)))
        e.AddId(MsgClient::NoSuchFile) << from->Path();
    else
    {
        // The source is made writeable before the move, except for links and for a read-only file
        // when perm was sent, which keeps its mode.
        if (!(perm && !(st & FSF_WRITEABLE)) && !(st & FSF_SYMLINK))
        {
            Error ignored;
            from->Chmod(FPM_RW, &ignored);
        }
        int toSt = to->Stat();
        bool differ = *from->Path() != *to->Path();
        // Without force, an existing target stops the move. The exception is a target path spelled
        // exactly like the source on a server that tells upper from lower case.
        if ((toSt & (FSF_EXISTS | FSF_SYMLINK)) && !force && (client.ServerNoCase() || differ))
            e.AddId(MsgClient::CantOverwrite) << to->Path();
        else
        {
            // A target with an anchor but no open folder has its folders made by AnchorFile, as in
            // OpenFile. Otherwise MakeDir creates them by path.
            if (to->IsAnchored() && to->AtFolder() < 0)
                client.AnchorFile(to.get(), Client::kFileLinkItself, 1, e);
            else
                to->MakeDir(*to->Path(), &e);
            if (!e.Test()) from->Rename(to.get(), &e);
            // The old folders are tidied only after the rename has worked, as the file is still in
            // them until then.
            if (!e.Test() && rmdir) client.RemoveEmptyDirsAbove(*from->Path());
        }
    }
    if (e.GetSeverity() >= E_WARN)
    {
        if (handle)
        {
            auto* cf = new ClientFile;
            cf->SetError();
            Error reg;
            if (!client.Handles().Register(handle.value, cf, &reg)) delete cf;
        }
        client.ReportHandlerError(e);
        return;
    }
    client.Confirm(confirm.value);
}

// Sends a file's content for a submit. The server gets the open answer first, then one write call
// for each block, and at last either confirm or decline. If the file proves unchanged, a digest
// and confirm replace all of this.
void ClientServices::SendFile(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    Var handle(client, "handle"), open(client, "open"), write(client, "write"),
        confirm(client, "confirm"), decline(client, "decline");
    client.TranslatedFnames()->Need("path", &e);
    for (const char* name : {"handle", "open", "write", "confirm", "decline"})
        client.Need(name, &e);
    if (e.Test())
    {
        // The server's transfer still ends.
        if (open) client.Confirm(open.value);
        if (decline) client.Confirm(decline.value);
        return;
    }
    Var type(client, "type"), perms(client, "perms"), serverDigest(client, "serverDigest"),
        pendingDigest(client, "pendingDigest"), revertUnchanged(client, "revertUnchanged"),
        reopen(client, "reopen"), skipDigestCheck(client, "skipDigestCheck");
    std::unique_ptr<FileSys> f(client.FileForRequest("path", type.Ptr(), Client::kFileThrough, e));
    if (!f)
    {
        // Both answers are sent although nothing was opened, since the server expects the transfer
        // to be opened and then ended.
        client.Confirm(open.value);
        client.Confirm(decline.value);
        return;
    }
    // Answers with a digest in place of the content. The permissions are changed only if the
    // server also sent revertUnchanged.
    auto unchanged = [&](const StrPtr& digest)
    {
        PutDigestAnswer(client, digest);
        client.Confirm(confirm.value);
        if (perms && revertUnchanged)
        {
            ApplyPerms(f.get(), perms.value, e);
            client.ReportHandlerError(e);
        }
    };
    // The value of this variable is itself sent back as the digest, and the file is not read.
    if (skipDigestCheck)
    {
        unchanged(skipDigestCheck.value);
        return;
    }
    // Either digest may show that the content need not be sent, and the server's is tried first.
    // If the file cannot be read here, the code goes on to the normal path, where the open reports
    // the problem.
    if (serverDigest || pendingDigest)
    {
        StrBuf hex;
        Error read;
        DigestOf(f.get(), hex, read);
        if (!read.Test() && serverDigest && hex == serverDigest.value)
        {
            unchanged(serverDigest.value);
            return;
        }
        if (!read.Test() && pendingDigest && hex == pendingDigest.value)
        {
            unchanged(pendingDigest.value);
            return;
        }
    }

    int level = client.ServerLevel();
    int modTime = f->GetModTime();
    // Servers below level 17 get the time with the open answer. Later ones get it after the
    // content, together with the digest.
    if (level < 17 && modTime > 0) client.PutInt("time", modTime);
    std::unique_ptr<CharSetCvt> cvt(NewConverter(f->GetContentCharSet(), CharSetApi::Utf8));
    f->SetCharSetCvt(cvt.get());
    f->Open(FOM_READ, &e);
    bool opened = !e.Test();
    int64_t size = opened ? f->FileSize() : 0;
    if (opened) client.Put("fileSize", StrBuf() << static_cast<long long>(size));
    // This answer goes out even if the open failed. The missing fileSize and the decline at the
    // end then tell the server.
    client.Confirm(open.value);

    int64_t sent = 0;
    Md5Hash md5;
    if (opened)
    {
        std::unique_ptr<ClientProgress> progress;
        std::unique_ptr<ClientProgressReport> report;
        if (ClientUser* ui = Ui(client)) progress.reset(ui->NewProgress(CPT_SENDFILE));
        if (progress)
        {
            report = std::make_unique<ClientProgressReport>(progress.get());
            report->Description(*f->Path());
            report->Units(CPU_KBYTES);
            report->Total(size / 1024);
        }
        int block = FileSys::BufferSize();
        std::unique_ptr<char[]> scratch;
        while (!client.Dropped())
        {
            // While the file is known to hold more, a block is read
            // straight into the outgoing message; past its size a read
            // only looks for the end, so no empty block is left open.
            char* at;
            int n;
            if (sent < size)
            {
                StrBuf& out = client.BeginVar("data");
                // The buffer may already hold part of the message, so the block goes after it and
                // the length is cut to what was read. With 100 bytes there and 1500 read, it ends
                // at 1600. A failed Alloc counts as a failed read.
                int had = out.Length();
                at = out.Alloc(block);
                n = at ? f->Read(at, block, &e) : -1;
                out.SetLength(had + (n > 0 ? n : 0));
                at = out.Text() + had;
            }
            else
            {
                if (!scratch) scratch.reset(new char[size_t(block)]);
                at = scratch.get();
                n = f->Read(at, block, &e);
                if (n > 0) client.Put("data", StrPtr(at, n));
            }
            if (n < 0 || e.Test())
            {
                if (report) report->Finish(1);
                break;
            }
            if (n == 0)
            {
                if (sent < size) // it shrank: the open block goes out empty
                {
                    client.Put("handle", handle.value);
                    client.Invoke(write->Text());
                }
                if (report)
                {
                    report->Position(size / 1024, 1);
                    report->Finish(0);
                }
                break;
            }
            // The loop runs until a read returns 0 and not until size is reached, so a file that
            // grew after the open is still sent to its end.
            sent += n;
            if (report) report->Position(sent / 1024, 0);
            // at may point into the outgoing message, so the block is hashed before Invoke sends
            // it. The digest therefore covers the converted bytes as they travel.
            if (level >= 17) md5.Update(at, size_t(n));
            client.Put("handle", handle.value);
            client.Invoke(write->Text());
        }
        f->Close(&e);
        // With reopen the file keeps its permissions. An error here is dropped, because the
        // content has already been sent.
        if (perms && !reopen)
        {
            Error chmod;
            ApplyPerms(f.get(), perms.value, chmod);
        }
    }
    // cvt is declared after f and so is destroyed before it. The pointer is cleared so that the
    // file never holds a converter that is gone.
    f->SetCharSetCvt(nullptr);
    if (level >= 17)
    {
        // From level 19 on, the number of bytes really sent is reported, which can differ from the
        // size given at the open.
        if (level >= 19) client.Put("fileSize", StrBuf() << static_cast<long long>(sent));
        StrBuf hex;
        md5.FinalHex(hex);
        client.Put("digest", hex);
        if (modTime > 0) client.PutInt("time", modTime);
    }
    client.Confirm(e.GetSeverity() >= E_WARN || !opened ? decline.value : confirm.value);
    client.ReportHandlerError(e);
}

// Looks for the first candidate whose digest equals the one from the server. Confirm is sent in
// either case, and an answer without toFile means that none matched.
void ClientServices::ExactMatch(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    Var confirm(client, "confirm");
    client.Need("confirm", &e);
    if (e.Test()) return;
    Var type(client, "type"), digest(client, "digest"), fileSize(client, "fileSize");
    StrBufDict candidates; // copied: locating a file reads the request again
    for (int i = 0;; ++i)
    {
        StrPtr* to = client.TranslatedFnames()->FindAt("toFile", i);
        if (!to) break;
        candidates.PutAt("toFile", i, *to);
        if (StrPtr* index = client.FindAt("index", i)) candidates.PutAt("index", i, *index);
    }
    FileSysType t = ClientFile::TypeFromWire(type.Ptr());
    // Without a digest nothing can match, so the loop does not run at all.
    for (int i = 0; digest; ++i)
    {
        StrPtr* to = candidates.FindAt("toFile", i);
        if (!to) break;
        Error local;
        StrBuf resolved;
        if (!client.CheckFilePath(*to, Client::kFileThrough, IsSymlinkType(t), resolved, local))
            continue;
        std::unique_ptr<FileSys> f(MakeFile(client, t));
        if (!f) continue;
        StrPtr* charset = client.Find("charset");
        f->SetContentCharSet(charset ? charset->Atoi() : client.GetContentCharset());
        f->SetPath(resolved);
        int st = f->Stat();
        // Existence, kind and size are checked before the digest, which has to read the whole
        // file. The size is not compared for links.
        if (!(st & (FSF_EXISTS | FSF_SYMLINK)) || !KindsAgree(f.get(), st)) continue;
        if (fileSize && f->FileSize() != fileSize->Atoi64() && !IsSymlinkType(t)) continue;
        StrBuf hex;
        DigestOf(f.get(), hex, local);
        if (!local.Test() && hex == digest.value)
        {
            client.Put("toFile", *to);
            client.Put("index", candidates.FindAt("index", i));
            break;
        }
    }
    client.Confirm(confirm.value);
}

// The last step of a match: it sends what CloseFile left in the dictionary and then deletes the
// object.
void ClientServices::AckMatch(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    Var handle(client, "handle"), confirm(client, "confirm");
    client.Need("handle", &e);
    client.Need("confirm", &e);
    if (e.Test()) return;
    auto* cf = static_cast<ClientFile*>(client.HandledObject(handle.value, e));
    if (!cf) return;
    StrBufDict* m = cf->matchDict;
    if (!m || !m->Find("fromFile") || !m->Find("key"))
    {
        client.ReportMissing(StrPtr("fromFile/key"), &e);
        delete cf;
        client.ReportHandlerError(e);
        return;
    }
    client.Put("fromFile", *m->Find("fromFile"));
    client.Put("key", *m->Find("key"));
    // The result is sent only as a complete set of four. When no candidate had anything in common,
    // just fromFile and key go back.
    if (m->Find("toFile") && m->Find("index") && m->Find("lower") && m->Find("upper"))
        for (const char* name : {"toFile", "index", "lower", "upper"})
            client.Put(name, *m->Find(name));
    client.Confirm(confirm.value);
    // The dictionary belongs to cf, so the object may go only after its values have been put into
    // the answer.
    delete cf;
}
