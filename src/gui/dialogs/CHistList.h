// CHistList: the history dialog's list of revisions (control 1008), a
// virtual list over the rows of a history it does not own: seven columns,
// sorting by any of them with the header's arrow, the search of the
// rows' texts and the hand-over of right clicks and double clicks to the
// dialog. The width and height rules of the list and the dialog's split
// are here too, as plain arithmetic.
//
// User-interface thread only.
#pragma once

#include "CSortListHeader.h"

#include <wx/listctrl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CRevision;
class CHistoryDlg;

class CHistList : public wxListCtrl
{
public:
    static constexpr int kColumns = 7;
    // The stored widths: ten values, the three past the columns 0.
    static constexpr int kStoredWidths = 10;
    static constexpr int kMinWidth = 5;
    // The search's flags (the find dialog's, plus the continue bit).
    static constexpr int kFindDown = 1;
    static constexpr int kFindMatchCase = 4;
    static constexpr int kFindHideWholeWord = 0x10000;
    static constexpr unsigned kFindContinue = 0x80000000u;
    // At most this much of a cell is searched.
    static constexpr size_t kFindCellLimit = 1023;

    struct Row
    {
        Row(CRevision* revision, bool haveMark);
        CRevision* rev;
        // The have mark: "*" after the revision number.
        bool have;
        // The number columns' sort keys, copied while the revision is at
        // hand: a sort of a long history then never reaches into it.
        int32_t revisionKey, fileCounterKey, changeKey;
    };

    CHistList(CHistoryDlg* dialog, wxWindow* parent, wxWindowID id);

    // The rows, in list order; Refresh after changing them.
    void SetRows(std::vector<Row> rows);
    const std::vector<Row>& GetRows() const { return m_Rows; }
    std::vector<Row>& Rows() { return m_Rows; }
    CRevision* GetRevision(long row) const;

    // A cell's text as shown.
    wxString GetCellText(long row, int column) const;
    static wxString CellText(const CRevision& rev, bool have, int column);
    // The description with tabs and line ends made blanks.
    static wxString TabsToBlanks(const wxString& text);

    // Sorts by column in the direction and moves the arrow; the selected
    // and focused rows stay with their revisions.
    void SortItems(int column, bool ascending);
    // The order of two revisions by column before the direction applies
    // (negative: first before second).
    static int SortCompare(const CRevision& first, const CRevision& second, int column);

    // The selected rows, top first.
    std::vector<long> GetSelectedRows() const;
    void DeselectAll();
    void SelectRow(long row, bool focus);

    // Searches the rows' texts for text by the flags: a hit is selected,
    // focused and shown with string 260; without one it beeps, shows 259
    // and selects the row it started from again. True on a hit.
    bool OnFindText(unsigned flags, const wxString& text);

    // The column widths at opening: the defaults as parts of the list's
    // width, replaced by a stored value that is neither empty nor all
    // zeros; none below the floor.
    static std::array<int, kColumns> InitialWidths(const std::wstring& stored, int listWidth);
    // The stored text of widths (ten values, the missing ones 0).
    static std::wstring JoinWidths(const std::vector<int>& widths);
    // The list height after the client height changed from previous to
    // client (0 height: none yet, 0 previous: no layout yet).
    static int ScaledListHeight(int height, int previous, int client);

    CSortListHeader m_Header;

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    void OnRightClick(wxListEvent& event);
    void OnActivated(wxListEvent& event);

    CHistoryDlg* m_pDialog;
    std::vector<Row> m_Rows;
};
