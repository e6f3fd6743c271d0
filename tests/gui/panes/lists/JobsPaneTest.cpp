// The jobs pane against the test server: the refresh chain, its
// columns and rows, the borrowing messages and the commands.
#include "JobsFixture.h"

#include "CommandIds.h"

using guiplatform::CommandIds::ToWx;

TEST_F(JobsFixture, DemoJobsWithCustomColumns)
{
    StoreColumns(L":101 :102 Severity Component :103 :105");
    OpenLive([&] { StartDemoServer(); });
    ASSERT_TRUE(Refresh()) << "the jobs listed";
    EXPECT_EQ(List()->m_nLoadState, 2);
    EXPECT_EQ(Headers(), (std::vector<std::wstring>{L"Job", L"Status", L"Severity", L"Component",
                                                    L"User", L"Description"}));
    ASSERT_EQ(List()->GetRowCount(), 12);
    const int row = List()->FindInList("job000004");
    ASSERT_GE(row, 0);
    EXPECT_EQ(List()->GetRowText(row, 2), L"A");
    EXPECT_EQ(List()->GetRowText(row, 3), L"main");
    // The jobspec first, then the jobs, tagged with the chosen fields.
    const auto sent = Sent();
    int spec = -1, jobs = -1;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        if (sent[i][0] == "jobspec" && spec < 0) spec = int(i);
        if (sent[i][0] == "jobs" && jobs < 0) jobs = int(i);
    }
    ASSERT_GE(spec, 0);
    EXPECT_GT(jobs, spec);
    EXPECT_EQ(List()->GetPaneView(), View());
    Resize(1000, 600);
    SaveScreenshot("quorl-jobs-pane.png", frame);
}
