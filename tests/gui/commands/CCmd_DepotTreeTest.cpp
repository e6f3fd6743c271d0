// The depot tree's commands: depots and the client form on one
// connection, the roots the view keeps, the client form's flags, where
// lines, and the directory status in the depot and local view modes.
#include "../RecordText.h"
#include "DepotFixture.h"

#include <algorithm>

#include "CCmd_Depots.h"
#include "CCmd_DirStat.h"
#include "CCmd_Dirs.h"
#include "CCmd_Files.h"
#include "CCmd_Where.h"

namespace
{
using namespace std::chrono;

// The depot tree's side of the directory status: it answers the request
// for its opened files with copies, as the tree does.
struct DepotTree : guiplatform::ReplyTarget
{
    // Two kinds of message arrive here. The state request is answered in place: wParam points at
    // the asker's own request object, which is filled before the call returns 1. Another message
    // is tried as a finished command, and taking its payload moves ownership of that command to
    // the tree.
    intptr_t OnBusMessage(guiplatform::BusMessage& m) override
    {
        if (m.message == WM_GET_DEPOT_STATE)
        {
            ++asked;
            auto* request = reinterpret_cast<CQxDepotStateRequest*>(m.wParam);
            for (const auto& record : opened)
            {
                auto copy = std::make_unique<CQxFileStats>();
                copy->Copy(*record);
                request->records.push_back(std::move(copy));
            }
            return 1;
        }
        // Setting reply is what ends the wait in RunDirStat, so the command has to be taken over
        // here and not merely looked at.
        if (auto command = m.TakePayload<CQxCommand>())
            reply.reset(dynamic_cast<CCmd_DirStat*>(command.release()));
        return 0;
    }
    CQxFileStatsList opened;
    // Counts the state requests, so a test can tell a mode that never consults the tree (0) from
    // one that does so once per run (1).
    int asked = 0;
    std::unique_ptr<CCmd_DirStat> reply;
};

// Two ways of running are used. A command given Init(0, false) is finished when Run returns, so
// its results are read straight from the local object. The directory status gets a bus target and
// true instead, and its results exist only once the reply has been dispatched.
class DepotTreeCommands : public DepotFixture
{
protected:
    // Failures are recorded with EXPECT and do not stop the run, so the roots come back even then.
    // The list is copied into a vector because std::sort needs random access iterators, and sorted
    // so that the server's order does not matter.
    std::vector<std::wstring> RunDepots()
    {
        CCmd_Depots depots;
        depots.Init(0, false);
        EXPECT_TRUE(depots.Run());
        EXPECT_FALSE(depots.GetError()) << Utf8FromWide(depots.GetErrorText());
        std::vector<std::wstring> roots(depots.GetDepotList().begin(), depots.GetDepotList().end());
        std::sort(roots.begin(), roots.end());
        return roots;
    }

    // An asynchronous directory status answered by the tree.
    std::unique_ptr<CCmd_DirStat> RunDirStat(DepotTree& tree, std::vector<std::wstring>& folders,
                                             bool entireDepot = false)
    {
        // The tree needs its target id before the command is set up, since both the request for
        // opened files and the reply are sent to that id.
        guiplatform::TargetId target = bus.Register(&tree);
        // Not deleted here: the command comes back as the payload of its own reply, and the tree's
        // unique_ptr owns it from then on.
        auto* dirstat = new CCmd_DirStat;
        dirstat->Init(target, true);
        EXPECT_TRUE(dirstat->Run(folders, entireDepot));
        // The bus is pumped on this thread while the command works, which is what lets the tree
        // answer its request. After 20 seconds without a reply the result is null, hence the
        // ASSERT_NE in the callers before they use it.
        EXPECT_TRUE(bus.DispatchUntil([&] { return tree.reply != nullptr; }, seconds(20)));
        // The tree is a local of the test, so its id must leave the bus before the tree is
        // destroyed.
        bus.Unregister(target);
        return std::move(tree.reply);
    }

    // Takes its list by value, so that sorting leaves the command's own list in the order it had.
    static std::vector<std::wstring> Sorted(std::vector<std::wstring> list)
    {
        std::sort(list.begin(), list.end());
        return list;
    }
};

std::wstring W(const std::string& text)
{
    return WideFromUtf8(text);
}

std::string Unescape(const std::string& text)
{
    return UnescapeRecordField(text);
}
} // namespace

