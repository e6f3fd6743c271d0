// The clients pane's form half: the current client's form, new clients
// by name, from a template or from the local default template, depot
// folders added to the view, and what follows a stored form (the row,
// the sync offer, the depot pane's reload).
#include "CClientListCtrl.h"

#include "CClientWizCreate.h"
#include "CClientWizSheet.h"
#include "CCmd_Changes.h"
#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_Get.h"
#include "CMsgBox.h"
#include "CQxAppState.h"
#include "CQxClient.h"
#include "CQxFrameDialogs.h"
#include "CQxListFilters.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxAppServices.h"
#include "QxClientForm.h"
#include "QxListPaneServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

using namespace guiplatform;

using qxlistpane::App;
using qxlistpane::Host;
using qxlistpane::ServerBusy;
using qxlistpane::StatusBar;

namespace
{
// Results a closing form reports to OnSpecEditDone. These three count as not stored, and kFormKept
// also leaves the sheet undiscarded.
constexpr int kFormCancel = 2, kFormKept = 3, kFormFailed = 4;
constexpr int kLoadUpdating = 1, kLoaded = 2;
// From this level the template name alone is refused as the new name.
constexpr int kLevelTemplateNameOnly = 6;
// From this level a stored client form carries the submit options.
constexpr int kLevelClientSubmitOptions = 22;
constexpr int kSyncNone = 0, kSyncHead = 1, kSyncHave = 2;

// GetClient(false) gives the current client, GetClient(true) the default one. Without an app state
// the name is empty.
std::wstring CurrentClient()
{
    CQxAppState* app = App();
    return app ? app->m_Settings.GetClient(false) : std::wstring();
}

// Without an app state the level is 0, so the level checks below take the older server's branch.
int ServerLevel()
{
    CQxAppState* app = App();
    return app ? app->m_ServerState.m_ServerLevel.load() : 0;
}

// Strips blanks and tabs at both ends only: "  ws 1\t" has its first kept character at 2 and its
// last at 5, so substr(2, 4) gives "ws 1". Text of blanks alone must leave early, as substr would
// throw on npos.
std::wstring Trimmed(std::wstring text)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return std::wstring();
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}
} // namespace

// ---------------------------------------------------------------------------
// Starting a form

void CClientListCtrl::ShowCurrentClient()
{
    // Item name and previous client are made equal here, which later tells OnSpecEditDone that
    // there is no client to go back to. The cleared flags keep a name absent from the list from
    // being taken for a new client.
    m_strItemName = CurrentClient();
    m_PrevClient = m_strItemName.ToStdWstring();
    m_MayBeNew = false;
    m_ClientSwitched = false;
    if (const int row = FindInList(m_strItemName); row >= 0) SelectRow(row, true);
    EditClient(m_PrevClient, false);
}

void CClientListCtrl::EditSpec(const std::wstring& name)
{
    if (name == CurrentClient()) ShowCurrentClient();
}

void CClientListCtrl::EditClient(const std::wstring& name, bool useLocalTemplate)
{
    StartEdit(name, useLocalTemplate, std::wstring(), false, std::wstring());
}

// Common start of the form flows. True means only that the fetch is under way: the form opens
// later, in OnEditSpecDone. On false nothing is pending and m_pEditClient is null or still belongs
// to the edit already running, so callers undo whatever client switch they made.
bool CClientListCtrl::StartEdit(const std::wstring& name, bool useLocalTemplate,
                                const std::wstring& root, bool sendAtOnce,
                                const std::wstring& templateName)
{
    if (m_bEditWindowOpen || m_pEditSpec)
    {
        WarnEditWindowOpen(IDS_CLIENT_FORM_TYPE);
        return false;
    }
    delete m_pEditClient;
    // The command fills this object while the list keeps owning it. It stays in m_pEditClient
    // until the form closes, when it becomes a row's data or is deleted.
    m_pEditClient = new CQxClient;
    auto command = std::make_unique<CCmd_EditSpec>();
    // The form holds the server lock from its fetch until it closes.
    command->Init(GetBusTarget(), true, true, 0);
    command->m_ClientTemplate = useLocalTemplate;
    // The root and the send-at-once flag travel with the command. OnSpecEditDone reads
    // m_PresetRootFlag again to tell a form stored without editing from one the user saved.
    command->m_PresetRoot = root;
    command->m_PresetRootFlag = sendAtOnce;
    const bool started =
        templateName.empty()
            ? command->Run(CCmd_Describe::kClient, name, m_pEditClient)
            : command->RunWithTemplate(CCmd_Describe::kClient, name, templateName, m_pEditClient);
    if (!started)
    {
        delete m_pEditClient;
        m_pEditClient = nullptr;
        return false;
    }
    command.release(); // the reply hands it back
    StatusBar(LoadStringResource(IDS_CLIENT_FETCHING_FORM));
    return true;
}

