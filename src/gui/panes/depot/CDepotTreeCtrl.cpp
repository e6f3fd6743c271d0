/*
 * Builds a tree of depot or workspace folders and files from single paths, and reads names, paths
 * and revisions back out of its items. Files carry an index into the record list and folders a
 * negative value, which is how the two are told apart. The adders share a cursor, the current
 * parent item and its folder path, which must change together: they climb to the common folder,
 * descend through items that exist and create the missing ones. Item text is data too, with "//"
 * before a depot, a blank before a folder and revisions behind a file's '#', so sorting, searching
 * and path building depend on that form. Between BeginBulk and EndBulk, items are appended
 * unsorted and put in order at the end. The filter, caption and hover text work from the same
 * records and settings.
 */
#include "CDepotTreeCtrl.h"

#include "CCmd_DirStat.h"
#include "CQxAppState.h"
#include "CQxPaneView.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxFileHelpers.h"
#include "QxFileTypeHoverText.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <algorithm>

using guiplatform::LoadStringResource;

namespace
{
// The item data of the depot tree: -1, -2 or a record index.
class CDepotItemData : public wxTreeItemData
{
public:
    // The tree control owns the object once it is attached to an item and deletes it together with
    // the item.
    explicit CDepotItemData(int value) : m_nValue(value) {}
    int m_nValue;
};

// A file item's name and extension as the extension order compares them:
// the text before its last '#' less the blank in front of it.
void SplitFileText(const wxString& text, wxString& name, wxString& ext)
{
    name = text;
    // Searches from the end, because a file name may itself hold a '#'. "a.b.cpp #3/5" gives the
    // name "a.b.cpp" and the extension "cpp".
    int hash = text.Find('#', true);
    if (hash != wxNOT_FOUND)
    {
        name = text.Left(size_t(hash));
        if (name.EndsWith(" ")) name.RemoveLast();
    }
    // The last dot counts. A name without one has an empty extension, which sorts before all
    // others.
    int dot = name.Find('.', true);
    ext = dot == wxNOT_FOUND ? wxString() : name.Mid(size_t(dot) + 1);
}

// Extension first, then name, both without case.
int CompareByExtension(const wxString& a, const wxString& b)
{
    wxString nameA, extA, nameB, extB;
    SplitFileText(a, nameA, extA);
    SplitFileText(b, nameB, extB);
    // The name decides only between equal extensions, so "b.c" comes before "a.h".
    int c = extA.CmpNoCase(extB);
    return c ? c : nameA.CmpNoCase(nameB);
}

// Removes a single blank, the one put before folder names, so a folder whose own name starts with
// a blank keeps it.
wxString DropLeadingBlank(const wxString& text)
{
    return text.StartsWith(" ") ? text.Mid(1) : text;
}
} // namespace

CDepotTreeCtrl::CDepotTreeCtrl(wxWindow* parent, wxWindowID id)
{
    // The window is made here and not by the base constructor, so this has to come before the root
    // item is read for the cursor.
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    m_CurFolderPath = "//";
    m_hCurParent = GetRootItem();
    m_strTypeName = "depot";
    // Without a message bus the tree simply has no bus target, and no handler is bound for its
    // messages.
    if (guiplatform::MessageBus::Current())
    {
        m_BusTarget = guiplatform::WindowTarget::Attach(this);
        Bind(wxEVT_QX_MESSAGE, &CDepotTreeCtrl::OnBusMessage, this);
    }
    BindInquiries();
    BindIntegrate();
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnRefresh(); },
        guiplatform::CommandIds::ToWx(ID_DEPOT_REFRESH));
    BindServices();
    BindOperations();
    BindFilterCommands();
    BindCommandRules();
    BindActions();
    BindDrag();
}

CDepotTreeCtrl::~CDepotTreeCtrl() = default;

// ---------------------------------------------------------------------------
// Settings and view

int CDepotTreeCtrl::ViewMode() const
{
    CQxAppState* app = GetAppState();
    return app ? app->m_Settings.m_ShowEntireDepot.load() : 0;
}

// Answers from the tree's own flag and not from the setting that ViewMode reads.
bool CDepotTreeCtrl::IsLocalView() const
{
    return m_bLocalView;
}

// The suspend flag overrides the setting, so while it is set the items are ordered by name.
bool CDepotTreeCtrl::SortByExtension() const
{
    CQxAppState* app = GetAppState();
    return app && !m_bExtSortSuspended && app->m_Settings.m_SortByExtension.load() != 0;
}

// Strips every trailing separator and adds exactly one, so "/home/ws" and "/home/ws//" both give
// "/home/ws/". Callers use its length as the offset where the part below the root begins. Without
// application state the result is "/".
wxString CDepotTreeCtrl::ClientRootFolder() const
{
    CQxAppState* app = GetAppState();
    wxString root = app ? wxString(app->GetClientRoot()) : wxString();
    while (root.EndsWith("/") || root.EndsWith("\\"))
        root.RemoveLast();
    return root + "/";
}

// The root and an invalid item count as not loaded. The cast relies on every item's data being a
// CDepotItemData, so no other kind of data may be attached to this tree.
int CDepotTreeCtrl::GetItemValue(const wxTreeItemId& item) const
{
    if (!item.IsOk() || item == GetRootItem()) return kNotLoaded;
    auto* data = static_cast<CDepotItemData*>(GetItemData(item));
    return data ? data->m_nValue : kNotLoaded;
}

