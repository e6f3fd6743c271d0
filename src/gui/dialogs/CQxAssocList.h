// CQxAssocList: the association list of a program page of the
// preferences (editor, diff or merge associations): one row per entry of
// the settings store's list of that kind, the extension and the program
// in two columns, with Add, Remove and Edit buttons. The dialogs store
// what they add or change at once; removing takes the selected rows off
// without asking.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <string>
#include <vector>

class wxListCtrl;
class wxWindow;
class CQxAssocDlg;

class CQxAssocList : public wxEvtHandler
{
public:
    enum Kind
    {
        kEditor,
        kDiff,
        kMerge
    };

    explicit CQxAssocList(Kind kind) : m_Kind(kind) {}

    // Takes over the page's list (multiple selection, two columns) and its
    // buttons 1115 to 1117, reloads the kind from the registry and fills
    // the list. False without a settings store or a button.
    bool Attach(wxWindow* page, wxListCtrl* list);

    void FillAssocList();
    void OnAddAssoc();
    void OnRemoveAssoc();
    void OnEditAssoc();
    // Edit wants exactly one selected row, Remove one or more; both only
    // while the list has the focus.
    void OnSelchangeAssocList();

    // A row's text: the extension, a tab and the program.
    wxString RowText(long row) const;
    long GetRowCount() const;

private:
    std::vector<std::wstring> Entries() const;
    bool Remove(const std::wstring& extension) const;
    // The kind's dialog, preset; true after IDOK.
    bool RunDialog(const wxString& program, const wxString& extensions, bool edit);
    std::vector<long> SelectedRows() const;

    Kind m_Kind;
    wxWindow* m_pPage = nullptr;
    wxListCtrl* m_pList = nullptr;
    std::vector<wxString> m_Rows;
};
