// The folder-diff result list: the rows read from a summary output, a
// cell read back as a file and what its copy writes, the stored widths,
// and the window opened through the program's seam: the compare button
// and context menu per row and column, the copy, the whole output in a
// describe window, and the closing report with the widths kept.
#include "CDiff2Output.h"
#include "CFileInfoDlg.h"
#include "CQxOperationDialogs.h"
#include "CSpecDescDlg.h"
#include "CViewerDlg.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "IQxWindowHost.h"
#include "QxResourceIds.h"
#include "QxSound.h"
#include "QxWideText.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace guiplatform;
using Row = CDiff2Output::Row;

namespace
{
// Index 0 is the left side and index 1 the right. Both end in a slash, so cutting one from a path
// leaves a name relative to the folder.
const std::array<std::wstring, 2> kPrefixes = {L"//depot/x/", L"//depot/y/"};

// The main window's side: its modeless windows and the status bar.
struct RecordingHost : IQxWindowHost
{
    void AddModelessWindow(wxWindow* w) override { kept.push_back(w); }
    // The window leaves the list before it is destroyed, so kept does not hold a pointer to a
    // deleted window.
    void ModelessClosed(wxWindow* w) override
    {
        kept.erase(std::remove(kept.begin(), kept.end(), w), kept.end());
        w->Destroy();
    }
    // Tests read this text to follow a compare: it holds the running message after the start and
    // is empty again once the reply is in.
    void SetStatusBarText(const wxString& t) override { status = t; }
    void DelayAutoRefresh() override {}
    void SetPanesRedraw(bool) override {}
    bool PrintText(const wxString&, const wxString&) override { return true; }
    void PageSetup() override {}
    wxString GetFindText() const override { return wxString(); }
    int GetFindFlags() const override { return 0; }
    void ShowPreferencesPage(uint32_t) override {}
    void PostFrameCommand(uint32_t) override {}
    bool InHistoryMode() const override { return false; }
    bool HasMorvaneTools() const override { return false; }

    std::vector<wxWindow*> kept;
    wxString status;
};
} // namespace

TEST(Diff2OutputRows, EachSideLosesItsPrefixAndAMissingSideIsNotComparable)
{
    // U+FFFD, the Unicode replacement character, held as a std::wstring so that the expected cells
    // can be joined with +.
    const std::wstring bad(1, wchar_t(0xFFFD));
    const struct
    {
        std::string line; // UTF-8, as the compare collects it
        Row row;
    } cases[] = {
        {"==== //depot/x/a.txt#1 (text) - //depot/y/a.txt#2 (text) ====\n",
         {L"a.txt#1 (text)", L"a.txt#2 (text)", true}},
        {"==== //depot/x/a.txt#1 (text) - <none> ====\n", {L"a.txt#1 (text)", L"   <none>", false}},
        {"==== <none> - //depot/y/new.txt#1 (text) ====\n",
         {L"   <none>", L"new.txt#1 (text)", false}},
        // A file of another folder keeps its full path.
        {"==== //other/x/b.c#3 (text) - //other/y/b.c#1 (ktext) ====\n",
         {L"//other/x/b.c#3 (text)", L"//other/y/b.c#1 (ktext)", true}},
        // The separator is looked for after the '#', past a " - " in a name.
        {"==== //depot/x/a - b.txt#1 (text) - //depot/y/a - b.txt#1 (text) ==== content\n",
         {L"a - b.txt#1 (text)", L"a - b.txt#1 (text)", true}},
        {"==== //depot/x/c.txt#4 (binary) - //depot/y/c.txt#4 (binary) ==== content\r\n",
         {L"c.txt#4 (binary)", L"c.txt#4 (binary)", true}},
        // Names beyond ASCII come out whole, in two, three and four bytes.
        {"==== //depot/x/gr\xC3\xBC\xC3\x9F/\xE6\x97\xA5.txt#1 (text) - "
         "//depot/y/\xF0\x9F\x98\x80 - \xE2\x82\xAC.txt#2 (text) ==== content\n",
         {L"gr\u00FC\u00DF/\u65E5.txt#1 (text)", L"\U0001F600 - \u20AC.txt#2 (text)", true}},
        // A character cut in the middle reads as one mark per byte; the
        // parts around it are found as before.
        {"==== //depot/x/a\xE6\x97#1 (text) - //depot/y/b\xC3#1 (text) ====\n",
         {L"a" + bad + bad + L"#1 (text)", L"b" + bad + L"#1 (text)", true}},
        {"==== <none> - //depot/y/\xE6\x97\n", {L"   <none>", bad + bad, false}},
    };
    for (const auto& c : cases)
    {
        // The table's one-line texts end in a line feed, as ParseRows counts only finished lines.
        // The row count is asserted first because the checks below index rows[0].
        const std::vector<Row> rows = CDiff2Output::ParseRows(c.line, kPrefixes);
        ASSERT_EQ(rows.size(), 1u) << c.line;
        EXPECT_EQ(rows[0].left, c.row.left) << c.line;
        EXPECT_EQ(rows[0].right, c.row.right) << c.line;
        EXPECT_EQ(rows[0].comparable, c.row.comparable) << c.line;
    }
    // Text after the last line feed is not a line yet, even one cut in a
    // character; an empty line pairs nothing.
    for (const char* last :
         {"==== <none> - //depot/y/b#1 (text) ====", "==== <none> - //depot/y/\xE6"})
    {
        // The text is one finished row, one empty line and an unfinished tail. Only the first may
        // count, so the result is one row, not two or three.
        const std::vector<Row> rows = CDiff2Output::ParseRows(
            std::string("==== //depot/x/a.txt#1 (text) - <none> ====\n\n") + last, kPrefixes);
        ASSERT_EQ(rows.size(), 1u) << last;
        EXPECT_EQ(rows[0].left, L"a.txt#1 (text)");
    }
    // A prefix beyond ASCII is cut from its paths.
    const std::vector<Row> rows = CDiff2Output::ParseRows(
        "==== //d\xC3\xA9p\xC3\xB4t/a.c#1 (text) - //depot/y/a.c#1 (text) ====\n",
        {L"//d\u00E9p\u00F4t/", L"//depot/y/"});
    // The prefix is 8 characters but 10 bytes in UTF-8. Cutting 8 bytes would leave "t/a.c#1
    // (text)" and cutting 10 characters would leave "c#1 (text)", so text and prefix must be
    // measured in the same unit.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].left, L"a.c#1 (text)");
}

