// Viewing, bookmarks and the folder programs of the depot tree against
// the test server, with a recording launcher: the read-only copy of an
// unchanged workspace file, the printed revision of a changed one, the
// bookmark in the menu and the terminal at a folder.
#include "CBookMarkAdd.h"
#include "CQxOperationDialogs.h"
#include "CViewerDlg.h"
#include "DepotPaneFixture.h"

#include "CQxFrameDialogs.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "UserProgram.h"

#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include <sys/stat.h>

#include <filesystem>

namespace
{
// The dialogs answered as a user would: the bookmark as preset.
struct AnsweringDialogs : CQxFrameDialogs
{
    using CQxFrameDialogs::CQxFrameDialogs;
    // Returning the path unchanged with true is what a user gets by accepting without a
    // description. The recorded titles also tell a test how often the dialog was asked.
    bool AddBookmark(const std::wstring& path, const std::wstring& title, const std::wstring&,
                     std::wstring& bookmark) override
    {
        titles.push_back(title);
        bookmark = path;
        return true;
    }
    std::vector<std::wstring> titles;
};

// No real program starts: the launch hook records the request and reports 0 for success. A test
// selects an item, sends a command and then checks what was recorded.
struct Viewing : DepotPaneFixture
{
    void SetUp() override
    {
        DepotPaneFixture::SetUp();
        // The hook captures this fixture and writes into its list, so it must not outlive it;
        // TearDown resets it before the base class goes down.
        platform::SetUserProgramHooks({[this](const platform::UserProgram& p)
                                       {
                                           started.push_back(p);
                                           return 0;
                                       },
                                       [](const std::vector<std::string>&)
                                       { return std::string(); }});
        // Any question is answered No, so a message box can't block a test.
        guiplatform::SetMessageBoxHook([](const wxString&, const wxString&, unsigned)
                                       { return int(guiplatform::IDNO); });
    }
    void TearDown() override
    {
        platform::SetUserProgramHooks();
        guiplatform::SetMessageBoxHook(nullptr);
        DepotPaneFixture::TearDown();
    }
    void Start()
    {
        std::filesystem::create_directories(root + "/main");
        StartServer();
        temp = home + "/viewtemp";
        OpenConnected();
        app.m_Settings.SetTempFiles(Wide(temp));
        // Folders below the depot carry a leading space in their label and Child has to be given
        // it; the depot itself and the files have none. Tests that don't call Start leave this
        // item unset.
        main = OpenFolder(Child(OpenFolder(Child(Tree().GetRootItem(), "//depot")), " main"));
    }
    static std::wstring Wide(const std::string& s) { return wxString::FromUTF8(s).ToStdWstring(); }
    // The event is processed before this returns, so purely local work can be checked at once.
    // What waits for the server needs PumpUntil afterwards.
    void Command(uint32_t id)
    {
        wxCommandEvent e(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        Tree().GetEventHandler()->ProcessEvent(e);
    }
    void SelectOnly(const wxTreeItemId& item)
    {
        Tree().UnselectAll();
        Tree().SetSelectState(item, true);
        // Set by hand so that code going by the anchor sees the same item as code going by the
        // selection.
        Tree().Logic().m_hAnchor = CMultiSelTreeCtrl::ToItem(item);
    }
    // The file is the last argument after the program, so a launch with fewer than two arguments
    // counts as having none and gives an empty string.
    std::string LastFile()
    {
        return started.empty() || started.back().argv.size() < 2 ? std::string()
                                                                 : started.back().argv.back();
    }

    std::vector<platform::UserProgram> started;
    std::string temp;
    wxTreeItemId main;
};
} // namespace

TEST_F(Viewing, UnchangedFileOpensNumberedReadOnlyCopiesChangedOnePrintsTheHead)
{
    Start();
    // The text has to equal the server's revision for the file to count as unchanged; f3.txt below
    // follows the same pattern, its revision holding "3" and a newline.
    std::ofstream(root + "/main/f2.txt") << "2\n";
    const wxTreeItemId f2 = Child(main, "f2.txt");
    ASSERT_TRUE(f2.IsOk());
    SelectOnly(f2);
    Command(ID_FILE_VIEW);
    // No pumping is needed, because the copy is made from the workspace file within the command.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv,
              (std::vector<std::string>{"xdg-open", temp + "/ReadOnly-0-Rev-1-f2.txt"}));
    Command(ID_FILE_VIEW);
    ASSERT_EQ(started.size(), 2u);
    // The second view takes the next number, 1, so it doesn't overwrite the copy the first viewer
    // may still have open.
    EXPECT_EQ(LastFile(), temp + "/ReadOnly-1-Rev-1-f2.txt");
    struct stat st;
    ASSERT_EQ(stat(LastFile().c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others, and 0111 their execute bits.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_EQ(app.m_TempCopies.Paths().size(), 2u);

    // Changed on disk: the server prints the head revision into a copy.
    std::ofstream(root + "/main/f3.txt") << "changed\n";
    const wxTreeItemId f3 = Child(main, "f3.txt");
    SelectOnly(f3);
    Command(ID_FILE_VIEW);
    ASSERT_TRUE(PumpUntil([&] { return started.size() == 3u; }, 10000));
    bool printed = false;
    // The start and the end of the command are matched separately, since the copy's number between
    // them is not what is tested.
    for (const std::string& c : Commands())
        printed = printed || (c.rfind("print -o " + temp + "/ReadOnly-", 0) == 0 &&
                              c.find(" -q //depot/main/f3.txt#1") != std::string::npos);
    EXPECT_TRUE(printed) << ::testing::PrintToString(Commands());
    EXPECT_EQ(std::filesystem::path(LastFile()).parent_path(), temp);
    std::ifstream in(LastFile());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The revision's text rather than "changed" proves that the copy came from the server and not
    // from the disk.
    EXPECT_EQ(text, "3\n");
    // Editing the file opened for edit here opens the workspace file.
    app.m_Settings.SetEditApp(L"myedit");
    SelectOnly(Child(main, "f1.txt"));
    Command(ID_FILE_OPEN_IN_EDITOR);
    // Three views came before, so this is the fourth launch, and it gets the workspace path
    // instead of a temporary copy.
    ASSERT_EQ(started.size(), 4u);
    EXPECT_EQ(started.back().argv, (std::vector<std::string>{"myedit", root + "/main/f1.txt"}));
    SaveScreenshot("quorl-depot-viewing.png", frame);
}

TEST_F(Viewing, BookmarkGoesToTheMenuOnceTerminalOpensAtTheFolder)
{
    Start();
    auto dialogs = std::make_unique<AnsweringDialogs>(*frame);
    // The frame takes ownership on the next line, so this plain pointer is good just as long as
    // the frame keeps these dialogs.
    AnsweringDialogs* answering = dialogs.get();
    frame->SetFrameDialogs(std::move(dialogs));
    const wxTreeItemId sub1 = Child(main, " sub1");
    SelectOnly(sub1);
    Command(ID_DEPOT_ADD_BOOKMARK);
    ASSERT_EQ(answering->titles.size(), 1u);
    EXPECT_EQ(answering->titles[0],
              guiplatform::LoadStringResource(IDS_DEPOT_BOOKMARK_ADD_TITLE).ToStdWstring());
    // A folder is stored with its trailing slash.
    EXPECT_EQ(app.m_Settings.GetBookmarkMenuName(0), L"//depot/main/sub1/");
    wxMenu* menu = frame->GetBookmarksMenu();
    ASSERT_NE(menu, nullptr);
    bool listed = false;
    for (wxMenuItem* item : menu->GetMenuItems())
        listed = listed || item->GetItemLabelText().Contains("//depot/main/sub1/");
    EXPECT_TRUE(listed);
    EXPECT_TRUE(
        StatusHas(L"//depot/main/sub1/" +
                  guiplatform::LoadStringResource(IDS_DEPOT_BOOKMARK_ADDED).ToStdWstring()));
    // The same path again is refused and stored nowhere else.
    Command(ID_DEPOT_ADD_BOOKMARK);
    EXPECT_TRUE(
        StatusHas(guiplatform::LoadStringResource(IDS_DEPOT_BOOKMARK_EXISTS).ToStdWstring()));
    // The first bookmark is in slot 0, so a duplicate would have shown up in slot 1.
    EXPECT_TRUE(app.m_Settings.GetBookmarkMenuName(1).empty());

    // Start creates just main on disk, so the folder a program is to open in is made here.
    std::filesystem::create_directories(root + "/main/sub1");
    // A fixed shell keeps the launch independent of the environment the tests run in.
    setenv("SHELL", "/bin/sh", 1);
    started.clear();
    Command(ID_FRAME_COMMAND_PROMPT);
    ASSERT_EQ(started.size(), 1u);
    // The terminal gets the folder as its working directory, while the file manager below gets it
    // as its last argument.
    EXPECT_EQ(started[0].directory, root + "/main/sub1");
    started.clear();
    Command(ID_FRAME_EXPLORER);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv.back(), root + "/main/sub1");
}

// The demo depot: programs the server holds open as text, the opened
// README prints its revision, the terminal opens in a mapped folder.
TEST_F(Viewing, DemoProgramsOpenAsTextNeverRun)
{
    // Start isn't used, since this test needs the demo server. The fixture's record, port, pid and
    // temp are therefore filled in here, before the steps that read them.
    record = home + "/record.txt";
    const std::string portFile = home + "/port";
    port =
        StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo", "--demo-root",
                         root, "--port-file", portFile, "--record", record, "--idle-timeout", "0"},
                        portFile, pid);
    // Port 0 means that the server didn't come up.
    ASSERT_NE(port, 0);
    OpenConnected();
    temp = home + "/viewtemp";
    app.m_Settings.SetTempFiles(Wide(temp));
    app.m_Settings.SetEditApp(L"myedit");
    const wxTreeItemId depot = OpenFolder(Child(Tree().GetRootItem(), "//depot"));
    const wxTreeItemId dist = OpenFolder(Child(depot, " dist"));
    const wxTreeItemId scripts = OpenFolder(Child(depot, " scripts"));
    const std::pair<wxTreeItemId, std::string> programs[] = {
        {Child(dist, "setup.exe"), "setup.exe"},
        {Child(scripts, "build.sh"), "build.sh"},
        {Child(scripts, "demo-tool.desktop"), "demo-tool.desktop"}};
    for (const auto& [item, name] : programs)
    {
        ASSERT_TRUE(item.IsOk()) << name;
        // Cleared for each program, so the wait below can't be met by the launch before it.
        started.clear();
        SelectOnly(item);
        Command(ID_FILE_VIEW);
        ASSERT_TRUE(PumpUntil([&] { return !started.empty(); }, 10000)) << name;
        // The configured editor is expected in place of xdg-open, which picks a program by the
        // file's type and might run the file.
        EXPECT_EQ(started[0].argv.front(), "myedit") << name;
        EXPECT_NE(LastFile().find("-Rev-"), std::string::npos) << LastFile();
        struct stat st;
        ASSERT_EQ(stat(LastFile().c_str(), &st), 0) << LastFile();
        // Without execute bits the copy can't be started directly either.
        EXPECT_EQ(st.st_mode & 0111, 0u) << LastFile();
    }

    started.clear();
    SelectOnly(Child(depot, "README.txt"));
    Command(ID_FILE_VIEW);
    ASSERT_TRUE(PumpUntil([&] { return !started.empty(); }, 10000));
    // A plain text file still goes to the desktop's opener although an editor is set, so the
    // choice above depends on the kind of file.
    EXPECT_EQ(started[0].argv.front(), "xdg-open");
    EXPECT_NE(LastFile().find("-Rev-1-README.txt"), std::string::npos) << LastFile();

    setenv("SHELL", "/bin/sh", 1);
    started.clear();
    SelectOnly(Child(depot, " src"));
    Command(ID_FRAME_COMMAND_PROMPT);
    ASSERT_EQ(started.size(), 1u);
    // Here the depot's name is part of the local path, unlike with Start's server, where
    // //depot/main lies at main directly below the root.
    EXPECT_EQ(started[0].directory, root + "/depot/src");
}