void CDepotTreeCtrl::SetItemValue(const wxTreeItemId& item, int value)
{
    if (!item.IsOk() || item == GetRootItem()) return;
    // An existing data object is changed in place, because SetItemData does not free the one it
    // replaces.
    if (auto* data = static_cast<CDepotItemData*>(GetItemData(item)))
        data->m_nValue = value;
    else
        SetItemData(item, new CDepotItemData(value));
}

// Turns an item into its record, or null for a folder, the root and an index beyond the count.
// Callers use a null result as the sign that the item is no file.
CQxFileStats* CDepotTreeCtrl::GetFileRecord(const wxTreeItemId& item) const
{
    int value = GetItemValue(item);
    return value >= 0 && value < m_FileCount ? m_Files.GetAt(value) : nullptr;
}

// ---------------------------------------------------------------------------
// Clearing and inserting

void CDepotTreeCtrl::ClearTree()
{
    Freeze();
    // The items go before the records, since each file item holds an index into the record list.
    DeleteAllItems();
    Thaw();
    m_RootCount = m_FileCount = 0;
    m_Files.RemoveAll();
    m_OpenedStates.clear();
    // The cursor pointed at an item that has just been deleted, so both of its halves are set back
    // together.
    m_CurFolderPath = "//";
    m_hCurParent = GetRootItem();
    m_bCollectLocated = false;
    // The items a locate reached are gone with the rest.
    m_LocatedItems.clear();
    m_hLocateItem = wxTreeItemId();
    m_BulkParents.clear();
    // Raised on every clearing, so a number noted earlier no longer matches once its items are
    // gone.
    ++m_nGeneration;
}

// Has to be paired with EndBulk: until then InsertTreeItem appends in arrival order and only notes
// the parents to be sorted.
void CDepotTreeCtrl::BeginBulk()
{
    m_bBulk = true;
    m_BulkParents.clear();
}

// Sorts each noted parent once. The list can hold a parent several times when insertions moved
// between folders, hence the sort by id and the removal of duplicates. The ids are used as they
// were noted, so a noted parent must not be deleted while the bulk is running, except through
// ClearTree, which drops the list.
void CDepotTreeCtrl::EndBulk()
{
    m_bBulk = false;
    std::sort(m_BulkParents.begin(), m_BulkParents.end(),
              [](const wxTreeItemId& a, const wxTreeItemId& b) { return a.GetID() < b.GetID(); });
    m_BulkParents.erase(std::unique(m_BulkParents.begin(), m_BulkParents.end()),
                        m_BulkParents.end());
    // Makes OnCompareItems use this tree's order during the calls below; outside them, the base
    // class decides.
    m_bOwnSort = true;
    for (const wxTreeItemId& parent : m_BulkParents)
        if (parent.IsOk() && GetChildrenCount(parent, false) > 1) wxTreeCtrl::SortChildren(parent);
    m_bOwnSort = false;
    m_BulkParents.clear();
}

// In extension order, folders, known by their leading blank, come before files, and two folders
// fall through to the comparison by name. So " zlib" stands before "a.c", and "b.c" before "a.h".
int CDepotTreeCtrl::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b)
{
    if (!m_bOwnSort) return CMultiSelTreeCtrl::OnCompareItems(a, b);
    const wxString ta = wxTreeCtrl::GetItemText(a), tb = wxTreeCtrl::GetItemText(b);
    if (SortByExtension())
    {
        const bool fa = ta.StartsWith(" "), fb = tb.StartsWith(" ");
        if (fa != fb) return fa ? -1 : 1;
        if (!fa) return CompareByExtension(ta, tb);
    }
    return ta.CmpNoCase(tb);
}

// Finds the sibling after which a file goes, by a walk over the children. If there is none, first
// is set and the caller has to prepend. Folders are never compared but do become the previous
// item, so files land behind them. With " src", "a.c" and "b.h" present, "c.c" goes after "a.c",
// because the extension "h" is greater than "c".
wxTreeItemId CDepotTreeCtrl::ExtensionPosition(const wxTreeItemId& parent, const wxString& text,
                                               bool& first) const
{
    first = false;
    wxTreeItemIdValue cookie;
    wxTreeItemId previous;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk();
         child = GetNextChild(parent, cookie))
    {
        const wxString childText = wxTreeCtrl::GetItemText(child);
        if (!childText.StartsWith(" ") && CompareByExtension(childText, text) > 0)
        {
            first = !previous.IsOk();
            return previous;
        }
        previous = child;
    }
    // Nothing greater: last (previous is the last child, or none).
    first = !previous.IsOk();
    return previous;
}

