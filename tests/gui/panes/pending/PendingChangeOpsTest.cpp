// The pending pane's changelist, job and fix operations against the
// test server: deleting a changelist, describing a changelist or a job
// in the describe window, removing a fix, the rules that offer them, and
// moving files by dropping them on another changelist.
#include "CJobListCtrl.h"
#include "CJobListDlg.h"
#include "CJobView.h"
#include "COldChgFilterDlg.h"
#include "CQxListCtrl.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "IQxDescribeWindow.h"

#include "PendingFixture.h"
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

namespace
{
// A describe window that records what it was given and reports as the
// real one does.
struct StubDescribe : IQxDescribeWindow
{
    // Shared by every instance: Create adds a window and DestroyWindow takes it out, so tests wait
    // for this to fill and then read back() for the newest one. The pointers are raw and valid
    // only while listed.
    static inline std::vector<StubDescribe*> open;
    // Shows nothing on screen. It keeps the parent and a copy of the setup, and only from here on
    // does the window count as open.
    bool Create(wxWindow* p, const QxDescribeSetup& s) override
    {
        parent = p;
        setup = s;
        open.push_back(this);
        return true;
    }
    wxString GetObjectName() const override { return setup.objectName; }
    wxListCtrl* GetNavigationList() const override { return nullptr; }
    wxWindow* GetAskingDialog() const override { return nullptr; }
    // Takes itself off the list before deleting itself, so the list holds no dead pointer. Whoever
    // called this, or held a reference into setup, must not use either afterwards.
    void DestroyWindow() override
    {
        std::erase(open, this);
        delete this;
    }
    // Plays a button press by sending the tree the done message with the button's id. The tree may
    // destroy this window while handling it, so nothing of this object is touched once Send
    // returns. The cast to IQxDescribeWindow comes before the one to an integer so that the
    // receiver gets the interface's address back. The parent has to be a CDeltaTreeCtrl, which the
    // cast does not check.
    intptr_t Press(int id)
    {
        auto* tree = static_cast<CDeltaTreeCtrl*>(parent);
        return guiplatform::MessageBus::Current()->Send(
            tree->GetBusTarget(), WM_BROWSE_DIALOG_DONE, uintptr_t(id),
            intptr_t(static_cast<IQxDescribeWindow*>(this)));
    }
    wxWindow* parent = nullptr;
    QxDescribeSetup setup;
};

// Ten digits, yet still below 2147483647, so it fits an int.
constexpr int kWide = 1234567890;

// Adds three things to the pending fixture: describe windows that only record, a second empty
// changelist, and helpers that drive the tree through its own event handler. A test calls Start
// first, then selects, sends a command, and uses Settle before it looks at the outcome.
struct ChangeOps : PendingFixture
{
    void SetUp() override
    {
        PendingFixture::SetUp();
        // The list is static and so outlives a single test. Clearing it only forgets pointers and
        // deletes nothing; TearDown is what destroys the windows.
        StubDescribe::open.clear();
        CQxListCtrl::SetDescribeWindowFactory([] { return new StubDescribe; });
    }
    void TearDown() override
    {
        // DestroyWindow erases from this same list, so the loop asks for back() afresh each time
        // instead of iterating. The windows go before the base fixture is torn down, since they
        // point at the tree.
        while (!StubDescribe::open.empty())
            StubDescribe::open.back()->DestroyWindow();
        // The factory is set through a static function, so it would otherwise stay in place after
        // this test.
        CQxListCtrl::SetDescribeWindowFactory(nullptr);
        PendingFixture::TearDown();
    }
    // The fixture's depot with an empty changelist of a ten-digit number.
    void Start(int level = 19)
    {
        std::string depot = kDepot;
        // This must match the depot text character for character. If it is not found, replace gets
        // npos as its position and throws std::out_of_range.
        const std::string at = R"({"change": 15,)";
        // A replace of length 0 is an insertion: the new entry lands just before that of
        // changelist 15 and ends in a comma to keep the JSON list well formed.
        depot.replace(depot.find(at), 0,
                      R"({"change": 1234567890, "user": "alice", "client": "ws", "desc": "Wide.", )"
                      R"("status": "pending"}, )");
        Open();
        StartServer(level, depot.c_str());
        Reload();
        // The own root's first expansion asks the fixes of its empty
        // changelists: until they come, those show they may hold some.
        Tree()->Collapse(Tree()->m_MyRoot);
        // Expanding an item that is already open does nothing in wxWidgets, hence the collapse
        // before it.
        Tree()->Expand(Tree()->m_MyRoot);
        // A failed assertion here leaves Start only, not the test that called it.
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                // Both empty changelists have to lose their expander; one that still has it means
                // its answer is outstanding.
                for (int n : {15, kWide})
                    if (Tree()->ItemHasChildren(Tree()->FindChangeItem(n))) return false;
                return true;
            },
            10000));
        ASSERT_TRUE(Settle());
    }
    // Waits until no command runs, the server state is not busy, the lock is free and no events
    // are queued, all at the same moment. It returns false when that does not happen within the
    // limit, so callers assert on it.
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
    // Hands the command straight to the tree without asking whether it is enabled. Tests use this
    // to send commands that the menus would not offer, such as deleting the default changelist.
    // Work it starts on the server may still be running on return, so Settle follows where the
    // result matters.
    void Command(uint32_t id)
    {
        wxCommandEvent event(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        Tree()->GetEventHandler()->ProcessEvent(event);
    }
    // Clears first, so that the item ends up as the whole selection.
    void Select(const wxTreeItemId& item)
    {
        Tree()->UnselectAll();
        Tree()->SetSelectState(item, true);
    }
    bool Enabled(uint32_t id)
    {
        wxUpdateUIEvent e(guiplatform::CommandIds::ToWx(id));
        e.SetEventObject(Tree());
        Tree()->GetEventHandler()->ProcessEvent(e);
        // GetSetEnabled is true only if some handler gave an answer, so a command that nobody
        // handles counts as not enabled.
        return e.GetSetEnabled() && e.GetEnabled();
    }
    // Runs the same update event as Enabled but reads the label; it is empty if no handler sets
    // one.
    wxString Text(uint32_t id)
    {
        wxUpdateUIEvent e(guiplatform::CommandIds::ToWx(id));
        e.SetEventObject(Tree());
        Tree()->GetEventHandler()->ProcessEvent(e);
        return e.GetText();
    }
    // Change 12's job item, its fixes loaded by expanding it.
    wxTreeItemId Job()
    {
        // The expansion asks the server for the fixes, and the job's item appears only once the
        // answer is in.
        Tree()->Expand(Tree()->FindChangeItem(12));
        EXPECT_TRUE(
            PumpUntil([&] { return Tree()->FindJobItem(12, wxString("job1")).IsOk(); }, 10000));
        EXPECT_TRUE(Settle());
        // Looked up again after settling rather than kept from the wait. The checks above do not
        // stop the test, so the callers assert IsOk on the result.
        return Tree()->FindJobItem(12, wxString("job1"));
    }
    // Returns an invalid item if there are no children.
    wxTreeItemId FirstChild(const wxTreeItemId& item)
    {
        wxTreeItemIdValue cookie;
        return Tree()->GetFirstChild(item, cookie);
    }
    // Answers every box with answer, recording its text.
    void Answer(int answer)
    {
        guiplatform::SetMessageBoxHook(
            [this, answer](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text.ToStdWstring());
                return answer;
            });
    }
};
} // namespace