// The program's viewer dialog and the bookmark stand-in, answered
// through their windows.
TEST_F(Viewing, StandInDialogsChooseTheViewerAndComposeTheBookmark)
{
    Start();
    // These dialogs are real modal windows, so a command that shows one doesn't return until the
    // timer below has answered it.
    frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
    std::ofstream(root + "/main/f2.txt") << "2\n";
    app.m_Settings.AddRecentViewer(L"hexview");
    int shown = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   for (wxWindow* w : wxTopLevelWindows)
                   {
                       // Windows that are not modal dialogs, or not yet on screen, are passed over
                       // and looked at again on the next tick.
                       auto* dialog = dynamic_cast<wxDialog*>(w);
                       if (!dialog || !dialog->IsModal() || !dialog->IsShownOnScreen()) continue;
                       // The count just names the picture; which dialog it is gets decided by the
                       // casts below.
                       const std::string name = ++shown == 1 ? "viewer" : "bookmark";
                       SaveScreenshot("quorl-standin-" + name + ".png", dialog);
                       // The newest recent viewer comes selected.
                       if (dynamic_cast<CViewerDlg*>(dialog))
                       {
                           // OK is sent as a button event so that the dialog's own handler takes
                           // over the choice, which ending the dialog directly would bypass.
                           wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                           ok.SetEventObject(dialog->FindWindow(wxID_OK));
                           dialog->GetEventHandler()->ProcessEvent(ok);
                           return;
                       }
                       // The bookmark's description follows its path after a "#".
                       if (auto* add = dynamic_cast<CBookMarkAdd*>(dialog))
                       {
                           auto* description = dynamic_cast<wxTextCtrl*>(add->FindWindow(
                               guiplatform::CommandIds::ToWx(IDC_BOOKMARK_ADD_DESCRIPTION)));
                           if (description) description->SetValue("main files");
                           wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                           ok.SetEventObject(add->FindWindow(wxID_OK));
                           add->GetEventHandler()->ProcessEvent(ok);
                           // If the handler has closed the dialog, nothing is left to do.
                           // Otherwise it falls through to EndModal, so the test can't hang in the
                           // dialog's loop.
                           if (!add->IsModal()) return;
                       }
                       dialog->EndModal(wxID_OK);
                       return;
                   }
               });
    // Running before the first command, since nothing after that command executes while its dialog
    // is open.
    timer.Start(100);
    SelectOnly(Child(main, "f2.txt"));
    Command(ID_DEPOT_VIEW_CHOOSE);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv.front(), "hexview");
    EXPECT_EQ(LastFile(), temp + "/ReadOnly-0-Rev-1-f2.txt");
    SelectOnly(main);
    Command(ID_DEPOT_ADD_BOOKMARK);
    timer.Stop();
    EXPECT_EQ(shown, 2);
    // The folder's path "//depot/main/", the "#" and the typed "main files" are joined without
    // spaces.
    EXPECT_EQ(app.m_Settings.GetBookmarkMenuName(0), L"//depot/main/#main files");
}