TEST(Diff2OutputCells, ACellReadsBackAsAFileAndItsCopyNeverWritesRevisionZero)
{
    const struct
    {
        const wchar_t* cell;
        const wchar_t* path;
        int revision;
        const wchar_t* type;
        const wchar_t* copy;
    } cases[] = {
        {L"a.txt#2 (text)", L"//depot/x/a.txt", 2, L"text", L"//depot/x/a.txt#2"},
        {L"//other/b.c#3 (ktext)", L"//other/b.c", 3, L"ktext", L"//other/b.c#3"},
        // Without a revision (or with #0) the copy is the path alone:
        // "#0" pasted into a sync would remove the file.
        {L"sub/c.txt", L"//depot/x/sub/c.txt", CDiff2Output::kNoRevision, L"",
         L"//depot/x/sub/c.txt"},
        {L"d.txt#0 (text)", L"//depot/x/d.txt", CDiff2Output::kNoRevision, L"text",
         L"//depot/x/d.txt"},
        {L"e (1).txt#5 (binary+F)", L"//depot/x/e (1).txt", 5, L"binary+F",
         L"//depot/x/e (1).txt#5"},
    };
    for (const auto& c : cases)
    {
        // The prefix goes back in front of a relative cell, so "a.txt#2 (text)" becomes
        // //depot/x/a.txt. A cell that already starts with // kept its full path and must not get
        // the prefix a second time.
        const CDiff2Output::File file = CDiff2Output::CellToFile(c.cell, kPrefixes[0]);
        EXPECT_EQ(file.path, c.path) << c.cell;
        // A cell with no '#' and a cell with "#0" both give kNoRevision, so code using the file
        // has one value to test for.
        EXPECT_EQ(file.revision, c.revision) << c.cell;
        // The name in "e (1).txt#5 (binary+F)" has parentheses of its own. The type must come from
        // the pair after the revision, giving "binary+F" and not "1".
        EXPECT_EQ(file.type, c.type) << c.cell;
        // The copy is built from the parsed file rather than from the cell, so it has the full
        // path and the revision but leaves out the type.
        EXPECT_EQ(CDiff2Output::CopyText(file), c.copy) << c.cell;
    }
}