TEST_F(ChangeOps, TheCommandsAreOfferedByWhatIsSelected)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    const wxTreeItemId job = Job();
    ASSERT_TRUE(job.IsOk());
    // The job loaded above hangs under the same changelist, so the next line checks that the first
    // child really is a file.
    const wxTreeItemId file = FirstChild(tree->FindChangeItem(12));
    ASSERT_TRUE(tree->IsFileItem(file));
    const uint32_t ids[] = {ID_PENDING_DESCRIBE_CHANGE,  ID_PENDING_DELETE_CHANGE,
                            ID_PENDING_EDIT_CHANGE_FORM, ID_JOB_DESCRIBE,
                            ID_PENDING_REMOVE_FIX,       ID_FILE_REVERT,
                            ID_PENDING_REVERT_UNCHANGED};
    // Each row gives one expected state per entry of ids, by position. For the empty changelist
    // 15, {1, 1, 1, 0, 0, 0, 0} means describe, delete and edit form are on, while the job
    // commands and both reverts are off. The two arrays must be changed together.
    struct Row
    {
        const char* what;
        wxTreeItemId item;
        std::vector<bool> enabled; // in the order of ids
    } rows[] = {
        {"the default changelist", tree->m_DefaultItem, {0, 0, 1, 0, 0, 1, 1}},
        {"a changelist with files", tree->FindChangeItem(12), {1, 0, 1, 0, 0, 1, 1}},
        {"an empty numbered changelist", tree->FindChangeItem(15), {1, 1, 1, 0, 0, 0, 0}},
        {"another user's changelist here", tree->FindChangeItem(16), {1, 0, 0, 0, 0, 0, 0}},
        {"a job", job, {0, 0, 1, 1, 1, 0, 0}},
        {"a file", file, {0, 0, 1, 0, 0, 1, 0}},
        {"the own root", tree->m_MyRoot, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.item.IsOk());
        Select(row.item);
        // The failing command is reported by its number, and the trace above names the row.
        for (size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(Enabled(ids[i]), row.enabled[i]) << ids[i];
    }
    Select(tree->FindChangeItem(12));
    EXPECT_EQ(Text(ID_PENDING_DESCRIBE_CHANGE), "&Describe Changelist 12");
    Select(job);
    EXPECT_EQ(Text(ID_JOB_DESCRIBE), FormatStringResource(IDS_JOB_MENU_DESCRIBE, {"job1"}));

    // Nothing while the server is busy.
    Select(tree->FindChangeItem(15));
    // Checked with the lock still free, so that the refusal below can only come from taking it.
    ASSERT_TRUE(Enabled(ID_PENDING_DELETE_CHANGE));
    // GetServerLock fills in the key, and the release needs that same one.
    int key = 0;
    ASSERT_TRUE(app.GetServerLock(key));
    EXPECT_FALSE(Enabled(ID_PENDING_DELETE_CHANGE));
    EXPECT_FALSE(Enabled(ID_PENDING_DESCRIBE_CHANGE));
    app.ReleaseServerLock(key);
}

