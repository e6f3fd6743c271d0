/*
 * Collects the opened files by running several sub-commands on one connection and merging their
 * results. Run just stores its parameters; BeforeRun does the work, first gathering the files,
 * then their resolve state, then sorting and marking, and sends no command of its own. The steps
 * share the three result lists, and a fatal error in one step skips the later ones.
 */
#include "CCmd_Ostat.h"

#include <algorithm>
#include <cwctype>
#include <unordered_map>

#include "CCmd_Fstat.h"
#include "CCmd_Info.h"
#include "CCmd_Opened.h"
#include "CCmd_Resolved.h"
#include "CCmd_Unresolved.h"
#include "CQxAppState.h"
#include "CQxSettings.h"
#include "QxAppServices.h"
#include "QxCommandSupport.h"
#include "QxMessages.h"
#include "QxServerLevels.h"

namespace
{
constexpr size_t kGrowth = 500;

// The filter's paths: the text cut before every "//" after its first two
// characters, trailing blanks of all but the last piece dropped. An empty
// piece would reach the server as an empty file argument: it is left out.
std::vector<std::wstring> SplitFilterPaths(const std::wstring& text)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    // Searching from 2 skips the leading slashes of the first path. "//a/... //b/..." is cut at 8
    // and gives "//a/..." and "//b/...".
    for (size_t at = text.find(L"//", 2); at != std::wstring::npos && at > 1;
         at = text.find(L"//", at + 2))
    {
        std::wstring piece = text.substr(start, at - start);
        while (!piece.empty() && iswspace(piece.back()))
            piece.pop_back();
        if (!piece.empty()) pieces.push_back(piece);
        start = at;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

// Compares character by character in lower case. When one text is the start of the other, the
// shorter one comes first.
int CompareLower(const std::wstring& a, const std::wstring& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        wint_t x = towlower(a[i]), y = towlower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The first of this client's files of each depot path; the walk stops at
// the first file without an action of this client, as those sort last.
std::unordered_map<std::wstring, CQxFileStats*> MyFilesByPath(CQxFileStatsList& opened)
{
    std::unordered_map<std::wstring, CQxFileStats*> mine;
    mine.reserve(opened.size());
    for (auto& stats : opened)
    {
        if (stats->m_MyOpenAction == 0) break;
        // emplace leaves an existing entry alone, so the first file of a path wins. The pointers
        // are borrowed from the list and hold only while its records live.
        mine.emplace(stats->m_DepotPath, stats.get());
    }
    return mine;
}
} // namespace

CCmd_Ostat::CCmd_Ostat(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"Ostat";
    m_ReplyMsg = WM_OSTAT_DONE;
}

bool CCmd_Ostat::Run(bool allClients, int change, std::vector<std::wstring> files)
{
    m_AllClients = allClients;
    m_Change = change;
    m_CallerFiles = std::move(files);
    ClearArgs(0);
    return CQxCommand::Run();
}

int CCmd_Ostat::CompareNames(const std::wstring& a, const std::wstring& b, bool noCase)
{
    return noCase ? CompareLower(a, b) : a.compare(b);
}

// A strict order for std::sort: equal files compare false both ways. This client's files come
// first, then lower change numbers, so change 0 precedes change 12. Change 0 is the default
// changelist, which different users share as a number, so there the opener separates the files
// before the path does.
bool CCmd_Ostat::CompareOpenedFiles(const CQxFileStats& a, const CQxFileStats& b, bool noCase)
{
    bool mineA = a.m_MyOpenAction != 0, mineB = b.m_MyOpenAction != 0;
    if (mineA != mineB) return mineA;
    if (a.m_OpenChangeNum != b.m_OpenChangeNum) return a.m_OpenChangeNum < b.m_OpenChangeNum;
    if (a.m_OpenChangeNum == 0)
        if (int c = CompareNames(a.m_OtherUsers, b.m_OtherUsers, noCase)) return c < 0;
    return CompareNames(a.m_DepotPath, b.m_DepotPath, noCase) < 0;
}

// The lists are emptied first, so a repeated run does not add to old results. Resolve state is
// asked for only when there are opened files to mark.
void CCmd_Ostat::BeforeRun(bool* done)
{
    m_Opened.clear();
    m_Opened.reserve(kGrowth);
    m_Unresolved.clear();
    m_Unresolved.reserve(kGrowth);
    m_Resolved.clear();
    m_Resolved.reserve(kGrowth);
    m_ClientUnknown = false;
    *done = true; // the sub-commands do all the talking
    Gather();
    if (m_ClientUnknown) return;
    if (!m_FatalError && !m_Opened.empty()) GatherResolveState();
    if (!m_FatalError) SortAndMark();
    if (QxSettings().m_ShowCommandTrace.load(std::memory_order_relaxed))
        PostStatusMsg(L"     Found " + std::to_wstring(m_Opened.size()) + L" opened files with " +
                          std::to_wstring(m_Unresolved.size()) + L" unresolved files and " +
                          std::to_wstring(m_Resolved.size()) + L" resolved files",
                      kStatusInfo);
}

// Fills m_Opened from fstat where the server level allows it, and from the opened command for what
// fstat did not deliver.
void CCmd_Ostat::Gather()
{
    bool fstatDone = false;
    if (QxServerLevel() >= kLevelOpenedFstat)
    {
        {
            CCmd_Info info(m_pClient);
            info.Init(0, false);
            // An empty client root is taken as the sign of an unknown workspace. The check counts
            // only with a main window, which receives the offer to create one.
            if (info.Run() && !info.GetError() && info.GetInfo().m_ClientRootDir.empty() &&
                QxApp().GetMainWindow())
            {
                PostClientUnknown();
                m_FatalError = true;
                m_ClientUnknown = true;
                return;
            }
        }
        CCmd_Fstat fstat(m_pClient);
        fstat.Init(0, false);
        fstat.m_IncludeAddedFiles = true;
        std::vector<std::wstring> files = {QxClientFiles()};
        // A failed fstat is not fatal: fstatDone stays false and the opened command below supplies
        // this client's files too.
        if (fstat.Run(false, std::move(files), true, 0, true, m_Change, 0) && !fstat.GetError())
        {
            fstatDone = true;
            if (CQxFileStatsList* records = fstat.GetFileStatsList())
                for (auto& stats : *records)
                    m_Opened.push_back(std::move(stats));
        }
        // fstat covers this client, so the opened command is needed after it only for other
        // clients' files.
        if (fstatDone && !m_AllClients) return;
    }

    CQxSettings& settings = QxSettings();
    int myClient = settings.m_FilterPendChgsByMyClient.load(std::memory_order_relaxed);
    // With setting 2 the user's path filter replaces the caller's files; with other values the
    // caller's files are used.
    std::vector<std::wstring> files =
        myClient == 2 ? SplitFilterPaths(settings.m_FilterPendChgsByPath.Get()) : m_CallerFiles;
    CCmd_Opened opened(m_pClient);
    opened.Init(0, false);
    if (!TakeSubResult(opened.Run(m_AllClients, myClient != 0, m_Change, std::move(files)), opened,
                       L"Unable to Run Opened"))
        return;
    for (auto& stats : opened.GetFileStatsList())
    {
        // fstat has reported this client's files already.
        if (fstatDone && (stats->m_MyOpenAction != 0 || stats->m_OtherUserInMyClient)) continue;
        m_Opened.push_back(std::move(stats));
    }
}

// Keeps just the depot paths of both sets. If the unresolved query fails, the resolved one is not
// run.
void CCmd_Ostat::GatherResolveState()
{
    {
        CCmd_Unresolved unresolved(m_pClient);
        unresolved.Init(0, false);
        if (!TakeSubResult(unresolved.Run(), unresolved, L"Unable to Run Unresolved")) return;
        for (auto& stats : unresolved.GetFileStatsArray())
            m_Unresolved.push_back(stats->m_DepotPath);
    }
    CCmd_Resolved resolved(m_pClient);
    resolved.Init(0, false);
    if (!TakeSubResult(resolved.Run(), resolved, L"Unable to Run Resolved")) return;
    for (auto& stats : resolved.GetFileStatsArray())
        m_Resolved.push_back(stats->m_DepotPath);
}

void CCmd_Ostat::SortAndMark()
{
    // One reading of the server's case mode for the whole run.
    bool noCase = QxServerState().m_NoCase.load(std::memory_order_relaxed);
    // The sort must come before MyFilesByPath, which stops at the first file not opened by this
    // client and would miss files in an unsorted list.
    std::sort(m_Opened.begin(), m_Opened.end(),
              [noCase](const auto& a, const auto& b)
              { return CompareOpenedFiles(*a, *b, noCase); });
    auto byName = [noCase](const std::wstring& a, const std::wstring& b)
    { return CompareNames(a, b, noCase) < 0; };
    std::sort(m_Unresolved.begin(), m_Unresolved.end(), byName);
    std::sort(m_Resolved.begin(), m_Resolved.end(), byName);
    if (m_Unresolved.empty() && m_Resolved.empty()) return;
    auto mine = MyFilesByPath(m_Opened);
    // The records are marked through the borrowed pointers, so m_Opened itself changes. Paths
    // without a file of this client are passed over.
    for (const std::wstring& path : m_Unresolved)
        if (auto it = mine.find(path); it != mine.end()) it->second->m_Unresolved = 1;
    for (const std::wstring& path : m_Resolved)
        if (auto it = mine.find(path); it != mine.end()) it->second->m_Resolved = 1;
}
