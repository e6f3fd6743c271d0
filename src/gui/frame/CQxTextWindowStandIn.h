// CQxTextWindowStandIn: a plain modeless window over a read-only text. It
// stands in for the depot pane's two-revision diff output and file
// information windows until those come, and shows a diff as text where
// no diff program is installed. Closing it posts closedMessage to its
// owner's bus target with the window as lParam; the owner destroys it.
// With closedMessage 0 nobody is told and the window destroys itself.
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
    // Shows it sized and set for a diff: a fixed-width font, so that
    // the columns and the laid-out tabs line up.
    void ShowAsDiff();

private:
    void OnClose(wxCloseEvent& event);

    wxTextCtrl* m_pText = nullptr;
    uint32_t m_ClosedMessage;
    bool m_bReported = false;
};
