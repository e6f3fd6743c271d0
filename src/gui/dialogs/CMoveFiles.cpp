/*
 * Lets the user pick a target changelist and turns the picked text back into a number.
 * OnInitDialog fills the list from m_Choices, so the opener sets them before DoModal; OnOK leaves
 * the result in m_Number and m_bNewChange, to be read after IDOK.
 */
#include "CMoveFiles.h"

#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/choice.h>

using namespace guiplatform;

CMoveFiles::CMoveFiles(wxWindow* owner) : m_pOwner(owner) {}

int CMoveFiles::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

int CMoveFiles::LeadingNumber(const wxString& choice)
{
    long number = 0;
    for (wxUniChar c : choice)
    {
        // Stops at the first character that is no digit, so "1234 fix" gives 1234, or before
        // another digit could overflow an int: at most 214748363 is extended, to 2147483639 at the
        // highest.
        if (c < '0' || c > '9' || number > (INT32_MAX - 9) / 10) break;
        number = number * 10 + (c - '0');
    }
    return int(number);
}

bool CMoveFiles::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_MOVE_FILES)) return false;
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(CommandIds::ToWx(IDC_MOVE_FILES_CHANGE)));
    if (!choice) return false;
    for (const wxString& c : m_Choices)
        choice->Append(c);
    if (!m_Choices.empty()) choice->SetSelection(0);
    Bind(wxEVT_BUTTON, &CMoveFiles::OnOK, this, wxID_OK);
    Fit();
    CentreOnParent();
    return true;
}

void CMoveFiles::OnOK(wxCommandEvent&)
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(CommandIds::ToWx(IDC_MOVE_FILES_CHANGE)));
    if (!choice || choice->GetSelection() == wxNOT_FOUND) return;
    const wxString text = choice->GetString(unsigned(choice->GetSelection()));
    if (text == LoadStringResource(IDS_PENDING_DEFAULT_CAPTION))
        m_Number = 0;
    else if (text == LoadStringResource(IDS_PENDING_NEW_CHANGE_CHOICE))
    {
        // No changelist made: the user chooses again.
        const int made = m_NewChangelist ? m_NewChangelist() : -1;
        // An unset m_NewChangelist ends here too; the dialog stays open with m_Number untouched.
        if (made == -1) return;
        m_Number = made;
        m_bNewChange = true;
    }
    else
        m_Number = LeadingNumber(text);
    EndModal(wxID_OK);
}
