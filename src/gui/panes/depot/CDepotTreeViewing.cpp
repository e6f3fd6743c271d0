// CDepotTreeCtrl: viewing and opening files. A view shows the workspace
// file only when it stands for the revision; otherwise a read-only copy
// of it, or the revision printed by the server, goes to the viewer. The
// file manager and the terminal open at an item's folder.
//
// A file is never run: a viewer program gets it as an argument, and the
// desktop's opener never sees an executable, a script or a desktop
// entry (those open in the configured editor). Copies are read-only and
// never executable.
#include "CDepotTreeCtrl.h"

#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "CCmd_PrepBrowse.h"
#include "CCmd_PrepEdit.h"
#include "CCmd_Where.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxLauncher.h"
#include "DepotOperationSupport.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxChildEnvironment.h"
#include "QxCommandSupport.h"
#include "QxCopyOpener.h"
#include "QxLocalFileDigest.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "QxWideText.h"
#include "QxWindowFunctions.h"
#include "ResourceModule.h"
#include "UserProgram.h"
#include "WxMessageBus.h"

#include <wx/utils.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
constexpr const wchar_t* kAssociated = QxCopyOpener::kAssociated;
// Bounds the search for a free name in MakeReadOnlyCopy, so a folder in which no file can be
// created ends in kCopyNoName instead of an endless loop.
constexpr int kCopyAttempts = 100;
// One mebibyte, both the most asked of a single copy_file_range call and the size of the fallback
// buffer.
constexpr size_t kCopyBlock = size_t(1) << 20;

// Trailing slashes go because a slash is added when a file name is joined on: /tmp// becomes /tmp,
// while a lone / stays. Without the application state the result is empty.
std::wstring TempFolder()
{
    CQxAppState* app = GetAppState();
    std::wstring folder = app ? app->m_Settings.m_TempFiles.Get() : std::wstring();
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    return folder;
}

