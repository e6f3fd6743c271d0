/*
 * Asks for the name of a job to describe and can turn a bare number into a job name. ShowModal
 * loads the dialog from its resource and fills it from the members; OnOk writes the answers back
 * to them before the dialog ends, so the caller reads them after wxID_OK. A cancel leaves them as
 * they were.
 */
#include "CJobDescribe.h"

#include "CommandIds.h"
#include "QxJobSpec.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

CJobDescribe::CJobDescribe(wxWindow* parent, const std::wstring& name, bool convert)
    : m_pParent(parent), m_JobName(name), m_ConvertNumber(convert)
{
}

// With convert on, "42" is padded to "000042" and put into the job-name pattern; a number of seven
// digits keeps them all. Other names skip the pattern.
wxString CJobDescribe::ConvertedName(const wxString& typed, bool convert)
{
    const std::wstring name = QxJobSpec::DescribeName(typed.ToStdWstring(), convert);
    if (!convert || !QxJobSpec::IsNumber(name)) return wxString(name);
    // The job-name pattern takes the number's value in six digits.
    return FormatStringResource(
        IDS_LIST_JOB_NUMBER, {wxString::Format("%06ld", std::wcstol(name.c_str(), nullptr, 10))});
}

int CJobDescribe::ShowModal()
{
    if (!LoadDialogResource(this, m_pParent, IDD_JOB_DESCRIBE)) return wxID_CANCEL;
    auto* edit = Control<wxTextCtrl>(this, IDC_JOB_DESCRIBE_NAME);
    auto* box = Control<wxCheckBox>(this, IDC_JOB_DESCRIBE_CONVERT);
    // A dialog lacking either control counts as cancelled.
    if (!edit || !box) return wxID_CANCEL;
    edit->SetValue(m_JobName);
    edit->SelectAll();
    box->SetValue(m_ConvertNumber);
    Bind(wxEVT_BUTTON, &CJobDescribe::OnOk, this, wxID_OK);
    edit->SetFocus();
    return wxDialog::ShowModal();
}

void CJobDescribe::OnOk(wxCommandEvent&)
{
    auto* edit = Control<wxTextCtrl>(this, IDC_JOB_DESCRIBE_NAME);
    auto* box = Control<wxCheckBox>(this, IDC_JOB_DESCRIBE_CONVERT);
    m_ConvertNumber = box && box->GetValue();
    m_JobName = ConvertedName(edit ? edit->GetValue() : wxString(), m_ConvertNumber);
    if (edit) edit->SetValue(m_JobName);
    EndModal(wxID_OK);
}
