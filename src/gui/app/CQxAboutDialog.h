// CQxAboutDialog: the about box (template 2002). The program's and the
// language module's version data in a read-only styled text (control
// 2003) on white, with the logo (bitmap 2005, or 2006 on screens of
// fewer than 16 bits per pixel) drawn to its left. The text's pop-up
// menu (sub-menu 0 of menu 2007) copies a selection (command 50003).
#pragma once

#include "QxResourceIds.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/string.h>

#include <vector>

class wxTextCtrl;

class CQxAboutDialog : public wxDialog
{
public:
    struct VersionData
    {
        wxString programVersion;
        wxString buildDate;
        wxString programLegal;
        wxString libraryVersion;
        wxString libraryLanguage;
        wxString libraryLegal;
    };
    struct Run
    {
        wxString text;
        bool bold = false;
    };

    explicit CQxAboutDialog(const VersionData& data);
    // Loads template 2002 and fills it; false when the module has no
    // such template (nothing is shown then).
    bool Create(wxWindow* parent);

    // The text in its pieces: a bold title line for the program and one
    // for the language module, each followed by indented lines of
    // version, build date or language, and legal text. Each version
    // shows without its last ".".
    static std::vector<Run> TextRuns(const VersionData& data);
    static wxString PlainText(const std::vector<Run>& runs);
    // The program's build date as "May 28 2015".
    static wxString BuildDate();
    static unsigned LogoBitmapId(int bitsPerPixel)
    {
        return bitsPerPixel < 16 ? IDB_ABOUT_LOGO_LOW_COLOUR : IDB_ABOUT_LOGO;
    }

    wxTextCtrl* GetText() const { return m_pText; }
    const wxBitmap& GetLogo() const { return m_Logo; }
    wxPoint GetLogoPosition() const;
    // Command 50003: the selection to the clipboard; false when nothing
    // is selected or the clipboard refuses.
    bool CopySelection();

private:
    void OnPaint(wxPaintEvent& event);
    void OnTextContextMenu(wxContextMenuEvent& event);
    void OnCopy(wxCommandEvent& event);

    VersionData m_Data;
    wxTextCtrl* m_pText = nullptr;
    wxBitmap m_Logo;
};
