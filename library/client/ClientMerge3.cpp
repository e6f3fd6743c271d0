/*
 * Builds a merged file from a stream of pieces, each tagged with bits that say which versions it
 * belongs to. Open creates temporaries for base, theirs and result beside the workspace file;
 * Write routes each piece, counts chunks and puts marker lines into the result; Close completes
 * the digests. AutoResolve decides from the counts, while Resolve runs the dialogue and, after an
 * edit or merge program, judges the result again by its digest. Select finally renames the chosen
 * temporary over yours, which the stream itself never writes.
 */
#include "ClientMerge3.h"

#include "CharSetCvt.h"
#include "ClientFile.h"
#include "ClientUser.h"
#include "Error.h"
#include "FileSys.h"
#include "MsgClient.h"

namespace
{
// Indexes into markers: SetNames fills the slots and Write picks one by the bits, so both must
// change together.
enum
{
    kOriginal,
    kTheirMark,
    kYourMark,
    kBothMark,
    kEnd,
};

// Each command here has to match a comparison in Resolve, which sees no more than two letters of
// the reply.
const char* const kHelp3[] = {
    "Three-way merge options:",
    "",
    "    Accept:",
    "            at              Keep only changes to their file.",
    "            ay              Keep only changes to your file.",
    "          * am              Keep merged file.",
    "          * ae              Keep merged and edited file.",
    "          * a               Keep autoselected file.",
    "",
    "    Diff:",
    "          * dt              See their changes alone.",
    "          * dy              See your changes alone.",
    "          * dm              See merged changes.",
    "            d               Diff your file against merged file.",
    "",
    "    Edit:",
    "            et              Edit their file (read only).",
    "            ey              Edit your file (read/write).",
    "            e               Edit merged file (read/write).",
    "",
    "    Misc:",
    "          * m               Run merge program on base, theirs, yours and merged.",
    "            s               Skip this file.",
    "            h               Print this help message.",
    "            ^C              Quit the resolve operation.",
    "",
    "Options marked (*) appear only when a base is known.",
    "The suggested accept option is shown in brackets in the prompt.",
    nullptr,
};
} // namespace

// The order is yours, result, theirs, base, and all four share one type, so swapped arguments
// would still compile. The destructor deletes all four.
ClientMerge3::ClientMerge3(ClientUser* ui, FileSys* yours, FileSys* result, FileSys* theirs,
                           FileSys* base)
    : ui(ui), yours(yours), base(base), theirs(theirs), result(result)
{
}

ClientMerge3::~ClientMerge3()
{
    delete base;
    delete theirs;
    delete result;
    delete yours;
}

// Builds the exact marker lines, without newline. HasMarkerLine later compares whole lines with
// these strings, so the names must not change once a marker has been written. A null name leaves
// its place empty.
void ClientMerge3::SetNames(const StrPtr* baseName, const StrPtr* theirName, const StrPtr* yourName)
{
    StrPtr none("");
    const StrPtr& b = baseName ? *baseName : none;
    const StrPtr& t = theirName ? *theirName : none;
    const StrPtr& y = yourName ? *yourName : none;
    markers[kOriginal].Clear();
    markers[kOriginal] << ">>>> ORIGINAL " << b;
    markers[kTheirMark].Clear();
    markers[kTheirMark] << "==== THEIRS " << t;
    markers[kYourMark].Clear();
    markers[kYourMark] << "==== YOURS " << y;
    markers[kBothMark].Clear();
    markers[kBothMark] << "==== BOTH " << t << " " << y;
    markers[kEnd].Set("<<<<");
    namesSet = true;
}

void ClientMerge3::SetDiffFlags(const StrPtr* flags)
{
    if (flags) diffFlags.Set(*flags);
}

