/*
 * Edits both ends of a revision range with one set of handlers: an end is a row of kSides, and the
 * flag "to" picks both the row and the members that go with it. At the start the host's texts are
 * spread over the edit fields, the controls are filled and only then bound. A click on a radio or
 * type reads the controls back and switches the dependent ones. A browse posts a request to a
 * pane, and its answer returns later as a message that fills the value field. OnOK gathers the
 * chosen fields into the two texts again.
 */
#include "CIntegRevRange.h"

#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
// The list panes a browse asks (the window host's numbers).
constexpr int kLabelsPane = 1;
constexpr int kClientsPane = 4;

// The two ends' controls: [0] "from", [1] "to".
struct Side
{
    // The last member is no control but the message a browse answer comes back as. It differs per
    // end, which is how OnMessage knows which value field to fill.
    uint32_t none, byRev, byValue, rev, value, type, browse, hint, answer;
};
const Side kSides[] = {
    {IDC_INTEGRANGE_FROM_NONE, IDC_INTEGRANGE_FROM_BY_REV, IDC_INTEGRANGE_FROM_BY_VALUE,
     IDC_INTEGRANGE_FROM_REV, IDC_INTEGRANGE_FROM_VALUE, IDC_INTEGRANGE_FROM_TYPE,
     IDC_INTEGRANGE_FROM_BROWSE, IDC_INTEGRANGE_FROM_HINT, WM_BROWSE_RESULT},
    {IDC_INTEGRANGE_TO_HEAD, IDC_INTEGRANGE_TO_BY_REV, IDC_INTEGRANGE_TO_BY_VALUE,
     IDC_INTEGRANGE_TO_REV, IDC_INTEGRANGE_TO_VALUE, IDC_INTEGRANGE_TO_TYPE,
     IDC_INTEGRANGE_TO_BROWSE, IDC_INTEGRANGE_TO_HINT, WM_BROWSE_RESULT2},
};
// The order must match the type enum, because the selected index of the box is used directly as
// the type.
const uint32_t kTypeTexts[] = {IDS_REVSPEC_CHANGELIST, IDS_REVSPEC_LABEL, IDS_REVSPEC_DATE,
                               IDS_REVSPEC_CLIENT};

// Both a missing host and a type without a pane give 0, which OnBrowse takes as nobody to ask.
TargetId PaneOfType(int type)
{
    IQxWindowHost* host = IQxWindowHost::Get();
    if (!host) return 0;
    if (type == CIntegRevRange::kTypeLabel) return host->GetPaneTarget(kLabelsPane);
    if (type == CIntegRevRange::kTypeClient) return host->GetPaneTarget(kClientsPane);
    return 0;
}

// Leading blanks, at signs and "#", and trailing white space go.
wxString Trimmed(const wxString& text)
{
    // Any mix of the four characters goes, but only in front: "@ #12 " starts at index 3 and
    // becomes "12", while "@a@b" becomes "a@b". A text made of nothing else becomes empty.
    size_t start = 0;
    while (start < text.size() &&
           (text[start] == ' ' || text[start] == '\t' || text[start] == '@' || text[start] == '#'))
        ++start;
    wxString out = text.Mid(start);
    out.Trim(true);
    return out;
}
} // namespace

CIntegRevRange::CIntegRevRange() : CQxOptionsPage(IDD_INTEG_REV_RANGE), m_PaneOfType(PaneOfType) {}

bool CIntegRevRange::OnInitDialog()
{
    // OnOK returns at once without this flag, so a page that was never opened leaves the host's
    // texts as they were.
    m_bInitialized = true;
    // A text goes only into the field of its own kind; with kind 0 it goes into neither.
    if (m_FromKind == kRevision) m_FromRev = m_FromText;
    if (m_FromKind == kValue) m_FromValue = m_FromText;
    if (m_ToKind == kRevision) m_ToRev = m_ToText;
    if (m_ToKind == kValue) m_ToValue = m_ToText;
    for (int to = 0; to < 2; ++to)
    {
        const Side& side = kSides[to];
        ShowControl(side.hint, false);
        if (auto* box = Control<wxChoice>(side.type))
        {
            // The boxes are filled and selected before the first ApplyRule, which reads the
            // selection back into the type indexes. An empty box would turn them into -1.
            box->Clear();
            for (uint32_t id : kTypeTexts)
                box->Append(LoadStringResource(id));
            box->SetSelection(to ? m_ToTypeIndex : m_FromTypeIndex);
        }
    }
    // This has to precede the ApplyRule calls below: they start by reading all controls, and would
    // overwrite the host's values with empty ones.
    DoDataExchange(false);
    wxWindow* w = GetWindow();
    for (int to = 0; to < 2; ++to)
    {
        const Side& side = kSides[to];
        for (uint32_t id : {side.none, side.byRev, side.byValue})
            w->Bind(
                wxEVT_RADIOBUTTON, [this, to](wxCommandEvent&) { ApplyRule(to, true); },
                CommandIds::ToWx(id));
        w->Bind(
            wxEVT_CHOICE, [this, to](wxCommandEvent&) { ApplyTypeRule(to); },
            CommandIds::ToWx(side.type));
        w->Bind(
            wxEVT_BUTTON, [this, to](wxCommandEvent&) { OnBrowse(to); },
            CommandIds::ToWx(side.browse));
        // Sets the first enabled state without moving the focus, which only a click on a radio
        // does.
        ApplyRule(to, false);
    }
    w->Bind(wxEVT_QX_MESSAGE, &CIntegRevRange::OnMessage, this);
    return true;
}

