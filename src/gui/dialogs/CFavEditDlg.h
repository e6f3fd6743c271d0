// CFavEditDlg: one favorite connection or favorites submenu (template
// 343). A connection is port, client and user with an optional
// description; its text in dialog form is "port client user", then a tab
// and the description. A port holding a blank is kept in double quotes.
// Modal.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <string>

class CFavEditDlg : public wxDialog
{
public:
    // What the kind radio buttons allow: both, connection fixed off,
    // submenu fixed off, or neither shown.
    enum Mode
    {
        kFreeKind = 0,
        kNoConnection = 1,
        kNoSubMenu = 2,
        kKindHidden = 3
    };
    static constexpr int kDescriptionMax = 32;

    struct Connection
    {
        std::wstring port, client, user, description;
    };
    // The dialog-form entry taken apart (the port's quotes removed).
    static Connection SplitEntry(const std::wstring& entry);
    // The dialog-form entry of the boxes, trimmed; 0, or the message that
    // refuses them.
    static uint32_t ComposeEntry(const Connection& boxes, std::wstring& entry);

    explicit CFavEditDlg(wxWindow* parent);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    void SetCaption(const wxString& caption) { m_Caption = caption; }
    void SetEntry(const std::wstring& entry) { m_Entry = entry; }
    std::wstring GetEntry() const { return m_Entry; }
    void SetSubMenu(bool subMenu) { m_bIsSubMenu = subMenu; }
    void SetMode(int mode) { m_Mode = mode; }
    void SetAllowSubMenu(bool allow) { m_bAllowSubMenu = allow; }
    void SetFocusDescription(bool focus) { m_bFocusDescription = focus; }
    bool IsSubMenuChosen() const { return m_bIsSubMenu; }

    // The handler (tests reach it through the button too).
    void OnOK();

private:
    bool OnInitDialog();
    void UpdateKind(bool focus);
    wxString Box(uint32_t id) const;

    wxWindow* m_pParent;
    wxString m_Caption;
    std::wstring m_Entry;
    bool m_bIsSubMenu = false;
    int m_Mode = kFreeKind;
    bool m_bAllowSubMenu = false;
    bool m_bFocusDescription = false;
};
