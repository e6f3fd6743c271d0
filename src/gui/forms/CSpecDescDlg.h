// CSpecDescDlg: the describe window (451, placement "BrowseDlg"), a
// modeless window over a text the server produced. Names of server
// objects in it become links (CQxDescribeLinks); a left click runs a
// link's command, a right click selects it for the context menu. The
// window never ends itself: it hides and posts WM_BROWSE_DIALOG_DONE to
// its owner (0 closed, 1228/1229 previous/next, 1233 edit, 33093-33098 a
// describe option) with m_ReportAs as lParam; the owner calls
// DestroyWindow. GTK has no system menu: print, page setup and help are
// in the window's own File menu.
//
// User-interface thread only.
#pragma once

#include "CDialogPlacement.h"
#include "CQxDescribeLinks.h"
#include "MessageBus.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCoolButton;
class CCmd_Describe;
class CCmd_Diff2;
class CCmd_Fixes;
class CCmd_Fstat;
class CCmd_PrepBrowse;
class CQxFileInfoCommand;
class CQxFileStats;
namespace guiplatform
{
class QxMessageEvent;
}
class CQxPlacedDialog;
class wxButton;
class wxFindDialogEvent;
class wxFindReplaceDialog;
class wxMenu;
class wxStyledTextCtrl;

class CSpecDescDlg : public wxFrame
{
public:
    explicit CSpecDescDlg(wxWindow* owner);
    ~CSpecDescDlg() override;

    // The text (CR LF made LF, cut past kTextLimit characters) and
    // whether the leading comment lines are scrolled past.
    void SetDescription(const wxString& text, bool skipComments);
    // Makes and shows the window; false when it cannot be made (the
    // opener then calls DestroyWindow).
    bool Create(wxWindow* owner);
    // Ends the window (the owner's answer to WM_BROWSE_DIALOG_DONE).
    void DestroyWindow();

    // --- What the opener sets before Create -------------------------
    wxWindow* m_pOwner;
    bool m_bModeless = false;
    int m_ServerKey = 0;
    wxString m_Subject;
    wxString m_Caption;
    wxString m_OwnerFieldName;
    std::wstring m_PlacementName = L"BrowseDlg";
    bool m_bShowPrevNext = false;
    bool m_bChangeDescription = false;
    bool m_bShowFixes = false;
    bool m_bShowLabelFiles = false;
    bool m_bCanEdit = false;
    int m_ObjectKind = 0;
    uint32_t m_DescribeOption = 0;
    wxString m_FindText;
    int m_FindFlags = 1;
    // The text came from another server than this window's: its names
    // are shown without links and the server commands stay off.
    bool m_bOtherServer = false;
    // The lParam of the owner messages; 0 stands for this window.
    intptr_t m_ReportAs = 0;

    static constexpr size_t kTextLimit = 256000;
    // Find-dialog flags.
    static constexpr int kFindDown = 1, kFindWholeWord = 2, kFindMatchCase = 4;

    // The selection commands (describe a word, diff a path, ...) go to
    // this handler, installed once for all windows (tests record them);
    // while none is, the window runs them itself. True when the command
    // was handled.
    using CommandHandler = std::function<bool(CSpecDescDlg&, uint32_t command)>;
    static void SetCommandHandler(CommandHandler handler);

    // The window's own handling of a selection command (the handler in
    // place while no other is installed); true when it was one.
    bool RunCommand(uint32_t command);

    // --- What the commands read of a selection -------------------------
    // The text up to the first '#' and the number after it (-1 for none:
    // no '#', no number or 0); revText gets the text after the '#'.
    static void SplitPathRevision(const wxString& selection, wxString& path, int& revision,
                                  wxString* revText = nullptr);
    // The name a describe command sends for the selection (a client
    // after the at sign, a user before it), trimmed of blanks.
    static wxString DescribeWord(uint32_t command, const wxString& selection);
    // The server's text of a job that does not exist (its description
    // the placeholder).
    static bool IsMissingJob(const wxString& text);
    // The two sides of a diff2 header line ("==== //a#1 (text) - //b#2
    // (text) ===="); false when it does not parse.
    struct Diff2Sides
    {
        wxString path1, type1, path2, type2;
        int rev1 = -1, rev2 = -1;
    };
    static bool ParseDiff2Header(const wxString& text, Diff2Sides& sides);
    // The line of the caret with the lines above it joined until one
    // begins with '=' and holds "//".
    wxString Diff2HeaderAtCaret() const;
    // The child describe windows open now.
    const std::vector<CSpecDescDlg*>& GetChildren() const { return m_Children; }
    const wxString& GetSelectedWord() const { return m_SelectedWord; }
    int GetSelectedKind() const { return m_SelectedKind; }

