// The pending pane's adding and reverting against the test server: the
// add dialog and drops, the edit that follows an add of existing files
// with its question and chain, the revert of the selection with or
// without the question, and the revert of a changelist's unchanged
// files through the confirmation list.
#include "CCmd_Add.h"
#include "CMsgBox.h"
#include "CQxFrameDialogs.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "PendingFixture.h"
#include "QxMessageBox.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <wx/dialog.h>
#include <wx/timer.h>

namespace
{
using Args = std::vector<std::string>;

const char* const kListOpsDepot = R"({"users": [{"name": "alice"}],
  "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."],
               "have": "head", "haveRevs": {"//depot/old.txt": 1}}],
  "changes": [
    {"change": 1, "user": "alice", "client": "ws", "desc": "Import.", "files": [
      {"path": "//depot/a.txt", "content": "a\n"}, {"path": "//depot/b.txt", "content": "b\n"},
      {"path": "//depot/c.txt", "content": "c\n"}, {"path": "//depot/d.txt", "content": "d\n"},
      {"path": "//depot/e.txt", "content": "e\n"}, {"path": "//depot/old.txt", "content": "o1\n"}]},
    {"change": 2, "user": "alice", "client": "ws", "desc": "Newer old.", "files": [
      {"path": "//depot/old.txt", "content": "o2\n"}]},
    {"change": 12, "user": "alice", "client": "ws", "desc": "Twelve.", "status": "pending"},
    {"change": 15, "user": "alice", "client": "ws", "desc": "Fifteen.", "status": "pending"}],
  "opened": [{"client": "ws", "path": "//depot/a.txt", "change": 12},
             {"client": "ws", "path": "//depot/b.txt", "change": 12},
             {"client": "ws", "path": "//depot/c.txt", "change": 12},
             {"client": "ws", "path": "//depot/d.txt"},
             {"client": "ws", "path": "//depot/new.txt", "action": "add"}]})";

// Cuts each wide character down to one char, so it is right for ASCII text only; the test paths
// and the port must stay within that.
std::string Narrow(const std::wstring& w)
{
    return std::string(w.begin(), w.end());
}

// The add and revert lists as a test answers them.
struct ScriptedDialogs : CQxFrameDialogs
{
    using CQxFrameDialogs::CQxFrameDialogs;
    // Keeps the dialog's data as the pane passed it in, before any answer is written, so lastAdd
    // shows what was proposed. The answer then chooses every offered path. With addOk false
    // nothing is written back, as with a cancelled dialog.
    bool RunAddList(AddList& dialog) override
    {
        ++addRuns;
        lastAdd = dialog;
        if (!addOk) return false;
        dialog.files = dialog.paths;
        dialog.action = addAction;
        // A negative addChange takes the number the dialog was given: "15" gives 15, and text that
        // does not start with a number gives 0, the default changelist.
        dialog.change =
            addChange < 0 ? int(std::wcstol(dialog.changeText.c_str(), nullptr, 10)) : addChange;
        return true;
    }
    // The lines are copied before one is taken out, so shownLines holds the full list even when
    // dropLast shortens it. The shortened list goes back through lines, and removed tells the
    // caller that it changed. Taking one from an empty list is no change.
    bool RunRevertList(std::vector<std::wstring>& lines, bool& removed) override
    {
        shownLines = lines;
        removed = false;
        if (dropLast && !lines.empty())
        {
            lines.pop_back();
            removed = true;
        }
        return revertOk;
    }
    // Start calls this each time, so a test has to set its answers after Start; values set before
    // are lost.
    void Reset()
    {
        addRuns = 0;
        lastAdd = AddList();
        addOk = revertOk = true;
        addAction = 0;
        addChange = -1;
        dropLast = false;
        shownLines.clear();
    }
    int addRuns = 0;
    AddList lastAdd;
    bool addOk = true;
    // The tests use 0 for a plain add, 1 for edit only, 2 for add or edit and 3 for delete.
    int addAction = 0;
    int addChange = -1; // -1: the changelist the dialog was given
    bool revertOk = true;
    bool dropLast = false;
    std::vector<std::wstring> shownLines;
};

