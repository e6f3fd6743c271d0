// The add list: the walk of files and folders (links, size warnings,
// unreadable paths), the rows, the extension filter and what the opener
// reads after OK, and the filter's parse.
#include "CAddFilterDlg.h"
#include "CAddListDlg.h"
#include "CQxListBox.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

#include <gtest/gtest.h>

#include <wx/choice.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace guiplatform;
namespace fs = std::filesystem;

namespace
{
using Lines = std::vector<std::wstring>;

// Searches depth first: a child is tested, then everything below it, then the next child. The
// window passed in is not tested itself, and null means that no list lies below it.
CQxListBox* Rows(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* list = dynamic_cast<CQxListBox*>(child)) return list;
        if (CQxListBox* inner = Rows(child)) return inner;
    }
    return nullptr;
}

Lines Shown(CQxListBox* list)
{
    Lines rows;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        rows.push_back(list->GetString(i).ToStdWstring());
    return rows;
}

// Sends the button event straight to the control's handler. ProcessEvent works synchronously, so
// whatever the button does, a modal dialog included, is over when this returns. A failed assertion
// leaves only this helper, not the calling test.
void Press(wxWindow* dialog, int wxId)
{
    wxWindow* w = dialog->FindWindow(wxId);
    ASSERT_NE(w, nullptr) << wxId;
    wxCommandEvent click(wxEVT_BUTTON, wxId);
    click.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(click);
}

// Replaces message boxes with a hook that stores each text in boxes and takes its reply from
// answers, front first. Once answers is empty, every further box gets IDYES, so a test lists
// replies only where they matter.
class AddListDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        tree = home + "/tree";
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text.ToStdWstring());
                return answers.empty() ? IDYES : Next();
            });
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it has to go before the fixture does.
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    // Takes the front reply off the list. The list must not be empty; the hook checks that before
    // it calls.
    int Next()
    {
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // Creates the missing parent folders and a small file, and returns the path in the form that
    // W() gives. The temporary stream is closed at the end of its statement, so the file is
    // complete on return.
    std::wstring Make(const std::string& relative)
    {
        const fs::path p = tree + "/" + relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x\n";
        return p.wstring();
    }
    // Only forms the path and creates nothing, which is how "gone" can name a path that does not
    // exist.
    std::wstring W(const std::string& relative) const
    {
        return fs::path(tree + "/" + relative).wstring();
    }
    std::string tree;
    Lines boxes;
    std::vector<int> answers;
};
} // namespace

TEST_F(AddListDialog, WalkListsFilesOnceEachAndStopsWhereAsked)
{
    Make("a.txt");
    Make("sub/b.c");
    Make("sub/deeper/c.h");
    // A link to its own parent: listed as the link it is, not walked into.
    fs::create_directory_symlink("..", tree + "/sub/up");
    struct Row
    {
        const char* name;
        std::vector<std::string> paths;
        // With 0 the walk does not ask. With 2 the four entries below the tree (three files and
        // the link) bring up a box at the second and at the fourth; a No at the first box ends it
        // after one.
        int warnLimit;
        std::vector<int> answers;
        bool walked;
        bool cancelled;
        size_t boxes;
        Lines files; // sorted
    } rows[] = {
        {"a folder with a link to its parent ends",
         {""},
         0,
         {},
         true,
         false,
         0,
         {W("a.txt"), W("sub/b.c"), W("sub/deeper/c.h"), W("sub/up")}},
        {"a file dropped with its folder is listed twice",
         {"sub/b.c", "sub/deeper"},
         0,
         {},
         true,
         false,
         0,
         {W("sub/b.c"), W("sub/deeper/c.h")}},
        {"asks at each multiple of the threshold",
         {""},
         2,
         {IDYES, IDYES},
         true,
         false,
         2,
         {W("a.txt"), W("sub/b.c"), W("sub/deeper/c.h"), W("sub/up")}},
        {"No cancels the whole add", {""}, 2, {IDNO}, false, true, 1, {}},
        {"a missing path stops the walk but keeps what was found",
         {"a.txt", "gone", "sub/b.c"},
         0,
         {},
         false,
         false,
         1,
         {W("a.txt")}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Emptied per row so that the count is the row's own. The last row's boxes survive the
        // loop, and the check after it relies on the row with the missing path being last.
        boxes.clear();
        answers = r.answers;
        std::vector<std::wstring> paths;
        // An empty entry means the tree itself. It is passed without the trailing slash that W("")
        // would leave on it.
        for (const std::string& p : r.paths)
            paths.push_back(p.empty() ? fs::path(tree).wstring() : W(p));
        CAddListDlg dialog(nullptr);
        // Has to be set before Setup, because Setup does the walk and asks the questions.
        dialog.m_WarnLimit = r.warnLimit;
        EXPECT_EQ(dialog.Setup(paths, {L"Default change"}, L"Default change",
                               CAddListDlg::kCommandMode, 0),
                  r.walked);
        EXPECT_EQ(dialog.m_bCancelled, r.cancelled);
        EXPECT_EQ(boxes.size(), r.boxes);
        // A sorted copy is compared, since the order in which a folder's entries are read is not
        // fixed.
        Lines files = dialog.m_Files;
        std::sort(files.begin(), files.end());
        if (r.cancelled)
        {
            // Nothing shown, nothing added.
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
            continue;
        }
        Lines expected = r.files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected);
    }
    // The unreadable path's error names it.
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find(W("gone")), std::wstring::npos) << boxes.back();
}