void ClientMerge3::Open(const StrPtr& path, Error* e, CharSetCvt* cvt, int charSet)
{
    // Write needs the marker texts even if the caller gave no names.
    if (!namesSet) SetNames(nullptr, nullptr, nullptr);
    yours->SetPath(path);
    if (anchorFrom) yours->AnchorLike(*anchorFrom);
    yours->SetContentCharSet(charSet);
    for (FileSys* f : {base, theirs, result})
    {
        f->SetContentCharSet(charSet);
        if (!f->NameTempBeside(*yours, e)) return;
        f->SetDeleteOnClose();
    }
    // The user may edit the result during Resolve, so it is made writable before it is created.
    result->SetPerm(FPM_RW);
    // Pieces for the three files arrive interleaved, so each file has its own converter and none
    // shares conversion state with another.
    cvtBase.reset(cvt ? cvt->Duplicate() : nullptr);
    cvtTheirs.reset(cvt ? cvt->Duplicate() : nullptr);
    cvtResult.reset(cvt ? cvt->Duplicate() : nullptr);
    base->SetCharSetCvt(cvtBase.get());
    theirs->SetCharSetCvt(cvtTheirs.get());
    result->SetCharSetCvt(cvtResult.get());
    for (FileSys* f : {base, theirs, result})
    {
        f->Open(FOM_WRITE, e);
        if (e->Test()) return;
    }
    yourChunks = theirChunks = conflictChunks = bothChunks = 0;
    markersWritten = 0;
}

void ClientMerge3::WriteMarker(const StrBuf& line, Error* e)
{
    // If the last piece ended in the middle of a line, the marker would be glued to it and
    // HasMarkerLine could not find it as a line.
    if (noNewline) result->Write("\n", 1, e);
    result->Write(line.Text(), line.Length(), e);
    result->Write("\n", 1, e);
    ++markersWritten;
}

void ClientMerge3::Write(const StrPtr& data, const StrPtr* bitsText, Error* e)
{
    int bits = bitsText ? bitsText->Atoi() : 0;
    // Only a change of bits begins a new chunk, so a long chunk may arrive in several pieces and
    // is still counted once.
    if (bits != previousBits)
    {
        int marker;
        // The sequence 17, 26, 28, 15 adds one to conflictChunks and nothing to the other counts,
        // because 26 and 28 only pick a marker. The picks are original, theirs, yours and end.
        // Outside a conflict, 10, 12 and 14 count as a change by theirs, yours or both.
        switch (bits)
        {
        case 10:
            ++theirChunks;
            marker = kTheirMark;
            break;
        case 26:
            marker = kTheirMark;
            break;
        case 12:
            ++yourChunks;
            marker = kYourMark;
            break;
        case 28:
            marker = kYourMark;
            break;
        case 14:
            ++bothChunks;
            marker = kBothMark;
            break;
        case 15:
            marker = kEnd;
            break;
        case 17:
            ++conflictChunks;
            marker = kOriginal;
            break;
        default:
            marker = kOriginal;
            break;
        }
        // Without showAll, markers appear only around conflicts: at each part that carries
        // kConflict, and at the 15 that follows one, which closes it with "<<<<".
        if (showAll || (bits & kConflict) || (bits == 15 && (previousBits & kConflict)))
            WriteMarker(markers[marker], e);
    }
    // Recorded before the return for empty data, so that an empty part still gets its count and
    // marker. That return also protects the index of the last character below.
    previousBits = bits;
    if (!data.Length()) return;
    if (bits & kBase) base->Write(data.Text(), data.Length(), e);
    if (bits & kTheirs)
    {
        theirs->Write(data.Text(), data.Length(), e);
        theirMd5.Update(data);
    }
    // Yours is already on disk, so its pieces are only digested.
    if (bits & kYours) yourMd5.Update(data);
    if (bits & kResult) mergedMd5.Update(data);
    // The file can receive more than mergedMd5 does: the text of 17, all pieces under showAll, and
    // the marker lines. Its digest then no longer has to equal mergedDigest.
    if ((bits & kResult) || showAll || bits == 17) result->Write(data.Text(), data.Length(), e);
    noNewline = data.Text()[data.Length() - 1] != '\n';
}

