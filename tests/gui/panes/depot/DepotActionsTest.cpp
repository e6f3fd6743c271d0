// The depot pane's command actions against the test server over a real
// workspace: the double click by its option through real mouse events,
// copying paths, selecting siblings, the add-files folder, deleting local
// files (checked again after the question), submitting through the
// pending pane, walking the find list and the remove-viewer dialog.
#include "CQxOperationDialogs.h"
#include "CRemoveViewer.h"
#include "DepotPaneFixture.h"

#include "CFindFilesDlg.h"
#include "CQxFrameDialogs.h"
#include "CQxLiveStartupOperations.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxSound.h"

#include <wx/choicdlg.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace
{
using guiplatform::CommandIds::ToWx;

// Everything synced, b.c and zed/f.c opened in change 2, c.h opened by bob; the
// workspace also holds files the depot lacks.
const char* kActionsDepot = R"({
  "users": [{"name": "alice"}, {"name": "bob"}],
  "clients": [
    {"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."],
     "have": "head", "onDisk": true,
     "localFiles": {"main/loose.txt": "l\n", "main/spare.txt": "s\n", "main/third.txt": "t\n",
                    "main/fourth.txt": "f\n", "main/out/inside.txt": "i\n",
                    "main/shut/ok.txt": "o\n"}},
    {"name": "bobws", "owner": "bob", "root": "/nonexistent/bobws", "view": ["//depot/... //bobws/..."]}],
  "changes": [
    {"change": 1, "user": "alice", "client": "ws", "desc": "Start.", "files": [
      {"path": "//depot/main/a.c", "content": "a\n"}, {"path": "//depot/main/b.c", "content": "b\n"},
      {"path": "//depot/main/c.h", "content": "c\n"}, {"path": "//depot/main/sub/d.c", "content": "d\n"},
      {"path": "//depot/zed/e.c", "content": "e\n"},
      {"path": "//depot/zed/f.c", "content": "f\n"}]},
    {"change": 2, "user": "alice", "client": "ws", "desc": "Pending.", "status": "pending"}],
  "opened": [{"client": "ws", "path": "//depot/main/b.c", "action": "edit", "change": 2},
             {"client": "ws", "path": "//depot/zed/f.c", "action": "edit", "change": 2},
             {"client": "bobws", "path": "//depot/main/c.h", "action": "edit"}]
})";

void SetClipboard(const wxString& text)
{
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

wxString ReadClipboard()
{
    if (!wxTheClipboard->Open()) return wxString();
    wxTextDataObject data;
    wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return data.GetText();
}

struct Actions : DepotPaneFixture
{
    void SetUp() override
    {
        DepotPaneFixture::SetUp();
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned type)
            {
                questions.push_back(text.ToStdWstring());
                types.push_back(type);
                if (duringQuestion) duringQuestion();
                return answer;
            });
        guiplatform::SetSoundHook(
            [this](const std::string& event, bool)
            {
                if (event == "MessageBeep") ++beeps;
            });
        depotJson = kActionsDepot;
    }
    void TearDown() override
    {
        guiplatform::SetSoundHook(nullptr);
        guiplatform::SetMessageBoxHook(nullptr);
        DepotPaneFixture::TearDown();
    }
    void Start(int mode)
    {
        app.m_Settings.SetShowEntireDepot(mode);
        StartServer();
        OpenConnected();
        Activate();
    }
    void Activate()
    {
        wxChildFocusEvent focus(&Tree());
        Tree().GetEventHandler()->ProcessEvent(focus);
    }
    // A folder of the depot view ("main", "main/sub") or of a local view.
    wxTreeItemId Folder(const wxString& path)
    {
        CDepotTreeCtrl& t = Tree();
        wxTreeItemId at = app.m_Settings.m_ShowEntireDepot.load() > 1
                              ? OpenFolder(Child(t.GetRootItem(), wxString(root)))
                              : OpenFolder(Child(t.GetRootItem(), "//depot"));
        for (const wxString& part : wxSplit(path, '/', '\0'))
            at = OpenFolder(Child(at, " " + part));
        return at;
    }
    void Select(const std::vector<wxTreeItemId>& items)
    {
        Tree().UnselectAll();
        for (const wxTreeItemId& item : items)
            Tree().SetSelectState(item, true);
    }
    // The command as the main window's menu sends it.
    void Command(uint32_t id)
    {
        wxCommandEvent event(wxEVT_MENU, ToWx(id));
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    std::vector<wxString> SelectedPaths()
    {
        std::vector<wxString> out;
        for (int i = 0; i < Tree().GetSelectedCount(); ++i)
            out.push_back(Tree().GetItemPath(Tree().GetSelectedItem(i)));
        return out;
    }
    bool Asked(uint32_t id, const std::vector<wxString>& inserts)
    {
        const std::wstring text = guiplatform::FormatStringResource(id, inserts).ToStdWstring();
        return std::find(questions.begin(), questions.end(), text) != questions.end();
    }
    std::wstring Text(uint32_t id, const std::vector<wxString>& inserts = {})
    {
        return (inserts.empty() ? guiplatform::LoadStringResource(id)
                                : guiplatform::FormatStringResource(id, inserts))
            .ToStdWstring();
    }
    void Settle()
    {
        EXPECT_TRUE(PumpPending()) << "the posted commands started";
        EXPECT_TRUE(
            PumpUntil([&] { return !app.m_ServerState.IsBusy() && NoEventsPending(); }, 15000))
            << "the server free and its replies handled";
    }

    std::vector<std::wstring> questions;
    std::vector<unsigned> types;
    std::function<void()> duringQuestion;
    int answer = guiplatform::IDYES;
    int beeps = 0;
};

