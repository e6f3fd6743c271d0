// The tools, bookmarks and favorites menus of the main window: menu
// builds, export and import, running tools (a recording fake tool),
// the capture into the status pane and the "%" placeholders against a
// stub pane content.
#include "CMainFrame.h"
#include "CPanePlaceholder.h"
#include "CQuorlToolBarImageList.h"
#include "CQxAppState.h"
#include "CQxPaneOperations.h"
#include "CQxPaneView.h"
#include "CQxViewImageList.h"
#include "CStatusView.h"
#include "CToolsDlg.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxMessages.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
// The selection a pane's content reports.
struct StubContent : CQxPaneContent
{
    wxWindow* wnd = nullptr;
    std::vector<std::wstring> specs, local, texts;
    int level = 0;
    bool file = false;
    wxString name;
    wxWindow* GetWnd() override { return wnd; }
    // Depot specs do not count here. A test that sets only specs reports no selected item, so one
    // that needs both a depot path and a count fills local or texts as well, as the console test
    // does.
    int GetSelectedCount() override { return int(std::max(local.size(), texts.size())); }
    bool GetSelectedSpecs(std::vector<std::wstring>& out) override
    {
        // The caller's vector is replaced and true comes back even when there is nothing in it. An
        // empty selection is therefore told by the empty vector and not by the result.
        out = specs;
        return true;
    }
    bool GetSelectedLocalPaths(std::vector<std::wstring>& out) override
    {
        out = local;
        return true;
    }
    bool GetSelectedDepotPaths(std::vector<std::wstring>& out) override
    {
        out = specs;
        return true;
    }
    bool SelectionHasLocalFile() override { return !local.empty(); }
    int GetFirstSelectedLevel() override { return level; }
    bool IsFirstSelectedFile() override { return file; }
    std::vector<std::wstring> GetSelectedItemTexts() override { return texts; }
    wxString GetSelectedName() override { return name; }
    void ExpandToPath(const wxString& path, bool) override
    {
        expanded.push_back(path.ToStdWstring());
    }
    // The paths the window asked the pane to show, in order. The bookmark test reads them to see
    // where a bookmark led.
    std::vector<std::wstring> expanded;
};

// Each test gets a real main window over settings in a directory of its own. The depot pane's
// content is exchanged for the stub, tools are run through OnToolCommand, and results are read
// from the record file, the status pane or boxes. SetUp's order matters, and TearDown takes things
// apart with the window first.
struct ToolsFixture : testing::Test
{
    void SetUp() override
    {
        // mkdtemp writes the name it has chosen over the six X, so it needs a writable array and
        // not a literal.
        char pattern[] = "/tmp/quorl-tools-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // Both variables are set before the settings are loaded. The user's own configuration is
        // then neither read nor written, and the machine-wide search goes to a directory that is
        // not created.
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        // The module is made current and its resources are loaded before the window is built from
        // them. The module is a member, so it outlives the window.
        SetCurrentLanguageModule(&module);
        std::string error;
        ASSERT_TRUE(LoadXrcResources(module, error)) << error;
        SetAppState(&state);
        // The hook answers OK at once and keeps the text. A real message box would wait for a user
        // and hold up the test.
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text.ToStdWstring());
                return IDOK;
            });
        CQxSettings& s = state.m_Settings;
        s.Profile().SetRegistryKey("Tessaryn");
        s.LoadSettings();
        s.SetPort(L"server:1666", true, false, false);
        s.SetClient(L"ws", true, false, false);
        s.SetUser(L"bob", true, false, false);
        // Each byte is widened by itself, which is enough for the plain ASCII path made above.
        state.SetClientRoot(std::wstring(home.begin(), home.end()));
        views.Create();
        tools.Create();
        frame = new CMainFrame({s, tools, views});
        ASSERT_TRUE(frame->Create("Quorl"));
        frame->ActivateFrame();
        ASSERT_TRUE(PumpUntil([this] { return frame->IsShownOnScreen(); }));
        // The depot pane's selection and locate requests go to the stub.
        depot = static_cast<CQxPaneView*>(frame->GetDepotView());
        stub.wnd = depot->GetContent();
        // The pane's own content is kept so that TearDown can put it back before the window goes.
        depotContent = depot->GetPaneContent();
        depot->SetPaneContent(&stub);
        // The child focus event makes the depot pane the active one, the one whose selection the
        // tools take. Tests for the pending pane send the same event there.
        wxChildFocusEvent focus(stub.wnd);
        depot->ProcessWindowEvent(focus);
        // The recording fake tool: one line per argument, a blank line
        // after each run.
        recorder = home + "/record.sh";
        record = home + "/record.txt";
        // The stream is a temporary, so the script is written and closed at the end of the
        // statement, before chmod makes it executable. It appends to the record, so the runs of
        // one command follow each other in the file until a test removes it.
        std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                                << record << "'; done\necho >> '" << record << "'\n";
        chmod(recorder.c_str(), 0755);
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp has failed, and the window may not exist
        // then.
        if (frame)
        {
            depot->SetPaneContent(depotContent);
            frame->Destroy();
        }
        // Destroy on a top-level window only marks it, and the deletion comes with idle
        // processing. The loop waits for the global pointer to be cleared, because the window may
        // still use the state, the resources and the module that are taken away next.
        PumpUntil(
            []
            {
                wxTheApp->ProcessIdle();
                return g_pMainFrame.load() == nullptr;
            });
        SetMessageBoxHook(nullptr);
        SetAppState(nullptr);
        UnloadXrcResources();
        SetCurrentLanguageModule(nullptr);
        std::filesystem::remove_all(home);
    }
    // Only these four values are written. The refresh, console, prompt and output flags of a slot
    // stay as an earlier line of the test set them, so a second call for slot 0 keeps a wait that
    // was asked for before. The menu does not follow until it is rebuilt.
    void Tool(int i, const std::wstring& name, const std::wstring& command,
              const std::wstring& args, int heading = 0)
    {
        CQxSettings& s = state.m_Settings;
        s.SetToolMenuName(i, name);
        s.SetToolCommand(i, command);
        s.SetToolArguments(i, args);
        s.SetToolIsSubMenu(i, heading);
    }
    std::string Recorded() const
    {
        // When no tool has run there is no record file. The stream then fails to open and the
        // result is an empty string.
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::wstring> StatusRows() const
    {
        std::vector<std::wstring> rows;
        CStatusView* pane = frame->GetStatusPane();
        for (int i = 0; i < pane->GetRowCount(); ++i)
            rows.push_back(pane->GetRowText(i));
        return rows;
    }
    // Item labels of menu (submenus as "name:" and their items indented).
    static std::vector<std::string> Labels(wxMenu* menu, const std::string& indent = "")
    {
        // A submenu calls this again with one more blank, so the result is flat and in menu order.
        // The label is the raw one, with its "&" and with the accelerator after a tab, and the
        // number is the program's command id and not the one wxWidgets uses.
        std::vector<std::string> out;
        for (wxMenuItem* item : menu->GetMenuItems())
        {
            if (item->IsSeparator())
                out.push_back(indent + "-");
            else if (wxMenu* sub = item->GetSubMenu())
            {
                out.push_back(indent + item->GetItemLabel().utf8_string() + ":");
                for (const std::string& l : Labels(sub, indent + " "))
                    out.push_back(l);
            }
            else
                out.push_back(indent + item->GetItemLabel().utf8_string() + "=" +
                              std::to_string(CommandIds::FromWx(item->GetId())));
        }
        return out;
    }

    std::string home, recorder, record;
    LanguageModule module;
    CQxAppState state;
    CQxViewImageList views;
    CQuorlToolBarImageList tools;
    CMainFrame* frame = nullptr;
    CQxPaneView* depot = nullptr;
    CQxPaneContent* depotContent = nullptr;
    StubContent stub;
    std::vector<std::wstring> boxes;
};
} // namespace