    // --- State the window shows --------------------------------------
    const wxString& GetText() const { return m_Text; }
    int GetCommentLines() const { return m_CommentLines; }
    const std::vector<CQxDescribeLinks::Link>& GetLinks() const { return m_Links; }
    wxStyledTextCtrl* GetTextCtrl() const { return m_pText; }
    // The selected text and its character range.
    wxString GetSelText() const;
    void GetSel(long& start, long& end) const;
    void SetSel(long start, long end);
    // The command groups the selection enables.
    uint32_t ClassifySelection() const;
    bool IsCommandEnabled(uint32_t command) const;
    // The colour of links by the button text's colour (0x00BBGGRR) and
    // whether the display has more than 256 colours.
    static uint32_t LinkColour(uint32_t buttonText, bool manyColours);
    // The context menu for the selection (or menu 375 for button 1230)
    // with its items enabled as the selection allows.
    std::unique_ptr<wxMenu> MakeContextMenu(bool optionMenu);
    // A click released at a character position: a left click on a link
    // runs its command, a right click selects the link.
    void OnLinkClick(long position, bool left);
    // Searches for m_FindText from the selection with the flags.
    bool FindText(int flags, const wxString& text);

private:
    // The commands (CSpecDescDlgCommands.cpp).
    void DescribeSelection(int pane, int type, uint32_t option, const wxString& word);
    void DescribeWithOption(uint32_t option);
    bool RefusedAsOption(const wxString& word);
    void OnLocateInDepot();
    void OnHistory();
    void OnSyncToRevision();
    void OnRevisionGraph();
    void OnOpenedBy();
    void OnDiffWithWorkspace();
    void OnDiffWithHead();
    void OnDiffWithPrevious();
    void OnAnnotate();
    void OnViewWith();
    void OnDiffHeaderFiles();
    void OnMailTo();
    void OnOpenUrl();
    void OnTracker();
    void OnFixes();
    void OnLabelFiles();
    // The file's state from a query on the window thread's wait (null
    // when there is none or the wait did not run).
    std::unique_ptr<CQxFileStats> QueryFile(const wxString& path, bool clientView);
    bool ChooseViewer();
    void StartDiff2(const wxString& path1, const wxString& path2, int rev1, int rev2,
                    const wxString& type1, const wxString& type2, bool local2,
                    guiplatform::TargetId reply);
    void OpenChild(const wxString& text, const wxString& caption, int kind, uint32_t option,
                   bool fileList = false);
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    void OnDescribeDone(std::unique_ptr<CCmd_Describe> command);
    void OnFileInfoDone(std::unique_ptr<CQxFileInfoCommand> command);
    void OnPrepBrowseDone(std::unique_ptr<CCmd_PrepBrowse> command);
    void OnDiff2Done(std::unique_ptr<CCmd_Diff2> command);
    void OnFixesDone(std::unique_ptr<CCmd_Fixes> command);
    void OnFstatDone(guiplatform::QxMessageEvent& event);
    void ClearStatus();

    void BuildControls();
    void ShowText();
    void SkipCommentLines();
    void MoveCaretPastComments();
    void ScanLinks();
    void CreateTextFont();
    void LayoutControls();
    long BytePos(long charPos) const;
    long CharPos(long bytePos) const;
    void PostToOwner(uintptr_t wParam);
    bool ServerBusy() const;
    void Beep() const;

    void OnOK();
    void OnBusyTick(wxTimerEvent& event);
    void FinishOK();
    void OnCloseWindow(wxCloseEvent& event);
    void Request(uint32_t id, uint32_t title);
    void OnPrevNext(uint32_t id);
    void OnOptionButton();
    void OnOptionDropDown();
    void RequestDescribeOption(uint32_t id);
    void OnEdit();
    void OnPrint();
    void OnFont();
    void OnFind();
    void OnFindNextPrevious(bool next);
    void OnFindDialog(wxFindDialogEvent& event);
    void PrepareSearch();
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnTextKeyDown(wxKeyEvent& event);
    void OnTextKeyUp(wxKeyEvent& event);
    void OnTextLeftUp(wxMouseEvent& event);
    void OnTextContextMenu(wxContextMenuEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnSize(wxSizeEvent& event);

    wxString m_Text;
    bool m_bSkipComments = false;
    int m_CommentLines = 0;
    bool m_bServerIdleAtStart = true;
    bool m_bDiff2Output = false;
    bool m_bManyColours = true;
    bool m_bHistoryAllowed = true;
    bool m_bClosing = false;
    bool m_bCreated = false;
    wxSize m_InitialSize;
    std::vector<CQxDescribeLinks::Link> m_Links;
    std::vector<long> m_Bytes; // the byte position of each character

    wxStyledTextCtrl* m_pText = nullptr;
    wxButton* m_pOK = nullptr;
    wxButton* m_pPrint = nullptr;
    wxButton* m_pPrevious = nullptr;
    wxButton* m_pNext = nullptr;
    wxButton* m_pEdit = nullptr;
    wxButton* m_pFixes = nullptr;
    wxButton* m_pLabelFiles = nullptr;
    CCoolButton* m_pOption = nullptr;
    wxFindReplaceDialog* m_pFindDialog = nullptr;

    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    CDialogPlacement m_Placement;
    wxTimer m_BusyTimer;
    int m_BusyWaited = 0;

    // The commands' state.
    wxString m_SelectedWord;
    int m_SelectedKind = 0;
    wxString m_OpenedPath;
    std::wstring m_Viewer = L"SHELLEXEC";
    std::wstring m_ViewType;
    bool m_bTextLikeFile = false;
    wxString m_LabelFiles;
    int m_LabelFileCount = 0;
    std::vector<CSpecDescDlg*> m_Children;
    std::vector<wxWindow*> m_FileInfoWindows;
};
