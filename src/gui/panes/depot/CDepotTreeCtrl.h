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

#include "CIntegContinue.h"
#include "CMultiSelTreeCtrl.h"
#include "CPagedObArray.h"
#include "CQxDOleDataSource.h"
#include "CQxFileStats.h"
#include "CQxPaneContent.h"
#include "IQxIntegrateDialog.h"
#include "MessageBus.h"

#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CCmd_Add;
class CQxMenu;
class CCmd_Diff;
class CCmd_DirStat;
class CCmd_Files;
class CCmd_PrepBrowse;
class CCmd_PrepEdit;
class CCmd_Depots;
class CCmd_Diff2;
class CCmd_Diff;
class CCmd_Get;
class CCmd_History;
class CCmd_Integrate2;
class CCmd_ListOpStat;
class CCmd_Opened;
class CCmd_Refresh;
class CCmd_Revert;
struct CQxHistoryClosing;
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
    // View modes, as "ShowEntireDepot" holds them.
    static constexpr int kModeClientView = 0;
    static constexpr int kModeEntireDepot = 1;
    static constexpr int kModeLocal = 2;
    static constexpr int kModeLocalAll = 3;

    CDepotTreeCtrl(wxWindow* parent, wxWindowID id);
    ~CDepotTreeCtrl() override;

    // CQxPaneContent
    wxWindow* GetWnd() override { return this; }
    int GetSelectedCount() override { return CMultiSelTreeCtrl::GetSelectedCount(); }
    bool GetSelectedSpecs(std::vector<std::wstring>& specs) override;
    void ExpandToPath(const wxString& path, bool select = true) override;
    bool IsExpanding() const override { return m_bLocatePending; }
    void LocateFiles(const wxString& spec) override;
    void BeginLocateBatch() override;
    int EndLocateBatch() override;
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
    // Opens the tree down to a depot or local path and selects what it
    // reached. top: a whole path from outside (converted to the view's
    // syntax by fstat or where under the key when it differs); load:
    // folders not loaded yet may load (the walk then goes on in the
    // folder's reply); silent: the not-found warning is not shown.
    void ExpandToPath(const wxString& path, bool top, bool load, int key, bool silent);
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
    // the path (a waited where, no lock); unchanged when unmapped, and
    // then *converted (when given) is false.
    wxString ToDepotPath(const wxTreeItemId& item = wxTreeItemId(), bool* converted = nullptr);
    wxString ToDepotPath(const wxString& path, bool* converted = nullptr);
    // In one of m_RemoteDepots (by its "//name", exactly).
    bool IsRemoteDepotPath(const wxString& path) const;
    // CountFilesBelow summed over the selection; -1 as soon as one is.
    int CountSelectedFiles();
    // The items the locates of a batch reached become the selection;
    // false when they reached none.
    bool SelectLocatedItems();
    // The files reply of LocateFiles: one file is located, several listed.
    void OnFilesDone(CCmd_Files* command);
    // WM_GET_DEPOT_SELECTION: fills the list (a std::vector<std::wstring>)
    // with the selection's specs, remote-depot files left out with
    // skipRemote; answers the list's address.
    intptr_t OnGetDepotSelection(uintptr_t list, intptr_t skipRemote);

    // --- File operations and their replies ----------------------------
    // (CDepotTreeOperations.cpp, CDepotTreeReplies.cpp)
    // Sync of the selection; suffix goes after every spec ("#none" with
    // remove).
    void SyncSelection(bool preview, bool force, bool remove, const wxString& suffix);
    void ForceSyncToHead();
    void ForceSyncHaveRevisions();
    // m_WorkList's specs force-synced at revision ("#head", "#have"), or
    // back to their have revisions at any server level.
    void ForceSyncWorkListTo(const wchar_t* revision);
    void RestoreWorkListHaveRevisions();
    void CustomSync();
    void OpenForEditOrAdd();
    void MarkForDelete();
    // 3 lock, 4 unlock.
    void RunListOp(int op);
    void RevertSelection();
    void RecoverDeleted();
    void AddRecoveredFiles();
    void Reconcile();
    // The custom-sync dialog's answer (button 1079-1082, else close).
    void OnSyncOptionsChosen(int button, const wxString& revision);
    void OnRevertUnchangedDone(CCmd_Revert* preview);
    void OnReconcileDiffDone(CCmd_Diff* diff, wchar_t mode);
    void OnSyncDone(CCmd_Get* command);
    // kind 1265: updated lines, 1335: deleted lines.
    void ApplySyncLines(int kind, const std::list<std::wstring>& lines);
    void OnListOpStatDone(CCmd_ListOpStat* command);
    void ApplyListOpResults(CCmd_ListOpStat* command);
    void ApplyRevertLines(CCmd_ListOpStat* command);
    // A file no longer opened here (a depot path without revision).
    void OnPaneFileUpdate(const wxString& depotPath);
    // recovered: the reply of recover deleted.
    void OnAddDone(std::unique_ptr<CCmd_Add> command, bool recovered);
    void OnRefreshDone(CCmd_Refresh* command);
    // The custom-sync dialog while it is open.
    wxWindow* GetCustomSyncDialog() const { return m_pCustomGetDlg; }
    const std::vector<std::wstring>& GetWorkList(int which) const
    {
        return which == 1 ? m_WorkList : which == 2 ? m_WorkList2 : m_WorkList3;
    }
    // The changelist of edits and deletes, 0 the default one.
    int m_nTargetChange = 0;
    // Set when the sync before an edit updated no file; read and cleared
    // by the next OpenForEditOrAdd.
    int m_nSyncFirstDone = 0;
    // The viewer of the next temporary-copy view, as the pending pane set it.
    wxString m_NextViewer;
    // Used within the operations' sources only.
    void BindOperations();
    void OnOperationReply(guiplatform::QxMessageEvent& event);
    // The pending pane's bus target, 0 without one.
    guiplatform::TargetId PendingTarget() const;
    // Drawing off (false) or on in the tree and, with both, the pending pane.
    void SetDrawing(bool on, bool both);
    // The spec of a file for a sync: depot path with overlay mappings or
    // '%' in it, else the client path.
    wxString SyncSpecOf(const CQxFileStats& file) const;
    // The item's text and image from its record.
    void RenewFileItem(const wxTreeItemId& item, CQxFileStats& file, bool text);
    std::vector<std::wstring> m_WorkList2;
    std::vector<std::wstring> m_WorkList3;
    wxWindow* m_pCustomGetDlg = nullptr;
    int m_nRevertFilterMode = 0;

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
    bool m_bLocateSelect = true;
    bool m_bNextLocateSelects = true; // the pane interface's select, for its walk
    // A silent walk stays silent when a folder load continues it.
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
    // A path of the other syntax made the view's (done: it was the
    // client root, whose item is now m_hLocateItem); false when it maps
    // to nothing.
    bool ConvertLocatePath(wxString& path, int key, bool& done);
    // One component of the walk below m_hLocateItem (from the roots with
    // top).
    void LocateStep(const wxString& path, bool top, bool load, int key, bool silent);
    void SelectLocateItem();
    std::vector<wxTreeItemId> m_LocatedItems;
    wxString m_LocateSpec;
    CCmd_Files* m_pFilesCmd = nullptr; // the running search; its reply deletes it
    std::vector<std::wstring> m_LocatedFiles;

    // --- Tree services and viewing (CDepotTreeServices.cpp, CDepotTreeViewing.cpp)
