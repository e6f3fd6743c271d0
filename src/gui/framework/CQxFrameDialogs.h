// CQxFrameDialogs: the windows the main window's reply handlers open
// that belong to other parts of the program: the file information, the
// users pane's set-password dialog, the preferences at a page and the
// history window, the pending pane's merge dialogs and resolve
// options, its add and revert lists, the viewer choices, the job and
// owner filters, the move target, the changelist number and the fixes
// to remove. The program fills the file information, the history, the
// viewer choices, the filters, those prompts, the fixes, the add and
// revert lists, the sync choices, the file type, the diff choices, the
// folder-diff list, the connection dialog, the merge dialogs and the
// automatic resolve with its options, with their dialogs
// (CQxOperationDialogs), for which this base shows nothing (a merge is
// skipped); the base itself only picks a program file and hands the
// set-password dialog to the pane operations. Tests put in their own.
#pragma once

#include <wx/gdicmn.h>

#include "CQxFileStats.h"
#include "MessageBus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCmd_History;
class wxTopLevelWindow;
class CQxResolveRequest;
class wxWindow;
class IQxIntegrateDialog;

// What a depot history window reports when it closes: its reload
// request, its complete-history choice, the revision count it shows and
// whether more revisions were asked for; it hands the command back, and
// the opener's way of reloading and its spec and revision.
struct CQxHistoryClosing : guiplatform::MessagePayload
{
    // How a reload runs: the owner's own history command, the start-up
    // history of the main window, or the history of spec again.
    enum ReloadBy : int
    {
        kReloadOwner = 0,
        kReloadStartup = 1,
        kReloadSpec = 2,
    };
    int reloadBy = kReloadOwner;
    std::wstring spec;
    int startRev = -1;
    bool reload = false;
    int completeHistory = 0;
    bool maySaveComplete = false;
    int revisionCount = 0;
    bool moreAskedExplicitly = false;
    std::unique_ptr<CCmd_History> command;
    ~CQxHistoryClosing() override;
};

class CQxFrameDialogs
{
public:
    // The file information dialog's fields.
    struct FileInfo
    {
        std::wstring depotPath, clientPath;
        std::wstring headRev, haveRev, headAction, headChange, headType, headTime, fileSize;
        std::wstring lockedBy;
        // The openers' lines, top first.
        std::vector<std::wstring> openers;
    };

    // The add dialog's setup and, after OK, what the user chose: the
    // paths as chosen or dropped (the dialog walks the folders), the
    // changelist choices and the one to start on, the drop mode, the
    // pane's server-lock key (a new changelist is made under it).
    struct AddList
    {
        std::vector<std::wstring> paths;
        std::vector<std::wstring> choices;
        std::wstring changeText;
        bool dropped = false;
        int key = 0;
        // 0 add, 1 open for edit the files the depot has, 2 add or edit,
        // 3 open for delete.
        int action = 0;
        int change = 0;
        // Set when OK made a new changelist, which the pane does not show
        // yet: it refreshes.
        bool refresh = false;
        // The walk's files, the most recently found first.
        std::vector<std::wstring> files;
    };
    // The fields from the file's state (null: not known) and its
    // opened records in the order received; me is this client's
    // "user@client".
    static FileInfo MakeFileInfo(CQxFileStats* stats, const std::wstring& path,
                                 const CQxFileStatsList& opened, const std::wstring& me);

    explicit CQxFrameDialogs(wxTopLevelWindow& frame) : m_Frame(frame) {}
    virtual ~CQxFrameDialogs() = default;
    CQxFrameDialogs(const CQxFrameDialogs&) = delete;
    CQxFrameDialogs& operator=(const CQxFrameDialogs&) = delete;

