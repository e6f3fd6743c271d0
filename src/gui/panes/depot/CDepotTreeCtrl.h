// CDepotTreeCtrl: the depot pane's tree. It shows the depot in depot
// syntax (view modes 0 client view and 1 entire depot) or the workspace
// in local syntax (2 its depot files, 3 also the files the depot lacks).
//
// Folders exist only as items: a folder's path is rebuilt from the texts
// of its ancestors. Folder texts begin with a blank, which keeps them
// apart from file names. Item data: -1 for a folder not loaded yet, -2
// once loaded, and for a file the index of its record in m_Files; each
// record holds its item back.
//
// Loading (CDepotTreeRefresh.cpp): a refresh lists the depots, reopens
// the folders that were open and ends by starting the pending pane's
// changes listing under the same server-lock key; a folder loads when it
// is opened. Replies come as bus messages; a reply to a tree that has
// gone is dropped by the bus.
//
// User-interface thread only.
#pragma once

#include "CMultiSelTreeCtrl.h"
#include "CPagedObArray.h"
#include "CQxFileStats.h"
#include "CQxPaneContent.h"
#include "MessageBus.h"

#include <wx/weakref.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CCmd_DirStat;
class CCmd_Depots;
class CQxCommand;
class CQxSettings;
namespace guiplatform
{
class QxMessageEvent;
}

class CDepotTreeCtrl : public CMultiSelTreeCtrl, public CQxPaneContent
{
public:
    // Item data of folders and roots.
    static constexpr int kNotLoaded = -1;
    static constexpr int kLoaded = -2;
    // Images of roots and folders in the view image list.
    static constexpr int kImageRemoteDepot = 0;
    static constexpr int kImageDepot = 1;
    static constexpr int kImageFolder = 2;
    static constexpr int kImageFolderOpen = 20;
    // Refresh modes.
    static constexpr int kRefreshFull = 1;
    static constexpr int kRefreshFolder = 2;
    static constexpr int kRefreshExpanded = 3;

    CDepotTreeCtrl(wxWindow* parent, wxWindowID id);
    ~CDepotTreeCtrl() override;

    // CQxPaneContent
    wxWindow* GetWnd() override { return this; }
    int GetSelectedCount() override { return CMultiSelTreeCtrl::GetSelectedCount(); }
    bool GetSelectedSpecs(std::vector<std::wstring>& specs) override;
    void ExpandToPath(const wxString& path, bool select = true) override;
    bool IsExpanding() const override { return m_bLocatePending; }
    void RefreshAfterTool() override { Refresh(true, 0); }

    // --- The model ---------------------------------------------------
    void ClearTree();
    wxTreeItemId InsertTreeItem(const wxString& text, int image, int itemData,
                                const wxTreeItemId& parent);
    // 1 when the folder is in the tree, 0 when the filter leaves it out.
    int AddFolderPath(const wxString& path);
    // Takes the record: stores it under a new item or frees it.
    int AddFileItem(std::unique_ptr<CQxFileStats> file);
    // Follows existing folders below m_hCurParent from position n.
    void DescendToFolder(const wxString& path, size_t& n);
    wxTreeItemId FindRootItem(const wxString& text);
    wxTreeItemId FindFileItem(const wxString& folder, const wxString& name);
    wxTreeItemId FindSiblingByName(const wxString& path, const wxTreeItemId& start, bool backwards);
    // Folders end with the separator, files do not.
    wxString GetItemPath(const wxTreeItemId& item) const;
    wxString GetItemName(const wxTreeItemId& item) const;
    wxString GetItemHaveRev(const wxTreeItemId& item) const;
    wxString GetItemHeadRev(const wxTreeItemId& item) const;
    wxString GetItemFileType(const wxTreeItemId& item) const;
    bool IsFolderItem(const wxTreeItemId& item) const;
    bool IsTopLevelItem(const wxTreeItemId& item) const;
    bool IsDeletedUnsynced(const wxTreeItemId& item) const;
    bool IsOpenedItem(const wxTreeItemId& item) const;
    void DeleteItemAndEmptyParents(const wxTreeItemId& item);
    // -1 when a folder below has no child items.
    int CountFilesBelow(const wxTreeItemId& item) const;
    void SetCaption(int mode);
    // The item's data (-1, -2 or a record index); -1 for the root.
    int GetItemValue(const wxTreeItemId& item) const;
    void SetItemValue(const wxTreeItemId& item, int value);
    // The record of a file item; null for any other.
    CQxFileStats* GetFileRecord(const wxTreeItemId& item) const;
    int GetFileCount() const { return m_FileCount; }
    int GetRootCount() const { return m_RootCount; }
    int GetRefreshMode() const { return m_RefreshMode; }
    const std::vector<std::wstring>& GetDepotRoots() const { return m_DepotRoots; }
    const std::vector<std::wstring>& GetRemoteDepots() const { return m_RemoteDepots; }
    wxChar GetSeparator() const { return m_Separator; }

