/*
 * Checks the frame's helper rules at two levels. The first tests call CQxFrameUtility directly
 * with strings, without a window. The rest run a real CMainFrame whose right panes and depot pane
 * hold recording stubs, so a test sends a command or calls the frame, then reads what arrived in
 * the stubs' vectors or in the status pane. The fixture loads the language module and the
 * resources before it creates the frame, and takes the stubs out of their views before the frame
 * is destroyed. Work that finishes later is awaited with PumpUntil before its result is checked.
 */
#include "CMainFrame.h"
#include "CQuorlToolBarImageList.h"
#include "CQxFrameUtility.h"
#include "CQxPaneContent.h"
#include "CQxPaneView.h"
#include "CQxStartupOperations.h"
#include "CQxViewImageList.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/generic/prntdlgg.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

TEST(FrameUtilityRulesTest, GettingStartedPath)
{
    EXPECT_EQ(CQxFrameUtility::GettingStartedPath(L"C:\\Tools\\client.chm"),
              L"C:\\Tools\\client-gs.pdf");
    // Just the last extension is replaced: ".html" gives way to "-gs.pdf" while the earlier
    // ".help" stays in the name.
    EXPECT_EQ(CQxFrameUtility::GettingStartedPath(L"/opt/quorl/share/quorl.help.html"),
              L"/opt/quorl/share/quorl.help-gs.pdf");
    // The dot here belongs to a folder, so the file name has no extension to replace and the
    // result is empty.
    EXPECT_EQ(CQxFrameUtility::GettingStartedPath(L"/opt/quorl.d/help"), L"");
    EXPECT_EQ(CQxFrameUtility::GettingStartedPath(L""), L"");
}

TEST(FrameUtilityRulesTest, HistoryPath)
{
    // A revision of -1 means that none was given or that it can't be used, as with "#0" and "#x";
    // the path is cut at the first "#" even then. In "#12abc#4" the leading digits count, giving
    // 12, and the second "#" is ignored.
    const struct
    {
        std::wstring given, path;
        int revision;
    } cases[] = {
        {L"//depot/main/readme.txt#3", L"//depot/main/readme.txt", 3},
        {L"//depot/main/readme.txt#0", L"//depot/main/readme.txt", -1},
        {L"//depot/main/readme.txt#x", L"//depot/main/readme.txt", -1},
        {L"//depot/main/readme.txt#12abc#4", L"//depot/main/readme.txt", 12},
        {L"/home/ann/ws/readme.txt", L"/home/ann/ws/readme.txt", -1},
    };
    for (const auto& c : cases)
    {
        const auto start = CQxFrameUtility::SplitHistoryPath(c.given);
        EXPECT_EQ(start.path, c.path);
        EXPECT_EQ(start.revision, c.revision) << c.given.size();
    }
}

TEST(FrameUtilityRulesTest, AddFilesFolder)
{
    // The order of preference: a given folder wins, then the remembered one if it lies inside the
    // root, then the root itself. An empty string means that the value is absent.
    const struct
    {
        std::wstring given, remembered, root, expected;
    } cases[] = {
        {L"/given", L"/ws/src", L"/ws", L"/given"},
        {L"", L"/WS/src", L"/ws", L"/WS/src"}, // inside the root, without case
        {L"", L"/elsewhere", L"/ws", L"/ws"},
        {L"", L"", L"/ws", L"/ws"},
        {L"", L"/elsewhere", L"", L"/elsewhere"}, // no root: as remembered
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQxFrameUtility::AddFilesFolder(c.given, c.remembered, c.root), c.expected)
            << c.remembered;
}

