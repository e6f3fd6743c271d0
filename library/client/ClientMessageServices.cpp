// The message, prompt and account services of the client: output and
// messages for the user, prompts with their digests, form editing,
// tickets and single sign-on, acknowledgements, pings and progress.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CharSetCvt.h"
#include "ChildProcess.h"
#include "Client.h"
#include "ClientServices.h"
#include "ClientUser.h"
#include "Error.h"
#include "FileSys.h"
#include "Mangler.h"
#include "Md5Hash.h"
#include "MsgClient.h"
#include "ProcessSpawn.h"
#include "ProgressHandle.h"
#include "StrBufDict.h"
#include "StrUtil.h"
#include "TicketFile.h"
#include "TransDict.h"
#include "TransDictQues.h"

namespace
{
// What "client-Ping" gives back at most as its "desc".
constexpr int kMaxPingDesc = 1000000;
// What "client-SSO" hands the server at most of its command's output.
constexpr int kMaxSsoOutput = 131072;
// The digest and scramble forms take at most this much of a password.
constexpr int kTruncatedPassword = 16;

Client& ClientOf(Rpc& rpc)
{
    return static_cast<Client&>(rpc);
}

// Two texts are digested as if joined: "ab" and "cd" give the digest of "abcd". The callers chain
// it, feeding one hex result in as the first text of the next, so the order of the arguments is
// part of what the server has to reproduce.
void Md5Hex(const StrPtr& first, const StrPtr* second, StrBuf& out)
{
    Md5Hash md5;
    md5.Update(first);
    if (second) md5.Update(*second);
    md5.FinalHex(out);
}

// Null and empty both end up as an empty buffer. Callers that must tell them apart keep the
// pointer or a flag beside the copy.
void Copy(StrBuf& out, const StrPtr* value)
{
    if (value)
        out.Set(*value);
    else
        out.Clear();
}

// With translation on, the text in the user's character set becomes
// UTF-8, as the server digests it.
void ToUtf8(Client& client, StrBuf& text)
{
    TransDict* trans = dynamic_cast<TransDict*>(client.Translated());
    if (!trans || !trans->ToServer()) return;
    CharSetCvt* cvt = trans->ToServer();
    // The converter belongs to the connection's dictionary and is used for other texts too, so
    // state left from an earlier one must not leak into this.
    cvt->ResetState();
    int n = 0;
    char* converted = cvt->ConvertNew(text.Text(), text.Length(), &n);
    if (!converted) return; // sent as it is: the server then refuses the answer
    text.Set(converted, n);
    delete[] converted;
}

// A port text without the transport prefixes that only say how to
// reach the address.
StrPtr BareAddress(const StrPtr& port)
{
    static const char* const prefixes[] = {"tcp:",  "tcp4:", "tcp6:",  "tcp46:", "tcp64:", "ssl:",
                                           "ssl4:", "ssl6:", "ssl46:", "ssl64:", nullptr};
    // The result points into the text of port and is good only as long as that text is.
    StrPtr p = port;
    // Passes are repeated until one strips nothing, so stacked prefixes go whatever their order:
    // "ssl:tcp:host:1" becomes "tcp:host:1" in the first pass and "host:1" in the second. A text
    // that is nothing but a prefix is kept whole.
    for (bool again = true; again;)
    {
        again = false;
        for (const char* const* q = prefixes; *q; ++q)
        {
            int n = int(strlen(*q));
            if (p.Length() > n && !strncasecmp(p.Text(), *q, size_t(n)))
            {
                p.Set(p.Text() + n, p.Length() - n);
                again = true;
            }
        }
    }
    return p;
}

// Empty matches nothing, not even empty; otherwise an unknown peer address would equal an empty
// one and pass the check in IsOwnAddress.
bool SameAddress(const StrPtr& a, const StrPtr& b)
{
    return a.Length() && b.Length() && a.Length() == b.Length() &&
           !StrPtr::CompareFolded(a.Text(), b.Text());
}

// The server names the address a ticket belongs to. Only an address
// that is this connection's own (the port it was opened on, or the
// peer it reached) is taken: another one would let a server read or
// overwrite the tickets of every other server in the file.
bool IsOwnAddress(Client& client, const StrPtr& address)
{
    const StrPtr& port = client.GetPort();
    StrPtr bare = BareAddress(address);
    // The address is tried as written, then with prefixes removed on both sides, then against the
    // peer. A connection opened on "ssl:host:1" thus accepts "host:1".
    return SameAddress(address, port) || SameAddress(bare, BareAddress(port)) ||
           SameAddress(bare, client.PeerAddress(2));
}

// A command line of the user's settings with the server's values put
// in: the line is split into its arguments first and every argument
// expanded on its own, so that a value stays inside the argument it
// stands in, whatever blanks or quotes it holds, and no shell reads it.
std::vector<std::string> ExpandCommand(const StrPtr& setting, StrDict* values)
{
    std::vector<std::string> args = platform::SplitCommandLine(setting.Text());
    for (std::string& arg : args)
    {
        StrBuf expanded;
        StrUtil::ExpandVars(expanded, StrPtr(arg.c_str(), int(arg.size())), values);
        arg.assign(expanded.Text(), size_t(expanded.Length()));
    }
    return args;
}

// Runs a command with empty input; its output and errors go to output
// when given, else nowhere. The exit code, or -1 when it did not start.
int RunQuietly(const std::vector<std::string>& args, StrBuf* output, Error& e)
{
    // This quoted line serves the error messages only; the child is started from the separate
    // arguments.
    StrBuf shown;
    for (const std::string& a : args)
    {
        if (shown.Length()) shown.Extend(' ');
        shown.Append(platform::QuoteArgument(a).c_str());
    }
    shown.Terminate();
    int in[2], out[2];
    if (int err = platform::MakePipe(in))
    {
        ChildProcess::AddSystemError(&e, "pipe", shown, err);
        return -1;
    }
    if (int err = platform::MakePipe(out))
    {
        platform::CloseDescriptor(in[0]);
        platform::CloseDescriptor(in[1]);
        ChildProcess::AddSystemError(&e, "pipe", shown, err);
        return -1;
    }
    ChildProcess child;
    bool started = child.Start(args, in[0], out[1], out[1], true, shown, &e);
    // The child's ends must be closed here before reading. While this process still held the
    // writing end of the output pipe, the read would never see its end.
    platform::CloseDescriptor(in[0]);
    platform::CloseDescriptor(out[1]);
    if (!started)
    {
        platform::CloseDescriptor(in[1]);
        platform::CloseDescriptor(out[0]);
        return -1;
    }
    platform::ExchangeWithChild(
        in[1], "", 0, out[0],
        [&](const char* data, size_t n)
        {
            // Output beyond the limit is still read but thrown away, so the child does not block
            // on a full pipe. With 131000 bytes held and 4096 arriving, 72 are kept.
            if (output && output->Length() < kMaxSsoOutput)
                output->Append(data,
                               int(std::min<size_t>(n, size_t(kMaxSsoOutput - output->Length()))));
        });
    return child.WaitExit();
}

// Starts the user's zerosync command with the request's variables filled in. The exit code is not
// looked at: e reports only a missing variable or a command that could not be run.
void RunZeroSync(Client& client, Error& e)
{
    client.Need("zerosync", &e);
    if (e.Test()) return;
    const StrPtr& setting = client.GetZeroSync();
    if (setting == "unset" || !setting.Length()) return;
    // The request's own variables only, read while it is current.
    StrBufDict values;
    StrPtr name, value;
    for (int i = 0; client.EntryAt(i, name, value); ++i)
        values.Put(name, value);
    std::vector<std::string> args = ExpandCommand(setting, &values);
    if (!args.empty()) RunQuietly(args, nullptr, e);
}

ClientUser* UiOf(Client& client)
{
    return client.CurrentUi();
}
} // namespace

