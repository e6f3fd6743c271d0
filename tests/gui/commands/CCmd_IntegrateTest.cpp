// The integrate commands: arguments by server level, one pair per server
// call with the target mapped below the target folder, the result lines,
// the records of the files opened, the limit, branch views, the rename
// within one folder, and the changelist of a failed rename.
#include <map>

#include "DepotFixture.h"

#include "CCmd_Integrate.h"
#include "CCmd_Integrate2.h"

namespace
{
using namespace std::chrono;
using Args = std::vector<std::wstring>;

struct IntegPane : guiplatform::ReplyTarget
{
    intptr_t OnBusMessage(guiplatform::BusMessage& m) override
    {
        // Takes the command out of the message, so it lives as long as the pane or whoever the
        // pointer is moved to. A message with some other payload leaves reply as it was.
        if (auto command = m.TakePayload<CQxCommand>())
            reply.reset(dynamic_cast<CCmd_Integrate2*>(command.release()));
        return 0;
    }
    std::unique_ptr<CCmd_Integrate2> reply;
};

class IntegrateCommands : public DepotFixture
{
protected:
    // Runs one asynchronous integrate and pumps the bus until the command comes back. If nothing
    // arrives within 30 seconds the result is null, which is why each caller asserts on it before
    // use.
    std::unique_ptr<CCmd_Integrate2> Integrate(std::vector<std::wstring> sources,
                                               std::vector<std::wstring> targets,
                                               const std::wstring& spec, const std::wstring& root,
                                               const CQxIntegOptions& options)
    {
        IntegPane pane;
        guiplatform::TargetId id = bus.Register(&pane);
        auto* integ = new CCmd_Integrate2;
        integ->Init(id, true);
        // Kept in the fixture, so the lists handed to Run outlive this function even if the wait
        // runs out.
        m_Sources = std::move(sources);
        m_Targets = std::move(targets);
        EXPECT_TRUE(integ->Run(m_Sources, m_Targets, spec, L"", root, options));
        EXPECT_TRUE(bus.DispatchUntil([&] { return pane.reply != nullptr; }, seconds(30)));
        // The pane is local, so its id must be gone before the function returns.
        bus.Unregister(id);
        return std::move(pane.reply);
    }
    std::vector<std::wstring> m_Sources, m_Targets;
};

// x.c lies directly in the source folder and y.c one level deeper, which shows whether the mapping
// keeps the subfolder. //other/z.c is outside the branch view and must not turn up in its results.
// Change 5 is the pending changelist the failing renames work with.
const char* const kTree = R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
    "changes": [{"change": 1, "files": [{"path": "//depot/a/x.c"}, {"path": "//depot/a/sub/y.c"},
                                        {"path": "//other/z.c"}]},
                {"change": 5, "status": "pending", "client": "ws", "user": "bob"}],
    "branches": [{"name": "rel", "view": ["//depot/a/... //depot/rel/..."]}]})";
} // namespace