TEST(FrameUtilityRulesTest, ManyFilesWarnOnceAfterTheFiveHundredth)
{
    // Tests both sides of the limit: 499 files stay silent, the 500th brings the warning, and 600
    // still bring just one.
    for (const auto& [count, warnings] : {std::pair{499, 0}, std::pair{500, 1}, std::pair{600, 1}})
    {
        std::vector<std::wstring> chosen;
        for (int i = 0; i < count; ++i)
            chosen.push_back(L"/ws/f" + std::to_wstring(i));
        int warned = 0;
        const auto list = CQxFrameUtility::CollectAddedPaths(chosen, [&] { ++warned; });
        EXPECT_EQ(warned, warnings) << count;
        // The warning must not shorten the list. The check is fatal because front() and back()
        // below need elements.
        ASSERT_EQ(list.size(), chosen.size());
        EXPECT_EQ(list.front(), chosen.back()); // the reverse of the dialog's order
    }
}

namespace
{
// A pane's content that records what reaches it.
struct StubContent : CQxPaneContent
{
    // The panel is a child of the pane view, so wx deletes it together with that view; the stub
    // keeps a plain pointer and must not delete it.
    explicit StubContent(wxWindow* parent) : window(new wxPanel(parent))
    {
        // Ids are turned back from the wx range so that tests can compare them with the ID_
        // constants. The event is not skipped, so it ends here instead of travelling on to the
        // parent windows.
        window->Bind(wxEVT_MENU, [this](wxCommandEvent& e)
                     { commands.push_back(guiplatform::CommandIds::FromWx(e.GetId())); });
    }
    wxWindow* GetWnd() override { return window; }
    bool AddFilesToChange(const std::vector<wxString>& p, int change, int option) override
    {
        paths = p;
        EXPECT_EQ(change, 0);
        EXPECT_EQ(option, 0);
        return true;
    }
    // A new client arrives as this virtual call and not as a menu command, so 0 is recorded as its
    // marker; the table of expected ids holds the same 0 for that pane.
    bool OnNewClient() override
    {
        commands.push_back(0);
        return true;
    }
    void SelectByName(const wxString& name) override { calls.push_back("select " + name); }
    void ExpandToPath(const wxString& path, bool) override { calls.push_back("expand " + path); }
    void LocateFiles(const wxString& spec) override { calls.push_back("locate " + spec); }
    bool OpenHistory(const wxString& path, const wxString& name, int revision, int maxRevs) override
    {
        calls.push_back(wxString::Format("history %s %s %d %d", path, name, revision, maxRevs));
        return true;
    }
    void BeginLocateBatch() override { calls.push_back("begin"); }
    int EndLocateBatch() override
    {
        calls.push_back("end");
        return found;
    }
    // What EndLocateBatch reports as the number of files found; a test sets it beforehand to
    // choose the outcome of a batch.
    int found = 0;

