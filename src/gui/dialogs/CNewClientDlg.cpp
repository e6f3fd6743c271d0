/*
 * Asks for one name and checks it before closing. SetKind and the public fields are set before
 * DoModal, because OnInitDialog puts them into the controls and picks the texts by kind. OnOK
 * writes the controls back and keeps the dialog open with a message until the name passes.
 */
#include "CNewClientDlg.h"

#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

CNewClientDlg::CNewClientDlg(wxWindow* owner) : m_pOwner(owner) {}

int CNewClientDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

wxString CNewClientDlg::GetName()
{
    m_Name.Trim(true).Trim(false);
    return m_Name;
}

bool CNewClientDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_NEW_CLIENT)) return false;
    auto* edit = Control<wxTextCtrl>(this, IDC_NEW_CLIENT_NAME);
    if (!edit) return false;
    SetTitle(FormatStringResource(IDS_NEW_NAME_CAPTION, {m_Kind}));
    if (auto* label = Control<wxStaticText>(this, IDC_NEW_CLIENT_LABEL))
        label->SetLabel("&" + m_Kind + ":");
    auto* wizard = Control<wxCheckBox>(this, IDC_NEW_NAME_WIZARD);
    // Other kinds leave the box as the template has it; OnOK counts a tick only in an enabled box.
    if (wizard && m_Kind == LoadStringResource(IDS_CLIENT_KIND))
    {
        wizard->Enable();
        wizard->Show();
    }
    if (wizard) wizard->SetValue(m_bUseWizard);
    edit->ChangeValue(m_Name);
    edit->SetInsertionPointEnd();
    edit->SetFocus();
    Bind(wxEVT_BUTTON, &CNewClientDlg::OnOK, this, wxID_OK);
    Fit();
    CentreOnParent();
    return true;
}

void CNewClientDlg::OnOK(wxCommandEvent&)
{
    // Checked on the text as typed: a trailing blank is refused too.
    if (auto* edit = Control<wxTextCtrl>(this, IDC_NEW_CLIENT_NAME)) m_Name = edit->GetValue();
    if (auto* wizard = Control<wxCheckBox>(this, IDC_NEW_NAME_WIZARD))
        m_bUseWizard = wizard->IsEnabled() && wizard->GetValue();
    const wxString kind = m_Kind.Lower();
    wxString message;
    // The first check that fails picks the message. For a label, "a b" is refused for its blank; a
    // file specification skips the first two checks but not the one for a leading dash.
    if (m_Kind != kKindFilespec && m_Name.Find(' ') != wxNOT_FOUND)
        message = FormatStringResource(IDS_NEW_NAME_BLANK, {kind});
    else if (m_Kind != kKindFilespec && !m_SelectedName.empty() && m_Name == m_SelectedName)
        message = FormatStringResource(IDS_NEW_NAME_EXISTS, {m_SelectedName, kind, kind});
    // The server would take such a name for an option of its command.
    else if (wxString(m_Name).Trim(false).StartsWith("-"))
        message = LoadStringResource(IDS_NEW_NAME_OPTION);
    // A refused name stays in m_Name as typed, since the dash check trims a copy.
    if (message.empty())
    {
        EndModal(wxID_OK);
        return;
    }
    ShowAppMessageBox(this, message, MB_OK | MB_ICONERROR);
}
