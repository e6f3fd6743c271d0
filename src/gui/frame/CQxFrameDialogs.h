// CQxFrameDialogs: the windows the main window's reply handlers open
// that belong to other parts of the program: the file information, the
// users pane's set-password dialog, the preferences at a page and the
// history window. Until those land this base stands in for them: the
// file information is a message box, the history a plain list window,
// the password and the preferences do nothing. Tests put in their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCmd_History;
class CMainFrame;
class wxWindow;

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

    explicit CQxFrameDialogs(CMainFrame& frame) : m_Frame(frame) {}
    virtual ~CQxFrameDialogs() = default;
    CQxFrameDialogs(const CQxFrameDialogs&) = delete;
    CQxFrameDialogs& operator=(const CQxFrameDialogs&) = delete;

    // Runs the file information modally.
    virtual void RunFileInfo(const FileInfo& info);
    // The users pane's set-password dialog for a password the server
    // wants changed; its result (1: changed).
    virtual intptr_t RunSetPassword(uintptr_t /*wParam*/, intptr_t /*lParam*/) { return 0; }
    // The preferences: show the dialog, the port changed, the page the
    // caller suggests and the page it must show (0: none).
    virtual void ShowPreferences(bool /*show*/, bool /*portChanged*/, uint32_t /*suggestedPage*/,
                                 uint32_t /*page*/)
    {
    }
    // Opens the history window over the command's revisions, selecting
    // revision (-1: none); true when the window took the command. In the
    // history mode closing the window ends the program.
    virtual bool OpenHistory(std::unique_ptr<CCmd_History>& command, int revision,
                             const std::wstring& nameShown, bool historyMode);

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

protected:
    CMainFrame& m_Frame;
};