    wxPanel* window;
    std::vector<uint32_t> commands;
    // Holds just the latest list, whereas commands and calls grow until a test clears them.
    std::vector<wxString> paths;
    std::vector<wxString> calls;
};

struct FrameUtilityTest : testing::Test
{
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // X characters.
        char pattern[] = "/tmp/quorl-frameutil-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // Set before the settings are loaded, so that configuration looked up through these
        // variables is sought below the temporary folder and not in the user's own.
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        SetCurrentLanguageModule(&module);
        std::string error;
        ASSERT_TRUE(LoadXrcResources(module, error)) << error;
        settings = std::make_unique<CQxSettings>();
        settings->Profile().SetRegistryKey("Tessaryn");
        settings->LoadSettings();
        views.Create();
        tools.Create();
        frame = new CMainFrame({*settings, tools, views});
        ASSERT_TRUE(frame->Create("Quorl"));
        frame->ActivateFrame();
        ASSERT_TRUE(PumpUntil([this] { return frame->IsShownOnScreen(); }));
        for (int i = 0; i < CMainFrame::kRightPanes; ++i)
        {
            auto* view = dynamic_cast<CQxPaneView*>(frame->GetRightPane(i));
            ASSERT_NE(view, nullptr);
            // The stub comes after the frame is created because its panel needs the view as
            // parent; its index in stubs equals the pane's index.
            stubs.push_back(std::make_unique<StubContent>(view));
            view->SetPaneContent(stubs.back().get());
        }
        auto* depotView = dynamic_cast<CQxPaneView*>(frame->GetDepotView());
        ASSERT_NE(depotView, nullptr);
        depot = std::make_unique<StubContent>(depotView);
        depotView->SetPaneContent(depot.get());
    }
    void TearDown() override
    {
        // googletest calls TearDown even when an assertion ended SetUp early, so the frame may not
        // exist yet.
        if (frame)
        {
            // The stubs belong to the fixture, not to the views. Detaching them first keeps the
            // dying views from calling into them.
            for (int i = 0; i < CMainFrame::kRightPanes; ++i)
                if (auto* view = dynamic_cast<CQxPaneView*>(frame->GetRightPane(i)))
                    view->SetPaneContent(nullptr);
            if (auto* view = dynamic_cast<CQxPaneView*>(frame->GetDepotView()))
                view->SetPaneContent(nullptr);
            // Destroy on a top-level window only queues it; wx deletes it in idle time. Hence the
            // idle processing until g_pMainFrame is null, which also keeps the old frame out of
            // the next test.
            frame->Destroy();
            PumpUntil(
                []
                {
                    wxTheApp->ProcessIdle();
                    return g_pMainFrame.load() == nullptr;
                });
        }
        UnloadXrcResources();
        // The global pointer refers to a member of this fixture, so it is cleared before that
        // member goes away.
        SetCurrentLanguageModule(nullptr);
        std::filesystem::remove_all(home);
    }
    void Command(uint32_t id)
    {
        // ProcessEvent runs the handlers before it returns, so what they record directly can be
        // checked right after Command.
        wxCommandEvent event(wxEVT_MENU, ToWx(id));
        frame->GetEventHandler()->ProcessEvent(event);
    }

    std::string home;
    LanguageModule module;
    std::unique_ptr<CQxSettings> settings;
    CQuorlToolBarImageList tools;
    CQxViewImageList views;
    // Deleted by wx after Destroy, hence no smart pointer.
    CMainFrame* frame = nullptr;
    std::vector<std::unique_ptr<StubContent>> stubs;
    std::unique_ptr<StubContent> depot;
};
} // namespace

TEST_F(FrameUtilityTest, NewObjectGoesToThePaneShown)
{
    // Indexed by pane: the one command ID_NEW_OBJECT becomes a different one for each pane, and
    // the 0 for pane 4 is the marker from OnNewClient.
    const uint32_t expected[] = {ID_CHANGE_NEW, ID_LABEL_NEW, ID_BRANCH_NEW, ID_USER_NEW, 0,
                                 ID_JOB_NEW};
    for (int pane = 0; pane < CMainFrame::kRightPanes; ++pane)
    {
        frame->ShowRightPane(pane);
        Command(ID_NEW_OBJECT);
    }
    // Comparing the whole vector also proves that no pane received a command meant for another.
    for (int pane = 0; pane < 6; ++pane)
        EXPECT_EQ(stubs[static_cast<size_t>(pane)]->commands, std::vector<uint32_t>{expected[pane]})
            << pane;
    EXPECT_TRUE(stubs[6]->commands.empty()); // submitted changes: a beep only

    // New job and new label reach their panes whichever pane is shown.
    frame->ShowRightPane(6);
    Command(ID_JOB_NEW);
    Command(ID_LABEL_NEW);
    // The loop above already left an entry in these panes, so only the newest one is checked.
    EXPECT_EQ(stubs[5]->commands.back(), ID_JOB_NEW);
    EXPECT_EQ(stubs[1]->commands.back(), ID_LABEL_NEW);
}

TEST_F(FrameUtilityTest, ChosenFilesGoToThePendingPane)
{
    std::vector<wxString> chosen;
    // 600 files exceed the count at which CollectAddedPaths warns, yet all must arrive. The order
    // is reversed, so file599, chosen last, comes first.
    for (int i = 0; i < 600; ++i)
        chosen.push_back(wxString::Format("/ws/file%03d.txt", i));
    ASSERT_TRUE(frame->AddFilesToPending(chosen));
    ASSERT_EQ(stubs[0]->paths.size(), 600u);
    EXPECT_EQ(stubs[0]->paths.front(), "/ws/file599.txt");
}