void ClientServices::OutputInfo(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrPtr* data = client.Translated()->Find("data");
    StrPtr* level = client.Find("level");
    // Only the first character of level counts, and a missing or empty level is shown as '0'.
    char c = level && level->Length() ? level->Text()[0] : '0';
    StrBuf text;
    Copy(text, data);
    UiOf(client)->OutputInfo(c, text.Text());
    client.ReportHandlerError(e);
}

void ClientServices::OutputError(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf text;
    Copy(text, client.Translated()->Find("data"));
    // The warning variable keeps the text out of the error count; it is shown in the same way.
    if (!client.Find("warning")) client.IncrementErrors();
    UiOf(client)->OutputError(text.Text());
    client.ReportHandlerError(e);
}

void ClientServices::OutputText(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrPtr* trans = client.Find("trans");
    // With trans set to "no" the text is taken exactly as the server sent it; any other value, or
    // none, goes through translation.
    StrPtr* data =
        trans && *trans == "no" ? client.Find("data") : client.Translated()->Find("data");
    StrBuf text;
    Copy(text, data);
    UiOf(client)->OutputText(text.Text(), text.Length());
    client.ReportHandlerError(e);
}

// Takes the data untranslated, since a character set conversion would damage it. Absent data still
// reaches the user interface as a call with length 0.
void ClientServices::OutputBinary(Rpc& rpc, Error& /*e*/)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrPtr* data = client.Find("data");
    if (data)
        UiOf(client)->OutputBinary(data->Text(), data->Length());
    else
        UiOf(client)->OutputBinary("", 0);
}