TEST(Diff2OutputSpecs, OnlyALocalPathEndingInTheWildcardIsALocalFolder)
{
    const struct
    {
        const wchar_t* spec;
        const wchar_t* folder;
    } cases[] = {
        {L"/home/u/ws/src/...", L"/home/u/ws/src"},
        {L"//depot/src/...", L""},
        {L"/home/u/ws/src", L""},
        {L"src/...", L""},
        {L"/...", L""},
    };
    // An accepted path loses its closing "/...". An empty result means not a local folder: two
    // leading slashes mark a depot path, "src/..." is not absolute, and "/..." would leave no
    // folder name.
    for (const auto& c : cases)
        EXPECT_EQ(CDiff2Output::LocalFolder(c.spec), c.folder) << c.spec;
}

TEST(Diff2OutputWidths, StoredWidthsWithTheirDefaultsAndFloor)
{
    const struct
    {
        const wchar_t* stored;
        std::array<int, 2> widths;
    } cases[] = {
        {L"", {120, 3000}},
        {L"0,0,0,0,0,0,0,0,0,0", {120, 3000}},
        {L"200,400,0,0,0,0,0,0,0,0", {200, 400}},
        {L"-3,2,0,0,0,0,0,0,0,0", {5, 5}},
    };
    // The first two numbers of the stored list are the column widths. Zero or a missing value
    // takes the default, 120 or 3000, while other values are raised to at least 5, so "-3,2" gives
    // 5 and 5.
    for (const auto& c : cases)
        EXPECT_EQ(CDiff2Output::InitialWidths(c.stored), c.widths) << c.stored;
    // Counts the characters before the closing "...", here the 10 of "//depot/x/". A path without
    // the wildcard gives 0, so nothing would be cut from its cells.
    EXPECT_EQ(CDiff2Output::PrefixLength(L"//depot/x/..."), 10u);
    EXPECT_EQ(CDiff2Output::PrefixLength(L"//depot/x/a.txt"), 0u);
}

namespace
{
// Row 0 has both sides, row 1 lacks the right, row 2 lacks the left, and row 3 has a left path
// without a revision. The tests below address the rows by these indexes.
const std::string kOutput =
    "==== //depot/x/a.txt#1 (text) - //depot/y/a.txt#2 (text) ==== content\n"
    "==== //depot/x/gone.txt#1 (text) - <none> ====\n"
    "==== <none> - //depot/y/new.txt#1 (text) ====\n"
    "==== //depot/x/nohash - <none> ====\n";

// Opens real list windows under an owner frame that plays the main window. The host records
// modeless windows and status text, the sound hook records beeps, and the owner takes the closing
// message and destroys the sender. The message bus and host are set through static calls with
// pointers into this fixture, so they must be in place before a window opens and be cleared after
// the windows are gone.
class Diff2OutputWindow : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        bus = std::make_unique<WxMessageBus>();
        MessageBus::SetCurrent(bus.get());
        IQxWindowHost::Set(&host);
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        // The closing list sends its own pointer in the message's LParam. Other messages and a
        // null pointer are ignored. The address is recorded before Destroy, and tests may compare
        // it but not use the window behind it.
        owner->Bind(wxEVT_QX_MESSAGE,
                    [this](QxMessageEvent& e)
                    {
                        auto* window = reinterpret_cast<wxWindow*>(e.GetLParam());
                        if (e.GetMessage() != WM_DIFF2_OUTPUT_CLOSED || !window) return;
                        closed.push_back(window);
                        window->Destroy();
                    });
        owner->Show();
        SetSoundHook([this](const std::string& event, bool) { sounds.push_back(event); });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is removed before the fixture goes away.
        SetSoundHook(nullptr);
        // ModelessClosed erases from host.kept, which would invalidate the iterators of a loop
        // over that vector, so the loop walks a copy.
        for (wxWindow* w : std::vector<wxWindow*>(host.kept))
            host.ModelessClosed(w);
        // Destroy on a top-level window only queues the deletion. The pump lets it happen while
        // the host and bus are still set, and those are cleared after it.
        owner->Destroy();
        PumpIdle();
        IQxWindowHost::Set(nullptr);
        MessageBus::SetCurrent(nullptr);
        bus.reset();
        DialogsFixture::TearDown();
    }
    // Goes through the same call as the program, with the two folders that kOutput's paths lie in.
    // The dialogs object ends with this function while the window lives on. A window of another
    // type comes back as null, so callers assert the result before using it.
    CDiff2Output* Open(const std::string& text = kOutput)
    {
        CQxOperationDialogs dialogs(*owner);
        CQxFrameDialogs::Diff2Output output;
        output.text = text;
        output.leftPath = L"//depot/x/...";
        output.rightPath = L"//depot/y/...";
        output.title = L"Differences: //depot/x/... <> //depot/y/...";
        auto* window = dynamic_cast<CDiff2Output*>(dialogs.OpenDiff2Output(owner, output));
        EXPECT_NE(window, nullptr);
        return window;
    }
    static void Select(CDiff2Output& window, long row)
    {
        // The same flags serve as state and mask, so both selection and focus are switched on for
        // the row. The pump then lets the window react before the caller looks at its buttons or
        // menu.
        window.GetList()->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        PumpIdle();
    }
    // Turns wx ids back into the program's command ids and drops separators, so a comparison
    // covers which commands are offered and in what order, not how they are grouped.
    static std::vector<uint32_t> Items(wxMenu& menu)
    {
        std::vector<uint32_t> ids;
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator()) ids.push_back(CommandIds::FromWx(item->GetId()));
        return ids;
    }

    std::unique_ptr<WxMessageBus> bus;
    RecordingHost host;
    wxFrame* owner = nullptr;
    // Addresses of windows that have reported their closing and are being destroyed.
    std::vector<wxWindow*> closed;
    std::vector<std::string> sounds;
};
} // namespace