TEST_F(FrameUtilityTest, PageSetupKeepsItsMargins)
{
    // Margins of the dialog confirmed once come back the next time.
    int shown = 0;
    wxPoint seen;
    wxTimer timer;
    // The page setup dialog is modal, so Command does not return until it closes. The timer keeps
    // firing inside the dialog's own event loop and works it from there.
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   auto* dialog = dynamic_cast<wxDialog*>(wxWindow::FindWindowByName("PageSetup"));
                   // Ticks that come before the dialog is visible do nothing and leave the count
                   // alone.
                   if (!dialog || !dialog->IsShownOnScreen()) return;
                   auto& data =
                       static_cast<wxGenericPageSetupDialog*>(dialog)->GetPageSetupDialogData();
                   // Read before the margins are changed below, so after the second run it holds
                   // what that dialog opened with.
                   seen = data.GetMarginTopLeft();
                   if (++shown == 1)
                   {
                       EXPECT_TRUE(dialog->IsShownOnScreen());
                       SaveScreenshot("quorl-pagesetup.png", dialog);
                       data.SetMarginTopLeft(wxPoint(30, 15));
                       // Brings the dialog's controls in line with the margins just written to its
                       // data.
                       dialog->TransferDataToWindow();
                   }
                   // The first run is confirmed so that the margins are kept; the second is
                   // cancelled, as it only has to show them.
                   dialog->EndModal(shown == 1 ? wxID_OK : wxID_CANCEL);
               });
    timer.Start(100);
    Command(ID_FILE_PAGE_SETUP);
    EXPECT_EQ(frame->PageSetupData().GetMarginTopLeft(), wxPoint(30, 15));
    Command(ID_FILE_PAGE_SETUP);
    timer.Stop();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(seen, wxPoint(30, 15));
}

TEST_F(FrameUtilityTest, ThePrintFontReadsTheFormSizeInHundredthsOfAnInch)
{
    // The forms page stores a character height in pixels; printed, it is
    // hundredths of an inch, not points.
    const struct
    {
        // One hundredth of an inch is 0.72 points: 16 gives 11.52, and -25 gives 18 because the
        // sign is dropped. A stored 0 gives the default of 10 points.
        int stored;
        double points;
    } rows[] = {{16, 11.52}, {-25, 18.0}, {0, 10.0}};
    for (const auto& r : rows)
    {
        settings->SetDialogFontSize(r.stored);
        EXPECT_NEAR(frame->PrintFont().GetFractionalPointSize(), r.points, 0.01) << r.stored;
    }
}

