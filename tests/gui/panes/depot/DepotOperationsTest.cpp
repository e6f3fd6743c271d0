// The depot pane's file operations against the test server over a real
// workspace: what reaches the server, the questions, the in-place
// updates against the refreshes, and what the pending pane is told.
#include "DepotPaneFixture.h"

#include "CCmd_Add.h"
#include "CCmd_Get.h"
#include "CFindFilesDlg.h"
#include "CQxFrameDialogs.h"
#include "CQxOperationDialogs.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <filesystem>
#include <optional>

namespace
{
// 51 files in many/, 500 in five/, 501 in big/; b.c opened unchanged,
// c.c opened and changed, old.c one revision behind, a.c locked by bob;
// gone.c and dead.c deleted at head, gone.c still in the workspace.
const char* kOpsDepot = R"({
  "users": [{"name": "alice"}, {"name": "bob"}],
  "clients": [
    {"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."],
     "have": "head", "haveRevs": {"//depot/main/old.c": 1}, "keep": {"//depot/main/gone.c": 1},
     "onDisk": true},
    {"name": "bobws", "owner": "bob", "root": "/nonexistent/bobws", "view": ["//depot/... //bobws/..."]}],
  "changes": [
    {"change": 1, "user": "alice", "client": "ws", "desc": "Start.", "files": [
      {"path": "//depot/main/a.c", "content": "a\n"}, {"path": "//depot/main/b.c", "content": "b\n"},
      {"path": "//depot/main/c.c", "content": "c\n"}, {"path": "//depot/main/old.c", "content": "o1\n"},
      {"path": "//depot/main/gone.c", "content": "g\n"}, {"path": "//depot/main/dead.c", "content": "d\n"}]},
    {"change": 2, "user": "alice", "client": "ws", "desc": "Newer.", "files": [
      {"path": "//depot/main/old.c", "content": "o2\n"}, {"path": "//depot/main/gone.c", "action": "delete"},
      {"path": "//depot/main/dead.c", "action": "delete"}]}],
  "bulk": [{"prefix": "//depot/many/f", "count": 51, "suffix": ".txt"},
           {"prefix": "//depot/five/f", "count": 500, "suffix": ".txt"},
           {"prefix": "//depot/big/f", "count": 501, "suffix": ".txt"}],
  "opened": [{"client": "ws", "path": "//depot/main/b.c", "action": "edit"},
             {"client": "ws", "path": "//depot/main/c.c", "action": "edit", "onDisk": "changed\n"},
             {"client": "bobws", "path": "//depot/main/a.c", "action": "edit", "locked": true}]
})";

// Stands in for the pending pane: records what the depot pane tells it.
class PendingRecorder : public wxWindow
{
public:
    // Turns each message into one line of text that begins with the message number. A file message
    // adds path, lParam and have revision: lParam 2 for f00000.txt held at revision 1 ends in
    // "//depot/many/f00000.txt 2 have 1". The text is built inside the handler, so nothing
    // recorded points at the sender's data afterwards.
    explicit PendingRecorder(wxWindow* parent) : wxWindow(parent, wxID_ANY)
    {
        Hide();
        target = guiplatform::WindowTarget::Attach(this);
        Bind(wxEVT_QX_MESSAGE,
             [this](guiplatform::QxMessageEvent& e)
             {
                 std::wstring what = std::to_wstring(e.GetMessage());
                 if (e.GetMessage() == WM_PANE_FILE_UPDATE ||
                     e.GetMessage() == WM_PENDING_FILE_STATE)
                 {
                     auto* file = reinterpret_cast<const CQxFileStats*>(e.GetWParam());
                     what += L" " + file->m_DepotPath + L" " + std::to_wstring(e.GetLParam()) +
                             L" have " + std::to_wstring(file->m_HaveRev);
                 }
                 else if (e.GetMessage() == WM_HISTORY_RELOAD)
                     what += L" " + std::to_wstring(e.GetLParam());
                 else if (e.GetMessage() == WM_PENDING_REVERT_DONE)
                     for (const std::wstring& path :
                          *reinterpret_cast<const std::vector<std::wstring>*>(e.GetWParam()))
                         what += L" " + path;
                 messages.push_back(what);
                 // Zero tells the sender that the message's object was not taken over, so
                 // ownership, and a command's lock key with it, stays with the sender. The add
                 // test depends on this.
                 e.SetResult(0);
             });
    }
    std::vector<std::wstring> messages;
    guiplatform::TargetId target = 0;
};