TEST_F(Actions, DoubleClickGivesTheCommandOfTheOption)
{
    Start(0);
    CDepotTreeCtrl& tree = Tree();
    const wxTreeItemId main = Folder("main");
    const wxTreeItemId a = Child(main, "a.c"), b = Child(main, "b.c");
    ASSERT_TRUE(a.IsOk() && b.IsOk());
    // What reaches the tree instead of the real commands.
    std::vector<uint32_t> got;
    for (uint32_t id : {ID_FILE_OPEN_FOR_EDIT, ID_FILE_OPEN_IN_EDITOR, ID_FILE_GET_LATEST,
                        ID_FILE_DIFF_HAVE, ID_DEPOT_FILE_INFO, ID_FILE_HISTORY, ID_FILE_VIEW})
        tree.Bind(
            wxEVT_MENU, [&got, id](wxCommandEvent&) { got.push_back(id); }, ToWx(id));
    std::wstring openedPath;
    tree.Bind(
        wxEVT_QX_MESSAGE,
        [&](guiplatform::QxMessageEvent& e)
        {
            got.push_back(WM_DEPOT_OPEN_FILE);
            openedPath = *reinterpret_cast<const std::wstring*>(e.GetWParam());
            e.SetResult(0);
        },
        int(WM_DEPOT_OPEN_FILE));

    struct Case
    {
        int option;
        bool opened; // b.c, opened here, else a.c
        bool busy;
        uint32_t expected; // 0: a beep alone
    } cases[] = {
        {1, false, false, ID_FILE_OPEN_FOR_EDIT}, {2, false, false, ID_FILE_OPEN_IN_EDITOR},
        {3, false, false, WM_DEPOT_OPEN_FILE},    {4, false, false, ID_FILE_GET_LATEST},
        {5, false, false, ID_FILE_DIFF_HAVE},     {6, false, false, ID_DEPOT_FILE_INFO},
        {7, false, false, ID_FILE_HISTORY},       {0, false, false, ID_FILE_VIEW},
        {0, true, false, ID_FILE_OPEN_IN_EDITOR}, {0, false, true, 0},
    };
    wxUIActionSimulator mouse;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        app.m_Settings.SetDoubleClickOption(c.option);
        const wxTreeItemId item = c.opened ? b : a;
        tree.UnselectAll();
        tree.wxTreeCtrl::EnsureVisible(item);
        // The tree scrolls on a later frame, with no event to wait for.
        PumpUntil([] { return false; }, 100);
        wxRect rect;
        ASSERT_TRUE(tree.GetBoundingRect(item, rect, true));
        got.clear();
        beeps = 0;
        // Apart from the last double click, or this one counts as a third
        // click: the window system's click time, so a fixed pause.
        PumpUntil([] { return false; }, 700);
        int key = 0;
        if (c.busy)
        {
            ASSERT_TRUE(app.GetServerLock(key));
        }
        mouse.MouseMove(tree.ClientToScreen(rect.GetPosition() + wxPoint(4, rect.height / 2)));
        // The pointer rests before the clicks, or the window system may not
        // take them as a double click; there is no event that says so.
        PumpUntil([] { return false; }, 100);
        mouse.MouseDblClick();
        PumpUntil([&] { return !got.empty() || beeps > 0; }, 3000);
        EXPECT_TRUE(PumpInput()) << "the double click handled";
        if (c.busy) app.ReleaseServerLock(key);
        if (c.expected)
        {
            EXPECT_EQ(got, std::vector<uint32_t>{c.expected});
            EXPECT_EQ(beeps, 0);
        }
        else
        {
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(beeps, 1);
        }
        EXPECT_EQ(SelectedPaths(), std::vector<wxString>{tree.GetItemPath(item)});
    }
    EXPECT_EQ(openedPath, L"//depot/main/a.c");

    // A folder opens and nothing else happens; Enter on a file acts as
    // the double click does.
    const wxTreeItemId sub = Child(main, " sub");
    wxRect rect;
    ASSERT_TRUE(tree.GetBoundingRect(sub, rect, true));
    got.clear();
    // Apart from the last double click: the window system's click time.
    PumpUntil([] { return false; }, 700);
    mouse.MouseMove(tree.ClientToScreen(rect.GetPosition() + wxPoint(4, rect.height / 2)));
    // The pointer rests before the clicks (as above).
    PumpUntil([] { return false; }, 100);
    mouse.MouseDblClick();
    EXPECT_TRUE(
        PumpUntil([&] { return tree.IsExpanded(sub) && !app.m_ServerState.IsBusy(); }, 5000));
    EXPECT_TRUE(PumpInput()) << "the double click handled";
    EXPECT_TRUE(got.empty());
    app.m_Settings.SetDoubleClickOption(7);
    Select({b});
    tree.SetFocus();
    EXPECT_TRUE(
        PumpUntil([&] { return wxWindow::FindFocus() == &tree && NoEventsPending(); }, 10000))
        << "the tree focused";
    mouse.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !got.empty(); }, 3000));
    EXPECT_EQ(got, std::vector<uint32_t>{ID_FILE_HISTORY});
}

