/*
 * Lets the user choose a port, client and user, then either switches this program to them or
 * starts a second instance with them. The members hold the connection while the controls show it:
 * UpdateData moves the client, user and boxes both ways, and the port goes through TakePortText
 * and FillPortList. Browsing asks the program's own lists when the port is the current one;
 * otherwise a command with its own connection runs, and its reply comes back through OnMessage to
 * a chooser. Changes to the recent connections wait in m_RemovedRecents until OnOK or OnNewWindow.
 */
#include "CNewWindowDlg.h"

#include "CCmd_Clients.h"
#include "CCmd_Describe.h"
#include "CCmd_Users.h"
#include "CQxAppState.h"
#include "CQxClientEnviro.h"
#include "CQxListBrowse.h"
#include "CQxListFilters.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "UserProgram.h"
#include "WxMessageBus.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <cwctype>

using namespace guiplatform;

namespace
{
constexpr int kRecentConnections = 10;
constexpr int kRecentPorts = 8;
constexpr size_t kClientLimit = 1024;
constexpr int kInstanceOffset = 10;
// The chooser's sort kinds and row icons of the two lists.
constexpr int kClientSortKind = 4, kClientIcon = 23;
constexpr int kUserSortKind = 9, kUserIcon = 27;
// A client row: name, owner, host, date, root and description.
constexpr size_t kClientFields = 6;
constexpr uint32_t kDefaultControls[] = {IDC_NEWWIN_DEFAULT_PORT, IDC_NEWWIN_DEFAULT_CLIENT,
                                         IDC_NEWWIN_DEFAULT_USER, IDC_NEWWIN_DEFAULT_ALL};

// Null when the control is missing or of another class, so callers test the result before use.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// For text that is all white space b runs up to e, and the result is empty.
std::wstring Trim(const std::wstring& text)
{
    size_t b = 0, e = text.size();
    while (b < e && std::iswspace(text[b]))
        ++b;
    while (e > b && std::iswspace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Takes off every quote at either end, paired or not: ""a b" becomes a b. Quotes inside the text
// stay.
std::wstring TrimQuotes(const std::wstring& text)
{
    size_t b = 0, e = text.size();
    while (b < e && text[b] == L'"')
        ++b;
    while (e > b && text[e - 1] == L'"')
        --e;
    return text.substr(b, e - b);
}

// The application state must exist before the dialog is made, as the constructor already reads
// through this.
CQxSettings& Settings()
{
    return GetAppState()->m_Settings;
}

void SetStatus(const CNewWindowDlg::Host& host, const wxString& text)
{
    if (host.setStatusText) host.setStatusText(text);
}

// How many clients ahead a pass over a listing asks for their texts; their
// objects are asked for twice as far ahead.
constexpr size_t kFetchAhead = 8;

// Asks for a client object's fields ahead of their use, without reading
// it; a hint only.
void FetchClient(const CQxClient* client)
{
#if defined(__GNUC__)
    __builtin_prefetch(&client->m_Name);
    __builtin_prefetch(&client->m_Host);
    __builtin_prefetch(&client->m_Root);
    __builtin_prefetch(&client->m_Description);
#else
    (void)client;
#endif
}

// Asks for the texts of a client whose object has come: the owner, which
// the filter reads, and the name, which the chooser orders and looks up.
void FetchClientTexts(const CQxClient& client)
{
#if defined(__GNUC__)
    // data() reads the string object inside the client, so this comes later than FetchClient for
    // the same client; called too early, it would itself wait for the object.
    __builtin_prefetch(client.m_Owner.data());
    __builtin_prefetch(client.m_Name.data());
#else
    (void)client;
#endif
}
} // namespace

// Starts from the connection in use, so a dialog confirmed without edits compares equal to the
// settings in OnOK. The host's callbacks are optional and are tested before each call.
CNewWindowDlg::CNewWindowDlg(wxWindow* parent, Host host)
    : m_Host(std::move(host)), m_pParent(parent)
{
    CQxSettings& settings = Settings();
    m_Client = settings.GetClient();
    m_User = settings.GetUser();
    m_Port = settings.GetPort();
    m_StartWith = settings.m_QxStartWith.load();
}

// An open describe window holds this dialog as its m_pOwner, so it has to go first.
CNewWindowDlg::~CNewWindowDlg()
{
    CloseDescribe();
}

int CNewWindowDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

// Quotes are removed only when the trimmed text starts with one: a field showing "my host:1666" in
// quotes gives my host:1666, while a lone quote at the end is kept. The result can then be
// compared with the stored port, which carries no quotes.
std::wstring CNewWindowDlg::CleanPort(const std::wstring& text)
{
    std::wstring port = Trim(text);
    if (!port.empty() && port.front() == L'"') port = TrimQuotes(port);
    return port;
}

// A cheap test of form, made on each keystroke; no server is asked. "1666" and "host:1666" pass.
// "host" fails for its last character, ":1666" because the colon must follow at least one
// character, and a port with a blank fails whatever else it holds.
bool CNewWindowDlg::LooksLikePort(const std::wstring& port)
{
    if (port.empty() || !std::iswdigit(port.back())) return false;
    if (port.find(L' ') != std::wstring::npos) return false;
    return std::iswdigit(port.front()) || port.find(L':', 1) != std::wstring::npos;
}

// A stored connection may carry a path after the first @: "1666 ws me@//depot/a" becomes "1666 ws
// me". Text without an @, or with one as its first character, is returned whole.
std::wstring CNewWindowDlg::CutPath(const std::wstring& pcu)
{
    const size_t at = pcu.find(L'@');
    return at != std::wstring::npos && at > 0 ? pcu.substr(0, at) : pcu;
}

// Splits "port client user" at the first two blanks; the user takes all the rest. The outputs are
// written only on success, so a caller's values survive half-typed text. In "1666 ws me" portEnd
// is 4 and clientEnd 7, which gives 1666, ws and me.
bool CNewWindowDlg::ParseConnection(const std::wstring& text, std::wstring& port,
                                    std::wstring& client, std::wstring& user)
{
    size_t portEnd = std::wstring::npos;
    if (!text.empty() && text.front() == L'"')
    {
        // A quoted port may hold blanks. For "my host:1666" in quotes, followed by ws and me, the
        // closing quote is at 13 and portEnd is 14, the blank before the client. Without a closing
        // quote portEnd stays npos and the text is refused.
        const size_t close = text.find(L'"', 1);
        if (close != std::wstring::npos) portEnd = close + 1;
    }
    else
        portEnd = text.find(L' ');
    // Refuses text without a blank, with a blank in front (an empty port), or with nothing after
    // the port.
    if (portEnd == std::wstring::npos || portEnd == 0 || portEnd >= text.size()) return false;
    const size_t clientEnd = text.find(L' ', portEnd + 1);
    if (clientEnd == std::wstring::npos) return false;
    port = TrimQuotes(text.substr(0, portEnd));
    client = text.substr(portEnd + 1, clientEnd - portEnd - 1);
    user = text.substr(clientEnd + 1);
    return true;
}

// Each value is an argument of its own, so a port or client with blanks needs no quoting here; the
// quotes the port field shows must already be gone.
std::vector<std::string> CNewWindowDlg::InstanceArgs(const std::string& program,
                                                     const std::wstring& port,
                                                     const std::wstring& client,
                                                     const std::wstring& user)
{
    auto utf8 = [](const std::wstring& text) { return wxString(text).utf8_string(); };
    return {program, "-q", "-p", utf8(port), "-c", utf8(client), "-u", utf8(user)};
}

// Fills the controls first and binds the handlers afterwards, so that filling does not run them.
// Returns false, which DoModal turns into IDCANCEL, when the template or one of the four main
// fields is missing. The later code uses m_pRecent and m_pPort without testing them because of
// this.
bool CNewWindowDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_NEW_WINDOW)) return false;
    m_pRecent = Control<wxComboBox>(this, IDC_NEWWIN_RECENT);
    m_pPort = Control<wxComboBox>(this, IDC_NEWWIN_PORT);
    auto* client = Control<wxTextCtrl>(this, IDC_NEWWIN_CLIENT);
    auto* user = Control<wxTextCtrl>(this, IDC_NEWWIN_USER);
    if (!m_pRecent || !m_pPort || !client || !user) return false;
    client->SetMaxLength(kClientLimit);
    if (m_StartWith == 0) OnStartWith(false);

    CQxSettings& settings = Settings();
    // Cut in the same way as the rows below, or FindString would miss a connection stored with a
    // path. Without a match the list has no selection.
    const std::wstring latest = CutPath(settings.GetRecentPcu(0));
    for (int i = 0; i < kRecentConnections; ++i)
    {
        const std::wstring pcu = settings.GetRecentPcu(i);
        if (!pcu.empty()) m_pRecent->Append(wxString(CutPath(pcu)));
    }
    m_pRecent->SetSelection(m_pRecent->FindString(latest, false));
    UpdateData(false);
    FillPortList();

    m_pRecent->Bind(wxEVT_COMBOBOX,
                    [this](wxCommandEvent&)
                    {
                        // Puts the chosen row into the text before parsing. ChangeValue sends no
                        // text event, so ParseRecent runs once from here and not a second time
                        // through the handler below.
                        const int at = m_pRecent->GetSelection();
                        m_pRecent->ChangeValue(at == wxNOT_FOUND ? wxString()
                                                                 : m_pRecent->GetString(at));
                        ParseRecent();
                    });
    m_pRecent->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ParseRecent(); });
    m_pPort->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { SyncPortText(); });
    m_pPort->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { PortCheck(); });
    for (wxWindow* field : {static_cast<wxWindow*>(m_pPort), static_cast<wxWindow*>(client),
                            static_cast<wxWindow*>(user)})
        field->Bind(wxEVT_SET_FOCUS,
                    [this, field](wxFocusEvent& event)
                    {
                        // The control still has to see the focus event. The selecting waits for
                        // CallAfter, since the control's own focus handling may set the caret
                        // after this handler and undo it.
                        event.Skip();
                        CallAfter([this, field] { OnFieldFocus(field); });
                    });
    auto button = [this](uint32_t id, std::function<void()> action)
    {
        Bind(
            wxEVT_BUTTON, [action](wxCommandEvent&) { action(); }, CommandIds::ToWx(id));
    };
    button(IDC_NEWWIN_START, [this] { OnNewWindow(); });
    button(IDC_NEWWIN_DEFAULT_ALL,
           [this]
           {
               // Reads the controls first; otherwise UpdateData(false) would put older member
               // values over what the user has typed.
               UpdateData(true);
               m_bDefaultPort = m_bDefaultClient = m_bDefaultUser = true;
               UpdateData(false);
           });
    button(IDC_NEWWIN_REMOVE, [this] { OnRemoveRecent(); });
    button(IDC_NEWWIN_BROWSE_CLIENTS, [this] { BrowseClients(); });
    button(IDC_NEWWIN_BROWSE_USERS, [this] { BrowseUsers(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnStartWith(false); },
        CommandIds::ToWx(IDC_NEWWIN_START_RECENT));
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnStartWith(true); },
        CommandIds::ToWx(IDC_NEWWIN_START_DEFAULT));
    Bind(wxEVT_QX_MESSAGE, &CNewWindowDlg::OnMessage, this);
    Fit();
    CentreOnScreen();
    return true;
}

