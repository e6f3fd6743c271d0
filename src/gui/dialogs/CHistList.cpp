/*
 * Shows revisions it does not own in a virtual report list: the control knows a row count and asks
 * OnGetItemText for the texts it paints, so m_Rows decides both order and content. SetRows
 * replaces the rows and SortItems reorders them; as the control keeps selection and focus by row
 * number, a sort has to carry them over by revision. The search reads the same cell texts that are
 * painted. The width and height helpers are static arithmetic that touches no list, and right
 * clicks and activations go on to the dialog.
 */
#include "CHistList.h"

#include "CHistoryDlg.h"
#include "CQxSettings.h"
#include "CRevision.h"
#include "IQxWindowHost.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxSound.h"
#include "ResourceModule.h"

#include <algorithm>

using namespace guiplatform;

namespace
{
// The default widths of columns 0 to 5 in percent of the list's width;
// the description takes the rest.
constexpr int kDefaultPercent[CHistList::kColumns - 1] = {16, 5, 18, 18, 18, 10};
constexpr int kNoStoredWidths = 0;
} // namespace

CHistList::CHistList(CHistoryDlg* dialog, wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_SUNKEN),
      m_pDialog(dialog)
{
    m_Header.Attach(this);
    Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CHistList::OnRightClick, this);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CHistList::OnActivated, this);
}

// The revision must not be null, as its numbers are read at once. They are copies: a later change
// to the revision does not reach the sort keys by itself.
CHistList::Row::Row(CRevision* revision, bool haveMark)
    : rev(revision), have(haveMark), revisionKey(revision->m_Revision),
      fileCounterKey(revision->m_FileCounter), changeKey(revision->m_Change)
{
}

void CHistList::SetRows(std::vector<Row> rows)
{
    // The rows go in before the count, so that the control never asks for a row that is not there
    // yet. Refresh covers new rows in the same number as the old ones.
    m_Rows = std::move(rows);
    SetItemCount(long(m_Rows.size()));
    Refresh();
}

// Null for a row out of range, including the -1 that GetNextItem gives when it finds nothing;
// SortItems relies on this for a list without a focused row.
CRevision* CHistList::GetRevision(long row) const
{
    return row >= 0 && size_t(row) < m_Rows.size() ? m_Rows[size_t(row)].rev : nullptr;
}

wxString CHistList::TabsToBlanks(const wxString& text)
{
    wxString out = text;
    // One blank for one character, so a CR LF pair becomes two blanks. c refers into out, and
    // assigning to it changes the string.
    for (wxUniCharRef c : out)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return out;
}

wxString CHistList::CellText(const CRevision& rev, bool have, int column)
{
    switch (column)
    {
    case 0:
        return wxString::Format("%4d", int(rev.m_Revision)) + (have ? "*" : "");
    case 1:
        return wxString(rev.m_FileName);
    case 2:
        // A negative change number gives an empty cell, while 0 is still printed.
        return rev.m_Change < 0 ? wxString() : wxString::Format("%5d", int(rev.m_Change));
    case 3:
        return wxString(rev.m_Date);
    case 4:
        return wxString(rev.m_User);
    case 5:
        return wxString(rev.m_Action);
    case 6:
    {
        wxString text = TabsToBlanks(rev.m_Description);
        // Drops a leading part in parentheses and the blanks after it: "(a) Fix build" is shown as
        // "Fix build". Without a closing parenthesis the text stays whole.
        if (text.StartsWith("("))
        {
            const int close = text.Find(')');
            if (close != wxNOT_FOUND)
            {
                text = text.Mid(size_t(close) + 1);
                text.Trim(false);
            }
        }
        return text;
    }
    default:
        return wxString();
    }
}

wxString CHistList::GetCellText(long row, int column) const
{
    if (row < 0 || size_t(row) >= m_Rows.size() || !m_Rows[size_t(row)].rev) return wxString();
    return CellText(*m_Rows[size_t(row)].rev, m_Rows[size_t(row)].have, column);
}

wxString CHistList::OnGetItemText(long item, long column) const
{
    return GetCellText(item, int(column));
}

int CHistList::SortCompare(const CRevision& first, const CRevision& second, int column)
{
    switch (column)
    {
    case 0:
        return first.m_Revision - second.m_Revision;
    case 1:
        // The file counter runs backwards: counters 5 and 3 give 3 - 5 = -2, so the row with 5
        // comes first. Equal counters fall back to the change number.
        if (first.m_FileCounter != second.m_FileCounter)
            return second.m_FileCounter - first.m_FileCounter;
        return first.m_Change - second.m_Change;
    // The date column is ordered by change number as well, so the date's text format does not
    // matter to the sort.
    case 2:
    case 3:
        return first.m_Change - second.m_Change;
    case 4:
        return first.m_User.compare(second.m_User);
    case 5:
        return first.m_Action.compare(second.m_Action);
    case 6:
        return first.m_Description.compare(second.m_Description);
    default:
        return 0;
    }
}

