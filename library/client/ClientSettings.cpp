// The connection settings: each empty value is looked up in the
// environment on first use and kept.
#include <cstring>

#include "CharSetCvt.h"
#include "Client.h"
#include "ClientEnvSeam.h"
#include "TransDict.h"

// The field is passed by reference, so a value found in the environment stays in the object and
// later calls don't look again. A value already held wins over the environment. When neither has
// one, the empty field comes back, and callers test Length() before choosing their own default.
const StrPtr& Client::Lookup(StrBuf& field, const char* variable)
{
    if (!field.Length())
        if (const char* v = ClientEnvValue(env, variable)) field.Set(v);
    return field;
}

// Sources in order: the value held, QXCHARSET, then a variable named after the port. A port
// "a=b:1" gives "QX_a@b:1_CHARSET". If nothing is found, charset stays empty and the next call
// searches again.
const StrPtr& Client::GetCharset()
{
    if (charset.Length()) return charset;
    if (const char* v = ClientEnvValue(env, "QXCHARSET"))
    {
        charset.Set(v);
        return charset;
    }
    // The per-port name, with '=' (not allowed in a variable name) as '@'.
    charsetVarName.Set("QX_");
    const StrPtr& p = GetPort();
    for (int i = 0; i < p.Length(); ++i)
    {
        charsetVarName.Append(p.Text()[i] == '=' ? "@" : p.Text() + i, 1);
    }
    charsetVarName.Append("_CHARSET");
    if (const char* v = ClientEnvValue(env, charsetVarName.Text())) charset.Set(v);
    return charset;
}

// Without QXCLIENT, the host name up to its first dot is used: "build7.example" gives "build7",
// and a name without a dot is taken whole.
const StrPtr& Client::GetClient()
{
    if (Lookup(client, "QXCLIENT").Length()) return client;
    StrBuf name;
    if (ClientHostName(name))
    {
        const char* dot = std::strchr(name.Text(), '.');
        client.Set(name.Text(), dot ? int(dot - name.Text()) : name.Length());
    }
    return client;
}

// Shares the client field with GetClient(): once that method has filled in the host name, it is
// returned here too.
const StrPtr& Client::GetClientNoHost()
{
    return Lookup(client, "QXCLIENT");
}

// The init root stands in for an empty path from server level 39 on. It isn't copied into
// clientPath, so the choice is made again on each call.
const StrPtr& Client::GetClientPath()
{
    if (!Lookup(clientPath, "QXCLIENTPATH").Length() && ServerLevel() >= 39) return GetInitRoot();
    return clientPath;
}

const StrPtr& Client::GetCwd()
{
    if (!cwd.Length()) ClientHostCurrentDir(env, cwd);
    return cwd;
}

void Client::SetCwd(const StrPtr& v)
{
    // Assigned before the configuration is loaded, because GetCwd() then hands over this value. If
    // v is empty, GetCwd() asks the host instead.
    cwd = v;
    Unsettle();
    ClientEnvLoadConfig(env, GetCwd());
}

const StrPtr& Client::GetHost()
{
    if (Lookup(host, "QXHOST").Length()) return host;
    if (ClientHostName(host) && host.Length()) return host;
    host.Set(LocalAddress(0));
    if (!host.Length()) host.Set("nohost");
    return host;
}

const StrPtr& Client::GetOs()
{
    if (!os.Length()) ClientHostOsName(os);
    return os;
}

const StrPtr& Client::GetPort()
{
    if (!Lookup(port, "QXPORT").Length()) port.Set("localhost:1666");
    return port;
}

const StrPtr& Client::GetUser()
{
    if (!Lookup(user, "QXUSER").Length() && !ClientHostUserName(env, user)) user.Set("nouser");
    // The host can report success and still leave the name empty, so this second test keeps the
    // result from being empty.
    if (!user.Length()) user.Set("nouser");
    // Blanks are not allowed in user names: the server sees underscores.
    for (int i = 0; i < user.Length(); ++i)
        if (user.Text()[i] == ' ') user.Text()[i] = '_';
    userLooked = true;
    return user;
}

const StrPtr& Client::GetLanguage()
{
    return Lookup(language, "QXLANGUAGE");
}

const StrPtr& Client::GetTicketFile()
{
    if (!Lookup(ticketFile, "QXTICKETS").Length()) ClientHostTicketFile(env, ticketFile);
    return ticketFile;
}

const StrPtr& Client::GetTrustFile()
{
    if (!Lookup(trustFile, "QXTRUST").Length()) ClientHostTrustFile(env, trustFile);
    return trustFile;
}

// "unset" is an ordinary non-empty text: callers must compare with it, as Length() doesn't show a
// missing setting. GetZeroSync() and GetIgnoreFile() do the same.
const StrPtr& Client::GetLoginSSO()
{
    if (!Lookup(loginSSO, "QXLOGINSSO").Length()) loginSSO.Set("unset");
    return loginSSO;
}

const StrPtr& Client::GetZeroSync()
{
    if (!Lookup(zeroSync, "QXZEROSYNC").Length()) zeroSync.Set("unset");
    return zeroSync;
}

const StrPtr& Client::GetIgnoreFile()
{
    if (!Lookup(ignoreFile, "QXIGNORE").Length()) ignoreFile.Set("unset");
    return ignoreFile;
}

const StrPtr& Client::GetInitRoot()
{
    return Lookup(initRoot, "QXINITROOT");
}