    // --- Loading -----------------------------------------------------
    void Refresh(bool keepOpenFolders, int key);
    void OnRefresh();
    bool ExpandFolder(const wxString& spec);
    void RefreshExpanded(int key);
    void FstatAllFiles(int key);
    void StartPendingRefresh(int key);
    void SaveExpandedState();
    void SaveExpandedUnder(const wxTreeItemId& item, const wxString& prefix);
    // Expands to a depot or local path; select: selects what it reached.
    // load: folders not loaded yet may load (the walk then continues in
    // the folder's reply); silent: no beep when the path is not found.
    void ExpandToPath(const wxString& path, bool select, bool load, int key, bool silent);
    // A filter, kept across refreshes (mode 2: opened on this client, 3:
    // a list of files).
    void ClearFilter(bool refresh);
    bool IsFilterActive() const { return m_bFilterActive; }

    // Reply handlers.
    void OnDepotsDone(CCmd_Depots* command);
    void OnDirStatDone(CCmd_DirStat* command);
    void OnDirStatFolderDone(CCmd_DirStat* command);
    void OnFstatDone(guiplatform::QxMessageEvent& event);
    // The opened states the local views' folder listing reads: copies.
    void OnGetDepotState(uintptr_t request);

    // --- Locating and selection ---------------------------------------
    // The predicates walk the selected items and look at file items only;
    // "local view only" ones answer false in view modes 0-2. The cached
    // ones compute once per idle pass (see SelectionCacheSlot).
    bool SelectionAllLocalOnly();      // local view only; a folder: false
    bool SelectionAllHaveClientPath(); // folders passed over
    bool SelectionAllNotInDepot();     // local view only
    bool SelectionAllUnopenedOrAdd();  // local view only
    bool SelectionHasAddable();        // local view only
    bool SelectionHasDeletedUnsynced();
    bool SelectionHasEditable();
    bool SelectionHasFolder() override;
    bool SelectionHasRemoteFile();
    bool SelectionHasLocalFile() override;
    bool SelectionHasUnlockedOpened();
    bool SelectionHasOutOfDate();
    bool SelectionHasOpened();
    bool SelectionHasIntegrateEditable();
    bool SelectionHasOpenedByOther();
    bool SelectionHasRecoverable();
    bool SelectionHasSyncedUnopened();
    bool SelectionHasLockedByMe();
    bool SelectionIsOneLocalFile();
    // One file selected that is open here (busy false), or that has a
    // client path and no exclusive open elsewhere (busy: the server is).
    bool OkToOpenSingleInEditor(bool& busy);

    // The specs of the selected items in selection order: folders as
    // "path/...", local paths with "@#%*" escaped and files as depot
    // paths with useDepot (or a '%' in the depot path) unless unescaped;
    // remote-depot paths left out with skipRemote.
    void GetSelectedSpecs(std::vector<std::wstring>& specs, bool useDepot, bool skipRemote,
                          bool unescaped);
    // The first selected item's path, its trailing separator kept only
    // when it is expanded; empty with no selection.
    wxString GetSelectedPath();
    // False as soon as a selected file has no client path; folders are
    // passed over.
    bool GetSelectedLocalPaths(std::vector<std::wstring>& paths) override;
    // The tree's own records (not copies), as GetSelectedLocalPaths.
    bool GetSelectedFileObjects(std::vector<CQxFileStats*>& files);
    // A depot path for the item (the first selected one when invalid) or
    // the given path: a file's depot path, else the server's mapping of
    // the path (synchronous where, no lock); unchanged when unmapped.
    wxString ToDepotPath(const wxTreeItemId& item = wxTreeItemId());
    wxString ToDepotPath(const wxString& path);
    // In one of m_RemoteDepots (by its "//name", exactly).
    bool IsRemoteDepotPath(const wxString& path) const;
    // CountFilesBelow summed over the selection; -1 as soon as one is.
    int CountSelectedFiles();