TEST_F(ChangeOps, AChangelistIsDeletedAfterTheQuestionAndByTheServersWordOnly)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    // The default changelist is refused without a question.
    Select(tree->m_DefaultItem);
    Answer(guiplatform::IDYES);
    Command(ID_PENDING_DELETE_CHANGE);
    // Asserted, not merely expected, because the next line indexes the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LoadStringResource(IDS_PENDING_DEFAULT_NOT_DELETED).ToStdWstring());
    EXPECT_TRUE(tree->m_DefaultItem.IsOk());

    // Answered No: nothing sent.
    boxes.clear();
    // Replaces the earlier answer; from here each question is answered No.
    Answer(guiplatform::IDNO);
    Select(tree->FindChangeItem(15));
    Command(ID_PENDING_DELETE_CHANGE);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], FormatStringResource(IDS_PENDING_DELETE_QUESTION, {"15"}).ToStdWstring());
    // Also the starting point for the count of 1 below: the refused question must not have sent
    // this command.
    EXPECT_EQ(CountSent({"change", "-d", "15"}), 0);

    // Yes: the item goes, whatever the width of its number.
    Answer(guiplatform::IDYES);
    // Each number goes through selection, question, server command and removal in turn, so a
    // number cut short anywhere on that path would show up in the command or in the item left
    // behind.
    for (int number : {15, kWide})
    {
        SCOPED_TRACE(number);
        ASSERT_TRUE(tree->FindChangeItem(number).IsOk());
        Select(tree->FindChangeItem(number));
        Command(ID_PENDING_DELETE_CHANGE);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(CountSent({"change", "-d", std::to_string(number)}), 1);
        EXPECT_FALSE(tree->FindChangeItem(number).IsOk());
        // The selection does not move on to a neighbour when its item is deleted.
        EXPECT_EQ(tree->GetSelectedCount(), 0);
    }

    // A changelist with open files is refused by the server and stays.
    wxTreeItemId twelve = tree->FindChangeItem(12);
    Select(twelve);
    Command(ID_PENDING_DELETE_CHANGE);
    ASSERT_TRUE(Settle());
    // The command does go out although the menus offer no delete for a changelist with files. The
    // item stays because it is the server's answer, not the Yes, that removes it.
    EXPECT_EQ(CountSent({"change", "-d", "12"}), 1);
    EXPECT_TRUE(tree->FindChangeItem(12).IsOk());
}

// A changelist's describe at a server level, then its edit button.
void DescribeAndEdit(ChangeOps& t, int level)
{
    t.Start(level);
    CDeltaTreeCtrl* tree = t.Tree();
    t.Select(tree->FindChangeItem(12));
    t.Command(ID_PENDING_DESCRIBE_CHANGE);
    // The window opens only after the server has answered, so it cannot be expected right after
    // the command.
    ASSERT_TRUE(PumpUntil([&] { return !StubDescribe::open.empty(); }, 10000));
    StubDescribe* window = StubDescribe::open.back();
    // A reference into the window's own copy; it ends with the window, at the press below.
    const QxDescribeSetup& s = window->setup;
    EXPECT_EQ(s.objectName, "12");
    EXPECT_EQ(s.specType, 3);
    EXPECT_FALSE(s.isJob);
    EXPECT_TRUE(s.allowEdit);
    EXPECT_EQ(s.caption, LoadStringResource(IDS_CHANGE_DESCRIPTION_CAPTION));
    // Below level 14 the tree lists the files the server leaves out.
    EXPECT_EQ(s.description.Contains("\r\n//depot/a.txt#1 edit"), level < 14) << s.description;
    // The two forms exclude each other: at level 13 only the tree's line is there, at level 19
    // only the server's, which starts with three dots.
    EXPECT_EQ(s.description.Contains("... //depot/a.txt#1 edit"), level >= 14) << s.description;
    // A blank line in proper form reads CR LF CR LF and does not contain two line feeds in a row;
    // only a bare line feed would produce that.
    EXPECT_FALSE(s.description.Contains("\n\n")) << "every line ends CR LF";
    // The describe's own command has to be finished first, so that the edit starts with the server
    // free.
    ASSERT_TRUE(t.Settle());

    // The tree answers 1 and destroys the window during the call, so neither window nor s may be
    // used from here on.
    EXPECT_EQ(window->Press(IDC_DESCRIBE_EDIT), 1);
    EXPECT_TRUE(StubDescribe::open.empty()) << "the window is gone";
    // Edit fetches the changelist's form, and does so exactly once.
    EXPECT_TRUE(PumpUntil([&] { return t.CountSent({"change", "-o", "12"}) == 1; }, 10000));
    ASSERT_TRUE(t.Settle());

    // Another user's changelist shows without its edit button.
    t.Select(tree->FindChangeItem(16));
    t.Command(ID_PENDING_DESCRIBE_CHANGE);
    ASSERT_TRUE(PumpUntil([&] { return !StubDescribe::open.empty(); }, 10000));
    EXPECT_FALSE(StubDescribe::open.back()->setup.allowEdit);
    // An id of 0 is not the edit button: the window just closes.
    EXPECT_EQ(StubDescribe::open.back()->Press(0), 1);
    EXPECT_TRUE(StubDescribe::open.empty());
}

