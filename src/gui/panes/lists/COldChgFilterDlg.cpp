/*
 * Runs a modal dialog that copies a set of public members into controls and back again. DoModal
 * builds the window from a resource template, OnInitDialog checks and wires the controls, and
 * UpdateData moves values in either direction. A handler that changes one member and writes the
 * controls again must read them first, or the user's other edits are lost. The enabling rules run
 * after the first write because they look at the boxes and at m_FileChoice. Browsing is
 * asynchronous: a request is posted to another pane and the chosen name comes back later as a bus
 * message.
 */
#include "COldChgFilterDlg.h"

#include "COldChgRevRangeDlg.h"
#include "CQxAppState.h"
#include "CQxPlacedDialog.h"
#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

using namespace guiplatform;

namespace
{
// Above this level the pending mode takes typed and selected files.
constexpr int kPendingFilesLevel = 20;
constexpr int kUsersPane = 3, kClientsPane = 4;
// The position in this table is the FileChoice value: UpdateData stores the index of the checked
// button in m_FileChoice and uses it to set the button again. The order must therefore follow the
// enum.
const uint32_t kChoices[] = {IDC_OLDCHG_FILTER_ALL_FILES, IDC_OLDCHG_FILTER_CLIENT_VIEW,
                             IDC_OLDCHG_FILTER_TYPED, IDC_OLDCHG_FILTER_SELECTION_CHOICE};

// Gives null both for an id that is not found and for a control of another type. OnInitDialog
// tests the boxes, edits, radio buttons and the combo once, and the later code dereferences them
// on the strength of that.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

void EnableControl(wxWindow* dialog, uint32_t id, bool on)
{
    if (wxWindow* w = Control<wxWindow>(dialog, id)) w->Enable(on);
}
} // namespace

// The base is default-constructed, so there is no window yet. The parent is stored because the
// dialog is only created in OnInitDialog.
COldChgFilterDlg::COldChgFilterDlg(wxWindow* parent) : m_pParent(parent)
{
    m_Placement.m_strName = L"OldChgFilterDlg";
}

// Defined here because the header only forward-declares CQxPlacedDialog, and unique_ptr needs the
// complete type to delete it.
COldChgFilterDlg::~COldChgFilterDlg() = default;

int COldChgFilterDlg::DoModal()
{
    if (!OnInitDialog()) return wxID_CANCEL;
    const int result = ShowModal();
    // Runs for OK and for Cancel alike, so a moved or widened dialog is remembered either way.
    m_Placement.Save();
    return result;
}

