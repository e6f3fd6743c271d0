/*
 * Runs a modal dialog whose two sides, from and to, are driven by one table of control ids, so
 * that each rule is written once and takes the side as index 0 or 1. DoModal calls OnInitDialog,
 * which checks the main controls, binds the handlers and fills the controls from m_Range before
 * the dialog shows. A radio click goes through ApplyGroupRule and a change of value kind through
 * ApplyKindRule, which together decide what is enabled. Browsing posts a request to another pane,
 * whose answer comes back later as a message and lands in that side's value edit.
 */
#include "COldChgRevRangeDlg.h"

#include "CQxPlacedDialog.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

using namespace guiplatform;

namespace
{
// Per side (0 from, 1 to): the radio group in order, the switch, the
// revision edit, the value edit, the value-kind combo, browse and hint.
struct Side
{
    // The position in this array is the number stored as the side's kind in the range, so
    // reordering it would change what stored ranges mean.
    uint32_t kinds[4];
    // The last member, answer, is a message number and not a control id: it tells the browsed pane
    // how to reply for this side.
    uint32_t toggle, revision, value, valueKind, browse, hint, answer;
};
const Side kSides[2] = {{{IDC_OLDCHG_RANGE_FROM_FIRST, IDC_OLDCHG_RANGE_FROM_HAVE,
                          IDC_OLDCHG_RANGE_FROM_REVISION, IDC_OLDCHG_RANGE_FROM_VALUE_CHOICE},
                         IDC_OLDCHG_RANGE_FROM_EXCLUSIVE,
                         IDC_OLDCHG_RANGE_FROM_REVISION_TEXT,
                         IDC_OLDCHG_RANGE_FROM_VALUE,
                         IDC_OLDCHG_RANGE_FROM_KIND,
                         IDC_OLDCHG_RANGE_FROM_BROWSE,
                         IDC_OLDCHG_RANGE_FROM_HINT,
                         WM_BROWSE_RESULT_FROM},
                        {{IDC_OLDCHG_RANGE_TO_HAVE, IDC_OLDCHG_RANGE_TO_HEAD,
                          IDC_OLDCHG_RANGE_TO_REVISION, IDC_OLDCHG_RANGE_TO_VALUE_CHOICE},
                         IDC_OLDCHG_RANGE_TO_INCLUSIVE,
                         IDC_OLDCHG_RANGE_TO_REVISION_TEXT,
                         IDC_OLDCHG_RANGE_TO_VALUE,
                         IDC_OLDCHG_RANGE_TO_KIND,
                         IDC_OLDCHG_RANGE_TO_BROWSE,
                         IDC_OLDCHG_RANGE_TO_HINT,
                         WM_BROWSE_RESULT_TO}};
// The value kinds in the combos' order, and the panes that browse them.
const uint32_t kValueKinds[] = {IDS_REVSPEC_CHANGELIST, IDS_REVSPEC_LABEL, IDS_REVSPEC_DATE,
                                IDS_REVSPEC_CLIENT};
// Positions in kValueKinds, and so selection indexes of the combos; they must move with that
// array.
constexpr int kLabelKind = 1, kDateKind = 2, kClientKind = 3;
constexpr int kLabelsPane = 1, kClientsPane = 4;
// The switch belongs to the have revision, the revision edit to the
// numbered one, the value controls to the last choice.
constexpr int kHaveChoice[2] = {1, 0};
// Both sides share these positions. The have revision does not: it is second on the from side and
// first on the to side, hence the pair above.
constexpr int kRevisionChoice = 2, kValueChoice = 3;

// Gives null both when the id is absent and when the control is of another type, which lets
// OnInitDialog check a template with one test per control.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

COldChgRevRangeDlg::COldChgRevRangeDlg(wxWindow* parent) : m_pParent(parent)
{
    m_Placement.m_strName = L"OldChgRevRangeDlg";
}

COldChgRevRangeDlg::~COldChgRevRangeDlg() = default;

int COldChgRevRangeDlg::DoModal()
{
    if (!OnInitDialog()) return wxID_CANCEL;
    const int result = ShowModal();
    // Saved after the modal loop ends, whichever button ended it.
    m_Placement.Save();
    return result;
}

bool COldChgRevRangeDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_OLDCHG_RANGE)) return false;
    // Everything is checked before any handler is bound, because UpdateData and the rules use
    // these controls without testing for null.
    for (const Side& side : kSides)
    {
        for (uint32_t id : side.kinds)
            if (!Control<wxRadioButton>(this, id)) return false;
        auto* kind = Control<wxChoice>(this, side.valueKind);
        if (!kind || !Control<wxCheckBox>(this, side.toggle) ||
            !Control<wxTextCtrl>(this, side.revision) || !Control<wxTextCtrl>(this, side.value))
            return false;
        for (uint32_t text : kValueKinds)
            kind->Append(LoadStringResource(text));
    }
    for (int s = 0; s < 2; ++s)
    {
        const Side& side = kSides[s];
        // The side is captured by value, as the loop variable is gone by the time a handler runs.
        for (uint32_t id : side.kinds)
            Bind(
                wxEVT_RADIOBUTTON, [this, s](wxCommandEvent&) { ApplyGroupRule(s, true); },
                CommandIds::ToWx(id));
        Bind(
            wxEVT_CHOICE, [this, s](wxCommandEvent&) { ApplyKindRule(s); },
            CommandIds::ToWx(side.valueKind));
        Bind(
            wxEVT_BUTTON, [this, s](wxCommandEvent&) { OnBrowse(s); },
            CommandIds::ToWx(side.browse));
    }
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&)
        {
            // The controls must be read before the loop ends, since the caller looks at m_Range
            // once DoModal returns.
            UpdateData(true);
            EndModal(wxID_OK);
        },
        wxID_OK);
    Bind(wxEVT_QX_MESSAGE, &COldChgRevRangeDlg::OnMessage, this);
    // Has to follow the filling of the combos, because a value kind is checked against the number
    // of entries.
    UpdateData(false);
    // Every hint shows in the first layout so that the size fits both.
    Fit();
    m_FirstSize = GetSize();
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), m_Placement.m_strName);
    m_Placement.Restore();
    // Restoring the placement may also change the size, so the fitted size is put back and only
    // the position is kept.
    SetSize(m_FirstSize);
    for (const Side& side : kSides)
        Control<wxWindow>(this, side.hint)->Hide();
    // Sets the first enabled state without moving the focus. A side that starts on a date value
    // gets its hint back here.
    for (int s = 0; s < 2; ++s)
        ApplyGroupRule(s, false);
    return true;
}

