// The merge services of the client: the server streams the versions of
// a file being resolved into a merge engine, which then decides or
// asks, and the chosen version becomes the workspace file; resolves of
// other kinds ask through the action-resolve prompt.
#include <memory>

#include "ActionResolvePrompt.h"
#include "CharSetApi.h"
#include "CharSetCvt.h"
#include "Client.h"
#include "ClientFile.h"
#include "ClientMerge2.h"
#include "ClientMerge3.h"
#include "ClientServices.h"
#include "ClientUser.h"
#include "Error.h"
#include "MsgClient.h"
#include "MsgSupp.h"

namespace
{
// The cast is unchecked: the handlers rely on the Rpc they are given being a Client, and nothing
// here would notice another kind.
Client& ClientOf(Rpc& rpc)
{
    return static_cast<Client&>(rpc);
}

// Without a user interface the file object comes from the plain factory, so a merge can be set up
// with nobody to ask.
FileSys* MakeFile(Client& client, const StrPtr* wire)
{
    FileSysType t = ClientFile::TypeFromWire(wire);
    ClientUser* ui = client.CurrentUi();
    return ui ? ui->MakeFileSys(t) : FileSys::NewForType(t);
}

// The order of the names is their priority, and the result points at the request's own variable.
// With {"type3", "type2", "type"} and a request holding only type2 and type, type2 is returned;
// null means that none was sent.
const StrPtr* FirstOf(Client& client, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (StrPtr* v = client.Find(n)) return v;
    return nullptr;
}
} // namespace

// Builds the engine and registers it under the server's handle, where WriteMerge and CloseMerge
// look it up. A failure before registration leaves no engine behind. A failure after it only marks
// the engine, which stays registered until CloseMerge deletes it.
void ClientServices::OpenMerge(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    client.TranslatedFnames()->Need("path", &e);
    StrPtr* handleVar = client.Need("handle", &e);
    StrPtr* funcVar = client.Need("func", &e);
    if (e.Test()) return;
    StrBuf handle(*handleVar), func(*funcVar);
    // Only the check: the engine makes its own file objects.
    std::unique_ptr<FileSys> checked(client.FileForRequest(
        "path", client.Find("type"), Client::kFileLinkItself | Client::kFileMayBeTemp, e));
    if (!checked) return;
    StrBuf path(*checked->Path());
    int charSet = checked->GetContentCharSet();
    // A merge reads and replaces a file: never what a link points to.
    if ((checked->Stat() & FSF_SYMLINK) && (checked->GetType() & FST_MASK) != FST_SYMLINK)
    {
        e.AddId(MsgClient::NotRegular) << checked->Path();
        client.ReportHandlerError(e);
        return;
    }

    // Types the server left out fall back to a related one: with only type and type2 sent, the
    // result and their copy use type2, while yours and the base use type.
    const StrPtr* yourType = client.Find("type");
    const StrPtr* resultType = FirstOf(client, {"type2", "type"});
    const StrPtr* theirType = FirstOf(client, {"type3", "type2", "type"});
    const StrPtr* baseType = FirstOf(client, {"type4", "type"});
    ClientUser* ui = client.CurrentUi();
    ClientMerge* merge;
    // A two-way merge gets only your and their files. For any other func the mere presence of
    // noBase, whatever its value, selects the engine without a common base.
    if (func == "client-OpenMerge2")
        merge = new ClientMerge2(ui, MakeFile(client, yourType), MakeFile(client, theirType));
    else if (client.Find("noBase"))
        merge = new ClientMerge32(ui, MakeFile(client, yourType), MakeFile(client, resultType),
                                  MakeFile(client, theirType), MakeFile(client, baseType));
    else
        merge = new ClientMerge3(ui, MakeFile(client, yourType), MakeFile(client, resultType),
                                 MakeFile(client, theirType), MakeFile(client, baseType));
    if (client.Find("showAll")) merge->SetShowAll();
    if (StrPtr* flags = client.Find("diffFlags")) merge->SetDiffFlags(flags);
    if (client.ServerLevel() >= 16)
        if (StrPtr* digest = client.Find("digest")) merge->SetBaseDigest(digest);
    if (StrPtr* time = client.Find("time")) merge->SetTheirTime(time);
    // The table holds the engine only when Register succeeds, so a refused one has to be deleted
    // here.
    if (!client.Handles().Register(handle, merge, &e))
    {
        delete merge;
        client.ReportHandlerError(e);
        return;
    }
    bool unicode = yourType && FileSys::IsUnicodeType(ClientFile::TypeFromWire(yourType));
    StrDict* names = unicode ? static_cast<StrDict*>(&client) : client.TranslatedFnames();
    StrBuf yourName, theirName, baseName;
    const StrPtr* y = names->Find("yourName");
    const StrPtr* t = names->Find("theirName");
    const StrPtr* b = names->Find("baseName");
    if (y) yourName.Set(*y);
    if (t) theirName.Set(*t);
    if (b) baseName.Set(*b);
    // An absent name is passed as null and not as an empty buffer, which lets the engine tell the
    // two apart.
    merge->SetNames(b ? &baseName : nullptr, t ? &theirName : nullptr, y ? &yourName : nullptr);
    std::unique_ptr<CharSetCvt> cvt(ClientFile::NewConverter(CharSetApi::Utf8, charSet));
    // The anchor is lent for the Open call alone. It has to be taken back before checked is
    // destroyed, or the engine would keep a pointer to a dead object.
    merge->SetAnchorFrom(checked.get());
    merge->Open(path, &e, cvt.get(), charSet);
    merge->SetAnchorFrom(nullptr);
    checked.reset();
    if (e.GetSeverity() >= E_WARN)
    {
        merge->SetError();
        client.ReportHandlerError(e);
    }
}