// Runs the pane with scripted answers in place of its dialogs and message boxes, against a server
// that Start can replace within one test. A table test can so give each row an untouched depot and
// workspace while the window stays open; what a test checks is the recorded commands, the
// questions asked and the tree.
struct ListOpsFixture : PendingFixture
{
    // The hooks hold this fixture, and in one test locals of a loop, by reference. They are taken
    // out before the base tears down, so that no later message box calls into objects that are
    // gone.
    void TearDown() override
    {
        guiplatform::SetMessageBoxHook(nullptr);
        SetMsgBoxHook(nullptr);
        PendingFixture::TearDown();
    }
    // The window, a server at level over the depot, the workspace files
    // on disk as the depot has them (those in edited changed), the tree
    // loaded.
    // The window (once), a server at level over the depot (a fresh one
    // on each call), the workspace files on disk as the depot has them
    // (those in edited changed), the tree loaded.
    void Start(int level, const std::vector<std::string>& edited = {})
    {
        // Only the first call makes the window. The frame owns the dialogs from the move on, so
        // the plain pointer is taken before it and is good for as long as the frame keeps them.
        if (!frame)
        {
            Open();
            auto scripted = std::make_unique<ScriptedDialogs>(*frame);
            dialogs = scripted.get();
            frame->SetFrameDialogs(std::move(scripted));
            guiplatform::SetMessageBoxHook(
                [this](const wxString& text, const wxString&, unsigned)
                {
                    // The answer is read when the question comes, not when the hook is set, so a
                    // test may change it after Start.
                    questions.push_back(text);
                    return answer;
                });
        }
        if (pid > 0)
        {
            // A fresh depot on the same port: the settings keep their
            // connection.
            kill(pid, SIGTERM);
            // Waits for the old server to be really gone, since the new one has to listen on the
            // same port.
            waitpid(pid, nullptr, 0);
            // Cleared so that a failed start does not leave the number of a process that has
            // already been waited for.
            pid = 0;
            // The record and the port file of the old server go too: otherwise its commands would
            // count as sent in this run, and its port file could be taken for the new server's.
            std::filesystem::remove(home + "/record");
            std::filesystem::remove(home + "/port");
            std::string depot = kListOpsDepot;
            // 6 is the length of "@ROOT@", which stands in the depot text once; the first match is
            // all that is replaced.
            depot.replace(depot.find("@ROOT@"), 6, home + "/ws");
            std::ofstream(home + "/depot.json") << depot;
            const std::wstring port = app.m_Settings.GetPort(false);
            const std::string portFile = home + "/port";
            // The new server is told the old port, taken from behind the last colon:
            // "localhost:1666" gives "1666". Without a colon rfind gives npos, adding 1 wraps to
            // 0, and the whole text is the port.
            ASSERT_NE(StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--depot",
                                       home + "/depot.json", "--port-file", portFile, "--port",
                                       Narrow(port.substr(port.rfind(L':') + 1)), "--record",
                                       home + "/record", "--idle-timeout", "0", "--level",
                                       std::to_string(level)},
                                      portFile, pid),
                      0);
        }
        else
            StartServer(level, kListOpsDepot);
        dialogs->Reset();
        questions.clear();
        const std::string ws = home + "/ws";
        // Emptied first, so files that an earlier row wrote, such as n.txt, are gone. A test that
        // needs more files has to write them after Start.
        std::filesystem::remove_all(ws);
        std::filesystem::create_directories(ws);
        for (const char* name : {"a", "b", "c", "d", "e"})
            std::ofstream(ws + "/" + name + ".txt") << name << "\n";
        // The text of #1, the revision the client has, and not the newer "o2" of the depot's head.
        std::ofstream(ws + "/old.txt") << "o1\n";
        std::ofstream(ws + "/new.txt") << "new\n";
        // Written last, over the files just made, so that their content differs from the depot's.
        for (const std::string& name : edited)
            std::ofstream(ws + "/" + name) << "edited\n";
        app.SetClientRoot(std::wstring(ws.begin(), ws.end()));
        Reload();
        ASSERT_TRUE(Settle());
    }
    // The full workspace path of a file, as a drop or the add dialog hands it over; Narrow turns
    // it back for comparing with sent arguments.
    std::wstring Local(const std::string& name)
    {
        const std::string path = home + "/ws/" + name;
        return std::wstring(path.begin(), path.end());
    }
    // Goes straight to the tree's handler without the menu, so whether the command is enabled is
    // not asked here. Replies come later: follow it with Settle before checking anything.
    void Command(uint32_t id)
    {
        wxCommandEvent event(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        Tree()->GetEventHandler()->ProcessEvent(event);
    }
    // Replaces the selection and returns at once. What the selection loads may still be running,
    // so the tests settle before they send a command.
    void Select(const std::vector<wxTreeItemId>& items)
    {
        Tree()->UnselectAll();
        for (const wxTreeItemId& item : items)
            Tree()->SetSelectState(item, true);
    }
    // Waits until no command runs, the lock is free and no event is
    // queued: a chain's reply, which may start its next step, is posted
    // before its worker counts as done.
    bool Settle()
    {
        return PumpUntil(
            [&]
            {
                return CQxCommandRunner::Get().Running() == 0 && !app.m_ServerState.IsBusy() &&
                       LockFree() && NoEventsPending();
            },
            20000);
    }
    // The commands from the first of that name on, without the state
    // and refresh listings between them.
    std::vector<Args> SentFrom(const std::string& first)
    {
        // Left out by name wherever they occur, even as the name to start from: that would begin
        // the collecting but not appear itself.
        static const char* const kListings[] = {"fstat", "info",    "opened", "changes",
                                                "dirs",  "depots",  "fixes",  "client",
                                                "where", "dirstat", "files"};
        std::vector<Args> out;
        bool on = false;
        for (const Args& a : Sent())
        {
            if (a.empty()) continue;
            // Once set it stays set, so commands of other names follow in the result too. With
            // "add" as the first name, info, add, fstat, edit gives add, edit. Callers that want
            // one kind only must filter again.
            on = on || a[0] == first;
            if (on &&
                std::find(std::begin(kListings), std::end(kListings), a[0]) == std::end(kListings))
                out.push_back(a);
        }
        return out;
    }
    // An empty pane gives an empty string, in which no message is found, so a check fails plainly
    // instead of asking for row -1.
    std::wstring LastStatusLine()
    {
        CStatusView* status = frame->GetStatusPane();
        const int n = status->GetRowCount();
        return n > 0 ? status->GetRowText(n - 1) : std::wstring();
    }

    ScriptedDialogs* dialogs = nullptr;
    std::vector<wxString> questions;
    // Start clears the questions but leaves this as it is, so a test that changes it sets it again
    // for each row.
    int answer = guiplatform::IDYES;
};

} // namespace

