// CNewWindowDlg: the connection dialog (template 263). It switches this
// window to another port, client and user (OK), starts a further program
// window on them (New Window), makes any of them the environment default
// and stores which connection the program starts with.
//
// Another server's clients and users are fetched by commands with their
// own port and user: this run's connection values stay as they are, and
// the dialog is disabled until the reply comes. The opener fills Host
// with what the dialog asks of the main window.
#pragma once

#include "MessageBus.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class CQxClientEnviro;
class CSpecDescDlg;
class wxComboBox;
namespace guiplatform
{
class QxMessageEvent;
}

class CNewWindowDlg : public wxDialog
{
public:
    struct Host
    {
        // False when the main window refused the client.
        std::function<bool(const std::wstring& client, bool portChanged)> switchClient;
        std::function<void(bool add)> updateCaption;
        // The panes take a connection change without a client switch.
        std::function<void(bool portChanged)> applyChange;
        std::function<std::wstring()> selectedDepotPath;
        std::function<void(const wxString&)> setStatusText;
        // The clients and users panes' lists, for a browse on this port.
        guiplatform::TargetId clientList = 0;
        guiplatform::TargetId userList = 0;
        std::vector<wxString> clientColumns;
        std::vector<wxString> userColumns;
        // The environment key's writer; the program's own file.
        CQxClientEnviro* enviro = nullptr;
        std::string programPath;
    };

    CNewWindowDlg(wxWindow* parent, Host host);
    ~CNewWindowDlg() override;
    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    // White space trimmed, then double quotes when it starts with one.
    static std::wstring CleanPort(const std::wstring& text);
    // Digits, or a host followed by a colon, ending in a digit, no blank.
    static bool LooksLikePort(const std::wstring& port);
    // A recent connection cut before a depot path that follows an at sign.
    static std::wstring CutPath(const std::wstring& pcu);
    // "port client user", the port possibly quoted; false when it is not.
    static bool ParseConnection(const std::wstring& text, std::wstring& port, std::wstring& client,
                                std::wstring& user);
    // The further instance's argument vector: each value one argument.
    static std::vector<std::string> InstanceArgs(const std::string& program,
                                                 const std::wstring& port,
                                                 const std::wstring& client,
                                                 const std::wstring& user);

    // The values as the controls last gave them.
    std::wstring m_Client, m_User, m_Port;
    bool m_bDefaultClient = false, m_bDefaultPort = false, m_bDefaultUser = false;
    int m_StartWith = 0;
    bool m_bSamePort = true;
    std::vector<std::wstring> m_RemovedRecents;
    // True while another server's list is being fetched.
    bool IsFetching() const { return m_bFetching; }

    // The describe window of a row the chooser showed, while it is up.
    CSpecDescDlg* GetDescribeWindow() const { return m_pDescribe; }

    // The handlers (also for tests, which drive them by events).
    void PortCheck();
    void OnNewWindow();
    void BrowseClients();
    void BrowseUsers();

private:
    bool OnInitDialog();
    void UpdateData(bool fromControls);
    void SyncPortText();
    void FillPortList();
    void TakePortText();
    void ParseRecent();
    void OnFieldFocus(wxWindow* field);
    void OnRemoveRecent();
    void OnStartWith(bool enable);
    void OnOK();
    void ForgetRemoved();
    void StoreExpandPath();
    bool WriteEnvironment();
    void StartFetch(bool clients);
    void OnMessage(guiplatform::QxMessageEvent& event);
    void OnClientsDone(guiplatform::QxMessageEvent& event);
    void OnUsersDone(guiplatform::QxMessageEvent& event);
    // The chooser's Describe: the object asked of the server it came from.
    void DescribeChosen(const wxString& name, bool client);
    void OnDescribeDone(guiplatform::QxMessageEvent& event);
    void CloseDescribe();
    // Shows the chooser over rows; true when a name was chosen.
    int RunChooser(std::vector<std::vector<std::wstring>>& rows, bool clients, bool filtered,
                   wxString& chosen);

    Host m_Host;
    wxWindow* m_pParent;
    wxComboBox* m_pRecent = nullptr;
    wxComboBox* m_pPort = nullptr;
    bool m_bFetching = false;
    wxWindow* m_pChooser = nullptr;
    CSpecDescDlg* m_pDescribe = nullptr;
};
