// CAddFilterDlg: the extensions by which the add list drops rows
// (template 271): keep only the files with a listed extension, or
// remove them. The opener sets the filter text (each extension followed
// by ";", as the "AddFileExtFilter" setting holds it) and after IDOK
// reads the filter text, the extensions and the mode; the dialog stores
// the mode ("AddFilterExclude") itself.
#pragma once

#include <wx/arrstr.h>
#include <wx/dialog.h>

class CQxListBox;

class CAddFilterDlg : public wxDialog
{
public:
    static constexpr int kNoMode = -1;
    static constexpr int kKeepListed = 0;
    static constexpr int kRemoveListed = 1;

    // The extension a piece of text names: leading blanks, "*" and "."
    // and trailing blanks trimmed; empty when nothing is left.
    static wxString TrimExtension(const wxString& text);
    // A trimmed extension the filter takes: not empty, no wildcard,
    // dot, backslash or colon.
    static bool IsValidExtension(const wxString& extension);
    // The filter text's extensions, in order.
    static wxArrayString ParseFilter(const wxString& text);

    explicit CAddFilterDlg(wxWindow* owner);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    wxString m_FilterText;
    wxArrayString m_Extensions;
    int m_FilterMode = kNoMode;

private:
    bool OnInitDialog();
    void UpdateButtons();
    void OnAdd();
    void OnRemove();
    void OnClear();
    void OnOK();

    wxWindow* m_pOwner;
    CQxListBox* m_pList = nullptr;
};
