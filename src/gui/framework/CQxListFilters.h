// CQxListFilters: the row filters of the branch and client lists and the
// spec-list test of the label dialogs, over the settings store's filter
// values. No wxWidgets; CMainFrame's filter members use it.
#pragma once

#include <string>
#include <vector>

class CQxBranch;
class CQxClient;
class CQxSettings;

class CQxListFilters
{
public:
    explicit CQxListFilters(CQxSettings& settings) : m_Settings(settings) {}

    // user null: the current user (its run value first).
    bool IsBranchFilteredOut(const CQxBranch& branch, const wchar_t* user) const;
    // Null names: the current user, the current client (run value first)
    // and the default client read afresh. The clients in use are never
    // hidden, nor is a client without a host by a host filter.
    bool IsClientFilteredOut(const CQxClient& client, const wchar_t* user,
                             const wchar_t* currentClient, const wchar_t* defaultClient) const;
    // The client filter's values read once, for a listing of many rows
    // (the names as above).
    struct ClientFilter
    {
        int flags = 0;
        std::wstring user, current, fallback, owner, host, description;
    };
    ClientFilter ReadClientFilter(const wchar_t* user, const wchar_t* currentClient,
                                  const wchar_t* defaultClient) const;
    static bool IsClientFilteredOut(const CQxClient& client, const ClientFilter& filter);
    // Whether a spec names the path (its revision ignored): a spec ending
    // "/..." names every path below its folder, any other only itself.
    static bool PathMatchesSpecList(const std::wstring& path,
                                    const std::vector<std::wstring>& specs);

    // The flag bits of the filter settings.
    static constexpr int kOwnerIsNamed = 0x01;
    static constexpr int kHostIsNamed = 0x02;
    static constexpr int kDescriptionHas = 0x04;
    static constexpr int kOwnerIsMe = 0x10;
    static constexpr int kHostIsThisComputer = 0x20;

private:
    CQxSettings& m_Settings;
};