const StrPtr& Client::GetConfig()
{
    ClientEnvConfigName(env, configName);
    return configName;
}

const StrPtr& Client::GetEnviroFile()
{
    if (!enviroFile.Length()) ClientEnvEnviroFile(env, enviroFile);
    return enviroFile;
}

void Client::SetEnviroFile(const StrPtr& v)
{
    ClientEnvUseEnviroFile(env, v);
    enviroFile = v;
    Unsettle();
}

void Client::SetUser(const StrPtr& v)
{
    user = v;
    // An empty name doesn't count as looked up, and GetUser() will search for one again.
    userLooked = v.Length() > 0;
    commandFinished = 0;
}

void Client::SetPassword(const StrPtr& v)
{
    SetPassword(v.Text());
    // With password2 filled as well, GetPassword() doesn't put QXPASSWD there, since it does so
    // only while password2 is empty.
    password2 = v;
}

void Client::SetPassword(const char* v)
{
    password.Set(v ? v : "");
    // The password no longer comes from a ticket, so it must not stay tied to the address of an
    // earlier one.
    ticketKey.Clear();
    commandFinished = 0;
}

bool Client::TicketKeyTrusted(const StrPtr& key)
{
    // The server names its address itself; a ticket is answered only to
    // the server it was stored for: this connection's port, or the
    // address it is actually connected to.
    if (!key.Length()) return false;
    if (!StrPtr::CompareFolded(key.Text(), GetPort().Text())) return true;
    StrBuf peer(PeerAddress(2));
    return peer.Length() && !StrPtr::CompareFolded(key.Text(), peer.Text());
}

void Client::FindTicket(const StrPtr& name)
{
    StrBuf ticket;
    // A ticket for the server's own address replaces a password already held; the search by port
    // below runs only if there is still none. ticketKey records which entry was used, for the test
    // at the top of GetPassword().
    if (serverAddress.Length() && TicketKeyTrusted(serverAddress) &&
        ClientTicketFor(GetTicketFile(), serverAddress, name, ticket))
    {
        password = ticket;
        ticketKey = serverAddress;
    }
    if (!password.Length() && ClientTicketFor(GetTicketFile(), GetPort(), name, ticket))
    {
        password = ticket;
        ticketKey = GetPort();
    }
}

const StrPtr& Client::GetPassword()
{
    // Two empty texts are equal too: a password set before the server's address is known is
    // returned as it is. Once the address is known and differs from ticketKey, the search runs
    // again.
    if (password.Length() && ticketKey == serverAddress) return password;

    // The user as held: no lookup here.
    StrBuf name(user);
    // The cast below is valid only when transVars points to something other than this object. If
    // the conversion fails, the name is used as held.
    if (outputCharset && transVars != this)
    {
        // Held in the output character set; the server names users in UTF-8.
        CharSetCvt* cvt = static_cast<TransDict*>(transVars)->ToServer();
        int length = 0;
        cvt->ClearError();
        if (const char* utf8 = cvt->ConvertInPlace(user.Text(), user.Length(), &length))
            name.Set(utf8, length);
    }
    // Only ASCII letters are folded, which leaves the bytes of multi-byte UTF-8 characters intact.
    if (nocase)
        for (int i = 0; i < name.Length(); ++i)
            if (name.Text()[i] >= 'A' && name.Text()[i] <= 'Z') name.Text()[i] += 'a' - 'A';
    FindTicket(name);

    // From security level 2 on, a QXPASSWD that comes from the registry is passed over. A password
    // already found stays first, and the variable becomes the second one.
    if (!(flags & kNoPasswdSetting))
        if (const char* v = ClientEnvValue(env, "QXPASSWD"))
            if (security < 2 || !ClientEnvFromRegistry(env, "QXPASSWD"))
            {
                if (password.Length())
                {
                    if (!password2.Length()) password2.Set(v);
                }
                else
                    password.Set(v);
            }
    return password;
}

namespace
{
void StoreVar(EnvSettings* env, const char* name, const StrPtr& v, Error& e)
{
    ClientEnvStore(env, name, v, e);
}
} // namespace

// The value takes effect in this object even if storing it left an error in e. The Store methods
// below follow the same two steps.
void Client::StoreCharset(const StrPtr& v, Error& e)
{
    StoreVar(env, "QXCHARSET", v, e);
    SetCharset(v);
}

void Client::StoreClient(const StrPtr& v, Error& e)
{
    StoreVar(env, "QXCLIENT", v, e);
    SetClient(v);
}

void Client::StoreHost(const StrPtr& v, Error& e)
{
    StoreVar(env, "QXHOST", v, e);
    SetHost(v);
}

void Client::StoreIgnoreFile(const StrPtr& v, Error& e)
{
    StoreVar(env, "QXIGNORE", v, e);
    SetIgnoreFile(v);
}

void Client::StoreLanguage(const StrPtr& v, Error& e)
{
    StoreVar(env, "QXLANGUAGE", v, e);
    SetLanguage(v);
}

void Client::StorePassword(const StrPtr& v, Error& e)
{
    StoreVar(env, "QXPASSWD", v, e);
    SetPassword(v);
}

void Client::StorePort(const StrPtr& v, Error& e)
{
    StoreVar(env, "QXPORT", v, e);
    SetPort(v);
}

void Client::StoreUser(const StrPtr& v, Error& e)
{
    StoreVar(env, "QXUSER", v, e);
    SetUser(v);
}
