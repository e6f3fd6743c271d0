#include "CQxSpecSheet.h"

#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_SendSpec.h"
#include "CDialogPlacement.h"
#include "CMsgBox.h"
#include "CQxAppState.h"
#include "CQxClient.h"
#include "CQxCommandRunner.h"
#include "CQxJob.h"
#include "CQxListCtrl.h"
#include "CQxPaneView.h"
#include "CQxPlacedDialog.h"
#include "CQxSpecDlg.h"
#include "CQxUnchangedFilesCheck.h"
#include "CommandIds.h"
#include "HostErrors.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxWideText.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datetime.h>
#include <wx/display.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <variant>
#include <vector>

namespace
{
using guiplatform::CommandIds::ToWx;

constexpr int kButtonGap = 6;
// The result that tells the owner the program closed the sheet.
constexpr int kResultClosedByProgram = 3;
// The client form's submit options count from here only above this level.
constexpr int kLevelClientSubmitOptions = kLevelSubmitRevertUnchanged + 1;
// m_SubmitOptions: 1 submit, 2 revert, 3 leave; 4 added for "reopen".
constexpr int kClientOptionRevert = 2;
constexpr int kClientOptionReopen = 4;
// The connection errors after which a refused submit may be tried again,
// by their socket names and by the system's own texts for them.
struct ConnectionError
{
    const wchar_t* name;
    int number;
};
constexpr ConnectionError kConnectionErrors[] = {{L"WSAECONNABORTED", ECONNABORTED},
                                                 {L"WSAECONNREFUSED", ECONNREFUSED},
                                                 {L"WSAECONNRESET", ECONNRESET},
                                                 {L"WSAETIMEDOUT", ETIMEDOUT},
                                                 {L"WSAEHOSTUNREACH", EHOSTUNREACH}};

bool IsConnectionError(const std::wstring& text)
{
    return std::any_of(std::begin(kConnectionErrors), std::end(kConnectionErrors),
                       [&text](const ConnectionError& e)
                       {
                           return text.find(e.name) != std::wstring::npos ||
                                  text.find(WideFromUtf8(platform::ErrnoText(e.number))) !=
                                      std::wstring::npos;
                       });
}

CQxSettings* Settings()
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}

int ServerLevel()
{
    CQxAppState* app = GetAppState();
    return app ? app->m_ServerState.m_ServerLevel.load() : 0;
}

// The choice of the settings: submit, or with "SubmitOnlyChged" revert or
// leave the unchanged files.
int ChoiceOfSettings(const CQxSettings& s)
{
    if (!s.m_SubmitOnlyChged.load()) return CCmd_SendSpec::kSubmitUnchanged;
    return s.m_RevertUnchged.load() ? CCmd_SendSpec::kRevertUnchanged
                                    : CCmd_SendSpec::kLeaveUnchanged;
}
} // namespace

CQxSpecSheet::SubmitOptions CQxSpecSheet::SubmitOptionsFor(int level, const CQxSettings& s,
                                                           int clientOption)
{
    SubmitOptions o;
    // Without the choice on screen only "SubmitOnlyChged" counts.
    o.choice = s.m_SubmitOnlyChged.load() ? CCmd_SendSpec::kLeaveUnchanged
                                          : CCmd_SendSpec::kSubmitUnchanged;
    if (level < kLevelSubmitReopen) return o;
    o.reopenShown = true;
    o.reopen = s.m_AutoReopen.load() != 0;
    if (level < kLevelSubmitRevertUnchanged) return o;
    o.choiceShown = true;
    if (level >= kLevelClientSubmitOptions && s.m_UseClientSpecSubmitOpts.load() &&
        clientOption != 0)
    {
        const int kind = clientOption % kClientOptionReopen;
        o.choice = kind == 1                     ? CCmd_SendSpec::kSubmitUnchanged
                   : kind == kClientOptionRevert ? CCmd_SendSpec::kRevertUnchanged
                                                 : CCmd_SendSpec::kLeaveUnchanged;
        o.reopen = clientOption > kClientOptionReopen;
        return o;
    }
    o.choice = ChoiceOfSettings(s);
    return o;
}

void CQxSpecSheet::SentSubmitOptions(int level, bool reopen, int choice, bool& sentReopen,
                                     int& sentMode)
{
    sentReopen = reopen && level >= kLevelSubmitReopen;
    sentMode = level >= kLevelSubmitRevertUnchanged ? choice : CCmd_SendSpec::kSubmitUnchanged;
}

