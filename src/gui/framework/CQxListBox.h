// CQxListBox: the list box of the program's dialogs. It keeps its
// horizontal extent as wide as its widest item, so that long paths can
// be scrolled into view, and lets its owner hook the right button.
// GTK's list box takes no extent of its own (it scrolls with
// wxLB_HSCROLL), so the extent is kept in m_nHorzExtent. Only items
// added through these members are measured; rows added by AppendRows
// or left by DeleteRows are measured when the extent is asked for
// (GetHorzExtent).
#pragma once

#include <wx/listbox.h>

class CQxListBox : public wxListBox
{
public:
    using RightClickHook = void (*)(unsigned keyFlags, int x, int y);

    CQxListBox() = default;
    CQxListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // The new index, or -1 when the item cannot be added.
    int AddString(const wxString& text);
    // Index -1 appends.
    int InsertString(int index, const wxString& text);
    // The number of items left, or -1 for an index out of range; the
    // extent is measured again over the remaining items.
    int DeleteString(int index);
    // Empties the list; the extent restarts from 0.
    int ResetContent();
    // Appends rows in one insert (a sorted list sorts them in). Their
    // widths wait for GetHorzExtent: measuring a hundred thousand rows
    // would take most of the fill, for an extent GTK does not use.
    void AppendRows(const wxArrayString& rows);
    // Removes the rows at these indices in one step (in any order; those
    // out of range are passed over): the rows left keep their order, their
    // selection and the view's first row, and are measured once, when the
    // extent is asked for. The number of rows left. Not for a list whose
    // rows carry client data (the dialogs' lists carry none).
    int DeleteRows(const wxArrayInt& rows);
    // The extent, after measuring the rows AppendRows left unmeasured.
    int GetHorzExtent();
    // Grows the extent to the item width of text when that is wider.
    void WidenExtent(const wxString& text);
    // The text's width in the list's font plus the border and margin.
    int ItemWidth(const wxString& text) const;

    // Called with the key flags and the point (client coordinates) when
    // the right button is released over the list.
    RightClickHook m_pfnRightClick = nullptr;
    int m_nHorzExtent = 0;

    // Key flags of the hook, as the mouse message gives them.
    static constexpr unsigned kKeyShift = 0x0004;
    static constexpr unsigned kKeyControl = 0x0008;

private:
    void OnRButtonUp(wxMouseEvent& event);

    // Rows were appended by AppendRows and not measured yet.
    bool m_bExtentPending = false;
};
