/*
 * Collects the subfolders and file records for a set of folder specs. BeforeRun does all the work
 * through other commands on the same client. Subfolders come from the server or, in the local
 * modes, from the disk and are then checked against the server. File records come from fstat, and
 * in mode 3 the files found only on disk are added in front of them. The results build up in
 * m_SubdirList, m_FileStatsList and m_NotInViewList; the last must be complete before local files
 * are added, as it filters them. A failed step sets m_FatalError, which is tested between the
 * steps.
 */
#include "CCmd_DirStat.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "CCmd_Dirs.h"
#include "CCmd_Fstat.h"
#include "CCmd_Where.h"
#include "CQxAppState.h"
#include "Error.h"
#include "QxAppServices.h"
#include "QxMessages.h"
#include "QxRecordText.h"
#include "QxServerLevels.h"
#include "QxWideText.h"
#include "StrBuf.h"
#include "StrUtil.h"

namespace fs = std::filesystem;

namespace
{
std::vector<std::wstring> EncodeList(const std::vector<std::wstring>& list)
{
    std::vector<std::wstring> out;
    out.reserve(list.size());
    for (const std::wstring& entry : list)
        out.push_back(CCmd_DirStat::EncodePath(entry));
    return out;
}

// The folder part of a local path, without its last '/'.
std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}
} // namespace

CCmd_DirStat::CCmd_DirStat(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"DirStat";
    m_ReplyMsg = WM_DIRSTAT_DONE;
}

bool CCmd_DirStat::Run(std::vector<std::wstring> folders, bool entireDepot)
{
    m_Folders = std::move(folders);
    m_EntireDepot = entireDepot;
    return CQxCommand::Run();
}

bool CCmd_DirStat::HasSpecialChars(const std::wstring& path)
{
    // The asterisk is not among these: a spec with no other special character keeps its wildcard
    // and needs no encoding.
    return path.find_first_of(L"@#%") != std::wstring::npos;
}

std::wstring CCmd_DirStat::EncodePath(const std::wstring& path)
{
    if (!HasSpecialChars(path)) return path;
    std::string narrow = Utf8FromWide(path);
    StrBuf out;
    StrUtil::EncodeSpecialChars(StrPtr(narrow.c_str(), int(narrow.size())), out);
    std::wstring encoded = WideFromUtf8(std::string(out.Text(), size_t(out.Length())));
    if (path.find(L'*') != std::wstring::npos)
        for (size_t at; (at = encoded.find(L"%2A")) != std::wstring::npos;)
            encoded.replace(at, 3, L"*");
    return encoded;
}

// Runs one inner command with this command's server key and releases its client whether or not it
// started. False means it did not start, and failText becomes the error. True means only that it
// ran: m_FatalError is then overwritten with the command's own error state, so callers have to
// look at that as well.
template <class Command, class Fn>
bool CCmd_DirStat::RunSub(Command& command, const wchar_t* failText, Fn run)
{
    command.Init(0, false, false, GetServerKey());
    bool started = run();
    Error ignored;
    command.ReleaseClient(ignored);
    if (!started)
    {
        m_FatalError = true;
        m_ErrorText = failText;
        return false;
    }
    m_FatalError = command.GetError();
    return true;
}

void CCmd_DirStat::ListLocalFolders(std::vector<std::wstring>& localFiles, bool& localSpecial,
                                    int mode)
{
    // Dereferenced without a test because BeforeRun has already returned when there is no app
    // state.
    CQxAppState& app = *GetAppState();
    std::wstring root = app.GetClientRoot();
    // The closing slash keeps a sibling out: with root "/ws/", a spec such as "/ws2/x" does not
    // count as inside.
    if (root.empty() || root.back() != L'/') root += L'/';
    bool showHidden = app.m_Settings.m_ShowHiddenFilesNotInDepot.load(std::memory_order_relaxed);
    ListLocal(m_Folders, root, mode, showHidden, m_SubdirList, localFiles, localSpecial);
}

