#include "CQxListBrowse.h"

#include "CDialogPlacement.h"
#include "CQxAppState.h"
#include "CQxListCtrl.h"
#include "CQxPlacedDialog.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cwctype>
#include <numeric>
#include <string_view>

CQxListBrowse* CQxListBrowse::g_pListBrowse = nullptr;
int CQxListBrowse::g_nBrowseSpecType = 0;

namespace
{
// The logical results of OK and Cancel; their buttons have wx's ids.
constexpr int kResultOk = 1;
constexpr int kResultCancel = 2;

const std::wstring& FieldOf(const std::vector<std::wstring>* row, int column)
{
    static const std::wstring empty;
    return row && column >= 0 && size_t(column) < row->size() ? (*row)[size_t(column)] : empty;
}

// Lower case as the locale has it; the first 128 characters from a table
// made at the first use (the locale is set before any list opens), as a
// large list's sort folds every character of its keys.
wchar_t Fold(wchar_t c)
{
    static const std::array<wchar_t, 128> ascii = []
    {
        std::array<wchar_t, 128> table{};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = wchar_t(std::towlower(wint_t(i)));
        return table;
    }();
    if (c >= 0 && size_t(c) < ascii.size()) return ascii[size_t(c)];
    return wchar_t(std::towlower(wint_t(c)));
}

// A field as it sorts: folded to lower case, a changelist number padded so
// that numbers sort as numbers.
void AppendSortKey(std::wstring& keys, const std::wstring& field, bool number)
{
    if (number)
    {
        keys += wxString::Format("%09d", wxAtoi(wxString(field))).ToStdWstring();
        return;
    }
    const size_t from = keys.size();
    keys.resize(from + field.size());
    std::transform(field.begin(), field.end(), keys.begin() + long(from), Fold);
}

// Two fields as their sort keys compare, folded as they are read.
int CompareFolded(const std::wstring& x, const std::wstring& y)
{
    const size_t n = std::min(x.size(), y.size());
    // Neighbours of a listing share most of their names: the equal
    // characters before the first difference fold alike, and are passed
    // over a block at a time.
    constexpr size_t kBlock = 16 / sizeof(wchar_t);
    size_t i = 0;
    while (i + kBlock <= n && std::memcmp(x.data() + i, y.data() + i, 16) == 0)
        i += kBlock;
    for (; i < n; ++i)
    {
        const wchar_t fx = Fold(x[i]), fy = Fold(y[i]);
        if (fx != fy) return fx < fy ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// Whether a field is the name looked for (already folded when the server
// ignores case), without a copy of either.
bool SameName(const std::wstring& field, const std::wstring& wanted, bool noCase)
{
    if (field.size() != wanted.size()) return false;
    if (!noCase) return field == wanted;
    for (size_t i = 0; i < field.size(); ++i)
        if (Fold(field[i]) != wanted[i]) return false;
    return true;
}

// Asks for the memory at p ahead of its use; a hint only.
inline void Prefetch(const void* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

} // namespace

// The dialog's list: virtual, over the dialog's shown rows.
class CQxListBrowse::RowList : public wxListCtrl
{
public:
    RowList(CQxListBrowse* dialog, wxWindow* parent)
        : wxListCtrl(parent, int(IDC_LIST_BROWSE_LIST), wxDefaultPosition, wxSize(420, 220),
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxBORDER_SUNKEN),
          m_pDialog(dialog)
    {
    }
    wxString OnGetItemText(long item, long column) const override
    {
        return wxString(TabsToBlanks(FieldOf(m_pDialog->GetShownRow(item), int(column))));
    }
    int OnGetItemImage(long) const override { return m_pDialog->m_nImage; }

private:
    CQxListBrowse* m_pDialog;
};

CQxListBrowse::CQxListBrowse(CQxListCtrl* parent, bool titled, bool alternate)
    : m_pParent(parent), m_bTitled(titled), m_bAlternate(alternate)
{
    m_Placement.m_strName = alternate ? L"IntegDlg" : L"QxListBrowse";
    g_pListBrowse = this;
    g_nBrowseSpecType = m_nSpecType;
}

CQxListBrowse::~CQxListBrowse()
{
    if (g_pListBrowse == this) g_pListBrowse = nullptr;
}

const std::vector<std::wstring>* CQxListBrowse::GetShownRow(long i) const
{
    return i >= 0 && size_t(i) < m_Shown.size() ? m_Shown[size_t(i)] : nullptr;
}

int CQxListBrowse::DoModal()
{
    // The rows are filtered, put in order and looked through before the
    // window is made: just handed over, they are still at hand in the
    // processor's cache, which making the controls would clear.
    if (m_bTitled)
    {
        if (CQxAppState* state = GetAppState()) m_strHost = state->m_Settings.GetHost();
        m_bFilterByHost = true;
    }
    // Widths: ten of 90 and six of 0, then the stored ones, at least 5;
    // the stored sort keys come with them.
    for (size_t i = 0; i < m_ColumnWidths.size(); ++i)
        m_ColumnWidths[i] = i < 10 ? 90 : 0;
    ReadLayout(m_ColumnWidths);
    for (int& w : m_ColumnWidths)
        w = std::max(w, 5);
    m_nFirstSelected = OrderRows();
    // Each size change of the loading and the set-up would lay the window
    // out, its placeholder, the list's scroll bars and text measures with
    // it: the set-up's last step lays it out once at its size. Bound
    // first, this handler runs after the placement's, which records the
    // sizes.
    Bind(wxEVT_SIZE, &CQxListBrowse::HoldLayout, this);
    if (!guiplatform::LoadDialogResource(this, m_pParent, IDD_LIST_BROWSE)) return wxID_CANCEL;
    auto* list = new RowList(this, this);
    if (!guiplatform::AttachDialogControl(this, "ctl1444", list))
    {
        delete list;
        return wxID_CANCEL;
    }
    m_List = list;
    Bind(wxEVT_BUTTON, &CQxListBrowse::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    m_List->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { OnColumnClick(e.GetColumn()); });
    m_List->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnOK(); });
    SetEscapeId(wxID_CANCEL);
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), m_Placement.m_strName);
    if (!OnInitDialog()) return wxID_CANCEL;
    return ShowModal();
}

