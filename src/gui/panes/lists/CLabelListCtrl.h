// CLabelListCtrl: the labels pane's list: one row per label (name,
// owner, options, date, description), each row owning its CQxLabel.
// Labels may be narrowed to one owner (the current user or a named one,
// compared exactly; labels without an owner on request) and, on servers
// above level 10, to the labels holding the depot pane's selected files
// (optionally at the workspace's have revisions). The list creates
// (also from another label), edits, describes and deletes labels and
// lists a label's files. It changes which files a label holds through
// its add-or-replace and delete-or-sync dialogs (modeless, one of each
// at a time, the main window's modeless flag set while one is open),
// syncs the workspace to a label, writes the depot selection into a
// label's view, and takes depot files dropped on it as the stored drop
// option (or its drop menu) says.
#pragma once

#include "CQxListCtrl.h"
#include "CQxListFormFlow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCmd_EditSpec;
class CCmd_Fstat;
class CCmd_LabelSynch;
class CCmd_Labels;
class CLabelAddReplace;
class CLabelDelSync;
class CQxLabel;
struct CQxFstatBatch;
class wxMenu;
class wxUpdateUIEvent;

class CLabelListCtrl : public CQxListCtrl
{
public:
    static constexpr const wchar_t* kLayoutName = L"Label List";
    static constexpr int kColumns = 5;
    static constexpr int kRowImage = 10;
    static constexpr int kProgressStep = 8192;
    static constexpr const wchar_t* kNewSpecName = L"x_new_spec_name_x";
    // The owner filter's flags.
    static constexpr int kOwnerNamed = 1, kOwnerMe = 16;
    // "LabelDragDropOption": what a drop of depot files does.
    enum DropOption
    {
        kDropShowMenu = 0,
        kDropAddReplace = 1,
        kDropDelete = 2,
        kDropSync = 3,
        kDropFilter = 4,
        kDropFilterHave = 5,
        kDropSetView = 6,
    };

    CLabelListCtrl();
    ~CLabelListCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id);

    // --- The list ---------------------------------------------------------
    void RefreshList() override;
    void Clear() override;
    bool OkToDelete() override { return true; }
    void EditSpec(wxString* name) override;
    void ShowContextMenu(wxWindow* window, wxPoint point) override;
    int CompareItems(uintptr_t data1, uintptr_t data2, int column) override;
    wxString UpdateCaption();
    void AddLabelRow(CQxLabel* label);
    void UpdateLabelRow(CQxLabel* label, long row);
    CQxLabel* GetLabel(long row) const { return reinterpret_cast<CQxLabel*>(GetRowData(row)); }
    wxString GetSelectedName() override { return GetSelectedItemText(); }
    int GetSelectedRow() override { return GetSelectedItem(); }
    void SelectByName(const wxString& name) override { CQxListCtrl::SelectByName(name); }

    // --- Commands ---------------------------------------------------------
    bool GetCommandState(uint32_t id, wxUpdateUIEvent& event);
    void OnNewLabel();
    void OnFilterByOwner();
    void OnClearOwnerFilter();
    // By the depot selection; atHave: at the workspace's have revisions.
    void OnFilterByFiles(bool atHave);
    void OnClearFileFilter();
    void OnListFiles();
    // Two labels chosen in the compare dialog: a quick diff over the whole
    // depot at both, answered in the depot pane.
    void OnCompareLabels();
    void OnUserChanged();
    void OnNewFromTemplate();
    bool IsLabelFormOpen() const { return m_bEditWindowOpen; }

    // --- A label's files --------------------------------------------------
    void OnAddReplace();
    // sync: the workspace to the label, else the files out of the label.
    void OnDeleteOrSync(bool sync);
    void OnSetView();
    void OnDropOption(int option);
    // The dialogs' replies: button 1 runs (preview 1: as a preview), 2
    // cancels.
    void OnAddDone(uintptr_t button, intptr_t preview);
    void OnDeleteOrSyncDone(bool sync, uintptr_t button, intptr_t preview);
    void OnLabelSyncDone(std::unique_ptr<CCmd_LabelSynch> command);
    // The drop menu at a screen point; onRow: the drop landed on a row.
    void ShowDropMenu(bool onRow, const wxPoint& screen);
    CLabelAddReplace* GetAddReplaceDlg() const { return m_pAddReplaceDlg; }
    CLabelDelSync* GetDelSyncDlg() const { return m_pDelSyncDlg; }

    // --- Drops of depot files ------------------------------------------
    wxDragResult DragEnter(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    void DragLeave() override;
    wxDragResult DragOver(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    bool Drop(wxDataObject* data, wxDragResult effect, wxPoint point) override;
    // The toolbar's drop-down menus: the filters (files true) or their
    // clearing.
    void ShowFilterMenu(bool set, const wxPoint& screen);
    static void SetProgressHook(std::function<void(const wxString& text)> hook);

    // --- Replies ----------------------------------------------------------
    void OnLabelsDone(std::unique_ptr<CCmd_Labels> command);
    void OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command);
    void OnSpecEditDone(CCmd_EditSpec* command, int result);
    void OnFstatBatch(const CQxFstatBatch& batch);
    void OnFstatDone(std::unique_ptr<CCmd_Fstat> command);

    // Members (see the class comment).
    std::wstring m_LabelFilesText;
    int m_LabelFileCount = 0;
    bool m_FilesInDialog = false;
    bool m_NewLabel = false;
    bool m_NewLabelPending = false;
    CQxLabel* m_pEditLabel = nullptr;
    std::vector<std::wstring> m_FileFilter;
    std::vector<std::wstring> m_FetchArgs;
    std::wstring m_CurrentUser;
    std::wstring m_OwnerFilter;
    int m_OwnerFilterFlags = 0;
    bool m_IncludeNoOwner = false;
    bool m_SawNoOwner = false;
    wxString m_ListedLabel;
    std::vector<std::wstring> m_DepotSelection;
    std::vector<std::wstring> m_ViewFiles;
    wxDataFormat m_DepotFilesFormat;
    bool m_DropAllowed = false;
    CLabelAddReplace* m_pAddReplaceDlg = nullptr;
    std::vector<std::wstring> m_AddFiles;
    wxString m_AddLabel;
    CLabelDelSync* m_pDelSyncDlg = nullptr;
    std::vector<std::wstring> m_DelSyncFiles;
    wxString m_DelSyncLabel;

protected:
    void OnRowDeleted(uintptr_t data) override;

private:
    void ApplyFilter();
    void EditLabel(const wxString& name);
    void RememberSelection();
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    // The depot pane's selection as depot specs.
    std::vector<std::wstring> DepotSelection();
    void CloseAddReplace();
    void CloseDelSync();
    bool DepotTarget(guiplatform::TargetId& target);

    CQxListFormFlow m_Forms{*this};
    CCmd_Fstat* m_pListing = nullptr;
};
