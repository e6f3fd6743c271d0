// CJobListCtrl: the jobs pane's list. Its columns are fields of the
// server's job specification, chosen and ordered by the stored layout
// "Job List"; a refresh fetches the jobspec first, then the jobs with
// the stored filter and the depot selection's file specs. Each row owns
// its CQxJob. The pending and submitted panes borrow the jobs, the
// jobspec and the columns through the pane messages (WM_REQUEST_JOBS
// and the WM_GET_JOB_* answers), sent synchronously over the bus.
//
// The list reaches the main window only through the few calls of
// FrameCalls (CJobListCtrl.cpp).
#pragma once

#include "CQxListCtrl.h"
#include "QxJobSpec.h"

#include <wx/dataobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCmd_EditSpec;
class CCmd_JobSpec;
class CCmd_Jobs;
class CJobsConfigure;
class CQxJob;
class wxMenu;
class wxUpdateUIEvent;

class CJobListCtrl : public CQxListCtrl
{
public:
    static constexpr const wchar_t* kLayoutName = L"Job List";
    static constexpr int kRowImage = 11;
    // The answer of WM_GET_JOB_LIST: copies of the rows' jobs, last row
    // first, owned by the receiver.
    using JobList = std::vector<std::unique_ptr<CQxJob>>;

    CJobListCtrl();
    ~CJobListCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id);

    // --- The list ---------------------------------------------------------
    void RefreshList() override;
    bool FetchJobSpec();
    bool FetchJobs();
    void Clear() override;
    int CompareItems(uintptr_t data1, uintptr_t data2, int column) override;
    const std::wstring* SortKey(uintptr_t data, int column, std::wstring& spare) override;
    wxString UpdateCaption();
    // The stored filter: read (false) or write (true).
    void ReadWriteFilter(bool write);
    // The stored filter itself, shared with the job list dialog.
    static std::wstring StoredFilter();
    static void StoreFilter(const std::wstring& filter);
    void AddJobRow(CQxJob* job, long index);
    void UpdateJobRow(CQxJob* job, long row);
    CQxJob* GetJob(long row) const { return reinterpret_cast<CQxJob*>(GetRowData(row)); }
    // m_StoredColumns and m_DefaultColumns from the stored layout.
    void LoadStoredColumns();

    // --- Commands -----------------------------------------------------------
    void OnNewJob();
    void OnEditJob();
    void EditNamedJob(const wxString& name);
    void EditSpec(wxString* name) override;
    void DescribeNamedJob();
    void OnFilterJobs();
    void OnClearFilter();
    void OnFilterByDepotSelection(bool integrated);
    void OnClearFileFilter();
    void OnConfigureColumns();
    bool OkToDelete() override { return true; }
    void ShowContextMenu(wxWindow* window, wxPoint point) override;
    // The one rule per command that the menu bar, the pane toolbar and
    // the context menu ask; false for a command the list does not know.
    bool GetCommandState(uint32_t id, wxUpdateUIEvent& event);
    bool IsJobFormOpen() const { return m_bEditWindowOpen; }
    // Tests answer the column dialog instead of the user: the hook gets
    // the filled dialog and gives its result; null restores the dialog.
    static void SetColumnDialogHook(std::function<int(CJobsConfigure& dialog)> hook);

    // --- Drag and drop ----------------------------------------------------
    const wxString& GetDragName() const { return m_strDragName; }
    wxDragResult DragEnter(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    wxDragResult DragOver(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    bool Drop(wxDataObject* data, wxDragResult effect, wxPoint point) override;

    wxString GetSelectedName() override { return GetSelectedItemText(); }
    int GetSelectedRow() override { return GetSelectedItem(); }
    void SelectByName(const wxString& name) override { CQxListCtrl::SelectByName(name); }

    // The replies (the command comes back; the list deletes it).
    void OnJobSpecDone(std::unique_ptr<CCmd_JobSpec> command);
    void OnJobsDone(std::unique_ptr<CCmd_Jobs> command);
    void OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command);
    void OnSpecEditDone(CCmd_EditSpec* command, int result);
    // WM_REQUEST_JOBS: value of the asker's own, its bus target.
    intptr_t OnRequestJobs(int value, guiplatform::TargetId asker);

    // Members (see the class comment).
    int m_RequestValue = 0;
    guiplatform::TargetId m_RequestWindow = 0;
    bool m_NewJob = false;
    bool m_NewJobPending = false;
    std::wstring m_JobSpec;
    CQxJob* m_EditJob = nullptr;
    std::vector<int> m_ColumnCodes;
    std::vector<std::wstring> m_ColumnNames;
    std::vector<std::wstring> m_SpecColumnNames;
    std::vector<std::wstring> m_StoredColumns;
    std::vector<std::wstring> m_AllFieldNames;
    bool m_DefaultColumns = true;
    bool m_IncludeIntegrated = false;
    std::vector<std::wstring> m_FileSpecs;
    bool m_ConfigurePending = false;
    wxDataFormat m_JobFormat;
    wxDataFormat m_DepotFilesFormat;
    int m_DropFormat = 0;
    bool m_DropOk = false;
    std::wstring m_Filter;
    bool m_JobSpecLoaded = false;

protected:
    wxDataFormat GetDragFormat() const override { return m_JobFormat; }
    void OnRowDeleted(uintptr_t data) override;

private:
    void ApplyJobSpec();
    void AnswerRequest();
    void EditJob();
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    std::unique_ptr<CCmd_EditSpec> m_pEditSpec;
};