struct OpsFixture : DepotPaneFixture
{
    void SetUp() override
    {
        DepotPaneFixture::SetUp();
        // Questions are recorded in the order asked and answered with the current value of answer,
        // which is yes unless a test changes it.
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                questions.push_back(text.ToStdWstring());
                return answer;
            });
        // Has to be set before StartServer, which brings the server up on this depot.
        depotJson = kOpsDepot;
        StartServer();
        OpenConnected();
    }
    void TearDown() override
    {
        guiplatform::SetMessageBoxHook(nullptr);
        DepotPaneFixture::TearDown();
    }
    wxTreeItemId Folder(const wxString& name)
    {
        // Folder items below a depot carry a leading blank in their text while the depots
        // themselves do not, hence the two ways of naming a child.
        const wxTreeItemId depot = OpenFolder(Child(Tree().GetRootItem(), "//depot"));
        return OpenFolder(Child(depot, " " + name));
    }
    // Selects the named files of the folder (all of them with none named).
    void Select(const wxTreeItemId& folder, std::vector<wxString> names = {}, size_t count = 0)
    {
        CDepotTreeCtrl& t = Tree();
        t.UnselectAll();
        wxTreeItemIdValue cookie;
        size_t n = 0;
        for (wxTreeItemId c = t.GetFirstChild(folder, cookie); c.IsOk();
             c = t.GetNextChild(folder, cookie))
        {
            const bool named =
                std::find(names.begin(), names.end(), t.GetItemName(c)) != names.end();
            // With names given, count plays no part. Without names, count 0 takes all children and
            // any other count takes the first ones in tree order: 50 of the 51 in many leaves out
            // the last.
            if ((names.empty() && (count == 0 || n < count)) || named)
            {
                t.SetSelectState(c, true);
                ++n;
            }
        }
    }
    // a.c goes missing and old.c changes without being opened.
    void MissAndChangeUnopened()
    {
        std::filesystem::remove(root + "/main/a.c");
        // The write bit is added first because a file that is not opened may be read-only in the
        // workspace; the stream below would then fail to open without a word and leave the file
        // unchanged.
        std::filesystem::permissions(root + "/main/old.c", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        std::ofstream(root + "/main/old.c") << "edited without opening\n";
    }
    // The depot pane becomes the active view, as when it gets the focus.
    void Activate()
    {
        // Handing the tree the event directly makes it active without depending on the window
        // manager to give it the real focus.
        wxChildFocusEvent focus(&Tree());
        Tree().GetEventHandler()->ProcessEvent(focus);
    }
    void SelectItem(const wxTreeItemId& item)
    {
        Tree().UnselectAll();
        Tree().SetSelectState(item, true);
    }
    // Waits for the server's answer and the reply, the lock free again.
    void Settle(const std::string& command, int count = 1)
    {
        // The count covers the whole test, so an earlier command of the same name satisfies it at
        // once. Callers therefore pass enough of the command line to single out the one they mean,
        // or a higher count.
        EXPECT_TRUE(PumpUntil(
            [&] { return CountCommands(command) >= count && !app.m_ServerState.IsBusy(); }, 15000))
            << command;
        // A reply may start a follow-up command: until both are done.
        EXPECT_TRUE(PumpPending()) << command;
        EXPECT_TRUE(
            PumpUntil([&] { return !app.m_ServerState.IsBusy() && NoEventsPending(); }, 15000))
            << command;
    }
    bool Asked(uint32_t id, const std::vector<wxString>& inserts = {})
    {
        // Builds the expected text from the same string resource as the program, inserts filled
        // in, so the match is on the full wording. Earlier questions stay in the list until a test
        // clears them.
        const std::wstring text = (inserts.empty() ? guiplatform::LoadStringResource(id)
                                                   : guiplatform::FormatStringResource(id, inserts))
                                      .ToStdWstring();
        return std::find(questions.begin(), questions.end(), text) != questions.end();
    }
    bool Has(const std::string& command)
    {
        // Compares whole command lines: flags, the order of the specs and their suffixes all have
        // to match.
        const std::vector<std::string> all = Commands();
        return std::find(all.begin(), all.end(), command) != all.end();
    }
    std::vector<std::wstring> questions;
    int answer = guiplatform::IDYES;
};

// Stands in for the user at the reconcile's modal window: a picture,
// then the have revisions chosen and OK.
class ForceSyncAnswer : public wxModalDialogHook
{
protected:
    // Called as the dialog is about to go modal. Returning wxID_NONE lets it open normally; any
    // other value would become the result of ShowModal without the window ever showing. The timer
    // started here fires inside the modal loop, and that is where the answers are given.
    int Enter(wxDialog* dialog) override
    {
        // The modal loop paints the window before the timer fires.
        m_Timer.Bind(wxEVT_TIMER,
                     [dialog, this](wxTimerEvent&)
                     {
                         SaveScreenshot("depot-force-sync.png", dialog, true);
                         shot = dialog->IsShownOnScreen();
                         wxWindow* ok = dialog->FindWindow(wxID_OK);
                         // Read before the radio button is touched, since the test wants to know
                         // whether OK was enabled with nothing chosen.
                         okBeforeChoice = ok && ok->IsEnabled();
                         if (auto* sync = dynamic_cast<wxRadioButton*>(dialog->FindWindow(
                                 guiplatform::CommandIds::ToWx(IDC_FORCE_SYNC_SYNC))))
                         {
                             // SetValue sends no event, so the selection event is made by hand
                             // below; without it the dialog would not learn of the choice.
                             sync->SetValue(true);
                             wxCommandEvent chosen(wxEVT_RADIOBUTTON, sync->GetId());
                             chosen.SetEventObject(sync);
                             sync->GetEventHandler()->ProcessEvent(chosen);
                         }
                         if (ok)
                         {
                             wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                             click.SetEventObject(ok);
                             ok->GetEventHandler()->ProcessEvent(click);
                         }
                         // If OK did not close the dialog, this does, so a failed answer shows up
                         // in the test's expectations and not as a modal loop that never ends.
                         if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
                     });
        m_Timer.StartOnce(800);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

public:
    bool shot = false;
    // Starts as true, the value the test rejects, so a timer that never fired cannot pass for a
    // disabled OK button.
    bool okBeforeChoice = true;

private:
    wxTimer m_Timer;
};

// The custom-sync dialog answers as the test says.
class ScriptedDialogs : public CQxFrameDialogs
{
public:
    using CQxFrameDialogs::CQxFrameDialogs;
    // Hands back a bare window in place of the dialog. It sends nothing by itself; the test plays
    // the user by sending WM_SYNC_OPTIONS_CHOSEN to the tree.
    wxWindow* OpenCustomSync(wxWindow* owner, int selected, const SyncBrowse&) override
    {
        told = selected;
        return new wxWindow(owner, wxID_ANY);
    }
    bool RunForceSync(ForceSyncChoice& io) override
    {
        // Copied before the choice is filled in, so seen keeps the missing and edited lists as the
        // pane gathered them.
        seen = io;
        io.choice = choice;
        return true;
    }
    int told = 0;
    // With 1 the reconcile restores the files by a forced sync; with 2 it opens the missing ones
    // for delete and the changed ones for edit.
    int choice = 1;
    ForceSyncChoice seen;
};
} // namespace

