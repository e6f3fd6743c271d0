// The object list commands: changes in batches and without repeats, the
// arguments they build by server level, and the lines they read.
#include "DepotFixture.h"

#include <sstream>

#include "CCmd_Changes.h"
#include "CCmd_Fixes.h"
#include "CCmd_JobSpec.h"
#include "CCmd_Jobs.h"
#include "CCmd_Labels.h"
#include "CCmd_MaxChange.h"
#include "CCmd_Users.h"

namespace
{
using namespace std::chrono;

// Keeps the sizes and order of the change batches, then the reply.
struct ChangeCollector : guiplatform::ReplyTarget
{
    // Batches are told from the reply by lParam alone, so that is checked before the payload is
    // taken. The reply's ownership passes from the message to the collector, which then deletes
    // the command the test created with new. Every message's lParam is logged, with or without a
    // payload.
    intptr_t OnBusMessage(guiplatform::BusMessage& m) override
    {
        if (m.lParam == CCmd_Changes::kBatchLParam)
        {
            // The batch and its changes are gone at the end of this block, so only the size and
            // the numbers are kept.
            if (auto batch = m.TakePayload<CQxChangeBatch>())
            {
                sizes.push_back(int(batch->changes.size()));
                for (auto& c : batch->changes)
                    numbers.push_back(c->m_ChangeNumber);
            }
        }
        else if (auto command = m.TakePayload<CQxCommand>())
            reply.reset(dynamic_cast<CCmd_Changes*>(command.release()));
        lParams.push_back(m.lParam);
        return 0;
    }
    std::vector<int> sizes;
    std::vector<int32_t> numbers;
    std::vector<intptr_t> lParams;
    std::unique_ptr<CCmd_Changes> reply;
};

// Builds a depot of count changes numbered in steps of 3, so 120 changes run from 3 to 360 and a
// number cannot pass for a position. The comma goes before each entry but the first, which keeps
// the JSON valid.
std::string ManyChanges(int count)
{
    std::ostringstream out;
    out << R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}], "changes": [)";
    for (int i = 1; i <= count; ++i)
        out << (i > 1 ? "," : "") << R"({"change": )" << i * 3
            << R"(, "user": "bob", "desc": "c"})";
    out << "]}";
    return out.str();
}

class ObjectLists : public DepotFixture
{
};
} // namespace

TEST_F(ObjectLists, ChangesComeInBatchesOfFiftyThenTheReply)
{
    StartDepot(ManyChanges(120));
    ChangeCollector changes;
    guiplatform::TargetId target = bus.Register(&changes);
    // Not deleted here: the command comes back to the target as the payload of the reply, and the
    // collector owns it from then on.
    auto* command = new CCmd_Changes;
    command->Init(target, true);
    ASSERT_TRUE(command->Run(CCmd_Changes::kSubmitted, CCmd_Changes::kShort, {}, 0, false));
    // Batches and reply arrive as bus messages, so the test has to dispatch them itself. The time
    // limit keeps a lost reply from hanging the run.
    ASSERT_TRUE(bus.DispatchUntil([&] { return changes.reply != nullptr; }, seconds(20)));
    EXPECT_EQ(changes.sizes, (std::vector<int>{50, 50, 20}));
    // Three messages marked 1 carry the 120 changes as 50, 50 and 20; the reply, marked 0, must be
    // last. Its list is null, since the batches have already delivered the changes.
    EXPECT_EQ(changes.lParams, (std::vector<intptr_t>{1, 1, 1, 0}));
    EXPECT_EQ(changes.reply->GetList(), nullptr);
    ASSERT_EQ(changes.numbers.size(), 120u);
    EXPECT_EQ(changes.numbers.front(), 360);
    // Sorted when read backwards means the numbers fall from front to back: 360, the newest, comes
    // first.
    EXPECT_TRUE(std::is_sorted(changes.numbers.rbegin(), changes.numbers.rend()));
    // The bus was given a pointer to the local collector, so it must be unregistered before the
    // collector goes out of scope.
    bus.Unregister(target);
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(ObjectLists, ChangesWithoutOutputPostNoBatch)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}]})");
    ChangeCollector changes;
    guiplatform::TargetId target = bus.Register(&changes);
    auto* command = new CCmd_Changes;
    command->Init(target, true);
    ASSERT_TRUE(command->Run(CCmd_Changes::kPending, CCmd_Changes::kLong, {}, 5, false));
    ASSERT_TRUE(bus.DispatchUntil([&] { return changes.reply != nullptr; }, seconds(20)));
    EXPECT_TRUE(changes.sizes.empty());
    // Unlike after batches, the list exists here and is empty. Code that handles the reply has to
    // cope with both a null list and an empty one.
    ASSERT_NE(changes.reply->GetList(), nullptr);
    EXPECT_TRUE(changes.reply->GetList()->empty());
    bus.Unregister(target);
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(CallArgs("user-changes"),
              (std::vector<std::vector<std::string>>{{"-m", "5", "-l", "-s", "pending"}}));
}