TEST_F(IntegrateCommands, ArgumentsByServerLevel)
{
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false); // nothing listens
    struct Row
    {
        int level;
        CQxIntegOptions options;
        Args expected;
    };
    // The same option is spelled by level: mode 1 gives -d at level 16 and -Dt at 17.
    CQxIntegOptions deleted1;
    deleted1.deletedFiles = true;
    deleted1.deletedMode = 1;
    // Both options together give one switch, -I at level 15 and -i at level 14.
    CQxIntegOptions both;
    both.indirect = both.baseless = true;
    // Nearly every switch at once. Level 40 accepts them all; level 12 silently leaves out -o,
    // -Di, -1 and -h and keeps the rest in the same order.
    CQxIntegOptions many;
    many.change = 7;
    many.reverse = many.noCopy = many.propagateType = many.baseViaDelete = true;
    many.force = many.noIndirect = many.preview = many.haveBase = true;
    Row rows[] = {
        {16, deleted1, {L"integ", L"-d"}},
        {17, deleted1, {L"integ", L"-Dt"}},
        {15, both, {L"integ", L"-I"}},
        {14, both, {L"integ", L"-i"}},
        {40,
         many,
         {L"integ", L"-o", L"-c", L"7", L"-r", L"-v", L"-t", L"-Di", L"-f", L"-1", L"-n", L"-h"}},
        {12, many, {L"integ", L"-c", L"7", L"-r", L"-v", L"-t", L"-f", L"-n"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(&row - rows);
        app.m_ServerState.m_ServerLevel = row.level;
        CCmd_Integrate integ;
        integ.Init(0, false);
        // With no explicit targets, the target is worked out from the target spec and the source
        // root.
        std::vector<std::wstring> sources = {L"//depot/a/x.c"}, targets;
        // The connection fails, but the arguments are built before that and can be read
        // afterwards.
        integ.Run(sources, targets, L"//depot/b/...", L"", L"//depot/a", row.options);
        Args args = integ.GetArgs();
        Args expected = row.expected;
        // Above level 17 -o is taken out of both lists, so its position is not compared. Only the
        // level 40 row gets here, and it needs the switch in both.
        if (row.level > 17) args.erase(std::find(args.begin(), args.end(), L"-o"));
        if (row.level > 17) expected.erase(std::find(expected.begin(), expected.end(), L"-o"));
        // The pair comes after the switches. The root //depot/a is cut from the source and the
        // rest, x.c, is put below //depot/b.
        expected.push_back(L"//depot/a/x.c");
        expected.push_back(L"//depot/b/x.c");
        EXPECT_EQ(args, expected);
    }
}

TEST_F(IntegrateCommands, TargetsBelowTheTargetFolder)
{
    CCmd_Integrate integ;
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    integ.Init(0, false);
    std::vector<std::wstring> sources = {L"//depot/a/x.c", L"//depot/a/sub/y.c"}, targets;
    // The root is written in another case than the sources and must still be recognised as their
    // prefix. Run also leaves the spec and root in place for the TargetFor calls that follow.
    integ.Run(sources, targets, L"//depot/b/...", L"", L"//Depot/A", {});
    // Below the root the remaining path is kept, here sub/y.c.
    EXPECT_EQ(integ.TargetFor(L"//depot/a/sub/y.c"), L"//depot/b/sub/y.c");
    // Outside the root there is nothing to cut off, so only the file name is used and the folder q
    // is lost.
    EXPECT_EQ(integ.TargetFor(L"//elsewhere/q/z.c"), L"//depot/b/z.c");
    EXPECT_EQ(integ.TargetFor(L"//depot/a/sub/..."), L"//depot/b/sub/...");
}

TEST_F(IntegrateCommands, OnePairPerCallAndTheOpenedFilesHandedOver)
{
    StartDepot(kTree);
    auto reply =
        Integrate({L"//depot/a/x.c", L"//depot/a/sub/y.c"}, {}, L"//depot/b/...", L"//depot/a", {});
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->GetError()) << Utf8FromWide(reply->GetErrorText());
    EXPECT_EQ(reply->GetAffectedCount(), 2u);
    EXPECT_TRUE(reply->GetAllPlain());
    std::vector<std::wstring> opened;
    for (const auto& record : reply->GetFileStatsList())
    {
        opened.push_back(record->m_DepotPath);
        // The targets did not exist before, so each one is opened for branch.
        EXPECT_EQ(record->m_MyOpenAction, CQxFileStats::kActionBranch);
    }
    // Sorted because the order of the records is not part of what is tested; sub/y.c then comes
    // before x.c.
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"//depot/b/sub/y.c", L"//depot/b/x.c"}));
    EXPECT_EQ(FinishServer(), 0) << Record();
    auto calls = CallArgs("user-integ");
    ASSERT_EQ(calls.size(), 2u);
    // Only the last two arguments are compared, which leaves the switches in front of the pair out
    // of this test.
    EXPECT_EQ(std::vector<std::string>(calls[0].end() - 2, calls[0].end()),
              (std::vector<std::string>{"//depot/a/x.c", "//depot/b/x.c"}));
    EXPECT_EQ(std::vector<std::string>(calls[1].end() - 2, calls[1].end()),
              (std::vector<std::string>{"//depot/a/sub/y.c", "//depot/b/sub/y.c"}));
    bus.DispatchPending();
    EXPECT_TRUE(window.other.end() !=
                std::find(window.other.begin(), window.other.end(), WM_STATUS_TEXT2));
}