// True copies the controls into the members, false the members into the controls. Callers that
// change a member go true, change, false, so that unsaved edits in the other controls are kept.
// The port and the recent list are not part of it. If one of the controls is missing, nothing is
// moved in either direction.
void CNewWindowDlg::UpdateData(bool fromControls)
{
    auto* client = Control<wxTextCtrl>(this, IDC_NEWWIN_CLIENT);
    auto* user = Control<wxTextCtrl>(this, IDC_NEWWIN_USER);
    auto* defPort = Control<wxCheckBox>(this, IDC_NEWWIN_DEFAULT_PORT);
    auto* defClient = Control<wxCheckBox>(this, IDC_NEWWIN_DEFAULT_CLIENT);
    auto* defUser = Control<wxCheckBox>(this, IDC_NEWWIN_DEFAULT_USER);
    auto* startDefault = Control<wxRadioButton>(this, IDC_NEWWIN_START_DEFAULT);
    auto* startRecent = Control<wxRadioButton>(this, IDC_NEWWIN_START_RECENT);
    if (!client || !user || !defPort || !defClient || !defUser || !startDefault || !startRecent)
        return;
    if (fromControls)
    {
        m_Client = client->GetValue().ToStdWstring();
        m_User = user->GetValue().ToStdWstring();
        m_bDefaultPort = defPort->GetValue();
        m_bDefaultClient = defClient->GetValue();
        m_bDefaultUser = defUser->GetValue();
        m_StartWith = startDefault->GetValue() ? 1 : 0;
        return;
    }
    // ChangeValue, unlike SetValue, sends no text event.
    client->ChangeValue(m_Client);
    user->ChangeValue(m_User);
    defPort->SetValue(m_bDefaultPort);
    defClient->SetValue(m_bDefaultClient);
    defUser->SetValue(m_bDefaultUser);
    (m_StartWith ? startDefault : startRecent)->SetValue(true);
}

