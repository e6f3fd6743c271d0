// The walk of the whole menu bar and of the panes' context menus against
// the demo server: with each right-hand pane shown, every enabled item
// leaves the program running and does something the user sees (a window
// or a question, a status line, a server command, a pane switch, a
// toggled mark); disabled items are left alone.
#include "CBranchListCtrl.h"
#include "CBranchView.h"
#include "CClientListCtrl.h"
#include "CClientView.h"
#include "CDeltaTreeCtrl.h"
#include "CDepotTreeCtrl.h"
#include "CLabelListCtrl.h"
#include "CLabelView.h"
#include "CMainFrame.h"
#include "COldChgListCtrl.h"
#include "COldChgView.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "CQxLivePaneOperations.h"
#include "CQxLiveStartupOperations.h"
#include "CQxOperationDialogs.h"
#include "CQxPaneView.h"
#include "CQxSpecSheet.h"
#include "CQxSpecSheetApi.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

using guiplatform::CommandIds::FromWx;
using guiplatform::CommandIds::ToWx;

namespace
{
// Every modal dialog is counted and answered with Cancel unseen.
struct CancelDialogs : wxModalDialogHook
{
    // Any result other than wxID_NONE makes wxWidgets skip the dialog and return that value from
    // ShowModal. The count is what Snap compares, so an item that opens a modal dialog counts as
    // visible although nothing appears on the screen.
    int Enter(wxDialog* dialog) override
    {
        ++count;
        // The names are kept for the whole test, so that a test can look for one particular dialog
        // after the fact, as the resolve test does.
        names.push_back(dialog->GetName().ToStdString());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    int count = 0;
    std::vector<std::string> names;
};

// Runs the frame with its live operations against a demo server and holds the counters by which a
// walked item proves its effect. Walk takes a Snap before an item, sends the command and pumps
// events until a new Snap differs; what the item opened is then closed and the selections are
// cleared for the next one.
struct WalkFixture : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        guiplatform::MessageBus::SetCurrent(&bus);
        app.SetHost(&host);
        SetAppState(&app);
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        // The frame is to work on the settings object of the application state, the one that
        // beforeCreate fills with the port, user and client.
        useSettings = &app.m_Settings;
        const std::string portFile = home + "/port";
        // The server's record file is the trace of its commands: RecordLines counts its lines, so
        // a command sent to the server shows in Snap even if the window does not change.
        port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo",
                                "--demo-root", home + "/ws", "--port-file", portFile, "--record",
                                home + "/record"},
                               portFile, pid);
        ASSERT_NE(port, 0);
        // The desktop's programs are stubs that note their start.
        const std::string bin = home + "/bin";
        std::filesystem::create_directories(bin);
        for (const char* name : {"xdg-open", "x-terminal-emulator"})
        {
            // A stub appends one line with its own path and its arguments to the started file in
            // home, and Started counts those lines. Opening a viewer or a terminal thus becomes a
            // number in Snap without a real program appearing.
            const std::string stub = bin + "/" + name;
            std::ofstream(stub) << "#!/bin/sh\necho \"$0 $*\" >> '" << home << "/started'\n";
            std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
        }
        const char* path = getenv("PATH");
        savedPath = path ? path : "";
        // The stub directory goes in front of the old path, so the two names resolve to the stubs
        // while the other programs are still found. TearDown puts savedPath back.
        setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
        unsetenv("TERMINAL");
        // Questions are answered No (or Cancel), messages OK.
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned style)
            {
                boxes.push_back(text);
                // The low four bits of the style hold the set of buttons; masking them leaves out
                // icon and default-button flags. A box with Yes, No and Cancel matches neither
                // test and gets Cancel.
                if ((style & 0xF) == guiplatform::MB_YESNO) return guiplatform::IDNO;
                if ((style & 0xF) == guiplatform::MB_OK) return guiplatform::IDOK;
                return guiplatform::IDCANCEL;
            });
        dialogs.Register();
        // The main window is looked up when a sheet is made, not here, since no frame exists yet
        // at this point.
        SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                            { return new CQxSpecSheet(g_pMainFrame.load()); });
        // The server settings and the live operations have to be in place before the window is
        // created, because its start already sends commands with them.
        beforeCreate = [this](CMainFrame& f)
        {
            app.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
            app.m_Settings.SetUser(L"alice", false, false, false);
            app.m_Settings.SetClient(L"ws", false, false, false);
            f.SetPaneOperations(std::make_unique<CQxLivePaneOperations>(f));
            f.SetStartupOperations(std::make_unique<CQxLiveStartupOperations>(f));
            // The program's dialogs, as the application installs them.
            f.SetFrameDialogs(std::make_unique<CQxOperationDialogs>(f));
            // The application ends the program on this (closeOnExit);
            // the walk counts it.
            f.Bind(
                wxEVT_MENU,
                [this, &f](wxCommandEvent&)
                {
                    // Counted before the close, so that a test waiting for exits sees the command
                    // whether or not the window goes away after it.
                    ++exits;
                    if (closeOnExit) f.Close();
                },
                ToWx(ID_APP_EXIT));
            // A pop-up menu is counted and closed as the user would.
            f.Bind(wxEVT_MENU_OPEN,
                   [this](wxMenuEvent& e)
                   {
                       // Skip lets the frame's own handling of the opening menu run as well;
                       // without it this handler would swallow the event.
                       e.Skip();
                       if (!e.IsPopup()) return;
                       ++popups;
                       // The pop-up keeps control until it is closed, so the key has to come from
                       // a timer that fires inside the menu's loop. The delay of 200 ms gives the
                       // menu time to appear and take the keyboard.
                       escape.StartOnce(200);
                   });
        };
        escape.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
    }
    // Takes things down in the reverse order of their use. Windows and frame go first, while the
    // server still answers and the dialog and message hooks still reply for them; the server and
    // the hooks follow once WaitGone has seen the windows go.
    void TearDown() override
    {
        CloseNewWindows();
        // The frame is already null in a test that closed the window itself.
        if (frame) frame->Destroy();
        frame = nullptr;
        EXPECT_TRUE(WaitGone());
        // The waitpid after the signal collects the child, so that no ended server process is left
        // behind between tests.
        if (pid) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
        dialogs.Unregister();
        SetSpecSheetFactory(nullptr);
        setenv("PATH", savedPath.c_str(), 1);
        FrameFixture::TearDown();
        SetAppState(nullptr);
        guiplatform::SetMessageBoxHook(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
    }
    // Tries the server lock and gives it straight back: success means that no command holds the
    // server. It does not wait, so callers poll it through PumpUntil.
    bool Idle()
    {
        int key = 0;
        if (!app.GetServerLock(key)) return false;
        app.ReleaseServerLock(key);
        return true;
    }
    void OpenLoaded()
    {
        Open();
        // Idle alone would also be true before the start has sent its first command. Requiring
        // more than 3 recorded frames makes sure that the start is under way.
        ASSERT_TRUE(PumpUntil([this] { return Idle() && RecordLines() > 3; }, 20000));
        // The start's replies may start further loads: until the pending
        // pane has its list and nothing runs or waits to be handled.
        ASSERT_TRUE(PumpUntil(
            [this]
            {
                CDeltaTreeCtrl* pending =
                    static_cast<CQxLivePaneOperations&>(frame->GetPaneOperations())
                        .GetPendingTree();
                // The conditions cover one another's gaps: the lock can be free between two
                // commands, a command can still be running, and a finished one can have its reply
                // waiting in the event queue. A walk started too early would take a late load for
                // the effect of its first item.
                return pending && pending->GetLoadState() == 2 && Idle() &&
                       CQxCommandRunner::Get().Running() == 0 && NoEventsPending();
            },
            20000))
            << "the start's loads done";
    }
    size_t Started()
    {
        std::ifstream in(home + "/started");
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }
    // Counts the recorded lines that begin with the word frame; rfind with position 0 tests the
    // start of the line alone. A record file that does not exist yet gives 0, as the loop then
    // reads nothing.
    size_t RecordLines()
    {
        std::ifstream in(home + "/record");
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.rfind("frame", 0) == 0;
        return n;
    }
    // Hidden windows and those waiting for deletion are left out, so a window counts as gone as
    // soon as it has been closed. The main window is left out because it is there throughout the
    // walk.
    std::set<wxWindow*> Windows()
    {
        std::set<wxWindow*> out;
        for (wxWindow* w : wxTopLevelWindows)
            if (w != frame && !w->IsBeingDeleted() && w->IsShown()) out.insert(w);
        return out;
    }
    // Closes the windows that are not in known, the set Walk saves before it invokes an item.
    // Windows returns a copy, so closing one does not disturb the loop. The wait then lasts until
    // the new windows have gone or 15 s have passed.
    void CloseNewWindows()
    {
        for (wxWindow* w : Windows())
            if (!known.count(w)) w->Close(true);
        PumpUntil(
            [this]
            {
                // wxWidgets deletes closed top-level windows in idle time, so idle processing is
                // driven by hand while waiting.
                wxTheApp->ProcessIdle();
                for (wxWindow* w : Windows())
                    if (!known.count(w)) return false;
                return true;
            },
            15000);
    }
    // What the user can see of the program.
    struct Seen
    {
        // Snap fills this structure by position, so the order of the members here and of the
        // values there must agree. A new member also has to be added to the comparison below, or
        // its changes go unnoticed.
        size_t windows, boxes, record, rows, started, selected;
        int dialogs, popups, exits, pane, treeSelected, submittedSelected;
        std::wstring lastRow;
        wxString statusBar, clipboard;
        bool operator==(const Seen& o) const
        {
            return windows == o.windows && boxes == o.boxes && record == o.record &&
                   rows == o.rows && started == o.started && selected == o.selected &&
                   dialogs == o.dialogs && popups == o.popups && exits == o.exits &&
                   pane == o.pane && treeSelected == o.treeSelected &&
                   submittedSelected == o.submittedSelected && lastRow == o.lastRow &&
                   statusBar == o.statusBar && clipboard == o.clipboard;
        }
    };
    COldChgListCtrl* SubmittedList() const
    {
        // The cast is unchecked and relies on pane 6 being the submitted changes view, which needs
        // the live pane operations installed before the frame is created.
        return static_cast<COldChgView*>(frame->GetRightPane(6))->GetListCtrl();
    }
    CDepotTreeCtrl* DepotTree() const
    {
        // Both casts are checked, and Snap takes a null result as no selection.
        auto* view = dynamic_cast<CQxPaneView*>(frame->GetDepotView());
        return view ? dynamic_cast<CDepotTreeCtrl*>(view->GetContent()) : nullptr;
    }
    Seen Snap()
    {
        CStatusView* status = frame->GetStatusPane();
        const int rows = status->GetRowCount();
        // The text of the last row is compared besides the row count, so a status line whose text
        // changes in place is seen too. With no rows it is an empty string, since row -1 must not
        // be asked for.
        return {Windows().size(),
                boxes.size(),
                RecordLines(),
                size_t(rows),
                Started(),
                size_t(status->GetSelectedCount()),
                dialogs.count,
                popups,
                exits,
                frame->m_nRightPane,
                DepotTree() ? DepotTree()->GetSelectedCount() : 0,
                SubmittedList()->GetSelectedItem(),
                rows ? status->GetRowText(rows - 1) : std::wstring(),
                frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(0) : wxString(),
                Clipboard()};
    }
    // Gives an empty string when the clipboard cannot be opened or holds no text. It is closed
    // again at once, because the program under test has to be able to open it between two
    // snapshots.
    static wxString Clipboard()
    {
        wxTextDataObject text;
        if (!wxTheClipboard->Open()) return wxString();
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) wxTheClipboard->GetData(text);
        wxTheClipboard->Close();
        return text.GetText();
    }
    // Invokes the enabled items of menu as a click would (a checked
    // radio item takes no click); each must show something. The source
    // gets the update events and the command.
    void Walk(wxMenu& menu, wxEvtHandler* source, const std::string& where,
              const std::function<wxMenu*()>& rebuild = nullptr)
    {
        // The ids and labels are copied out before the first item is invoked. The context menu
        // builders destroy the previous menu when they run, so menu itself must not be touched
        // once rebuild has been called.
        std::vector<std::pair<int, wxString>> ids;
        std::function<void(wxMenu&, const wxString&)> collect = [&](wxMenu& m, const wxString& path)
        {
            for (wxMenuItem* item : m.GetMenuItems())
            {
                if (item->IsSeparator()) continue;
                const wxString label = path + " > " + item->GetItemLabelText();
                if (wxMenu* sub = item->GetSubMenu())
                    collect(*sub, label);
                else
                    ids.emplace_back(item->GetId(), label);
            }
        };
        collect(menu, where);
        std::set<int> done;
        for (const auto& [id, label] : ids)
        {
            // An id that appears in several submenus is walked once; insert reports false for the
            // later ones.
            if (!done.insert(id).second) continue;
            // The menu is built anew for each id, because the item before may have changed the
            // selection, the list or what the menu offers. A null menu means that it cannot be
            // built in the present state, and the item is passed over.
            wxMenu* current = rebuild ? rebuild() : &menu;
            if (!current) continue;
            current->UpdateUI(source);
            // FindItem also searches submenus and returns the one that holds the item. That
            // submenu becomes the event's object, as it would with a real click.
            wxMenu* owner = nullptr;
            wxMenuItem* item = current->FindItem(id, &owner);
            if (!item || !item->IsEnabled() || (item->IsRadio() && item->IsChecked())) continue;
            // The mark is noted before the command. The walk does not toggle the item itself, so a
            // different mark afterwards comes from the program.
            const bool checked = item->IsCheckable() && item->IsChecked();
            const Seen before = Snap();
            // Windows open at this point belong to the surroundings and stay open; CloseNewWindows
            // closes those that appear later.
            known = Windows();
            ++invoked;
            wxCommandEvent event(wxEVT_MENU, id);
            event.SetEventObject(owner);
            if (item->IsCheckable()) event.SetInt(!checked);
            source->ProcessEvent(event);
            // Ends at the first visible difference and gives up after 4 s. The item is looked up
            // again on each pass, as the command may have removed it from the menu.
            bool shown = PumpUntil(
                [&]
                {
                    wxMenuItem* again = current->FindItem(id);
                    return !(Snap() == before) ||
                           (again && again->IsCheckable() && again->IsChecked() != checked);
                },
                4000);
            // What it opens is closed once it is there.
            EXPECT_TRUE(PumpPending()) << label << ": its events handled";
            // A mark set or cleared shows in the menu built anew.
            if (!shown && item->IsCheckable() && rebuild)
                if (wxMenu* again = rebuild())
                {
                    // rebuild may have destroyed current and its item, so from here on the mark is
                    // read from the new menu. Update events are needed first, because they set the
                    // marks.
                    again->UpdateUI(source);
                    wxMenuItem* mark = again->FindItem(id);
                    shown = mark && mark->IsChecked() != checked;
                }
            EXPECT_TRUE(shown) << label << " (" << FromWx(id) << ") did nothing visible";
            CloseNewWindows();
            // Each item starts from no selected status line.
            CStatusView* status = frame->GetStatusPane();
            // The number of selected rows is part of Snap. If rows stayed selected, a later item
            // that selects them again would seem to do nothing.
            for (int row = 0; row < status->GetRowCount(); ++row)
                status->SetItemState(row, 0, wxLIST_STATE_SELECTED);
            // And from no selected submitted change, so that a paste that
            // selects one shows.
            COldChgListCtrl* submitted = SubmittedList();
            for (int row = 0; row < submitted->GetRowCount(); ++row)
                submitted->SetItemState(row, 0, wxLIST_STATE_SELECTED);
            // A reply can open a window after the first closing, so new windows are closed on each
            // pass until the server lock is free. The next snapshot must not be taken while a
            // command is running, or that command's output would be credited to the wrong item.
            EXPECT_TRUE(PumpUntil(
                [this]
                {
                    CloseNewWindows();
                    return Idle();
                },
                20000))
                << label << " left a command running";
        }
    }

    guiplatform::WxMessageBus bus;
    StringHost host;
    CQxAppState app;
    CancelDialogs dialogs;
    wxTimer escape;
    int port = 0;
    pid_t pid = 0;
    std::vector<wxString> boxes;
    int exits = 0, popups = 0, invoked = 0;
    bool closeOnExit = false;
    std::set<wxWindow*> known;
    std::string savedPath;
};

