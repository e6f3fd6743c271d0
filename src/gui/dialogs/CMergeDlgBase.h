// CMergeDlgBase: what the two-way and three-way resolve dialogs share:
// the request they answer and the server key every command they start
// carries, the sides with their labels, captions and markers, the diff
// of two merge files by the text and binary rules, opening a merge file
// through the viewer choice and the shared opener, the file information
// and history of a side, the diff of a side against the head revision,
// the placement "MergeDlgs" and the sizing that only widens. The dialog
// ends with skip by itself once nobody waits for its answer (quitting,
// a cancelled command). Every use of the merge object goes through the
// request's WithMerge.
//
// User-interface thread only.
#pragma once

#include "CDialogPlacement.h"
#include "WxMessageBus.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class CCoolButton;
class CQxCommand;
class CQxPlacedDialog;
class CQxResolveRequest;
class CQxSettings;
class ClientMerge;
class FileSys;

class CMergeDlgBase : public wxDialog
{
public:
    enum Side : int
    {
        kYours = 0,
        kTheirs = 1,
        kResult = 2,
    };
    // The files of the merge.
    enum MergeFile : int
    {
        kBaseFile,
        kYoursFile,
        kTheirsFile,
        kResultFile,
    };
    // What a diff of two files comes to before any program runs.
    enum DiffStep : int
    {
        kDiffRun,       // the diff program runs
        kDiffSame,      // equal contents of a non-text pair
        kDiffNoProgram, // a non-text pair without a diff program
    };

    // The request's answer is skip until the dialog decides.
    void SetRequest(CQxResolveRequest* request, int serverKey);
    int DoModal();
    int GetSide() const { return m_Side; }
    void SelectSide(int side);

    // A label's path for the file information and the history: yours as
    // it stands, theirs without leading blanks and cut in front of "#",
    // its revision the number after it (-1 without one).
    static std::wstring SidePath(const std::wstring& label, bool theirs, int* revision = nullptr);
    // The extension whose diff association a non-text pair takes: the
    // left path's, or the right one's when the left is "tmp".
    static std::wstring DiffExtension(const std::wstring& left, const std::wstring& right);
    // The diff decision of two files (text: a text pair by the caller's
    // rule), and the program for a non-text pair.
    static DiffStep DecideDiff(FileSys& left, FileSys& right, bool text,
                               const CQxSettings& settings);
    // The character-set flag of files of these type codes: their count
    // of unicode and utf16 ones, 16 with any utf16 one.
    static int UnicodeFlag(std::initializer_list<int> types);

    // Runs the diff program on two merge files; false when nothing ran.
    bool RunDiff(MergeFile left, MergeFile right, const wchar_t* leftLabel,
                 const wchar_t* rightLabel);
    // Opens a merge file with a program the user chooses.
    void ViewFile(MergeFile file);

protected:
    CMergeDlgBase(wxWindow* owner, uint32_t templateId);
    ~CMergeDlgBase() override;

    // Loads the template and sets up what both dialogs have; the dialog
    // adds its own after.
    bool LoadTemplate();
    // Places the window where "MergeDlgs" left it, growing only sideways.
    void RestorePlacement();
    // Ends the modal loop with the result in the request.
    void Finish(int result, int endCode);
    void SavePlacement() { m_Placement.Save(); }

    // The side's captions, markers and buttons; the dialog's own part.
    virtual void ApplySide() = 0;
    virtual void OnAccept() = 0;
    // The drop-down menu of the diff button.
    virtual void OnDiffMenu() = 0;
    // The diff button's own click.
    virtual void OnDiffButton() = 0;
    // The merge result was opened with a program, which may have changed it.
    virtual void OnResultOpened() {}
    // The label a side's file shows in a diff.
    wxString SideLabel(int side) const;
    MergeFile SideFile(int side) const;
    // Shows menu's first submenu below the diff button.
    void PopupDiffMenu(uint32_t menuId, bool grayHead);
    // The focus moves off the diff button and back, clearing its look.
    void RestoreDiffFocus();
    // Text facts of a merge file (path, type); false when the worker
    // stopped waiting or the merge has no such file.
    bool FileFacts(MergeFile file, std::wstring& path, int& type) const;
    bool ConfirmYesNo(uint32_t text, bool noFirst = false);
    // A status-pane line of a file error (level 3).
    static void ReportFileError(uint32_t prefix, const std::wstring& text);

    void OnFileInfo();
    void OnHistory();
    void DiffAgainstHead(int side);

    CQxResolveRequest* m_pRequest = nullptr;
    int m_ServerKey = 0;
    int m_Side = kYours;
    std::wstring m_YoursLabel;
    std::wstring m_TheirsLabel;
    bool m_bTextFile = false;
    CCoolButton* m_pDiff = nullptr;

private:
    void OnButton(wxCommandEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnPoll();
    void OnPrepBrowseDone(std::unique_ptr<CQxCommand> command);
    void OnFileInfoDone(std::unique_ptr<CQxCommand> command);
    void OnEditFocus(wxFocusEvent& event, int side);
    // Lets the windows opened since the dialog started take input.
    void ReleaseNewWindows();

    wxWindow* m_pOwner;
    uint32_t m_TemplateId;
    std::unique_ptr<CQxPlacedDialog> m_pPlaced;
    CDialogPlacement m_Placement;
    wxSize m_InitialSize;
    int m_HeadDiffSide = kYours;
    std::wstring m_InfoPath;
    wxTimer m_Poll;
    bool m_bFinished = false;
    // The top-level windows that were there, or were let go already.
    std::set<wxWindow*> m_Before;
};
