// The describe window's commands on the selected text and their replies.
// Server commands run on the runner's workers and answer here (or to a
// pane); the few file queries a command needs first go through the one
// wait helper, so the window thread never waits on the network itself.
#include "CSpecDescDlg.h"

#include "CCmd_Describe.h"
#include "CCmd_Diff2.h"
#include "CCmd_Fixes.h"
#include "CCmd_Fstat.h"
#include "CCmd_Get.h"
#include "CCmd_History.h"
#include "CCmd_PrepBrowse.h"
#include "CQxAppState.h"
#include "CQxFileInfoCommand.h"
#include "CQxFileStats.h"
#include "CQxFrameDialogs.h"
#include "CQxLauncher.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxWindowHost.h"
#include "QxAppServices.h"
#include "QxClipboard.h"
#include "QxCopyOpener.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "QxWideText.h"
#include "ResourceModule.h"
#include "UserProgram.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/stc/stc.h>

#include <algorithm>

using namespace guiplatform;

namespace
{
// The list panes a describe answers to.
constexpr int kLabelsPane = 1;
constexpr int kBranchesPane = 2;
constexpr int kUsersPane = 3;
constexpr int kClientsPane = 4;
constexpr int kJobsPane = 5;
constexpr int kSubmittedPane = 6;
// The longest line read for a diff2 header.
constexpr size_t kHeaderLineLimit = 4090;
// The support-call tracker's host when the profile names none.
const char* const kTrackerHost = "quillbox";

IQxWindowHost* Host()
{
    return IQxWindowHost::Get();
}

void SetStatus(uint32_t text)
{
    if (IQxWindowHost* host = Host()) host->SetStatusBarText(LoadStringResource(text));
}

bool MainWindowClosing()
{
    IQxPaneHost* pane = QxPaneHost();
    return pane && pane->IsClosing();
}

wxString TrimChars(wxString text, const wxString& left, const wxString& right)
{
    while (!text.empty() && left.Find(text[0]) != wxNOT_FOUND)
        text.erase(0, 1);
    while (!text.empty() && right.Find(text.Last()) != wxNOT_FOUND)
        text.RemoveLast();
    return text;
}

bool IsTextLike(const std::wstring& type)
{
    return type.find(L"text") != std::wstring::npos || type.find(L"symlink") != std::wstring::npos;
}
} // namespace

// ---------------------------------------------------------------------------
// Reading the selection

void CSpecDescDlg::SplitPathRevision(const wxString& selection, wxString& path, int& revision,
                                     wxString* revText)
{
    const int hash = selection.Find('#');
    revision = -1;
    if (hash == wxNOT_FOUND)
    {
        path = selection;
        if (revText) revText->clear();
        return;
    }
    path = selection.Left(size_t(hash));
    const wxString after = selection.Mid(size_t(hash) + 1);
    if (revText) *revText = after;
    long number = 0;
    size_t digits = 0;
    while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9')
        ++digits;
    if (digits > 0 && after.Left(digits).ToLong(&number) && number > 0) revision = int(number);
}

wxString CSpecDescDlg::DescribeWord(uint32_t command, const wxString& selection)
{
    wxString word = selection;
    const int at = word.Find('@');
    if (command == ID_DESCRIBE_CLIENT && at != wxNOT_FOUND) word = word.Mid(size_t(at) + 1);
    if (command == ID_DESCRIBE_USER && at != wxNOT_FOUND) word = word.Left(size_t(at));
    return word.Trim(true).Trim(false);
}

bool CSpecDescDlg::IsMissingJob(const wxString& text)
{
    static const wxString kPlaceholder = "<enter description here>";
    static const wxString kBefore = "\r\nDescription:\r\n\t";
    const int at = text.Find(kPlaceholder);
    if (at <= 0) return false;
    if (size_t(at) < kBefore.size() ||
        text.Mid(size_t(at) - kBefore.size(), kBefore.size()) != kBefore)
        return false;
    const size_t after = size_t(at) + kPlaceholder.size();
    return after >= text.size() || text[after] < ' ';
}

