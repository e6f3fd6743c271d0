// CQxOperationDialogs: the frame's dialog seams filled with the real
// dialogs: the viewer choice, the removal of a recent viewer and the
// file information (modal in the start-up mode, else modeless under its
// owner) and the depot tree's history window. The rest stays with the
// base.
#pragma once

#include "CQxFrameDialogs.h"

class CFileInfoDlg;

class CQxOperationDialogs : public CQxFrameDialogs
{
public:
    // The frame's window is the dialogs' parent.
    explicit CQxOperationDialogs(wxTopLevelWindow& frame);

    void RunFileInfo(const FileInfo& info) override;
    wxWindow* OpenFileInfoWindow(wxWindow* owner, const FileInfo& info) override;
    bool ChooseViewer(std::wstring& viewer) override;
    // The dialog takes the chosen program off the list itself: false, so
    // that the caller removes nothing more.
    bool RemoveViewer(const std::vector<std::wstring>& viewers, std::wstring& viewer) override;

    bool OpenDepotHistory(wxWindow* owner, const DepotHistory& setup,
                          std::unique_ptr<CCmd_History>& command) override;

    // The dialog's members from the fields.
    static void Fill(CFileInfoDlg& dialog, const FileInfo& info);
};
