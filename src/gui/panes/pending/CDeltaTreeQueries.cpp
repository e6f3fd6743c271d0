// The pending tree's queries for other windows and its shared selection
// operations. Only the local-path lookups and the changed-files
// selection talk to the server, synchronously under the server lock.
#include "CDeltaTreeCtrl.h"

#include "CCmd_Fstat.h"
#include "CQxAppState.h"
#include "CQxPaneView.h"
#include "CQxSettings.h"
#include "IQxPaneHost.h"
#include "QxLocalFileDigest.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "QxServerWait.h"
#include "ResourceModule.h"

#include <wx/utils.h>

#include <algorithm>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

wxTreeItemId CDeltaTreeCtrl::FirstSelected() const
{
    return CMultiSelTreeCtrl::GetSelectedCount() > 0 ? GetSelectedItem(0) : wxTreeItemId();
}

bool CDeltaTreeCtrl::OwnChangeGuard()
{
    return CMultiSelTreeCtrl::GetSelectedCount() > 0 && IsMyChangeChild(FirstSelected());
}

// Visits the selection from the last selected to the first.
template <class Test> bool CDeltaTreeCtrl::AnySelectedFile(Test test)
{
    for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        if (CQxFileStats* f = GetFile(item); f && test(item, *f)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// CQxPaneContent

bool CDeltaTreeCtrl::GetSelectedDepotPaths(std::vector<std::wstring>& paths)
{
    GetSelectedDepotPaths(&paths, true);
    std::reverse(paths.begin(), paths.end());
    return !paths.empty();
}

int CDeltaTreeCtrl::GetFirstSelectedLevel()
{
    return GetItemLevel(FirstSelected());
}

bool CDeltaTreeCtrl::IsFirstSelectedFile()
{
    return IsFileItem(FirstSelected());
}

std::vector<std::wstring> CDeltaTreeCtrl::GetSelectedItemTexts()
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
        texts.push_back(GetItemText(GetSelectedItem(i)).ToStdWstring());
    return texts;
}

bool CDeltaTreeCtrl::DefaultChangeHasFiles()
{
    return m_DefaultItem.IsOk() && GetChildrenCount(m_DefaultItem, false) > 0;
}

bool CDeltaTreeCtrl::HasNumberedChanges()
{
    return m_DefaultItem.IsOk() && wxTreeCtrl::GetNextSibling(m_DefaultItem).IsOk();
}

// ---------------------------------------------------------------------------
// Selection tests

bool CDeltaTreeCtrl::HasFileChild(const wxTreeItemId& item)
{
    for (const wxTreeItemId& c : Children(item))
        if (GetFile(c)) return true;
    return false;
}

bool CDeltaTreeCtrl::SelectionHasJob()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0 || GetItemLevel(FirstSelected()) != 2)
        return false;
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
        if (!GetFile(GetSelectedItem(i))) return true;
    return false;
}

bool CDeltaTreeCtrl::SelectionHasMyFile()
{
    for (int i = 0; i < CMultiSelTreeCtrl::GetSelectedCount(); ++i)
        if (IsMyFileItem(GetSelectedItem(i))) return true;
    return false;
}

bool CDeltaTreeCtrl::SingleMyFileSelected()
{
    return CMultiSelTreeCtrl::GetSelectedCount() == 1 && IsMyFileItem(FirstSelected());
}

bool CDeltaTreeCtrl::SelectionHasBranchedFile()
{
    return OwnChangeGuard() && AnySelectedFile([this](const wxTreeItemId& i, CQxFileStats&)
                                               { return IsMyBranchedFile(i); });
}

bool CDeltaTreeCtrl::SelectionHasIntegratedFile()
{
    return OwnChangeGuard() && AnySelectedFile([this](const wxTreeItemId& i, CQxFileStats&)
                                               { return IsMyIntegratedFile(i); });
}

