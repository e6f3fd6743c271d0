// COldChgListCtrl: the submitted changelists list, right-hand pane 6 of
// the main window. One row per changelist, newest first: the number
// ("%05d"), the date, user@client and the description on one line; each
// row holds its CQxChange. After the first load a refresh asks only for
// the changes newer than the highest one held (ten per minute since the
// last fetch plus twenty), and after twenty minutes asks the server for
// its highest number first, holding the lock for the fetch that follows.
// A fetch that comes back full while a gap remains below it fetches
// again, so that no change between the old and the new ones goes
// missing.
#pragma once

#include "CCmd_Changes.h"
#include "CQxListCtrl.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CCmd_Describe;
class CCmd_EditSpec;
class CCmd_MaxChange;
class CQxSettings;
class IQxDescribeWindow;

class COldChgListCtrl : public CQxListCtrl
{
public:
    static constexpr int kColumns = 4;
    // Past this long since the last fetch the highest number is asked first.
    static constexpr uint32_t kMaxChangeAfterMs = 1200000;

    COldChgListCtrl();
    ~COldChgListCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id);

    // --- CQxListCtrl ----------------------------------------------------
    void RefreshList() override;
    void Clear() override;
    void ShowContextMenu(wxWindow* window, wxPoint point) override;
    int CompareItems(uintptr_t data1, uintptr_t data2, int column) override;
    // Describes the selected change ("describe -s"); without one a box says so.
    void DescribeItem() override;

    // --- Operations on one change ---------------------------------------
    // The number of the selected row; 0 when none is selected.
    long SelectedChange();
    // change 0: the selected one. mode: a describe option (33093 to 33098).
    void DescribeChange(long change, uint32_t mode);
    // The change form for its description (own: the user's own change on
    // a server that updates it with "-u"); one form at a time.
    void EditChangeDescription(long change, bool own);
    // Whether the user-and-client text names the current user, on a server
    // that lets the owner update a submitted change.
    static bool IsOwnChange(const std::wstring& userAndClient, const std::wstring& user,
                            int serverLevel);
    // The user before the first at sign of a describe header ("Change 12
    // by alice@ws on ..."): the word ending there; empty without one.
    static std::wstring DescribedUser(const std::wstring& text);
    // The rule of each operation's command, as the menu bar, the pane's
    // menu and the frame ask; false for an id that is not this list's.
    bool GetCommandState(uint32_t id, wxUpdateUIEvent& e);
    wxWindow* GetSyncDialog() const { return m_pSyncDlg; }

    // The refresh command: a full reload that keeps the selected row.
    void OnRefresh();
    // The user or client filter (an empty name turns it off), stored in
    // the settings; the list reloads.
    void SetUserFilter(const std::wstring& name);
    void SetClientFilter(const std::wstring& name);
    // Both switches off (another server): the list reloads when next shown.
    void ClearFilter();
    bool HasFilter() const
    {
        return m_FilteredByUser || m_FilteredByClient || !m_FileFilter.empty();
    }
    // The clear-filter command: ignored while the server is busy, else
    // the filter cleared and the list reloaded. Its rule: not busy and a
    // filter set.
    void OnClearFilter();
    bool CanClearFilter() const;
    void UpdateFilterCaption();
    // The file filter and the integrations switch, stored directly under
    // the program key with the port they belong to; a filter stored on
    // another port is not loaded and turns the user and client switches
    // off. Load runs once, when the pane view is made.
    void SaveFileFilter();
    void LoadFileFilter();
    // A stored file filter's entries: tab-separated, or, in the older
    // form that ends with one, at-sign-separated; empty pieces skipped.
    static std::vector<std::wstring> SplitStoredFilter(const std::wstring& text);
    // Filter by the depot pane's selection (after depot files were
    // dropped here): nothing selected warns and keeps the rows.
    void OnFilterByDepotSelection();
    // The filter dialog (its command and the caption's double click): its
    // answers become the user, client and file filter; the list reloads.
    void OnFilterDialog();
    // Fixes the jobs with change (0: nothing runs), setting their status
    // when one is given.
    void FixJobs(const std::vector<std::wstring>& jobs, long change, const std::wstring& status);

    // --- Drops onto the pane ---------------------------------------------
    wxDragResult DragEnter(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    wxDragResult DragOver(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    bool Drop(wxDataObject* data, wxDragResult effect, wxPoint point) override;
    // The leading number of a dropped text as the row name ("%05d");
    // empty without one.
    static wxString DroppedChangeName(const wxString& text);
    int GetLoadState() const { return m_nLoadState; }
    // Tests take the built context menu (and its screen point) instead of
    // its being shown; null shows it again.

    // The row texts of a change, in column order.
    static std::vector<std::wstring> RowTexts(const CQxChange& change);
    // A description on one line: tabs and line feeds dropped, carriage
    // returns turned into blanks.
    static std::wstring FlattenDescription(const std::wstring& text);
    // A month/day/year date rearranged to sort by year; others unchanged.
    static std::wstring SortableDate(const std::wstring& date);

    // Members (see the class comment).
    int m_FilteredByUser = 0;
    int m_FilteredByClient = 0;
    std::wstring m_UserFilter;
    std::wstring m_ClientFilter;
    bool m_IncludeIntegrations = false;
    std::vector<std::wstring> m_FileFilter;
    int m_RowCount = 0;
    int32_t m_MaxChange = 0;
    int32_t m_FetchMax = 0;
    uint32_t m_LastFetchTick = 0;

    std::vector<std::wstring> m_FetchArgs;
    int m_IntegOperation = 0;
    std::vector<std::wstring> m_JobsToFix;
    // The removal of fixes: the change, the dialog's lines (the job name
    // first), the status the jobs get (empty: kept) and whether the fix
    // under way is the status step before the unlink.
    long m_FixesChange = 0;
    std::vector<std::wstring> m_FixLines;
    std::wstring m_NewJobStatus;
    std::wstring m_JobSpec;
    bool m_StatusStep = false;
    wxWindow* m_pDeleteFixesDlg = nullptr;
    // The next completed load shows this pane (after a depot drop).
    bool m_SwitchAfterLoad = false;
    // The jobs pane was asked for its jobs for the add-fixes dialog.
    bool m_bFixesAsked = false;
    // What the drag under way offers: 0 nothing, then the formats below.
    enum DropKind
    {
        kDropNone,
        kDropDepotFiles,
        kDropJob,
        kDropText,
        kDropClient,
        kDropUser,
    };
    int m_DropFormat = kDropNone;
    bool m_DropAllowed = false;

private:
    void OnCommand(wxCommandEvent& event);
    void OnDescribeDone(std::unique_ptr<CCmd_Describe> command);
    void OnBrowseDialogDone(int id, IQxDescribeWindow* window);
    void OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command);
    void OnSpecEditDone(CCmd_EditSpec* command, int result);
    void OnSyncToChange();
    void OnSyncOptionsChosen(int button, int scope);
    void CloseSyncDialog();
    // Starts the sync over m_FetchArgs (a preview when asked).
    void RunSync(bool preview);
    // A short describe of the selected change whose reply comes as reply.
    bool DescribeSelectedFor(uint32_t reply);
    void OnRollbackDone(std::unique_ptr<CCmd_Describe> command, bool preview);
    void OnIntegrate(bool branch);
    void OnDescribeIntegDone(std::unique_ptr<CCmd_Describe> command);
    // The change's files, from its short describe, selected in the depot
    // pane.
    void OnDescribeFilesDone(std::unique_ptr<CCmd_Describe> command);
    void SendToDepot(uint32_t message, uintptr_t wParam, intptr_t lParam,
                     std::unique_ptr<guiplatform::MessagePayload> payload = nullptr);
    void ShowBox(uint32_t text, unsigned type);
    void OnFixDone(std::unique_ptr<class CCmd_Fix> command);
    void OnRemoveFixes();
    // Add fixes: the jobs pane is asked for its jobs, then the job list
    // dialog runs over copies of them (a changed job filter asks again).
    void OnAddFixes();
    void OnJobsForFixes(long change);
    void OnFixesDone(std::unique_ptr<class CCmd_Fixes> command);
    void OnFixesChosen(int button);
    void CloseDeleteFixes();
    // Starts the changes command for the newest maximum changes (0 all)
    // under key (0 none); false when it could not start.
    bool FetchChanges(int maximum, int key);
    void OnChangesBatch(std::unique_ptr<CQxChangeList> batch);
    void OnChangesDone(std::unique_ptr<CCmd_Changes> command);
    void OnMaxChangeDone(std::unique_ptr<CCmd_MaxChange> command);
    void AddChangeRow(std::unique_ptr<CQxChange> change);
    // The newest count, by the settings, of a full load.
    int FullLoadCount() const;
    void ReleaseKey(int key);
    void SetStatusText(const wxString& text);
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    CQxSettings* Settings() const;

    // The rows' changes; a row's data points at its change.
    std::vector<std::unique_ptr<CQxChange>> m_Changes;
    // The numbers listed, so that a change fetched twice shows once.
    std::set<int32_t> m_Listed;
    // The remembered row to select again after a reload.
    wxString m_strReselect;
    // The fetch in progress: its maximum (0 all), the highest number held
    // when it started, the changes it brought and the lowest of them.
    int m_FetchMaximum = 0;
    int32_t m_FetchHeld = 0;
    int m_FetchReceived = 0;
    int32_t m_FetchLowest = 0;
    // Whether the server was handed the user and client names; when not
    // (old servers, a level not known yet) the list filters itself.
    bool m_FetchNamesPassed = false;
    // The open form of a change description and its change.
    std::unique_ptr<CCmd_EditSpec> m_pEditSpec;
    long m_EditChange = 0;
    // The texts of the open describe windows (the edit's own-change test).
    std::map<IQxDescribeWindow*, std::wstring> m_DescribeTexts;
    wxDataFormat m_DepotFilesFormat;
    wxDataFormat m_JobFormat;
    wxDataFormat m_ClientFormat;
    wxDataFormat m_UserFormat;
    // The sync dialog while it is open.
    wxWindow* m_pSyncDlg = nullptr;
};
