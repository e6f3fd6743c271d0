// Profile: the framework's profile functions over the registry store.
// SetRegistryKey(company, application) roots them at
// "Software\<company>\<application>" in the user hive; a section is a
// key below the root (an empty section is the root itself).
//
// As the framework does, an integer is read from a number value only
// (any other value gives the default) and a text from a string value.
// Writes go to the store at once and report whether they stuck.
#pragma once

#include "RegistryStore.h"

#include <cstdint>
#include <memory>
#include <string>

namespace guiplatform
{
class Profile
{
public:
    // Over the user hive.
    Profile();
    explicit Profile(std::shared_ptr<platform::RegistryStore> store);

    void SetRegistryKey(const std::string& company, const std::string& application);
    // "Software\<company>\<application>", empty before SetRegistryKey.
    const std::string& AppKey() const { return root; }
    std::string SectionKey(const std::string& section) const;
    platform::RegistryStore& Store() const { return *store; }

    uint32_t GetProfileInt(const std::string& section, const std::string& entry, uint32_t def) const;
    std::string GetProfileString(
        const std::string& section, const std::string& entry, const std::string& def = {}) const;
    bool WriteProfileInt(const std::string& section, const std::string& entry, uint32_t value);
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
    // Where the framework writes a null value or a null entry.
    bool DeleteProfileEntry(const std::string& section, const std::string& entry);
    bool DeleteProfileSection(const std::string& section);

private:
    std::shared_ptr<platform::RegistryStore> store;
    std::string root;
};
} // namespace guiplatform