TEST_F(ToolsFixture, ToolsMenuBuildsEntriesAndHeadings)
{
    wxMenu* menu = frame->GetToolsMenu();
    ASSERT_NE(menu, nullptr);
    const size_t fixed = menu->GetMenuItemCount();
    EXPECT_EQ(fixed, 3u);
    Tool(0, L"A", L"a", L"");
    Tool(1, L"B", L"b", L"");
    Tool(2, L"C", L"c", L"");
    Tool(3, L"Sub", L"", L"", 1);
    Tool(4, L"D", L"d", L"");
    Tool(6, L"F", L"f", L""); // 5 is empty: no item, the numbers stay
    frame->RebuildToolsMenu();
    std::vector<std::string> labels = Labels(menu);
    // The fixed items are cut off by their number, which works because each of them gives one
    // label.
    labels.erase(labels.begin(), labels.begin() + long(fixed));
    // An id is 58001 plus the slot. "D" in slot 4 is 58005 and "F" in slot 6 is 58007, although
    // the empty slot 5 shows nothing. The ids must not close up, since a command finds its tool by
    // them.
    EXPECT_EQ(labels, (std::vector<std::string>{"-", "A=58001", "B=58002", "C=58003",
                                                "Sub:", " D=58005", " F=58007"}));

    // Seventeen headings: the seventeenth and all after it are left out.
    for (int i = 0; i < 17; ++i)
    {
        // Headings take the even slots and their tools the odd ones. The seventeenth heading is in
        // slot 32 and its tool in slot 33, so both fall past the limit.
        Tool(2 * i, L"H" + std::to_wstring(i), L"", L"", 1);
        Tool(2 * i + 1, L"T" + std::to_wstring(i), L"t", L"");
    }
    frame->RebuildToolsMenu();
    labels = Labels(menu);
    // The sum is the fixed items, one separator and sixteen submenus. The last tool kept is "T15"
    // in slot 31, so its id is 58001 + 31 = 58032.
    EXPECT_EQ(menu->GetMenuItemCount(), fixed + 1 + 16);
    EXPECT_EQ(labels.back(), " T15=58032");
    // Rebuilt again with the list emptied: the fixed items alone.
    for (int i = 0; i < 64; ++i)
        state.m_Settings.SetToolMenuName(i, L"");
    frame->RebuildToolsMenu();
    EXPECT_EQ(menu->GetMenuItemCount(), fixed);
}

TEST_F(ToolsFixture, ExportedFileImportsAfterTheEntriesInUse)
{
    Tool(0, L"One", L"ls", L"-l $D");
    Tool(1, L"Two", L"echo", L"%F");
    state.m_Settings.SetToolIsOutput2Status(1, 1);
    const std::string path = home + "/tools.txt";
    // One hook answers for both the save and the open dialog with the same path, so the import
    // reads what the export wrote.
    frame->m_UserMenuHooks.file = [&](bool, const wxString&, const wxString&)
    { return wxString(path); };
    wxCommandEvent exportTools(wxEVT_MENU, ToWx(ID_TOOLS_EXPORT));
    frame->ProcessWindowEvent(exportTools);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 2u);
    // The file starts with the byte order mark of little-endian UTF-16, and "Q" follows as two
    // bytes. The length 4 is given because the string would otherwise end at the zero byte.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFEQ\0", 4));

    // Slots 0 to 4 are in use after this, so the two imported tools have to go to 5 and 6 and must
    // not overwrite any of them.
    for (int i = 2; i < 5; ++i)
        Tool(i, L"Mine" + std::to_wstring(i), L"x", L"");
    wxCommandEvent importTools(wxEVT_MENU, ToWx(ID_TOOLS_IMPORT));
    frame->ProcessWindowEvent(importTools);
    const CQxSettings& s = state.m_Settings;
    EXPECT_EQ(s.GetToolMenuName(5), L"One");
    EXPECT_EQ(s.GetToolArguments(5), L"-l $D");
    EXPECT_EQ(s.GetToolMenuName(6), L"Two");
    EXPECT_EQ(s.GetToolIsOutput2Status(6), 1);
    EXPECT_TRUE(s.GetToolMenuName(7).empty());
    const std::vector<std::wstring> rows = StatusRows();
    ASSERT_FALSE(rows.empty());
    // A position of 0 means that the row begins with this text; what follows it is left open.
    EXPECT_EQ(rows.back().find(L"2 tools imported"), 0u) << rows.back();
    EXPECT_TRUE(boxes.empty());
    // The item is looked up without a rebuild by the test, so the import has to have rebuilt the
    // menu itself.
    EXPECT_NE(frame->GetToolsMenu()->FindChildItem(ToWx(ID_TOOL_FIRST + 6)), nullptr);

    // A malformed line: the error names the entry.
    std::ofstream(path) << ">>Bad\tc\n";
    wxString error;
    frame->ImportToolsFile(path, error);
    EXPECT_NE(error.Find("Bad"), wxNOT_FOUND) << error;
    // A file that cannot be read comes back through the same error text, which names it.
    frame->ImportToolsFile(home + "/missing.txt", error);
    EXPECT_NE(error.Find("missing.txt"), wxNOT_FOUND) << error;
}