// Every item added by the code here goes in through this method, which keeps three things in step:
// the parent's expander and mark, the order of the children, and the new item's own expander. An
// invalid parent means the root.
wxTreeItemId CDepotTreeCtrl::InsertTreeItem(const wxString& text, int image, int itemData,
                                            const wxTreeItemId& parent)
{
    const wxTreeItemId root = GetRootItem();
    const wxTreeItemId under = parent.IsOk() ? parent : root;
    if (under != root)
    {
        SetItemHasChildren(under, true);
        // A folder that gets a child is no longer empty, so the mark and whatever follows it are
        // cut from its text. An empty mark is not searched for, as it would be found at position 0
        // and wipe the whole text.
        const wxString mark = LoadStringResource(IDS_DEPOT_EMPTY_FOLDER);
        const wxString parentText = wxTreeCtrl::GetItemText(under);
        int at = mark.empty() ? wxNOT_FOUND : parentText.Find(mark);
        if (at != wxNOT_FOUND) wxTreeCtrl::SetItemText(under, parentText.Left(size_t(at)));
    }
    auto* data = new CDepotItemData(itemData);
    wxTreeItemId item;
    if (m_bBulk)
    {
        item = AppendItem(under, text, image, image, data);
        // Compares with the last noted parent only, which is cheap and catches runs of items in
        // one folder; EndBulk removes the other duplicates.
        if (m_BulkParents.empty() || m_BulkParents.back() != under) m_BulkParents.push_back(under);
    }
    else if (SortByExtension() && !text.StartsWith(" "))
    {
        // Files only. A folder takes the branch by name even in extension order, and still ends up
        // before the files, because its leading blank compares lower than letters and digits.
        bool first = false;
        wxTreeItemId after = ExtensionPosition(under, text, first);
        item = first ? PrependItem(under, text, image, image, data)
                     : InsertItem(under, after, text, image, image, data);
    }
    else
    {
        // By name without case, after every child that does not sort
        // after the text.
        wxTreeItemIdValue cookie;
        wxTreeItemId previous;
        for (wxTreeItemId child = GetFirstChild(under, cookie); child.IsOk();
             child = GetNextChild(under, cookie))
        {
            if (wxTreeCtrl::GetItemText(child).CmpNoCase(text) > 0) break;
            previous = child;
        }
        item = previous.IsOk() ? InsertItem(under, previous, text, image, image, data)
                               : PrependItem(under, text, image, image, data);
    }
    // The image tells whether the new item is a folder, so callers have to pass a folder image for
    // one. It then shows an expander although it has no children yet.
    const bool folder = image == kImageRemoteDepot || image == kImageDepot ||
                        image == kImageFolder || image == kImageFolderOpen;
    SetItemHasChildren(item, folder);
    return item;
}

// ---------------------------------------------------------------------------
// The adders

void CDepotTreeCtrl::ClimbToCommonFolder(const wxString& path, bool stopAtSeparator)
{
    // Moves the cursor up until its path is a prefix of the wanted one. From "//depot/a/b/" to
    // "//depot/a/c/" it climbs once: the paths share 10 characters, the cursor's has 12, and after
    // the step "//depot/a/" has exactly 10.
    const wxTreeItemId root = GetRootItem();
    // In a local view the cursor's starting place is the first item below the root, which stands
    // for the client root folder, not the invisible root.
    if (m_bLocalView && m_hCurParent == root)
    {
        wxTreeItemIdValue cookie;
        wxTreeItemId first = GetFirstChild(root, cookie);
        if (first.IsOk())
        {
            m_hCurParent = first;
            m_CurFolderPath = ClientRootFolder();
        }
    }
    size_t n = size_t(CommonPrefixLength(path.ToStdWstring(), m_CurFolderPath.ToStdWstring()));
    while (n < m_CurFolderPath.length())
    {
        if (stopAtSeparator && m_CurFolderPath == wxString(m_Separator)) break;
        if (m_hCurParent == root) break;
        // The local views never climb above their root item.
        if (m_bLocalView && GetItemParent(m_hCurParent) == root) break;
        m_hCurParent = GetItemParent(m_hCurParent);
        // The trailing separator goes first, so that the search from the end finds the one before
        // the last component. "//depot/" becomes "//", the path that belongs to the root.
        wxString cut = m_CurFolderPath;
        cut.RemoveLast();
        int last = cut.Find(m_Separator, true);
        m_CurFolderPath = last == wxNOT_FOUND ? wxString() : cut.Left(size_t(last) + 1);
        n = size_t(CommonPrefixLength(path.ToStdWstring(), m_CurFolderPath.ToStdWstring()));
    }
}

// Gives a folder's bare name: "//depot" becomes "depot" and " src" becomes "src". In a local view
// the client root is cut from the top item's text. It takes the prefix for granted, so it is meant
// for folder items; a file's text has none and would lose its first letter.
wxString CDepotTreeCtrl::DescentName(const wxTreeItemId& item) const
{
    const wxString text = wxTreeCtrl::GetItemText(item);
    if (IsTopLevelItem(item))
    {
        if (!m_bLocalView) return text.Mid(2);
        CQxAppState* app = GetAppState();
        return text.Mid(app ? app->GetClientRoot().size() : 0);
    }
    return text.Mid(1);
}

// Like GetItemText, but without the folder's blank and without the mark of an empty folder.
wxString CDepotTreeCtrl::DropLeadingBlankText(const wxTreeItemId& item) const
{
    wxString name = DropLeadingBlank(wxTreeCtrl::GetItemText(item));
    const wxString mark = LoadStringResource(IDS_DEPOT_EMPTY_FOLDER);
    int at = mark.empty() ? wxNOT_FOUND : name.Find(mark);
    return at == wxNOT_FOUND ? name : name.Left(size_t(at));
}