bool CDeltaTreeCtrl::SelectionHasLockedFile()
{
    return OwnChangeGuard() &&
           AnySelectedFile([](const wxTreeItemId&, CQxFileStats& f) { return f.m_MyLock != 0; });
}

bool CDeltaTreeCtrl::SelectionHasUnlockedFile()
{
    return OwnChangeGuard() &&
           AnySelectedFile([](const wxTreeItemId&, CQxFileStats& f) { return f.m_MyLock == 0; });
}

bool CDeltaTreeCtrl::SelectionHasUnresolvedFile()
{
    return OwnChangeGuard() && AnySelectedFile([](const wxTreeItemId&, CQxFileStats& f)
                                               { return f.m_Unresolved != 0; });
}

bool CDeltaTreeCtrl::ChangeHasUnresolvedFile(const wxTreeItemId& change)
{
    for (const wxTreeItemId& c : Children(change))
        if (CQxFileStats* f = GetFile(c); f && f->m_Unresolved) return true;
    return false;
}

bool CDeltaTreeCtrl::ChangeHasResolvedFile(const wxTreeItemId& change)
{
    for (const wxTreeItemId& c : Children(change))
        if (CQxFileStats* f = GetFile(c); f && f->m_Resolved) return true;
    return false;
}

bool CDeltaTreeCtrl::FindUnresolvedFiles()
{
    for (const wxTreeItemId& change : ChangeItems(m_MyRoot))
        if (ChangeHasUnresolvedFile(change)) return true;
    return false;
}

bool CDeltaTreeCtrl::FindResolvedFiles(bool collect)
{
    if (collect) m_WorkList.clear();
    bool found = false;
    for (const wxTreeItemId& change : ChangeItems(m_MyRoot))
        for (const wxTreeItemId& c : Children(change))
            if (CQxFileStats* f = GetFile(c); f && f->m_Resolved)
            {
                if (!collect) return true;
                found = true;
                m_WorkList.insert(m_WorkList.begin(), f->m_DepotPath);
            }
    return found;
}

bool CDeltaTreeCtrl::FindSelectedResolvedFiles(bool collect)
{
    if (collect) m_WorkList.clear();
    if (!OwnChangeGuard()) return false;
    bool found = false;
    for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
        if (CQxFileStats* f = GetFile(GetSelectedItem(i)); f && f->m_Resolved)
        {
            if (!collect) return true;
            found = true;
            m_WorkList.insert(m_WorkList.begin(), f->m_DepotPath);
        }
    return found;
}

bool CDeltaTreeCtrl::SelectedChangeIsNumbered()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 0) return false;
    const wxTreeItemId parent = GetItemParent(FirstSelected());
    return IsMyChangeItem(parent) && GetChangeNumber(parent) > 0;
}

bool CDeltaTreeCtrl::SelectionInChangeWithFiles()
{
    return CMultiSelTreeCtrl::GetSelectedCount() > 0 && IsMyChangeChild(FirstSelected()) &&
           HasFileChild(GetItemParent(FirstSelected()));
}

bool CDeltaTreeCtrl::SingleMyChangeWithFiles()
{
    return CMultiSelTreeCtrl::GetSelectedCount() == 1 && IsMyChangeItem(FirstSelected()) &&
           HasFileChild(FirstSelected());
}

int CDeltaTreeCtrl::GetCurrentChangeNumber()
{
    const wxTreeItemId item = FromItem(Logic().m_hAnchor);
    return item.IsOk() ? GetChangeNumber(item) : -1;
}

namespace
{
// The selected changelist's "user@client" word: the part of its text
// around the at sign, from behind the last blank before it to the first
// blank after it.
bool SplitOwner(const std::wstring& text, std::wstring& user, std::wstring& client)
{
    const std::wstring cut = text.substr(0, std::min<size_t>(text.size(), 2048));
    const size_t at = cut.find(L'@');
    if (at == std::wstring::npos) return false;
    const size_t blank = cut.rfind(L' ', at);
    user = cut.substr(blank == std::wstring::npos ? 0 : blank + 1,
                      at - (blank == std::wstring::npos ? 0 : blank + 1));
    const size_t end = cut.find(L' ', at);
    client = cut.substr(at + 1, end == std::wstring::npos ? std::wstring::npos : end - at - 1);
    return true;
}
} // namespace