// Runs one selection, a folder and a file, through preview, forced sync and removal. The file is
// named by its client path in a plain sync but by its depot path in the forced one, while the
// folder keeps its depot path throughout.
TEST_F(OpsFixture, SyncSpecsKeepTheSelectionOrderWithOneSuffixForFoldersAndFiles)
{
    const wxTreeItemId main = Folder("main");
    CDepotTreeCtrl& t = Tree();
    t.UnselectAll();
    t.SetSelectState(Child(Child(t.GetRootItem(), "//depot"), " many"), true);
    t.SetSelectState(Child(main, "old.c"), true);
    // The first argument makes it a preview (-n), the third a removal (#none), and the last is the
    // revision suffix put on each spec.
    t.SyncSelection(true, false, false, "#2");
    Settle("sync");
    // One mapping only: the file goes by its client path.
    EXPECT_TRUE(Has("sync -n //depot/many/...#2 " + root + "/main/old.c#2"))
        << ::testing::PrintToString(Commands());
    // A preview changes nothing.
    EXPECT_EQ(t.GetItemHaveRev(Child(main, "old.c")), "1");
    // One file, old.c, would move from revision 1 to 2; the 51 files in many are held at head
    // already.
    EXPECT_TRUE(StatusHas(
        guiplatform::FormatStringResource(IDS_DEPOTOP_PREVIEW_UPDATED, {"1"}).ToStdWstring()));

    // Forced to head (by the item path) and removal: every spec gets the
    // suffix, folders too.
    t.ForceSyncToHead();
    Settle("sync -f");
    EXPECT_TRUE(Has("sync -f //depot/many/...#head //depot/main/old.c#head"));
    t.SyncSelection(false, false, true, wxString());
    // The full spec is needed here: the preview and the forced run have already satisfied a wait
    // for plain "sync".
    Settle("sync //depot/many/...#none");
    EXPECT_TRUE(Has("sync //depot/many/...#none " + root + "/main/old.c#none"));
    EXPECT_FALSE(std::filesystem::exists(root + "/main/old.c"));
    EXPECT_FALSE(std::filesystem::exists(root + "/many/f00000.txt"));
    EXPECT_EQ(t.GetItemHaveRev(Child(main, "old.c")), "0");
}

// Tells an in-place update from a refresh by the depots command, which a refresh runs again and an
// in-place update does not.
TEST_F(OpsFixture, SyncUpdatesInPlaceUpTo500FilesAndRefreshesPast)
{
    const wxTreeItemId five = Folder("five");
    const int depots = CountCommands("depots");
    SelectItem(five);
    Tree().SyncSelection(false, false, true, wxString());
    Settle("sync //depot/five/...#none");
    EXPECT_EQ(CountCommands("depots"), depots) << "500 files update in place";
    // Names count from f00000, so this is the last of the 500 and shows that the update reached
    // the end of the list.
    EXPECT_EQ(Tree().GetItemHaveRev(Child(five, "f00499.txt")), "0");
    EXPECT_FALSE(std::filesystem::exists(root + "/five/f00499.txt"));

    // Bringing files back only adds them: the tree refreshes.
    Tree().SyncSelection(false, false, false, wxString());
    Settle("sync //depot/five/...");
    // Chains are counted from the start of the test: the connection's load is the first, this
    // refresh the second and the one for big the third.
    ASSERT_TRUE(WaitChain(2));
    EXPECT_EQ(CountCommands("depots"), depots + 1);
    EXPECT_TRUE(std::filesystem::exists(root + "/five/f00499.txt"));

    const wxTreeItemId big = Folder("big");
    SelectItem(big);
    Tree().SyncSelection(false, false, true, wxString());
    Settle("sync //depot/big/...#none");
    ASSERT_TRUE(WaitChain(3));
    EXPECT_EQ(CountCommands("depots"), depots + 2) << "501 files refresh";
}

// Feeds four lines straight in, without a server run: a normal update, text that does not parse,
// an opened file left unchanged, and a file the tree does not show. The bad line must be reported
// in the status and must not stop the lines after it.
TEST_F(OpsFixture, SyncLinesGoOnPastALineWithoutRevisionAndReachThePendingPane)
{
    const wxTreeItemId main = Folder("main");
    // A local window with the frame as its parent. Its destructor takes it out of the frame's
    // children at the end of the test, so the frame does not delete it as well.
    PendingRecorder pending(frame);
    Tree().SetDeltaWnd(&pending);
    const std::list<std::wstring> lines = {
        L"//depot/main/old.c#2 - updating " + wxString(root).ToStdWstring() + L"/main/old.c",
        L"a line the server never sends", L"//depot/main/b.c#1 - is opened and not being changed",
        L"//depot/gone/x.c#4 - added as /nowhere/x.c"};
    Tree().ApplySyncLines(1265, lines);
    EXPECT_EQ(Tree().GetItemHaveRev(Child(main, "old.c")), "2");
    EXPECT_TRUE(StatusHas(guiplatform::FormatStringResource(IDS_DEPOTOP_SYNC_LINE_SKIPPED,
                                                            {"a line the server never sends"})
                              .ToStdWstring()));
    // A file the tree does not show still reaches the pending pane.
    const std::wstring state = std::to_wstring(WM_PENDING_FILE_STATE);
    // Comparing the whole list also shows that the lines for old.c and b.c sent nothing to the
    // pending pane.
    EXPECT_EQ(pending.messages, (std::vector<std::wstring>{state + L" //depot/gone/x.c 0 have 4"}));
}

TEST_F(OpsFixture, DeleteAsksPast50FilesAndCancelLeavesNoLock)
{
    const wxTreeItemId many = Folder("many");
    // Exactly 50 files is still below the question; selecting the whole folder further down makes
    // it 51.
    Select(many, {}, 50);
    Tree().MarkForDelete();
    Settle("delete");
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(Tree().IsOpenedItem(Child(many, "f00000.txt")));

    // The baseline is taken after the first delete has run, so the later comparison shows that the
    // cancelled one added no command.
    const int deletes = CountCommands("delete");
    Select(many);
    answer = guiplatform::IDCANCEL;
    Tree().MarkForDelete();
    EXPECT_TRUE(PumpUntil(
        [&] { return Asked(IDS_DEPOTOP_DELETE_MANY, {"51"}) && NoEventsPending(); }, 10000))
        << "the question asked";
    EXPECT_TRUE(Asked(IDS_DEPOTOP_DELETE_MANY, {"51"}));
    EXPECT_EQ(CountCommands("delete"), deletes);
    // Cancelling has to give the server lock back, or later operations would find the server busy.
    EXPECT_FALSE(app.m_ServerState.IsBusy());
}