// Plays the drop from the point where the pane has its target and files: both are set by hand and
// the message is posted. The parent of each new item is checked without a Reload, which shows that
// the add's own reply put the files into the tree.
TEST_F(ListOpsFixture, DroppedFilesAreAddedToTheTargetChangelistInPlace)
{
    Start(19);
    std::ofstream(home + "/ws/n1.txt") << "one\n";
    std::ofstream(home + "/ws/n2.txt") << "two\n";
    CDeltaTreeCtrl* tree = Tree();
    tree->m_TargetChange = 15;
    tree->m_DroppedFiles = {Local("n1.txt"), Local("n2.txt")};
    bus->Post(tree->GetBusTarget(), WM_DROP_OPEN_FILES);
    ASSERT_TRUE(PumpUntil([&] { return dialogs->addRuns == 1; }, 5000));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(dialogs->lastAdd.dropped);
    EXPECT_EQ(dialogs->lastAdd.changeText, L"15");
    const std::vector<Args> sent = SentFrom("add");
    ASSERT_FALSE(sent.empty());
    Args add = sent.front();
    // Only the paths behind "add", "-f", "-c", "15" are sorted; their order is not part of what is
    // tested, the options' order is.
    std::sort(add.begin() + 4, add.end());
    EXPECT_EQ(add,
              (Args{"add", "-f", "-c", "15", Narrow(Local("n1.txt")), Narrow(Local("n2.txt"))}));
    const wxTreeItemId change = tree->FindChangeItem(15);
    for (const wchar_t* path : {L"//depot/n1.txt", L"//depot/n2.txt"})
    {
        const wxTreeItemId item = tree->FindFileItem(path);
        ASSERT_TRUE(item.IsOk()) << path;
        EXPECT_EQ(tree->GetItemParent(item), change);
    }

    // While a change form is open a drop writes the warning and starts
    // nothing.
    tree->m_ChangeFormOpen = true;
    // Counts every command, listings included, so that even a refresh started by the refused drop
    // would show.
    const size_t before = Sent().size();
    tree->m_DroppedFiles = {Local("n1.txt")};
    bus->Post(tree->GetBusTarget(), WM_DROP_OPEN_FILES);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            return LastStatusLine().find(
                       guiplatform::LoadStringResource(IDS_PENDING_FORM_OPEN_ADD).ToStdWstring()) !=
                       std::wstring::npos &&
                   NoEventsPending();
        },
        10000))
        << "the warning written";
    tree->m_ChangeFormOpen = false;
    EXPECT_EQ(dialogs->addRuns, 1);
    EXPECT_NE(LastStatusLine().find(
                  guiplatform::LoadStringResource(IDS_PENDING_FORM_OPEN_ADD).ToStdWstring()),
              std::wstring::npos);
    EXPECT_EQ(Sent().size(), before);
    EXPECT_TRUE(LockFree());

    // The main window's add files hands its choice to the same dialog,
    // for the default changelist.
    std::ofstream(home + "/ws/n3.txt") << "three\n";
    ASSERT_TRUE(frame->AddFilesToPending({wxString(Local("n3.txt"))}));
    ASSERT_TRUE(Settle());
    // The last one, as the record still holds the first add. The default changelist is given by
    // having no "-c" at all.
    EXPECT_EQ(SentFrom("add").back(), (Args{"add", "-f", Narrow(Local("n3.txt"))}));
    const wxTreeItemId added = tree->FindFileItem(L"//depot/n3.txt");
    ASSERT_TRUE(added.IsOk());
    EXPECT_EQ(tree->GetItemParent(added), tree->m_DefaultItem);
}

