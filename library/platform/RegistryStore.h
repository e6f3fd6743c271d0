// RegistryStore: the program's keys and values, one UTF-8 text file per
// hive. The user hive is $XDG_CONFIG_HOME/tessaryn/registry (default
// ~/.config), the machine hive tessaryn/registry under the first entry
// of $XDG_CONFIG_DIRS (default /etc/xdg).
//
// The file: sections "[Key\Path]", then one "name=value" line per value.
// In names and values "\\", "\n", "\r" and "\=" stand for a backslash,
// LF, CR and '='; a number is "name=dword:" and eight hex digits. Where
// a byte would change what a line means, it is escaped too and read
// back as itself: "\[", "\;" and "\#" at the start of a name (a section
// or a comment otherwise), "\:" in a string that begins "dword:". Any
// other backslash is an ordinary byte, so hand-written Windows paths
// survive. Lines that are not values (comments starting with ';' or
// '#', text before the first section) are kept as they are.
//
// Key paths and value names compare ASCII-case-insensitively and keep
// the spelling they were first stored with. A key exists while it or a
// key below it has a section.
//
// Lookups only read: they never create a file, a directory or a key.
// Every change reads, modifies and writes the whole store under an
// exclusive flock on the sibling "registry.lock", through a temporary
// file that is renamed over the store, so readers (who take no lock)
// see the old or the new store and a crash leaves the old one intact.
//
// Results are 0 or an errno value: ENOENT for a key or value that is
// not there, EINVAL for a malformed key path or a value of the other
// type, EACCES for a change to a store this process may not write.
// One object may be used by several threads at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform
{
struct RegistryValue
{
    enum Type
    {
        kString,
        kNumber, // 32 bits
    };
    Type type = kString;
    std::string text;
    uint32_t number = 0;

    static RegistryValue String(std::string s) { return {kString, std::move(s), 0}; }
    static RegistryValue Number(uint32_t n) { return {kNumber, {}, n}; }
    bool operator==(const RegistryValue& o) const
    {
        return type == o.type && (type == kString ? text == o.text : number == o.number);
    }
};

class RegistryStore
{
public:
    enum Hive
    {
        kUser,
        kMachine,
    };

    // The hive's store. The machine hive is read-only unless the process
    // runs as root.
    explicit RegistryStore(Hive hive);
    // A store at an explicit path; newMode is the mode of a store that a
    // change creates (an existing store keeps its own).
    RegistryStore(std::string path, bool writable, mode_t newMode = 0600);

    // Where the hives are, from the environment as it is now.
    static std::string UserPath();
    static std::string MachinePath();

    const std::string& Path() const { return path; }
    bool Writable() const { return writable; }

    int Get(const std::string& key, const std::string& name, RegistryValue& out) const;
    int GetString(const std::string& key, const std::string& name, std::string& out) const;
    int GetNumber(const std::string& key, const std::string& name, uint32_t& out) const;
    bool KeyExists(const std::string& key) const;
    // The key's values in file order; ENOENT when the key has none.
    int ListValues(const std::string& key,
                   std::vector<std::pair<std::string, RegistryValue>>& out) const;
    // Every key that has a section, in file order.
    int ListKeys(std::vector<std::string>& out) const;

    // Several values of one key in a single change, in order (a later
    // one of the same name wins).
    int SetValues(const std::string& key,
                  const std::vector<std::pair<std::string, RegistryValue>>& values);
    // The key without values (a section of its own) unless it exists.
    int CreateKey(const std::string& key);
    // Creates the key when needed.
    int Set(const std::string& key, const std::string& name, const RegistryValue& value);
    int SetString(const std::string& key, const std::string& name, const std::string& value)
    {
        return Set(key, name, RegistryValue::String(value));
    }
    int SetNumber(const std::string& key, const std::string& name, uint32_t value)
    {
        return Set(key, name, RegistryValue::Number(value));
    }
    // ENOENT when there was nothing to delete; the store is then left
    // untouched.
    int DeleteValue(const std::string& key, const std::string& name);
    // The key with its values and every key below it.
    int DeleteKey(const std::string& key);

    // For tests: called in every change after the temporary file is
    // complete and before it is renamed over the store.
    using RenameHook = void (*)(const char* tempPath);
    static void SetBeforeRenameHook(RenameHook hook);

private:
    struct Document;
    // The key normalised and the store as it is now.
    int Read(const std::string& key, std::string& normalized,
             std::shared_ptr<const Document>& doc) const;
    template <class Change> int Modify(Change change);

    std::string path;
    bool writable;
    mode_t newMode;
};
} // namespace platform
