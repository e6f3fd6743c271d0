/*
 * Edits the server port, the character set and the options for polling, reloading, the title and
 * logout. OnInitDialog keeps the port and character set it finds in m_StartPort and
 * m_StartCharset, and StoreValues compares the entries with them to see whether the connection
 * changes. Combo box text goes through TakeComboText, which undoes the quotes that Listed puts
 * around entries with blanks. StoreValues handles the port first, then the character set, then the
 * other options, and a character set it refuses keeps those others from being stored.
 */
#include "CConnectInfoPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxMessageBox.h"
#include "QxPageValues.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
// Upper limit for both the poll time and the reload time.
constexpr int kMaxMinutes = 1440;

// A recent entry as listed: in double quotes when it holds a blank.
wxString Listed(const std::wstring& entry)
{
    return entry.find(L' ') == std::wstring::npos ? wxString(entry) : "\"" + wxString(entry) + "\"";
}

// Empty entries are left out of the list. With emptyFirst a blank line goes on top, and as the
// first line is the one selected, the box then shows no value.
void FillCombo(wxComboBox* combo, const std::vector<std::wstring>& entries, bool emptyFirst)
{
    if (!combo) return;
    combo->Clear();
    if (emptyFirst) combo->Append(wxString());
    for (const std::wstring& entry : entries)
        if (!entry.empty()) combo->Append(Listed(entry));
    // An index outside the list is an error in wxWidgets, so an empty box gets no selection.
    if (combo->GetCount()) combo->SetSelection(0);
}
} // namespace

CConnectInfoPage::CConnectInfoPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_CONNECTION) {}

wxString CConnectInfoPage::TakeComboText(const wxString& text, bool* quoted)
{
    wxString out = text;
    out.Trim().Trim(false);
    // Trimming comes first so that a quote after leading blanks is still seen. Only a quote at the
    // start counts; text that merely ends in one is left as typed.
    const bool inQuotes = out.StartsWith("\"");
    if (inQuotes)
    {
        // All quotes at both ends go, while blanks between them stay: "my set" in quotes becomes
        // my set. Text made of quotes alone gives an empty string, still reported as quoted.
        const size_t first = out.find_first_not_of('"');
        out = first == wxString::npos ? wxString() : out.substr(first);
        const size_t last = out.find_last_not_of('"');
        out = last == wxString::npos ? wxString() : out.substr(0, last + 1);
    }
    if (quoted) *quoted = inQuotes;
    return out;
}

bool CConnectInfoPage::OnInitDialog()
{
    wxWindow* page = GetWindow();
    if (CQxSettings* s = Settings())
    {
        m_StartPort = s->GetPort(false);
        // The current port is added before the recent entries are read, so that it can appear
        // among those the box offers.
        if (!m_StartPort.empty()) s->AddRecentPort(m_StartPort, s->GetCharset(false));
        std::vector<std::wstring> ports;
        for (int i = 0; i < CQxSettings::kRecentPorts; ++i)
            ports.push_back(s->GetRecentPort(i));
        FillCombo(Control<wxComboBox>(IDC_PREF_CONN_PORT), ports, false);
        m_StartCharset = s->GetCharset(false);
        if (!m_StartCharset.empty()) s->AddRecentCharset(m_StartCharset);
        std::vector<std::wstring> charsets;
        for (int i = 0; i < CQxSettings::kRecentCharsets; ++i)
            charsets.push_back(s->GetRecentCharset(i));
        // With no character set in force the blank line is selected. Otherwise the newest recent
        // entry would look like the current one, and the next apply would store it.
        FillCombo(Control<wxComboBox>(IDC_PREF_CONN_CHARSET), charsets, m_StartCharset.empty());
        m_bAutoPoll = s->m_AutoPollServer.load();
        m_PollTime = s->m_AutoPollTime.load();
        m_bPollJobs = s->m_AutoPollJobs.load();
        m_bPollIconic = s->m_AutoPollIconic.load();
        m_bReload = s->m_ReloadOnUncover.load();
        m_ReloadTime = s->m_ReloadUncoverTime.load();
        m_bShowSettings = s->m_ShowConnectionSettings.load();
        m_bPortFirst = s->m_ShowConnectionPort1st.load();
        m_bLogout = s->m_LogoutOnExit.load();
    }
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAutoPoll(); }, ToWx(IDC_PREF_CONN_AUTO_POLL));
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnReload(); }, ToWx(IDC_PREF_CONN_RELOAD));
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnShowSettings(); },
        ToWx(IDC_PREF_CONN_SHOW_SETTINGS));
    if (!CQxOptionsPage::OnInitDialog()) return false;
    // The handlers read the check boxes, so they wait until the base class has initialised the
    // page.
    OnAutoPoll();
    OnReload();
    OnShowSettings();
    return true;
}

