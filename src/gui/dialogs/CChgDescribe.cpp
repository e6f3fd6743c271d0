/*
 * Shows the changelist text for editing and hands it back trimmed and without leading zeros.
 * DoModal prepares the controls before showing, and OnOK copies the text into m_Text, from which
 * GetNumber works.
 */
#include "CChgDescribe.h"

#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/textctrl.h>

using namespace guiplatform;

CChgDescribe::CChgDescribe(wxWindow* owner) : m_pOwner(owner) {}

int CChgDescribe::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CChgDescribe::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_CHANGE_DESCRIBE)) return false;
    auto* text =
        dynamic_cast<wxTextCtrl*>(FindWindow(CommandIds::ToWx(IDC_CHANGE_DESCRIBE_NUMBER)));
    if (!text) return false;
    text->ChangeValue(m_Text);
    text->SelectAll();
    text->SetFocus();
    // The text must be copied before the dialog closes, so OnOK does both itself.
    Bind(wxEVT_BUTTON, &CChgDescribe::OnOK, this, wxID_OK);
    Fit();
    CentreOnParent();
    return true;
}

void CChgDescribe::OnOK(wxCommandEvent&)
{
    if (auto* text =
            dynamic_cast<wxTextCtrl*>(FindWindow(CommandIds::ToWx(IDC_CHANGE_DESCRIBE_NUMBER))))
        m_Text = text->GetValue();
    EndModal(wxID_OK);
}

wxString CChgDescribe::GetNumber()
{
    m_Text.Trim(true).Trim(false);
    // "00120" stops at index 2 and gives "120"; "000" runs to the end and gives an empty string.
    size_t zeros = 0;
    while (zeros < m_Text.size() && m_Text[zeros] == '0')
        ++zeros;
    return m_Text.Mid(zeros);
}
