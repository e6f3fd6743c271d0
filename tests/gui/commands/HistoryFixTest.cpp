// The history, label sync and fix commands: a branched file's history,
// the filelog options, the export file and its name, label sync, fixes.
#include "DepotFixture.h"

#include "CCmd_Fix.h"
#include "CCmd_History.h"
#include "CCmd_LabelSynch.h"

namespace
{
// In this depot //depot/b is branched from //depot/a#1 in change 2 and edited in change 3, so its
// full history has three revisions in two files. The label holds both files. job1 is tied to
// change 3 and job2 is not, which leaves one job to remove and one to add in the fix test.
const char* const kBranched = R"({
    "clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%", "have": "head"}],
    "changes": [{"change": 1, "user": "bob", "desc": "First.", "files": [{"path": "//depot/a"}]},
                {"change": 2, "user": "bob", "desc": "Branch.",
                 "files": [{"path": "//depot/b", "action": "branch", "from": "//depot/a#1"}]},
                {"change": 3, "user": "bob", "desc": "Edit.", "jobs": ["job1"],
                 "files": [{"path": "//depot/b"}]}],
    "labels": [{"name": "rel", "revs": {"//depot/a": 1, "//depot/b": 2}}],
    "jobs": [{"name": "job1", "status": "closed"}, {"name": "job2"}]})";

class HistoryFix : public DepotFixture
{
protected:
    // Picks the "frame" events whose fourth field starts with "user-" and keeps them in recorded
    // order, so a test can check which server functions ran and in what sequence. The size test
    // must come first, since shorter events have no f[3].
    std::vector<std::string> Functions() const
    {
        std::vector<std::string> out;
        for (const auto& f : RecordEvents())
            if (f.size() >= 4 && f[0] == "frame" && f[3].rfind("user-", 0) == 0)
                out.push_back(f[3]);
        return out;
    }
};
} // namespace

TEST_F(HistoryFix, BranchedFileHistoryNamesBothFiles)
{
    StartDepot(kBranched);
    app.m_Settings.SetEnableRevHistShowIntegs(1);
    CCmd_History history;
    history.Init(0, false);
    history.SetIntegrationMode(1);
    ASSERT_TRUE(history.Run(L"//depot/b"));
    EXPECT_FALSE(history.GetError()) << Utf8FromWide(history.GetErrorText());
    ASSERT_TRUE(history.GetFileStats());
    EXPECT_EQ(history.GetFileStats()->m_DepotPath, L"//depot/b");
    CHistory& h = history.GetHistory();
    ASSERT_EQ(h.GetRevisionCount(), 3);
    EXPECT_EQ(h.GetFileName(), L"//depot/b");
    std::vector<std::wstring> seen;
    // GetPrevRevision takes no argument and steps on from where the history stands, so
    // GetLastRevision has to start the walk. It runs from newest to oldest; the second number is 1
    // for revisions of //depot/b and 2 for the one from its source file.
    for (CRevision* r = h.GetLastRevision(); r; r = h.GetPrevRevision())
        seen.push_back(r->m_FileName + L"#" + std::to_wstring(r->m_Revision) + L" " +
                       std::to_wstring(r->m_FileCounter) + L" " + r->m_Action);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"//depot/b#2 1 edit",
                                               L"//depot/b#1 1 branch: branch from //depot/a#1",
                                               L"//depot/a#1 2 add"}));
    EXPECT_EQ(FinishServer(), 0) << Record();
    // The fstat comes before the filelog, and GetFileStats above holds its result. The "-i" in the
    // filelog call is what makes the server go on into the history of //depot/a.
    EXPECT_EQ(Functions(), (std::vector<std::string>{"user-fstat", "user-filelog"}));
    EXPECT_EQ(CallArgs("user-filelog"),
              (std::vector<std::vector<std::string>>{{"-l", "-i", "-t", "//depot/b"}}));
}

