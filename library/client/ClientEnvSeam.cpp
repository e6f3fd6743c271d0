/*
 * Forwards the connection's questions about settings, host names and tickets to EnvSettings,
 * HostInfo and TicketFile. The settings object is made and released here and handed to the other
 * calls by its callers, who know it by a forward declaration. The ticket functions keep no state:
 * each call builds a TicketFile for the path it is given.
 */
#include "ClientEnvSeam.h"

#include "EnvSettings.h"
#include "Error.h"
#include "HostInfo.h"
#include "TicketFile.h"

EnvSettings* ClientEnvNew()
{
    return new EnvSettings;
}
// Callers must release the settings through this function, because deleting a type they see only
// as declared would not run its destructor properly.
void ClientEnvDelete(EnvSettings* env)
{
    delete env;
}

const char* ClientEnvValue(EnvSettings* env, const char* name)
{
    return env->ValueOf(name);
}

bool ClientEnvFromRegistry(EnvSettings* env, const char* name)
{
    return env->CameFromRegistry(name) != 0;
}

void ClientEnvStore(EnvSettings* env, const char* name, const StrPtr& value, Error& e)
{
    env->Store(name, value.Text(), &e);
}

void ClientEnvLoadConfig(EnvSettings* env, const StrPtr& dir)
{
    env->LoadConfigFrom(dir);
}
void ClientEnvConfigName(EnvSettings* env, StrBuf& out)
{
    out.Set(env->ConfigName());
}
void ClientEnvUseEnviroFile(EnvSettings* env, const StrPtr& name)
{
    // An empty name is passed on as null, the reverse of the null that ClientEnvEnviroFile turns
    // into empty text.
    env->UseEnviroFile(name.Length() ? name.Text() : nullptr);
    env->Forget();
}
void ClientEnvEnviroFile(EnvSettings* env, StrBuf& out)
{
    const char* name = env->EnviroFileName();
    out.Set(name ? name : "");
}
void ClientEnvUseCharSet(EnvSettings* env, int charSet)
{
    env->UseCharSet(charSet);
}

bool ClientHostCurrentDir(EnvSettings* env, StrBuf& out)
{
    return HostInfo::CurrentDir(out, env);
}
bool ClientHostName(StrBuf& out)
{
    return HostInfo::HostName(out);
}
bool ClientHostUserName(EnvSettings* env, StrBuf& out)
{
    return HostInfo::UserName(out, env);
}
void ClientHostOsName(StrBuf& out)
{
    out.Set("UNIX");
}
bool ClientHostTicketFile(EnvSettings* env, StrBuf& out)
{
    return HostInfo::TicketFilePath(out, env);
}
bool ClientHostTrustFile(EnvSettings* env, StrBuf& out)
{
    return HostInfo::TrustFilePath(out, env);
}

bool ClientTicketFor(const StrPtr& file, const StrPtr& port, const StrPtr& user, StrBuf& out)
{
    // The path is declared before the TicketFile that points to it, so it is destroyed after it.
    StrBuf path(file);
    TicketFile tickets(&path);
    const char* v = tickets.TicketFor(port, user);
    if (!v) return false;
    out.Set(v);
    return true;
}

void ClientTicketStore(const StrPtr& file, const StrPtr& port, const StrPtr& user,
                       const StrPtr& value, int remove, Error& e)
{
    StrBuf path(file);
    TicketFile tickets(&path);
    tickets.Store(port, user, value, remove, &e);
}
