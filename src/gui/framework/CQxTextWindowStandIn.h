// CQxTextWindowStandIn: a plain modeless window over a read-only text. It
// stands in for the depot pane's two-revision diff output and file
// information windows until those come, and shows a diff as text where
// no diff program is installed. Closing it posts closedMessage to its
// owner's bus target with the window as lParam; the owner destroys it.
// With closedMessage 0 nobody is told and the window destroys itself
// (a modal one is left to whoever showed it).
#pragma once

#include <wx/dialog.h>

#include <cstdint>

class wxTextCtrl;

class CQxTextWindowStandIn : public wxDialog
{
public:
    CQxTextWindowStandIn(wxWindow* owner, const wxString& title, const wxString& text,
                         uint32_t closedMessage);

    wxString GetText() const;
    // Sizes and sets it for a diff: a fixed-width font, so that the
    // columns and the laid-out tabs line up. Shown modal, closing it ends
    // the modal loop.
    void PrepareForDiff();

private:
    void OnClose(wxCloseEvent& event);

    wxTextCtrl* m_pText = nullptr;
    uint32_t m_ClosedMessage;
    bool m_bReported = false;
};
