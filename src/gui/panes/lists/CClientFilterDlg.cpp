/*
 * Carries the client filter between the settings, the dialog's members and its controls. DoModal
 * has OnInitDialog load the template, check its controls and fill the members from the settings.
 * From then on the controls hold the user's state, and the check handlers and OnOK pull it into
 * the members with UpdateData(true) before they decide anything. The check handlers grey what does
 * not apply, an owner picked elsewhere comes back as a bus message, and OnOK turns the members
 * into flag bits and texts for the settings.
 */
#include "CClientFilterDlg.h"

#include "CQxAppState.h"
#include "CQxListFilters.h"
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
// Null both for an id the dialog lacks and for a control of another class, which is what lets
// OnInitDialog test the template with it.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

void EnableControl(wxWindow* dialog, uint32_t id, bool on)
{
    if (wxWindow* w = dialog->FindWindow(CommandIds::ToWx(id))) w->Enable(on);
}

void Focus(wxWindow* dialog, uint32_t id)
{
    if (wxWindow* w = dialog->FindWindow(CommandIds::ToWx(id))) w->SetFocus();
}
} // namespace

CClientFilterDlg::CClientFilterDlg(wxWindow* parent, TargetId userList)
    : m_pParent(parent), m_UserList(userList)
{
}

// The template is loaded here, not in the constructor, so a failed load ends as IDCANCEL without a
// window being shown.
int CClientFilterDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CClientFilterDlg::OnInitDialog()
{
    CQxAppState* app = GetAppState();
    if (!app || !LoadDialogResource(this, m_pParent, IDD_CLIENT_FILTER)) return false;
    // UpdateData uses these controls without a null check, so a template that lacks one, or has it
    // as another class, must fail here.
    for (uint32_t id :
         {IDC_CLIENT_FILTER_OWNER_BOX, IDC_CLIENT_FILTER_HOST_BOX, IDC_CLIENT_FILTER_DESC_BOX})
        if (!Control<wxCheckBox>(this, id)) return false;
    for (uint32_t id : {IDC_CLIENT_FILTER_OWNER_ME, IDC_CLIENT_FILTER_OWNER_NAMED,
                        IDC_CLIENT_FILTER_HOST_THIS, IDC_CLIENT_FILTER_HOST_NAMED})
        if (!Control<wxRadioButton>(this, id)) return false;
    for (uint32_t id : {IDC_CLIENT_FILTER_OWNER, IDC_CLIENT_FILTER_HOST, IDC_CLIENT_FILTER_DESC})
        if (!Control<wxTextCtrl>(this, id)) return false;

    const CQxSettings& s = app->m_Settings;
    const int flags = s.m_ClientFilteredFlags.load();
    // Each pair of flags becomes a box and a choice: kOwnerIsNamed gives box on and choice 1,
    // kOwnerIsMe alone gives box on and choice 0, neither gives box off and choice 0. The host
    // pair works the same way.
    m_OwnerBox = flags & (CQxListFilters::kOwnerIsMe | CQxListFilters::kOwnerIsNamed);
    m_OwnerChoice = flags & CQxListFilters::kOwnerIsNamed ? 1 : 0;
    m_HostBox = flags & (CQxListFilters::kHostIsThisComputer | CQxListFilters::kHostIsNamed);
    m_HostChoice = flags & CQxListFilters::kHostIsNamed ? 1 : 0;
    m_DescBox = flags & CQxListFilters::kDescriptionHas;
    m_Owner = s.m_ClientFilterOwner.Get();
    m_Host = s.m_ClientFilterHost.Get();
    m_Desc = s.m_ClientFilterDesc.Get();
    // The controls must be filled first: the three handlers below begin by reading them back and
    // would otherwise overwrite the loaded values. Each may take the focus, so the owner, called
    // last, wins when several apply.
    UpdateData(false);
    OnDescCheck();
    OnHostCheck();
    OnOwnerCheck();

    // The box and both radio buttons share one handler, because whether the name field is open
    // depends on them together.
    for (uint32_t id :
         {IDC_CLIENT_FILTER_OWNER_BOX, IDC_CLIENT_FILTER_OWNER_ME, IDC_CLIENT_FILTER_OWNER_NAMED})
        Bind(
            id == IDC_CLIENT_FILTER_OWNER_BOX ? wxEVT_CHECKBOX : wxEVT_RADIOBUTTON,
            [this](wxCommandEvent&) { OnOwnerCheck(); }, CommandIds::ToWx(id));
    for (uint32_t id :
         {IDC_CLIENT_FILTER_HOST_BOX, IDC_CLIENT_FILTER_HOST_THIS, IDC_CLIENT_FILTER_HOST_NAMED})
        Bind(
            id == IDC_CLIENT_FILTER_HOST_BOX ? wxEVT_CHECKBOX : wxEVT_RADIOBUTTON,
            [this](wxCommandEvent&) { OnHostCheck(); }, CommandIds::ToWx(id));
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDescCheck(); },
        CommandIds::ToWx(IDC_CLIENT_FILTER_DESC_BOX));
    Bind(wxEVT_BUTTON, &CClientFilterDlg::OnBrowseOwner, this,
         CommandIds::ToWx(IDC_CLIENT_FILTER_BROWSE));
    Bind(wxEVT_BUTTON, &CClientFilterDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_QX_MESSAGE, &CClientFilterDlg::OnMessage, this);
    Fit();
    CentreOnParent();
    return true;
}

