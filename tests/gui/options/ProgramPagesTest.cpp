// The diff and merge program pages through the preferences dialog: the
// argument checks on leaving the edit and at the apply, the cancel notice,
// the built-in choices with and without the maker's merge tool on the
// search path, the white-space rules and the capped tab widths.
#include "CHelperAppsPage.h"
#include "CMergeAppPage.h"
#include "PagesFixture.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using namespace guiplatform;

namespace
{
// Runs the diff and merge pages under a search path the test controls, because the choices they
// offer depend on whether the maker's tool is found there. The tests call MergeTool before Open,
// so that the page is built for the wanted case. They then store settings, work the controls
// through the inherited helpers, and check stored values and messages. The search path belongs to
// the whole process, so it is saved at set-up and put back at teardown.
struct ProgramPages : PagesFixture
{
    void SetUp() override
    {
        PagesFixture::SetUp();
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        PagesFixture::TearDown();
    }
    // A fake maker's merge tool first on the search path, or none on it.
    void MergeTool(bool present)
    {
        if (!present)
        {
            // The search path without any folder that holds the tool.
            std::string kept;
            // Cuts the path at its colons. The last piece has no colon, so its end becomes the
            // length; start then passes the length and the loop ends. For "/a:/b" the pieces begin
            // at 0 and 3, and the next start, 6, is beyond the length of 5.
            for (size_t start = 0; start <= oldPath.size();)
            {
                size_t end = oldPath.find(':', start);
                if (end == std::string::npos) end = oldPath.size();
                const std::string dir = oldPath.substr(start, end - start);
                // Empty entries are dropped because on a search path they mean the current folder.
                // F_OK asks only whether the file exists, so a folder is left out even if its file
                // can't be run.
                if (!dir.empty() && access((dir + "/DeRerad").c_str(), F_OK) != 0)
                    kept += (kept.empty() ? "" : ":") + dir;
                start = end + 1;
            }
            setenv("PATH", kept.c_str(), 1);
            return;
        }
        const std::string bin = home + "/bin";
        // On a repeated call the folder already exists, mkdir fails and the folder is used as it
        // is.
        mkdir(bin.c_str(), 0700);
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is made executable.
        std::ofstream(bin + "/DeRerad") << "#!/bin/sh\n";
        chmod((bin + "/DeRerad").c_str(), 0700);
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    }
    std::string oldPath;
};
} // namespace

TEST_F(ProgramPages, DiffArgumentsAreCheckedOnLeavingAndAtTheApply)
{
    MergeTool(false);
    // A stored 0 means the user's own program, which is what enables the arguments edit. The
    // second setting turns on the check that both %1 and %2 are present.
    ASSERT_TRUE(S().SetDiffAppInternal(0));
    ASSERT_TRUE(S().SetDiffOptArgChk(1));
    ASSERT_TRUE(S().SetDiffOptArgs(L"-a %1 %2"));
    ASSERT_NE(Open(IDD_PREF_PAGE_DIFF), nullptr);
    SaveScreenshot("pref-diff-page.png", dialog, true);
    const wxString incomplete = LoadStringResource(IDS_DIFF_ARGS_INCOMPLETE);
    ASSERT_TRUE(Enabled(IDC_PREF_DIFF_ARGS));

    Type(IDC_PREF_DIFF_ARGS, "-b %1");
    // Setting the text raises no event, so the incomplete arguments go unnoticed until the focus
    // leaves.
    LeaveFocus(IDC_PREF_DIFF_ARGS);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, incomplete);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, unsigned(MB_ICONERROR));
    // Its focus goes back into the edit.
    PumpIdle();
    EXPECT_EQ(wxWindow::FindFocus(), Win(IDC_PREF_DIFF_ARGS));

    // OK shows it again, stores the rest and keeps the stored arguments.
    Check(IDC_PREF_DIFF_BINARY, true);
    boxes.clear();
    dialog->OnOK();
    PumpIdle();
    EXPECT_EQ(Count(incomplete), 1);
    EXPECT_EQ(Stored("DiffOptArgs"), "-a %1 %2");
    EXPECT_EQ(Stored("DiffAppIsBinary"), "1");
    // OK hides the dialog without deleting its controls, so the edit can still be read. It shows
    // the stored arguments again in place of the refused "-b %1".
    EXPECT_EQ(Text(IDC_PREF_DIFF_ARGS), "-a %1 %2");

    // Complete arguments are stored; the message stays away.
    Open(IDD_PREF_PAGE_DIFF);
    // Both codes are there, and their order doesn't matter to the check.
    Type(IDC_PREF_DIFF_ARGS, "%2 %1");
    LeaveFocus(IDC_PREF_DIFF_ARGS);
    Apply();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Stored("DiffOptArgs"), "%2 %1");
}

