// The job list dialog, opened as the pending and submitted panes open
// it: over the jobs pane's answers to the borrowing messages, driven by
// its controls' events inside its modal run.
#include "JobsFixture.h"

#include "CJobListDlg.h"
#include "CQxFrameDialogs.h"
#include "CommandIds.h"

#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

using guiplatform::CommandIds::ToWx;

namespace
{
// The filter box answers as the test says.
class ScriptedFilter : public CQxFrameDialogs
{
public:
    using CQxFrameDialogs::CQxFrameDialogs;
    // Reports OK even when the answer equals the filter passed in, so noticing an unchanged filter
    // is left to the dialog. The run count shows whether the box was asked at all.
    bool RunJobFilter(std::wstring& filter, const wxRect&) override
    {
        ++runs;
        filter = answer;
        return true;
    }
    std::wstring answer;
    int runs = 0;
};

// Borrow takes the pane's data and Run hands it to a dialog, so Borrow, or setting the three
// members by hand, comes first. The job list is owned here, while the spec and the columns are
// plain pointers whose targets must outlive the run.
struct JobListFixture : JobsFixture
{
    // The pane's answers, as an opener takes them.
    void Borrow()
    {
        // The reply is an address sent as a number. The unique_ptr takes the list over and frees
        // it, so each call needs a list of its own, unlike the two replies below, which are not
        // freed here.
        jobs.reset(reinterpret_cast<CJobListCtrl::JobList*>(
            bus->Send(List()->GetBusTarget(), WM_GET_JOB_LIST)));
        spec = reinterpret_cast<const std::wstring*>(
            bus->Send(List()->GetBusTarget(), WM_GET_JOB_SPEC));
        columns = reinterpret_cast<const std::vector<std::wstring>*>(
            bus->Send(List()->GetBusTarget(), WM_GET_JOB_COLUMNS));
    }
    // Runs the dialog; action runs inside its modal loop once it shows.
    int Run(CJobListDlg& dialog, std::function<void(CJobListDlg&)> action)
    {
        dialog.SetJobs(jobs.get());
        dialog.SetJobSpec(spec);
        dialog.SetColumnFields(columns);
        struct Poll : wxTimer
        {
            void Notify() override
            {
                // The first ticks may come before the dialog is modal and visible, so they are let
                // pass and the timer tries again.
                if (!d->IsModal() || !d->IsShownOnScreen()) return;
                // Stopped before the action, so a nested event loop inside it cannot start it a
                // second time.
                Stop();
                fn(*d);
            }
            CJobListDlg* d = nullptr;
            std::function<void(CJobListDlg&)> fn;
        } poll;
        poll.d = &dialog;
        poll.fn = std::move(action);
        // A timer, not queued calls: the modal loop must end between polls.
        poll.Start(20);
        const int result = dialog.DoModal();
        // Covers a dialog that ended before a tick found it ready, when the timer would still be
        // running.
        poll.Stop();
        return result;
    }
    static void Press(CJobListDlg& d, int id)
    {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(d.FindWindow(id));
        d.GetEventHandler()->ProcessEvent(e);
    }
    static std::vector<std::wstring> Names(CJobListDlg& d)
    {
        std::vector<std::wstring> out;
        for (long r = 0; r < d.GetList()->GetItemCount(); ++r)
            out.push_back(d.GetList()->GetItemText(r, 0).ToStdWstring());
        return out;
    }
    // Clears the selection first, since the dialog opens with a row already selected that would
    // otherwise join the chosen ones. The mask limits the change to the selected state.
    static void Select(CJobListDlg& d, const std::vector<long>& rows)
    {
        for (long r = 0; r < d.GetList()->GetItemCount(); ++r)
            d.GetList()->SetItemState(r, 0, wxLIST_STATE_SELECTED);
        for (long r : rows)
            d.GetList()->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // Reads the profile directly instead of through CJobListCtrl::StoredFilter, so that the tests
    // can check the written value and the pane's reader separately.
    std::wstring StoredFilter()
    {
        std::wstring f;
        app.m_Settings.Profile().GetProfileString(std::string(), "JobFilter", f);
        return f;
    }
    std::unique_ptr<CJobListCtrl::JobList> jobs;
    const std::wstring* spec = nullptr;
    const std::vector<std::wstring>* columns = nullptr;
};
} // namespace

TEST_F(JobListFixture, PicksJobsInThePanesOrderWithStatusAndDescription)
{
    StoreColumns(L":101 :102 :103 Severity :105");
    OpenLive([&] { StartServer(19, kJobsDepot); });
    ASSERT_TRUE(Refresh());
    Borrow();
    ASSERT_EQ((*columns)[1], L"Status");
    // The pane's stored keys: by status, ties by name descending.
    app.m_Settings.Profile().WriteProfileString("Layout\\Job List", "Sort Columns", L"2,-1,0,0");
    ASSERT_EQ(jobs->size(), 4u);

    const struct
    {
        std::wstring select;         // the name to select first
        std::vector<long> chosen;    // rows selected before OK
        const wchar_t* status;       // the choice's text before OK
        // The name j1 is found in row 2 of j2, j3, j1, j4. The name nosuch matches nothing, and
        // the selection falls back to row 0.
        long shownFirst;             // the row selected at the start
        // The chosen names run from the bottom row up, whatever order the rows were selected in:
        // 3, 0, 2 are j4, j2, j1, but the result is j4, j1, j2.
        std::vector<wxString> names; // m_Chosen
        // The choice "(default)" comes back as an empty status, while another one comes back as
        // its own text.
        wxString result;             // m_Status
    } cases[] = {
        {L"j1", {3, 0, 2}, L"(default)", 2, {L"j4", L"j1", L"j2"}, L""},
        {L"nosuch", {1}, L"closed", 0, {L"j3"}, L"closed"},
    };
    for (const auto& c : cases)
    {
        // A new dialog for each case, so no selection, status or result is carried over.
        CJobListDlg dialog(frame);
        dialog.SetSelectName(c.select);
        std::vector<std::wstring> names, statuses;
        long first = -1;
        wxString description;
        bool statusShown = false;
        const int result =
            Run(dialog,
                [&](CJobListDlg& d)
                {
                    names = Names(d);
                    first = d.GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
                    description = d.GetDescription()->GetValue();
                    statusShown = d.GetStatusChoice()->IsShown();
                    for (unsigned i = 0; i < d.GetStatusChoice()->GetCount(); ++i)
                        statuses.push_back(d.GetStatusChoice()->GetString(i).ToStdWstring());
                    if (c.select == L"j1") SaveScreenshot("quorl-job-list-dialog.png", &d);
                    Select(d, c.chosen);
                    d.GetStatusChoice()->SetStringSelection(c.status);
                    Press(d, wxID_OK);
                });
        EXPECT_EQ(result, int(CJobListDlg::kOk)) << c.select;
        EXPECT_EQ(names, (std::vector<std::wstring>{L"j2", L"j3", L"j1", L"j4"})) << c.select;
        EXPECT_EQ(first, c.shownFirst) << c.select;
        const CQxJob* shown = nullptr;
        // The row number belongs to the dialog's order, not to that of the borrowed list, so the
        // job is looked up by name. Its description is then taken by field code, which does not
        // depend on the columns shown.
        for (const auto& j : *jobs)
            if (j->GetFieldText(0) == names[size_t(first)]) shown = j.get();
        ASSERT_TRUE(shown);
        EXPECT_EQ(description, wxString(shown->GetFieldByCode(CQxJob::kCodeDescription)));
        EXPECT_TRUE(statusShown);
        ASSERT_GE(statuses.size(), 3u);
        EXPECT_EQ(statuses[0], L"(default)");
        EXPECT_EQ(dialog.m_Chosen, c.names) << c.select;
        EXPECT_EQ(dialog.m_Status, c.result) << c.select;
    }
    // Level 9 and below: no status to give.
    app.m_ServerState.m_ServerLevel.store(9);
    CJobListDlg old(frame);
    // Starts as true so that the check for false below also fails if the action never ran.
    bool shown = true;
    EXPECT_EQ(Run(old,
                  [&](CJobListDlg& d)
                  {
                      shown = d.GetStatusChoice()->IsShown();
                      Press(d, wxID_OK);
                  }),
              int(CJobListDlg::kOk));
    EXPECT_FALSE(shown);
    EXPECT_EQ(old.m_Status, wxString());
}

// The three dialogs build on each other: the first meets an empty filter, the second stores a long
// one, and the third needs that one to have something to clear.
TEST_F(JobListFixture, FilterChangesEndWithFourAndAreStored)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    ASSERT_TRUE(Refresh());
    Borrow();
    auto scripted = std::make_unique<ScriptedFilter>(*frame);
    // The frame takes ownership in the next statement, so this plain pointer is kept to script the
    // answers. It holds as long as the frame keeps these dialogs.
    ScriptedFilter* filter = scripted.get();
    frame->SetFrameDialogs(std::move(scripted));