TEST_F(ChangeOps, AChangelistDescribeShowsTheServersFilesAndItsEditOpensTheForm)
{
    DescribeAndEdit(*this, 19);
}

TEST_F(ChangeOps, BelowLevel14TheDescribeListsTheTreesFiles)
{
    // The highest level that still lies below the limit of 14.
    DescribeAndEdit(*this, 13);
}

TEST_F(ChangeOps, AJobIsDescribedAndItsFixRemoved)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    const wxTreeItemId job = Job();
    ASSERT_TRUE(job.IsOk());
    // From the context menu, which the main window owns: its command
    // takes the frame's road to the pane the menu made active.
    Select(job);
    // The hook takes the place of showing the menu, which would otherwise block until it is
    // closed. Here the menu only has to be prepared, so the hook does nothing.
    CDeltaTreeCtrl::SetContextMenuHook([](wxMenu&, const wxPoint&) {});
    tree->ShowContextMenu(wxDefaultPosition);
    CDeltaTreeCtrl::SetContextMenuHook(nullptr);
    // Sent to the frame, not through Command, since that would go to the tree directly and skip
    // the routing under test.
    wxCommandEvent chosen(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_JOB_DESCRIBE));
    frame->GetEventHandler()->ProcessEvent(chosen);
    ASSERT_TRUE(PumpUntil([&] { return !StubDescribe::open.empty(); }, 10000));
    const QxDescribeSetup& s = StubDescribe::open.back()->setup;
    EXPECT_TRUE(s.isJob);
    EXPECT_EQ(s.specType, 6);
    EXPECT_EQ(s.objectName, "job1");
    EXPECT_TRUE(s.description.Contains("A job.")) << s.description;
    EXPECT_EQ(s.caption, FormatStringResource(IDS_PENDING_JOB_DESCRIPTION_TITLE, {"job1"}));
    EXPECT_EQ(CountSent({"job", "-o", "job1"}), 1);
    ASSERT_TRUE(Settle());
    // Closes the window, and with it the setup that s refers to.
    StubDescribe::open.back()->Press(0);

    Select(job);
    Command(ID_PENDING_REMOVE_FIX);
    ASSERT_TRUE(Settle());
    // Both the changelist and the job are named, so only this one link is removed.
    EXPECT_EQ(CountSent({"fix", "-d", "-c", "12", "job1"}), 1);
    EXPECT_FALSE(tree->FindJobItem(12, wxString("job1")).IsOk());
    EXPECT_TRUE(tree->HasFileChild(tree->FindChangeItem(12))) << "its files stay";
}

namespace
{
// A point on the item's text, in the tree's coordinates.
wxPoint At(CDeltaTreeCtrl* tree, const wxTreeItemId& item)
{
    // The rectangle covers the label only. An item that is not visible has none, and then the
    // check fails. With a label 20 high at (40, 100), the point is (42, 110).
    wxRect r;
    EXPECT_TRUE(tree->GetBoundingRect(item, r, true));
    return r.GetPosition() + wxPoint(2, r.height / 2);
}

// The drag of the selection from its changelist over point, then its drop.
bool DragAndDrop(CDeltaTreeCtrl* tree, const wxPoint& point)
{
    // Set by hand, since no real drag is started here. The parent of the first selected item
    // stands for the whole selection, so tests select items of one changelist only.
    tree->m_MoveSource = tree->GetItemParent(tree->GetSelectedItem(0));
    EXPECT_EQ(tree->EnterWith(tree->m_cfPendingFiles), wxDragMove);
    tree->DragOver(nullptr, wxDragMove, point);
    // Read before the drop, which clears it. This is the function's result: true if the changelist
    // under the pointer was marked as a target.
    const bool highlighted = tree->GetDropHighlight().IsOk();
    // The drop reports true even over the files' own changelist, where nothing is moved; only the
    // highlight and the commands sent tell the two cases apart.
    EXPECT_TRUE(tree->DropWith(tree->m_cfPendingFiles, nullptr, point));
    EXPECT_FALSE(tree->GetDropHighlight().IsOk()) << "the highlight goes with the drop";
    return highlighted;
}
} // namespace

