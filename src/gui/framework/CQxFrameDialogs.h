// CQxFrameDialogs: the windows the main window's reply handlers open
// that belong to other parts of the program: the file information, the
// users pane's set-password dialog, the preferences at a page and the
// history window, the pending pane's merge dialogs and resolve
// options, its add and revert lists, the viewer choices. The program
// fills the file information, the history and the viewer choices with
// its dialogs (CQxOperationDialogs), for which this base shows nothing.
// For the rest it stands in until they land: the
// merge and resolve dialogs small choice dialogs, the add and revert
// lists plain check lists, the password and the preferences do
// nothing. Tests put in their own.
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

    // The add dialog's setup and, after OK, what the user chose.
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
        bool refresh = false;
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
    virtual intptr_t RunSetPassword(uintptr_t /*wParam*/, intptr_t /*lParam*/) { return 0; }
    // The preferences: show the dialog, the port changed, the page the
    // caller suggests and the page it must show (0: none).
    virtual void ShowPreferences(bool /*show*/, bool /*portChanged*/, uint32_t /*suggestedPage*/,
                                 uint32_t /*page*/)
    {
    }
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
    // title and its text: false when cancelled, else the composed
    // bookmark text.
    virtual bool AddBookmark(const std::wstring& path, const std::wstring& title,
                             const std::wstring& text, std::wstring& bookmark);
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
    // Runs the add dialog modally; true after OK.
    virtual bool RunAddList(AddList& dialog);
    // Shows the files to revert for confirmation; true after OK, lines
    // then holding the ones kept and removed whether the user took any out.
    virtual bool RunRevertList(std::vector<std::wstring>& lines, bool& removed);
    // The depot pane's sync dialogs. The custom sync is modeless under
    // owner (told the number of selected items, 100 for one folder) and
    // sends WM_SYNC_OPTIONS_CHOSEN to the owner (wParam the button,
    // lParam a std::wstring* revision text valid during the call); the
    // owner destroys it. Null when it cannot be made.
    virtual wxWindow* OpenCustomSync(wxWindow* owner, int selected);
    // The reconcile's choice over the missing and the edited files:
    // choice 1 restores the depot revisions, else they are opened in
    // change (0 the default changelist). False when cancelled.
    struct ForceSyncChoice
    {
        std::vector<std::wstring> missing, edited;
        std::wstring defaultChange;
        std::vector<std::wstring> changeChoices;
        int choice = 1;
        int change = 0;
    };
    virtual bool RunForceSync(ForceSyncChoice& io);
    // --- The depot pane's inquiries and integrate --------------------
    // The diff-choice dialog over two files or folders (modal). Each
    // side's choice comes back as 1 the have field, 2 the second field,
    // anything else the head revision.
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
    virtual bool RunDiff2Choice(wxWindow* owner, Diff2Choice& choice);
    // The job filter over place's top, left and right (screen): false
    // when cancelled, else filter holds the expression. A one-line box
    // stands in until the filter dialog with its recent filters comes.
    virtual bool RunJobFilter(std::wstring& filter, const wxRect& place);
    // The modeless windows below belong to owner, a window of the bus:
    // each posts its closing message to owner with itself as lParam
    // (WM_DIFF2_OUTPUT_CLOSED, WM_FILE_INFO_CLOSED); null when the window
    // cannot be made.
    struct Diff2Output
    {
        int serverKey = 0;
        std::wstring text, leftPath, rightPath, title;
    };
    virtual wxWindow* OpenDiff2Output(wxWindow* owner, const Diff2Output& output);
    // The program's file information; null here.
    virtual wxWindow* OpenFileInfoWindow(wxWindow* /*owner*/, const FileInfo& /*info*/)
    {
        return nullptr;
    }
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
    // shows it).
    virtual std::unique_ptr<IQxIntegrateDialog> MakeIntegrateDialog(wxWindow* owner);

protected:
    wxTopLevelWindow& m_Frame;
};