void CCmd_DirStat::ListLocal(const std::vector<std::wstring>& specs, const std::wstring& root,
                             int mode, bool showHidden, std::vector<std::wstring>& subdirs,
                             std::vector<std::wstring>& files, bool& special)
{
    for (const std::wstring& spec : specs)
    {
        // Depot syntax: nothing on disk to list.
        if (StartsWith(spec, L"//") || !StartsWith(spec, root)) continue;
        std::wstring folder = FolderOf(spec);
        std::string pattern = Utf8FromWide(spec.substr(folder.size() + 1));
        bool matchAll = pattern == "*";
        std::error_code ec;
        fs::directory_iterator it(fs::path(Utf8FromWide(folder.empty() ? L"/" : folder)), ec);
        // The error-code forms don't throw. A folder that can't be opened adds nothing, and an
        // error on the way ends the listing of that folder with what was found so far.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        {
            std::string name = it->path().filename().string();
            if (!matchAll && fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
            std::wstring path = folder + L"/" + WideFromUtf8(name);
            // An asterisk in a real name would be taken for a wildcard in the server commands that
            // follow, and EncodePath would not hide it, so the entry is left out with a warning.
            if (path.find(L'*') != std::wstring::npos)
            {
                PostStatusMsg(FormatStringResource(IDS_DEPOTTREE_WILDCARD_IN_NAME, {path}),
                              kStatusWarning);
                continue;
            }
            std::error_code sec;
            // The kind the folder listing gave; a link is followed.
            fs::file_type type = it->symlink_status(sec).type();
            if (type == fs::file_type::symlink) type = it->status(sec).type();
            // Folders are listed in both local modes, even when their names begin with a dot.
            // Files are listed only in mode 3, and showHidden decides about the dot names among
            // them.
            if (type == fs::file_type::directory) subdirs.push_back(path);
            // Anything but a plain file (devices, sockets, pipes) counts as
            // a system file.
            else if (mode == 3 && type == fs::file_type::regular && (name[0] != '.' || showHidden))
            {
                // One such name is enough: the whole file list is then encoded before it goes to
                // where.
                if (HasSpecialChars(path)) special = true;
                files.push_back(path);
            }
        }
    }
}

// Asks the server about the folders found on disk and rebuilds m_SubdirList from its complaints.
// Folders without a complaint stay, those with no mappings stay but are noted as outside the view,
// and those not in the client view stay only if a probe finds mapped files below them.
void CCmd_DirStat::CheckLocalSubfolders(bool entireDepot)
{
    // The unencoded names are kept, because they are what goes back into the list; the encoded
    // ones are used up by the command.
    std::vector<std::wstring> folders = m_SubdirList;
    std::vector<std::wstring> encoded = EncodeList(folders);
    m_SubdirList.clear();
    CCmd_Dirs dirs(m_pClient);
    RunSub(dirs, L"Unable to Run Dirs", [&] { return dirs.Run(std::move(encoded), entireDepot); });
    const std::list<std::wstring>& errors = dirs.GetErrorList();
    // With no complaints every folder stays. After a fatal error the list is restored too, and
    // BeforeRun stops when this returns.
    if (m_FatalError || errors.empty())
    {
        m_SubdirList = std::move(folders);
        return;
    }
    int level = QxServerLevel();
    std::vector<std::wstring> probes, probeFolders;
    for (const std::wstring& folder : folders)
    {
        // The server names the folder as it was sent.
        std::wstring sent = EncodePath(folder);
        const std::wstring* line = nullptr;
        for (const std::wstring& error : errors)
            if (StartsWith(error, sent))
            {
                line = &error;
                break;
            }
        if (line && StartsWith(*line, sent + L" - file(s) not in client view"))
        {
            // On a server below this level the folder is dropped without a probe.
            if (level >= kLevelFolderProbes)
            {
                probes.push_back(sent + L"/...");
                probeFolders.push_back(folder);
            }
        }
        else if (line && StartsWith(*line, sent + L" - no mappings in client view"))
        {
            // Goes into both lists: the folder itself is still shown, while
            // AddLocalFilesNotInDepot leaves out the files directly in it.
            m_NotInViewList.push_back(folder);
            m_SubdirList.push_back(folder);
        }
        else
            m_SubdirList.push_back(folder);
    }
    if (probes.empty()) return;
    // A folder left out of the view still shows when files below it are
    // mapped.
    CCmd_Fstat fstat(m_pClient);
    // The result is not looked at here; a failure stays in m_FatalError for BeforeRun.
    RunSub(fstat, L"Unable to Run Fstat",
           [&] { return fstat.Run(false, std::move(probes), entireDepot, 0, false, -1, 1); });
    if (CQxFileStatsList* records = fstat.GetFileStatsList())
        for (const auto& record : *records)
            for (auto it = probeFolders.begin(); it != probeFolders.end(); ++it)
                if (StartsWith(record->m_ClientPath, *it + L"/"))
                {
                    // One mapped file is proof enough. The folder is taken off the probes so that
                    // further records can't add it twice, and the loop must end here because the
                    // erase invalidates the iterator.
                    m_SubdirList.push_back(*it);
                    probeFolders.erase(it);
                    break;
                }
}

