/*
 * Shows a spec form as plain text in a resizable dialog and sends the edited text through
 * CCmd_SendSpec. SetSpec loads the form and the state that later calls rely on, so it comes first.
 * OK starts an asynchronous send, and the reply arrives as a bus message that either closes the
 * sheet or unlocks it for another try. Closing takes one of two routes: EndModal after DoModal, or
 * the edit command's EndSpecDlg when modeless.
 */
#include "PlainSpecSheet.h"

#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_SendSpec.h"
#include "CQxAppState.h"
#include "CQxJob.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace
{
// The client form's submit options as the unchanged-files mode.
int UnchangedMode()
{
    CQxAppState* app = GetAppState();
    // Without an app state the value is 0, which lands in the default case and submits unchanged
    // files too.
    switch (app ? app->m_SubmitOptions.load() : 0)
    {
    case 2:
        return CCmd_SendSpec::kRevertUnchanged;
    case 3:
        return CCmd_SendSpec::kLeaveUnchanged;
    default:
        return CCmd_SendSpec::kSubmitUnchanged;
    }
}
} // namespace

PlainSpecSheet::PlainSpecSheet(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(640, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetName("SpecSheetStandIn");
    m_pText = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_DONTWRAP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pText, 1, wxEXPAND | wxALL, 6);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizer(sizer);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Store(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); }, wxID_CANCEL);
    // The event is not skipped, so the default close handling stays out and Cancel alone decides
    // whether the sheet goes away.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
    if (guiplatform::MessageBus::Current()) m_BusTarget = guiplatform::WindowTarget::Attach(this);
    Bind(wxEVT_QX_MESSAGE, &PlainSpecSheet::OnBusMessage, this);
}

PlainSpecSheet::~PlainSpecSheet()
{
    if (m_BusTarget)
        if (auto* bus = guiplatform::MessageBus::Current()) bus->Unregister(m_BusTarget);
}

bool PlainSpecSheet::SetSpec(const std::wstring& form, const std::wstring& definition, int type,
                             bool submit)
{
    m_Form = form;
    m_Definition = definition;
    m_Type = type;
    // The submit flag survives only for a change; for other types it is dropped even if the caller
    // asks for it.
    m_bSubmit = submit && type == CCmd_Describe::kChange;
    wxString text(form);
    text.Replace("\r\n", "\n");
    m_pText->SetValue(text);
    return !form.empty();
}

void PlainSpecSheet::SetChangeOptions(bool, bool submit, bool, bool, bool, bool)
{
    // Tests the type stored by SetSpec, so calling this earlier would judge the flag against the
    // wrong type.
    m_bSubmit = submit && m_Type == CCmd_Describe::kChange;
}

std::wstring PlainSpecSheet::GetSpecText()
{
    return m_pText->GetValue().ToStdWstring();
}

void PlainSpecSheet::UpdateObject(CQxRowObject row)
{
    auto** job = std::get_if<CQxJob*>(&row);
    if (!job || !*job) return;
    // The definition names each field with its code ("Name;code:101;..;;");
    // the job takes the stored form's values in that order.
    std::vector<std::wstring> values;
    std::vector<int> codes;
    const std::wstring form = GetSpecText();
    for (size_t at = 0; at < m_Definition.size();)
    {
        size_t end = m_Definition.find(L";;", at);
        // A last entry without ";;" runs to the end of the text; at then passes the size and the
        // loop stops.
        if (end == std::wstring::npos) end = m_Definition.size();
        const std::wstring entry = m_Definition.substr(at, end - at);
        at = end + 2;
        const size_t semi = entry.find(L';');
        const size_t code = entry.find(L"code:");
        if (semi == std::wstring::npos || code == std::wstring::npos) continue;
        std::wstring value = GetSpecFieldValue(entry.substr(0, semi), form);
        while (!value.empty() && (value.back() == L'\n' || value.back() == L'\r'))
            value.pop_back();
        values.push_back(value);
        // For "Job;code:101;rq" the match is at 4, so parsing starts at 9 and stops at the
        // semicolon, giving 101. Value and code are pushed together, which keeps their indexes
        // aligned.
        codes.push_back(int(std::wcstol(entry.c_str() + code + 5, nullptr, 10)));
    }
    (*job)->m_Values.clear();
    (*job)->m_Codes.clear();
    (*job)->Create(values, codes);
}

std::wstring PlainSpecSheet::GetChangeDescription()
{
    return GetSpecFieldValue(L"Description", GetSpecText());
}

bool PlainSpecSheet::CreateModeless(guiplatform::TargetId)
{
    return Show();
}

int PlainSpecSheet::DoModal()
{
    // Set before ShowModal blocks, because the button and bus handlers read it while the dialog
    // runs.
    m_bModal = true;
    return ShowModal() == wxID_OK ? CCmd_EditSpec::kIdOk : CCmd_EditSpec::kIdCancel;
}

void PlainSpecSheet::EndDialog(int result)
{
    if (m_bModal)
        EndModal(result == CCmd_EditSpec::kIdOk ? wxID_OK : wxID_CANCEL);
    else
        Hide();
}

void PlainSpecSheet::Store()
{
    if (m_bStoring || !m_pCommand) return;
    auto send = std::make_unique<CCmd_SendSpec>();
    // The edit command gives its key back when the sheet has closed.
    send->Init(m_BusTarget, true, true, m_pCommand->GetServerKey());
    // If Run fails, the unique_ptr deletes the command and the sheet stays editable.
    if (!send->Run(m_Type, GetSpecText(), m_bSubmit, false, false, UnchangedMode())) return;
    send.release(); // the reply hands it back
    m_bStoring = true;
    m_pText->Enable(false);
}

void PlainSpecSheet::Cancel()
{
    // While a send is pending, Cancel and the close box do nothing, so the sheet is still there
    // for the reply.
    if (m_bStoring) return;
    if (m_bModal)
        EndModal(wxID_CANCEL);
    else if (m_pCommand)
        m_pCommand->EndSpecDlg(CCmd_EditSpec::kIdCancel);
}

void PlainSpecSheet::OnBusMessage(guiplatform::QxMessageEvent& event)
{
    if (event.GetMessage() != WM_SENDSPEC_DONE) return event.Skip();
    std::unique_ptr<CCmd_SendSpec> send = event.TakePayload<CCmd_SendSpec>();
    // Unlocked before the error check, so that after a failed send the user can correct the text
    // and press OK again.
    m_bStoring = false;
    m_pText->Enable(true);
    if (!send || send->GetError() || !m_pCommand) return; // the error is in the status pane
    m_bSaved = true;
    m_pCommand->m_StoredChange = send->GetNewChange();
    if (m_bModal)
        EndModal(wxID_OK);
    else
        m_pCommand->EndSpecDlg(CCmd_EditSpec::kIdOk);
}