TEST_F(ToolsFixture, PerFilePlaceholderRunsOncePerFileEachPathOneArgument)
{
    Tool(0, L"Rec", std::wstring(recorder.begin(), recorder.end()), L"-x %f");
    state.m_Settings.SetToolIsRefresh(0, 1); // waits for each run
    // The names hold blanks, a quote, a semicolon and a command substitution. If a shell split or
    // expanded the line, the record would differ, so the test shows that each path arrives as it
    // is.
    stub.local = {L"/ws/a b.txt", L"/ws/it's; $(rm).c"};
    EXPECT_TRUE(frame->OnUpdateToolCommand(ID_TOOL_FIRST));
    frame->OnToolCommand(ID_TOOL_FIRST);
    // The fixed argument is repeated in each run, and the blank line closes a run: two files give
    // two blocks. With "%F" below both paths stand in a single block.
    EXPECT_EQ(Recorded(), "-x\n/ws/a b.txt\n\n-x\n/ws/it's; $(rm).c\n\n");
    EXPECT_TRUE(boxes.empty());

    // All files in one run, and the disabled rule with nothing selected.
    std::filesystem::remove(record);
    Tool(0, L"Rec", std::wstring(recorder.begin(), recorder.end()), L"%F");
    frame->OnToolCommand(ID_TOOL_FIRST);
    EXPECT_EQ(Recorded(), "/ws/a b.txt\n/ws/it's; $(rm).c\n\n");
    stub.local.clear();
    EXPECT_FALSE(frame->OnUpdateToolCommand(ID_TOOL_FIRST));
    // The command is called although its update rule says no, as a caller other than the menu
    // could. It checks the selection again itself, shows the tool's line in the message and starts
    // nothing.
    frame->OnToolCommand(ID_TOOL_FIRST);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"does not fit"), std::wstring::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(L"record.sh %F"), std::wstring::npos) << boxes[0];
}

TEST_F(ToolsFixture, DepotNameStaysOneArgumentInTheConsoleForm)
{
    // The fake terminal records its whole vector.
    setenv("TERMINAL", recorder.c_str(), 1);
    Tool(0, L"Con", L"tool", L"%D");
    state.m_Settings.SetToolIsConsole(0, 1);
    state.m_Settings.SetToolIsRefresh(0, 1);
    stub.specs = {L"//depot/it\"s; rm -rf ~"};
    // The depot path comes from specs, but the stub's count comes from local, so one local path is
    // needed to make this a selection of one item.
    stub.local = {L"/ws/x"};
    frame->OnToolCommand(ID_TOOL_FIRST);
    // The variable is taken back before the first ASSERT that could leave the test, so later tests
    // do not start the recorder as their terminal.
    unsetenv("TERMINAL");
    const std::string got = Recorded();
    const size_t dashes = got.find("\n--\n");
    ASSERT_NE(dashes, std::string::npos) << got;
    // What follows "--" is the tool's own command line. The depot path with its quote, semicolon
    // and blanks is one line of the record, so it went to the terminal as one argument and not as
    // text for a shell.
    EXPECT_EQ(got.substr(dashes), "\n--\ntool\n//depot/it\"s; rm -rf ~\n\n");
    // The eight characters are "-T", "tool" and their line ends. The value after "-T" is the
    // command and not the menu name "Con".
    EXPECT_EQ(got.substr(0, 8), "-T\ntool\n");
}

TEST_F(ToolsFixture, CaptureFillsTheStatusPaneAndTraceMasksThePassword)
{
    state.m_Settings.SetShowCommandTrace(1);
    state.m_Settings.SetPassword(L"pa$uss", true, false, false);
    const std::string script = home + "/cap.sh";
    // The script prints "one", a blank line, "two" and then its first argument. The blank line
    // makes no row, so the capture gives three rows, and the trace line before them makes four.
    std::ofstream(script) << "printf 'one\\n\\ntwo\\n'; echo \"$1\"\n";
    Tool(0, L"Cap", L"/bin/sh", std::wstring(script.begin(), script.end()) + L" $P");
    // A console tool with its output to the status pane: piped, no terminal.
    state.m_Settings.SetToolIsConsole(0, 1);
    state.m_Settings.SetToolIsOutput2Status(0, 1);
    // A run through the terminal would fail with this value, so captured rows prove that the pipe
    // was used.
    setenv("TERMINAL", "/nonexistent/terminal", 1);
    const size_t before = StatusRows().size();
    const wxString caption = frame->GetTitle();
    frame->OnToolCommand(ID_TOOL_FIRST);
    // The last captured lines come to the window after the wait ends.
    EXPECT_TRUE(PumpUntil([&] { return StatusRows().size() >= before + 4; }, 10000));
    std::vector<std::wstring> rows = StatusRows();
    rows.erase(rows.begin(), rows.begin() + long(before));
    ASSERT_EQ(rows.size(), 4u);
    // The password is masked only in the row shown to the user. The last row, printed by the
    // script, has it with its "$" intact, so the argument was not expanded again on the way.
    EXPECT_EQ(rows[0].find(L"pa$uss"), std::wstring::npos) << rows[0];
    EXPECT_NE(rows[0].find(L"********"), std::wstring::npos) << rows[0];
    EXPECT_EQ(rows[1], L"one");
    EXPECT_EQ(rows[2], L"two");
    // The tool itself got the password as it is.
    EXPECT_EQ(rows[3], L"pa$uss");
    EXPECT_EQ(frame->GetTitle(), caption);
}

