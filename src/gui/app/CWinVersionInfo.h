// CWinVersionInfo: what the program knows of the system it runs on, in
// Linux terms: the kernel from uname, the user-interface language from
// the locale variables, the toolkit's version in place of the common
// controls'.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

class CWinVersionInfo
{
public:
    enum Family
    {
        kUnknown = 0, // uname failed
        kOtherSystem = 1,
        kLinux = 2,
    };

    CWinVersionInfo();
    // For tests: a given system.
    CWinVersionInfo(const std::string& sysname, const std::string& release,
                    const std::string& build, uint16_t uiLanguage);

    Family GetFamily() const { return m_Family; }
    int GetMajor() const { return m_Major; }
    int GetMinor() const { return m_Minor; }
    uint16_t GetUiLanguage() const { return m_UiLanguage; }
    // Toolkit major << 16 | minor, 0 when unknown.
    uint32_t GetToolkitVersion() const { return m_ToolkitVersion; }
    // "Linux 6.1.0-18-amd64, " and string 12 with the kernel's build text.
    wxString GetOsName() const;

private:
    void Parse(const std::string& sysname, const std::string& release, const std::string& build);

    Family m_Family = kUnknown;
    std::string m_SysName;
    std::string m_Release;
    std::string m_Build;
    int m_Major = 0;
    int m_Minor = 0;
    uint16_t m_UiLanguage = 0;
    uint32_t m_ToolkitVersion = 0;
};