bool CClientListCtrl::OnNewClient()
{
    NewClient(false, std::wstring());
    return true;
}

// Prompts for a name, makes it current, then fetches its form. The previous client is noted before
// the switch, since a form that fails or is cancelled must lead back to it.
void CClientListCtrl::NewClient(bool useLocalTemplate, const std::wstring& initialName)
{
    IQxPaneHost* host = Host();
    if (!host) return;
    m_NewClientName.clear();
    m_PrevClient = CurrentClient();
    CQxFrameDialogs::NewName prompt;
    prompt.kind = LoadStringResource(IDS_CLIENT_KIND).ToStdWstring();
    prompt.name = initialName;
    // The item name is refused only when the list's store knows it; a leftover name of no listed
    // client stays allowed.
    if (FindInNames(m_strItemName) >= 0) prompt.refused.push_back(m_strItemName.ToStdWstring());
    prompt.wizardOffered = true;
    if (!host->GetFrameDialogs().RunNewName(prompt)) return;
    if (prompt.wizard)
    {
        RunWizard(Trimmed(prompt.name));
        return;
    }
    // The name becomes current before its form is fetched.
    const std::wstring previous = m_strItemName.ToStdWstring();
    const std::wstring name = Trimmed(prompt.name);
    // MakeSelectedCurrent takes no name, so m_strItemName has to hold the new one before the call.
    m_strItemName = name;
    if (name.empty() || !MakeSelectedCurrent(true)) return;
    // Retyping the name the list already worked on is no sign of a new client. Both flags are set
    // before the fetch because OnEditSpecDone consumes them, and they are taken back if it doesn't
    // start.
    m_MayBeNew = previous != name;
    m_ClientSwitched = true;
    if (!StartEdit(name, useLocalTemplate, std::wstring(), false, std::wstring()))
    {
        m_MayBeNew = m_ClientSwitched = false;
        ReturnToClient(m_PrevClient);
        return;
    }
    // Set only once the fetch has started. OnEditSpecDone moves it to m_EditClientName, by which
    // OnSpecEditDone knows to stay in the new client.
    m_NewClientName = name;
}

// Shows one sheet in a loop, so the answers given so far survive a refused name or a failed
// create. It ends on cancel, on the choice of an existing client, or when a form fetch has
// started.
void CClientListCtrl::RunWizard(const std::wstring& name)
{
    CQxAppState* app = App();
    if (!app) return;
    const std::wstring port = app->m_Settings.GetPort(false);
    wxString message =
        FormatStringResource(IDS_CLIENT_UNKNOWN_ASK, {name, port, app->m_Settings.GetUser(false)});
    // The question after the first line is what the wizard asks.
    if (const int feed = message.Find('\n'); feed != wxNOT_FOUND)
    {
        // Mid keeps the line feed itself and Trim(false) then strips it from the left:
        // "Unknown.\nCreate it?" becomes "\nCreate it?" and then "Create it?".
        message = message.Mid(size_t(feed));
        message.Trim(false);
    }
    CClientWizSheet sheet(LoadStringResource(IDS_CLIENT_WIZ_CAPTION), this, 1);
    sheet.m_Message = message;
    sheet.m_ClientName = name;
    sheet.m_Port = port;
    sheet.m_bOfferExisting = false;
    for (;;)
    {
        const int result = sheet.DoModal();
        if (result == CClientWizSheet::kCancel) return;
        if (result == CClientWizSheet::kUseExisting)
        {
            RefreshList();
            return;
        }
        const std::wstring chosen = sheet.GetClientName(), root = sheet.GetClientRoot();
        const CClientWizCreate& page = *sheet.GetCreatePage();
        // A running load answers first: the names are the server's.
        if (m_nLoadState == kLoadUpdating) WaitForServerFree(std::chrono::seconds(30), this);
        // Looks in the store of all loaded names, not in the visible rows, so a client the filter
        // hides is found as well.
        if (!chosen.empty() && FindInNames(chosen) >= 0)
        {
            ShowAppMessageBox(this, FormatStringResource(IDS_WIZARD_CLIENT_EXISTS, {chosen}),
                              MB_ICONERROR);
            continue;
        }
        // An empty name or root, or a fetch that doesn't start, falls through to the next round
        // and shows the sheet again.
        if (!chosen.empty() && !root.empty() &&
            CreateNewClient(chosen, root, page.m_bEditForm, page.m_TemplateChoice,
                            sheet.GetTemplateName()))
            return;
    }
}