// Takes a drag through its steps in order: entering, moving over the pane, filling the data object
// and dropping. The list mixes entries to keep with entries to leave out. Those left out name
// a.txt and c.txt, which exist in the workspace, so a pane that looked only at the path would add
// them and fail here.
TEST_F(ListOpsFixture, ADesktopDropAddsOnlyTheLocalFilesOfItsListAndWarnsOfTheRest)
{
    Start(19);
    std::ofstream(home + "/ws/n1.txt") << "one\n";
    std::ofstream(home + "/ws/n 2.txt") << "two\n";
    CDeltaTreeCtrl* tree = Tree();
    const std::string ws = home + "/ws/";
    // A later entry on another host, of another scheme or no URI at all
    // never reaches the add, whatever the first one is.
    const std::string list = "file://" + ws + "n1.txt\r\n# a comment\r\n" + "file://elsewhere" +
                             ws + "a.txt\r\n" + "file://localhost" + ws +
                             "n%202.txt\r\nhttp://example.com/b.txt\r\nc.txt\r\n";
    // Only the format is known on entering; the list itself is filled in just before the drop.
    ASSERT_EQ(tree->EnterWith(CDeltaTreeCtrl::UriListFormat()), wxDragCopy);
    // Empty space below the items: the default changelist.
    const wxPoint below(5, tree->GetClientSize().y - 2);
    EXPECT_EQ(tree->DragOver(nullptr, wxDragCopy, below), wxDragCopy);
    EXPECT_FALSE(tree->GetDropHighlight().IsOk());
    std::unique_ptr<wxDataObjectComposite> data(tree->MakeDropData());
    auto* uris =
        dynamic_cast<wxCustomDataObject*>(data->GetObject(CDeltaTreeCtrl::UriListFormat()));
    ASSERT_NE(uris, nullptr);
    uris->SetData(list.size(), list.data());
    EXPECT_TRUE(tree->DropWith(CDeltaTreeCtrl::UriListFormat(), data.get(), below));
    ASSERT_TRUE(PumpUntil([&] { return dialogs->addRuns == 1; }, 5000));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(tree->m_TargetChange, 0);
    Args add = SentFrom("add").front();
    // Sorted from behind "add", "-f"; there is no "-c", as the target is 0. A space sorts before
    // "1", so "n 2.txt", decoded from "n%202.txt", comes first.
    std::sort(add.begin() + 2, add.end());
    EXPECT_EQ(add, (Args{"add", "-f", Narrow(Local("n 2.txt")), Narrow(Local("n1.txt"))}));
    // Three are left out: the file on the host "elsewhere", the http address and the bare c.txt.
    // The line starting with "#" is a comment and does not count.
    const std::wstring warning =
        guiplatform::FormatStringResource(IDS_PENDING_DROP_NOT_LOCAL, {"3"}).ToStdWstring();
    CStatusView* status = frame->GetStatusPane();
    // Searches all rows, as the add's own messages may stand below the warning.
    bool warned = false;
    for (int i = 0; i < status->GetRowCount(); ++i)
        warned = warned || status->GetRowText(i).find(warning) != std::wstring::npos;
    EXPECT_TRUE(warned) << "the left-out entries are told";

    // Nothing is taken while a change form is open.
    tree->m_ChangeFormOpen = true;
    EXPECT_EQ(tree->EnterWith(CDeltaTreeCtrl::UriListFormat()), wxDragNone);
    EXPECT_FALSE(tree->DropWith(CDeltaTreeCtrl::UriListFormat(), data.get(), below));
    tree->m_ChangeFormOpen = false;
    EXPECT_TRUE(Settle());
    EXPECT_EQ(dialogs->addRuns, 1);
}

