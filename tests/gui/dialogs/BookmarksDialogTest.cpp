// The bookmarks editor: export then import gives the same entries back
// (the exporter's line passed over), the exported bytes read with
// Python's UTF-16 codec, a line with "@" before its description dropped
// with a warning and no slot, the 129th entry stopping the import with
// one line of the rest, the questions for a file without its header and
// for a bookmark before any heading, and headings named in the name form.
#include "CBookmarks.h"
#include "CQxListBox.h"
#include "CQxMenuListFile.h"
#include "CQxToolsFile.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
using Lines = std::vector<std::wstring>;

// Gives the editor a message bus and a main window to send status texts to. What the user would
// see ends up in shown for message boxes and in status for status texts, and answers holds the
// replies to coming questions.
class BookmarksDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        bus = std::make_unique<WxMessageBus>();
        MessageBus::SetCurrent(bus.get());
        main = new wxFrame(nullptr, wxID_ANY, "main");
        main->Bind(wxEVT_QX_MESSAGE,
                   [this](QxMessageEvent& e)
                   {
                       // Only status texts are kept; each message gets the result 0, whatever it
                       // is.
                       if (e.GetMessage() == WM_STATUS_TEXT)
                           if (auto text = e.TakePayload<CQxStatusText>())
                               status.push_back(text->text);
                       e.SetResult(0);
                   });
        state->SetMainWindow(WindowTarget::Attach(main));
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                shown.push_back(text.ToStdWstring());
                // With no replies queued a question is answered with yes, so a test that expects
                // no question must check shown as well.
                return answers.empty() ? IDYES : Next();
            });
    }
    // Undone in the reverse order of SetUp. Destroy on a frame only marks it for deletion, so
    // events are pumped to let it go while the bus still exists.
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        state->SetMainWindow(0);
        main->Destroy();
        PumpIdle();
        MessageBus::SetCurrent(nullptr);
        bus.reset();
        DialogsFixture::TearDown();
    }
    // Takes the replies in the order they were queued. The list must not be empty, which the hook
    // checks before calling.
    int Next()
    {
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // Writes from slot 0 and leaves the slots behind the given ones as they were. Clearing
    // therefore takes one empty entry for each slot in use.
    void Store(const std::vector<std::pair<std::wstring, int>>& slots)
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            state->m_Settings.SetBookmarkMenuName(int(i), slots[i].first);
            state->m_Settings.SetBookmarkIsSubMenu(int(i), slots[i].second);
        }
    }
    // Headings are marked with "[H] " so that they can be told from bookmarks in a comparison.
    // Empty slots are skipped, so gaps between entries do not show.
    Lines Stored() const
    {
        Lines out;
        for (int i = 0; i < CQxSettings::kBookmarkSlots; ++i)
            if (!state->m_Settings.GetBookmarkMenuName(i).empty())
                out.push_back((state->m_Settings.GetBookmarkIsSubMenu(i) ? L"[H] " : L"") +
                              state->m_Settings.GetBookmarkMenuName(i));
        return out;
    }
    // Runs the steps once the editor is open and then closes it with the given button. The button
    // is a wxWidgets id, while the result is compared with IDOK or IDCANCEL. An editor that stays
    // open is cancelled so that DoModal returns.
    int Run(CBookmarks& dialog, const std::function<void()>& steps, int button)
    {
        dialog.CallAfter(
            [&, steps, button]
            {
                steps();
                Click(&dialog, button);
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
        return dialog.DoModal();
    }
    std::string WriteFile(const std::string& name, const std::wstring& text)
    {
        const std::string path = home + "/" + name;
        // Opened as binary so that the line ends arrive exactly as given. The stream is a
        // temporary, closed at the end of this statement, so the file is complete when its path is
        // returned.
        std::ofstream(path, std::ios::binary) << CQxToolsFile::EncodeUtf16(text);
        return path;
    }

    std::unique_ptr<WxMessageBus> bus;
    wxFrame* main = nullptr;
    Lines shown, status;
    std::vector<int> answers;
};

// One entry of each kind: a plain bookmark, a heading, one with a description and one with a
// connection. The first stands before any heading, which makes an import of this list ask a
// question.
const std::vector<std::pair<std::wstring, int>> kSample = {
    {L"//depot/README.txt", 0},
    {L"Sources", 1},
    {L"//depot/src/...#All sources", 0},
    {L"tcp:1666 ws alice //depot/src/main.c", 0}};
} // namespace