// The copies of both syntaxes and the add-files folder, in the depot view
// and then in the local view.
TEST_F(Actions, PathsOfTheSelectionInEitherSyntax)
{
    Start(0);
    CDepotTreeCtrl& tree = Tree();
    const wxString local = wxString(root);
    struct CopyCase
    {
        std::vector<wxString> selection; // folder paths below the view's top end with '/'
        uint32_t command;
        wxString text; // empty: a beep, the clipboard untouched
    };
    auto runCopies = [&](const std::vector<CopyCase>& cases)
    {
        for (const CopyCase& c : cases)
        {
            SCOPED_TRACE(::testing::PrintToString(c.selection) + " " + std::to_string(c.command));
            std::vector<wxTreeItemId> items;
            for (const wxString& path : c.selection)
            {
                const bool folder = path.EndsWith("/");
                const wxString inner = path.BeforeLast('/');
                const wxTreeItemId parent = Folder(inner);
                items.push_back(folder ? parent : Child(parent, path.AfterLast('/')));
                ASSERT_TRUE(items.back().IsOk());
            }
            Select(items);
            SetClipboard("before");
            beeps = 0;
            Command(c.command);
            EXPECT_EQ(ReadClipboard(), c.text.empty() ? wxString("before") : c.text);
            EXPECT_EQ(beeps, c.text.empty() ? 1 : 0);
        }
    };
    runCopies({
        {{"main/a.c", "main/b.c"}, ID_EDIT_COPY, "//depot/main/a.c\r\n//depot/main/b.c"},
        {{"main/sub/", "main/a.c"}, ID_EDIT_COPY, "//depot/main/sub/\r\n//depot/main/a.c"},
        {{"main/a.c", "main/b.c"},
         ID_DEPOT_COPY_CLIENT_PATHS,
         local + "/main/a.c\r\n" + local + "/main/b.c"},
        {{"main/a.c", "main/sub/"}, ID_DEPOT_COPY_CLIENT_PATHS, ""},
    });

    // The folder the add-files dialog starts in.
    Select({Child(tree.GetRootItem(), "//depot")});
    EXPECT_EQ(tree.AddFilesFolder(), local);
    Select({Folder("main/sub")});
    EXPECT_EQ(tree.AddFilesFolder(), local + "/main/sub");
    Select({Child(Folder("main"), "a.c")});
    EXPECT_EQ(tree.AddFilesFolder(), wxString());

    // The local view: the mirror of the copies, and its own folder.
    Command(ID_VIEW_DEPOT_LOCAL);
    ASSERT_TRUE(WaitChain(2));
    runCopies({
        {{"main/sub/", "main/a.c"}, ID_EDIT_COPY, ""},
        {{"main/a.c", "main/b.c"}, ID_EDIT_COPY, "//depot/main/a.c\r\n//depot/main/b.c"},
        {{"main/sub/", "main/a.c"},
         ID_DEPOT_COPY_CLIENT_PATHS,
         local + "/main/sub/\r\n" + local + "/main/a.c"},
    });
    Select({Folder("main/sub")});
    EXPECT_EQ(tree.AddFilesFolder(), local + "/main/sub/");
}

