#include "CQxProfile.h"

#include <cerrno>

#include "QxWideText.h"

CQxProfile::CQxProfile(std::string application) : application(std::move(application)) {}

void CQxProfile::SetRegistryKey(const std::string& registryKey)
{
    programKey = "Software\\" + registryKey + "\\" + application;
    store = std::make_unique<platform::RegistryStore>(platform::RegistryStore::kUser);
}

std::string CQxProfile::SectionKey(const std::string& section) const
{
    return section.empty() ? programKey : programKey + "\\" + section;
}

int CQxProfile::GetProfileString(const std::string& section, const std::string& name,
                                 std::wstring& out) const
{
    if (!store) return EINVAL;
    std::string text;
    int rc = store->GetString(SectionKey(section), name, text);
    if (rc == 0) out = WideFromUtf8(text);
    return rc;
}

int CQxProfile::WriteProfileString(const std::string& section, const std::string& name,
                                   const std::wstring& value)
{
    if (!store) return EINVAL;
    return store->SetString(SectionKey(section), name, Utf8FromWide(value));
}

int CQxProfile::WriteProfileStrings(const std::string& section,
                                    const std::vector<std::pair<std::string, std::wstring>>& values)
{
    if (!store) return EINVAL;
    std::vector<std::pair<std::string, platform::RegistryValue>> list;
    list.reserve(values.size());
    for (const auto& [name, text] : values)
        list.emplace_back(name, platform::RegistryValue::String(Utf8FromWide(text)));
    return store->SetValues(SectionKey(section), list);
}

int CQxProfile::DeleteProfileValue(const std::string& section, const std::string& name)
{
    if (!store) return EINVAL;
    return store->DeleteValue(SectionKey(section), name);
}

int CQxProfile::ReadSection(const std::string& section,
                            std::vector<std::pair<std::string, platform::RegistryValue>>& out) const
{
    out.clear();
    if (!store) return EINVAL;
    return store->ListValues(SectionKey(section), out);
}
