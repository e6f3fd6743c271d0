// Drag and drop of the depot tree against the test server with a real
// workspace: what the drag's data renders (copies named for the have
// revision, or the workspace files), a real drag into a separate X
// client, the follow-up of a drop on a pending-pane stand-in, the right
// button's menu and the drop menu, and dropped text.
#include "DepotPaneFixture.h"

#include "CEBDropTarget.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <sys/mount.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace
{
const char* const kDepot = R"({
  "depots": [{"name": "depot"}],
  "users": [{"name": "alice"}],
  "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@",
               "view": ["//depot/main/... //ws/main/...", "-//depot/main/outside.c //ws/main/outside.c"],
               "have": "head"}],
  "changes": [
    {"change": 1, "user": "alice", "client": "ws", "desc": "First.", "files": [
      {"path": "//depot/main/a.c", "content": "a1\n"},
      {"path": "//depot/main/a.htm", "content": "h\n"},
      {"path": "//depot/main/b.c", "content": "b\n"},
      {"path": "//depot/main/o.c", "content": "o\n"},
      {"path": "//depot/main/sub/x.txt", "content": "x\n"},
      {"path": "//depot/main/outside.c", "content": "q\n"}]},
    {"change": 2, "user": "alice", "client": "ws", "desc": "2", "files": [
      {"path": "//depot/main/a.c", "content": "a2\n"}]},
    {"change": 3, "user": "alice", "client": "ws", "desc": "3", "files": [
      {"path": "//depot/main/a.c", "content": "a3\n"}]},
    {"change": 4, "user": "alice", "client": "ws", "desc": "4", "files": [
      {"path": "//depot/main/a.c", "content": "a4\n"}]},
    {"change": 5, "user": "alice", "client": "ws", "desc": "5", "files": [
      {"path": "//depot/main/a.c", "content": "a5\n"}]},
    {"change": 6, "user": "alice", "client": "ws", "desc": "Pending.", "status": "pending"}
  ],
  "opened": [{"client": "ws", "path": "//depot/main/o.c", "action": "edit", "change": 6}]
})";

// Real pointer events from a thread of their own: the drag runs its own
// loop on the window thread.
class PointerScript
{
public:
    // Presses button at from, moves to to in steps, releases.
    void Drag(wxPoint from, wxPoint to, unsigned button)
    {
        m_Done = false;
        m_Thread = std::thread(
            [=, this]
            {
                Display* display = XOpenDisplay(nullptr);
                // The gesture's own pace: the drag's loop holds the window
                // thread, so nothing here could wait on a condition.
                auto pause = [](int ms)
                { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
                auto move = [&](int x, int y)
                {
                    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
                    XFlush(display);
                    pause(30);
                };
                move(from.x, from.y);
                pause(200);
                XTestFakeButtonEvent(display, button, True, CurrentTime);
                XFlush(display);
                pause(200);
                for (int i = 1; i <= 20; ++i)
                    move(from.x + (to.x - from.x) * i / 20, from.y + (to.y - from.y) * i / 20);
                for (int i = 0; i < 5; ++i)
                    move(to.x + i % 2, to.y);
                pause(300);
                XTestFakeButtonEvent(display, button, False, CurrentTime);
                XFlush(display);
                pause(200);
                XCloseDisplay(display);
                m_Done = true;
            });
    }
    bool Done() const { return m_Done; }
    ~PointerScript()
    {
        if (m_Thread.joinable()) m_Thread.join();
    }

private:
    std::thread m_Thread;
    std::atomic<bool> m_Done{true};
};

// The pending pane's drop side as it will be: it knows a depot drag by
// its format, reports the drop to the tree and names a changelist.
class PendingStandIn : public wxWindow
{
public:
    PendingStandIn(wxWindow* parent, CDepotTreeCtrl& tree, int change)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 200)), m_Change(change)
    {
        SetBackgroundColour(*wxLIGHT_GREY);
        struct Target : wxDropTarget
        {
            Target(CDepotTreeCtrl& t, PendingStandIn& o)
                : wxDropTarget(new wxCustomDataObject(CEBDropTarget::DepotPathsFormat())), tree(t),
                  owner(o)
            {
            }
            wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override
            {
                return GetMatchingPair() == CEBDropTarget::DepotPathsFormat() ? wxDragCopy
                                                                              : wxDragNone;
            }
            bool OnDrop(wxCoord x, wxCoord y) override
            {
                const wxPoint at = owner.ClientToScreen(wxPoint(x, y));
                guiplatform::MessageBus::Current()->Send(tree.GetBusTarget(), WM_DROP_POINT, 1,
                                                         (intptr_t(at.y) << 16) | (at.x & 0xFFFF));
                ++owner.m_Drops;
                return true;
            }
            // The data is never read: the tree's selection is.
            wxDragResult OnData(wxCoord, wxCoord, wxDragResult def) override { return def; }
            CDepotTreeCtrl& tree;
            PendingStandIn& owner;
        };
        SetDropTarget(new Target(tree, *this));
        guiplatform::WindowTarget::Attach(this);
        Bind(wxEVT_QX_MESSAGE,
             [this](guiplatform::QxMessageEvent& e)
             {
                 if (e.GetMessage() != WM_GET_DROP_TARGET) return e.Skip();
                 int* point = reinterpret_cast<int*>(e.GetWParam());
                 const wxPoint centre = ClientToScreen(wxPoint(100, 100));
                 point[0] = centre.x;
                 point[1] = centre.y;
                 e.SetResult(m_Change);
             });
    }
    int m_Change;
    int m_Drops = 0;
};