TEST_F(ToolsFixture, StartFailureAndTwoPlaceholdersAreTold)
{
    Tool(0, L"Gone", L"/nonexistent/tool", L"");
    frame->OnToolCommand(ID_TOOL_FIRST);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"/nonexistent/tool"), std::wstring::npos);
    // The selection is empty here as well, yet the message is about the two codes, so they are
    // looked at before the question whether the selection fits.
    Tool(0, L"Two", L"tool", L"%F %d");
    frame->OnToolCommand(ID_TOOL_FIRST);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find(L"more than one"), std::wstring::npos);
    // A cancelled prompt runs nothing.
    Tool(0, L"Ask", std::wstring(recorder.begin(), recorder.end()), L"$D");
    state.m_Settings.SetToolIsPrompt(0, 1);
    state.m_Settings.SetToolIsRefresh(0, 1);
    // A false result stands for a cancelled prompt. The refresh flag is set, so a tool that ran
    // all the same would have written its record by the time OnToolCommand returns.
    frame->m_UserMenuHooks.prompt = [](const wxString&, const wxString&, bool, wxString&)
    { return false; };
    frame->OnToolCommand(ID_TOOL_FIRST);
    EXPECT_FALSE(std::filesystem::exists(record));
    frame->m_UserMenuHooks.prompt = [](const wxString& q, const wxString&, bool, wxString& typed)
    {
        // The typed text takes the place of "$D". It holds a blank and is still one line in the
        // record, so it was not split into two arguments. The question has to contain the entry's
        // name, or the hook cancels.
        typed = "a b";
        return q.Contains("Ask");
    };
    frame->OnToolCommand(ID_TOOL_FIRST);
    EXPECT_EQ(Recorded(), "a b\n\n");
}

TEST_F(ToolsFixture, BookmarksAndFavoritesMenus)
{
    CQxSettings& s = state.m_Settings;
    for (int i = 0; i < 11; ++i)
        s.SetBookmarkMenuName(i, L"//depot/b" + std::to_wstring(i));
    s.SetBookmarkMenuName(0, L"//depot/main/readme.txt#main notes");
    s.SetBookmarkMenuName(1, L"other:1666 * * //depot/a");
    s.SetBookmarkMenuName(2, L"other:1666 ws");
    frame->LoadBookmarksMenu();
    wxMenu* bookmarks = frame->GetBookmarksMenu();
    ASSERT_NE(bookmarks, nullptr);
    std::vector<std::string> labels = Labels(bookmarks);
    // Organize, add, the separator, then the entries.
    ASSERT_EQ(labels.size(), 2u + 1 + 11);
    // Slot 0 gets Ctrl+1 and id 59001, slot 9 gets Ctrl+0 and 59010, and from slot 10 on there is
    // no key. The text after "#" is shown as a description behind four blanks.
    EXPECT_EQ(labels[3], "//depot/main/readme.txt    main notes\tCtrl+1=59001");
    EXPECT_EQ(labels[12], "//depot/b9\tCtrl+0=59010");
    EXPECT_EQ(labels[13], "//depot/b10=59011");

    // The description is cut off before the path goes to the pane. The second call is for slot 2,
    // which names another server and a client but no path, and is answered with a message.
    frame->OnBookmark(59001);
    ASSERT_EQ(stub.expanded.size(), 1u);
    EXPECT_EQ(stub.expanded[0], L"//depot/main/readme.txt");
    frame->OnBookmark(59003);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"other:1666 ws"), std::wstring::npos);
    // The bookmark gives a port and a path and has "*" in the two places between. The port is
    // switched, while the client stays "ws".
    frame->OnBookmark(59002);
    EXPECT_EQ(s.GetPort(), L"other:1666");
    EXPECT_EQ(s.GetClient(), L"ws");
    EXPECT_EQ(stub.expanded.back(), L"//depot/a");

    // Favorites: a quoted port with a description; the expand path is not
    // shown. The switch's client check lets every client through here.
    struct AcceptClients : CQxPaneOperations
    {
        using CQxPaneOperations::CQxPaneOperations;
        // The client is set and success reported without asking a server, so the favorites can be
        // followed with none running.
        bool SwitchToClient(const std::wstring& client, bool, bool) override
        {
            GetAppState()->m_Settings.SetClient(client, true, false, false);
            return true;
        }
    };
    frame->SetPaneOperations(std::make_unique<AcceptClients>(*frame));
    s.SetFavoriteMenuName(0, L"\"my host:1666\" ws bob@//depot/x#team server");
    s.SetFavoriteMenuName(1, L"Group");
    s.SetFavoriteIsSubMenu(1, 1);
    s.SetFavoriteMenuName(2, L"server:1666");
    frame->LoadFavoritesMenu();
    labels = Labels(frame->GetFavoritesMenu());
    // The quotes keep the blank inside the port from ending it. They are shown in the menu, but
    // the port that is set has none.
    EXPECT_EQ(labels[3], "\"my host:1666\" ws bob    team server\tCtrl+Alt+1=59201");
    EXPECT_EQ(labels[4], "Group:");
    // Headings are not counted here: the favorite in slot 2 follows one heading and gets 59202 and
    // Ctrl+Alt+2. This differs from the Tools menu, where an id follows from the slot.
    EXPECT_EQ(labels[5], " server:1666\tCtrl+Alt+2=59202");
    frame->OnFavorite(59201);
    EXPECT_EQ(s.GetPort(), L"my host:1666");
    EXPECT_EQ(s.GetUser(), L"bob");
    // The client is changed first to show that a favorite with only a port switches the port and
    // leaves the client alone.
    s.SetClient(L"keep", true, false, false);
    frame->OnFavorite(59202);
    EXPECT_EQ(s.GetPort(), L"server:1666");
    EXPECT_EQ(s.GetClient(), L"keep");

    // Adding the current connection goes before the first heading.
    frame->m_UserMenuHooks.favoriteEdit = [](const wxString&, wxString& entry)
    {
        // In the edit the description is set off by a tab, and in the slot by "#". The new entry
        // takes slot 1, so the heading moves from 1 to 2 and its favorite from 2 to 3.
        entry += "\tmine";
        return true;
    };
    frame->OnAddCurrentToFavorites();
    EXPECT_EQ(s.GetFavoriteMenuName(1), L"server:1666 keep bob#mine");
    EXPECT_EQ(s.GetFavoriteMenuName(2), L"Group");
    EXPECT_EQ(s.GetFavoriteIsSubMenu(2), 1);
    EXPECT_EQ(s.GetFavoriteMenuName(3), L"server:1666");
}