// Sets m_bSamePort, which later decides whether browsing goes to the program's own lists or to
// another server. It therefore has to run after each change of the port text, and again when
// m_bFetching changes back. The current port may be browsed even if LooksLikePort would refuse its
// form.
void CNewWindowDlg::PortCheck()
{
    const std::wstring port = CleanPort(m_pPort->GetValue().ToStdWstring());
    m_bSamePort = !port.empty() && port == Settings().GetPort();
    const bool browse = !port.empty() && (m_bSamePort || LooksLikePort(port));
    for (uint32_t id : {IDC_NEWWIN_BROWSE_CLIENTS, IDC_NEWWIN_BROWSE_USERS})
        if (wxWindow* w = FindWindow(CommandIds::ToWx(id))) w->Enable(browse && !m_bFetching);
}

// ChangeValue raises no event, so the check bound to typing is called by hand.
void CNewWindowDlg::SyncPortText()
{
    const int at = m_pPort->GetSelection();
    if (at != wxNOT_FOUND) m_pPort->ChangeValue(m_pPort->GetString(at));
    PortCheck();
}

// Adds m_Port to the stored recent ports before reading them, then shows the first one. The list
// is rebuilt from the settings each time, so callers set m_Port before the call.
void CNewWindowDlg::FillPortList()
{
    CQxSettings& settings = Settings();
    if (!m_Port.empty()) settings.AddRecentPort(m_Port, settings.GetCharset());
    m_pPort->Clear();
    for (int i = 0; i < kRecentPorts; ++i)
    {
        const std::wstring port = settings.GetRecentPort(i);
        if (port.empty()) continue;
        // A port with a blank is shown in quotes, the form ParseConnection expects; CleanPort and
        // TakePortText take them off again.
        m_pPort->Append(port.find(L' ') != std::wstring::npos ? L"\"" + port + L"\"" : port);
    }
    if (!m_pPort->IsListEmpty()) m_pPort->SetSelection(0);
    SyncPortText();
}

