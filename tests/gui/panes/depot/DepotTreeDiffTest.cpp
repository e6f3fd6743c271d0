// The depot tree's inquiries against the test server: diff against the
// have revision, diff of two files or folders, the history with its
// retry, and the file information, with the windows they open.
#include "DepotInquiryFixture.h"

#include "CCmd_History.h"
#include "CFileInfoDlg.h"
#include "CHistList.h"
#include "CHistoryDlg.h"
#include "CQxPaneView.h"
#include "CRevision.h"
#include "CommandIds.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/listbox.h>
#include <wx/menu.h>

namespace
{
using DepotDiff = DepotInquiryFixture;
using guiplatform::LoadStringResource;

// Sends a menu command the way a click would. The handler has run when this returns, but what it
// asks of the server has not necessarily finished, so callers wait for the command or window they
// expect.
void Command(wxWindow& window, uint32_t id)
{
    wxCommandEvent event(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
    window.GetEventHandler()->ProcessEvent(event);
}

// Closes a stand-in window the user's way.
void CloseWindow(wxWindow* window)
{
    // A failed assertion leaves only this helper, not the calling test; it keeps the null pointer
    // from being used below.
    ASSERT_NE(window, nullptr);
    // Close only asks: the window is destroyed later from the event loop, so tests pump until it
    // is gone.
    window->Close();
}

// The top-level windows of that name not yet destroyed.
std::vector<wxWindow*> OpenWindows(const wxString& name)
{
    // wxWidgets keeps a destroyed top-level window in its list until idle time, so windows waiting
    // for deletion are left out; otherwise a closed one would still be counted.
    std::vector<wxWindow*> out;
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetName() == name && !wxPendingDelete.Member(w)) out.push_back(w);
    return out;
}
} // namespace

TEST_F(DepotDiff, DiffAgainstHaveForcesUnopenedFilesOnly)
{
    Connect();
    // A program that exits at once, so the diff runs to its end without a viewer staying open.
    app.m_Settings.SetDiffApp(L"true");
    const wxTreeItemId main = MainFolder();
    // a.c is synced and not opened, f1.txt is opened for edit here.
    Select({Child(main, "a.c")});
    Command(Tree(), ID_FILE_DIFF_HAVE);
    // The number is a running total for the test, hence 1 here and 2 below. Waiting before the
    // next selection also fixes the order of the two commands.
    ASSERT_TRUE(WaitCommands("diff", 1));
    Select({Child(main, "f1.txt")});
    Command(Tree(), ID_FILE_DIFF_HAVE);
    ASSERT_TRUE(WaitCommands("diff", 2));
    std::vector<std::string> diffs;
    // The space in the prefix matters: without it "diff2" commands would be collected too.
    for (const std::string& c : Commands())
        if (c.rfind("diff ", 0) == 0) diffs.push_back(c);
    ASSERT_EQ(diffs.size(), 2u);
    EXPECT_NE(diffs[0].find(" -f "), std::string::npos) << diffs[0];
    EXPECT_NE(diffs[0].find("//depot/main/a.c"), std::string::npos);
    // Searched without the trailing space, unlike the check above, so the flag would be found even
    // at the end of the command.
    EXPECT_EQ(diffs[1].find(" -f"), std::string::npos) << diffs[1];
}

