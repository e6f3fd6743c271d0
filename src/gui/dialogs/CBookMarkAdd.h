// CBookMarkAdd: one bookmark (template 463): a depot or local path,
// optionally under a connection (port, client and user, "*" standing for
// the current value) and with a short description after "#". The whole
// text goes in and comes back; the form shows it taken apart. Modal.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <string>

class CBookMarkAdd : public wxDialog
{
public:
    // What the kind radio buttons allow: both, bookmark fixed off,
    // submenu fixed off, or neither shown.
    enum Mode
    {
        kFreeKind = 0,
        kNoBookmark = 1,
        kNoSubMenu = 2,
        kKindHidden = 3
    };
    static constexpr int kDescriptionMax = 32;

    struct Parts
    {
        std::wstring port, client, user, path, description;
    };
    // A bookmark text taken apart: up to three connection words before
    // the path (a word ended by a blank before the first "//", or before
    // the first local path when there is none), then the description
    // after the first "#".
    static Parts SplitBookmark(const std::wstring& text);
    // The bookmark text of the form; 0, or the message that refuses it.
    static uint32_t ComposeBookmark(const Parts& boxes, bool specificConnection,
                                    std::wstring& text);

    explicit CBookMarkAdd(wxWindow* parent);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();
    std::wstring GetBookmark() const { return m_Bookmark; }

    wxString m_Caption;
    wxString m_Label;
    std::wstring m_Bookmark;
    bool m_bIsSubMenu = false;
    int m_Mode = kKindHidden;
    bool m_bAllowSubMenu = false;

    // The handler (tests reach it through the button too).
    void OnOK();

private:
    bool OnInitDialog();
    void OnConnectionChoice(bool focus);
    void OnKindChoice();

    wxWindow* m_pParent;
    bool m_bSpecificConnection = false;
};