TEST_F(ToolsFixture, FavoriteInsertMovesSlotsOnlyToTheFirstEmptyOne)
{
    CQxSettings& s = state.m_Settings;
    // A gap at 1 before the heading: the new entry fills it; nothing moves.
    s.SetFavoriteMenuName(0, L"a:1 c u");
    s.SetFavoriteMenuName(2, L"G");
    s.SetFavoriteIsSubMenu(2, 1);
    // All slots from 3 to 63 are filled, so only slot 1 is free. If the insert moved entries past
    // that gap, the one in slot 63 would be pushed out.
    for (int i = 3; i < 64; ++i)
        s.SetFavoriteMenuName(i, L"p:" + std::to_wstring(i) + L" c u");
    frame->m_UserMenuHooks.favoriteEdit = [](const wxString&, wxString&) { return true; };
    frame->OnAddCurrentToFavorites();
    EXPECT_EQ(s.GetFavoriteMenuName(1), L"server:1666 ws bob");
    EXPECT_EQ(s.GetFavoriteMenuName(2), L"G");
    EXPECT_EQ(s.GetFavoriteMenuName(63), L"p:63 c u");
    // Full now: a beep, nothing changes.
    s.SetClient(L"other", true, false, false);
    frame->OnAddCurrentToFavorites();
    EXPECT_EQ(s.GetFavoriteMenuName(63), L"p:63 c u");
}

namespace
{
// A pop-up copy of a menu-bar menu's labels and ids.
wxMenu* PopupCopy(wxMenu* menu)
{
    // A menu attached to a menu bar cannot be popped up by itself in wxWidgets, so its labels and
    // ids are copied. The caller owns the result, and each copied submenu belongs to the menu it
    // is appended to.
    auto* copy = new wxMenu;
    for (wxMenuItem* item : menu->GetMenuItems())
        if (item->IsSeparator())
            copy->AppendSeparator();
        else if (item->GetSubMenu())
            copy->AppendSubMenu(PopupCopy(item->GetSubMenu()), item->GetItemLabel());
        else
            copy->Append(item->GetId(), item->GetItemLabel());
    return copy;
}

// While the next pop-up is open: the screen goes to file, then Escape.
void ShootWhenOpen(wxTimer& timer, const std::string& file, int* modalSeen, CMainFrame* frame)
{
    // The handler runs after this function has returned, so it copies its values. The timer, the
    // frame and the modalSeen variable are the caller's and must live until the pop-up has closed.
    timer.Bind(wxEVT_TIMER,
               [=](wxTimerEvent&)
               {
                   if (modalSeen) *modalSeen = frame->m_nModalCount;
                   SaveScreenshot(file);
                   wxUIActionSimulator().Char(WXK_ESCAPE);
               });
    // The timer is started before the menu opens, because showing the menu blocks. It fires once
    // from the menu's own event loop, and the Escape lets the caller go on.
    timer.StartOnce(400);
}
} // namespace

TEST_F(ToolsFixture, DemoToolsImportAndTheMenusDropDown)
{
    wxString error;
    frame->ImportToolsFile(QUORL_DEMO_TOOLS, error);
    EXPECT_TRUE(error.empty()) << error;
    wxMenu* menu = frame->GetToolsMenu();
    // The menu has three fixed items, a separator and the three imported tools. Positions count
    // from 0, so position 4 is the first tool.
    ASSERT_EQ(menu->GetMenuItemCount(), 3u + 1 + 3);
    EXPECT_EQ(menu->FindItemByPosition(4)->GetItemLabel(), "&List Workspace");

    // The capturing tool lists the workspace into the status pane.
    std::ofstream(home + "/listed-file.txt") << "x";
    frame->OnToolCommand(ID_TOOL_FIRST);
    // The captured lines may come after the tool's wait has ended.
    auto listed = [&]
    {
        const std::vector<std::wstring> rows = StatusRows();
        return std::find(rows.begin(), rows.end(), L"listed-file.txt") != rows.end();
    };
    // The wait ends as soon as the row is there; the 10000 is only the limit for a slow run.
    EXPECT_TRUE(PumpUntil(listed, 10000));

    // The per-file tool counts each selected file.
    stub.local = {std::wstring(home.begin(), home.end()) + L"/listed-file.txt"};
    frame->OnToolCommand(ID_TOOL_FIRST + 1);
    EXPECT_TRUE(PumpUntil(
        [&]
        { return !StatusRows().empty() && StatusRows().back().find(L"1 ") != std::wstring::npos; },
        10000))
        << (StatusRows().empty() ? std::wstring() : StatusRows().back());

    // The prompting tool asks first, offering its browse; a cancel runs nothing.
    bool browse = false;
    wxString asked;
    frame->m_UserMenuHooks.prompt = [&](const wxString& q, const wxString&, bool b, wxString&)
    {
        asked = q;
        browse = b;
        return false;
    };
    stub.local = {std::wstring(home.begin(), home.end()) + L"/listed-file.txt"};
    // The row count is taken just before the call, so output of the cancelled tool would be seen
    // as an added row.
    const size_t rows = StatusRows().size();
    frame->OnToolCommand(ID_TOOL_FIRST + 2);
    EXPECT_TRUE(browse);
    EXPECT_EQ(asked, FormatStringResource(IDS_TOOL_PROMPT_TEXT, {wxString("Compare With..."),
                                                                 "the file to compare with"}));
    EXPECT_EQ(StatusRows().size(), rows);
    // The hook refers to local variables of this test, so it is cleared once they are no longer
    // needed.
    frame->m_UserMenuHooks.prompt = nullptr;

    {
        std::unique_ptr<wxMenu> copy(PopupCopy(menu));
        wxTimer timer;
        ShootWhenOpen(timer, QUORL_SCREENSHOT_DIR "/quorl-tools-menu.png", nullptr, frame);
        frame->PopupMenu(copy.get(), wxPoint(40, 10));
    }

    // Bookmarks pop up for 33055; the favorites button drops its menu.
    state.m_Settings.SetBookmarkMenuName(0, L"//depot/main/readme.txt#main notes");
    state.m_Settings.SetBookmarkMenuName(1, L"Releases");
    state.m_Settings.SetBookmarkIsSubMenu(1, 1);
    state.m_Settings.SetBookmarkMenuName(2, L"server:1666 * * //depot/rel");
    frame->LoadBookmarksMenu();
    {
        wxTimer timer;
        ShootWhenOpen(timer, QUORL_SCREENSHOT_DIR "/quorl-bookmarks-menu.png", nullptr, frame);
        wxCommandEvent pop(wxEVT_MENU, ToWx(ID_BOOKMARKS));
        frame->ProcessWindowEvent(pop);
    }
    frame->m_UserMenuHooks.favoriteEdit = [](const wxString&, wxString&) { return true; };
    frame->OnAddCurrentToFavorites();
    EXPECT_EQ(state.m_Settings.GetFavoriteMenuName(0), L"server:1666 ws bob");
    // The -1 is a value the counter is not expected to have, so a timer that never fired is told
    // apart from a count of 0.
    int modal = -1;
    {
        wxTimer timer;
        ShootWhenOpen(timer, QUORL_SCREENSHOT_DIR "/quorl-favorites-dropdown.png", &modal, frame);
        wxAuiToolBarEvent drop(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, ToWx(ID_FAVORITES));
        drop.SetEventObject(frame->GetMainToolBar());
        frame->GetMainToolBar()->ProcessWindowEvent(drop);
    }
    // While the drop-down is open the window counts as modal once. Afterwards the count has to be
    // back at 0, so each raise needs its matching fall.
    EXPECT_EQ(modal, 1);
    EXPECT_EQ(frame->m_nModalCount, 0);
}

