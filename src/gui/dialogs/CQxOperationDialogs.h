// CQxOperationDialogs: the frame's dialog seams filled with the real
// dialogs: the viewer choice, the removal of a recent viewer and the
// file information (modal in the start-up mode, else modeless under its
// owner), the depot tree's history window, the job and owner filters,
// the move target, the changelist number, the name prompts, the fixes
// to remove, the add
// and revert lists, the custom sync, the reconcile's choice, the file
// type, the folder-diff list, the resolve dialogs, the automatic resolve
// and the options of an interactive resolve. The rest stays with the
// base.
#pragma once

#include "CQxFrameDialogs.h"

class CFileInfoDlg;
class CQxClientEnviro;

class CQxOperationDialogs : public CQxFrameDialogs
{
public:
    // The frame's window is the dialogs' parent.
    explicit CQxOperationDialogs(wxTopLevelWindow& frame);

    void RunFileInfo(const FileInfo& info) override;
    wxWindow* OpenFileInfoWindow(wxWindow* owner, const FileInfo& info) override;
    bool ChooseViewer(std::wstring& viewer) override;
    // The diff choice over two files or folders.
    bool RunDiff2Choice(wxWindow* owner, Diff2Choice& choice) override;
    // The two labels or client workspaces to compare.
    bool RunDiff2Objects(wxWindow* owner, Diff2Objects& objects) override;
    // The folder compare's list of differing files.
    wxWindow* OpenDiff2Output(wxWindow* owner, Diff2Output output) override;
    // The dialog takes the chosen program off the list itself: false, so
    // that the caller removes nothing more.
    bool RemoveViewer(const std::vector<std::wstring>& viewers, std::wstring& viewer) override;
    bool RunAddList(AddList& dialog) override;
    bool RunRevertList(std::vector<std::wstring>& lines, bool& removed) override;
    wxWindow* OpenCustomSync(wxWindow* owner, int selected, const SyncBrowse& browse) override;
    bool RunForceSync(ForceSyncChoice& io) override;
    bool AddBookmark(const std::wstring& path, const std::wstring& title, const std::wstring& text,
                     std::wstring& bookmark) override;
    wxWindow* OpenSyncChange(wxWindow* owner) override;
    bool RunFileType(const std::wstring& rowText, bool modifiersOnly, std::wstring& type) override;
    bool RunJobFilter(std::wstring& filter, const wxRect& place) override;
    bool RunOwnerFilter(OwnerFilter& filter) override;
    bool RunMoveFiles(MoveTarget& move) override;
    bool RunChangeDescribe(std::wstring& text, std::wstring& number) override;
    // The name prompts; the new name's refused list holds the selected
    // object's name (only the first is refused).
    bool RunNewName(NewName& prompt) override;
    bool RunTemplateName(TemplateName& prompt) override;
    wxWindow* OpenDeleteFixes(wxWindow* owner, const DeleteFixes& setup) override;
    // The connection dialog; its further instance starts the program
    // file given here and its defaults go to enviro (either unset: the
    // dialog says it could not).
    void RunConnection(const Connection& connection) override;
    void SetInstanceStart(std::string programPath, CQxClientEnviro* enviro)
    {
        m_ProgramPath = std::move(programPath);
        m_pEnviro = enviro;
    }

    // The two-way or three-way resolve dialog, without an owner.
    int RunMerge(CQxResolveRequest& request, const MergeOptions& options) override;

    bool RunResolveFlags(bool& reResolve, bool& textMerge) override;
    bool RunAutoResolve(AutoResolveChoice& choice) override;

    bool OpenDepotHistory(wxWindow* owner, const DepotHistory& setup,
                          std::unique_ptr<CCmd_History>& command) override;

    // The dialog's members from the fields.
    static void Fill(CFileInfoDlg& dialog, const FileInfo& info);

private:
    std::string m_ProgramPath;
    CQxClientEnviro* m_pEnviro = nullptr;
};
