/*
 * Lets the user pick a revision for each of two sides and returns the two specs with the picked
 * revision attached. The state lives in pairs of members indexed by side, 0 and 1, and the tables
 * of control ids below use the same index. OnInitDialog corrects the members and fills the
 * controls, ToControls and FromControls copy between the two, and UpdateSide enables what fits the
 * side's choice. A browse is asynchronous: OnBrowse posts a request to a pane and OnMessage puts
 * the returned name into the right side. OnOK checks both sides before it changes a spec.
 */
#include "CDiff2Dlg.h"

#include "CQxAppState.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
// The list panes asked for a name of a specifier kind.
constexpr int kLabelsPane = 1;
constexpr int kClientsPane = 4;
constexpr int kSubmittedPane = 6;

// Each side's controls: first side, second side.
const uint32_t kSpec[] = {IDC_DIFF2_SPEC1, IDC_DIFF2_SPEC2};
const uint32_t kRev[] = {IDC_DIFF2_REV1, IDC_DIFF2_REV2};
const uint32_t kSpecifierBox[] = {IDC_DIFF2_SPECIFIER1, IDC_DIFF2_SPECIFIER2};
const uint32_t kKind[] = {IDC_DIFF2_KIND1, IDC_DIFF2_KIND2};
const uint32_t kBrowse[] = {IDC_DIFF2_BROWSE1, IDC_DIFF2_BROWSE2};
const uint32_t kHint[] = {IDC_DIFF2_HINT1, IDC_DIFF2_HINT2};
// The radios of the four choices, in choice order.
const uint32_t kRadios[2][4] = {
    {IDC_DIFF2_HEAD1, IDC_DIFF2_WORKSPACE1, IDC_DIFF2_REVISION1, IDC_DIFF2_SPECIFIED1},
    {IDC_DIFF2_HEAD2, IDC_DIFF2_WORKSPACE2, IDC_DIFF2_REVISION2, IDC_DIFF2_SPECIFIED2}};
// There is no column for the specifier, which cannot be a default. The columns follow the choice
// values, so m_Default indexes them directly.
const uint32_t kDefaults[2][3] = {
    {IDC_DIFF2_DEFAULT1_HEAD, IDC_DIFF2_DEFAULT1_WORKSPACE, IDC_DIFF2_DEFAULT1_REVISION},
    {IDC_DIFF2_DEFAULT2_HEAD, IDC_DIFF2_DEFAULT2_WORKSPACE, IDC_DIFF2_DEFAULT2_REVISION}};
// The order must match the specifier kinds, because the selected index of the list is used as the
// kind.
const uint32_t kKindTexts[] = {IDS_REVSPEC_CHANGELIST, IDS_REVSPEC_LABEL, IDS_REVSPEC_DATE,
                               IDS_REVSPEC_CLIENT};

// Dates have no pane and give 0, as does a missing host; OnBrowse then posts nothing.
TargetId PaneOfKind(int kind)
{
    IQxWindowHost* host = IQxWindowHost::Get();
    if (!host) return 0;
    switch (kind)
    {
    case CDiff2Dlg::kKindChange:
        return host->GetPaneTarget(kSubmittedPane);
    case CDiff2Dlg::kKindLabel:
        return host->GetPaneTarget(kLabelsPane);
    case CDiff2Dlg::kKindClient:
        return host->GetPaneTarget(kClientsPane);
    default:
        return 0;
    }
}
} // namespace

// Without an application state both defaults stay at the head revision. The stored numbers are
// taken as they are here and brought into range in OnInitDialog.
CDiff2Dlg::CDiff2Dlg(wxWindow* owner) : m_PaneOfKind(PaneOfKind), m_pOwner(owner)
{
    if (CQxAppState* app = GetAppState())
    {
        m_Default[0] = app->m_Settings.m_Diff2Default1.load();
        m_Default[1] = app->m_Settings.m_Diff2Default2.load();
    }
}

// With '#' as the mark, " ##12 " becomes "#12" and a text of marks alone becomes empty. Marks
// further inside the text stay, so with '@' the text "a#b" becomes "@a#b".
wxString CDiff2Dlg::Suffix(const wxString& text, wxChar mark)
{
    wxString bare = text;
    bare.Trim(true).Trim(false);
    while (!bare.empty() && (bare[0] == '#' || bare[0] == '@'))
        bare.erase(0, 1);
    return bare.empty() ? wxString() : wxString(mark) + bare;
}

