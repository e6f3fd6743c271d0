// CDepotTreeCtrl: what the command handlers and the other panes ask of the
// selection (the predicates and the collectors).
#include "CDepotTreeCtrl.h"

#include "CCmd_Where.h"
#include "CQxAppState.h"
#include "QxAppServices.h"
#include "QxLimits.h"
#include "QxResourceIds.h"
#include "QxServerText.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "StrUtil.h"

namespace
{
// Past the cap the user hears that the rest was left out.
bool RoomFor(size_t gathered)
{
    if (gathered < kMaxGatheredFiles) return true;
    AddToStatus(guiplatform::FormatStringResource(IDS_DEPOTOP_LIST_CAPPED,
                                                  {wxString::Format("%zu", kMaxGatheredFiles)})
                    .ToStdWstring(),
                kStatusWarning);
    return false;
}

bool HasClientPath(const CQxFileStats& f)
{
    return !f.m_ClientPath.empty();
}
bool IsOpen(const CQxFileStats& f)
{
    return f.m_MyOpenAction != CQxFileStats::kActionNone;
}
bool IsHeadDeleted(const CQxFileStats& f)
{
    return f.m_HeadAction == CQxFileStats::kActionDelete;
}

bool HasSpecialChars(const wxString& path)
{
    return path.find_first_of("@#%*") != wxString::npos;
}

bool IsLocalSyntax(const wxString& path)
{
    return !path.StartsWith("//");
}
} // namespace

template <class Compute> bool CDepotTreeCtrl::Cached(SelectionCacheSlot slot, Compute compute)
{
    CQxAppState* app = GetAppState();
    const uint32_t pass = app ? app->m_IdlePass.load() : 0;
    CachedAnswer& answer = m_SelectionCache[slot];
    if (pass != 0 && answer.stamp == pass) return answer.value;
    answer.value = compute();
    answer.stamp = pass;
    return answer.value;
}

template <class Test> bool CDepotTreeCtrl::AnySelectedFile(Test test) const
{
    for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
        if (CQxFileStats* file = GetFileRecord(GetSelectedItem(i)))
            if (test(*file)) return true;
    return false;
}