void ClientMerge3::Close(Error* e)
{
    // The error is not tested between files, so a failed close does not keep the others from being
    // closed and detached from their converters.
    for (FileSys* f : {base, theirs, result})
    {
        f->Close(e);
        f->SetCharSetCvt(nullptr);
    }
    yourMd5.FinalHex(yourDigest);
    theirMd5.FinalHex(theirDigest);
    mergedMd5.FinalHex(mergedDigest);
}

const StrPtr* ClientMerge3::MergeDigest()
{
    // With markers or conflicts the digest would not describe the file as written, so none is
    // offered.
    return markersWritten || conflictChunks ? nullptr : &mergedDigest;
}

int ClientMerge3::AutoResolve(int mode)
{
    Error m;
    m.AddId(MsgClient::MergeChunks) << yourChunks << theirChunks << bothChunks << conflictChunks;
    ui->Message(&m);
    if (mode == kForce && showAll) return 3;
    if (!conflictChunks)
    {
        // Changes made alike on both sides do not matter here: with yours 0, theirs 3, both 2 and
        // no conflict, the merge equals theirs and 4 is returned.
        if (!yourChunks) return 4;
        if (!theirChunks) return 5;
        // Both sides changed without a clash: kSafe still skips, the other modes accept the merge.
        // Markers written under showAll rule this out and fall through to the last line.
        if (!markersWritten) return mode == kSafe ? 1 : 2;
    }
    return mode == kForce ? 3 : 1;
}

// Without a base only their chunks are counted as differences. None means 4; otherwise kForce
// suggests theirs and the other modes skip.
int ClientMerge32::AutoResolve(int mode)
{
    Error m;
    m.AddId(MsgClient::ChunksNoBase) << TheirChunks();
    ui->Message(&m);
    if (mode == kForce && ShowAll()) return 3;
    if (TheirChunks()) return mode == kForce ? 4 : 1;
    return 4;
}

// Digests the result as it is on disk now, so edits count. The order decides ties: a merge
// identical to theirs gives 4, not 2. Text matching none of the three digests is an edited file,
// 3.
int ClientMerge3::CheckMergedResult()
{
    StrBuf hex;
    Error read;
    ClientFile::DigestOf(result, hex, read);
    if (hex == theirDigest) return 4;
    if (hex == yourDigest) return 5;
    if (hex == mergedDigest) return 2;
    return 3;
}

// A marker counts only if it fills a whole line. A result that cannot be opened reports none.
int ClientMerge3::HasMarkerLine()
{
    Error e;
    result->Open(FOM_READ, &e);
    if (e.Test()) return 0;
    StrBuf line;
    int found = 0;
    while (!found && result->ReadLine(&line, &e) != 0 && !e.Test())
        for (const StrBuf& m : markers)
            if (line == m) found = 1;
    Error closing;
    result->Close(&closing);
    return found;
}

int ClientMerge3::MarkersResolved()
{
    // If Write put in no marker, the file is not read at all.
    return markersWritten && HasMarkerLine() ? 0 : 1;
}

