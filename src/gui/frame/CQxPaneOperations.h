// CQxPaneOperations: the main window's stand-in for what it asks of the
// panes (IQxPaneOperations). The panes come with their own classes;
// until then this base stands for them: a list "loads" at once when
// refreshed, the depot refresh only records the update, and every name
// is empty. Tests put in their own.
#pragma once

#include "IQxPaneOperations.h"

#include <array>
#include <cstdint>
#include <string>

class CMainFrame;

class CQxPaneOperations : public IQxPaneOperations
{
public:
    explicit CQxPaneOperations(CMainFrame& frame) : m_Frame(frame) {}
    ~CQxPaneOperations() override = default;
    CQxPaneOperations(const CQxPaneOperations&) = delete;
    CQxPaneOperations& operator=(const CQxPaneOperations&) = delete;

    // The list's load state: 0 while it was never loaded or was cleared.
    int GetLoadState(int pane) const override;
    // The list's own refresh (panes 1-6).
    void RefreshList(int pane) override;
    // Empties the list; it loads again when next shown.
    void ClearList(int pane) override;
    // The depot tree's refresh (update flag, server-lock key: 0 none),
    // which reloads the pending pane too. The key is the refresh's to
    // give back.
    void RefreshDepot(bool update, int key) override;
    // The depot tree's own refresh command.
    void OnDepotRefresh() override { RefreshDepot(true, 0); }
    void ClearDepotFilter() override {}
    void SetDepotCaption(int /*mode*/) override {}
    // The jobs pane's caption with its filter.
    void UpdateJobsCaption() override {}
    // The submitted pane's refresh request (WM_SUBMITTED_REFRESH).
    void SubmittedRefresh() override { RefreshList(6); }
    // A pane view's refresh command (33105) for a pane view that is
    // neither the depot pane nor a right-hand pane.
    void RefreshPaneView(void* /*view*/) override {}
    // The name of the selected row of a list pane; empty when none.
    std::wstring GetSelectedName(int /*pane*/) const override { return std::wstring(); }
    // The submitted pane's client or user filter.
    void SetSubmittedFilter(bool /*user*/, const std::wstring& /*name*/) override {}
    // The depot tree's selected path; empty when none.
    std::wstring GetSelectedDepotPath() const override { return std::wstring(); }
    // The pending pane stores its expanded changelists.
    void SaveExpandedChanges() override;
    // What the pending pane gathered for its submit form.
    SubmitFiles GetSubmitFiles() const override;

    // The submitted list's filters are cleared (another server).
    void ClearSubmittedFilter() override {}
    // The list pane has a form-editor window open.
    bool IsEditWindowOpen(int /*pane*/) const override { return false; }
    // The pending pane is busy adding files.
    bool IsAddingFiles() const override { return false; }
    // No pending pane: no changelist.
    int NewChangelist(int /*key*/) override { return -1; }
    // The clients pane checks client on the server (a locked client of
    // another owner is refused) and makes it current, then the window
    // follows (ShowPreferences without its dialog). The stand-in asks
    // the server itself, synchronously.
    bool SwitchToClient(const std::wstring& client, bool flag, bool portChanged) override;
    // The list panes' own commands the frame runs for them.
    void ShowCurrentClient() override {}
    void ShowCurrentUser() override {}
    void SetPassword() override {}
    // The enable rule and text of the set-password item for user.
    bool CanSetPassword(const std::wstring& user) const override;
    int RunSetPasswordDlg(bool, int) override { return 0; }
    void DescribeNamedChange() override {}
    void DescribeNamedJob() override {}

protected:
    CMainFrame& m_Frame;

private:
    std::array<int, kPanes> m_LoadStates{};
};