struct DepotDrag : DepotPaneFixture
{
    void SetUp() override
    {
        DepotPaneFixture::SetUp();
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                shown.push_back(text.ToStdWstring());
                return int(guiplatform::IDOK);
            });
    }
    void TearDown() override
    {
        guiplatform::SetMessageBoxHook(nullptr);
        DepotPaneFixture::TearDown();
    }
    void Start()
    {
        std::filesystem::create_directories(root + "/main/sub");
        for (const auto& [name, text] :
             std::vector<std::pair<std::string, std::string>>{{"a.c", "a5\n"},
                                                              {"a.htm", "h\n"},
                                                              {"b.c", "b\n"},
                                                              {"o.c", "o\n"},
                                                              {"sub/x.txt", "x\n"}})
            std::ofstream(root + "/main/" + name) << text;
        depotJson = kDepot;
        StartServer();
        temp = home + "/dragtemp";
        OpenConnected();
        Resize(700, 600);
        app.m_Settings.SetTempFiles(Wide(temp));
        main = OpenFolder(Child(OpenFolder(Child(Tree().GetRootItem(), "//depot")), " main"));
        ASSERT_TRUE(main.IsOk());
    }
    static std::wstring Wide(const std::string& s) { return wxString::FromUTF8(s).ToStdWstring(); }
    void Select(const std::vector<std::string>& names)
    {
        Tree().UnselectAll();
        for (const std::string& name : names)
        {
            const wxTreeItemId item = Child(main, name);
            ASSERT_TRUE(item.IsOk()) << name;
            Tree().SetSelectState(item, true);
            Tree().Logic().m_hAnchor = CMultiSelTreeCtrl::ToItem(item);
        }
    }
    // One drag of the selection rendered as a receiver asks for it.
    std::string Render(const wxDataFormat& format = CQxDOleDataSource::UriListFormat())
    {
        CQxDOleDataSource& data = Tree().PrepareDrag(true);
        const size_t size = data.GetDataSize(format);
        std::string bytes(size, '\0');
        if (size)
        {
            EXPECT_TRUE(data.GetDataHere(format, bytes.data()));
        }
        return bytes;
    }
    std::string Uris(const std::vector<std::string>& paths)
    {
        std::string out;
        for (const std::string& p : paths)
            out += "file://" + p + "\r\n";
        return out;
    }
    size_t TempFiles()
    {
        size_t n = 0;
        if (std::filesystem::exists(temp))
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp))
                ++n;
        return n;
    }
    wxPoint ItemCentre(const std::string& name)
    {
        wxRect rect;
        Tree().GetBoundingRect(Child(main, name), rect, true);
        return Tree().ClientToScreen(rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2));
    }
    // A stand-in pending pane for changelist change in a window of its
    // own, beside the main window, linked to the tree once it is shown.
    PendingStandIn* ShowPendingStandIn(int change)
    {
        auto* holder = new wxFrame(frame, wxID_ANY, "pending", wxPoint(900, 100), wxSize(220, 220));
        auto* pending = new PendingStandIn(holder, Tree(), change);
        holder->Show();
        EXPECT_TRUE(
            PumpUntil([&] { return pending->IsShownOnScreen() && NoEventsPending(); }, 10000))
            << "the pending stand-in shown";
        Tree().m_hDeltaWnd = pending;
        return pending;
    }

    std::string temp;
    wxTreeItemId main;
    std::vector<std::wstring> shown;
};
} // namespace

