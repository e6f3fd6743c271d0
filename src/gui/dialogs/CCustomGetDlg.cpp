/*
 * Asks for the revision or specifier to sync to, in a dialog that stays open beside the main
 * window. Create fills and shows it, UpdateChoice and UpdateKind keep the controls in step with
 * the selected radio button and kind, and OnChoose turns the input into a spec through
 * ComposeSpec. The result does not come from a return value: it is posted to the owner as
 * WM_SYNC_OPTIONS_CHOSEN, with the button's code and the address of m_Spec. Cancelling posts the
 * same message with IDCANCEL.
 */
#include "CCustomGetDlg.h"

#include "CQxAppState.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
// Null for a missing control or one of another type; most callers simply pass over such a control.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// The type list's entries and the only-this box's text of each kind.
const uint32_t kKindNames[CCustomGetDlg::kKinds] = {IDS_REVSPEC_CHANGELIST, IDS_REVSPEC_LABEL,
                                                    IDS_REVSPEC_DATE, IDS_REVSPEC_CLIENT};
// Runs parallel to kKindNames: the kind list's selection indexes this table and m_BrowseTargets as
// well, so a new kind needs its place in each.
const uint32_t kOnlyThisTexts[CCustomGetDlg::kKinds] = {
    IDS_SYNC_ONLY_THIS_CHANGELIST, IDS_SYNC_ONLY_THIS_LABEL, IDS_SYNC_ONLY_THIS_DATE,
    IDS_SYNC_ONLY_THIS_CLIENT};

// The inputs UpdateChoice disables as a group before it enables those of the current choice.
const uint32_t kBoxes[] = {IDC_CUSTOM_SYNC_SPECIFIER, IDC_CUSTOM_SYNC_REVISION,
                           IDC_CUSTOM_SYNC_KIND, IDC_CUSTOM_SYNC_ONLY_THIS};

// Drops any run of the given characters, in any mix: with " #", the text " ##12" becomes "12".
wxString TrimLeading(wxString text, const wxString& chars)
{
    size_t i = 0;
    while (i < text.length() && chars.Find(text[i]) != wxNOT_FOUND)
        ++i;
    return text.Mid(i);
}

CQxSettings* Settings()
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}
} // namespace

// Returns 0 on success, otherwise the string id of the message that says why the input was
// refused. With neither choice made it succeeds and leaves spec empty.
uint32_t CCustomGetDlg::ComposeSpec(const Choice& choice, wxString& spec)
{
    spec.clear();
    if (choice.choice == 0)
    {
        // The leading "#" is optional: "12" and "#12" both give "#12", and "0" gives "#none". A
        // mark further in, as in "12#3", is refused.
        wxString text = TrimLeading(choice.revision, " #");
        if (text.empty() || text.find_first_of("#@") != wxString::npos)
            return IDS_SYNC_BAD_REVISION;
        if (text == "0") text = "none";
        // Apart from text that begins with a digit, only these three words pass, and case matters.
        if (!wxIsdigit(text[0]) && text != "none" && text != "head" && text != "have")
            return IDS_SYNC_BAD_REVISION;
        spec = "#" + text;
        return 0;
    }
    if (choice.choice != 1) return 0;
    wxString text = TrimLeading(choice.specifier, " @");
    text.Trim(true);
    // Leading "@" signs are already gone here, so a mark found now is a "#" or an "@" further in.
    // Such a text cannot be doubled into a range and is refused with only-this, except for
    // "#none", which passes either way.
    const bool marked = text.find_first_of("#@") != wxString::npos;
    if ((text.empty() || (choice.onlyThis && marked)) && text != "#none")
        return IDS_SYNC_BAD_SPECIFIER;
    // A "#" form such as "#head" is complete and must not get the "@" added below.
    if (text.StartsWith("#"))
    {
        spec = text;
        return 0;
    }
    text = "@" + text;
    // "1234" gives "@1234" alone and "@1234,@1234" with only-this. A text D with a slash but no
    // colon is taken as a day and gives "@D:00:00:00,@D:23:59:59"; with a colon it already has a
    // time and is doubled like the first.
    if (!choice.onlyThis)
        spec = text;
    else if (text.Find('/') == wxNOT_FOUND || text.Find(':') != wxNOT_FOUND)
        spec = text + "," + text; // the range from the specifier to itself
    else
        spec = text + ":00:00:00," + text + ":23:59:59"; // a date's whole day
    return 0;
}

CCustomGetDlg::CCustomGetDlg(wxWindow* owner) : m_pOwner(owner) {}