bool CDeltaTreeCtrl::SelectedChangeOwner(std::wstring& user, std::wstring& client)
{
    return CMultiSelTreeCtrl::GetSelectedCount() == 1 && GetItemLevel(FirstSelected()) == 1 &&
           SplitOwner(GetItemText(FirstSelected()).ToStdWstring(), user, client);
}

std::wstring CDeltaTreeCtrl::GetSelectedChangeUser()
{
    std::wstring user, client;
    return SelectedChangeOwner(user, client) ? user : std::wstring();
}

std::wstring CDeltaTreeCtrl::GetSelectedChangeClient()
{
    std::wstring user, client;
    return SelectedChangeOwner(user, client) ? client : std::wstring();
}

// ---------------------------------------------------------------------------
// Path collectors

bool CDeltaTreeCtrl::GetSelectedDepotPaths(std::vector<std::wstring>* target, bool includeAdds)
{
    std::vector<std::wstring>& list = target ? *target : m_WorkList;
    list.clear();
    bool adds = false;
    for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
    {
        const std::wstring text = GetItemText(GetSelectedItem(i)).ToStdWstring();
        const size_t hash = text.rfind(L'#');
        if (hash == std::wstring::npos) continue;
        const bool add = text.size() >= 5 && text.compare(text.size() - 5, 5, L"<add>") == 0;
        adds = adds || add;
        if (add && !includeAdds) continue;
        list.insert(list.begin(), text.substr(0, hash));
    }
    return adds;
}

bool CDeltaTreeCtrl::GetSelectedLocalPaths(std::vector<std::wstring>& paths)
{
    paths.clear();
    for (int i = CMultiSelTreeCtrl::GetSelectedCount() - 1; i >= 0; --i)
    {
        const wxTreeItemId item = GetSelectedItem(i);
        if (GetChildrenCount(item, false) > 0 || GetItemText(item).Find(L'#') == wxNOT_FOUND)
            continue;
        std::wstring path;
        const int generation = m_Generation;
        if (!GetLocalPath(item, path) || generation != m_Generation) return false;
        paths.insert(paths.begin(), path);
    }
    return true;
}

bool CDeltaTreeCtrl::IsEditedFile(const std::wstring& depotPath) const
{
    return std::find(m_SubmitEdited.begin(), m_SubmitEdited.end(), depotPath) !=
           m_SubmitEdited.end();
}

bool CDeltaTreeCtrl::IsSelectedForSubmit(const std::wstring& depotPath) const
{
    return std::find(m_SubmitSelected.begin(), m_SubmitSelected.end(), depotPath) !=
           m_SubmitSelected.end();
}

bool CDeltaTreeCtrl::GetLocalPath(const wxTreeItemId& item, std::wstring& path)
{
    path.clear();
    CQxFileStats* f = GetFile(item);
    CQxAppState* app = GetAppState();
    if (!app) return false;
    if (f && QxServerLevel() >= kLevelOpenedFstat && !f->m_ClientPath.empty())
    {
        path = f->m_ClientPath;
        return true;
    }
    if (app->m_ServerState.IsBusy()) return false;
    if (f && QxServerLevel() < kLevelOpenedByChange &&
        (f->m_MyOpenAction == CQxFileStats::kActionAdd ||
         f->m_MyOpenAction == CQxFileStats::kActionBranch))
        return false;
    const std::wstring depotPath = CPendingItemText::DepotPath(GetItemText(item).ToStdWstring());
    if (depotPath.empty()) return false;
    int key = 0;
    if (!app->GetServerLock(key)) return false;
    bool found = false;
    {
        CCmd_Fstat fstat;
        if (guiplatform::RunAndWait(
                fstat, [&] { return fstat.RunFile(false, depotPath, false, 0); }, key, this)
                .Succeeded(fstat) &&
            fstat.GetFileStatsList() && !fstat.GetFileStatsList()->empty() &&
            fstat.GetFileStatsList()->front())
        {
            path = fstat.GetFileStatsList()->front()->m_ClientPath;
            found = !path.empty();
        }
    }
    app->ReleaseServerLock(key);
    return found;
}