// Three files against a limit of 2 bring the question, and the answer no must leave neither an
// edit command nor a held lock. Two files then pass without a question, which puts the boundary
// strictly above the limit.
TEST_F(OpsFixture, EditOverTheOpenLimitAsksOnceAndNoLeavesNoLock)
{
    const wxTreeItemId many = Folder("many");
    app.m_Settings.SetWarnLimitOpen(L"2");
    Select(many, {}, 3);
    answer = guiplatform::IDNO;
    Tree().OpenForEditOrAdd();
    EXPECT_TRUE(PumpUntil([&] { return !questions.empty() && NoEventsPending(); }, 10000))
        << "the question asked";
    // Comparing the whole list, not just looking for the text, is what proves that the question
    // came only once.
    EXPECT_EQ(questions,
              (std::vector<std::wstring>{
                  guiplatform::FormatStringResource(IDS_DEPOTOP_EDIT_MANY, {"3"}).ToStdWstring()}));
    EXPECT_EQ(CountCommands("edit"), 0);
    EXPECT_FALSE(app.m_ServerState.IsBusy());
    EXPECT_EQ(app.m_ServerState.StaleReleases(), 0);

    // Exactly the limit asks nothing; the items and the pending pane follow.
    questions.clear();
    PendingRecorder pending(frame);
    Tree().SetDeltaWnd(&pending);
    Select(many, {}, 2);
    Tree().OpenForEditOrAdd();
    Settle("edit");
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(Has("edit //depot/many/f00000.txt //depot/many/f00001.txt"))
        << ::testing::PrintToString(Commands());
    EXPECT_TRUE(Tree().IsOpenedItem(Child(many, "f00001.txt")));
    // Every opened file of the changelist comes back, the two new ones too.
    const std::wstring update = std::to_wstring(WM_PANE_FILE_UPDATE);
    // Searched for one by one because the reply also brings files opened earlier, so the list
    // holds more than these two.
    for (const wchar_t* name : {L"f00000.txt", L"f00001.txt"})
        EXPECT_NE(std::find(pending.messages.begin(), pending.messages.end(),
                            update + L" //depot/many/" + name + L" 2 have 1"),
                  pending.messages.end())
            << ::testing::PrintToString(pending.messages);
}

TEST_F(OpsFixture, EditOfAnOutOfDateFileCanSyncFirst)
{
    const wxTreeItemId main = Folder("main");
    SelectItem(Child(main, "old.c"));
    // Answers the out-of-date question with 3, which makes the pane sync old.c from revision 1 to
    // 2 before it opens it.
    SetMsgBoxHook([](CMsgBox&) { return 3; }); // sync first
    Tree().OpenForEditOrAdd();
    Settle("edit");
    // The sync names the file by its client path and the edit by its depot path, so the two lines
    // differ in more than the command.
    EXPECT_TRUE(Has("sync " + root + "/main/old.c")) << ::testing::PrintToString(Commands());
    EXPECT_TRUE(Has("edit //depot/main/old.c"));
    EXPECT_EQ(Tree().GetItemHaveRev(Child(main, "old.c")), "2");
    EXPECT_TRUE(Tree().IsOpenedItem(Child(main, "old.c")));
}

// The pane first previews revert -a to learn which files are unchanged. For b.c that covers the
// whole selection, so it is reverted without asking; c.c has different content, so the question
// comes and a plain revert follows.
TEST_F(OpsFixture, RevertOfUnchangedFilesSkipsTheQuestionAndAChangedOneAsks)
{
    const wxTreeItemId main = Folder("main");
    PendingRecorder pending(frame);
    Tree().SetDeltaWnd(&pending);
    SelectItem(Child(main, "b.c"));
    Tree().RevertSelection();
    Settle("revert -a");
    EXPECT_TRUE(Has("revert -a -n //depot/main/b.c") || Has("revert -an //depot/main/b.c"))
        << ::testing::PrintToString(Commands());
    EXPECT_TRUE(Has("revert -a //depot/main/b.c"));
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(Tree().IsOpenedItem(Child(main, "b.c")));
    // Only the last message is checked, since others may come before the one that reports the
    // revert.
    EXPECT_EQ(pending.messages.back(),
              std::to_wstring(WM_PENDING_REVERT_DONE) + L" //depot/main/b.c");

    SelectItem(Child(main, "c.c"));
    Tree().RevertSelection();
    Settle("revert //depot/main/c.c");
    EXPECT_TRUE(Asked(IDS_REVERT_SELECTED_QUESTION));
    EXPECT_FALSE(Tree().IsOpenedItem(Child(main, "c.c")));
    // The depot holds "c" and a newline, 2 bytes; the edited file was "changed" and a newline, 8
    // bytes.
    EXPECT_EQ(std::filesystem::file_size(root + "/main/c.c"), 2u) << "the depot revision is back";
}

TEST_F(OpsFixture, AFileThePendingPaneNoLongerHasOpenIsRestored)
{
    const wxTreeItemId main = Folder("main");
    ASSERT_TRUE(Tree().IsOpenedItem(Child(main, "b.c")));
    const std::wstring path = L"//depot/main/b.c";
    // In this direction wParam points at a path, with lParam 0, and not at a file record as in the
    // messages the recorder receives. Send returns when the handler is done, so the local string
    // lives long enough.
    guiplatform::MessageBus::Current()->Send(Tree().GetBusTarget(), WM_PANE_FILE_UPDATE,
                                             reinterpret_cast<uintptr_t>(path.c_str()), 0);
    EXPECT_FALSE(Tree().IsOpenedItem(Child(main, "b.c")));
    // Only the open state goes; the file is still in the workspace at revision 1.
    EXPECT_EQ(Tree().GetFileRecord(Child(main, "b.c"))->m_HaveRev, 1);
}

TEST_F(OpsFixture, LockAndUnlockUpdateTheItemAndTellThePendingPane)
{
    const wxTreeItemId main = Folder("main");
    PendingRecorder pending(frame);
    Tree().SetDeltaWnd(&pending);
    SelectItem(Child(main, "b.c"));
    // Operation 3 locks and 4 unlocks, and the same number comes back as lParam in the message to
    // the pending pane.
    Tree().RunListOp(3);
    Settle("lock");
    EXPECT_TRUE(Has("lock //depot/main/b.c"));
    EXPECT_TRUE(Tree().GetFileRecord(Child(main, "b.c"))->m_MyLock);
    Tree().RunListOp(4);
    Settle("unlock");
    EXPECT_FALSE(Tree().GetFileRecord(Child(main, "b.c"))->m_MyLock);
    const std::wstring update = std::to_wstring(WM_PANE_FILE_UPDATE);
    // The record sent along has have revision 0 although the workspace holds revision 1, so it
    // should not be read as the file's full state.
    EXPECT_EQ(pending.messages,
              (std::vector<std::wstring>{update + L" //depot/main/b.c 3 have 0",
                                         update + L" //depot/main/b.c 4 have 0"}));
}