// Returns false before any handler is bound if the template or one of the tested controls is
// missing, which DoModal turns into wxID_CANCEL.
bool COldChgFilterDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_OLDCHG_FILTER)) return false;
    for (uint32_t id : kChoices)
        if (!Control<wxRadioButton>(this, id)) return false;
    for (uint32_t id : {IDC_OLDCHG_FILTER_CLIENT_BOX, IDC_OLDCHG_FILTER_USER_BOX,
                        IDC_OLDCHG_FILTER_INTEGRATIONS, IDC_OLDCHG_FILTER_WHERE})
        if (!Control<wxCheckBox>(this, id)) return false;
    for (uint32_t id :
         {IDC_OLDCHG_FILTER_CLIENT, IDC_OLDCHG_FILTER_USER, IDC_OLDCHG_FILTER_SELECTION})
        if (!Control<wxTextCtrl>(this, id)) return false;
    auto* combo = Control<wxComboBox>(this, IDC_OLDCHG_FILTER_RECENT);
    if (!combo) return false;
    Control<wxTextCtrl>(this, IDC_OLDCHG_FILTER_CLIENT)->SetMaxLength(kNameLimit);
    Control<wxTextCtrl>(this, IDC_OLDCHG_FILTER_USER)->SetMaxLength(kNameLimit);

    CQxAppState* app = GetAppState();
    const bool integFilter = app && app->m_Settings.m_EnableSubChgIntegFilter.load() != 0;
    // The box is hidden, not removed: UpdateData still writes and reads it, so m_Integrations
    // passes through unchanged.
    if (m_PendingMode || !integFilter)
        Control<wxWindow>(this, IDC_OLDCHG_FILTER_INTEGRATIONS)->Hide();
    if (m_PendingMode)
    {
        Control<wxWindow>(this, IDC_OLDCHG_FILTER_RANGE)->Hide();
        SetTitle(LoadStringResource(IDS_OLDCHG_FILTER_PENDING_TITLE));
    }
    // Empty slots are skipped, so a position in the combo need not equal the index in the
    // settings.
    if (app)
        for (int i = 0; i < CQxSettings::kRecentChgFilters; ++i)
            if (std::wstring text = app->m_Settings.GetRecentChgFilter(i); !text.empty())
                combo->Append(QxChangeFilter::RecentFilterText(text));
    if (combo->GetCount() > 0) combo->SetSelection(0);

    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnClientBox(); },
        CommandIds::ToWx(IDC_OLDCHG_FILTER_CLIENT_BOX));
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUserBox(); },
        CommandIds::ToWx(IDC_OLDCHG_FILTER_USER_BOX));
    for (uint32_t id : kChoices)
        Bind(
            wxEVT_RADIOBUTTON,
            [this](wxCommandEvent&)
            {
                // ApplyChoiceRule looks at m_FileChoice and not at the buttons, so the click must
                // reach the member first.
                UpdateData(true);
                ApplyChoiceRule();
            },
            CommandIds::ToWx(id));
    // Each browse button asks for a different answer message, which is how OnMessage knows whether
    // the name belongs to the client or the user.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&)
        { OnBrowse(kClientsPane, WM_BROWSE_RESULT, IDC_OLDCHG_FILTER_CLIENT); },
        CommandIds::ToWx(IDC_OLDCHG_FILTER_CLIENT_BROWSE));
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&)
        { OnBrowse(kUsersPane, WM_BROWSE_RESULT2, IDC_OLDCHG_FILTER_USER); },
        CommandIds::ToWx(IDC_OLDCHG_FILTER_USER_BROWSE));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRange(); },
        CommandIds::ToWx(IDC_OLDCHG_FILTER_RANGE));
    // The event is not skipped, so wxDialog's own OK handling does not run and OnOK can keep the
    // dialog open.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(wxEVT_QX_MESSAGE, &COldChgFilterDlg::OnMessage, this);

    // The values go in first, as the box rules read the controls. The pending mode block below
    // comes last, because OnClientBox and OnUserBox would otherwise enable again what it turns
    // off.
    UpdateData(false);
    OnClientBox();
    OnUserBox();
    ApplyChoiceRule();
    if (m_PendingMode)
    {
        EnableControl(this, IDC_OLDCHG_FILTER_CLIENT_BOX, false);
        EnableControl(this, IDC_OLDCHG_FILTER_USER_BOX, false);
        EnableControl(this, IDC_OLDCHG_FILTER_CLIENT, false);
        EnableControl(this, IDC_OLDCHG_FILTER_USER, false);
        EnableControl(this, IDC_OLDCHG_FILTER_CLIENT_BROWSE, false);
        EnableControl(this, IDC_OLDCHG_FILTER_USER_BROWSE, false);
        // Level 20 still disables these controls; from 21 on they keep the state that
        // ApplyChoiceRule gave them. A missing application state counts as too low a level.
        if (!app || app->m_ServerState.m_ServerLevel.load() <= kPendingFilesLevel)
            for (uint32_t id : {IDC_OLDCHG_FILTER_TYPED, IDC_OLDCHG_FILTER_SELECTION_CHOICE,
                                IDC_OLDCHG_FILTER_RECENT, IDC_OLDCHG_FILTER_SELECTION,
                                IDC_OLDCHG_FILTER_WHERE, IDC_OLDCHG_FILTER_RANGE})
                EnableControl(this, id, false);
    }
    if (m_SelectionText.empty()) EnableControl(this, IDC_OLDCHG_FILTER_SELECTION_CHOICE, false);

    // Only the width changes; the position and width are restored.
    Fit();
    // The fitted size becomes the smallest width and the only height. A maximum width of -1 means
    // no limit.
    m_FirstSize = GetSize();
    SetMinSize(m_FirstSize);
    SetMaxSize(wxSize(-1, m_FirstSize.y));
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), m_Placement.m_strName);
    m_Placement.Restore();
    // The restored size may not suit the current layout. With a first size of 400 by 300, a
    // restored 350 by 280 becomes 400 by 300, and 600 by 280 becomes 600 by 300.
    SetSize(std::max(GetSize().x, m_FirstSize.x), m_FirstSize.y);
    return true;
}