TEST_F(DepotDiff, DiffTwoRefusesTextAgainstBinaryAndComparesFolders)
{
    Connect();
    const wxTreeItemId main = MainFolder();
    // A text file against a binary one stops before the dialog.
    Tree().wxTreeCtrl::SetItemText(Child(main, "f2.txt"), "f2.txt #1/1 <binary>");
    // Only the label of f2.txt was changed to binary, so the refusal shows that the type is read
    // from the item's text.
    Select({Child(main, "a.c"), Child(main, "f2.txt")});
    Tree().OnDiffTwo();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"//depot/main/f2.txt#1 <binary>"), std::wstring::npos) << boxes[0];
    // Each dialog request is recorded, so an empty list means the check stopped before asking for
    // one.
    EXPECT_TRUE(dialogs->choices.empty());

    // Two folders: the have side names "#have", the head side nothing.
    Select({Child(main, " sub1"), Child(main, " sub2")});
    // Plays the user's choice by filling in the dialog's result: 1 on the left gives "#have" in
    // the command below, 0 on the right leaves the path bare.
    dialogs->answer = [](CQxFrameDialogs::Diff2Choice& c)
    {
        c.leftChoice = 1;
        c.rightChoice = 0;
    };
    Command(Tree(), ID_DEPOT_DIFF_TWO);
    ASSERT_EQ(dialogs->choices.size(), 1u);
    EXPECT_TRUE(dialogs->choices[0].folders);
    EXPECT_EQ(dialogs->choices[0].leftPath, L"//depot/main/sub1/...");
    // Waits for the output rather than for the command, since the text and the window are examined
    // next.
    ASSERT_TRUE(PumpUntil([&] { return !dialogs->outputs.empty(); }, 10000));
    EXPECT_EQ(FirstCommand("diff2"), "diff2 -q //depot/main/sub1/...#have //depot/main/sub2/...");
    const CQxFrameDialogs::Diff2Output& output = dialogs->outputs[0];
    EXPECT_NE(output.text.find("//depot/main/sub1/x.txt#1 (text) - <none>"), std::string::npos)
        << output.text;
    EXPECT_EQ(output.title, LoadStringResource(IDS_DEPOT_DIFF2_TITLE).ToStdWstring() +
                                L" //depot/main/sub1/...#have <> //depot/main/sub2/...");
    wxWindow* window = Tree().GetDiff2Output();
    ASSERT_NE(window, nullptr);
    SaveScreenshot("depot-diff2-output.png", window);
    EXPECT_TRUE(window->IsShownOnScreen());
    CloseWindow(window);
    // The tree must forget the window once it is gone; a pointer kept here would dangle at the
    // next diff.
    EXPECT_TRUE(PumpUntil([&] { return Tree().GetDiff2Output() == nullptr; }, 3000));

    // A specifier the dialog appended names the side by itself.
    dialogs->answer = [](CQxFrameDialogs::Diff2Choice& c)
    {
        c.leftChoice = 0;
        c.rightPath += L"@1";
        // Choice 3 goes with the "@1" put on the path above: the command uses the path as given
        // and adds nothing of its own. The same two folders are still selected.
        c.rightChoice = 3;
    };
    Command(Tree(), ID_DEPOT_DIFF_TWO);
    ASSERT_TRUE(WaitCommands("diff2", 2));
    // FirstCommand would find the diff2 from the earlier part again, so the whole list is
    // searched.
    const std::vector<std::string> all = Commands();
    EXPECT_NE(
        std::find(all.begin(), all.end(), "diff2 -q //depot/main/sub1/... //depot/main/sub2/...@1"),
        all.end());
    // The window is not required for this case, so the wait is not asserted; if one opened, it is
    // closed before the next step.
    PumpUntil([&] { return Tree().GetDiff2Output() != nullptr; }, 5000);
    if (wxWindow* second = Tree().GetDiff2Output())
    {
        CloseWindow(second);
        EXPECT_TRUE(PumpUntil([&] { return Tree().GetDiff2Output() == nullptr; }, 3000));
    }

    // A cancelled dialog runs nothing.
    dialogs->answer = nullptr;
    Tree().OnDiffTwo();
    // Gives a command that was wrongly queued the chance to run before the unchanged count is
    // checked.
    Settle();
    EXPECT_EQ(CountCommands("diff2"), 2);
}