CQxDropPathBuffer& CDeltaTreeCtrl::DropPathBuffer()
{
    static CQxDropPathBuffer buffer;
    return buffer;
}

size_t CDeltaTreeCtrl::GetSelectedLocalPathBuffer(wchar_t* destination)
{
    // Nothing is rendered while the tree weighs a drag on itself.
    if (m_InOwnDropCheck) return 0;
    CQxDropPathBuffer& buffer = DropPathBuffer();
    int index = CMultiSelTreeCtrl::GetSelectedCount() - 1;
    const int generation = m_Generation;
    const size_t count = buffer.Build(m_DragCount,
                                      [&](std::wstring& path)
                                      {
                                          for (; index >= 0 && generation == m_Generation &&
                                                 index < CMultiSelTreeCtrl::GetSelectedCount();
                                               --index)
                                          {
                                              const wxTreeItemId item = GetSelectedItem(index);
                                              if (IsMyFileItem(item) && GetLocalPath(item, path))
                                              {
                                                  --index;
                                                  return true;
                                              }
                                          }
                                          return false;
                                      });
    buffer.CopyTo(destination);
    return count;
}

// ---------------------------------------------------------------------------
// Finding an opened file

void CDeltaTreeCtrl::ExpandAndSelect(const wxTreeItemId& root, const wxTreeItemId& change,
                                     const wxTreeItemId& file, bool keepSelection)
{
    Expand(root);
    Expand(change);
    if (!keepSelection) UnselectAll();
    SetSelectState(file, true);
    ApplySelectionState(Logic().m_nSelState);
    wxTreeCtrl::EnsureVisible(file);
    if (CQxPaneView* view = GetPaneView()) view->OnActivateView(true);
}

int CDeltaTreeCtrl::FindFileInOtherChanges(const std::wstring& depotPath, const wxTreeItemId& first,
                                           const wxTreeItemId& root, bool notFoundAny,
                                           bool keepSelection)
{
    bool compared = false;
    const std::vector<wxTreeItemId> changes = ChangeItems(root);
    auto start = changes.begin();
    if (first.IsOk() && first != root) start = std::find(changes.begin(), changes.end(), first);
    for (auto it = start; it != changes.end(); ++it)
        for (const wxTreeItemId& c : Children(*it))
        {
            CQxFileStats* f = GetFile(c);
            if (!f) continue;
            compared = true;
            if (f->m_DepotPath != depotPath) continue;
            ExpandAndSelect(root, *it, c, keepSelection);
            const int number = GetChangeNumber(*it);
            SetPaneMessage(number > 0 ? FormatStringResource(IDS_PENDING_FILE_FOUND,
                                                             {wxString::Format("%d", number)})
                                      : LoadStringResource(IDS_PENDING_FILE_FOUND_DEFAULT));
            return number;
        }
    if (compared)
        SetPaneMessage(LoadStringResource(notFoundAny ? IDS_PENDING_FILE_NOT_FOUND_ANY
                                                      : IDS_PENDING_FILE_NOT_FOUND));
    return -1;
}

