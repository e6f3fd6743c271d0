/*
 * Answers each question from a chain of sources, where the first that has a value wins: the
 * settings before the system, except that the host name asks the system first and the environment
 * last. No state is kept between calls. A result of 1 means out was set, 0 that no source had an
 * answer. UserName and HomeFilePath share one account lookup, whose strings live in storage owned
 * by the caller.
 */
#include "HostInfo.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "EnvSettings.h"
#include "StrBuf.h"

namespace
{
// The settings given, or a temporary set that lives for the call.
class SettingsFor
{
public:
    explicit SettingsFor(EnvSettings* given) : settings(given)
    {
        if (!settings)
        {
            own.reset(new EnvSettings);
            settings = own.get();
        }
    }
    EnvSettings* operator->() { return settings; }

private:
    EnvSettings* settings;
    std::unique_ptr<EnvSettings> own;
};

// The account's entry, read into storage that lives for the call.
const passwd* Account(std::vector<char>& storage, passwd& entry)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size; 16384 bytes then serve.
    storage.resize(size > 0 ? size_t(size) : 16384);
    passwd* found = nullptr;
    // Looks up the effective user. A user without an entry is no error: the call gives 0 and
    // leaves found null, so both cases come back as null.
    if (getpwuid_r(geteuid(), &entry, storage.data(), storage.size(), &found) != 0) return nullptr;
    return found;
}
} // namespace

int HostInfo::CurrentDir(StrBuf& out, EnvSettings* given)
{
    SettingsFor settings(given);
    if (const char* pwd = settings->ValueOf("PWD"))
    {
        out.Set(pwd);
        return 1;
    }
    std::vector<char> buf(PATH_MAX);
    while (!getcwd(buf.data(), buf.size()))
    {
        // Only a path too long for the buffer is worth another try; other errors, or a buffer
        // already past 1 MiB, end the search.
        if (errno != ERANGE || buf.size() > (1u << 20)) return 0;
        buf.resize(buf.size() * 2);
    }
    out.Set(buf.data());
    return 1;
}

int HostInfo::HostName(StrBuf& out)
{
    char name[256];
    if (gethostname(name, sizeof name) == 0 && name[0])
    {
        // A name cut to fit the buffer may come without its terminator.
        name[sizeof name - 1] = 0;
        out.Set(name);
        return 1;
    }
    struct utsname u;
    if (uname(&u) == 0 && u.nodename[0])
    {
        out.Set(u.nodename);
        return 1;
    }
    if (const char* env = std::getenv("HOSTNAME"))
    {
        out.Set(env);
        return 1;
    }
    return 0;
}

int HostInfo::UserName(StrBuf& out, EnvSettings* given)
{
    SettingsFor settings(given);
    if (const char* user = settings->ValueOf("USER"))
    {
        out.Set(user);
        return 1;
    }
    std::vector<char> storage;
    passwd entry;
    const passwd* account = Account(storage, entry);
    if (!account || !account->pw_name || !*account->pw_name) return 0;
    out.Set(account->pw_name);
    return 1;
}

int HostInfo::HomeFilePath(const char* base, StrBuf& out, EnvSettings* given, const char* variable)
{
    SettingsFor settings(given);
    if (const char* v = settings->ValueOf(variable))
    {
        out.Set(v);
        return 1;
    }
    StrBuf home;
    if (const char* h = settings->ValueOf("HOME"))
        home.Set(h);
    else
    {
        std::vector<char> storage;
        passwd entry;
        const passwd* account = Account(storage, entry);
        if (account && account->pw_dir) home.Set(account->pw_dir);
    }
    // Cleared before the test, so that a failure leaves no old path in out.
    out.Clear();
    if (!home.Length()) return 0;
    out << home;
    // A home of "/home/u/" keeps its one slash, and "/home/u" gains one.
    if (out.Text()[out.Length() - 1] != '/') out << "/";
    out << base << ".txt";
    return 1;
}