// The application's own commands (about box, web page) are its tests'.
bool IsApplicationCommand(int id)
{
    return id == ToWx(ID_APP_ABOUT) || id == ToWx(ID_HELP_WEB_PAGE);
}
} // namespace

TEST_F(WalkFixture, EveryEnabledMenuBarItemDoesSomethingWithEachPaneShown)
{
    OpenLoaded();
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (int pane = 0; pane < CMainFrame::kRightPanes; ++pane)
    {
        // The switch can start the loading of the pane's list, so the walk waits for the server to
        // be free before it touches the menus.
        frame->SwitchRightPane(pane);
        ASSERT_TRUE(PumpUntil([this] { return Idle(); }, 20000));
        // Each pane starts from an empty clipboard: a row a list pane
        // copied is no paste for the next pane shown.
        if (wxTheClipboard->Open())
        {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
        ASSERT_TRUE(PumpUntil(
            [this]
            {
                // The frame is asked through the same update event a menu would send, until it
                // reports Paste as disabled. Going on earlier could walk a Paste item that is
                // enabled for text already cleared.
                wxUpdateUIEvent paste(ToWx(ID_EDIT_PASTE));
                paste.SetEventObject(frame);
                frame->ProcessWindowEvent(paste);
                return !paste.GetEnabled();
            },
            10000))
            << "the empty clipboard seen";
        for (size_t m = 0; m < bar->GetMenuCount(); ++m)
        {
            const std::string where =
                "pane " + std::to_string(pane) + ": " + bar->GetMenuLabelText(m).utf8_string();
            wxMenu* top = bar->GetMenu(m);
            // The walk's own copy of the ids: the application's are left out.
            wxMenu copy;
            // The copy serves as a list of ids and labels: marks and kinds are not needed, because
            // Walk looks each item up in the real menu bar through the rebuild function. A submenu
            // passes to the menu it is appended to, which deletes it.
            std::function<void(wxMenu&, wxMenu&)> clone = [&](wxMenu& from, wxMenu& to)
            {
                for (wxMenuItem* item : from.GetMenuItems())
                    if (item->GetSubMenu())
                    {
                        auto* sub = new wxMenu;
                        clone(*item->GetSubMenu(), *sub);
                        to.AppendSubMenu(sub, item->GetItemLabel());
                    }
                    else if (!item->IsSeparator() && !IsApplicationCommand(item->GetId()))
                        to.Append(item->GetId(), item->GetItemLabel());
            };
            clone(*top, copy);
            Walk(copy, frame, where, [bar, m] { return bar->GetMenu(m); });
            // One of the items may have switched to another pane, so the pane under test is shown
            // again before the next menu.
            frame->SwitchRightPane(pane);
            ASSERT_TRUE(PumpUntil([this] { return Idle(); }, 20000));
        }
    }
    // Disabled items are skipped without a word, so a program with its whole menu disabled would
    // pass the loop. The lower bound rules that out.
    EXPECT_GT(invoked, 40);
}

TEST_F(WalkFixture, EveryEnabledContextMenuItemDoesSomething)
{
    OpenLoaded();
    auto* depot = dynamic_cast<CDepotTreeCtrl*>(
        dynamic_cast<CQxPaneView*>(frame->GetDepotView())->GetContent());
    ASSERT_NE(depot, nullptr);
    // The depot pane's menu on its first root and on the status pane.
    std::unique_ptr<wxMenu> built;
    // Copies the menu handed to a context menu hook into built, so that it can be walked after the
    // hook has returned. Assigning built destroys the copy made before.
    const auto copyOf = [&](wxMenu& menu)
    {
        built = std::make_unique<wxMenu>();
        std::function<void(wxMenu&, wxMenu&)> clone = [&](wxMenu& from, wxMenu& to)
        {
            for (wxMenuItem* item : from.GetMenuItems())
                if (item->GetSubMenu())
                {
                    auto* sub = new wxMenu;
                    clone(*item->GetSubMenu(), *sub);
                    to.AppendSubMenu(sub, item->GetItemLabel());
                }
                else if (!item->IsSeparator())
                {
                    // Kind and mark are copied too: Walk needs them to pass over a chosen radio
                    // item and to notice a toggled mark.
                    wxMenuItem* copy =
                        to.Append(item->GetId(), item->GetItemLabel(), wxString(), item->GetKind());
                    if (item->IsCheckable()) copy->Check(item->IsChecked());
                }
        };
        clone(menu, *built);
    };
    // Opens the tree's menu through a context menu event and returns the copy its hook made, or
    // null if the hook was not reached. Focus and selection are set on each call, because the item
    // walked before may have moved them.
    const auto depotMenu = [&]() -> wxMenu*
    {
        built.reset();
        CDepotTreeCtrl::SetContextMenuHook([&](wxMenu& menu, const wxPoint&) { copyOf(menu); });
        depot->SetFocus();
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = depot->GetFirstChild(depot->GetRootItem(), cookie);
        if (first.IsOk()) depot->SelectItem(first);
        // The default position is what wxWidgets sends for a menu opened from the keyboard, so no
        // mouse coordinates are involved.
        wxContextMenuEvent e(wxEVT_CONTEXT_MENU, depot->GetId(), wxDefaultPosition);
        e.SetEventObject(depot);
        depot->GetEventHandler()->ProcessEvent(e);
        // The hook refers to local variables of this test, so it is removed before the function
        // returns.
        CDepotTreeCtrl::SetContextMenuHook(nullptr);
        return built.get();
    };
    ASSERT_NE(depotMenu(), nullptr);
    Walk(*built, depot, "depot context", depotMenu);

    CStatusView* status = frame->GetStatusPane();
    const auto statusMenu = [&]() -> wxMenu*
    {
        built.reset();
        CStatusView::SetContextMenuHook([&](wxMenu& menu, const wxPoint&) { copyOf(menu); });
        status->SetFocus();
        status->ShowContextMenu(wxDefaultPosition);
        CStatusView::SetContextMenuHook(nullptr);
        return built.get();
    };
    ASSERT_NE(statusMenu(), nullptr);
    Walk(*built, status, "status context", statusMenu);

    // The submitted pane's menu on its first row.
    frame->SwitchRightPane(6);
    COldChgListCtrl* submitted = static_cast<COldChgView*>(frame->GetRightPane(6))->GetListCtrl();
    // The list is reloaded and waited for, since selecting row 0 needs at least one row.
    submitted->RefreshList();
    ASSERT_TRUE(PumpUntil([&] { return submitted->GetLoadState() == 2 && Idle(); }, 20000));
    ASSERT_GT(submitted->GetRowCount(), 0);
    const auto submittedMenu = [&]() -> wxMenu*
    {
        built.reset();
        COldChgListCtrl::SetContextMenuHook([&](wxMenu& menu, const wxPoint&) { copyOf(menu); });
        submitted->SetFocus();
        submitted->SelectRow(0, true);
        submitted->ShowContextMenu(submitted, wxDefaultPosition);
        COldChgListCtrl::SetContextMenuHook(nullptr);
        return built.get();
    };
    ASSERT_NE(submittedMenu(), nullptr);
    // From the list, which pops the menu up: its own items go to it first.
    Walk(*built, submitted, "submitted context", submittedMenu);

    // The clients pane's menu on the current client's row (its filter
    // item opens the filter dialog).
    frame->SwitchRightPane(4);
    CClientListCtrl* clients = static_cast<CClientView*>(frame->GetRightPane(4))->GetList();
    clients->RefreshList();
    ASSERT_TRUE(PumpUntil([&] { return clients->m_nLoadState == 2 && Idle(); }, 20000));
    ASSERT_GT(clients->GetRowCount(), 0);
    // With the local template on, its store and clear are offered too.
    app.m_Settings.SetLocalCliTemplateSw(1);
    app.m_Settings.SetLocalCliTemplate(L"\n\nClient:\t@default@\n");
    const auto clientsMenu = [&]() -> wxMenu*
    {
        built.reset();
        CClientListCtrl::SetContextMenuHook([&](wxMenu& menu, const wxPoint&) { copyOf(menu); });
        clients->SetFocus();
        clients->SelectRow(clients->FindInList("ws"), true);
        clients->ShowContextMenu(clients, wxDefaultPosition);
        CClientListCtrl::SetContextMenuHook(nullptr);
        return built.get();
    };
    ASSERT_NE(clientsMenu(), nullptr);
    ASSERT_NE(built->FindItem(ToWx(ID_PANE_FILTER_F)), nullptr);
    // Walk passes over an item that is missing, so the presence of these commands is checked on
    // its own.
    for (uint32_t id : {ID_CLIENT_SHOW_CURRENT, ID_CLIENT_NEW, ID_CLIENT_NEW_FROM_TEMPLATE,
                        ID_CLIENT_SAVE_TEMPLATE, ID_CLIENT_CLEAR_TEMPLATE})
        EXPECT_NE(built->FindItem(ToWx(id)), nullptr) << id;
    // The count is taken after the menu has been built, so the increase checked below comes from
    // the walked items alone.
    const int dialogsBefore = dialogs.count;
    Walk(*built, clients, "clients context", clientsMenu);
    EXPECT_GT(dialogs.count, dialogsBefore) << "the filter dialog opened";

    // The branches pane's menu on bob's locked branch and on alice's own.
    frame->SwitchRightPane(2);
    CBranchListCtrl* branches = static_cast<CBranchView*>(frame->GetRightPane(2))->GetList();
    branches->RefreshList();
    ASSERT_TRUE(PumpUntil([&] { return branches->m_nLoadState == 2 && Idle(); }, 20000));
    for (const wchar_t* name : {L"bob-private", L"tool-import"})
    {
        ASSERT_GE(branches->FindInList(name), 0) << wxString(name);
        const auto branchesMenu = [&]() -> wxMenu*
        {
            built.reset();
            CBranchListCtrl::SetContextMenuHook([&](wxMenu& menu, const wxPoint&)
                                                { copyOf(menu); });
            branches->SetFocus();
            // An item may have set off a reload, during which the row may not be there. The menu
            // is then built without selecting, and the row is picked again once the list is
            // loaded.
            if (branches->m_nLoadState == 2) branches->SelectRow(branches->FindInList(name), true);
            branches->ShowContextMenu(branches, wxDefaultPosition);
            CBranchListCtrl::SetContextMenuHook(nullptr);
            return built.get();
        };
        ASSERT_NE(branchesMenu(), nullptr);
        Walk(*built, branches, "branches context " + wxString(name).utf8_string(), branchesMenu);
        // The last item of the first branch may still be reloading the list, and the look-up of
        // the second name needs its rows.
        ASSERT_TRUE(PumpUntil([&] { return branches->m_nLoadState == 2 && Idle(); }, 20000));
    }

    // The labels pane's menu on release-1.0 and its toolbar buttons' menus.
    frame->SwitchRightPane(1);
    CLabelView* labelView = static_cast<CLabelView*>(frame->GetRightPane(1));
    CLabelListCtrl* labels = labelView->GetList();
    labels->RefreshList();
    ASSERT_TRUE(PumpUntil([&] { return labels->m_nLoadState == 2 && Idle(); }, 20000));
    ASSERT_GE(labels->FindInList("release-1.0"), 0);
    const auto labelsMenu = [&]() -> wxMenu*
    {
        built.reset();
        CLabelListCtrl::SetContextMenuHook([&](wxMenu& menu, const wxPoint&) { copyOf(menu); });
        labels->SetFocus();
        if (labels->m_nLoadState == 2) labels->SelectRow(labels->FindInList("release-1.0"), true);
        labels->ShowContextMenu(labels, wxDefaultPosition);
        CLabelListCtrl::SetContextMenuHook(nullptr);
        return built.get();
    };
    ASSERT_NE(labelsMenu(), nullptr);
    Walk(*built, labels, "labels context", labelsMenu);
    for (uint32_t button : {ID_LABEL_FILE_FILTER, ID_LABEL_FILE_FILTER_CLEAR})
    {
        ASSERT_TRUE(PumpUntil([&] { return labels->m_nLoadState == 2 && Idle(); }, 20000));
        const auto buttonMenu = [&]() -> wxMenu*
        {
            built.reset();
            // The button menus belong to the view but go through the list's hook, so the same
            // capture works for them.
            CLabelListCtrl::SetContextMenuHook([&](wxMenu& menu, const wxPoint&) { copyOf(menu); });
            labelView->ShowButtonMenu(button);
            CLabelListCtrl::SetContextMenuHook(nullptr);
            return built.get();
        };
        ASSERT_NE(buttonMenu(), nullptr);
        Walk(*built, labels, "labels button " + std::to_string(button), buttonMenu);
    }
    // The drop menu of depot files dropped on release-1.0 and beside the
    // rows, with its drop options.
    for (bool onRow : {true, false})
    {
        ASSERT_TRUE(PumpUntil([&] { return labels->m_nLoadState == 2 && Idle(); }, 20000));
        const auto dropMenu = [&]() -> wxMenu*
        {
            built.reset();
            CLabelListCtrl::SetContextMenuHook([&](wxMenu& menu, const wxPoint&) { copyOf(menu); });
            if (labels->m_nLoadState == 2)
                labels->SelectRow(labels->FindInList("release-1.0"), true);
            // The flag alone tells the two cases apart: the release-1.0 row is selected in both,
            // and the position given is the same.
            labels->ShowDropMenu(onRow, labels->GetScreenPosition());
            CLabelListCtrl::SetContextMenuHook(nullptr);
            return built.get();
        };
        ASSERT_NE(dropMenu(), nullptr);
        Walk(*built, labels, onRow ? "labels drop on a row" : "labels drop beside", dropMenu);
    }
}

TEST_F(WalkFixture, EveryEnabledItemOfAnOwnPendingFilesMenuDoesSomething)
{
    OpenLoaded();
    frame->SwitchRightPane(0);
    ASSERT_TRUE(PumpUntil([this] { return Idle(); }, 20000));
    CDeltaTreeCtrl* tree =
        static_cast<CQxLivePaneOperations&>(frame->GetPaneOperations()).GetPendingTree();
    ASSERT_NE(tree, nullptr);
    // Puts a viewer into the recent list whose name resolves to the stub on the search path, so
    // starting it adds a line that Started counts.
    app.m_Settings.AddRecentViewer(L"xdg-open");
    // The first own file of the own changelists.
    const auto ownFile = [tree]
    {
        // The loops over changelists and over their files are nested, so each needs its own
        // cookie; a shared one would lose the outer position. An invalid item is returned when
        // there is no own file left.
        wxTreeItemIdValue c1, c2;
        for (wxTreeItemId change = tree->GetFirstChild(tree->m_MyRoot, c1); change.IsOk();
             change = tree->GetNextChild(tree->m_MyRoot, c1))
            for (wxTreeItemId item = tree->GetFirstChild(change, c2); item.IsOk();
                 item = tree->GetNextChild(change, c2))
                if (tree->IsMyFileItem(item)) return item;
        return wxTreeItemId();
    };
    std::unique_ptr<wxMenu> built;
    const auto pendingMenu = [&]() -> wxMenu*
    {
        built.reset();
        const wxTreeItemId file = ownFile();
        // An earlier item may have taken the last own file out of the list. The null result makes
        // Walk pass over the ids that remain.
        if (!file.IsOk()) return nullptr;
        CDeltaTreeCtrl::SetContextMenuHook(
            [&](wxMenu& menu, const wxPoint&)
            {
                built = std::make_unique<wxMenu>();
                std::function<void(wxMenu&, wxMenu&)> clone = [&](wxMenu& from, wxMenu& to)
                {
                    for (wxMenuItem* item : from.GetMenuItems())
                        if (item->GetSubMenu())
                        {
                            auto* sub = new wxMenu;
                            clone(*item->GetSubMenu(), *sub);
                            to.AppendSubMenu(sub, item->GetItemLabel());
                        }
                        else if (!item->IsSeparator())
                            to.Append(item->GetId(), item->GetItemLabel(), wxString(),
                                      item->GetKind());
                };
                clone(menu, *built);
            });
        // The selection is cleared first so that the menu applies to this one file. The anchor is
        // kept in the tree's logic apart from the selection, and is set to the same file.
        tree->UnselectAll();
        tree->SetSelectState(file, true);
        tree->Logic().m_hAnchor = tree->ToItem(file);
        tree->ShowContextMenu(wxDefaultPosition);
        CDeltaTreeCtrl::SetContextMenuHook(nullptr);
        return built.get();
    };
    ASSERT_NE(pendingMenu(), nullptr);
    const int before = invoked;
    Walk(*built, frame, "pending file context", pendingMenu);
    // Requires at least 9 invoked items, so that a menu with nearly everything disabled does not
    // pass unnoticed.
    EXPECT_GT(invoked, before + 8) << "the file's inspections walked";
    // File > Resolve on the demo's integrated tool.py reaches the
    // three-way resolve dialog (answered Cancel: skipped).
    const wxTreeItemId tool = tree->FindFileItem(L"//depot/tool/tool.py");
    ASSERT_TRUE(tool.IsOk());
    tree->UnselectAll();
    tree->SetSelectState(tool, true);
    tree->SetFocus();
    // The effects of the new selection and focus are handled before the command is sent, which has
    // to find the file selected.
    EXPECT_TRUE(PumpPending());
    ASSERT_TRUE(frame->ProcessCommand(ToWx(ID_PENDING_RESOLVE)));
    EXPECT_TRUE(PumpUntil(
        [this]
        {
            return std::find(dialogs.names.begin(), dialogs.names.end(), "Merge3Dlg") !=
                   dialogs.names.end();
        },
        20000));
    // The cancelled dialog ends the resolve, and the server lock has to be free again afterwards.
    EXPECT_TRUE(PumpUntil([this] { return Idle(); }, 20000));
}

TEST_F(WalkFixture, CtrlQFromTheDepotTreeEndsAsExitDoesWithTheLayoutSaved)
{
    // Set before the key is sent, since this test needs the window really to close and not just
    // the command to be counted.
    closeOnExit = true;
    OpenLoaded();
    auto* depot = dynamic_cast<CQxPaneView*>(frame->GetDepotView())->GetContent();
    // The keyboard is in the depot tree from the start.
    EXPECT_TRUE(PumpUntil([depot] { return wxWindow::FindFocus() == depot; }, 15000));
    SaveScreenshot("quorl-start-focus.png");
    frame->Raise();
    depot->SetFocus();
    ASSERT_TRUE(PumpUntil([depot] { return wxWindow::FindFocus() == depot; }, 15000));
    // Removes a position stored earlier, so that the value read at the end can only have been
    // written by this exit.
    app.m_Settings.Profile().DeleteProfileValue("Layout", "WindowPosition");
    // The key is sent as real keyboard input, which goes to the active window. This is why the
    // frame is raised and the focus confirmed first.
    wxUIActionSimulator().Char('q', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([this] { return exits == 1; }, 15000));
    // The window closed itself on the command, so the pointer is dropped here and TearDown does
    // not destroy it a second time.
    frame = nullptr;
    ASSERT_TRUE(WaitGone());
    std::wstring placement;
    EXPECT_EQ(app.m_Settings.Profile().GetProfileString("Layout", "WindowPosition", placement), 0);
    EXPECT_FALSE(placement.empty());
}

TEST_F(WalkFixture, TheStatusPaneOpensItsMenuFromTheKeyboardBelowTheSelectedRow)
{
    OpenLoaded();
    CStatusView* status = frame->GetStatusPane();
    // Adds a line so that row 0 exists whatever the start has written.
    frame->AddStatusMessage(L"A line to open the menu on.", 1, false);
    ASSERT_GT(status->GetRowCount(), 0);
    frame->Raise();
    status->SetFocus();
    ASSERT_TRUE(PumpUntil([status] { return wxWindow::FindFocus() == status; }, 15000));
    status->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxRect row;
    ASSERT_TRUE(status->GetItemRect(0, row));
    for (const auto& [key, modifiers] :
         {std::pair<int, int>{WXK_F10, wxMOD_SHIFT}, std::pair<int, int>{WXK_MENU, wxMOD_NONE}})
    {
        // Starts empty for each key, so the point seen for Shift+F10 cannot pass for that of the
        // menu key.
        std::optional<wxPoint> at;
        CStatusView::SetContextMenuHook([&](wxMenu&, const wxPoint& p) { at = p; });
        wxUIActionSimulator().Char(key, modifiers);
        EXPECT_TRUE(PumpUntil([&] { return at.has_value(); }, 15000)) << key;
        CStatusView::SetContextMenuHook(nullptr);
        if (at)
        {
            // The hook receives screen coordinates while the row's rectangle is in the list's own,
            // so the point is converted before the comparison.
            EXPECT_EQ(status->ScreenToClient(*at), row.GetBottomLeft()) << key;
        }
    }
}

TEST_F(WalkFixture, TheConnectionMenusNewItemOpensTheConnectionDialogOnlyWhenFree)
{
    OpenLoaded();
    wxMenu* connection = frame->GetMenuBar()->GetMenu(3);
    ASSERT_NE(connection, nullptr);
    // After the favorites, which stay where the frame counts on them.
    ASSERT_GT(connection->GetMenuItemCount(), 6u);
    EXPECT_NE(connection->FindItemByPosition(4)->GetSubMenu(), nullptr);
    EXPECT_NE(
        connection->FindItemByPosition(5)->GetSubMenu()->FindItem(ToWx(ID_FAVORITES_ADD_CURRENT)),
        nullptr);
    wxMenuItem* item = connection->FindItemByPosition(6);
    ASSERT_EQ(item->GetId(), ToWx(ID_NEW_WINDOW));
    // Update events are sent before the state is read, because the item's enabled flag is
    // refreshed by them and would otherwise be that of the last opening.
    const auto enabled = [&]
    {
        connection->UpdateUI(frame);
        return item->IsEnabled();
    };
    // Sends the command whether or not the item is enabled. The call made while the item is
    // disabled therefore shows that the frame itself refuses the command, not just the menu.
    const auto invoke = [&]
    {
        wxCommandEvent event(wxEVT_MENU, ToWx(ID_NEW_WINDOW));
        event.SetEventObject(connection);
        static_cast<wxEvtHandler*>(frame)->ProcessEvent(event);
        PumpPending();
    };
    EXPECT_TRUE(enabled());
    const int before = dialogs.count;
    invoke();
    EXPECT_EQ(dialogs.count, before + 1);

    // Not beside a pane's modeless operation dialog, not while a command
    // holds the server.
    frame->SetModelessOpDialog(true);
    EXPECT_FALSE(enabled());
    invoke();
    EXPECT_EQ(dialogs.count, before + 1);
    frame->SetModelessOpDialog(false);
    int key = 0;
    // Holding the lock here puts the frame in the state it has while a command runs; it is
    // released before the last check, which expects the item back.
    ASSERT_TRUE(app.GetServerLock(key));
    EXPECT_FALSE(enabled());
    app.ReleaseServerLock(key);
    EXPECT_TRUE(enabled());
}
