// The jobs pane's filter command opens the program's filter dialog under
// the pane's top edge; the expression chosen there filters the jobs the
// server lists and heads the recent filters.
#include "CJobFilter.h"
#include "CQxOperationDialogs.h"
#include "JobsFixture.h"

#include <wx/combobox.h>

TEST_F(JobsFixture, TheFilterCommandRunsTheFilterDialogUnderThePane)
{
    OpenLive([&] { StartServer(19, kJobsDepot); });
    frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
    ASSERT_TRUE(Refresh());
    // Puts a known entry at the head of the recent filters, which the dialog must then offer as
    // its preset text.
    app.m_Settings.AddRecentFilter(L"user=bob");
    wxRect shownAt, pane = List()->GetScreenRect();
    wxString offered;
    // Queued before the command is sent, because the command stays inside the dialog's modal loop
    // until it closes. The loop runs this call, which reads the dialog and then ends it with OK.
    frame->CallAfter(
        [&]
        {
            CJobFilter* dialog = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<CJobFilter*>(w)) dialog = d;
            ASSERT_NE(dialog, nullptr);
            shownAt = dialog->GetRect();
            auto* combo = dynamic_cast<wxComboBox*>(
                dialog->FindWindow(guiplatform::CommandIds::ToWx(IDC_JOB_FILTER_TEXT)));
            ASSERT_NE(combo, nullptr);
            offered = combo->GetValue();
            combo->SetValue("status=suspended");
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
        });
    Command(ID_JOB_FILTER_BUTTON);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(offered, "user=bob");
    // The dialog starts 2 pixels inside the pane unless it would pass the right edge. For a pane
    // at 100 that is 300 wide, a dialog of 250 gives min(102, 150) = 102, and one of 350 gives
    // min(102, 50) = 50.
    EXPECT_EQ(shownAt.x, std::min(pane.x + 2, pane.GetRight() + 1 - shownAt.width));
    EXPECT_GE(shownAt.y, pane.y);
    EXPECT_EQ(List()->m_Filter, L"status=suspended");
    EXPECT_EQ(app.m_Settings.GetRecentFilter(0), L"status=suspended");
    ASSERT_FALSE(JobsSent().empty());
    const std::vector<std::string> last = JobsSent().back();
    EXPECT_NE(std::find(last.begin(), last.end(), "status=suspended"), last.end());
}