std::wstring CQxSpecSheet::PlacementName(int type)
{
    switch (type)
    {
    case CCmd_Describe::kBranch:
        return L"BranchSpecDlg";
    case CCmd_Describe::kChange:
        return L"ChangeSpecDlg";
    case CCmd_Describe::kClient:
        return L"ClientSpecDlg";
    case CCmd_Describe::kJob:
        return L"JobSpecDlg";
    case CCmd_Describe::kLabel:
        return L"LabelSpecDlg";
    case CCmd_Describe::kUser:
        return L"UserSpecDlg";
    default:
        return std::wstring();
    }
}

// Made with a size of its own until the fit sizes it to its page within
// the work area: a default size would ask the work area a second time.
CQxSpecSheet::CQxSpecSheet(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition,
               wxSize(CQxSpecDlg::kMinHeight, CQxSpecDlg::kMinHeight),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetName("SpecSheet");
    m_pPage = new CQxSpecDlg(this);
    m_pPage->SetDefaultAction([this] { Store(); });
    m_pPage->m_OnModified = [this] { m_pConsole->Disable(); };
    // No store while the server is asked which files are unchanged.
    m_pPage->m_OnChecking = [this](bool checking)
    {
        m_pOk->Enable(!checking);
        if (m_pUpdate) m_pUpdate->Enable(!checking);
    };
    m_pOk = MakeButton(wxID_OK, IDS_FORM_BUTTON_UPDATE);
    m_pConsole = MakeButton(ToWx(IDC_SPEC_CONSOLE_EDIT), IDS_FORM_BUTTON_CONSOLE);
    m_pCancel = MakeButton(ToWx(IDC_SPEC_CANCEL), IDS_FORM_BUTTON_CANCEL);
    m_pFields = MakeButton(ToWx(IDC_SPEC_FIELD_DESCRIPTIONS), IDS_FORM_BUTTON_FIELDS);
    m_pOk->SetDefault();

    // The submit controls come with a changelist form, the sending row with
    // the first store: the other forms never show them.
    m_pButtonRow = new wxBoxSizer(wxHORIZONTAL);
    m_pButtonRow->AddStretchSpacer();
    for (wxButton* b : {m_pOk, m_pConsole, m_pCancel})
        m_pButtonRow->Add(b, 0, wxRIGHT, kButtonGap);
    m_pButtonRow->Add(m_pFields, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPage, 1, wxEXPAND);
    sizer->Add(m_pButtonRow, 0, wxEXPAND | wxALL, kButtonGap);
    SetSizer(sizer);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Store(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { StoreWithoutSubmit(); }, ToWx(IDC_SPEC_UPDATE));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EditInConsole(); }, ToWx(IDC_SPEC_CONSOLE_EDIT));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); }, ToWx(IDC_SPEC_CANCEL));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_pPage->ShowFieldDescriptions(); },
        ToWx(IDC_SPEC_FIELD_DESCRIPTIONS));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CancelSending(); }, ToWx(IDC_SPEC_CANCEL_SENDING));
    // Esc asks before discarding; the close box closes like Cancel.
    Bind(wxEVT_CHAR_HOOK,
         [this](wxKeyEvent& event)
         {
             if (event.GetKeyCode() == WXK_ESCAPE)
                 Escape();
             else
                 event.Skip();
         });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
    Bind(wxEVT_SHOW,
         [this](wxShowEvent& event)
         {
             if (event.IsShown()) m_pPage->m_bShown = true;
             event.Skip();
         });
    if (guiplatform::MessageBus::Current()) m_BusTarget = guiplatform::WindowTarget::Attach(this);
    m_pPage->m_ReplyTarget = m_BusTarget;
    Bind(wxEVT_QX_MESSAGE, &CQxSpecSheet::OnBusMessage, this);
    // The main window closes its modeless windows: the owner hears of it.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&)
        {
            if (!m_bModal && m_pCommand && IsShown())
                m_pCommand->EndSpecDlg(kResultClosedByProgram);
        },
        ToWx(WM_CLOSE_MODELESS));
}

wxButton* CQxSpecSheet::MakeButton(int id, uint32_t text)
{
    return new wxButton(this, id, wxString(LoadStringResource(text)));
}

