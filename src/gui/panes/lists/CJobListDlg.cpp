/*
 * Lets the user pick jobs from a borrowed list, modally. The opener calls the setters first, then
 * DoModal, which loads the template, fills the controls through OnInitDialog and runs the dialog.
 * Each row carries a bare pointer to its CQxJob as item data, and sorting and the description read
 * the job back through it, so the jobs must outlive the dialog. OK leaves the answer in m_Chosen
 * and m_Status; a changed filter is stored instead and ends the dialog with kFilterChanged.
 */
#include "CJobListDlg.h"

#include "CJobListCtrl.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxJob.h"
#include "CQxListCtrl.h"
#include "CQxPlacedDialog.h"
#include "CQxSettings.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxJobSpec.h"
#include "QxJobStatusChoice.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
// Statuses above this level of server.
constexpr int kStatusLevel = 9;
constexpr size_t kNameLimit = 1027;
// Floor for every column, so that one stored with width 0 is still there to be dragged wider.
constexpr int kMinWidth = 5;

// Gives null both for a missing control and for one of another class, so DoModal can test for
// either with one check.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(ToWx(id)));
}

wxString FirstColumn(wxListCtrl* list, long row)
{
    return list->GetItemText(row, 0).Left(kNameLimit);
}
} // namespace

// Only notes the parent and the placement name; the controls do not exist until DoModal has loaded
// the template.
CJobListDlg::CJobListDlg(wxWindow* parent) : m_pParent(parent)
{
    m_Placement.m_strName = L"JobListDlg";
}

CJobListDlg::~CJobListDlg() = default;

// A template that fails to load, a missing control or a refusal by OnInitDialog gives kCancel, so
// the opener cannot tell these from the user's own cancel.
int CJobListDlg::DoModal()
{
    if (!LoadDialogResource(this, m_pParent, IDD_JOB_LIST)) return kCancel;
    m_pStatus = Control<wxChoice>(this, IDC_JOB_LIST_STATUS);
    m_pList = Control<wxListCtrl>(this, IDC_JOB_LIST_JOBS);
    m_pDesc = Control<wxTextCtrl>(this, IDC_JOB_LIST_DESCRIPTION);
    if (!m_pStatus || !m_pList || !m_pDesc) return kCancel;
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeFilter(); },
        ToWx(IDC_JOB_LIST_CHANGE_FILTER));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearFilter(); },
        ToWx(IDC_JOB_LIST_CLEAR_FILTER));
    // The close box takes the same way out as Cancel, so the placement is saved there too.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    m_pList->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { OnColumnClick(e.GetColumn()); });
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnOK(); });
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED,
                  [this](wxListEvent& e)
                  {
                      // Skip lets the control's own handling of the selection go on.
                      e.Skip();
                      ShowDescription(e.GetIndex());
                  });
    // With wxID_NONE, wx does not turn the Escape key into a press of the Cancel button.
    SetEscapeId(wxID_NONE);
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), m_Placement.m_strName);
    if (!OnInitDialog()) return kCancel;
    const int result = ShowModal();
    // EndModal was given either a wx id or kFilterChanged. The value 4 cannot be mistaken for
    // wxID_OK, which is 5100; whatever is neither of the two counts as cancel.
    return result == kFilterChanged ? kFilterChanged : result == wxID_OK ? kOk : kCancel;
}

