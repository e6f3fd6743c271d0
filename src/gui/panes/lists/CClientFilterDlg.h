// CClientFilterDlg: which client workspaces the clients pane shows (template
// 1331): by owner (the user's own or a named owner's), by host (this
// computer's or a named host) and by a text the description contains.
// It reads the four stored filter settings when it opens and writes those
// that changed on OK; the texts are kept even under a cleared box, so they
// come back next time. Cancel stores nothing.
#pragma once

#include "MessageBus.h"

#include <wx/dialog.h>
#include <wx/string.h>

namespace guiplatform
{
class QxMessageEvent;
}

class CClientFilterDlg : public wxDialog
{
public:
    // userList: the users pane's list, which Browse asks for an owner (0:
    // none, and Browse stays off).
    CClientFilterDlg(wxWindow* parent, guiplatform::TargetId userList);

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

private:
    bool OnInitDialog();
    void UpdateData(bool save);
    void OnOwnerCheck();
    void OnHostCheck();
    void OnDescCheck();
    void OnBrowseOwner(wxCommandEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);
    void OnOK(wxCommandEvent& event);

    wxWindow* m_pParent;
    guiplatform::TargetId m_UserList;
    bool m_OwnerBox = false;
    bool m_HostBox = false;
    bool m_DescBox = false;
    int m_OwnerChoice = 0;
    int m_HostChoice = 0;
    wxString m_Owner;
    wxString m_Host;
    wxString m_Desc;
};