    // Clearing an empty filter does nothing; an unchanged filter neither.
    filter->answer = L"";
    CJobListDlg same(frame);
    // Both start opposite to what is expected, so an action that never ran would show as a
    // failure.
    bool stillOpen = false, clearEnabled = true;
    EXPECT_EQ(Run(same,
                  [&](CJobListDlg& d)
                  {
                      clearEnabled = d.FindWindow(ToWx(IDC_JOB_LIST_CLEAR_FILTER))->IsEnabled();
                      // The handler is called directly because its button is disabled: it has to
                      // leave an empty filter alone by itself.
                      d.OnClearFilter();
                      Press(d, ToWx(IDC_JOB_LIST_CHANGE_FILTER));
                      stillOpen = d.IsModal();
                      Press(d, wxID_CANCEL);
                  }),
              int(CJobListDlg::kCancel));
    EXPECT_FALSE(clearEnabled);
    EXPECT_TRUE(stillOpen);
    // The one run belongs to the change button, so clearing does not ask the filter box.
    EXPECT_EQ(filter->runs, 1);

    // A long filter, stored whole and read back whole.
    const std::wstring longFilter = L"status=open|" + std::wstring(600, L'x');
    filter->answer = longFilter;
    CJobListDlg change(frame);
    EXPECT_EQ(Run(change, [&](CJobListDlg& d) { Press(d, ToWx(IDC_JOB_LIST_CHANGE_FILTER)); }),
              int(CJobListDlg::kFilterChanged));
    EXPECT_EQ(StoredFilter(), longFilter);
    EXPECT_EQ(CJobListCtrl::StoredFilter(), longFilter);
    // The test stands in for the opener here: panes are set to redraw again after each run that
    // ended with kFilterChanged, but not after the cancelled one.
    frame->SetPanesRedraw(true);