// Returns false when there is nothing to choose from, and DoModal then ends without showing the
// dialog. The fonts go in before the sizes are worked out, because the sizes depend on them.
bool CJobListDlg::OnInitDialog()
{
    if (m_Font.IsOk())
    {
        SetFont(m_Font);
        m_pList->SetFont(m_Font);
    }
    // Shared, not owned: the application keeps it.
    if (CQxViewImageList* images = GetViewImageList())
        m_pList->SetImageList(images, wxIMAGE_LIST_SMALL);
    // The size the template opens at is the least the user can make it.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    // The minimum is taken before Restore, so that a stored size does not become the new lower
    // limit.
    Layout();
    SetMinSize(GetSize());
    m_Placement.Restore();

    // Defaults for the first five columns; the other eleven start at 0 and are raised to kMinWidth
    // below unless the stored layout gives more.
    std::array<int, 16> widths{90, 80, 60, 90, 200};
    ReadLayout(widths);
    for (int& w : widths)
        w = std::max(w, kMinWidth);

    m_Filter = CJobListCtrl::StoredFilter();
    auto* filterText = Control<wxStaticText>(this, IDC_JOB_LIST_FILTER_TEXT);
    wxWindow* clear = FindWindow(ToWx(IDC_JOB_LIST_CLEAR_FILTER));
    if (filterText)
        filterText->SetLabel(
            m_Filter.empty() ? LoadStringResource(IDS_JOB_LIST_UNFILTERED)
                             : FormatStringResource(IDS_JOB_LIST_FILTERED, {wxString(m_Filter)}));
    if (clear) clear->Enable(!m_Filter.empty());

    // No more columns than there are widths: a seventeenth column name is left out.
    const int count = m_pColumns ? std::min(int(m_pColumns->size()), int(widths.size())) : 0;
    int others = 0;
    // Sums all columns but the last. With five columns at the defaults this is 90 + 80 + 60 + 90 =
    // 320; in a client width of 600 with a 16 pixel scroll bar the last column then gets 600 - 320
    // - 16 - 4 = 260, whatever width was stored for it.
    for (int i = 0; i + 1 < count; ++i)
        others += widths[size_t(i)];
    for (int i = 0; i < count; ++i)
    {
        int width = widths[size_t(i)];
        // The last column takes the rest of the list.
        if (i == count - 1)
            width =
                std::max(kMinWidth, m_pList->GetClientSize().x - others -
                                        wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_pList) - 4);
        m_pList->InsertColumn(i, wxString((*m_pColumns)[size_t(i)]), wxLIST_FORMAT_LEFT, width);
    }

    long rows = 0;
    if (m_pJobs)
        for (const auto& job : *m_pJobs)
        {
            // Null entries get no row, so each row's pointer can be used without a test in Sort.
            if (!job) continue;
            const long row = m_pList->InsertItem(
                rows++, wxString(TabsToBlanks(job->GetFieldText(0))), CJobListCtrl::kRowImage);
            m_pList->SetItemPtrData(row, wxUIntPtr(job.get()));
            for (int c = 1; c < count; ++c)
                m_pList->SetItem(row, c, wxString(TabsToBlanks(job->GetFieldText(c))));
        }

    if (rows > 0)
    {
        // Sorting comes before the search for m_SelectName, because the search yields a row number
        // that a later sort would make stale. If no name matches, the first row is chosen.
        Sort();
        long chosen = 0;
        if (!m_SelectName.empty())
            for (long r = 0; r < rows; ++r)
                if (CompareServerCase(FirstColumn(m_pList, r).ToStdWstring(),
                                      m_SelectName.ToStdWstring()) == 0)
                {
                    chosen = r;
                    break;
                }
        m_pList->SetItemState(chosen, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_pList->EnsureVisible(chosen);
        ShowDescription(chosen);
    }
    else if (m_Filter.empty())
    {
        // Without a filter an empty list means there are no jobs to offer, so the dialog does not
        // open. With a filter it does open, so that the user can change or clear it.
        ShowAppMessageBox(m_pParent, LoadStringResource(IDS_JOB_LIST_NO_JOBS), MB_ICONEXCLAMATION);
        return false;
    }
    else
        AddToStatus(LoadStringResource(IDS_JOB_LIST_NONE_MATCH).ToStdWstring(), 0);

    if (!FillStatus())
    {
        // Only the controls are hidden. The default entry stays selected, so OnOK still reports an
        // empty status.
        m_pStatus->Hide();
        if (wxWindow* label = FindWindow(ToWx(IDC_JOB_LIST_STATUS_LABEL))) label->Hide();
        Layout();
    }
    m_pList->SetFocus();
    return true;
}

