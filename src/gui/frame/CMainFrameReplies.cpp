// CMainFrame's handlers of the start-up commands' replies and of the
// command layer's requests for a password change or a character set.
#include "CMainFrame.h"

#include "CCmd_Diff.h"
#include "CCmd_History.h"
#include "CCmd_ListOpStat.h"
#include "CQxAppState.h"
#include "CQxFileInfoCommand.h"
#include "CQxFrameDialogs.h"
#include "CQxPaneContent.h"
#include "CQxPaneOperations.h"
#include "CQxStartupFields.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

void CMainFrame::SetFrameDialogs(std::unique_ptr<CQxFrameDialogs> dialogs)
{
    if (dialogs) m_pDialogs = std::move(dialogs);
}

bool CMainFrame::IsHistoryMode() const
{
    return !m_HistoryPath.empty() || (m_Shared.startup && !m_Shared.startup->m_HistoryPath.empty());
}

void CMainFrame::BindReplyHandlers()
{
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnDiffDone, this, int(WM_DIFF_DONE));
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnFileInfoDone, this, int(WM_FILE_INFO_DONE));
    // A file information the frame opened modeless: its owner ends it.
    Bind(
        wxEVT_QX_MESSAGE,
        [this](guiplatform::QxMessageEvent& event)
        {
            event.SetResult(0);
            if (auto* window = reinterpret_cast<wxWindow*>(event.GetLParam()))
                OnModelessClosed(window);
        },
        int(WM_FILE_INFO_CLOSED));
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnHistoryDone, this, int(WM_HISTORY_DONE));
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnListOpStatDone, this, int(WM_LISTOPSTAT_DONE));
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnPasswordMustChange, this, int(WM_PASSWORD_MUST_CHANGE));
    Bind(wxEVT_QX_MESSAGE, &CMainFrame::OnCharsetUnknown, this, int(WM_CHARSET_UNKNOWN));
}

void CMainFrame::OnDiffDone(guiplatform::QxMessageEvent& event)
{
    event.SetResult(0);
    if (std::unique_ptr<CCmd_Diff> diff = event.TakePayload<CCmd_Diff>())
    {
        CQxAppState* app = GetAppState();
        const std::wstring path = app ? app->GetDiffPath() : std::wstring();
        if (diff->GetErrorCount() > 0)
            ShowStartupError(diff->GetLastError());
        else if (diff->GetError())
            ShowStartupError(guiplatform::FormatStringResource(IDS_STARTUP_DIFF_FAILED, {path}));
        else if (diff->GetDiffCount() == 0)
        {
            // Nothing went to a diff program: the file has no differences.
            const wxString text = diff->GetInfoCount() == 1
                                      ? guiplatform::FormatStringResource(IDS_DIFF_IDENTICAL,
                                                                          {diff->GetFirstFileArg()})
                                      : guiplatform::LoadStringResource(IDS_DIFF_NOTHING_SHOWN);
            AddAppModalCount(1);
            guiplatform::ShowMessageBox(this, text, wxString(), guiplatform::MB_OK);
            AddAppModalCount(-1);
        }
    }
    SetStatusBarText(wxString());
    PostAppExit();
}

void CMainFrame::OnFileInfoDone(guiplatform::QxMessageEvent& event)
{
    event.SetResult(0);
    std::unique_ptr<CCmd_Opened> opened = event.TakePayload<CCmd_Opened>();
    auto* info = dynamic_cast<CQxFileInfoCommand*>(opened.get());
    CQxAppState* app = GetAppState();
    // Only the start-up's file information ends the program once shown.
    const bool startupMode = m_Shared.startup && !m_Shared.startup->m_FileInfoPath.empty();
    const std::wstring path = startupMode ? m_Shared.startup->m_FileInfoPath
                              : info      ? info->GetPath()
                                          : std::wstring();
    // The lock goes back in every case: a failed query that kept it
    // would hold off every later command.
    int key = opened ? opened->GetServerKey() : 0;
    if (key && app) app->ReleaseServerLock(key);
    if (!opened || opened->GetError())
        ShowStartupError(guiplatform::FormatStringResource(IDS_FILE_INFO_FAILED, {path}));
    else
    {
        CQxSettings& settings = m_Shared.settings;
        settings.UpdateUserAtClient();
        const std::wstring me = settings.GetUserAtClient();
        CQxFrameDialogs::FileInfo dialog = CQxFrameDialogs::MakeFileInfo(
            info ? info->m_pStats.get() : nullptr, path, opened->GetFileStatsList(), me);
        opened->GetFileStatsList().clear();
        // Only the start-up mode shows it modally (and then ends); any
        // other reply opens it beside the panes, under this window.
        if (startupMode)
        {
            AddAppModalCount(1);
            m_pDialogs->RunFileInfo(dialog);
            AddAppModalCount(-1);
        }
        else
            m_pDialogs->OpenFileInfoWindow(this, dialog);
    }
    SetStatusBarText(wxString());
    if (startupMode) PostAppExit();
}

void CMainFrame::OnHistoryDone(guiplatform::QxMessageEvent& event)
{
    event.SetResult(0);
    std::unique_ptr<CCmd_History> history = event.TakePayload<CCmd_History>();
    const bool historyMode = IsHistoryMode();
    if (historyMode) Iconize(true);
    if (history && !history->GetError())
    {
        if (history->GetHistory().GetRevisionCount() > 0)
        {
            // The depot tree opens the history window: it takes the
            // window's syncs and reloads.
            CQxPaneContent* tree = DepotPaneContent();
            guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
            if (tree && tree->GetWnd() && bus)
            {
                if (!historyMode) history->m_CallerItem = CQxFrameDialogs::DepotHistory::kHandedOn;
                bus->Post(guiplatform::WindowTarget::Attach(tree->GetWnd()), WM_HISTORY_DONE, 0, 0,
                          std::move(history));
            }
        }
    }
    else if (history && historyMode)
        ShowStartupError(guiplatform::FormatStringResource(
            IDS_HISTORY_MODE_FAILED, {m_HistoryPath, wxString(history->GetErrorText())}));
    SetStatusBarText(wxString());
}

void CMainFrame::OnListOpStatDone(guiplatform::QxMessageEvent& event)
{
    event.SetResult(0);
    std::unique_ptr<CCmd_ListOpStat> op = event.TakePayload<CCmd_ListOpStat>();
    if (!op) return;
    int key = op->GetServerKey();
    if (!op->GetError() && (op->GetOperation() == 1 || op->GetOperation() == 2))
        // The depot refresh takes the lock over.
        UpdateDepotView(true, key);
    else if (key)
        if (CQxAppState* app = GetAppState()) app->ReleaseServerLock(key);
    op->DeleteStats();
}

void CMainFrame::OnPasswordMustChange(guiplatform::QxMessageEvent& event)
{
    event.SetResult(m_pDialogs->RunSetPassword(event.GetWParam(), event.GetLParam()));
}

void CMainFrame::OnCharsetUnknown(guiplatform::QxMessageEvent& event)
{
    // The dialog on the connection page, then the refresh its changes
    // call for.
    ShowPreferences(true, false, uint32_t(event.GetWParam()), uint32_t(event.GetLParam()));
    event.SetResult(1);
}