TEST_F(DepotTreeCommands, DepotsThenTheClientFormOnOneConnection)
{
    // The depot list is empty on purpose, so the root expected below cannot have come from a depot
    // line. The client form supplies the values checked after it: root, line ends and submit
    // options.
    StartDepot(R"({"depots": [], "clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%",
        "submitOptions": "revertunchanged+reopen", "lineEnd": "unix"}]})");
    app.m_ServerState.m_ServerLevel = 40;
    EXPECT_EQ(RunDepots(), std::vector<std::wstring>{L"//depot"}); // no depot line
    EXPECT_EQ(app.GetClientRoot(), W(root));
    EXPECT_EQ(app.m_bUnixLineEnds.load(), 1);
    // The option text joins two settings with a plus sign, and the stored value is the sum of two
    // flags, here 6.
    EXPECT_EQ(app.m_SubmitOptions.load(), 2 + 4);
    EXPECT_EQ(FinishServer(), 0) << Record(); // one connection
    EXPECT_EQ(CallArgs("user-depots").size(), 1u);
    // The form is requested by the client's name with -o, over the connection that had already
    // carried the depots request.
    EXPECT_EQ(CallArgs("user-client"), (std::vector<std::vector<std::string>>{{"-o", "ws"}}));
}

TEST_F(DepotTreeCommands, TheClientViewNarrowsTheRoots)
{
    // %NAME% stands in both view lines, so a row can spell the depot its own way while the depot
    // list keeps the name in lower case. The remote depot is expected in no row.
    const char* depot = R"({"depots": [{"name": "depot"}, {"name": "other"},
        {"name": "far", "type": "remote"}],
        "clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%",
                     "view": ["//%NAME%/... //ws/...", "-//%NAME%/tmp/... //ws/tmp/..."]}]})";
    // In mode 0 a depot is kept if the view maps it: "depot" leaves //depot and drops //other.
    // "DEPOT" matches only when case is ignored, and otherwise leaves no root at all. Mode 1
    // disregards the view, so //other appears as well.
    struct Row
    {
        const char* viewName;
        bool noCase;
        int mode;
        std::vector<std::wstring> roots;
        int overlay;
    } rows[] = {
        {"depot", false, 0, {L"//depot"}, 0},
        {"DEPOT", true, 0, {L"//depot"}, 0},
        {"DEPOT", false, 0, {}, 0},
        {"depot", false, 1, {L"//depot", L"//other"}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.viewName) + " mode " + std::to_string(row.mode));
        std::string text = depot;
        // Replaces the placeholder wherever it stands; 6 is its length. The loop ends because no
        // row's name contains the placeholder itself.
        for (size_t at; (at = text.find("%NAME%")) != std::string::npos;)
            text.replace(at, 6, row.viewName);
        // Server and application must agree on case: the server is told by its option here, the
        // application by m_NoCase below. A fresh server is started for each row, as each one
        // serves a single connection.
        StartDepot(text, 1,
                   row.noCase ? std::vector<std::string>{"--nocase"} : std::vector<std::string>{});
        app.m_ServerState.m_NoCase = row.noCase;
        app.m_Settings.m_ShowEntireDepot = row.mode;
        EXPECT_EQ(RunDepots(), row.roots);
        EXPECT_EQ(FinishServer(), 0) << Record();
    }
    // The local view modes show the client root alone.
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%",
        "view": ["//depot/... //ws/...", "+//depot/over/... //ws/..."]}]})");
    app.m_Settings.m_ShowEntireDepot = 2;
    EXPECT_EQ(RunDepots(), std::vector<std::wstring>{W(root)});
    // The flag comes from the view line that begins with a plus sign, so the form is still
    // evaluated in a mode that lists no depots.
    EXPECT_EQ(app.m_bOverlayMappings.load(), 1);
    EXPECT_EQ(FinishServer(), 0) << Record();
}