// Follows the folders that already exist and stops at the first missing one, with n at the start
// of that component. With "//depot" and " src" in the tree, the path "//depot/src/x/" takes n from
// 2 to 8 to 12 and leaves "x" to AddMissingFolders. A path without a final separator also works;
// the cursor then ends one character longer than the path, which is why callers compare lengths
// and not texts.
void CDepotTreeCtrl::DescendToFolder(const wxString& path, size_t& n)
{
    const wxString mark = LoadStringResource(IDS_DEPOT_EMPTY_FOLDER);
    while (m_CurFolderPath.length() < path.length() && n < path.length())
    {
        size_t end = path.find(m_Separator, n);
        if (end == wxString::npos) end = path.length();
        const std::wstring component = path.Mid(n, end - n).ToStdWstring();
        const std::wstring marked = component + mark.ToStdWstring();
        wxTreeItemIdValue cookie;
        wxTreeItemId found;
        for (wxTreeItemId child = GetFirstChild(m_hCurParent, cookie); child.IsOk();
             child = GetNextChild(m_hCurParent, cookie))
        {
            // Files are passed over, since a file may bear the same name as the wanted folder and
            // DescentName expects folder text.
            if (GetItemValue(child) >= 0) continue;
            const std::wstring name = DescentName(child).ToStdWstring();
            // The marked form is tried as well, so a folder shown as empty is found again and not
            // added a second time.
            if (CompareServerCase(name, component) == 0 || CompareServerCase(name, marked) == 0)
            {
                found = child;
                break;
            }
        }
        if (!found.IsOk()) return;
        m_hCurParent = found;
        m_CurFolderPath += wxString(component) + m_Separator;
        n = m_CurFolderPath.length();
    }
}

// Creates one item for each remaining component and moves the cursor into it. An empty component,
// as two separators in a row produce, ends the work.
void CDepotTreeCtrl::AddMissingFolders(const wxString& path, size_t n, bool markLoaded)
{
    const wxTreeItemId root = GetRootItem();
    while (n < path.length())
    {
        size_t end = path.find(m_Separator, n);
        if (end == wxString::npos) end = path.length();
        const wxString component = path.Mid(n, end - n);
        if (component.empty()) break;
        // The parent is marked, never the folder just made. Adding "//depot/a/b/" to an empty tree
        // leaves "//depot" and "a" loaded and "b" not loaded.
        if (markLoaded && m_hCurParent != root) SetItemValue(m_hCurParent, kLoaded);
        m_hCurParent =
            m_hCurParent == root
                ? InsertTreeItem("//" + component, kImageDepot, kNotLoaded, root)
                : InsertTreeItem(" " + component, kImageFolder, kNotLoaded, m_hCurParent);
        m_CurFolderPath += component + m_Separator;
        n = end + 1;
    }
}

// Returns 0 when the filter keeps the folder out, and 1 when it was added or was already there.
// The cursor has climbed even in the first case, which does no harm, because path and parent item
// moved together.
int CDepotTreeCtrl::AddFolderPath(const wxString& path)
{
    ClimbToCommonFolder(path, true);
    if (m_bFilterActive && !FilterHasPathBelow(path)) return 0;
    size_t n = m_CurFolderPath.length();
    DescendToFolder(path, n);
    if (m_CurFolderPath.length() >= path.length()) return 1;
    AddMissingFolders(path, n, true);
    return 1;
}

// Decides whether a record gets an item at all; one failing test is enough to drop it. The local
// path matters only in a local view, where it also takes the place of the depot path in the
// filter.
bool CDepotTreeCtrl::FileWanted(const CQxFileStats& file) const
{
    if (file.m_DepotPath.empty()) return false;
    CQxAppState* app = GetAppState();
    const bool showDeleted = app && app->m_Settings.m_ShowDeleted.load() != 0;
    // A file deleted at its head is dropped only while the workspace has no revision of it; with
    // one, it stays visible even when deleted files are not shown.
    if (file.m_HeadAction == CQxFileStats::kActionDelete && !showDeleted && file.m_HaveRev == 0)
        return false;
    IQxPaneHost* host = QxPaneHost();
    // This variant of the mode keeps just the files without a head action.
    if (host && host->IsViewModeAlt() && ViewMode() == kModeLocalAll && file.m_HeadAction != 0)
        return false;
    if (m_bFilterActive && !FilterHasPath(m_bLocalView ? file.m_ClientPath : file.m_DepotPath))
        return false;
    // A local view places files by their local path under its root.
    if (m_bLocalView)
    {
        const wxString root = ClientRootFolder();
        // The path must be longer than the root and begin with it. As the root ends in a
        // separator, "/ws/" accepts "/ws/a" but not "/wsx/a".
        if (file.m_ClientPath.size() <= root.length() ||
            CompareServerCaseN(file.m_ClientPath, root.ToStdWstring(), root.length()) != 0)
            return false;
    }
    return true;
}