TEST_F(AddListDialog, RowsShowSortedAndOkHandsBackTheChoices)
{
    // The changelist number is read from the front of the chosen text: index 2, "15 fix the
    // build", gives 15. Index 1 asks m_NewChangelist for a number instead.
    const Lines choices = {L"Default change", L"New changelist", L"15 fix the build"};
    // Found z first, a last: the walk's order puts a first.
    const Lines paths = {Make("z.txt"), Make("m.txt"), Make("a.txt")};
    struct Row
    {
        const char* name;
        int choice;
        std::vector<int> made; // what each new changelist gives
        bool removeFirst;
        int change;
        bool newChange;
        Lines files;
    } rows[] = {
        {"the default changelist and the walk's order",
         0,
         {},
         false,
         0,
         false,
         {paths[2], paths[1], paths[0]}},
        {"a numbered changelist, rows after a removal in shown order",
         2,
         {},
         true,
         15,
         false,
         {paths[1], paths[0]}},
        {"a refused new changelist keeps the dialog; the next one is taken",
         1,
         {-1, 27},
         false,
         27,
         true,
         {paths[2], paths[1], paths[0]}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        CAddListDlg dialog(nullptr);
        ASSERT_TRUE(dialog.Setup(paths, choices, L"Default change", CAddListDlg::kCommandMode, 4));
        // A copy, because the callback uses up the numbers and the row is const. In the refused
        // case it gives -1 first, then 27.
        std::vector<int> made = r.made;
        // Adds up the keys passed to the callback. A refused attempt counts too, so the row with
        // two attempts ends at 4 + 4 = 8.
        int keys = 0;
        dialog.m_NewChangelist = [&](int key)
        {
            keys += key;
            const int n = made.front();
            made.erase(made.begin());
            return n;
        };
        // Queued before DoModal, which does not return until the dialog closes; the steps run
        // inside its event loop.
        dialog.CallAfter(
            [&]
            {
                // The checks sit in a lambda of their own that is called at once. A failed
                // assertion leaves only that lambda, so the presses after it still close the
                // dialog and DoModal cannot hang.
                [&]
                {
                    CQxListBox* list = Rows(&dialog);
                    ASSERT_NE(list, nullptr);
                    EXPECT_EQ(Shown(list), (Lines{paths[2], paths[1], paths[0]}));
                    if (r.removeFirst)
                    {
                        // The focused list's cursor is on the removed row.
                        list->SetFocus();
                        // The focus may arrive only with later events, so they are pumped until
                        // the list really has it.
                        ASSERT_TRUE(PumpUntil([&] { return list->HasFocus(); }));
                        list->SetSelection(0);
                        Press(&dialog, CommandIds::ToWx(IDC_ADD_LIST_REMOVE));
                        // No row the user did not pick is left chosen.
                        EXPECT_FALSE(
                            dialog.FindWindow(CommandIds::ToWx(IDC_ADD_LIST_REMOVE))->IsEnabled());
                    }
                    auto* change = dynamic_cast<wxChoice*>(
                        dialog.FindWindow(CommandIds::ToWx(IDC_ADD_LIST_CHANGE)));
                    ASSERT_NE(change, nullptr);
                    // SetSelection sends no event, so the result depends on what the dialog reads
                    // from the control when OK is pressed.
                    change->SetSelection(r.choice);
                    SaveScreenshot("quorl-add-list.png", &dialog);
                }();
                Press(&dialog, wxID_OK);
                // Still modal means that the new changelist was refused with -1. One number, 27,
                // must be left for the second OK.
                if (dialog.IsModal())
                {
                    EXPECT_EQ(made.size(), 1u);
                    Press(&dialog, wxID_OK);
                }
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_Change, r.change);
        EXPECT_EQ(dialog.m_bNewChange, r.newChange);
        EXPECT_EQ(dialog.m_Files, r.files);
        EXPECT_EQ(dialog.m_Action, 0);
        // Every new changelist is made under the opener's key.
        EXPECT_EQ(keys, int(r.made.size()) * 4);
    }
}

// The extension filter, answered in its own dialog, drops its rows in
// one step: the rows left keep their order and their selection, and OK
// hands back what is shown.
TEST_F(AddListDialog, TheFilterDropsItsRowsAndKeepsTheSelection)
{
    // The extension of c.TMP is in capitals while the filter says tmp, so the match has to ignore
    // case.
    const Lines paths = {Make("d.txt"), Make("c.TMP"), Make("b.obj"), Make("a.txt")};
    struct Row
    {
        int mode;
        Lines shown; // a.txt and b.obj chosen before: the one left stays chosen
    } rows[] = {
        {CAddFilterDlg::kRemoveListed, {paths[3], paths[0]}},
        {CAddFilterDlg::kKeepListed, {paths[2], paths[1]}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.mode);
        // Stored before the dialogs open, because the filter dialog is answered with OK alone and
        // so works with these settings. The semicolon at the end must not add an empty extension.
        state->m_Settings.SetAddFileExtFilter(L"obj;tmp;");
        state->m_Settings.SetAddFilterExclude(r.mode);
        CAddListDlg dialog(nullptr);
        ASSERT_TRUE(dialog.Setup(paths, {L"Default change"}, L"", CAddListDlg::kCommandMode, 0));
        bool answered = false;
        dialog.CallAfter(
            [&]
            {
                [&]
                {
                    CQxListBox* list = Rows(&dialog);
                    ASSERT_NE(list, nullptr);
                    ASSERT_EQ(Shown(list), (Lines{paths[3], paths[2], paths[1], paths[0]}));
                    // Rows 0 and 1 are a.txt and b.obj. Removing the listed extensions leaves
                    // a.txt chosen, keeping them leaves b.obj; in both cases the survivor is the
                    // new row 0.
                    list->SetSelection(0);
                    list->SetSelection(1);
                    // The filter dialog answers with its stored extensions.
                    dialog.CallAfter(
                        [&]
                        {
                            // The filter dialog is not reachable from here by a pointer, so the
                            // modal one is looked up among the top-level windows.
                            for (wxWindow* w : wxTopLevelWindows)
                                if (auto* filter = dynamic_cast<CAddFilterDlg*>(w);
                                    filter && filter->IsModal())
                                {
                                    answered = true;
                                    Press(filter, wxID_OK);
                                }
                        });
                    // Blocks until the filter dialog closes. The callback queued above runs in
                    // that dialog's loop, so answered is set by the time this returns.
                    Press(&dialog, CommandIds::ToWx(IDC_ADD_LIST_FILTER));
                    ASSERT_TRUE(answered);
                    EXPECT_EQ(Shown(list), r.shown);
                    wxArrayInt chosen;
                    ASSERT_EQ(list->GetSelections(chosen), 1);
                    EXPECT_EQ(chosen[0], 0);
                    EXPECT_TRUE(
                        dialog.FindWindow(CommandIds::ToWx(IDC_ADD_LIST_REMOVE))->IsEnabled());
                    EXPECT_TRUE(PumpIdle());
                    SaveScreenshot("quorl-add-list-filtered.png", &dialog);
                }();
                Press(&dialog, wxID_OK);
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_Files, r.shown);
    }
}

// Trimming takes off outer blanks and a leading "*." or "."; the check then works on what is left.
// So "*." fails because nothing remains, and "tar.gz" fails because its inner dot stays.
TEST(AddFilterText, ExtensionsParsedTrimmedAndChecked)
{
    // Three extensions come out of five pieces: the two empty ones at the end are dropped.
    EXPECT_EQ(CAddFilterDlg::ParseFilter("obj;*.tmp; .bak ;;"),
              (wxArrayString(std::vector<wxString>{"obj", "tmp", "bak"}.size(),
                             std::vector<wxString>{"obj", "tmp", "bak"}.data())));
    struct Row
    {
        const char* typed;
        const char* trimmed;
        bool valid;
    } rows[] = {
        {"*.cpp", "cpp", true}, {"  .h  ", "h", true},   {"tar.gz", "tar.gz", false},
        {"c?", "c?", false},    {"a\\b", "a\\b", false}, {"c:", "c:", false},
        {"*.", "", false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.typed);
        const wxString trimmed = CAddFilterDlg::TrimExtension(r.typed);
        EXPECT_EQ(trimmed, r.trimmed);
        EXPECT_EQ(CAddFilterDlg::IsValidExtension(trimmed), r.valid);
    }
}