TEST_F(IntegrateCommands, ThroughABranchViewAsAPreview)
{
    StartDepot(kTree);
    CQxIntegOptions options;
    // In branch mode the third argument of Integrate is the name of a branch view instead of a
    // path, and the view supplies the files, so both lists stay empty.
    options.branchMode = options.preview = true;
    auto reply = Integrate({}, {}, L"rel", L"", options);
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->GetError()) << Utf8FromWide(reply->GetErrorText());
    std::vector<std::wstring> targets = reply->GetPreviewTargets();
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::wstring>{L"//depot/rel/sub/y.c", L"//depot/rel/x.c"}));
    // A preview opens nothing, so there are no records to fetch; the files are known from the
    // preview targets alone.
    EXPECT_TRUE(reply->GetFileStatsList().empty());
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(CallArgs("user-integ")[0], (std::vector<std::string>{"-o", "-n", "-b", "rel"}));
}

TEST_F(IntegrateCommands, SixHundredFilesGiveTheLimitLine)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
        "bulk": [{"prefix": "//depot/big/f", "count": 600, "suffix": ".c"}]})");
    auto reply = Integrate({L"//depot/big/..."}, {}, L"//depot/copy/...", L"//depot/big", {});
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->GetError()) << Utf8FromWide(reply->GetErrorText());
    // The count still covers all 600 files. Past the limit the records are not cut short but left
    // out altogether, and the caller has to look at HitMaxFileSeeks to tell this from a run that
    // opened nothing.
    EXPECT_EQ(reply->GetAffectedCount(), 600u);
    EXPECT_TRUE(reply->HitMaxFileSeeks());
    EXPECT_TRUE(reply->GetFileStatsList().empty());
    bus.DispatchPending();
    EXPECT_TRUE(window.HasStatus(kStatusQuiet, L"hit MAX_FILESEEKS"));
    EXPECT_EQ(FinishServer(), 0) << Record();
    // Calls are made per pair and not per file, so one wildcard pair stays one call however many
    // files it covers.
    EXPECT_EQ(CallArgs("user-integ").size(), 1u);
}

