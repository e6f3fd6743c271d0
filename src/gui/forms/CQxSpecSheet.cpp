#include "CQxSpecSheet.h"

#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_SendSpec.h"
#include "CQxAppState.h"
#include "CQxJob.h"
#include "CQxSpecDlg.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cwchar>
#include <variant>
#include <vector>

namespace
{
// The client form's submit options as the unchanged-files mode.
int UnchangedMode()
{
    CQxAppState* app = GetAppState();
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

constexpr int kButtonGap = 6;
// The result that tells the owner the program closed the sheet.
constexpr int kResultClosedByProgram = 3;
} // namespace

CQxSpecSheet::CQxSpecSheet(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetName("SpecSheet");
    m_pPage = new CQxSpecDlg(this);
    m_pPage->SetDefaultAction([this] { Store(); });
    m_pOk = new wxButton(this, wxID_OK, wxString(LoadStringResource(IDS_FORM_BUTTON_UPDATE)));
    auto* cancel =
        new wxButton(this, wxID_CANCEL, wxString(LoadStringResource(IDS_FORM_BUTTON_CANCEL)));
    m_pOk->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_pOk, 0, wxRIGHT, kButtonGap);
    buttons->Add(cancel, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPage, 1, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, kButtonGap);
    SetSizer(sizer);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Store(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
    if (guiplatform::MessageBus::Current()) m_BusTarget = guiplatform::WindowTarget::Attach(this);
    Bind(wxEVT_QX_MESSAGE, &CQxSpecSheet::OnBusMessage, this);
    // The main window closes its modeless windows: the owner hears of it.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&)
        {
            if (!m_bModal && m_pCommand && IsShown())
                m_pCommand->EndSpecDlg(kResultClosedByProgram);
        },
        guiplatform::CommandIds::ToWx(WM_CLOSE_MODELESS));
}

CQxSpecSheet::~CQxSpecSheet()
{
    if (m_BusTarget)
        if (auto* bus = guiplatform::MessageBus::Current()) bus->Unregister(m_BusTarget);
}

bool CQxSpecSheet::SetSpec(const std::wstring& form, const std::wstring& definition, int type,
                           bool submit)
{
    m_Type = type;
    m_bSubmit = submit && type == CCmd_Describe::kChange;
    if (!m_pPage->SetSpec(form, definition, type, submit) || !m_pPage->BuildControls())
        return false;
    m_pOk->SetLabel(
        wxString(LoadStringResource(m_bSubmit ? IDS_FORM_BUTTON_SUBMIT : IDS_FORM_BUTTON_UPDATE)));
    // The page's controls at their built size, within the work area.
    const wxSize buttons = m_pOk->GetBestSize();
    const wxSize min = m_pPage->MinimumSize();
    const int workArea = wxDisplay(this).GetClientArea().height;
    const wxSize page = CQxSpecDlg::ClampSize(min, min, workArea - buttons.y - 4 * kButtonGap);
    SetClientSize(page.x, page.y + buttons.y + 2 * kButtonGap);
    SetMinClientSize(wxSize(min.x, CQxSpecDlg::kMinHeight));
    Layout();
    return true;
}

void CQxSpecSheet::SetChangeOptions(bool, bool submit, bool, bool, bool, bool)
{
    m_bSubmit = submit && m_Type == CCmd_Describe::kChange;
    m_pOk->SetLabel(
        wxString(LoadStringResource(m_bSubmit ? IDS_FORM_BUTTON_SUBMIT : IDS_FORM_BUTTON_UPDATE)));
}

void CQxSpecSheet::SetClientRoot(const std::wstring& root, bool)
{
    m_RootPreset = root;
    if (root.empty()) return;
    if (auto* edit = dynamic_cast<wxTextCtrl*>(m_pPage->ControlOf(L"Root")))
        edit->ChangeValue(wxString(root));
}

std::wstring CQxSpecSheet::GetSpecText()
{
    return m_pPage->Model().GetSpecText();
}

std::wstring CQxSpecSheet::GetChangeDescription()
{
    return m_pPage->Model().GetChangeDescription();
}

void CQxSpecSheet::DestroyControls()
{
    m_pPage->DestroyControls();
    Hide();
}

bool CQxSpecSheet::CreateModeless(guiplatform::TargetId)
{
    if (!Show()) return false;
    if (IQxPaneHost* host = QxPaneHost())
    {
        host->AddModelessWindow(this);
        m_bListed = true;
    }
    return true;
}

void CQxSpecSheet::Discard()
{
    // A listed sheet leaves the main window's list as it goes.
    IQxPaneHost* host = m_bListed ? QxPaneHost() : nullptr;
    if (host)
        host->OnModelessClosed(this);
    else
        Destroy();
}