TEST_F(ChangeOps, OwnFilesDroppedOnAnotherChangelistAreReopenedThereByOneCommand)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    const wxTreeItemId b = tree->FindFileItem(L"//depot/b.txt");
    const wxTreeItemId added = tree->FindFileItem(L"//depot/new.txt");
    ASSERT_TRUE(b.IsOk() && added.IsOk());
    tree->UnselectAll();
    tree->SetSelectState(b, true);
    tree->SetSelectState(added, true);
    ASSERT_EQ(tree->GetSelectedCount(), 2);

    // Back on their own changelist, or on one of its files: nothing.
    for (const wxTreeItemId& over : {tree->m_DefaultItem, b})
    {
        // False means no highlight: the source changelist and a file inside it are both no target.
        EXPECT_FALSE(DragAndDrop(tree, At(tree, over)));
        ASSERT_TRUE(Settle());
    }
    // Makes sure that the single command counted below comes from the drop on 15 and not from
    // these two.
    EXPECT_EQ(CountSent({"reopen", "-c", "15", "//depot/b.txt", "//depot/new.txt"}), 0);

    EXPECT_TRUE(DragAndDrop(tree, At(tree, tree->FindChangeItem(15))));
    EXPECT_EQ(tree->m_TargetChange, 15);
    ASSERT_TRUE(Settle());
    // One command carries both paths; a command for each file would not match this count.
    EXPECT_EQ(CountSent({"reopen", "-c", "15", "//depot/b.txt", "//depot/new.txt"}), 1);
    // The files are looked up again by path, because the move may have given them new items.
    for (const wchar_t* path : {L"//depot/b.txt", L"//depot/new.txt"})
        EXPECT_EQ(tree->GetItemParent(tree->FindFileItem(path)), tree->FindChangeItem(15)) << path;
    // No job was dragged along, so there is nothing to tell.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ChangeOps, AJobDraggedAlongStaysAndIsToldOf)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    const wxTreeItemId job = Job();
    const wxTreeItemId a = tree->FindFileItem(L"//depot/a.txt");
    ASSERT_TRUE(job.IsOk() && a.IsOk());
    tree->UnselectAll();
    tree->SetSelectState(a, true);
    // The file and the job both sit under changelist 12, so the selection has a single source, as
    // DragAndDrop needs.
    tree->SetSelectState(job, true);
    ASSERT_EQ(tree->GetSelectedCount(), 2);
    EXPECT_TRUE(DragAndDrop(tree, At(tree, tree->FindChangeItem(15))));
    ASSERT_TRUE(Settle());
    // The command names the file alone; the job is left out of it and mentioned in the box
    // instead.
    EXPECT_EQ(CountSent({"reopen", "-c", "15", "//depot/a.txt"}), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LoadStringResource(IDS_PENDING_JOBS_NOT_MOVED).ToStdWstring());
    EXPECT_TRUE(tree->FindJobItem(12, wxString("job1")).IsOk()) << "the job keeps its changelist";
}

TEST_F(ChangeOps, ADepotDropTellsTheDepotPaneWhereAndAnswersItsQuestion)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    // The depot pane's side is its own: here only what it is told.
    struct DepotStandIn : wxWindow
    {
        explicit DepotStandIn(wxWindow* parent) : wxWindow(parent, wxID_ANY)
        {
            Bind(wxEVT_QX_MESSAGE,
                 [this](guiplatform::QxMessageEvent& e)
                 {
                     // Other messages are passed on, so that the window treats them as usual.
                     if (e.GetMessage() != WM_DROP_POINT) return e.Skip();
                     kind = int(e.GetWParam());
                     point = e.GetLParam();
                 });
        }
        int kind = 0;
        intptr_t point = 0;
    };
    auto* depot = new DepotStandIn(frame);
    // From now on the tree sends its drop messages to this window.
    tree->SetDepotTarget(guiplatform::WindowTarget::Attach(depot));
    // Files from the depot pane are copied, whereas the pending pane's own files are moved.
    ASSERT_EQ(tree->EnterWith(tree->m_cfDepotFiles), wxDragCopy);
    const wxPoint over = At(tree, tree->FindChangeItem(15));
    tree->DragOver(nullptr, wxDragCopy, over);
    EXPECT_EQ(tree->GetDropHighlight(), tree->FindChangeItem(15));
    EXPECT_TRUE(tree->DropWith(tree->m_cfDepotFiles, nullptr, over));
    EXPECT_EQ(depot->kind, 1);
    const wxPoint screen = tree->ClientToScreen(over);
    // The screen point travels in one integer, x in the low 16 bits and y in the next 16. For
    // instance 0x00C80064 is x 100, y 200. The cast to int16_t brings back negative coordinates,
    // as on a monitor left of the main one: 0xFFFB becomes -5.
    EXPECT_EQ(int16_t(depot->point & 0xFFFF), screen.x);
    EXPECT_EQ(int16_t((depot->point >> 16) & 0xFFFF), screen.y);
    int point[2] = {0, 0};
    // The question passes the address of the array. The tree fills in the screen point and returns
    // the number of the changelist that was dropped on.
    EXPECT_EQ(bus->Send(tree->GetBusTarget(), WM_GET_DROP_TARGET, uintptr_t(point)), 15);
    EXPECT_EQ(point[0], screen.x);
    EXPECT_EQ(point[1], screen.y);
    // The tree has to let go of the target before the window behind it is destroyed.
    tree->SetDepotTarget(0);
    depot->Destroy();
}