TEST_F(DepotDiff, HistoryRetriesWithoutIntegrationsAfterTheRemoteDepotError)
{
    // The server is told to fail filelog commands that carry -i, so the first request breaks and
    // only one without integrations can succeed.
    Connect({"--fail", "filelog -i=3:Remote depot 'db.rev' database access failed"});
    app.m_Settings.SetEnableRevHistShowIntegs(1);
    app.m_Settings.SetFetchCompleteHist(1);
    const wxTreeItemId main = MainFolder();
    Select({Child(main, "a.c")});
    Command(Tree(), ID_FILE_HISTORY);
    ASSERT_TRUE(PumpUntil([&] { return !dialogs->histories.empty(); }, 10000));
    // One failed request with -i and one retry without it.
    EXPECT_EQ(CountCommands("filelog"), 2);
    EXPECT_NE(FirstCommand("filelog").find(" -i "), std::string::npos);
    // The retry also switches the stored setting off, so that later histories do not run into the
    // same error.
    EXPECT_EQ(app.m_Settings.m_FetchCompleteHist.load(), 0);
    EXPECT_TRUE(StatusHas(LoadStringResource(IDS_DEPOT_HISTORY_RETRY).ToStdWstring()));
    const CQxFrameDialogs::DepotHistory& shown = dialogs->histories[0];
    EXPECT_EQ(shown.spec, L"//depot/main/a.c");
    EXPECT_EQ(shown.haveRev, 2);
    EXPECT_TRUE(shown.isText);

    // Closing the window without a changed choice reloads nothing.
    std::vector<wxWindow*> windows = OpenWindows("HistoryDlg");
    ASSERT_EQ(windows.size(), 1u);
    CloseWindow(windows[0]);
    ASSERT_TRUE(PumpUntil([] { return OpenWindows("HistoryDlg").empty(); }, 3000));
    // A reload would be started by the close, so pending work is let through before counting.
    Settle();
    EXPECT_EQ(CountCommands("filelog"), 2);

    // A changed complete-history choice reloads with the window's count
    // less the usual one, and stores the choice.
    app.m_Settings.SetFetchHistCount(100);
    app.m_Settings.SetFetchAllHist(0);
    // Built by hand and passed to the handler directly, with no window, to set exactly the values
    // a closing dialog would report.
    auto closing = std::make_unique<CQxHistoryClosing>();
    closing->maySaveComplete = true;
    closing->completeHistory = 1;
    closing->revisionCount = 150;
    Tree().OnHistoryClosed(nullptr, std::move(closing));
    EXPECT_EQ(app.m_Settings.m_FetchCompleteHist.load(), 1);
    // 150 rows in the window less the usual 100 leaves 50 extra; the reload adds them to the usual
    // count again and asks for -m 150.
    EXPECT_EQ(app.m_HistoryExtraRevs.load(), 50);
    // (It asks with the integrations again, so the retry follows.)
    ASSERT_TRUE(PumpUntil([&] { return dialogs->histories.size() == 2; }, 10000));
    std::vector<std::string> filelogs;
    for (const std::string& c : Commands())
        if (c.rfind("filelog", 0) == 0) filelogs.push_back(c);
    // Two from the first history and two from the reload. Index 2 is therefore the reload's first
    // try, the one that still has -i.
    ASSERT_EQ(filelogs.size(), 4u) << ::testing::PrintToString(filelogs);
    EXPECT_NE(filelogs[2].find(" -i -m 150 "), std::string::npos) << filelogs[2];
    // OpenWindows returns a copy of the list, so closing windows inside the loop does not disturb
    // it.
    for (wxWindow* w : OpenWindows("HistoryDlg"))
        CloseWindow(w);
    ASSERT_TRUE(PumpUntil([] { return OpenWindows("HistoryDlg").empty(); }, 3000));

    // A file the server has no revisions of opens no window.
    Tree().GetFileRecord(Child(main, "f3.txt"))->m_DepotPath = L"//depot/main/none.txt";
    // Changed after the record, because the lookup goes by label and f3.txt can no longer be found
    // under its old name from here on.
    Tree().wxTreeCtrl::SetItemText(Child(main, "f3.txt"), "none.txt #1/1 <text>");
    Select({Child(main, "none.txt")});
    Tree().OnHistory();
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // The last command must be the one for this file, and the server idle again, before
            // the absence of a window means anything.
            return Commands().back().find("//depot/main/none.txt") != std::string::npos &&
                   !app.m_ServerState.IsBusy();
        },
        10000));
    Settle();
    EXPECT_EQ(dialogs->histories.size(), 2u);
}

TEST_F(DepotDiff, FileInformationListsTheFileAndItsOpeners)
{
    Connect();
    const wxTreeItemId main = MainFolder();
    // A folder gives none.
    Select({Child(main, " sub1")});
    Command(Tree(), ID_DEPOT_FILE_INFO);
    // The folder's request is not waited for; if it had sent a command, it would come before this
    // file's and be found below.
    Select({Child(main, "f1.txt")});
    Command(Tree(), ID_DEPOT_FILE_INFO);
    ASSERT_TRUE(PumpUntil([&] { return !dialogs->infos.empty(); }, 10000));
    // An empty string means that no such command was sent.
    EXPECT_EQ(FirstCommand("opened -a //depot/main/sub1"), "");
    EXPECT_NE(FirstCommand("opened -a").find("//depot/main/f1.txt"), std::string::npos);
    const CQxFrameDialogs::FileInfo& info = dialogs->infos[0];
    EXPECT_EQ(info.depotPath, L"//depot/main/f1.txt");
    EXPECT_EQ(info.clientPath, wxString(root + "/main/f1.txt").ToStdWstring());
    EXPECT_EQ(info.haveRev, L"1");
    EXPECT_EQ(info.headType, L"text");
    ASSERT_EQ(info.openers.size(), 1u);
    // The opener is the user and client, then the own change 3 in its resource wording, then the
    // action.
    EXPECT_EQ(info.openers[0],
              L"alice@ws - " +
                  guiplatform::FormatStringResource(IDS_CHANGE_OWN_NUMBER, {"3"}).ToStdWstring() +
                  L" (edit)");
    // The file information dialog lives until it is closed.
    std::vector<wxWindow*> windows = OpenWindows("FileInfoDlg");
    ASSERT_EQ(windows.size(), 1u);
    // The cast rests on the window's name, which was used to find it.
    auto* shown = static_cast<CFileInfoDlg*>(windows[0]);
    EXPECT_EQ(shown->GetParent(), &Tree());
    ASSERT_EQ(shown->m_OpenedBy.size(), 1u);
    EXPECT_NE(shown->m_OpenedBy[0].find("alice@ws"), wxString::npos);
    CloseWindow(windows[0]);
    EXPECT_TRUE(PumpUntil([] { return OpenWindows("FileInfoDlg").empty(); }, 3000));
}

