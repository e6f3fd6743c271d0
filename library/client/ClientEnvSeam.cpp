#include "ClientEnvSeam.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "Error.h"

// Until the settings store is here: the process environment alone.

EnvSettings* ClientEnvNew() { return nullptr; }
void ClientEnvDelete(EnvSettings*) {}

const char* ClientEnvValue(EnvSettings*, const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

bool ClientEnvFromRegistry(EnvSettings*, const char*) { return false; }

void ClientEnvStore(EnvSettings*, const char* name, const StrPtr& value, Error&)
{
    // For this process only.
    if (value.Length())
        setenv(name, value.Text(), 1);
    else
        unsetenv(name);
}

void ClientEnvLoadConfig(EnvSettings*, const StrPtr&) {}
void ClientEnvConfigName(EnvSettings*, StrBuf& out) { out.Set("noconfig"); }
void ClientEnvUseEnviroFile(EnvSettings*, const StrPtr&) {}
void ClientEnvEnviroFile(EnvSettings*, StrBuf& out)
{
    const char* v = std::getenv("QXENVIRO");
    out.Set(v ? v : "");
}
void ClientEnvUseCharSet(EnvSettings*, int) {}

bool ClientHostCurrentDir(EnvSettings*, StrBuf& out)
{
    if (const char* pwd = std::getenv("PWD"))
    {
        out.Set(pwd);
        return true;
    }
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return false;
    out.Set(buf);
    return true;
}

bool ClientHostName(StrBuf& out)
{
    char buf[256];
    if (gethostname(buf, sizeof buf)) return false;
    buf[sizeof buf - 1] = 0;
    out.Set(buf);
    return out.Length() > 0;
}

bool ClientHostUserName(EnvSettings*, StrBuf& out)
{
    if (const char* u = std::getenv("USERNAME"))
    {
        out.Set(u);
        return true;
    }
    if (passwd* pw = getpwuid(getuid()))
    {
        out.Set(pw->pw_name);
        return true;
    }
    return false;
}

void ClientHostOsName(StrBuf& out) { out.Set("UNIX"); }

static bool HomeFile(const char* variable, const char* base, StrBuf& out)
{
    if (const char* v = std::getenv(variable); v && *v)
    {
        out.Set(v);
        return true;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) return false;
    out.Set(home);
    out.Append("/");
    out.Append(base);
    out.Append(".txt");
    return true;
}

bool ClientHostTicketFile(EnvSettings*, StrBuf& out) { return HomeFile("QXTICKETS", "qxtickets", out); }
bool ClientHostTrustFile(EnvSettings*, StrBuf& out) { return HomeFile("QXTRUST", "qxtrust", out); }

bool ClientTicketFor(const StrPtr&, const StrPtr&, const StrPtr&, StrBuf&) { return false; }
void ClientTicketStore(const StrPtr&, const StrPtr&, const StrPtr&, const StrPtr&, int, Error&) {}
