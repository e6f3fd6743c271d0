#include "CQxListBox.h"

#include "SystemMetrics.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <vector>

CQxListBox::CQxListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style)
{
    Create(parent, id, pos, size, style);
}

bool CQxListBox::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                        long style)
{
    if (!wxListBox::Create(parent, id, pos, size, 0, nullptr, style | wxLB_HSCROLL)) return false;
    // The owner's hook takes the click; no default handling.
    Bind(wxEVT_RIGHT_UP, &CQxListBox::OnRButtonUp, this);
    return true;
}

int CQxListBox::ItemWidth(const wxString& text) const
{
    wxClientDC dc(const_cast<CQxListBox*>(this));
    dc.SetFont(GetFont());
    return dc.GetTextExtent(text).GetWidth() +
           3 * guiplatform::SystemMetric(guiplatform::Metric::BorderX) + 20;
}

void CQxListBox::WidenExtent(const wxString& text)
{
    const int w = ItemWidth(text);
    if (w > m_nHorzExtent) m_nHorzExtent = w;
}

int CQxListBox::AddString(const wxString& text)
{
    const int index = Append(text);
    if (index >= 0) WidenExtent(text);
    return index;
}

void CQxListBox::AppendRows(const wxArrayString& rows)
{
    if (rows.empty()) return;
    Append(rows);
    m_bExtentPending = true;
}

int CQxListBox::DeleteRows(const wxArrayInt& rows)
{
    const unsigned count = GetCount();
    std::vector<bool> gone(count, false);
    bool any = false;
    for (const int row : rows)
        if (row >= 0 && unsigned(row) < count)
        {
            gone[unsigned(row)] = true;
            any = true;
        }
    if (!any) return int(count);
    wxASSERT_MSG(!HasClientData(), "the rows' client data is not kept");
    // The list is filled anew with the rows left: the toolkit's removal
    // of one row takes time in proportion to the rows, so removing many
    // one by one would take the square.
    std::vector<bool> selected(count, false);
    wxArrayInt chosen;
    GetSelections(chosen);
    for (const int row : chosen)
        selected[unsigned(row)] = true;
    const int top = GetTopItem();
    wxArrayString kept;
    kept.reserve(count - std::count(gone.begin(), gone.end(), true));
    std::vector<int> reselect;
    int newTop = -1;
    for (unsigned i = 0; i < count; ++i)
    {
        if (gone[i]) continue;
        if (newTop < 0 && int(i) >= top) newTop = int(kept.size());
        if (selected[i]) reselect.push_back(int(kept.size()));
        kept.Add(GetString(i));
    }
    Clear();
    // In their shown order already, which a sorted list keeps.
    if (!kept.empty()) Append(kept);
    for (const int row : reselect)
        SetSelection(row);
    // The view stays at the first row it showed, or the next one left.
    if (newTop > 0) SetFirstItem(newTop);
    m_nHorzExtent = 0;
    m_bExtentPending = !kept.empty();
    return int(GetCount());
}

int CQxListBox::GetHorzExtent()
{
    if (!m_bExtentPending) return m_nHorzExtent;
    m_bExtentPending = false;
    // One context for every row; the widest is measured again as an item.
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int most = -1;
    unsigned widest = 0;
    for (unsigned i = 0; i < GetCount(); ++i)
        if (const int w = dc.GetTextExtent(GetString(i)).GetWidth(); w > most)
        {
            most = w;
            widest = i;
        }
    if (most >= 0) WidenExtent(GetString(widest));
    return m_nHorzExtent;
}

int CQxListBox::InsertString(int index, const wxString& text)
{
    // -1 appends, as the list message does; beyond the end is refused.
    if (index == -1) index = int(GetCount());
    if (index < 0 || unsigned(index) > GetCount()) return wxNOT_FOUND;
    const int at = Insert(text, unsigned(index));
    if (at >= 0) WidenExtent(text);
    return at;
}

int CQxListBox::DeleteString(int index)
{
    if (index < 0 || unsigned(index) >= GetCount()) return wxNOT_FOUND;
    Delete(unsigned(index));
    // Every row is measured here, those AppendRows left too.
    m_bExtentPending = false;
    int widest = 0;
    for (unsigned i = 0; i < GetCount(); ++i)
        widest = std::max(widest, ItemWidth(GetString(i)));
    m_nHorzExtent = widest;
    return int(GetCount());
}

int CQxListBox::ResetContent()
{
    Clear();
    m_nHorzExtent = 0;
    m_bExtentPending = false;
    return 0;
}

void CQxListBox::OnRButtonUp(wxMouseEvent& event)
{
    if (!m_pfnRightClick) return;
    unsigned flags = 0;
    if (event.ShiftDown()) flags |= kKeyShift;
    if (event.ControlDown()) flags |= kKeyControl;
    m_pfnRightClick(flags, event.GetX(), event.GetY());
}
