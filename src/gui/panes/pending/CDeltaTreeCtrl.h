// CDeltaTreeCtrl: the tree of the pending changelist pane. Two roots:
// this client workspace's pending changelists, and (with
// "EnablePendingChgsOtherClients") those of other clients; under each
// changelist the files opened in it and the jobs it fixes.
//
// The tree keeps no list of changelists: a changelist is an item, and
// its number is read back from its text (CPendingItemText). Files are
// the only items that own a data object: their CDeltaFileData holds the
// CQxFileStats, freed with the item.
//
// The tree is loaded by a chain that the depot pane's refresh starts:
// WM_PENDING_RELOAD rebuilds the roots, StartChangesList runs the
// changes list under the refresh's server-lock key, its batches arrive
// as WM_CHANGES_DONE, and its end runs CCmd_Ostat under the same key;
// WM_OSTAT_DONE inserts the files, restores the view and gives the key
// back. Fixes and the other clients' files load when their item is
// first expanded. Other panes keep file items current with
// WM_PANE_FILE_UPDATE and WM_PENDING_FILE_STATE.
//
// Every message arrives over the message bus (GetBusTarget); all of it
// runs on the user-interface thread.
#pragma once

#include "CMultiSelTreeCtrl.h"
#include "CPendingItemText.h"
#include "CQxChange.h"
#include "CQxDropPathBuffer.h"
#include "CQxFileStats.h"
#include "CQxPaneContent.h"
#include "IQxPaneOperations.h"
#include "MessageBus.h"

#include <wx/dataobj.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCmd_AutoResolve;
class CCmd_Add;
class CCmd_Changes;
class CCmd_Diff;
class CCmd_Get;
class CCmd_ListOpStat;
class CCmd_Opened;
class CQxCommand;
class CCmd_EditSpec;
class CCmd_Delete;
class CCmd_Describe;
class IQxDescribeWindow;
struct QxDescribeSetup;
class CCmd_Revert;
class CCmd_Fix;
class CCmd_Fixes;
class CCmd_Ostat;
class CCmd_Resolve;
class CCmd_Resolved;
class CCmd_Unresolved;
class CQxFix;
class CQxResolveRequest;
class CQxSettings;
class wxMenu;
namespace guiplatform
{
class QxMessageEvent;
}

// The data of every item but the hidden root: the load state (-1 not
// loaded, -2 loaded, 0 plain) and the picture kind the item shows.
class CDeltaItemData : public wxTreeItemData
{
public:
    CDeltaItemData(int value, int image) : m_Value(value), m_Image(image) {}
    int m_Value;
    int m_Image;
};

// A file item's data: owns the file's state.
class CDeltaFileData : public CDeltaItemData, public CQxTreeFileItem
{
public:
    CDeltaFileData(std::unique_ptr<CQxFileStats> file, int image)
        : CDeltaItemData(0, image), m_File(std::move(file))
    {
    }
    bool IsUnresolved() const override { return m_File && m_File->m_Unresolved; }
    bool IsResolved() const override { return m_File && m_File->m_Resolved; }
    int GetMyOpenAction() const override { return m_File ? m_File->m_MyOpenAction : 0; }
    int GetOtherOpenAction() const override { return m_File ? m_File->m_OtherOpenAction : 0; }
    std::wstring GetFormattedChangeFile(bool showType, bool showAction) const override
    {
        return m_File ? m_File->GetFormattedChangeFile(showType, showAction) : std::wstring();
    }
    std::unique_ptr<CQxFileStats> m_File;
};

// A submit's local check, posted by its worker: the unchanged files, and
// whether a connection could be made at all.
struct CQxLocalCheckResult : guiplatform::MessagePayload
{
    std::vector<std::wstring> unchanged;
    bool usable = false;
};

