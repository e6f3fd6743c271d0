// CClientListCtrl: the clients pane's list: one row per client workspace
// (name, owner, host, date, root, description), each row owning its
// CQxClient, the current and the default client marked by their icons.
// The stored filter hides rows but never the clients in use; every
// client of the last load stays in the base's store. The list describes
// and deletes clients (only the current one may be deleted), switches
// the run to another client (a locked client of another owner is
// refused) and makes the current client the default. Depot drops wait
// for the client forms, which add them to the view.
#pragma once

#include "CQxListCtrl.h"
#include "CQxListFilters.h"

#include <wx/dataobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCmd_Clients;
class CCmd_Describe;
class CCmd_EditSpec;
class CCmd_Get;
class CQxClient;
class wxMenu;
class wxUpdateUIEvent;

class CClientListCtrl : public CQxListCtrl
{
public:
    static constexpr const wchar_t* kLayoutName = L"Client List";
    static constexpr int kColumns = 6;
    static constexpr int kRowImage = 23;
    // The status bar tells the rows still to come once every this many.
    static constexpr int kProgressStep = 8192;
    static constexpr const wchar_t* kNoMark = L"@";

    CClientListCtrl();
    ~CClientListCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id);

    // --- The list ---------------------------------------------------------
    void RefreshList() override;
    void Clear() override;
    int CompareItems(uintptr_t data1, uintptr_t data2, int column) override;
    const std::wstring* SortKey(uintptr_t data, int column, std::wstring& spare) override;
    bool OkToDelete() override;
    void ShowContextMenu(wxWindow* window, wxPoint point) override;
    wxString UpdateCaption();
    // Adds the client at store position index (a row too unless the
    // filter hides it; a hidden client is deleted).
    void AddClientRow(CQxClient* client, int index, const std::wstring& current,
                      const std::wstring& defaultClient,
                      const CQxListFilters::ClientFilter& filter);
    CQxClient* GetClient(long row) const { return reinterpret_cast<CQxClient*>(GetRowData(row)); }
    wxString GetSelectedName() override { return GetSelectedItemText(); }
    int GetSelectedRow() override { return GetSelectedItem(); }
    void SelectByName(const wxString& name) override { CQxListCtrl::SelectByName(name); }

    // --- Commands ---------------------------------------------------------
    bool GetCommandState(uint32_t id, wxUpdateUIEvent& event);
    // Checks the client's lock on the server (the window waits with its
    // input off) and makes it current; false when refused or unchanged.
    bool SwitchToClient(const std::wstring& name, bool force, bool portChanged);
    void OnClientChanged(int which);
    void OnMakeDefault();
    // The filter dialog; the list reloads unless it was cancelled.
    void OnFilterClients();
    void OnClearFilter();
    bool IsClientFormOpen() const { return m_bEditWindowOpen; }

    // --- Drag and drop ----------------------------------------------------
    const wxString& GetDragName() const { return m_strDragName; }

    // --- The client forms -----------------------------------------------
    // Edits the current client's form (its row selected when shown).
    void ShowCurrentClient();
    // The describe window's edit request: only the current client.
    void EditSpec(const std::wstring& name);
    void EditClient(const std::wstring& name, bool useLocalTemplate);
    // A new client: the name prompt, then the form of the named client,
    // which becomes current at once (back to the previous one when the
    // form fails or is cancelled). True when the prompt ran.
    bool OnNewClient() override;
    void NewClient(bool useLocalTemplate, const std::wstring& initialName);
    // The wizard from its second page, shown again until its answers make
    // a client or it is cancelled.
    void RunWizard(const std::wstring& name);
    // Fetches the form of a client made from the wizard's answers
    // (template 0 none, 1 the named client, 2 the local template).
    bool CreateNewClient(const std::wstring& name, const std::wstring& root, bool editForm,
                         int templateChoice, const std::wstring& templateName);
    // A new client from the selected one as its template.
    void OnNewFromTemplate();
    void NewClientFromTemplate(const std::wstring& templateName);
    // The local default template: stored from the selected client, cleared.
    void OnSaveLocalTemplate();
    void OnClearLocalTemplate();
    // The depot pane's selected folders added to the current client's view.
    void OnAddToClientView();
    CCmd_EditSpec* GetEditSpec() const { return m_pEditSpec.get(); }
    // Depot specs the next fetched form adds to its view.
    std::vector<std::wstring> m_ViewAdditions;

    void OnClientsDone(std::unique_ptr<CCmd_Clients> command);
    // Tests see each progress text the status bar gets.
    static void SetProgressHook(std::function<void(const wxString& text)> hook);

    wxDataFormat m_ClientFormat;
    std::wstring m_DefaultRowName = kNoMark;
    std::wstring m_CurrentRowName = kNoMark;

protected:
    wxDataFormat GetDragFormat() const override { return m_ClientFormat; }
    void OnRowDeleted(uintptr_t data) override;

private:
    // The filter's values, read once for the rows to come (user null: the
    // current user); without settings it hides nothing.
    CQxListFilters::ClientFilter ReadFilter(const wchar_t* user, const std::wstring& current,
                                            const std::wstring& defaultClient);
    bool MakeSelectedCurrent(bool force);
    void SaveExpandPath();
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    bool StartEdit(const std::wstring& name, bool useLocalTemplate, const std::wstring& root,
                   bool sendAtOnce, const std::wstring& templateName);
    void OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command);
    void OnSpecEditDone(CCmd_EditSpec* command, int result);
    void OnDescribeSpecDone(std::unique_ptr<CCmd_Describe> command);
    bool SyncWorkspace(int key, int choice);
    void OnSyncDone(std::unique_ptr<CCmd_Get> command);
    // The row of a stored form; true when a reload is due.
    bool UpdateRowAfterEdit(CQxClient* client, bool sentAtOnce);
    // Goes back to the client before the flow; the caption follows.
    void ReturnToClient(const std::wstring& name);

    std::unique_ptr<CCmd_EditSpec> m_pEditSpec;
    CQxClient* m_pEditClient = nullptr;
    std::wstring m_TemplateSource;
    std::wstring m_PrevClient;
    std::wstring m_NewClientName;
    std::wstring m_EditClientName;
    bool m_IsNewClient = false;
    bool m_ClientSwitched = false;
    bool m_MayBeNew = false;
    int m_RowsAtEdit = -1;
};
