/*
 * Runs two yes/no options through one pair of integer fields that serve as both input and output.
 * Setup reads them as which options are on offer, greys out the boxes of the others and zeroes the
 * fields; OK then writes the box states back. The caller must therefore set both fields before
 * each DoModal, and finds zeroes after cancelling a dialog that was shown.
 */
#include "CResolveFlagsDlg.h"

#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>

using namespace guiplatform;

namespace
{
wxCheckBox* Box(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<wxCheckBox*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

CResolveFlagsDlg::CResolveFlagsDlg(wxWindow* owner) : m_pOwner(owner) {}

int CResolveFlagsDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CResolveFlagsDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_RESOLVE_FLAGS)) return false;
    auto* again = Box(this, IDC_RESOLVE_FLAGS_AGAIN);
    auto* text = Box(this, IDC_RESOLVE_FLAGS_TEXT);
    if (!again || !text) return false;
    // An option offered starts unchecked; one not offered cannot be chosen.
    again->Enable(m_ReResolve != 0);
    text->Enable(m_TextMerge != 0);
    // Cleared only once both Enable calls have read them: an entry of 1 and 0 leaves the first box
    // usable, the second grey and both fields 0.
    m_ReResolve = m_TextMerge = 0;
    again->SetValue(false);
    text->SetValue(false);
    Bind(wxEVT_BUTTON, &CResolveFlagsDlg::OnOK, this, wxID_OK);
    Fit();
    CentreOnParent();
    return true;
}

void CResolveFlagsDlg::OnOK(wxCommandEvent&)
{
    // Box needs no null test here, because setup fails before the dialog shows when either box is
    // missing.
    m_ReResolve = Box(this, IDC_RESOLVE_FLAGS_AGAIN)->GetValue();
    m_TextMerge = Box(this, IDC_RESOLVE_FLAGS_TEXT)->GetValue();
    EndModal(wxID_OK);
}