TEST_F(DepotDiff, DemoMenuReachesTheHistoryAndTheIntegrateDialog)
{
    StartDemoServer();
    OpenConnected();
    auto d = std::make_unique<RecordingDialogs>(*frame);
    // The plain pointer is taken before the frame receives ownership; it is good only as long as
    // the frame keeps these dialogs.
    dialogs = d.get();
    frame->SetFrameDialogs(std::move(d));
    // Commands sent to the frame go on to the active view, so the depot view has to be active
    // before the menu is used.
    if (CQxPaneView::GetActiveView() != frame->GetDepotView())
        frame->SetActivePaneView(frame->GetRightPane(0), false);
    ASSERT_EQ(CQxPaneView::GetActiveView(), frame->GetDepotView());
    const wxTreeItemId depot = OpenFolder(Child(Tree().GetRootItem(), "//depot"));
    const wxTreeItemId src = OpenFolder(Child(depot, " src"));
    Select({Child(src, "main.c")});
    // From the menu bar, as the user reaches them.
    Command(*frame, ID_FILE_HISTORY);
    ASSERT_TRUE(PumpUntil([&] { return !dialogs->histories.empty(); }, 10000));
    EXPECT_EQ(dialogs->histories[0].spec, L"//depot/src/main.c");
    std::vector<wxWindow*> windows = OpenWindows("HistoryDlg");
    ASSERT_EQ(windows.size(), 1u);
    // The demo server holds two revisions of main.c, and each fills one row.
    EXPECT_EQ(static_cast<CHistoryDlg*>(windows[0])->GetList()->GetItemCount(), 2);
    CloseWindow(windows[0]);
    Command(*frame, ID_DEPOT_INTEGRATE_SPECS);
    EXPECT_EQ(dialogs->integ.specs, (std::vector<std::wstring>{L"//depot/src/main.c"}));
    // Stands for the user confirming the specs; the dialog must be destroyed in answer to it.
    guiplatform::MessageBus::Current()->Send(Tree().GetBusTarget(), WM_INTEGRATE_SPECS_CHOSEN, 0);
    EXPECT_TRUE(dialogs->integ.destroyed);

    // The local view asks the server by the depot path.
    wxCommandEvent local(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_VIEW_DEPOT_LOCAL));
    frame->ProcessWindowEvent(local);
    ASSERT_TRUE(WaitChain(2));
    // Switching the view fills the tree anew, so the items found before are stale and the path is
    // walked again from the root.
    const wxTreeItemId top = OpenFolder(Child(Tree().GetRootItem(), wxString(root)));
    const wxTreeItemId localSrc = OpenFolder(Child(OpenFolder(Child(top, " depot")), " src"));
    Select({Child(localSrc, "main.c")});
    Tree().OnHistory();
    ASSERT_TRUE(PumpUntil([&] { return dialogs->histories.size() == 2; }, 10000));
    // The local tree shows client paths, yet the request is the same depot path as before the
    // switch.
    EXPECT_EQ(dialogs->histories[1].spec, L"//depot/src/main.c");
}