// Reading stops at the first character that is not a digit: "7/9" gives 7 and "head" gives 0.
// Digits too many for a long fail the conversion and give 0 as well.
int CDiff2Dlg::LeadingNumber(const wxString& text)
{
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    long n = 0;
    return digits && text.Left(digits).ToLong(&n) ? int(n) : 0;
}

wxWindow* CDiff2Dlg::Control(uint32_t id) const
{
    return FindWindow(CommandIds::ToWx(id));
}

bool CDiff2Dlg::IsControlEnabled(uint32_t id) const
{
    wxWindow* w = Control(id);
    return w && w->IsEnabled();
}

bool CDiff2Dlg::IsControlShown(uint32_t id) const
{
    wxWindow* w = Control(id);
    return w && w->IsShown();
}

int CDiff2Dlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

// The order matters: the choices are brought into range and adjusted before ToControls and
// UpdateSide use them as table indices. A false return makes DoModal answer IDCANCEL without
// showing the window.
bool CDiff2Dlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_DIFF2)) return false;
    // A stored value out of range is the head revision.
    for (int side = 0; side < 2; ++side)
    {
        // The upper limits differ because the tables do. A default of 3 falls back to 0, as
        // kDefaults has three columns, while a choice of 3 is the specifier and stays.
        if (m_Default[side] < kHead || m_Default[side] > kRevision) m_Default[side] = kHead;
        if (m_Choice[side] < kHead || m_Choice[side] > kSpecifier) m_Choice[side] = kHead;
    }
    // Later code casts and uses these controls without a null test, so a template that lacks one
    // has to stop here.
    for (int side = 0; side < 2; ++side)
    {
        for (uint32_t id : {kSpec[side], kRev[side], kSpecifierBox[side], kKind[side],
                            kBrowse[side], kHint[side]})
            if (!Control(id)) return false;
        for (uint32_t id : kRadios[side])
            if (!Control(id)) return false;
    }
    // Folders keep the choice the opener set and skip SetUpFileSide, whose head and workspace
    // revision tests apply to single files.
    if (m_bFolders)
    {
        SetTitle(LoadStringResource(IDS_DIFF2_FOLDER_CAPTION));
        static_cast<wxStaticText*>(Control(IDC_DIFF2_SIDE2_LABEL))
            ->SetLabel(LoadStringResource(IDS_DIFF2_FOLDER_SIDE2));
        static_cast<wxStaticText*>(Control(IDC_DIFF2_SIDE1_LABEL))
            ->SetLabel(LoadStringResource(IDS_DIFF2_FOLDER_SIDE1));
        Control(IDC_DIFF2_WORKSPACE1)->SetLabel(LoadStringResource(IDS_DIFF2_FOLDER_WORKSPACE1));
        Control(IDC_DIFF2_WORKSPACE2)->SetLabel(LoadStringResource(IDS_DIFF2_FOLDER_WORKSPACE2));
        for (const auto& side : kDefaults)
            for (uint32_t id : side)
                if (wxWindow* w = Control(id))
                {
                    // FromControls does not read these radios for folders, so m_Default keeps its
                    // loaded value and OK stores the same default again.
                    w->Disable();
                    w->Hide();
                }
    }
    else
    {
        SetUpFileSide(0);
        SetUpFileSide(1);
    }
    for (int side = 0; side < 2; ++side)
    {
        // The hint belongs to the date kind, and the list starts at the changelist kind.
        Control(kHint[side])->Hide();
        auto* kind = static_cast<wxChoice*>(Control(kKind[side]));
        for (uint32_t text : kKindTexts)
            kind->Append(LoadStringResource(text));
        kind->SetSelection(0);
        kind->Bind(wxEVT_CHOICE, [this, side](wxCommandEvent&) { OnKindChanged(side); });
        for (int choice = 0; choice < 4; ++choice)
            Control(kRadios[side][choice])
                ->Bind(wxEVT_RADIOBUTTON,
                       [this, side, choice](wxCommandEvent&)
                       {
                           // The member is set first because UpdateSide reads the choice from it,
                           // not from the radio.
                           m_Choice[side] = choice;
                           UpdateSide(side, true);
                       });
        Control(kBrowse[side])
            ->Bind(wxEVT_BUTTON, [this, side](wxCommandEvent&) { OnBrowse(side); });
    }
    ToControls();
    UpdateSide(0, false);
    UpdateSide(1, false);
    Bind(wxEVT_BUTTON, &CDiff2Dlg::OnOK, this, wxID_OK);
    Bind(wxEVT_QX_MESSAGE, &CDiff2Dlg::OnMessage, this);
    // The template's size counts the controls hidden above.
    SetMinSize(wxDefaultSize);
    Fit();
    m_InitialSize = GetSize();
    // Wider, never narrower; the height stays.
    SetMinSize(m_InitialSize);
    SetMaxSize(wxSize(-1, m_InitialSize.y));
    CentreOnParent();
    return true;
}