template <class Test> bool CDepotTreeCtrl::AllSelectedFiles(Test test) const
{
    for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
        if (CQxFileStats* file = GetFileRecord(GetSelectedItem(i)))
            if (!test(*file)) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Predicates

bool CDepotTreeCtrl::SelectionAllLocalOnly()
{
    return Cached(kCacheAllLocalOnly,
                  [this]
                  {
                      if (ViewMode() != kModeLocalAll) return false;
                      for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
                      {
                          CQxFileStats* file = GetFileRecord(GetSelectedItem(i));
                          if (!file || IsOpen(*file) || !file->m_NotInDepot) return false;
                      }
                      return true;
                  });
}

bool CDepotTreeCtrl::SelectionAllHaveClientPath()
{
    return Cached(kCacheAllHaveClientPath, [this] { return AllSelectedFiles(HasClientPath); });
}

bool CDepotTreeCtrl::SelectionAllNotInDepot()
{
    return Cached(kCacheAllNotInDepot,
                  [this]
                  {
                      return ViewMode() == kModeLocalAll &&
                             AllSelectedFiles([](const CQxFileStats& f) { return f.m_NotInDepot; });
                  });
}

bool CDepotTreeCtrl::SelectionAllUnopenedOrAdd()
{
    return ViewMode() == kModeLocalAll &&
           AllSelectedFiles([](const CQxFileStats& f)
                            { return !IsOpen(f) || f.m_MyOpenAction == CQxFileStats::kActionAdd; });
}

bool CDepotTreeCtrl::SelectionHasAddable()
{
    return Cached(kCacheHasAddable,
                  [this]
                  {
                      return ViewMode() == kModeLocalAll &&
                             AnySelectedFile([](const CQxFileStats& f)
                                             { return !IsOpen(f) && f.m_NotInDepot; });
                  });
}

bool CDepotTreeCtrl::SelectionHasDeletedUnsynced()
{
    return AnySelectedFile([](const CQxFileStats& f)
                           { return IsHeadDeleted(f) && f.m_HaveRev == 0; });
}

bool CDepotTreeCtrl::SelectionHasEditable()
{
    return Cached(kCacheHasEditable,
                  [this]
                  {
                      return AnySelectedFile(
                          [this](const CQxFileStats& f)
                          {
                              return !IsOpen(f) && f.m_HeadRev > 0 && f.m_HaveRev > 0 &&
                                     HasClientPath(f) && !f.IsOpenedExclusiveByOther() &&
                                     !IsRemoteDepotPath(wxString(f.m_DepotPath));
                          });
                  });
}

bool CDepotTreeCtrl::SelectionHasFolder()
{
    return Cached(kCacheHasFolder,
                  [this]
                  {
                      for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
                          if (IsFolderItem(GetSelectedItem(i))) return true;
                      return false;
                  });
}

bool CDepotTreeCtrl::SelectionHasRemoteFile()
{
    return !m_RemoteDepots.empty() &&
           AnySelectedFile([this](const CQxFileStats& f)
                           { return IsRemoteDepotPath(wxString(f.m_DepotPath)); });
}

bool CDepotTreeCtrl::SelectionHasLocalFile()
{
    return Cached(kCacheHasLocalFile, [this] { return AnySelectedFile(HasClientPath); });
}

bool CDepotTreeCtrl::SelectionHasUnlockedOpened()
{
    return Cached(kCacheHasUnlockedOpened,
                  [this]
                  {
                      return AnySelectedFile(
                          [](const CQxFileStats& f)
                          { return IsOpen(f) && !f.m_MyLock && !f.m_OtherLock; });
                  });
}

bool CDepotTreeCtrl::SelectionHasOutOfDate()
{
    return Cached(kCacheHasOutOfDate,
                  [this] {
                      return AnySelectedFile([](const CQxFileStats& f)
                                             { return f.m_HaveRev < f.m_HeadRev; });
                  });
}

bool CDepotTreeCtrl::SelectionHasOpened()
{
    return Cached(kCacheHasOpened, [this] { return AnySelectedFile(IsOpen); });
}

bool CDepotTreeCtrl::SelectionHasIntegrateEditable()
{
    return AnySelectedFile(
        [](const CQxFileStats& f)
        {
            return f.m_MyOpenAction == CQxFileStats::kActionIntegrate && f.m_HeadRev > 0 &&
                   f.m_HaveRev > 0 && HasClientPath(f);
        });
}

bool CDepotTreeCtrl::SelectionHasOpenedByOther()
{
    return AnySelectedFile(
        [](const CQxFileStats& f)
        { return f.m_OtherOpenAction != CQxFileStats::kActionNone || f.m_OtherOpens > 0; });
}

bool CDepotTreeCtrl::SelectionHasRecoverable()
{
    return AnySelectedFile(
        [](const CQxFileStats& f) {
            return IsHeadDeleted(f) && !IsOpen(f) && f.m_HeadRev > f.m_HaveRev && HasClientPath(f);
        });
}

bool CDepotTreeCtrl::SelectionHasSyncedUnopened()
{
    return AnySelectedFile([](const CQxFileStats& f) { return f.m_HaveRev > 0 && !IsOpen(f); });
}

bool CDepotTreeCtrl::SelectionHasLockedByMe()
{
    return Cached(
        kCacheHasLockedByMe,
        [this] { return AnySelectedFile([](const CQxFileStats& f) { return f.m_MyLock != 0; }); });
}

bool CDepotTreeCtrl::SelectionIsOneLocalFile()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() != 1) return false;
    CQxFileStats* file = GetFileRecord(GetSelectedItem(0));
    return file && HasClientPath(*file);
}

bool CDepotTreeCtrl::OkToOpenSingleInEditor(bool& busy)
{
    busy = false;
    if (CMultiSelTreeCtrl::GetSelectedCount() != 1 || SelectionHasFolder()) return false;
    CQxFileStats* file = GetFileRecord(GetSelectedItem(0));
    if (!file) return false;
    if (IsOpen(*file)) return true;
    if (!HasClientPath(*file) || file->IsOpenedExclusiveByOther()) return false;
    CQxAppState* app = GetAppState();
    busy = app && app->m_ServerState.IsBusy();
    return true;
}

// ---------------------------------------------------------------------------
// Collectors

wxString CDepotTreeCtrl::EscapeLocalPath(const wxString& path)
{
    if (!HasSpecialChars(path)) return path;
    CNarrowText narrow = ToServerCharSet(path.ToStdWstring());
    StrBuf out;
    StrUtil::EncodeSpecialChars(narrow.Ptr(), out);
    return wxString(FromServerCharSet(out));
}