// An opened-files reply being put into the tree a slice at a time: the
// reply, the chain's key (given back if the insertion is dropped) and
// where the walk stands. It travels in the message that goes on with it.
struct CQxOstatInsertion : guiplatform::MessagePayload
{
    ~CQxOstatInsertion() override;
    std::unique_ptr<CCmd_Ostat> command;
    int key = 0;
    size_t next = 0;
    int generation = 0;
    // The current changelist item persists across the walk; it is
    // looked up again by text when the opener or number changes.
    wxTreeItemId change;
    int lastNumber = -1;
    std::wstring lastOpener;
    bool first = true;
    bool addedOthers = false;
    bool toDepot = false;
    std::vector<std::unique_ptr<CQxFileStats>> depotList;
};

class CDeltaTreeCtrl : public CMultiSelTreeCtrl, public CQxPaneContent
{
public:
    // The reply target of a synchronous command of the tree (the local
    // check's probe on its worker, the new changelist's form holder): none.
    static constexpr guiplatform::TargetId kNoReplyTarget = 0;
    // 0 while never loaded or after a failed reload, 1 while a reload
    // runs, 2 once loaded.
    int GetLoadState() const { return m_nLoadState; }
    // The picture kinds of the items (cells of the view image list, but
    // for the two unresolved-changelist kinds, shown as kImageWarning).
    enum : int
    {
        kImageMyRoot = 3,
        kImageOtherRoot = 4,
        kImageMyChange = 5,
        kImageOtherClientChange = 6,
        kImageOtherUserChange = 7,
        kImageJob = 11,
        kImageWarning = 14,
        kImageUnresolvedChange = 21,
        kImageUnresolvedOtherUser = 22,
    };
    enum : int
    {
        kNotLoaded = -1,
        kLoaded = -2,
    };
    // The kinds of WM_PANE_FILE_UPDATE: the list-operation codes.
    enum : int
    {
        kUpdateDelete = 1,
        kUpdateEdit = 2,
        kUpdateLock = 3,
        kUpdateUnlock = 4,
        kUpdateRevert = 5,
        kUpdateReopen = 6,
        kUpdateIntegrate = 7,
        kUpdateAdd = 8,
    };

