// CHistoryDlg: the modeless window over one depot file's revision history
// (template 130): a row per revision (with the integration records of
// other files when asked), the details of the selected one, and what acts
// on one or two revisions: view, annotate, diff of two revisions or
// against the workspace, describe, sync and the recover of a deleted
// file, fetch more and the integration modes. The depot tree opens it
// over a finished history command, which the dialog keeps; on closing it
// posts WM_HISTORY_CLOSED with a CQxHistoryClosing to its owner, which
// reloads or not and destroys it.
//
// Syncs reply to the depot tree, which tells this window through
// WM_HISTORY_RELOAD (also when it was closed meanwhile: the tree still
// gets its reply). Copies are opened by a chosen program, the settings'
// association or, for text, the editor; the desktop's opener is never
// asked for a copy, which could start it.
//
// User-interface thread only.
#pragma once

#include "CDialogPlacement.h"
#include "MessageBus.h"

#include <wx/dialog.h>
#include <wx/fdrepdlg.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCmd_History;
class CHistList;
class CHistory;
class CQxCommand;
class CQxPlacedDialog;
class CRevision;
class CSpecDescDlg;
class wxFindDialogEvent;
class wxListEvent;

namespace guiplatform
{
class QxMessageEvent;
}

class CHistoryDlg : public wxDialog
{
public:
    static constexpr const wchar_t* kPlacementName = L"RevisionHistoryDlg";
    // Integration modes: none, "-i", "-h".
    enum : int
    {
        kIntegNone = 0,
        kIntegRecords = 1,
        kIntegContent = 2,
    };

    explicit CHistoryDlg(wxWindow* owner);
    ~CHistoryDlg() override;

    void SetHistory(CHistory* history, const std::wstring& headType, bool textFile,
                    guiplatform::TargetId depotWnd, int haveRev, bool opened, int selectRev,
                    const std::wstring& fileSpec, int serverKey);
    // Makes and shows the window under the owner; false when it cannot be
    // made (the opener then destroys it).
    bool Create();
    // The owner's destroy also takes the window off the main window's
    // list of modeless windows.
    bool Destroy() override;

    // --- Set by the opener --------------------------------------------
    bool m_bOfferIntegOptions = false;
    std::unique_ptr<CCmd_History> m_pHistoryCommand;
    // Whether a depot path lies in a remote depot (the owner's answer).
    std::function<bool(const std::wstring&)> m_IsRemotePath;
    // The caption's name in the history start-up mode (empty otherwise).
    std::wstring m_HistoryPath;
    // How the owner reloads (CQxHistoryClosing::ReloadBy).
    int m_ReloadBy = 0;

    // --- What the owner reads on WM_HISTORY_CLOSED ---------------------
    int m_IntegMode = kIntegNone;
    bool m_bReload = false;
    bool m_bFetchMore = false;
    int m_RowCount = 0;

    // --- For the list and the tests -------------------------------------
    CHistList* GetList() const { return m_pList; }
    bool IsBusy() const { return m_bBusy; }
    int GetHaveRev() const { return m_HaveRev; }
    int GetListHeight() const { return m_ListHeight; }
    int GetSortColumn() const { return m_SortColumn; }
    bool IsSortAscending() const { return m_bSortAscending; }
    const std::wstring& GetFileName() const { return m_FileName; }
    CSpecDescDlg* GetDescribeWindow() const { return m_pDescribe; }
    wxFindReplaceDialog* GetFindDialog() const { return m_pFindDialog; }
    void ShowContextMenu(long row, const wxPoint& screen);
    // The double click's view with the associated program; a deleted or
    // purged row only beeps.
    void ViewRevision(bool fromDoubleClick);
    // The menu of a row as the context menu would show it (the caller
    // owns it), for ShowContextMenu and the tests.
    wxMenu* BuildContextMenu(long row);
    // A revision's type: the "(...)" its description begins with, or the
    // head type; and that type as the commands want it.
    static std::wstring TypeOfDescription(const std::wstring& description,
                                          const std::wstring& headType);
    static std::wstring StrippedType(const std::wstring& type, const std::wstring& headType);
    static bool IsDeletedAction(const std::wstring& action);

private:
    bool OnInitDialog();
    void SetUpIntegControls();
    void FillList();
    void SelectInitialRow();
    void ShowDetails(long row);
    void UpdateButtons();
    void EnableControl(int id, bool enable);
    void ShowControl(int id, bool show);
    bool IsRemote(const std::wstring& path) const;
    long SingleSelection() const;