// Reads controls into members when read is true, else writes them. The selection text is only
// written, and the combo is left out altogether: OnOK fetches its text.
void COldChgFilterDlg::UpdateData(bool read)
{
    auto* clientBox = Control<wxCheckBox>(this, IDC_OLDCHG_FILTER_CLIENT_BOX);
    auto* userBox = Control<wxCheckBox>(this, IDC_OLDCHG_FILTER_USER_BOX);
    auto* integ = Control<wxCheckBox>(this, IDC_OLDCHG_FILTER_INTEGRATIONS);
    auto* where = Control<wxCheckBox>(this, IDC_OLDCHG_FILTER_WHERE);
    auto* client = Control<wxTextCtrl>(this, IDC_OLDCHG_FILTER_CLIENT);
    auto* user = Control<wxTextCtrl>(this, IDC_OLDCHG_FILTER_USER);
    auto* selection = Control<wxTextCtrl>(this, IDC_OLDCHG_FILTER_SELECTION);
    if (read)
    {
        m_ClientBox = clientBox->GetValue();
        m_UserBox = userBox->GetValue();
        m_Integrations = integ->GetValue();
        m_Where = where->GetValue();
        m_Client = client->GetValue();
        m_User = user->GetValue();
        // If no button is set, m_FileChoice keeps its former value.
        for (int k = 0; k < 4; ++k)
            if (Control<wxRadioButton>(this, kChoices[k])->GetValue()) m_FileChoice = k;
        return;
    }
    clientBox->SetValue(m_ClientBox);
    userBox->SetValue(m_UserBox);
    integ->SetValue(m_Integrations);
    where->SetValue(m_Where);
    // ChangeValue sends no text event, unlike SetValue, so filling the edits from code does not
    // look like typing.
    client->ChangeValue(m_Client);
    user->ChangeValue(m_User);
    selection->ChangeValue(m_SelectionText);
    // A value outside 0 to 3 set by the caller, such as 7, falls back to all files.
    const int choice = m_FileChoice >= 0 && m_FileChoice < 4 ? m_FileChoice : 0;
    Control<wxRadioButton>(this, kChoices[choice])->SetValue(true);
}

// Works from the control, so m_ClientBox stays behind until the next UpdateData(true).
void COldChgFilterDlg::OnClientBox()
{
    const bool on = Control<wxCheckBox>(this, IDC_OLDCHG_FILTER_CLIENT_BOX)->GetValue();
    EnableControl(this, IDC_OLDCHG_FILTER_CLIENT, on);
    EnableControl(this, IDC_OLDCHG_FILTER_CLIENT_BROWSE, on);
    if (on) Control<wxWindow>(this, IDC_OLDCHG_FILTER_CLIENT)->SetFocus();
}

void COldChgFilterDlg::OnUserBox()
{
    const bool on = Control<wxCheckBox>(this, IDC_OLDCHG_FILTER_USER_BOX)->GetValue();
    EnableControl(this, IDC_OLDCHG_FILTER_USER, on);
    EnableControl(this, IDC_OLDCHG_FILTER_USER_BROWSE, on);
    if (on) Control<wxWindow>(this, IDC_OLDCHG_FILTER_USER)->SetFocus();
}