TEST_F(Diff2OutputWindow, TheRowsOfferWhatTheirCellsAllow)
{
    CDiff2Output* window = Open();
    ASSERT_NE(window, nullptr);
    wxListCtrl& list = *window->GetList();
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(0, 0), "a.txt#1 (text)");
    EXPECT_EQ(list.GetItemText(0, 1), "a.txt#2 (text)");
    // The three leading spaces belong to the cell text and must survive its way into the control.
    EXPECT_EQ(list.GetItemText(2, 0), "   <none>");
    EXPECT_EQ(window->GetTitle(), "Differences: //depot/x/... <> //depot/y/...");
    wxWindow* compare = window->FindWindow(CommandIds::ToWx(IDC_DIFF2_OUTPUT_COMPARE));
    ASSERT_NE(compare, nullptr);

    // The companion client is not here: no revision graph, no annotation.
    const std::vector<uint32_t> fileItems = {ID_EDIT_COPY, ID_STATUS_FIND_IN_DEPOT,
                                             IDC_DIFF2_OUTPUT_VIEW, IDC_DIFF2_OUTPUT_FILE_INFO,
                                             ID_FILE_HISTORY};
    std::vector<uint32_t> comparable = {IDC_DIFF2_OUTPUT_COMPARE};
    comparable.insert(comparable.end(), fileItems.begin(), fileItems.end());
    comparable.push_back(IDC_DIFF2_OUTPUT_WHOLE);
    std::vector<uint32_t> files = fileItems;
    files.push_back(IDC_DIFF2_OUTPUT_WHOLE);
    const std::vector<uint32_t> wholeOnly = {IDC_DIFF2_OUTPUT_WHOLE};
    const struct
    {
        long row;
        int column;
        bool compareEnabled;
        std::vector<uint32_t> items;
    } cases[] = {
        {0, 0, true, comparable}, {0, 1, true, comparable}, {1, 0, false, files},
        {1, 1, false, wholeOnly}, {2, 0, false, wholeOnly}, {2, 1, false, files},
    };
    for (const auto& c : cases)
    {
        Select(*window, c.row);
        EXPECT_EQ(compare->IsEnabled(), c.compareEnabled) << c.row;
        std::unique_ptr<wxMenu> menu(window->BuildContextMenu(c.column));
        EXPECT_EQ(Items(*menu), c.items) << c.row << " " << c.column;
    }
    // A missing side's row only beeps and starts nothing.
    Select(*window, 1);
    // Emptied first, so that an empty status after Compare shows that no compare was started.
    host.status.clear();
    window->Compare();
    // The count runs from SetUp, so it also shows that selecting rows and building the menus above
    // made no sound.
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(host.status.empty());

    SaveScreenshot("quorl-diff2-output.png", window);
}