TEST_F(ObjectLists, ChangesOverFilesKeepTheirOptionsAndYieldEachChangeOnce)
{
    // 25 files of one change: two calls, both report it.
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
        "bulk": [{"prefix": "//depot/b/f", "count": 25}]})");
    std::vector<std::wstring> files;
    for (int i = 0; i < 25; ++i)
    {
        wchar_t name[40];
        swprintf(name, 40, L"//depot/b/f%05d", i);
        files.push_back(name);
    }
    std::wstring user = L"admin";
    CCmd_Changes command;
    command.Init(0, false);
    ASSERT_TRUE(command.Run(CCmd_Changes::kSubmitted, CCmd_Changes::kShort, files, 0, true, &user));
    EXPECT_FALSE(command.GetError()) << Utf8FromWide(command.GetErrorText());
    ASSERT_NE(command.GetList(), nullptr);
    // Each of the two calls reports the same change, so the second report must be dropped when the
    // results are merged.
    ASSERT_EQ(command.GetList()->size(), 1u);
    EXPECT_EQ(FinishServer(), 0) << Record();
    auto calls = CallArgs("user-changes");
    ASSERT_EQ(calls.size(), 2u);
    // The options have to be repeated in each call; otherwise the second group of files would be
    // searched without the user and status filters.
    for (const auto& call : calls)
    {
        ASSERT_GE(call.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(call.begin(), call.begin() + 6),
                  (std::vector<std::string>{"-i", "-u", "admin", "-s", "submitted", "-t"}));
    }
    // Six option arguments plus 20 files make 26, and the remaining 5 files make 11. The last name
    // shows that the split loses nothing at the end.
    EXPECT_EQ(calls[0].size(), 26u);
    EXPECT_EQ(calls[1].size(), 11u);
    EXPECT_EQ(calls[1].back(), "//depot/b/f00024");
}

TEST_F(ObjectLists, ZeroNumberedChangesAreNeverRepeats)
{
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    CCmd_Changes command;
    command.Init(0, false);
    // No server listens, so the result of Run is ignored and the output lines are passed in by
    // hand.
    command.Run(CCmd_Changes::kAny, 0, {}, 0, false);
    for (const wchar_t* line :
         {L"Change 7 on 2024/01/01 by a@w 'x'", L"Change 0 on 2024/01/01 by a@w 'y'",
          L"Change 7 on 2024/01/01 by a@w 'x'", L"Change 0 on 2024/01/01 by a@w 'z'",
          L"Change 9 on 2024/01/01 by a@w 'q'"})
        command.OnOutputInfo('0', line, line);
    command.AfterRun();
    std::vector<int32_t> numbers;
    for (auto& c : *command.GetList())
        numbers.push_back(c->m_ChangeNumber);
    // Of 7, 0, 7, 0, 9 only the second 7 is dropped as a repeat. Both zeros stay, and the list is
    // ordered from the highest number down.
    EXPECT_EQ(numbers, (std::vector<int32_t>{9, 7, 0, 0}));
}

TEST_F(ObjectLists, ArgumentsByServerLevel)
{
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    std::wstring open = L"open";
    // The same filter "open" takes a different form by level: "-s open" at 2, and a single
    // argument "-e status=open" at 7 and 40, with "-r" added at 40. When the filter is already an
    // expression it is passed on unchanged after "-e". Fetching all jobs leaves out the "-m 100"
    // limit.
    struct JobRow
    {
        int level;
        bool expression, fetchAll;
        std::vector<std::wstring> args;
    } jobRows[] = {
        {2, false, false, {L"jobs", L"-l", L"-s", L"open"}},
        {7, false, false, {L"jobs", L"-l", L"-m", L"100", L"-i", L"-e status=open"}},
        {40, false, false, {L"jobs", L"-l", L"-m", L"100", L"-r", L"-i", L"-e status=open"}},
        {40, true, true, {L"jobs", L"-l", L"-i", L"-e", L"open"}},
    };
    for (const JobRow& row : jobRows)
    {
        SCOPED_TRACE(row.level);
        app.m_ServerState.m_ServerLevel = row.level;
        app.m_Settings.SetFetchAllJobs(row.fetchAll);
        app.m_Settings.SetFetchJobCount(100);
        CCmd_Jobs jobs;
        jobs.Init(0, false);
        jobs.m_FilterIsExpression = row.expression;
        jobs.Run(&open, false, {}, true);
        EXPECT_EQ(jobs.GetArgs(), row.args);
    }

    std::vector<std::wstring> files = {L"//depot/a"};
    // The levels lie on both sides of the limit: at 10 the file is left out and only the command
    // name remains, at 11 the file is passed along.
    for (int level : {10, 11})
    {
        app.m_ServerState.m_ServerLevel = level;
        CCmd_Labels labels;
        labels.Init(0, false);
        std::vector<std::wstring> mine = files;
        labels.Run(mine);
        EXPECT_EQ(labels.GetArgs().size(), level > 10 ? 2u : 1u) << level;
    }
    CCmd_Fixes fixes;
    fixes.Init(0, false);
    // With change 0 the job selects the fixes. Below, change 12 takes precedence and the same job
    // name is ignored. The 7 never reaches the server; it is kept as the caller's tag.
    fixes.Run(0, 7, true, L"job1");
    EXPECT_EQ(fixes.GetArgs(), (std::vector<std::wstring>{L"fixes", L"-j", L"job1"}));
    EXPECT_EQ(fixes.GetCallerTag(), 7u);
    CCmd_Fixes byChange;
    byChange.Init(0, false);
    byChange.Run(12, 7, true, L"job1");
    EXPECT_EQ(byChange.GetArgs(), (std::vector<std::wstring>{L"fixes", L"-c", L"12"}));
}