// Turns the wizard's answers into StartEdit's arguments. With the local template the root is left
// out and the form is always shown, even if editForm is false, since the template is merged only
// when the form arrives. Otherwise the root is preset, and editForm false stores the form at once.
bool CClientListCtrl::CreateNewClient(const std::wstring& name, const std::wstring& root,
                                      bool editForm, int templateChoice,
                                      const std::wstring& templateName)
{
    CQxAppState* app = App();
    if (!app) return false;
    const bool local = templateChoice != 0 && !app->m_Settings.m_LocalCliTemplate.Get().empty() &&
                       templateName == QxClientForm::kTemplateName;
    // The program stays in its client unless the form is stored at once;
    // the form's own name tells whether the client is new.
    m_PrevClient = CurrentClient();
    // An empty item name makes OnEditSpecDone take the name from the fetched form. It also differs
    // from m_PrevClient, so after an edited form is stored OnSpecEditDone returns to the client
    // used before.
    m_strItemName.clear();
    m_MayBeNew = true;
    if (!StartEdit(name, local, local ? std::wstring() : root, !local && !editForm,
                   templateChoice != 0 && !local ? templateName : std::wstring()))
    {
        m_MayBeNew = false;
        return false;
    }
    m_NewClientName = name;
    return true;
}

void CClientListCtrl::OnNewFromTemplate()
{
    m_TemplateSource = GetSelectedItemText().ToStdWstring();
    m_PrevClient = CurrentClient();
    m_strItemName.clear();
    if (!m_TemplateSource.empty()) NewClientFromTemplate(m_TemplateSource);
}

// Unlike NewClient, this sets the flags after the fetch has started, so a failed start only has to
// switch the client back. m_PrevClient must already hold the client to return to;
// OnNewFromTemplate sets it.
void CClientListCtrl::NewClientFromTemplate(const std::wstring& templateName)
{
    IQxPaneHost* host = Host();
    if (!host) return;
    m_MayBeNew = false;
    m_ClientSwitched = false;
    CQxFrameDialogs::TemplateName prompt;
    prompt.templateName = templateName;
    prompt.kind = kSpecClient;
    prompt.newName = CurrentClient();
    // Older servers take no name of any listed client.
    if (ServerLevel() >= kLevelTemplateNameOnly)
        prompt.refused.push_back(templateName);
    else
        for (int row = GetRowCount() - 1; row >= 0; --row)
            prompt.refused.push_back(GetRowText(row, 0));
    if (!host->GetFrameDialogs().RunTemplateName(prompt) || prompt.newName.empty()) return;
    const std::wstring name = prompt.newName;
    m_strItemName = name;
    if (!MakeSelectedCurrent(true)) return;
    if (!StartEdit(name, false, std::wstring(), false, templateName))
    {
        ReturnToClient(m_PrevClient);
        return;
    }
    m_MayBeNew = true;
    m_ClientSwitched = true;
    m_NewClientName = name;
}

// Makes the named client current without asking the server. The expand path is saved first, while
// the settings still name the client being left. The item name follows, so later comparisons with
// m_PrevClient match.
void CClientListCtrl::ReturnToClient(const std::wstring& name)
{
    CQxAppState* app = App();
    if (!app) return;
    SaveExpandPath();
    m_strItemName = name;
    app->m_Settings.SetClient(name, true, false, false);
    if (IQxPaneHost* h = Host()) h->UpdateCaption(true);
}