bool CConnectInfoPage::DoDataExchange(bool save)
{
    if (save)
    {
        // The combo boxes are filled in OnInitDialog, so the exchange only reads them. A missing
        // box leaves its member unchanged.
        if (auto* port = Control<wxComboBox>(IDC_PREF_CONN_PORT)) m_Port = port->GetValue();
        if (auto* charset = Control<wxComboBox>(IDC_PREF_CONN_CHARSET))
            m_Charset = charset->GetValue();
    }
    ExchangeCheck(save, IDC_PREF_CONN_PERMANENT, m_bPermanent);
    ExchangeCheck(save, IDC_PREF_CONN_AUTO_POLL, m_bAutoPoll);
    ExchangeCheck(save, IDC_PREF_CONN_POLL_JOBS, m_bPollJobs);
    ExchangeCheck(save, IDC_PREF_CONN_POLL_ICONIC, m_bPollIconic);
    ExchangeCheck(save, IDC_PREF_CONN_RELOAD, m_bReload);
    ExchangeCheck(save, IDC_PREF_CONN_SHOW_SETTINGS, m_bShowSettings);
    ExchangeCheck(save, IDC_PREF_CONN_PORT_FIRST, m_bPortFirst);
    ExchangeCheck(save, IDC_PREF_CONN_LOGOUT, m_bLogout);
    if (!save)
    {
        wxString poll = wxString::Format("%d", m_PollTime);
        wxString reload = wxString::Format("%d", m_ReloadTime);
        ExchangeText(false, IDC_PREF_CONN_POLL_TIME, poll);
        ExchangeText(false, IDC_PREF_CONN_RELOAD_TIME, reload);
        return true;
    }
    // Both times may be 0. If the poll time cannot be read, the reload time is not tried.
    return QxReadNumber(GetWindow(), IDC_PREF_CONN_POLL_TIME, 0, kMaxMinutes, m_PollTime) &&
           QxReadNumber(GetWindow(), IDC_PREF_CONN_RELOAD_TIME, 0, kMaxMinutes, m_ReloadTime);
}

void CConnectInfoPage::OnAutoPoll()
{
    auto* poll = Control<wxCheckBox>(IDC_PREF_CONN_AUTO_POLL);
    // A missing check box counts as off and disables all three controls.
    EnableControls({IDC_PREF_CONN_POLL_TIME, IDC_PREF_CONN_POLL_JOBS, IDC_PREF_CONN_POLL_ICONIC},
                   poll && poll->GetValue());
}

void CConnectInfoPage::OnReload()
{
    auto* reload = Control<wxCheckBox>(IDC_PREF_CONN_RELOAD);
    EnableControl(IDC_PREF_CONN_RELOAD_TIME, reload && reload->GetValue());
}

void CConnectInfoPage::OnShowSettings()
{
    auto* show = Control<wxCheckBox>(IDC_PREF_CONN_SHOW_SETTINGS);
    // Disabling does not clear the check, so StoreValues still sees its value.
    EnableControl(IDC_PREF_CONN_PORT_FIRST, show && show->GetValue());
}