std::vector<long> CHistList::GetSelectedRows() const
{
    // The count is kept by the list: each search for the next selected row
    // looks at every row up to it, so none is made past the last one.
    std::vector<long> rows;
    long row = -1;
    for (long left = GetSelectedItemCount(); left > 0; --left)
    {
        row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row == -1) break;
        rows.push_back(row);
    }
    return rows;
}

void CHistList::DeselectAll()
{
    // The rows are collected before the first state changes, so clearing them cannot upset the
    // walk. The focus of a row that is not selected stays.
    for (long row : GetSelectedRows())
        SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CHistList::SelectRow(long row, bool focus)
{
    // Adds to the selection and leaves other selected rows alone; OnFindText calls DeselectAll
    // first to end with a single row.
    if (row < 0 || row >= GetItemCount()) return;
    const long state = wxLIST_STATE_SELECTED | (focus ? wxLIST_STATE_FOCUSED : 0);
    SetItemState(row, state, state);
}

void CHistList::SortItems(int column, bool ascending)
{
    // The selection and focus follow their revisions.
    std::vector<CRevision*> selected;
    // Row numbers mean nothing after the sort, so the revisions' pointers are kept instead.
    for (long row : GetSelectedRows())
        selected.push_back(GetRevision(row));
    CRevision* focused = GetRevision(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
    DeselectAll();
    // The number columns sort by keys copied next to the row's place, so
    // the sort never reaches into the revisions; the place breaks ties,
    // which keeps equal rows in their order as a stable sort would. The
    // order is the one SortCompare gives.
    struct Key
    {
        int32_t first;
        int32_t second;
        uint32_t place;
    };
    // The second key matters for column 1 alone; in the other number columns it is 0 and ties go
    // straight to the place.
    auto keyOf = [column](const Row& row) -> std::pair<int32_t, int32_t>
    {
        switch (column)
        {
        case 0:
            return {row.revisionKey, 0};
        case 1:
            // The file counter counts down.
            return {-row.fileCounterKey, row.changeKey};
        default:
            return {row.changeKey, 0};
        }
    };
    if (column >= 0 && column <= 3)
    {
        std::vector<Key> keys(m_Rows.size());
        for (size_t i = 0; i < m_Rows.size(); ++i)
        {
            const auto [first, second] = keyOf(m_Rows[i]);
            keys[i] = {first, second, uint32_t(i)};
        }
        auto before = [ascending](const Key& a, const Key& b)
        {
            // The direction turns both keys but not the place, so equal rows keep their present
            // order whether the sort goes up or down.
            if (a.first != b.first) return ascending ? a.first < b.first : b.first < a.first;
            if (a.second != b.second) return ascending ? a.second < b.second : b.second < a.second;
            return a.place < b.place;
        };
        // The history comes newest first: the usual order needs no sort.
        if (!std::is_sorted(keys.begin(), keys.end(), before))
        {
            std::sort(keys.begin(), keys.end(), before);
            std::vector<Row> sorted;
            sorted.reserve(m_Rows.size());
            for (const Key& key : keys)
                sorted.push_back(m_Rows[key.place]);
            m_Rows = std::move(sorted);
        }
    }
    else if (column >= 4 && column <= 6)
        std::stable_sort(m_Rows.begin(), m_Rows.end(),
                         [&](const Row& a, const Row& b)
                         {
                             // Descending swaps the arguments instead of negating the result: a
                             // negated "less" would be true for equal rows both ways round, which
                             // std::stable_sort does not allow.
                             return ascending ? SortCompare(*a.rev, *b.rev, column) < 0
                                              : SortCompare(*b.rev, *a.rev, column) < 0;
                         });
    for (size_t i = 0; i < m_Rows.size(); ++i)
    {
        CRevision* rev = m_Rows[i].rev;
        // The same row number may now show another revision, so the states are set afresh wherever
        // the remembered pointers ended up.
        const bool isSelected = std::find(selected.begin(), selected.end(), rev) != selected.end();
        if (isSelected || rev == focused)
            SetItemState(long(i),
                         (isSelected ? wxLIST_STATE_SELECTED : 0) |
                             (rev == focused ? wxLIST_STATE_FOCUSED : 0),
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    m_Header.SetSortImage(column, ascending);
    Refresh();
}

bool CHistList::OnFindText(unsigned flags, const wxString& given)
{
    const bool matchCase = (flags & kFindMatchCase) != 0;
    const wxString text = matchCase ? given : given.Lower();
    const std::vector<long> selected = GetSelectedRows();
    // With several rows selected, the last one is where the search starts.
    const long remembered = selected.empty() ? -1 : selected.back();
    DeselectAll();
    const long count = GetItemCount();
    long start = remembered < 0 ? 0 : remembered;
    const bool down = (flags & kFindDown) != 0;
    const bool next = (flags & kFindContinue) != 0;
    // A first search includes the remembered row, a continued one begins beside it: from row 7
    // that is row 8 downwards or row 6 upwards. The search stops at the end of the list and does
    // not wrap round.
    if (next) start += down ? 1 : -1;
    long hit = -1;
    // An empty search text never enters the loop and is reported as not found.
    for (long row = start; hit < 0 && row >= 0 && row < count && !text.empty();
         row += down ? 1 : -1)
        for (int column = 0; column < GetColumnCount(); ++column)
        {
            wxString cell = GetCellText(row, column).Left(kFindCellLimit);
            if (!matchCase) cell.MakeLower();
            if (cell.Find(text) != wxNOT_FOUND)
            {
                hit = row;
                break;
            }
        }
    IQxWindowHost* host = IQxWindowHost::Get();
    if (hit >= 0)
    {
        SelectRow(hit, true);
        EnsureVisible(hit);
        if (host) host->SetStatusBarText(LoadStringResource(IDS_LIST_FIND_FOUND));
        return true;
    }
    MessageBeep(MB_OK);
    if (host) host->SetStatusBarText(LoadStringResource(IDS_LIST_FIND_NOT_FOUND));
    if (remembered >= 0) SelectRow(remembered, true);
    return false;
}

std::array<int, CHistList::kColumns> CHistList::InitialWidths(const std::wstring& stored,
                                                              int listWidth)
{
    std::array<int, kColumns> widths{};
    int used = 0;
    // The division drops fractions, which fall to the last column: a list width of 333 gives 53,
    // 16, 59, 59, 59 and 33, and the description gets 333 - 279 = 54.
    for (int i = 0; i < kColumns - 1; ++i)
        used += widths[size_t(i)] = listWidth * kDefaultPercent[i] / 100;
    widths[kColumns - 1] = std::max(0, listWidth - used);
    bool allZero = true;
    std::wstring rest = stored;
    // This pass just looks for a value other than 0. It works on a copy, because PopCommaInt takes
    // each value off the string it reads.
    for (int i = 0; i < kStoredWidths && !rest.empty(); ++i)
        if (PopCommaInt(rest) != kNoStoredWidths) allZero = false;
    if (!stored.empty() && !allZero)
    {
        // Starts again from the full text. The stored values replace all seven defaults together;
        // a negative one becomes 0 here and is raised to kMinWidth below.
        rest = stored;
        for (int& width : widths)
            width = std::max(PopCommaInt(rest), 0);
    }
    for (int& width : widths)
        width = std::max(width, kMinWidth);
    return widths;
}

std::wstring CHistList::JoinWidths(const std::vector<int>& widths)
{
    std::wstring text;
    for (int i = 0; i < kStoredWidths; ++i)
    {
        if (i) text += L',';
        // Widths of 100 and 50 alone are stored as "100,50,0,0,0,0,0,0,0,0".
        text += std::to_wstring(size_t(i) < widths.size() ? widths[size_t(i)] : 0);
    }
    return text;
}

// With no height yet the list gets four tenths of the client, 200 of 500. Growing from 300 to 400
// turns a height of 100 into 400 * 101 / 300 = 134, and shrinking back gives 300 * 134 / 400 =
// 100; without the added pixel it would become 133 and return as 99.
int CHistList::ScaledListHeight(int height, int previous, int client)
{
    if (height == 0) return client * 4 / 10;
    if (previous == 0 || previous == client) return height;
    // Growing adds a pixel before scaling, so that a grow and a shrink by
    // the same factor come back to the height they started from.
    return client > previous ? client * (height + 1) / previous : client * height / previous;
}

void CHistList::OnRightClick(wxListEvent& event)
{
    // An event without a row opens no menu. The position passed on is the mouse's, in screen
    // coordinates.
    if (event.GetIndex() < 0) return;
    m_pDialog->ShowContextMenu(event.GetIndex(), wxGetMousePosition());
}

void CHistList::OnActivated(wxListEvent&)
{
    m_pDialog->ViewRevision(true);
}