void CQxListBrowse::OnButton(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case wxID_OK:
        OnOK();
        break;
    case wxID_CANCEL:
        OnCancel();
        break;
    case int(IDC_LIST_BROWSE_MORE):
        OnShowMore();
        break;
    case int(IDC_LIST_BROWSE_ALTERNATIVE):
        OnAlternative();
        break;
    case int(IDC_LIST_BROWSE_DESCRIBE):
        OnDescribe();
        break;
    default:
        event.Skip();
        break;
    }
}

bool CQxListBrowse::OnInitDialog()
{
    // The template's size once its list stands in it; also the least the
    // user can make it.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    m_InitialSize = GetSize();
    SetMinSize(m_InitialSize);
    // Opens where the user left it; a titled browse at the template's place.
    if (!m_bTitled) m_Placement.Restore();
    SetTitle(m_strTitle);
    if (m_Font.IsOk())
    {
        SetFont(m_Font);
        m_List->SetFont(m_Font);
    }
    auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK));
    wxWindow* more = FindWindow(int(IDC_LIST_BROWSE_MORE));
    wxWindow* alternative = FindWindow(int(IDC_LIST_BROWSE_ALTERNATIVE));
    if (m_bTitled)
    {
        if (alternative)
        {
            alternative->Show();
            alternative->Enable();
        }
        if (ok) ok->SetLabel(guiplatform::LoadStringResource(IDS_LIST_BROWSE_USE));
        if (!m_bMoreRows && more)
        {
            more->Disable();
            more->Hide();
        }
    }
    else if (m_bAlternate)
    {
        if (alternative)
        {
            alternative->Show();
            alternative->Disable();
        }
        if (ok) ok->SetLabel(guiplatform::LoadStringResource(IDS_LIST_BROWSE_CHOOSE));
    }
    if (m_bMoreRows && more)
        more->SetLabel(guiplatform::LoadStringResource(IDS_LIST_BROWSE_SHOW_ALL));
    Unbind(wxEVT_SIZE, &CQxListBrowse::HoldLayout, this);
    Layout();
    // Shared, not owned: the application keeps it.
    if (CQxViewImageList* images = GetViewImageList())
        m_List->SetImageList(images, wxIMAGE_LIST_SMALL);

    const std::array<int, 16>& widths = m_ColumnWidths;
    const int count = m_pColumnNames ? std::min(int(m_pColumnNames->size()), 16) : 0;
    int others = 0;
    for (int i = 0; i + 1 < count; ++i)
        others += widths[size_t(i)];
    for (int i = 0; i < count; ++i)
    {
        int width = widths[size_t(i)];
        if (i == count - 1)
            width = std::max(width, m_List->GetClientSize().x - others -
                                        wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_List) - 4);
        m_List->InsertColumn(i, (*m_pColumnNames)[size_t(i)], wxLIST_FORMAT_LEFT, width);
    }
    ShowRows(m_nFirstSelected);
    if (IQxPaneHost* host = QxPaneHost()) host->SetPanesRedraw(true);
    return true;
}