void CDepotTreeCtrl::GetSelectedSpecs(std::vector<std::wstring>& specs, bool useDepot,
                                      bool skipRemote, bool unescaped)
{
    specs.clear();
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        if (!item.IsOk()) continue;
        if (!RoomFor(specs.size())) break;
        wxString spec = GetItemPath(item);
        if (!unescaped && IsLocalSyntax(spec)) spec = EscapeLocalPath(spec);
        if (skipRemote && IsRemoteDepotPath(spec)) continue;
        CQxFileStats* file = GetFileRecord(item);
        if (!file)
            spec += "...";
        else if (!unescaped && (useDepot || file->m_DepotPath.find(L'%') != std::wstring::npos))
            spec = file->m_DepotPath;
        specs.push_back(spec.ToStdWstring());
    }
}

bool CDepotTreeCtrl::GetSelectedSpecs(std::vector<std::wstring>& specs)
{
    GetSelectedSpecs(specs, true, false, false);
    return true;
}

wxString CDepotTreeCtrl::GetSelectedPath()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return wxString();
    const wxTreeItemId item = GetSelectedItem(0);
    wxString path = GetItemPath(item);
    if (path.EndsWith(wxString(m_Separator)) && !IsExpanded(item)) path.RemoveLast();
    return path;
}

bool CDepotTreeCtrl::GetSelectedLocalPaths(std::vector<std::wstring>& paths)
{
    std::vector<CQxFileStats*> files;
    paths.clear();
    if (!GetSelectedFileObjects(files)) return false;
    for (CQxFileStats* file : files)
        paths.push_back(file->m_ClientPath);
    return true;
}

bool CDepotTreeCtrl::GetSelectedFileObjects(std::vector<CQxFileStats*>& files)
{
    files.clear();
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
    {
        CQxFileStats* file = GetFileRecord(GetSelectedItem(i));
        if (!file) continue;
        if (!HasClientPath(*file))
        {
            files.clear();
            return false;
        }
        if (!RoomFor(files.size())) break;
        files.push_back(file);
    }
    return true;
}

wxString CDepotTreeCtrl::ToDepotPath(const wxTreeItemId& given, bool* converted)
{
    if (converted) *converted = false;
    wxTreeItemId item = given;
    if (!item.IsOk() && CMultiSelTreeCtrl::GetSelectedCount() > 0) item = GetSelectedItem(0);
    if (!item.IsOk()) return wxString();
    CQxFileStats* file = GetFileRecord(item);
    if (file && HasClientPath(*file))
    {
        if (converted) *converted = true;
        return wxString(file->m_DepotPath);
    }
    return ToDepotPath(GetItemPath(item), converted);
}

wxString CDepotTreeCtrl::ToDepotPath(const wxString& given, bool* converted)
{
    if (converted) *converted = false;
    wxString path = given;
    // Local paths end folders with '/' here: the root alone stays.
    const bool trailing = path.size() > 1 && path.EndsWith(wxString(m_Separator));
    if (trailing) path.RemoveLast();
    path = EscapeLocalPath(path);
    CCmd_Where where;
    const std::wstring spec = path.ToStdWstring();
    if (guiplatform::RunAndWait(
            where, [&] { return where.Run(spec); }, 0, this)
            .Succeeded(where) &&
        !where.GetDepotPaths().empty())
    {
        const std::wstring depot = where.GetDepotPath();
        if (depot.rfind(L"//", 0) == 0)
        {
            if (converted) *converted = true;
            return wxString(depot) + (trailing ? "/" : "");
        }
    }
    return trailing ? path + m_Separator : path;
}

bool CDepotTreeCtrl::IsRemoteDepotPath(const wxString& path) const
{
    if (m_RemoteDepots.empty() || path.size() < 3) return false;
    const size_t slash = path.find('/', 2);
    const std::wstring depot = path.substr(0, slash).ToStdWstring();
    for (const std::wstring& remote : m_RemoteDepots)
        if (remote == depot) return true;
    return false;
}

int CDepotTreeCtrl::CountSelectedFiles()
{
    int total = 0;
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
    {
        const int below = CountFilesBelow(GetSelectedItem(i));
        if (below < 0) return -1;
        total += below;
    }
    return total;
}
