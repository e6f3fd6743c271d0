/*
 * Keeps a check list and its two buttons in step through three counts: rows, checked and
 * unchecked. Adding rows and SetCheck adjust the counts by the difference, while a user's click
 * recounts the list; the button states are derived from the counts. A button press runs through
 * CheckAll, which tells the parent first and changes the rows afterwards. Layout moves the
 * children by comparing a new size with the last one it applied. Create must have succeeded before
 * rows are added, since the list and buttons do not exist earlier.
 */
#include "CReviewList.h"

#include "CommandIds.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "SystemMetrics.h"

#include <wx/toplevel.h>

using guiplatform::CommandIds::ToWx;

CReviewList::CReviewList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long listStyle)
{
    Create(parent, id, pos, size, listStyle);
}

bool CReviewList::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long listStyle)
{
    if (!wxPanel::Create(parent, id, pos, size,
                         wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxTRANSPARENT_WINDOW))
        return false;
    // The other sizes follow from this one: a menu height of 20 gives rows of 24 and buttons 96
    // wide.
    m_nRowHeight = guiplatform::SystemMetric(guiplatform::Metric::MenuHeight) + 4;
    m_nButtonWidth = 4 * m_nRowHeight;
    const wxSize client = GetClientSize();
    m_pList = new CQxCheckListBox(this, ToWx(IDC_REVIEW_CHECKLIST), wxPoint(0, 0),
                                  wxSize(client.x, std::max(0, client.y - m_nRowHeight)), 0,
                                  nullptr, listStyle | wxBORDER_SUNKEN);
    m_pList->SetName("QxCheckListBox");
    m_pSelectAll = new wxButton(
        this, ToWx(IDC_REVIEW_SELECT_ALL), guiplatform::LoadStringResource(IDS_REVIEW_SELECT_ALL),
        wxPoint(2, client.y - m_nRowHeight), wxSize(m_nButtonWidth, m_nRowHeight));
    m_pSelectNone = new wxButton(this, ToWx(IDC_REVIEW_SELECT_NONE),
                                 guiplatform::LoadStringResource(IDS_REVIEW_SELECT_NONE),
                                 wxPoint(client.x - m_nButtonWidth, client.y - m_nRowHeight),
                                 wxSize(m_nButtonWidth, m_nRowHeight));
    m_pSelectAll->Disable();
    m_pSelectNone->Disable();
    // The starting point for Layout, which works from differences. It is set before the size
    // handler is bound, so the first size event already has something to compare with.
    m_rcLast = GetRect();
    m_bCreated = true;

    m_pList->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent&) { OnCheckChange(); });
    m_pSelectAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectAll(); });
    m_pSelectNone->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectNone(); });
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& e)
         {
             Layout(e.GetSize());
             e.Skip();
         });
    Bind(wxEVT_SET_FOCUS,
         [this](wxFocusEvent& e)
         {
             e.Skip();
             if (m_pList) m_pList->SetFocus();
         });
    return true;
}

void CReviewList::Layout(const wxSize& size)
{
    if (!m_bCreated) return;
    // A height change of one pixel is skipped without updating m_rcLast, so small steps add up:
    // from 200, a height of 201 is ignored and 202 is laid out.
    if (size.x == m_rcLast.width && std::abs(size.y - m_rcLast.height) <= 1) return;
    const int grow = size.x - m_rcLast.width;
    m_rcLast = wxRect(GetPosition(), size);
    const wxRect list = m_pList->GetRect();
    m_pList->SetSize(list.x, list.y, list.width + grow, std::max(0, size.y - m_nRowHeight));
    const wxRect now = m_pList->GetRect();
    // GetBottom and GetRight name the last pixel inside the rectangle, hence the + 1 to reach the
    // edge.
    m_pSelectAll->Move(now.x + 2, now.GetBottom() + 1);
    m_pSelectNone->Move(now.GetRight() + 1 - m_nButtonWidth, now.GetBottom() + 1);
}