void CQxListBrowse::ReadLayout(std::array<int, 16>& widths)
{
    CQxListCtrl::StoredLayout layout = CQxListCtrl::ReadStoredLayout(m_strLayoutName);
    if (!layout.widths.empty())
        for (int& w : widths)
            w = std::max(PopCommaInt(layout.widths), 0);
    if (layout.hasSortKeys)
    {
        m_nSortKeys = layout.sortKeys;
        m_nSortColumn = layout.sortColumn;
        m_bSortAscending = layout.ascending;
    }
}

void CQxListBrowse::FillRows()
{
    ShowRows(OrderRows());
}

void CQxListBrowse::ShowRows(long selected)
{
    m_List->SetItemCount(long(m_Shown.size()));
    m_List->Refresh();
    SelectShown(selected);
    m_List->SetFocus();
}

long CQxListBrowse::OrderRows()
{
    m_Shown.clear();
    if (!m_pRows || m_pRows->empty()) return -1;
    g_nBrowseSpecType = m_nSpecType;
    const std::vector<SortKey> chain = SortChain(m_nSortColumn);
    std::wstring host;
    if (m_bFilterByHost)
    {
        host = m_strHost.ToStdWstring();
        std::transform(host.begin(), host.end(), host.begin(), Fold);
    }
    const bool seek = m_pInitialName && !m_pInitialName->empty();
    bool noCase = false;
    std::wstring wanted;
    if (seek)
    {
        const CQxAppState* app = GetAppState();
        noCase = app && app->m_ServerState.m_NoCase.load(std::memory_order_relaxed);
        wanted = m_pInitialName->Left(1023).ToStdWstring();
        if (noCase) std::transform(wanted.begin(), wanted.end(), wanted.begin(), Fold);
    }
    // One pass over the rows: each row's host, its order against the row
    // shown before it and whether it is the name to select. A server's
    // list comes in order by name, or reversed: seen here, it needs no
    // sort keys. Numbered rows sort by their padded numbers, which the
    // texts do not compare as.
    bool inOrder = !IsNumbered(chain), reversed = inOrder, compare = inOrder;
    size_t firstMatch = 0, lastMatch = 0, matches = 0;
    const Rows& rows = *m_pRows;
    const size_t count = rows.size();
    m_Shown.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The rows' texts lie scattered over the heap: asked for some rows
        // ahead (a row's fields first, its key text once they have come),
        // they are there when the row is read rather than each waited on.
        if (i + 16 < count) Prefetch(rows[i + 16].data());
        if (i + 8 < count) Prefetch(FieldOf(&rows[i + 8], chain[0].column).data());
        const std::vector<std::wstring>& row = rows[i];
        if (m_bFilterByHost)
        {
            // A row without a host field counts as one of no host.
            const std::wstring& rowHost = FieldOf(&row, 2);
            if (!rowHost.empty() && !SameName(rowHost, host, true)) continue;
        }
        if (compare && !m_Shown.empty())
        {
            const int r = CompareRows(m_Shown.back(), &row, chain);
            inOrder = inOrder && r <= 0;
            reversed = reversed && r > 0;
            compare = inOrder || reversed;
        }
        if (seek && SameName(FieldOf(&row, 0), wanted, noCase))
        {
            if (matches++ == 0) firstMatch = m_Shown.size();
            lastMatch = m_Shown.size();
        }
        m_Shown.push_back(&row);
    }
    const std::vector<std::wstring>* matched = matches ? m_Shown[firstMatch] : nullptr;
    ArrangeShown(chain, inOrder, reversed);
    // The first shown row of the name, else the first row.
    long chosen = m_Shown.empty() ? -1 : 0;
    if (matches > 0)
    {
        if (reversed)
            chosen = long(m_Shown.size() - 1 - lastMatch);
        else if (inOrder)
            chosen = long(firstMatch);
        else if (matches == 1)
            chosen = long(std::find(m_Shown.begin(), m_Shown.end(), matched) - m_Shown.begin());
        else
            for (size_t i = 0; i < m_Shown.size(); ++i)
                if (SameName(FieldOf(m_Shown[i], 0), wanted, noCase))
                {
                    chosen = long(i);
                    break;
                }
    }
    return chosen;
}