TEST_F(DepotTreeCommands, AFailureBeforeAnyDepotLineIsFatalAnUnreadableFormToo)
{
    // Run still returns true when the server reports a failure, so success has to be read from
    // GetError. The client form is not requested after a failed depots call.
    StartDepot(R"({"failures": {"depots": {"severity": 3, "fmt": "Server is on fire."}}})");
    CCmd_Depots depots;
    depots.Init(0, false);
    ASSERT_TRUE(depots.Run());
    EXPECT_TRUE(depots.GetError());
    EXPECT_EQ(CallArgs("user-client").size(), 0u);
    FinishServer();

    StartDepot(R"({"failures": {"client": {"severity": 3, "fmt": "No forms today."}}})");
    app.SetClientRoot(L"/old/root");
    CCmd_Depots noForm;
    noForm.Init(0, false);
    ASSERT_TRUE(noForm.Run());
    EXPECT_TRUE(noForm.GetError());
    EXPECT_EQ(noForm.GetErrorText(), host.strings[IDS_DEPOTTREE_NO_CLIENT_FORM]);
    // The roots stay readable after the form has failed: the command is in error, yet its list
    // still holds //depot.
    EXPECT_EQ(noForm.GetDepotList(), std::list<std::wstring>{L"//depot"});
    FinishServer();
}

TEST(DepotsClientForm, LineEndsOverlaysAndViewRoots)
{
    // A LineEnd field decides by itself: "local" and "share" give false although nocrlf is set.
    // The Options field counts only when LineEnd is absent, and there nocrlf means Unix line ends
    // and crlf does not.
    struct Row
    {
        const wchar_t* form;
        bool unix;
    } lineEnds[] = {
        {L"LineEnd:\tunix\n", true},
        {L"LineEnd:\tlocal\nOptions:\tnocrlf\n", false},
        {L"LineEnd:\tshare\nOptions:\tnocrlf\n", false},
        {L"Options:\tnoallwrite nocrlf\n", true},
        {L"Options:\tnoallwrite crlf\n", false},
    };
    for (const Row& row : lineEnds)
        EXPECT_EQ(CCmd_Depots::IsUnixLineEnd(row.form), row.unix) << Utf8FromWide(row.form);

    // Four cases in one view: a plain mapping, an exclusion, a quoted path with a space, and a
    // second mapping of a depot already seen, ending without a line break.
    std::wstring form = L"Client:\tws\n\nView:\n\t//depot/main/... //ws/main/...\n"
                        L"\t-//depot/main/tmp/... //ws/main/tmp/...\n"
                        L"\t\"//two words/... \"//ws/two/...\"\n\t//depot/x/... //ws/x/...";
    // Starts as true to show that the call writes false for a view without overlays and does not
    // merely leave the variable alone.
    bool overlay = true;
    // A root is the first path part with its slashes, followed by a space as separator. The
    // exclusion and the second //depot mapping add nothing, so four lines give two roots.
    EXPECT_EQ(CCmd_Depots::GetViewDepotRoots(form, overlay), L"//depot/ //two words/ ");
    EXPECT_FALSE(overlay);
    EXPECT_FALSE(CCmd_Depots::HasOverlayMappings(form));
    std::wstring over = form + L"\n\t+//other/... //ws/o/...";
    EXPECT_TRUE(CCmd_Depots::HasOverlayMappings(over));
    EXPECT_EQ(CCmd_Depots::GetViewDepotRoots(over, overlay), L"//depot/ //two words/ //other/ ");
    EXPECT_TRUE(overlay);
    // A line that is no mapping ends the view.
    EXPECT_EQ(
        CCmd_Depots::GetViewDepotRoots(L"View:\n\t//a/... //ws/a/...\nAltRoots:\n\t//b/x", overlay),
        L"//a/ ");
    EXPECT_FALSE(CCmd_Depots::HasOverlayMappings(L"V"));
}

TEST(WhereLines, DepotClientAndLocalParts)
{
    // The command is never run here; the lines go straight to its parser, so no server is needed.
    CCmd_Where where;
    where.AddWhereLine(L"//depot/a b.c //ws/a b.c /home/u/ws/a b.c");
    where.AddWhereLine(L"-//depot/tmp/x //ws/tmp/x /home/u/ws/tmp/x");
    where.AddWhereLine(L"//depot/odd //ws/odd");
    where.AddWhereLine(L"nothing here");
    EXPECT_EQ(where.GetDepotPaths(), (std::vector<std::wstring>{L"//depot/a b.c", L"-//depot/tmp/x",
                                                                L"//depot/odd", L"{Unknown}"}));
    // Four lines gave four depot paths but three client paths and three local ones, so an index
    // into one list need not belong to the same line in another. The minus sign of an exclusion
    // stays on the depot path alone.
    EXPECT_EQ(where.GetClientPaths(),
              (std::vector<std::wstring>{L"//ws/a b.c", L"//ws/tmp/x", L"{Unknown}"}));
    EXPECT_EQ(where.GetLocalPaths(),
              (std::vector<std::wstring>{L"/home/u/ws/a b.c", L"/home/u/ws/tmp/x", L"{Unknown}"}));
    // The single-path getter answers with the last entry, not the first. A command that has read
    // no line gives an empty string, not {Unknown}.
    EXPECT_EQ(where.GetDepotPath(), L"{Unknown}");
    EXPECT_EQ(CCmd_Where().GetLocalPath(), L"");
}