void COldChgRevRangeDlg::UpdateData(bool read)
{
    QxChangeFilter::Range& r = m_Range;
    // Pointers to the paired members let one loop serve both sides and both directions.
    int* kinds[2] = {&r.fromKind, &r.toKind};
    bool* toggles[2] = {&r.fromExclusive, &r.toInclusive};
    std::wstring* revisions[2] = {&r.fromRevision, &r.toRevision};
    std::wstring* values[2] = {&r.fromValue, &r.toValue};
    int* valueKinds[2] = {&r.fromValueKind, &r.toValueKind};
    for (int s = 0; s < 2; ++s)
    {
        const Side& side = kSides[s];
        auto* toggle = Control<wxCheckBox>(this, side.toggle);
        auto* revision = Control<wxTextCtrl>(this, side.revision);
        auto* value = Control<wxTextCtrl>(this, side.value);
        auto* kind = Control<wxChoice>(this, side.valueKind);
        if (read)
        {
            for (int k = 0; k < 4; ++k)
                if (Control<wxRadioButton>(this, side.kinds[k])->GetValue()) *kinds[s] = k;
            *toggles[s] = toggle->GetValue();
            *revisions[s] = revision->GetValue().ToStdWstring();
            *values[s] = value->GetValue().ToStdWstring();
            continue;
        }
        // A kind outside 0 to 3 selects the first radio button, so a stored 7 shows as 0 and one
        // button is always set.
        const int chosen = *kinds[s] >= 0 && *kinds[s] < 4 ? *kinds[s] : 0;
        Control<wxRadioButton>(this, side.kinds[chosen])->SetValue(true);
        toggle->SetValue(*toggles[s]);
        // ChangeValue, unlike SetValue, sends no text event, so filling the edits sets off no
        // handlers.
        revision->ChangeValue(*revisions[s]);
        value->ChangeValue(*values[s]);
        const int valueKind = *valueKinds[s];
        // With the four kinds loaded, 3 is kept and 4 or -1 becomes 0.
        kind->SetSelection(valueKind >= 0 && valueKind < int(kind->GetCount()) ? valueKind : 0);
    }
}

