/*
 * Reads, writes and deletes settings as values of registry keys, each key built from a root and a
 * section name. SetRegistryKey has to come first: while the root is empty, reads give the caller's
 * default, and writes and deletes return false without asking the store.
 */
#include "Profile.h"

#include <cerrno>

namespace guiplatform
{
Profile::Profile() : Profile(std::make_shared<platform::RegistryStore>(platform::RegistryStore::kUser)) {}

Profile::Profile(std::shared_ptr<platform::RegistryStore> s) : store(std::move(s)) {}

void Profile::SetRegistryKey(const std::string& company, const std::string& application)
{
    root = "Software\\" + company + "\\" + application;
}

// Does not test the root itself: before SetRegistryKey, section "View" would give "\View".
std::string Profile::SectionKey(const std::string& section) const
{
    return section.empty() ? root : root + "\\" + section;
}

uint32_t Profile::GetProfileInt(const std::string& section, const std::string& entry, uint32_t def) const
{
    uint32_t n = 0;
    return !root.empty() && store->GetNumber(SectionKey(section), entry, n) == 0 ? n : def;
}

std::string Profile::GetProfileString(
    const std::string& section, const std::string& entry, const std::string& def) const
{
    std::string s;
    return !root.empty() && store->GetString(SectionKey(section), entry, s) == 0 ? s : def;
}

bool Profile::WriteProfileInt(const std::string& section, const std::string& entry, uint32_t value)
{
    return !root.empty() && store->SetNumber(SectionKey(section), entry, value) == 0;
}

bool Profile::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value)
{
    return !root.empty() && store->SetString(SectionKey(section), entry, value) == 0;
}

bool Profile::DeleteProfileEntry(const std::string& section, const std::string& entry)
{
    if (root.empty())
        return false;
    int rc = store->DeleteValue(SectionKey(section), entry);
    // ENOENT counts as success, so deleting an entry that does not exist is no failure.
    return rc == 0 || rc == ENOENT;
}

bool Profile::DeleteProfileSection(const std::string& section)
{
    if (root.empty())
        return false;
    // With an empty section the key to delete is the application's root key itself.
    int rc = store->DeleteKey(SectionKey(section));
    return rc == 0 || rc == ENOENT;
}
} // namespace guiplatform