TEST_F(ProgramPages, CancelWhileTheBadArgumentsHaveTheFocusShowsNoMessage)
{
    MergeTool(false);
    for (uint32_t item : {IDD_PREF_PAGE_DIFF, IDD_PREF_PAGE_MERGE})
    {
        SCOPED_TRACE(item);
        ASSERT_TRUE(S().SetDiffAppInternal(0) && S().SetDiffOptArgChk(1));
        ASSERT_TRUE(S().SetMergeAppInternal(0) && S().SetMergeOptArgChk(1));
        ASSERT_NE(Open(item), nullptr);
        const uint32_t args = item == IDD_PREF_PAGE_DIFF ? IDC_PREF_DIFF_ARGS : IDC_PREF_MERGE_ARGS;
        // A lone %1 is incomplete on both pages, since the diff needs two codes and the merge
        // four.
        Type(args, "%1");
        Win(args)->SetFocus();
        PumpIdle();
        boxes.clear();
        // Escape reaches the dialog as its Cancel.
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        cancel.SetEventObject(dialog->FindWindow(wxID_CANCEL));
        dialog->GetEventHandler()->ProcessEvent(cancel);
        // The focus event comes after the cancel, and this order is what is tested: the page must
        // already know that the dialog is closing and leave out its check.
        LeaveFocus(args);
        PumpIdle();
        EXPECT_FALSE(dialog->IsShown());
        EXPECT_TRUE(boxes.empty());
        // The test stores no arguments itself, so these are the values from before the typing.
        EXPECT_EQ(Stored(item == IDD_PREF_PAGE_DIFF ? "DiffOptArgs" : "MergeOptArgs"),
                  item == IDD_PREF_PAGE_DIFF ? "%1 %2" : "%1 %2 %3 %4");
    }
}

TEST_F(ProgramPages, DiffBuiltInChoicesFollowTheMakersTool)
{
    {
        SCOPED_TRACE("without the tool a stored 2 shows as 1110 and is stored as 1");
        MergeTool(false);
        // A stored 2 stands for the maker's tool. Without it the page falls back to the built-in
        // choice, and the apply saves 1 although nothing was touched.
        ASSERT_TRUE(S().SetDiffAppInternal(2));
        Open(IDD_PREF_PAGE_DIFF);
        EXPECT_FALSE(Win(IDC_PREF_DIFF_DIFF_TOOL)->IsShown());
        EXPECT_TRUE(Radio(IDC_PREF_DIFF_BUILTIN));
        EXPECT_FALSE(Enabled(IDC_PREF_DIFF_APP));
        EXPECT_TRUE(Enabled(IDC_PREF_DIFF_WS_LINE_ENDS));
        Apply();
        EXPECT_EQ(Stored("DiffAppInternal"), "1");
    }
    {
        SCOPED_TRACE("with the tool, 1504 with white space 3 resets it to 0");
        MergeTool(true);
        ASSERT_TRUE(S().SetDiffAppInternal(1));
        ASSERT_TRUE(S().SetWhtSpFlag(3));
        Open(IDD_PREF_PAGE_DIFF);
        EXPECT_TRUE(Win(IDC_PREF_DIFF_DIFF_TOOL)->IsShown());
        EXPECT_TRUE(Radio(IDC_PREF_DIFF_WS_ALL));
        // The choice's event moves the white space from 3, the WS_ALL radio, to 0, the WS_COMPARE
        // radio, before anything is applied.
        Choose(IDC_PREF_DIFF_DIFF_TOOL);
        EXPECT_TRUE(Radio(IDC_PREF_DIFF_WS_COMPARE));
        EXPECT_FALSE(Enabled(IDC_PREF_DIFF_WS_LINE_ENDS));
        EXPECT_FALSE(Enabled(IDC_PREF_DIFF_WS_LINE_ENDS_NOTE));
        Apply();
        EXPECT_EQ(Stored("DiffAppInternal"), "2");
        EXPECT_EQ(Stored("WhtSpFlag"), "0");
    }
    {
        SCOPED_TRACE("the own program turns the built-in options off");
        // The tool is still on the search path and 2 is stored, so the page starts on the tool's
        // choice and the next step really switches away from it.
        Open(IDD_PREF_PAGE_DIFF);
        Choose(IDC_PREF_DIFF_OWN);
        for (uint32_t id :
             {IDC_PREF_DIFF_TAB_WIDTH, IDC_PREF_DIFF_WS_COMPARE, IDC_PREF_DIFF_WS_ALL})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(Enabled(IDC_PREF_DIFF_APP));
        EXPECT_FALSE(Enabled(IDC_PREF_DIFF_CLOSE));
        // The close option depends on the console check, so it stays disabled until this event.
        Check(IDC_PREF_DIFF_CONSOLE, true);
        EXPECT_TRUE(Enabled(IDC_PREF_DIFF_CLOSE));
        Type(IDC_PREF_DIFF_APP, "  meld  ");
        Apply();
        EXPECT_EQ(Stored("DiffAppInternal"), "0");
        EXPECT_EQ(Stored("DiffApp"), "meld");
        EXPECT_EQ(Stored("DiffAppIsConsole"), "1");
    }
}

