/*
 * Asks for no owner filter or for the objects of one owner. UpdateData copies the members to the
 * controls (false) or the controls to the members (true), and the mode, reply and OK handlers go
 * through it, so the members match the screen when OnOK closes the dialog. Browsing is a round
 * trip: OnBrowse sends the users list a request that names this window, and OnMessage takes the
 * chosen owner.
 */
#include "CFilterByOwnerDlg.h"

#include "CQxAppState.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

CFilterByOwnerDlg::CFilterByOwnerDlg(wxWindow* owner) : m_pOwner(owner) {}

int CFilterByOwnerDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CFilterByOwnerDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_OWNER_FILTER)) return false;
    auto* all = Control<wxRadioButton>(this, IDC_OWNER_FILTER_ALL);
    auto* byOwner = Control<wxRadioButton>(this, IDC_OWNER_FILTER_BY_OWNER);
    auto* owner = Control<wxTextCtrl>(this, IDC_OWNER_FILTER_OWNER);
    auto* blank = Control<wxCheckBox>(this, IDC_OWNER_FILTER_INC_BLANK);
    // UpdateData and OnMode use these controls without testing them, so a template that lacks one
    // must stop here.
    if (!all || !byOwner || !owner || !blank) return false;
    owner->SetMaxLength(kOwnerLimit);
    // The hidden box still carries m_bIncBlank in and out unchanged.
    if (!m_bShowIncBlank)
    {
        blank->Disable();
        blank->Hide();
    }
    if (m_Owner.empty())
        if (CQxAppState* app = GetAppState()) m_Owner = app->m_Settings.GetUser(false);
    // OnMode begins by reading the controls, so the presets must be in them first, or the
    // template's own values would replace the members.
    UpdateData(false);
    wxCommandEvent none;
    OnMode(none);
    Bind(wxEVT_RADIOBUTTON, &CFilterByOwnerDlg::OnMode, this, all->GetId());
    Bind(wxEVT_RADIOBUTTON, &CFilterByOwnerDlg::OnMode, this, byOwner->GetId());
    Bind(wxEVT_BUTTON, &CFilterByOwnerDlg::OnBrowse, this,
         CommandIds::ToWx(IDC_OWNER_FILTER_BROWSE));
    Bind(wxEVT_BUTTON, &CFilterByOwnerDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_QX_MESSAGE, &CFilterByOwnerDlg::OnMessage, this);
    Fit();
    CentreOnParent();
    return true;
}

void CFilterByOwnerDlg::UpdateData(bool save)
{
    auto* byOwner = Control<wxRadioButton>(this, IDC_OWNER_FILTER_BY_OWNER);
    auto* owner = Control<wxTextCtrl>(this, IDC_OWNER_FILTER_OWNER);
    auto* blank = Control<wxCheckBox>(this, IDC_OWNER_FILTER_INC_BLANK);
    if (save)
    {
        m_Mode = byOwner->GetValue() ? 1 : 0;
        m_Owner = owner->GetValue();
        m_bIncBlank = blank->GetValue();
        return;
    }
    byOwner->SetValue(m_Mode == 1);
    Control<wxRadioButton>(this, IDC_OWNER_FILTER_ALL)->SetValue(m_Mode != 1);
    owner->ChangeValue(m_Owner);
    blank->SetValue(m_bIncBlank);
}

void CFilterByOwnerDlg::OnMode(wxCommandEvent&)
{
    UpdateData(true);
    auto* owner = Control<wxTextCtrl>(this, IDC_OWNER_FILTER_OWNER);
    owner->Enable(m_Mode == 1);
    if (wxWindow* browse = FindWindow(CommandIds::ToWx(IDC_OWNER_FILTER_BROWSE)))
        browse->Enable(m_Mode == 1 && m_UserList != 0);
    if (m_Mode == 1) owner->SetFocus();
}

void CFilterByOwnerDlg::OnBrowse(wxCommandEvent&)
{
    MessageBus* bus = MessageBus::Current();
    if (!bus || !m_UserList) return;
    // The request carries both the window to answer and the message to answer with.
    bus->Send(m_UserList, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(this, *bus)),
              intptr_t(WM_BROWSE_RESULT2));
}

void CFilterByOwnerDlg::OnMessage(QxMessageEvent& event)
{
    if (event.GetMessage() != WM_BROWSE_RESULT2)
    {
        event.Skip();
        return;
    }
    if (const auto* chosen = reinterpret_cast<const wxString*>(event.GetLParam()))
    {
        // Reading first keeps the mode and the check box as the user has them now, since the write
        // below sets the controls from the members. A null text leaves everything as it is.
        UpdateData(true);
        m_Owner = *chosen;
        UpdateData(false);
    }
    event.SetResult(1);
}

void CFilterByOwnerDlg::OnOK(wxCommandEvent&)
{
    UpdateData(true);
    EndModal(wxID_OK);
}