TEST_F(OpsFixture, CustomSyncRunsTheChosenRevisionAndPreviewKeepsTheDialog)
{
    auto* dialogs = new ScriptedDialogs(*frame);
    // From here the frame owns the dialogs; the raw pointer serves only to read what they were
    // told.
    frame->SetFrameDialogs(std::unique_ptr<CQxFrameDialogs>(dialogs));
    const wxTreeItemId main = Folder("main");
    SelectItem(main);
    Tree().CustomSync();
    EXPECT_EQ(dialogs->told, 100);
    EXPECT_TRUE(frame->m_bModelessOpDialog);
    const std::wstring revision = L"#1";
    guiplatform::MessageBus& b = *guiplatform::MessageBus::Current();
    // The revision is passed by address, which works because Send finishes handling the message
    // before it returns.
    b.Send(Tree().GetBusTarget(), WM_SYNC_OPTIONS_CHOSEN, IDC_CUSTOM_SYNC_PREVIEW,
           reinterpret_cast<intptr_t>(&revision));
    Settle("sync -n");
    EXPECT_TRUE(Has("sync -n //depot/main/...#1"));
    EXPECT_NE(Tree().GetCustomSyncDialog(), nullptr);
    b.Send(Tree().GetBusTarget(), WM_SYNC_OPTIONS_CHOSEN, IDC_CUSTOM_SYNC_FORCE,
           reinterpret_cast<intptr_t>(&revision));
    Settle("sync -f");
    EXPECT_TRUE(Has("sync -f //depot/main/...#1"));
    // A real sync, unlike the preview, ends the dialog: the tree drops its pointer and the frame's
    // modeless flag is cleared, so other operations are no longer held off by it.
    EXPECT_EQ(Tree().GetCustomSyncDialog(), nullptr);
    EXPECT_FALSE(frame->m_bModelessOpDialog);
}

TEST_F(OpsFixture, ReconcileFindsMissingAndChangedFilesAndRestoresThem)
{
    auto* dialogs = new ScriptedDialogs(*frame);
    frame->SetFrameDialogs(std::unique_ptr<CQxFrameDialogs>(dialogs));
    const wxTreeItemId main = Folder("main");
    MissAndChangeUnopened();
    SelectItem(main);
    Tree().Reconcile();
    // The forced sync is the last step, after both diffs and the dialog, so waiting for it covers
    // the whole reconcile.
    Settle("sync -f");
    EXPECT_TRUE(Has("diff -sd //depot/main/...")) << ::testing::PrintToString(Commands());
    EXPECT_TRUE(Has("diff -se //depot/main/..."));
    // One entry in each list: c.c also differs from the depot, but it is opened and so does not
    // count as changed without opening.
    ASSERT_EQ(dialogs->seen.missing.size(), 1u);
    ASSERT_EQ(dialogs->seen.edited.size(), 1u);
    EXPECT_NE(dialogs->seen.missing[0].find(L"a.c"), std::wstring::npos);
    EXPECT_NE(dialogs->seen.edited[0].find(L"old.c"), std::wstring::npos);
    EXPECT_TRUE(std::filesystem::exists(root + "/main/a.c"));
    // The edited text was 23 bytes; 3 bytes is the length of the depot's content, "o2" with its
    // newline.
    EXPECT_EQ(std::filesystem::file_size(root + "/main/old.c"), 3u)
        << ::testing::PrintToString(Commands()) << ::testing::PrintToString(dialogs->seen.edited);
}

TEST_F(OpsFixture, APastedSpecBeginningWithAHyphenIsRefused)
{
    Folder("main");
    // The paste goes to the frame, which hands it to the active view, so the depot pane has to be
    // active first.
    Activate();
    // Taken after the folder is open, so that its loading commands are not counted against the
    // pastes.
    const size_t before = Commands().size();
    frame->PasteText(L"-a");
    frame->PasteText(L"-x*");
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            return Asked(IDS_DEPOTOP_OPTION_SPEC_REFUSED, {"-a"}) &&
                   Asked(IDS_DEPOTOP_OPTION_SPEC_REFUSED, {"-x*"}) && NoEventsPending();
        },
        10000))
        << "both refusals told";
    EXPECT_TRUE(Asked(IDS_DEPOTOP_OPTION_SPEC_REFUSED, {"-a"}));
    EXPECT_TRUE(Asked(IDS_DEPOTOP_OPTION_SPEC_REFUSED, {"-x*"}));
    EXPECT_EQ(Commands().size(), before);
}

TEST_F(OpsFixture, ToolbarButtonsReachTheOperationsWhenASelectionExists)
{
    const wxTreeItemId main = Folder("main");
    Activate();
    SelectItem(Child(main, "b.c"));
    // Sent to the frame as a toolbar click would be, so the test covers the way from the frame to
    // the active pane and not just the operation.
    wxCommandEvent lock(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_FILE_LOCK));
    lock.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(lock);
    Settle("lock");
    EXPECT_TRUE(Has("lock //depot/main/b.c"));
    // Sync: a file behind its head revision.
    SelectItem(Child(main, "old.c"));
    wxUpdateUIEvent update(guiplatform::CommandIds::ToWx(ID_FILE_GET_LATEST));
    frame->GetEventHandler()->ProcessEvent(update);
    // A new wxUpdateUIEvent reports disabled until a handler enables it, so true here means the
    // pane answered.
    EXPECT_TRUE(update.GetEnabled());
    Tree().UnselectAll();
    wxUpdateUIEvent none(guiplatform::CommandIds::ToWx(ID_FILE_GET_LATEST));
    frame->GetEventHandler()->ProcessEvent(none);
    EXPECT_FALSE(none.GetEnabled());

    // A picture of the pane after the operations.
    SelectItem(Child(main, "b.c"));
    SaveScreenshot("depot-operations.png", frame, true);
    EXPECT_TRUE(Tree().IsShownOnScreen());
}