TEST_F(BookmarksDialog, ExportThenImportGivesTheSameListAndTheBytesReadBack)
{
    Store(kSample);
    const std::string path = home + "/bookmarks.txt";
    {
        CBookmarks dialog(nullptr);
        // Takes the place of the file chooser; the import below gets the same path.
        dialog.m_PickFile = [&](bool, const wxString&, const wxString&) { return wxString(path); };
        EXPECT_EQ(Run(
                      dialog, [&] { dialog.OnExport(); }, wxID_CANCEL),
                  IDCANCEL);
    }
    // Python's own codec: the mark, the header, CR LF, " #" before a description.
    const std::string script = "python3 -c \"import sys; b=open(sys.argv[1],'rb').read(); "
                               "print(b[:2]==b'\\xff\\xfe', repr(b[2:].decode('utf-16-le')))\" '" +
                               path + "'";
    // The file is read by a separate program, so a mistake shared by the exporter and the importer
    // would still show.
    FILE* pipe = popen(script.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096] = {};
    const size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    const std::string user = wxString(state->m_Settings.GetUser(false)).utf8_string();
    // "True" stands for the two bytes of the byte order mark, and the rest is Python's repr, where
    // CR LF appears as \r\n. The heading is written as "#Sources", and the description stored as
    // "...#All sources" gets a blank before its "#", which the import has to take out again.
    EXPECT_EQ(std::string(buffer, got),
              "True '<Quorl Bookmarks>\\r\\nBookmarks of " + user +
                  "\\r\\n//depot/README.txt\\r\\n#Sources\\r\\n//depot/src/... #All "
                  "sources\\r\\ntcp:1666 ws alice //depot/src/main.c\\r\\n'\n");

    // Cleared, then imported: the same four, no entry made of the user line.
    Store({{L"", 0}, {L"", 0}, {L"", 0}, {L"", 0}});
    CBookmarks dialog(nullptr);
    dialog.m_PickFile = [&](bool, const wxString&, const wxString&) { return wxString(path); };
    answers = {IDYES};
    EXPECT_EQ(Run(
                  dialog, [&] { dialog.OnImport(); }, wxID_OK),
              IDOK);
    EXPECT_EQ(Stored(),
              (Lines{L"//depot/README.txt", L"[H] Sources", L"//depot/src/...#All sources",
                     L"tcp:1666 ws alice //depot/src/main.c"}));
    // Only the question for the bookmark before the first heading.
    EXPECT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
}

// With 125 slots filled, three of the 128 are free. The heading takes the 126th, the line with "@"
// and the empty line take none, and the next two bookmarks take the last two. The long line would
// be the 129th entry, so the import stops there and the line after it is not reached.
TEST_F(BookmarksDialog, AnImportDropsLinesWithAtTakingNoSlotAndStopsAtTheLastSlot)
{
    std::vector<std::pair<std::wstring, int>> slots;
    for (int i = 0; i < 125; ++i)
        slots.push_back({L"//depot/b" + std::to_wstring(i), 0});
    Store(slots);
    // Far longer than a message can sensibly show; the warning must quote only its first
    // kShownLength characters.
    const std::wstring rest(100000, L'y');
    const std::string path =
        WriteFile("in.txt", L"<Quorl Bookmarks>\r\n#Imported\r\n//depot/x@label #x\r\n\r\n"
                            L"//depot/one\n//depot/two #2nd\r\n" +
                                rest + L"\r\n//depot/never\r\n");
    CBookmarks dialog(nullptr);
    dialog.m_PickFile = [&](bool, const wxString&, const wxString&) { return wxString(path); };
    EXPECT_EQ(Run(
                  dialog, [&] { dialog.OnImport(); }, wxID_OK),
              IDOK);
    const Lines stored = Stored();
    ASSERT_EQ(stored.size(), 128u);
    // The imported entries follow the 125 that were there before, so an import adds to the list
    // and does not replace it. The line ended by LF alone is read like the others.
    EXPECT_EQ(Lines(stored.begin() + 125, stored.end()),
              (Lines{L"[H] Imported", L"//depot/one", L"//depot/two#2nd"}));
    EXPECT_EQ(shown, Lines{FormatStringResource(IDS_BOOKMARKS_IMPORT_FULL,
                                                {std::wstring(CQxMenuListFile::kShownLength, L'y')})
                               .ToStdWstring()});
    // The dropped line is reported once in the status texts, with a tab between its path and its
    // description, and not in a message box.
    EXPECT_EQ(std::count(status.begin(), status.end(),
                         FormatStringResource(IDS_BOOKMARKS_IMPORT_DROPPED, {L"//depot/x@label\tx"})
                             .ToStdWstring()),
              1)
        << ::testing::PrintToString(status);
}

