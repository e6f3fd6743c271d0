// CReviewList: a check list with a select-all and a select-none button
// below it. Each button is enabled only while it would change a row:
// the counts of rows, checked and unchecked rows are kept on every add,
// check and user click. Before a button changes the rows the parent
// gets the button's command (wxEVT_BUTTON with the button's id), then
// reads the rows through GetList().
//
// User-interface thread only.
#pragma once

#include "CQxCheckListBox.h"

#include <wx/button.h>
#include <wx/panel.h>

class CReviewList : public wxPanel
{
public:
    CReviewList() = default;
    // listStyle: the list's own style (wxLB_EXTENDED, wxLB_HSCROLL, ...).
    CReviewList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                long listStyle = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                long listStyle = 0);

    // The new row's index (unchecked), or wxNOT_FOUND with the counts
    // untouched.
    int AddString(const wxString& text);
    // Rows appended in one insert (unchecked): the list looks at its
    // selection on every insert, so row by row costs the square of the
    // rows. The first new row's index, or wxNOT_FOUND with nothing added.
    int AddStrings(const wxArrayString& rows);
    void SetCheck(int index, bool checked);
    void ResetContent();

    CQxCheckListBox* GetList() const { return m_pList; }
    wxButton* GetSelectAllButton() const { return m_pSelectAll; }
    wxButton* GetSelectNoneButton() const { return m_pSelectNone; }

    int m_nRowHeight = 0;
    int m_nButtonWidth = 0;
    bool m_bCreated = false;
    wxRect m_rcLast;
    int m_nCount = 0;
    int m_nChecked = 0;
    int m_nUnchecked = 0;

    // The handlers, also for tests that drive them directly.
    void OnCheckChange();
    void OnSelectAll();
    void OnSelectNone();

private:
    void UpdateButtons();
    void CheckAll(bool checked);
    void Layout(const wxSize& size);
    void NotifyParent(uint32_t logicalId);
    void PlainLook(wxButton* button);

    CQxCheckListBox* m_pList = nullptr;
    wxButton* m_pSelectAll = nullptr;
    wxButton* m_pSelectNone = nullptr;
};