TEST_F(DepotTreeCommands, WhereFilesAndDirsAgainstTheServer)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%",
        "view": ["//depot/... //ws/...", "-//depot/tmp/... //ws/tmp/..."]}],
        "changes": [{"change": 1, "files": [{"path": "//depot/a/x.c"}, {"path": "//depot/b/y.c"}]}]})",
               3);
    CCmd_Where where;
    where.Init(0, false);
    ASSERT_TRUE(where.Run(L"//depot/tmp/f"));
    // An excluded path is reported by two lines, the wider mapping first and the exclusion after
    // it, so one argument yields two entries in the lists.
    EXPECT_EQ(where.GetDepotPaths(),
              (std::vector<std::wstring>{L"//depot/tmp/f", L"-//depot/tmp/f"}));
    EXPECT_EQ(where.GetLocalPaths().back(), W(root + "/tmp/f"));

    CCmd_Files files;
    files.Init(0, false);
    ASSERT_TRUE(files.Run(L"//depot/.../*.c"));
    EXPECT_EQ(files.GetFileList().size(), 2u);
    // The change names a/x.c first, yet it is the last of the two entries, so the list does not
    // follow the change's order.
    EXPECT_EQ(files.GetFileList().back(), L"//depot/a/x.c#1 - add change 1 (text)");

    CCmd_Dirs dirs;
    dirs.Init(0, false);
    std::vector<std::wstring> folders = {L"//depot/*"};
    ASSERT_TRUE(dirs.Run(folders, true));
    EXPECT_EQ(Sorted(dirs.GetStrList()), (std::vector<std::wstring>{L"//depot/a", L"//depot/b"}));
    EXPECT_EQ(FinishServer(), 0) << Record();
    // With true as its second argument the command sends the folder alone, without the -C that the
    // directory status adds in DirStatInADepotMode.
    EXPECT_EQ(CallArgs("user-dirs")[0], (std::vector<std::string>{"//depot/*"}));
}

TEST_F(DepotTreeCommands, DirStatInADepotMode)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
        "changes": [{"change": 1, "files": [{"path": "//depot/a/x.c"}, {"path": "//depot/a/s/y.c"},
                                            {"path": "//depot/b/z.c"}]}]})");
    DepotTree tree;
    std::vector<std::wstring> folders = {L"//depot/a/*"};
    auto reply = RunDirStat(tree, folders);
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->GetError()) << Utf8FromWide(reply->GetErrorText());
    // The pattern covers one level: a/s is reported as a subfolder and a/x.c as a file, while
    // a/s/y.c and everything under b stay out.
    EXPECT_EQ(reply->GetSubdirList(), std::vector<std::wstring>{L"//depot/a/s"});
    ASSERT_EQ(reply->GetFileStatsList().size(), 1u);
    EXPECT_EQ(reply->GetFileStatsList()[0]->m_DepotPath, L"//depot/a/x.c");
    EXPECT_EQ(reply->GetFolderList(), folders);
    // Opened files are not requested from the tree in this mode, as the server's answers suffice.
    EXPECT_EQ(tree.asked, 0);
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_EQ(CallArgs("user-dirs")[0], (std::vector<std::string>{"-C", "//depot/a/*"}));
}