void ClientServices::WriteMerge(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrPtr* handle = client.Need("handle", &e);
    StrPtr* data = client.Need("data", &e);
    if (e.Test()) return;
    auto* merge = static_cast<ClientMerge*>(client.HandledObject(*handle, e));
    if (!merge) return;
    // Once a chunk or the open has failed, the chunks that still arrive are dropped without a
    // word, so one failure is reported once and not again for each chunk.
    if (merge->GetError()) return;
    merge->Write(*data, client.Find("bits"), &e);
    if (e.GetSeverity() >= E_WARN)
    {
        merge->SetError();
        client.ReportHandlerError(e);
    }
}

// Finishes the stream, obtains a choice, installs the chosen version and answers the server. Past
// the handle lookup each path reaches the delete at the end, so the handle must not be used
// afterwards. A merge marked as failed, or one sent without mergeConfirm, skips the choice and
// gets no answer.
void ClientServices::CloseMerge(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrPtr* handleVar = client.Need("handle", &e);
    if (e.Test()) return;
    StrBuf handle(*handleVar);
    auto* merge = static_cast<ClientMerge*>(client.HandledObject(handle, e));
    if (!merge) return;
    // The return value keeps an absent variable apart from an empty one, which the copied text
    // alone could not show.
    auto copy = [&](const char* name, StrBuf& out)
    {
        StrPtr* v = client.Find(name);
        if (v) out.Set(*v);
        return v != nullptr;
    };
    StrBuf confirm, decline, perms, mode;
    bool hasConfirm = copy("mergeConfirm", confirm);
    bool hasDecline = copy("mergeDecline", decline);
    bool hasPerms = copy("mergePerms", perms);
    bool hasMode = copy("mergeAuto", mode);

    merge->Close(&e);
    if (e.GetSeverity() >= E_WARN) merge->SetError();
    const StrBuf* answer = nullptr;
    if (!merge->GetError() && hasConfirm)
    {
        ClientUser* ui = client.CurrentUi();
        // A mergeAuto value other than the three known words is treated like none at all: the user
        // is asked.
        bool interactive = !hasMode || (mode != "safe" && mode != "force" && mode != "auto");
        for (;;)
        {
            // The workspace file is made writable for the time of the choice, and a failure to do
            // so is ignored. The permissions the server asked for are set only after Select has
            // succeeded.
            if (hasPerms)
            {
                Error ignored;
                StrPtr rw("rw");
                merge->SetYourPerms(&rw, &ignored);
            }
            int choice = !interactive ? merge->AutoResolve(mode == "safe"    ? ClientMerge::kSafe
                                                           : mode == "force" ? ClientMerge::kForce
                                                                             : ClientMerge::kAuto)
                         : ui         ? ui->ResolveMerge(merge, &e)
                                      : 1;
            // Servers below level 11 are not sent "edit": the choice becomes a plain merged
            // result, with its digest.
            if (choice == 3 && client.ServerLevel() < 11) choice = 2;
            switch (choice)
            {
            case 2:
                client.Put("digest", merge->MergeDigest());
                client.Put("mergeHow", "merged");
                break;
            case 3:
                client.Put("mergeHow", "edit");
                break;
            case 4:
                client.Put("digest", merge->TheirDigest());
                client.Put("mergeHow", "theirs");
                // Tells the server what taking theirs costs. One chunk of yours or one conflict
                // gives "yes"; no changed chunks on your side, no conflicts and 3 of theirs give
                // "theirs"; with none of the three it is "no".
                client.Put("force", merge->YourChunks() || merge->ConflictChunks() ? "yes"
                                    : !merge->TheirChunks()                        ? "no"
                                                                                   : "theirs");
                break;
            case 5:
                client.Put("digest", merge->YourDigest());
                client.Put("mergeHow", "yours");
                break;
            default:
                break;
            }
            // Covers a skip, and also the 1 used when there is no user interface. Without a
            // mergeDecline the server gets no answer.
            if (choice < 2 || choice > 5)
            {
                answer = hasDecline ? &decline : nullptr;
                break;
            }
            if (!e.Test()) merge->Select(choice, &e);
            if (!e.Test() && hasPerms) merge->SetResultPerms(&perms, &e);
            if (!e.Test())
            {
                answer = &confirm;
                break;
            }
            // The answer was put together before Select ran, so mergeHow is withdrawn before the
            // user is asked again. An automatic mode does not retry, since nobody is there to
            // choose differently; it leaves the loop with no answer.
            if (interactive && hasDecline && e.GetSeverity() < E_FATAL)
            {
                client.Remove("mergeHow");
                client.ReportHandlerError(e);
                continue;
            }
            break;
        }
    }
    if (answer) client.Confirm(*answer);
    if (e.GetSeverity() >= E_WARN)
    {
        merge->SetError();
        client.ReportHandlerError(e);
    }
    delete merge;
}