TEST_F(DepotDiff, RecoverFromTheHistoryStillReachesTheTreeWhenTheDialogClosedMeanwhile)
{
    StartDemoServer();
    OpenConnected();
    auto d = std::make_unique<RecordingDialogs>(*frame);
    dialogs = d.get();
    frame->SetFrameDialogs(std::move(d));
    const wxTreeItemId depot = OpenFolder(Child(Tree().GetRootItem(), "//depot"));
    const wxTreeItemId doc = OpenFolder(Child(depot, " doc"));
    Select({Child(doc, "old.txt")});
    Tree().OnHistory();
    ASSERT_TRUE(PumpUntil([&] { return !OpenWindows("HistoryDlg").empty(); }, 10000));
    auto* history = static_cast<CHistoryDlg*>(OpenWindows("HistoryDlg")[0]);
    CHistList& list = *history->GetList();
    // Deleted at head: the live row offers recover, the delete none.
    long live = -1;
    for (long row = 0; row < list.GetItemCount(); ++row)
    {
        // Exactly one row is selected for each menu, so the menu depends on that row alone.
        list.DeselectAll();
        list.SelectRow(row, true);
        // The caller owns the built menu; the pointer frees it at the end of each round.
        std::unique_ptr<wxMenu> menu(history->BuildContextMenu(row));
        const bool deleted = list.GetRevision(row)->m_Action.rfind(L"delete", 0) == 0;
        // Both directions are checked at once: a live revision must have the entry and a deleted
        // one must not.
        EXPECT_EQ(menu->FindItem(guiplatform::CommandIds::ToWx(ID_FILE_RECOVER_DELETED)) != nullptr,
                  !deleted);
        // Ends up as the last row that is not a delete; -1 would mean that there is nothing to
        // recover.
        if (!deleted) live = row;
    }
    ASSERT_GE(live, 0);
    // Read now, because the list goes away with the dialog and the number is needed for the last
    // check.
    const int revision = list.GetRevision(live)->m_Revision;
    list.DeselectAll();
    list.SelectRow(live, true);
    Command(*history, ID_FILE_RECOVER_DELETED);
    // The sync has been sent but not answered, which is the state the close below depends on.
    EXPECT_TRUE(history->IsBusy());
    // Closed while the sync runs: the tree still takes the reply and
    // opens the file for add.
    CloseWindow(history);
    ASSERT_TRUE(PumpUntil([] { return OpenWindows("HistoryDlg").empty(); }, 3000));
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // The add can only follow from the sync's reply, so finding it proves that the tree
            // still received the reply without the dialog.
            for (const std::string& c : Commands())
                if (c.rfind("add", 0) == 0 && c.find("//depot/doc/old.txt") != std::string::npos)
                    return true;
            return false;
        },
        10000));
    // The sync asks for the revision of the chosen row, not for the head, which is deleted.
    EXPECT_NE(FirstCommand("sync").find("//depot/doc/old.txt#" + std::to_string(revision)),
              std::string::npos);
}

TEST_F(DepotDiff, FetchMoreAsksForTheRowsShownAndTheUsualCount)
{
    StartDemoServer();
    OpenConnected();
    auto d = std::make_unique<RecordingDialogs>(*frame);
    dialogs = d.get();
    frame->SetFrameDialogs(std::move(d));
    // With fetching everything switched off, the count of 2 below limits the request and appears
    // as -m 2.
    app.m_Settings.SetFetchAllHist(0);
    app.m_Settings.SetFetchHistCount(2);
    const wxTreeItemId depot = OpenFolder(Child(Tree().GetRootItem(), "//depot"));
    const wxTreeItemId src = OpenFolder(Child(depot, " src"));
    Select({Child(src, "main.c")});
    Tree().OnHistory();
    ASSERT_TRUE(PumpUntil([&] { return !OpenWindows("HistoryDlg").empty(); }, 10000));
    auto* history = static_cast<CHistoryDlg*>(OpenWindows("HistoryDlg")[0]);
    EXPECT_NE(FirstCommand("filelog").find(" -m 2 "), std::string::npos) << FirstCommand("filelog");
    // As many rows as asked for: there may be more.
    wxWindow* more = history->FindWindow(guiplatform::CommandIds::ToWx(IDC_HISTORY_MORE));
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(more->IsShown());
    // The button's own event with the button as its source, as a real click sends it.
    wxCommandEvent click(wxEVT_BUTTON, more->GetId());
    click.SetEventObject(more);
    more->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(PumpUntil([&] { return CountCommands("filelog") == 2; }, 10000));
    std::vector<std::string> filelogs;
    for (const std::string& c : Commands())
        if (c.rfind("filelog", 0) == 0) filelogs.push_back(c);
    // Two rows shown plus the usual two make 4: the history is asked for again from the start, not
    // continued from the last row.
    EXPECT_NE(filelogs[1].find(" -m 4 "), std::string::npos) << filelogs[1];
    ASSERT_TRUE(PumpUntil([&] { return dialogs->histories.size() == 2; }, 10000));
    // Closes whatever history windows are open now, whether or not the second answer brought a new
    // one.
    for (wxWindow* w : OpenWindows("HistoryDlg"))
        CloseWindow(w);
    ASSERT_TRUE(PumpUntil([] { return OpenWindows("HistoryDlg").empty(); }, 3000));
}