// Moves the port from the field to m_Port, without outer blanks or quotes, and remembers it as a
// recent one. A blank field leaves m_Port as it was, so clearing the field alone does not clear
// the port: OnRemoveRecent has to empty m_Port as well.
void CNewWindowDlg::TakePortText()
{
    const std::wstring text = Trim(m_pPort->GetValue().ToStdWstring());
    if (!text.empty()) m_Port = text;
    if (!m_Port.empty() && m_Port.front() == L'"') m_Port = TrimQuotes(m_Port);
    CQxSettings& settings = Settings();
    if (!m_Port.empty()) settings.AddRecentPort(m_Port, settings.GetCharset());
}

void CNewWindowDlg::ParseRecent()
{
    // Keeps the ticks and the radio choice, which the UpdateData(false) at the end would otherwise
    // reset to older values.
    UpdateData(true);
    const int at = m_pRecent->GetSelection();
    // Serves both a chosen row and typed text. While the typed text is not yet a full connection,
    // the parse fails and the port, client and user fields stay as they are.
    const std::wstring text =
        (at != wxNOT_FOUND ? m_pRecent->GetString(at) : m_pRecent->GetValue()).ToStdWstring();
    std::wstring port, client, user;
    if (!ParseConnection(text, port, client, user)) return;
    m_Port = port;
    m_Client = client;
    m_User = user;
    FillPortList();
    UpdateData(false);
}

// Once one of the three single fields is entered, they are what counts, so the recent connection
// is blanked. ChangeValue keeps that from starting ParseRecent.
void CNewWindowDlg::OnFieldFocus(wxWindow* field)
{
    SyncPortText();
    m_pRecent->ChangeValue(wxString());
    if (auto* text = dynamic_cast<wxTextCtrl*>(field))
        text->SelectAll();
    else if (auto* combo = dynamic_cast<wxComboBox*>(field))
        combo->SelectAll();
}

// Takes the row out of the list and empties the three fields, but leaves the settings alone: the
// text waits in m_RemovedRecents, so cancelling the dialog keeps the stored connection. It works
// only while the text still equals the selected row; edited text gets a bell, as it names no row
// for certain.
void CNewWindowDlg::OnRemoveRecent()
{
    UpdateData(true);
    const int at = m_pRecent->GetSelection();
    if (at == wxNOT_FOUND || m_pRecent->GetValue() != m_pRecent->GetString(at))
        wxBell();
    else
    {
        const wxString removed = m_pRecent->GetString(at);
        m_pRecent->Delete(at);
        m_pRecent->SetSelection(wxNOT_FOUND);
        m_pRecent->ChangeValue(wxString());
        m_Client.clear();
        m_Port.clear();
        m_User.clear();
        m_pPort->ChangeValue(wxString());
        UpdateData(false);
        PortCheck();
        m_RemovedRecents.insert(m_RemovedRecents.begin(), removed.ToStdWstring());
    }
    m_pRecent->SetFocus();
}

// Only enables or disables the default controls. The choice itself reaches m_StartWith through
// UpdateData.
void CNewWindowDlg::OnStartWith(bool enable)
{
    for (uint32_t id : kDefaultControls)
        if (wxWindow* w = FindWindow(CommandIds::ToWx(id))) w->Enable(enable);
}

void CNewWindowDlg::ForgetRemoved()
{
    for (const std::wstring& pcu : m_RemovedRecents)
        Settings().RemoveRecentPcu(pcu);
}

// Callers run this before the port, client or user is switched, while the selected path still
// belongs to the connection being left.
void CNewWindowDlg::StoreExpandPath()
{
    if (Settings().m_ExpandFlag.load() == 1 && m_Host.selectedDepotPath)
        Settings().SaveConnectionExpandPath(m_Host.selectedDepotPath());
}