// Replaces the side's choice with its default and moves it off any radio that gets disabled. The
// tests run in this order so that one can correct the result of another: default 0 with head
// revision 0 moves to the workspace (1), and a workspace revision text of "0" then moves it on to
// the typed revision (2).
void CDiff2Dlg::SetUpFileSide(int side)
{
    int& choice = m_Choice[side];
    choice = m_Default[side];
    if (m_HeadRev[side] == 0)
    {
        Control(kRadios[side][kHead])->Disable();
        if (choice == kHead) choice = kWorkspace;
    }
    if (m_HaveRevText[side].empty())
    {
        // Not a depot file: only the workspace file is left.
        Control(kRadios[side][kHead])->Disable();
        Control(kRadios[side][kRevision])->Disable();
        Control(kRadios[side][kSpecifier])->Disable();
        choice = kWorkspace;
    }
    else if (m_HaveRevText[side] == "0")
    {
        Control(kRadios[side][kWorkspace])->Disable();
        if (choice == kWorkspace) choice = kRevision;
    }
    // A revision of "0" is no use as a starting text, so the box begins empty.
    if (m_RevText[side] == "0") m_RevText[side].clear();
}

// Brings the side's controls in line with m_Choice, which must be in range. The focus moves only
// after a click on a radio; during set-up it is left alone.
void CDiff2Dlg::UpdateSide(int side, bool focus)
{
    const int choice = m_Choice[side];
    // Checking one radio of a group clears the others.
    static_cast<wxRadioButton*>(Control(kRadios[side][choice]))->SetValue(true);
    Control(kRev[side])->Enable(choice == kRevision);
    Control(kSpecifierBox[side])->Enable(choice == kSpecifier);
    Control(kKind[side])->Enable(choice == kSpecifier);
    const int kind = static_cast<wxChoice*>(Control(kKind[side]))->GetSelection();
    // OnKindChanged applies the same condition when the kind changes, so the two must be kept in
    // step.
    Control(kBrowse[side])->Enable(choice == kSpecifier && kind != kKindDate);
    if (!focus) return;
    if (choice == kRevision) Control(kRev[side])->SetFocus();
    if (choice == kSpecifier) Control(kKind[side])->SetFocus();
}

// The hint appears or disappears here, so the dialog has to be laid out again.
void CDiff2Dlg::OnKindChanged(int side)
{
    const bool date = static_cast<wxChoice*>(Control(kKind[side]))->GetSelection() == kKindDate;
    Control(kHint[side])->Show(date);
    Control(kBrowse[side])->Enable(!date && m_Choice[side] == kSpecifier);
    Layout();
}

// The two sides ask for different reply messages, and that is how OnMessage later knows which side
// the name is for. With no pane for the kind nothing is posted, but the focus still moves to the
// text box.
void CDiff2Dlg::OnBrowse(int side)
{
    const int kind = static_cast<wxChoice*>(Control(kKind[side]))->GetSelection();
    const TargetId pane = kind == kKindDate || !m_PaneOfKind ? 0 : m_PaneOfKind(kind);
    if (MessageBus* bus = MessageBus::Current(); bus && pane)
        bus->Post(pane, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(this)),
                  intptr_t(side == 0 ? WM_BROWSE_RESULT : WM_BROWSE_RESULT2));
    Control(kSpecifierBox[side])->SetFocus();
}

void CDiff2Dlg::OnMessage(QxMessageEvent& event)
{
    const uint32_t message = event.GetMessage();
    if (message != WM_BROWSE_RESULT && message != WM_BROWSE_RESULT2)
    {
        event.Skip();
        return;
    }
    const int side = message == WM_BROWSE_RESULT ? 0 : 1;
    auto* name = reinterpret_cast<const wxString*>(event.GetLParam());
    // A name is taken only when the pointer is set and wParam is 0; otherwise the boxes stay as
    // they are.
    if (name && event.GetWParam() == 0)
    {
        // What the user has typed since the last copy is read first. Without this, ToControls
        // would put the old member values back into every box.
        FromControls();
        m_SpecifierText[side] = *name;
        ToControls();
        Control(kSpecifierBox[side])->SetFocus();
    }
    // Both browse messages get this result, whether or not a name was taken.
    event.SetResult(1);
}