TEST_F(HistoryFix, FilelogOptions)
{
    // Nothing has to answer here: the arguments and the settings left behind by Run can be checked
    // even though the connection fails.
    app.m_Settings.SetPort(L"127.0.0.1:1", false, false, false);
    // Each row gives the server level and settings, then what Run must make of them. In the first,
    // count 10 plus extra 5 gives "-m 15" and 15 requested revisions. With complete at 2, level 24
    // sends "-h" and level 23 "-i"; turning showIntegs off drops the option and resets complete to
    // 0. Level 7 gets neither "-m" nor "-t", so its requested count is 0.
    struct Row
    {
        int level, complete, showIntegs, fetchAll, count, extra;
        std::vector<std::wstring> args;
        int requested, completeAfter;
    } rows[] = {
        {40, 0, 1, 0, 10, 5, {L"filelog", L"-l", L"-m", L"15", L"-t", L"//x"}, 15, 0},
        {24, 2, 1, 1, 10, 0, {L"filelog", L"-l", L"-h", L"-t", L"//x"}, 0, 2},
        {23, 2, 1, 1, 10, 0, {L"filelog", L"-l", L"-i", L"-t", L"//x"}, 0, 2},
        {24, 2, 0, 1, 10, 0, {L"filelog", L"-l", L"-t", L"//x"}, 0, 0},
        {7, 1, 1, 0, 10, 3, {L"filelog", L"-l", L"//x"}, 0, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.level);
        app.m_ServerState.m_ServerLevel = row.level;
        app.m_Settings.SetFetchCompleteHist(row.complete);
        app.m_Settings.SetEnableRevHistShowIntegs(row.showIntegs);
        app.m_Settings.SetFetchAllHist(row.fetchAll);
        app.m_Settings.SetFetchHistCount(row.count);
        app.m_HistoryExtraRevs = row.extra;
        CCmd_History history;
        history.Init(0, false);
        history.Run(L"//x");
        EXPECT_EQ(history.GetArgs(), row.args);
        EXPECT_EQ(app.m_HistoryRequestedRevs.load(), row.requested);
        // The extra revisions serve one run only. They go back to 0 even in the level 7 row, where
        // the 3 never reaches the arguments.
        EXPECT_EQ(app.m_HistoryExtraRevs.load(), 0);
        EXPECT_EQ(app.m_Settings.m_FetchCompleteHist.load(), row.completeAfter);
        EXPECT_TRUE(history.GetError()); // the fstat found no server
    }
}

TEST_F(HistoryFix, ExportGoesToTheNextFreeNameInsideTheFolder)
{
    // The 2 matches the two history commands run below, just as the label and fix test passes 3
    // for its three runs.
    StartDepot(kBranched, 2);
    std::string folder = dir + "/temp";
    app.m_Settings.SetTempFiles(WideFromUtf8(folder));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Taking number 0 beforehand forces the export to move on to number 1 for the same file name.
    std::ofstream(folder + "/FileLog-Rev-0-b.txt") << "taken";
    {
        CCmd_History history;
        history.Init(0, false);
        history.SetExport(true);
        ASSERT_TRUE(history.Run(L"//depot/b"));
        EXPECT_FALSE(history.GetError()) << Utf8FromWide(history.GetErrorText());
        EXPECT_EQ(history.GetExportFileName(), WideFromUtf8(folder + "/FileLog-Rev-1-b.txt"));
    }
    // The file that was already there must be neither overwritten nor appended to.
    EXPECT_EQ(ReadFileText(folder + "/FileLog-Rev-0-b.txt"), "taken");
    std::string text = ReadFileText(folder + "/FileLog-Rev-1-b.txt");
    // A match at position 0 makes this a prefix test. The expected text stops before the date, so
    // the check does not depend on its value.
    EXPECT_EQ(text.rfind("//depot/b\n... #2 change 3 edit on ", 0), 0u) << text;

    // A name holding both kinds of separator stays one name in the folder.
    CCmd_History hostile;
    hostile.Init(0, false);
    hostile.SetExport(true);
    ASSERT_TRUE(hostile.Run(L"//depot/a\\b/../../x"));
    // Of the whole path only "x", the part after the last separator, reaches the file name. The
    // number is 0 again because it is counted per name: FileLog-Rev-0-x.txt was still free.
    EXPECT_EQ(hostile.GetExportFileName(), WideFromUtf8(folder + "/FileLog-Rev-0-x.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/FileLog-Rev-0-x.txt"));
    EXPECT_EQ(FinishServer(), 0) << Record();
    // Walks everything below the test directory, the export folder included, and counts export
    // files whose parent is another folder. A ".." that got through to the file system could show
    // up here.
    int outside = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().filename().string().rfind("FileLog-", 0) == 0 &&
            entry.path().parent_path() != folder)
            ++outside;
    EXPECT_EQ(outside, 0);
}

