// IQxPaneOperations: what the main window asks of the panes' lists and
// of the depot tree when it switches, polls and closes: load states,
// refreshes, filters and the few names it reads. Panes ask it of their
// host too, for the other panes' parts. The main window's folder holds
// its implementations (the one place that knows the concrete panes).
#pragma once

#include <string>
#include <vector>

class IQxPaneOperations
{
public:
    // Right-hand pane indexes: 0 pending, 1 labels, 2 branches, 3 users,
    // 4 clients, 5 jobs, 6 submitted.
    static constexpr int kPanes = 7;

    virtual ~IQxPaneOperations() = default;

    // The list's load state: 0 while it was never loaded or was cleared.
    virtual int GetLoadState(int pane) const = 0;
    // The list's own refresh (panes 1-6).
    virtual void RefreshList(int pane) = 0;
    // Empties the list; it loads again when next shown.
    virtual void ClearList(int pane) = 0;
    // The depot tree's refresh (update flag, server-lock key: 0 none),
    // which reloads the pending pane too. The key is the refresh's to
    // give back.
    virtual void RefreshDepot(bool update, int key) = 0;
    // The depot tree's own refresh command.
    virtual void OnDepotRefresh() = 0;
    virtual void ClearDepotFilter() = 0;
    virtual void SetDepotCaption(int mode) = 0;
    // The jobs pane's caption with its filter.
    virtual void UpdateJobsCaption() = 0;
    // The submitted pane's refresh request (WM_SUBMITTED_REFRESH).
    virtual void SubmittedRefresh() = 0;
    // A pane view's refresh command (33105) for a pane view that is
    // neither the depot pane nor a right-hand pane.
    virtual void RefreshPaneView(void* view) = 0;
    // The name of the selected row of a list pane; empty when none.
    virtual std::wstring GetSelectedName(int pane) const = 0;
    // The submitted pane's client or user filter.
    virtual void SetSubmittedFilter(bool user, const std::wstring& name) = 0;
    // The depot tree's selected path; empty when none.
    virtual std::wstring GetSelectedDepotPath() const = 0;
    // The pending pane stores its expanded changelists.
    virtual void SaveExpandedChanges() = 0;

    // The submitted list's filters are cleared (another server).
    virtual void ClearSubmittedFilter() = 0;
    // The list pane has a form-editor window open.
    virtual bool IsEditWindowOpen(int pane) const = 0;
    // The pending pane is busy adding files.
    virtual bool IsAddingFiles() const = 0;
    // The pending pane makes a new changelist through its form, under
    // the server-lock key (0: it takes its own): the number, -1 when none
    // was made.
    virtual int NewChangelist(int key) = 0;
    // The same with a description (flag set: no form is shown for it);
    // without a pending pane, -1.
    virtual int CreateChangelist(int /*key*/, const std::wstring* /*description*/, bool /*flag*/)
    {
        return -1;
    }
    // The clients pane checks client on the server (a locked client of
    // another owner is refused) and makes it current, then the window
    // follows (ShowPreferences without its dialog).
    virtual bool SwitchToClient(const std::wstring& client, bool flag, bool portChanged) = 0;
    // The list panes' own commands the frame runs for them.
    virtual void ShowCurrentClient() = 0;
    virtual void ShowCurrentUser() = 0;
    virtual void SetPassword() = 0;
    // The enable rule and text of the set-password item for user.
    virtual bool CanSetPassword(const std::wstring& user) const = 0;
    // The users pane's set-password box (must-change flag, the waiting
    // command's server-lock key); 1 when it closed with OK, else 0.
    virtual int RunSetPasswordDlg(bool mustChange, int key) = 0;
    virtual void DescribeNamedChange() = 0;
    virtual void DescribeNamedJob() = 0;

    // What the pending pane gathered for the submit form it opened: the
    // files opened for edit that the form tests for changes (with
    // unchangedKnown set, exactly the unchanged ones, found already), and
    // the files selected for a submit of selected files.
    struct SubmitFiles
    {
        std::vector<std::wstring> edited;
        std::vector<std::wstring> selected;
        bool unchangedKnown = false;
    };
    virtual SubmitFiles GetSubmitFiles() const { return {}; }
};