// ChangeValue sets a text without sending a text event. m_Choice must be in range here, as it
// indexes the radios unchecked.
void CDiff2Dlg::ToControls()
{
    for (int side = 0; side < 2; ++side)
    {
        static_cast<wxTextCtrl*>(Control(kSpec[side]))->ChangeValue(m_Spec[side]);
        static_cast<wxTextCtrl*>(Control(kRev[side]))->ChangeValue(m_RevText[side]);
        static_cast<wxTextCtrl*>(Control(kSpecifierBox[side]))->ChangeValue(m_SpecifierText[side]);
        static_cast<wxRadioButton*>(Control(kRadios[side][m_Choice[side]]))->SetValue(true);
        if (!m_bFolders)
            if (m_Default[side] >= kHead && m_Default[side] <= kRevision)
                static_cast<wxRadioButton*>(Control(kDefaults[side][m_Default[side]]))
                    ->SetValue(true);
    }
}

// If no radio of a group is checked, the member keeps its former value.
void CDiff2Dlg::FromControls()
{
    for (int side = 0; side < 2; ++side)
    {
        m_Spec[side] = static_cast<wxTextCtrl*>(Control(kSpec[side]))->GetValue();
        m_RevText[side] = static_cast<wxTextCtrl*>(Control(kRev[side]))->GetValue();
        m_SpecifierText[side] = static_cast<wxTextCtrl*>(Control(kSpecifierBox[side]))->GetValue();
        for (int c = 0; c < 4; ++c)
            if (static_cast<wxRadioButton*>(Control(kRadios[side][c]))->GetValue())
                m_Choice[side] = c;
        if (!m_bFolders)
            for (int d = 0; d < 3; ++d)
                if (auto* radio = static_cast<wxRadioButton*>(Control(kDefaults[side][d]));
                    radio && radio->GetValue())
                    m_Default[side] = d;
    }
}

// Runs in two passes: both sides are checked first, and only then are suffixes added. A refusal on
// the second side thus leaves the first side's spec without a suffix.
void CDiff2Dlg::OnOK(wxCommandEvent&)
{
    FromControls();
    int number[2] = {0, 0};
    for (int side = 0; side < 2; ++side)
    {
        // The numbers serve the test below and the text of its message. A workspace or specifier
        // number is never tested, only shown beside the other side's.
        switch (m_Choice[side])
        {
        case kHead:
            number[side] = m_HeadRev[side];
            break;
        case kWorkspace:
            number[side] = LeadingNumber(m_HaveRevText[side]);
            break;
        default:
            // Blanks, '#' and '@' before the number are no part of it.
            number[side] = LeadingNumber(Suffix(m_RevText[side], '#').Mid(1));
            break;
        }
    }
    // A folder's head revisions have no one number: only a typed
    // revision is checked there.
    for (int side = 0; side < 2; ++side)
        if (((m_Choice[side] == kHead && !m_bFolders) || m_Choice[side] == kRevision) &&
            number[side] == 0)
        {
            // The message names both sides with their numbers, whichever one failed. The dialog
            // stays open for another try.
            ShowMessageBox(this,
                           FormatStringResource(IDS_DIFF2_NO_REVISION,
                                                {m_Spec[0], wxString::Format("%d", number[0]),
                                                 m_Spec[1], wxString::Format("%d", number[1])}),
                           GetTitle(), MB_OK);
            return;
        }
    // A spec "//depot/a.c" with revision "5" becomes "//depot/a.c#5", and with specifier "rel1" it
    // becomes "//depot/a.c@rel1". Head and workspace add nothing, so the opener has to look at
    // m_Choice to tell them apart. An empty specifier adds nothing either.
    for (int side = 0; side < 2; ++side)
    {
        if (m_Choice[side] == kRevision) m_Spec[side] += Suffix(m_RevText[side], '#');
        if (m_Choice[side] == kSpecifier) m_Spec[side] += Suffix(m_SpecifierText[side], '@');
    }
    // The defaults are stored only on this path; a cancelled or refused dialog leaves the settings
    // alone.
    if (CQxAppState* app = GetAppState())
    {
        app->m_Settings.SetDiff2Default1(m_Default[0]);
        app->m_Settings.SetDiff2Default2(m_Default[1]);
    }
    ToControls();
    EndModal(wxID_OK);
}