TEST_F(DepotDrag, DataRendersRevisionCopiesOrTheWorkspaceFiles)
{
    Start();
    const std::string ws = root + "/main/";
    struct Case
    {
        std::vector<std::string> items;
        int useTemp;
        std::vector<std::string> expected; // "@" stands for the temporary folder
    } cases[] = {
        {{"a.c"}, 1, {"@/ReadOnly-0-Rev-5-a.c"}},
        // The first name is taken: the next drag makes the next copy.
        {{"a.c"}, 1, {"@/ReadOnly-1-Rev-5-a.c"}},
        // Opened here: the workspace file itself, whatever the settings.
        {{"o.c"}, 1, {ws + "o.c"}},
        // Listed in "UseTempForExts": shown as it is.
        {{"a.htm"}, 2, {ws + "a.htm"}},
        {{"a.c"}, 2, {"@/ReadOnly-2-Rev-5-a.c"}},
        {{"a.c"}, 0, {ws + "a.c"}},
        // A lone folder offers nothing; with files only the files go.
        {{" sub"}, 1, {}},
        {{" sub", "b.c", "a.c"}, 1, {"@/ReadOnly-0-Rev-1-b.c", "@/ReadOnly-3-Rev-5-a.c"}},
    };
    for (const Case& c : cases)
    {
        Select(c.items);
        app.m_Settings.SetUseTempForView(c.useTemp);
        std::vector<std::string> paths;
        for (std::string p : c.expected)
            paths.push_back(p[0] == '@' ? temp + p.substr(1) : p);
        EXPECT_EQ(Render(), Uris(paths)) << c.items.back() << " " << c.useTemp;
    }
    for (const char* copy : {"ReadOnly-0-Rev-5-a.c", "ReadOnly-0-Rev-1-b.c"})
    {
        struct stat st;
        ASSERT_EQ(stat((temp + "/" + copy).c_str(), &st), 0) << copy;
        EXPECT_EQ(st.st_mode & 0333, 0u);
    }

    // Changed on disk: not the revision, so the workspace file goes; a
    // file missing from the workspace is not listed at all.
    std::ofstream(ws + "a.c") << "mine\n";
    std::filesystem::remove(ws + "b.c");
    Select({"b.c", "a.c"});
    app.m_Settings.SetUseTempForView(1);
    EXPECT_EQ(Render(), Uris({ws + "a.c"}));
}

TEST_F(DepotDrag, AFileOutsideTheClientViewStopsTheWholeList)
{
    app.m_Settings.SetShowEntireDepot(1);
    Start();
    Select({"a.c", "outside.c"});
    EXPECT_EQ(Render(), "");
    EXPECT_EQ(TempFiles(), 0u);
    Select({"a.c"});
    EXPECT_EQ(Render(), Uris({temp + "/ReadOnly-0-Rev-5-a.c"}));
}