TEST_F(Actions, SelectSiblingsTakesEveryChildOfTheFirstItemsParent)
{
    Start(0);
    const wxTreeItemId main = Folder("main");
    const wxTreeItemId sub = Folder("main/sub");
    Select({Child(main, "b.c"), Child(sub, "d.c")});
    Command(ID_EDIT_SELECT_ALL);
    std::vector<wxString> expected;
    for (const wxString& text : Texts(main))
        expected.push_back(Tree().GetItemPath(Child(main, text)));
    std::vector<wxString> got = SelectedPaths();
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(expected.size(), 4u); // sub, a.c, b.c, c.h
}

TEST_F(Actions, DeleteLocalFilesAsksThenChecksEachFileAgain)
{
    Start(3);
    CDepotTreeCtrl& tree = Tree();
    const std::string mainDir = root + "/main";
    const wxTreeItemId main = Folder("main");
    const wxTreeItemId loose = Child(main, "loose.txt");
    ASSERT_TRUE(loose.IsOk()) << ::testing::PrintToString(Texts(main));

    // No, the default button, keeps the file.
    answer = guiplatform::IDNO;
    Select({loose});
    Command(ID_DEPOT_DELETE_LOCAL_FILES);
    const wxString loosePath = wxString(mainDir + "/loose.txt");
    EXPECT_TRUE(Asked(IDS_DEPOT_DELETE_LOCAL_ONE, {loosePath}));
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(),
              guiplatform::MB_YESNO | guiplatform::MB_ICONQUESTION | guiplatform::MB_DEFBUTTON2);
    EXPECT_TRUE(std::filesystem::exists(mainDir + "/loose.txt"));

    // Yes deletes it, and the pane refreshes without it.
    answer = guiplatform::IDYES;
    Command(ID_DEPOT_DELETE_LOCAL_FILES);
    EXPECT_FALSE(std::filesystem::exists(mainDir + "/loose.txt"));
    EXPECT_TRUE(StatusHas(Text(IDS_DEPOT_DELETED_LOCAL, {loosePath})));
    Settle();

    // Between the question and the deletion: spare.txt became opened and
    // third.txt a depot file; fourth.txt is now a link and out/ a folder
    // that leads out of the workspace. None of them goes.
    const wxTreeItemId again = Folder("main");
    const wxTreeItemId spare = Child(again, "spare.txt"), third = Child(again, "third.txt");
    const wxTreeItemId fourth = Child(again, "fourth.txt");
    const wxTreeItemId inside = Child(Folder("main/out"), "inside.txt");
    ASSERT_TRUE(spare.IsOk() && third.IsOk() && fourth.IsOk() && inside.IsOk());
    EXPECT_FALSE(Child(again, "loose.txt").IsOk());
    const std::string outside = home + "/outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/inside.txt") << "keep\n";
    std::ofstream(outside + "/target.txt") << "keep\n";
    std::filesystem::remove_all(mainDir + "/out");
    std::filesystem::create_directory_symlink(outside, mainDir + "/out");
    std::filesystem::remove(mainDir + "/fourth.txt");
    std::filesystem::create_symlink(outside + "/target.txt", mainDir + "/fourth.txt");
    Select({spare, third, fourth, inside});
    duringQuestion = [&]
    {
        tree.GetFileRecord(spare)->m_MyOpenAction = CQxFileStats::kActionAdd;
        tree.GetFileRecord(third)->m_NotInDepot = false;
    };
    Command(ID_DEPOT_DELETE_LOCAL_FILES);
    duringQuestion = nullptr;
    EXPECT_TRUE(Asked(IDS_DEPOT_DELETE_LOCAL_MANY, {"4"}));
    for (const char* kept : {"/spare.txt", "/third.txt", "/fourth.txt", "/out/inside.txt"})
    {
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(mainDir + kept)))
            << kept;
        EXPECT_TRUE(StatusHas(Text(IDS_DEPOT_DELETE_LOCAL_KEPT, {wxString(mainDir + kept)})))
            << kept;
    }
    EXPECT_TRUE(std::filesystem::exists(outside + "/inside.txt"));
    EXPECT_TRUE(std::filesystem::exists(outside + "/target.txt"));
    EXPECT_TRUE(StatusHas(Text(IDS_DEPOT_DELETED_LOCAL_COUNT, {"0"})));
    EXPECT_EQ(tree.GetSelectedCount(), 4);

    // A refused unlink: the reason names the permission only for EACCES.
    EXPECT_EQ(CDepotTreeCtrl::DeleteFailureText("/w/x", EACCES).ToStdWstring(),
              Text(IDS_DEPOT_DELETE_LOCAL_FAILED,
                   {"/w/x", guiplatform::LoadStringResource(IDS_DEPOT_DELETE_LOCAL_DENIED)}));
    EXPECT_EQ(CDepotTreeCtrl::DeleteFailureText("/w/x", EBUSY).ToStdWstring(),
              Text(IDS_DEPOT_DELETE_LOCAL_FAILED, {"/w/x", ""}));
    if (geteuid() != 0)
    {
        // The folder refuses the unlink (as root no folder would).
        const wxTreeItemId ok = Child(Folder("main/shut"), "ok.txt");
        ASSERT_TRUE(ok.IsOk());
        chmod((mainDir + "/shut").c_str(), 0555);
        Select({ok});
        Command(ID_DEPOT_DELETE_LOCAL_FILES);
        chmod((mainDir + "/shut").c_str(), 0755);
        EXPECT_TRUE(std::filesystem::exists(mainDir + "/shut/ok.txt"));
        EXPECT_TRUE(StatusHas(
            tree.DeleteFailureText(wxString(mainDir + "/shut/ok.txt"), EACCES).ToStdWstring()));
    }
}

