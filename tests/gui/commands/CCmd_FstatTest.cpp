// The file status command: its arguments by server level, batches while
// it runs, records it drops, and batches whose target has gone.
#include "DepotFixture.h"

#include <atomic>

#include "CCmd_Fstat.h"

namespace
{
using namespace std::chrono;

// Keeps the size of every batch and the final reply, in order.
struct BatchCollector : guiplatform::ReplyTarget
{
    // Batches and the final reply come under the same message number, so lParam tells them apart.
    // TakePayload moves ownership out of the message: a batch is freed here once its size is read,
    // while the command is kept in reply.
    intptr_t OnBusMessage(guiplatform::BusMessage& m) override
    {
        if (m.lParam == CCmd_Fstat::kBatchLParam)
        {
            if (auto batch = m.TakePayload<CQxFstatBatch>())
                sizes.push_back(int(batch->records.size()));
        }
        else if (auto command = m.TakePayload<CQxCommand>())
            reply.reset(dynamic_cast<CCmd_Fstat*>(command.release()));
        // Noted for each message whatever its payload, so the test can count them all: three
        // batches and one reply make four entries.
        messages.push_back(m.message);
        return 0;
    }
    std::vector<int> sizes;
    std::vector<uint32_t> messages;
    std::unique_ptr<CCmd_Fstat> reply;
};

// DeleteNotice is the first base, so it is built before the CCmd_Fstat part and destroyed after
// it. The notice therefore comes when the command's own members are already gone.
struct WatchedFstat : DeleteNotice, CCmd_Fstat
{
    explicit WatchedFstat(std::atomic<bool>* gone) : DeleteNotice(gone) {}
};

// 120 submitted files, numbered from f00000.txt, do not divide evenly into batches of 50, so the
// short last batch is covered too. new.txt is only opened for add and has no head revision, which
// makes it the 121st record or none.
const char* const kBig = R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
    "bulk": [{"prefix": "//depot/big/f", "count": 120, "suffix": ".txt"}],
    "opened": [{"client": "ws", "path": "//depot/big/new.txt", "action": "add"}]})";

class FstatCommand : public DepotFixture
{
};
} // namespace

TEST_F(FstatCommand, ArgumentsByServerLevel)
{
    // Nothing listens there: the arguments are built, the connection fails.
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    struct Row
    {
        int level;
        bool summary, allFiles, openedOnly;
        // An openedIn of -1 leaves out -e, 0 becomes the word default and 7 is passed as a number.
        // A maximum of 0 or -1 adds no -m, and at level 20 even 5 adds none.
        int change, openedIn, maximum;
        // What Run returns. It is false just for the opened-only request at level 18, which is
        // refused before any arguments are looked at.
        bool runs;
        std::vector<std::wstring> args;
        // True in the two rows whose maximum is -1 or 1; there the permission refusal must not
        // reach the status window.
        bool ignoresPermission;
    } rows[] = {
        {40, false, false, false, 0, -1, 0, true, {L"fstat", L"-Ol", L"-Oh", L"-C", L"//x"}, false},
        {40,
         true,
         true,
         true,
         12,
         0,
         5,
         true,
         {L"fstat", L"-Ol", L"-Oh", L"-Ro", L"-e", L"default", L"-s", L"-c", L"12", L"-m", L"5",
          L"//x"},
         false},
        {40,
         false,
         true,
         true,
         0,
         7,
         -1,
         true,
         {L"fstat", L"-Ol", L"-Oh", L"-Ro", L"-e", L"7", L"//x"},
         true},
        {40,
         false,
         true,
         false,
         0,
         -1,
         1,
         true,
         {L"fstat", L"-Ol", L"-Oh", L"-m", L"1", L"//x"},
         true},
        {20, false, true, false, 0, -1, 5, true, {L"fstat", L"-Ol", L"-Oh", L"//x"}, false},
        {3, false, false, false, 0, -1, 0, true, {L"fstat", L"//x"}, false},
        {18, false, false, true, 0, -1, 0, false, {}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.level);
        // Set before Run, because the choice of switches depends on it: the same plain request
        // gives -Ol -Oh -C at level 40 and nothing but the path at level 3.
        app.m_ServerState.m_ServerLevel = row.level;
        CCmd_Fstat fstat;
        fstat.Init(0, false);
        std::vector<std::wstring> files = {L"//x"};
        // The return value says whether the request was accepted, not whether it succeeded. The
        // failed connection shows up in GetError further down.
        EXPECT_EQ(fstat.Run(row.summary, files, row.allFiles, row.change, row.openedOnly,
                            row.openedIn, row.maximum),
                  row.runs);
        // A refused row has no arguments to compare, and args.back() below needs at least one.
        if (!row.runs) continue;
        std::vector<std::wstring> args = fstat.GetArgs();
        EXPECT_EQ(args, row.args);
        EXPECT_TRUE(fstat.GetError());
        // A permission refusal is dropped silently when asked.
        std::wstring shown = L"no permission at " + std::to_wstring(row.level) + L" " + args.back();
        // The text to recognise and the text to show are passed separately. Only the second is
        // looked for in the window, so it can carry the level and the path.
        fstat.OnOutputError(char(127), L"You don't have permission for this operation.\n", shown);
        bus.DispatchPending();
        EXPECT_EQ(window.HasStatus(kStatusWarning, shown), !row.ignoresPermission);
        // The four rows at level 40 build the same shown text. A warning left from the first two
        // would make the two silent rows after them look as if they had reported.
        window.status.clear();
    }
}