namespace
{
// The menu's command ids in order, a submenu's after its own marker
// (kSubmenu), separators left out.
constexpr uint32_t kSubmenu = 0;
// Flattens the menu by calling itself for each submenu. A menu of A, a separator, a submenu with B
// and C, and then D gives A, 0, B, C, D; the submenu item's own id is not kept.
std::vector<uint32_t> MenuIds(wxMenu& menu)
{
    std::vector<uint32_t> ids;
    for (wxMenuItem* item : menu.GetMenuItems())
    {
        if (item->IsSeparator()) continue;
        if (wxMenu* sub = item->GetSubMenu())
        {
            ids.push_back(kSubmenu);
            for (uint32_t id : MenuIds(*sub))
                ids.push_back(id);
        }
        else
            ids.push_back(guiplatform::CommandIds::FromWx(item->GetId()));
    }
    return ids;
}
bool Has(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

TEST_F(ChangeOps, TheContextMenuOffersWhatItsItemTakes)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    const wxTreeItemId job = Job();
    ASSERT_TRUE(job.IsOk());
    std::vector<uint32_t> shown;
    CDeltaTreeCtrl::SetContextMenuHook([&](wxMenu& menu, const wxPoint&)
                                       { shown = MenuIds(menu); });
    // Both lists are samples, not the full menu: ids in neither list are not checked.
    struct Row
    {
        const char* what;
        wxTreeItemId item;
        std::vector<uint32_t> offered, notOffered;
    } rows[] = {
        {"a job", job, {ID_JOB_DESCRIBE, ID_PENDING_REMOVE_FIX}, {ID_FILE_REVERT, ID_CHANGE_NEW}},
        {"an own file",
         tree->FindFileItem(L"//depot/b.txt"),
         {ID_FILE_REVERT, ID_PENDING_SUBMIT_SELECTED},
         {ID_JOB_DESCRIBE, ID_PENDING_REMOVE_FIX, ID_CHANGE_NEW}},
        {"the default changelist",
         tree->m_DefaultItem,
         {ID_PENDING_SUBMIT_SELECTED, ID_PENDING_REVERT_UNCHANGED, ID_CHANGE_NEW},
         {ID_PENDING_EDIT_CHANGE_FORM, ID_PENDING_DESCRIBE_CHANGE, ID_PENDING_DELETE_CHANGE,
          ID_PENDING_ADD_FIX}},
        {"an empty numbered changelist",
         tree->FindChangeItem(15),
         {ID_PENDING_EDIT_CHANGE_FORM, ID_PENDING_DESCRIBE_CHANGE, ID_PENDING_DELETE_CHANGE,
          ID_PENDING_ADD_FIX},
         {ID_PENDING_SUBMIT_SELECTED, ID_PENDING_REVERT_UNCHANGED}},
        {"another user's changelist",
         tree->FindChangeItem(16),
         {ID_PENDING_DESCRIBE_CHANGE, ID_CHANGE_NEW},
         {ID_PENDING_DELETE_CHANGE, ID_PENDING_EDIT_CHANGE_FORM}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.item.IsOk());
        Select(row.item);
        // Without this, a menu that failed to show would be judged by the ids of the row before.
        shown.clear();
        tree->ShowContextMenu(wxDefaultPosition);
        for (uint32_t id : row.offered)
            EXPECT_TRUE(Has(shown, id)) << id;
        for (uint32_t id : row.notOffered)
            EXPECT_FALSE(Has(shown, id)) << id;
    }

    // The other clients' root ends with their filter and the refresh.
    ASSERT_TRUE(tree->m_OtherRoot.IsOk());
    Select(tree->m_OtherRoot);
    tree->ShowContextMenu(wxDefaultPosition);
    // Guards the step back of three from the end.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(shown.end() - 3, shown.end()),
              (std::vector<uint32_t>{ID_PANE_FILTER_C, ID_PANE_FILTER_CLEAR_C,
                                     ID_VIEW_REFRESH_ACTIVE_PANE}));

    // While busy no submenu.
    Select(tree->m_DefaultItem);
    // Shown first with the server free, as proof that this item's menu does have a submenu for the
    // lock to take away.
    tree->ShowContextMenu(wxDefaultPosition);
    EXPECT_TRUE(Has(shown, kSubmenu));
    int key = 0;
    ASSERT_TRUE(app.GetServerLock(key));
    tree->ShowContextMenu(wxDefaultPosition);
    EXPECT_FALSE(Has(shown, kSubmenu));
    app.ReleaseServerLock(key);

    // A right click outside the selection replaces it by the item clicked.
    Select(tree->m_DefaultItem);
    const wxTreeItemId fifteen = tree->FindChangeItem(15);
    wxRect r;
    ASSERT_TRUE(tree->GetBoundingRect(fifteen, r, true));
    // Marks the menu as opened by a click, so that the position counts; the calls above rely on
    // the selection alone.
    tree->Logic().m_bMenuAtClick = true;
    // The rectangle is in the tree's coordinates, but the menu takes a screen position.
    tree->ShowContextMenu(tree->ClientToScreen(r.GetPosition() + wxPoint(2, r.height / 2)));
    EXPECT_EQ(tree->GetSelectedCount(), 1);
    EXPECT_EQ(tree->GetSelectedItem(0), fifteen);
    // The default changelist's menu has no delete, so finding it shows that the menu was built
    // after the selection had changed.
    EXPECT_TRUE(Has(shown, ID_PENDING_DELETE_CHANGE));
    // The hook refers to the local vector and must not outlive it.
    CDeltaTreeCtrl::SetContextMenuHook(nullptr);
}