// Applies the choice to this program. Port and user are set first, then the client through the
// host, which can refuse; a refusal puts port and user back and leaves the dialog open. An
// unchanged client goes through applyChange instead.
void CNewWindowDlg::OnOK()
{
    CQxSettings& settings = Settings();
    // Read before anything is written: these values fill blank fields, tell what has changed and
    // are what a refused switch returns to.
    const std::wstring keptClient = settings.GetClient();
    const std::wstring keptPort = settings.GetPort();
    const std::wstring keptUser = settings.GetUser();
    UpdateData(true);
    TakePortText();
    settings.SetQxStartWith(m_StartWith);
    ForgetRemoved();
    // With nothing entered and no default box ticked there is no connection to switch to. This can
    // follow a removal, which empties all three members; the caption is then refreshed and the
    // dialog closes.
    if (m_Client.empty() && m_Port.empty() && m_User.empty() && !m_bDefaultClient &&
        !m_bDefaultPort && !m_bDefaultUser)
    {
        if (!m_RemovedRecents.empty() && m_Host.updateCaption) m_Host.updateCaption(true);
        EndModal(wxID_OK);
        return;
    }
    // A blank field means the current value. With only the client filled in, port and user
    // therefore compare as unchanged below.
    if (m_Port.empty()) m_Port = keptPort;
    if (m_Client.empty()) m_Client = keptClient;
    if (m_User.empty()) m_User = keptUser;
    m_Port = TrimQuotes(m_Port);
    StoreExpandPath();
    const bool portChanged = m_Port != keptPort;
    const bool userChanged = m_User != keptUser;
    // A ticked default box calls the setter even for an unchanged value, since the value still has
    // to become the default.
    if (portChanged || m_bDefaultPort)
        settings.SetPort(m_Port, true, m_bDefaultPort, m_bDefaultPort);
    if ((userChanged || m_bDefaultUser) &&
        !settings.SetUser(m_User, true, m_bDefaultUser, m_bDefaultUser))
        ShowMessageBox(this, LoadStringResource(IDS_LIST_USER_SWITCH_FAILED), wxString(),
                       MB_OK | MB_ICONWARNING);
    if (m_Client != keptClient || m_bDefaultClient)
    {
        // The host is told whether the port changed too. An unset callback counts as a refusal.
        if (m_Host.switchClient && m_Host.switchClient(m_Client, portChanged))
        {
            // The client becomes the default only after the switch has worked. If storing it
            // fails, the user is warned, but the switch stands and the dialog closes.
            if (m_bDefaultClient && !settings.SetClient(m_Client, true, true, true))
                ShowMessageBox(this, LoadStringResource(IDS_CLIENT_SWITCH_FAILED), wxString(),
                               MB_OK | MB_ICONWARNING);
            EndModal(wxID_OK);
            return;
        }
        // Undoes only what was set above, so the program does not stay on the new port or user
        // with the old client. Returning without EndModal lets the user correct the entry.
        if (portChanged) settings.SetPort(keptPort, true, m_bDefaultPort, m_bDefaultPort);
        if (userChanged) settings.SetUser(keptUser, true, m_bDefaultUser, m_bDefaultUser);
        return;
    }
    // Also reached when only the user or nothing changed; portChanged is then false.
    if (m_Host.applyChange) m_Host.applyChange(portChanged);
    EndModal(wxID_OK);
}

// Stores the ticked values in the client environment and reports the first failure by its variable
// name. With no box ticked it succeeds without touching the environment. OnNewWindow goes on
// whatever the result.
bool CNewWindowDlg::WriteEnvironment()
{
    if (!m_bDefaultPort && !m_bDefaultClient && !m_bDefaultUser) return true;
    CQxClientEnviro* enviro = m_Host.enviro;
    // Every write is checked; the first that fails is the one reported.
    const wchar_t* failed = enviro ? nullptr : L"QXPORT";
    auto write = [&](bool wanted, bool ok, const wchar_t* name)
    {
        if (wanted && !ok && !failed) failed = name;
    };
    if (enviro)
    {
        // The || skips the save for a box that is not ticked and passes true for it. A failed
        // write does not stop the later ones, because write only records the first name.
        write(m_bDefaultPort, !m_bDefaultPort || enviro->SavePort(m_Port), L"QXPORT");
        write(m_bDefaultClient, !m_bDefaultClient || enviro->SaveClient(m_Client), L"QXCLIENT");
        write(m_bDefaultUser, !m_bDefaultUser || enviro->SaveUser(m_User), L"QXUSER");
    }
    if (!failed) return true;
    ShowMessageBox(this, FormatStringResource(IDS_SETTINGS_NOT_STORED, {wxString(failed)}),
                   wxString(), MB_OK | MB_ICONERROR);
    return false;
}

// Starts another instance with the chosen connection and leaves this program's own connection as
// it is. The recent ports, the removed connections and the start choice are stored all the same.
// The dialog closes even if the start fails, after a message.
void CNewWindowDlg::OnNewWindow()
{
    CQxSettings& settings = Settings();
    UpdateData(true);
    TakePortText();
    settings.SetQxStartWith(m_StartWith);
    ForgetRemoved();
    if (m_Port.empty()) m_Port = settings.GetPort();
    if (m_Client.empty()) m_Client = settings.GetClient();
    if (m_User.empty()) m_User = settings.GetUser();
    m_Port = TrimQuotes(m_Port);
    // Moves all four edges by the same amount, so the size stays: left 100 and right 900 become
    // 110 and 910. Stored before the start, so the new place is already in the settings when the
    // program runs.
    CQxSettings::Rect place = settings.GetWindowPosition();
    place.left += kInstanceOffset;
    place.top += kInstanceOffset;
    place.right += kInstanceOffset;
    place.bottom += kInstanceOffset;
    settings.SetWindowPosition(place);
    WriteEnvironment();
    StoreExpandPath();
    platform::UserProgram program;
    program.argv = InstanceArgs(m_Host.programPath, m_Port, m_Client, m_User);
    // An empty path is never tried; any result other than 0 from the start counts as a failure.
    if (m_Host.programPath.empty() || platform::StartUserProgram(program) != 0)
        ShowMessageBox(this, LoadStringResource(IDS_NEWWIN_START_FAILED), wxString(),
                       MB_OK | MB_ICONERROR);
    EndModal(wxID_OK);
}