// An empty path is no folder. stat follows links, so a link to a folder counts as one.
bool IsFolderOnDisk(const std::wstring& path)
{
    struct stat st;
    return !path.empty() && stat(Utf8FromWide(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ExistsOnDisk(const std::wstring& path)
{
    struct stat st;
    return !path.empty() && stat(Utf8FromWide(path).c_str(), &st) == 0;
}

std::wstring ClientRoot()
{
    CQxAppState* app = GetAppState();
    return app ? app->GetClientRoot() : std::wstring();
}

} // namespace

// Returns 0 or the errno of the failed call. Both descriptors are used at their current offsets,
// so the caller must place them first, and after an error the target may hold part of the content.
int CDepotTreeCtrl::CopyFileContent(int in, int out)
{
    for (;;)
    {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, kCopyBlock, 0);
        if (n == 0) return 0;
        // A call may copy fewer bytes than asked; the loop goes on until 0 reports the end of the
        // source.
        if (n > 0) continue;
        if (errno == EINTR) continue;
        // These four codes mean that the kernel or the file systems cannot copy this way, for
        // instance across devices on some kernels. Other errors, such as a full disk, would hit
        // the plain way too and are returned at once.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        break; // not between these files: the plain way
    }
    // Carries on at the offsets reached so far, so bytes that copy_file_range already moved are
    // not copied again.
    std::vector<char> buffer(kCopyBlock);
    for (;;)
    {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n == 0) return 0;
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return errno;
        }
        // write may take only part of the block: of 1000 bytes it may accept 600, and the next
        // call then starts at 600 with 400 left.
        for (ssize_t done = 0; done < n;)
        {
            const ssize_t w = write(out, buffer.data() + done, size_t(n - done));
            if (w < 0)
            {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
    }
}

// ---------------------------------------------------------------------------
// The list tests and names

bool CDepotTreeCtrl::IsTempViewExtension(const wxString& path) const
{
    const std::wstring text = path.ToStdWstring();
    const size_t dot = text.rfind(L'.');
    // A name without a dot, or one that ends in a dot, has no extension and is never in the list.
    if (dot == std::wstring::npos || dot + 1 == text.size()) return false;
    const std::wstring ext = text.substr(dot + 1);
    CQxAppState* app = GetAppState();
    const std::wstring list = app ? app->m_Settings.m_UseTempForExts.Get() : std::wstring();
    // An occurrence counts only as a whole item of the comma list.
    for (size_t at = list.find(ext); at != std::wstring::npos; at = list.find(ext, at + 1))
    {
        const size_t end = at + ext.size();
        if ((at == 0 || list[at - 1] == L',') && (end == list.size() || list[end] == L','))
            return true;
    }
    return false;
}

bool CDepotTreeCtrl::ExtensionInOpenForEditList(const wxString& extension) const
{
    return QxCopyOpener::ExtensionInOpenForEditList(extension.ToStdWstring());
}

// Keeps what follows the last slash or backslash, so dir\a.txt becomes a.txt before QxSafeFileName
// sees it. The result is never empty, which lets callers append it to a prefix without a check.
std::wstring CDepotTreeCtrl::CopyNamePart(const std::wstring& name)
{
    const size_t sep = name.find_last_of(L"/\\");
    std::wstring part = sep == std::wstring::npos ? name : name.substr(sep + 1);
    part = QxSafeFileName(part);
    return part.empty() ? L"_" : part;
}

bool CDepotTreeCtrl::IsProgramFile(const std::wstring& path, const std::wstring& fileType)
{
    return QxCopyOpener::IsProgramFile(path, fileType);
}

CDepotTreeCtrl::CopyResult
CDepotTreeCtrl::MakeReadOnlyCopy(const std::wstring& source, const std::wstring& folder,
                                 const std::function<std::wstring(int)>& name, std::wstring& copy)
{
    // The caller's string is filled only together with kCopyMade; after any other result it is
    // empty.
    copy.clear();
    const std::string folderBytes = Utf8FromWide(folder);
    // The folder is checked before the source is opened, so an unsuitable folder is reported as
    // kCopyNoName even if the source is missing too.
    if (!QxPrivateFolder(folderBytes)) return kCopyNoName;
    const int in = open(Utf8FromWide(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return kCopySourceMissing;
    struct stat st;
    // The test is made on the open descriptor, so it concerns the very file that will be copied,
    // even if the path is replaced meanwhile. Folders and devices are refused.
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(in);
        return kCopySourceMissing;
    }
    CopyResult result = kCopyNoName;
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt)
    {
        // One component directly in the folder, whatever the name held.
        const std::wstring leaf = name(attempt);
        // A rejected name uses up one attempt, and the callback is asked again with the next
        // number.
        if (leaf.empty() || leaf == L"." || leaf == L".." || leaf.find(L'/') != std::wstring::npos)
            continue;
        const std::string path = folderBytes + "/" + Utf8FromWide(leaf);
        // O_EXCL makes the call fail when the name exists, so an earlier copy that a viewer may
        // still show is not overwritten. Until the copy is complete, only the owner can read it.
        const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             S_IRUSR | S_IWUSR);
        if (out < 0)
        {
            // Another name would not help against a full disk or quota, so the attempts end here
            // and the caller can tell the user.
            if (errno == ENOSPC || errno == EDQUOT)
            {
                result = kCopyDiskFull;
                break;
            }
            continue; // as a rule the name is taken
        }
        // An earlier attempt may have read part of the source, and CopyFileContent starts at the
        // current offset; without this the next copy could lack its beginning.
        lseek(in, 0, SEEK_SET);
        int error = CopyFileContent(in, out);
        // The write permission goes once the content is in place, leaving the mode 0444.
        if (!error && fchmod(out, S_IRUSR | S_IRGRP | S_IROTH) != 0) error = errno;
        // Some file systems report a failed write only on close, so its result counts, but it does
        // not replace an earlier error.
        if (close(out) != 0 && !error) error = errno;
        if (!error)
        {
            copy = folder + L"/" + leaf;
            result = kCopyMade;
            break;
        }
        // No partial copy stays behind.
        unlink(path.c_str());
        if (error == ENOSPC || error == EDQUOT)
        {
            result = kCopyDiskFull;
            break;
        }
    }
    close(in);
    return result;
}

// ---------------------------------------------------------------------------
// Viewing

