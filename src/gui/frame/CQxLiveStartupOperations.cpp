#include "CQxLiveStartupOperations.h"

#include "CClientListCtrl.h"
#include "CClientWizCreate.h"
#include "CClientWizSheet.h"
#include "CCmd_Describe.h"
#include "CCmd_Diff.h"
#include "CCmd_History.h"
#include "CCmd_Where.h"
#include "CDeltaTreeCtrl.h"
#include "CDeltaView.h"
#include "CMainFrame.h"
#include "CQxAppState.h"
#include "CQxFileInfoCommand.h"
#include "CQxLivePaneOperations.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"
#include "ResourceModule.h"

namespace
{
// The client form's root and submit options into the application state,
// read under the command's server lock (a connection of its own: the
// command's speaks tagged output); a failing describe leaves both.
void ReadClientForm(CQxCommand& command)
{
    CQxAppState* app = GetAppState();
    if (!app) return;
    CCmd_Describe describe;
    describe.InitUnder(command);
    if (!describe.Run(CCmd_Describe::kClient, app->m_Settings.GetClient(0)) || describe.GetError())
        return;
    const std::wstring form = describe.GetDescription();
    app->SetClientRoot(GetSpecFieldValue(L"Root", form));
    if (app->m_ServerState.m_ServerLevel.load(std::memory_order_relaxed) >= kLevelSubmitOptions)
        app->ParseSubmitOptions(GetSpecFieldValue(L"SubmitOptions", form));
}

// A local path begins with one "/", a depot path with two.
bool IsLocalPath(const std::wstring& path)
{
    return !path.empty() && path[0] == L'/' && (path.size() == 1 || path[1] != L'/');
}

// The depot path of a where that ran; empty for none or an excluded
// mapping.
std::wstring DepotOf(const CCmd_Where& where)
{
    std::wstring depot = where.GetDepotPath();
    return depot.rfind(L"//", 0) == 0 ? depot : std::wstring();
}

// The start-up history: the client form, then a local path's depot name
// for the window's title (m_CallerText), then the history itself.
class StartupHistory : public CCmd_History
{
public:
    void BeforeRun(bool* done) override
    {
        ReadClientForm(*this);
        if (IsLocalPath(m_CallerText))
        {
            CCmd_Where where;
            where.InitUnder(*this);
            if (where.Run(m_CallerText) && !where.GetError())
                if (std::wstring depot = DepotOf(where); !depot.empty()) m_CallerText = depot;
        }
        CCmd_History::BeforeRun(done);
    }
};

// The start-up diff keeps its file list while it runs.
class StartupDiff : public CCmd_Diff
{
public:
    explicit StartupDiff(const std::wstring& path) : m_Files(1, path) {}
    bool Run() { return CCmd_Diff::Run(m_Files, L"-f"); }
    void BeforeRun(bool* done) override
    {
        ReadClientForm(*this);
        CCmd_Diff::BeforeRun(done);
    }

private:
    std::vector<std::wstring> m_Files;
};
} // namespace

bool CQxLiveStartupOperations::StartHistory(const std::wstring& path, int revision, int maxRevs)
{
    auto history = std::make_unique<StartupHistory>();
    history->Init(m_Frame.GetBusTarget(), true);
    history->m_CallerValue = revision;
    history->m_CallerText = path;
    if (maxRevs != 0)
    {
        // The count given: no integrations, and not the window's settings.
        history->SetIntegrationMode(0);
        history->SetRevisionCount(maxRevs);
    }
    if (!history->Run(path)) return false;
    history.release(); // the reply's now
    return true;
}

bool CQxLiveStartupOperations::StartFileInfo(const std::wstring& path)
{
    auto opened = std::make_unique<CQxFileInfoCommand>(path);
    opened->Init(m_Frame.GetBusTarget(), true, true);
    opened->SetReplyMsg(WM_FILE_INFO_DONE);
    if (!opened->Run()) return false;
    opened.release();
    return true;
}

bool CQxLiveStartupOperations::StartDiff(const std::wstring& path)
{
    auto diff = std::make_unique<StartupDiff>(path);
    diff->Init(m_Frame.GetBusTarget(), true);
    if (!diff->Run()) return false;
    diff.release();
    return true;
}