TEST_F(Actions, SubmitGoesToThePendingPaneOnceTheServerIsFree)
{
    Start(0);
    // What the program installs: the pending pane's search and selection.
    frame->SetStartupOperations(std::make_unique<CQxLiveStartupOperations>(*frame));
    CDeltaTreeCtrl* pending = Ops().GetPendingTree();
    ASSERT_TRUE(pending);
    // The submit as the pending tree gets it: what is selected then.
    int submits = 0;
    std::vector<std::wstring> submitted;
    std::wstring change;
    pending->Bind(
        wxEVT_MENU,
        [&](wxCommandEvent&)
        {
            ++submits;
            for (int i = 0; i < pending->GetSelectedCount(); ++i)
                submitted.push_back(
                    pending->GetItemText(pending->GetSelectedItem(i)).ToStdWstring());
            if (pending->GetSelectedCount())
                change = pending->GetItemText(pending->GetItemParent(pending->GetSelectedItem(0)))
                             .ToStdWstring();
        },
        ToWx(ID_PENDING_SUBMIT_SELECTED));
    Select({Child(Folder("main"), "b.c")});
    // While a command holds the server the submit waits, the replies
    // still coming in.
    int key = 0;
    ASSERT_TRUE(app.GetServerLock(key));
    Command(ID_PENDING_SUBMIT_SELECTED);
    // A fixed time on purpose: the submit must not start within it.
    PumpUntil([] { return false; }, 600);
    EXPECT_EQ(submits, 0);
    app.ReleaseServerLock(key);
    ASSERT_TRUE(PumpUntil([&] { return submits == 1; }, 3000));
    // Every file of the changelist, under it.
    ASSERT_EQ(submitted.size(), 2u) << ::testing::PrintToString(submitted);
    EXPECT_NE(submitted[0].find(L"b.c"), std::wstring::npos) << submitted[0];
    EXPECT_NE(submitted[1].find(L"f.c"), std::wstring::npos) << submitted[1];
    EXPECT_NE(change.find(L"2"), std::wstring::npos) << change;
}