bool CSpecDescDlg::ParseDiff2Header(const wxString& line, Diff2Sides& sides)
{
    wxString rest = TrimChars(line, " \t=", "");
    // Each separator must lie past the start of what remains.
    auto take = [&](wxChar separator, wxString& before) -> bool
    {
        const int at = rest.Find(separator);
        if (at <= 0) return false;
        before = rest.Left(size_t(at));
        rest = rest.Mid(size_t(at) + 1);
        return true;
    };
    auto number = [&](int& value) -> bool
    {
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        long n = 0;
        if (digits == 0 || !rest.Left(digits).ToLong(&n)) return false;
        value = int(n);
        rest = rest.Mid(digits);
        return true;
    };
    wxString skipped;
    if (!take('#', sides.path1) || !number(sides.rev1)) return false;
    if (!take('(', skipped) && !rest.StartsWith("(")) return false;
    if (rest.StartsWith("(")) rest = rest.Mid(1);
    if (!take(')', sides.type1)) return false;
    const int slash = rest.Find('/');
    if (slash <= 0) return false;
    rest = rest.Mid(size_t(slash));
    if (!take('#', sides.path2) || !number(sides.rev2)) return false;
    if (!take('(', skipped) && !rest.StartsWith("(")) return false;
    if (rest.StartsWith("(")) rest = rest.Mid(1);
    return take(')', sides.type2);
}

wxString CSpecDescDlg::Diff2HeaderAtCaret() const
{
    int line = m_pText->LineFromPosition(m_pText->GetCurrentPos());
    wxString text = m_pText->GetLine(line).Left(kHeaderLineLimit);
    text.Replace("\n", "");
    text.Replace("\r", "");
    while (line > 0 && (!text.StartsWith("=") || text.Find("//") == wxNOT_FOUND))
    {
        wxString above = m_pText->GetLine(--line).Left(kHeaderLineLimit);
        above.Replace("\n", "");
        above.Replace("\r", "");
        text = above + text;
    }
    return text;
}

// ---------------------------------------------------------------------------
// Dispatch

bool CSpecDescDlg::RunCommand(uint32_t command)
{
    switch (command)
    {
    case ID_DESCRIBE_BRANCH:
        DescribeSelection(kBranchesPane, CCmd_Describe::kBranch, 0,
                          DescribeWord(command, GetSelText()));
        return true;
    case ID_DESCRIBE_CHANGE:
        DescribeSelection(kSubmittedPane, CCmd_Describe::kChangeDescription, 0,
                          DescribeWord(command, GetSelText()));
        return true;
    case ID_DESCRIBE_CLIENT:
        DescribeSelection(kClientsPane, CCmd_Describe::kClient, 0,
                          DescribeWord(command, GetSelText()));
        return true;
    case ID_DESCRIBE_JOB:
        DescribeSelection(kJobsPane, CCmd_Describe::kJob, 0, DescribeWord(command, GetSelText()));
        return true;
    case ID_DESCRIBE_LABEL:
        DescribeSelection(kLabelsPane, CCmd_Describe::kLabel, 0,
                          DescribeWord(command, GetSelText()));
        return true;
    case ID_DESCRIBE_USER:
        DescribeSelection(kUsersPane, CCmd_Describe::kUser, 0, DescribeWord(command, GetSelText()));
        return true;
    case ID_STATUS_FIND_IN_DEPOT:
        OnLocateInDepot();
        return true;
    case ID_FILE_HISTORY:
        OnHistory();
        return true;
    case ID_FILE_SYNC_CUSTOM:
        OnSyncToRevision();
        return true;
    case ID_FILE_REVISION_GRAPH:
        OnRevisionGraph();
        return true;
    case ID_DEPOT_FILE_INFO:
        OnOpenedBy();
        return true;
    case ID_DESCRIBE_DIFF_CLIENT:
        OnDiffWithWorkspace();
        return true;
    case ID_FILE_DIFF_HAVE:
        OnDiffWithHead();
        return true;
    case ID_DESCRIBE_DIFF_PREVIOUS:
        OnDiffWithPrevious();
        return true;
    case ID_DEPOT_ANNOTATE:
        OnAnnotate();
        return true;
    case ID_DESCRIBE_VIEW_WITH:
        OnViewWith();
        return true;
    case ID_DESCRIBE_DIFF2_HEADER:
        OnDiffHeaderFiles();
        return true;
    case ID_HELP_SEND_MAIL:
        OnMailTo();
        return true;
    case ID_HELP_WEB_PAGE:
        OnOpenUrl();
        return true;
    case ID_DESCRIBE_TRACKER:
        OnTracker();
        return true;
    default:
        return false;
    }
}

void CSpecDescDlg::ClearStatus()
{
    if (IQxWindowHost* host = Host()) host->SetStatusBarText(wxString());
}