TEST_F(DepotTreeCommands, DirStatInALocalModeEncodesAFolderHoldingAHash)
{
    // The depot path is written with %23 for the hash, because a bare # in a path begins a
    // revision. On disk the same folder is named v#1.
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%",
        "view": ["//depot/... //ws/...", "-//depot/out/... //ws/out/..."]}],
        "changes": [{"change": 1, "files": [{"path": "//depot/x.c"},
                                            {"path": "//depot/v%231/y.c"}]}]})");
    // Three folders for three outcomes: one with a depot file and a hash in its name, one the view
    // excludes, and one the depot knows nothing about.
    for (const char* sub : {"/v#1", "/out", "/plain"})
        std::filesystem::create_directories(root + sub);
    std::ofstream(root + "/x.c") << "x";
    app.SetClientRoot(W(root));
    app.m_Settings.m_ShowEntireDepot = 2;
    DepotTree tree;
    std::vector<std::wstring> folders = {W(root + "/*"), W(root + "/v#1/*")};
    auto reply = RunDirStat(tree, folders);
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->GetError()) << Utf8FromWide(reply->GetErrorText());
    // The excluded folder is not shown; one without depot files is.
    EXPECT_EQ(Sorted(reply->GetSubdirList()),
              (std::vector<std::wstring>{W(root + "/plain"), W(root + "/v#1")}));
    EXPECT_EQ(reply->GetFileStatsList().size(), 2u);
    EXPECT_EQ(FinishServer(), 0) << Record();
    auto dirs = CallArgs("user-dirs");
    ASSERT_EQ(dirs.size(), 1u);
    // The first argument is skipped and the rest are folders. They are unescaped and sorted, since
    // a directory is read from disk in no fixed order.
    std::vector<std::string> sent;
    for (auto it = dirs[0].begin() + 1; it != dirs[0].end(); ++it)
        sent.push_back(Unescape(*it));
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{root + "/out", root + "/plain", root + "/v%231"}));
    auto fstat = CallArgs("user-fstat");
    // The excluded folder is probed for mapped files below it first.
    ASSERT_EQ(fstat.size(), 2u);
    // The probe looks below the excluded folder with a recursive pattern and a limit (-m), so it
    // need not fetch the whole tree to learn whether something there is mapped.
    EXPECT_EQ(fstat[0].back(), root + "/out/...");
    EXPECT_NE(std::find(fstat[0].begin(), fstat[0].end(), "-m"), fstat[0].end());
    // The two folder patterns are the last arguments and keep the caller's order. The hash is
    // encoded while the wildcard stays a wildcard; encoded as well, it would match nothing but a
    // literal star.
    EXPECT_EQ((std::vector<std::string>{Unescape(fstat[1].end()[-2]), Unescape(fstat[1].back())}),
              (std::vector<std::string>{root + "/*", root + "/v%231/*"}));
}

TEST_F(DepotTreeCommands, DirStatAddsLocalFilesNotInTheDepot)
{
    // new.c maps twice, excluded first: its depot record loses its depot
    // path and the included line still counts. opened.c is opened for add
    // in the tree's list: its copy is taken.
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%",
        "view": ["-//depot/new.c //ws/new.c", "//depot/... //ws/..."]}],
        "changes": [{"change": 1, "files": [{"path": "//depot/kept.c"}]}]})");
    std::filesystem::create_directories(root);
    for (const char* name : {"/kept.c", "/new.c", "/opened.c", "/.hidden"})
        std::ofstream(root + name) << "x";
    app.SetClientRoot(W(root));
    app.m_Settings.m_ShowEntireDepot = 3;
    DepotTree tree;
    // The record's local path differs from the file on disk on purpose. It can be matched only by
    // its depot path, and the copy in the reply must then carry the path found on disk.
    auto added = std::make_unique<CQxFileStats>();
    added->CreateLocal(W(root + "/elsewhere/opened.c"), L"//depot/opened.c");
    added->m_MyOpenAction = CQxFileStats::kActionAdd;
    tree.opened.push_back(std::move(added));
    std::vector<std::wstring> folders = {W(root + "/*")};
    auto reply = RunDirStat(tree, folders);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(tree.asked, 1);
    std::map<std::wstring, const CQxFileStats*> byLocal;
    for (const auto& record : reply->GetFileStatsList())
        byLocal[record->m_ClientPath] = record.get();
    EXPECT_EQ(byLocal.size(), 3u); // not the hidden file
    // These checks stop the test before the lookups below, as operator[] would insert a null
    // pointer for an absent path and the next step would dereference it.
    ASSERT_TRUE(byLocal.count(W(root + "/kept.c")));
    ASSERT_TRUE(byLocal.count(W(root + "/new.c")));
    ASSERT_TRUE(byLocal.count(W(root + "/opened.c")));
    EXPECT_EQ(byLocal[W(root + "/new.c")]->m_DepotPath, L"//depot/new.c");
    EXPECT_TRUE(byLocal[W(root + "/new.c")]->m_NotInDepot);
    const CQxFileStats* opened = byLocal[W(root + "/opened.c")];
    EXPECT_EQ(opened->m_MyOpenAction, CQxFileStats::kActionAdd);
    EXPECT_TRUE(opened->m_NotInDepot);
    // The tree's own record is untouched.
    EXPECT_EQ(tree.opened[0]->m_ClientPath, W(root + "/elsewhere/opened.c"));
    EXPECT_EQ(FinishServer(), 0) << Record();
    auto where = CallArgs("user-where");
    // One call places both files. kept.c is not in it because the server had already reported that
    // file, and the hidden file was dropped before.
    ASSERT_EQ(where.size(), 1u);
    std::sort(where[0].begin(), where[0].end());
    EXPECT_EQ(where[0], (std::vector<std::string>{root + "/new.c", root + "/opened.c"}));
}