void CConnectInfoPage::SaveExpandPath() const
{
    CQxSettings* s = Settings();
    if (!s || s->m_ExpandFlag.load() != 1) return;
    // The path comes from the depot pane's selection, so without a host nothing is saved.
    if (IQxPaneHost* host = QxPaneHost())
        s->SaveConnectionExpandPath(host->GetPaneOperations().GetSelectedDepotPath());
}

void CConnectInfoPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    const bool permanent = m_bPermanent != 0;
    wxString port = TakeComboText(m_Port);
    // An emptied port box means keep the port: the comparison below then finds no change, and only
    // the permanent check leads to a write.
    if (port.empty()) port = m_StartPort;
    // The port is paired with the character set from before this apply, because a newly entered
    // one is not set until further down.
    if (!port.empty()) s->AddRecentPort(port.ToStdWstring(), s->GetCharset(false));
    // The permanent check forces the write even for an unchanged port, so that the port of this
    // run can be made the default.
    if (port.ToStdWstring() != m_StartPort || permanent)
    {
        // This has to come before SetPort: the path belongs to the connection being left, and
        // after the change it could be kept with the new one.
        SaveExpandPath();
        if (!Store(s->SetPort(port.ToStdWstring(), true, permanent, true)))
            ShowAppMessageBox(GetWindow(), LoadStringResource(IDS_PORT_NOT_SAVED),
                              MB_ICONEXCLAMATION);
    }
    bool quoted = false;
    const wxString charset = TakeComboText(m_Charset, &quoted);
    // Typing my set without quotes is refused, while the same text in quotes passes, as does a
    // recent entry that Listed has quoted. The port has been handled by now and is not taken back.
    if (!quoted && charset.Contains(" "))
    {
        // Nothing more of the page is stored, and no second message.
        ShowAppMessageBox(GetWindow(), LoadStringResource(IDS_CHARSET_HAS_BLANK), MB_ICONERROR);
        // This also drops a failed port write, which has already had its own message.
        m_nFailedWrites = 0;
        return;
    }
    if (!charset.empty()) s->AddRecentCharset(charset.ToStdWstring());
    // Unlike the port, an emptied character set is a value of its own: clearing the box stores an
    // empty one if the page started with another.
    if (charset.ToStdWstring() != m_StartCharset || permanent)
    {
        SaveExpandPath();
        if (!Store(s->SetCharset(charset.ToStdWstring(), true, permanent, true)))
            ShowAppMessageBox(GetWindow(), LoadStringResource(IDS_CHARSET_NOT_SAVED),
                              MB_ICONEXCLAMATION);
    }
    // From here each option is compared and written by itself, and a failed write does not hold
    // back the next.
    StoreIfChanged(s->m_AutoPollServer.load(), m_bAutoPoll,
                   [s](int v) { return s->SetAutoPollServer(v); });
    // A poll time of 0 is stored as 1; the reload time further down is stored as entered.
    StoreIfChanged(s->m_AutoPollTime.load(), m_PollTime == 0 ? 1 : m_PollTime,
                   [s](int v) { return s->SetAutoPollTime(v); });
    StoreIfChanged(s->m_AutoPollJobs.load(), m_bPollJobs,
                   [s](int v) { return s->SetAutoPollJobs(v); });
    StoreIfChanged(s->m_AutoPollIconic.load(), m_bPollIconic,
                   [s](int v) { return s->SetAutoPollIconic(v); });
    StoreIfChanged(s->m_ReloadOnUncover.load(), m_bReload,
                   [s](int v) { return s->SetReloadOnUncover(v); });
    StoreIfChanged(s->m_ReloadUncoverTime.load(), m_ReloadTime,
                   [s](int v) { return s->SetReloadUncoverTime(v); });
    StoreIfChanged(s->m_ShowConnectionSettings.load(), m_bShowSettings,
                   [s](int v) { return s->SetShowConnectionSettings(v); });
    StoreIfChanged(s->m_ShowConnectionPort1st.load(), m_bPortFirst,
                   [s](int v) { return s->SetShowConnectionPort1st(v); });
    StoreIfChanged(s->m_LogoutOnExit.load(), m_bLogout,
                   [s](int v) { return s->SetLogoutOnExit(v); });
}