bool CSpecDescDlg::RefusedAsOption(const wxString& word)
{
    // The text is the server's: a word that begins with '-' would reach
    // the next command as an option.
    if (!word.StartsWith("-")) return false;
    ShowMessageBox(this, FormatStringResource(IDS_DESCRIBE_WORD_OPTION, {word}), GetTitle(),
                   MB_OK | MB_ICONERROR);
    return true;
}

// ---------------------------------------------------------------------------
// Describing a word

void CSpecDescDlg::DescribeSelection(int pane, int type, uint32_t option, const wxString& word)
{
    if (word.empty() || RefusedAsOption(word)) return;
    m_SelectedWord = word;
    IQxWindowHost* host = Host();
    TargetId reply = host && !ServerBusy() ? host->GetPaneTarget(pane) : 0;
    // No pane to show it (or the server busy): the answer comes here.
    if (reply == 0) reply = WindowTarget::Attach(this);
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(reply, true, m_ServerKey != 0, m_ServerKey);
    m_SelectedKind = type;
    if (!command->Run(type, m_SelectedWord.ToStdWstring(), {}, false, option)) return;
    command.release(); // the reply hands it back
    SetStatus(IDS_LIST_DESCRIBING);
}

void CSpecDescDlg::DescribeWithOption(uint32_t option)
{
    if (m_SelectedWord.empty()) return;
    DescribeSelection(kSubmittedPane, CCmd_Describe::kDescriptionWithDiff, option, m_SelectedWord);
}

void CSpecDescDlg::OnDescribeDone(std::unique_ptr<CCmd_Describe> command)
{
    IQxWindowHost* host = Host();
    auto redrawOn = [&]
    {
        if (host) host->SetPanesRedraw(true);
    };
    if (!command || command->GetError() || MainWindowClosing())
    {
        redrawOn();
        Refresh();
        ClearStatus();
        return;
    }
    const wxString text = wxString(LfToCrLf(command->GetDescription()));
    uint32_t missing = 0;
    switch (m_SelectedKind)
    {
    case CCmd_Describe::kBranch:
        missing = IDS_DESCRIBE_NO_SUCH_BRANCH;
        break;
    case CCmd_Describe::kClient:
        missing = IDS_DESCRIBE_NO_SUCH_CLIENT;
        break;
    case CCmd_Describe::kLabel:
        missing = IDS_DESCRIBE_NO_SUCH_LABEL;
        break;
    case CCmd_Describe::kUser:
        missing = IDS_DESCRIBE_NO_SUCH_USER;
        break;
    default:
        break;
    }
    wxString warning;
    if (missing && text.Find("\nUpdate:") == wxNOT_FOUND)
        warning = FormatStringResource(missing, {m_SelectedWord});
    else if (m_SelectedKind == CCmd_Describe::kJob && IsMissingJob(text))
        warning = FormatStringResource(IDS_LIST_NO_SUCH_OBJECT, {m_SelectedWord});
    if (!warning.empty())
    {
        redrawOn();
        ShowMessageBox(this, warning, GetTitle(), MB_OK | MB_ICONWARNING);
        ClearStatus();
        return;
    }
    OpenChild(text, FormatStringResource(IDS_LIST_DESCRIBE_CAPTION, {m_SelectedWord}),
              m_SelectedKind, command->GetDiffMode());
    ClearStatus();
}

void CSpecDescDlg::OpenChild(const wxString& text, const wxString& caption, int kind,
                             uint32_t option, bool fileList)
{
    auto* child = new CSpecDescDlg(this);
    child->m_bModeless = true;
    child->m_ServerKey = m_ServerKey;
    child->SetDescription(text, true);
    child->m_Subject = fileList ? m_Subject : m_SelectedWord;
    child->m_Caption = caption;
    if (!fileList)
    {
        child->m_bChangeDescription = kind == CCmd_Describe::kChangeDescription ||
                                      kind == CCmd_Describe::kDescriptionWithDiff;
        child->m_DescribeOption = option;
        // A job's form is edited from the jobs pane: this window has no
        // form editor to hand the request to.
        child->m_bShowFixes = kind == CCmd_Describe::kJob;
        child->m_bShowLabelFiles = kind == CCmd_Describe::kLabel;
    }
    child->m_FindText = m_FindText;
    child->m_FindFlags = m_FindFlags | kFindDown;
    child->m_ObjectKind = kind;
    if (!child->Create(this))
    {
        child->DestroyWindow();
        return;
    }
    m_Children.push_back(child);
}