TEST_F(FrameUtilityTest, PasteGoesToTheDepotPaneOrTheActiveList)
{
    // Through the clipboard: a depot path is expanded to.
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject("//depot/src/main.c"));
    wxTheClipboard->Close();
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(depot->calls, std::vector<wxString>{"expand //depot/src/main.c"});

    // A name selects the row of the active list pane (the users pane).
    frame->ShowRightPane(3);
    frame->SetActivePaneView(frame->GetDepotView(), false);
    // A pasted name goes to the active list pane, so the test must wait until pane 3 reports
    // itself active.
    EXPECT_TRUE(PumpUntil(
        [&] { return dynamic_cast<CQxPaneView*>(frame->GetRightPane(3))->IsActive(); }, 10000))
        << "the users pane active";
    ASSERT_TRUE(dynamic_cast<CQxPaneView*>(frame->GetRightPane(3))->IsActive());
    frame->PasteText(L"jsmith");
    // A path with the "..." wildcard is located, whereas the plain depot path above was expanded
    // to; neither reaches the active list.
    frame->PasteText(L"//depot/main/...");
    EXPECT_EQ(stubs[3]->calls, std::vector<wxString>{"select jsmith"});
    EXPECT_EQ(depot->calls.back(), "locate //depot/main/...");

    // Project items: each local path expanded to, in one batch.
    depot->calls.clear();
    // An eight-byte header whose first byte gives the offset of the text, here 8, directly behind
    // the header.
    std::vector<uint8_t> block = {8, 0, 0, 0, 0, 0, 0, 0};
    for (const std::wstring item :
         {L"{1}|/p/app.proj|/p/a.c", L"{1}|/p/app.proj|//depot/x", L"{1}|/p/app.proj|/p/b.c"})
        for (wchar_t c : item + L'\0')
        {
            // Each character takes two bytes, low byte first; the high byte can be a plain 0
            // because the items are pure ASCII.
            block.push_back(static_cast<uint8_t>(c));
            block.push_back(0);
        }
    // Each item already ends in a zero character; this additional one closes the list.
    block.push_back(0);
    block.push_back(0);
    frame->PasteProjectItems(block);
    // The last field of each item is the path. The second item's is a depot path, not a local one,
    // so it is left out.
    EXPECT_EQ(depot->calls,
              (std::vector<wxString>{"begin", "expand /p/a.c", "expand /p/b.c", "end"}));
    depot->calls.clear();
    // The block is 154 bytes long, so 200 points outside it, and not even a batch is begun.
    block[0] = 200; // an offset past the block: nothing
    frame->PasteProjectItems(block);
    EXPECT_TRUE(depot->calls.empty());

    // A file copied in a file manager.
    frame->PasteFileName(L"/nonexistent/quorl/a.txt");
    EXPECT_EQ(depot->calls, std::vector<wxString>{"expand /nonexistent/quorl/a.txt"});
}

TEST_F(FrameUtilityTest, SelectingDepotPathsWarnsOfThoseTheDepotPaneDidNotFind)
{
    CStatusView* status = frame->GetStatusPane();
    // Searches all rows, including those left by earlier cases; this works because the expected
    // texts differ from each other.
    auto warned = [&](const wxString& text)
    {
        for (int row = 0; row < status->GetRowCount(); ++row)
            if (status->GetRowText(row) == text.ToStdWstring()) return true;
        return false;
    };
    // Three paths are asked for each time, so the number missing is 3 minus found: 2 found gives
    // the singular text, 0 found the plural.
    struct Row
    {
        int found;
        const char* warning; // null: none
    } rows[] = {{3, nullptr},
                {2, "1 file not found in the depot pane."},
                {0, "3 files not found in the depot pane."}};
    for (const Row& row : rows)
    {
        depot->calls.clear();
        depot->found = row.found;
        const int lines = status->GetRowCount();
        ASSERT_TRUE(frame->SelectDepotPaths({L"//depot/a.c", L"//depot/b.c", L"//depot/c.c"},
                                            IDS_PENDING_FILES_NOT_IN_DEPOT_PANE));
        // Waits for the end of the batch, since the warning depends on the count that
        // EndLocateBatch returns.
        ASSERT_TRUE(
            PumpUntil([&] { return !depot->calls.empty() && depot->calls.back() == "end"; }));
        EXPECT_EQ(depot->calls.front(), "begin");
        if (row.warning)
            EXPECT_TRUE(warned(row.warning)) << row.found;
        else
            EXPECT_EQ(status->GetRowCount(), lines) << "nothing said when all were found";
    }
}