int ClientMerge3::Resolve(Error* e)
{
    int suggest = AutoResolve(kForce);
    bool markersPresent = markersWritten > 0;
    // Asks until the answer starts with y or n. A failed prompt returns false with e set, which
    // the check at the end of the main loop turns into quit.
    auto confirm = [&](const MessageId& question)
    {
        for (;;)
        {
            Error q;
            q.AddId(question);
            StrBuf prompt, reply;
            q.Format(prompt);
            ui->Prompt(prompt, reply, 0, e);
            if (e->Test()) return false;
            char c = reply.Length() ? reply.Text()[0] : 0;
            if (c == 'y' || c == 'Y') return true;
            if (c == 'n' || c == 'N') return false;
        }
    };
    // Run after anything that may have altered the result. A result equal to yours is suggested as
    // edited, "ae", rather than "ay"; markersPresent is computed first, so it is false in that
    // case.
    auto recompute = [&]
    {
        suggest = CheckMergedResult();
        markersPresent = suggest == 3 && HasMarkerLine();
        if (suggest == 5) suggest = 3;
    };
    for (;;)
    {
        // While markers remain the default is to edit, not to accept.
        const char* def = suggest == 2   ? "am"
                          : suggest == 3 ? (markersPresent ? "e" : "ae")
                          : suggest == 4 ? "at"
                          : suggest == 5 ? "ay"
                                         : "s";
        Error q;
        q.AddId(MsgClient::MergePrompt) << def;
        StrBuf prompt, reply;
        q.Format(prompt);
        ui->Prompt(prompt, reply, 0, e);
        if (e->Test()) return 0;
        if (!reply.Length()) reply.Set(def);
        StrBuf cmd(StrPtr(reply.Text(), reply.Length() > 2 ? 2 : reply.Length()));
        // Unlike the default, "a" always means accepting: with suggestion 3 and markers left, an
        // empty reply opens the editor, while "a" becomes "ae" and asks for confirmation.
        if (cmd == "a")
            cmd.Set(suggest == 3   ? "ae"
                    : suggest == 2 ? "am"
                    : suggest == 4 ? "at"
                    : suggest == 5 ? "ay"
                                   : "s");
        Error err;
        if (cmd == "?" || cmd == "h")
            ui->PrintHelp(kHelp3);
        else if (cmd == "ae")
        {
            if (!markersPresent || confirm(MsgClient::ConfirmMarkers)) return 3;
        }
        else if (cmd == "am")
        {
            if (suggest != 3 || confirm(MsgClient::ConfirmEdit)) return 2;
        }
        else if (cmd == "at")
        {
            // Theirs is taken without a question only if yours has no changes to lose.
            if ((!conflictChunks && !yourChunks) || confirm(MsgClient::ConfirmOverride)) return 4;
        }
        else if (cmd == "ay")
            return 5;
        else if (cmd == "s")
            return 1;
        else if (cmd == "d")
            ui->Diff(yours, result, 1, diffFlags.Text(), &err);
        else if (cmd == "dm")
            ui->Diff(base, result, 1, diffFlags.Text(), &err);
        else if (cmd == "dt")
            ui->Diff(base, theirs, 1, diffFlags.Text(), &err);
        else if (cmd == "dy")
            ui->Diff(base, yours, 1, diffFlags.Text(), &err);
        else if (cmd == "e")
        {
            ui->EditFile(result, &err);
            recompute();
        }
        else if (cmd == "et")
            ui->EditFile(theirs, &err);
        else if (cmd == "ey")
            ui->EditFile(yours, &err);
        else if (cmd == "m")
        {
            ui->MergeFiles(base, theirs, yours, result, &err);
            recompute();
        }
        else
            err.AddId(MsgClient::UnknownFlag);
        if (e->Test()) return 0;
        if (err.Test()) ui->Message(&err);
    }
}

void ClientMerge3::Select(int choice, Error* e)
{
    // Merged and edited are the same file here; the two numbers differ only for the caller.
    if (choice == 2 || choice == 3)
    {
        result->Rename(yours, e);
        if (!e->Test()) result->AnchorLike(*yours);
    }
    else if (choice == 4)
    {
        theirs->SetPerm(FPM_RW);
        theirs->Rename(yours, e);
    }
}

void ClientMerge3::SetYourPerms(const StrPtr* perms, Error* e)
{
    yours->ForceChmod(perms && FileSys::IsWritePerm(*perms) ? FPM_RW : FPM_RO, e);
}

void ClientMerge3::SetTheirTime(const StrPtr* time)
{
    // The time is set on theirs alone, so a merged or edited result does not get it here.
    if (time) theirs->SetModTimePending(time->Atoi());
}