// Asks about a resolve that has no text merge and sends the choice back as rUserResult. A preview
// only shows the prompt and sends nothing, which is why it alone may come without confirm and
// decline.
void ClientServices::ActionResolve(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    client.Need("rActionType", &e);
    client.Need("rAutoResult", &e);
    bool preview = client.Find("preview") != nullptr;
    StrBuf confirm, decline;
    StrPtr* c = client.Find("confirm");
    StrPtr* d = client.Find("decline");
    if (!preview && (!c || !d)) client.ReportMissing(StrPtr("confirm/decline"), &e);
    if (e.Test())
    {
        client.ReportHandlerError(e);
        return;
    }
    if (c) confirm.Set(*c);
    if (d) decline.Set(*d);
    ClientUser* ui = client.CurrentUi();
    ActionResolvePrompt prompt(ui);
    // The unpacked messages point into their packed texts: kept here.
    StrBuf packed[ActionResolvePrompt::kMessageCount];
    for (int i = 0; i < ActionResolvePrompt::kMessageCount; ++i)
        if (StrPtr* v = client.Find(ActionResolvePrompt::kNames[i]))
        {
            packed[i].Set(*v);
            prompt.Message(ActionResolvePrompt::Which(i)).UnpackForm2(packed[i]);
            prompt.Message(ActionResolvePrompt::Which(i)).OwnTexts();
        }
    StrBuf autoResult;
    StrPtr* a = client.Find("rAutoResult");
    // The Need call above has already turned away a request without rAutoResult, so the pointer
    // can be used unchecked.
    autoResult.Set(*a);
    prompt.SetSuggestion(&autoResult);
    Error asked;
    int choice = ui ? ui->ResolveAction(&prompt, preview, &asked) : 1;
    if (asked.Test())
    {
        if (ui) ui->Message(&asked);
        // A failed prompt counts as a skip: 0 matches none of the options below, so the server
        // gets rOptSkip through decline.
        choice = 0;
    }
    if (preview) return;
    const char* how = choice == 2   ? "rOptMerge"
                      : choice == 4 ? "rOptTheirs"
                      : choice == 5 ? "rOptYours"
                                    : "rOptSkip";
    client.Put("rUserResult", how);
    client.Confirm(choice == 2 || choice == 4 || choice == 5 ? confirm : decline);
}