void ClientServices::FstatInfo(Rpc& rpc, Error& /*e*/)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    UiOf(client)->OutputTagged(client.Translated());
}

void ClientServices::HandleError(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrPtr* data = client.Translated()->Find("data");
    if (e.Test()) return client.ReportHandlerError(e);
    Error err;
    if (data) err.UnpackForm1(*data);
    // Warnings and milder messages are shown but not counted as errors.
    if (err.GetSeverity() > E_WARN) client.IncrementErrors();
    UiOf(client)->HandleError(&err);
    // Forgets the reply that Prompt remembered, so a later prompt marked noprompt cannot answer
    // with it again.
    client.PromptMemory2().Clear();
}

// Rebuilds a message from the request's variables, through a translating view when the connection
// converts text for the user, and shows it. One particular message then also starts the zerosync
// command.
void ClientServices::Message(Rpc& rpc, Error& /*e*/)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    TransDict* trans = dynamic_cast<TransDict*>(client.Translated());
    std::unique_ptr<TransDictQues> shown;
    StrDict* source = &client;
    if (trans && trans->ToClient())
    {
        shown.reset(new TransDictQues(&client, trans->ToClient()));
        source = shown.get();
    }
    Error err;
    err.ReadFromDict(*source);
    err.OwnTexts();
    if (err.GetSeverity() > E_WARN) client.IncrementErrors();
    UiOf(client)->Message(&err);

    const MessageId* first = err.IdAt(0);
    // Only the first id of the message is compared, and the zerosync variable must be there too.
    // The command runs after the message is shown, and its failure is shown as a message of its
    // own.
    if (first && first->Subsystem() == 6 && first->SubCode() == 226 && client.Find("zerosync"))
    {
        Error run;
        RunZeroSync(client, run);
        if (run.Test()) UiOf(client)->Message(&run);
    }
}

void ClientServices::ErrorPause(Rpc& rpc, Error& /*e*/)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf text;
    Copy(text, client.Translated()->Find("data"));
    Error err;
    UiOf(client)->ErrorPause(text.Text(), &err);
}

void ClientServices::InputData(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf confirm;
    StrPtr* c = client.Find("confirm");
    Copy(confirm, c);
    StrBuf data;
    UiOf(client)->InputData(&data, &e);
    // The text goes back through the translating dictionary, the reverse of the way text for the
    // user comes in. Without a confirm it is stored but no answer is sent.
    client.Translated()->Put("data", data);
    if (c) client.Confirm(confirm);
}

