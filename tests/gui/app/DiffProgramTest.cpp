// Diff against have on a fresh machine, through the program's launcher
// and its text window, against the demo server: with PATH holding no
// diff program the unified diff opens in the text window; with a meld
// on PATH meld gets the depot copy and the workspace file, and the copy
// stays until meld has ended.
#include "CCmd_Diff.h"
#include "CQuorlLaunchHost.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "CQxLauncher.h"
#include "CSpecDescDlg.h"
#include "GuiTestSupport.h"
#include "QxAppServices.h"
#include "QxCommandLaunch.h"
#include "QxResourceIds.h"
#include "QxRunApp.h"
#include "QxWideText.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct ModuleStrings : CQxAppHost
{
    std::wstring LoadStringResource(int id) override
    {
        return guiplatform::LoadStringResource(uint32_t(id)).ToStdWstring();
    }
    bool AskPassword(std::wstring&, bool&) override { return false; }
    void ShowMessage(const std::wstring& text, Icon) override { messages.push_back(text); }
    void UpdateCaption(bool) override {}
    void RefreshCursor() override {}
    std::vector<std::wstring> messages;
};

// The main window's bus target: the status lines; the diff's reply.
struct Recorder : guiplatform::ReplyTarget
{
    intptr_t OnBusMessage(guiplatform::BusMessage& m) override
    {
        if (m.message == WM_STATUS_TEXT)
        {
            if (auto text = m.TakePayload<CQxStatusText>()) status.push_back(text->text);
        }
        else if (m.message == WM_DIFF_DONE)
            ++replies;
        return 0;
    }
    std::vector<std::wstring> status;
    int replies = 0;
};

// Records its arguments and what the files held when it started, then
// runs until the test lets it end.
const char kMeld[] = "#!/bin/sh\n"
                     "d=\"$QUORL_RECORD_DIR\"\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args.tmp\"\n"
                     "/bin/cat \"$1\" > \"$d/left\"\n"
                     "/bin/mv \"$d/args.tmp\" \"$d/args\"\n"
                     "while [ ! -e \"$d/release\" ]; do /bin/sleep 0.05; done\n"
                     "[ -e \"$1\" ] && echo kept > \"$d/kept\"\n";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