int CDeltaTreeCtrl::FindOpenedFile(const std::wstring& depotPath, bool searchOwn, bool searchOther,
                                   bool keepSelection)
{
    m_FindPath.clear();
    if (searchOwn)
    {
        const int found =
            FindFileInOtherChanges(depotPath, m_MyRoot, m_MyRoot, false, keepSelection);
        if (found != -1) return found;
    }
    if (!searchOther || !m_OtherRoot.IsOk()) return -1;
    Expand(m_OtherRoot);
    const int found =
        FindFileInOtherChanges(depotPath, m_OtherRoot, m_OtherRoot, false, keepSelection);
    if (found == -1) m_FindPath = depotPath;
    return found;
}

// ---------------------------------------------------------------------------
// Changelist choices

void CDeltaTreeCtrl::GetChangeChoices(std::vector<std::wstring>& list)
{
    if (m_ChangeFormOpen)
    {
        list.insert(list.begin(), m_Words.defaultText);
        return;
    }
    for (const wxTreeItemId& c : ChangeItems(m_MyRoot))
        CPendingItemText::ChangeChoices(GetItemText(c).ToStdWstring(), m_Words, list);
}

// ---------------------------------------------------------------------------
// Selection operations

void CDeltaTreeCtrl::SelectChangeFiles(const wxTreeItemId& change, int which)
{
    UnselectAll();
    for (const wxTreeItemId& c : Children(change))
    {
        CQxFileStats* f = GetFile(c);
        if (!f) continue;
        if (which == 0 || (which == 1 && f->m_Unresolved) ||
            (which == 2 && (f->m_Unresolved || f->m_Resolved)))
            SetSelectState(c, true);
    }
    ApplySelectionState(Logic().m_nSelState);
}

void CDeltaTreeCtrl::SelectAllPending()
{
    const wxTreeItemId first = FirstSelected();
    wxTreeItemId change;
    if (IsMyChangeItem(first))
        change = first;
    else if (IsMyChangeChild(first))
        change = GetItemParent(first);
    else
        return;
    UnselectAll();
    SetBulkSelect(true);
    for (const wxTreeItemId& c : Children(change))
        SetSelectState(c, true);
    SetBulkSelect(false);
    ApplySelectionState(Logic().m_nSelState);
    ShowSelectionCount();
}

bool CDeltaTreeCtrl::SelectChangedFiles(bool changed, int* count)
{
    if (count) *count = 0;
    wxTreeItemId first = FirstSelected();
    if (first.IsOk() && GetFile(first) && IsMyChangeChild(first))
    {
        UnselectAll();
        SetSelectState(GetItemParent(first), true);
    }
    bool selected = false;
    if (CMultiSelTreeCtrl::GetSelectedCount() == 1 && IsMyChangeItem(FirstSelected()))
    {
        const wxTreeItemId change = FirstSelected();
        wxBusyCursor busy;
        SetStatusText(LoadStringResource(IDS_PENDING_COMPARING_FILES));
        UnselectAll();
        SetBulkSelect(true);
        if (!IsExpanded(change)) Expand(change);
        // The first digest brings the connection's character set into
        // step; the rest reuse it.
        bool ready = false;
        for (const wxTreeItemId& c : Children(change))
        {
            CQxFileStats* f = GetFile(c);
            if (!f) continue;
            const bool isChanged = f->m_MyOpenAction == CQxFileStats::kActionAdd ||
                                   f->m_MyOpenAction == CQxFileStats::kActionBranch ||
                                   !IsLocalFileUnchanged(f->GetFileFacts(), 0, ready) ||
                                   f->m_Type != f->m_HeadType;
            ready = true;
            if (isChanged == changed)
            {
                SetSelectState(c, true);
                selected = true;
            }
            if (count) ++*count;
        }
        SetBulkSelect(false);
        if (selected)
            ShowSelectionCount();
        else
        {
            if (!count) wxBell();
            SetSelectState(change, true);
            SetPaneMessage(LoadStringResource(changed ? IDS_PENDING_NO_CHANGED_FILES
                                                      : IDS_PENDING_NO_UNCHANGED_FILES));
        }
        ApplySelectionState(Logic().m_nSelState);
    }
    SetStatusText(wxString());
    return selected;
}