bool CCustomGetDlg::Create()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_CUSTOM_SYNC)) return false;
    auto* kinds = Control<wxChoice>(this, IDC_CUSTOM_SYNC_KIND);
    auto* byRevision = Control<wxRadioButton>(this, IDC_CUSTOM_SYNC_BY_REVISION);
    auto* bySpecifier = Control<wxRadioButton>(this, IDC_CUSTOM_SYNC_BY_SPECIFIER);
    if (!kinds || !byRevision || !bySpecifier) return false;
    // Done only after the needed controls are found, so a Create that fails leaves nothing
    // registered. m_bRegistered later tells Destroy which way to go.
    if (IQxWindowHost* host = IQxWindowHost::Get())
    {
        host->AddModelessWindow(this);
        m_bRegistered = true;
    }
    for (uint32_t name : kKindNames)
        kinds->Append(LoadStringResource(name));
    kinds->SetSelection(0);
    // The stored flag is 0 for the revision choice and kind + 1 for a specifier, so 3 selects
    // entry 2 of the list. Any other value, or -1 for want of settings, preselects neither.
    const int flag = Settings() ? Settings()->m_SyncDlgFlag.load() : -1;
    if (flag == 0)
        m_Choice.choice = 0;
    else if (flag > 0 && flag <= kKinds)
    {
        m_Choice.choice = 1;
        kinds->SetSelection(flag - 1);
    }
    // GTK keeps one radio of a group on: a hidden one stands for no choice.
    if (auto* none = Control<wxRadioButton>(this, IDC_CUSTOM_SYNC_NO_CHOICE))
    {
        none->Hide();
        none->SetValue(m_Choice.choice < 0);
    }
    byRevision->SetValue(m_Choice.choice == 0);
    bySpecifier->SetValue(m_Choice.choice == 1);
    if (auto* text = Control<wxTextCtrl>(this, IDC_CUSTOM_SYNC_SPECIFIER))
        text->SetMaxLength(kSpecifierMax);
    if (auto* text = Control<wxTextCtrl>(this, IDC_CUSTOM_SYNC_REVISION))
        text->SetMaxLength(kRevisionMax);

    byRevision->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateChoice(true); });
    bySpecifier->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateChoice(true); });
    kinds->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateKind(); });
    // The id is captured by value, so one handler serves both buttons and OnChoose still learns
    // which was pressed.
    for (uint32_t button : {IDC_CUSTOM_SYNC_SYNC, IDC_CUSTOM_SYNC_PREVIEW})
        Bind(
            wxEVT_BUTTON, [this, button](wxCommandEvent&) { OnChoose(int(button)); },
            CommandIds::ToWx(button));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); },
        CommandIds::ToWx(IDC_CUSTOM_SYNC_BROWSE));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    Bind(wxEVT_QX_MESSAGE, &CCustomGetDlg::OnMessage, this);
    // Brings the enabled state, label and hint in line with the preselection, which has sent no
    // event of its own.
    UpdateChoice(true);
    // Sized with the hint as the choice left it.
    Fit();
    CentreOnParent();
    Show();
    return true;
}

// Runs in two passes for a registered dialog: the first reports to the host, and when the host
// destroys the window m_bGoing sends the second on to wxDialog. The flag is set before the call
// because the host may come back here from within it.
bool CCustomGetDlg::Destroy()
{
    IQxWindowHost* host = IQxWindowHost::Get();
    if (m_bRegistered && host && !m_bGoing)
    {
        // The main window drops it from its list and destroys it.
        m_bGoing = true;
        host->ModelessClosed(this);
        return true;
    }
    return wxDialog::Destroy();
}

void CCustomGetDlg::ReadControls()
{
    // With neither radio button on, the choice keeps its earlier value.
    if (auto* radio = Control<wxRadioButton>(this, IDC_CUSTOM_SYNC_BY_REVISION);
        radio && radio->GetValue())
        m_Choice.choice = 0;
    else if (auto* other = Control<wxRadioButton>(this, IDC_CUSTOM_SYNC_BY_SPECIFIER);
             other && other->GetValue())
        m_Choice.choice = 1;
    if (auto* text = Control<wxTextCtrl>(this, IDC_CUSTOM_SYNC_REVISION))
        m_Choice.revision = text->GetValue();
    if (auto* text = Control<wxTextCtrl>(this, IDC_CUSTOM_SYNC_SPECIFIER))
        m_Choice.specifier = text->GetValue();
    // GetSelection gives -1 when nothing is selected; 0 keeps the kind usable as an array index.
    if (auto* kinds = Control<wxChoice>(this, IDC_CUSTOM_SYNC_KIND))
        m_Choice.kind = std::max(0, kinds->GetSelection());
    if (auto* box = Control<wxCheckBox>(this, IDC_CUSTOM_SYNC_ONLY_THIS))
        m_Choice.onlyThis = box->GetValue();
    if (auto* box = Control<wxCheckBox>(this, IDC_CUSTOM_SYNC_FORCE_BOX))
        m_bForce = box->GetValue();
}

void CCustomGetDlg::UpdateChoice(bool focus)
{
    // Everything below decides by m_Choice, so it must reflect the controls first.
    ReadControls();
    for (uint32_t id : kBoxes)
        if (wxWindow* w = FindWindow(CommandIds::ToWx(id))) w->Disable();
    wxWindow* target = nullptr;
    if (m_Choice.choice == 0)
    {
        target = FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_REVISION));
        if (target) target->Enable();
    }
    else if (m_Choice.choice == 1)
    {
        for (uint32_t id :
             {IDC_CUSTOM_SYNC_SPECIFIER, IDC_CUSTOM_SYNC_KIND, IDC_CUSTOM_SYNC_ONLY_THIS})
            if (wxWindow* w = FindWindow(CommandIds::ToWx(id))) w->Enable();
        target = FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_KIND));
    }
    UpdateKind();
    if (focus && target) target->SetFocus();
}