TEST_F(DepotDrag, OneSetOfCopiesPerDragInEveryFormat)
{
    Start();
    Select({"a.c", "b.c"});
    CQxDOleDataSource& data = Tree().PrepareDrag(true);
    ASSERT_EQ(data.GetFormatCount(), 2u);
    std::vector<wxDataFormat> formats(2);
    data.GetAllFormats(formats.data());
    EXPECT_EQ(formats[0], CEBDropTarget::DepotPathsFormat());
    EXPECT_EQ(formats[1], CQxDOleDataSource::UriListFormat());
    // The panes' format names the depot files and makes no copies.
    const std::string expected[] = {
        "//depot/main/a.c\n//depot/main/b.c\n",
        Uris({temp + "/ReadOnly-0-Rev-5-a.c", temp + "/ReadOnly-0-Rev-1-b.c"})};
    for (int request = 0; request < 3; ++request)
        for (int f = 0; f < 2; ++f)
        {
            std::string bytes(data.GetDataSize(formats[f]), '\0');
            ASSERT_TRUE(data.GetDataHere(formats[f], bytes.data()));
            EXPECT_EQ(bytes, expected[f]);
            EXPECT_EQ(TempFiles(), request == 0 && f == 0 ? 0u : 2u);
        }
    // A right-button drag offers the depot format only.
    Tree().PrepareDrag(false);
    EXPECT_EQ(data.GetFormatCount(), 1u);
    EXPECT_EQ(data.GetDataSize(CQxDOleDataSource::UriListFormat()), 0u);
}

TEST_F(DepotDrag, FullDiskReportsAndRendersNothing)
{
    Start();
    const std::string full = home + "/full";
    std::filesystem::create_directories(full);
    if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    std::filesystem::create_directory(full + "/t");
    std::filesystem::permissions(full + "/t", std::filesystem::perms::owner_all);
    {
        std::ofstream filler(full + "/filler");
        const std::string block(4096, 'f');
        for (int i = 0; i < 64 && filler; ++i)
            filler << block << std::flush;
    }
    temp = full + "/t";
    app.m_Settings.SetTempFiles(Wide(temp));
    Select({"a.c"});
    const std::string bytes = Render();
    const size_t left = TempFiles();
    umount2(full.c_str(), MNT_DETACH);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(StatusHas(
        guiplatform::FormatStringResource(IDS_DEPOT_COPY_DISK_FULL, {"a.c"}).ToStdWstring()));
}

