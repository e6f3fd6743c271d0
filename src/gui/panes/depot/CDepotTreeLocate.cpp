// CDepotTreeCtrl: opening the tree down to a path (loading folders on the
// way), finding files by a spec, and the selection other windows ask for.
#include "CDepotTreeCtrl.h"

#include "CCmd_Files.h"
#include "CCmd_Fstat.h"
#include "CCmd_Where.h"
#include "CQxAppState.h"
#include "DepotOperationSupport.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

using guiplatform::LoadStringResource;

namespace
{
// Looked for from the first '#' of a files line on, as in "//depot/a.c#3 - delete change 12
// (text)".
constexpr const wchar_t* kDeletedMark = L" - delete change ";

bool IsDepotSyntax(const wxString& path)
{
    return path.StartsWith("//");
}

bool ShowDeleted()
{
    // Without an application state, deleted files count as hidden.
    CQxAppState* app = GetAppState();
    return app && app->m_Settings.m_ShowDeleted.load() != 0;
}

// A files line names a file deleted at head.
bool IsDeletedLine(const std::wstring& line)
{
    // The search for the mark begins at the '#', so a path that itself contains that text is not
    // taken for a deleted file. A line without '#' counts as not deleted.
    const size_t hash = line.find(L'#');
    return hash != std::wstring::npos && line.find(kDeletedMark, hash) != std::wstring::npos;
}

// "//depot/a.c#3 - edit change 12" gives "//depot/a.c". Without a '#', find returns npos and
// substr takes the whole line.
wxString CutAtHash(const std::wstring& line)
{
    return wxString(line.substr(0, line.find(L'#')));
}
} // namespace

// ---------------------------------------------------------------------------
// Locating a path

void CDepotTreeCtrl::ExpandToPath(const wxString& path, bool select)
{
    // One-shot: the overload called next copies this into m_bLocateSelect for its walk and sets it
    // back to true, so a later locate selects again unless it asks otherwise.
    m_bNextLocateSelects = select;
    ExpandToPath(path, true, true, 0, false);
}

// Rewrites path from the other syntax into the one this view shows. fstat is asked first, and
// where follows if fstat names no file. False means there is no place to go to, and path may have
// lost its tail by then. When done is set, m_hLocateItem already holds the target and the caller
// has only to select it.
bool CDepotTreeCtrl::ConvertLocatePath(wxString& path, int key, bool& done)
{
    done = false;
    // Neither syntax begins with '-', which fstat and where would read
    // as an option.
    if (path.StartsWith("-")) return false;
    CQxAppState* app = GetAppState();
    // Both syntaxes end a folder with '/' here.
    const bool endsWithSeparator = path.EndsWith("/");
    // "//depot/src/..." becomes "//depot/src", which can be asked for as one name. A path made up
    // of these characters alone, such as "//", ends up empty and is refused.
    while (!path.empty() && wxString("*./\\").Find(path.Last()) != wxNOT_FOUND)
        path.RemoveLast();
    if (path.empty()) return false;
    if (!m_bLocalView && app)
    {
        // The client root itself leads to the first top-level item without asking the server. The
        // root is trimmed as path was, so "/home/ws/" and "/home/ws" compare equal.
        wxString root = app->GetClientRoot();
        while (root.size() > 1 && root.EndsWith("/"))
            root.RemoveLast();
        if (path == root)
        {
            wxTreeItemIdValue cookie;
            m_hLocateItem = GetFirstChild(GetRootItem(), cookie);
            done = true;
            return true;
        }
    }
    {
        CCmd_Fstat fstat;
        const std::wstring spec = path.ToStdWstring();
        const guiplatform::ServerWaitResult waited = guiplatform::RunAndWait(
            fstat, [&] { return fstat.RunFile(false, spec, true, 0); }, key, this);
        // Cancelled or refused: the locate ends here, where is not asked.
        if (!waited.Done()) return false;
        // A failed command or an empty list falls through to where, which maps a path by the
        // client view and does not need the file to exist on the server.
        if (waited.Succeeded(fstat))
            if (CQxFileStatsList* files = fstat.GetFileStatsList(); files && !files->empty())
            {
                const CQxFileStats& file = *files->front();
                const std::wstring& found = m_bLocalView ? file.m_ClientPath : file.m_DepotPath;
                if (!found.empty())
                {
                    path = found;
                    return true;
                }
            }
    }
    wxString asked = path;
    if (!m_bLocalView) asked = EscapeLocalPath(asked);
    CCmd_Where where;
    const std::wstring spec = asked.ToStdWstring();
    if (guiplatform::RunAndWait(
            where, [&] { return where.Run(spec); }, key, this)
            .Succeeded(where) &&
        !where.GetDepotPaths().empty())
    {
        const std::wstring found = m_bLocalView ? where.GetLocalPath() : where.GetDepotPath();
        // An excluded mapping keeps its '-': no place in the tree.
        if (!found.empty() && found[0] != L'-')
        {
            path = found;
            // The trimming above took the separator off. With it back, LocateStep also opens the
            // folder, since a rest of "/" is still to be walked below it.
            if (endsWithSeparator) path += m_Separator;
            return true;
        }
    }
    return false;
}