// The workspace still holds revision 1 of gone.c while its head is a delete. Once that copy is
// removed the file exists in neither place, so its item goes too, where other files would stay
// with have revision 0.
TEST_F(OpsFixture, RemovingAFileDeletedAtHeadTakesItsItemUnlessDeletedFilesShow)
{
    const wxTreeItemId main = Folder("main");
    SelectItem(Child(main, "gone.c"));
    Tree().SyncSelection(false, false, true, wxString());
    Settle("sync " + root + "/main/gone.c#none");
    EXPECT_FALSE(Child(main, "gone.c").IsOk());
    EXPECT_FALSE(std::filesystem::exists(root + "/main/gone.c"));
}

TEST_F(OpsFixture, RecoverSyncsTheRevisionBeforeTheDeleteThenAddsAndRejectsTheRest)
{
    app.m_Settings.SetShowDeleted(1);
    Tree().OnRefresh();
    // Deleted files get their items only when the tree loads again, so dead.c cannot be selected
    // until this refresh is through.
    ASSERT_TRUE(WaitChain(2));
    const wxTreeItemId main = Folder("main");
    Tree().UnselectAll();
    Tree().SetSelectState(Child(main, "dead.c"), true);
    Tree().SetSelectState(Child(main, "a.c"), true);
    Tree().RecoverDeleted();
    Settle("add");
    // One of the two selected files can be recovered: dead.c is deleted at head, while a.c is not
    // and gets a status line instead.
    EXPECT_TRUE(Asked(IDS_DEPOTOP_RECOVER_SOME, {"1", "2"}));
    EXPECT_TRUE(StatusHas(
        guiplatform::FormatStringResource(IDS_DEPOTOP_NOT_RECOVERABLE, {"//depot/main/a.c"})
            .ToStdWstring()));
    // The delete is revision 2 of dead.c, so the revision to bring back is 1.
    EXPECT_TRUE(Has("sync " + root + "/main/dead.c#1")) << ::testing::PrintToString(Commands());
    EXPECT_TRUE(std::filesystem::exists(root + "/main/dead.c"));
    EXPECT_TRUE(Tree().IsOpenedItem(Child(main, "dead.c")));

    // Every file rejected: one line each and nothing runs.
    const size_t before = Commands().size();
    questions.clear();
    SelectItem(Child(main, "a.c"));
    Tree().RecoverDeleted();
    EXPECT_TRUE(PumpUntil([&] { return !app.m_ServerState.IsBusy() && NoEventsPending(); }, 10000))
        << "the recover handled";
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Commands().size(), before);
}

// Builds a finished add command by hand and hands it to the tree, which shows who ends up with the
// lock key when the pending pane does not take the command.
TEST_F(OpsFixture, AnAddAppliedInPlaceGoesToThePendingPaneOrGivesItsKeyBack)
{
    const wxTreeItemId main = Folder("main");
    PendingRecorder pending(frame);
    Tree().SetDeltaWnd(&pending);
    int key = 0;
    // The command never runs, so the test takes the lock itself and gives the command the key to
    // carry.
    ASSERT_TRUE(app.GetServerLock(key));
    auto add = std::make_unique<CCmd_Add>();
    add->Init(Tree().GetBusTarget(), true, true, key);
    auto result = std::make_unique<CQxFileStats>();
    result->SetDepotPath(L"//depot/main/a.c");
    result->SetOpenAction(CQxFileStats::kActionAdd, false);
    result->m_OpenChangeNum = 0;
    add->GetFileStatsList().push_back(std::move(result));
    Tree().OnAddDone(std::move(add), false);
    CQxFileStats* a = Tree().GetFileRecord(Child(main, "a.c"));
    EXPECT_EQ(a->m_MyOpenAction, CQxFileStats::kActionAdd);
    // The depot does have a.c; the flag shows that the item takes its state from the add's result
    // and not from what was loaded before.
    EXPECT_TRUE(a->m_NotInDepot);
    EXPECT_EQ(pending.messages, (std::vector<std::wstring>{std::to_wstring(WM_ADD_DONE)}));
    // The recorder did not take the command over: the key is back.
    EXPECT_FALSE(app.m_ServerState.IsBusy());
    EXPECT_EQ(app.m_ServerState.StaleReleases(), 0);
}

TEST_F(OpsFixture, TheProgramsSyncWindowsRunWhatTheUserChooses)
{
    frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
    const wxTreeItemId main = Folder("main");
    // Presses a control by its resource id. A radio button is set first, because SetValue alone
    // sends no event, and then the matching event is processed. A missing control fails the test
    // but returns only from this lambda.
    auto press = [](wxWindow* dialog, uint32_t id)
    {
        wxWindow* w = dialog->FindWindow(guiplatform::CommandIds::ToWx(id));
        ASSERT_NE(w, nullptr) << id;
        const bool radio = dynamic_cast<wxRadioButton*>(w) != nullptr;
        if (radio) static_cast<wxRadioButton*>(w)->SetValue(true);
        wxCommandEvent click(radio ? wxEVT_RADIOBUTTON : wxEVT_BUTTON, w->GetId());
        click.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(click);
    };
    // Selects the folder and opens the window anew each time, because a sync or a cancel closes
    // it. The result is null if there is no dialog.
    auto open = [&]
    {
        SelectItem(main);
        Tree().CustomSync();
        return dynamic_cast<wxDialog*>(Tree().GetCustomSyncDialog());
    };
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(frame->m_bModelessOpDialog);
    press(dialog, IDC_CUSTOM_SYNC_BY_REVISION);
    dynamic_cast<wxTextCtrl*>(
        dialog->FindWindow(guiplatform::CommandIds::ToWx(IDC_CUSTOM_SYNC_REVISION)))
        ->SetValue("head");
    SaveScreenshot("depot-custom-sync.png", dialog, true);
    EXPECT_TRUE(dialog->IsShownOnScreen());
    // One folder: a revision number asks first; a preview keeps the window.
    press(dialog, IDC_CUSTOM_SYNC_PREVIEW);
    Settle("sync -n");
    EXPECT_TRUE(Asked(IDS_SYNC_MANY_TO_REVISION));
    EXPECT_TRUE(Has("sync -n //depot/main/...#head"));
    EXPECT_EQ(Tree().GetCustomSyncDialog(), dialog);
    // Earlier runs already count as sync commands, so the wait below asks for one more than there
    // are now.
    const int syncs = CountCommands("sync");
    press(dialog, IDC_CUSTOM_SYNC_SYNC);
    Settle("sync", syncs + 1);
    EXPECT_TRUE(Has("sync //depot/main/...#head"));
    EXPECT_EQ(Tree().GetCustomSyncDialog(), nullptr);
    EXPECT_FALSE(frame->m_bModelessOpDialog);

    // Cancel posts its code: the window goes and nothing runs.
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    const int before = CountCommands("sync");
    press(dialog, guiplatform::IDCANCEL);
    EXPECT_TRUE(PumpUntil(
        [&] { return Tree().GetCustomSyncDialog() == nullptr && NoEventsPending(); }, 10000))
        << "the dialog gone";
    EXPECT_FALSE(frame->m_bModelessOpDialog);
    EXPECT_EQ(CountCommands("sync"), before);

    // The reconcile's window: the depot revisions restored by default.
    std::filesystem::remove(root + "/main/a.c");
    // Registered before the reconcile starts, since its window is modal and nothing after it could
    // answer. It is unregistered afterwards so that later dialogs open without it.
    ForceSyncAnswer answerer;
    answerer.Register();
    SelectItem(main);
    Tree().Reconcile();
    Settle("sync -f");
    answerer.Unregister();
    EXPECT_TRUE(answerer.shot);
    // OK waits for a choice; the have revisions are asked about first.
    EXPECT_FALSE(answerer.okBeforeChoice);
    EXPECT_TRUE(Asked(IDS_FORCE_SYNC_QUESTION));
    EXPECT_TRUE(std::filesystem::exists(root + "/main/a.c"));
}

