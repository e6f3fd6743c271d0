// CJobListDlg: the modal dialog (template 207) in which a pane picks
// jobs to fix, over copies of the jobs pane's jobs with its columns,
// widths and sort keys. It changes the shared job filter (ending with
// kFilterChanged so that the opener asks the jobs pane again), shows the
// selected job's description and, above server level 9, offers the
// status the fix gives. The opener owns the jobs, the jobspec and the
// column names; only one dialog exists at a time (the sort reads it).
#pragma once

#include "CDialogPlacement.h"

#include <wx/dialog.h>
#include <wx/font.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

class CQxJob;
class CQxPlacedDialog;
class wxChoice;
class wxListCtrl;
class wxTextCtrl;

class CJobListDlg : public wxDialog
{
public:
    enum Result
    {
        kOk = 1,
        kCancel = 2,
        kFilterChanged = 4,
    };
    using Jobs = std::vector<std::unique_ptr<CQxJob>>;

    explicit CJobListDlg(wxWindow* parent);
    ~CJobListDlg() override;

    void SetJobs(const Jobs* jobs) { m_pJobs = jobs; }
    void SetJobSpec(const std::wstring* spec) { m_pJobSpec = spec; }
    void SetColumnFields(const std::vector<std::wstring>* columns) { m_pColumns = columns; }
    void SetSelectName(const wxString& name) { m_SelectName = name; }
    void SetListFont(const wxFont& font) { m_Font = font; }
    // Builds the dialog and runs it; kOk, kCancel or kFilterChanged.
    int DoModal();

    // After kOk: the chosen names, from the lowest row on the screen up,
    // and the status
    // (empty for the server's default).
    std::vector<wxString> m_Chosen;
    wxString m_Status;

    // The dialog's parts and actions, as its controls run them.
    wxListCtrl* GetList() const { return m_pList; }
    wxChoice* GetStatusChoice() const { return m_pStatus; }
    wxTextCtrl* GetDescription() const { return m_pDesc; }
    void OnOK();
    void OnCancel();
    void OnChangeFilter();
    void OnClearFilter();
    void OnColumnClick(int column);
    void ShowDescription(long row);
    void Sort();

private:
    bool OnInitDialog();
    void ReadLayout(std::array<int, 16>& widths);
    bool FillStatus();
    void EndWithFilter(const std::wstring& filter);
    static int wxCALLBACK Compare(wxIntPtr a, wxIntPtr b, wxIntPtr dialog);
    int CompareJobs(const CQxJob* a, const CQxJob* b, int column);

    wxWindow* m_pParent;
    wxChoice* m_pStatus = nullptr;
    wxListCtrl* m_pList = nullptr;
    wxTextCtrl* m_pDesc = nullptr;
    CDialogPlacement m_Placement;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    wxFont m_Font;
    std::wstring m_Filter;
    const Jobs* m_pJobs = nullptr;
    const std::wstring* m_pJobSpec = nullptr;
    wxString m_SelectName;
    const std::vector<std::wstring>* m_pColumns = nullptr;
    bool m_Ascending = true;
    int m_SortColumn = 0;
    std::array<int, 4> m_SortKeys{};
};