// With top a new walk starts at the tree's root; without it the walk goes on below m_hLocateItem.
// The path is brought into the syntax of the view, then LocateStep follows it. An empty path just
// ends a pending walk. key goes to the server waits, and silent turns the not-found message into a
// quiet one.
void CDepotTreeCtrl::ExpandToPath(const wxString& path, bool top, bool load, int key, bool silent)
{
    if (path.empty())
    {
        m_bLocatePending = false;
        m_RemainingPath.clear();
        return;
    }
    // Whether the walk selects holds until it ends, folder loads included.
    if (top)
    {
        m_bLocateSelect = m_bNextLocateSelects;
        m_bNextLocateSelects = true;
    }
    // Both "//depot/a.c //ws/a.c" and "//depot/a.c#3" are cut to "//depot/a.c". A mark at position
    // 0 stays, since cutting there would leave nothing.
    wxString remaining = path;
    // A where or opened pair "depot client", a revision: the path alone.
    if (int at = remaining.Find(" //"); at > 0) remaining.Truncate(size_t(at));
    if (int at = remaining.Find('#'); at > 0) remaining.Truncate(size_t(at));
    // Equal means the wrong syntax: a depot path in the local view, or a client path in the depot
    // view.
    if (top && IsDepotSyntax(remaining) == m_bLocalView)
    {
        bool done = false;
        if (!ConvertLocatePath(remaining, key, done))
        {
            m_bLocatePending = false;
            m_RemainingPath.clear();
            return;
        }
        if (done)
        {
            m_bLocatePending = false;
            m_RemainingPath.clear();
            SelectLocateItem();
            return;
        }
    }
    // A folder load can outlast this call, so the rest of the path and the silent flag are kept in
    // members.
    m_RemainingPath = remaining;
    m_bLocateSilent = silent;
    LocateStep(remaining, top, load, key, silent);
}