// Built on the plain pane fixture because it starts the server itself with the demo data, in place
// of the depot the other tests describe.
TEST_F(DepotPaneFixture, TheRunCommandsDemoSyncsProjectsAndEditsIntoThePendingPane)
{
    pid = 0;
    record = home + "/record.txt";
    const std::string portFile = home + "/port";
    port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo",
                            "--demo-root", root, "--port-file", portFile, "--record", record},
                           portFile, pid);
    // Port 0 means that the server did not come up, and nothing below could work.
    ASSERT_NE(port, 0);
    OpenConnected();
    CDepotTreeCtrl& tree = Tree();
    tree.UnselectAll();
    tree.SetSelectState(Child(tree.GetRootItem(), "//projects"), true);
    tree.SyncSelection(false, false, false, wxString());
    // Files new to the workspace: the sync refreshes both panes.
    ASSERT_TRUE(WaitChain(2));
    EXPECT_TRUE(std::filesystem::exists(root + "/projects/tool/tool.py"));

    const wxTreeItemId depot = OpenFolder(Child(tree.GetRootItem(), "//depot"));
    const wxTreeItemId src = OpenFolder(Child(depot, " src"));
    tree.UnselectAll();
    tree.SetSelectState(Child(src, "main.c"), true);
    tree.OpenForEditOrAdd();
    // The wait's result is not checked here; the next line tests the same condition and reports
    // the failure.
    PumpUntil([&] { return tree.IsOpenedItem(Child(src, "main.c")); }, 10000);
    EXPECT_TRUE(tree.IsOpenedItem(Child(src, "main.c")));
    EXPECT_TRUE(Ops().GetPendingTree()->FindFileItem(L"//depot/src/main.c").IsOk());
}

TEST_F(OpsFixture, ReconcileCanOpenTheMissingForDeleteAndTheChangedForEdit)
{
    auto* dialogs = new ScriptedDialogs(*frame);
    // Has to be set before Reconcile runs, as the scripted dialog answers as soon as it is asked.
    dialogs->choice = 2;
    frame->SetFrameDialogs(std::unique_ptr<CQxFrameDialogs>(dialogs));
    const wxTreeItemId main = Folder("main");
    MissAndChangeUnopened();
    SelectItem(main);
    Tree().Reconcile();
    Settle("edit");
    // Of the two files only the missing a.c is opened for delete; the changed old.c goes by edit,
    // the command waited for above.
    EXPECT_EQ(CountCommands("delete"), 1) << ::testing::PrintToString(Commands());
    EXPECT_TRUE(Tree().IsOpenedItem(Child(main, "a.c")));
    EXPECT_TRUE(Tree().IsOpenedItem(Child(main, "old.c")));
    EXPECT_EQ(app.m_ServerState.StaleReleases(), 0);
}

TEST_F(OpsFixture, ARevertUnderTheOpenedFilterAppliesTheFilterAgain)
{
    Tree().OnDepotFilterOpened(2);
    ASSERT_TRUE(PumpUntil([&] { return Tree().IsFilterActive(); }, 15000));
    Settle("depots");
    // Applying the filter runs opened, so a higher count after the revert shows that the filter
    // was worked out again and not just kept.
    const int opened = CountCommands("opened");
    SelectItem(Child(Folder("main"), "b.c"));
    Tree().RevertSelection();
    Settle("revert -a");
    EXPECT_TRUE(PumpUntil([&] { return CountCommands("opened") > opened; }, 15000));
    Settle("depots", 2);
    EXPECT_TRUE(Tree().IsFilterActive());
    // Only c.c is still opened: the filter now shows it alone.
    const wxTreeItemId main = Folder("main");
    EXPECT_TRUE(Child(main, "c.c").IsOk());
    EXPECT_FALSE(Child(main, "b.c").IsOk());
}

TEST_F(OpsFixture, TheIntegratesSyncUpdatesInPlaceAndASyncTellsItsHistoryWindow)
{
    const wxTreeItemId main = Folder("main");
    PendingRecorder history(frame);
    const int depots = CountCommands("depots");
    // An integrate's sync updates its items in place (with no integrate
    // dialog left nothing more runs).
    auto sync = std::make_unique<CCmd_Get>();
    // Marks the sync as the first half of an integrate; the result is then applied to the items
    // and the tree is not loaded again.
    sync->m_IntegrateFollowUp = true;
    sync->m_UpdatedFiles = {L"//depot/main/old.c#2 - updating " + wxString(root).ToStdWstring() +
                            L"/main/old.c"};
    sync->m_NotifyTarget = history.target;
    // Comes back as lParam of WM_HISTORY_RELOAD, which the recorder writes as " 7" after the
    // message number.
    sync->m_NotifyCount = 7;
    // release gives up ownership here, so OnSyncDone has to dispose of the command.
    Tree().OnSyncDone(sync.release());
    EXPECT_EQ(Tree().GetItemHaveRev(Child(main, "old.c")), "2");
    EXPECT_TRUE(PumpUntil(
        [&]
        { return !history.messages.empty() && !app.m_ServerState.IsBusy() && NoEventsPending(); },
        10000))
        << "the history told";
    EXPECT_EQ(CountCommands("depots"), depots) << "no refresh";
    EXPECT_EQ(history.messages,
              (std::vector<std::wstring>{std::to_wstring(WM_HISTORY_RELOAD) + L" 7"}));
}