// Passes the server's text through a temporary file and the user's editor, then sends back what
// the file holds. Each step runs only if those before it succeeded, and the outcome picks confirm
// or decline.
void ClientServices::EditData(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf data, confirm, decline;
    StrPtr* d = client.Need("data", &e);
    StrPtr* c = client.Find("confirm");
    StrPtr* n = client.Find("decline");
    bool compare = client.Find("compare") != nullptr;
    if (e.Test()) return;
    Copy(data, d);
    Copy(confirm, c);
    Copy(decline, n);
    // The copies cannot show whether a reply was named at all, so that is noted apart.
    const bool hasConfirm = c != nullptr, hasDecline = n != nullptr;
    ClientUser* ui = UiOf(client);

    StrBuf edited;
    std::unique_ptr<FileSys> f(ui->MakeFileSys(FST_UNICODE));
    if (!f)
        e.AddId(MsgClient::OpenFailed);
    else
    {
        f->SetContentCharSet(client.GetOutputCharset());
        f->SetDeleteOnClose();
        f->NameTempInTempDir(&e);
        if (hasConfirm) f->SetPerm(FPM_RWO);
    }
    if (!e.Test())
    {
        f->Open(FOM_WRITE, &e);
        // The converter is set anew for each opening: towards the user's character set for
        // writing, back towards the server's for reading. Swapping the two would garble the text
        // and spoil the comparison below.
        f->SetCharSetCvt(client.DialogToClient());
        if (!e.Test()) f->Write(data.Text(), data.Length(), &e);
        f->Close(&e);
    }
    if (!e.Test()) ui->EditFile(f.get(), &e);
    if (!e.Test())
    {
        f->Open(FOM_READ, &e);
        f->SetCharSetCvt(client.DialogToServer());
        if (!e.Test()) f->ReadRest(&edited, &e);
        // When reading has already failed, an error from closing goes into a spare object so that
        // it does not disturb the first one.
        Error closing;
        f->Close(e.Test() ? &closing : &e);
    }
    f.reset();

    // Judged before e is handed on for reporting, because the choice of reply depends on it.
    const bool failed = e.GetSeverity() >= E_WARN;
    client.ReportHandlerError(e);
    const StrBuf& reply = failed ? decline : confirm;
    if (!(failed ? hasDecline : hasConfirm)) return;
    // Both texts are in the server's form here, so a file left untouched compares as "same". After
    // a failure edited holds only what was read until then, possibly nothing.
    if (compare) client.Put("compare", edited == data ? "same" : "diff");
    client.Put("data", edited);
    client.Confirm(reply);
}

// Asks the user, or reuses the last reply, and answers in one of three forms: a digest when digest
// is sent, a scrambled text when only mangle is, otherwise the reply itself. PromptMemory2 keeps
// the reply for a following noprompt request; PromptMemory1 keeps its digest for a later scramble
// or for SetPassword.
void ClientServices::Prompt(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf text, confirm, digest, mangle, user;
    Copy(text, client.Translated()->Find("data"));
    StrPtr* c = client.Find("confirm");
    Copy(confirm, c);
    const bool truncate = client.Find("truncate");
    const bool noEcho = client.Find("noecho");
    const bool noPrompt = client.Find("noprompt");
    StrPtr* d = client.Find("digest");
    StrPtr* m = client.Find("mangle");
    Copy(digest, d);
    Copy(mangle, m);
    Copy(user, client.Find("user"));
    const bool data2 = client.Find("data2");
    if (e.Test()) return;
    const int level = client.ServerLevel();

    // Every answer that will be digested or scrambled is a secret: it is
    // asked without echo, and a user that answers with a password
    // answers only such prompts.
    StrBuf reply;
    if (!noPrompt)
        UiOf(client)->Prompt(text, reply, noEcho || d || m, &e);
    else
        reply = client.PromptMemory2();
    client.PromptMemory2() = reply;

    // An empty reply is neither digested nor scrambled: it takes the plain way at the end and
    // arrives as empty data.
    if ((d || m) && reply.Length())
    {
        // Conversion comes before the cut, so the limit of 16 counts bytes of the UTF-8 form and
        // not of what the user typed.
        ToUtf8(client, reply);
        if (truncate && reply.Length() > kTruncatedPassword) reply.SetLength(kTruncatedPassword);
        if (d)
        {
            StrBuf hex;
            Md5Hex(reply, nullptr, hex);
            // The digest is remembered before salt and peer address are mixed in, because the
            // later steps need the one that depends on the reply alone.
            if (level >= 20) client.PromptMemory1() = hex;
            // The server's digest text is the salt: the hex digest and the salt are joined and
            // digested again. An empty one leaves the plain digest.
            if (digest.Length())
            {
                StrBuf salted;
                Md5Hex(hex, &digest, salted);
                hex = salted;
            }
            StrBuf peer;
            peer.Set(client.PeerAddress(2));
            if (peer.Length())
            {
                client.Put("daddr", peer);
                // From level 29 on the answer is also tied to the peer address, in a further
                // round. The address goes along as daddr, and it must be the same text that was
                // digested.
                if (level >= 29)
                {
                    StrBuf bound;
                    Md5Hex(hex, &peer, bound);
                    hex = bound;
                }
            }
            client.Put("data", hex);
            if (c) client.Confirm(confirm);
        }
        else
        {
            // The key is the digest of mangle, user and, from level 20 on, the remembered digest,
            // joined in that order: "abc" and "joe" start it as "abcjoe". A request with data2 is
            // the last to use the remembered digest, which is then cleared.
            StrBuf keyText = mangle;
            keyText << user;
            if (level >= 20 && client.PromptMemory1().Length())
            {
                keyText << client.PromptMemory1();
                if (data2) client.PromptMemory1().Clear();
            }
            StrBuf key, scrambled;
            Md5Hex(keyText, nullptr, key);
            Mangler mangler;
            mangler.ScrambleText(reply, key, scrambled, &e);
            // A reply that could not be scrambled is not sent at all:
            // never a secret in the clear.
            if (!e.Test())
            {
                client.Put("data", scrambled);
                if (c) client.Confirm(confirm);
            }
        }
        client.ReportHandlerError(e);
        return;
    }

    StrBuf lower = text;
    StrUtil::LowerAscii(lower);
    // A plain reply is still digested when it was asked without echo or the prompt mentions "pass"
    // in any case, as in "Enter Password:". Other replies go out as typed.
    if (reply.Length() && (noEcho || strstr(lower.Text(), "pass")))
    {
        StrBuf hex;
        Md5Hex(reply, nullptr, hex);
        reply = hex;
    }
    client.Translated()->Put("data", reply);
    if (c) client.Confirm(confirm);
    client.ReportHandlerError(e);
}