TEST_F(ChangeOps, TheViewsToolbarRefreshesAndOffersTheOptionsAndItsDragScrollsByLines)
{
    Start();
    // The cast is unchecked, so it depends on the pending view being the pane at index 0.
    auto* view = static_cast<CDeltaView*>(frame->GetRightPane(0));
    wxToolBar* bar = view->GetToolBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetToolsCount(), 2u);
    EXPECT_EQ(guiplatform::CommandIds::FromWx(bar->GetToolByPos(0)->GetId()), ID_PANE_REFRESH);
    EXPECT_EQ(guiplatform::CommandIds::FromWx(bar->GetToolByPos(1)->GetId()),
              ID_PENDING_OPTIONS_BUTTON);

    // The options: checked as the settings stand; a toggle changes one.
    std::vector<std::pair<uint32_t, bool>> items;
    CDeltaView::SetOptionsMenuHook(
        [&](wxMenu& menu, const wxPoint&)
        {
            // Filled anew at each showing, which keeps the indexes below valid for the second one
            // too.
            items.clear();
            for (wxMenuItem* item : menu.GetMenuItems())
                items.emplace_back(guiplatform::CommandIds::FromWx(item->GetId()),
                                   item->IsChecked());
        });
    // A known start: the toggle must take it from 0 to 1.
    app.m_Settings.SetSortChgFilesByResolve(0);
    view->ShowOptionsMenu();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[3], std::make_pair(uint32_t(ID_PENDING_SORT_BY_RESOLVE), false));
    Command(ID_PENDING_SORT_BY_RESOLVE);
    EXPECT_EQ(app.m_Settings.m_SortChgFilesByResolve.load(), 1);
    // Checked again on a fresh menu, because the entries recorded earlier keep their old state.
    view->ShowOptionsMenu();
    EXPECT_EQ(items[3], std::make_pair(uint32_t(ID_PENDING_SORT_BY_RESOLVE), true));
    // The hook writes to a local vector, so it goes before that does.
    CDeltaView::SetOptionsMenuHook(nullptr);

    // The refresh button reloads through the depot pane.
    const int lists = CountSent({"changes", "-s", "pending"});
    wxCommandEvent press(wxEVT_TOOL, guiplatform::CommandIds::ToWx(ID_PANE_REFRESH));
    // Sent from the toolbar itself, so the press has to find its handler from there, as a real one
    // would.
    press.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(PumpUntil(
        [&] {
            return CountSent({"changes", "-s", "pending"}) > lists;
        },
        10000))
        << "the pending changelists listed again";
    ASSERT_TRUE(Settle());

    // Near the edge a drag the tree takes steps a line; a refused one is
    // left to the framework, which does not scroll this view.
    const unsigned lineDown = 1u << 8 | 0xFF;
    CDeltaTreeCtrl* tree = Tree();
    // An empty data format is one that the tree refuses.
    tree->EnterWith(wxDataFormat());
    EXPECT_FALSE(view->OnScroll(lineDown, false));
    tree->EnterWith(tree->m_cfDepotFiles);
    EXPECT_TRUE(view->OnScroll(lineDown, false));
    EXPECT_FALSE(view->OnScroll(0xFFFF, false)) << "no vertical request";
    // No drop follows, so the drag has to be ended explicitly.
    tree->DragLeave();
}

TEST_F(ChangeOps, ScreenshotsOfThePaneAndAnOwnFilesContextMenu)
{
    Start();
    Resize(900, 600);
    CDeltaTreeCtrl* tree = Tree();
    tree->Expand(tree->m_DefaultItem);
    tree->Expand(tree->FindChangeItem(12));
    ASSERT_TRUE(Settle());
    // Lets queued events finish, so that the picture shows the expanded tree.
    ASSERT_TRUE(PumpUntil([&] { return NoEventsPending(); }, 5000));
    EXPECT_TRUE(SaveScreenshot("quorl-pending-pane-toolbar.png", frame));

    // The real menu, tracked: a screenshot once it is up, then Escape.
    const wxTreeItemId file = tree->FindFileItem(L"//depot/b.txt");
    ASSERT_TRUE(file.IsOk());
    Select(file);
    // Showing the menu blocks until it closes, so the timer, which goes on ticking meanwhile, has
    // to take the picture and close it.
    wxTimer timer;
    int ticks = 0;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   // Acts on the fourth tick alone, some 600 ms after the start at 150 ms each;
                   // later ticks must not send a second Escape.
                   if (++ticks != 4) return;
                   SaveScreenshot("quorl-pending-file-menu.png");
                   wxUIActionSimulator keys;
                   keys.Char(WXK_ESCAPE);
               });
    timer.Start(150);
    tree->ShowContextMenu(wxDefaultPosition);
    timer.Stop();
    // Fewer ticks would mean that the menu closed by itself before the picture was taken.
    EXPECT_GE(ticks, 4) << "the menu stayed up until the screenshot";
}