TEST_F(Diff2OutputWindow, CopyWritesThePathAloneForACellWithoutRevision)
{
    CDiff2Output* window = Open();
    ASSERT_NE(window, nullptr);
    const struct
    {
        long row;
        int column;
        const char* text;
    } cases[] = {{0, 1, "//depot/y/a.txt#2"}, {3, 0, "//depot/x/nohash"}};
    for (const auto& c : cases)
    {
        Select(*window, c.row);
        // Building the menu also tells the window which column was clicked. RunCommand takes no
        // column, so without this step the copy would not know which of the row's two cells is
        // meant.
        std::unique_ptr<wxMenu> menu(window->BuildContextMenu(c.column));
        window->RunCommand(ID_EDIT_COPY);
        // The clipboard has to be open for GetData, and it is closed again before the next round
        // so that the window's own copy can open it.
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTextDataObject data;
        EXPECT_TRUE(wxTheClipboard->GetData(data));
        wxTheClipboard->Close();
        EXPECT_EQ(data.GetText(), c.text);
    }
}

TEST_F(Diff2OutputWindow, WholeOutputAndClosingKeepTheWidths)
{
    CDiff2Output* window = Open();
    ASSERT_NE(window, nullptr);
    // The describe window is modeless and registers with the host, which is why it is looked for
    // in host.kept. Its subject is the two paths alone, while its caption is the list's whole
    // title.
    window->RunCommand(IDC_DIFF2_OUTPUT_WHOLE);
    CSpecDescDlg* describe = nullptr;
    for (wxWindow* w : host.kept)
        if (auto* d = dynamic_cast<CSpecDescDlg*>(w)) describe = d;
    ASSERT_NE(describe, nullptr);
    EXPECT_EQ(describe->m_Subject, "//depot/x/... <> //depot/y/...");
    EXPECT_EQ(describe->m_Caption, window->GetTitle());

    // 210 differs from the default of 120, so finding it in the second window shows that it was
    // stored and read back.
    window->GetList()->SetColumnWidth(0, 210);
    Click(window, wxID_CANCEL);
    // The close reaches the owner as a message, so the test waits for it. The pump further down
    // then gives the queued deletion a chance to run before a new list is opened.
    ASSERT_TRUE(PumpUntil([&] { return !closed.empty(); }, 3000));
    EXPECT_EQ(closed[0], window);
    PumpIdle();

    CDiff2Output* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetList()->GetColumnWidth(0), 210);
}

// The right column is sized from the longest cells without shaping each:
// a cell drawn widest though shorter in characters than many narrow ones
// must still fit, whether its characters are ASCII or not.
TEST_F(Diff2OutputWindow, TheRightColumnFitsTheWidestDrawnCell)
{
    // The wide cell has 39 characters, 30 broad letters and "#1 (text)", against 70 or 71 in the
    // narrow rows. Choosing by character count alone would measure only the rows of 'i'. The
    // Cyrillic letter repeats the case outside ASCII.
    for (const std::wstring& wide :
         {std::wstring(30, L'W') + L"#1 (text)", std::wstring(30, L'\u0416') + L"#1 (text)"})
    {
        std::wstring text;
        for (int i = 0; i < 30; ++i)
            text += L"==== //depot/x/a" + std::to_wstring(i) + L"#1 (text) - //depot/y/" +
                    std::wstring(60, L'i') + std::to_wstring(i) + L"#1 (text) ====\n";
        text += L"==== //depot/x/w#1 (text) - //depot/y/" + wide + L" ====\n";
        CDiff2Output* window = Open(Utf8FromWide(text));
        ASSERT_NE(window, nullptr);
        wxListCtrl* list = window->GetList();
        // The loop's 30 narrow rows and the wide one, which therefore sits at index 30.
        ASSERT_EQ(list->GetItemCount(), 31);
        EXPECT_EQ(list->GetItemText(30, 1), wxString(wide));
        // Measured with the list's own font. Both a wide and a narrow cell are checked, as either
        // could turn out the longer when drawn.
        EXPECT_GE(list->GetColumnWidth(1), list->GetTextExtent(wxString(wide)).GetWidth());
        EXPECT_GE(list->GetColumnWidth(1), list->GetTextExtent(list->GetItemText(0, 1)).GetWidth());
    }
}