void CDepotTreeCtrl::ViewWithAssociation()
{
    if (!m_View.viewItem.IsOk() && m_View.viewPath.empty()) return;
    m_View.viewer = kAssociated;
    ViewFile();
}

// Decides which file to open for the request in m_View and then calls LaunchViewer, either at once
// or from the reply of a command. A bare path is opened or copied directly; an item goes one of
// three ways: the workspace file, preparing an edit, or a view of the revision.
void CDepotTreeCtrl::ViewFile()
{
    CQxAppState* app = GetAppState();
    if (!app) return;
    auto copyAndLaunch = [&](const std::wstring& source, const std::wstring& shownName,
                             const std::function<std::wstring(int)>& name)
    {
        std::wstring copy;
        const CopyResult result = MakeReadOnlyCopy(source, TempFolder(), name, copy);
        if (result == kCopyMade)
        {
            // The copy is recorded in m_TempCopies before the launch, and viewPath is switched to
            // it so that LaunchViewer opens the copy and not the source.
            app->m_TempCopies.Add(copy);
            m_View.viewPath = copy;
            LaunchViewer();
        }
        else if (result == kCopyDiskFull)
            AddToStatus(FormatStringResource(IDS_DEPOT_COPY_DISK_FULL, {wxString(shownName)})
                            .ToStdWstring(),
                        3);
        return result;
    };

    const wxTreeItemId item = m_View.viewItem;
    if (!item.IsOk())
    {
        if (m_View.viewPath.empty()) return;
        m_View.fileType.clear();
        // An edit must reach the file itself, so no copy is made for it.
        if (m_View.edit)
        {
            LaunchViewer();
            return;
        }
        // Held in a string of its own because copyAndLaunch overwrites m_View.viewPath while its
        // parameters still refer to the source.
        const std::wstring source = m_View.viewPath;
        const std::wstring leaf = CopyNamePart(source);
        copyAndLaunch(source, source,
                      [&](int n)
                      { return L"ReadOnly-" + std::to_wstring(n) + L"-Rev-Integ-" + leaf; });
        return;
    }

    const CQxFileStats* file = GetFileRecord(item);
    if (!file) return;
    // The file is deleted at the head and the workspace has no revision of it, so there is nothing
    // to show.
    if (file->m_HeadAction == CQxFileStats::kActionDelete && file->m_HaveRev <= 0)
    {
        wxBell();
        return;
    }
    m_View.text = file->IsTextFile();
    m_View.fileType = file->m_HeadType;
    const wxString path = GetItemPath(item);
    const uint8_t mine = file->m_MyOpenAction;
    const bool opened = mine != CQxFileStats::kActionNone;

    enum
    {
        kWorkspace,
        kEdit,
        kView
    } way = m_View.edit ? kEdit : kView;
    // A file the user already has open needs no preparation for an edit. A view goes straight to
    // the workspace only in the local mode for files without a head revision; viewing an opened
    // file otherwise still passes through ChooseViewSource.
    if (m_View.edit && opened)
        way = kWorkspace;
    else if (ViewMode() == kModeLocalAll && !m_View.edit && file->m_HeadRev <= 0)
        way = kWorkspace;

    CServerState& server = app->m_ServerState;
    if (way == kWorkspace)
    {
        // A file opened for integrate or branch that has a revision in the workspace is reopened
        // for edit first. The launch below does not wait for the reply, but it is dropped if the
        // server is busy or the command cannot start.
        if ((mine == CQxFileStats::kActionIntegrate || mine == CQxFileStats::kActionBranch) &&
            file->m_HaveRev > 0)
        {
            if (server.IsBusy())
            {
                AddToStatus(LoadStringResource(IDS_DEPOT_SERVER_BUSY).ToStdWstring(), 2);
                return;
            }
            auto reopen = std::make_unique<CCmd_ListOpStat>();
            // The reply goes to the pending pane when there is one; the tree itself does not
            // handle it.
            const guiplatform::TargetId pending =
                m_hDeltaWnd ? guiplatform::WindowTarget::Attach(m_hDeltaWnd) : 0;
            reopen->Init(pending, true);
            if (!reopen->Run({file->m_ClientPath}, CCmd_ListOp::kEdit, 0)) return;
            reopen.release(); // the worker's until its reply
            depotops::StatusBar(IDS_STATUS_OPENING_FOR_EDIT);
        }
        m_View.viewPath = file->m_ClientPath;
        LaunchViewer();
        return;
    }

    if (way == kEdit)
    {
        // Set before the command starts because OnPrepEditDone only launches and relies on this
        // path.
        m_View.viewPath = file->m_ClientPath;
        bool syncFirst = false;
        // Asked only if the head is newer, for example head 7 and have 5. Yes syncs first, No
        // edits the revision at hand, and any other answer drops the request.
        if (file->m_HeadRev > file->m_HaveRev)
        {
            const int answer = guiplatform::ShowAppMessageBox(
                this, LoadStringResource(IDS_DEPOT_ASK_SYNC_BEFORE_EDIT),
                guiplatform::MB_YESNOCANCEL | guiplatform::MB_ICONWARNING);
            if (answer != guiplatform::IDYES && answer != guiplatform::IDNO) return;
            syncFirst = answer == guiplatform::IDYES;
        }
        if (server.IsBusy())
        {
            AddToStatus(LoadStringResource(IDS_DEPOT_SERVER_BUSY).ToStdWstring(), 2);
            return;
        }
        auto edit = std::make_unique<CCmd_PrepEdit>();
        edit->Init(m_BusTarget, true);
        edit->SetWarnLocked(true);
        if (!edit->Run(path.ToStdWstring(), syncFirst, file->m_NotInDepot)) return;
        edit.release(); // the worker's until its reply
        depotops::StatusBar(IDS_DEPOT_STATUS_PREPARE_EDIT);
        return;
    }

    bool differs = false;
    switch (ChooseViewSource(*file, path, differs))
    {
    case kViewCopy:
    {
        const std::wstring leaf = CopyNamePart(GetItemName(item).ToStdWstring());
        std::wstring copy;
        const CopyResult result = MakeRevisionCopy(*file, leaf, copy);
        if (result == kCopyMade)
        {
            m_View.viewPath = copy;
            LaunchViewer();
            return;
        }
        if (result == kCopyDiskFull)
        {
            AddToStatus(
                FormatStringResource(IDS_DEPOT_COPY_DISK_FULL, {wxString(leaf)}).ToStdWstring(), 3);
            return;
        }
        // A copy that failed for a reason other than a full disk leaves the switch, and the
        // revision is fetched from the server instead.
        break;
    }
    case kViewWorkspace:
        if (differs)
            AddToStatus(LoadStringResource(IDS_DEPOT_VIEW_LOCAL_MODIFIED).ToStdWstring(), 2);
        m_View.viewPath = file->m_ClientPath;
        LaunchViewer();
        return;
    case kViewPrint:
        break;
    }
    PrintRevision(path, *file);
}

