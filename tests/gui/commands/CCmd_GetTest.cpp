// The sync command against the test server: batches of files, the
// sorting of its lines, a file it may not replace, the warning summary.
#include "DepotFixture.h"

#include <sys/stat.h>

#include "CCmd_Get.h"
#include "Error.h"
#include "MsgClient.h"

namespace
{
// The five digits match the names the test depot generates: 7 gives //depot/big/f00007.txt. That
// is 22 characters, well inside the buffer of 40.
std::wstring BigFile(int i)
{
    wchar_t name[40];
    swprintf(name, 40, L"//depot/big/f%05d.txt", i);
    return name;
}

class SyncCommand : public DepotFixture
{
};
} // namespace

TEST_F(SyncCommand, FortyFiveFilesGoInThreeCallsAndTheirWarningsAddUp)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
                   "bulk": [{"prefix": "//depot/big/f", "count": 45, "suffix": ".txt"}]})");
    std::vector<std::wstring> files;
    // The missing files 3, 24 and 44 fall one into each server call (0 to 19, 20 to 39, 40 to 44),
    // so the warnings only add up if they are carried from call to call.
    for (int i = 0; i < 45; ++i)
        files.push_back(i == 3 || i == 24 || i == 44 ? L"//depot/none/x" + std::to_wstring(i)
                                                     : BigFile(i));
    // A copy to compare with later, both for the order of the files sent and to show that Run left
    // the caller's list alone.
    std::vector<std::wstring> sent = files;
    int marker = 0;
    // The command returns through the collector, which owns it from then on; the three server
    // calls still produce a single reply.
    auto* get = new CCmd_Get;
    get->Init(replyTo, true);
    ASSERT_TRUE(get->Run(files, &marker, true));
    ASSERT_TRUE(WaitForReplies(1));
    EXPECT_EQ(collector.messages, std::vector<uint32_t>{WM_SYNC_DONE});
    auto* done = dynamic_cast<CCmd_Get*>(collector.replies[0].get());
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(done->GetError()) << Utf8FromWide(done->GetErrorText());
    EXPECT_EQ(FinishServer(), 0) << Record();

    auto calls = CallArgs("user-sync");
    ASSERT_EQ(calls.size(), 3u) << Record();
    // Runs on across the calls instead of starting again, so a file lost, repeated or reordered
    // where two calls meet is noticed.
    size_t next = 0;
    for (size_t call = 0; call < 3; ++call)
    {
        // Guards the two switches read next and the subtraction below, which would wrap round on a
        // shorter list.
        ASSERT_GE(calls[call].size(), 2u);
        EXPECT_EQ(calls[call][0], "-n");
        EXPECT_EQ(calls[call][1], "-f");
        EXPECT_EQ(calls[call].size() - 2, call < 2 ? 20u : 5u);
        for (size_t i = 2; i < calls[call].size(); ++i)
            EXPECT_EQ(calls[call][i], Utf8FromWide(sent[next++]));
    }
    // 45 files less 3 missing leaves 42 updated, while the line count takes in both kinds. As file
    // 44 is missing, the newest updated entry is file 43.
    EXPECT_EQ(done->m_Warnings.size(), 3u);
    EXPECT_EQ(done->m_UpdatedFiles.size(), 42u);
    EXPECT_EQ(done->m_AddedCount, 42);
    EXPECT_EQ(done->m_LineCount, 45);
    // Newest first.
    EXPECT_EQ(done->m_UpdatedFiles.front().find(L"//depot/big/f00043.txt#1 - added as "), 0u);
    EXPECT_TRUE(
        window.HasStatus(kStatusInfo, host.strings[2010] + L"//depot/big/f00000.txt#1 - added as"));
    EXPECT_EQ(files, sent) << "the caller's list is its own";
}