// For the current port the program's own client list is asked, and the pick returns as
// WM_BROWSE_RESULT. Users are told apart by WM_BROWSE_RESULT2. m_bSamePort must be fresh from
// PortCheck, or the wrong server would be listed.
void CNewWindowDlg::BrowseClients()
{
    MessageBus* bus = MessageBus::Current();
    if (m_bSamePort)
    {
        if (bus && m_Host.clientList)
            bus->Send(m_Host.clientList, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(this)),
                      intptr_t(WM_BROWSE_RESULT));
        return;
    }
    StartFetch(true);
}

void CNewWindowDlg::BrowseUsers()
{
    MessageBus* bus = MessageBus::Current();
    if (m_bSamePort)
    {
        if (bus && m_Host.userList)
            bus->Send(m_Host.userList, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(this)),
                      intptr_t(WM_BROWSE_RESULT2));
        return;
    }
    StartFetch(false);
}

// Starts a listing on the server named in the port field. The members are read from the controls
// first, so the command gets what is on screen. One listing runs at a time: the dialog is disabled
// until OnClientsDone or OnUsersDone enables it again.
void CNewWindowDlg::StartFetch(bool clients)
{
    if (m_bFetching) return;
    UpdateData(true);
    TakePortText();
    std::unique_ptr<CQxCommand> command;
    if (clients)
        command = std::make_unique<CCmd_Clients>();
    else
        command = std::make_unique<CCmd_Users>();
    // Another server: its own port, and for the clients this dialog's user.
    command->SetOwnConnection(m_Port, clients ? m_User : std::wstring());
    command->Init(WindowTarget::Attach(this), true);
    const bool started = clients ? static_cast<CCmd_Clients*>(command.get())->Run()
                                 : static_cast<CCmd_Users*>(command.get())->Run();
    // A command that did not start is still owned here and is freed on return; the dialog has not
    // been disabled yet, so nothing needs undoing.
    if (!started) return;
    command.release(); // the reply hands it back
    m_bFetching = true;
    Disable();
    SetStatus(m_Host, LoadStringResource(clients ? IDS_CLIENT_LISTING : IDS_USER_LISTING));
}

void CNewWindowDlg::OnMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_BROWSE_RESULT:
    case WM_BROWSE_RESULT2:
        // The message carries a pointer to the chosen name, or null when there is none. The text
        // is copied at once, so the sender's string is not needed after the handler.
        if (const auto* chosen = reinterpret_cast<const wxString*>(event.GetLParam()))
        {
            UpdateData(true);
            (event.GetMessage() == WM_BROWSE_RESULT ? m_Client : m_User) = chosen->ToStdWstring();
            UpdateData(false);
        }
        event.SetResult(1);
        break;
    case WM_CLIENTS_DONE:
        OnClientsDone(event);
        break;
    case WM_USERS_DONE:
        OnUsersDone(event);
        break;
    // Posted by the reply handlers when the user asks for more rows; going through the browse
    // method checks again which server to ask.
    case WM_NEWWIN_CLIENTS:
        BrowseClients();
        break;
    case WM_NEWWIN_USERS:
        BrowseUsers();
        break;
    case WM_DESCRIBE_DONE:
        OnDescribeDone(event);
        break;
    case WM_BROWSE_DIALOG_DONE:
        // The pointer is only compared, so a late message from a window already replaced closes
        // nothing.
        if (reinterpret_cast<CSpecDescDlg*>(event.GetLParam()) == m_pDescribe) CloseDescribe();
        event.SetResult(1);
        break;
    default:
        event.Skip();
    }
}

