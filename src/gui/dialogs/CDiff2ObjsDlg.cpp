/*
 * Asks for the names of two labels or two client workspaces and returns them trimmed in m_Name1
 * and m_Name2. Each name can be typed or fetched: OnBrowse posts a request to the pane that lists
 * the kind, and OnMessage later writes the answer into the box of the side that asked. OnOK closes
 * the dialog only when both names are filled in.
 */
#include "CDiff2ObjsDlg.h"

#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxSound.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
constexpr int kLabelsPane = 1;
constexpr int kClientsPane = 4;

// Gives 0 for another kind or without a host, and the browse buttons then do nothing.
TargetId PaneOfKind(int kind)
{
    IQxWindowHost* host = IQxWindowHost::Get();
    if (!host) return 0;
    if (kind == CDiff2ObjsDlg::kLabels) return host->GetPaneTarget(kLabelsPane);
    if (kind == CDiff2ObjsDlg::kClients) return host->GetPaneTarget(kClientsPane);
    return 0;
}

// Null when the control is missing or is not a text box. OnInitDialog refuses to open in that
// case, so the later handlers use the result unchecked.
wxTextCtrl* Box(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

CDiff2ObjsDlg::CDiff2ObjsDlg(wxWindow* owner) : m_PaneOfKind(PaneOfKind), m_pOwner(owner) {}

int CDiff2ObjsDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CDiff2ObjsDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_DIFF2_OBJECTS)) return false;
    wxTextCtrl* first = Box(this, IDC_DIFF2_SPEC1);
    wxTextCtrl* second = Box(this, IDC_DIFF2_SPEC2);
    if (!first || !second) return false;
    if (m_ObjectKind == kLabels) SetTitle(LoadStringResource(IDS_DIFF2_OBJECTS_LABELS));
    if (m_ObjectKind == kClients) SetTitle(LoadStringResource(IDS_DIFF2_OBJECTS_CLIENTS));
    first->ChangeValue(m_Name1);
    second->ChangeValue(m_Name2);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(0); },
        CommandIds::ToWx(IDC_DIFF2_BROWSE1));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(1); },
        CommandIds::ToWx(IDC_DIFF2_BROWSE2));
    Bind(wxEVT_BUTTON, &CDiff2ObjsDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_QX_MESSAGE, &CDiff2ObjsDlg::OnMessage, this);
    Fit();
    CentreOnParent();
    return true;
}

// The reply message differs by side, as the answer carries no other sign of which box it is for.
void CDiff2ObjsDlg::OnBrowse(int side)
{
    const TargetId pane = m_PaneOfKind ? m_PaneOfKind(m_ObjectKind) : 0;
    if (MessageBus* bus = MessageBus::Current(); bus && pane)
        bus->Post(pane, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(this)),
                  intptr_t(side == 0 ? WM_BROWSE_RESULT : WM_BROWSE_RESULT2));
}

void CDiff2ObjsDlg::OnMessage(QxMessageEvent& event)
{
    const uint32_t message = event.GetMessage();
    if (message != WM_BROWSE_RESULT && message != WM_BROWSE_RESULT2)
    {
        event.Skip();
        return;
    }
    auto* name = reinterpret_cast<const wxString*>(event.GetLParam());
    // The name replaces whatever the box holds, but only with a pointer present and wParam 0.
    if (name && event.GetWParam() == 0)
        Box(this, message == WM_BROWSE_RESULT ? IDC_DIFF2_SPEC1 : IDC_DIFF2_SPEC2)
            ->ChangeValue(*name);
    event.SetResult(1);
}

void CDiff2ObjsDlg::OnOK(wxCommandEvent&)
{
    wxTextCtrl* first = Box(this, IDC_DIFF2_SPEC1);
    wxTextCtrl* second = Box(this, IDC_DIFF2_SPEC2);
    // Trimming comes before the test, so a name of blanks alone counts as empty.
    m_Name1 = first->GetValue().Trim(true).Trim(false);
    m_Name2 = second->GetValue().Trim(true).Trim(false);
    if (m_Name1.empty() || m_Name2.empty())
    {
        // The focus goes to the first empty box; when both are empty that is the first one.
        MessageBeep(MB_OK);
        (m_Name1.empty() ? first : second)->SetFocus();
        return;
    }
    EndModal(wxID_OK);
}