// ---------------------------------------------------------------------------
// Depot paths

std::unique_ptr<CQxFileStats> CSpecDescDlg::QueryFile(const wxString& path, bool clientView)
{
    if (MainWindowClosing()) return nullptr;
    CCmd_Fstat fstat;
    fstat.m_IncludeAddedFiles = true;
    const std::wstring spec = path.ToStdWstring();
    const ServerWaitResult waited = RunAndWait(
        fstat, [&] { return fstat.RunFile(false, spec, !clientView, 0); }, m_ServerKey, this);
    if (!waited.Succeeded(fstat)) return nullptr;
    CQxFileStatsList* records = fstat.GetFileStatsList();
    if (!records || records->empty()) return nullptr;
    return std::move(records->front());
}

void CSpecDescDlg::OnLocateInDepot()
{
    const wxString selection = GetSelText();
    wxString path;
    int revision = -1;
    SplitPathRevision(selection, path, revision);
    if (selection.Find('#') == wxNOT_FOUND && path.Find("/...") != wxNOT_FOUND)
        path = path.Left(size_t(path.Find("/...")));
    if (IQxPaneHost* pane = QxPaneHost()) pane->ExpandDepotToPath(path.ToStdWstring(), 1);
}

void CSpecDescDlg::OnHistory()
{
    wxString path;
    int revision = -1;
    SplitPathRevision(GetSelText(), path, revision);
    if (RefusedAsOption(path)) return;
    IQxWindowHost* host = Host();
    const TargetId reply = host ? host->GetDepotTarget() : 0;
    if (reply == 0) return;
    auto command = std::make_unique<CCmd_History>();
    command->Init(reply, true, m_ServerKey != 0, m_ServerKey);
    command->m_CallerValue = revision;
    command->m_CallerText = path.ToStdWstring();
    if (!command->Run(path.ToStdWstring())) return;
    command.release();
    SetStatus(IDS_HISTORY_STARTING);
}

void CSpecDescDlg::OnSyncToRevision()
{
    wxString path, revText;
    int revision = -1;
    SplitPathRevision(GetSelText(), path, revision, &revText);
    revText.Trim(true).Trim(false);
    if (revText.empty())
    {
        ShowMessageBox(this, LoadStringResource(IDS_DESCRIBE_NO_SYNC_REVISION), GetTitle(),
                       MB_OK | MB_ICONERROR);
        return;
    }
    if (RefusedAsOption(path)) return;
    IQxWindowHost* host = Host();
    const TargetId reply = host ? host->GetDepotTarget() : 0;
    if (reply == 0) return;
    auto command = std::make_unique<CCmd_Get>();
    command->Init(reply, true, m_ServerKey != 0, m_ServerKey);
    if (!command->Run({(path + "#" + revText).ToStdWstring()}, nullptr, false)) return;
    command.release();
    SetStatus(IDS_STATUS_SYNCING_FILES);
}

void CSpecDescDlg::OnRevisionGraph()
{
    wxString path;
    int revision = -1;
    SplitPathRevision(GetSelText(), path, revision);
    if (CQxLauncher* launcher = GetLauncher())
        launcher->RunMorvaneRevisionGraph(path.ToStdWstring());
}

void CSpecDescDlg::OnOpenedBy()
{
    wxString path;
    int revision = -1;
    SplitPathRevision(GetSelText(), path, revision);
    if (RefusedAsOption(path)) return;
    m_OpenedPath = path;
    // Opened by every client, then the file's own state under the same
    // lock, both on the worker.
    auto command = std::make_unique<CQxFileInfoCommand>(path.ToStdWstring());
    command->Init(WindowTarget::Attach(this), true, true, m_ServerKey);
    command->SetReplyMsg(WM_FILE_INFO_DONE);
    if (!command->Run()) return;
    command.release();
    SetStatus(IDS_STARTUP_FILE_INFO);
}

void CSpecDescDlg::OnFileInfoDone(std::unique_ptr<CQxFileInfoCommand> command)
{
    // The lock the query took for a window without a key of its own goes
    // back on every path.
    if (command && m_ServerKey == 0) command->ReleaseServerLock();
    CQxAppState* app = GetAppState();
    IQxPaneHost* pane = QxPaneHost();
    if (command && !command->GetError() && app && pane && !MainWindowClosing())
    {
        CQxSettings& settings = app->m_Settings;
        settings.UpdateUserAtClient();
        CQxFrameDialogs::FileInfo info =
            CQxFrameDialogs::MakeFileInfo(command->m_pStats.get(), m_OpenedPath.ToStdWstring(),
                                          command->GetFileStatsList(), settings.GetUserAtClient());
        command->GetFileStatsList().clear();
        if (wxWindow* dialog = pane->GetFrameDialogs().OpenFileInfoWindow(this, info))
            m_FileInfoWindows.push_back(dialog);
    }
    ClearStatus();
}

