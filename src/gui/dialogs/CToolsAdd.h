// CToolsAdd: a name for a menu entry (template 273), with the choice
// between an item and a submenu heading that the mode allows. The
// bookmarks editor asks a heading's name with it. Modal.
#pragma once

#include <wx/dialog.h>

#include <string>

class CToolsAdd : public wxDialog
{
public:
    // What the kind radio buttons allow, as in the bookmark form.
    enum Mode
    {
        kFreeKind = 0,
        kNoItem = 1,
        kNoSubMenu = 2,
        kKindHidden = 3
    };

    // The name without leading blanks and trailing blanks or "»".
    static std::wstring CleanName(const std::wstring& name);

    explicit CToolsAdd(wxWindow* parent);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();
    // (wxWindow has a GetName of its own.)
    std::wstring GetNameText() const { return m_Name; }

    wxString m_Caption;
    wxString m_Label;
    std::wstring m_Name;
    bool m_bIsSubMenu = false;
    int m_Mode = kKindHidden;
    bool m_bAllowSubMenu = false;

private:
    bool OnInitDialog();
    void OnOK();

    wxWindow* m_pParent;
};