bool CIntegRevRange::DoDataExchange(bool save)
{
    ExchangeText(save, IDC_INTEGRANGE_FROM_REV, m_FromRev);
    ExchangeText(save, IDC_INTEGRANGE_FROM_VALUE, m_FromValue);
    ExchangeText(save, IDC_INTEGRANGE_TO_REV, m_ToRev);
    ExchangeText(save, IDC_INTEGRANGE_TO_VALUE, m_ToValue);
    ExchangeRadio(
        save, {IDC_INTEGRANGE_FROM_NONE, IDC_INTEGRANGE_FROM_BY_REV, IDC_INTEGRANGE_FROM_BY_VALUE},
        m_FromKind);
    ExchangeRadio(save,
                  {IDC_INTEGRANGE_TO_HEAD, IDC_INTEGRANGE_TO_BY_REV, IDC_INTEGRANGE_TO_BY_VALUE},
                  m_ToKind);
    // The type boxes are handled in this direction only; their selection is set once, in
    // OnInitDialog. Writing the fields out again later therefore leaves the user's type alone.
    if (save)
    {
        if (auto* box = Control<wxChoice>(IDC_INTEGRANGE_FROM_TYPE))
            m_FromTypeIndex = box->GetSelection();
        if (auto* box = Control<wxChoice>(IDC_INTEGRANGE_TO_TYPE))
            m_ToTypeIndex = box->GetSelection();
    }
    return true;
}

void CIntegRevRange::ApplyRule(bool to, bool focus)
{
    const Side& side = kSides[to];
    DoDataExchange(true);
    const int kind = to ? m_ToKind : m_FromKind;
    // Both edit fields go off first, so each branch only has to switch on what its kind needs.
    EnableControls({side.rev, side.value}, false);
    if (kind == kRevision)
    {
        EnableControl(side.rev, true);
        EnableControls({side.type, side.browse}, false);
        if (wxWindow* c = Control(side.rev); c && focus) c->SetFocus();
    }
    else if (kind == kValue)
    {
        EnableControls({side.value, side.type}, true);
        // The browse button depends on the type as well as the kind, so its state is settled there
        // and not here.
        ApplyTypeRule(to);
        if (wxWindow* c = Control(side.type); c && focus) c->SetFocus();
    }
    else
        EnableControls({side.type, side.browse}, false);
}

void CIntegRevRange::ApplyTypeRule(bool to)
{
    const Side& side = kSides[to];
    auto* box = Control<wxChoice>(side.type);
    // Without a selection the index is -1, which equals no type: browse goes off and the date hint
    // is hidden.
    const int index = box ? box->GetSelection() : 0;
    (to ? m_ToTypeIndex : m_FromTypeIndex) = index;
    EnableControl(side.browse, index == kTypeLabel || index == kTypeClient);
    ShowControl(side.hint, index == kTypeDate);
    // Showing or hiding the hint changes the room the other controls have.
    if (wxWindow* w = GetWindow()) w->Layout();
}

void CIntegRevRange::OnBrowse(bool to)
{
    const Side& side = kSides[to];
    auto* box = Control<wxChoice>(side.type);
    const int index = box ? box->GetSelection() : 0;
    (to ? m_ToTypeIndex : m_FromTypeIndex) = index;
    // Types without a pane send the request nowhere.
    const TargetId pane = m_PaneOfType ? m_PaneOfType(index) : 0;
    // The request carries this window as the place to answer and the end's message as the answer
    // to send. Nothing waits here; the value field changes when OnMessage gets the reply.
    if (MessageBus* bus = MessageBus::Current(); bus && pane)
        bus->Post(pane, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(GetWindow())),
                  intptr_t(side.answer));
}

void CIntegRevRange::OnMessage(QxMessageEvent& event)
{
    const uint32_t message = event.GetMessage();
    if (message != WM_BROWSE_RESULT && message != WM_BROWSE_RESULT2)
    {
        // Other messages are passed on, so that further handlers of the same event type still see
        // them.
        event.Skip();
        return;
    }
    auto* name = reinterpret_cast<const wxString*>(event.GetLParam());
    // A null name or a nonzero first parameter leaves the field as it is.
    if (name && event.GetWParam() == 0)
    {
        // Reading everything first keeps what the user typed while the browse was open, since the
        // write below refreshes all the fields and not just the answered one.
        DoDataExchange(true);
        (message == WM_BROWSE_RESULT ? m_FromValue : m_ToValue) = *name;
        DoDataExchange(false);
    }
    event.SetResult(1);
}

void CIntegRevRange::OnOK()
{
    if (!m_bInitialized) return;
    // An end of kind none or head matches none of the tests below, so its text must be emptied
    // here or the old one would go back to the host.
    m_FromText.clear();
    m_ToText.clear();
    DoDataExchange(true);
    if (m_FromKind == kRevision) m_FromText = m_FromRev;
    if (m_FromKind == kValue) m_FromText = m_FromValue;
    if (m_ToKind == kRevision) m_ToText = m_ToRev;
    if (m_ToKind == kValue) m_ToText = m_ToValue;
    m_FromText = Trimmed(m_FromText);
    m_ToText = Trimmed(m_ToText);
}