public:
    // The view request: what ViewFile and the replies of its commands
    // carry out. It exists while viewItem or viewPath is set.
    struct ViewRequest
    {
        std::wstring viewer; // "SHELLEXEC": the program associated with the file
        wxTreeItemId viewItem;
        std::wstring viewPath;
        bool edit = false;
        bool text = false;
        std::wstring fileType; // the item's head type, empty for a handed-in path
    };
    ViewRequest m_View;

    // One stored bookmark slot.
    struct BookmarkSlot
    {
        std::wstring text;
        bool subMenu = false;
    };
    enum BookmarkResult
    {
        kBookmarkStored,
        kBookmarkDuplicate,
        kBookmarkFull,
    };
    // Places bookmark among the slots: into the first sub-menu heading's
    // slot, moving the slots from there down to the first empty one by
    // one, else into the first empty slot.
    static BookmarkResult PlaceBookmark(std::vector<BookmarkSlot>& slots,
                                        const std::wstring& bookmark);
    void AddBookmark(const wxString& path);
    void ViewWithRecentViewer(int index);
    void ChooseViewer();
    void BrowseViewer();
    void AnnotateSelection(bool allRevisions, bool withChanges);
    void OnDepotFileStates(const std::vector<const CQxFileStats*>& states);
    // The open requests of other windows: choice 0-4 a recent viewer, 10
    // the associated program, 100 the viewer dialog, 1000 a program file.
    void OnOpenRequest(int choice);

    void ViewFile();
    void ViewWithAssociation();
    void LaunchViewer();
    void OnPrepBrowseDone(CCmd_PrepBrowse* command);
    void OnPrepEditDone(CCmd_PrepEdit* command);
    void OnDepotOpenFile(const wxString& path, const CQxFileStats* file);
    void OnExplore();
    void OnCommandPrompt();
    bool IsTempViewExtension(const wxString& path) const;
    bool ExtensionInOpenForEditList(const wxString& extension) const;

    // A read-only copy of source in folder, named by name(attempt) for the
    // attempts 0 to 99. The copy never has execute permission.
    enum CopyResult
    {
        kCopyMade,
        kCopySourceMissing,
        kCopyDiskFull,
        kCopyNoName,
    };
    static CopyResult MakeReadOnlyCopy(const std::wstring& source, const std::wstring& folder,
                                       const std::function<std::wstring(int)>& name,
                                       std::wstring& copy);
    // Copies the rest of in to out: 0 or the errno value.
    static int CopyFileContent(int in, int out);
    // A server or workspace name as one file-name component: the part
    // after the last separator of either kind, control and reserved
    // characters made "_", never "." or "..".
    static std::wstring CopyNamePart(const std::wstring& name);
    // A file a viewer must never be handed to the desktop's opener for:
    // executables, scripts and desktop entries by extension, by their
    // first bytes, by execute permission or by an executable file type.
    static bool IsProgramFile(const std::wstring& path, const std::wstring& fileType);