// Proves knowledge of the password by digesting it together with the server's token, so the
// password itself is not sent. The reply is invoked even with no password set, carrying an empty
// token.
void ClientServices::Crypto(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf confirm, token;
    Copy(confirm, client.Need("confirm", &e));
    Copy(token, client.Need("token", &e));
    const bool truncate = client.Find("truncate");
    StrBuf address;
    Copy(address, client.Find("serverAddress"));
    if (e.Test()) return;
    // An address that is not this connection's is dropped, not refused: the request is still
    // answered, only without it. This has to be settled before the password is fetched below.
    if (address.Length() && !IsOwnAddress(client, address)) address.Clear();
    client.SetServerAddress(address);

    StrBuf peer;
    peer.Set(client.PeerAddress(2));
    if (peer.Length()) client.Put("daddr", peer);

    const int level = client.ServerLevel();
    auto answer = [&](const StrPtr& secret, StrBuf& out)
    {
        StrBuf value = secret;
        // A secret already in the form of a digest or ticket is used as it stands; digesting it
        // again would give an answer the server does not expect. The limit of 16 applies only
        // outside Unicode mode.
        if (!StrUtil::IsHex32(value))
        {
            if (client.IsUnicode())
                ToUtf8(client, value);
            else if (truncate && value.Length() > kTruncatedPassword)
                value.SetLength(kTruncatedPassword);
            StrBuf hex;
            Md5Hex(value, nullptr, hex);
            value = hex;
        }
        // The token comes first here, then the digest of the secret.
        Md5Hex(token, &value, out);
        if (level >= 29 && peer.Length())
        {
            StrBuf bound;
            Md5Hex(out, &peer, bound);
            out = bound;
        }
    };

    StrBuf password = client.GetPassword();
    if (!password.Length())
        client.Put("token", "");
    else
    {
        StrBuf first;
        answer(password, first);
        client.Put("token", first);
        const StrPtr& second = client.GetPassword2();
        // A second password equal to the first would only repeat the same answer, so token2 is
        // sent just when they differ.
        if (second.Length() && second != password)
        {
            StrBuf other;
            answer(second, other);
            client.Put("token2", other);
        }
    }
    client.Invoke(confirm.Text());
}