TEST_F(IntegrateCommands, ASameFolderRenameRunsPreviewDeleteThenTheRealIntegrate)
{
    // The client already has the files, unlike in kTree, because a file must be synced before it
    // can be opened for delete.
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%", "have": "head"}],
        "changes": [{"change": 1, "files": [{"path": "//depot/a/sub/y.c"}]},
                    {"change": 5, "status": "pending", "client": "ws", "user": "bob"}]})");
    CQxIntegOptions options;
    options.rename = options.noCopy = true;
    options.change = 5;
    // The changelist may be deleted if the rename fails, so a rename that succeeds must be seen to
    // leave it alone.
    options.changeMadeForRename = true;
    // Moves y.c up one level, from //depot/a/sub to //depot/a. The target folder contains the
    // source, and this is what selects the order with a preview.
    auto reply = Integrate({L"//depot/a/sub/y.c"}, {L"//depot/a/..."}, L"//depot/a/...",
                           L"//depot/a/sub", options);
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->GetError()) << Utf8FromWide(reply->GetErrorText());
    EXPECT_FALSE(reply->GetChangeDeleted());
    EXPECT_TRUE(reply->GetAllPlain());
    // One file is affected although two records come back, one for the deleted source and one for
    // the new target.
    EXPECT_EQ(reply->GetAffectedCount(), 1u);
    // Keyed by path, so the comparison does not depend on the order in which the records arrive.
    std::map<std::wstring, int> opened;
    for (const auto& record : reply->GetFileStatsList())
        opened[record->m_DepotPath] = record->m_MyOpenAction;
    EXPECT_EQ(opened,
              (std::map<std::wstring, int>{{L"//depot/a/sub/y.c", CQxFileStats::kActionDelete},
                                           {L"//depot/a/y.c", CQxFileStats::kActionBranch}}));
    EXPECT_EQ(FinishServer(), 0) << Record();

    std::vector<std::string> order;
    // The size is tested first because the function name is the fourth field and not every event
    // need have that many.
    for (const auto& f : RecordEvents())
        if (f.size() >= 4 && f[0] == "frame" && (f[3] == "user-integ" || f[3] == "user-delete"))
            order.push_back(f[3]);
    EXPECT_EQ(order, (std::vector<std::string>{"user-integ", "user-delete", "user-integ"}));
    auto integs = CallArgs("user-integ");
    ASSERT_EQ(integs.size(), 2u);
    // The two integrate calls differ only in -n: the first tries the rename out, and the second
    // does it after the source has been opened for delete in the same changelist.
    EXPECT_EQ(integs[0], (std::vector<std::string>{"-o", "-c", "5", "-v", "-n", "//depot/a/sub/y.c",
                                                   "//depot/a/y.c"}));
    EXPECT_EQ(integs[1], (std::vector<std::string>{"-o", "-c", "5", "-v", "//depot/a/sub/y.c",
                                                   "//depot/a/y.c"}));
    EXPECT_EQ(CallArgs("user-delete"),
              (std::vector<std::vector<std::string>>{{"-c", "5", "//depot/a/sub/y.c"}}));
}

TEST_F(IntegrateCommands, ARenameIntoAnotherFolderIntegratesThenDeletes)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%", "have": "head"}],
        "changes": [{"change": 1, "files": [{"path": "//depot/a/x.c"}]}]})");
    CQxIntegOptions options;
    options.rename = options.noCopy = true;
    // The target lies in a separate folder, so no preview is made: the integrate runs first and
    // the delete follows.
    auto reply =
        Integrate({L"//depot/a/x.c"}, {L"//depot/b/..."}, L"//depot/b/...", L"//depot/a", options);
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->GetError()) << Utf8FromWide(reply->GetErrorText());
    EXPECT_EQ(reply->GetFileStatsList().size(), 2u);
    EXPECT_EQ(FinishServer(), 0) << Record();
    std::vector<std::string> order;
    for (const auto& f : RecordEvents())
        if (f.size() >= 4 && f[0] == "frame" && (f[3] == "user-integ" || f[3] == "user-delete"))
            order.push_back(f[3]);
    EXPECT_EQ(order, (std::vector<std::string>{"user-integ", "user-delete"}));
    // No changelist was given, so the delete carries no -c.
    EXPECT_EQ(CallArgs("user-delete"), (std::vector<std::vector<std::string>>{{"//depot/a/x.c"}}));
}

