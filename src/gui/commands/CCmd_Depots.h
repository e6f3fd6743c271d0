// CCmd_Depots: the depot tree's roots. Lists the depots, then on the same
// connection reads the current client's form: its root, line ends,
// submit options and view, which narrow the roots and set the
// application's client root, line-end and overlay flags.
#pragma once

#include <list>
#include <string>

#include "CQxCommand.h"

class CCmd_Depots : public CQxCommand
{
public:
    explicit CCmd_Depots(CGuiClient* shared = nullptr);

    bool Run();
    // "//name" of each local and stream depot (after the run, narrowed to
    // the client view, or the client root in the local view modes).
    const std::list<std::wstring>& GetDepotList() const { return m_DepotList; }
    // "//name" of each remote (and spec) depot.
    const std::list<std::wstring>& GetRemoteDepotList() const { return m_RemoteDepotList; }

    // Client form helpers.
    // LineEnd "unix", or no LineEnd and "nocrlf" in the Options.
    static bool IsUnixLineEnd(const std::wstring& form);
    // A "+" line in the View.
    static bool HasOverlayMappings(const std::wstring& form);
    // "//name/ " for each depot the View maps; overlay set when a line
    // begins with '+'.
    static std::wstring GetViewDepotRoots(const std::wstring& form, bool& overlay);

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputTagged(StrDict* record) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    void AfterRun() override;
    bool IsQueueable() override { return true; }
    bool AllowPasswordRetry() override { return true; }

private:
    void AddDepot(const std::wstring& name, const std::wstring& type);

    std::list<std::wstring> m_DepotList;
    std::list<std::wstring> m_RemoteDepotList;
    bool m_GotDepotLine = false;
};