void CJobListDlg::ReadLayout(std::array<int, 16>& widths)
{
    CQxListCtrl::StoredLayout layout = CQxListCtrl::ReadStoredLayout(CJobListCtrl::kLayoutName);
    // Stored widths replace all sixteen entries, so the defaults serve only a layout that has
    // none. Negative values become 0 here and are raised to kMinWidth by the caller.
    if (!layout.widths.empty())
        for (int& w : widths)
            w = std::max(PopCommaInt(layout.widths), 0);
    if (layout.hasSortKeys)
    {
        // Without stored keys the members keep their initial values: first column, ascending, no
        // further keys.
        m_SortKeys = layout.sortKeys;
        m_SortColumn = layout.sortColumn;
        m_Ascending = layout.ascending;
    }
}

bool CJobListDlg::FillStatus()
{
    // The default must be entry 0, because OnOK takes index 0 to mean that no status was chosen.
    m_pStatus->Append(LoadStringResource(IDS_JOB_LIST_DEFAULT_STATUS));
    m_pStatus->SetSelection(0);
    if (QxServerLevel() <= kStatusLevel || !m_pJobSpec) return false;
    std::vector<std::wstring> values;
    if (!ReadJobStatusChoice(*m_pJobSpec, values)) return false;
    for (const std::wstring& v : values)
        m_pStatus->Append(wxString(v));
    return true;
}

// Compares the field texts character by character, so numbers sort as text: "10" comes before "9".
// A tie in column 0 stands; a tie elsewhere goes on to the stored key that follows this column's.
int CJobListDlg::CompareJobs(const CQxJob* a, const CQxJob* b, int column)
{
    if (!a || !b) return 0;
    const std::wstring ta = a->GetFieldText(column), tb = b->GetFieldText(column);
    int result = m_Ascending ? ta.compare(tb) : tb.compare(ta);
    if (result != 0 || column == 0) return result;
    // Equal: the pane's next stored key decides.
    for (size_t k = 0; k < 3; ++k)
    {
        // Keys are column numbers counted from 1, negative for descending, and 0 ends them. With
        // keys {3, -1, 0, 0} a tie in column 2 matches the 3, and the -1 then compares column 0
        // descending. The loop stops at index 2 so that k + 1 stays inside the array. A column
        // that is not among the keys has no successor, and its ties stay ties.
        if (std::abs(m_SortKeys[k]) != column + 1) continue;
        const int next = m_SortKeys[k + 1];
        if (next == 0) break;
        // The nested call reads its direction from the member, so the member is switched for that
        // call and put back afterwards.
        const bool saved = m_Ascending;
        m_Ascending = next > 0;
        result = CompareJobs(a, b, std::abs(next) - 1);
        m_Ascending = saved;
        break;
    }
    return result;
}

int wxCALLBACK CJobListDlg::Compare(wxIntPtr a, wxIntPtr b, wxIntPtr dialog)
{
    auto* self = reinterpret_cast<CJobListDlg*>(dialog);
    return self->CompareJobs(reinterpret_cast<const CQxJob*>(a), reinterpret_cast<const CQxJob*>(b),
                             self->m_SortColumn);
}