    CDeltaTreeCtrl();
    ~CDeltaTreeCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id);

    guiplatform::TargetId GetBusTarget() const { return m_BusTarget; }
    // The depot pane's target for the messages to it; without one set,
    // the depot pane's window the frame linked, attached on first use.
    void SetDepotTarget(guiplatform::TargetId target) { m_DepotTarget = target; }

    // CQxPaneContent
    wxWindow* GetWnd() override { return this; }
    int GetSelectedCount() override { return CMultiSelTreeCtrl::GetSelectedCount(); }
    bool GetSelectedLocalPaths(std::vector<std::wstring>& paths) override;
    bool GetSelectedDepotPaths(std::vector<std::wstring>& paths) override;
    int GetFirstSelectedLevel() override;
    bool IsFirstSelectedFile() override;
    std::vector<std::wstring> GetSelectedItemTexts() override;
    bool DefaultChangeHasFiles() override;
    bool HasNumberedChanges() override;

    // ---- The model -----------------------------------------------------
    void ResetRoots();
    wxTreeItemId InsertItem(const wxString& text, int image, int value, const wxTreeItemId& parent,
                            bool sorted);
    // Inserts a file item owning file.
    wxTreeItemId InsertFileItem(std::unique_ptr<CQxFileStats> file, const wxTreeItemId& parent,
                                bool sorted);
    wxTreeItemId FindOrInsertChangeItem(const CQxFileStats& file, bool search);
    wxTreeItemId FindChangeItem(int number);
    wxTreeItemId FindChangeItemByText(const wxString& text);
    wxTreeItemId FindJobItem(int number, const wxString& job);
    wxTreeItemId FindFileItem(const std::wstring& depotPath,
                              const wxTreeItemId& hint = wxTreeItemId());
    int GetChangeNumber(const wxTreeItemId& item);
    void DeleteFileItem(const wxTreeItemId& item);
    void FreeFileObjects(const wxTreeItemId& root);
    void UpdateChangeImage(const wxTreeItemId& item);
    void ClearExpandedState(const wxTreeItemId& item) { Collapse(item); }
    bool HasChildren(const wxTreeItemId& item) { return item.IsOk() && GetChildCount(item) > 0; }
    int GetItemLevel(const wxTreeItemId& item, bool* underMyRoot = nullptr);
    bool IsMyChangeItem(const wxTreeItemId& item);
    bool IsMyChangeChild(const wxTreeItemId& item);
    bool IsMyFileItem(const wxTreeItemId& item);
    bool IsMyBranchedFile(const wxTreeItemId& item);
    bool IsMyIntegratedFile(const wxTreeItemId& item);
    bool IsFileItem(const wxTreeItemId& item) { return GetFile(item) != nullptr; }
    CQxFileStats* GetFile(const wxTreeItemId& item) const;
    int GetItemValue(const wxTreeItemId& item) const;
    void SetItemValue(const wxTreeItemId& item, int value);
    int GetKindImage(const wxTreeItemId& item) const;
    void SetKindImage(const wxTreeItemId& item, int image);
    // The file's text and picture from its state.
    void RefreshFileItem(const wxTreeItemId& item);
    // The hover text of an item (empty: the selection count is shown).
    wxString HoverText(const wxTreeItemId& item);

    wxTreeItemId m_MyRoot;
    wxTreeItemId m_OtherRoot;
    wxTreeItemId m_DefaultItem;
    wxTreeItemId m_TargetChangeItem;
    wxTreeItemId m_MoveSource;
    int m_TargetChange = 0;
    int m_NewChange = 0;
    std::wstring m_NewChangeDesc;
    std::vector<std::wstring> m_WorkList;
    std::vector<std::wstring> m_SubmitSelected;
    std::vector<std::wstring> m_SubmitEdited;
    bool m_FetchingOthers = false;
    bool m_ChangeFormOpen = false;

    // ---- The refresh chain -------------------------------------------
    // The depot refresh's last step: the changes list of pending
    // changelists under key (which it then holds); false when it could
    // not start (the key is then the caller's still).
    bool StartChangesList(int key);
    void OnPendingReload();
    void OnChangesBatch(std::unique_ptr<std::vector<std::unique_ptr<CQxChange>>> batch);
    void OnChangesDone(std::unique_ptr<CCmd_Changes> command);
    void OnOstatDone(std::unique_ptr<CCmd_Ostat> command);
    // Puts the next slice of the reply's files in, then posts itself the
    // rest or ends the chain.
    void ContinueOstatInsertion(std::unique_ptr<CQxOstatInsertion> insertion);
    void EndOstatInsertion(CQxOstatInsertion& insertion);
    void OnFixesDone(std::unique_ptr<CCmd_Fixes> command);
    void OnFixDone(std::unique_ptr<CCmd_Fix> command);
    void OnPaneFileUpdate(const CQxFileStats& stats, int kind);
    void OnPendingFileState(const CQxFileStats& stats);
    void OnRemoveItemsByPrefix(const std::wstring& prefix);
    bool FetchOtherFiles();
    void FetchEmptyChangeFixes();
    // Takes the fixes: a job item under each fix's changelist.
    void AddFixedJobs(std::vector<std::unique_ptr<CQxFix>>& fixes);
    void SaveViewState();
    void RestoreViewState();
    void ApplyReopenResult(const std::vector<std::wstring>& lines);
    // Writes "PendChgExpansion" (with "ExpandChgLists" on).
    void SaveExpandedChanges();
    // What the stored expansion makes of the own changelists' texts.
    void RebuildExpansionFromSaved();

    bool m_MyRootWasExpanded = false;
    bool m_OtherRootWasExpanded = false;
    std::vector<wxString> m_ExpandedChanges;
    std::vector<wxString> m_SelectedTexts;
    bool m_FirstVisibleUnderOther = false;
    wxString m_FirstVisibleChange;
    wxString m_FirstVisibleFile;
    bool m_RestoreExpansion = false;
    std::wstring m_SavedExpansion;
    std::wstring m_FindPath;

    // ---- Queries and selection operations ------------------------------
    bool HasFileChild(const wxTreeItemId& item);
    bool SelectionHasJob();
    bool SelectionHasMyFile();
    bool SingleMyFileSelected();
    bool SelectionHasBranchedFile();
    bool SelectionHasIntegratedFile();
    bool SelectionHasLockedFile();
    bool SelectionHasUnlockedFile();
    bool SelectionHasUnresolvedFile();
    bool FindUnresolvedFiles();
    bool FindResolvedFiles(bool collect);
    bool FindSelectedResolvedFiles(bool collect);
    bool ChangeHasResolvedFile(const wxTreeItemId& change);
    bool ChangeHasUnresolvedFile(const wxTreeItemId& change);
    bool SelectedChangeIsNumbered();
    bool SelectionInChangeWithFiles();
    bool SingleMyChangeWithFiles();
    int GetCurrentChangeNumber();
    std::wstring GetSelectedChangeUser();
    std::wstring GetSelectedChangeClient();
    // Depot paths of the selection at the head of target (null:
    // m_WorkList); true when a selected text ends with "<add>".
    bool GetSelectedDepotPaths(std::vector<std::wstring>* target, bool includeAdds);
    // The update rule of clearing the other clients' filter, which the
    // depot pane asks with WM_UPDATE_CMD_UI (lParam a wxUpdateUIEvent).
    bool CanClearOtherClientsFilter() const;
    bool IsEditedFile(const std::wstring& depotPath) const;
    bool IsSelectedForSubmit(const std::wstring& depotPath) const;
    // Both lists and the unchanged-known flag at once, for the submit form.
    IQxPaneOperations::SubmitFiles GetSubmitFiles() const
    {
        return {m_SubmitEdited, m_SubmitSelected, m_UnchangedKnown};
    }
    // The changelist number the file is opened in, else -1; shows it.
    int FindOpenedFile(const std::wstring& depotPath, bool searchOwn, bool searchOther,
                       bool keepSelection);
    int FindFileInOtherChanges(const std::wstring& depotPath, const wxTreeItemId& first,
                               const wxTreeItemId& root, bool notFoundAny, bool keepSelection);
    // The changelists offered by the add and move dialogs, from the head.
    void GetChangeChoices(std::vector<std::wstring>& list);
    bool GetLocalPath(const wxTreeItemId& item, std::wstring& path);
    // The drag's file-drop list of local paths; the characters counted
    // (every path with its NUL); copies them to destination when given.
    size_t GetSelectedLocalPathBuffer(wchar_t* destination);
    static CQxDropPathBuffer& DropPathBuffer();
    int m_DragCount = 0;
    // The private clipboard formats of pending files, depot files and
    // jobs, registered by their names.
    wxDataFormat m_cfPendingFiles;
    wxDataFormat m_cfDepotFiles;
    wxDataFormat m_cfJobs;
    void SelectChangeFiles(const wxTreeItemId& change, int which);
    bool SelectChangedFiles(bool changed, int* count = nullptr);
    // Select all: with the first selected item an own changelist or an
    // item of one, every child of that changelist.
    void SelectAllPending();

    // ---- The change form and submit ------------------------------------
    // Commands 32801 (new changelist), 32802 (edit the selected
    // changelist's form) and 32806 (submit the selection's changelist).
    void OnSubmitChange();
    void OnEditChangeForm();
    void OnSubmitSelected();
    // number -1: from the option words and the selection.
    void OpenChangeForm(int number, const wxTreeItemId& item = wxTreeItemId());
    void StartChangeFormCommand(int key);
    void OnSubmitRevertDone(std::unique_ptr<CCmd_Revert> command);
    void OnEditSpecDone(std::unique_ptr<CCmd_EditSpec> command);
    void OnSpecEditDone(CCmd_EditSpec* command, int result);
    // A new changelist through the modal form; its number, else -1. A
    // description replaces the form's placeholder, every further line of
    // it indented so it stays one field.
    int CreateChangelist(int key, const std::wstring* description, bool flag);
    // The form's description with the placeholder replaced by desc.
    static std::wstring PutDescription(const std::wstring& form, const std::wstring& desc);
    bool IsChangeFormOpen() const { return m_ChangeFormOpen; }

    // ---- Revert replies --------------------------------------------------
    void OnRevertDone(std::unique_ptr<CCmd_Revert> command);
    // Takes the reverted lines' files out of the tree, telling the depot
    // pane when asked; true when a follow-up took the key.
    bool RemoveRevertedFiles(const std::vector<std::wstring>& lines, bool tellDepot,
                             int notAllReverted, int stillToRevert, int key, int filterMode);

    // Resolve
    // Commands 421 and 32890 (interactive, one file after the other; 421
    // starts the merge tool at once), 32891 (automatic) and 423 to 425
    // (the file a pending integration comes from: shown in the depot
    // pane, its history, its file information).
    void ResolveInteractive(bool runMergeTool);
    void ResolveNextFile(const wxTreeItemId& item);
    void AutoResolve();
    void ResolvePreview(uint32_t replyMsg);
    void ClearUnresolvedMarks();
    // Whether the selection holds a file merged as binary (checkState 1:
    // only one with a resolve state, or without a file object, counts).
    bool HasBinaryToResolve(int checkState);
    // A worker's merge question: the merge dialog, then the answer.
    void OnResolveRequest(std::unique_ptr<CQxResolveRequest> request, bool threeWay, int key);
    void OnResolveDone(std::unique_ptr<CCmd_Resolve> command);
    void OnAutoResolveDone(std::unique_ptr<CCmd_AutoResolve> command);
    void OnUnresolvedDone(std::unique_ptr<CCmd_Unresolved> command);
    void OnResolvedDone(std::unique_ptr<CCmd_Resolved> command);
    void OnSourceDone(std::unique_ptr<CCmd_AutoResolve> command, uint32_t message);
    // The resolve replies and requests; false for any other message.
    bool OnResolveMessage(guiplatform::QxMessageEvent& event);
    void BindResolveCommands();
    // A changelist selection becomes its files with a resolve state;
    // false (the changelist alone selected again) when none or too many.
    bool SelectResolveFiles(wxTreeItemId& change);
    void SelectOnlyItem(const wxTreeItemId& item);
    // The next queued file that is still in the tree; the sort at the end.
    void ResolveQueuedFile();
    // Marks the reported files' items unresolved (their changelists too)
    // or resolved; frees the reports.
    void MarkReportedFiles(CQxFileStatsList& reported, bool unresolved);
    // The queue holds depot paths: a reload between two files rebuilds
    // the items, which are found again by path.
    wxTreeItemId m_ResolveItem;
    std::wstring m_ResolvePath;
    std::deque<std::wstring> m_ResolveQueue;
    bool m_ReResolve = false;
    bool m_TextMerge = false;
    bool m_ForceResolve = false;
    bool m_RunMergeTool = false;
    // ---- Adding, reverting and list operations -------------------------
    // The add dialog over local paths for changelist change (0 the
    // default one); dropped: the files came by a drop. Refused (false)
    // while a change form is open, busy, or the lock cannot be had.
    bool AddFilesToChange(const std::vector<wxString>& paths, int change, int dropped) override;
    void OnAddDone(std::unique_ptr<CCmd_Add> command);
    // The added files under their changelists, the tree sorted once.
    void InsertAddedFiles(CQxFileStatsList& added);
    // A name with the depot syntax's characters ("@", "#", "%", "*") as
    // the server reads them literally ("%40", "%23", "%25", "%2A").
    static std::wstring EscapeSpecialChars(const std::wstring& name);
    // Command 32787: revert the selection (a whole changelist, or files
    // after finding which are unchanged).
    void OnRevertSelection();
    // The answer of the unchanged-files check (a CCmd_Opened below level
    // 14, a CCmd_Revert preview from it, or none): the question when
    // needed, then the revert of the work list.
    void ConfirmAndRevert(std::unique_ptr<CQxCommand> command);
    void RevertChangelist();
    // Command 32805: revert the unchanged files of the selected changelist.
    void OnRevertUnchanged();
    void OnDiffDone(std::unique_ptr<CCmd_Diff> command);
    // The confirmation list, then the revert of what it kept; true when
    // a follow-up command took the key.
    bool RevertFiles(const std::vector<std::wstring>& files, int key, bool unchanged);
    void OnListOpStatDone(std::unique_ptr<CCmd_ListOpStat> command);
    void OnSyncDone(std::unique_ptr<CCmd_Get> command);
    void MarkFilesOpenedForEdit(const std::vector<std::wstring>& depotPaths);
    void BindListOpsCommands();
    // The messages of these flows; false for any other.
    bool OnListOpsMessage(guiplatform::QxMessageEvent& event);
    // The depot pane's opened-files filter mode (0 none).
    int GetDepotFilterMode();

    // Files to revert after a revert of unchanged files.
    std::vector<std::wstring> m_PathList2;
    // The file argument of a whole changelist's revert; apart from the
    // submit's lists, which a change form refills while it runs.
    std::vector<std::wstring> m_RevertChangeArgs;
    // A diff or revert preview looks for unchanged files to offer.
    bool m_RevertAfterDiff = false;
    // Filled by a drop before it posts WM_DROP_OPEN_FILES (target
    // m_TargetChange).
    std::vector<wxString> m_DroppedFiles;
    // An open request put off until the list operation's reply: the
    // message to the depot pane, the local path and the viewer choice.
    struct DeferredOpen
    {
        uint32_t message = 0;
        std::wstring path;
        int viewer = 0;
    } m_DeferredOpen;

    // The option words: use the selected changelist, submit, only changed
    // files, selected files only.
    bool m_UseSelectedChange = false;
    bool m_SubmitForm = false;
    bool m_OnlyChanged = false;
    bool m_SelectedFilesOnly = false;
    int m_FormChange = 0;
    wxTreeItemId m_FormChangeItem;
    bool m_UnchangedKnown = false;
    std::unique_ptr<CCmd_EditSpec> m_pEditSpec;

    // ---- Changelist, job and fix operations -----------------------------
    // Commands 32804 (delete the anchor's changelist), 32803 (describe
    // it), 32877 (describe the anchor's job) and 32898 (remove that fix).
    void OnDeleteChange();
    void OnDeleteDone(std::unique_ptr<CCmd_Delete> command);
    void OnDescribeChange();
    void OnDescribeJob();
    void OnDescribeDone(std::unique_ptr<CCmd_Describe> command);
    void ShowChangeDescription(CCmd_Describe& command);
    void ShowJobDescription(CCmd_Describe& command);
    // The describe window's report (1233 its edit button, 0 closed); it
    // is destroyed here.
    intptr_t OnBrowseDialogDone(int id, IQxDescribeWindow* window);
    void OnRemoveFix();
    // Commands 32977 and 32975: the selected changelist's owner becomes
    // this run's user, or its client the current one.
    void OnSwitchToChangeUser();
    void OnSwitchToChangeClient();
    // Commands 432 (the selected files to another changelist, as a drop
    // moves them) and 33021 (their file type changed).
    void OnMoveFiles();
    void OnChangeFileType();
    void BindChangeOpsCommands();
    bool OnChangeOpsMessage(guiplatform::QxMessageEvent& event);
    // The changelist being deleted or described (-1 none).
    int m_DeletingChange = -1;
    int m_DescribedChange = -1;

    // ---- File inspection ----------------------------------------------------
    // Commands 404 (diff), 32923 (file information), 413 (history), the
    // four annotations, viewing and editing through the depot pane (the
    // associated program, a recent one, another chosen), the file manager
    // and the terminal at the file's folder.
    void BindInspectCommands();
    void OnInspectCommand(uint32_t id);
    void DiffSelection();
    // The diff's reply when it looked for no files to revert.
    void ReportDiff(const CCmd_Diff& command);
    void ShowFileInfo();
    void ShowHistory();
    void Annotate(bool allRevisions, bool withChanges);
    bool CanAnnotate();
    // viewer: a recent viewer's slot (0-4), or the depot pane's other
    // choices (the associated program, the viewer dialog, a browsed one).
    void OpenInDepotViewer(int viewer, bool edit);
    void OpenFileFolder(bool terminal);
    // Command 33079: the selected file among the other clients' changelists,
    // after the one it was last found in.
    void FindInOtherClients();
    bool CanFindInOtherClients();
    // Find in the depot pane (33026): the depot paths of the selected
    // files, or of the one selected changelist's files, gathered first
    // and selected in the depot pane one expansion after the other; a
    // beep when there is none. Its rule: one changelist with files, or a
    // selection that starts with a file.
    void FindInDepot();
    bool CanFindInDepot();
    // Add job fixes (32807) to the selected own numbered changelist: the
    // jobs pane is asked for its jobs, then the job list dialog runs (a
    // changed job filter asks again); the modal count is held meanwhile.
    void OnAddJobFixes();
    void OnJobsForFixes(int change);
    void AddJobFixes(const std::vector<std::wstring>& jobs, const std::wstring& status);
    // The other clients' filter dialog (32985): the file choice stored in
    // "FilterPendChgsByMyClient" and "FilterPendChgsByPath".
    void OnFilterOtherClients();
    // Commands 33140 and 33143: the changelist's changed or unchanged
    // files become the selection.
    void OnSelectChangedFiles() { SelectChangedFiles(true); }
    void OnSelectUnchangedFiles() { SelectChangedFiles(false); }
    // Command 32785's reopen for edit of the selected integrated and
    // branched files (the deferred open waits for its reply).
    void ReopenIntegratedForEdit();
    static bool HasDepotRevision(const CQxFileStats& file);
    static uint32_t OpenMessage(const CQxFileStats& file, bool edit);
    // The anchor while selected, else the first selected item.
    wxTreeItemId AnchorItem();

    // ---- Drag and drop ----------------------------------------------------
    // The formats the pane view's drop target takes for this tree, the
    // first one the source offers deciding: pending files (the tree's own
    // drags), depot files and a text/uri-list of files.
    wxDataObjectComposite* MakeDropData() const;
    // A drag of the item's changelist's selected files and jobs: true when
    // it ended in a move.
    bool TryBeginDrag(const wxTreeItemId& item) override;
    static wxDataFormat UriListFormat();
    wxDragResult DragEnter(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    wxDragResult DragOver(wxDataObject* data, wxDragResult suggested, wxPoint point) override;
    void DragLeave() override;
    bool Drop(wxDataObject* data, wxDragResult effect, wxPoint point) override;
    // The decisions by format (the slots above find it in the drag).
    wxDragResult EnterWith(const wxDataFormat& offered);
    bool DropWith(const wxDataFormat& format, wxDataObject* data, wxPoint point);
    // The local files of a dropped uri-list to the target changelist;
    // any other entry is left out with a warning.
    void TakeDroppedUriList(const std::string& text);
    // WM_DROP_ADD_FILES: the dropped files reopened in the target.
    void OnDropAddFiles();
    // WM_GET_DROP_TARGET: the drop point to point[0..1], the changelist.
    intptr_t OnGetDropTarget(int* point) const;
    wxTreeItemId GetDropHighlight() const { return m_DropHighlight; }
    wxDragResult GetDropEffect() const { return m_DropEffect; }

    wxDataFormat m_DropFormat;
    wxDragResult m_DropEffect = wxDragNone;
    wxTreeItemId m_DropHighlight;
    wxPoint m_DropPoint;
    std::vector<std::wstring> m_DroppedJobs;
    bool m_InOwnDropCheck = false;
    // The move flow's reopen skips the per-file update.
    bool m_FullRefreshAfterMove = false;

    // ---- Context menu -------------------------------------------------------
    // Shown at screen (wxDefaultPosition: from the keyboard, at the first
    // selected item); a click outside the selection selects the item.
    void ShowContextMenu(const wxPoint& screen);
    // The menu for the item it opens on (none: the common tail only).
    void BuildContextMenu(wxMenu& menu, const wxTreeItemId& item);
    // For tests: the built menu goes to hook instead of being tracked.
    static void SetContextMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook);
    void BindContextMenu();
    void RouteFromFrame();
    void OnFrameCommand(wxCommandEvent& event);
    void OnFrameCommandUpdate(wxUpdateUIEvent& event);
    // The view toggles (sorting, changelists by user).
    void OnViewToggle(uint32_t id);
    // Command 33106 posted to the depot pane: its refresh reloads this tree.
    void PostDepotRefresh();
    // The last menu's point, wxDefaultPosition when it came from the keyboard.
    wxPoint m_ContextPoint = wxDefaultPosition;
    bool m_ContextMenuShown = false;

    // ---- Command rules -----------------------------------------------------
    // False for a command without a rule here; else its enabled state and
    // (empty when it keeps its own) its menu text.
    bool GetCommandState(uint32_t id, bool& enabled, wxString& text);
    void BindCommandRules();

    // The texts' words from the language module.
    const CPendingItemText::Words& Words() const { return m_Words; }

