// EnvSettings: the connection settings (QXPORT, QXUSER, QXCLIENT, ...)
// looked up across their sources, strongest first:
//   the configuration file named by QXCONFIG, found from a directory
//     upwards (LoadConfigFrom),
//   the environment file (UseEnviroFile, else QXENVIRO),
//   the service's registry key (only with a service name),
//   the process environment,
//   the user's registry key, then the machine's, both
//     "Software\Tessaryn\environment" in the registry store.
// Each value is cached with its origin until Forget; the files win
// because their lines overwrite the cache whatever it held. Every line
// of a settings file also sets the tunable of its name.
//
// Lookups only read: no registry key or file is ever made by one. A
// stored QXPASSWD goes to the protected store, with only a reference in
// the registry. An object belongs to one connection (one thread).
#pragma once

#include "StrBuf.h"

class Error;
class VarArray;

class EnvSettings
{
public:
    enum Origin
    {
        kNotLooked = 0,
        kNowhere = 1,
        kInMemory = 2,
        kEnvironment = 3,
        kConfigFile = 4,
        kEnviroFile = 5,
        kServiceKey = 6,
        kUserKey = 7,
        kMachineKey = 8,
    };

    struct Item
    {
        StrBuf name;
        StrBuf value;
        int origin = kNotLooked;
    };

    static constexpr const char* kEnvironmentKey = "Software\\Tessaryn\\environment";
    static constexpr int kKnownCount = 49;

    EnvSettings();
    EnvSettings(const EnvSettings&) = delete;
    EnvSettings& operator=(const EnvSettings&) = delete;
    ~EnvSettings();

    // The value, or null when it is empty or found nowhere.
    const char* ValueOf(const char* name);
    // The cached item, filled from the sources on its first lookup.
    Item* Lookup(const char* name);
    int OriginOf(const char* name) { return Lookup(name)->origin; }
    // From the service's, the user's or the machine's key.
    int CameFromRegistry(const char* name);
    // By position in the known-variable list; null out of range.
    Item* ItemAt(int index);
    const char* ValueAt(int index);

    // Looks for the file named by QXCONFIG in dir, then in each parent.
    // A file in a parent that another user owns, or that others may
    // write, is passed over with a warning to the error logger: nobody
    // else can plant settings that redirect the connection.
    void LoadConfigFrom(const StrPtr& dir);
    // The configuration file's path, or "noconfig".
    const char* ConfigName() const;
    // Null with a service name; else the name given, or QXENVIRO's.
    const char* EnviroFileName();
    void UseEnviroFile(const char* name);

    // Both drop the cache, so the next lookup reads the sources again.
    void UseCharSet(int charSet);
    void Forget();

    // With a name: the service's key becomes the store target (check: 0
    // when that key cannot be read and written). Null: the machine's
    // key becomes the target. 1 otherwise.
    int SetServiceName(const char* name, int check);
    // The service name last given to any object of the process.
    static void CurrentServiceName(StrBuf& out);

    // Writes a variable to the environment file when there is one, else
    // to the store target's key; an empty or null value deletes it.
    void Store(const char* name, const char* value, Error* e);
    void SetInMemory(const char* name, const char* value);

    // "name=value" and the origin's tag; nothing for a variable that
    // was not found or is only set in memory.
    void Describe(const char* name, StrBuf& out);
    // The Describe lines of one variable (or, for null, of every known
    // one), each followed by "\n"; a password shows as asterisks.
    void List(StrBuf& out, const char* name = nullptr);
    // The same on standard output.
    void Print(const char* name = nullptr);

    static int IsKnown(const char* name);
    static const char* KnownName(int index);

    // Unknown names in settings files are reported through the debug
    // printer.
    void SetWarnings(int on) { warnings = on; }

private:
    enum StoreTarget
    {
        kTargetUser,
        kTargetMachine,
        kTargetService,
    };

    void MakeCache();
    Item* Find(const char* name);
    Item* Append(const char* name);
    // The sources below the files, in their order.
    void FillFromSources(Item* item);
    int ReadRegistry(int target, const char* name, StrBuf& value);
    // Reads a settings file's lines into the cache with the origin; 0
    // when the file cannot be opened.
    int ReadFile(const StrPtr& path, int origin);
    // 1 when the variable went into the environment file.
    int StoreInEnviroFile(const char* name, const char* value, Error* e);
    void StoreInRegistry(const char* name, const char* value, Error* e);
    const char* TargetKey(int target) const;

    VarArray* cache = nullptr;
    StrBuf configFile;
    StrBuf enviroName;
    int enviroNameSet = 0;
    StrBuf serviceName;
    StrBuf serviceKey;
    int storeTarget = kTargetUser;
    int charSet = 0;
    int warnings = 0;
};
