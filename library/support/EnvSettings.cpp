/*
 * Answers what value a named setting has and where it came from, and saves new values. Lookup is
 * the way in: it builds the cache on first use, which reads the enviro file, and searches the
 * service key, the environment and the registry for a name not looked up yet. Entries of the
 * enviro file, and then of the configuration file, overwrite what that search found. Store writes
 * to the enviro file or the registry and brings the cached item in line. The lock covers only the
 * current service name, which all objects share.
 */
#include "EnvSettings.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "DebugTrace.h"
#include "Error.h"
#include "ErrorLogger.h"
#include "FileSys.h"
#include "MsgSupp.h"
#include "PathSys.h"
#include "ProtectedStore.h"
#include "RegistryStore.h"
#include "StrUtil.h"
#include "Tunables.h"
#include "VarArray.h"

using platform::RegistryStore;

namespace
{
// The order here is the order of List and the meaning of the index in ItemAt, ValueAt and
// KnownName. A kKnownCount larger than the list would leave null entries at the end, which IsKnown
// would pass to the name compare.
const char* const kKnown[EnvSettings::kKnownCount] = {
    "QXAUDIT",
    "QXAUTH",
    "QXBROKEROPTIONS",
    "QXCHANGE",
    "QXCHARSET",
    "QXCLIENT",
    "QXCLIENTPATH",
    "QXCOMMANDCHARSET",
    "QXCONFIG",
    "QXDEBUG",
    "QXDESCRIPTION",
    "QXDIFF",
    "QXDIFFUNICODE",
    "QXEDITOR",
    "QXENVIRO",
    "QXFTPCHANGE",
    "QXFTPDEBUG",
    "QXFTPLOG",
    "QXFTPOPTIONS",
    "QXFTPPORT",
    "QXFTPPREFIX",
    "QXFTPSYSLOG",
    "QXFTPTEMPLATE",
    "QXHOST",
    "QXIGNORE",
    "QXINITROOT",
    "QXJOURNAL",
    "QXLANGUAGE",
    "QXLOG",
    "QXLOGINSSO",
    "DERERAD",
    "DERERADUNICODE",
    "QXNAME",
    "QXPAGER",
    "QXPASSWD",
    "QXPCACHE",
    "QXPFSIZE",
    "QXPOPTIONS",
    "QXPORT",
    "QXROOT",
    "QXSSLDIR",
    "QXTARGET",
    "QXTICKETS",
    "QXTRUST",
    "QXUSER",
    "QXWEBPORT",
    "QXWEBSERVICEFLAGS",
    "QXWEBVIEWER",
    "QXZEROSYNC",
};

// Settings files are text with CR LF line ends; the readers take any.
constexpr FileSysType kSettingsFileType = FST_TEXT | FST_L_CRLF;

// Guards currentService, which belongs to the process and not to one EnvSettings object.
std::mutex serviceLock;
std::string currentService;

bool SameName(const char* a, const char* b)
{
    return StrPtr::CaseCompare(a, b) == 0;
}

// Picks out the one setting that Store keeps out of the enviro file, that the registry holds as a
// reference, and that List masks.
bool IsPassword(const char* name)
{
    return StrPtr::CompareFolded(name, "QXPASSWD") == 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Also removes a CR left before the LF. Values read from settings files therefore never end in a
// blank or tab.
void TrimRight(StrBuf& line)
{
    int n = line.Length();
    while (n > 0 && IsBlank(line.Text()[n - 1]))
        --n;
    line.SetLength(n);
}

// The environment's value; null when the variable is not set.
const char* EnvironmentValue(const char* name)
{
    return std::getenv(name);
}

// What the host answers for the machine key's two version values.
bool HostVersion(const char* name, StrBuf& value)
{
    struct utsname u;
    if (uname(&u) != 0) return false;
    if (StrPtr::CompareFolded(name, "CurrentVersion") == 0)
    {
        int major = 0, minor = 0;
        // A release of 5.15.0-91 gives 5.15. What does not parse stays 0, so the answer always has
        // the form of two numbers.
        std::sscanf(u.release, "%d.%d", &major, &minor);
        value.Clear();
        value << major << "." << minor;
        return true;
    }
    if (StrPtr::CompareFolded(name, "CSDVersion") == 0)
    {
        value.Set(u.version);
        return true;
    }
    return false;
}

// A settings file in a parent directory is taken only when it is ours
// and nobody else may change it or swap it for another.
bool TrustedParentFile(FileSys* file, const StrPtr& path, const char*& why)
{
    struct stat st;
    int fd = file->Descriptor();
    if ((fd >= 0 ? fstat(fd, &st) : stat(path.Text(), &st)) != 0)
    {
        why = "it cannot be examined";
        return false;
    }
    if (st.st_uid != geteuid())
    {
        why = "it is owned by another user";
        return false;
    }
    if (st.st_mode & S_IWOTH)
    {
        why = "others may write it";
        return false;
    }
    std::unique_ptr<PathSys> p(PathSys::NewLocal());
    p->Set(path);
    p->UpToParent();
    struct stat ds;
    // A directory of mode 0777 lets other users rename or delete the file, so the file is refused.
    // With mode 1777 the sticky bit prevents that, and the file passes. An empty parent path
    // stands for the current directory.
    if (stat(p->Length() ? p->Text() : ".", &ds) == 0 && (ds.st_mode & S_IWOTH) &&
        !(ds.st_mode & S_ISVTX))
    {
        why = "others may replace it";
        return false;
    }
    return true;
}

void WarnSkipped(const StrPtr& path, const char* why)
{
    StrBuf text;
    text << "Ignoring configuration file " << path << ": " << why << ".";
    Error e;
    e.AddText(E_WARN, text.Text());
    errorLog.Report(e);
}
} // namespace

EnvSettings::EnvSettings() = default;

EnvSettings::~EnvSettings()
{
    Forget();
}

// Frees the items along with the cache, so pointers from Lookup or ValueOf must not be used after
// it. The next lookup builds a new cache.
void EnvSettings::Forget()
{
    if (!cache) return;
    for (int i = 0; i < cache->Count(); ++i)
        delete static_cast<Item*>(cache->At(i));
    delete cache;
    cache = nullptr;
}

// Values from SetInMemory and from the configuration file are lost with the cache. Only the enviro
// file is read again by the next lookup; the configuration file needs another LoadConfigFrom.
void EnvSettings::UseCharSet(int id)
{
    Forget();
    charSet = id;
}

// Calls itself indirectly: EnviroFileName looks up QXENVIRO, and Lookup comes back here, where the
// test for an existing cache ends the recursion. The enviro file is not read at that point, so its
// own name can come only from UseEnviroFile, the environment or the registry. With a service name
// set there is no enviro file.
void EnvSettings::MakeCache()
{
    if (cache) return;
    cache = new VarArray;
    if (serviceName.Length()) return;
    // Created first: the file's name may come from a lookup of QXENVIRO.
    if (const char* name = EnviroFileName())
        if (*name) ReadFile(StrPtr(name), kEnviroFile);
}

// The cache must exist. The scan is linear and returns the first match.
EnvSettings::Item* EnvSettings::Find(const char* name)
{
    for (int i = 0; i < cache->Count(); ++i)
    {
        Item* item = static_cast<Item*>(cache->At(i));
        if (SameName(item->name.Text(), name)) return item;
    }
    return nullptr;
}

EnvSettings::Item* EnvSettings::Append(const char* name)
{
    Item* item = new Item;
    item->name.Set(name);
    cache->Put(item);
    return item;
}

// Never returns null: a name without a value gets an item too, marked kNowhere. That remembers the
// miss, so a variable put into the environment later is not noticed until the origin is set back
// to kNotLooked or the cache is dropped.
EnvSettings::Item* EnvSettings::Lookup(const char* name)
{
    MakeCache();
    Item* item = Find(name);
    if (!item) item = Append(name);
    if (item->origin == kNotLooked) FillFromSources(item);
    return item;
}

const char* EnvSettings::ValueOf(const char* name)
{
    Item* item = Lookup(name);
    // An empty value counts as not set. The text belongs to the cached item and lasts only until
    // that value changes or Forget runs.
    return item->value.Length() ? item->value.Text() : nullptr;
}

int EnvSettings::CameFromRegistry(const char* name)
{
    int o = OriginOf(name);
    // A version answered by HostVersion is also marked kMachineKey and so counts as coming from
    // the registry.
    return o == kServiceKey || o == kUserKey || o == kMachineKey;
}

EnvSettings::Item* EnvSettings::ItemAt(int index)
{
    return index >= 0 && index < kKnownCount ? Lookup(kKnown[index]) : nullptr;
}

const char* EnvSettings::ValueAt(int index)
{
    return index >= 0 && index < kKnownCount ? ValueOf(kKnown[index]) : nullptr;
}

// User and machine share one key path; what separates them is the root that the RegistryStore is
// opened on.
const char* EnvSettings::TargetKey(int target) const
{
    return target == kTargetService ? serviceKey.Text() : kEnvironmentKey;
}

// Returns 0 when the value is absent, so that the caller tries its next source. A value that is
// present but empty returns 1 and ends the search.
int EnvSettings::ReadRegistry(int target, const char* name, StrBuf& value)
{
    RegistryStore store(target == kTargetUser ? RegistryStore::kUser : RegistryStore::kMachine);
    std::string text;
    if (store.GetString(TargetKey(target), name, text) != 0) return 0;
    // A value written with its terminator counted still ends at it.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    if (IsPassword(name) && platform::ProtectedStore::IsReference(text))
    {
        platform::FileProtectedStore secrets;
        std::string secret;
        // A reference whose secret cannot be read counts as no value, so the reference text itself
        // is never handed out as the password.
        if (secrets.Reveal(text, secret) != 0) return 0;
        text = secret;
    }
    value.Set(text.c_str(), int(text.size()));
    return 1;
}

// The first source that has the name wins: service key, environment, user key, machine key, then
// the host's version values. The service key is asked before the environment, so a service's own
// settings beat variables it inherits.
void EnvSettings::FillFromSources(Item* item)
{
    const char* name = item->name.Text();
    if (serviceName.Length() && ReadRegistry(kTargetService, name, item->value))
    {
        item->origin = kServiceKey;
        return;
    }
    // A variable that is set but empty still ends the search: it hides the registry's value, and
    // ValueOf then gives null.
    if (const char* v = EnvironmentValue(name))
    {
        item->value.Set(v);
        item->origin = kEnvironment;
        return;
    }
    if (ReadRegistry(kTargetUser, name, item->value))
        item->origin = kUserKey;
    else if (ReadRegistry(kTargetMachine, name, item->value) || HostVersion(name, item->value))
        item->origin = kMachineKey;
    else
    {
        item->value.Clear();
        item->origin = kNowhere;
    }
}

// Returns 0 when the file cannot be opened, and the error is dropped. Lines without an equals sign
// are skipped.
int EnvSettings::ReadFile(const StrPtr& path, int origin)
{
    std::unique_ptr<FileSys> file(FileSys::NewForType(kSettingsFileType));
    file->SetPath(path);
    Error e;
    file->Open(FOM_READ, &e);
    if (e.Test()) return 0;
    StrBuf configDir;
    // $configdir stands for the directory of the configuration file, so it is replaced only once
    // configFile is known.
    if (configFile.Length())
    {
        std::unique_ptr<PathSys> dir(PathSys::NewLocal());
        dir->Set(configFile);
        dir->UpToParent();
        configDir = *dir;
    }
    StrBuf line;
    while (file->ReadLine(&line, &e) && !e.Test())
    {
        TrimRight(line);
        const char* eq = std::strchr(line.Text(), '=');
        if (!eq) continue;
        Tunables::SetList(line);
        // The split is at the first equals sign: A=b=c gives A the value b=c. Blanks before the
        // sign stay part of the name.
        StrBuf name(StrPtr(line.Text(), int(eq - line.Text())));
        StrBuf value(StrPtr(eq + 1, int(line.End() - eq - 1)));
        if (configFile.Length() && std::strstr(value.Text(), "$configdir"))
        {
            StrBuf replaced;
            StrUtil::ReplaceAll(replaced, value, StrPtr("$configdir"), configDir);
            value = replaced;
        }
        if (warnings && !IsKnown(name.Text()) && !Tunables::Exists(name) && name.Text()[0] != '#')
        {
            Error w;
            w.AddId(MsgSupp::UnrecognizedVar) << name;
            StrBuf text;
            w.Format(text, EF_NEWLINE);
            DebugTrace::Printf("%s", text.Text());
        }
        // Lookup may first fill the item from the environment or the registry; the assignments
        // then replace that, which is how a file entry outranks both. A later line for the same
        // name replaces an earlier one.
        Item* item = Lookup(name.Text());
        item->value = value;
        item->origin = origin;
    }
    file->Close(&e);
    return 1;
}

// Looks for the file named by QXCONFIG in start and then in each parent directory, and loads only
// the nearest one accepted. From /a/b it tries /a/b, /a and /. Finding none is not an error and
// leaves the cache as it was.
void EnvSettings::LoadConfigFrom(const StrPtr& start)
{
    const char* config = ValueOf("QXCONFIG");
    if (!config) return;
    StrBuf name(config);
    MakeCache();
    std::unique_ptr<PathSys> dir(PathSys::NewLocal());
    dir->Set(start);
    std::unique_ptr<PathSys> path(PathSys::NewLocal());
    for (bool first = true;; first = false)
    {
        path->AssignLocal(*dir, name);
        std::unique_ptr<FileSys> file(FileSys::NewForType(kSettingsFileType));
        file->SetPath(*path);
        Error e;
        // Only a regular file is a configuration file: a folder of that
        // name opens here but holds nothing, and must not hide a real
        // file further up.
        int st = file->Stat();
        bool regular = (st & FSF_EXISTS) && !(st & FSF_SPECIAL);
        if (regular) file->Open(FOM_READ, &e);
        if (regular && !e.Test())
        {
            const char* why = nullptr;
            // The start directory is exempt from the ownership and permission test, which applies
            // only to files found further up. A refused file is reported and the search goes on
            // above it.
            if (first || TrustedParentFile(file.get(), *path, why))
            {
                file->Close(&e);
                // Set before ReadFile, which takes the directory for $configdir from it.
                configFile = *path;
                ReadFile(configFile, kConfigFile);
                return;
            }
            WarnSkipped(*path, why);
        }
        if (!dir->UpToParent()) return;
    }
}

const char* EnvSettings::ConfigName() const
{
    return configFile.Length() ? configFile.Text() : "noconfig";
}

// Null when a service name is set, empty when no file is named, so callers test for both. A name
// given to UseEnviroFile goes before QXENVIRO, and once found the name is kept.
const char* EnvSettings::EnviroFileName()
{
    if (serviceName.Length()) return nullptr;
    if (!enviroName.Length())
        if (const char* v = ValueOf("QXENVIRO")) enviroName.Set(v);
    return enviroName.Text();
}

void EnvSettings::UseEnviroFile(const char* name)
{
    // Null or empty makes the next EnviroFileName look at QXENVIRO again. A cache that already
    // exists is not reread from the new file.
    enviroName.Set(name ? name : "");
}

// Null returns to the machine key as the place to store. Items already cached keep their values,
// so this belongs before the first lookup. With check set, 0 reports that the service's key is
// absent or the store is not writable; the name stays set all the same.
int EnvSettings::SetServiceName(const char* name, int check)
{
    if (!name)
    {
        serviceName.Clear();
        serviceKey.Clear();
        storeTarget = kTargetMachine;
        return 1;
    }
    serviceName.Set(name);
    {
        std::lock_guard<std::mutex> hold(serviceLock);
        currentService = name;
    }
    serviceKey.Clear();
    serviceKey << "SYSTEM\\CurrentControlSet\\Services\\" << name << "\\Parameters";
    storeTarget = kTargetService;
    if (check)
    {
        RegistryStore machine(RegistryStore::kMachine);
        if (!machine.Writable() || !machine.KeyExists(serviceKey.Text())) return 0;
    }
    return 1;
}

void EnvSettings::CurrentServiceName(StrBuf& out)
{
    std::lock_guard<std::mutex> hold(serviceLock);
    out.Set(currentService.c_str());
}

// The origin kInMemory keeps Lookup from searching the sources again and keeps Describe from
// listing the item. Null stores an empty value, which ValueOf reports as not set.
void EnvSettings::SetInMemory(const char* name, const char* value)
{
    Item* item = Lookup(name);
    item->value.Set(value ? value : "");
    item->origin = kInMemory;
}

// Tries the enviro file first, except for the password, and goes on to the registry when that
// returns 0 without an error. A null or empty value deletes the setting. With a null e, errors go
// to a local object and are lost to the caller.
void EnvSettings::Store(const char* name, const char* value, Error* e)
{
    Error local;
    Error* err = e ? e : &local;
    MakeCache();
    if (!IsPassword(name) && StoreInEnviroFile(name, value, err)) return;
    if (err->Test()) return;
    StoreInRegistry(name, value, err);
    if (err->IsError()) return;
    if (value && *value && EnvironmentValue(name)) err->AddId(MsgSupp::EnvHidesRegistry) << name;
    // Makes the next lookup search the sources again, so that it finds the stored value or
    // whatever now shows through after a deletion.
    Lookup(name)->origin = kNotLooked;
    if (StrPtr::CharEqual('Q', (unsigned char)name[0]) && name[1] == 'X' && !IsKnown(name))
        err->AddId(MsgSupp::UnrecognizedVar) << name;
}

void EnvSettings::StoreInRegistry(const char* name, const char* value, Error* e)
{
    int target = storeTarget;
    RegistryStore store(target == kTargetUser ? RegistryStore::kUser : RegistryStore::kMachine);
    const char* key = TargetKey(target);
    if (!store.Writable())
    {
        // The store returns its error codes instead of leaving them in errno, so errno is set by
        // hand before each report.
        errno = EACCES;
        e->AddSysError("registry", StrPtr("create key"));
        return;
    }

    std::string old;
    // The old reference is read before anything changes, because after the deletion nothing would
    // tell which secret to forget.
    bool hadReference = IsPassword(name) && store.GetString(key, name, old) == 0 &&
                        platform::ProtectedStore::IsReference(old);
    if (!value || !*value)
    {
        int failed = store.DeleteValue(key, name);
        // Nothing to delete is what was wanted; anything else failed.
        if (failed && failed != ENOENT)
        {
            errno = failed;
            e->AddSysError("registry", StrPtr("delete key"));
            return;
        }
        // Only after the value is gone: had the deletion failed, the reference in the registry
        // would still need its secret.
        if (hadReference) platform::FileProtectedStore().Forget(old);
        return;
    }

    std::string stored = value;
    if (IsPassword(name))
    {
        // Never in the clear: the registry keeps a reference only.
        std::string secretName = target == kTargetUser      ? "env-user-QXPASSWD"
                                 : target == kTargetMachine ? "env-machine-QXPASSWD"
                                                            : "env-service-QXPASSWD";
        platform::FileProtectedStore secrets;
        // Runs before SetString, so a failure here leaves the registry value as it was. On success
        // the registry gets what is now in stored, not the password.
        if (int failed = secrets.Protect(secretName, value, stored))
        {
            errno = failed;
            e->AddSysError("registry", StrPtr("set key"));
            return;
        }
    }
    if (int failed = store.SetString(key, name, stored))
    {
        errno = failed;
        e->AddSysError("registry", StrPtr("set key"));
    }
}

// Returns 1 when the file was changed. A 0 with an error set is a failure; a 0 without one means
// there is no file or nothing in it to delete, and Store turns to the registry.
int EnvSettings::StoreInEnviroFile(const char* name, const char* value, Error* e)
{
    const char* fileName = EnviroFileName();
    if (!fileName || !*fileName) return 0;
    StrBuf path(fileName);
    bool haveValue = value && *value;
    StrBuf line;
    line << name << "=" << (value ? value : "") << "\n";

    if (!FileSys::Exists(path.Text()))
    {
        // A deletion makes no file.
        if (!haveValue) return 0;
        std::unique_ptr<FileSys> file(FileSys::NewForType(kSettingsFileType | FST_M_EXCL));
        file->SetPath(path);
        file->SetPerm(FPM_RW);
        file->WriteWhole(line, e);
        if (e->Test()) return 0;
    }
    else
    {
        std::unique_ptr<FileSys> old(FileSys::NewForType(kSettingsFileType));
        old->SetPath(path);
        std::unique_ptr<FileSys> temp(FileSys::NewForType(kSettingsFileType));
        // The new text is written to a temporary file beside the old one and renamed over it only
        // when complete, so a failed write leaves the old file whole.
        if (!temp->NameTempBeside(path, e)) return 0;
        old->Open(FOM_READ, e);
        if (e->Test()) return 0;
        temp->SetPerm(FPM_RW);
        temp->Open(FOM_WRITE, e);
        bool matched = false;
        StrBuf text;
        while (!e->Test() && old->ReadLine(&text, e) && !e->Test())
        {
            TrimRight(text);
            const char* eq = std::strchr(text.Text(), '=');
            // Commented lines are copied, not matched. Storing QXPORT=5 over the lines QXPORT=1
            // and #QXPORT=2 gives QXPORT=5 and #QXPORT=2, with the entry in its old place.
            if (!matched && eq && text.Text()[0] != '#')
            {
                StrBuf lineName(StrPtr(text.Text(), int(eq - text.Text())));
                if (SameName(lineName.Text(), name))
                {
                    matched = true;
                    if (haveValue) temp->Write(line.Text(), line.Length(), e);
                    continue;
                }
            }
            text.Append("\n", 1);
            temp->Write(text.Text(), text.Length(), e);
        }
        old->Close(e);
        // A name the file did not have yet goes to its end.
        if (!matched && haveValue && !e->Test()) temp->Write(line.Text(), line.Length(), e);
        if (e->Test() || (!matched && !haveValue))
            return 0; // the temporary file goes with its object
        temp->Close(e);
        if (!e->Test()) temp->Rename(old.get(), e);
        if (e->Test()) return 0;
        // Done only after the rename succeeded; every earlier return leaves the temporary file to
        // be deleted.
        temp->ClearDeleteOnClose();
    }

    if (haveValue && EnvironmentValue(name)) e->AddId(MsgSupp::EnvHidesRegistry) << name;
    // The cache follows the file, as a fresh read of it would.
    Item* item = Lookup(name);
    item->value.Set(haveValue ? value : "");
    // After a deletion the name is searched again, since the environment or the registry may still
    // have a value for it.
    item->origin = haveValue ? kEnviroFile : kNotLooked;
    return 1;
}

void EnvSettings::Describe(const char* name, StrBuf& out)
{
    out.Clear();
    Item* item = Lookup(name);
    // Indexed by origin, so the order must follow the origin constants; a new origin needs its tag
    // at the same place.
    static const char* const tags[] = {"",          "",          "",       "",         " (config)",
                                       " (enviro)", " (set -S)", " (set)", " (set -s)"};
    // Leaves out empty for settings with nothing to list, and List then skips the line. It also
    // keeps the index within tags.
    if (item->origin <= kInMemory || item->origin > kMachineKey) return;
    out << item->name << "=" << item->value << tags[item->origin];
    if (SameName(name, "QXCONFIG")) out << " (config '" << ConfigName() << "')";
}

void EnvSettings::List(StrBuf& out, const char* name)
{
    auto one = [&](const char* n)
    {
        StrBuf line;
        if (IsPassword(n))
        {
            // The listing is shown and logged: the secret stays out.
            Item* item = Lookup(n);
            StrBuf real = item->value;
            // Describe prints what the cached item holds, so the mask is put there for the call.
            // The real value must go back afterwards, because later lookups use the same item.
            item->value.Set("********");
            Describe(n, line);
            item->value = real;
        }
        else
            Describe(n, line);
        if (line.Length()) out << line << "\n";
    };
    if (name)
        one(name);
    else
        for (const char* n : kKnown)
            one(n);
}

void EnvSettings::Print(const char* name)
{
    StrBuf text;
    List(text, name);
    std::fputs(text.Text(), stdout);
}

int EnvSettings::IsKnown(const char* name)
{
    for (const char* n : kKnown)
        if (SameName(n, name)) return 1;
    size_t len = std::strlen(name);
    // Takes names such as QX_depot_CHARSET. The prefix has 3 characters and the ending 8, so the
    // minimum of 11 keeps them from sharing an underscore: QX_CHARSET has 10 and is refused. It
    // also keeps the pointer for the ending inside short names.
    return len >= 11 && !std::strncmp(name, "QX_", 3) && !std::strcmp(name + len - 8, "_CHARSET");
}

const char* EnvSettings::KnownName(int index)
{
    return index >= 0 && index < kKnownCount ? kKnown[index] : nullptr;
}