// Takes ownership, so a record that is not wanted is destroyed on return. The result is 0 either
// way and does not tell whether an item was added.
int CDepotTreeCtrl::AddFileItem(std::unique_ptr<CQxFileStats> file)
{
    if (!file || !FileWanted(*file)) return 0;
    const wxString folder = m_bLocalView ? file->GetClientDir() : file->GetDepotDir();
    // Files that arrive folder by folder skip the walk, because the cursor still stands where the
    // previous file left it.
    if (folder != m_CurFolderPath)
    {
        ClimbToCommonFolder(folder, false);
        size_t n = m_CurFolderPath.length();
        DescendToFolder(folder, n);
        // The new folders are not marked as loaded here, unlike those made by AddFolderPath.
        if (m_CurFolderPath.length() < folder.length()) AddMissingFolders(folder, n, false);
    }
    CQxAppState* app = GetAppState();
    const bool showTypes = app && app->m_Settings.m_ShowFileTypes.load() != 0;
    const wxString text = file->GetFormattedFilename(showTypes);
    const int image = GetFileStateImage(file->GetFileFacts(), kFileFormDepot);
    const int index = m_FileCount;
    CQxFileStats* record = file.get();
    // The record is stored under the next index before its item is made, while the count goes up
    // only afterwards. Until then GetFileRecord answers null for the new item.
    m_Files.SetAt(index, std::move(file));
    wxTreeItemId item = InsertTreeItem(text, image, index, m_hCurParent);
    ++m_FileCount;
    // The link back from the record to its item. It goes stale when the item is deleted, so
    // DeleteItemAndEmptyParents sets it to 0.
    record->m_TreeItem = reinterpret_cast<uintptr_t>(item.GetID());
    // Below that server level, the first file to arrive opens the first top-level item.
    if (app && QxServerLevel() < kLevelFolderQueries && m_FileCount == 1)
    {
        wxTreeItemIdValue cookie;
        wxTreeItemId first = GetFirstChild(GetRootItem(), cookie);
        if (first.IsOk()) Expand(first);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Reading items back

bool CDepotTreeCtrl::IsFolderItem(const wxTreeItemId& item) const
{
    // An emptied folder loses its expander but stays a folder.
    return item.IsOk() && item != GetRootItem() &&
           (ItemHasChildren(item) || GetItemValue(item) < 0);
}

bool CDepotTreeCtrl::IsTopLevelItem(const wxTreeItemId& item) const
{
    return item.IsOk() && item != GetRootItem() && GetItemParent(item) == GetRootItem();
}

// Cuts the revision part off only when a blank stands before the last '#'. "a#b.txt #2/2" gives
// "a#b.txt", while "a#b" stays whole. The test for a position above 0 also covers a '#' that was
// not found.
wxString CDepotTreeCtrl::GetItemName(const wxTreeItemId& item) const
{
    const wxString text = wxTreeCtrl::GetItemText(item);
    int hash = text.Find('#', true);
    if (hash > 0 && text[size_t(hash) - 1] == ' ') return text.Left(size_t(hash) - 1);
    return text;
}

// Builds the path from the item upwards. " src" under "//depot" gives "//depot/src/", with the
// separator at the end because it is a folder; the file "a.c #1/2" in it gives "//depot/src/a.c".
// The root and an invalid item give an empty path.
wxString CDepotTreeCtrl::GetItemPath(const wxTreeItemId& item) const
{
    if (!item.IsOk() || item == GetRootItem()) return wxString();
    wxString path =
        IsFolderItem(item) ? wxTreeCtrl::GetItemText(item) + m_Separator : GetItemName(item);
    path = DropLeadingBlank(path);
    for (wxTreeItemId parent = GetItemParent(item); parent.IsOk() && parent != GetRootItem();
         parent = GetItemParent(parent))
    {
        wxString text = DropLeadingBlank(wxTreeCtrl::GetItemText(parent));
        // A parent's text may already end in a separator, in which case no second one is added.
        path = text.EndsWith(wxString(m_Separator)) ? text + path : text + m_Separator + path;
    }
    return path;
}

// Takes the text between the last '#' and the next '/': "a.c #3/5" gives "3". Text without a '#'
// gives an empty string.
wxString CDepotTreeCtrl::GetItemHaveRev(const wxTreeItemId& item) const
{
    const wxString text = wxTreeCtrl::GetItemText(item);
    int hash = text.Find('#', true);
    if (hash == wxNOT_FOUND) return wxString();
    return text.Mid(size_t(hash) + 1).BeforeFirst('/');
}

// Takes the text after the '/': "a.c #3/5 <text>" gives "5". Without a '/' the result is empty, so
// a caller can tell that no head revision is shown.
wxString CDepotTreeCtrl::GetItemHeadRev(const wxTreeItemId& item) const
{
    const wxString text = wxTreeCtrl::GetItemText(item);
    int hash = text.Find('#', true);
    if (hash == wxNOT_FOUND) return wxString();
    const wxString after = text.Mid(size_t(hash) + 1);
    if (after.Find('/') == wxNOT_FOUND) return wxString();
    return after.AfterFirst('/').BeforeFirst(' ');
}

// Tries the item's text first, if file types are shown there, then the record, and in the end
// answers "unknown", so the result is never empty. In "a.c #3/5 <text>" the word after the
// revisions is "<text>", which is stripped to "text".
wxString CDepotTreeCtrl::GetItemFileType(const wxTreeItemId& item) const
{
    CQxAppState* app = GetAppState();
    wxString type;
    if (app && app->m_Settings.m_ShowFileTypes.load())
    {
        const wxString text = wxTreeCtrl::GetItemText(item);
        int hash = text.Find('#', true);
        if (hash != wxNOT_FOUND)
        {
            type = text.Mid(size_t(hash) + 1).AfterFirst(' ').BeforeFirst(' ');
            type.Trim(false);
            while (type.StartsWith("<") || type.StartsWith(" "))
                type.Remove(0, 1);
            while (type.EndsWith(">") || type.EndsWith(" "))
                type.RemoveLast();
        }
    }
    if (type.empty())
        if (CQxFileStats* file = GetFileRecord(item)) type = file->GetHeadType();
    return type.empty() ? wxString("unknown") : type;
}

bool CDepotTreeCtrl::IsDeletedUnsynced(const wxTreeItemId& item) const
{
    CQxFileStats* file = GetFileRecord(item);
    return file && file->m_HeadAction == CQxFileStats::kActionDelete && file->m_HaveRev == 0;
}

bool CDepotTreeCtrl::IsOpenedItem(const wxTreeItemId& item) const
{
    CQxFileStats* file = GetFileRecord(item);
    return file && file->m_MyOpenAction != 0;
}

// Returns -1 for unknown, which is what a folder without child items gives. One such folder
// anywhere below makes the whole answer -1: two files beside an empty folder count as -1, not 2.
int CDepotTreeCtrl::CountFilesBelow(const wxTreeItemId& item) const
{
    if (GetItemValue(item) >= 0) return 1;
    wxTreeItemIdValue cookie;
    wxTreeItemId child = GetFirstChild(item, cookie);
    if (!child.IsOk()) return -1;
    int total = 0;
    for (; child.IsOk(); child = GetNextChild(item, cookie))
    {
        int below = CountFilesBelow(child);
        if (below < 0) return -1;
        total += below;
    }
    return total;
}

// Deletes the item and then each ancestor left without children, stopping at the first that still
// has some and never touching the root. The record itself stays in the list, so the indexes held
// by other items remain right.
void CDepotTreeCtrl::DeleteItemAndEmptyParents(const wxTreeItemId& item)
{
    if (!item.IsOk() || item == GetRootItem()) return;
    if (CQxFileStats* file = GetFileRecord(item)) file->m_TreeItem = 0;
    // Has to be read before the deletion, after which the item can no longer be asked for its
    // parent.
    wxTreeItemId parent = GetItemParent(item);
    Delete(item);
    while (parent.IsOk() && parent != GetRootItem() && GetChildrenCount(parent, false) == 0)
    {
        wxTreeItemId up = GetItemParent(parent);
        Delete(parent);
        parent = up;
    }
}

// ---------------------------------------------------------------------------
// Finding items

wxTreeItemId CDepotTreeCtrl::FindRootItem(const wxString& text)
{
    const std::wstring wanted = text.ToStdWstring();
    const std::wstring marked = wanted + LoadStringResource(IDS_DEPOT_EMPTY_FOLDER).ToStdWstring();
    // Searches the direct children of the cursor's item, and those of the root only when the
    // cursor is invalid. The whole item text is compared, so the wanted text has to include the
    // "//" or the blank.
    const wxTreeItemId parent = m_hCurParent.IsOk() ? m_hCurParent : GetRootItem();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk();
         child = GetNextChild(parent, cookie))
    {
        const std::wstring childText = wxTreeCtrl::GetItemText(child).ToStdWstring();
        if (CompareServerCase(childText, wanted) == 0 || CompareServerCase(childText, marked) == 0)
            return child;
    }
    return wxTreeItemId();
}

namespace
{
// Depth first from item: the first file whose record's depot path begins
// with the text.
wxTreeItemId FindFileItemInTree(const CDepotTreeCtrl& tree, const wxTreeItemId& parent,
                                const std::wstring& text)
{
    // An item with a record is a leaf for this search; anything else is entered. Only items
    // already in the tree are seen.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
         child = tree.GetNextChild(parent, cookie))
    {
        if (CQxFileStats* file = tree.GetFileRecord(child))
        {
            if (CompareServerCaseN(file->m_DepotPath, text, text.size()) == 0) return child;
        }
        else if (wxTreeItemId found = FindFileItemInTree(tree, child, text); found.IsOk())
            return found;
    }
    return wxTreeItemId();
}
} // namespace