// Shows the rows in a modal chooser, then returns its result and the chosen name. The chooser is
// given pointers to rows, names and initial, all of which outlive it here. The result can also be
// kResultMore, which the callers handle.
int CNewWindowDlg::RunChooser(std::vector<std::vector<std::wstring>>& rows, bool clients,
                              bool filtered, wxString& chosen)
{
    const std::vector<wxString>& names = clients ? m_Host.clientColumns : m_Host.userColumns;
    SetStatus(m_Host, FormatStringResource(clients ? IDS_CLIENT_COUNT : IDS_USER_COUNT,
                                           {wxString::Format("%zu", rows.size())}));
    // No list pane for a parent: a describe from it would ask the
    // current server about another server's object.
    CQxListBrowse chooser(nullptr, false, false);
    const wxString initial = clients ? m_Client : m_User;
    chooser.SetObjectList(&rows);
    chooser.SetColumnNames(&names);
    chooser.SetInitialName(&initial);
    // Only a font of its own: without one both windows show the toolkit's
    // default, which reading it here would ask the toolkit for anew.
    if (m_hasFont) chooser.m_Font = GetFont();
    chooser.m_strTitle = LoadStringResource(clients ? IDS_CLIENT_TYPE_NAME : IDS_USER_TYPE_NAME);
    if (filtered) chooser.m_strTitle += LoadStringResource(IDS_NEWWIN_FILTERED);
    chooser.m_strLayoutName = clients ? L"Client List" : L"User List";
    chooser.m_nSpecType = clients ? kClientSortKind : kUserSortKind;
    chooser.m_nImage = clients ? kClientIcon : kUserIcon;
    chooser.m_bMoreRows = filtered;
    chooser.m_DescribeName = [this, clients](const wxString& name)
    { DescribeChosen(name, clients); };
    // Set only while the chooser is up. OnDescribeDone uses it as the parent of its window and as
    // the sign that a reply is still wanted.
    m_pChooser = &chooser;
    const int result = chooser.DoModal();
    m_pChooser = nullptr;
    // Its describe window belongs to this showing of the rows.
    CloseDescribe();
    chosen = chooser.m_strResult;
    return result;
}

// Called from within the modal chooser; the answer arrives later in OnDescribeDone. If the command
// does not start, it is freed here and the status text stays as it was.
void CNewWindowDlg::DescribeChosen(const wxString& name, bool client)
{
    auto command = std::make_unique<CCmd_Describe>();
    // The same server and user the rows came from.
    command->SetOwnConnection(m_Port, client ? m_User : std::wstring());
    command->Init(WindowTarget::Attach(this), true);
    if (!command->Run(client ? CCmd_Describe::kClient : CCmd_Describe::kUser, name.ToStdWstring()))
        return;
    command.release(); // the reply hands it back
    SetStatus(m_Host, LoadStringResource(IDS_LIST_DESCRIBING));
}

void CNewWindowDlg::OnDescribeDone(QxMessageEvent& event)
{
    std::unique_ptr<CQxCommand> command = event.TakePayload<CQxCommand>();
    // Clears the "describing" text before the tests, so that a failed or dropped reply clears it
    // too.
    SetStatus(m_Host, wxString());
    auto* describe = dynamic_cast<CCmd_Describe*>(command.get());
    // A reply after its chooser closed is dropped.
    if (!describe || command->GetError() || !m_pChooser) return;
    // One describe window at a time: the new one takes the place of the last.
    CloseDescribe();
    auto* window = new CSpecDescDlg(m_pChooser);
    window->m_bModeless = true;
    window->m_bOtherServer = true;
    window->SetDescription(describe->GetDescription(), true);
    window->m_Subject = describe->GetObjectName();
    window->m_Caption = FormatStringResource(IDS_LIST_DESCRIBE_CAPTION, {window->m_Subject});
    window->m_ObjectKind = describe->GetType();
    // It reports its closing here, not to the chooser.
    if (!window->Create(m_pChooser))
    {
        window->DestroyWindow();
        return;
    }
    window->m_pOwner = this;
    m_pDescribe = window;
}

// May be called with no window open. Clearing the pointer makes a repeated call do nothing.
void CNewWindowDlg::CloseDescribe()
{
    if (m_pDescribe) m_pDescribe->DestroyWindow();
    m_pDescribe = nullptr;
}

