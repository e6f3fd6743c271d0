// The panes' waits for the server against a server that takes 20 s to
// answer: while a wait runs the window keeps handling events (a menu
// opens, no two ticks lie 100 ms apart) and repainting, the waiting box
// shows and blocks the window, and its Cancel, clicked with the mouse,
// ends the wait at once with the operation's cancelled path: nothing
// changed, the lock given back, a status line.
#include "DepotPaneFixture.h"

#include "CDeltaTreeCtrl.h"
#include "CQxFrameDialogs.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "UserProgram.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One wait of a pane: run blocks in the wait; unchanged checks what the
// cancelled path left.
struct WaitRow
{
    const char* name;
    std::function<void()> run;
    std::function<void()> unchanged;
};

struct RecordingDialogs : CQxFrameDialogs
{
    using CQxFrameDialogs::CQxFrameDialogs;
    bool AddBookmark(const std::wstring&, const std::wstring&, const std::wstring&,
                     std::wstring& bookmark) override
    {
        ++asked;
        bookmark.clear();
        return false;
    }
    int asked = 0;
};

struct PaneWaits : DepotPaneFixture
{
    void SetUp() override
    {
        DepotPaneFixture::SetUp();
        platform::SetUserProgramHooks({[this](const platform::UserProgram&)
                                       {
                                           ++programs;
                                           return 0;
                                       },
                                       [](const std::vector<std::string>&)
                                       { return std::string(); }});
        // Room for a menu before the box takes the input.
        guiplatform::SetServerWaitBoxDelay(milliseconds(1200));
        // A cancelled command's line is an error: its box is answered.
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                errorBoxes.push_back(text.ToStdWstring());
                return int(guiplatform::IDOK);
            });
    }
    void TearDown() override
    {
        platform::SetUserProgramHooks();
        guiplatform::SetMessageBoxHook(nullptr);
        guiplatform::SetServerWaitBoxDelay(milliseconds(500));
        if (slowPid > 0)
        {
            kill(slowPid, SIGTERM);
            waitpid(slowPid, nullptr, 0);
        }
        DepotPaneFixture::TearDown();
    }
    void Start(int mode)
    {
        std::filesystem::create_directories(root + "/main/sub1");
        if (mode) app.m_Settings.SetShowEntireDepot(mode);
        StartServer();
        OpenConnected();
        auto owned = std::make_unique<RecordingDialogs>(*frame);
        dialogs = owned.get();
        frame->SetFrameDialogs(std::move(owned));
        const std::string portFile = home + "/slowport";
        slowRecord = home + "/slow-record.txt";
        slowPort = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--delay",
                                    "20", "--connections", "1000", "--port-file", portFile,
                                    "--record", slowRecord, "--idle-timeout", "0"},
                                   portFile, slowPid);
        ASSERT_NE(slowPort, 0);
    }
    // From here on every command goes to the server that takes its time.
    void UseSlowServer()
    {
        const std::wstring port = L"127.0.0.1:" + std::to_wstring(slowPort);
        app.m_Settings.SetPort(port, false, false, false);
        ASSERT_EQ(app.m_Settings.GetPort(false), port);
    }
    void Command(uint32_t id)
    {
        wxCommandEvent e(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        Tree().GetEventHandler()->ProcessEvent(e);
    }
    void SelectOnly(const wxTreeItemId& item)
    {
        ASSERT_TRUE(item.IsOk());
        Tree().UnselectAll();
        Tree().SetSelectState(item, true);
        Tree().Logic().m_hAnchor = CMultiSelTreeCtrl::ToItem(item);
    }
    bool LockFree()
    {
        int key = 0;
        if (!app.GetServerLock(key)) return false;
        app.ReleaseServerLock(key);
        return true;
    }
    std::vector<wxString> Selected()
    {
        std::vector<wxString> out;
        for (int i = 0; i < Tree().GetSelectedCount(); ++i)
            out.push_back(Tree().GetItemPath(Tree().GetSelectedItem(i)));
        return out;
    }
    // How often the slow server was sent the command.
    int SlowCount(const std::string& name)
    {
        const std::vector<std::string> sent = SlowCommands();
        return int(std::count(sent.begin(), sent.end(), name));
    }
    // The user-* commands the slow server was sent.
    std::vector<std::string> SlowCommands()
    {
        std::vector<std::string> out;
        std::ifstream in(slowRecord);
        for (std::string line; std::getline(in, line);)
        {
            std::vector<std::string> f;
            std::stringstream fields(line);
            for (std::string part; std::getline(fields, part, '\t');)
                f.push_back(part);
            if (f.size() >= 4 && f[0] == "frame" && f[3].rfind("user-", 0) == 0)
                out.push_back(f[3].substr(5));
        }
        return out;
    }

    // Runs the row, cancels its wait through the box, checks the rest.
    void CancelRow(const WaitRow& row, const char* shot = nullptr)
    {
        SCOPED_TRACE(row.name);
        const int cancelledLines = CountStatus(kCancelled());
        Clock::time_point last{}, boxAt{}, cancelAt{};
        milliseconds longest{0};
        int paints = 0, paintsAtBox = -1;
        bool otherModal = false, menuOpened = false, menuAsked = false, frameBlocked = false;
        auto countPaint = [&](wxPaintEvent& e)
        {
            ++paints;
            e.Skip();
        };
        Tree().Bind(wxEVT_PAINT, countPaint);
        wxMenu popup;
        popup.Append(wxID_ANY, "item");
        popup.Bind(wxEVT_MENU_OPEN,
                   [&](wxMenuEvent& e)
                   {
                       menuOpened = true;
                       e.Skip();
                   });
        wxTimer ticker, menu, escape;
        menu.Bind(wxEVT_TIMER,
                  [&](wxTimerEvent&)
                  {
                      escape.StartOnce(200);
                      frame->PopupMenu(&popup, wxPoint(40, 40));
                  });
        escape.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
        ticker.Bind(wxEVT_TIMER,
                    [&](wxTimerEvent&)
                    {
                        const Clock::time_point now = Clock::now();
                        if (last != Clock::time_point{} && cancelAt == Clock::time_point{})
                            longest = std::max(
                                longest, std::chrono::duration_cast<milliseconds>(now - last));
                        if (!guiplatform::IsServerWaitActive()) return;
                        last = now;
                        // While it waits, before its box, the window takes input.
                        if (!menuAsked)
                        {
                            menuAsked = true;
                            menu.StartOnce(10);
                        }
                        // A dialog of the operation after the cancel would be its
                        // wrong path: noted and closed.
                        for (wxWindow* w : wxTopLevelWindows)
                            if (auto* d = dynamic_cast<wxDialog*>(w);
                                d && d != guiplatform::ServerWaitBox() && d->IsModal())
                            {
                                otherModal = true;
                                d->EndModal(wxID_CANCEL);
                            }
                        wxDialog* box = guiplatform::ServerWaitBox();
                        if (!box || !box->IsShownOnScreen() || cancelAt != Clock::time_point{})
                            return;
                        if (boxAt == Clock::time_point{})
                        {
                            boxAt = now;
                            paintsAtBox = paints;
                            frameBlocked = !frame->IsEnabled();
                            Tree().wxWindow::Refresh();
                            return;
                        }
                        if (now - boxAt < milliseconds(300) || paints == paintsAtBox) return;
                        if (shot)
                        {
                            SaveScreenshot(shot);
                        }
                        auto* button = wxDynamicCast(
                            box->FindWindow(guiplatform::CommandIds::ToWx(IDC_SERVER_WAIT_CANCEL)),
                            wxButton);
                        if (!button) return;
                        const wxRect r = button->GetScreenRect();
                        wxUIActionSimulator click;
                        click.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                        click.MouseClick();
                        // The picture and the simulator take the test's time, not
                        // the window's.
                        cancelAt = last = Clock::now();
                    });
        ticker.Start(10);
        const Clock::time_point began = Clock::now();
        row.run();
        const Clock::time_point ended = Clock::now();
        ticker.Stop();
        menu.Stop();
        escape.Stop();
        Tree().Unbind(wxEVT_PAINT, countPaint);

        EXPECT_TRUE(menuOpened) << "no menu while waiting";
        ASSERT_NE(boxAt, Clock::time_point{}) << "no waiting box";
        EXPECT_GE(boxAt - began, guiplatform::ServerWaitBoxDelay());
        EXPECT_TRUE(frameBlocked) << "the window took input behind the box";
        ASSERT_NE(cancelAt, Clock::time_point{}) << "not cancelled through the box";
        // The transport asks its keep-alive every 500 ms; the rest is room
        // for a loaded machine, far below the server's delay, as is the
        // gap allowed between two handled events (a window waiting on the
        // network would stop for the whole delay).
        EXPECT_LT(ended - cancelAt, milliseconds(1500));
        EXPECT_LT(longest, milliseconds(250));
        EXPECT_GT(paints, paintsAtBox) << "no repaint while waiting";
        EXPECT_FALSE(guiplatform::IsServerWaitActive());
        EXPECT_EQ(guiplatform::ServerWaitBox(), nullptr);
        EXPECT_FALSE(otherModal);
        EXPECT_TRUE(LockFree());
        // A line a worker posts arrives after the wait has ended.
        EXPECT_TRUE(PumpUntil([&] { return CountStatus(kCancelled()) > cancelledLines; }, 15000))
            << "no cancelled line";
        row.unchanged();
    }
    static std::wstring kCancelled()
    {
        return guiplatform::LoadStringResource(IDS_COMMAND_CANCELLED).ToStdWstring();
    }
    int CountStatus(const std::wstring& part)
    {
        CStatusView* status = frame->GetStatusPane();
        int n = 0;
        for (int i = 0; i < status->GetRowCount(); ++i)
            n += status->GetRowText(i).find(part) != std::wstring::npos;
        return n;
    }

    std::vector<std::wstring> errorBoxes;
    RecordingDialogs* dialogs = nullptr;
    int programs = 0;
    int slowPort = 0;
    pid_t slowPid = 0;
    std::string slowRecord;
};
} // namespace

