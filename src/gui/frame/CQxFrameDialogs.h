// CQxFrameDialogs: the windows the main window's reply handlers open
// that belong to other parts of the program: the file information, the
// users pane's set-password dialog, the preferences at a page and the
// history window, the pending pane's add and revert lists. Until those
// land this base stands in for them: the file information is a message
// box, the history a plain list window, the add and revert lists plain
// check lists, the password and the preferences do nothing. Tests put in
// their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCmd_History;
class CMainFrame;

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

    // Runs the add dialog modally; true after OK.
    virtual bool RunAddList(AddList& dialog);
    // Shows the files to revert for confirmation; true after OK, lines
    // then holding the ones kept and removed whether the user took any out.
    virtual bool RunRevertList(std::vector<std::wstring>& lines, bool& removed);

protected:
    CMainFrame& m_Frame;
};