void COldChgFilterDlg::ApplyChoiceRule()
{
    // The current client's view changes no enabling.
    if (m_FileChoice == kClientView) return;
    // All files disables all three controls, typed enables only the recent filters, and the depot
    // selection enables only the where box and the range button.
    EnableControl(this, IDC_OLDCHG_FILTER_RECENT, m_FileChoice == kTyped);
    EnableControl(this, IDC_OLDCHG_FILTER_WHERE, m_FileChoice == kDepotSelection);
    EnableControl(this, IDC_OLDCHG_FILTER_RANGE, m_FileChoice == kDepotSelection);
}

void COldChgFilterDlg::OnBrowse(int pane, uint32_t answer, uint32_t edit)
{
    IQxWindowHost* host = IQxWindowHost::Get();
    const TargetId target = host ? host->GetPaneTarget(pane) : 0;
    MessageBus* bus = MessageBus::Current();
    if (!bus || !target)
    {
        // That pane is not there to browse.
        wxBell();
        return;
    }
    // The request carries this dialog's target and the message number to answer with. The call
    // does not wait; OnMessage fills the edit when the answer arrives.
    bus->Post(target, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(this)), intptr_t(answer));
    Control<wxWindow>(this, edit)->SetFocus();
}

void COldChgFilterDlg::OnMessage(QxMessageEvent& event)
{
    const uint32_t message = event.GetMessage();
    if (message != WM_BROWSE_RESULT && message != WM_BROWSE_RESULT2)
    {
        event.Skip();
        return;
    }
    if (const auto* chosen = reinterpret_cast<const wxString*>(event.GetLParam()))
    {
        // The write below puts back every value, so the controls are read first to keep what was
        // typed since the last read.
        UpdateData(true);
        (message == WM_BROWSE_RESULT ? m_Client : m_User) = *chosen;
        UpdateData(false);
        Control<wxWindow>(this, message == WM_BROWSE_RESULT ? IDC_OLDCHG_FILTER_CLIENT
                                                            : IDC_OLDCHG_FILTER_USER)
            ->SetFocus();
    }
    event.SetResult(0);
}

void COldChgFilterDlg::OnRange()
{
    UpdateData(true);
    COldChgRevRangeDlg range(this);
    range.m_Range = m_Range;
    // Cancel leaves the former range, its suffix and the shown selection as they were.
    if (range.DoModal() != wxID_OK) return;
    m_Range = range.m_Range;
    CQxAppState* app = GetAppState();
    const int level = app ? app->m_ServerState.m_ServerLevel.load() : 0;
    m_RangeText = QxChangeFilter::BuildRangeSuffix(m_Range, level);
    // Rebuilt from the plain paths, so a second range replaces the first one instead of being
    // added to it. Paths a and b with suffix S give "aS bS ", with a blank at the end.
    m_SelectionText.clear();
    for (const std::wstring& path : m_DepotSelection)
        m_SelectionText += path + m_RangeText + L" ";
    Control<wxTextCtrl>(this, IDC_OLDCHG_FILTER_SELECTION)->ChangeValue(m_SelectionText);
}

void COldChgFilterDlg::OnOK()
{
    UpdateData(true);
    auto* combo = Control<wxComboBox>(this, IDC_OLDCHG_FILTER_RECENT);
    // The edit part shows the chosen item's text or what was typed over it.
    m_TypedFilter = combo->GetValue();
    // A typed entry would reach the command as an option of its own.
    if (m_FileChoice == kTyped)
        for (const std::wstring& entry :
             QxChangeFilter::SplitTypedFilter(m_TypedFilter.ToStdWstring()))
            if (entry[0] == L'-')
            {
                ShowAppMessageBox(this, FormatStringResource(IDS_OLDCHG_FILTER_NO_OPTION, {entry}),
                                  MB_OK | MB_ICONEXCLAMATION);
                combo->SetFocus();
                // Leaves without EndModal: the dialog stays open with the text in place for
                // correction.
                return;
            }
    EndModal(wxID_OK);
}