// ---------------------------------------------------------------------------
// The local default template

void CClientListCtrl::OnSaveLocalTemplate()
{
    m_strItemName = GetSelectedItemText();
    if (m_strItemName.empty()) return;
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(GetBusTarget(), true, false, 0);
    // The description comes back under this message, and OnDescribeSpecDone turns it into the
    // stored template. Until then the status bar shows the describing text.
    command->SetReplyMsg(WM_DESCRIBE_SPEC_DONE);
    if (!command->Run(CCmd_Describe::kClient, m_strItemName.ToStdWstring())) return;
    command.release();
    StatusBar(LoadStringResource(IDS_LIST_DESCRIBING));
}

// Stores the template only if the describe succeeded, the conversion gave some text and the
// settings took it. The status bar is cleared in each case, so the describing text never stays
// behind.
void CClientListCtrl::OnDescribeSpecDone(std::unique_ptr<CCmd_Describe> command)
{
    CQxAppState* app = App();
    if (command && !command->GetError() && app)
    {
        const std::wstring name = command->GetObjectName();
        const std::wstring stored =
            QxClientForm::MakeLocalTemplate(command->GetDescription(), name);
        if (!stored.empty() && app->m_Settings.SetLocalCliTemplate(stored))
            AddToStatus(FormatStringResource(IDS_CLIENT_TEMPLATE_STORED, {name}).ToStdWstring(),
                        kStatusCompleted);
    }
    StatusBar(wxString());
}

void CClientListCtrl::OnClearLocalTemplate()
{
    // The status pane says so: nothing else shows it.
    if (CQxAppState* app = App(); app && app->m_Settings.SetLocalCliTemplate(std::wstring()))
        AddToStatus(LoadStringResource(IDS_CLIENT_TEMPLATE_CLEARED).ToStdWstring(),
                    kStatusCompleted);
}

// ---------------------------------------------------------------------------
// Depot folders into the view

