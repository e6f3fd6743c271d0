// CQxHistoryStandIn: a plain modeless window listing a file's revisions
// in the history's order with the one asked for selected; it stands in for the
// history window until that comes. It owns the history command. In the
// history mode its closing ends the program. Opened from the depot pane
// it reports its closing to the pane instead (ReportClosingTo).
#pragma once

#include "MessageBus.h"

#include <wx/dialog.h>

#include <memory>
#include <string>

class CCmd_History;
class wxListBox;

class CQxHistoryStandIn : public wxDialog
{
public:
    CQxHistoryStandIn(wxWindow* owner, std::unique_ptr<CCmd_History> command, int revision,
                      const std::wstring& nameShown, bool historyMode);
    ~CQxHistoryStandIn() override;

    wxListBox* GetList() const { return m_pList; }
    // The revision number of row (0 when there is none).
    int RevisionOfRow(int row) const;
    // Closing posts WM_HISTORY_CLOSED to target with the window as
    // lParam and a CQxHistoryClosing that hands the command back; the
    // target destroys the window.
    void ReportClosingTo(guiplatform::TargetId target, int completeHistory, bool maySave);

private:
    void OnClose(wxCloseEvent& event);

    std::unique_ptr<CCmd_History> m_pCommand;
    wxListBox* m_pList = nullptr;
    bool m_bHistoryMode = false;
    guiplatform::TargetId m_ReportTo = 0;
    int m_CompleteHistory = 0;
    bool m_bMaySave = false;
    bool m_bReported = false;
};
