// CQxLiveStartupOperations: the start-up modes' commands over the real
// command layer, the replies going to the main window: the file history
// (WM_HISTORY_DONE), the file information (WM_FILE_INFO_DONE), the diff
// (WM_DIFF_DONE), the tools import and the translation of a local path.
// The history and the diff read the client form first, on their own
// connection, for the client root and the submit options. The pending
// and depot panes' parts stay the base's until those panes come.
#pragma once

#include "CQxStartupOperations.h"

class CMainFrame;

class CQxLiveStartupOperations : public CQxStartupOperations
{
public:
    explicit CQxLiveStartupOperations(CMainFrame& frame) : m_Frame(frame) {}

    bool StartHistory(const std::wstring& path, int revision, int maxRevs) override;
    bool StartFileInfo(const std::wstring& path) override;
    bool StartDiff(const std::wstring& path) override;
    std::wstring ImportTools(const std::wstring& path) override;
    // Runs on a worker while the window keeps handling its events.
    std::wstring WhereDepotPath(const std::wstring& local) override;
    int FindOpenedFile(const std::wstring& depotPath, bool own, bool others, bool keep) override;
    void SelectAllPending() override;
    void SubmitSelected() override;
    void ExpandDepotToPath(const std::wstring& path, bool select) override;
    // The client workspace wizard on its first page, and the clients
    // pane for its answers and for the choice of an existing client.
    int RunClientWizard(const std::wstring& greeting, const std::wstring& client,
                        const std::wstring& port, bool offerExisting, NewClient& out) override;
    void NewClientFromTemplate(const std::wstring& client) override;
    bool ClientListed(const std::wstring& name) override;
    bool CreateClient(const NewClient& client) override;
    void BrowseClients() override;

private:
    CMainFrame& m_Frame;
};