// The pending pane's per-item forms: %d stops at the first failing start,
// %p names the changelist, %j runs per job in reverse selection order.
TEST_F(ToolsFixture, PendingPanePerItemRuns)
{
    auto* pending = static_cast<CPanePlaceholder*>(frame->GetRightPane(0));
    // The pane keeps a pointer to this local object, so the source is set back to null before the
    // test ends.
    StubContent changes;
    changes.wnd = pending->GetContent();
    pending->SetSelectionSource(&changes);
    wxChildFocusEvent focus(changes.wnd);
    pending->ProcessWindowEvent(focus);
    const std::wstring rec(recorder.begin(), recorder.end());
    CQxSettings& s = state.m_Settings;

    // Level 1 stands for a changelist row and level 2 for an item below it. "Change 42 (fix)"
    // gives "42" and the default changelist gives "default", while the text of an item at level 2
    // is passed whole.
    struct Case
    {
        const wchar_t* args;
        std::vector<std::wstring> texts;
        int level;
        std::string want;
    } cases[] = {
        {L"%p", {L"Default change (3 files)"}, 1, "default\n\n"},
        {L"%p", {L"Change 42 (fix)"}, 1, "42\n\n"},
        {L"%p", {L"//depot/a.c#3"}, 2, "//depot/a.c#3\n\n"},
        {L"-j %j", {L"job1", L"//depot/x#1", L"job2"}, 2, "-j\njob2\n\n-j\njob1\n\n"},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove(record);
        Tool(0, L"Per", rec, c.args);
        s.SetToolIsRefresh(0, 1);
        changes.texts = c.texts;
        changes.level = c.level;
        // The wait for the run handles the window's events, the real
        // focus among them: the stand-in takes it again.
        pending->ProcessWindowEvent(focus);
        frame->OnToolCommand(ID_TOOL_FIRST);
        EXPECT_EQ(Recorded(), c.want) << c.args;
    }
    // Enable rules: %p wants one changelist, %j a job item first.
    changes.texts = {L"Change 42"};
    changes.level = 1;
    Tool(0, L"Per", rec, L"%p");
    EXPECT_TRUE(frame->OnUpdateToolCommand(ID_TOOL_FIRST));
    changes.level = 2;
    EXPECT_FALSE(frame->OnUpdateToolCommand(ID_TOOL_FIRST));
    Tool(0, L"Per", rec, L"%j");
    EXPECT_TRUE(frame->OnUpdateToolCommand(ID_TOOL_FIRST));
    // Only the file flag differs from the step before: the first selected item is now a file and
    // not a job, which turns "%j" off.
    changes.file = true;
    EXPECT_FALSE(frame->OnUpdateToolCommand(ID_TOOL_FIRST));

    // Three depot paths; the second run's folder is missing, so it fails
    // to start and the third never runs.
    std::filesystem::remove(record);
    changes.specs = {L"//depot/one", L"//depot/two", L"//depot/three"};
    Tool(0, L"Per", rec, L"%d");
    // The start folder of each run comes from its own path. For home/depot/one it is home/depot,
    // which is created below, and for /nonexistent/two it is /nonexistent, which does not exist.
    // The third path would start well, so its absence from the record shows that the series
    // stopped.
    s.SetToolInitialDirectory(0, L"%d");
    std::filesystem::create_directory(home + "/depot");
    changes.specs = {L"", std::wstring(home.begin(), home.end()) + L"/depot/one",
                     L"/nonexistent/two", std::wstring(home.begin(), home.end()) + L"/depot/three"};
    pending->ProcessWindowEvent(focus);
    frame->OnToolCommand(ID_TOOL_FIRST);
    EXPECT_EQ(Recorded(), home + "/depot/one\n\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"/nonexistent/two"), std::wstring::npos) << boxes[0];
    pending->SetSelectionSource(nullptr);
}

TEST_F(ToolsFixture, OpenedFilesPlaceholderTakesTheWorkspacesOpenedFiles)
{
    // Three files opened in the workspace, two of them under //depot/src.
    const std::string ws = home + "/ws", portFile = home + "/port",
                      depotFile = home + "/depot.json";
    // The server reads its depot from this file. One opened file belongs to a numbered change and
    // one is opened for delete, so the cases show that neither is left out of the tool's
    // arguments.
    std::ofstream(depotFile) << R"({"users": [{"name": "bob"}],
      "clients": [{"name": "ws", "owner": "bob", "root": ")"
                             << ws << R"(", "view": ["//depot/... //ws/..."], "have": "head"}],
      "changes": [{"change": 1, "user": "bob", "client": "ws", "desc": "Import.", "files": [
        {"path": "//depot/a.txt", "content": "a\n"}, {"path": "//depot/src/b c.c", "content": "b\n"},
        {"path": "//depot/src/d.h", "content": "d\n"}, {"path": "//depot/e.txt", "content": "e\n"}]}],
      "opened": [{"client": "ws", "path": "//depot/a.txt"},
                 {"client": "ws", "path": "//depot/src/b c.c", "change": 7},
                 {"client": "ws", "path": "//depot/src/d.h", "action": "delete"}]})";
    pid_t pid = 0;
    // The port is known only once the server has written it to the port file. The pid is kept so
    // that the test can end the server itself.
    const int port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--depot",
                                      depotFile, "--port-file", portFile, "--idle-timeout", "0"},
                                     portFile, pid);
    ASSERT_NE(port, 0);
    CQxSettings& s = state.m_Settings;
    s.SetPort(L"127.0.0.1:" + std::to_wstring(port), true, false, false);
    state.SetClientRoot(std::wstring(ws.begin(), ws.end()));
    std::filesystem::create_directory(ws); // the tools start there

    const std::wstring rec(recorder.begin(), recorder.end());
    const std::string a = ws + "/a.txt", b = ws + "/src/b c.c", d = ws + "/src/d.h";
    auto* pending = static_cast<CPanePlaceholder*>(frame->GetRightPane(0));
    StubContent changes;
    changes.wnd = pending->GetContent();
    pending->SetSelectionSource(&changes);
    struct Case
    {
        bool inPending;
        std::vector<std::wstring> specs;
        const wchar_t* args;
        std::string want;
    } cases[] = {
        // The pending pane names every opened file, the depot pane those
        // within its selected specs; one argument per path either way.
        {true, {}, L"-x %O", "-x\n" + a + "\n" + b + "\n" + d + "\n\n"},
        {true, {}, L"%o", a + "\n\n" + b + "\n\n" + d + "\n\n"},
        {false, {L"//depot/src/..."}, L"%O", b + "\n" + d + "\n\n"},
        {false, {L"//depot/e.txt", L"//depot/a.txt"}, L"%o", a + "\n\n"},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove(record);
        // The event decides which pane's selection the tool takes, so it is sent anew for each
        // case.
        wxChildFocusEvent focus(c.inPending ? changes.wnd : stub.wnd);
        (c.inPending ? pending : depot)->ProcessWindowEvent(focus);
        stub.specs = c.specs;
        Tool(0, L"Opened", rec, c.args);
        s.SetToolIsRefresh(0, 1);
        frame->OnToolCommand(ID_TOOL_FIRST);
        EXPECT_EQ(Recorded(), c.want) << c.args;
        EXPECT_TRUE(boxes.empty())
            << c.args << (boxes.empty() ? std::string() : wxString(boxes[0]).utf8_string());
        boxes.clear();
    }
    // The lock is given back after the series.
    int key = 0;
    // The lock can be taken only while nobody holds it, so a series that kept it would make this
    // fail.
    EXPECT_TRUE(state.GetServerLock(key));
    state.ReleaseServerLock(key);

    // Nothing opened within the selection, a depot pane without a
    // selection, and a busy server: nothing runs, the user is told.
    std::filesystem::remove(record);
    Tool(0, L"Opened", rec, L"%O");
    stub.specs = {L"//depot/e.txt"};
    frame->OnToolCommand(ID_TOOL_FIRST);
    stub.specs.clear();
    frame->OnToolCommand(ID_TOOL_FIRST);
    stub.specs = {L"//depot/..."};
    // Holding the lock here plays a busy server. The selection has opened files, so the lock alone
    // is what stops this run.
    ASSERT_TRUE(state.GetServerLock(key));
    frame->OnToolCommand(ID_TOOL_FIRST);
    state.ReleaseServerLock(key);
    EXPECT_FALSE(std::filesystem::exists(record));
    ASSERT_EQ(boxes.size(), 3u);
    for (const std::wstring& box : boxes)
        EXPECT_NE(box.find(L"No opened files"), std::wstring::npos) << box;
    Tool(0, L"Opened", rec, L"%o");
    boxes.clear();
    stub.specs = {L"//depot/e.txt"};
    frame->OnToolCommand(ID_TOOL_FIRST);
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_EQ(boxes.size(), 1u);

    pending->SetSelectionSource(nullptr);
    kill(pid, SIGTERM);
    // waitpid collects the ended server, which would otherwise stay behind as a zombie process
    // until the test program ends.
    waitpid(pid, nullptr, 0);
}