TEST_F(IntegrateCommands, AFailedRenameLeavesAChangelistTheUserMade)
{
    // All four combinations must agree, since the two kinds of rename go through different
    // sequences of server calls.
    for (bool sameFolder : {false, true})
        for (bool madeForRename : {false, true})
        {
            SCOPED_TRACE(std::to_string(sameFolder) + " " + std::to_string(madeForRename));
            // Each round has its own server, started here and finished below, so the calls
            // recorded belong to one combination only. The depot has no missing.c, which is what
            // makes the rename fail.
            StartDepot(kTree, 1);
            CQxIntegOptions options;
            options.rename = true;
            options.change = 5;
            // Decides the clean-up: only a changelist made for the rename is deleted when it
            // fails, and one the user made stays.
            options.changeMadeForRename = madeForRename;
            auto reply = sameFolder ? Integrate({L"//depot/a/missing.c"}, {L"//depot/a/..."},
                                                L"//depot/a/...", L"//depot/a/sub", options)
                                    : Integrate({L"//depot/a/missing.c"}, {}, L"//depot/b/...",
                                                L"//depot/a", options);
            ASSERT_NE(reply, nullptr);
            EXPECT_EQ(reply->GetChangeDeleted(), madeForRename);
            EXPECT_EQ(FinishServer(), 0) << Record();
            auto changes = CallArgs("user-change");
            EXPECT_EQ(changes.size(), madeForRename ? 1u : 0u);
            // The count above does not stop the test when it is wrong, and the list is expected to
            // be empty in the other case, so the first call is read only here.
            if (madeForRename)
            {
                EXPECT_EQ(changes[0], (std::vector<std::string>{"-d", "5"}));
            }
            // The source must never be opened for delete when its copy could not be made.
            EXPECT_TRUE(CallArgs("user-delete").empty());
        }
}

TEST_F(IntegrateCommands, ResultLines)
{
    CCmd_Integrate integ;
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    integ.Init(0, false);
    std::vector<std::wstring> none;
    // Run with no files just to take in the target spec; the result lines are then fed in by hand.
    integ.Run(none, none, L"//depot/b/...", L"", L"", {});
    // The ending about the -i flag is cut off and replaced by the host's own text, while the part
    // naming the two files is kept.
    integ.OnOutputInfo(0, L"//depot/b/x.c - can't integrate from //depot/a/x.c without -i flag",
                       L"");
    EXPECT_EQ(integ.GetLineList().front(), L"//depot/b/x.c - can't integrate from //depot/a/x.c" +
                                               host.strings[IDS_INTEG_NEEDS_BASELESS]);
    // After this error the next result line is not added, so the list still holds the single line
    // from before.
    integ.HandleSpecificError(L"Can't clobber writable file /ws/b/y.c", L"");
    integ.OnOutputInfo(0, L"//depot/b/y.c#1 - branch/sync from //depot/a/y.c#1",
                       L"//depot/b/y.c#1 - branch/sync from //depot/a/y.c#1");
    EXPECT_EQ(integ.GetLineList().size(), 1u); // not kept after the error
    integ.AfterRun();
    bus.DispatchPending();

    CCmd_Integrate2 parse;
    std::wstring source, target;
    // The revisions are stripped from both paths, a range such as #1,#3 on the source as well as
    // the single #1 on the target.
    EXPECT_TRUE(
        parse.ParseLine(L"//depot/b/x.c#1 - branch/sync from //depot/a/x.c#1,#3", source, target));
    EXPECT_EQ(source, L"//depot/a/x.c");
    EXPECT_EQ(target, L"//depot/b/x.c");
    EXPECT_TRUE(parse.GetAllPlain());
    // One integrate line is enough to end the all-plain state, and its target is added to the
    // error text. The plain line has to be parsed first, since the state builds up over the lines.
    EXPECT_TRUE(
        parse.ParseLine(L"//depot/b/y.c#2 - integrate from //depot/a/y.c#4", source, target));
    EXPECT_FALSE(parse.GetAllPlain());
    EXPECT_EQ(parse.GetErrorText(), host.strings[IDS_INTEG_NEEDS_ATTENTION] + L"\n//depot/b/y.c");
    // The target has no revision here, and without one the line is not taken as a result.
    EXPECT_FALSE(
        parse.ParseLine(L"//depot/b/z.c - branch/sync from //depot/a/z.c", source, target));
    EXPECT_FALSE(parse.ParseLine(L"what is this", source, target));
}
