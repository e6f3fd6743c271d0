/*
 * Copies the status pane's settings into plain members when the page opens, moves them between
 * members and controls, and writes them back at apply. OnInitDialog loads the members,
 * DoDataExchange works in both directions, and StoreValues hands each member to its setter. The
 * default button changes the number box alone, so its value reaches the settings through the same
 * exchange and store as a typed one.
 */
#include "CStatusPanePage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "QxPageValues.h"
#include "QxResourceIds.h"

#include <wx/textctrl.h>

namespace
{
constexpr int kDefaultLines = 5000;
}

CStatusPanePage::CStatusPanePage() : CQxOptionsPage(IDD_PREF_TEMPLATE_STATUS) {}

bool CStatusPanePage::OnInitDialog()
{
    // Without settings the members keep their zeros from the class. They are filled before the
    // base class's OnInitDialog runs, so any exchange made there already sees the stored values.
    if (CQxSettings* s = Settings())
    {
        m_bTrace = s->m_ShowCommandTrace.load();
        m_bTime = s->m_ShowStatusTime.load();
        m_b24Hour = s->m_Use24hourClock.load();
        m_bAllMsgs = s->m_ShowStatusMsgs.load();
        m_bTruncTip = s->m_ShowTruncTooltip.load();
        m_bLogInEditor = s->m_UseNotepad4WarnAndErr.load();
        m_MaxLines = s->m_MaxStatusLines.load();
        m_bCrashReports = s->m_AllowExceptionReporting.load();
    }
    GetWindow()->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDefaultLines(); },
        guiplatform::CommandIds::ToWx(IDC_PREF_STATUS_MAX_LINES_DEFAULT));
    return CQxOptionsPage::OnInitDialog();
}

bool CStatusPanePage::DoDataExchange(bool save)
{
    ExchangeCheck(save, IDC_PREF_STATUS_TRACE, m_bTrace);
    ExchangeCheck(save, IDC_PREF_STATUS_TIME, m_bTime);
    ExchangeCheck(save, IDC_PREF_STATUS_24_HOUR, m_b24Hour);
    ExchangeCheck(save, IDC_PREF_STATUS_ALL_MSGS, m_bAllMsgs);
    ExchangeCheck(save, IDC_PREF_STATUS_TRUNC_TIP, m_bTruncTip);
    ExchangeCheck(save, IDC_PREF_STATUS_LOG_IN_EDITOR, m_bLogInEditor);
    ExchangeCheck(save, IDC_PREF_STATUS_CRASH_REPORTS, m_bCrashReports);
    // The line count takes two paths: it is formatted as text on the way out, but on the way in
    // its range is checked and the result decides the return value. By then the check boxes have
    // already been read into their members.
    if (!save)
    {
        wxString lines = wxString::Format("%d", m_MaxLines);
        ExchangeText(false, IDC_PREF_STATUS_MAX_LINES, lines);
        return true;
    }
    // The setter raises a small count to its floor; a larger one than
    // this would not read back as stored.
    return QxReadNumber(GetWindow(), IDC_PREF_STATUS_MAX_LINES, 0, CQxSettings::kMaxStoredInt,
                        m_MaxLines);
}

void CStatusPanePage::OnDefaultLines()
{
    if (auto* edit = Control<wxTextCtrl>(IDC_PREF_STATUS_MAX_LINES))
    {
        // m_MaxLines keeps its old value until the next saving exchange reads the box.
        edit->ChangeValue(wxString::Format("%d", kDefaultLines));
        edit->SetFocus();
    }
}

void CStatusPanePage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // Each call compares against the setting as it is now, not as it was when the page opened.
    StoreIfChanged(s->m_ShowCommandTrace.load(), m_bTrace,
                   [s](int v) { return s->SetShowCommandTrace(v); });
    StoreIfChanged(s->m_ShowStatusTime.load(), m_bTime,
                   [s](int v) { return s->SetShowStatusTime(v); });
    StoreIfChanged(s->m_Use24hourClock.load(), m_b24Hour,
                   [s](int v) { return s->SetUse24hourClock(v); });
    StoreIfChanged(s->m_ShowStatusMsgs.load(), m_bAllMsgs,
                   [s](int v) { return s->SetShowStatusMsgs(v); });
    StoreIfChanged(s->m_ShowTruncTooltip.load(), m_bTruncTip,
                   [s](int v) { return s->SetShowTruncTooltip(v); });
    StoreIfChanged(s->m_UseNotepad4WarnAndErr.load(), m_bLogInEditor,
                   [s](int v) { return s->SetUseNotepad4WarnAndErr(v); });
    StoreIfChanged(s->m_MaxStatusLines.load(), m_MaxLines,
                   [s](int v) { return s->SetMaxStatusLines(v); });
    StoreIfChanged(s->m_AllowExceptionReporting.load(), m_bCrashReports,
                   [s](int v) { return s->SetAllowExceptionReporting(v); });
}