// With save set, the controls are copied to the members, otherwise the members to the controls.
// The whole set moves at once, so whoever changes one member must save first or lose what was
// typed in the others.
void CClientFilterDlg::UpdateData(bool save)
{
    auto* ownerBox = Control<wxCheckBox>(this, IDC_CLIENT_FILTER_OWNER_BOX);
    auto* hostBox = Control<wxCheckBox>(this, IDC_CLIENT_FILTER_HOST_BOX);
    auto* descBox = Control<wxCheckBox>(this, IDC_CLIENT_FILTER_DESC_BOX);
    auto* ownerNamed = Control<wxRadioButton>(this, IDC_CLIENT_FILTER_OWNER_NAMED);
    auto* hostNamed = Control<wxRadioButton>(this, IDC_CLIENT_FILTER_HOST_NAMED);
    auto* owner = Control<wxTextCtrl>(this, IDC_CLIENT_FILTER_OWNER);
    auto* host = Control<wxTextCtrl>(this, IDC_CLIENT_FILTER_HOST);
    auto* desc = Control<wxTextCtrl>(this, IDC_CLIENT_FILTER_DESC);
    if (save)
    {
        m_OwnerBox = ownerBox->GetValue();
        m_HostBox = hostBox->GetValue();
        m_DescBox = descBox->GetValue();
        m_OwnerChoice = ownerNamed->GetValue() ? 1 : 0;
        m_HostChoice = hostNamed->GetValue() ? 1 : 0;
        m_Owner = owner->GetValue();
        m_Host = host->GetValue();
        m_Desc = desc->GetValue();
        return;
    }
    ownerBox->SetValue(m_OwnerBox);
    hostBox->SetValue(m_HostBox);
    descBox->SetValue(m_DescBox);
    // Both buttons of a pair are set, so one of them is on even while the box above is cleared.
    ownerNamed->SetValue(m_OwnerChoice == 1);
    Control<wxRadioButton>(this, IDC_CLIENT_FILTER_OWNER_ME)->SetValue(m_OwnerChoice != 1);
    hostNamed->SetValue(m_HostChoice == 1);
    Control<wxRadioButton>(this, IDC_CLIENT_FILTER_HOST_THIS)->SetValue(m_HostChoice != 1);
    // ChangeValue, unlike SetValue, sends no text event.
    owner->ChangeValue(m_Owner);
    host->ChangeValue(m_Host);
    desc->ChangeValue(m_Desc);
}

