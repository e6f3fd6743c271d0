// ClientTrust: the "trust" command, run by the client itself on the
// connection it has open instead of being sent: it lists, adds, replaces
// and removes the fingerprints of servers' keys in the trust file.
// Entries are keyed by the server's address as this connection sees it;
// "**++**" marks the trusted key, "++++++" a key the server is expected
// to switch to.
#pragma once

class Client;
class ClientUser;
class Error;
class StrPtr;

class ClientTrust
{
public:
    // args are the command's arguments; what is left in e at the end is
    // the caller's to report. Refusals raise the client's error count.
    static void Run(Client& client, ClientUser& ui, int argc, StrPtr* args, Error& e);
};