// Matches one path component against the children of one item. A match on the last component ends
// the walk. A loaded folder is opened and the method calls itself for the rest, while a folder
// that starts loading ends the call with m_bLocatePending still set.
void CDepotTreeCtrl::LocateStep(const wxString& path, bool top, bool load, int key, bool silent)
{
    CQxAppState* app = GetAppState();
    // The first component and where the rest begins.
    size_t split = wxString::npos;
    wxString clientRoot = app ? wxString(app->GetClientRoot()) : wxString();
    if (m_bLocalView && top)
    {
        // The client root is one item however many separators it has: with root "/home/ws",
        // "/home/ws/src/a.c" splits into "/home/ws" and "/src/a.c".
        if (path.size() > clientRoot.size() && path.StartsWith(clientRoot))
            split = clientRoot.size();
    }
    else
        split = path.find(m_Separator, top ? 2 : 1);
    // In the other case the search skips the leading "//" at the top and the one leading separator
    // below it, so "//depot/src/a.c" yields "//depot", then "/src", then "/a.c".
    const bool last = split == wxString::npos || split >= path.size();
    wxString component = last ? path : path.Left(split);

    const wxTreeItemId searchParent = top ? GetRootItem() : m_hLocateItem;
    if (top)
        m_LocatePath = path;
    else
        component.Replace(wxString(m_Separator), " ");
    wxTreeItemIdValue cookie;
    wxTreeItemId candidate =
        searchParent.IsOk() ? GetFirstChild(searchParent, cookie) : wxTreeItemId();
    const bool nocase = app && app->m_ServerState.m_NoCase.load();
    auto same = [nocase](const wxString& a, const wxString& b)
    { return nocase ? a.CmpNoCase(b) == 0 : a == b; };

    for (; candidate.IsOk(); candidate = wxTreeCtrl::GetNextSibling(candidate))
    {
        wxString text = wxTreeCtrl::GetItemText(candidate);
        // Items with a value of 0 or more lose the text from their last '#' and the blanks before
        // it: "a#b.c #2/3" compares as "a#b.c".
        if (last && GetItemValue(candidate) >= 0)
            if (int hash = text.Find('#', true); hash != wxNOT_FOUND)
            {
                text.Truncate(size_t(hash));
                text.Trim(true);
            }
        // Below the top the component's leading separator has become a blank, "/src" turning into
        // " src", hence the second comparison with a blank put before the item's text.
        if (!same(text, component) && !same(" " + text, component)) continue;

        m_hLocateItem = candidate;
        if (last)
        {
            m_bLocatePending = false;
            m_RemainingPath.clear();
            if (m_bCollectLocated) m_LocatedItems.push_back(candidate);
            // exchange reads and clears the request in one step, so a single locate answers it.
            if (app && app->m_bShowInPending.exchange(false))
                if (CQxFileStats* file = GetFileRecord(candidate); file && file->m_MyOpenAction)
                    if (IQxPaneHost* host = QxPaneHost())
                        host->ShowInPendingPane(file->m_DepotPath, true, true, false);
            SelectLocateItem();
            return;
        }
        m_bLocatePending = true;
        // Set before Expand, since the load that Expand may start goes on from these members.
        m_RemainingPath = path.Mid(split);
        // Without load an unloaded folder is not opened: it becomes the end of the walk and is
        // selected in place of the target.
        if (!load && GetItemValue(candidate) != kLoaded)
        {
            m_bLocatePending = false;
            m_RemainingPath.clear();
            SelectLocateItem();
            return;
        }
        // Read before Expand, which can change the value. The old and the new value together tell
        // an opened folder, a started load and a refusal apart.
        const bool wasLoaded = GetItemValue(candidate) == kLoaded;
        Expand(candidate);
        if (wasLoaded && IsExpanded(candidate))
        {
            m_bLocatePending = false;
            LocateStep(m_RemainingPath, false, load, key, silent);
            return;
        }
        // The folder's load started: its reply goes on from here.
        if (!wasLoaded && GetItemValue(candidate) == kLoaded)
        {
            SelectLocateItem();
            return;
        }
        // Neither open nor loading (the server stayed busy, a dialog is
        // up): the walk ends at this folder.
        m_bLocatePending = false;
        m_RemainingPath.clear();
        SelectLocateItem();
        return;
    }

    // Nothing matched: text after a blank may be a remark, not a name.
    if (const size_t blank = path.find(' ', 1); blank != wxString::npos)
    {
        // Names with blanks were tried whole by the loop above. "/a.c - edit" is tried again as
        // "/a.c", which has no further blank to cut, so this repeats once at most for a component.
        m_hLocateItem = searchParent;
        LocateStep(path.Left(blank), top, load, key, silent);
        return;
    }
    // A lone separator is left when the path ended in one. Its folder was found, so nothing is
    // reported.
    wxString rest = path;
    if (rest.StartsWith(wxString(m_Separator))) rest.Remove(0, 1);
    rest.Trim(true).Trim(false);
    if (!rest.empty())
        AddToStatus(guiplatform::FormatStringResource(IDS_DEPOT_LOCATE_NOT_FOUND, {m_LocatePath})
                        .ToStdWstring(),
                    silent ? kStatusQuiet : kStatusWarning);
    // Below the top the deepest folder reached is selected; at the top the invalid id makes
    // SelectLocateItem do nothing.
    m_hLocateItem = top ? wxTreeItemId() : searchParent;
    m_bLocatePending = false;
    m_RemainingPath.clear();
    SelectLocateItem();
}

void CDepotTreeCtrl::SelectLocateItem()
{
    if (!m_bLocateSelect || !m_hLocateItem.IsOk() || m_hLocateItem == GetRootItem()) return;
    UnselectAll();
    SetSelectState(m_hLocateItem, true);
    wxTreeCtrl::EnsureVisible(m_hLocateItem);
    // The depot pane becomes the active view.
    SetFocus();
}

// Replaces the selection with the items of the last batch. With an empty batch the present
// selection stays and false is returned.
bool CDepotTreeCtrl::SelectLocatedItems()
{
    if (m_LocatedItems.empty()) return false;
    UnselectAll();
    for (const wxTreeItemId& item : m_LocatedItems)
        if (item.IsOk()) SetSelectState(item, true);
    SetSelectionAppearance(false, true, false);
    return true;
}