protected:
    // Double click and Enter, by "DoubleClickOption".
    void ActivateItem(const wxTreeItemId& item) override;
    void ShowHoverInfo(const wxTreeItemId& item) override;
    bool OnExpandItem(const wxTreeItemId& item) override;
    bool OnCollapseItem(const wxTreeItemId& item) override;
    // The own root stands first, and the default changelist first under it.
    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;

private:
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    // The local check's reply: its result (null when the check threw) and
    // how its task ended.
    void OnLocalCheckDone(int key, std::unique_ptr<CQxLocalCheckResult> result, intptr_t end);
    // The edited files by item text, the server's preview of the unchanged
    // ones, then the form command; key (0: none) goes along.
    void GatherEditedFiles(int key);
    // The submit-and-exit start (paths to submit given) ends the program.
    void ExitAfterSubmitMode();
    void InsertChange(const CQxChange& change);
    void ReleaseKey(int key);
    void EndChainFailed(int key);
    void SetStatusText(const wxString& text);
    void SetPaneMessage(const wxString& text);
    // The hover text is shown: by the setting, from the level that lists
    // the workspace paths.
    bool ShowsHoverInfo();
    // After the marks changed under the selection: the message pane shows
    // what selecting it shows, a single file's hover text with its new
    // marks (when its path is known: no lookup from a reply), else the
    // selection count.
    void RefreshSelectionMessage();
    bool MainWindowClosing() const;
    std::vector<wxTreeItemId> Children(const wxTreeItemId& item) const;
    std::vector<wxTreeItemId> ChangeItems(const wxTreeItemId& root) const;
    wxTreeItemId FirstSelected() const;
    bool OwnChangeGuard();
    bool SelectedChangeOwner(std::wstring& user, std::wstring& client);
    template <class Test> bool AnySelectedFile(Test test);
    void ExpandAndSelect(const wxTreeItemId& root, const wxTreeItemId& change,
                         const wxTreeItemId& file, bool keepSelection);
    CQxSettings* Settings() const;
    bool OpenDescribeWindow(const QxDescribeSetup& setup, bool job);
    bool DropRefused() const;
    void SetDropHighlight(const wxTreeItemId& item);
    void PostToSelf(uint32_t message);
    void PostCommandToSelf(uint32_t id);
    void SendOpenRequest(uint32_t message, const std::wstring& path, int viewer);
    // The status line of files the diff left out as unchanged.
    void NoteUnchangedLeftOut(int count, int level);
    // The open describe windows, true for a job's.
    std::map<IQxDescribeWindow*, bool> m_DescribeWindows;
    static int DisplayCell(int kind);
    static int FileImage(const CQxFileStats& file);
    // The depot pane's target, 0 when there is none.
    guiplatform::TargetId DepotTarget();

    guiplatform::TargetId m_BusTarget = 0;
    // The changelist the jobs pane was asked for jobs for (0: none), and
    // the one the fixes go to.
    int m_FixesAskedFor = 0;
    int m_FixChange = 0;
    guiplatform::TargetId m_DepotTarget = 0;
    CPendingItemText::Words m_Words;
    int m_ChainKey = 0;
    int m_nLoadState = 0; // 0 never loaded or failed, 1 loading, 2 loaded
    int m_Generation = 0; // rebuilds of the roots
};