// An opened file whose workspace file cannot be looked up is left out of
// the command line, and a status line says which.
TEST_F(ToolsFixture, OpenedFileThatCannotBeLookedUpIsLeftOutAndTold)
{
    const std::string ws = home + "/ws", portFile = home + "/port",
                      depotFile = home + "/depot.json";
    // The "failures" part makes the server refuse fstat for d.h only. Both files are still listed
    // as opened, so the error comes when the workspace path is looked up and not before.
    std::ofstream(depotFile) << R"({"users": [{"name": "bob"}],
      "clients": [{"name": "ws", "owner": "bob", "root": ")"
                             << ws << R"(", "view": ["//depot/... //ws/..."], "have": "head"}],
      "changes": [{"change": 1, "user": "bob", "client": "ws", "desc": "Import.", "files": [
        {"path": "//depot/a.txt", "content": "a\n"}, {"path": "//depot/d.h", "content": "d\n"}]}],
      "opened": [{"client": "ws", "path": "//depot/a.txt"}, {"client": "ws", "path": "//depot/d.h"}],
      "failures": {"fstat //depot/d.h": {"severity": 3, "subsystem": 6, "number": 1,
                                         "fmt": "You don't have permission for this operation."}}})";
    pid_t pid = 0;
    const int port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--depot",
                                      depotFile, "--port-file", portFile, "--idle-timeout", "0"},
                                     portFile, pid);
    ASSERT_NE(port, 0);
    state.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(port), true, false, false);
    state.SetClientRoot(std::wstring(ws.begin(), ws.end()));
    std::filesystem::create_directory(ws);
    // The main window's status lines, caught on their way.
    struct StatusCatcher : ReplyTarget
    {
        intptr_t OnBusMessage(BusMessage& m) override
        {
            // TakePayload hands the text over from the message, so it is read once and its content
            // kept in lines. Other messages are let through with 0.
            if (m.message == WM_STATUS_TEXT)
                if (auto text = m.TakePayload<CQxStatusText>()) lines.push_back(text->text);
            return 0;
        }
        std::vector<std::wstring> lines;
    } catcher;
    WxMessageBus bus;
    MessageBus::SetCurrent(&bus);
    // From here the state's main window is the catcher, so status texts sent to it land in lines
    // and not in the frame's status pane.
    state.SetMainWindow(bus.Register(&catcher));
    auto* pending = static_cast<CPanePlaceholder*>(frame->GetRightPane(0));
    StubContent changes;
    changes.wnd = pending->GetContent();
    pending->SetSelectionSource(&changes);
    wxChildFocusEvent focus(changes.wnd);
    pending->ProcessWindowEvent(focus);
    Tool(0, L"Opened", std::wstring(recorder.begin(), recorder.end()), L"%O");
    state.m_Settings.SetToolIsRefresh(0, 1); // waits for the tool
    frame->OnToolCommand(ID_TOOL_FIRST);
    EXPECT_EQ(Recorded(), ws + "/a.txt\n\n");
    EXPECT_TRUE(boxes.empty());
    const std::wstring told =
        FormatStringResource(IDS_TOOL_OPENED_FILE_LEFT_OUT, {L"//depot/d.h"}).ToStdWstring();
    EXPECT_TRUE(PumpUntil(
        [&] {
            return std::find(catcher.lines.begin(), catcher.lines.end(), told) !=
                   catcher.lines.end();
        }));
    // The window and the bus are taken back before the local catcher and bus go out of scope, so
    // nothing is sent to them afterwards.
    state.SetMainWindow(0);
    MessageBus::SetCurrent(nullptr);
    pending->SetSelectionSource(nullptr);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