TEST_F(BookmarksDialog, AFileWithoutItsHeaderAsksOnceAndABookmarkFirstAsksAgain)
{
    // Lacks the header and also starts with a bookmark before its first heading, so both questions
    // can come up, the one for the header first.
    const std::string path = WriteFile("plain.txt", L"//depot/a\r\n#Later\r\n//depot/b\r\n");
    struct Row
    {
        const char* name;
        std::vector<int> answers;
        // A no ends the import at once: after a no to the header the second question must not
        // follow.
        size_t asked;
        Lines stored;
    } rows[] = {
        {"yes twice", {IDYES, IDYES}, 2, {L"//depot/a", L"[H] Later", L"//depot/b"}},
        {"no to the header", {IDNO}, 1, {}},
        {"no to the bookmark first", {IDYES, IDNO}, 2, {}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Three empty entries are enough, because no row stores more than three.
        Store({{L"", 0}, {L"", 0}, {L"", 0}});
        shown.clear();
        answers = r.answers;
        CBookmarks dialog(nullptr);
        dialog.m_PickFile = [&](bool, const wxString&, const wxString&) { return wxString(path); };
        // The editor is closed with OK even where the import was refused, so the empty lists also
        // show that nothing of the file was kept.
        EXPECT_EQ(Run(
                      dialog, [&] { dialog.OnImport(); }, wxID_OK),
                  IDOK);
        EXPECT_EQ(shown.size(), r.asked);
        EXPECT_EQ(Stored(), r.stored);
    }
}

TEST_F(BookmarksDialog, HeadingsAreNamedAndBookmarksEditedInTheirForms)
{
    Store(kSample);
    CBookmarks dialog(nullptr);
    std::vector<wxString> captions;
    // Stands in for the name form. An empty name on entry means a new heading and becomes "Docs";
    // an existing one gets " renamed" added, so the result shows which way the form was called.
    dialog.m_AskName = [&](const wxString& caption, std::wstring& name)
    {
        captions.push_back(caption);
        name = name.empty() ? L"Docs" : name + L" renamed";
        return true;
    };
    Lines edited;
    // Stands in for the bookmark form; it notes the text it was given and hands back a changed
    // one.
    dialog.m_EditBookmark = [&](std::wstring& text)
    {
        edited.push_back(text);
        text = L"//depot/src/...#Sources";
        return true;
    };
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      // The first row current: Up off, Down on.
                      EXPECT_FALSE(
                          dialog.FindWindow(CommandIds::ToWx(IDC_ENTRY_EDITOR_UP))->IsEnabled());
                      EXPECT_TRUE(
                          dialog.FindWindow(CommandIds::ToWx(IDC_ENTRY_EDITOR_DOWN))->IsEnabled());
                      // Row 2 is a bookmark and row 1 a heading, so the same OnEdit must open the
                      // bookmark form first and the name form second. The click on Add then asks
                      // for a name with its own caption.
                      dialog.Select(2);
                      dialog.OnEdit();
                      dialog.Select(1);
                      dialog.OnEdit();
                      Click(&dialog, CommandIds::ToWx(IDC_ENTRY_EDITOR_ADD));
                      SaveScreenshot("quorl-bookmarks.png", &dialog);
                  },
                  wxID_OK),
              IDOK);
    EXPECT_EQ(edited, Lines{L"//depot/src/...#All sources"});
    EXPECT_EQ(captions, (std::vector<wxString>{LoadStringResource(IDS_BOOKMARKS_RENAME_HEADING),
                                               LoadStringResource(IDS_BOOKMARKS_ADD_HEADING)}));
    // The new heading lands at the end, although row 1 was the current one when it was added.
    EXPECT_EQ(Stored(),
              (Lines{L"//depot/README.txt", L"[H] Sources renamed", L"//depot/src/...#Sources",
                     L"tcp:1666 ws alice //depot/src/main.c", L"[H] Docs"}));
}

// The file brings its header and puts a heading before the first bookmark, so neither question has
// a reason to come up. The hook would answer yes to one, which is why shown is checked and not
// just the entries.
TEST_F(BookmarksDialog, TheDemoBookmarksImportWithoutAQuestion)
{
    CBookmarks dialog(nullptr);
    dialog.m_PickFile = [](bool, const wxString&, const wxString&)
    { return wxString(QUORL_SOURCE_DIR "/tests/server/demo-bookmarks.txt"); };
    EXPECT_EQ(Run(
                  dialog, [&] { dialog.OnImport(); }, wxID_OK),
              IDOK);
    EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
    // The "*" for the port is kept in the stored text.
    EXPECT_EQ(Stored(),
              (Lines{L"[H] Sources", L"//depot/src/...", L"//depot/src/main.c#The main program",
                     L"* ws alice //depot/src/util.c#Util as alice on ws", L"[H] Documents",
                     L"//depot/doc/manual.txt", L"//depot/README.txt#Read me first"}));
}