// The list's own layout waits for the show; the size it is shown at must
// still reach it: its parts fill it and it scrolls to its last row.
TEST_F(Diff2OutputWindow, TheShownListIsLaidOutForItsSizeAndScrolls)
{
    std::string text;
    // 300 rows are meant to be more than one page holds, so that reaching the last one needs
    // scrolling. The check on the page size below confirms it.
    for (int i = 0; i < 300; ++i)
        text += "==== //depot/x/f" + std::to_string(i) + "#1 (text) - //depot/y/f" +
                std::to_string(i) + "#2 (text) ==== content\n";
    CDiff2Output* window = Open(text);
    ASSERT_NE(window, nullptr);
    wxListCtrl* list = window->GetList();
    // Sizes read before the list is on screen and its events are handled could still be those from
    // before the layout.
    ASSERT_TRUE(PumpUntil([&] { return list->IsShownOnScreen() && NoEventsPending(); }));
    PumpIdle();
    const int width = list->GetClientSize().GetWidth();
    ASSERT_GT(width, 100);
    // A control built from child windows must have stretched them to the full client width. Hidden
    // children are passed over, as they need not have been laid out.
    for (const wxWindow* part : list->GetChildren())
        if (part->IsShown()) EXPECT_EQ(part->GetSize().GetWidth(), width) << part->GetName();
    const int page = list->GetCountPerPage();
    EXPECT_GT(page, 0);
    EXPECT_LT(page, 300);
    list->EnsureVisible(299);
    PumpIdle();
    // With a page of 20, showing row 299 puts row 280 at the top. The extra 1 allows 279, for a
    // last row that is only partly counted in the page.
    EXPECT_GE(list->GetTopItem(), 300 - page - 1);
}

namespace
{
// The demo depot's server as alice on ws, for the compare of a row.
class Diff2OutputCompare : public Diff2OutputWindow
{
protected:
    // The server picks its port and reports it through the port file, and StartTestServer fills in
    // pid for TearDown. The environment is set before LoadSettings so that the settings loaded
    // there can take up this server, user and client.
    void SetUp() override
    {
        Diff2OutputWindow::SetUp();
        const std::string portFile = home + "/port";
        port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo",
                                "--demo-root", home + "/ws", "--port-file", portFile},
                               portFile, pid);
        // A failed assertion here skips the test body, but GoogleTest still calls TearDown, which
        // therefore has to cope with a server that did not start.
        ASSERT_NE(port, 0);
        setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        setenv("QXUSER", "alice", 1);
        setenv("QXCLIENT", "ws", 1);
        state->m_Settings.LoadSettings();
        // A diff program that ends at once.
        state->m_Settings.SetDiffApp(L"true");
    }
    void TearDown() override
    {
        // The windows go first, while the server they may still be talking to is running.
        Diff2OutputWindow::TearDown();
        // A pid of 0 means no server was started. It must not reach kill, where 0 addresses the
        // whole process group and would end the test run itself.
        if (pid)
        {
            kill(pid, SIGTERM);
            // Collects the ended child, so that it does not stay behind as a zombie for the rest
            // of the run.
            waitpid(pid, nullptr, 0);
        }
        // The environment belongs to the whole process, so leftover values would reach later
        // tests.
        for (const char* name : {"QXPORT", "QXUSER", "QXCLIENT"})
            unsetenv(name);
    }

    int port = 0;
    pid_t pid = 0;
};
} // namespace

TEST_F(Diff2OutputCompare, ADoubleClickComparesTheRowLikeTheButton)
{
    // Opened by hand rather than through Open, as both sides here are the same depot folder and
    // the row compares two revisions of one file.
    CQxOperationDialogs dialogs(*owner);
    CQxFrameDialogs::Diff2Output output;
    output.text = "==== //depot/src/main.c#1 (text) - //depot/src/main.c#2 (text) ==== content\n";
    output.leftPath = L"//depot/src/...";
    output.rightPath = L"//depot/src/...";
    auto* window = dynamic_cast<CDiff2Output*>(dialogs.OpenDiff2Output(owner, output));
    ASSERT_NE(window, nullptr);
    Select(*window, 0);
    // The activation is built and sent by hand, without mouse input. ProcessEvent runs the
    // handlers before it returns, so the running message can be checked straight after it.
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, window->GetList()->GetId());
    activate.SetEventObject(window->GetList());
    activate.m_itemIndex = 0;
    window->GetList()->GetEventHandler()->ProcessEvent(activate);
    // The compare started (its status shown) and its reply came back.
    EXPECT_EQ(host.status, LoadStringResource(IDS_DEPOT_DIFF2_RUNNING));
    EXPECT_TRUE(PumpUntil([&] { return host.status.empty(); }, 15000)) << host.status;
}