void CQxSpecSheet::MakeSubmitControls()
{
    if (m_pUpdate) return;
    // Update stands after Submit, in the row and in the tab order.
    m_pUpdate = MakeButton(ToWx(IDC_SPEC_UPDATE), IDS_FORM_BUTTON_UPDATE);
    m_pUpdate->Hide();
    m_pUpdate->MoveAfterInTabOrder(m_pOk);
    m_pReopen = new wxCheckBox(this, ToWx(IDC_SPEC_REOPEN),
                               wxString(LoadStringResource(IDS_FORM_REOPEN_FILES)));
    m_pReopen->Hide();
    m_pChoiceLabel = new wxStaticText(this, ToWx(IDC_SPEC_UNCHANGED_LABEL),
                                      wxString(LoadStringResource(IDS_FORM_UNCHANGED_FILES_LABEL)));
    m_pChoiceLabel->Hide();
    const uint32_t choiceIds[] = {IDC_SPEC_SUBMIT_UNCHANGED, IDC_SPEC_REVERT_UNCHANGED,
                                  IDC_SPEC_LEAVE_UNCHANGED};
    const uint32_t choiceTexts[] = {IDS_FORM_UNCHANGED_SUBMIT, IDS_FORM_UNCHANGED_REVERT,
                                    IDS_FORM_UNCHANGED_LEAVE};
    for (int i = 0; i < 3; ++i)
    {
        m_pChoice[i] = new wxRadioButton(this, ToWx(choiceIds[i]),
                                         wxString(LoadStringResource(choiceTexts[i])),
                                         wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        m_pChoice[i]->Hide();
        m_pChoice[i]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnSubmitChoice(); });
    }
    size_t at = 0;
    m_pButtonRow->Insert(at++, m_pReopen, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, kButtonGap);
    m_pButtonRow->Insert(at++, m_pChoiceLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, kButtonGap);
    for (wxRadioButton* radio : m_pChoice)
        m_pButtonRow->Insert(at++, radio, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, kButtonGap);
    // After the stretch and Submit.
    m_pButtonRow->Insert(at + 2, m_pUpdate, 0, wxRIGHT, kButtonGap);
}