// The depot view's waits and the pending pane's.
TEST_F(PaneWaits, DepotViewAndPendingWaitsCancelThroughTheBox)
{
    Start(0);
    const wxTreeItemId main =
        OpenFolder(Child(OpenFolder(Child(Tree().GetRootItem(), "//depot")), " main"));
    CDeltaTreeCtrl* pending = Ops().GetPendingTree();
    ASSERT_NE(pending, nullptr);
    // A file of the pending pane whose local path is not known yet.
    auto file = std::make_unique<CQxFileStats>();
    file->SetDepotPath(L"//depot/main/f2.txt");
    file->m_MyOpenAction = CQxFileStats::kActionEdit;
    file->m_HaveRev = file->m_HeadRev = 1;
    pending->InsertFileItem(std::move(file), pending->m_DefaultItem, false);
    const wxTreeItemId opened = pending->FindFileItem(L"//depot/main/f2.txt");
    ASSERT_TRUE(opened.IsOk());
    SelectOnly(main);
    const std::vector<wxString> before = Selected();
    UseSlowServer();

    std::wstring local = L"unchanged";
    int number = 0, wheres = 0, changes = 0;
    const WaitRow rows[] = {
        {"add files to a depot folder", [&] { Command(ID_FILE_ADD); }, [] {}},
        {"file manager at a depot folder", [&] { Command(ID_FRAME_EXPLORER); },
         [&] { EXPECT_EQ(programs, 0); }},
        {"terminal at a depot folder", [&] { Command(ID_FRAME_COMMAND_PROMPT); },
         [&] { EXPECT_EQ(programs, 0); }},
        {"locate of a local path",
         [&]
         {
             wheres = SlowCount("where");
             Tree().ExpandToPath(wxString(root + "/main/f3.txt"), true, true, 0, false);
         },
         [&]
         {
             EXPECT_EQ(Selected(), before);
             // The fstat was cancelled: where is not asked after it.
             EXPECT_EQ(SlowCount("where"), wheres);
         }},
        {"pending file's local path", [&] { EXPECT_FALSE(pending->GetLocalPath(opened, local)); },
         [&] { EXPECT_TRUE(local.empty()); }},
        {"new changelist's form",
         [&]
         {
             changes = SlowCount("change");
             number = pending->CreateChangelist(0, nullptr, false);
         },
         [&]
         {
             EXPECT_EQ(number, -1);
             // Only the form's fetch went out, no form was shown or stored.
             EXPECT_EQ(SlowCount("change"), changes + 1);
         }},
    };
    bool first = true;
    for (const WaitRow& row : rows)
    {
        CancelRow(row, first ? "pane-server-wait.png" : nullptr);
        first = false;
    }
}

// The local view's: a folder's bookmark and a depot path's locate.
TEST_F(PaneWaits, LocalViewWaitsCancelThroughTheBox)
{
    Start(2);
    wxTreeItemIdValue cookie;
    const wxTreeItemId top = Tree().GetFirstChild(Tree().GetRootItem(), cookie);
    ASSERT_TRUE(top.IsOk());
    ASSERT_FALSE(Tree().GetItemPath(top).StartsWith("//"));
    SelectOnly(top);
    const std::vector<wxString> before = Selected();
    UseSlowServer();
    const WaitRow rows[] = {
        {"bookmark of a local folder", [&] { Command(ID_DEPOT_ADD_BOOKMARK); },
         [&]
         {
             EXPECT_EQ(dialogs->asked, 0);
             EXPECT_TRUE(app.m_Settings.GetBookmarkMenuName(0).empty());
         }},
        {"locate of a depot path",
         [&] { Tree().ExpandToPath("//depot/main/f3.txt", true, true, 0, false); },
         [&] { EXPECT_EQ(Selected(), before); }},
    };
    for (const WaitRow& row : rows)
        CancelRow(row);
}