// Takes a ticket from the server, unscrambles it if needed, and then shows it, stores it, or
// removes the stored ones, as output and data2 say.
void ClientServices::SetPassword(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf ticket, address, user, data2, digest;
    Copy(ticket, client.Need("data", &e));
    StrPtr* a = client.Find("serverAddress");
    const bool noPrompt = client.Find("noprompt");
    StrPtr* u = client.Find("user");
    StrPtr* d2 = client.Find("data2");
    StrPtr* d = client.Find("digest");
    const bool output = client.Find("output");
    Copy(address, a);
    Copy(user, u);
    Copy(data2, d2);
    Copy(digest, d);
    if (e.Test()) return;
    // A ticket for some other server is none of this connection's
    // business: it would land in (or wipe) that server's entry.
    if (address.Length() && !IsOwnAddress(client, address)) return;

    // A request that names no user is about the current one. Tickets for another user are stored
    // but do not become this connection's password.
    const bool forThisUser = !u || !StrPtr::CaseCompare(user.Text(), client.GetUser().Text());
    if (d)
    {
        StrBuf key;
        // The digest remembered by Prompt is the first choice of key, but only for the current
        // user. Otherwise the password in use is taken, digested first unless it already has that
        // form.
        if (forThisUser && client.PromptMemory1().Length())
            key = client.PromptMemory1();
        else
        {
            key = client.GetPassword();
            if (!StrUtil::IsHex32(key))
            {
                StrBuf hex;
                Md5Hex(key, nullptr, hex);
                key = hex;
            }
        }
        Mangler mangler;
        StrBuf block;
        mangler.ScrambleBlock(digest, key, block, Mangler::kScramble, StrUtil::IsHex32(digest), &e);
        // XOR undoes itself, so applying the block made from the digest and the key brings the
        // ticket back. On failure the handler stops here, before an unreadable ticket could be
        // stored.
        if (!e.Test()) mangler.XorHex(ticket, block, &e);
        if (e.Test()) return;
    }
    // Cleared only now, since the key above may come from it. A noprompt request also ends the
    // reuse of the remembered reply.
    client.PromptMemory1().Clear();
    if (noPrompt) client.PromptMemory2().Clear();

    if (output)
    {
        Error shown;
        shown.AddId(MsgClient::Ticket) << ticket;
        UiOf(client)->Message(&shown);
        return;
    }

    if (forThisUser) client.SetPassword(ticket.Text());
    StrBuf ticketUser;
    if (u)
    {
        ticketUser = user;
        // A server that ignores case gets one spelling per user, so "Joe" and "joe" share an entry
        // in the ticket file.
        if (client.ServerNoCase()) StrUtil::LowerAscii(ticketUser);
    }
    else
        ticketUser = "******";

    StrBuf port = client.GetPort();
    StrBuf file = client.GetTicketFile();
    if (data2 == "login")
    {
        // The server's address is preferred as the key, with the port as fallback. SetTicketKey is
        // told the same one, so that later lookups find this entry.
        const StrBuf& key = address.Length() ? address : port;
        Error stored;
        TicketFile tickets(&file);
        tickets.Store(key, ticketUser, ticket, 0, &stored);
        if (forThisUser) client.SetTicketKey(key);
        client.ReportHandlerError(stored);
    }
    else if (data2 == "logout")
    {
        Error removed;
        // Login may have filed the ticket under the address or under the port, so both entries are
        // removed.
        if (address.Length())
        {
            TicketFile tickets(&file);
            tickets.Store(address, ticketUser, StrPtr(""), 1, &removed);
        }
        TicketFile tickets(&file);
        tickets.Store(port, ticketUser, StrPtr(""), 1, &removed);
        client.ReportHandlerError(removed);
    }
    else
    {
        Error ignored;
        client.StorePassword(ticket, ignored);
    }
}

// Runs the user's sign-on command and sends its output with a status: "unset" when no command is
// configured, "pass" for exit code 0 without an error, "fail" for everything else. The server gets
// its confirm in all three cases.
void ClientServices::SSO(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf confirm;
    Copy(confirm, client.Need("confirm", &e));
    if (e.Test()) return;
    const StrPtr& setting = client.GetLoginSSO();
    if (setting == "unset" || !setting.Length())
    {
        client.Put("status", "unset");
        client.Put("sso", "");
    }
    else
    {
        StrBufDict values;
        StrPtr name, value;
        for (int i = 0; client.EntryAt(i, name, value); ++i)
            values.Put(name, value);
        values.Put("QXPORT", client.GetPort());
        StrBuf text = setting;
        std::vector<std::string> args = ExpandCommand(text, &values);
        StrBuf output;
        Error run;
        // A setting that yields no arguments is not run and counts as a failure through the -1.
        int code = args.empty() ? -1 : RunQuietly(args, &output, run);
        client.Put("status", code != 0 || run.Test() ? "fail" : "pass");
        client.Put("sso", output);
        // Only trouble in running the command is reported as an error; a non-zero exit code alone
        // reaches the server as "fail" and nothing more.
        if (run.GetSeverity() >= E_WARN) e = run;
    }
    client.ReportHandlerError(e);
    client.Confirm(confirm);
}

