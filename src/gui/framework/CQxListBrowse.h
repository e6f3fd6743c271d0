// CQxListBrowse: the modal dialog (1330) that lets another window pick
// an object from a copy of a list pane's rows: the pane's column
// headers, its stored column widths and sort keys (read, never written),
// its own sort chain over all keys, describe from the dialog, and three
// modes: plain, titled (only rows of this computer's host, with an
// alternative button) and alternate. The opener sets the members, runs
// DoModal and reads m_strResult; the dialog does not own the rows.
//
// Rows are shown by a virtual list over an index, so that large lists
// stay cheap. A row with fewer fields than a column or the host filter
// asks for reads the missing fields as empty.
#pragma once
#include "CDialogPlacement.h"

#include <wx/dialog.h>
#include <wx/font.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQxListCtrl;
class CQxPlacedDialog;
class wxListCtrl;
class wxListEvent;
class wxSizeEvent;

class CQxListBrowse : public wxDialog
{
public:
    using Rows = std::vector<std::vector<std::wstring>>;
    // Results besides IDOK (1) and IDCANCEL (2): the refresh or show-all
    // button and the alternative button.
    static constexpr int kResultMore = 1378;
    static constexpr int kResultAlternative = 1489;

    CQxListBrowse(CQxListCtrl* parent, bool titled, bool alternate);
    ~CQxListBrowse() override;
    void SetObjectList(const Rows* rows) { m_pRows = rows; }
    void SetColumnNames(const std::vector<wxString>* names) { m_pColumnNames = names; }
    void SetInitialName(const wxString* name) { m_pInitialName = name; }
    // Builds the dialog and runs it; the result as above.
    int DoModal();

    int NextSortKey(int column) const;
    void ReadLayout(std::array<int, 16>& widths);
    // Filters and orders the rows and shows them with the first row of the
    // initial name selected (else the first row).
    void FillRows();
    // The list's rows as shown (sorted, filtered): the row object of
    // shown row i.
    const std::vector<std::wstring>* GetShownRow(long i) const;
    long GetShownCount() const { return long(m_Shown.size()); }
    wxListCtrl* GetList() const { return m_List; }
    // The window's own handlers (also for tests, which press the buttons
    // by their events).
    void OnOK();
    void OnCancel();
    void OnShowMore() { EndModal(kResultMore); }
    void OnAlternative();
    void OnDescribe();
    void OnColumnClick(int column);

    static CQxListBrowse* g_pListBrowse;
    static int g_nBrowseSpecType;

    wxListCtrl* m_List = nullptr;
    CQxListCtrl* m_pParent;
    bool m_bTitled;
    bool m_bAlternate;
    bool m_bFilterByHost = false;
    // Restored and saved (by OK and Cancel only) unless titled.
    CDialogPlacement m_Placement; // "QxListBrowse", or "IntegDlg" in alternate mode
    wxFont m_Font;
    wxString m_strTitle;
    wxString m_strHost;
    int m_nImage = 0;
    int m_nSpecType = 0;
    bool m_bMoreRows = false;
    const Rows* m_pRows = nullptr;
    const wxString* m_pInitialName = nullptr;
    const std::vector<wxString>* m_pColumnNames = nullptr;
    // Without a parent list the opener describes a chosen name itself
    // (rows of another server, which no pane of this window can ask).
    std::function<void(const wxString& name)> m_DescribeName;
    wxString m_strResult;
    wxString m_strLayoutName;
    bool m_bSortAscending = false;
    int m_nSortColumn = 0;
    std::array<int, 4> m_nSortKeys{};
    wxSize m_InitialSize{100, 100};

private:
    class RowList;
    // A sort key of the chain: a column and its direction.
    struct SortKey
    {
        int column;
        bool ascending;
    };
    bool OnInitDialog();
    // Keeps a size change from laying the window out (while it is set up).
    void HoldLayout(wxSizeEvent&) {}
    std::vector<SortKey> SortChain(int column) const;
    // Whether the chain sorts changelist numbers as numbers.
    static bool IsNumbered(const std::vector<SortKey>& chain);
    static int CompareRows(const std::vector<std::wstring>* a, const std::vector<std::wstring>* b,
                           const std::vector<SortKey>& chain);
    // The rows filtered and in order as shown; the shown row to select
    // first, -1 for none.
    long OrderRows();
    void ShowRows(long selected);
    void SortShown(int column);
    // Puts the shown rows in the chain's order; inOrder and reversed tell
    // what comparing neighbours found (both false: not known, keys made).
    void ArrangeShown(const std::vector<SortKey>& chain, bool inOrder, bool reversed);
    void SelectShown(long row);
    void OnButton(wxCommandEvent& event);

    std::vector<const std::vector<std::wstring>*> m_Shown;
    std::array<int, 16> m_ColumnWidths{};
    long m_nFirstSelected = -1;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
};