    // Clearing it: stored empty, also 4; the label named it before.
    CJobListDlg clear(frame);
    wxString label;
    EXPECT_EQ(Run(clear,
                  [&](CJobListDlg& d)
                  {
                      // Read before the press, while the long filter is still the stored one.
                      label = d.FindWindow(ToWx(IDC_JOB_LIST_FILTER_TEXT))->GetLabel();
                      Press(d, ToWx(IDC_JOB_LIST_CLEAR_FILTER));
                  }),
              int(CJobListDlg::kFilterChanged));
    EXPECT_TRUE(label.Contains("status=open")) << label;
    EXPECT_EQ(StoredFilter(), L"");
    frame->SetPanesRedraw(true);
}

// The same empty job list meets two outcomes. Without a filter a box appears and the dialog ends
// as cancelled; with one it opens, so that the user can still change the filter, and the status
// line carries the message.
TEST_F(JobListFixture, NoJobsWarnsWithoutAFilterAndStaysUnderOne)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    CJobListCtrl::JobList none;
    const std::vector<std::wstring> names{L"Job"};
    const std::wstring noSpec;

    CJobListDlg empty(frame);
    empty.SetJobs(&none);
    empty.SetJobSpec(&noSpec);
    empty.SetColumnFields(&names);
    // The boxes are counted from here, so that one raised while the pane opened would not disturb
    // the checks.
    const size_t before = boxes.size();
    // Called without Run because no action is needed: the dialog returns by itself after the
    // warning.
    EXPECT_EQ(empty.DoModal(), int(CJobListDlg::kCancel));
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back(), L"There are no jobs to choose from.");

    app.m_Settings.Profile().WriteProfileString(std::string(), "JobFilter", L"user=nobody");
    jobs = std::make_unique<CJobListCtrl::JobList>();
    // Spec and columns point at locals of this test, which outlive the dialog's run.
    spec = &noSpec;
    columns = &names;
    CJobListDlg filtered(frame);
    bool open = false;
    EXPECT_EQ(Run(filtered,
                  [&](CJobListDlg& d)
                  {
                      open = d.IsModal();
                      Press(d, wxID_CANCEL);
                  }),
              int(CJobListDlg::kCancel));
    EXPECT_TRUE(open);
    EXPECT_EQ(boxes.size(), before + 1);
    const auto lines = StatusLines();
    ASSERT_FALSE(lines.empty());
    // Searches within the last status line, so other text around the message does not matter.
    EXPECT_NE(lines.back().find(L"No job matches the job filter."), std::wstring::npos);
}