// The name field opens only with the box on and choice 1; with the box on and choice 0 just the
// two radio buttons are enabled.
void CClientFilterDlg::OnOwnerCheck()
{
    UpdateData(true);
    EnableControl(this, IDC_CLIENT_FILTER_OWNER_ME, m_OwnerBox);
    EnableControl(this, IDC_CLIENT_FILTER_OWNER_NAMED, m_OwnerBox);
    const bool named = m_OwnerBox && m_OwnerChoice == 1;
    EnableControl(this, IDC_CLIENT_FILTER_OWNER, named);
    // Browse also needs a users list to ask, so target 0 keeps it grey.
    EnableControl(this, IDC_CLIENT_FILTER_BROWSE, named && m_UserList != 0);
    if (named) Focus(this, IDC_CLIENT_FILTER_OWNER);
}

void CClientFilterDlg::OnHostCheck()
{
    UpdateData(true);
    EnableControl(this, IDC_CLIENT_FILTER_HOST_THIS, m_HostBox);
    EnableControl(this, IDC_CLIENT_FILTER_HOST_NAMED, m_HostBox);
    const bool named = m_HostBox && m_HostChoice == 1;
    EnableControl(this, IDC_CLIENT_FILTER_HOST, named);
    if (named) Focus(this, IDC_CLIENT_FILTER_HOST);
}

void CClientFilterDlg::OnDescCheck()
{
    UpdateData(true);
    EnableControl(this, IDC_CLIENT_FILTER_DESC, m_DescBox);
    // A disabled edit takes no focus.
    if (m_DescBox) Focus(this, IDC_CLIENT_FILTER_DESC);
}

void CClientFilterDlg::OnBrowseOwner(wxCommandEvent&)
{
    MessageBus* bus = MessageBus::Current();
    if (!bus || !m_UserList) return;
    // The request carries this dialog's bus target and the message number to answer with;
    // OnMessage takes the answer under that number.
    bus->Send(m_UserList, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(this, *bus)),
              intptr_t(WM_BROWSE_RESULT2));
    Focus(this, IDC_CLIENT_FILTER_OWNER);
}

void CClientFilterDlg::OnMessage(QxMessageEvent& event)
{
    if (event.GetMessage() != WM_BROWSE_RESULT2)
    {
        event.Skip();
        return;
    }
    if (const auto* chosen = reinterpret_cast<const wxString*>(event.GetLParam()))
    {
        // The controls are saved first so that writing the members back changes the owner alone
        // and keeps unsaved edits in the other fields.
        UpdateData(true);
        m_Owner = *chosen;
        UpdateData(false);
        Focus(this, IDC_CLIENT_FILTER_OWNER);
    }
    event.SetResult(0);
}

// Box and choice fold back into one flag per group: owner box on with choice 1, host box off and
// description box on give kOwnerIsNamed | kDescriptionHas.
void CClientFilterDlg::OnOK(wxCommandEvent&)
{
    UpdateData(true);
    int flags = 0;
    if (m_OwnerBox)
        flags = m_OwnerChoice == 1 ? CQxListFilters::kOwnerIsNamed : CQxListFilters::kOwnerIsMe;
    if (m_HostBox)
        flags |=
            m_HostChoice == 0 ? CQxListFilters::kHostIsThisComputer : CQxListFilters::kHostIsNamed;
    if (m_DescBox) flags |= CQxListFilters::kDescriptionHas;

    bool stored = true;
    if (CQxAppState* app = GetAppState())
    {
        CQxSettings& s = app->m_Settings;
        // Each &= still makes its call after an earlier failure, so one value that cannot be
        // stored does not hold back the rest, and a single failure is enough for the message
        // below.
        if (flags != s.m_ClientFilteredFlags.load()) stored &= s.SetClientFilteredFlags(flags);
        // Stored as typed, also under a cleared box.
        const std::wstring owner = m_Owner.ToStdWstring(), host = m_Host.ToStdWstring(),
                           desc = m_Desc.ToStdWstring();
        if (owner != s.m_ClientFilterOwner.Get()) stored &= s.SetClientFilterOwner(owner);
        if (host != s.m_ClientFilterHost.Get()) stored &= s.SetClientFilterHost(host);
        if (desc != s.m_ClientFilterDesc.Get()) stored &= s.SetClientFilterDesc(desc);
    }
    if (!stored)
        ShowAppMessageBox(this, LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED), MB_ICONERROR);
    // The pane reloads with what the store holds, whatever was written.
    EndModal(wxID_OK);
}