void CQxSpecSheet::MakeSendingRow()
{
    if (m_pProgress) return;
    m_pProgress = new wxStaticText(this, ToWx(IDC_SPEC_PROGRESS), wxString(), wxDefaultPosition,
                                   wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    m_pCancelSend = MakeButton(ToWx(IDC_SPEC_CANCEL_SENDING), IDS_FORM_CANCEL_SENDING);
    m_pProgress->Hide();
    m_pCancelSend->Hide();
    GetSizer()->Insert(1, m_pProgress, 1, wxEXPAND | wxALL, kButtonGap);
    GetSizer()->Insert(2, m_pCancelSend, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, kButtonGap);
}

CQxSpecSheet::~CQxSpecSheet()
{
    // A store still running answers to nobody.
    if (m_pSend) CQxCommandRunner::Get().Cancel(m_pSend);
    if (m_BusTarget)
        if (auto* bus = guiplatform::MessageBus::Current()) bus->Unregister(m_BusTarget);
}

bool CQxSpecSheet::SetSpec(const std::wstring& form, const std::wstring& definition, int type,
                           bool submit)
{
    m_Type = type;
    m_bSubmit = submit && type == CCmd_Describe::kChange;
    if (m_pCommand)
    {
        m_pPage->m_ServerKey = m_pCommand->GetServerKey();
        // What the list pane tells the form about the object.
        CQxSpecModel& model = m_pPage->Model();
        model.m_bNewObject = m_pCommand->m_NameCheck;
        // A new client's root, or one chosen before the form, is no change.
        model.m_bNoRootQuestion = m_pCommand->m_NewName || !m_pCommand->m_PresetRoot.empty();
        if (auto* view = reinterpret_cast<CQxPaneView*>(m_pCommand->m_NameListView))
            m_pPage->m_NameInList = [view](const std::wstring& name, bool names)
            {
                auto* list = dynamic_cast<CQxListCtrl*>(view->GetContent());
                return list && (names ? list->FindInNames(name) : list->FindInList(name)) >= 0;
            };
    }
    if (!m_pPage->SetSpec(form, definition, type, submit) || !m_pPage->BuildControls())
        return false;
    m_bBuilt = true;
    if (!m_RootPreset.empty())
        if (auto* edit = dynamic_cast<wxTextCtrl*>(m_pPage->ControlOf(L"Root")))
            edit->ChangeValue(wxString(m_RootPreset));
    m_pFields->Enable(!m_pPage->Model().GetCommentHeader().empty());
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_pPlacement = std::make_unique<CDialogPlacement>();
    m_pPlacement->Init(m_pPlaced.get(), PlacementName(type));
    ShowSubmitOptions(false); // the fit lays the sheet out
    FitToPage();
    return true;
}

void CQxSpecSheet::FitToPage()
{
    // The page's controls at their built size, within the work area.
    const wxSize buttons = m_pButtonRow->CalcMin();
    const wxSize min = m_pPage->MinimumSize();
    const int workArea = wxDisplay(this).GetClientArea().height;
    const wxSize page = CQxSpecDlg::ClampSize(min, min, workArea - buttons.y - 4 * kButtonGap);
    const int width = std::max(page.x, buttons.x + 2 * kButtonGap);
    SetClientSize(width, page.y + buttons.y + 2 * kButtonGap);
    SetMinClientSize(wxSize(width, CQxSpecDlg::kMinHeight));
    m_pPlacement->m_nMinWidth = GetSize().x;
    m_pPlacement->m_nMinHeight = CQxSpecDlg::kMinHeight;
    Layout();
}

void CQxSpecSheet::SetChangeOptions(bool checkJobs, bool submit, bool changedOnly, bool showFiles,
                                    bool selectedOnly, bool autoSend)
{
    m_bSubmit = submit && m_Type == CCmd_Describe::kChange;
    m_bAutoSend = autoSend;
    m_pPage->m_bCheckJobs = checkJobs;
    m_pPage->m_bMaySubmit = m_bSubmit;
    m_pPage->m_bCheckChangedOnly = changedOnly;
    m_pPage->m_bShowFiles = showFiles;
    m_pPage->m_bSelectedFilesOnly = selectedOnly;
    if (IQxPaneHost* host = QxPaneHost(); host && m_bSubmit)
        m_pPage->SetSubmitFiles(host->GetPaneOperations().GetSubmitFiles());
    ShowSubmitOptions(true);
    // The lists' ticks follow the options; a Files list shown or left
    // out builds the page again.
    if (m_bBuilt && m_Type == CCmd_Describe::kChange && !m_pPage->ApplyChangeOptions())
    {
        m_pPage->BuildControls();
        FitToPage();
    }
}

void CQxSpecSheet::ShowSubmitOptions(bool layout)
{
    if (m_bSubmit || m_Type == CCmd_Describe::kChange) MakeSubmitControls();
    const wxString ok =
        LoadStringResource(m_bSubmit ? IDS_FORM_BUTTON_SUBMIT : IDS_FORM_BUTTON_UPDATE);
    if (m_pOk->GetLabel() != ok) m_pOk->SetLabel(ok);
    SubmitOptions o;
    CQxAppState* app = GetAppState();
    if (m_bSubmit && app)
        o = SubmitOptionsFor(ServerLevel(), app->m_Settings, app->m_SubmitOptions.load());
    // A submit keeps Update beside it and leaves the console out.
    m_pConsole->Show(!m_bSubmit);
    if (m_pUpdate)
    {
        m_pUpdate->Show(m_bSubmit);
        m_pReopen->Show(o.reopenShown);
        m_pReopen->SetValue(o.reopen);
        m_pChoiceLabel->Show(o.choiceShown);
        for (int i = 0; i < 3; ++i)
        {
            m_pChoice[i]->Show(o.choiceShown);
            m_pChoice[i]->SetValue(i == o.choice);
        }
    }
    m_Choice = o.choice;
    m_pPage->m_OnSubmitMode = o.choice;
    if (layout) Layout();
}

void CQxSpecSheet::ApplySubmitOptions()
{
    if (!m_pUpdate) return;
    for (int i = 0; i < 3; ++i)
        if (m_pChoice[i]->GetValue()) m_Choice = i;
}

void CQxSpecSheet::OnSubmitChoice()
{
    ApplySubmitOptions();
    // Leaving unchanged files opened ticks only the changed ones.
    m_pPage->m_OnSubmitMode = m_Choice;
    m_pPage->m_bCheckChangedOnly = m_Choice == CCmd_SendSpec::kLeaveUnchanged;
    m_pPage->UncheckUnchangedFiles();
}

void CQxSpecSheet::SetClientRoot(const std::wstring& root, bool autoSend)
{
    // Asked again as the form ends: only the first call, before the
    // controls are built, presets anything.
    if (m_bBuilt) return;
    m_RootPreset = root;
    m_bAutoSend = autoSend;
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

void CQxSpecSheet::RestorePlacement()
{
    if (m_pPlacement && !m_pPlacement->m_strName.empty()) m_pPlacement->Restore();
}

void CQxSpecSheet::SavePlacement()
{
    if (m_pPlacement && !m_pPlacement->m_strName.empty() && IsShown()) m_pPlacement->Save();
}

bool CQxSpecSheet::CreateModeless(guiplatform::TargetId)
{
    RestorePlacement();
    // Sent at once, the form shows only when the store does not start or
    // fails.
    if (m_bAutoSend && Send(false))
        ;
    else if (!Show())
        return false;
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
    RestorePlacement();
    // Sent at once: the form stays only when the store fails.
    if (m_bAutoSend) CallAfter([this] { Send(false); });
    const int result = ShowModal();
    m_pPage->DestroyControls();
    return result;
}

void CQxSpecSheet::EndDialog(int result)
{
    if (m_bModal)
        EndModal(result);
    else
        Hide();
}

void CQxSpecSheet::CloseWith(int result)
{
    m_pPage->CancelFilesCheck();
    if (m_bModal)
        EndModal(result);
    else if (m_pCommand)
        m_pCommand->EndSpecDlg(result);
    else
        Hide();
}

void CQxSpecSheet::SetSending(bool sending)
{
    m_bSending = sending;
    MakeSendingRow();
    // While the form is sent only its cancel shows.
    m_pProgress->SetLabel(
        wxString(LoadStringResource(m_bSentSubmit ? IDS_FORM_SUBMITTING : IDS_FORM_UPDATING)));
    m_pPage->Show(!sending);
    GetSizer()->Show(m_pButtonRow, !sending, true);
    if (!sending)
    {
        // What the form and the level do not show stays hidden.
        SetChangeOptionsShown();
    }
    m_pProgress->Show(sending);
    m_pCancelSend->Show(sending);
    m_pCancelSend->Enable(sending);
    Layout();
    SetCursor(sending ? wxCursor(wxCURSOR_WAIT) : wxNullCursor);
}

void CQxSpecSheet::SetChangeOptionsShown()
{
    m_pConsole->Show(!m_bSubmit);
    if (!m_pUpdate) return;
    m_pUpdate->Show(m_bSubmit);
    SubmitOptions o;
    CQxAppState* app = GetAppState();
    if (m_bSubmit && app)
        o = SubmitOptionsFor(ServerLevel(), app->m_Settings, app->m_SubmitOptions.load());
    m_pReopen->Show(o.reopenShown);
    m_pChoiceLabel->Show(o.choiceShown);
    for (wxRadioButton* radio : m_pChoice)
        radio->Show(o.choiceShown);
}

void CQxSpecSheet::Store()
{
    Send(m_bSubmit);
}

void CQxSpecSheet::StoreWithoutSubmit()
{
    Send(false);
}

bool CQxSpecSheet::Send(bool submit)
{
    if (m_bSending || m_pPage->IsCheckingFiles()) return false;
    if (submit && !AnyFileChecked())
    {
        guiplatform::ShowAppMessageBox(this, wxString(LoadStringResource(IDS_FORM_SUBMIT_NO_FILES)),
                                       guiplatform::MB_OK | guiplatform::MB_ICONWARNING);
        return false;
    }
    if (!m_pCommand) return false;
    SavePlacement();
    // A refused check leaves everything as typed.
    if (!m_pPage->Model().ComposeSpecText()) return false;
    bool reopen = false;
    int mode = CCmd_SendSpec::kSubmitUnchanged;
    if (submit)
    {
        ApplySubmitOptions();
        SentSubmitOptions(ServerLevel(), m_pReopen && m_pReopen->GetValue(), m_Choice, reopen,
                          mode);
    }
    auto send = std::make_unique<CCmd_SendSpec>();
    // The edit command gives its key back when the sheet has closed.
    send->Init(m_BusTarget, true, true, m_pCommand->GetServerKey());
    // Sending before the command runs, so that a quick reply finds it so.
    m_bSentSubmit = submit;
    m_pSend = send.get();
    SetSending(true);
    if (!send->Run(m_Type, GetSpecText(), submit, m_pCommand->GetForce(), reopen, mode,
                   m_pCommand->GetUpdate()))
    {
        m_pSend = nullptr;
        SetSending(false);
        // The runner's refusal is in the status pane; the bar says what became of the form.
        if (IQxPaneHost* host = QxPaneHost())
            host->SetStatusBarText(wxString(LoadStringResource(IDS_FORM_STORE_NOT_STARTED)));
        return false;
    }
    send.release(); // the reply hands it back
    return true;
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
    SavePlacement();
    CloseWith(CCmd_EditSpec::kIdCancel);
}

void CQxSpecSheet::Escape()
{
    if (m_bSending) return;
    CQxSettings* s = Settings();
    if (m_pPage->m_bModified && s && !s->m_DontShowDiscardFormChgs.load())
    {
        bool dontShow = false;
        const int answer = ShowMsgBox(IDS_FORM_DISCARD_CHANGES_ASK,
                                      guiplatform::MB_ICONQUESTION | guiplatform::MB_DEFBUTTON2,
                                      IDC_MSGBOX_MIDDLE, this, &dontShow);
        if (answer == int(IDC_MSGBOX_MIDDLE)) return; // keep editing
        if (dontShow) s->SetDontShowDiscardFormChgs(1);
    }
    Cancel();
}

void CQxSpecSheet::CancelSending()
{
    if (!m_bSending || !m_pSend) return;
    const int answer = guiplatform::ShowAppMessageBox(
        this, wxString(LoadStringResource(IDS_CANCEL_COMMAND_ASK)),
        guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION | guiplatform::MB_DEFBUTTON2);
    // The reply still comes, as a cancelled store, and leaves the sending state.
    if (answer == guiplatform::IDYES && m_pSend)
        m_bCancelAsked = CQxCommandRunner::Get().Cancel(m_pSend);
}

void CQxSpecSheet::EditInConsole()
{
    if (m_bSending || m_pPage->m_bModified) return;
    if (m_pCommand)
    {
        m_pPage->m_TemplateName = m_pCommand->GetTemplateName();
        m_pPage->m_ServerKey = m_pCommand->GetServerKey();
    }
    if (!m_pPage->EditInConsole()) return;
    CloseWith(CCmd_EditSpec::kIdCancel);
    if (IQxPaneHost* host = QxPaneHost())
    {
        wxCommandEvent refresh(wxEVT_MENU, ToWx(ID_VIEW_REFRESH_ACTIVE_PANE));
        host->HostWindow().GetEventHandler()->AddPendingEvent(refresh);
    }
}

void CQxSpecSheet::OnBusMessage(guiplatform::QxMessageEvent& event)
{
    if (event.GetMessage() == WM_BROWSE_DIALOG_DONE)
    {
        m_pPage->OnFieldDescriptionsDone(reinterpret_cast<wxWindow*>(event.GetLParam()));
        event.SetResult(1);
        return;
    }
    if (event.GetMessage() == WM_SPEC_UNCHANGED_DONE)
    {
        m_pPage->OnUnchangedFilesDone(event.TakePayload<CQxUnchangedFilesCheck>());
        return;
    }
    if (event.GetMessage() != WM_SENDSPEC_DONE) return event.Skip();
    std::unique_ptr<CCmd_SendSpec> send = event.TakePayload<CCmd_SendSpec>();
    m_pSend = nullptr;
    SetSending(false);
    if (!send || !m_pCommand) return;
    if (send->GetError())
    {
        if (!IsShown()) Show(); // a form sent at once is corrected by hand
        // The error is in the status pane. A submit the server refused ends
        // the form; after a lost connection, or a refused store, the form
        // stays for another try.
        const bool connection = IsConnectionError(send->GetErrorText());
        const bool cancelled = m_bCancelAsked;
        m_bCancelAsked = false;
        if (m_bSentSubmit && !connection && !cancelled) CloseWith(kResultFailed);
        return;
    }
    m_bSaved = true;
    m_pCommand->m_StoredChange = send->GetNewChange();
    m_pCommand->m_ViewChanged = m_pPage->Model().m_bViewChanged;
    CloseWith(m_bSentSubmit ? CCmd_EditSpec::kIdYes : CCmd_EditSpec::kIdOk);
}

void CQxSpecSheet::UpdateObject(CQxRowObject row)
{
    if (auto** client = std::get_if<CQxClient*>(&row); client && *client && m_pPage)
    {
        const CQxSpecModel& model = m_pPage->Model();
        (*client)->Create(model.StoredValue(L"Client"), model.StoredValue(L"Owner"),
                          model.StoredValue(L"Host"),
                          wxDateTime::Now().Format("%Y/%m/%d").ToStdWstring(),
                          model.StoredValue(L"Root"), model.StoredValue(L"Description"));
        return;
    }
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