    // Runs the file information modally (the program's dialog; none here).
    virtual void RunFileInfo(const FileInfo& /*info*/) {}
    // The users pane's set-password dialog for a password the server
    // wants changed; its result (1: changed).
    // The users pane runs it (wParam the must-change flag, lParam the
    // waiting command's server-lock key).
    virtual intptr_t RunSetPassword(uintptr_t wParam, intptr_t lParam);
    // The merge dialog of one file of an interactive resolve. The
    // dialog stores its outcome in the request's m_Result (the merge
    // engine, GetMerge, is valid while the worker waits); force, text
    // merge and the merge tool concern the three-way dialog. Ends with
    // IDOK, IDCANCEL or IDC_MERGE_STOP_RESOLVING.
    struct MergeOptions
    {
        bool threeWay = false;
        bool force = false;
        bool textMerge = false;
        bool runMergeTool = false;
        int serverKey = 0;
    };
    virtual int RunMerge(CQxResolveRequest& request, const MergeOptions& options);
    // The options of an interactive resolve, preset and read back; false
    // when cancelled.
    virtual bool RunResolveFlags(bool& reResolve, bool& textMerge);
    // The automatic resolve's choices.
    struct AutoResolveChoice
    {
        // What the pane tells: a selected file is unresolved, one is
        // resolved, none has a resolve state, an own file is resolved, a
        // changelist was selected.
        bool selectedUnresolved = false;
        bool selectedResolved = false;
        bool noResolveState = false;
        bool anyResolved = false;
        bool changeSelected = false;
        // The resolved files a re-resolve takes again (all: every own
        // one, else the selected), for the confirmation list.
        std::function<std::vector<std::wstring>(bool all)> resolvedFiles;
        // Preset by the pane, read back after OK: the mode (0 theirs, 1
        // yours, 2 safe, 3 merge, 4 force; -1 none), the white-space
        // option (0 to 3).
        bool reResolve = false;
        int mode = -1;
        int whiteSpace = 0;
        // Read back after OK.
        bool allFiles = false;
        bool textMerge = false;
        bool preview = false;
    };
    virtual bool RunAutoResolve(AutoResolveChoice& choice);
    // The bookmark dialog for a new bookmark preset with path, its window
    // title and its label: false when cancelled, else the composed
    // bookmark text. The program's dialog; nothing here.
    virtual bool AddBookmark(const std::wstring& /*path*/, const std::wstring& /*title*/,
                             const std::wstring& /*text*/, std::wstring& /*bookmark*/)
    {
        return false;
    }
    // The viewer dialog: false when cancelled, else the choice
    // ("SHELLEXEC" for the program associated with the file). The
    // program's dialog; without it nothing is chosen.
    virtual bool ChooseViewer(std::wstring& /*viewer*/) { return false; }
    // The remove-viewer dialog over the used recent viewers (slot order):
    // false when cancelled or when the dialog removed the viewer itself,
    // else the viewer to take off the list.
    virtual bool RemoveViewer(const std::vector<std::wstring>& /*viewers*/,
                              std::wstring& /*viewer*/)
    {
        return false;
    }
    // An existing program file picked in a file-open dialog; empty when
    // cancelled.
    virtual std::wstring PickProgramFile(const std::wstring& title, const std::wstring& filter);
    // Runs the add dialog modally; true after OK. The program's dialog;
    // nothing is added here.
    virtual bool RunAddList(AddList& /*dialog*/) { return false; }
    // Shows the files to revert for confirmation; true after OK, lines
    // then holding the ones kept and removed whether the user took any out.
    // The program's dialog; without it nothing is reverted.
    virtual bool RunRevertList(std::vector<std::wstring>& /*lines*/, bool& /*removed*/)
    {
        return false;
    }
    // The depot pane's sync dialogs. The custom sync is modeless under
    // owner (told the number of selected items, 100 for one folder) and
    // posts WM_SYNC_OPTIONS_CHOSEN to the owner (wParam the button, 2
    // for a cancel; lParam a std::wstring* revision text valid while the
    // window lives); the owner destroys it. Its browse asks the panes
    // whose targets are given (0: not there). The program's dialog; null
    // here and when it cannot be made.
    struct SyncBrowse
    {
        guiplatform::TargetId changes = 0, labels = 0, clients = 0;
    };
    virtual wxWindow* OpenCustomSync(wxWindow* /*owner*/, int /*selected*/,
                                     const SyncBrowse& /*browse*/)
    {
        return nullptr;
    }
    // The submitted pane's sync-to-changelist choice, modeless under
    // owner: it posts WM_SYNC_OPTIONS_CHOSEN to the owner (wParam 1079
    // sync, 1080 preview, 2 cancel; lParam the choice: 0 the workspace as
    // of the changelist, 1 its own files, 2 the revisions its description
    // lists); the owner destroys it. The program's dialog; null here and
    // when it cannot be made.
    virtual wxWindow* OpenSyncChange(wxWindow* /*owner*/) { return nullptr; }
    // The pending pane's change-file-type dialog over the current file's
    // row text (its " <type>" part), in the modifiers-only mode when the
    // selected files' types differ: false when cancelled, else type holds
    // the new type text. The program's dialog; nothing here.
    virtual bool RunFileType(const std::wstring& /*rowText*/, bool /*modifiersOnly*/,
                             std::wstring& /*type*/)
    {
        return false;
    }
    // The reconcile's choice over the missing and the edited files
    // (the dialog keeps them in the server's escaped form and takes out
    // the rows the user removes): choice 1 restores the have revisions,
    // 0 opens them in change (0 the default changelist). It starts with
    // none (-1). False when cancelled; the program's dialog, none here.
    struct ForceSyncChoice
    {
        std::vector<std::wstring> missing, edited;
        std::wstring defaultChange;
        std::vector<std::wstring> changeChoices;
        int choice = -1;
        int change = 0;
        // The depot tree, which opens a listed file's history.
        guiplatform::TargetId depotTarget = 0;
    };
    virtual bool RunForceSync(ForceSyncChoice& /*io*/) { return false; }
    // --- The depot pane's inquiries and integrate --------------------
    // The diff-choice dialog over two files or folders (modal; the
    // program's dialog, nothing is chosen here). Each
    // side's choice comes back as 1 the have field, 2 the second field,
    // 3 the path with a specifier appended ("@..."), anything else the
    // head revision.
    struct Diff2Choice
    {
        std::wstring leftPath, rightPath;
        // Both revision fields start from the have revision's text.
        std::wstring leftHave, leftSecond, rightHave, rightSecond;
        int leftHead = 0, rightHead = 0;
        bool folders = false;
        int leftChoice = 0, rightChoice = 0;
    };
    // False when the user cancelled.
    virtual bool RunDiff2Choice(wxWindow* /*owner*/, Diff2Choice& /*choice*/) { return false; }
    // Two labels (kind 1) or two client workspaces (kind 3) to compare by
    // name, name1 preset with the selected one: false when cancelled,
    // else both names, neither empty. The opener then compares
    // "//...@" and each name as folders, with the depot tree as reply
    // window. The program's dialog; nothing is chosen here.
    struct Diff2Objects
    {
        int kind = 1;
        std::wstring name1, name2;
    };
    virtual bool RunDiff2Objects(wxWindow* /*owner*/, Diff2Objects& /*objects*/) { return false; }
    // The job filter over place's top, left and right (screen): false
    // when cancelled, else filter holds the expression. The program's
    // dialog; without it nothing is chosen.
    virtual bool RunJobFilter(std::wstring& /*filter*/, const wxRect& /*place*/) { return false; }
    // --- The panes' small prompts and the delete fixes dialog ---------
    // The program's dialogs; without them nothing is chosen and no window
    // opens. The owner filter of the branches and labels panes, preset
    // and read back after OK (false when cancelled); userList is the
    // users pane's window that Browse asks (0: no browse).
    struct OwnerFilter
    {
        int mode = 0; // 0 all, 1 by owner
        std::wstring owner;
        bool incBlank = false, showIncBlank = false;
        guiplatform::TargetId userList = 0;
    };
    virtual bool RunOwnerFilter(OwnerFilter& /*filter*/) { return false; }
    // The changelist the pending pane's selected files move to, among
    // choices (the default changelist's text, the new changelist's text
    // or texts that begin with a number); newChangelist makes a new one
    // (-1: none made). After OK number (0 the default changelist) and
    // whether the dialog made it.
    struct MoveTarget
    {
        std::vector<std::wstring> choices;
        std::function<int()> newChangelist;
        int number = -1;
        bool madeNew = false;
    };
    virtual bool RunMoveFiles(MoveTarget& /*move*/) { return false; }
    // The changelist number to describe, text preset with the last one
    // and read back; false when cancelled, else number is the number
    // (empty: none to describe).
    virtual bool RunChangeDescribe(std::wstring& /*text*/, std::wstring& /*number*/)
    {
        return false;
    }
    // The name of a new object of kind (the kind word, "Client",
    // "Branch", ...), preset with name and read back trimmed; a name
    // equal to one of refused (the template, an existing object) is
    // refused. False when cancelled.
    struct NewName
    {
        std::wstring kind;
        std::wstring name;
        std::vector<std::wstring> refused;
        // A new client may be made by the wizard: the box is offered and read.
        bool wizardOffered = false;
        bool wizard = false;
    };
    virtual bool RunNewName(NewName& prompt);
    // The name of a new client or label made from the template
    // templateName: kind is the object's spec type (CQxListCtrl::kSpecClient
    // or kSpecLabel), newName is preset and read back trimmed, a name in
    // refused is refused. False when cancelled.
    struct TemplateName
    {
        std::vector<std::wstring> refused;
        std::wstring templateName;
        int kind = 0;
        std::wstring newName;
    };
    virtual bool RunTemplateName(TemplateName& prompt);
    // The fixes of a submitted changelist to remove, modeless under
    // owner: it posts WM_FIXES_CHOSEN to owner (wParam 1 after OK, with
    // the ticked rows in fixes and the status in newStatus, empty to keep
    // it; 2 after Cancel); the owner ends it through its host's OnModelessClosed. The pointed-to
    // values belong to the owner and must outlive the window. Null when it cannot be made.
    struct DeleteFixes
    {
        std::wstring caption;
        std::vector<std::wstring>* fixes = nullptr; // rows in, ticked rows out
        std::wstring* newStatus = nullptr;
        const std::wstring* jobSpec = nullptr;
        // The jobs pane's list, which shows a described job (0: none).
        guiplatform::TargetId jobList = 0;
    };
    virtual wxWindow* OpenDeleteFixes(wxWindow* /*owner*/, const DeleteFixes& /*setup*/)
    {
        return nullptr;
    }
    // The modeless windows below belong to owner, a window of the bus:
    // each posts its closing message to owner with itself as lParam
    // (WM_DIFF2_OUTPUT_CLOSED, WM_FILE_INFO_CLOSED); null when the window
    // cannot be made (always here: both are the program's). The output
    // is taken by value so that a large compare's text is moved, not
    // copied, into the window; it stays in UTF-8 (the compare's collected
    // lines) until the list asks for a cell.
    struct Diff2Output
    {
        int serverKey = 0;
        std::string text;
        std::wstring leftPath, rightPath, title;
    };
    virtual wxWindow* OpenDiff2Output(wxWindow* /*owner*/, Diff2Output /*output*/)
    {
        return nullptr;
    }
    // The program's file information; null here.
    virtual wxWindow* OpenFileInfoWindow(wxWindow* /*owner*/, const FileInfo& /*info*/)
    {
        return nullptr;
    }
    // The connection dialog (modal) of the new-window command, with what
    // it asks of the main window: whether it took a client (false:
    // refused), its caption and recent-connection menu rebuilt, a
    // connection change without a client switch, the depot pane's first
    // selected path, the status bar, and the clients and users panes'
    // lists (0: not there) with their column names. The program's
    // dialog; nothing here.
    struct Connection
    {
        std::function<bool(const std::wstring& client, bool portChanged)> switchClient;
        std::function<void(bool add)> updateCaption;
        std::function<void(bool portChanged)> applyChange;
        std::function<std::wstring()> selectedDepotPath;
        std::function<void(const std::wstring&)> setStatusText;
        guiplatform::TargetId clientList = 0, userList = 0;
        std::vector<std::wstring> clientColumns, userColumns;
    };
    virtual void RunConnection(const Connection& /*connection*/) {}
    // The depot pane's history window: it takes the command when it
    // opens (true) and posts WM_HISTORY_CLOSED to owner with a
    // CQxHistoryClosing payload when it closes. The program's dialog;
    // none here.
    struct DepotHistory
    {
        // The mark in a history command's m_CallerItem of a history the
        // main window handed on to the depot tree (the pending pane's).
        static constexpr intptr_t kHandedOn = 1;
        // WM_HISTORY_RELOAD's wParam when the window's sync failed.
        static constexpr uintptr_t kSyncFailed = 1;
        std::wstring headType, spec;
        bool isText = false, openedHere = false, maySaveComplete = true;
        int haveRev = 0, startRev = -1, serverKey = 0;
        // The window's complete-history choice starts from the setting.
        int completeHistory = 0;
        // The depot tree, which takes the replies of the window's syncs.
        guiplatform::TargetId depotTarget = 0;
        // CQxHistoryClosing::ReloadBy.
        int reloadBy = 0;
        // The name in the caption in the history start-up mode.
        std::wstring historyPath;
        // Whether a depot path lies in a remote depot.
        std::function<bool(const std::wstring&)> isRemotePath;
    };
    virtual bool OpenDepotHistory(wxWindow* owner, const DepotHistory& setup,
                                  std::unique_ptr<CCmd_History>& command);
    // The integrate dialog, not yet shown (IQxIntegrateDialog::Create
    // shows it); null when no maker is installed.
    virtual std::unique_ptr<IQxIntegrateDialog> MakeIntegrateDialog(wxWindow* owner);
    // The integrate dialog lives above this folder: the main window
    // installs its maker.
    using IntegrateDialogMaker = std::unique_ptr<IQxIntegrateDialog> (*)(wxWindow* owner);
    static void SetIntegrateDialogMaker(IntegrateDialogMaker maker);

protected:
    wxTopLevelWindow& m_Frame;
};