// Checks the escaping first, then the command. The percent sign has to be escaped without touching
// the escapes themselves: done after the others it would turn "%40" into "%2540".
TEST_F(ListOpsFixture, TheDeleteActionOpensTheChosenFilesForDelete)
{
    // A name for delete reads the depot syntax's characters literally.
    EXPECT_EQ(CDeltaTreeCtrl::EscapeSpecialChars(L"/ws/a@b#c%d*e.txt"),
              L"/ws/a%40b%23c%25d%2Ae.txt");
    Start(19);
    dialogs->addAction = 3;
    // Overrides the changelist offered with the call below, so the "-c 15" sent can come only from
    // the dialog's answer.
    dialogs->addChange = 15;
    ASSERT_TRUE(Tree()->AddFilesToChange({wxString(Local("old.txt"))}, 0, 0));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(SentFrom("delete"),
              (std::vector<Args>{{"delete", "-c", "15", Narrow(Local("old.txt"))}}));
}

// Each row runs the same "add -f" first; what follows depends on the mode, on which files the add
// refused and on the button pressed. For "sync first" the edit opens old.txt at #1, the revert
// undoes that, the sync fetches #2 and the second edit opens it there. The sent commands are
// compared as a whole, so one too many or out of order fails.
TEST_F(ListOpsFixture, AddsOfExistingFilesRunTheirChainUnderOneKey)
{
    // old.txt is in the depot at #2 and in the workspace at #1: the add
    // refuses it, the edit opens #1 and says it must be synced, and the
    // box asks what to do. e.txt is at its head: the edit just opens it.
    struct Row
    {
        const char* name;
        // Decides what becomes of n.txt, which is not in the depot: 1 reverts it after the add
        // opened it, 2 leaves it added.
        int mode;
        std::vector<std::string> files;
        int button;                               // 0: no question
        std::vector<Args> after;                  // the commands after the add
        std::vector<const wchar_t*> opened, gone; // in the tree after it
    } rows[] = {
        {"keep the revision",
         2,
         {"old.txt"},
         IDC_MSGBOX_FIRST,
         {{"edit", "//depot/old.txt"}},
         {L"//depot/old.txt"},
         {}},
        {"cancel: reverted",
         2,
         {"old.txt"},
         IDC_MSGBOX_FIRST + 1,
         {{"edit", "//depot/old.txt"}, {"revert", "//depot/old.txt"}},
         {},
         {L"//depot/old.txt"}},
        {"sync first",
         2,
         {"old.txt"},
         3,
         {{"edit", "//depot/old.txt"},
          {"revert", "//depot/old.txt"},
          {"sync", "-f", "//depot/old.txt#head"},
          {"edit", "//depot/old.txt"}},
         {L"//depot/old.txt"},
         {}},
        {"edit only: the new file taken back",
         1,
         {"e.txt", "n.txt"},
         0,
         {{"edit", "//depot/e.txt"}, {"revert", "//depot/n.txt"}},
         {L"//depot/e.txt"},
         {L"//depot/n.txt"}},
        {"add or edit",
         2,
         {"e.txt", "n.txt"},
         0,
         {{"edit", "//depot/e.txt"}},
         {L"//depot/e.txt", L"//depot/n.txt"},
         {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Start(19);
        // After Start, which empties the workspace.
        std::ofstream(home + "/ws/n.txt") << "n\n";
        int asked = 0;
        // Set anew for each row, because it refers to this row and its counter.
        SetMsgBoxHook(
            [&](CMsgBox& box)
            {
                ++asked;
                EXPECT_EQ(box.GetButtonCount(), 3);
                return row.button;
            });
        dialogs->addAction = row.mode;
        std::vector<wxString> paths;
        Args add = {"add", "-f"};
        for (const std::string& f : row.files)
        {
            paths.push_back(Local(f));
            add.push_back(Narrow(Local(f)));
        }
        ASSERT_TRUE(Tree()->AddFilesToChange(paths, 0, 0));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(asked, row.button ? 1 : 0);
        std::vector<Args> expected = {add};
        expected.insert(expected.end(), row.after.begin(), row.after.end());
        EXPECT_EQ(SentFrom("add"), expected);
        // The chain ends in a depot refresh; here it reloads the tree.
        Reload();
        for (const wchar_t* path : row.opened)
            EXPECT_TRUE(Tree()->FindFileItem(path).IsOk()) << path;
        for (const wchar_t* path : row.gone)
            EXPECT_FALSE(Tree()->FindFileItem(path).IsOk()) << path;
    }
}

// A preview with "revert -an" finds the unchanged files. If it covers the whole selection, "revert
// -a" follows without a question; if not, the question comes and Yes sends a plain revert. Added
// files alone skip the preview and the question. With the warning always on, or below level 14,
// the question comes without a preview.
TEST_F(ListOpsFixture, RevertOfTheSelectionAsksUnlessEveryFileIsUnchangedOrAdded)
{
    struct Row
    {
        const char* name;
        int level;
        std::vector<const wchar_t*> files;
        bool alwaysWarn;
        int answer;
        bool asked;
        // Only the revert commands, in order; empty means the files must still be in the tree
        // afterwards.
        std::vector<Args> sent;
    } rows[] = {
        {"unchanged",
         19,
         {L"//depot/d.txt"},
         false,
         guiplatform::IDYES,
         false,
         {{"revert", "-an", "//depot/d.txt"}, {"revert", "-a", "//depot/d.txt"}}},
        {"one changed",
         19,
         {L"//depot/d.txt", L"//depot/a.txt"},
         false,
         guiplatform::IDYES,
         true,
         {{"revert", "-an", "//depot/d.txt", "//depot/a.txt"},
          {"revert", "//depot/d.txt", "//depot/a.txt"}}},
        {"added only",
         19,
         {L"//depot/new.txt"},
         false,
         guiplatform::IDYES,
         false,
         {{"revert", "//depot/new.txt"}}},
        {"always warn, No", 19, {L"//depot/d.txt"}, true, guiplatform::IDNO, true, {}},
        // Below level 14 the opened list tells only which files are added.
        {"level 13, edited",
         13,
         {L"//depot/d.txt"},
         false,
         guiplatform::IDYES,
         true,
         {{"revert", "//depot/d.txt"}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        app.m_Settings.SetAlwaysWarnOnRevert(row.alwaysWarn);
        // a.txt is changed in every row, but it matters only where it is selected; d.txt stays as
        // the depot has it.
        Start(row.level, {"a.txt"});
        answer = row.answer;
        std::vector<wxTreeItemId> items;
        for (const wchar_t* f : row.files)
            items.push_back(Tree()->FindFileItem(f));
        Select(items);
        ASSERT_TRUE(Settle());
        // Taken after the selection has settled, so what selecting loaded is not counted as sent
        // by the revert.
        const size_t before = Sent().size();
        Command(ID_FILE_REVERT);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(!questions.empty(), row.asked);
        std::vector<Args> sent = Sent();
        sent.erase(sent.begin(), sent.begin() + long(before));
        std::vector<Args> reverts;
        for (const Args& a : sent)
            if (!a.empty() && a[0] == "revert") reverts.push_back(a);
        EXPECT_EQ(reverts, row.sent);
        for (const wchar_t* f : row.files)
            EXPECT_EQ(Tree()->FindFileItem(f).IsOk(), row.sent.empty()) << f;
    }

    // One own changelist selected: the whole changelist, after a
    // question that counts its changed files.
    Start(19, {"a.txt"});
    const wxTreeItemId change = Tree()->FindChangeItem(12);
    Select({change});
    ASSERT_TRUE(Settle());
    Command(ID_FILE_REVERT);
    ASSERT_TRUE(Settle());
    // Of the three files in change 12 only a.txt was edited, hence "1". Comparing the whole list
    // also checks that there was just one question.
    EXPECT_EQ(questions, std::vector<wxString>{
                             guiplatform::FormatStringResource(IDS_LISTOPS_REVERT_CHANGED, {"1"})});
    std::vector<Args> reverts;
    for (const Args& a : SentFrom("revert"))
        if (a[0] == "revert") reverts.push_back(a);
    EXPECT_EQ(reverts, (std::vector<Args>{{"revert", "-c", "12", "//..."}}));
    EXPECT_FALSE(Tree()->HasFileChild(Tree()->FindChangeItem(12)));
}

// The unchanged files are found first, by the revert preview or at level 13 by "diff -sr", then
// shown in the list, and what is left there is reverted. The rows vary how many are found, whether
// one is taken out and whether the list is confirmed.
TEST_F(ListOpsFixture, UnchangedFilesOfAChangelistGoThroughTheConfirmationList)
{
    // Options first, then the paths sorted: the order of the server's
    // answer does not matter.
    auto canon = [](Args args)
    {
        // Stable, so that an option and its value stay together: "-c", "12" keeps its order while
        // the paths move behind. "revert", "-a", b, a becomes "revert", "-a", a, b.
        auto paths = std::stable_partition(args.begin(), args.end(),
                                           [](const std::string& a) { return a[0] != '/'; });
        std::sort(paths, args.end());
        return args;
    };
    const std::string a = "//depot/a.txt", b = "//depot/b.txt", c = "//depot/c.txt";
    const Args preview = {"revert", "-an", "-c", "12"};
    struct Row
    {
        const char* name;
        int level;
        std::vector<std::string> edited;
        bool dropLast;
        bool ok;
        Args check;
        Args revert; // empty: none
    } rows[] = {
        {"three kept: the changelist at once",
         19,
         {},
         false,
         true,
         preview,
         {"revert", "-a", "-c", "12"}},
        {"two: file by file", 19, {"c.txt"}, false, true, preview, {"revert", "-a", a, b}},
        {"one taken out: file by file", 19, {}, true, true, preview, {"revert", "-a", a, b}},
        {"cancelled", 19, {}, false, false, preview, {}},
        {"level 13: diff finds them",
         13,
         {"c.txt"},
         false,
         true,
         {"diff", "-sr", a, b, c},
         {"revert", Narrow(Local("a.txt")), Narrow(Local("b.txt"))}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Start(row.level, row.edited);
        dialogs->dropLast = row.dropLast;
        dialogs->revertOk = row.ok;
        CDeltaTreeCtrl* tree = Tree();
        Select({tree->FindChangeItem(12)});
        // Selecting a changelist loads its fixes first.
        ASSERT_TRUE(Settle());
        Command(ID_PENDING_REVERT_UNCHANGED);
        ASSERT_TRUE(Settle());
        // c.txt is the one file the rows edit, which leaves two of three unchanged. Taking a line
        // out does not lower the count, as it was recorded before.
        EXPECT_EQ(dialogs->shownLines.size(), row.edited.empty() ? 3u : 2u);
        std::vector<Args> sent;
        for (const Args& s : SentFrom(row.check[0]))
            if (s[0] == "revert" || s[0] == "diff") sent.push_back(canon(s));
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), canon(row.check));
        // A cancelled list sends nothing after the check, so an empty list stands for the missing
        // revert and equals the row's empty one.
        EXPECT_EQ(sent.size() > 1 ? sent[1] : Args{}, canon(row.revert));
        EXPECT_EQ(tree->FindFileItem(L"//depot/a.txt").IsOk(), row.revert.empty());
        // Picks the row reverted as a whole changelist. The file by file form has four arguments
        // too, but a path in third place, so the "-c" has to be looked at. The size is tested
        // first because the cancelled row has no arguments.
        if (row.revert.size() == 4 && row.revert[2] == "-c")
        {
            EXPECT_NE(LastStatusLine().find(guiplatform::FormatStringResource(
                                                IDS_LISTOPS_REVERTED_UNCHANGED_CHANGE, {"3", "12"})
                                                .ToStdWstring()),
                      std::wstring::npos);
        }
    }
}

// Hands the pane a finished add that no server ran, for a file that is neither in the depot nor in
// the workspace; the tree can know x.txt only from the reply itself. The true pass comes first,
// while the file is not in the tree yet; the false pass inserts it, and the marking at the end
// needs it there.
TEST_F(ListOpsFixture, AddRepliesInsertInPlaceOrRefreshAndAnEditMarksItsFiles)
{
    Start(19);
    auto panes = std::make_unique<CountingPanes>(*frame);
    CountingPanes* counted = panes.get();
    frame->SetPaneOperations(std::move(panes));
    CDeltaTreeCtrl* tree = Tree();
    for (bool many : {true, false})
    {
        SCOPED_TRACE(many);
        int key = 0;
        // The key goes to the command with Init, and the pane has to give the lock back when it
        // handles the reply: the Settle that ends the pass waits for the lock to be free.
        ASSERT_TRUE(app.GetServerLock(key));
        auto add = std::make_unique<CCmd_Add>();
        add->Init(tree->GetBusTarget(), true, true, key);
        // Set, the reply must lead to one refresh and no insertion; not set, the file goes
        // straight under change 15 with no refresh.
        add->SetHitMaxFileSeeks(many);
        auto file = std::make_unique<CQxFileStats>();
        file->m_DepotPath = L"//depot/x.txt";
        file->m_MyOpenAction = CQxFileStats::kActionAdd;
        file->m_OpenChangeNum = 15;
        add->GetFileStatsList().push_back(std::move(file));
        const int before = counted->refreshes;
        // As the depot pane hands its add over.
        bus->Send(tree->GetBusTarget(), WM_ADD_DONE, 0, 0, std::move(add));
        EXPECT_EQ(counted->refreshes, before + (many ? 1 : 0));
        const wxTreeItemId item = tree->FindFileItem(L"//depot/x.txt");
        ASSERT_EQ(item.IsOk(), !many);
        if (!many)
        {
            EXPECT_EQ(tree->GetItemParent(item), tree->FindChangeItem(15));
        }
        ASSERT_TRUE(Settle());
    }

    // The name carries a revision, which has to be cut off to match the item's path. The action
    // turns from add to edit while the file stays under change 15.
    tree->MarkFilesOpenedForEdit({L"//depot/x.txt#1"});
    const wxTreeItemId item = tree->FindFileItem(L"//depot/x.txt");
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(tree->GetFile(item)->m_MyOpenAction, CQxFileStats::kActionEdit);
    EXPECT_EQ(tree->GetItemParent(item), tree->FindChangeItem(15));
}