std::wstring CQxLiveStartupOperations::ImportTools(const std::wstring& path)
{
    wxString error;
    m_Frame.ImportToolsFile(wxString(path), error);
    return error.ToStdWstring();
}

std::wstring CQxLiveStartupOperations::WhereDepotPath(const std::wstring& local)
{
    // On a runner worker; a password prompt of the command needs this
    // thread meanwhile.
    CCmd_Where where;
    if (!guiplatform::RunAndWait(
             where, [&] { return where.Run(local); }, 0, &m_Frame)
             .Succeeded(where))
        return std::wstring();
    return DepotOf(where);
}

namespace
{
CDeltaTreeCtrl* PendingTreeOf(CMainFrame& frame)
{
    auto* view = dynamic_cast<CDeltaView*>(frame.GetRightPane(0));
    return view ? view->GetTreeCtrl() : nullptr;
}
} // namespace

int CQxLiveStartupOperations::FindOpenedFile(const std::wstring& depotPath, bool own, bool others,
                                             bool keep)
{
    CDeltaTreeCtrl* tree = PendingTreeOf(m_Frame);
    return tree ? tree->FindOpenedFile(depotPath, own, others, keep) : -1;
}

void CQxLiveStartupOperations::SelectAllPending()
{
    if (CDeltaTreeCtrl* tree = PendingTreeOf(m_Frame)) tree->SelectAllPending();
}

void CQxLiveStartupOperations::SubmitSelected()
{
    if (CDeltaTreeCtrl* tree = PendingTreeOf(m_Frame)) tree->OnSubmitSelected();
}

void CQxLiveStartupOperations::ExpandDepotToPath(const std::wstring& path, bool select)
{
    m_Frame.ExpandDepotToPath(path, select ? 1 : 0);
}

namespace
{
CClientListCtrl* ClientList(CMainFrame& frame)
{
    auto* panes = dynamic_cast<CQxLivePaneOperations*>(&frame.GetPaneOperations());
    return panes ? panes->GetClientList() : nullptr;
}
} // namespace

int CQxLiveStartupOperations::RunClientWizard(const std::wstring& greeting,
                                              const std::wstring& client, const std::wstring& port,
                                              bool offerExisting, NewClient& out)
{
    CClientWizSheet sheet(guiplatform::LoadStringResource(IDS_CLIENT_WIZ_CAPTION), &m_Frame, 0);
    sheet.m_Message = greeting;
    sheet.m_ClientName = client;
    sheet.m_Port = port;
    sheet.m_bOfferExisting = offerExisting;
    const int result = sheet.DoModal();
    if (result != CClientWizSheet::kFinished) return result;
    out.name = sheet.GetClientName();
    out.root = sheet.GetClientRoot();
    out.templ = sheet.GetTemplateName();
    out.editForm = sheet.GetCreatePage()->m_bEditForm;
    out.templateChoice = sheet.GetCreatePage()->m_TemplateChoice;
    return result;
}

void CQxLiveStartupOperations::NewClientFromTemplate(const std::wstring& client)
{
    if (CClientListCtrl* clients = ClientList(m_Frame)) clients->NewClient(true, client);
}

bool CQxLiveStartupOperations::ClientListed(const std::wstring& name)
{
    CClientListCtrl* clients = ClientList(m_Frame);
    return clients && clients->FindInNames(name) >= 0;
}

bool CQxLiveStartupOperations::CreateClient(const NewClient& client)
{
    CClientListCtrl* clients = ClientList(m_Frame);
    return clients && clients->CreateNewClient(client.name, client.root, client.editForm,
                                               client.templateChoice, client.templ);
}

void CQxLiveStartupOperations::BrowseClients()
{
    // The clients pane's own browse dialog, as the connection dialog asks
    // it; sent, so that the frame has its answer when this returns.
    CClientListCtrl* clients = ClientList(m_Frame);
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    if (!clients || !bus) return;
    bus->Send(clients->GetBusTarget(), WM_BROWSE_OBJECTS_TITLED, uintptr_t(m_Frame.GetBusTarget()),
              intptr_t(WM_BROWSE_RESULT));
}