void ClientServices::Ack(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf confirm, decline, handle;
    StrPtr* c = client.Need("confirm", &e);
    StrPtr* d = client.Find("decline");
    StrPtr* h = client.Find("handle");
    if (e.Test()) return;
    Copy(confirm, c);
    Copy(decline, d);
    Copy(handle, h);
    const StrBuf* reply = &confirm;
    // Confirm is the answer when no handle is named or none of its work has failed. After a
    // failure decline is sent, or nothing if the server gave none.
    if (!h || !client.Handles().TakeErrorFlag(handle))
    {
        if (client.SyncTime()) client.PutInt("syncTime", client.SyncTime());
    }
    else
        reply = d ? &decline : nullptr;
    // Reset on both ways, so that a time left over from a failed transfer is not sent with a later
    // acknowledgement.
    client.SetSyncTime(0);
    if (reply) client.Confirm(*reply);
}

void ClientServices::Ping(Rpc& rpc, Error& /*e*/)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf fileSize, time, value, blockCount, token, tag;
    StrPtr* fs = client.Find("fileSize");
    StrPtr* t = client.Find("time");
    Copy(fileSize, fs);
    Copy(time, t);
    Copy(value, client.Find("value"));
    Copy(blockCount, client.Find("blockCount"));
    Copy(token, client.Find("token"));
    Copy(tag, client.Find("tag"));
    if (fs)
    {
        int64_t n = fileSize.Atoi64();
        // The size asked for is held between 0 and the limit: -5 gives an empty desc, 2000000
        // gives 1000000 bytes.
        n = n < 0 ? 0 : n > kMaxPingDesc ? kMaxPingDesc : n;
        StrBuf desc;
        char* p = desc.Alloc(int(n));
        if (p) memset(p, 'b', size_t(n));
        desc.Terminate();
        client.Put("desc", desc);
    }
    // These come back even when the request lacked them, as empty values. Only desc and time
    // depend on the request having sent fileSize and time.
    client.Put("fileSize", fileSize);
    client.Put("value", value);
    client.Put("blockCount", blockCount);
    client.Put("token", token);
    client.Put("tag", tag);
    if (t) client.Put("time", time);
    client.Invoke("dm-Ping");
}

// Drives one progress indicator over several requests with the same handle. The first creates it,
// later ones find it through the handle table, and the one with done ends it.
void ClientServices::Progress(Rpc& rpc, Error& e)
{
    Client& client = ClientOf(rpc);
    client.ResetVarCaches();
    StrBuf handle, desc;
    Copy(handle, client.Need("handle", &e));
    StrPtr* type = client.Find("type");
    StrPtr* d = client.Find("desc");
    StrPtr* units = client.Find("units");
    StrPtr* total = client.Find("total");
    StrPtr* update = client.Find("update");
    StrPtr* done = client.Find("done");
    Copy(desc, d);
    if (e.Test()) return;

    // Not finding the handle is normal for the first request, so that error stays local.
    Error lookup;
    ProgressHandle* held =
        dynamic_cast<ProgressHandle*>(client.Handles().ObjectOf(handle, &lookup));
    ClientProgress* progress =
        held ? held->Progress() : UiOf(client)->NewProgress(type ? type->Atoi() : 0);
    // The user interface may offer no indicator; the request is then ignored, and as nothing is
    // registered the next one asks again.
    if (!progress) return;
    if (d) progress->Description(desc, units ? units->Atoi() : 0);
    if (total) progress->Total(long(total->Atoi64()));
    if (update) progress->Update(long(update->Atoi64()));
    if (done)
    {
        // The value of done matters: 0 is a good end, any other number a failed one.
        progress->Done(done->Atoi() ? CPP_FAILED : CPP_DONE);
        // An indicator found in the table is owned by its handle object, so deleting that is
        // enough. One created by this same request has no handle yet and is deleted directly.
        if (held)
            delete held;
        else
            delete progress;
        return;
    }
    if (!held)
    {
        ProgressHandle* fresh = new ProgressHandle(progress);
        Error full;
        if (!client.Handles().Register(handle, fresh, &full))
            delete fresh; // no room: the indicator goes with it
    }
}