    // Layout.
    void OnSize(wxSizeEvent& event);
    void LayoutDetails(int width, int height);
    void OnSashMouse(wxMouseEvent& event);
    void PlaceTopButtons();

    // Events.
    void OnCommand(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnItemChanged(wxListEvent& event);
    void OnListKey(wxKeyEvent& event);
    void OnFindDialog(wxFindDialogEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);

    // Operations.
    void OnOK();
    void OnCloseModeless();
    void OnMoreRevisions();
    void OnViewWith();
    void OnViewWithRecent(int slot);
    void OnBrowseViewer();
    void StartPrint();
    void RunAnnotate(uint32_t command);
    void OnDiffRevisions();
    void OnDiffWithWorkspace();
    void OnDescribe();
    void DescribeWithOption(long change, uint32_t option);
    void OnSyncToRevision();
    void OnRecoverDeleted();
    void OnLocateInDepot();
    void OnPreferences();
    void OnEditCopy();
    void OnFind();
    void OnFindNext(bool previous);
    bool TypesClash(const std::wstring& firstFile, int firstRev, const std::wstring& firstType,
                    const std::wstring& secondFile, int secondRev, const std::wstring& secondType);
    // Starts command with this window as reply window and the key;
    // false (it deleted) when it could not start.
    template <class Command, class Starter>
    bool Start(std::unique_ptr<Command> command, uint32_t statusText, bool busy, Starter start);

    // Replies.
    void OnPrepBrowseDone(std::unique_ptr<CQxCommand> command);
    void OnDiffDone(std::unique_ptr<CQxCommand> command);
    void OnDiff2Done(std::unique_ptr<CQxCommand> command);
    void OnDescribeDone(std::unique_ptr<CQxCommand> command);
    void OnBrowseDialogDone(uint32_t id, CSpecDescDlg* window);
    void OnHaveRevisionChanged(bool failed, int haveRev);
    void EndBusy();
    void SetStatusBarText(const wxString& text);

    wxWindow* m_pOwner;
    CHistory* m_pHistory = nullptr;
    std::wstring m_HeadType;
    bool m_bTextFile = true;
    guiplatform::TargetId m_hDepotWnd = 0;
    int m_HaveRev = -1;
    bool m_bOpened = false;
    int m_SelectRev = -1;
    std::wstring m_FileSpec;
    int m_ServerKey = 0;

    bool m_bBusy = false;
    std::wstring m_Viewer;
    std::wstring m_TempFile;
    std::wstring m_FileName;
    bool m_bHeadDeleted = false;
    std::vector<std::wstring> m_ReAddList;
    bool m_bShowBusyCursor = false;
    int m_CheckValue = 0;
    int m_RadioValue = 0;
    bool m_bReported = false;
    bool m_bRegistered = false;

    // The list and the split.
    CHistList* m_pList = nullptr;
    int m_SortColumn = 1;
    bool m_bSortAscending = false;
    int m_ListHeight = 0;
    int m_ClientHeight = 0;
    int m_ListTop = 0;
    bool m_bMinimized = false;
    bool m_bLayoutDone = false;
    wxSize m_InitialSize;
    int m_DragFrom = -1;
    int m_DragHeight = 0;
    wxString m_FindText;
    int m_FindFlags = 0;
    wxFindReplaceDialog* m_pFindDialog = nullptr;
    wxFindReplaceData m_FindData;
    CSpecDescDlg* m_pDescribe = nullptr;

    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    CDialogPlacement m_Placement;
};