void CJobListDlg::Sort()
{
    // wxListCtrl's sort is not stable; equal rows keep the list's order
    // by a last comparison of their place among the jobs.
    if (!m_pJobs) return;
    // The order is worked out on the job pointers alone; the rows stay where they are and are then
    // rewritten with the texts, pointer and selection of the job that belongs there.
    std::vector<const CQxJob*> order;
    for (long r = 0; r < m_pList->GetItemCount(); ++r)
        order.push_back(reinterpret_cast<const CQxJob*>(m_pList->GetItemData(r)));
    std::stable_sort(order.begin(), order.end(),
                     [this](const CQxJob* a, const CQxJob* b)
                     { return CompareJobs(a, b, m_SortColumn) < 0; });
    const long selected = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // The selected job is remembered by pointer, since its row number may change.
    const CQxJob* keep =
        selected >= 0 ? reinterpret_cast<const CQxJob*>(m_pList->GetItemData(selected)) : nullptr;
    const int columns = m_pList->GetColumnCount();
    for (long r = 0; r < long(order.size()); ++r)
    {
        const CQxJob* job = order[size_t(r)];
        m_pList->SetItem(r, 0, wxString(TabsToBlanks(job->GetFieldText(0))),
                         CJobListCtrl::kRowImage);
        // The pointer goes in before the selection state, because selecting a row can run the
        // handler that reads the job from it.
        m_pList->SetItemPtrData(r, wxUIntPtr(job));
        for (int c = 1; c < columns; ++c)
            m_pList->SetItem(r, c, wxString(TabsToBlanks(job->GetFieldText(c))));
        m_pList->SetItemState(r, job == keep ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
}

void CJobListDlg::OnColumnClick(int column)
{
    // A second click on the same column turns the direction round. Another column keeps the
    // current direction, so after a descending sort it starts descending too.
    if (column == m_SortColumn)
        m_Ascending = !m_Ascending;
    else
        m_SortColumn = column;
    Sort();
}

void CJobListDlg::ShowDescription(long row)
{
    // A row outside the list gives no job and so empties the description, as does a jobspec
    // without the description field.
    const auto* job = row >= 0 && row < m_pList->GetItemCount()
                          ? reinterpret_cast<const CQxJob*>(m_pList->GetItemData(row))
                          : nullptr;
    wxString text;
    if (job && CQxJob::SpecHasCode(job->m_Codes, CQxJob::kCodeDescription))
        text = wxString(job->GetFieldByCode(CQxJob::kCodeDescription));
    // The edit control shows the server's line ends as they are on GTK.
    m_pDesc->ChangeValue(text);
}

void CJobListDlg::OnOK()
{
    const int s = m_pStatus->GetSelection();
    m_Status = s > 0 ? m_pStatus->GetString(unsigned(s)) : wxString();
    m_Placement.Save();
    m_Chosen.clear();
    // Each name goes in at the front, which reverses the order: selected rows 2, 5 and 7 give the
    // names of 7, 5 and 2. With no row selected the dialog still ends with OK and m_Chosen is
    // empty.
    for (long r = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
         r = m_pList->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        m_Chosen.insert(m_Chosen.begin(), FirstColumn(m_pList, r));
    EndModal(wxID_OK);
}

void CJobListDlg::OnCancel()
{
    m_Placement.Save();
    EndModal(wxID_CANCEL);
}

void CJobListDlg::OnChangeFilter()
{
    IQxPaneHost* host = QxPaneHost();
    if (!host) return;
    // The filter dialog edits this copy, so m_Filter still holds the old text for the comparison
    // below.
    std::wstring filter = m_Filter;
    const wxRect r = GetRect();
    const int caption = wxSystemSettings::GetMetric(wxSYS_CAPTION_Y, this);
    // Sets the filter dialog two caption heights lower, so that this dialog's title stays in view.
    // At (100, 100), 600 wide and with a caption of 30, it is placed at (102, 160) and 598 wide. A
    // negative metric, which wx gives when it has no value, counts as 0.
    const wxRect place(r.x + 2, r.y + 2 * std::max(caption, 0), r.width - 2, r.height);
    // The count is raised only while the nested dialog runs, and both calls must stay paired.
    host->AddAppModalCount(1);
    const bool ok = host->GetFrameDialogs().RunJobFilter(filter, place);
    host->AddAppModalCount(-1);
    // A cancelled or unchanged filter leaves this dialog open with its rows as they were.
    if (!ok || filter == m_Filter) return;
    EndWithFilter(filter);
}

void CJobListDlg::OnClearFilter()
{
    if (m_Filter.empty())
    {
        m_pList->SetFocus();
        return;
    }
    EndWithFilter(std::wstring());
}

void CJobListDlg::EndWithFilter(const std::wstring& filter)
{
    m_Filter = filter;
    // Stored before the dialog ends, so that the opener's next request for jobs already finds the
    // new filter.
    CJobListCtrl::StoreFilter(m_Filter);
    // The opener asks the jobs pane again and switches drawing back on.
    if (IQxPaneHost* host = QxPaneHost()) host->SetPanesRedraw(false);
    m_Placement.Save();
    EndModal(kFilterChanged);
}
