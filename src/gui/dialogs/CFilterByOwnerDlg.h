// CFilterByOwnerDlg: all objects or only those of one owner (template
// 447), for the branches and labels panes; the labels pane also offers
// the labels without an owner. The opener presets the members and reads
// them back after IDOK.
#pragma once

#include "MessageBus.h"

#include <wx/dialog.h>
#include <wx/string.h>

namespace guiplatform
{
class QxMessageEvent;
}

class CFilterByOwnerDlg : public wxDialog
{
public:
    explicit CFilterByOwnerDlg(wxWindow* owner);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    // 0: no owner filter; 1: only the objects of m_Owner. The opener
    // sets it.
    int m_Mode = 0;
    // An empty owner shows the current user.
    wxString m_Owner;
    bool m_bIncBlank = false;
    bool m_bShowIncBlank = false;
    // The users pane's list, which Browse asks for a user (0: none, and
    // Browse stays off).
    guiplatform::TargetId m_UserList = 0;

    // The longest owner text.
    static constexpr int kOwnerLimit = 1024;

private:
    bool OnInitDialog();
    void UpdateData(bool save);
    void OnMode(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);

    wxWindow* m_pOwner;
};