TEST_F(HistoryFix, LabelSyncAndFixes)
{
    StartDepot(kBranched, 3);
    {
        CCmd_LabelSynch sync;
        sync.Init(0, false);
        ASSERT_TRUE(sync.Run(L"rel", {}, nullptr, true, false));
        EXPECT_FALSE(sync.IsPreview());
        // The label lists //depot/a and //depot/b, so the sync reports one line for each.
        EXPECT_EQ(sync.GetStrList().size(), 2u);
    }
    {
        std::vector<std::wstring> jobs = {L"job2"};
        CCmd_Fix fix;
        fix.Init(0, false);
        ASSERT_TRUE(fix.Run(jobs, 3, true, L"closed"));
        ASSERT_EQ(fix.GetList().size(), 1u);
        EXPECT_EQ(fix.GetList()[0]->m_JobName, L"job2");
        EXPECT_EQ(fix.GetList()[0]->m_ChangeNumber, 3);
    }
    {
        std::vector<std::wstring> jobs = {L"job1"};
        CCmd_Fix unfix;
        unfix.Init(0, false);
        // Same call as above but without a status. That alone turns "-s closed" into "-d", which
        // removes the fix instead of adding one, as the recorded calls below show.
        ASSERT_TRUE(unfix.Run(jobs, 3, true));
        ASSERT_EQ(unfix.GetList().size(), 1u);
        EXPECT_EQ(unfix.GetList()[0]->m_JobName, L"job1");
    }
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(CallArgs("user-labelsync"),
              (std::vector<std::vector<std::string>>{{"-d", "-l", "rel"}}));
    EXPECT_EQ(CallArgs("user-fix"),
              (std::vector<std::vector<std::string>>{{"-s", "closed", "-c", "3", "job2"},
                                                     {"-d", "-c", "3", "job1"}}));

    // Change 0 is no change to fix: nothing starts.
    std::vector<std::wstring> jobs = {L"job1"};
    CCmd_Fix none;
    none.Init(0, false);
    // The refusal shows only in the return value; no error is set, so a caller must look at the
    // result of Run.
    EXPECT_FALSE(none.Run(jobs, 0, false));
    EXPECT_FALSE(none.GetError());
}

TEST_F(HistoryFix, KnownErrorsAndRevisionLevels)
{
    CCmd_History history;
    // False means the text is not one this handler knows, and the error state stays as it was.
    // This has to be checked before the known text, because that one leaves its error in the same
    // object.
    EXPECT_FALSE(history.HandleSpecificError(L"other\n", L"other"));
    EXPECT_FALSE(history.GetError());
    std::wstring db = L"Remote depot 'db.rev' database access failed.\n";
    EXPECT_TRUE(history.HandleSpecificError(db, db));
    EXPECT_TRUE(history.GetError());
    EXPECT_EQ(history.GetErrorText(), db);

    // Lines of other levels are no part of the history.
    CCmd_History lines;
    // Lines are fed by hand in filelog's order: '0' names the file, '1' starts a revision and '2'
    // adds an integration to the revision before it. Both copy lines therefore belong to #2, not
    // to #1.
    lines.OnOutputInfo('0', L"//depot/a", L"");
    lines.OnOutputInfo('1', L"#2 change 5 edit on 2024/01/02 by bob@ws (text) 'two'", L"");
    lines.OnOutputInfo('2', L"copy from //depot/x#1", L"");
    lines.OnOutputInfo('2', L"copy from //depot/y#3", L"");
    lines.OnOutputInfo('3', L"anything", L"");
    lines.OnOutputInfo('1', L"#1 change 4 add on 2024/01/01 by bob@ws (text) 'one'", L"");
    lines.AfterRun();
    CHistory& h = lines.GetHistory();
    ASSERT_EQ(h.GetRevisionCount(), 2);
    // Several sources are all kept, joined to the action with "; ". The last revision is the
    // newest, which arrives first; the first revision is #1, which arrives last.
    EXPECT_EQ(h.GetLastRevision()->m_Action, L"edit; copy from //depot/x#1; copy from //depot/y#3");
    EXPECT_EQ(h.GetFirstRevision()->m_Action, L"add");
}
