// CQxFrameDialogs: the windows the main window's reply handlers open
// that belong to other parts of the program: the file information, the
// users pane's set-password dialog, the preferences at a page and the
// history window. Until those land this base stands in for them: the
// file information is a message box, the history a plain list window,
// the password and the preferences do nothing. Tests put in their own.
#pragma once

#include "CQxFileStats.h"
#include "MessageBus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCmd_History;
class CMainFrame;
class IQxIntegrateDialog;
class wxWindow;

// What a depot history window reports when it closes: its reload
// request, its complete-history choice, the revision count it shows and
// whether more revisions were asked for; it hands the command back.
struct CQxHistoryClosing : guiplatform::MessagePayload
{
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

    // The fields from the file's state (null: not known) and its
    // opened records in the order received; me is this client's
    // "user@client".
    static FileInfo MakeFileInfo(CQxFileStats* stats, const std::wstring& path,
                                 const CQxFileStatsList& opened, const std::wstring& me);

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
    virtual wxWindow* OpenFileInfoWindow(wxWindow* owner, const FileInfo& info);
    // The depot pane's history window: it takes the command when it
    // opens (true) and posts WM_HISTORY_CLOSED to owner with a
    // CQxHistoryClosing payload when it closes.
    struct DepotHistory
    {
        std::wstring headType, spec;
        bool isText = false, openedHere = false, maySaveComplete = true;
        int haveRev = 0, startRev = -1, serverKey = 0;
        // The window's complete-history choice starts from the setting.
        int completeHistory = 0;
    };
    virtual bool OpenDepotHistory(wxWindow* owner, const DepotHistory& setup,
                                  std::unique_ptr<CCmd_History>& command);
    // The integrate dialog, not yet shown (IQxIntegrateDialog::Create
    // shows it).
    virtual std::unique_ptr<IQxIntegrateDialog> MakeIntegrateDialog(wxWindow* owner);

protected:
    CMainFrame& m_Frame;
};