std::vector<CQxListBrowse::SortKey> CQxListBrowse::SortChain(int column) const
{
    // The column, then, while rows tie on a column other than the first,
    // the stored key after it (each column once, so that a chain that
    // comes back to a column ends).
    std::vector<SortKey> chain = {{column, m_bSortAscending}};
    for (int at = column; at != 0;)
    {
        const int next = NextSortKey(at);
        if (next == 0) break;
        at = std::abs(next) - 1;
        if (std::any_of(chain.begin(), chain.end(),
                        [at](const SortKey& k) { return k.column == at; }))
            break;
        chain.push_back({at, next > 0});
    }
    return chain;
}

bool CQxListBrowse::IsNumbered(const std::vector<SortKey>& chain)
{
    return g_nBrowseSpecType == CQxListCtrl::kSpecChange &&
           std::any_of(chain.begin(), chain.end(), [](const SortKey& k) { return k.column == 0; });
}

int CQxListBrowse::CompareRows(const std::vector<std::wstring>* a,
                               const std::vector<std::wstring>* b,
                               const std::vector<SortKey>& chain)
{
    // The fields folded as they are read, so that no keys are made.
    for (const SortKey& key : chain)
    {
        int r = CompareFolded(FieldOf(a, key.column), FieldOf(b, key.column));
        if (!key.ascending) r = -r;
        if (r != 0) return r;
    }
    return 0;
}

void CQxListBrowse::SortShown(int column)
{
    const auto* selected =
        GetShownRow(m_List ? m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1);
    const std::vector<SortKey> chain = SortChain(column);
    bool inOrder = !IsNumbered(chain), reversed = inOrder;
    for (size_t i = 1; i < m_Shown.size() && (inOrder || reversed); ++i)
    {
        if (i + 16 < m_Shown.size()) Prefetch(m_Shown[i + 16]->data());
        if (i + 8 < m_Shown.size()) Prefetch(FieldOf(m_Shown[i + 8], chain[0].column).data());
        const int r = CompareRows(m_Shown[i - 1], m_Shown[i], chain);
        inOrder = inOrder && r <= 0;
        reversed = reversed && r > 0;
    }
    ArrangeShown(chain, inOrder, reversed);
    m_List->SetItemCount(long(m_Shown.size()));
    m_List->Refresh();
    if (selected)
        for (size_t i = 0; i < m_Shown.size(); ++i)
            if (m_Shown[i] == selected) SelectShown(long(i));
}

