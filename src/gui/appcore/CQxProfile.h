// CQxProfile: the framework's profile functions over the user's registry
// store: text values under "Software\<registry key>\<application>\<section>".
// The application base sets the registry key ("Tessaryn") once at start;
// until then every call fails with EINVAL and nothing is written.
//
// Results are 0 or an errno value, as RegistryStore gives them. Safe to
// use from several threads once the key is set.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RegistryStore.h"

class CQxProfile
{
public:
    explicit CQxProfile(std::string application = "Quorl");

    // Also opens the user's store as the environment names it now.
    void SetRegistryKey(const std::string& registryKey);
    bool Ready() const { return store != nullptr; }

    // "Software\Tessaryn\Quorl"; empty before SetRegistryKey.
    const std::string& ProgramKey() const { return programKey; }
    // The program key, or the key of a section below it ("" for the root).
    std::string SectionKey(const std::string& section) const;

    // ENOENT for an absent value, EINVAL for one that is not a text.
    int GetProfileString(const std::string& section, const std::string& name,
                         std::wstring& out) const;
    int WriteProfileString(const std::string& section, const std::string& name,
                           const std::wstring& value);
    // Several texts of one section in a single change of the store.
    int WriteProfileStrings(const std::string& section,
                            const std::vector<std::pair<std::string, std::wstring>>& values);
    int DeleteProfileValue(const std::string& section, const std::string& name);
    // Every value of the section in one read (ENOENT when it has none).
    int ReadSection(const std::string& section,
                    std::vector<std::pair<std::string, platform::RegistryValue>>& out) const;

    // The user's store itself, for keys outside the program key (the
    // client library's environment key, the sound events).
    platform::RegistryStore* UserStore() const { return store.get(); }

private:
    std::string application;
    std::string programKey;
    std::unique_ptr<platform::RegistryStore> store;
};