// From here to EndLocateBatch, LocateStep adds the items it finds to m_LocatedItems.
void CDepotTreeCtrl::BeginLocateBatch()
{
    m_LocatedItems.clear();
    m_bCollectLocated = true;
}

// Returns how many valid items were collected. An item whose folder is still loading is found too
// late to be counted or selected here.
int CDepotTreeCtrl::EndLocateBatch()
{
    m_bCollectLocated = false;
    SelectLocatedItems();
    return int(std::count_if(m_LocatedItems.begin(), m_LocatedItems.end(),
                             [](const wxTreeItemId& item) { return item.IsOk(); }));
}

// ---------------------------------------------------------------------------
// Finding files by a spec

void CDepotTreeCtrl::LocateFiles(const wxString& spec)
{
    // Pasted or dropped text: a leading '-' would be an option to files.
    if (spec.StartsWith("-"))
    {
        AddToStatus(guiplatform::FormatStringResource(IDS_DEPOT_LOCATE_OPTION_REFUSED, {spec})
                        .ToStdWstring(),
                    kStatusWarning);
        return;
    }
    m_LocateSpec = spec;
    auto command = std::make_unique<CCmd_Files>();
    command->Init(m_BusTarget, true, false, 0);
    if (command->Run(spec.ToStdWstring()))
    {
        // Once started, the command belongs to its reply, OnFilesDone. The member only points at
        // it and must not delete it.
        m_pFilesCmd = command.release();
        depotops::StatusBar(IDS_DEPOT_LOCATE_SEARCHING);
        return;
    }
    wxWindow::Refresh();
    depotops::StatusBar(0);
}

// Takes ownership of the finished search. One file left leads straight to its place in the tree;
// several stay in m_LocatedFiles for the find dialog.
void CDepotTreeCtrl::OnFilesDone(CCmd_Files* raw)
{
    std::unique_ptr<CCmd_Files> command(raw);
    // A newer search may have taken the member over, so it is cleared only for its own command.
    if (command.get() == m_pFilesCmd) m_pFilesCmd = nullptr;
    m_LocatedFiles.clear();
    // Only the locate's searches reply here: a filter being built runs
    // its own (OnFilterSearchDone).
    const bool showDeleted = ShowDeleted();
    const std::list<std::wstring>& lines = command->GetFileList();
    if (!command->GetError())
    {
        if (lines.size() == 1)
        {
            const std::wstring& line = lines.front();
            if (line.find(L'#') == std::wstring::npos)
                ExpandToPath(wxString(line), true, true, 0, false);
            else if (!showDeleted && IsDeletedLine(line))
                AddToStatus(line, kStatusWarning);
            else
                ExpandToPath(CutAtHash(line), true, true, 0, false);
        }
        else if (!lines.empty())
        {
            // Inserting at the front turns the order of the server's lines round.
            for (const std::wstring& line : lines)
                if (showDeleted || !IsDeletedLine(line))
                    m_LocatedFiles.insert(m_LocatedFiles.begin(), line);
            if (m_LocatedFiles.size() == 1)
            {
                const wxString path = CutAtHash(m_LocatedFiles.front());
                m_LocatedFiles.clear();
                ExpandToPath(path, true, true, 0, false);
            }
            else if (m_LocatedFiles.empty())
                AddToStatus(LoadStringResource(IDS_DEPOT_LOCATE_ONLY_DELETED).ToStdWstring(),
                            kStatusWarning);
        }
    }
    // lines refers into the command and must not be used after this.
    command.reset();
    depotops::StatusBar(0);
    if (m_LocatedFiles.empty()) return;
    OpenFindDialog();
}

// ---------------------------------------------------------------------------
// What other windows ask

intptr_t CDepotTreeCtrl::OnGetDepotSelection(uintptr_t list, intptr_t skipRemote)
{
    // The message carries the address of the caller's own vector as a number. It is filled in
    // place and the same address is returned, or 0 for null.
    auto* specs = reinterpret_cast<std::vector<std::wstring>*>(list);
    if (!specs) return 0;
    GetSelectedSpecs(*specs, false, skipRemote != 0, false);
    return reinterpret_cast<intptr_t>(specs);
}
#include <algorithm>