CDepotTreeCtrl::ViewSource CDepotTreeCtrl::ChooseViewSource(const CQxFileStats& file,
                                                            const wxString& path,
                                                            bool& differs) const
{
    // The workspace file stands for the revision when it is the revision,
    // or when the user listed its extension to be shown as is.
    differs = false;
    CQxAppState* app = GetAppState();
    const int useTemp = app ? app->m_Settings.m_UseTempForView.load() : 0;
    const uint8_t mine = file.m_MyOpenAction;
    // Without a revision in the workspace or a local path there is no file to compare. A file
    // opened for anything but integrate may hold the user's changes, so the server's revision is
    // printed.
    if (file.m_HaveRev <= 0 || file.m_ClientPath.empty() ||
        (mine != CQxFileStats::kActionNone && mine != CQxFileStats::kActionIntegrate))
        return kViewPrint;
    const bool listed = IsTempViewExtension(path);
    // The character set is in effect from the tree's own listings: no
    // connection is opened from the window thread for the digest.
    if (IsLocalFileUnchanged(file.GetFileFacts(), 0, true) == 1)
        return useTemp == 1 || (useTemp == 2 && !listed) ? kViewCopy : kViewWorkspace;
    // Reached when the file is not known to be unchanged. A listed extension is still shown from
    // the workspace under setting 2, and differs makes ViewFile tell the user so.
    if (listed && useTemp == 2)
    {
        differs = true;
        return kViewWorkspace;
    }
    return kViewPrint;
}