TEST_F(DepotDrag, DragIntoAnotherProgramDropsTheCopy)
{
    Start();
    const std::string out = home + "/dropped.txt";
    const wxPoint client(900, 600);
    const std::string command = std::string("'" QUORL_URI_DROP_CLIENT "' '") + out +
                                "' 900 600 300 300 & echo $! > '" + home + "/client.pid'";
    ASSERT_EQ(system(command.c_str()), 0);
    auto read = [&]
    {
        std::ifstream in(out);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(PumpUntil([&] { return read() == "ready\n"; }, 10000));
    Select({"a.c"});
    PointerScript pointer;
    pointer.Drag(ItemCentre("a.c"), client + wxSize(150, 150), Button1);
    const bool got = PumpUntil([&] { return read().rfind("got\n", 0) == 0; }, 15000);
    PumpUntil([&] { return pointer.Done(); }, 5000);
    if (!got) system(("kill $(cat '" + home + "/client.pid')").c_str());
    ASSERT_TRUE(got);
    EXPECT_EQ(read(), "got\n" + Uris({temp + "/ReadOnly-0-Rev-5-a.c"}));
    EXPECT_EQ(Tree().GetDropKind(), 0);
}

TEST_F(DepotDrag, DropOnThePendingPaneOpensForEditInItsChangelist)
{
    Start();
    PendingStandIn* pending = ShowPendingStandIn(6);
    ASSERT_TRUE(pending->IsShownOnScreen());
    Select({"a.c"});
    PointerScript pointer;
    pointer.Drag(ItemCentre("a.c"), pending->ClientToScreen(wxPoint(100, 100)), Button1);
    ASSERT_TRUE(PumpUntil([&] { return CountCommands("edit") > 0; }, 15000))
        << ::testing::PrintToString(Commands());
    PumpUntil([&] { return pointer.Done(); }, 5000);
    EXPECT_EQ(pending->m_Drops, 1);
    EXPECT_EQ(Tree().GetDropKind(), 1);
    EXPECT_EQ(Tree().m_nTargetChange, 6);
    bool edit = false;
    for (const std::string& c : Commands())
        edit = edit || (c.rfind("edit -c 6 ", 0) == 0 && c.find("a.c") != std::string::npos);
    EXPECT_TRUE(edit) << ::testing::PrintToString(Commands());
    // No receiver read the files: no copy was made.
    EXPECT_EQ(TempFiles(), 0u);
    pending->GetParent()->Destroy();
}

TEST_F(DepotDrag, RightDragSelectsThePressedItemAndAsksAtTheDropPoint)
{
    Start();
    PendingStandIn* pending = ShowPendingStandIn(6);
    ASSERT_TRUE(pending->IsShownOnScreen());
    Select({"b.c"});
    int menus = 0;
    bool pressedSelected = false;
    Tree().m_DropMenuHook = [&](wxMenu&, const wxPoint&)
    {
        ++menus;
        pressedSelected = Tree().GetSelectedCount() == 1 && Tree().IsSelected(Child(main, "a.c"));
        return uint32_t(ID_FILE_EDIT_TO_TARGET);
    };
    PointerScript pointer;
    pointer.Drag(ItemCentre("a.c"), pending->ClientToScreen(wxPoint(100, 100)), Button3);
    ASSERT_TRUE(PumpUntil([&] { return CountCommands("edit") > 0; }, 15000))
        << ::testing::PrintToString(Commands());
    PumpUntil([&] { return pointer.Done(); }, 5000);
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(pressedSelected);
    bool edit = false;
    for (const std::string& c : Commands())
        edit = edit || (c.rfind("edit -c 6 ", 0) == 0 && c.find("a.c") != std::string::npos &&
                        c.find("b.c") == std::string::npos);
    EXPECT_TRUE(edit) << ::testing::PrintToString(Commands());
    pending->GetParent()->Destroy();
}

TEST_F(DepotDrag, RightDropMenuOffersEditDeleteAndCancel)
{
    Start();
    Select({"a.c"});
    std::vector<wxString> texts;
    wxPoint at;
    Tree().m_DropMenuHook = [&](wxMenu& menu, const wxPoint& point)
    {
        for (wxMenuItem* item : menu.GetMenuItems())
            texts.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
        at = point;
        return uint32_t(ID_FILE_DELETE_TO_TARGET);
    };
    PendingStandIn* pending = ShowPendingStandIn(6);
    ASSERT_TRUE(pending->IsShownOnScreen());
    Tree().OnDropPoint(1, (intptr_t(300) << 16) | 400);
    EXPECT_TRUE(Tree().FollowDrop(true));
    EXPECT_EQ(texts,
              (std::vector<wxString>{
                  wxStripMenuCodes(guiplatform::LoadStringResource(IDS_DEPOTCMD_OPEN_FOR_EDIT)),
                  wxStripMenuCodes(guiplatform::LoadStringResource(IDS_DEPOTCMD_DELETE)), "-",
                  wxStripMenuCodes(guiplatform::LoadStringResource(IDS_DEPOT_DROP_CANCEL))}));
    EXPECT_EQ(at, pending->ClientToScreen(wxPoint(100, 100)));
    ASSERT_TRUE(PumpUntil([&] { return CountCommands("delete") > 0; }, 10000));
    bool deleted = false;
    for (const std::string& c : Commands())
        deleted = deleted || c.rfind("delete -c 6 ", 0) == 0;
    EXPECT_TRUE(deleted) << ::testing::PrintToString(Commands());

    // The menu itself, as the user sees it, left with Escape.
    Tree().m_DropMenuHook = nullptr;
    const int modalBefore = frame->GetAppModalCount();
    int modalDuring = -1;
    wxTimer shot;
    shot.Bind(wxEVT_TIMER,
              [&](wxTimerEvent&)
              {
                  modalDuring = frame->GetAppModalCount();
                  SaveScreenshot("depot-drag-menu.png");
                  wxUIActionSimulator().Char(WXK_ESCAPE);
              });
    shot.StartOnce(700);
    Tree().OnDropPoint(1, 0);
    Tree().FollowDrop(true);
    EXPECT_EQ(modalDuring, modalBefore + 1);
    EXPECT_EQ(frame->GetAppModalCount(), modalBefore);
    pending->GetParent()->Destroy();
}

TEST_F(DepotDrag, DropsOnTheListPanesSendTheirCommands)
{
    Start();
    Select({"a.c"});
    // Each list pane as a window that records what reaches it.
    struct Pane : wxWindow
    {
        explicit Pane(wxWindow* parent) : wxWindow(parent, wxID_ANY)
        {
            Bind(wxEVT_MENU, [this](wxCommandEvent& e)
                 { got.push_back(guiplatform::CommandIds::FromWx(e.GetId())); });
            guiplatform::WindowTarget::Attach(this);
            Bind(wxEVT_QX_MESSAGE,
                 [this](guiplatform::QxMessageEvent& e)
                 {
                     if (e.GetMessage() != WM_LABEL_DROP_MENU) return e.Skip();
                     const int* at = reinterpret_cast<const int*>(e.GetLParam());
                     got.push_back(1000000 + uint32_t(e.GetWParam()));
                     point = wxPoint(at[0], at[1]);
                 });
        }
        std::vector<uint32_t> got;
        wxPoint point;
    };
    Pane* submitted = new Pane(frame);
    Pane* labels = new Pane(frame);
    Pane* clients = new Pane(frame);
    Pane* users = new Pane(frame);
    Pane* jobs = new Pane(frame);
    Tree().m_hOldChgWnd = submitted;
    Tree().m_hLabelWnd = labels;
    Tree().m_hClientWnd = clients;
    Tree().m_hUserWnd = users;
    Tree().m_hJobWnd = jobs;
    constexpr uint32_t kMenuOnRow = 1000001, kMenuAway = 1000000;
    const struct
    {
        int kind, labelOption;
        bool right;
        Pane* pane;
        uint32_t expected; // 0: nothing reaches the pane
    } cases[] = {
        {2, 0, false, submitted, ID_DEPOT_DROP_SUBMITTED},
        {2, 0, true, submitted, ID_PANE_FILTER_C},
        {4, 1, false, labels, ID_DEPOT_DROP_LABEL_ADD},
        {4, 2, false, labels, ID_DEPOT_DROP_LABEL_DELETE},
        {4, 3, false, labels, ID_DEPOT_DROP_LABEL_SYNC},
        {4, 4, false, labels, ID_PANE_FILTER_D},
        {4, 5, false, labels, ID_PANE_FILTER_E},
        {4, 6, false, labels, ID_DEPOT_DROP_LABEL_VIEW},
        {4, 0, false, labels, kMenuOnRow},
        {4, 1, true, labels, kMenuOnRow},
        {40, 2, false, labels, 0},
        {40, 4, false, labels, ID_PANE_FILTER_D},
        {40, 5, false, labels, ID_PANE_FILTER_E},
        {40, 0, false, labels, kMenuAway},
        {40, 4, true, labels, kMenuAway},
        {5, 0, false, clients, ID_DEPOT_FORWARD_CLIENTS},
        {6, 0, false, users, ID_DEPOT_FORWARD_USERS},
        {7, 0, false, jobs, ID_DEPOT_FORWARD_JOBS},
        // A right-button drop there only beeps.
        {5, 0, true, clients, 0},
        {7, 0, true, jobs, 0},
    };
    for (const auto& c : cases)
    {
        for (Pane* p : {submitted, labels, clients, users, jobs})
            p->got.clear();
        app.m_Settings.SetLabelDragDropOption(c.labelOption);
        Tree().OnDropPoint(uintptr_t(c.kind), (intptr_t(200) << 16) | 300);
        EXPECT_TRUE(Tree().FollowDrop(c.right));
        EXPECT_EQ(c.pane->got,
                  c.expected ? std::vector<uint32_t>{c.expected} : std::vector<uint32_t>{})
            << "kind " << c.kind << " option " << c.labelOption << " right " << c.right;
        if (c.expected >= kMenuAway)
        {
            EXPECT_EQ(c.pane->point, wxPoint(300, 200));
        }
    }
    // No pane reported the drop (the shell took it): nothing follows.
    Tree().PrepareDrag(true);
    EXPECT_FALSE(Tree().FollowDrop(false));
}

TEST_F(DepotDrag, RightClickWithoutDragOpensTheContextMenuAtThePress)
{
    Start();
    Select({"b.c"});
    std::vector<wxPoint> menus;
    Tree().Bind(wxEVT_CONTEXT_MENU,
                [&](wxContextMenuEvent& e) { menus.push_back(e.GetPosition()); });
    const wxPoint press = ItemCentre("a.c");
    wxUIActionSimulator sim;
    sim.MouseMove(press);
    EXPECT_TRUE(PumpInput()) << "the move handled";
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(PumpInput()) << "the press handled";
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return !menus.empty(); }, 3000));
    EXPECT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], press);
    EXPECT_TRUE(Tree().Logic().m_bMenuAtClick);
    // No drag happened: the selection waits for one.
    EXPECT_TRUE(Tree().IsSelected(Child(main, "b.c")));
    // Beside the items: the selection goes, the menu comes at the release.
    const wxPoint empty = Tree().ClientToScreen(wxPoint(20, Tree().GetClientSize().y - 20));
    sim.MouseMove(empty);
    EXPECT_TRUE(PumpInput()) << "the move handled";
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return menus.size() == 2u; }, 3000));
    EXPECT_EQ(menus[1], empty);
    EXPECT_EQ(Tree().GetSelectedCount(), 0);
}