int CReviewList::AddString(const wxString& text)
{
    const int index = m_pList->Append(text);
    if (index == wxNOT_FOUND) return index;
    ++m_nCount;
    ++m_nUnchecked;
    m_pSelectAll->Enable();
    // New rows are unchecked, so they give this button nothing to clear; it depends on the older
    // rows alone.
    m_pSelectNone->Enable(m_nChecked > 0);
    return index;
}

int CReviewList::AddStrings(const wxArrayString& rows)
{
    if (rows.empty()) return wxNOT_FOUND;
    const int first = static_cast<int>(m_pList->GetCount());
    m_pList->Append(rows);
    // Counted from the list itself, so the counts follow what was really inserted.
    const int added = static_cast<int>(m_pList->GetCount()) - first;
    if (added <= 0) return wxNOT_FOUND;
    m_nCount += added;
    m_nUnchecked += added;
    m_pSelectAll->Enable();
    m_pSelectNone->Enable(m_nChecked > 0);
    return first;
}

void CReviewList::SetCheck(int index, bool checked)
{
    // Leaving on an unchanged state keeps the counts exact; checking a checked row again would
    // otherwise count it twice.
    if (index < 0 || index >= static_cast<int>(m_pList->GetCount()) ||
        m_pList->IsChecked(index) == checked)
        return;
    m_pList->Check(index, checked);
    m_nChecked += checked ? 1 : -1;
    m_nUnchecked += checked ? -1 : 1;
    UpdateButtons();
}

void CReviewList::UpdateButtons()
{
    // With 5 rows and 2 checked both buttons are enabled; with all 5 checked only select-none is;
    // with no rows neither is.
    m_pSelectAll->Enable(m_nChecked < m_nCount);
    m_pSelectNone->Enable(m_nUnchecked < m_nCount);
}

void CReviewList::ResetContent()
{
    m_pList->Clear();
    m_nCount = m_nChecked = m_nUnchecked = 0;
    m_pSelectAll->Disable();
    m_pSelectNone->Disable();
}

void CReviewList::OnCheckChange()
{
    m_nCount = static_cast<int>(m_pList->GetCount());
    m_nChecked = 0;
    for (int i = 0; i < m_nCount; ++i)
        if (m_pList->IsChecked(i)) ++m_nChecked;
    m_nUnchecked = m_nCount - m_nChecked;
    UpdateButtons();
}

// ProcessEvent runs the parent's handler before it returns, which CheckAll relies on. The event
// names this panel as its object, not the button.
void CReviewList::NotifyParent(uint32_t logicalId)
{
    wxWindow* parent = GetParent();
    if (!parent) return;
    wxCommandEvent event(wxEVT_BUTTON, ToWx(logicalId));
    event.SetEventObject(this);
    parent->GetEventHandler()->ProcessEvent(event);
}

void CReviewList::PlainLook(wxButton* button)
{
    // The button pressed is no longer drawn as the dialog's default.
    if (wxTopLevelWindow* tlw = wxDynamicCast(wxGetTopLevelParent(this), wxTopLevelWindow))
        if (tlw->GetDefaultItem() == button) tlw->SetDefaultItem(nullptr);
    button->Refresh();
}

void CReviewList::OnSelectAll()
{
    CheckAll(true);
}

void CReviewList::OnSelectNone()
{
    CheckAll(false);
}

void CReviewList::CheckAll(bool checked)
{
    wxButton* pressed = checked ? m_pSelectAll : m_pSelectNone;
    NotifyParent(checked ? IDC_REVIEW_SELECT_ALL : IDC_REVIEW_SELECT_NONE);
    // Read after the parent was told, because its handler may have added or removed rows.
    m_nCount = static_cast<int>(m_pList->GetCount());
    for (int i = 0; i < m_nCount; ++i)
        m_pList->Check(i, checked);
    m_nChecked = checked ? m_nCount : 0;
    m_nUnchecked = checked ? 0 : m_nCount;
    m_pSelectAll->Enable(!checked);
    m_pSelectNone->Enable(checked);
    // The button just pressed is now disabled, so the keyboard focus goes to the list.
    m_pList->SetFocus();
    PlainLook(pressed);
}