CDepotTreeCtrl::CopyResult CDepotTreeCtrl::MakeRevisionCopy(const CQxFileStats& file,
                                                            const std::wstring& leaf,
                                                            std::wstring& copy)
{
    const int have = file.m_HaveRev;
    // The name carries the revision in the workspace and the attempt number: for have 3 the first
    // try is ReadOnly-0-Rev-3-a.txt, and if that is taken the next is ReadOnly-1-Rev-3-a.txt.
    const CopyResult result = MakeReadOnlyCopy(
        file.m_ClientPath, TempFolder(),
        [&](int n) {
            return L"ReadOnly-" + std::to_wstring(n) + L"-Rev-" + std::to_wstring(have) + L"-" +
                   leaf;
        },
        copy);
    // Recorded here, so ViewFile must not add the copy again when it launches it.
    if (result == kCopyMade)
        if (CQxAppState* app = GetAppState()) app->m_TempCopies.Add(copy);
    return result;
}

// Asks for the head revision and returns without waiting. OnPrepBrowseDone later sets the path and
// the text flag, so the viewer and the file type must be in m_View before this call.
void CDepotTreeCtrl::PrintRevision(const wxString& path, const CQxFileStats& file)
{
    auto print = std::make_unique<CCmd_PrepBrowse>();
    print->Init(m_BusTarget, true);
    print->m_TextKind = file.IsTextFile() ? 1 : 2;
    if (!print->Run(path.ToStdWstring(), file.m_HeadType, file.m_HeadRev, false)) return;
    print.release(); // the worker's until its reply
    depotops::StatusBar(IDS_DEPOT_STATUS_FETCH_VIEW);
}

void CDepotTreeCtrl::OnDepotOpenFile(const wxString& path, const CQxFileStats* file)
{
    // Files opened on request of another window use the association, whatever viewer the last
    // request chose.
    m_View.viewer = kAssociated;
    if (!file) return;
    m_View.fileType = file->m_HeadType;
    PrintRevision(path, *file);
}

void CDepotTreeCtrl::OnPrepBrowseDone(CCmd_PrepBrowse* command)
{
    // Ownership is taken first, so that the command is deleted on each way out, including the
    // return on an error.
    std::unique_ptr<CCmd_PrepBrowse> owned(command);
    depotops::StatusBar(0);
    if (command->GetError()) return;
    // The printed file is recorded like the copies made locally, before a viewer gets it.
    if (CQxAppState* app = GetAppState()) app->m_TempCopies.Add(command->GetTempFilePath());
    m_View.viewPath = command->GetTempFilePath();
    m_View.text = command->m_TextKind == 1;
    LaunchViewer();
}

void CDepotTreeCtrl::OnPrepEditDone(CCmd_PrepEdit* command)
{
    std::unique_ptr<CCmd_PrepEdit> owned(command);
    depotops::StatusBar(0);
    // After a failed preparation the editor is not started; viewPath still holds the workspace
    // path ViewFile stored.
    if (!command->GetError()) LaunchViewer();
}

// ---------------------------------------------------------------------------
// Starting the viewer

void CDepotTreeCtrl::LaunchViewer()
{
    if (m_View.viewPath.empty()) return;
    QxCopyOpener::Request request;
    request.file = m_View.viewPath;
    request.viewer = m_View.viewer;
    request.fileType = m_View.fileType;
    request.edit = m_View.edit;
    request.text = m_View.text;
    // The callback lets the opener ask for a program through the frame's dialog; without a host it
    // answers false, as a cancelled dialog does.
    QxCopyOpener::Open(this, request,
                       [](std::wstring& viewer)
                       {
                           IQxPaneHost* host = QxPaneHost();
                           return host && host->GetFrameDialogs().ChooseViewer(viewer);
                       });
    // Whatever the opener leaves in the request is kept, so a program picked during the call
    // becomes the viewer in m_View.
    m_View.viewer = request.viewer;
}

// ---------------------------------------------------------------------------
// The file manager and the terminal

