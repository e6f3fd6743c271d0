/*
 * Runs a modal form that starts from the stored resolve default and hands the answers back in
 * public members. DoModal builds the form through OnInitDialog, and UpdateData then moves values
 * between the members and the controls in both directions. The two scope radios decide what else
 * on the form is enabled, by flags that must be set before DoModal. OK and the preview button both
 * end in OnOK, which can keep the form open; a preview skips its two confirmations.
 */
#include "CAutoResolveDlg.h"

#include "CMsgBox.h"
#include "CQxAppState.h"
#include "CReresolvingDlg.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

using namespace guiplatform;

namespace
{
// Indexed by Mode, so the order must follow the enum: entry 3 is the merge radio because kMerge is
// 3. A new mode needs its radio at the same place.
constexpr uint32_t kModeRadios[] = {IDC_AUTO_RESOLVE_THEIRS, IDC_AUTO_RESOLVE_YOURS,
                                    IDC_AUTO_RESOLVE_SAFE, IDC_AUTO_RESOLVE_MERGE,
                                    IDC_AUTO_RESOLVE_FORCE};
// Accepting theirs is asked with Cancel preselected; Esc only beeps.
constexpr unsigned kTheirsStyle = MB_ICONQUESTION | MB_DEFBUTTON2;
constexpr int kEscBeeps = 0;

// Null when the id is missing or belongs to another kind of control. OnInitDialog checks for that
// once, so that UpdateData can use the results unchecked.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// Skips an id the template lacks, which matters for buttons OnInitDialog does not check, such as
// the preview one.
void EnableItem(wxWindow* dialog, uint32_t id, bool enable)
{
    if (wxWindow* w = dialog->FindWindow(CommandIds::ToWx(id))) w->Enable(enable);
}

// A stored 5 or -1 lies outside 0 to 4 and becomes 3, merge, so the result can index kModeRadios.
int KnownMode(int mode)
{
    return mode >= CAutoResolveDlg::kTheirs && mode < CAutoResolveDlg::kModes
               ? mode
               : CAutoResolveDlg::kMerge;
}
} // namespace

CAutoResolveDlg::CAutoResolveDlg(wxWindow* owner) : m_pOwner(owner)
{
    // Without an application state the header's initial values stay: merge and 0.
    if (CQxAppState* app = GetAppState())
    {
        m_DefaultMode = KnownMode(app->m_Settings.m_ResolveDefault.load());
        m_WhiteSpace = app->m_Settings.m_ResolveWhtSp.load();
    }
    m_Mode = m_DefaultMode;
}

int CAutoResolveDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CAutoResolveDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_AUTO_RESOLVE)) return false;
    for (uint32_t id : kModeRadios)
        if (!Control<wxRadioButton>(this, id)) return false;
    auto* selected = Control<wxRadioButton>(this, IDC_AUTO_RESOLVE_SELECTED);
    auto* every = Control<wxRadioButton>(this, IDC_AUTO_RESOLVE_EVERY_FILE);
    if (!selected || !every || !Control<wxCheckBox>(this, IDC_AUTO_RESOLVE_AGAIN) ||
        !Control<wxCheckBox>(this, IDC_AUTO_RESOLVE_TEXT_MERGE))
        return false;
    if (m_ChangeSelected) selected->SetLabel(LoadStringResource(IDS_AUTO_RESOLVE_CHANGE_FILES));
    // Comes before EnableForEveryFile, which turns on again what this call may have turned off.
    EnableForSelected();
    UpdateData(false);
    // Opened over every file, the rule of that choice holds.
    if (m_Scope == 1) EnableForEveryFile();
    EnableItem(this, IDC_AUTO_RESOLVE_DEFAULTS, bool(m_ShowPreferences));
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableForSelected(); }, selected->GetId());
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableForEveryFile(); }, every->GetId());
    Bind(wxEVT_BUTTON, &CAutoResolveDlg::OnDefaults, this,
         CommandIds::ToWx(IDC_AUTO_RESOLVE_DEFAULTS));
    Bind(wxEVT_BUTTON, &CAutoResolveDlg::OnPreview, this,
         CommandIds::ToWx(IDC_AUTO_RESOLVE_PREVIEW));
    Bind(wxEVT_BUTTON, &CAutoResolveDlg::OnOK, this, wxID_OK);
    Fit();
    CentreOnParent();
    return true;
}