// Walks down from the top by comparing texts, then looks for the file in the last folder. It moves
// the shared cursor on the way, and after a search that reached the folder the cursor stays there.
// A folder under the last path found missing is refused at once, before the cursor is touched.
wxTreeItemId CDepotTreeCtrl::FindFileItem(const wxString& folder, const wxString& name)
{
    const std::wstring folderText = folder.ToStdWstring();
    const std::wstring prefix = m_NotFoundPrefix.ToStdWstring();
    if (!prefix.empty() && CompareServerCaseN(folderText, prefix, prefix.size()) == 0)
        return wxTreeItemId();
    m_CurFolderPath.clear();
    m_hCurParent = GetRootItem();
    // The name may come with a revision, which begins at the first '#' here.
    const wxString plain = name.BeforeFirst('#');
    // A local view arranges its items by local path, so a depot path cannot be followed folder by
    // folder; the records are searched instead.
    if (m_bLocalView && folder.StartsWith("//"))
        return FindFileItemInTree(*this, GetRootItem(), (folder + plain).ToStdWstring());

    const std::wstring mark = LoadStringResource(IDS_DEPOT_EMPTY_FOLDER).ToStdWstring();
    if (m_bLocalView)
    {
        // Local views: from the root item, below the client root.
        const wxString root = ClientRootFolder();
        wxTreeItemIdValue cookie;
        wxTreeItemId first = GetFirstChild(GetRootItem(), cookie);
        if (!first.IsOk() || !folder.StartsWith(root)) return wxTreeItemId();
        m_hCurParent = first;
        m_CurFolderPath = root;
    }
    else
        m_CurFolderPath = "//";
    size_t n = m_CurFolderPath.length();
    while (n < folder.length())
    {
        size_t end = folder.find(m_Separator, n);
        if (end == wxString::npos) end = folder.length();
        const wxString component = folder.Mid(n, end - n);
        const bool top = m_hCurParent == GetRootItem();
        // The component is put into the form item texts have: "//depot" directly under the root, "
        // src" further down.
        const std::wstring wanted = ((top ? "//" : " ") + component).ToStdWstring();
        wxTreeItemIdValue cookie;
        wxTreeItemId found;
        for (wxTreeItemId child = GetFirstChild(m_hCurParent, cookie); child.IsOk();
             child = GetNextChild(m_hCurParent, cookie))
        {
            if (GetItemValue(child) >= 0) continue;
            const std::wstring text = wxTreeCtrl::GetItemText(child).ToStdWstring();
            if (CompareServerCase(text, wanted) == 0 || CompareServerCase(text, wanted + mark) == 0)
            {
                found = child;
                break;
            }
        }
        if (!found.IsOk())
        {
            // What is missing is this component's folder: lookups in the
            // folders found so far stay possible.
            m_NotFoundPrefix = m_CurFolderPath + component + m_Separator;
            return wxTreeItemId();
        }
        m_hCurParent = found;
        m_CurFolderPath += component + m_Separator;
        n = end + 1;
    }
    const std::wstring wanted = plain.ToStdWstring();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(m_hCurParent, cookie); child.IsOk();
         child = GetNextChild(m_hCurParent, cookie))
    {
        if (GetItemValue(child) < 0) continue;
        const std::wstring itemName = GetItemName(child).ToStdWstring();
        // Comparing over the longer of the two lengths forces a match of the whole name, so "a.c"
        // does not match "a.cpp".
        if (CompareServerCaseN(itemName, wanted, std::max(itemName.size(), wanted.size())) == 0)
            return child;
    }
    return wxTreeItemId();
}

