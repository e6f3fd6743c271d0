/*
 * Carries out the trust command against the server at the other end of the open connection. Run()
 * parses the options, compares the server's fingerprint with the trust file, reports the outcome,
 * and then stores or removes an entry; help and listing end before the comparison. The trust file
 * is handled through TicketFile, where a reserved user name tells a current key from a
 * replacement. Each step returns once it settles the command, so the order of the tests decides
 * which option wins.
 */
#include "ClientTrust.h"

#include <string>

#include "Client.h"
#include "ClientUser.h"
#include "Error.h"
#include "MsgRpc.h"
#include "MsgSupp.h"
#include "MsgTrust.h"
#include "NetKnownHost.h"
#include "OptionParser.h"
#include "TicketFile.h"

namespace
{
const int kLongs[] = {OptionParser::LongYes,         OptionParser::LongNo,
                      OptionParser::LongDelete,      OptionParser::LongForce,
                      OptionParser::LongStatus,      OptionParser::LongValue,
                      OptionParser::LongReplacement, 0};

void Write(ClientUser& ui, const std::string& text)
{
    ui.OutputText(text.data(), int(text.size()));
}

// True means that e holds nothing as severe as a warning, so Run() prints its success line only
// then. For a removal, Run() passes an empty value with remove set.
bool Store(const StrPtr& trustFile, const StrPtr& host, const char* user, const StrPtr& value,
           int remove, Error& e)
{
    TicketFile file(&trustFile);
    // No usable file (no path, or a directory there) would otherwise
    // look like success.
    if (file.Store(host, StrPtr(user), value, remove, &e) && !e.Test())
        e.AddText(E_FAILED, "No trust file to write the fingerprint to.");
    return e.GetSeverity() < E_WARN;
}
} // namespace

void ClientTrust::Run(Client& client, ClientUser& ui, int argc, StrPtr* args, Error& e)
{
    OptionParser opts;
    opts.Parse(argc, args, "hyndflri:", kLongs, OptionParser::NoArgs, MsgTrust::Usage, &e);
    if (e.Test()) return;

    int exclusive = 0;
    // 'f' and 'r' aren't counted, as they modify other options. "-d -y" counts 2 and is refused;
    // "-i" is refused beside even one of these letters, so "-i X -y" fails with a count of 1.
    for (int letter : {'h', 'l', 'd', 'n', 'y'})
        exclusive += opts[letter] != nullptr;
    const StrPtr* install = opts['i'];
    if (exclusive > 1 || (install && exclusive))
    {
        e.AddId(MsgSupp::TooManyOptions);
        e.AddId(MsgTrust::Usage);
        return;
    }

    if (opts['h'])
    {
        Error help;
        help.AddId(MsgTrust::Help);
        ui.Message(&help);
        return;
    }

    StrBuf key(client.PeerFingerprint());
    if (!key.Length())
    {
        Error plain;
        plain.AddId(MsgTrust::NotSsl);
        ui.Message(&plain);
        return;
    }

    const char* user = opts['r'] ? NetKnownHost::kReplacement : NetKnownHost::kTrusted;
    const StrPtr& trustFile = client.GetTrustFile();
    if (opts['l'])
    {
        StrBuf list;
        TicketFile file(&trustFile);
        file.ListByUser(StrPtr(user), list);
        ui.OutputText(list.Text(), list.Length());
        return;
    }

    StrBuf host(client.PeerAddress(2));
    // Starts with a quote, so port "localhost:1666" at address A reads 'localhost:1666' (A) in the
    // messages.
    std::string display(1, '\'');
    display.append(client.GetPort().Text()).append("' (").append(host.Text()).append(")");
    auto notKnown = [&]
    {
        Write(ui, "The fingerprint of the server of your QXPORT setting\n" + display +
                      " is not known.\nThat fingerprint is " + key.Text() + "\n");
    };

    // The check reports into its own Error: an unknown or changed key is an expected outcome here
    // and must not make the whole command fail through e.
    Error check;
    client.CheckKnownHost(check, trustFile);
    bool failed = check.GetSeverity() >= E_WARN;
    bool unknown = failed && check.FirstIdIs(MsgRpc::HostKeyUnknown);
    bool changed = failed && check.FirstIdIs(MsgRpc::HostKeyChanged);
    if (failed)
    {
        if (unknown)
            notKnown();
        else
        {
            if (changed) check << "qx trust";
            ui.Message(&check);
        }
    }

    // Stores the fingerprint given with the option, not the one the server presented, so the
    // outcome of the check doesn't matter. Removal below ignores it as well.
    if (install)
    {
        if (Store(trustFile, host, user, *install, 0, e))
            Write(ui, "Added trust for QXPORT " + display + "\n");
        return;
    }

    if (opts['d'])
    {
        if (Store(trustFile, host, user, StrPtr(""), 1, e))
            Write(ui, "Removed trust for QXPORT " + display + "\n");
        return;
    }

    // A key that passes the check ends the command here, even with '-y' or '-f'.
    if (!failed)
    {
        Write(ui, "Trust already established.\n");
        return;
    }
    if (opts['n'])
    {
        client.IncrementErrors();
        return;
    }
    // '-y' alone doesn't accept a changed key: it only skips the question below.
    if (changed && !opts['f'])
    {
        Write(ui, "Can't trust mismatched QXPORT key without the '-f' force option.\n");
        client.IncrementErrors();
        return;
    }
    if (!opts['y'])
    {
        StrBuf reply;
        ui.Prompt(StrPtr("Are you sure you want to establish trust (yes/no)? "), reply, 0, &e);
        if (e.Test()) return;
        // Any other reply, an empty one included, is a refusal and raises the error count. A
        // failed prompt has already returned through e.
        if (reply != StrPtr("y") && reply != StrPtr("yes"))
        {
            client.IncrementErrors();
            return;
        }
    }
    if (Store(trustFile, host, user, key, 0, e))
        Write(ui, "Added trust for QXPORT " + display + "\n");
}