// ---------------------------------------------------------------------------
// Revisions

void CSpecDescDlg::StartDiff2(const wxString& path1, const wxString& path2, int rev1, int rev2,
                              const wxString& type1, const wxString& type2, bool local2,
                              TargetId reply)
{
    if (RefusedAsOption(path1) || RefusedAsOption(path2)) return;
    auto command = std::make_unique<CCmd_Diff2>();
    command->Init(reply, true, m_ServerKey != 0, m_ServerKey);
    if (!command->Run(path1.ToStdWstring(), path2.ToStdWstring(), rev1, rev2, type1.ToStdWstring(),
                      type2.ToStdWstring(), false, local2, false))
        return;
    command.release();
    SetStatus(IDS_DEPOT_DIFF2_RUNNING);
}

void CSpecDescDlg::OnDiffWithWorkspace()
{
    wxString path;
    int revision = -1;
    SplitPathRevision(GetSelText(), path, revision);
    std::unique_ptr<CQxFileStats> file = QueryFile(path, true);
    if (MainWindowClosing()) return;
    const wxString type = file && !file->m_HeadType.empty() ? wxString(file->m_HeadType) : "text";
    const wxString local = file ? wxString(file->m_ClientPath) : wxString();
    if (local.empty())
    {
        ShowMessageBox(this, FormatStringResource(IDS_DESCRIBE_NOT_IN_VIEW, {path}), GetTitle(),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    StartDiff2(path, local, revision, revision, type, type, true, WindowTarget::Attach(this));
}

void CSpecDescDlg::OnDiffWithHead()
{
    wxString path;
    int revision = -1;
    SplitPathRevision(GetSelText(), path, revision);
    std::unique_ptr<CQxFileStats> file = QueryFile(path, false);
    if (MainWindowClosing()) return;
    const int head = file ? file->m_HeadRev : -1;
    if (revision == -1 || head <= 0)
    {
        wxString text = LoadStringResource(IDS_DESCRIBE_NO_REVISION);
        if (head <= 0) text += LoadStringResource(IDS_DESCRIBE_NO_HEAD);
        ShowMessageBox(this, text, GetTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    if (revision == head)
    {
        ShowMessageBox(this, LoadStringResource(IDS_DESCRIBE_AT_HEAD), GetTitle(), MB_OK);
        return;
    }
    const wxString type = file->m_HeadType;
    StartDiff2(path, path, revision, head, type, type, false, WindowTarget::Attach(this));
}

void CSpecDescDlg::OnDiffWithPrevious()
{
    wxString path;
    int revision = -1;
    SplitPathRevision(GetSelText(), path, revision);
    if (revision < 2)
    {
        ShowMessageBox(this,
                       LoadStringResource(revision == 1 ? IDS_DESCRIBE_FIRST_REVISION
                                                        : IDS_DESCRIBE_NO_PREVIOUS),
                       GetTitle(), MB_OK);
        return;
    }
    std::unique_ptr<CQxFileStats> file = QueryFile(path, false);
    if (MainWindowClosing()) return;
    const wxString type = file && !file->m_HeadType.empty() ? wxString(file->m_HeadType) : "text";
    StartDiff2(path, path, revision - 1, revision, type, type, false, WindowTarget::Attach(this));
}

void CSpecDescDlg::OnAnnotate()
{
    wxString path;
    int revision = -1;
    SplitPathRevision(GetSelText(), path, revision);
    IQxWindowHost* host = Host();
    if (host && host->HasMorvaneTools())
    {
        if (CQxLauncher* launcher = GetLauncher())
            launcher->RunMorvaneAnnotate(path.ToStdWstring());
        return;
    }
    std::unique_ptr<CQxFileStats> file = QueryFile(path, false);
    if (MainWindowClosing()) return;
    if (!file)
    {
        ShowMessageBox(this, LoadStringResource(IDS_DESCRIBE_NO_FILE), GetTitle(),
                       MB_OK | MB_ICONERROR);
        return;
    }
    if (revision == -1)
    {
        ShowMessageBox(this, LoadStringResource(IDS_DESCRIBE_NO_FILE_REVISION), GetTitle(),
                       MB_OK | MB_ICONERROR);
        return;
    }
    if (RefusedAsOption(path)) return;
    m_ViewType = file->m_HeadType;
    m_bTextLikeFile = IsTextLike(m_ViewType);
    CQxAppState* app = GetAppState();
    auto command = std::make_unique<CCmd_PrepBrowse>();
    command->Init(WindowTarget::Attach(this), true, m_ServerKey != 0, m_ServerKey);
    command->m_TextKind = 1;
    const int whiteSpace = app ? app->m_Settings.m_AnnotateWhtSpace.load() : 0;
    if (!command->RunAnnotate(false, path.ToStdWstring(), m_ViewType, false, false, false, revision,
                              whiteSpace, false))
        return;
    command.release();
    SetStatus(IDS_DEPOT_STATUS_FETCH_VIEW);
    // The annotation opens in the editor.
    m_Viewer = app ? app->m_Settings.m_EditApp.Get() : std::wstring(QxCopyOpener::kAssociated);
}

bool CSpecDescDlg::ChooseViewer()
{
    IQxPaneHost* pane = QxPaneHost();
    if (!pane) return false;
    std::wstring viewer;
    pane->AddAppModalCount(1);
    const bool chosen = pane->GetFrameDialogs().ChooseViewer(viewer);
    pane->AddAppModalCount(-1);
    if (!chosen) return false;
    m_Viewer = viewer;
    if (viewer != QxCopyOpener::kAssociated)
        if (CQxAppState* app = GetAppState()) app->m_Settings.AddRecentViewer(viewer);
    return true;
}

void CSpecDescDlg::OnViewWith()
{
    wxString path;
    int revision = -1;
    SplitPathRevision(GetSelText(), path, revision);
    std::unique_ptr<CQxFileStats> file = QueryFile(path, false);
    if (MainWindowClosing()) return;
    if (!file)
    {
        ShowMessageBox(this, LoadStringResource(IDS_DESCRIBE_NO_FILE), GetTitle(),
                       MB_OK | MB_ICONERROR);
        return;
    }
    if (revision == -1)
    {
        ShowMessageBox(this, LoadStringResource(IDS_DESCRIBE_NO_FILE_REVISION), GetTitle(),
                       MB_OK | MB_ICONERROR);
        return;
    }
    if (RefusedAsOption(path) || !ChooseViewer()) return;
    m_ViewType = file->m_HeadType;
    m_bTextLikeFile = IsTextLike(m_ViewType);
    auto command = std::make_unique<CCmd_PrepBrowse>();
    command->Init(WindowTarget::Attach(this), true, m_ServerKey != 0, m_ServerKey);
    command->m_TextKind = m_bTextLikeFile ? 1 : 2;
    if (!command->Run(path.ToStdWstring(), m_ViewType, revision, false)) return;
    command.release();
    SetStatus(IDS_DEPOT_STATUS_FETCH_VIEW);
}

void CSpecDescDlg::OnPrepBrowseDone(std::unique_ptr<CCmd_PrepBrowse> command)
{
    ClearStatus();
    if (!command || command->GetError()) return;
    if (CQxAppState* app = GetAppState()) app->m_TempCopies.Add(command->GetTempFilePath());
    QxCopyOpener::Request request;
    request.file = command->GetTempFilePath();
    request.viewer = m_Viewer;
    request.fileType = m_ViewType;
    request.text = m_bTextLikeFile;
    QxCopyOpener::Open(this, request,
                       [](std::wstring& viewer)
                       {
                           IQxPaneHost* pane = QxPaneHost();
                           return pane && pane->GetFrameDialogs().ChooseViewer(viewer);
                       });
    m_Viewer = request.viewer;
}

void CSpecDescDlg::OnDiffHeaderFiles()
{
    Diff2Sides sides;
    if (!ParseDiff2Header(Diff2HeaderAtCaret(), sides))
    {
        ShowMessageBox(this, LoadStringResource(IDS_DESCRIBE_DIFF2_PARSE), GetTitle(),
                       MB_OK | MB_ICONERROR);
        return;
    }
    IQxWindowHost* host = Host();
    TargetId reply = host ? host->GetDepotTarget() : 0;
    if (reply == 0) reply = WindowTarget::Attach(this);
    StartDiff2(sides.path1, sides.path2, sides.rev1, sides.rev2, sides.type1, sides.type2, false,
               reply);
}

void CSpecDescDlg::OnDiff2Done(std::unique_ptr<CCmd_Diff2> command)
{
    if (command && !command->GetOutput().empty())
        ShowMessageBox(this, wxString(command->GetOutput()), GetTitle(),
                       MB_OK | MB_ICONINFORMATION);
    ClearStatus();
}

// ---------------------------------------------------------------------------
// Addresses and numbers

void CSpecDescDlg::OnMailTo()
{
    const wxString selection = GetSelText();
    const wxString address = TrimChars(selection, "< \t", ">");
    if (platform::OpenWithDesktop(Utf8FromWide(("mailto:" + address).ToStdWstring())) != 0)
        ShowMessageBox(this, FormatStringResource(IDS_DESCRIBE_MAIL_FAILED, {selection}),
                       GetTitle(), MB_OK | MB_ICONERROR);
}

void CSpecDescDlg::OnOpenUrl()
{
    const wxString selection = GetSelText();
    const wxString address = TrimChars(selection, "<\" \t", ">\"");
    // Only a web address reaches the desktop's opener: anything else in
    // the server's text could name a local program.
    const wxString lower = address.Lower();
    const bool web = lower.StartsWith("http://") || lower.StartsWith("https://");
    if (!web || platform::OpenWithDesktop(Utf8FromWide(address.ToStdWstring())) != 0)
        ShowMessageBox(this, FormatStringResource(IDS_DESCRIBE_URL_FAILED, {selection}), GetTitle(),
                       MB_OK | MB_ICONERROR);
}

void CSpecDescDlg::OnTracker()
{
    const wxString number = GetSelText();
    std::wstring host;
    CQxAppState* app = GetAppState();
    if (!app || app->m_Settings.Profile().GetProfileString("Settings", "QuillboxHost", host) != 0 ||
        host.empty())
        host = WideFromUtf8(kTrackerHost);
    // A host with a path or a scheme of its own, or a number that is no
    // number, makes no tracker address.
    const bool digits = !number.empty() && number.find_first_not_of("0123456789") == wxString::npos;
    const bool plainHost = host.find_first_of(L"/:?#@ ") == std::wstring::npos;
    const wxString address = "http://" + wxString(host) + "/cgi-bin/detail?call=" + number;
    if (!digits || !plainHost ||
        platform::OpenWithDesktop(Utf8FromWide(address.ToStdWstring())) != 0)
        ShowMessageBox(this, FormatStringResource(IDS_DESCRIBE_TRACKER_FAILED, {number}),
                       GetTitle(), MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------------------
// A job's fixes and a label's files

void CSpecDescDlg::OnFixes()
{
    if (!m_bShowFixes || RefusedAsOption(m_Subject)) return;
    auto command = std::make_unique<CCmd_Fixes>();
    command->Init(WindowTarget::Attach(this), true, m_ServerKey != 0, m_ServerKey);
    if (!command->Run(0, 0, true, m_Subject.ToStdWstring()))
    {
        Update();
        ClearStatus();
        return;
    }
    command.release();
    SetStatus(IDS_PENDING_FETCHING_FIXES);
}

void CSpecDescDlg::OnFixesDone(std::unique_ptr<CCmd_Fixes> command)
{
    if (command && !command->GetError())
    {
        wxString addition;
        if (command->GetList().empty())
            addition = LoadStringResource(IDS_DESCRIBE_NO_FIXES);
        else
        {
            addition = LoadStringResource(IDS_DESCRIBE_FIXES_HEADING);
            for (const auto& fix : command->GetList())
                addition += FormatStringResource(
                    IDS_DESCRIBE_FIX_LINE,
                    {wxString::Format("%d", fix->m_ChangeNumber), fix->m_Date, fix->m_User});
        }
        addition.Replace("\r\n", "\n");
        m_Text += addition;
        ShowText();
        m_pText->SetFirstVisibleLine(0);
        if (m_bSkipComments) SkipCommentLines();
        ScanLinks();
        if (m_pFixes)
        {
            m_pFixes->Hide();
            m_pFixes->Disable();
        }
    }
    ClearStatus();
}

void CSpecDescDlg::OnLabelFiles()
{
    if (!m_bShowLabelFiles) return;
    if (ServerBusy())
    {
        Beep();
        return;
    }
    if (RefusedAsOption(m_Subject)) return;
    m_LabelFileCount = 0;
    m_LabelFiles.clear();
    auto command = std::make_unique<CCmd_Fstat>();
    command->Init(WindowTarget::Attach(this), true, m_ServerKey != 0, m_ServerKey);
    const std::wstring spec = L"//...@" + m_Subject.ToStdWstring();
    if (!command->RunFile(false, spec, true, 0))
    {
        ClearStatus();
        return;
    }
    command.release();
    SetStatus(IDS_DESCRIBE_LABEL_FILES_READING);
}

void CSpecDescDlg::OnFstatDone(QxMessageEvent& event)
{
    if (event.GetLParam() != 0)
    {
        if (std::unique_ptr<CQxFstatBatch> batch = event.TakePayload<CQxFstatBatch>())
            for (const auto& file : batch->records)
            {
                ++m_LabelFileCount;
                m_LabelFiles += FormatStringResource(
                    IDS_DESCRIBE_LABEL_FILE_ROW,
                    {wxString(file->m_DepotPath), wxString::Format("%d", file->m_HeadRev),
                     wxString(file->m_HeadType), wxString::Format("%d", file->m_HeadChange),
                     wxString(CQxFileStats::GetActionName(file->m_HeadAction))});
            }
        return;
    }
    std::unique_ptr<CCmd_Fstat> command = event.TakePayload<CCmd_Fstat>();
    if (!command || command->GetError())
    {
        ClearStatus();
        return;
    }
    // What the last batch left in the command.
    if (CQxFileStatsList* rest = command->GetFileStatsList())
        for (const auto& file : *rest)
        {
            ++m_LabelFileCount;
            m_LabelFiles += FormatStringResource(
                IDS_DESCRIBE_LABEL_FILE_ROW,
                {wxString(file->m_DepotPath), wxString::Format("%d", file->m_HeadRev),
                 wxString(file->m_HeadType), wxString::Format("%d", file->m_HeadChange),
                 wxString(CQxFileStats::GetActionName(file->m_HeadAction))});
        }
    const wxString line = FormatStringResource(
        IDS_DESCRIBE_LABEL_FILE_COUNT, {m_Subject, wxString::Format("%d", m_LabelFileCount)});
    AddToStatus(line.ToStdWstring(), 1);
    ClearStatus();
    if (m_LabelFileCount > 0)
    {
        OpenChild(m_LabelFiles + "\n" + line,
                  FormatStringResource(IDS_DESCRIBE_LABEL_FILES_CAPTION, {m_Subject}),
                  CCmd_Describe::kLabel, 0, true);
    }
    m_LabelFiles.clear();
}

// ---------------------------------------------------------------------------
// Replies

void CSpecDescDlg::OnBusMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_DESCRIBE_DONE:
        OnDescribeDone(event.TakePayload<CCmd_Describe>());
        break;
    case WM_FILE_INFO_DONE:
        OnFileInfoDone(event.TakePayload<CQxFileInfoCommand>());
        break;
    case WM_PREPBROWSE_DONE:
        OnPrepBrowseDone(event.TakePayload<CCmd_PrepBrowse>());
        break;
    case WM_DIFF2_DONE:
        OnDiff2Done(event.TakePayload<CCmd_Diff2>());
        break;
    case WM_FIXES_DONE:
        OnFixesDone(event.TakePayload<CCmd_Fixes>());
        break;
    case WM_FSTAT_DONE:
        OnFstatDone(event);
        break;
    case WM_FILE_INFO_CLOSED:
    {
        auto* window = reinterpret_cast<wxWindow*>(event.GetLParam());
        auto it = std::find(m_FileInfoWindows.begin(), m_FileInfoWindows.end(), window);
        if (it != m_FileInfoWindows.end())
        {
            m_FileInfoWindows.erase(it);
            window->Destroy();
        }
        break;
    }
    case WM_BROWSE_DIALOG_DONE:
    {
        // A child describe window closed or asks for a describe option.
        auto* child = reinterpret_cast<CSpecDescDlg*>(event.GetLParam());
        auto it = std::find(m_Children.begin(), m_Children.end(), child);
        if (it == m_Children.end())
        {
            event.Skip();
            return;
        }
        m_Children.erase(it);
        const uint32_t request = uint32_t(event.GetWParam());
        child->DestroyWindow();
        if (request >= ID_DESCRIBE_OPTION_DS && request <= ID_DESCRIBE_OPTION_NONE)
            DescribeWithOption(request == ID_DESCRIBE_OPTION_NONE ? 0 : request);
        break;
    }
    default:
        event.Skip();
        return;
    }
    event.SetResult(0);
}