// Looks among the siblings after the start item, or before it, for the last component of the path;
// the start item itself is not tested. Trailing separators are dropped first, so a folder's path
// works as well as a file's.
wxTreeItemId CDepotTreeCtrl::FindSiblingByName(const wxString& path, const wxTreeItemId& start,
                                               bool backwards)
{
    if (!start.IsOk()) return wxTreeItemId();
    wxString name = path;
    while (name.EndsWith("/") || name.EndsWith("\\"))
        name.RemoveLast();
    // The first character tells which separator the path uses.
    const wxChar sep = path.StartsWith("/") ? '/' : '\\';
    int last = name.Find(sep, true);
    if (last != wxNOT_FOUND) name = name.Mid(size_t(last) + 1);
    CQxAppState* app = GetAppState();
    const bool nocase = app && app->m_ServerState.m_NoCase.load();
    auto equal = [nocase](const wxString& a, const wxString& b)
    { return nocase ? a.CmpNoCase(b) == 0 : a == b; };
    for (wxTreeItemId item = backwards ? wxTreeCtrl::GetPrevSibling(start)
                                       : wxTreeCtrl::GetNextSibling(start);
         item.IsOk();
         item = backwards ? wxTreeCtrl::GetPrevSibling(item) : wxTreeCtrl::GetNextSibling(item))
    {
        wxString text = wxTreeCtrl::GetItemText(item);
        int hash = text.Find('#', true);
        if (hash != wxNOT_FOUND) text = text.Left(size_t(hash));
        text.Trim(true);
        // The second form is a folder's text, with its leading blank.
        if (equal(text, name) || equal(text, " " + name)) return item;
    }
    return wxTreeItemId();
}

// ---------------------------------------------------------------------------
// The filter's tests

bool CDepotTreeCtrl::FilterHasPathBelow(const wxString& folder) const
{
    // Compares only as many characters as the folder has, so "//depot/a/" passes as soon as the
    // filter holds "//depot/a/b.c". FilterHasPath, used for files, wants the whole path to match.
    const std::wstring text = folder.ToStdWstring();
    for (const std::wstring& path : m_FilterPaths)
        if (CompareServerCaseN(path, text, text.size()) == 0) return true;
    return false;
}

bool CDepotTreeCtrl::FilterHasPath(const wxString& path) const
{
    const std::wstring text = path.ToStdWstring();
    for (const std::wstring& filtered : m_FilterPaths)
        if (CompareServerCase(filtered, text) == 0) return true;
    return false;
}

// The active flag is cleared before the caption is made, because SetCaption reads it. Without a
// refresh, the items shown stay as they are.
void CDepotTreeCtrl::ClearFilter(bool refresh)
{
    // The kind stays: the filter dialog opens on it.
    m_bFilterActive = false;
    m_FilterPaths.clear();
    m_FilterPort.clear();
    m_FilterClient.clear();
    SetCaption(ViewMode());
    if (refresh) Refresh(true, 0);
}

// ---------------------------------------------------------------------------
// Caption and hover text

