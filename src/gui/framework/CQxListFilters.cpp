#include "CQxListFilters.h"

#include "CQxBranch.h"
#include "CQxClient.h"
#include "CQxSettings.h"
#include "QxAppServices.h"

#include <cwctype>

namespace
{
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

bool Differs(const std::wstring& a, const std::wstring& b)
{
    return CompareServerCase(a, b) != 0;
}
} // namespace

bool CQxListFilters::IsBranchFilteredOut(const CQxBranch& branch, const wchar_t* user) const
{
    const int flags = m_Settings.m_BranchFilteredFlags.load();
    if (flags == 0) return false;
    if ((flags & kOwnerIsMe) &&
        Differs(branch.m_Owner, user ? std::wstring(user) : m_Settings.GetUser()))
        return true;
    return (flags & kOwnerIsNamed) && Differs(branch.m_Owner, m_Settings.m_BranchFilterOwner.Get());
}

bool CQxListFilters::IsClientFilteredOut(const CQxClient& client, const wchar_t* user,
                                         const wchar_t* currentClient,
                                         const wchar_t* defaultClient) const
{
    const int flags = m_Settings.m_ClientFilteredFlags.load();
    if (flags == 0) return false;
    const std::wstring current =
        currentClient ? std::wstring(currentClient) : m_Settings.GetClient();
    const std::wstring fallback =
        defaultClient ? std::wstring(defaultClient) : m_Settings.GetClient(true);
    if (client.m_Name == current || client.m_Name == fallback) return false;
    if ((flags & kOwnerIsMe) &&
        Differs(client.m_Owner, user ? std::wstring(user) : m_Settings.GetUser()))
        return true;
    if ((flags & kOwnerIsNamed) && Differs(client.m_Owner, m_Settings.m_ClientFilterOwner.Get()))
        return true;
    if (!client.m_Host.empty())
    {
        if (flags & kHostIsThisComputer)
        {
            if (Differs(client.m_Host, m_Settings.GetHost())) return true;
        }
        else if ((flags & kHostIsNamed) &&
                 Differs(client.m_Host, m_Settings.m_ClientFilterHost.Get()))
            return true;
    }
    if (flags & kDescriptionHas)
        return Lower(client.m_Description).find(Lower(m_Settings.m_ClientFilterDesc.Get())) ==
               std::wstring::npos;
    return false;
}

bool CQxListFilters::PathMatchesSpecList(const std::wstring& path,
                                         const std::vector<std::wstring>& specs)
{
    const std::wstring bare = path.substr(0, path.find(L'#'));
    for (const std::wstring& spec : specs)
    {
        if (spec.size() >= 4 && spec.compare(spec.size() - 4, 4, L"/...") == 0)
        {
            // Up to and including the "/".
            const size_t folder = spec.size() - 3;
            if (bare.compare(0, folder, spec, 0, folder) == 0 && bare.size() >= folder) return true;
        }
        else if (bare == spec)
            return true;
    }
    return false;
}