// Adds records for the files fstat did not account for. where supplies their depot paths, and the
// reply window supplies the records of opened files, so that a file already opened keeps its
// details.
void CCmd_DirStat::AddLocalFilesNotInDepot(std::vector<std::wstring>& localFiles, bool localSpecial)
{
    // Compares the file's immediate folder for equality; a file deeper below a listed folder is
    // not removed by this.
    localFiles.erase(std::remove_if(localFiles.begin(), localFiles.end(),
                                    [&](const std::wstring& file)
                                    {
                                        std::wstring folder = FolderOf(file);
                                        for (const std::wstring& out : m_NotInViewList)
                                            if (out == folder) return true;
                                        return false;
                                    }),
                     localFiles.end());
    if (localFiles.empty()) return;
    std::vector<std::wstring> args = localSpecial ? EncodeList(localFiles) : localFiles;
    CCmd_Where where(m_pClient);
    where.Init(0, false, false, GetServerKey());
    bool ran = where.RunList(std::move(args));
    Error ignored;
    where.ReleaseClient(ignored);
    // Not fatal: the folders and the server's records already collected remain, only the local
    // files are missing.
    if (!ran || where.GetError())
    {
        PostStatusMsg(LoadStringResource(IDS_DEPOTTREE_WHERE_FAILED), kStatusWarning);
        return;
    }

    // The window fills this local object through its address, so the message must be handled
    // before Send returns. Without a bus or reply window it stays empty and no file counts as
    // opened.
    CQxDepotStateRequest opened;
    if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current(); bus && m_ReplyWnd)
        bus->Send(m_ReplyWnd, WM_GET_DEPOT_STATE, reinterpret_cast<uintptr_t>(&opened), 0);
    // Counts down with every match, so the search through the opened records stops once they are
    // all used.
    size_t left = opened.records.size();

    const std::vector<std::wstring>& depotPaths = where.GetDepotPaths();
    const std::vector<std::wstring>& localPaths = where.GetLocalPaths();
    // Kept in the order found; they go before the server's records, the
    // newest first, in one step.
    CQxFileStatsList added;
    std::wstring last;
    for (size_t i = 0; i < depotPaths.size() && i < localPaths.size(); ++i)
    {
        const std::wstring& local = localPaths[i];
        const std::wstring& depot = depotPaths[i];
        // Only the first line for a file counts.
        if (local == last) continue;
        last = local;
        if (!depot.empty() && depot[0] == L'-')
        {
            std::wstring unmapped = depot.substr(1);
            // The first match in the list's final order: the newest added
            // record, then the server's.
            CQxFileStats* match = nullptr;
            // Searched backwards because PrependNewestFirst will reverse these records.
            for (auto it = added.rbegin(); !match && it != added.rend(); ++it)
                if ((*it)->m_DepotPath == unmapped) match = it->get();
            for (auto it = m_FileStatsList.begin(); !match && it != m_FileStatsList.end(); ++it)
                if ((*it)->m_DepotPath == unmapped) match = it->get();
            if (match) match->SetDepotPath(std::wstring());
            // Lets the next line through even if it names the same local file: after "-//d/a" for
            // "/ws/a", a line mapping "//d/b" to "/ws/a" must still be read.
            last = L"-";
            continue;
        }
        const CQxFileStats* known = nullptr;
        if (left > 0)
            for (const auto& record : opened.records)
                if (record->m_DepotPath == depot)
                {
                    known = record.get();
                    break;
                }
        auto stats = std::make_unique<CQxFileStats>();
        if (known)
        {
            // An opened file keeps its copied details but gets the local path, is marked as not in
            // the depot and has no have revision.
            stats->Copy(*known);
            stats->SetClientPath(local);
            stats->m_NotInDepot = true;
            stats->SetHaveRev(0);
            --left;
        }
        else
            stats->CreateLocal(local, depot);
        added.push_back(std::move(stats));
    }
    PrependNewestFirst(m_FileStatsList, added);
}