// The reply's order: the local files not in the depot, the last one the
// server placed first, then the server's records, the last first.
TEST_F(DepotTreeCommands, DirStatKeepsItsRecordsNewestFirst)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}],
        "changes": [{"change": 1, "files": [{"path": "//depot/k1.c"}, {"path": "//depot/k2.c"},
                                            {"path": "//depot/k3.c"}]}]})");
    std::filesystem::create_directories(root);
    for (const char* name : {"/k1.c", "/k2.c", "/k3.c", "/n1.c", "/n2.c", "/n3.c"})
        std::ofstream(root + name) << "x";
    app.SetClientRoot(W(root));
    app.m_Settings.m_ShowEntireDepot = 3;
    DepotTree tree;
    std::vector<std::wstring> folders = {W(root + "/*")};
    auto reply = RunDirStat(tree, folders);
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->GetError()) << Utf8FromWide(reply->GetErrorText());
    std::vector<std::wstring> shown;
    for (const auto& record : reply->GetFileStatsList())
        shown.push_back(record->m_DepotPath);
    EXPECT_EQ(FinishServer(), 0) << Record();
    // The order in which the disk listed n1 to n3 is not fixed, so the expectation is built from
    // the arguments the server recorded, read backwards. If it was asked for n1, n2, n3, the reply
    // must show n3, n2, n1.
    auto where = CallArgs("user-where");
    ASSERT_EQ(where.size(), 1u);
    std::vector<std::wstring> expected;
    for (auto it = where[0].rbegin(); it != where[0].rend(); ++it)
        expected.push_back(L"//depot" + W(it->substr(root.size())));
    for (const wchar_t* path : {L"//depot/k3.c", L"//depot/k2.c", L"//depot/k1.c"})
        expected.push_back(path);
    EXPECT_EQ(shown, expected);
}

TEST_F(DepotTreeCommands, DirStatWithoutTheClientRootOnDiskAnswersEmpty)
{
    StartDepot(R"({"clients": [{"name": "ws", "owner": "bob", "root": "%ROOT%"}]})");
    // The folder does not exist, which counts as an empty answer and not as an error. The
    // connection is still made and ends cleanly, but neither dirs nor fstat is sent over it.
    app.SetClientRoot(W(dir + "/nowhere"));
    app.m_Settings.m_ShowEntireDepot = 3;
    DepotTree tree;
    std::vector<std::wstring> folders = {W(dir + "/nowhere/*")};
    auto reply = RunDirStat(tree, folders);
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->GetError());
    EXPECT_TRUE(reply->GetSubdirList().empty());
    EXPECT_TRUE(reply->GetFileStatsList().empty());
    EXPECT_EQ(FinishServer(), 0) << Record();
    EXPECT_TRUE(CallArgs("user-dirs").empty());
    EXPECT_TRUE(CallArgs("user-fstat").empty());
}

TEST(DirStatEncoding, SpecialCharactersButTheWildcard)
{
    // # becomes %23, @ becomes %40 and % becomes %25, while * is kept. The percent signs written
    // by the encoding are not encoded again, or the first would read %2523.
    EXPECT_EQ(CCmd_DirStat::EncodePath(L"/ws/a#1@x%/*"), L"/ws/a%231%40x%25/*");
    EXPECT_EQ(CCmd_DirStat::EncodePath(L"/ws/plain*"), L"/ws/plain*");
}
