// The jobs pane's fixture: the main window with its live pane
// operations against the test server (the pending fixture's start and
// record), the jobs pane's list, and helpers that wait for its loads.
#pragma once

#include "CJobListCtrl.h"
#include "CJobView.h"
#include "CQxJob.h"
#include "CQxLivePaneOperations.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "panes/pending/PendingFixture.h"

#include <wx/listctrl.h>

// A small depot for the record's cases: custom fields, files under two
// folders, jobs fixed under each (j2 under both).
const char* const kJobsDepot = R"({"users": [{"name": "alice"}],
  "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."]}],
  "jobspec": {"fields": [[106, "Severity", "select", 10, "optional"], [107, "Area", "word", 32]],
              "values": {"Severity": "A/B/C"}, "without": [104], "optional": [102]},
  "changes": [
    {"change": 1, "user": "alice", "client": "ws", "desc": "One.", "jobs": ["j1", "j2"],
     "files": [{"path": "//depot/src/a.c", "content": "a\n"}]},
    {"change": 2, "user": "alice", "client": "ws", "desc": "Two.", "jobs": ["j2", "j3"],
     "files": [{"path": "//depot/doc/b.txt", "content": "b\n"}]}],
  "jobs": [{"name": "j1", "status": "open", "user": "alice", "desc": "First.", "fields": {"Area": "ui"}},
           {"name": "j2", "status": "closed", "user": "bob", "desc": "Second.", "fields": {"Severity": "A"}},
           {"name": "j3", "status": "open", "user": "bob", "desc": "Third."},
           {"name": "j4", "status": "suspended", "user": "alice", "desc": "Fourth."}]})";

struct JobsFixture : PendingFixture
{
    // The window, then the server (start: StartServer or StartDemoServer),
    // then the jobs pane shown.
    void OpenLive(const std::function<void()>& start, int level = 19)
    {
        Open();
        frame->SetPaneOperations(std::make_unique<CQxLivePaneOperations>(*frame));
        start();
        app.m_ServerState.m_ServerLevel.store(level);
        frame->OnViewJobs();
        // The window's start runs its own commands first.
        ASSERT_TRUE(
            PumpUntil([&] { return LockFree() && CQxCommandRunner::Get().Running() == 0; }, 20000));
        ASSERT_TRUE(PumpPending());
    }
    CJobView* View() { return static_cast<CJobView*>(frame->GetRightPane(5)); }
    CJobListCtrl* List() { return View()->GetList(); }
    void StoreColumns(const std::wstring& names)
    {
        app.m_Settings.Profile().WriteProfileString("Layout\\Job List", "Column Names", names);
    }
    // Runs the pane's refresh command as its toolbar button does and waits
    // for the jobs' reply.
    bool Refresh()
    {
        Command(ID_PANE_REFRESH);
        return WaitLoaded();
    }
    bool WaitLoaded()
    {
        return PumpUntil(
            [&]
            {
                return List()->m_nLoadState != 1 && CQxCommandRunner::Get().Running() == 0 &&
                       NoEventsPending();
            },
            20000);
    }
    void Command(uint32_t id)
    {
        wxCommandEvent e(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        e.SetEventObject(List());
        List()->GetEventHandler()->ProcessEvent(e);
    }
    std::vector<std::wstring> Headers()
    {
        std::vector<std::wstring> out;
        for (int c = 0; c < List()->GetColumnCount(); ++c)
        {
            wxListItem item;
            item.SetMask(wxLIST_MASK_TEXT);
            List()->GetColumn(c, item);
            out.push_back(item.GetText().ToStdWstring());
        }
        return out;
    }
    std::vector<std::wstring> Column(int column)
    {
        std::vector<std::wstring> out;
        for (int r = 0; r < List()->GetRowCount(); ++r)
            out.push_back(List()->GetRowText(r, column));
        return out;
    }
    // The status pane's lines, oldest first.
    std::vector<std::wstring> StatusLines()
    {
        std::vector<std::wstring> out;
        CStatusView* status = frame->GetStatusPane();
        for (int i = 0; status && i < status->GetRowCount(); ++i)
            out.push_back(status->GetRowText(i));
        return out;
    }
    // The jobs commands the server received, their arguments after "jobs".
    std::vector<std::vector<std::string>> JobsSent()
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : Sent())
            if (!c.empty() && c[0] == "jobs") out.emplace_back(c.begin() + 1, c.end());
        return out;
    }
};