// An edit of an unopened file opens it through the server, then the
// editor starts on the workspace file; an annotate goes to the editor.
TEST_F(Viewing, EditOpensThroughTheServerAnnotateGoesToTheEditor)
{
    Start();
    std::ofstream(root + "/main/f2.txt") << "2\n";
    app.m_Settings.SetEditApp(L"myedit");
    SelectOnly(Child(main, "f2.txt"));
    Command(ID_FILE_OPEN_IN_EDITOR);
    // The editor has to wait for the server's answer to the edit, so the launch is pumped for.
    ASSERT_TRUE(PumpUntil([&] { return !started.empty(); }, 10000));
    EXPECT_EQ(started[0].argv, (std::vector<std::string>{"myedit", root + "/main/f2.txt"}));
    EXPECT_EQ(CountCommands("edit"), 1) << ::testing::PrintToString(Commands());
    // The editor may start before the operation has given the server back, and the next command
    // needs it free.
    ASSERT_TRUE(PumpUntil([&] { return !app.m_ServerState.IsBusy(); }, 5000));

    started.clear();
    SelectOnly(Child(main, "a.c"));
    Command(ID_DEPOT_ANNOTATE_ALL);
    ASSERT_TRUE(PumpUntil([&] { return !started.empty(); }, 10000));
    EXPECT_EQ(started[0].argv.front(), "myedit");
    // Annotated text has no workspace file, so the editor gets a file in the temporary folder.
    EXPECT_EQ(std::filesystem::path(LastFile()).parent_path(), temp);
    bool annotated = false;
    for (const std::string& c : Commands())
        annotated = annotated || (c.rfind("annotate -a", 0) == 0 &&
                                  c.find("//depot/main/a.c#2") != std::string::npos);
    EXPECT_TRUE(annotated) << ::testing::PrintToString(Commands());

    // Opened for integrate: reopened for edit first, and the editor starts
    // at once.
    ASSERT_TRUE(PumpUntil([&] { return !app.m_ServerState.IsBusy(); }, 5000));
    started.clear();
    const wxTreeItemId f3 = Child(main, "f3.txt");
    // The action is set in the tree's record alone, which is enough to send the command down the
    // path for a file opened for integrate.
    Tree().GetFileRecord(f3)->m_MyOpenAction = CQxFileStats::kActionIntegrate;
    SelectOnly(f3);
    // Taken before the command, because the edit of f2.txt is already in the record; the check
    // below looks for one more.
    const int edits = CountCommands("edit");
    Command(ID_FILE_OPEN_IN_EDITOR);
    // Checked without pumping, which is how the test tells that the editor didn't wait for the
    // server. The reopen may be recorded later, so that is waited for.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv, (std::vector<std::string>{"myedit", root + "/main/f3.txt"}));
    EXPECT_TRUE(PumpUntil([&] { return CountCommands("edit") == edits + 1; }, 10000))
        << ::testing::PrintToString(Commands());
}