private:
    void OnServicesMessage(guiplatform::QxMessageEvent& event);
    void OnServicesCommand(wxCommandEvent& event);
    void BindServices();
    void PrintRevision(const wxString& path, const CQxFileStats& file);
    // The local folder of a folder item as the file manager gets it;
    // *cancelled (when given) tells that the user ended the server's wait.
    wxString LocalFolderOfItem(const wxTreeItemId& item, bool* cancelled = nullptr);
    wxTreeItemId ExploreItem();

    // --- Diff, history, file information and integrate ----------------
    // (CDepotTreeDiff.cpp, CDepotTreeIntegrate.cpp)
public:
    // The single-item inquiries act on the anchor item (the first
    // selected one when the anchor is gone).
    wxTreeItemId GetAnchorItem() const;
    void OnDiffHave();
    void OnDiffTwo();
    void OnHistory();
    void OnFileInfo();
    void OnDiffDone(std::unique_ptr<CCmd_Diff> command);
    void OnDiff2Done(std::unique_ptr<CCmd_Diff2> command);
    void OnHistoryDone(std::unique_ptr<CCmd_History> command);
    void OnHistoryClosed(wxWindow* window, std::unique_ptr<CQxHistoryClosing> closing);
    void OnFileInfoDone(std::unique_ptr<CCmd_Opened> command);
    wxWindow* GetDiff2Output() const { return m_pDiff2Output; }
    // Every integrate: by specs (0), by branch (branch mode, the branch
    // chosen first unless named), as rename (preset), and for the
    // branches and submitted panes (a changelist and its specs).
    void Integrate(bool branchMode, const std::wstring& branch, bool wholeDepot, int change,
                   const std::vector<std::wstring>* specs, bool preset, int value);
    bool OpenIntegrateDialog(bool branchMode, const std::wstring& branch, bool wholeDepot,
                             int change, const std::vector<std::wstring>* specs, bool preset,
                             int value, int kind);
    void OnBranchChosen(const std::wstring& branch);
    void OnIntegrateSpecsChosen(int button);
    bool RunIntegrate(bool syncFirstPass);
    void OnIntegrate2Done(std::unique_ptr<CCmd_Integrate2> command);
    void SyncBeforeIntegrate(const std::vector<std::wstring>& affected);
    IQxIntegrateDialog* GetIntegrateDialog() const { return m_pIntegDlg.get(); }
    const CIntegContinue& GetIntegContinue() const { return m_IntegContinue; }
    const std::vector<std::wstring>& GetIntegKeptSelection() const { return m_IntegKept; }