void COldChgRevRangeDlg::ApplyGroupRule(int s, bool focus)
{
    const Side& side = kSides[s];
    int chosen = 0;
    for (int k = 0; k < 4; ++k)
        if (Control<wxRadioButton>(this, side.kinds[k])->GetValue()) chosen = k;
    // On the from side the switch is enabled for choice 1, on the to side for choice 0, the have
    // revision in each case.
    Control<wxWindow>(this, side.toggle)->Enable(chosen == kHaveChoice[s]);
    Control<wxWindow>(this, side.revision)->Enable(chosen == kRevisionChoice);
    const bool value = chosen == kValueChoice;
    Control<wxWindow>(this, side.valueKind)->Enable(value);
    Control<wxWindow>(this, side.value)->Enable(value);
    Control<wxWindow>(this, side.browse)->Enable(value);
    Control<wxWindow>(this, side.hint)->Enable(value);
    // Must come after the enabling above, because it narrows it: with a date chosen, the browse
    // button just enabled is disabled again.
    if (value) ApplyKindRule(s);
    if (!focus) return;
    if (chosen == kRevisionChoice) Control<wxWindow>(this, side.revision)->SetFocus();
    if (value) Control<wxWindow>(this, side.valueKind)->SetFocus();
}

void COldChgRevRangeDlg::ApplyKindRule(int s)
{
    const Side& side = kSides[s];
    const int kind = Control<wxChoice>(this, side.valueKind)->GetSelection();
    // The radio button is tested as well as the kind, so browse stays off while the side is not
    // set to a value.
    const bool value = Control<wxRadioButton>(this, side.kinds[kValueChoice])->GetValue();
    Control<wxWindow>(this, side.browse)
        ->Enable(value && (kind == kLabelKind || kind == kClientKind));
    Control<wxWindow>(this, side.hint)->Show(kind == kDateKind);
    // Showing or hiding a control does not move its neighbours by itself, so the layout is redone.
    Layout();
}

void COldChgRevRangeDlg::OnBrowse(int s)
{
    const int kind = Control<wxChoice>(this, kSides[s].valueKind)->GetSelection();
    // Only labels and clients have a pane to browse; 0 stands for none, and the click is then
    // ignored.
    const int pane = kind == kLabelKind ? kLabelsPane : kind == kClientKind ? kClientsPane : 0;
    if (!pane) return;
    IQxWindowHost* host = IQxWindowHost::Get();
    const TargetId target = host ? host->GetPaneTarget(pane) : 0;
    MessageBus* bus = MessageBus::Current();
    if (!bus || !target)
    {
        // That pane is not there to browse.
        wxBell();
        return;
    }
    // Posted, not sent: the call returns at once and the choice arrives later in OnMessage. The
    // request carries this dialog as the window to answer and the side's message number.
    bus->Post(target, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(this)),
              intptr_t(kSides[s].answer));
    Control<wxWindow>(this, kSides[s].value)->SetFocus();
}

void COldChgRevRangeDlg::OnMessage(QxMessageEvent& event)
{
    const uint32_t message = event.GetMessage();
    if (message != WM_BROWSE_RESULT_FROM && message != WM_BROWSE_RESULT_TO)
    {
        event.Skip();
        return;
    }
    // A null pointer means that no text came with the answer, and the edit keeps what it had.
    if (const auto* chosen = reinterpret_cast<const wxString*>(event.GetLParam()))
    {
        const int s = message == WM_BROWSE_RESULT_FROM ? 0 : 1;
        auto* value = Control<wxTextCtrl>(this, kSides[s].value);
        value->ChangeValue(*chosen);
        // Carries the new text into m_Range at once, without waiting for OK.
        UpdateData(true);
        value->SetFocus();
    }
    event.SetResult(0);
}