// Selects 32001 files, one more than a gathered list may hold. The list is cut at the cap rather
// than refused, and the status line tells the user so.
TEST_F(DepotPaneFixture, ListsGatheredFromTheTreeStopAt32000WithAWarning)
{
    depotJson = R"({"users": [{"name": "alice"}],
      "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."]}],
      "bulk": [{"prefix": "//depot/huge/f", "count": 32001, "suffix": ".txt"}]})";
    StartServer();
    OpenConnected();
    const wxTreeItemId depot = OpenFolder(Child(Tree().GetRootItem(), "//depot"));
    // A folder of this size takes far longer to load than the others, hence the two minutes.
    const wxTreeItemId huge = OpenFolder(Child(depot, " huge"), 120000);
    CDepotTreeCtrl& t = Tree();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = t.GetFirstChild(huge, cookie); c.IsOk(); c = t.GetNextChild(huge, cookie))
        t.SetSelectState(c, true);
    ASSERT_EQ(t.GetSelectedCount(), 32001);
    std::vector<std::wstring> specs;
    t.GetSelectedSpecs(specs, true, false, false);
    EXPECT_EQ(specs.size(), 32000u);
    // Names count from f00000, so the 32000th is f31999.txt and the one left out is f32000.txt,
    // the last in the tree.
    EXPECT_EQ(specs.back(), L"//depot/huge/f31999.txt");
    EXPECT_TRUE(StatusHas(
        guiplatform::FormatStringResource(IDS_DEPOTOP_LIST_CAPPED, {"32000"}).ToStdWstring()));
}

// The keyboard as the user has it, by real key events: the tree has the
// focus from the start, Alt and the menu mnemonics leave two selected
// files selected (the revert takes both), Ctrl+F opens the find dialog
// and Shift+F10 or the menu key the context menu at the selection.
TEST_F(OpsFixture, TheKeyboardKeepsTheSelectionFindsAndOpensTheContextMenu)
{
    EXPECT_TRUE(PumpUntil([this] { return wxWindow::FindFocus() == &Tree(); }, 3000))
        << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName()
                                  : L"no focus");
    const wxTreeItemId main = Folder("main");
    // Simulated keys go to whichever window has the focus, so the frame is raised and the tree's
    // focus confirmed before the first key.
    frame->Raise();
    Tree().SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return wxWindow::FindFocus() == &Tree(); }, 3000));
    Select(main, {"b.c", "c.c"});
    ASSERT_EQ(Tree().GetSelectedCount(), 2);
    bool menuOpen = false;
    const auto opened = [&](wxMenuEvent& e)
    {
        // Skip lets the frame's own menu handling run as well; this handler only watches.
        e.Skip();
        menuOpen = true;
    };
    frame->Bind(wxEVT_MENU_OPEN, opened);
    wxUIActionSimulator keys;
    keys.Char('f', wxMOD_ALT);
    EXPECT_TRUE(PumpUntil([&] { return menuOpen; }, 10000)) << "the File menu open";
    EXPECT_TRUE(PumpInput()) << "the keys handled";
    // Unbind finds the handler by the same function object, which is why it has a name. It has to
    // go, as it refers to a local variable of the test.
    frame->Unbind(wxEVT_MENU_OPEN, opened);
    EXPECT_EQ(Tree().GetSelectedCount(), 2) << "Alt+F left the selection";
    // Goes to the File menu that is still open, as its mnemonic for revert. c.c is changed, and
    // the fixture's default answer agrees to the question.
    keys.Char('r');
    Settle("revert");
    EXPECT_FALSE(Tree().IsOpenedItem(Child(main, "b.c")));
    EXPECT_FALSE(Tree().IsOpenedItem(Child(main, "c.c")));

    // Ctrl+F: the depot pane's find dialog.
    Tree().SetFocus();
    PumpUntil([this] { return wxWindow::FindFocus() == &Tree(); }, 3000);
    keys.Char('f', wxMOD_CONTROL);
    wxWindow* find = nullptr;
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<CFindFilesDlg*>(w) && w->IsShown()) find = w;
            return find != nullptr;
        },
        5000));
    if (find) find->Close(true);
    EXPECT_TRUE(PumpUntil(
        []
        {
            // A closed top-level window is destroyed later, from the event loop, so the test waits
            // until it is gone before sending more keys.
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<CFindFilesDlg*>(w) && w->IsShown()) return false;
            return NoEventsPending();
        },
        10000))
        << "the find dialog closed";

    // Shift+F10 and the menu key: the menu below the selected item.
    SelectItem(Child(main, "a.c"));
    wxRect item;
    // Asks for the rectangle of the label alone, which is what the menu's position is compared
    // with. The call fails for an item that is not visible.
    ASSERT_TRUE(Tree().GetBoundingRect(Child(main, "a.c"), item, true));
    for (const auto& [key, modifiers] :
         {std::pair<int, int>{WXK_F10, wxMOD_SHIFT}, std::pair<int, int>{WXK_MENU, wxMOD_NONE}})
    {
        Tree().SetFocus();
        PumpUntil([this] { return wxWindow::FindFocus() == &Tree(); }, 3000);
        std::optional<wxPoint> at;
        // Reports the position the menu would open at. It writes to a local of this loop pass, so
        // it is taken out again before the pass ends.
        CDepotTreeCtrl::SetContextMenuHook([&](wxMenu&, const wxPoint& p) { at = p; });
        keys.Char(key, modifiers);
        EXPECT_TRUE(PumpUntil([&] { return at.has_value(); }, 3000)) << key;
        CDepotTreeCtrl::SetContextMenuHook(nullptr);
        if (at)
        {
            // The hook gets screen coordinates and the rectangle is relative to the tree, so the
            // point is converted before both keys are held to the label's lower left corner.
            EXPECT_EQ(Tree().ScreenToClient(*at), item.GetBottomLeft()) << key;
        }
    }
}
