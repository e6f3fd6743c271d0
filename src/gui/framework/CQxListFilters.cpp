/*
 * Decides which branches and clients a list leaves out, by comparing a row's fields with filter
 * flags and values from the settings store. For clients the work has two steps: ReadClientFilter
 * gathers the values the set flags call for, and the static IsClientFilteredOut tests a row
 * against them, so a long listing reads the settings once. Conditions add up: a row must pass each
 * one whose flag is set, and flags of 0 hide nothing. PathMatchesSpecList stands apart and uses no
 * settings.
 */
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
    // With both owner bits set the owner has to equal both names, since either mismatch hides the
    // branch.
    if ((flags & kOwnerIsMe) &&
        Differs(branch.m_Owner, user ? std::wstring(user) : m_Settings.GetUser()))
        return true;
    return (flags & kOwnerIsNamed) && Differs(branch.m_Owner, m_Settings.m_BranchFilterOwner.Get());
}

bool CQxListFilters::IsClientFilteredOut(const CQxClient& client, const wchar_t* user,
                                         const wchar_t* currentClient,
                                         const wchar_t* defaultClient) const
{
    return IsClientFilteredOut(client, ReadClientFilter(user, currentClient, defaultClient));
}

CQxListFilters::ClientFilter CQxListFilters::ReadClientFilter(const wchar_t* user,
                                                              const wchar_t* currentClient,
                                                              const wchar_t* defaultClient) const
{
    ClientFilter filter;
    filter.flags = m_Settings.m_ClientFilteredFlags.load();
    const int flags = filter.flags;
    // With no flag set the names stay empty, which is harmless only because the row test also
    // returns on 0 before it looks at them.
    if (flags == 0) return filter;
    filter.current = currentClient ? std::wstring(currentClient) : m_Settings.GetClient();
    filter.fallback = defaultClient ? std::wstring(defaultClient) : m_Settings.GetClient(true);
    if (flags & kOwnerIsMe) filter.user = user ? std::wstring(user) : m_Settings.GetUser();
    if (flags & kOwnerIsNamed) filter.owner = m_Settings.m_ClientFilterOwner.Get();
    // This computer wins when both host bits are set: flags 0x22 take the host from GetHost and
    // ignore the named one.
    if (flags & kHostIsThisComputer)
        filter.host = m_Settings.GetHost();
    else if (flags & kHostIsNamed)
        filter.host = m_Settings.m_ClientFilterHost.Get();
    // Lowered once here; the row test lowers only the client's description, so both sides must
    // keep using Lower.
    if (flags & kDescriptionHas) filter.description = Lower(m_Settings.m_ClientFilterDesc.Get());
    return filter;
}

bool CQxListFilters::IsClientFilteredOut(const CQxClient& client, const ClientFilter& filter)
{
    const int flags = filter.flags;
    if (flags == 0) return false;
    // Has to come before the conditions below, or a filter could hide a client in use. The names
    // are compared exactly, not through CompareServerCase.
    if (client.m_Name == filter.current || client.m_Name == filter.fallback) return false;
    if ((flags & kOwnerIsMe) && Differs(client.m_Owner, filter.user)) return true;
    if ((flags & kOwnerIsNamed) && Differs(client.m_Owner, filter.owner)) return true;
    if (!client.m_Host.empty() && (flags & (kHostIsThisComputer | kHostIsNamed)) &&
        Differs(client.m_Host, filter.host))
        return true;
    // An empty filter text is found at position 0, so it hides nothing.
    if (flags & kDescriptionHas)
        return Lower(client.m_Description).find(filter.description) == std::wstring::npos;
    return false;
}

bool CQxListFilters::PathMatchesSpecList(const std::wstring& path,
                                         const std::vector<std::wstring>& specs)
{
    // Without a '#', find gives npos and substr keeps the whole path.
    const std::wstring bare = path.substr(0, path.find(L'#'));
    for (const std::wstring& spec : specs)
    {
        if (spec.size() >= 4 && spec.compare(spec.size() - 4, 4, L"/...") == 0)
        {
            // Up to and including the "/".
            const size_t folder = spec.size() - 3;
            // For "//depot/a/..." (13 characters) folder is 10, so "//depot/a/" is compared:
            // "//depot/a/x.c" matches, "//depot/ab" differs at the last character. Case counts
            // here.
            if (bare.compare(0, folder, spec, 0, folder) == 0 && bare.size() >= folder) return true;
        }
        else if (bare == spec)
            return true;
    }
    return false;
}