void CQxListBrowse::ArrangeShown(const std::vector<SortKey>& chain, bool inOrder, bool reversed)
{
    if (reversed)
        std::reverse(m_Shown.begin(), m_Shown.end());
    else if (!inOrder)
    {
        // Every row's keys made once into one text: folding a pair of fields
        // at each comparison cost most of a large list's opening.
        const size_t count = m_Shown.size(), keys = chain.size();
        std::wstring text;
        text.reserve(count * keys * 16);
        std::vector<std::pair<size_t, size_t>> spans(count * keys);
        for (size_t i = 0; i < count; ++i)
        {
            if (i + 16 < count) Prefetch(m_Shown[i + 16]->data());
            if (i + 8 < count) Prefetch(FieldOf(m_Shown[i + 8], chain[0].column).data());
            for (size_t k = 0; k < keys; ++k)
            {
                const size_t from = text.size();
                AppendSortKey(text, FieldOf(m_Shown[i], chain[k].column),
                              g_nBrowseSpecType == CQxListCtrl::kSpecChange &&
                                  chain[k].column == 0);
                spans[i * keys + k] = {from, text.size() - from};
            }
        }
        const std::wstring_view all(text);
        std::vector<size_t> order(count);
        std::iota(order.begin(), order.end(), size_t(0));
        const auto before = [&](size_t a, size_t b)
        {
            for (size_t k = 0; k < keys; ++k)
            {
                const auto& x = spans[a * keys + k];
                const auto& y = spans[b * keys + k];
                int r = all.substr(x.first, x.second).compare(all.substr(y.first, y.second));
                if (!chain[k].ascending) r = -r;
                if (r != 0) return r < 0;
            }
            return false;
        };
        // Numbered rows already in order, or in the reverse order without
        // ties, need no sort either.
        if (!std::is_sorted(order.begin(), order.end(), before))
        {
            if (std::adjacent_find(order.begin(), order.end(),
                                   [&](size_t a, size_t b)
                                   { return !before(b, a); }) == order.end())
                std::reverse(order.begin(), order.end());
            else
                std::stable_sort(order.begin(), order.end(), before);
        }
        std::vector<const std::vector<std::wstring>*> sorted(count);
        for (size_t i = 0; i < count; ++i)
            sorted[i] = m_Shown[order[i]];
        m_Shown.swap(sorted);
    }
}

void CQxListBrowse::SelectShown(long row)
{
    if (row < 0 || row >= long(m_Shown.size())) return;
    const long old = m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (old >= 0) m_List->SetItemState(old, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_List->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_List->EnsureVisible(row);
}

int CQxListBrowse::NextSortKey(int column) const
{
    if (column == 0) return 0;
    for (size_t i = 0; i + 1 < m_nSortKeys.size(); ++i)
        if (std::abs(m_nSortKeys[i]) == column + 1) return m_nSortKeys[i + 1];
    return 0;
}

void CQxListBrowse::OnColumnClick(int column)
{
    if (column < 0) return;
    if (column == m_nSortColumn)
        m_bSortAscending = !m_bSortAscending;
    else
        m_nSortColumn = column;
    g_nBrowseSpecType = m_nSpecType;
    SortShown(column);
}

void CQxListBrowse::OnOK()
{
    const long row = m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (!m_bTitled) m_Placement.Save();
    m_strResult = row >= 0 ? wxString(FieldOf(GetShownRow(row), 0)).Left(1028) : wxString();
    EndModal(kResultOk);
}

void CQxListBrowse::OnCancel()
{
    if (!m_bTitled) m_Placement.Save();
    EndModal(kResultCancel);
}

void CQxListBrowse::OnAlternative()
{
    if (IQxPaneHost* host = QxPaneHost()) host->SetPanesRedraw(false);
    EndModal(kResultAlternative);
}

void CQxListBrowse::OnDescribe()
{
    const long row = m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0) return;
    m_strResult = FieldOf(GetShownRow(row), 0);
    if (m_strResult.empty()) return;
    if (m_pParent)
        m_pParent->DescribeForBrowse(m_strResult, this, m_List);
    else if (m_DescribeName)
        m_DescribeName(m_strResult);
}