TEST_F(DepotDrag, DroppedTextNamesThePathToOpenOrLocate)
{
    const struct
    {
        const char* text;
        const char* path;
    } cuts[] = {
        {"see //depot/main/a.c and //depot/x", "//depot/main/a.c and"},
        {"//depot/main/a.c", "//depot/main/a.c"},
        {"look at /work/a b/*.txt  /other", "/work/a b/*.txt"},
        {"no path here", "no path here"},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(CDepotTreeCtrl::PathOfDroppedText(c.text), c.path) << c.text;

    Start();
    // Text dragged from another program onto the tree.
    const std::string out = home + "/source.txt";
    const std::string command = std::string("'" QUORL_URI_DROP_CLIENT "' '") + out +
                                "' 900 600 300 300 'see //depot/main/b.c and //depot/x' &";
    ASSERT_EQ(system(command.c_str()), 0);
    auto read = [&]
    {
        std::ifstream in(out);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(PumpUntil([&] { return read() == "ready\n"; }, 10000));
    Tree().UnselectAll();
    {
        PointerScript pointer;
        pointer.Drag(wxPoint(1050, 750), Tree().ClientToScreen(wxPoint(200, 350)), Button1);
        ASSERT_TRUE(PumpUntil([&] { return read().rfind("dragged", 0) == 0; }, 15000));
        PumpUntil([&] { return pointer.Done(); }, 5000);
    }
    ASSERT_TRUE(PumpUntil(
        [&] { return Tree().GetSelectedCount() == 1 && !app.m_ServerState.IsBusy(); }, 10000));
    EXPECT_EQ(Tree().GetItemPath(Tree().GetSelectedItem(0)), "//depot/main/b.c");
    EXPECT_EQ(read(), "dragged " + std::to_string(int(wxDragCopy)) + "\n");

    Tree().UnselectAll();
    Tree().DropText("see //depot/main/a.c and //depot/x");
    ASSERT_TRUE(PumpUntil(
        [&] { return Tree().GetSelectedCount() == 1 && !app.m_ServerState.IsBusy(); }, 10000));
    EXPECT_EQ(Tree().GetItemPath(Tree().GetSelectedItem(0)), "//depot/main/a.c");

    // A wildcard is searched for; the one file found is opened to.
    Tree().UnselectAll();
    Tree().DropText(wxString::FromUTF8("the files " + root + "/main/*.htm"));
    ASSERT_TRUE(PumpUntil(
        [&] { return Tree().GetSelectedCount() > 0 && !app.m_ServerState.IsBusy(); }, 10000))
        << ::testing::PrintToString(Commands());
    EXPECT_EQ(Tree().GetItemPath(Tree().GetSelectedItem(0)), "//depot/main/a.htm");
    EXPECT_EQ(CountCommands("files " + root + "/main/*.htm"), 1);
}
