/*
 * Both constructors hand their texts to Parse, so a given system and the running one are read by
 * the same rules. When uname fails Parse is not called: the family stays kUnknown, the numbers
 * stay 0 and GetOsName answers an empty text.
 */
#include "CWinVersionInfo.h"

#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "UiLanguage.h"

#include <sys/utsname.h>

#include <wx/app.h>
#include <wx/apptrait.h>

#include <cstdlib>

CWinVersionInfo::CWinVersionInfo()
{
    utsname u{};
    if (uname(&u) == 0) Parse(u.sysname, u.release, u.version);
    m_UiLanguage = guiplatform::UiLanguageFromEnvironment();
    // Not wxPlatformInfo: it starts lsb_release, which costs the start
    // a third of a second.
    int major = 0, minor = 0;
    if (wxTheApp && wxTheApp->GetTraits()) wxTheApp->GetTraits()->GetToolkitVersion(&major, &minor);
    // Major in the high half, minor in the low: 3.24 gives 0x00030018. Without an application
    // object or its traits both are still 0.
    m_ToolkitVersion = static_cast<uint32_t>(major) << 16 | (static_cast<uint32_t>(minor) & 0xFFFF);
}

CWinVersionInfo::CWinVersionInfo(const std::string& sysname, const std::string& release,
                                 const std::string& build, uint16_t uiLanguage)
    : m_UiLanguage(uiLanguage)
{
    Parse(sysname, release, build);
}

void CWinVersionInfo::Parse(const std::string& sysname, const std::string& release,
                            const std::string& build)
{
    m_SysName = sysname;
    m_Release = release;
    m_Build = build;
    // An empty name counts as unknown, so a caller can ask for that state by passing one.
    m_Family = sysname.empty() ? kUnknown : sysname == "Linux" ? kLinux : kOtherSystem;
    // "6.1.0-18-amd64": major and minor lead.
    char* end = nullptr;
    m_Major = static_cast<int>(std::strtol(release.c_str(), &end, 10));
    // The first strtol leaves end where the major number stopped. "6.1.0" leaves ".1.0", so minor
    // is 1; "6-rc1" has no dot there and gives 0.
    m_Minor = end && *end == '.' ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : 0;
}

wxString CWinVersionInfo::GetOsName() const
{
    if (m_Family == kUnknown) return wxString();
    wxString name = wxString::FromUTF8(m_SysName + " " + m_Release);
    if (!m_Build.empty())
        name += ", " +
                guiplatform::FormatStringResource(IDS_ABOUT_BUILD, {wxString::FromUTF8(m_Build)});
    return name;
}