struct DiffProgramFixture : testing::Test
{
    void SetUp() override
    {
        char pattern[] = "/tmp/quorl-diffprog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("QUORL_RECORD_DIR", dir.c_str(), 1);
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        guiplatform::SetCurrentLanguageModule(&module);
        root = dir + "/ws";
        port = StartTestServer(
            {QUORL_TEST_SERVER, "--demo", "--demo-root", root, "--port-file", dir + "/port"},
            dir + "/port", server);
        ASSERT_NE(port, 0);
        // A fresh machine: the stored defaults, and a PATH of one folder
        // holding only what the test puts there.
        savedPath = getenv("PATH");
        fs::create_directories(dir + "/bin");
        setenv("PATH", (dir + "/bin").c_str(), 1);

        unsetenv("DIFF");
        unsetenv("MERGE");
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        app.m_Settings.LoadSettings();
        guiplatform::MessageBus::SetCurrent(&bus);
        SetAppState(&app);
        app.SetHost(&strings);
        app.SetMainWindow(bus.Register(&recorder));
        app.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
        app.m_Settings.SetUser(L"alice", false, false, false);
        app.m_Settings.SetClient(L"ws", false, false, false);
        app.SetClientRoot(WideFromUtf8(root));
        app.m_Settings.m_TabWidth = 4;
        CQxCommandRunner::Get().Reopen();

        main = new wxFrame(nullptr, wxID_ANY, "Quorl", wxPoint(40, 40), wxSize(900, 640));
        main->Show();
        SetLauncher(&launcher);
        InstallCommandLaunch();

        // The workspace file, changed: one line more, one with a tab.
        readme = root + "/depot/README.txt";
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(readme); }, 15000));
        chmod(readme.c_str(), 0644);
        std::ofstream(readme) << "Demo depot of the test server.\n\tA tabbed line.\n";
    }
    void TearDown() override
    {
        std::ofstream(dir + "/release").flush();
        PumpUntil([] { return CQxCommandRunner::Get().Running() == 0; }, 10000);
        std::vector<wxWindow*> gone;
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<CSpecDescDlg*>(w)) gone.push_back(w);
        gone.push_back(main);
        // All are given up before any is deleted: a window may take others with it.
        for (wxWindow* w : gone)
            w->Destroy();
        for (wxWindow* w : gone)
            EXPECT_TRUE(WaitDestroyed(w, 10000)) << "the test's windows deleted";
        SetRunAppHook(nullptr);
        SetShowTextHook(nullptr);
        SetLauncher(nullptr);
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
        guiplatform::SetCurrentLanguageModule(nullptr);
        setenv("PATH", savedPath.c_str(), 1);
        if (server) kill(server, SIGTERM), waitpid(server, nullptr, 0);
        fs::remove_all(dir);
    }

    // Diff against have of the opened README, as the depot pane runs it.
    void DiffAgainstHave()
    {
        // The panes' first loads end before the diff starts.
        EXPECT_TRUE(PumpUntil([] { return CQxCommandRunner::Get().Running() == 0; }, 15000));
        auto* diff = new CCmd_Diff;
        diff->Init(app.GetMainWindow(), true);
        files = {L"//depot/README.txt"};
        ASSERT_TRUE(diff->Run(files));
    }
    static CSpecDescDlg* TextWindow()
    {
        // A closed window waiting for the idle step to delete it is not
        // one the user sees, even when wx's flag says shown (a map event
        // that comes after the hide sets it again).
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* t = dynamic_cast<CSpecDescDlg*>(w);
                t && t->IsShown() && !wxTheApp->IsScheduledForDestruction(t))
                return t;
        return nullptr;
    }
    bool HasStatus(const std::wstring& part) const
    {
        for (const std::wstring& line : recorder.status)
            if (line.find(part) != std::wstring::npos) return true;
        return false;
    }

    std::string dir, root, readme, savedPath;
    int port = 0;
    pid_t server = 0;
    guiplatform::LanguageModule module;
    guiplatform::WxMessageBus bus;
    ModuleStrings strings;
    Recorder recorder;
    CQxAppState app;
    wxFrame* main = nullptr;
    CQuorlLaunchHost host{[this] { return main; }, [] { return CQxLaunchHost::Facts{}; }, [] {}};
    CQxLauncher launcher{app, host};
    std::vector<std::wstring> files;
};
} // namespace

TEST_F(DiffProgramFixture, WithNoDiffProgramTheTextWindowShowsTheUnifiedDiff)
{
    DiffAgainstHave();
    CSpecDescDlg* window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = TextWindow()) != nullptr; }, 15000))
        << (recorder.status.empty() ? "" : Utf8FromWide(recorder.status.back()));
    EXPECT_EQ(window->GetText().ToStdString(), "--- //depot/README.txt#1\n"
                                               "+++ " +
                                                   readme +
                                                   "\n"
                                                   "@@ -1,1 +1,2 @@\n"
                                                   " Demo depot of the test server.\n"
                                                   "+    A tabbed line.\n");
    EXPECT_EQ(window->GetTitle().ToStdString(), "Diff - " + readme);
    // Why it is text, naming what was looked for; no failure.
    EXPECT_TRUE(HasStatus(L"meld, kdiff3, kompare, diffuse"));
    EXPECT_FALSE(HasStatus(L"could not be started"));
    EXPECT_TRUE(strings.messages.empty());
    EXPECT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }, 15000));
    // The test's PATH holds no screenshot tool: the saved one takes the picture.
    const std::string testPath = getenv("PATH");
    setenv("PATH", savedPath.c_str(), 1);
    SaveScreenshot("quorl-diff-as-text.png", window);
    setenv("PATH", testPath.c_str(), 1);
    // The depot copy is gone once the text is made.
    EXPECT_TRUE(PumpUntil([&] { return recorder.replies == 1; }, 10000));
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_EQ(entry.path().extension().string().find(".tmp"), std::string::npos)
            << entry.path();
    // Closed by the user, it goes away by itself.
    window->Close();
    EXPECT_TRUE(PumpUntil([] { return TextWindow() == nullptr; }, 15000));
}