TEST_F(Actions, NextAndPreviousFoundFileAndFindUnderAFolder)
{
    Start(0);
    CDepotTreeCtrl& tree = Tree();
    tree.LocateFiles("//depot/....c");
    ASSERT_TRUE(PumpUntil([&] { return tree.GetFindDialog() != nullptr; }, 10000));
    ASSERT_EQ(tree.GetFindDialog()->m_pFoundList->size(), 5u)
        << ::testing::PrintToString(*tree.GetFindDialog()->m_pFoundList);
    const wxTreeItemId main = Folder("main");
    struct Case
    {
        wxString from; // a folder ends with '/'
        uint32_t command;
        wxString to; // empty: a beep
    } cases[] = {
        {"main/a.c", ID_FRAME_FIND_NEXT, "//depot/main/b.c"},
        {"main/b.c", ID_FRAME_FIND_NEXT, "//depot/main/sub/d.c"},
        {"main/", ID_FRAME_FIND_NEXT, "//depot/main/a.c"},
        {"main/sub/d.c", ID_FRAME_FIND_NEXT, "//depot/zed/e.c"},
        {"main/b.c", ID_FRAME_FIND_PREVIOUS, "//depot/main/a.c"},
        {"main/c.h", ID_FRAME_FIND_PREVIOUS, "//depot/main/b.c"},
        {"main/a.c", ID_FRAME_FIND_PREVIOUS, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from + " " + std::to_string(c.command));
        const wxString inner = c.from.BeforeLast('/');
        const wxTreeItemId parent = Folder(inner);
        Select({c.from.EndsWith("/") ? parent : Child(parent, c.from.AfterLast('/'))});
        beeps = 0;
        Command(c.command);
        if (c.to.empty())
        {
            EXPECT_EQ(beeps, 1);
            continue;
        }
        EXPECT_TRUE(PumpUntil([&] { return SelectedPaths() == std::vector<wxString>{c.to}; }, 5000))
            << ::testing::PrintToString(SelectedPaths());
        EXPECT_EQ(beeps, 0);
    }
    // Find under the folder: its spec, an empty list, the dialog's focus
    // on the spec; the dialog of the last search gives way.
    Select({main});
    CFindFilesDlg* last = tree.GetFindDialog();
    Command(ID_DEPOT_FIND_UNDER_FOLDER);
    ASSERT_TRUE(tree.GetFindDialog());
    EXPECT_NE(tree.GetFindDialog(), last);
    EXPECT_EQ(tree.GetFindDialog()->m_Spec, "//depot/main/...");
    EXPECT_TRUE(tree.GetFindDialog()->m_pFoundList->empty());
    EXPECT_TRUE(tree.GetFindDialog()->m_bFocusSpec);
}