void CCustomGetDlg::UpdateKind()
{
    auto* kinds = Control<wxChoice>(this, IDC_CUSTOM_SYNC_KIND);
    // Read from the list itself, because the list's own event calls this method without
    // ReadControls, and m_Choice.kind may then be out of date.
    const int kind = kinds ? std::max(0, kinds->GetSelection()) : 0;
    const bool date = kind == kDate;
    if (wxWindow* browse = FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_BROWSE)))
        browse->Enable(!date && m_Choice.choice == 1);
    if (wxWindow* hint = FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_DATE_HINT))) hint->Show(date);
    if (auto* box = Control<wxCheckBox>(this, IDC_CUSTOM_SYNC_ONLY_THIS))
        box->SetLabel(LoadStringResource(kOnlyThisTexts[kind]));
    // The hint coming or going and the new label length both change the space needed.
    Layout();
}

void CCustomGetDlg::OnBrowse()
{
    ReadControls();
    // A date cannot be picked in a pane, so its target is 0 and no request is sent; only the focus
    // moves.
    const TargetId pane = m_Choice.kind == kDate ? 0 : m_BrowseTargets[m_Choice.kind];
    // The pane gets this window's target and the message number for its answer, which OnMessage
    // receives.
    if (MessageBus* bus = MessageBus::Current(); bus && pane)
        bus->Send(pane, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(this)),
                  intptr_t(WM_BROWSE_RESULT));
    if (wxWindow* text = FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_SPECIFIER))) text->SetFocus();
}

void CCustomGetDlg::OnMessage(QxMessageEvent& event)
{
    if (event.GetMessage() != WM_BROWSE_RESULT)
    {
        event.Skip();
        return;
    }
    // Points to the picked name, which replaces the whole specifier text; null leaves the box as
    // it is.
    const auto* name = reinterpret_cast<const wxString*>(event.GetLParam());
    if (name)
        if (auto* text = Control<wxTextCtrl>(this, IDC_CUSTOM_SYNC_SPECIFIER))
            text->SetValue(*name);
    event.SetResult(1);
}

void CCustomGetDlg::OnChoose(int button)
{
    ReadControls();
    wxString spec;
    // A refused input posts nothing and leaves the dialog open, with the focus back in the
    // specifier box when that was the choice.
    if (const uint32_t refused = ComposeSpec(m_Choice, spec))
    {
        if (m_Choice.choice == 1)
            if (wxWindow* text = FindWindow(CommandIds::ToWx(IDC_CUSTOM_SYNC_SPECIFIER)))
                text->SetFocus();
        ShowAppMessageBox(this, LoadStringResource(refused), MB_ICONWARNING);
        return;
    }
    if (m_Choice.choice == 0)
    {
        // A single revision number for several files is rarely meant, so it must be confirmed,
        // with the second button as the default. Any answer but Yes returns before settings or
        // m_Spec change. "#none" means the same for every file and needs no question.
        if (spec != "#none" && m_SelectionCount > 1 &&
            ShowAppMessageBox(this, LoadStringResource(IDS_SYNC_MANY_TO_REVISION),
                              MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        if (CQxSettings* s = Settings()) s->SetSyncDlgFlag(0);
    }
    else if (m_Choice.choice == 1)
        if (CQxSettings* s = Settings()) s->SetSyncDlgFlag(m_Choice.kind + 1);
    // Kept in a member because the posted message carries its address and may be handled after
    // this method has returned; the dialog has to stay alive until the owner has read it.
    m_Spec = spec.ToStdWstring();
    int code = button;
    // Force changes only the code sent to the owner, not the spec: each of the two buttons has a
    // forced counterpart.
    if (m_bForce)
        code = button == int(IDC_CUSTOM_SYNC_SYNC) ? int(IDC_CUSTOM_SYNC_FORCE)
                                                   : int(IDC_CUSTOM_SYNC_FORCE_PREVIEW);
    if (MessageBus* bus = MessageBus::Current(); bus && m_pOwner)
        bus->Post(WindowTarget::Attach(m_pOwner), WM_SYNC_OPTIONS_CHOSEN, uintptr_t(code),
                  reinterpret_cast<intptr_t>(&m_Spec));
}

void CCustomGetDlg::OnCancel()
{
    // The owner is told and the dialog leaves its own removal to what follows from that; it
    // destroys itself only when there is no bus or no owner to tell.
    if (MessageBus* bus = MessageBus::Current(); bus && m_pOwner)
        bus->Post(WindowTarget::Attach(m_pOwner), WM_SYNC_OPTIONS_CHOSEN, uintptr_t(IDCANCEL), 0);
    else
        Destroy();
}