// Records a, b, c put before a list holding x give c, b, a, x. The records are moved out and their
// list is emptied, so the caller must be finished with them.
void CCmd_DirStat::PrependNewestFirst(CQxFileStatsList& list, CQxFileStatsList& records)
{
    std::reverse(records.begin(), records.end());
    list.insert(list.begin(), std::make_move_iterator(records.begin()),
                std::make_move_iterator(records.end()));
    records.clear();
}

// Sets done at once, so that each early return below also leaves this command finished.
void CCmd_DirStat::BeforeRun(bool* done)
{
    *done = true;
    CQxAppState* app = GetAppState();
    if (!app || m_Folders.empty()) return;
    // Above 1 the folders are read from disk; 3 lists the files there as well. With other values
    // the server names the folders.
    int mode = app->m_Settings.m_ShowEntireDepot.load(std::memory_order_relaxed);
    bool local = mode > 1;
    std::vector<std::wstring> localFiles;
    bool localSpecial = false;
    bool folderSpecial = false;

    if (!local)
    {
        CCmd_Dirs dirs(m_pClient);
        RunSub(dirs, L"Unable to Run Dirs", [&] { return dirs.Run(m_Folders, m_EntireDepot); });
        if (!m_FatalError)
            m_SubdirList.insert(m_SubdirList.end(), dirs.GetStrList().begin(),
                                dirs.GetStrList().end());
    }
    else
    {
        std::error_code ec;
        std::wstring root = app->GetClientRoot();
        // Without a client root on disk there is nothing to list; the command ends with empty
        // results and no error.
        if (root.empty() || !fs::exists(fs::path(Utf8FromWide(root)), ec)) return;
        for (const std::wstring& spec : m_Folders)
            if (HasSpecialChars(spec)) folderSpecial = true;
        ListLocalFolders(localFiles, localSpecial, mode);
        if (!m_SubdirList.empty()) CheckLocalSubfolders(m_EntireDepot);
    }
    if (m_FatalError) return;

    // In the server mode the specs are passed on as they came; only local paths with special
    // characters are encoded.
    std::vector<std::wstring> specs = local && folderSpecial ? EncodeList(m_Folders) : m_Folders;
    CCmd_Fstat fstat(m_pClient);
    bool ran =
        RunSub(fstat, L"Unable to Run Fstat",
               [&] { return fstat.Run(false, std::move(specs), m_EntireDepot, 0, false, -1, -1); });
    CQxFileStatsList* records = fstat.GetFileStatsList();
    if (ran && !m_FatalError && records)
    {
        // Strikes the files the server knows off the disk list, so that what remains is local
        // only. A file whose head revision is deleted stays on the list. This has to come before
        // the records are moved away below.
        if (mode == 3)
            for (auto& record : *records)
                if (record->m_HeadAction != CQxFileStats::kActionDelete)
                    for (auto it = localFiles.begin(); it != localFiles.end(); ++it)
                        if (CompareServerCase(*it, record->m_ClientPath) == 0)
                        {
                            localFiles.erase(it);
                            break;
                        }
        PrependNewestFirst(m_FileStatsList, *records);
    }
    if (local)
        for (std::wstring line : fstat.GetNoMappingList())
        {
            size_t star = line.find(L'*');
            if (star != std::wstring::npos && star > 0) line.resize(star);
            if (line.size() > 1 && line.back() == L'/') line.pop_back();
            m_NotInViewList.push_back(line);
        }
    // Comes last because it needs both the shortened file list and the finished m_NotInViewList.
    if (mode == 3 && !localFiles.empty()) AddLocalFilesNotInDepot(localFiles, localSpecial);
}