void CClientListCtrl::OnAddToClientView()
{
    // Checked before the question, as the form fetched afterwards needs the server; without a
    // depot window there is no selection to ask for.
    MessageBus* bus = MessageBus::Current();
    if (ServerBusy() || !bus || !m_hDepotWnd) return;
    if (ShowAppMessageBox(this, LoadStringResource(IDS_CLIENT_ADD_TO_VIEW_ASK),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_ViewAdditions.clear();
    // The depot pane gets the address of m_ViewAdditions and must have filled it when Send
    // returns, as the next line reads it. The lines wait there until OnEditSpecDone adds them to
    // the form.
    bus->Send(WindowTarget::Attach(m_hDepotWnd, *bus), WM_GET_DEPOT_SELECTION,
              reinterpret_cast<uintptr_t>(&m_ViewAdditions), 0);
    if (!m_ViewAdditions.empty()) ShowCurrentClient();
}

// ---------------------------------------------------------------------------
// The form's replies

void CClientListCtrl::OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command)
{
    if (!command) return;
    CQxAppState* app = App();
    // Becomes -1 when no list was loaded or loading. Any value below 1 makes OnSpecEditDone ask
    // the server for submitted changes before it offers a sync.
    m_RowsAtEdit = m_nLoadState == kLoaded || m_nLoadState == kLoadUpdating ? GetRowCount() : -1;
    m_EditClientName = m_NewClientName;
    // The local template has to be merged before the depot folders are added further down, so that
    // their lines go into the merged view.
    if (command->m_ClientTemplate && app)
        command->SetFormText(QxClientForm::MergeLocalTemplate(
            command->GetFormText(), app->m_Settings.m_LocalCliTemplate.Get(),
            command->GetObjectName()));
    m_NewClientName.clear();
    const wxString key =
        m_strItemName.empty() ? wxString(command->GetObjectName()) : wxString(m_strItemName);
    int idx = FindInNames(key);
    // A name not found, or a list without rows, is decided by how the flow began: -1 means new, -2
    // means existing but not listed. So a form for "ws2" missing from the store is new after
    // NewClient, but not after ShowCurrentClient.
    if (idx == -1 || GetRowCount() == 0) idx = m_MayBeNew ? -1 : -2;
    m_IsNewClient = idx == -1;
    // The command carries the flow's state from here on: the members are reset below for the next
    // flow, and OnSpecEditDone reads m_NameCheck and m_PaneText to undo a client switch.
    command->m_NewName = m_IsNewClient;
    command->m_NameCheck = m_ClientSwitched;
    command->m_PaneText = m_PrevClient;
    if (CQxPaneView* view = GetPaneView()) command->m_NameListView = intptr_t(view);
    m_MayBeNew = m_ClientSwitched = false;
    if (!m_ViewAdditions.empty() && app)
    {
        command->SetFormText(
            QxClientForm::AddViewLines(command->GetFormText(), m_ViewAdditions, CurrentClient(),
                                       app->m_Settings.m_UseDepotInClientView.load() != 0));
        m_ViewAdditions.clear();
    }
    // The order of the tests matters: the dialog is created only for a fetch without error and
    // while no other form is open. On failure the client, the edit object and the server lock are
    // all given back here, as no form will close to do it.
    if (command->GetError() || m_bEditWindowOpen || !command->CreateSpecDlg(GetBusTarget()))
    {
        // Back to the client the flow started from.
        ReturnToClient(m_PrevClient);
        delete m_pEditClient;
        m_pEditClient = nullptr;
        command->ReleaseServerLock();
    }
    else
    {
        m_bEditWindowOpen = true;
        m_pEditWindow = dynamic_cast<wxWindow*>(command->GetSheet());
        // From here the list owns the command. It must live as long as the form, and
        // OnSpecEditDone accepts only this pointer.
        m_pEditSpec = std::move(command);
    }
    StatusBar(wxString());
}

// Finishes a closed form: undoes the flow if nothing was stored, otherwise offers a sync, updates
// the row, settles the current client and reloads the depot pane. The form's server lock is either
// handed to one follow-up (handed true) or released here, never both.
void CClientListCtrl::OnSpecEditDone(CCmd_EditSpec* command, int result)
{
    if (!command || command != m_pEditSpec.get()) return;
    CQxAppState* app = App();
    IQxPaneHost* host = Host();
    bool handed = false, refresh = false;
    // A form the server did not store (cancelled, closed by the program
    // or closed after a failed send) changes nothing: a client a create
    // flow switched to is left again.
    if (result == kFormCancel || result == kFormKept || result == kFormFailed || !app)
    {
        delete m_pEditClient;
        m_pEditClient = nullptr;
        // Only a flow that had switched clients is undone; after a plain edit the current client
        // was never changed.
        if (command->m_NameCheck && app) ReturnToClient(command->m_PaneText);
    }
    else
    {
        CQxSettings& s = app->m_Settings;
        const bool sentAtOnce = command->m_PresetRootFlag;
        int choice = kSyncNone;
        bool worth = true;
        if (m_RowsAtEdit < 1)
        {
            // Nothing to sync on a server without submitted changes.
            CCmd_Changes changes;
            // Runs with the form's own server key, because the form still holds the lock. If the
            // query fails, worth stays true and the sync is still offered.
            const ServerWaitResult asked = RunAndWait(
                changes,
                [&] {
                    return changes.Run(CCmd_Changes::kSubmitted, CCmd_Changes::kShort, {}, 1,
                                       false);
                },
                command->GetServerKey(), this);
            if (asked.Succeeded(changes)) worth = changes.GetList() && !changes.GetList()->empty();
        }
        // Two separate offers, each with its own "don't show" setting: one for a new client, one
        // for an existing client whose view changed or whose form was stored at once. Once
        // silenced, an offer leaves choice at kSyncNone.
        if (worth && m_IsNewClient && !s.m_DontShowYouHaveCr8NewClient.load())
        {
            bool dontShow = false;
            const int answer = ShowMsgBox(IDS_CLIENT_CREATED_SYNC_ASK, MB_ICONEXCLAMATION,
                                          IDC_MSGBOX_MIDDLE, this, &dontShow);
            choice = answer == int(IDC_MSGBOX_FIRST) ? kSyncHead : kSyncNone;
            s.SetDontShowYouHaveCr8NewClient(dontShow ? 1 : 0);
        }
        else if (worth && !m_IsNewClient && (command->m_ViewChanged || sentAtOnce) &&
                 !s.m_DontShowYouHaveChgClientView.load())
        {
            bool dontShow = false;
            // A form stored at once gets no "don't show" box, so its setting is not written below,
            // and the middle button then doesn't mean a sync to #have.
            const int answer = ShowMsgBox(
                sentAtOnce ? IDS_CLIENT_STORED_SYNC_ASK : IDS_CLIENT_VIEW_CHANGED_SYNC_ASK,
                MB_ICONQUESTION, IDC_MSGBOX_THIRD, this, sentAtOnce ? nullptr : &dontShow);
            if (answer == int(IDC_MSGBOX_FIRST))
                choice = kSyncHead;
            else if (answer == int(IDC_MSGBOX_MIDDLE) && !sentAtOnce)
                choice = kSyncHave;
            if (!sentAtOnce) s.SetDontShowYouHaveChgClientView(dontShow ? 1 : 0);
        }
        // The pointer leaves the member first, because UpdateRowAfterEdit takes ownership and may
        // delete the client. Without a loaded list there is no row to own it.
        CQxClient* client = m_pEditClient;
        m_pEditClient = nullptr;
        if (m_nLoadState == kLoaded && client)
            refresh = UpdateRowAfterEdit(client, sentAtOnce);
        else
            delete client;
        const int key = command->GetServerKey();
        // Decides which client stays current. NewClient from ws1 to ws2 has item and edit name
        // ws2, so m_PrevClient becomes ws2 and nothing switches. The wizard with an edited form
        // has an empty item name, so the program goes back to ws1. Stored at once,
        // UpdateRowAfterEdit left "@" and m_PrevClient ws2, so ReturnToClient moves on to ws2.
        if (m_strItemName.ToStdWstring() == m_EditClientName) m_PrevClient = m_EditClientName;
        if (m_strItemName.ToStdWstring() != m_PrevClient)
        {
            ReturnToClient(m_PrevClient);
            if (choice != kSyncNone) handed = SyncWorkspace(key, choice);
        }
        else if (choice != kSyncNone)
            handed = SyncWorkspace(key, choice);
        else if (s.m_ClearAndReload.load() ||
                 ShowAppMessageBox(this, LoadStringResource(IDS_CLIENT_RELOAD_DEPOT_ASK),
                                   MB_YESNO | MB_ICONQUESTION) == IDYES)
        {
            // The key passes the form's lock to the reload; without a host nobody takes it and it
            // is released below.
            if (host) host->UpdateDepotView(true, key);
            handed = host != nullptr;
        }
        if (ServerLevel() >= kLevelClientSubmitOptions)
            app->ParseSubmitOptions(GetSpecFieldValue(L"SubmitOptions", command->GetSpecText()));
    }
    StatusBar(wxString());
    if (!handed) command->ReleaseServerLock();
    if (result != kFormKept)
        if (CQxSpecSheetApi* sheet = command->GetSheet()) sheet->Discard();
    m_pEditWindow = nullptr;
    m_bEditWindowOpen = false;
    // Destroys the object command points to, so the key, the sheet and the spec text must all be
    // used before this.
    m_pEditSpec.reset();
    // Skipped when the lock was handed on, since the sync or the depot reload is then using the
    // server.
    if (refresh && !handed) RefreshList();
    if (host && host->IsExitOnError() && !handed)
    {
        wxCommandEvent exit(wxEVT_MENU, CommandIds::ToWx(ID_APP_EXIT));
        // Queued rather than processed at once, so this handler returns before the program starts
        // to close.
        host->HostWindow().GetEventHandler()->AddPendingEvent(exit);
    }
}

// Takes ownership of client on each path: a row keeps it or it is deleted. True asks the caller to
// reload the list. For a form stored at once it also sets m_PrevClient and m_strItemName, from
// which OnSpecEditDone picks the current client.
bool CClientListCtrl::UpdateRowAfterEdit(CQxClient* client, bool sentAtOnce)
{
    CQxAppState* app = App();
    const std::wstring name = client->m_Name;
    const std::wstring current = CurrentClient();
    const std::wstring def = app ? app->m_Settings.GetClient(true) : std::wstring();
    const std::wstring user = app ? app->m_Settings.GetUser(false) : std::wstring();
    const CQxListFilters::ClientFilter filter = ReadFilter(user.c_str(), current, def);
    // Worked out before AddClientRow, which deletes a hidden client; for the same reason the name
    // was copied above.
    const bool hidden = CQxListFilters::IsClientFilteredOut(*client, filter);
    bool refresh = false;
    // Two different indexes: entry is the position in the store of all clients, row the visible
    // row, or negative if there is none. A filtered or sorted list makes them differ.
    const int entry = FindInNames(name);
    const int row = FindInList(name);
    if (entry < 0)
    {
        // A client the filter hides gets no row.
        AddClientRow(client, m_ListAll.GetCount(), current, def, filter);
        refresh = hidden && sentAtOnce;
    }
    else
    {
        // The texts must stand in column order, as their index selects both the store column and
        // the row's cell.
        const std::vector<std::wstring> texts = {client->m_Name, client->m_Owner,
                                                 client->m_Host, client->m_UpdateDate,
                                                 client->m_Root, client->m_Description};
        auto& columns = m_ListAll.m_Columns;
        for (size_t c = 0; c < texts.size() && c < columns.size(); ++c)
            columns[c][size_t(entry)] = texts[c];
        if (row >= 0 && !hidden)
        {
            for (int c = 0; c < kColumns; ++c)
                SetRowText(row, c, texts[size_t(c)]);
            // The row owned the old object, so it is freed before its pointer is replaced.
            delete GetClient(row);
            SetRowData(row, reinterpret_cast<uintptr_t>(client));
        }
        else
        {
            // An edit can make the filter hide the client. Its row still shows the old data then,
            // and the reload removes it.
            refresh = hidden;
            if (sentAtOnce) m_PrevClient = name;
            delete client;
        }
    }
    ReSort();
    if (sentAtOnce)
    {
        const int shown = FindInList(name);
        if (shown < 0)
            refresh = true;
        else
        {
            m_PrevClient = name;
            SelectRow(shown, true);
        }
        // The mark differs from the client's name in m_PrevClient, which forces the ReturnToClient
        // call in OnSpecEditDone.
        m_strItemName = kNoMark;
    }
    return refresh;
}

// Syncs the whole workspace to #have or #head; callers never pass kSyncNone. True means the
// command now holds the form's lock and OnSyncDone will pass it on. On false the lock is still the
// caller's to release.
bool CClientListCtrl::SyncWorkspace(int key, int choice)
{
    auto command = std::make_unique<CCmd_Get>();
    // The form's lock passes on to the sync.
    command->Init(GetBusTarget(), true, true, key);
    m_ViewAdditions = {choice == kSyncHave ? L"#have" : L"#head"};
    std::vector<std::wstring> files = std::move(m_ViewAdditions);
    m_ViewAdditions.clear();
    if (!command->Run(std::move(files), nullptr, false)) return false;
    command.release();
    StatusBar(LoadStringResource(IDS_STATUS_SYNCING_FILES));
    return true;
}

// Ends the lock's journey from the form through the sync: the depot reload takes it by key, or it
// is released when there is no host or the program is about to exit.
void CClientListCtrl::OnSyncDone(std::unique_ptr<CCmd_Get> command)
{
    if (!command) return;
    IQxPaneHost* host = Host();
    const int key = command->GetServerKey();
    const int warnings = command->ReportWarnings();
    StatusBar(wxString());
    if (!host)
    {
        command->ReleaseServerLock();
        return;
    }
    if (!host->IsExitOnError())
        host->UpdateDepotView(true, key);
    else if (warnings > 0)
    {
        // Warnings keep the program for the user to read them.
        if (CQxAppState* app = App()) app->m_bExitOnError.store(false);
        // The window may be minimized or hidden in a run meant to exit, so it is brought back
        // before the reload.
        host->HostWindow().Iconize(false);
        host->HostWindow().Show();
        host->UpdateDepotView(true, key);
    }
    else
    {
        command->ReleaseServerLock();
        wxCommandEvent exit(wxEVT_MENU, CommandIds::ToWx(ID_APP_EXIT));
        host->HostWindow().GetEventHandler()->AddPendingEvent(exit);
    }
}