int CQxSpecSheet::DoModal()
{
    m_bModal = true;
    return ShowModal() == wxID_OK ? CCmd_EditSpec::kIdOk : CCmd_EditSpec::kIdCancel;
}

void CQxSpecSheet::EndDialog(int result)
{
    if (m_bModal)
        EndModal(result == CCmd_EditSpec::kIdOk ? wxID_OK : wxID_CANCEL);
    else
        Hide();
}

void CQxSpecSheet::SetSending(bool sending)
{
    m_bSending = sending;
    m_pPage->Enable(!sending);
    m_pOk->Enable(!sending);
}

void CQxSpecSheet::Store()
{
    if (m_bSending) return;
    if (m_bSubmit && !AnyFileChecked())
    {
        guiplatform::ShowAppMessageBox(this, wxString(LoadStringResource(IDS_FORM_SUBMIT_NO_FILES)),
                                       guiplatform::MB_OK | guiplatform::MB_ICONWARNING);
        return;
    }
    if (!m_pCommand) return;
    // A refused check leaves everything as typed.
    if (!m_pPage->Model().ComposeSpecText()) return;
    auto send = std::make_unique<CCmd_SendSpec>();
    // The edit command gives its key back when the sheet has closed.
    send->Init(m_BusTarget, true, true, m_pCommand->GetServerKey());
    // Sending before the command runs, so that a quick reply finds it so.
    SetSending(true);
    if (!send->Run(m_Type, GetSpecText(), m_bSubmit, false, false, UnchangedMode()))
    {
        SetSending(false);
        // The runner's refusal is in the status pane; the bar says what became of the form.
        if (IQxPaneHost* host = QxPaneHost())
            host->SetStatusBarText(wxString(LoadStringResource(IDS_FORM_STORE_NOT_STARTED)));
        return;
    }
    send.release(); // the reply hands it back
}

bool CQxSpecSheet::AnyFileChecked()
{
    const CSpecData& d = m_pPage->Model().Store();
    const int field = d.Find(L"Files");
    std::vector<IQxSpecFormView::CheckRow> rows;
    // Without a Files list there is nothing to check.
    if (field < 0 || !m_pPage->GetCheckRows(field, L"Files", rows)) return true;
    return std::any_of(rows.begin(), rows.end(),
                       [](const IQxSpecFormView::CheckRow& r)
                       { return r.checked && !r.text.empty(); });
}

void CQxSpecSheet::Cancel()
{
    if (m_bSending) return;
    if (m_bModal)
        EndModal(wxID_CANCEL);
    else if (m_pCommand)
        m_pCommand->EndSpecDlg(CCmd_EditSpec::kIdCancel);
    else
        Hide();
}

void CQxSpecSheet::OnBusMessage(guiplatform::QxMessageEvent& event)
{
    if (event.GetMessage() != WM_SENDSPEC_DONE) return event.Skip();
    std::unique_ptr<CCmd_SendSpec> send = event.TakePayload<CCmd_SendSpec>();
    SetSending(false);
    if (!send || send->GetError() || !m_pCommand) return; // the error is in the status pane
    m_bSaved = true;
    m_pCommand->m_StoredChange = send->GetNewChange();
    if (m_bModal)
        EndModal(wxID_OK);
    else
        m_pCommand->EndSpecDlg(CCmd_EditSpec::kIdOk);
}

void CQxSpecSheet::UpdateObject(CQxRowObject row)
{
    auto** job = std::get_if<CQxJob*>(&row);
    if (!job || !*job || !m_pPage) return;
    // The definition names each field with its code ("Name;code:101;..;;").
    const CQxSpecModel& model = m_pPage->Model();
    const std::wstring& definition = model.GetDefinition();
    std::vector<std::wstring> values;
    std::vector<int> codes;
    for (size_t at = 0; at < definition.size();)
    {
        size_t end = definition.find(L";;", at);
        if (end == std::wstring::npos) end = definition.size();
        const std::wstring entry = definition.substr(at, end - at);
        at = end + 2;
        const size_t semi = entry.find(L';');
        const size_t code = entry.find(L"code:");
        if (semi == std::wstring::npos || code == std::wstring::npos) continue;
        values.push_back(model.StoredValue(entry.substr(0, semi)));
        codes.push_back(int(std::wcstol(entry.c_str() + code + 5, nullptr, 10)));
    }
    (*job)->m_Values.clear();
    (*job)->m_Codes.clear();
    (*job)->Create(values, codes);
}