TEST_F(Diff2OutputCompare, ALocalFolderIsShownInItsDepotFormAndARowOpensItsFileInformation)
{
    CQxOperationDialogs dialogs(*owner);
    CQxFrameDialogs::Diff2Output output;
    output.text = "==== //depot/src/main.c#1 (text) - //depot/src/main.c#2 (text) ==== content\n";
    output.leftPath = L"//depot/src/...";
    output.rightPath = std::wstring(wxString(home + "/ws/depot/src/...").ToStdWstring());
    auto* window = dynamic_cast<CDiff2Output*>(dialogs.OpenDiff2Output(owner, output));
    ASSERT_NE(window, nullptr);
    // Mapped by where: the right cell loses the depot prefix too.
    EXPECT_EQ(window->GetPrefixes()[1], L"//depot/src/");
    // The window keeps two forms of the side: the prefix is the depot path cut from the cells, and
    // the root is the local folder as given, without its wildcard.
    EXPECT_EQ(window->GetRoots()[1], wxString(home + "/ws/depot/src/").ToStdWstring());
    EXPECT_EQ(window->GetList()->GetItemText(0, 1), "main.c#2 (text)");

    Select(*window, 0);
    // Column 1 makes the right cell, the one from the mapped local folder, the file that the next
    // command asks about.
    std::unique_ptr<wxMenu> menu(window->BuildContextMenu(1));
    window->RunCommand(IDC_DIFF2_OUTPUT_FILE_INFO);
    ASSERT_TRUE(PumpUntil([&] { return !window->GetFileInfoWindows().empty(); }, 15000));
    auto* info = dynamic_cast<CFileInfoDlg*>(window->GetFileInfoWindows()[0]);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_DepotPath, "//depot/src/main.c");
    // The query gave the server lock back.
    int key = 0;
    // Taking the lock succeeds only if the query has released it. The test must release it in
    // turn, or later work on the server would find it held.
    ASSERT_TRUE(state->GetServerLock(key));
    state->ReleaseServerLock(key);
    // Closing it reports to the list, which destroys it.
    static_cast<wxWindow*>(info)->Close();
    EXPECT_TRUE(PumpUntil([&] { return window->GetFileInfoWindows().empty(); }, 3000));
}

TEST_F(Diff2OutputCompare, ViewHandsTheRevisionsCopyToTheChosenProgram)
{
    // The viewer a recording script, chosen as the newest recent one.
    const std::string script = home + "/viewer.sh", seen = home + "/seen";
    // The script writes to a .part file and renames it when done. The test waits for the final
    // name to exist, so it cannot read a half-written copy.
    std::ofstream(script) << "#!/bin/sh\ncat \"$1\" > '" << seen << ".part' && mv '" << seen
                          << ".part' '" << seen << "'\n";
    // A newly written file is not executable, and the script has to be started as a program.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    state->m_Settings.AddRecentViewer(wxString(script).ToStdWstring());
    CQxOperationDialogs dialogs(*owner);
    CQxFrameDialogs::Diff2Output output;
    output.text = "==== //depot/src/main.c#1 (text) - //depot/src/main.c#2 (text) ====\n";
    output.leftPath = output.rightPath = L"//depot/src/...";
    auto* window = dynamic_cast<CDiff2Output*>(dialogs.OpenDiff2Output(owner, output));
    ASSERT_NE(window, nullptr);
    Select(*window, 0);
    std::unique_ptr<wxMenu> menu(window->BuildContextMenu(0));
    wxString chooserTitle;
    // Queued before the command because RunCommand stays in the chooser's modal loop until it is
    // answered. The queued call runs inside that loop, notes the title and presses OK; queued
    // afterwards, it would come too late.
    window->CallAfter(
        [&]
        {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<CViewerDlg*>(w); d && d->IsModal())
                {
                    chooserTitle = d->GetTitle();
                    Click(d, wxID_OK);
                }
        });
    window->RunCommand(IDC_DIFF2_OUTPUT_VIEW);
    // The title is set only if a modal chooser was found, so this shows that the user was asked.
    EXPECT_FALSE(chooserTitle.empty());
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(seen); }, 15000));
    std::ifstream in(seen);
    const std::string copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The script copies the file named by its first argument, so content here means the viewer
    // received a readable file and not just a name.
    EXPECT_FALSE(copy.empty());
}
