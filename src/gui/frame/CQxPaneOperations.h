// CQxPaneOperations: what the main window asks of the panes' lists and
// of the depot tree when it switches, polls and closes: load states,
// refreshes, filters and the few names it reads. The panes come with
// their own classes; until then this base stands for them: a list
// "loads" at once when refreshed, the depot refresh only records the
// update, and every name is empty. Tests put in their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CMainFrame;

class CQxPaneOperations
{
public:
    // Right-hand pane indexes: 0 pending, 1 labels, 2 branches, 3 users,
    // 4 clients, 5 jobs, 6 submitted.
    static constexpr int kPanes = 7;

    explicit CQxPaneOperations(CMainFrame& frame) : m_Frame(frame) {}
    virtual ~CQxPaneOperations() = default;
    CQxPaneOperations(const CQxPaneOperations&) = delete;
    CQxPaneOperations& operator=(const CQxPaneOperations&) = delete;

    // The list's load state: 0 while it was never loaded or was cleared.
    virtual int GetLoadState(int pane) const;
    // The list's own refresh (panes 1-6).
    virtual void RefreshList(int pane);
    // Empties the list; it loads again when next shown.
    virtual void ClearList(int pane);
    // The depot tree's refresh (update flag, server-lock key: 0 none),
    // which reloads the pending pane too. The key is the refresh's to
    // give back.
    virtual void RefreshDepot(bool update, int key);
    // The depot tree's own refresh command.
    virtual void OnDepotRefresh() { RefreshDepot(true, 0); }
    virtual void ClearDepotFilter() {}
    virtual void SetDepotCaption(int /*mode*/) {}
    // The jobs pane's caption with its filter.
    virtual void UpdateJobsCaption() {}
    // The submitted pane's refresh request (WM_SUBMITTED_REFRESH).
    virtual void SubmittedRefresh() { RefreshList(6); }
    // A pane view's refresh command (33105) for a pane view that is
    // neither the depot pane nor a right-hand pane.
    virtual void RefreshPaneView(void* /*view*/) {}
    // The name of the selected row of a list pane; empty when none.
    virtual std::wstring GetSelectedName(int /*pane*/) const { return std::wstring(); }
    // The submitted pane's client or user filter.
    virtual void SetSubmittedFilter(bool /*user*/, const std::wstring& /*name*/) {}
    // The depot tree's selected path; empty when none.
    virtual std::wstring GetSelectedDepotPath() const { return std::wstring(); }
    // The pending pane stores its expanded changelists.
    virtual void SaveExpandedChanges();

    // The submitted list's filters are cleared (another server).
    virtual void ClearSubmittedFilter() {}
    // The list pane has a form-editor window open.
    virtual bool IsEditWindowOpen(int /*pane*/) const { return false; }
    // The pending pane is busy adding files.
    virtual bool IsAddingFiles() const { return false; }
    // The clients pane checks client on the server (a locked client of
    // another owner is refused) and makes it current, then the window
    // follows (ShowPreferences without its dialog). The stand-in asks
    // the server itself, synchronously.
    virtual bool SwitchToClient(const std::wstring& client, bool flag, bool portChanged);
    // The list panes' own commands the frame runs for them.
    virtual void ShowCurrentClient() {}
    virtual void ShowCurrentUser() {}
    virtual void SetPassword() {}
    // The enable rule and text of the set-password item for user.
    virtual bool CanSetPassword(const std::wstring& user) const;
    virtual void DescribeNamedChange() {}
    virtual void DescribeNamedJob() {}

protected:
    CMainFrame& m_Frame;

private:
    std::array<int, kPanes> m_LoadStates{};
};