private:
    void BindInquiries();
    void BindIntegrate();
    // The main window's menu and toolbar reach these commands of the tree
    // while the depot pane is the active one.
    void RouteFromFrame(std::initializer_list<uint32_t> commands);
    void OnFrameCommand(wxCommandEvent& event);
    void OnFrameCommandUpdate(wxUpdateUIEvent& event);
    void OnInquiryMessage(guiplatform::QxMessageEvent& event);
    void OnIntegrateMessage(guiplatform::QxMessageEvent& event);
    // The spec of a file item for a server command: its depot path in
    // the local views.
    wxString InquirySpec(const wxTreeItemId& item) const;
    wxWindow* m_pDiff2Output = nullptr;
    std::unique_ptr<IQxIntegrateDialog> m_pIntegDlg;
    // The request kept while the branches pane is asked for a branch.
    struct IntegRequest
    {
        int kind = 0, change = 0, value = 0;
        bool branchMode = false, wholeDepot = false, preset = false;
    } m_IntegRequest;
    std::vector<std::wstring> m_IntegSources, m_IntegTargets;
    std::vector<std::wstring> m_IntegSavedSources, m_IntegSavedTargets;
    std::vector<std::wstring> m_IntegKept, m_IntegChangeChoices;
    CIntegContinue m_IntegContinue;
    bool m_bIntegWaitCursor = false;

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
    // The locate's spec kept while a filter search runs (m_LocateSpec
    // and m_LocatedFiles are the locate's own, above).
    wxString m_SavedLocateSpec;
    bool m_bFindFocusSpec = false;
    // Cleared by itself when the main window closes the dialog.
    wxWeakRef<wxWindow> m_pFindDlg;

    // --- Command rules and the context menu -----------------------------
    // (CDepotTreeCommands.cpp, CDepotTreeContextMenu.cpp)
public:
    // The update rule of a command: enabled, and the menu text where the
    // rule gives one (else empty). False for a command without a rule.
    bool GetCommandState(uint32_t id, bool& enabled, wxString& text);
    // Builds and tracks the context menu; screen is the point of a mouse
    // click, wxDefaultPosition one from the keyboard.
    void ShowContextMenu(const wxPoint& screen);
    // Set only while the context menu is tracked: some texts differ there.
    bool IsContextMenuActive() const { return m_bContextMenuActive; }
    // Tests: receives the built menu (its item states brought up to date)
    // and the screen point instead of tracking it.
    static void SetContextMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook);