TEST_F(ToolsFixture, ContextMenuTakesTheMarkedEntriesThatFit)
{
    CQxSettings& s = state.m_Settings;
    Tool(0, L"Files", L"t", L"%F");
    Tool(1, L"Plain", L"t", L"");
    Tool(2, L"Group", L"", L"", 1);
    Tool(3, L"Label", L"t", L"%a");
    Tool(4, L"Depot", L"t", L"%D");
    // "Plain" is not marked, so it stays out even though it takes no placeholder and would fit any
    // selection.
    for (int i : {0, 2, 3, 4})
        s.SetToolOnContext(i, 1);
    // Nothing selected: only the depot-path entry's rule fails too, so the
    // menu gets nothing, not even a separator.
    wxMenu none;
    frame->AppendToolsToContextMenu(&none);
    EXPECT_EQ(none.GetMenuItemCount(), 0u);

    stub.local = {L"/ws/a"};
    wxMenu some;
    frame->AppendToolsToContextMenu(&some);
    // With one item selected, "Files" and "Depot" fit and "Label" with its "%a" does not. The
    // heading stays because an entry below it is left, and the ids still follow the slots: slot 4
    // gives 58005.
    EXPECT_EQ(Labels(&some),
              (std::vector<std::string>{"-", "Files=58001", "Group:", " Depot=58005"}));
}

// The window's close raises quitting, which ends the wait for the
// capture.
TEST_F(ToolsFixture, ClosingTheWindowEndsTheCaptureAndLeavesTheToolRunning)
{
    const std::string script = home + "/slow.sh";
    std::ofstream(script) << "echo first\nsleep 3\necho late > '" << record << "'\n";
    Tool(0, L"Slow", L"/bin/sh", std::wstring(script.begin(), script.end()));
    state.m_Settings.SetToolIsOutput2Status(0, 1);
    wxTimer close;
    // OnToolCommand handles events while it waits for the output, so the timer fires in the middle
    // of that wait, after "first" and well before the script's sleep is over.
    close.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { state.m_ServerState.SetQuitting(); });
    close.StartOnce(300);
    const auto start = std::chrono::steady_clock::now();
    frame->OnToolCommand(ID_TOOL_FIRST);
    // The script needs three seconds, so returning in under two shows that the wait was given up
    // and not finished.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Quitting is cleared again so that it does not hold for the rest of the test. The state must
    // then be free, which shows that the broken-off wait released its key.
    state.m_ServerState.Clear();
    EXPECT_FALSE(state.m_ServerState.IsBusy()) << "the wait gave its key back";
    EXPECT_EQ(StatusRows().back(), L"first");
    // The tool goes on by itself.
    EXPECT_TRUE(PumpUntil([this] { return std::filesystem::exists(record); }, 6000));
}

// Customize Tools opens the editor on the stored tools; the Tools menu
// follows what OK stored, and stays as it was after Cancel.
TEST_F(ToolsFixture, CustomizeToolsEditsTheImportedToolsAndTheMenuFollows)
{
    wxString error;
    frame->ImportToolsFile(QUORL_DEMO_TOOLS, error);
    ASSERT_TRUE(error.empty()) << error;
    const size_t items = frame->GetToolsMenu()->GetMenuItemCount();
    // Runs steps in the editor once it is up, then clicks button.
    auto inEditor = [&](std::function<void(CToolsDlg&)> steps, int button)
    {
        // The customize command does not return while the editor is open, so the steps are queued
        // before it is sent. The function looks for a modal editor and queues itself again until
        // there is one, and so comes to run in the editor's own event loop.
        auto find = std::make_shared<std::function<void()>>();
        *find = [&, steps, button, find]
        {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* editor = dynamic_cast<CToolsDlg*>(w); editor && editor->IsModal())
                {
                    steps(*editor);
                    wxCommandEvent click(wxEVT_BUTTON, button);
                    // The click goes to the button's handler, so the editor closes on the path a
                    // user's click takes, and the command sent below can return.
                    editor->FindWindow(button)->GetEventHandler()->ProcessEvent(click);
                    *find = nullptr;
                    return;
                }
            frame->CallAfter([find] { (*find)(); });
        };
        frame->CallAfter([find] { (*find)(); });
        wxCommandEvent customize(wxEVT_MENU, ToWx(ID_TOOLS_CUSTOMIZE));
        frame->ProcessWindowEvent(customize);
    };
    std::wstring first;
    inEditor(
        [&](CToolsDlg& editor)
        {
            // The first run removes the row and cancels, so the same tool is again at row 0 in the
            // second run, and this text still names the tool that OK then removes.
            first = editor.List().At(0).text;
            editor.Select(0);
            editor.OnRemove();
        },
        wxID_CANCEL);
    EXPECT_EQ(frame->GetToolsMenu()->GetMenuItemCount(), items);
    inEditor(
        [&](CToolsDlg& editor)
        {
            SaveScreenshot("quorl-tools-editor-frame.png", &editor);
            editor.Select(0);
            editor.OnRemove();
        },
        wxID_OK);
    wxMenu* menu = frame->GetToolsMenu();
    EXPECT_EQ(menu->GetMenuItemCount(), items - 1);
    // The remaining tools move up to slots 0 and 1, so it is the highest id that goes, although
    // the first tool was removed. The labels are checked as well, to show that the right one is
    // gone.
    EXPECT_EQ(menu->FindChildItem(ToWx(ID_TOOL_FIRST + 2)), nullptr);
    for (wxMenuItem* item : menu->GetMenuItems())
        EXPECT_NE(item->GetItemLabel().ToStdWstring(), first);
    EXPECT_TRUE(boxes.empty());
}