// In the local view a folder's bookmark needs the server's depot path:
// when where fails, nothing is stored and the status pane says why.
TEST_F(Viewing, ALocalFolderWhoseWhereFailsIsNoBookmark)
{
    std::filesystem::create_directories(root + "/main");
    // Mode 2 is the local view. It is set before opening so that the tree loads with local paths.
    app.m_Settings.SetShowEntireDepot(2);
    // The server fails each where command with this message, while other commands still work and
    // the tree can load.
    StartServer(std::string(), {"--fail", "where=3:Path is not under the client's root."});
    OpenConnected();
    auto dialogs = std::make_unique<AnsweringDialogs>(*frame);
    AnsweringDialogs* answering = dialogs.get();
    frame->SetFrameDialogs(std::move(dialogs));
    wxTreeItemIdValue cookie;
    const wxTreeItemId top = Tree().GetFirstChild(Tree().GetRootItem(), cookie);
    ASSERT_TRUE(top.IsOk());
    const wxString local = Tree().GetItemPath(top);
    // Makes sure that the item really has a local path; a depot path would need no where and the
    // test would prove nothing.
    ASSERT_FALSE(local.StartsWith("//"));
    SelectOnly(top);
    Command(ID_DEPOT_ADD_BOOKMARK);
    // The lookup comes before the dialog, so a user isn't asked about a bookmark that can't be
    // stored.
    EXPECT_TRUE(answering->titles.empty());
    EXPECT_TRUE(app.m_Settings.GetBookmarkMenuName(0).empty());
    EXPECT_TRUE(
        StatusHas(guiplatform::FormatStringResource(IDS_DEPOT_BOOKMARK_NO_DEPOT_PATH, {local})
                      .ToStdWstring()));
}