private:
    struct CommandFacts;
    struct CommandRule; // one per command id, in CDepotTreeCommands.cpp
    CommandFacts GatherCommandFacts();
    void BindCommandRules();
    void OnCommandUpdate(wxUpdateUIEvent& event);
    // The pane control a forwarded command goes to; null when none.
    wxWindow* ForwardTarget(uint32_t id) const;
    void AskForwardTarget(uint32_t id, wxUpdateUIEvent& event);
    void OnForwardedCommand(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    // The short menu of a folder marked empty.
    void BuildEmptyFolderMenu(CQxMenu& menu);
    // The whole menu for the selection, from its rows.
    struct MenuRow; // in CDepotTreeContextMenu.cpp
    void BuildSelectionMenu(CQxMenu& menu, bool target, wxPoint& at);
    void TrackContextMenu(CQxMenu& menu, const wxPoint& at);
    bool m_bContextMenuActive = false;
    wxPoint m_ContextMenuPoint;
    // --- Command actions (CDepotTreeActions.cpp) ----------------------
public:
    // Double click and Enter on an item: by "DoubleClickOption".
    void ActivateItem(const wxTreeItemId& item) override;
    // The selection's depot paths (57634) or client paths, a line each,
    // to the clipboard; the text copied, empty (and a beep) when nothing.
    wxString CopySelectedPaths(bool clientPaths);
    // Every item beside the first selected one becomes the selection.
    void SelectSiblings();
    // The local folder the add-files dialog starts in: the one selected
    // folder's; empty without one or when the server maps it to none
    // (*cancelled, when given, tells that the user ended the wait).
    wxString AddFilesFolder(bool* cancelled = nullptr);
    // The selected local-only files deleted from the disk after a
    // question; each checked again first (MayDeleteLocalFile).
    void DeleteLocalFiles();
    // A file item of the local view with every file, not in the depot,
    // not opened, a plain file (no link) under the client root; path: the
    // item's path.
    bool MayDeleteLocalFile(const wxTreeItemId& item, wxString& path) const;
    // The status line of a file unlink refused with error.
    static wxString DeleteFailureText(const wxString& path, int error);
    // The selected opened file's changelist submitted from the pending
    // pane, once the server is free.
    void SubmitFromDepot();
    // The next (or previous) file of the find list after the selection.
    void SelectFoundFile(bool next);
    // The find dialog over the selected folder's files.
    void FindUnderFolder();
    // A recent viewer chosen in the remove-viewer dialog leaves the list.
    void RemoveViewer();
    // The edit commands' question about files opened elsewhere; false
    // when the user declines.
    bool ConfirmEditOpenedElsewhere();

private:
    void BindActions();
    void OnActionCommand(wxCommandEvent& event);
    void OnActionsDoubleClick(wxMouseEvent& event);
    void OnActionsScroll(wxScrollWinEvent& event);
    void SendSubmitToPending(int change);
    // Waits for the server's lock before the submit goes on.
    std::unique_ptr<wxTimer> m_pSubmitWait;
    int m_nSubmitChange = -1;
    // --- Drag and drop (CDepotTreeDrag.cpp) ----------------------------
public:
    // The local files a drag of the selection hands to other programs,
    // every name followed by a NUL (copies for files whose workspace file
    // stands for the have revision, as viewing decides); the count of
    // characters, 0 when nothing may be dropped. Built once per drag.
    size_t GetDropFileList(wchar_t* buffer);
    // Shared with viewing (CDepotTreeViewing.cpp):
    // What a view of the file item shows: the revision printed by the
    // server, the workspace file (differs: though it was changed), or a
    // read-only copy of the workspace file, which is the revision.
    enum ViewSource
    {
        kViewPrint,
        kViewWorkspace,
        kViewCopy,
    };
    ViewSource ChooseViewSource(const CQxFileStats& file, const wxString& path,
                                bool& differs) const;
    // The copy of kViewCopy in the temporary-files folder, named for the
    // have revision and leaf; kept for the clean-up at exit.
    CopyResult MakeRevisionCopy(const CQxFileStats& file, const std::wstring& leaf,
                                std::wstring& copy);
    // A new drag of the selection: the next serial number, the drop kind
    // and the deferred selection cleared; files: the data offers the
    // local files besides the depot format.
    CQxDOleDataSource& PrepareDrag(bool files);
    CQxDOleDataSource& GetDragSource() { return *m_pDragSource; }
    // WM_DROP_POINT: the kind and the screen point (x low word, y high).
    void OnDropPoint(uintptr_t kind, intptr_t point);
    // What a drop reported by a pane leads to, once the drag has ended;
    // true when the tree acted on it.
    bool FollowDrop(bool rightButton);
    // The right-button release: the context menu at point (client).
    void OnRButtonUp(const wxPoint& point);
    // CQxPaneContent: the tree as a drop target (client coordinates).
    wxDragResult DragEnter(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    void DragLeave() override;
    wxDragResult DragOver(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    bool Drop(wxDataObject* data, wxDragResult effect, wxPoint point) override;
    // The dropped text cut to the path it names and expanded to or
    // located.
    void DropText(const wxString& text);
    // The path a dropped text names: itself when it begins with '/' or a
    // drive, else the first depot path or drive path in it.
    static wxString PathOfDroppedText(const wxString& text);
    int GetDropKind() const { return m_nDropKind; }
    wxPoint GetDropPoint() const { return m_ptDrop; }
    int GetDragSerial() const { return m_nDragSerial; }
    // Test seam: the popup of a right-button drop on the pending pane;
    // answers the chosen command (0: none).
    std::function<uint32_t(wxMenu&, const wxPoint&)> m_DropMenuHook;

protected:
    bool TryBeginDrag(const wxTreeItemId& item) override;

private:
    void BindDrag();
    void OnDragMessage(guiplatform::QxMessageEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnRightMotion(wxMouseEvent& event);
    void BeginRightDrag();
    void ApplyDeferredSelection();
    // Sends the command to the pane's window (none: nothing).
    static void SendPaneCommand(wxWindow* pane, uint32_t command);
    void ShowDropMenu(const wxPoint& at);
    bool CollectDropNames(std::vector<std::wstring>& names);
    std::unique_ptr<CQxDOleDataSource> m_pDragSource;
    bool m_bInOwnDropCheck = false;
    bool m_bDragging = false;
    int m_nDragSerial = 0;
    int m_nDropKind = 0;
    wxPoint m_ptDrop;
    // Bit 1: clear the selection, bit 2: select the pressed item, once a
    // right-button drag enters the tree.
    int m_nDeferredSel = 0;
    wxTreeItemId m_hRightPressed;
    bool m_bRightPending = false;
    wxPoint m_ptRightPress; // client
    wxRect m_rcRightStart;  // screen
    bool m_bDropAccepted = false;
    bool m_bDropText = false;
};