// Ends the listing, builds the rows and runs the chooser until the user picks, leaves or asks for
// a new listing. The command stays owned for the whole method, since the rows borrow the texts of
// its clients.
void CNewWindowDlg::OnClientsDone(QxMessageEvent& event)
{
    std::unique_ptr<CQxCommand> command = event.TakePayload<CQxCommand>();
    // Done before the error test, or a failed listing would leave the dialog disabled. PortCheck
    // comes after the flag is cleared, because it keeps the browse buttons off during a fetch.
    m_bFetching = false;
    Enable();
    PortCheck();
    auto* list = dynamic_cast<CCmd_Clients*>(command.get());
    if (!list || list->GetError())
    {
        SetStatus(m_Host, wxString());
        return;
    }
    // Rows get no more fields than there are column names, and no more than a client has.
    const size_t columns = std::min(m_Host.clientColumns.size(), kClientFields);
    // The rows take the clients' texts rather than copies of them. Of a
    // filtered showing, the rows give them back before all rows are made.
    auto& clients = list->GetList();
    std::vector<std::vector<std::wstring>> rows;
    std::vector<size_t> rowClients;
    // This order is the column order. Taking the texts and giving them back both use it, so field
    // i of a row returns to the member it came from.
    auto fieldsOf = [](CQxClient& client)
    {
        return std::array<std::wstring*, kClientFields>{&client.m_Name, &client.m_Owner,
                                                        &client.m_Host, &client.m_UpdateDate,
                                                        &client.m_Root, &client.m_Description};
    };
    auto build = [&](bool filter)
    {
        // Has to come first: the filter reads the owner, and the new rows need all texts, which
        // were moved out by the last build. rowClients[r] names the client of row r; three
        // unfiltered clients give 2, 1, 0.
        for (size_t r = 0; r < rows.size(); ++r)
        {
            const auto fields = fieldsOf(*clients[rowClients[r]]);
            for (size_t i = 0; i < rows[r].size(); ++i)
                *fields[i] = std::move(rows[r][i]);
        }
        rows.clear();
        rowClients.clear();
        rows.reserve(clients.size());
        // The filter's values, read once: the default client is looked up
        // afresh at each read.
        const CQxListFilters::ClientFilter clientFilter =
            filter ? CQxListFilters(Settings()).ReadClientFilter(m_User.c_str(), nullptr, nullptr)
                   : CQxListFilters::ClientFilter();
        // Last first, as the list pane hands its rows over. The clients lie
        // scattered over the heap: asked for some rows ahead (an object
        // before its texts, whose places it holds), their fields are there
        // when the row is made rather than each waited on.
        for (size_t c = clients.size(); c-- > 0;)
        {
            // With kFetchAhead at 8, the pass at client 20 asks for object 4 and for the texts of
            // client 12, whose object was asked for at client 28. The tests keep the indexes from
            // going below zero.
            if (c >= 2 * kFetchAhead) FetchClient(clients[c - 2 * kFetchAhead].get());
            if (c >= kFetchAhead) FetchClientTexts(*clients[c - kFetchAhead]);
            CQxClient& client = *clients[c];
            if (filter && CQxListFilters::IsClientFilteredOut(client, clientFilter)) continue;
            const auto fields = fieldsOf(client);
            std::vector<std::wstring>& row = rows.emplace_back();
            row.reserve(columns);
            for (size_t i = 0; i < columns; ++i)
                row.push_back(std::move(*fields[i]));
            rowClients.push_back(c);
        }
    };
    bool filtered = Settings().m_ClientFilteredFlags.load() != 0;
    build(filtered);
    // A filter that hides every client would show an empty chooser, so all clients are shown
    // instead.
    if (filtered && rows.empty())
    {
        filtered = false;
        build(false);
    }
    if (rows.empty())
        ShowMessageBox(this,
                       FormatStringResource(IDS_LIST_NOTHING_TO_BROWSE,
                                            {LoadStringResource(IDS_CLIENT_TYPE_NAME)}),
                       wxString(), MB_OK | MB_ICONWARNING);
    while (!rows.empty())
    {
        wxString chosen;
        const int result = RunChooser(rows, true, filtered, chosen);
        if (result == IDOK && !chosen.empty())
        {
            UpdateData(true);
            m_Client = chosen.ToStdWstring();
            UpdateData(false);
        }
        else if (result == CQxListBrowse::kResultMore && filtered)
        {
            filtered = false;
            build(false);
            continue;
        }
        else if (result == CQxListBrowse::kResultMore)
            MessageBus::Current()->Post(WindowTarget::Attach(this), WM_NEWWIN_CLIENTS);
        break;
    }
    SetStatus(m_Host, wxString());
}

// The simpler sister of OnClientsDone: there is no filter, the texts are copied, and the chooser
// runs once.
void CNewWindowDlg::OnUsersDone(QxMessageEvent& event)
{
    std::unique_ptr<CQxCommand> command = event.TakePayload<CQxCommand>();
    m_bFetching = false;
    Enable();
    PortCheck();
    auto* list = dynamic_cast<CCmd_Users*>(command.get());
    if (!list || list->GetError())
    {
        SetStatus(m_Host, wxString());
        return;
    }
    const size_t columns = m_Host.userColumns.size();
    std::vector<std::vector<std::wstring>> rows;
    for (const auto& user : list->GetList())
    {
        std::vector<std::wstring> fields = {user->m_UserName, user->m_Email, user->m_FullName,
                                            user->m_AccessDate};
        // The min keeps this from adding empty fields; it only drops those without a column name.
        fields.resize(std::min(fields.size(), columns));
        rows.push_back(std::move(fields));
    }
    // Last first, the order OnClientsDone gives its rows.
    std::reverse(rows.begin(), rows.end());
    if (rows.empty())
        ShowMessageBox(this,
                       FormatStringResource(IDS_LIST_NOTHING_TO_BROWSE,
                                            {LoadStringResource(IDS_USER_TYPE_NAME)}),
                       wxString(), MB_OK | MB_ICONWARNING);
    else
    {
        wxString chosen;
        const int result = RunChooser(rows, false, false, chosen);
        if (result == IDOK && !chosen.empty())
        {
            // Reads the controls first, so only the user changes and other edits stay.
            UpdateData(true);
            m_User = chosen.ToStdWstring();
            UpdateData(false);
        }
        else if (result == CQxListBrowse::kResultMore)
            MessageBus::Current()->Post(WindowTarget::Attach(this), WM_NEWWIN_USERS);
    }
    SetStatus(m_Host, wxString());
}