TEST_F(DiffProgramFixture, WithMeldOnPathMeldGetsTheTwoFilesAndTheCopyStaysUntilItEnds)
{
    const std::string meld = dir + "/bin/meld";
    std::ofstream(meld) << kMeld;
    chmod(meld.c_str(), 0755);
    DiffAgainstHave();
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(dir + "/args"); }, 15000))
        << (recorder.status.empty() ? "" : Utf8FromWide(recorder.status.back()));
    std::vector<std::string> args;
    std::istringstream lines(ReadAll(dir + "/args"));
    for (std::string line; std::getline(lines, line);)
        args.push_back(line);
    ASSERT_EQ(args.size(), 2u);
    // The depot copy first, under the workspace file's extension; the
    // workspace file second.
    EXPECT_EQ(fs::path(args[0]).extension(), ".txt");
    EXPECT_NE(args[0], readme);
    EXPECT_EQ(args[1], readme);
    EXPECT_EQ(ReadAll(dir + "/left"), "Demo depot of the test server.\n");
    EXPECT_EQ(TextWindow(), nullptr);
    // Still there when meld ends (meld looks); removed once it has.
    std::ofstream(dir + "/release").flush();
    EXPECT_TRUE(PumpUntil([&] { return !fs::exists(args[0]); }, 10000));
    EXPECT_EQ(ReadAll(dir + "/kept"), "kept\n");
    EXPECT_TRUE(fs::exists(readme));
}

TEST_F(DiffProgramFixture, AMergeWithoutAMergeProgramNamesWhatItLookedFor)
{
    std::wstring error;
    bool noProgram = false;
    CQxLauncher::Texts texts;
    const wchar_t* given[] = {L"base", L"theirs", L"yours", L"result", L"Theirs", L"Base"};
    for (size_t i = 0; i < std::size(given); ++i)
        texts[i] = given[i];
    EXPECT_FALSE(launcher.RunApp(CQxLauncher::kMerge, CQxLauncher::kWaitInPlace, nullptr, 0,
                                 nullptr, &error, texts, &noProgram));
    EXPECT_FALSE(noProgram);
    EXPECT_EQ(error, FormatStringResource(IDS_LAUNCH_NO_MERGE_PROGRAM,
                                          {L"QuorlMrg.exe", L"meld, kdiff3"}));
    EXPECT_NE(error.find(L"meld, kdiff3"), std::wstring::npos);
    EXPECT_NE(error.find(L"QuorlMrg.exe"), std::wstring::npos);
}

// The diff start-up mode ends the program on the diff's reply: there the
// text window is modal, and the reply comes once the user has closed it.
TEST_F(DiffProgramFixture, InTheDiffStartupModeTheTextStaysUntilClosed)
{
    app.SetDiffPath(WideFromUtf8(readme));
    bool modal = false;
    int repliesWhileOpen = -1;
    wxWeakRef<CSpecDescDlg> closed;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    // Up, and the only window taking input.
                    CSpecDescDlg* window = TextWindow();
                    if (!window || main->IsEnabled()) return;
                    closer.Stop();
                    modal = true;
                    repliesWhileOpen = recorder.replies;
                    closed = window;
                    window->Close();
                });
    closer.Start(50);
    DiffAgainstHave();
    EXPECT_TRUE(PumpUntil([&] { return recorder.replies == 1; }, 15000));
    EXPECT_TRUE(modal);
    EXPECT_EQ(repliesWhileOpen, 0);
    // The window the user closed goes away: deleted when the loop is
    // idle. (Its shown flag is no measure: when the window's map event
    // arrives after the hide, as on a slow run, wx sets it again.)
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            wxTheApp->ProcessIdle();
            return !closed;
        },
        20000))
        << "the closed text window deleted";
}