TEST_F(ObjectLists, LinesTheCommandsRead)
{
    CCmd_MaxChange max;
    max.OnOutputInfo('0', L"Nothing here", L"Nothing here");
    // A line that cannot be read as a change leaves the maximum at 0, and a later good line still
    // counts.
    EXPECT_EQ(max.GetMaxChange(), 0);
    max.OnOutputInfo('0', L"Change 1234 on 2024/01/01 by a@w 'x'", L"");
    EXPECT_EQ(max.GetMaxChange(), 1234);

    CCmd_Fixes fixes;
    for (const wchar_t* line :
         {L"job1 fixed by change 5 on 2024/01/02 by a@w (closed)",
          L"job2 fixed by change 6 on 2024/01/03 by a@w (open)", L"not a fix line"})
        fixes.OnOutputInfo('0', line, line);
    ASSERT_EQ(fixes.GetList().size(), 2u);
    // The fix read last comes first in the list, and the line that is no fix is skipped. AfterRun
    // is not called, so this order arises while the lines are read.
    EXPECT_EQ(fixes.GetList()[0]->m_JobName, L"job2");

    CCmd_Users users;
    users.OnOutputInfo('0', L"bob <bob@x> (Bob) accessed 2024/01/02", L"");
    std::wstring bad = L"garbage <x >";
    users.OnOutputInfo('0', bad, bad);
    EXPECT_EQ(users.GetList().size(), 1u);
    // The warning about the bad line reaches the window through the bus, so it has to be
    // dispatched before the status list is examined.
    bus.DispatchPending();
    int warnings = 0;
    // Only warnings that quote the bad line are counted, so other status messages do not disturb
    // the test. The warning must also contain the text of string resource 2130.
    for (const auto& [level, text] : window.status)
        if (level == kStatusWarning && text.find(bad) != std::wstring::npos)
        {
            ++warnings;
            EXPECT_NE(text.find(host.strings[2130]), std::wstring::npos);
        }
    EXPECT_EQ(warnings, 1);

    CCmd_Labels labels;
    for (const wchar_t* line :
         {L"Label b 2024/01/01 'x'", L"Label a 2024/01/01 'y'", L"Label b 2024/01/01 'x'"})
        labels.OnOutputInfo('0', line, line);
    labels.AfterRun();
    // The repeated "b" is gone and "a" has moved to the front, so after AfterRun the list is
    // sorted by name and free of repeats.
    ASSERT_EQ(labels.GetList().size(), 2u);
    EXPECT_EQ(labels.GetList()[0]->m_Name, L"a");
}

TEST_F(ObjectLists, JobSpecAndFixesFromTheServer)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
        "changes": [{"change": 4, "jobs": ["job1", "job2"]}],
        "jobs": [{"name": "job1"}, {"name": "job2"}]})",
               2);
    CCmd_JobSpec spec;
    spec.Init(0, false);
    ASSERT_TRUE(spec.Run());
    std::wstring form;
    spec.GetSpec(form);
    // Only the start of the field's value is compared, so the fields that follow in the server's
    // job specification may vary.
    EXPECT_EQ(GetSpecFieldValue(L"Fields:", form).rfind(L"101 Job word", 0), 0u)
        << Utf8FromWide(form);

    CCmd_Fixes fixes;
    fixes.Init(0, false);
    ASSERT_TRUE(fixes.Run(4, 0, false, L""));
    ASSERT_EQ(fixes.GetList().size(), 2u);
    // As with the lines fed by hand above, the later job comes first. Both fixes carry change 4,
    // the one asked for.
    EXPECT_EQ(fixes.GetList()[0]->m_JobName, L"job2");
    EXPECT_EQ(fixes.GetList()[1]->m_ChangeNumber, 4);
    EXPECT_EQ(FinishServer(), 0) << Record();
}