// Stands in for the user at the remove-viewer dialog: a picture, then the
// named viewer's row and OK.
class RemoveViewerAnswer : public wxModalDialogHook
{
public:
    explicit RemoveViewerAnswer(wxString pick) : m_Pick(std::move(pick)) {}
    bool shot = false;
    int entered = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        ++entered;
        m_Timer.Bind(wxEVT_TIMER,
                     [dialog, this](wxTimerEvent&)
                     {
                         SaveScreenshot("depot-remove-viewer.png", dialog, true);
                         shot = dialog->IsShownOnScreen();
                         if (dynamic_cast<CRemoveViewer*>(dialog))
                         {
                             // The list stands in its template's place holder.
                             wxListBox* list = nullptr;
                             for (wxWindow* child : dialog->GetChildren())
                             {
                                 if (!list) list = dynamic_cast<wxListBox*>(child);
                                 for (wxWindow* inner : child->GetChildren())
                                     if (!list) list = dynamic_cast<wxListBox*>(inner);
                             }
                             if (list) list->SetSelection(list->FindString(m_Pick));
                             wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                             ok.SetEventObject(dialog->FindWindow(wxID_OK));
                             dialog->GetEventHandler()->ProcessEvent(ok);
                         }
                         else
                             dialog->EndModal(wxID_CANCEL);
                     });
        m_Timer.StartOnce(300);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    wxString m_Pick;
    wxTimer m_Timer;
};

TEST_F(Actions, RemoveViewerTheEditQuestionAndThePreferencesPage)
{
    Start(0);
    frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
    app.m_Settings.AddRecentViewer(L"/usr/bin/first-viewer");
    app.m_Settings.AddRecentViewer(L"/usr/bin/second-viewer");
    Select({Child(Folder("main"), "a.c")});
    {
        RemoveViewerAnswer user("first-viewer");
        user.Register();
        Command(ID_DEPOT_VIEW_REMOVE_VIEWER);
        user.Unregister();
        EXPECT_EQ(user.entered, 1);
        EXPECT_TRUE(user.shot);
    }
    std::vector<std::wstring> left;
    for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
        if (std::wstring v = app.m_Settings.GetRecentViewer(i); !v.empty()) left.push_back(v);
    EXPECT_EQ(left, std::vector<std::wstring>{L"/usr/bin/second-viewer"});

    // Editing a file another client has opened asks first; No stops.
    app.m_Settings.SetWarnAlreadyOpened(1);
    const wxTreeItemId c = Child(Folder("main"), "c.h");
    Select({c});
    Tree().m_View.viewItem = wxTreeItemId();
    answer = guiplatform::IDNO;
    Command(ID_DEPOT_EDIT_RECENT_0);
    EXPECT_TRUE(Asked(IDS_DEPOTOP_EDIT_OPENED_BY_OTHER, {}));
    EXPECT_FALSE(Tree().m_View.viewItem.IsOk());

    // The preferences from the depot pane suggest its page, taken while
    // "OptionStartUpOption" leaves the choice to the caller.
    app.m_Settings.SetOptionStartUpOption(0);
    uint32_t start = 0;
    frame->m_PreferencesDialog = [&](uint32_t page) { start = page; };
    Command(ID_PREFERENCES);
    EXPECT_EQ(start, uint32_t(IDD_PREF_PAGE_DEPOT));
}

// The demo's workspace file the depot lacks: offered for add in the
// local-files view, deleted from the disk after the question.
TEST_F(Actions, DemoScratchFileIsOfferedForAddAndDeleted)
{
    app.m_Settings.SetShowEntireDepot(3);
    StartDemoServer();
    OpenConnected();
    Activate();
    CDepotTreeCtrl& tree = Tree();
    const wxTreeItemId scratch = Child(Folder("depot"), "scratch.txt");
    ASSERT_TRUE(scratch.IsOk()) << ::testing::PrintToString(Texts(Folder("depot")));
    Select({scratch});
    EXPECT_TRUE(tree.SelectionHasAddable());
    EXPECT_TRUE(tree.SelectionAllLocalOnly());
    const std::string path = root + "/depot/scratch.txt";
    ASSERT_TRUE(std::filesystem::exists(path));
    Command(ID_DEPOT_DELETE_LOCAL_FILES);
    EXPECT_TRUE(Asked(IDS_DEPOT_DELETE_LOCAL_ONE, {wxString(path)}));
    EXPECT_FALSE(std::filesystem::exists(path));
}
} // namespace