TEST_F(ChangeOps, AJobIsFixedThroughTheJobListDialogOnANumberedChangelistOnly)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    Select(tree->m_DefaultItem);
    EXPECT_FALSE(Enabled(ID_PENDING_ADD_FIX)) << "the default changelist";
    Select(tree->FindChangeItem(15));
    ASSERT_TRUE(Enabled(ID_PENDING_ADD_FIX));
    EXPECT_NE(Text(ID_PENDING_ADD_FIX).Find("15"), wxNOT_FOUND);
    // The dialog over the jobs pane's jobs, answered once it shows.
    struct Answer : wxTimer
    {
        int shown = 0;
        void Notify() override
        {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<CJobListDlg*>(w); d && d->IsModal() && d->IsShown())
                {
                    ++shown;
                    // Takes the first row, which the command expected below shows to be job1.
                    d->GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                    ok.SetEventObject(d->FindWindow(wxID_OK));
                    d->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
                    // Leaves at once, since closing the dialog can change the list of windows
                    // being walked.
                    return;
                }
        }
    } answer;
    // Must be running before the command, which opens the modal dialog.
    answer.Start(20);
    Command(ID_PENDING_ADD_FIX);
    EXPECT_TRUE(PumpUntil([&] { return CountSent({"fix", "-c", "15", "job1"}) == 1; }, 20000));
    answer.Stop();
    ASSERT_TRUE(Settle());
    // A second dialog, or a second answer to the same one, would raise this above 1.
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(frame->GetAppModalCount(), 0) << "the count held meanwhile is given back";
    EXPECT_TRUE(tree->FindJobItem(15, wxString("job1")).IsOk()) << "the fix shows";
}

TEST_F(ChangeOps, TheOtherClientsFilterDialogStoresTheChoice)
{
    Start();
    ASSERT_TRUE(Tree()->m_OtherRoot.IsOk());
    Select(Tree()->m_OtherRoot);
    ASSERT_TRUE(Enabled(ID_PANE_FILTER_C));
    // Starts from the other value, so that the 1 at the end can only come from the dialog.
    app.m_Settings.SetFilterPendChgsByMyClient(0);
    // Answers the filter dialog and notes its state for checking after it has closed. The checks
    // cannot be made later, because the dialog is then gone.
    struct Answer : wxTimer
    {
        bool pendingMode = false, typedOff = false;
        void Notify() override
        {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<COldChgFilterDlg*>(w); d && d->IsModal() && d->IsShown())
                {
                    // Stopped first, so that no further tick can answer the dialog again.
                    Stop();
                    pendingMode = d->m_PendingMode;
                    auto find = [d](uint32_t id)
                    { return d->FindWindow(guiplatform::CommandIds::ToWx(id)); };
                    // At level 20 and below only all files or this client's.
                    typedOff = !find(IDC_OLDCHG_FILTER_TYPED)->IsEnabled();
                    auto* mine = static_cast<wxRadioButton*>(find(IDC_OLDCHG_FILTER_CLIENT_VIEW));
                    mine->SetValue(true);
                    // Setting the value of a radio button sends no event in wxWidgets, so the
                    // dialog learns of the choice only through this one.
                    wxCommandEvent pick(wxEVT_RADIOBUTTON, mine->GetId());
                    pick.SetEventObject(mine);
                    mine->GetEventHandler()->ProcessEvent(pick);
                    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                    ok.SetEventObject(d->FindWindow(wxID_OK));
                    d->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
                    return;
                }
        }
    } answer;
    answer.Start(20);
    Command(ID_PANE_FILTER_C);
    // Needed in case no dialog ever came up, for then the timer is still running.
    answer.Stop();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(answer.pendingMode);
    EXPECT_TRUE(answer.typedOff);
    EXPECT_EQ(app.m_Settings.m_FilterPendChgsByMyClient.load(), 1);
}

TEST_F(ChangeOps, AJobDroppedOnANumberedChangelistIsFixedThereAndRefusedOnTheDefault)
{
    Start();
    CDeltaTreeCtrl* tree = Tree();
    // Relies on the jobs view being at index 5; the cast does not check it.
    auto* jobs = static_cast<CJobView*>(frame->GetRightPane(5))->GetList();
    // Names the job being dragged, in place of starting a real drag in the jobs list.
    jobs->m_strDragName = L"job1";
    const wxPoint fifteen = At(tree, tree->FindChangeItem(15));
    EXPECT_EQ(tree->EnterWith(tree->m_cfJobs), wxDragCopy);
    tree->DragOver(nullptr, wxDragCopy, fifteen);
    EXPECT_TRUE(tree->DropWith(tree->m_cfJobs, nullptr, fifteen));
    EXPECT_TRUE(PumpUntil([&] { return CountSent({"fix", "-c", "15", "job1"}) == 1; }, 20000));
    ASSERT_TRUE(Settle());

    // On the default changelist: a warning, nothing fixed.
    const size_t fixes = CountSent({"fix", "-c", "0", "job1"});
    const wxPoint defaultAt = At(tree, tree->m_DefaultItem);
    EXPECT_EQ(tree->EnterWith(tree->m_cfJobs), wxDragCopy);
    tree->DragOver(nullptr, wxDragCopy, defaultAt);
    // Unlike the drop on 15, this one is reported as not taken.
    EXPECT_FALSE(tree->DropWith(tree->m_cfJobs, nullptr, defaultAt));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(CountSent({"fix", "-c", "0", "job1"}), int(fixes));
    bool warned = false;
    CStatusView* status = frame->GetStatusPane();
    // Looks through all rows, since the warning need not be the last line in the pane.
    for (int i = 0; i < status->GetRowCount(); ++i)
        warned |= status->GetRowText(i) ==
                  LoadStringResource(IDS_PENDING_NO_FIX_ON_DEFAULT).ToStdWstring();
    EXPECT_TRUE(warned);
    // Ends the pretended drag, so that no job name is left behind.
    jobs->m_strDragName.clear();
}