void CDepotTreeCtrl::SetCaption(int mode)
{
    IQxPaneHost* host = QxPaneHost();
    // The caption for each mode not named below. The mode comes in as an argument and is not read
    // from the settings here.
    uint32_t id = IDS_DEPOT_CAPTION_CLIENT;
    if (mode == 1)
        id = IDS_DEPOT_CAPTION_ENTIRE;
    else if (mode == 2)
        id = IDS_DEPOT_CAPTION_LOCAL;
    else if (mode == 3)
        id = host && host->IsViewModeAlt() ? IDS_DEPOT_CAPTION_NOT_IN_DEPOT
                                           : IDS_DEPOT_CAPTION_LOCAL_ALL;
    wxString caption = LoadStringResource(id);
    if (m_bFilterActive) caption += LoadStringResource(IDS_DEPOT_CAPTION_FILTERED);
    CQxAppState* app = GetAppState();
    if (app && app->m_Settings.m_ShowDeleted.load())
    {
        wxString deleted = LoadStringResource(IDS_DEPOT_CAPTION_DELETED);
        if (m_bFilterActive)
        {
            // Both remarks in one pair of parentheses.
            if (caption.EndsWith(")")) caption.RemoveLast();
            // The first remark has just lost its closing parenthesis and this one loses its
            // opening one, so its own closing parenthesis ends the pair.
            if (deleted.StartsWith(" (")) deleted = deleted.Mid(2);
            caption += ", " + deleted;
        }
        else
            caption += deleted;
    }
    // Stored before the view is told to update its caption.
    m_strCaption = caption;
    if (CQxPaneView* view = GetPaneView()) view->UpdateCaption();
}

// Joins the parts in a fixed order: local path, type, sync state, own action, unresolved and lock
// remarks, then what other users have. The type is taken from the item's text, the rest from the
// record.
wxString CDepotTreeCtrl::FormatHoverText(const CQxFileStats& file, const wxString& itemText) const
{
    wxString text = file.m_ClientPath;
    const wxString type = FileTypeHoverText(itemText, FileTypeLabel::kDepot);
    // For plain text the type is not named, but a blank still separates the path from the remarks
    // behind it.
    text += type == LoadStringResource(IDS_DEPOT_HOVER_PLAIN_TEXT) ? wxString(" ") : type;

    // Having 3 of 5 reads as out of date and 5 of 5 as synced. Having none reads as not in the
    // depot when the head is 0 too, and as not synced otherwise.
    if (file.m_HaveRev)
    {
        // A file opened for add counts as synced whatever its head revision is.
        const bool added = file.m_MyOpenAction == CQxFileStats::kActionAdd;
        text += LoadStringResource(file.m_HaveRev >= file.m_HeadRev || added
                                       ? IDS_DEPOT_HOVER_SYNCED
                                       : IDS_DEPOT_HOVER_OUT_OF_DATE);
        if (file.m_HaveRev > file.m_HeadRev && !file.m_MyOpenAction)
            text += " <" + LoadStringResource(IDS_TEXT_UNKNOWN) + ">";
    }
    else
        text += LoadStringResource(file.m_HeadRev == 0 ? IDS_DEPOT_HOVER_NOT_IN_DEPOT
                                                       : IDS_DEPOT_HOVER_NOT_SYNCED);
    if (file.m_MyOpenAction)
        text += " <" + wxString(CQxFileStats::GetActionName(file.m_MyOpenAction)) + ">";
    if (file.m_Unresolved) text += LoadStringResource(IDS_DEPOT_HOVER_UNRESOLVED);
    if (file.m_MyLock) text += LoadStringResource(IDS_DEPOT_HOVER_LOCKED);
    if (file.m_OtherOpens || file.m_OtherLock)
    {
        text += LoadStringResource(IDS_DEPOT_HOVER_OTHERS);
        if (file.m_OtherOpens)
        {
            text += guiplatform::FormatStringResource(
                IDS_DEPOT_HOVER_OTHER_ACTION,
                {wxString(CQxFileStats::GetActionName(file.m_OtherOpenAction))});
            if (!file.m_OtherUsers.empty()) text += " by " + wxString(file.m_OtherUsers);
        }
        if (file.m_OtherLock) text += " " + LoadStringResource(IDS_DEPOT_HOVER_LOCKED);
    }
    return text;
}

// Does nothing while the setting for local paths is off, so the earlier message stays. Over a
// folder it puts back the ready message and drops the highlight.
void CDepotTreeCtrl::ShowHoverInfo(const wxTreeItemId& item)
{
    CQxAppState* app = GetAppState();
    if (!app || !app->m_Settings.m_ShowClientPath.load() || !item.IsOk()) return;
    CQxFileStats* file = GetFileRecord(item);
    if (!file)
    {
        SetMessageText(LoadStringResource(IDS_MESSAGE_READY));
        SetHoverItem(wxTreeItemId());
        return;
    }
    // An invalid item clears the highlight, so a mark left from before does not remain when that
    // setting is off.
    SetHoverItem(app->m_Settings.m_ShowDepotPathHiLite.load() ? item : wxTreeItemId());
    const wxString text = file->m_ClientPath.empty()
                              ? LoadStringResource(IDS_DEPOT_HOVER_NO_CLIENT_PATH)
                              : FormatHoverText(*file, wxTreeCtrl::GetItemText(item));
    SetMessageText(text);
}

bool CDepotTreeCtrl::OnCollapseItem(const wxTreeItemId& item)
{
    // Either of the two images may be the open folder, so both are checked and both are set back.
    // Items with other images, such as a depot's, are left as they are.
    if (wxTreeCtrl::GetItemImage(item) == kImageFolderOpen ||
        wxTreeCtrl::GetItemImage(item, wxTreeItemIcon_Selected) == kImageFolderOpen)
        SetImage(item, kImageFolder, kImageFolder);
    return true;
}