    // The opened files the local views show (handed over by the pending
    // pane); the tree owns them.
    CQxFileStatsList m_OpenedStates;
    guiplatform::TargetId GetBusTarget() const { return m_BusTarget; }

protected:
    void ShowHoverInfo(const wxTreeItemId& item) override;
    bool OnExpandItem(const wxTreeItemId& item) override;
    bool OnCollapseItem(const wxTreeItemId& item) override;
    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;

public:
    // The hover text of a file record (the status bar's message).
    wxString FormatHoverText(const CQxFileStats& file, const wxString& itemText) const;

private:
    friend class CDepotTreeTestAccess;
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    bool IsLocalView() const;
    int ViewMode() const;
    bool SortByExtension() const;
    // The folder walk shared by the two adders.
    void ClimbToCommonFolder(const wxString& path, bool stopAtSeparator);
    void AddMissingFolders(const wxString& path, size_t n, bool markLoaded);
    // The name of a child of m_hCurParent as the descent compares it.
    wxString DescentName(const wxTreeItemId& item) const;
    // A folder's name: its text without the leading blank and the
    // empty-folder mark.
    wxString DropLeadingBlankText(const wxTreeItemId& item) const;
    // Where a new file goes among parent's children with sort by
    // extension (an invalid id: first).
    wxTreeItemId ExtensionPosition(const wxTreeItemId& parent, const wxString& text,
                                   bool& first) const;
    bool FilterHasPathBelow(const wxString& folder) const;
    bool FilterHasPath(const wxString& path) const;
    bool FileWanted(const CQxFileStats& file) const;
    wxString ClientRootFolder() const;
    // Bulk insertion: items are appended and each parent sorted once at
    // the end.
    void BeginBulk();
    void EndBulk();
    void RestoreSelection(int key, bool allowLoad);
    void RestoreTopItem();
    void ReopenFolders(bool& skipped);
    void AddDirStatResults(CCmd_DirStat* command, bool folderReply, int& added, int& folders,
                           wxTreeItemId& above, wxTreeItemId& lastFolder);
    void StartDepots(int key);
    void RunLocateStep(bool select, bool load, int key, bool silent);

    // Working state of the adders and finders, valid within one reply.
    wxString m_CurFolderPath;
    wxString m_NotFoundPrefix;
    wxTreeItemId m_hCurParent;
    int m_FileCount = 0;
    int m_RootCount = 0;
    int m_RefreshMode = 0;
    bool m_bPendingReloadSent = false;
    CPagedObArray m_Files;
    std::vector<std::wstring> m_WorkList;
    std::vector<std::wstring> m_ExpandedPaths;
    wxString m_TopVisiblePath;
    std::vector<std::wstring> m_SavedSelection;
    std::vector<std::wstring> m_DepotRoots;
    std::vector<std::wstring> m_RemoteDepots;
    // Locating.
    wxString m_RemainingPath;
    wxString m_LocatePath;
    wxTreeItemId m_hLocateItem;
    bool m_bLocateSelect = false;
    bool m_bLocateSilent = false;
    bool m_bCollectLocated = false;
    bool m_bLocatePending = false;
    bool m_bUserExpanded = false;
    wxChar m_Separator = '/';
    bool m_bLocalView = false;
    // The filter.
    bool m_bFilterActive = false;
    int m_FilterMode = -1;
    std::vector<std::wstring> m_FilterPaths;
    wxString m_FilterPort, m_FilterClient;
    // A reply with more files than "ExtSortMax" inserts by name: the
    // setting itself stays as the user left it.
    bool m_bExtSortSuspended = false;
    // Automatic refreshes after a password or login request since the
    // user's last refresh: one, then the error stands.
    int m_nLoginRetries = 0;
    bool m_bRetrying = false;
    bool m_bBulk = false;
    std::vector<wxTreeItemId> m_BulkParents;
    bool m_bOwnSort = false;
    guiplatform::TargetId m_BusTarget = 0;
    // Raised by every clearing: replies name items of one generation.
    int m_nGeneration = 0;