TEST_F(FrameUtilityTest,
       GettingStartedIsFoundInTheBuildTreeOrTheInstallAndElseTheLineNamesThePlaces)
{
    // The desktop's opener is a stub that notes what it was given.
    const std::string bin = home + "/stub";
    std::filesystem::create_directories(bin);
    // The script appends its first argument to the file "opened". The temporary stream closes at
    // the end of the statement, so the script is complete before it can be run.
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << home << "/opened'\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    // Placed first in PATH, the stub is found before a real xdg-open; the old value is put back at
    // the end.
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    // An error line may also be shown in a box.
    SetMessageBoxHook([](const wxString&, const wxString&, unsigned) { return IDOK; });
    struct Row
    {
        const char* help;     // the help file's path below home
        const char* document; // the document placed below home; null: none
    };
    // First the document lies beside the help file, then under share/doc/quorl next to the bin
    // folder, and last in neither place.
    const Row rows[] = {
        {"/build/bin/quorl.html", "/build/bin/quorl-gs.pdf"},
        {"/prefix/bin/quorl.html", "/prefix/share/doc/quorl/quorl-gs.pdf"},
        {"/missing/bin/quorl.html", nullptr},
    };
    CStatusView* status = frame->GetStatusPane();
    for (const Row& r : rows)
    {
        // Removes the previous case's record, which would otherwise be read as this one's result.
        std::filesystem::remove(home + "/opened");
        if (r.document)
        {
            std::filesystem::create_directories(
                std::filesystem::path(home + r.document).parent_path());
            std::ofstream(home + r.document) << "%PDF-1.4\n";
        }
        const int rows = status->GetRowCount();
        frame->SetHelpPath(wxString::FromUTF8(home + r.help));
        Command(ID_HELP_GETTING_STARTED);
        if (r.document)
        {
            std::string opened;
            EXPECT_TRUE(PumpUntil(
                [&]
                {
                    // Opened afresh on each try, because the file appears only once the child
                    // process has run; an empty file counts as not ready.
                    std::ifstream in(home + "/opened");
                    return bool(std::getline(in, opened));
                },
                5000))
                << r.help;
            EXPECT_EQ(opened, home + r.document);
        }
        else
        {
            ASSERT_TRUE(PumpUntil([&] { return status->GetRowCount() > rows; }, 3000));
            const wxString line = status->GetRowText(status->GetRowCount() - 1);
            EXPECT_TRUE(line.Contains(wxString::FromUTF8(home + "/missing/bin/quorl-gs.pdf")))
                << line;
            EXPECT_TRUE(
                line.Contains(wxString::FromUTF8(home + "/missing/share/doc/quorl/quorl-gs.pdf")))
                << line;
        }
    }
    // The opener started as the program's other children do: the toolkit
    // put in no child-signal handler, whose wake-up writes could run on
    // any thread of the toolkit's own.
    struct sigaction child
    {
    };
    // With a null new action, sigaction only reads the current handler and changes nothing.
    ASSERT_EQ(sigaction(SIGCHLD, nullptr, &child), 0);
    EXPECT_EQ(child.sa_handler, SIG_DFL);
    // The hook and PATH apply to the whole process, so both are reset for the tests that follow.
    SetMessageBoxHook(nullptr);
    setenv("PATH", path.c_str(), 1);
}

TEST_F(FrameUtilityTest, HistoryStartRunsOnThePathWithoutItsRevision)
{
    struct History : CQxStartupOperations
    {
        bool StartHistory(const std::wstring& path, int revision, int maxRevs) override
        {
            calls->push_back(wxString::Format("history %s %d %d", path, revision, maxRevs));
            return true;
        }
        // Points to the test's own list, because the object itself is moved into the frame and the
        // test keeps no access to it.
        std::vector<wxString>* calls = nullptr;
    };
    std::vector<wxString> calls;
    auto ops = std::make_unique<History>();
    ops->calls = &calls;
    frame->SetStartupOperations(std::move(ops));
    frame->SetHistoryStart("//depot/main/readme.txt#3", 0);
    Command(ID_STARTUP_HISTORY);
    // "#x" is no revision, so -1 is passed on, but the suffix is still cut from the path. The
    // second argument, 5, arrives unchanged as maxRevs.
    frame->SetHistoryStart("//depot/main/readme.txt#x", 5);
    Command(ID_STARTUP_HISTORY);
    EXPECT_EQ(calls, (std::vector<wxString>{"history //depot/main/readme.txt 3 0",
                                            "history //depot/main/readme.txt -1 5"}));
}