void CAutoResolveDlg::UpdateData(bool save)
{
    auto* again = Control<wxCheckBox>(this, IDC_AUTO_RESOLVE_AGAIN);
    auto* text = Control<wxCheckBox>(this, IDC_AUTO_RESOLVE_TEXT_MERGE);
    auto* every = Control<wxRadioButton>(this, IDC_AUTO_RESOLVE_EVERY_FILE);
    if (save)
    {
        // Stays kNoMode when no radio is set, which OnOK refuses.
        m_Mode = kNoMode;
        for (int mode = 0; mode < kModes; ++mode)
            if (Control<wxRadioButton>(this, kModeRadios[mode])->GetValue()) m_Mode = mode;
        m_ReResolve = again->GetValue();
        m_TextMerge = text->GetValue();
        m_Scope = every->GetValue() ? 1 : 0;
        return;
    }
    // The range check keeps kNoMode, -1, from being used as an index; the radios then stay as they
    // are.
    if (m_Mode >= 0 && m_Mode < kModes)
        Control<wxRadioButton>(this, kModeRadios[m_Mode])->SetValue(true);
    again->SetValue(m_ReResolve != 0);
    text->SetValue(m_TextMerge != 0);
    if (m_Scope == 1)
        every->SetValue(true);
    else
        Control<wxRadioButton>(this, IDC_AUTO_RESOLVE_SELECTED)->SetValue(true);
}

void CAutoResolveDlg::EnableForSelected()
{
    // Here only a switch to every file makes the form usable again.
    if (m_NothingToResolve)
    {
        for (uint32_t id : kModeRadios)
            EnableItem(this, id, false);
        for (uint32_t id :
             {IDC_AUTO_RESOLVE_TEXT_MERGE, IDC_AUTO_RESOLVE_PREVIEW, IDC_AUTO_RESOLVE_AGAIN})
            EnableItem(this, id, false);
        EnableItem(this, IDOK, false);
        return;
    }
    EnableItem(this, IDC_AUTO_RESOLVE_AGAIN, m_SelectionResolved != 0);
}

void CAutoResolveDlg::EnableForEveryFile()
{
    EnableItem(this, IDC_AUTO_RESOLVE_AGAIN, m_AnyResolved != 0);
    // EnableForSelected greys the items below only under this flag, so without it there is nothing
    // to undo.
    if (!m_NothingToResolve) return;
    for (uint32_t id : kModeRadios)
        EnableItem(this, id, true);
    EnableItem(this, IDC_AUTO_RESOLVE_TEXT_MERGE, true);
    EnableItem(this, IDC_AUTO_RESOLVE_PREVIEW, true);
    EnableItem(this, IDOK, true);
}

void CAutoResolveDlg::OnDefaults(wxCommandEvent&)
{
    // Saves the user's choices first, since UpdateData(false) below writes the members back over
    // the controls.
    UpdateData(true);
    if (!m_ShowPreferences) return;
    m_ShowPreferences();
    CQxAppState* app = GetAppState();
    if (!app) return;
    const int now = KnownMode(app->m_Settings.m_ResolveDefault.load());
    // Only a changed default replaces the chosen mode. With default 3 and safe (2) picked, a new
    // default of 1 selects yours, while an unchanged 3 keeps safe.
    if (now == m_DefaultMode) return;
    m_DefaultMode = m_Mode = now;
    UpdateData(false);
}

void CAutoResolveDlg::OnPreview(wxCommandEvent& event)
{
    // Must be set before the call, because OnOK reads it to skip the confirmations.
    m_Preview = 1;
    OnOK(event);
}

void CAutoResolveDlg::OnOK(wxCommandEvent&)
{
    UpdateData(true);
    if (m_Mode == kNoMode)
    {
        ShowAppMessageBox(this, LoadStringResource(IDS_AUTO_RESOLVE_NO_MODE), MB_OK | MB_ICONERROR);
        // Takes back the mark of OnPreview, so that a later press of OK counts as a real run.
        m_Preview = 0;
        return;
    }
    if (!m_Preview)
    {
        // Any answer but the first button returns to the open form with the choices kept.
        if (m_Mode == kTheirs && ShowMsgBox(IDS_AUTO_RESOLVE_THEIRS_ASK, kTheirsStyle, kEscBeeps,
                                            this) != int(IDC_MSGBOX_FIRST))
            return;
        if (m_ReResolve)
        {
            CReresolvingDlg list(this);
            // Without a collector the list opens empty. push_front reverses the order, so a, b, c
            // is listed as c, b, a.
            if (m_ResolvedFiles)
                for (std::wstring& file : m_ResolvedFiles(m_Scope == 1))
                    list.m_Files.push_front(std::move(file));
            if (list.DoModal() != IDOK) return;
        }
    }
    EndModal(wxID_OK);
}
