// CDiff2Dlg: what to compare of two files or folders (template 341). Each
// side has its spec and a revision choice: the head revision, the
// workspace file (for folders the revisions the workspace has), a typed
// revision number, or a specifier of a changelist, label, date or
// workspace. OK appends the typed revision ("#") or specifier ("@") to
// the side's spec and stores the default choices ("Diff2Default1",
// "Diff2Default2"). A browse button asks the pane of the specifier's kind
// for a name (WM_BROWSE_OBJECTS, answered with WM_BROWSE_RESULT or
// WM_BROWSE_RESULT2).
//
// User-interface thread.
#pragma once

#include "MessageBus.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>

namespace guiplatform
{
class QxMessageEvent;
}

class CDiff2Dlg : public wxDialog
{
public:
    // Revision choices.
    enum : int
    {
        kHead = 0,
        kWorkspace = 1,
        kRevision = 2,
        kSpecifier = 3,
    };
    // Specifier kinds, in the order of the type lists.
    enum : int
    {
        kKindChange = 0,
        kKindLabel = 1,
        kKindDate = 2,
        kKindClient = 3,
    };

    explicit CDiff2Dlg(wxWindow* owner);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    // What the opener sets and reads, first side then second.
    wxString m_Spec[2];
    wxString m_RevText[2];
    wxString m_SpecifierText[2];
    int m_Choice[2] = {kHead, kHead};
    int m_Default[2] = {kHead, kHead};
    // "0": the workspace lacks the file; empty: not a depot file.
    wxString m_HaveRevText[2];
    // 0: no head revision to compare with (a deleted head).
    int m_HeadRev[2] = {0, 0};
    bool m_bFolders = false;

    // The pane window asked for a name of a kind; 0 when there is none.
    // The program asks the main window; tests put in their own.
    std::function<guiplatform::TargetId(int kind)> m_PaneOfKind;

    // The suffix OK appends for choice 2 ("#") or 3 ("@"): the text
    // trimmed of blanks and then of leading '#' and '@'.
    static wxString Suffix(const wxString& text, wxChar mark);
    // A revision text's leading digits as a number (0 when none).
    static int LeadingNumber(const wxString& text);

    // The controls' enable and show state, for tests.
    bool IsControlEnabled(uint32_t id) const;
    bool IsControlShown(uint32_t id) const;

private:
    bool OnInitDialog();
    void SetUpFileSide(int side);
    void UpdateSide(int side, bool focus);
    void OnKindChanged(int side);
    void OnBrowse(int side);
    void OnOK(wxCommandEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);
    void ToControls();
    void FromControls();
    wxWindow* Control(uint32_t id) const;

    wxWindow* m_pOwner;
    wxSize m_InitialSize;
};