    // Locating and selection
    // The cached predicates: each keeps the idle pass it was computed in.
    enum SelectionCacheSlot
    {
        kCacheAllLocalOnly,
        kCacheAllHaveClientPath,
        kCacheAllNotInDepot,
        kCacheHasAddable,
        kCacheHasEditable,
        kCacheHasFolder,
        kCacheHasLocalFile,
        kCacheHasUnlockedOpened,
        kCacheHasOutOfDate,
        kCacheHasOpened,
        kCacheHasLockedByMe,
        kCacheSlots
    };
    struct CachedAnswer
    {
        uint32_t stamp = 0;
        bool value = false;
    };
    CachedAnswer m_SelectionCache[kCacheSlots];
    template <class Compute> bool Cached(SelectionCacheSlot slot, Compute compute);
    // Some selected file passes the test (walked from the last).
    template <class Test> bool AnySelectedFile(Test test) const;
    // Every selected file passes it (folders passed over).
    template <class Test> bool AllSelectedFiles(Test test) const;
    // The depot-syntax escape of a local path holding "@#%*".
    static wxString EscapeLocalPath(const wxString& path);

    // --- Filters and find (CDepotTreeFilters.cpp) ---------------------
public:
    // The kinds of filter.
    static constexpr int kFilterOpenedAnywhere = 1;
    static constexpr int kFilterOpenedHere = 2;
    static constexpr int kFilterSpecList = 3;
    static constexpr int kFilterFound = 4;

    // Opened files (on any client or on this one); the filter changes
    // only when the reply lists some.
    void FilterToOpened(bool allClients);
    // One name or spec a line; every line is searched and what all of
    // them find becomes the filter.
    void FilterBySpecList(const wxString& text);
    void LocateNextSpec();
    // Appends the paths (cut at '#'), marks the filter active and shows
    // it in the caption.
    void AddToFilter(const std::vector<std::wstring>& lines);
    // The filter becomes exactly these paths, of the given kind, for the
    // current port and client.
    void UseAsFilter(const std::vector<std::wstring>& lines, int mode);
    // Converts the filter's paths to the syntax of the view being loaded:
    // true when a conversion started (its reply refreshes again).
    bool RefilterSpecList(int key);
    void OpenFindDialog();
    // The filter dialog (modal).
    void OpenFilterDialog();
    // The part of a files reply that builds a filter: the reply's lines,
    // newest first as the files command gives them.
    void OnFilterSearchDone(const std::list<std::wstring>& results);
    void OnOpenedDone(class CCmd_Opened* command);
    intptr_t OnDepotFilterOpened(uintptr_t which);
    intptr_t OnGetDepotFilter(int* mode) const;
    intptr_t OnFindFilesResult(class CFindFilesDlg* dialog);
    bool IsBuildingFilter() const { return m_bBuildingFilter; }
    int GetFilterMode() const { return m_FilterMode; }
    const std::vector<std::wstring>& GetFilterPaths() const { return m_FilterPaths; }
    const wxString& GetFilterText() const { return m_FilterText; }
    class CFindFilesDlg* GetFindDialog() const;

private:
    void BindFilterCommands();
    void OnFilterMessage(guiplatform::QxMessageEvent& event);
    // A spec search for a filter being built; false when it did not start.
    bool SearchFilterSpec(const wxString& spec);
    void EndFilterBuilding();
    void OnRefilterDone(class CCmd_Fstat* command);
    wxString CurrentPort() const;
    wxString CurrentClient() const;

    wxString m_FilterText;
    bool m_bBuildingFilter = false;
    // The kind being built (3 or 4) and what its searches found so far:
    // the filter in force stays until the new one is ready.
    int m_BuildingMode = 0;
    std::vector<std::wstring> m_NewFilterPaths;
    // The filter's paths are client paths (a local view's).
    bool m_bFilterLocalPaths = false;
    // The syntax a running conversion turns the paths into (1 client
    // paths, 0 depot paths); -1 while none runs.
    int m_nRefilterTarget = -1;
    std::vector<std::wstring> m_RefilterSpecs;
    // Shared with the spec search of the locate.
    wxString m_SavedLocateSpec, m_LocateSpec;
    std::vector<std::wstring> m_LocatedFiles;
    bool m_bFindFocusSpec = false;
    // Cleared by itself when the main window closes the dialog.
    wxWeakRef<wxWindow> m_pFindDlg;
};