TEST_F(ProgramPages, MergeArgumentsChoicesAndWhiteSpace)
{
    const wxString incomplete = LoadStringResource(IDS_MERGE_ARGS_INCOMPLETE);
    {
        SCOPED_TRACE("three of the four codes");
        MergeTool(false);
        ASSERT_TRUE(S().SetMergeAppInternal(0) && S().SetMergeOptArgChk(1));
        Open(IDD_PREF_PAGE_MERGE);
        SaveScreenshot("pref-merge-page.png", dialog, true);
        Type(IDC_PREF_MERGE_ARGS, "%1 %2 %3");
        LeaveFocus(IDC_PREF_MERGE_ARGS);
        EXPECT_EQ(Count(incomplete), 1);
        Apply();
        // Apply emptied boxes first, so this is a second showing of the message, now from the
        // apply itself. The stored four codes remain.
        EXPECT_EQ(Count(incomplete), 1);
        EXPECT_EQ(Stored("MergeOptArgs"), "%1 %2 %3 %4");
    }
    struct Case
    {
        const char* name;
        bool tool;
        int stored;
        uint32_t shown;
        const char* after;
    };
    // The stored number and the radio don't match one to one. Without the tool the BUILTIN radio
    // is hidden and the MAKER_TOOL radio stands for 1, so a stored 2 becomes 1 at the apply. With
    // the tool, MAKER_TOOL stands for 2 and BUILTIN for 1, and both survive an untouched apply.
    const Case cases[] = {
        {"no tool, a stored 2", false, 2, IDC_PREF_MERGE_MAKER_TOOL, "1"},
        {"no tool, a stored 1", false, 1, IDC_PREF_MERGE_MAKER_TOOL, "1"},
        {"the tool, a stored 2", true, 2, IDC_PREF_MERGE_MAKER_TOOL, "2"},
        {"the tool, a stored 1", true, 1, IDC_PREF_MERGE_BUILTIN, "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MergeTool(c.tool);
        ASSERT_TRUE(S().SetMergeAppInternal(c.stored));
        Open(IDD_PREF_PAGE_MERGE);
        EXPECT_EQ(Win(IDC_PREF_MERGE_BUILTIN)->IsShown(), c.tool);
        EXPECT_TRUE(Radio(c.shown));
        // The own tool's option goes with the own tool.
        EXPECT_EQ(Enabled(IDC_PREF_MERGE_NSF), !c.tool || c.shown == IDC_PREF_MERGE_BUILTIN);
        Apply();
        EXPECT_EQ(Stored("MergeAppInternal"), c.after);
    }
    {
        SCOPED_TRACE("white space: the resolve's option follows a change only");
        MergeTool(true);
        // The resolve's option starts at 1 and the merge's at 3, so an apply that copied one to
        // the other without a change would show.
        ASSERT_TRUE(S().SetMergeAppInternal(2) && S().SetMrgWhtSpFlag(3) && S().SetResolveWhtSp(1));
        Open(IDD_PREF_PAGE_MERGE);
        Apply();
        EXPECT_EQ(Stored("ResolveWhtSp"), "1");
        Choose(IDC_PREF_MERGE_BUILTIN);
        EXPECT_TRUE(Radio(IDC_PREF_MERGE_WS_COMPARE));
        EXPECT_FALSE(Enabled(IDC_PREF_MERGE_WS_LINE_ENDS));
        // The program change has already moved the white space from 3 to compare. This choice then
        // stores 2 in both settings.
        Choose(IDC_PREF_MERGE_WS_AMOUNT);
        Apply();
        EXPECT_EQ(Stored("MrgWhtSpFlag"), "2");
        EXPECT_EQ(Stored("ResolveWhtSp"), "2");
        EXPECT_EQ(Stored("MergeAppInternal"), "1");
    }
}

TEST_F(ProgramPages, TabWidthsRefuseWhatWouldNotReadBack)
{
    MergeTool(true);
    // Neither page may be on the user's own program, which disables the built-in options such as
    // the tab width.
    ASSERT_TRUE(S().SetDiffAppInternal(1) && S().SetMergeAppInternal(2));
    struct Case
    {
        const char* typed;
        bool stored;
    };
    // 9999999 is the highest width accepted; one more is refused, just like text that is no
    // number.
    const Case cases[] = {{"8", true}, {"9999999", true}, {"10000000", false}, {"x", false}};
    for (uint32_t item : {IDD_PREF_PAGE_DIFF, IDD_PREF_PAGE_MERGE})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.typed) + (item == IDD_PREF_PAGE_DIFF ? " diff" : " merge"));
            const bool diff = item == IDD_PREF_PAGE_DIFF;
            const char* name = diff ? "TabWidth" : "MrgTabWidth";
            // The width goes back to 4 before each case, so a refused entry is recognised by the 4
            // and not by what the previous case stored.
            ASSERT_TRUE(diff ? S().SetTabWidth(4) : S().SetMrgTabWidth(4));
            Open(item);
            Type(diff ? IDC_PREF_DIFF_TAB_WIDTH : IDC_PREF_MERGE_TAB_WIDTH, c.typed);
            Apply();
            EXPECT_EQ(Stored(name), c.stored ? c.typed : "4");
            EXPECT_EQ(boxes.size(), c.stored ? 0u : 1u);
        }
}