TEST_F(FstatCommand, AsynchronousRunHandsOutBatchesThenTheReply)
{
    StartDepot(kBig);
    BatchCollector batches;
    guiplatform::TargetId target = bus.Register(&batches);
    std::vector<std::wstring> files = {L"//depot/big/..."};
    // Allocated with new because an asynchronous command outlives this call and comes back as the
    // payload of the last message. After Run it is reached through batches.reply, not through this
    // pointer.
    auto* fstat = new CCmd_Fstat;
    fstat->Init(target, true);
    ASSERT_TRUE(fstat->Run(false, files, false, 0));
    // Waiting for the reply is enough, since it is sent after the last batch.
    ASSERT_TRUE(bus.DispatchUntil([&] { return batches.reply != nullptr; }, seconds(20)));
    EXPECT_EQ(batches.sizes, (std::vector<int>{50, 50, 20}));
    EXPECT_EQ(batches.messages, std::vector<uint32_t>(4, WM_FSTAT_DONE));
    EXPECT_FALSE(batches.reply->GetError()) << Utf8FromWide(batches.reply->GetErrorText());
    // The records have all left in batches, so the reply carries no list of its own.
    EXPECT_EQ(batches.reply->GetFileStatsList(), nullptr);
    // The collector is a local object, so its id is withdrawn before it goes out of scope.
    bus.Unregister(target);
    EXPECT_EQ(FinishServer(), 0) << Record();
    auto calls = CallArgs("user-fstat");
    // The split into batches happens on this side: the server sees one call for all 120 files.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-Ol", "-Oh", "-C", "//depot/big/..."}));
}

TEST_F(FstatCommand, SynchronousRunKeepsItsRecordsAndDropsAddsWithoutHead)
{
    StartDepot(kBig, 2);
    for (bool include : {false, true})
    {
        SCOPED_TRACE(include);
        CCmd_Fstat fstat;
        // A real target is given although the run is synchronous. Without it the check for an
        // empty collector at the end would prove nothing.
        fstat.Init(replyTo, false);
        fstat.m_IncludeAddedFiles = include;
        ASSERT_TRUE(fstat.RunFile(false, L"//depot/big/...", false, 0));
        EXPECT_FALSE(fstat.GetError()) << Utf8FromWide(fstat.GetErrorText());
        ASSERT_NE(fstat.GetFileStatsList(), nullptr);
        // The list is moved out, so the records belong to the test from here on and the command's
        // own list must not be read again.
        CQxFileStatsList records = std::move(*fstat.GetFileStatsList());
        ASSERT_EQ(records.size(), include ? 121u : 120u);
        const CQxFileStats& first = *records.front();
        EXPECT_EQ(first.m_DepotPath, L"//depot/big/f00000.txt");
        EXPECT_EQ(first.m_HeadRev, 1);
        // Nothing has been synced to this client, so there is a head revision but no have
        // revision.
        EXPECT_EQ(first.m_HaveRev, 0);
        EXPECT_EQ(first.m_FileSize, 7); // "file 0\n", with -Ol
        EXPECT_EQ(first.m_Digest.size(), 32u);
        EXPECT_EQ(first.m_ClientPath, WideFromUtf8(root + "/big/f00000.txt"));
        if (include)
        {
            // Searched for by path, so the test does not depend on where the added file falls
            // among the 121 records.
            auto added = std::find_if(records.begin(), records.end(),
                                      [](const auto& r)
                                      { return r->m_DepotPath == L"//depot/big/new.txt"; });
            ASSERT_NE(added, records.end());
            EXPECT_EQ((*added)->m_HaveRev, 1);
        }
    }
    bus.DispatchPending();
    EXPECT_TRUE(collector.messages.empty()); // a synchronous run posts nothing
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(FstatCommand, BatchesToAGoneTargetAreFreed)
{
    StartDepot(kBig);
    BatchCollector gone;
    // Registering and then unregistering gives an id that was once valid but leads nowhere by the
    // time the command posts to it.
    guiplatform::TargetId target = bus.Register(&gone);
    bus.Unregister(target);
    // Atomic because the command may be deleted on another thread than the one that waits here.
    std::atomic<bool> deleted{false};
    std::vector<std::wstring> files = {L"//depot/big/..."};
    auto* fstat = new WatchedFstat(&deleted);
    fstat->Init(target, true);
    ASSERT_TRUE(fstat->Run(false, files, false, 0));
    EXPECT_TRUE(bus.DispatchUntil([&] { return deleted.load(); }, seconds(20)));
    EXPECT_TRUE(gone.messages.empty());
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(FstatCommand, KnownErrors)
{
    // One command serves all the rows and its error state is never reset, so the one fatal row has
    // to stay last; any row after it would find GetError already true.
    CCmd_Fstat fstat;
    struct Row
    {
        std::wstring match;
        bool handled, fatal;
    } rows[] = {
        {L"//x/... - file(s) not in client view.\n", true, false},
        {L"//x - protected namespace - access denied.\n", true, false},
        {L"//x - file(s) not opened on this client.\n", false, false},
        {L"//x - no such file(s).\n", true, false},
        {L"//x - file(s) up-to-date.\n", true, false},
        {L"something else\n", false, false},
        {L"Server database access failed.\n", false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Utf8FromWide(row.match));
        EXPECT_EQ(fstat.HandleSpecificError(row.match, row.match), row.handled);
        EXPECT_EQ(fstat.GetError(), row.fatal);
    }
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusQuiet, host.strings[2017]));

    // With this setting an unmapped path is collected in the no-mapping list and counts as
    // handled.
    app.m_Settings.SetShowEntireDepot(2);
    EXPECT_TRUE(fstat.HandleSpecificError(L"/ws/a - no mappings in client view.\n", L""));
    EXPECT_EQ(fstat.GetNoMappingList().size(), 1u);
}