wxTreeItemId CDepotTreeCtrl::ExploreItem()
{
    // Prefers the anchor while it is selected, then the first selected item. An invalid item means
    // that nothing is selected, which callers must check.
    wxTreeItemId anchor = CMultiSelTreeCtrl::FromItem(Logic().m_hAnchor);
    if (anchor.IsOk() && IsSelected(anchor)) return anchor;
    return CMultiSelTreeCtrl::GetSelectedCount() ? GetSelectedItem(0) : wxTreeItemId();
}

// Maps an item to a local folder, asking the server only for depot paths below the top level.
// Failure and cancelling both return the client root; only the flag tells them apart, and the
// callers then open nothing.
wxString CDepotTreeCtrl::LocalFolderOfItem(const wxTreeItemId& item, bool* cancelled)
{
    if (cancelled) *cancelled = false;
    wxString path = GetItemPath(item);
    const wxString root = ClientRoot();
    if (path.StartsWith("//"))
    {
        while (path.size() > 2 && path.EndsWith("/"))
            path.RemoveLast();
        // A path such as //depot has no slash after position 2, so it names a whole depot, and the
        // root is returned without a server call.
        if (path.find('/', 2) == wxString::npos) return root;
        CCmd_Where where;
        const std::wstring spec = (path + "/...").ToStdWstring();
        const guiplatform::ServerWaitResult waited = guiplatform::RunAndWait(
            where, [&] { return where.Run(spec); }, 0, this);
        if (cancelled) *cancelled = waited.Cancelled();
        if (!waited.Succeeded(where)) return root;
        wxString local = where.GetLocalPath();
        // The query was made for everything below the folder, so the answer ends in the same
        // wildcard: /home/ws/a/... loses four characters and becomes /home/ws/a.
        if (local.EndsWith("/...")) local.RemoveLast(4);
        return local.empty() ? root : local;
    }
    while (path.size() > 1 && path.EndsWith("/"))
        path.RemoveLast();
    return path;
}

void CDepotTreeCtrl::OnExplore()
{
    IQxPaneHost* host = QxPaneHost();
    if (!host) return;
    const wxTreeItemId item = ExploreItem();
    std::wstring folder;
    if (!item.IsOk())
        folder = ClientRoot();
    else if (IsFolderItem(item))
    {
        bool cancelled = false;
        folder = LocalFolderOfItem(item, &cancelled).ToStdWstring();
        if (cancelled) return;
    }
    else if (const CQxFileStats* file = GetFileRecord(item))
        // The file manager opens the file's folder: opening the file
        // itself would hand it to its program.
        folder = file->GetClientDir();
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    // The folder may not exist locally, for example when nothing below it has been synced; the
    // client root takes its place.
    if (!IsFolderOnDisk(folder)) folder = ClientRoot();
    host->StartUserProgram(ExplorerArgv(GetExplorerCommand(), folder), std::string());
}

void CDepotTreeCtrl::OnCommandPrompt()
{
    IQxPaneHost* host = QxPaneHost();
    if (!host) return;
    const int selected = CMultiSelTreeCtrl::GetSelectedCount();
    // The host's own command is used when nothing is selected, or when several items include a
    // folder or no local file. Several files with a local one among them open the terminal at the
    // folder of the item ExploreItem picks.
    if (selected < 1 || (selected != 1 && (SelectionHasFolder() || !SelectionHasLocalFile())))
    {
        host->OnCommandPrompt();
        return;
    }
    const wxTreeItemId item = ExploreItem();
    std::wstring folder;
    if (item.IsOk() && IsFolderItem(item))
    {
        bool cancelled = false;
        folder = LocalFolderOfItem(item, &cancelled).ToStdWstring();
        if (cancelled) return;
    }
    else if (const CQxFileStats* file = item.IsOk() ? GetFileRecord(item) : nullptr)
        folder = file->GetClientDir();
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    // Two fallbacks in turn: the client root if the folder is missing, then / if the root is
    // missing as well or is empty, so the terminal gets a starting folder that exists.
    if (!IsFolderOnDisk(folder)) folder = ClientRoot();
    if (!ExistsOnDisk(folder)) folder = L"/";
    host->StartUserProgram(CommandPromptArgv(std::getenv("SHELL")), Utf8FromWide(folder));
}