TEST_F(SyncCommand, AWritableFileThatMayNotBeReplacedLeavesTheUpdatedList)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
                   "changes": [{"change": 1, "files": [{"path": "//depot/a.txt", "content": "depot a\n"},
                                                        {"path": "//depot/b.txt", "content": "depot b\n"}]}]})");
    // The root must exist before the user's file can be written into it.
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the sync starts. It is writable, and that is what makes the client refuse to replace
    // it.
    std::ofstream(root + "/a.txt") << "my own work\n";
    app.SetClientRoot(WideFromUtf8(root));
    std::vector<std::wstring> files = {L"//depot/..."};
    CCmd_Get get;
    get.Init(0, false);
    ASSERT_TRUE(get.Run(files, nullptr, false));
    // A refused file is a warning and not a failure of the command: the other file still arrives.
    EXPECT_FALSE(get.GetError()) << Utf8FromWide(get.GetErrorText());
    EXPECT_EQ(FinishServer(), 0) << Record();

    // Both files were sent, but the entry for a.txt is taken back when its refusal comes in, which
    // leaves b.txt alone.
    ASSERT_EQ(get.m_UpdatedFiles.size(), 1u);
    EXPECT_EQ(get.m_UpdatedFiles.front().find(L"//depot/b.txt#1 - added as "), 0u);
    ASSERT_EQ(get.m_Warnings.size(), 1u);
    EXPECT_NE(get.m_Warnings[0].find(L"Can't clobber writable file"), std::wstring::npos)
        << Utf8FromWide(get.m_Warnings[0]);
    EXPECT_EQ(ReadFileText(root + "/a.txt"), "my own work\n");
    EXPECT_EQ(ReadFileText(root + "/b.txt"), "depot b\n");
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusWarning, L"Can't clobber writable file"));
}

TEST_F(SyncCommand, WarningSummary)
{
    // Neither Init nor Run is needed, since the summary is made from m_Warnings alone.
    CCmd_Get get;
    EXPECT_EQ(get.ReportWarnings(), 0);
    bus.DispatchPending();
    ASSERT_EQ(window.status.size(), 1u);
    EXPECT_EQ(window.status[0],
              std::make_pair(int(kStatusCompleted),
                             std::wstring(L"Sync completed with no warnings or errors")));

    // The completion line from the empty case would otherwise stand first in the exact comparison
    // below.
    window.status.clear();
    get.m_Warnings = {L"one", L"two", L"three"};
    EXPECT_EQ(get.ReportWarnings(), 3);
    bus.DispatchPending();
    // The warnings keep their stored order between a heading and a total, so three warnings give
    // five status entries.
    std::vector<std::pair<int, std::wstring>> want = {{5, L"SYNC OPERATION WARNING SUMMARY:"},
                                                      {kStatusWarning, L"one"},
                                                      {kStatusWarning, L"two"},
                                                      {kStatusWarning, L"three"},
                                                      {5, L"Total of 3 warnings reported"}};
    EXPECT_EQ(window.status, want);
}

// The refusal is known by its message id, whatever its text says.
TEST_F(SyncCommand, RefusedFileIsKnownByItsMessageId)
{
    CCmd_Get get;
    // Newest first: the file just announced is at the head.
    get.m_UpdatedFiles = {L"//depot/new#1 - updating /ws/new", L"//depot/old#1 - updating /ws/old"};
    Error e;
    // The id is the only clue: the German text passed below has nothing in common with the English
    // wording.
    e.AddId(MsgClient::ClobberFile) << "/ws/new";
    get.SetCurrentError(&e);
    get.OnOutputError(char(127), L"Datei /ws/new ist schreibbar", L"Datei /ws/new ist schreibbar");
    // Cleared so that the next error is judged without the old id, and so that no pointer to the
    // local object stays behind.
    get.SetCurrentError(nullptr);
    EXPECT_EQ(get.m_UpdatedFiles, std::list<std::wstring>{L"//depot/old#1 - updating /ws/old"});
    EXPECT_EQ(get.m_Warnings, std::vector<std::wstring>{L"Datei /ws/new ist schreibbar"});
    // Without the id the text is still kept as a warning, but the head of the updated list stays
    // where it is.
    get.OnOutputError(char(127), L"some other trouble", L"some other trouble");
    EXPECT_EQ(get.m_UpdatedFiles.size(), 1u);
    EXPECT_EQ(get.m_Warnings.size(), 2u);
    // With the flag set, a missing file is dropped before it is counted, so the warnings stay at
    // two.
    get.m_IgnoreNoSuchFile = true;
    get.OnOutputError(char(127), L"//depot/x - no such file(s).\n", L"");
    EXPECT_EQ(get.m_Warnings.size(), 2u);
}
