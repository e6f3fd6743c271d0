#include "CMainFrame.h"
#include "CQuorlToolBarImageList.h"
#include "CQxAppState.h"
#include "CQxCommand.h"
#include "CQxListBrowse.h"
#include "CQxListCtrl.h"
#include "CQxPaneView.h"
#include "CQxViewImageList.h"
#include "CSortListCtrl.h"
#include "CStatusView.h"
#include "GuiTestSupport.h"
#include "IQxDescribeWindow.h"
#include "QxAppServices.h"
#include "QxListCommands.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace guiplatform;

namespace
{
// The describe and delete commands as a worker would answer them: each
// posts its reply from a thread of its own, with itself as the payload.
struct StubScript
{
    std::wstring description;
    std::wstring deleteResult = L"Client c deleted.";
    bool refuse = false;
    bool fail = false;
    std::vector<std::wstring> runs; // "describe <type> <name>", "delete <type> <name>"
};
StubScript* g_script = nullptr;

void PostFromWorker(CQxCommand* command, uint32_t message)
{
    MessageBus* bus = MessageBus::Current();
    std::thread(
        [=] {
            bus->Post(command->GetReplyWnd(), message, 0, 0,
                      std::unique_ptr<MessagePayload>(command));
        })
        .join();
}

class StubDescribe : public CQxCommand, public IQxDescribeCommand
{
public:
    bool RunDescribe(int type, const std::wstring& name, const std::wstring&, bool, int,
                     bool) override
    {
        g_script->runs.push_back(L"describe " + std::to_wstring(type) + L" " + name);
        if (g_script->refuse) return false;
        m_Name = name;
        m_FatalError = g_script->fail;
        PostFromWorker(this, WM_DESCRIBE_DONE);
        return true;
    }
    std::wstring GetDescribeName() const override { return m_Name; }
    std::wstring GetDescription() const override { return g_script->description; }
};

class StubDelete : public CQxCommand, public IQxDeleteCommand
{
public:
    bool RunDelete(int type, const std::wstring& name) override
    {
        g_script->runs.push_back(L"delete " + std::to_wstring(type) + L" " + name);
        if (g_script->refuse || type == 0) return false;
        m_FatalError = g_script->fail;
        PostFromWorker(this, WM_DELETE_DONE);
        return true;
    }
    std::wstring GetDeleteResult() const override { return g_script->deleteResult; }
    std::wstring GetSwitchToUser() const override { return std::wstring(); }
};

// The describe window: records its setup; the test plays its buttons.
struct StubWindow : IQxDescribeWindow
{
    static inline std::vector<StubWindow*> open;
    static inline std::vector<QxDescribeSetup> made;
    bool Create(wxWindow* p, const QxDescribeSetup& s) override
    {
        parent = p;
        setup = s;
        open.push_back(this);
        made.push_back(s);
        return true;
    }
    wxString GetObjectName() const override { return setup.objectName; }
    wxListCtrl* GetNavigationList() const override { return setup.navigationList; }
    wxWindow* GetAskingDialog() const override { return setup.askingDialog; }
    void DestroyWindow() override
    {
        std::erase(open, this);
        delete this;
    }
    // A button of the window: its report to the list.
    intptr_t Press(int id)
    {
        auto* list = static_cast<CQxListCtrl*>(parent);
        return MessageBus::Current()->Send(list->GetBusTarget(), WM_BROWSE_DIALOG_DONE,
                                           uintptr_t(id),
                                           intptr_t(static_cast<IQxDescribeWindow*>(this)));
    }
    wxWindow* parent = nullptr;
    QxDescribeSetup setup;
};

// A clients list of six columns over rows kept by the test; the item data
// is the row's index + 1. Missing fields read as empty and sort first.
// Like the program's lists it takes its rows and columns away when it
// goes.
class TestList : public CQxListCtrl
{
public:
    static constexpr int kClientImage = 23;
    TestList()
    {
        m_nSpecType = kSpecClient;
        m_strCaption = "Clients";
        m_strTypeName = "Client";
        m_nImage = kClientImage;
    }
    ~TestList() override
    {
        if (!GetHandle()) return; // never created
        DeleteAllRows();
        DeleteAllColumns();
    }
    bool OkToDelete() override { return deletable; }
    void ShowContextMenu(wxWindow*, wxPoint point) override
    {
        int row = -2;
        wxPoint at = point;
        GetContextMenuTarget(&row, &at);
        menus.push_back(row);
    }
    std::vector<int> menus;
    int CompareItems(uintptr_t a, uintptr_t b, int column) override
    {
        const std::wstring& x = Field(a, column);
        const std::wstring& y = Field(b, column);
        const int r = wxString(x).CmpNoCase(y);
        return m_bSortAscending ? r : -r;
    }
    // The keys of the same order, when keyed.
    const std::wstring* SortKey(uintptr_t data, int column, std::wstring& spare) override
    {
        if (!keyed) return nullptr;
        spare = wxString(Field(data, column)).Lower().ToStdWstring();
        return &spare;
    }
    bool keyed = false;
    const std::wstring& Field(uintptr_t data, int column) const
    {
        static const std::wstring empty;
        const auto& row = rows[data - 1];
        return size_t(column) < row.size() ? row[size_t(column)] : empty;
    }
    void Fill(std::vector<std::vector<std::wstring>> all)
    {
        rows = std::move(all);
        DeleteAllRows();
        m_ListAll.Clear();
        Freeze(); // the control learns the count at the Thaw
        for (size_t i = 0; i < rows.size(); ++i)
        {
            AddRow(rows[i], i + 1);
            StoreRow(rows[i]);
        }
        Thaw();
        MarkUpdated();
    }
    // The list command: its reply comes later, on the event queue.
    void RefreshList() override
    {
        ++loads;
        MarkUpdating();
        CallAfter(
            [this]
            {
                Fill(pending);
                ContinueBrowse(true);
            });
    }
    // As a list whose filter runs on the server: the store is the rows.
    void StoreFromRows() { SetStoreFromRows(true); }
    std::vector<std::vector<std::wstring>> rows;
    std::vector<std::vector<std::wstring>> pending;
    int loads = 0;
    bool deletable = true;
};

// A window that asked for a browse: the answers it got.
struct Asker : ReplyTarget
{
    intptr_t OnBusMessage(BusMessage& m) override
    {
        answers.push_back(
            {m.message, m.wParam,
             m.lParam ? reinterpret_cast<const wxString*>(m.lParam)->ToStdWstring() : L"(none)"});
        return 7;
    }
    struct Answer
    {
        uint32_t message;
        uintptr_t wParam;
        std::wstring name;
    };
    std::vector<Answer> answers;
};

class TestView : public CQxPaneView
{
public:
    using CQxPaneView::CQxPaneView;
    bool CreateContent() override
    {
        list = new TestList;
        if (!list->Create(this, wxID_ANY)) return false;
        m_pContent = list;
        return true;
    }
    // The content goes on its own: the view forgets it first.
    void DestroyContent()
    {
        m_pContent = nullptr;
        list->Destroy();
        list = nullptr;
    }
    TestList* list = nullptr;
};

const std::vector<wxString> kColumns = {"Client",  "Owner", "Host",
                                        "Updated", "Root",  "Description"};

std::vector<std::vector<std::wstring>> ManyClients(int n)
{
    std::vector<std::vector<std::wstring>> rows;
    for (int i = 0; i < n; ++i)
    {
        wchar_t name[32];
        swprintf(name, 32, L"client%04d", i);
        rows.push_back({name, L"user" + std::to_wstring(i % 7), i % 3 ? L"" : L"buildhost",
                        L"2026/12/" + std::to_wstring(10 + i % 18),
                        L"/home/ws/" + std::wstring(name),
                        L"Created by user" + std::to_wstring(i % 7) + L"."});
    }
    return rows;
}

struct ListFixture : testing::Test
{
    void SetUp() override
    {
        home = MakeConfigHome("quorl-list");
        ASSERT_FALSE(home.empty());
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        SetCurrentLanguageModule(&module);
        std::string error;
        ASSERT_TRUE(LoadXrcResources(module, error)) << error;
        bus = std::make_unique<WxMessageBus>();
        MessageBus::SetCurrent(bus.get());
        SetAppState(&state);
        settings().Profile().SetRegistryKey("Tessaryn");
        settings().LoadSettings();
        settings().SetTempFiles(std::wstring(home.begin(), home.end()) + L"/temp");
        g_script = &script;
        StubWindow::open.clear();
        StubWindow::made.clear();
        CQxListCtrl::SetCommandFactory(
            [](CQxListCtrl::CommandKind kind) -> CQxCommand*
            {
                if (kind == CQxListCtrl::kDescribeCommand) return new StubDescribe;
                return new StubDelete;
            });
        CQxListCtrl::SetDescribeWindowFactory([] { return new StubWindow; });
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned type)
            {
                boxes.push_back(text.ToStdWstring());
                boxTypes.push_back(type);
                return answer;
            });
    }
    void TearDown() override
    {
        while (!StubWindow::open.empty())
            StubWindow::open.back()->DestroyWindow();
        CloseWindows();
        CQxListCtrl::SetCommandFactory(nullptr);
        CQxListCtrl::SetDescribeWindowFactory(nullptr);
        SetMessageBoxHook(nullptr);
        SetViewImageList(nullptr);
        SetAppState(nullptr);
        MessageBus::SetCurrent(nullptr);
        bus.reset();
        g_script = nullptr;
        UnloadXrcResources();
        SetCurrentLanguageModule(nullptr);
        std::filesystem::remove_all(home);
    }
    CQxSettings& settings() { return state.m_Settings; }
    // The pane's window and the main window, gone.
    void CloseWindows()
    {
        if (host) host->Destroy();
        if (frame) frame->Destroy();
        PumpUntil(
            []
            {
                wxTheApp->ProcessIdle();
                return g_pMainFrame.load() == nullptr;
            },
            500);
        host = nullptr;
        frame = nullptr;
        list = nullptr;
    }
    std::wstring StoredLayout(const char* value)
    {
        std::wstring text;
        settings().Profile().GetProfileString("Layout\\Test List", value, text);
        return text;
    }
    static void Settle() { EXPECT_TRUE(PumpIdle()) << "events and idle steps done"; }
    // The main window (status lines, message pane) and a pane of six
    // columns in a window of its own.
    TestList* Open(int clients = 3000)
    {
        views.Create();
        SetViewImageList(&views);
        tools.Create();
        frame = new CMainFrame({settings(), tools, views, &state.m_bExitOnError, &modalCount});
        EXPECT_TRUE(frame->Create("Quorl"));
        frame->ActivateFrame();
        host = new wxFrame(nullptr, wxID_ANY, "Clients", wxPoint(40, 40), wxSize(760, 420));
        auto* view = new TestView(&tools);
        EXPECT_TRUE(view->Create(host, wxID_ANY, true, false));
        view->SetSize(host->GetClientSize());
        host->Show();
        PumpUntil([this] { return host->IsShownOnScreen(); });
        list = view->list;
        view->UpdateCaption();
        int widths[6] = {110, 80, 90, 90, 160, 200};
        list->RestoreColumnLayout(widths, 6, "Test List");
        list->InsertColumns(kColumns, widths);
        list->Fill(ManyClients(clients));
        Settle();
        return list;
    }
    void Key(int code)
    {
        wxListEvent event(wxEVT_LIST_KEY_DOWN, list->GetId());
        event.SetEventObject(list);
        event.m_code = code;
        list->GetEventHandler()->ProcessEvent(event);
    }
    void ClickHeader(int column)
    {
        wxListEvent event(wxEVT_LIST_COL_CLICK, list->GetId());
        event.SetEventObject(list);
        event.m_col = column;
        list->GetEventHandler()->ProcessEvent(event);
    }
    // Replies reach the list through the event queue.
    bool WaitForReply(size_t windows)
    {
        return PumpUntil([&] { return StubWindow::made.size() >= windows; }, 3000);
    }
    std::vector<std::wstring> StatusRows() const
    {
        std::vector<std::wstring> rows;
        for (int i = 0; i < frame->GetStatusPane()->GetRowCount(); ++i)
            rows.push_back(frame->GetStatusPane()->GetRowText(i));
        return rows;
    }
    bool StatusHas(const std::wstring& text) const
    {
        for (const auto& row : StatusRows())
            if (row.find(text) != std::wstring::npos) return true;
        return false;
    }
    std::string home;
    LanguageModule module;
    std::unique_ptr<WxMessageBus> bus;
    CQxAppState state;
    CQuorlToolBarImageList tools;
    CQxViewImageList views;
    int modalCount = 0;
    CMainFrame* frame = nullptr;
    wxFrame* host = nullptr;
    TestList* list = nullptr;
    // Runs action inside the browse dialog's modal run, once it shows.
    void WhenBrowseShown(std::function<void(CQxListBrowse&)> action,
                         std::function<bool(CQxListBrowse&)> ready = nullptr)
    {
        browseAction = std::move(action);
        browseReady = std::move(ready);
        // A timer, not a chain of queued calls: the modal loop must be
        // able to end between two polls.
        pollTimer.fn = [this] { PollBrowse(); };
        pollTimer.Start(20);
    }
    void PollBrowse()
    {
        CQxListBrowse* dialog = CQxListBrowse::g_pListBrowse;
        if (dialog && dialog->IsModal() && dialog->IsShownOnScreen() &&
            (!browseReady || browseReady(*dialog)))
        {
            pollTimer.Stop();
            auto action = std::move(browseAction);
            browseAction = nullptr;
            action(*dialog);
        }
    }
    static void Press(CQxListBrowse& dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.GetEventHandler()->ProcessEvent(event);
    }
    static void Choose(CQxListBrowse& dialog, const std::wstring& name)
    {
        for (long i = 0; i < dialog.GetShownCount(); ++i)
            if ((*dialog.GetShownRow(i))[0] == name)
                dialog.GetList()->SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    static std::vector<std::wstring> ShownColumn(CQxListBrowse& dialog, int column)
    {
        std::vector<std::wstring> texts;
        for (long i = 0; i < dialog.GetShownCount(); ++i)
            texts.push_back(dialog.GetList()->GetItemText(i, column).ToStdWstring());
        return texts;
    }
    intptr_t Request(uint32_t message, TargetId from, uint32_t answerMessage = WM_BROWSE_RESULT)
    {
        return bus->Send(list->GetBusTarget(), message, uintptr_t(from), intptr_t(answerMessage));
    }
    std::function<void(CQxListBrowse&)> browseAction;
    std::function<bool(CQxListBrowse&)> browseReady;
    struct PollTimer : wxTimer
    {
        void Notify() override { fn(); }
        std::function<void()> fn;
    } pollTimer;
    StubScript script;
    std::vector<std::wstring> boxes;
    std::vector<unsigned> boxTypes;
    int answer = IDNO;
};
} // namespace

// --- Layout --------------------------------------------------------------

TEST_F(ListFixture, StoredWidthsAndSortKeysAreClamped)
{
    struct Case
    {
        const wchar_t* widths;
        const wchar_t* keys;
        std::vector<int> expected;
        int sortColumn;
        bool ascending;
    };
    const std::vector<Case> cases = {
        {L"25,3000,3001,-7", L"", {30, 3000, 150, 30}, 0, false},
        // Ten zeros mean "no layout": the defaults, raised to 5.
        {L"0,0,0,0,0,0,0,0,0,0", L"0,0,0,0", {100, 5, 60, 5}, 0, true},
        // Sixteen zeros, as written for a list without columns, count.
        {L"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", L"-3,1,0,0", {30, 30, 30, 30}, 2, false},
        // Too few numbers: the rest read as 0, hence 30.
        {L"200", L"2,1,0,0", {200, 30, 30, 30}, 1, true},
    };
    for (const Case& c : cases)
    {
        settings().Profile().WriteProfileString("Layout\\Case", "Column Widths", c.widths);
        settings().Profile().WriteProfileString("Layout\\Case", "Sort Columns", c.keys);
        TestList list;
        int widths[4] = {100, 3, 60, -1};
        list.RestoreColumnLayout(widths, 4, "Case");
        EXPECT_EQ(std::vector<int>(widths, widths + 4), c.expected) << c.widths;
        EXPECT_EQ(list.m_nSortColumn, c.sortColumn) << c.keys;
        EXPECT_EQ(list.m_bSortAscending, c.ascending) << c.keys;
        EXPECT_TRUE(list.m_bLayoutRead);
    }
    // No key at all: the defaults, and the layout counts as read.
    TestList fresh;
    int widths[2] = {2, 80};
    fresh.RestoreColumnLayout(widths, 2, "Absent");
    EXPECT_EQ(widths[0], 5);
    EXPECT_EQ(widths[1], 80);
    EXPECT_TRUE(fresh.m_bLayoutRead);
}

TEST_F(ListFixture, ColumnNamesSplitAtBlanksAndSaveTrimmed)
{
    TestList list;
    std::vector<wxString> codes;
    EXPECT_TRUE(list.LoadColumnNames(&codes, "Job List"));
    EXPECT_EQ(codes, (std::vector<wxString>{":101", ":102", ":103", ":104", ":105"}));
    list.SaveColumnNames("a  b   ");
    std::wstring stored;
    settings().Profile().GetProfileString("Layout\\Job List", "Column Names", stored);
    EXPECT_EQ(stored, L"a  b");
    codes.clear();
    EXPECT_FALSE(list.LoadColumnNames(&codes, "Job List"));
    EXPECT_EQ(codes, (std::vector<wxString>{"a", "b"}));
    list.DeleteColumnNames();
    codes.clear();
    EXPECT_TRUE(list.LoadColumnNames(&codes, "Job List"));
    EXPECT_EQ(codes.size(), 5u);
}

TEST_F(ListFixture, SortKeyChainFollowsTheClicks)
{
    TestList list;
    using Keys = std::array<int, 4>;
    list.m_nSortKeys = {2, 1, 0, 0};
    list.UpdateSortKeys(2, true);
    EXPECT_EQ(list.m_nSortKeys, (Keys{3, 2, 1, 0}));
    list.UpdateSortKeys(1, false);
    EXPECT_EQ(list.m_nSortKeys, (Keys{-2, 3, 1, 0}));
    // The same column again: only its direction.
    list.UpdateSortKeys(1, true);
    EXPECT_EQ(list.m_nSortKeys, (Keys{2, 3, 1, 0}));
    // A fifth column pushes the oldest key out.
    list.UpdateSortKeys(4, true);
    list.UpdateSortKeys(5, false);
    EXPECT_EQ(list.m_nSortKeys, (Keys{-6, 5, 2, 3}));
    EXPECT_EQ(list.NextSortKey(4), 2);
    EXPECT_EQ(list.NextSortKey(1), 3);
    EXPECT_EQ(list.NextSortKey(2), 0); // only keys 0 to 2 lead anywhere
    EXPECT_EQ(list.NextSortKey(0), 0);
    // Column 0 clears the chain to itself.
    list.UpdateSortKeys(0, false);
    EXPECT_EQ(list.m_nSortKeys, (Keys{-1, 0, 0, 0}));
}

// --- The pane under the virtual display ------------------------------------

// A plain sorting list: its header moves the arrow and gives back the
// column that had it.
TEST_F(ListFixture, SortListHeaderMovesTheArrow)
{
    Open(0);
    auto* sorted = new CSortListCtrl(host, wxID_ANY);
    sorted->InsertColumn(0, "Name");
    sorted->InsertColumn(1, "Date");
    EXPECT_EQ(sorted->m_Header.SetSortImage(1, false), -1);
    EXPECT_EQ(sorted->GetSortIndicator(), 1);
    EXPECT_FALSE(sorted->IsAscendingSortIndicator());
    EXPECT_EQ(sorted->m_Header.SetSortImage(0, true), 1);
    EXPECT_TRUE(sorted->IsAscendingSortIndicator());
    EXPECT_EQ(sorted->m_Header.SetSortImage(-1, true), 0);
    EXPECT_EQ(sorted->GetSortIndicator(), -1);
}

TEST_F(ListFixture, HeaderClicksSortWithTieBreakAndShortRows)
{
    settings().Profile().WriteProfileString("Layout\\Test List", "Sort Columns", L"-3,1,0,0");
    Open(300);
    // A short row: only a name and an owner.
    list->rows.push_back({L"aaa-short", L"user1"});
    list->AddRow(list->rows.back(), list->rows.size());
    list->SelectByName("client0007");
    EXPECT_EQ(list->m_nSortColumn, 2);
    EXPECT_FALSE(list->m_bSortAscending);
    list->ReSort();
    // Host descending, then names ascending; the short row's empty host last.
    EXPECT_EQ(list->GetRowText(0, 2), L"buildhost");
    EXPECT_EQ(list->GetRowText(0, 0), L"client0000");
    EXPECT_EQ(list->GetRowText(1, 0), L"client0003");
    EXPECT_EQ(list->GetRowText(list->GetRowCount() - 1, 0), L"client0299");
    EXPECT_EQ(list->GetSortIndicator(), 2);
    EXPECT_FALSE(list->IsAscendingSortIndicator());
    // The selection stays on its row.
    EXPECT_EQ(list->GetSelectedItemText(), "client0007");

    // The sort column again: ascending; the short row's empty host first.
    ClickHeader(2);
    EXPECT_TRUE(list->m_bSortAscending);
    EXPECT_EQ(list->GetRowText(0, 0), L"aaa-short");
    EXPECT_TRUE(list->IsAscendingSortIndicator());
    // Another column keeps the direction and pushes the old key down.
    ClickHeader(1);
    EXPECT_EQ(list->m_nSortKeys, (std::array<int, 4>{2, 3, 1, 0}));
    EXPECT_EQ(list->GetSortIndicator(), 1);
    // Column 0 clears the chain.
    ClickHeader(0);
    EXPECT_EQ(list->m_nSortKeys, (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(list->GetRowText(0, 0), L"aaa-short");
    EXPECT_EQ(list->GetSelectedItemText(), "client0007");

    // The destroyed window stores widths (16) and keys.
    list->SetColumnWidth(1, 123);
    host->Destroy();
    host = nullptr;
    Settle();
    EXPECT_EQ(StoredLayout("Column Widths"), L"110,123,90,90,160,200,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(StoredLayout("Sort Columns"), L"1,0,0,0");
}

// A list that gives sort keys is sorted as its compare sorts it, in both
// directions, with the tie-break key and rows short of the column.
TEST_F(ListFixture, SortingOnKeysKeepsTheCompareOrder)
{
    Open(0);
    auto rows = ManyClients(90);
    rows.push_back({L"aaa-short", L"user1"});
    rows.push_back({L"Client0005", L"USER5", L"BuildHost"});
    const struct
    {
        int column;
        bool ascending;
        std::array<int, 4> keys;
    } cases[] = {
        {2, false, {-3, 1, 0, 0}}, // host descending, then name
        {2, true, {3, -2, 0, 0}},  // host, then owner descending
        {1, true, {2, -6, 3, 0}},  // owner, then description descending
        {3, false, {-4, 0, 0, 0}}, // dates, ties as they came
        {0, false, {-1, 2, 0, 0}}, // the name takes no tie-break
    };
    for (const auto& c : cases)
    {
        std::vector<std::vector<std::wstring>> order[2];
        for (bool keyed : {false, true})
        {
            list->keyed = keyed;
            list->Fill(rows);
            list->m_nSortColumn = c.column;
            list->m_bSortAscending = c.ascending;
            list->m_nSortKeys = c.keys;
            list->ReSort();
            for (int r = 0; r < list->GetRowCount(); ++r)
                order[keyed].push_back({list->GetRowText(r, 0), list->GetRowText(r, c.column)});
        }
        EXPECT_EQ(order[1], order[0]) << "column " << c.column << " ascending " << c.ascending;
        EXPECT_NE(order[1].front(), order[1].back());
    }
}

// The window's layout is stored while its columns still stand, however
// it goes: with the pane around it or on its own.
TEST_F(ListFixture, LayoutIsStoredWhenTheWindowIsDestroyed)
{
    for (bool withPane : {true, false})
    {
        SCOPED_TRACE(withPane ? "with the pane" : "on its own");
        Open(20);
        list->SetColumnWidth(2, 77);
        list->OnColumnClick(3);
        if (withPane)
        {
            host->Destroy();
            host = nullptr;
        }
        else
            static_cast<TestView*>(list->GetParent())->DestroyContent();
        Settle();
        EXPECT_EQ(StoredLayout("Column Widths"), L"110,80,77,90,160,200,0,0,0,0,0,0,0,0,0,0");
        EXPECT_EQ(StoredLayout("Sort Columns"), L"-4,0,0,0");
        settings().Profile().DeleteProfileValue("Layout\\Test List", "Column Widths");
        settings().Profile().DeleteProfileValue("Layout\\Test List", "Sort Columns");
        CloseWindows();
    }
}

// Every row shows a cell of the shared view images: the list's own image
// unless the row was given another, kept through sorting; the browse
// dialog shows the list's image on each of its rows.
TEST_F(ListFixture, RowsShowTheSharedViewImages)
{
    Open(0);
    list->Fill(ManyClients(12));
    list->rows.push_back({L"aaa-first", L"u", L"", L"", L"", L""});
    const long special = list->AddRow(list->rows.back(), list->rows.size(), 20);
    auto imageOf = [](wxListCtrl* shown, long row, int column = 0)
    {
        wxListItem item;
        item.SetId(row);
        item.SetColumn(column);
        item.SetMask(wxLIST_MASK_IMAGE);
        EXPECT_TRUE(shown->GetItem(item));
        return item.GetImage();
    };
    EXPECT_EQ(list->GetImageList(wxIMAGE_LIST_SMALL), &views);
    EXPECT_EQ(imageOf(list, 0), TestList::kClientImage);
    EXPECT_EQ(imageOf(list, 0, 1), -1); // only the first column has one
    EXPECT_EQ(imageOf(list, special), 20);
    // The current client's mark moves to another row; sorting takes the
    // images along with their rows.
    list->SetRowImage(3, GetClientImageIndex(true, false));
    list->m_bSortAscending = true;
    list->ReSort();
    EXPECT_EQ(list->GetRowText(0, 0), L"aaa-first");
    EXPECT_EQ(imageOf(list, 0), 20);
    EXPECT_EQ(imageOf(list, 1), TestList::kClientImage);
    const int current = list->FindInList("client0003");
    EXPECT_EQ(imageOf(list, current), GetClientImageIndex(true, false));
    SaveScreenshot("quorl-listimages.png", frame);

    Asker asker;
    const TargetId from = bus->Register(&asker);
    std::vector<int> images;
    wxImageList* dialogImages = nullptr;
    WhenBrowseShown(
        [&](CQxListBrowse& dialog)
        {
            dialogImages = dialog.GetList()->GetImageList(wxIMAGE_LIST_SMALL);
            for (long i = 0; i < dialog.GetShownCount(); ++i)
                images.push_back(imageOf(dialog.GetList(), i));
            Press(dialog, wxID_CANCEL);
        });
    Request(WM_BROWSE_OBJECTS, from);
    EXPECT_EQ(dialogImages, &views);
    EXPECT_EQ(images, std::vector<int>(13, TestList::kClientImage));
    bus->Unregister(from);
}

TEST_F(ListFixture, SelectionLookupAndFind)
{
    Open();
    list->SetRowText(1500, 5, L"xabcx");
    EXPECT_EQ(list->GetSelectedItem(), -1);
    // A selection far above the visible rows: the backward search.
    list->SelectRow(5, false);
    list->EnsureVisible(2999);
    Settle();
    list->m_nLastSelected = -1;
    EXPECT_EQ(list->GetSelectedItem(), 5);
    EXPECT_EQ(list->FindInList("CLIENT0042"), -1); // the server compares exactly here
    EXPECT_EQ(list->FindInListNoCase("CLIENT0042"), 42);
    EXPECT_EQ(list->FindInNames("client2999"), 2999);

    // Find with match case off, down from the selection.
    list->FindText(CQxListCtrl::kFindDown, "ABC");
    EXPECT_EQ(list->GetSelectedItem(), 1500);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), LoadStringResource(IDS_LIST_FIND_FOUND));
    // With match case on it is not there; continuing down from it neither.
    list->FindText(CQxListCtrl::kFindDown | CQxListCtrl::kFindMatchCase, "ABC");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), LoadStringResource(IDS_LIST_FIND_NOT_FOUND));
    list->FindText(CQxListCtrl::kFindDown | CQxListCtrl::kFindContinue, "abc");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), LoadStringResource(IDS_LIST_FIND_NOT_FOUND));
    // Through the message, as the frame's find dialog sends it.
    list->SelectRow(0, false);
    const std::wstring what = L"client0002";
    bus->Send(list->GetBusTarget(), WM_FIND_TEXT,
              CQxListCtrl::kFindDown | CQxListCtrl::kFindContinue, intptr_t(what.c_str()));
    EXPECT_EQ(list->GetSelectedItem(), 2);

    // Up with no selection finds nothing; row 0 becomes selected.
    list->SetItemState(2, 0, wxLIST_STATE_SELECTED);
    list->m_nLastSelected = -1;
    list->FindText(0, "ABC");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), LoadStringResource(IDS_LIST_FIND_NOT_FOUND));
    EXPECT_EQ(list->GetSelectedItem(), 0);
    EXPECT_TRUE(list->IsSelectedLocked(0) == false);

    // The left button selects the row under it.
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(list->GetTopItem() + 3, rect));
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    // The row's rectangle is the list's; the press lands in its rows' window.
    press.SetPosition(list->GetTargetWindow()->ScreenToClient(
        list->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2))));
    list->GetTargetWindow()->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(list->GetSelectedItem(), list->GetTopItem() + 3);
    EXPECT_EQ(list->m_strDragName, list->GetSelectedItemText());

    SaveScreenshot("quorl-listpane.png", frame);
}

TEST_F(ListFixture, EnterDescribesAndTheWindowNavigates)
{
    Open(50);
    script.description = L"Client:\tclient0048\n\nDescription:\n\tBuild machine.\n";
    // Nothing selected: Enter does nothing.
    Key(WXK_RETURN);
    EXPECT_TRUE(script.runs.empty());
    list->SelectRow(48, true);
    Key(WXK_RETURN);
    ASSERT_EQ(script.runs, std::vector<std::wstring>{L"describe 4 client0048"});
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), LoadStringResource(IDS_LIST_DESCRIBING));
    ASSERT_TRUE(WaitForReply(1));
    const QxDescribeSetup& first = StubWindow::made[0];
    EXPECT_EQ(first.objectName, "client0048");
    EXPECT_EQ(first.caption, FormatStringResource(IDS_LIST_DESCRIBE_CAPTION, {L"client0048"}));
    // The line ends at the very end are dropped.
    EXPECT_EQ(first.description, "Client:\tclient0048\r\n\r\nDescription:\r\n\tBuild machine.");
    EXPECT_TRUE(first.allowPrevNext);
    EXPECT_EQ(first.navigationList, list);
    EXPECT_FALSE(first.allowEdit); // a client that is not the current one
    EXPECT_EQ(first.specType, 4);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "");

    // Next: row 49 is described in a new window.
    ASSERT_EQ(StubWindow::open.size(), 1u);
    EXPECT_EQ(StubWindow::open[0]->Press(IDC_DESCRIBE_NEXT), 1);
    EXPECT_TRUE(StubWindow::open.empty());
    EXPECT_EQ(list->GetSelectedItemText(), "client0049");
    ASSERT_TRUE(WaitForReply(2));
    EXPECT_EQ(StubWindow::made[1].objectName, "client0049");
    // Next on the last row only closes the window.
    EXPECT_EQ(StubWindow::open[0]->Press(IDC_DESCRIBE_NEXT), 1);
    EXPECT_TRUE(StubWindow::open.empty());
    Settle();
    EXPECT_EQ(StubWindow::made.size(), 2u);
    EXPECT_EQ(script.runs.size(), 2u);
    EXPECT_EQ(list->GetSelectedItemText(), "client0049");

    // A failed describe opens nothing; a refused one is not run.
    script.fail = true;
    Key(WXK_RETURN);
    Settle();
    EXPECT_EQ(StubWindow::made.size(), 2u);
    script.fail = false;
    script.refuse = true;
    frame->SetStatusBarText("before");
    Key(WXK_RETURN);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "before");
}

// The program's own describe command, against the demo server: Enter on a
// row brings the server's form into the describe window.
TEST_F(ListFixture, EnterWithTheRealCommandShowsTheServersForm)
{
    CQxListCtrl::SetCommandFactory(nullptr);
    const std::string portFile = home + "/port";
    std::vector<std::string> args = {"python3",    QUORL_SOURCE_DIR "/tests/server/tessaryn_server",
                                     "--demo",     "--demo-root",
                                     home + "/ws", "--port-file",
                                     portFile};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ), 0);
    struct Stop
    {
        pid_t pid;
        ~Stop()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } stop{pid};
    int port = 0;
    for (int i = 0; i < 400 && !port; ++i)
    {
        std::ifstream f(portFile);
        if (!(f >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_NE(port, 0);
    settings().SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
    settings().SetUser(L"alice", false, false, false);
    settings().SetClient(L"ws", false, false, false);

    Open(0);
    list->Fill({{L"ws", L"alice", L"", L"2026/12/01", L"/tmp/ws", L"Demo."}});
    list->SelectRow(0, true);
    Key(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([] { return !StubWindow::made.empty(); }, 15000));
    const QxDescribeSetup& form = StubWindow::made[0];
    EXPECT_EQ(form.objectName, "ws");
    EXPECT_EQ(form.specType, 4);
    const std::wstring text = form.description.ToStdWstring();
    EXPECT_NE(text.find(L"Client:\tws\r\n"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Owner:\talice"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Root:\t" + std::wstring(home.begin(), home.end()) + L"/ws"),
              std::wstring::npos)
        << text;
    EXPECT_TRUE(script.runs.empty()); // no stub ran
}

TEST_F(ListFixture, EmptyFormWarnsInsteadOfOpening)
{
    Open(10);
    list->SelectRow(3, true);
    struct Case
    {
        std::wstring text;
        bool opens;
    };
    const std::vector<Case> cases = {
        {L"Client:\tnobody\n\nDescription:\n\t<enter description here>\n", false},
        {L"Client:\tnobody\n\nDescription:\n\t<enter description here>", false},
        // The placeholder elsewhere, or followed by more text: a real form.
        {L"Client:\tnobody\n\nDescription:\n\tuse <enter description here> here\n", true},
        {L"Client:\tnobody\n\nDescription:\n\t<enter description here>, said the form\n", true},
    };
    size_t windows = 0;
    for (const Case& c : cases)
    {
        script.description = c.text;
        const int before = frame->GetStatusPane()->GetRowCount();
        Key(WXK_RETURN);
        EXPECT_TRUE(PumpUntil(
            [&] {
                return StubWindow::made.size() > windows ||
                       frame->GetStatusPane()->GetRowCount() > before;
            },
            10000))
            << "a window or a line for " << c.text;
        Settle();
        if (c.opens) ++windows;
        EXPECT_EQ(StubWindow::made.size(), windows);
        const bool warned = frame->GetStatusPane()->GetRowCount() > before &&
                            frame->GetStatusPane()->GetRowLevel(before) == kStatusWarning;
        EXPECT_EQ(warned, !c.opens);
    }
    EXPECT_TRUE(
        StatusHas(FormatStringResource(IDS_LIST_NO_SUCH_OBJECT, {L"client0003"}).ToStdWstring()));
}

TEST_F(ListFixture, DeleteAsksWithNoAsDefault)
{
    Open(20);
    list->SelectRow(4, true);
    // A list whose objects may not be deleted asks nothing.
    list->deletable = false;
    Key(WXK_DELETE);
    EXPECT_TRUE(boxes.empty());
    list->deletable = true;
    // No: nothing runs.
    Key(WXK_DELETE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], FormatStringResource(IDS_LIST_DELETE_QUESTION, {L"client0004"}));
    EXPECT_EQ(boxTypes[0], unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_TRUE(script.runs.empty());
    // Yes: the delete runs with the client's code; the reply removes the
    // row and marks the stored name.
    answer = IDYES;
    Key(WXK_DELETE);
    ASSERT_EQ(script.runs, std::vector<std::wstring>{L"delete 3 client0004"});
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), LoadStringResource(IDS_LIST_DELETING));
    ASSERT_TRUE(PumpUntil([&] { return list->GetRowCount() == 19; }, 3000));
    EXPECT_EQ(list->FindInList("client0004"), -1);
    EXPECT_EQ(list->m_ListAll.m_Columns[0][4], L"@@");
    EXPECT_EQ(list->m_ListAll.GetCount(), 20);
    EXPECT_TRUE(StatusHas(L"Client c deleted."));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "");
    // A failed delete changes no row.
    script.fail = true;
    list->SelectRow(0, true);
    Key(WXK_DELETE);
    // The reply takes the deleting note away.
    EXPECT_TRUE(PumpUntil([&] { return frame->GetStatusBar()->GetStatusText(1).empty(); }, 10000))
        << "the failed delete's reply";
    Settle();
    EXPECT_EQ(list->GetRowCount(), 19);
    // Load state and the frame's update note.
    list->Clear();
    EXPECT_EQ(list->m_nLoadState, 0);
    list->MarkNotUpdated();
    EXPECT_EQ(frame->m_nUpdateState, 1);
    list->MarkUpdated();
    EXPECT_EQ(frame->m_nUpdateState, 2);
}

// A list that keeps no second copy of its rows: its store, made from the
// rows when read, holds what a copied store holds.
TEST_F(ListFixture, AStoreMadeFromTheRowsHoldsThemAsTheyCame)
{
    Open(0);
    list->StoreFromRows();
    const auto rows = ManyClients(20);
    list->Fill(rows);
    // Sorted by host, descending: the store keeps the order of arrival.
    list->m_nSortColumn = 2;
    list->m_bSortAscending = false;
    list->ReSort();
    ASSERT_EQ(list->GetRowText(0, 2), L"buildhost");
    ASSERT_EQ(list->GetRowText(1, 0), L"client0003");
    EXPECT_EQ(list->FindInNames("client0005"), 5);
    ASSERT_EQ(list->ListAll().GetCount(), 20);
    for (int c = 0; c < QxListAll::kColumns; ++c)
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(list->m_ListAll.m_Columns[size_t(c)][r],
                      size_t(c) < rows[r].size() ? rows[r][size_t(c)] : L"")
                << "column " << c << " row " << r;

    // A row's new text or its delete leaves the stored row as it came; the
    // delete reply marks it.
    list->Clear();
    list->Fill(rows);
    answer = IDYES;
    list->SelectByName("client0004");
    Key(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return list->GetRowCount() == 19; }, 3000));
    EXPECT_EQ(list->m_ListAll.GetCount(), 20);
    EXPECT_EQ(list->m_ListAll.m_Columns[0][4], L"@@");
    EXPECT_EQ(list->FindInNames("client0004"), -1);
    list->Clear();
    list->Fill(rows);
    list->SetRowText(list->FindInList("client0002"), 1, L"someone");
    EXPECT_EQ(list->ListAll().m_Columns[1][2], rows[2][1]);

    // Emptied, then loaded again: the new rows alone.
    list->Clear();
    EXPECT_EQ(list->ListAll().GetCount(), 0);
    list->Fill(ManyClients(3));
    EXPECT_EQ(list->ListAll().m_Columns[0],
              (std::vector<std::wstring>{L"client0000", L"client0001", L"client0002"}));
}

// --- The browse protocol and dialog ------------------------------------------

TEST_F(ListFixture, BrowseOfAnEmptyListLoadsItFirst)
{
    Open(0);
    list->pending = ManyClients(40);
    Asker asker;
    const TargetId from = bus->Register(&asker);
    EXPECT_EQ(Request(WM_BROWSE_OBJECTS, from), 0);
    EXPECT_EQ(list->loads, 1);
    EXPECT_TRUE(asker.answers.empty());
    std::wstring title;
    WhenBrowseShown(
        [&](CQxListBrowse& dialog)
        {
            title = dialog.GetTitle().ToStdWstring();
            Choose(dialog, L"client0012");
            EXPECT_TRUE(dialog.IsShownOnScreen());
            SaveScreenshot("quorl-listbrowse.png", &dialog);
            Press(dialog, wxID_OK);
        });
    ASSERT_TRUE(PumpUntil([&] { return !asker.answers.empty(); }, 5000));
    EXPECT_EQ(title, L"Clients");
    EXPECT_EQ(asker.answers[0].message, WM_BROWSE_RESULT);
    EXPECT_EQ(asker.answers[0].wParam, 0u);
    EXPECT_EQ(asker.answers[0].name, L"client0012");
    EXPECT_EQ(list->m_nBrowseMsg, 0u);

    // With rows: the dialog at once. A double click answers, Cancel not.
    list->SelectByName("client0030");
    WhenBrowseShown(
        [&](CQxListBrowse& dialog)
        {
            // The pane's selection is the first one.
            const long selected =
                dialog.GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
            EXPECT_EQ(dialog.GetList()->GetItemText(selected), "client0030");
            wxListEvent twice(wxEVT_LIST_ITEM_ACTIVATED, dialog.GetList()->GetId());
            twice.SetEventObject(dialog.GetList());
            dialog.GetList()->GetEventHandler()->ProcessEvent(twice);
        });
    EXPECT_EQ(Request(WM_BROWSE_OBJECTS, from, WM_BROWSE_RESULT2), 0);
    ASSERT_EQ(asker.answers.size(), 2u);
    EXPECT_EQ(asker.answers[1].message, WM_BROWSE_RESULT2);
    EXPECT_EQ(asker.answers[1].name, L"client0030");
    WhenBrowseShown([&](CQxListBrowse& dialog) { Press(dialog, wxID_CANCEL); });
    Request(WM_BROWSE_OBJECTS_ALT, from);
    EXPECT_EQ(asker.answers.size(), 2u);
    EXPECT_EQ(list->loads, 1);
    // A dialog asks the pane to show a row.
    const std::wstring row = L"client0005";
    bus->Send(list->GetBusTarget(), WM_SELECT_ROW, 0, intptr_t(row.c_str()));
    EXPECT_EQ(list->GetSelectedItemText(), "client0005");
    bus->Unregister(from);
}

TEST_F(ListFixture, TitledBrowseFiltersByHost)
{
    Open(0);
    Asker asker;
    const TargetId from = bus->Register(&asker);
    // Empty: a warning and the alternative's answer at once, no load.
    Request(WM_BROWSE_OBJECTS_TITLED, from);
    EXPECT_EQ(list->loads, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              FormatStringResource(IDS_LIST_NOTHING_TO_BROWSE, {L"Clients"}).ToStdWstring());
    ASSERT_EQ(asker.answers.size(), 1u);
    EXPECT_EQ(asker.answers[0].wParam, 1489u);
    EXPECT_EQ(asker.answers[0].name, L"(none)");

    // Rows of this host in any case of letters, rows of no host, and a
    // short row without a host field.
    settings().SetHost(L"BuildHost");
    auto rows = ManyClients(9);
    rows.push_back({L"short", L"user1"});
    rows.push_back({L"elsewhere", L"user2", L"otherhost"});
    list->Fill(rows);
    std::vector<std::wstring> hosts;
    std::wstring okText, title;
    bool alternativeShown = false;
    WhenBrowseShown(
        [&](CQxListBrowse& dialog)
        {
            hosts = ShownColumn(dialog, 2);
            title = dialog.GetTitle().ToStdWstring();
            okText = dialog.FindWindow(wxID_OK)->GetLabel().ToStdWstring();
            alternativeShown = dialog.FindWindow(IDC_LIST_BROWSE_ALTERNATIVE)->IsShown();
            EXPECT_FALSE(dialog.FindWindow(IDC_LIST_BROWSE_MORE)->IsShown());
            Press(dialog, IDC_LIST_BROWSE_ALTERNATIVE);
        });
    Request(WM_BROWSE_OBJECTS_TITLED, from);
    EXPECT_EQ(hosts.size(), 10u);
    for (const auto& host : hosts)
        EXPECT_TRUE(host.empty() || host == L"buildhost") << host;
    EXPECT_EQ(std::count(hosts.begin(), hosts.end(), L"buildhost"), 3);
    EXPECT_EQ(title, L"Client" + LoadStringResource(IDS_LIST_BROWSE_TITLED).ToStdWstring());
    EXPECT_EQ(okText, LoadStringResource(IDS_LIST_BROWSE_USE).ToStdWstring());
    EXPECT_TRUE(alternativeShown);
    ASSERT_EQ(asker.answers.size(), 2u);
    EXPECT_EQ(asker.answers[1].wParam, 1489u);
    // The panes draw again once the alternative's asker has answered.
    frame->SetPanesRedraw(true);
    bus->Unregister(from);
}

TEST_F(ListFixture, BrowseSortsChangelistsAsNumbersAndFollowsTheChain)
{
    Open(0);
    list->m_nSpecType = CQxListCtrl::kSpecChange;
    list->m_strLayoutName = "Test List";
    settings().Profile().WriteProfileString("Layout\\Test List", "Sort Columns", L"1,0,0,0");
    settings().Profile().WriteProfileString("Layout\\Test List", "Column Widths", L"40,-3,4000");
    list->Fill({{L"10", L"b", L"x"},
                {L"9", L"a", L"x"},
                {L"100", L"a", L"y"},
                {L"2", L"b", L"x"},
                {L"11", L"a", L"x"}});
    Asker asker;
    const TargetId from = bus->Register(&asker);
    std::vector<std::wstring> byNumber, byHost, reversed;
    WhenBrowseShown(
        [&](CQxListBrowse& dialog)
        {
            byNumber = ShownColumn(dialog, 0);
            // Stored widths unclamped but for the least of 5; the last
            // column fills the list.
            wxListCtrl* shown = dialog.GetList();
            EXPECT_EQ(shown->GetColumnWidth(0), 40);
            EXPECT_EQ(shown->GetColumnWidth(1), 5);
            EXPECT_EQ(shown->GetColumnWidth(2), 4000);
            int sum = 0;
            for (int c = 0; c < shown->GetColumnCount(); ++c)
                sum += shown->GetColumnWidth(c);
            EXPECT_GE(sum, shown->GetClientSize().x - 40);
            dialog.OnColumnClick(0);
            reversed = ShownColumn(dialog, 0);
            Press(dialog, wxID_CANCEL);
        });
    Request(WM_BROWSE_OBJECTS, from);
    EXPECT_EQ(byNumber, (std::vector<std::wstring>{L"2", L"9", L"10", L"11", L"100"}));
    EXPECT_EQ(reversed, (std::vector<std::wstring>{L"100", L"11", L"10", L"9", L"2"}));

    // Host, then owner descending, then number: every key of the chain.
    settings().Profile().WriteProfileString("Layout\\Test List", "Sort Columns", L"3,-2,1,0");
    WhenBrowseShown(
        [&](CQxListBrowse& dialog)
        {
            byHost = ShownColumn(dialog, 0);
            Press(dialog, wxID_CANCEL);
        });
    Request(WM_BROWSE_OBJECTS, from);
    EXPECT_EQ(byHost, (std::vector<std::wstring>{L"2", L"10", L"9", L"11", L"100"}));
    EXPECT_TRUE(asker.answers.empty());
    bus->Unregister(from);
}

// Rows that tie keep their order in both directions, and a stored chain
// that comes back to a column ends instead of comparing for ever.
TEST_F(ListFixture, BrowseSortKeepsTiesInOrderAndEndsACircularChain)
{
    Open(0);
    list->m_strLayoutName = "Test List";
    settings().Profile().WriteProfileString("Layout\\Test List", "Sort Columns", L"2,3,2,0");
    list->Fill({{L"c", L"x", L"h"}, {L"a", L"X", L"h"}, {L"b", L"w", L"h"}, {L"d", L"x", L"H"}});
    Asker asker;
    const TargetId from = bus->Register(&asker);
    std::vector<std::vector<std::wstring>> orders;
    WhenBrowseShown(
        [&](CQxListBrowse& dialog)
        {
            orders.push_back(ShownColumn(dialog, 0));
            for (int column : {1, 0, 0})
            {
                dialog.OnColumnClick(column);
                orders.push_back(ShownColumn(dialog, 0));
            }
            Press(dialog, wxID_CANCEL);
        });
    Request(WM_BROWSE_OBJECTS, from);
    using Names = std::vector<std::wstring>;
    // The ties on "x" come in the pane's order, which the dialog keeps.
    ASSERT_EQ(orders.size(), 4u);
    const Names& first = orders[0];
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], L"b");
    EXPECT_EQ(orders[1], (Names{first[1], first[2], first[3], L"b"}));
    EXPECT_EQ(orders[2], (Names{L"d", L"c", L"b", L"a"}));
    EXPECT_EQ(orders[3], (Names{L"a", L"b", L"c", L"d"}));
    bus->Unregister(from);
}

// The name asked for is selected at its first shown row, however the rows
// came (in order, reversed, neither) and whether the server ignores case;
// without it the first row is.
TEST_F(ListFixture, BrowseSelectsTheFirstShownRowOfTheName)
{
    using Names = std::vector<std::wstring>;
    struct Case
    {
        const char* what;
        Names rows;
        const wchar_t* sort;
        bool noCase;
        const wchar_t* name;
        Names shown;
        long selected;
    };
    const Case cases[] = {
        {"in order",
         {L"d", L"c", L"b", L"a"},
         L"-1,0,0,0",
         false,
         L"b",
         {L"d", L"c", L"b", L"a"},
         2},
        {"reversed",
         {L"a", L"b", L"c", L"d"},
         L"-1,0,0,0",
         false,
         L"c",
         {L"d", L"c", L"b", L"a"},
         1},
        {"reversed, another case",
         {L"a", L"B", L"c"},
         L"-1,0,0,0",
         true,
         L"b",
         {L"c", L"B", L"a"},
         1},
        {"sorted", {L"b", L"d", L"a", L"c"}, L"1,0,0,0", false, L"c", {L"a", L"b", L"c", L"d"}, 2},
        {"sorted, two of the name",
         {L"a", L"b", L"B", L"c"},
         L"-1,0,0,0",
         true,
         L"B",
         {L"c", L"b", L"B", L"a"},
         1},
        {"case kept", {L"a", L"b", L"c"}, L"1,0,0,0", false, L"B", {L"a", L"b", L"c"}, 0},
        {"no such name", {L"c", L"a", L"b"}, L"1,0,0,0", false, L"z", {L"a", L"b", L"c"}, 0},
    };
    const std::vector<wxString> columns = {"Name"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        settings().Profile().WriteProfileString("Layout\\Chooser Test", "Sort Columns", c.sort);
        state.m_ServerState.m_NoCase.store(c.noCase);
        CQxListBrowse::Rows rows;
        for (const std::wstring& name : c.rows)
            rows.push_back({name});
        const wxString name(c.name);
        Names shown;
        long selected = -2;
        CQxListBrowse dialog(nullptr, false, false);
        dialog.SetObjectList(&rows);
        dialog.SetColumnNames(&columns);
        dialog.SetInitialName(&name);
        dialog.m_strLayoutName = L"Chooser Test";
        WhenBrowseShown(
            [&](CQxListBrowse& shownDialog)
            {
                shown = ShownColumn(shownDialog, 0);
                selected =
                    shownDialog.GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
                Press(shownDialog, wxID_CANCEL);
            });
        dialog.DoModal();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(selected, c.selected);
    }
    state.m_ServerState.m_NoCase.store(false);
}

// The dialog opens where it was left: its normal rectangle is stored
// under its layout name when it closes and restored when it opens again.
TEST_F(ListFixture, BrowseReopensAtItsSavedPlace)
{
    Open(0);
    list->m_nSpecType = CQxListCtrl::kSpecChange;
    list->Fill({{L"1", L"a", L"x"}, {L"2", L"b", L"y"}});
    Asker asker;
    const TargetId from = bus->Register(&asker);
    const wxRect moved(120, 90, 520, 340);
    WhenBrowseShown(
        [&](CQxListBrowse& dialog)
        {
            dialog.SetSize(moved);
            wxYield();
            Press(dialog, wxID_CANCEL);
        });
    Request(WM_BROWSE_OBJECTS, from);
    std::wstring stored;
    EXPECT_EQ(
        settings().Profile().GetProfileString("Layout\\QxListBrowse", "WindowPosition", stored), 0);
    EXPECT_FALSE(stored.empty());
    wxSize reopened;
    WhenBrowseShown(
        [&](CQxListBrowse& dialog)
        {
            reopened = dialog.GetSize();
            Press(dialog, wxID_CANCEL);
        });
    Request(WM_BROWSE_OBJECTS, from);
    EXPECT_EQ(reopened, moved.GetSize());

    // Only OK and Cancel store the place; a titled browse neither opens
    // at it nor stores it; the alternate one keeps its own.
    const wxSize other(600, 400);
    struct Case
    {
        uint32_t request;
        int button;
    };
    for (const Case& c : {Case{WM_BROWSE_OBJECTS, IDC_LIST_BROWSE_ALTERNATIVE},
                          Case{WM_BROWSE_OBJECTS_TITLED, wxID_OK}})
    {
        WhenBrowseShown(
            [&](CQxListBrowse& dialog)
            {
                reopened = dialog.GetSize();
                dialog.SetSize(other);
                wxYield();
                Press(dialog, c.button);
            });
        Request(c.request, from);
        std::wstring now;
        settings().Profile().GetProfileString("Layout\\QxListBrowse", "WindowPosition", now);
        EXPECT_EQ(now, stored) << c.request;
    }
    frame->SetPanesRedraw(true);
    EXPECT_NE(reopened, moved.GetSize()); // the titled one: the template's size
    WhenBrowseShown([&](CQxListBrowse& dialog) { Press(dialog, wxID_CANCEL); });
    Request(WM_BROWSE_OBJECTS_ALT, from);
    std::wstring alternate;
    EXPECT_EQ(
        settings().Profile().GetProfileString("Layout\\IntegDlg", "WindowPosition", alternate), 0);
    EXPECT_FALSE(alternate.empty());
    bus->Unregister(from);
}

TEST_F(ListFixture, BrowseShowsAllStoredRowsAndDescribesFromTheDialog)
{
    Open(12);
    // A filter hides the first four rows: the store keeps them.
    for (int i = 0; i < 4; ++i)
        list->DeleteRow(0);
    Asker asker;
    const TargetId from = bus->Register(&asker);
    script.description = L"Client:\tclient0006\n\nDescription:\n\tA client.\n";
    wxString moreText;
    long firstCount = 0, secondCount = 0;
    std::wstring secondTitle;
    QxDescribeSetup described;
    WhenBrowseShown(
        [&](CQxListBrowse& dialog)
        {
            firstCount = dialog.GetShownCount();
            moreText = dialog.FindWindow(IDC_LIST_BROWSE_MORE)->GetLabel();
            WhenBrowseShown(
                [&](CQxListBrowse& all)
                {
                    secondCount = all.GetShownCount();
                    secondTitle = all.GetTitle().ToStdWstring();
                    // Describe from the dialog: the window navigates in it.
                    Choose(all, L"client0006");
                    Press(all, IDC_LIST_BROWSE_DESCRIBE);
                    EXPECT_TRUE(PumpUntil([] { return !StubWindow::made.empty(); }, 3000));
                    if (!StubWindow::made.empty())
                    {
                        described = StubWindow::made[0];
                        // Next: the dialog's list moves and describes again.
                        StubWindow::open[0]->Press(IDC_DESCRIBE_NEXT);
                        EXPECT_TRUE(PumpUntil([] { return StubWindow::made.size() == 2; }, 3000));
                    }
                    Press(all, wxID_OK);
                },
                [](CQxListBrowse& all) { return all.GetShownCount() == 12; });
            Press(dialog, IDC_LIST_BROWSE_MORE);
        });
    Request(WM_BROWSE_OBJECTS, from);
    EXPECT_EQ(firstCount, 8);
    EXPECT_EQ(moreText, LoadStringResource(IDS_LIST_BROWSE_SHOW_ALL));
    EXPECT_EQ(secondCount, 12);
    EXPECT_EQ(secondTitle, L"Client");
    EXPECT_EQ(described.objectName, "client0006");
    EXPECT_NE(described.askingDialog, nullptr);
    EXPECT_NE(described.navigationList, list);
    EXPECT_FALSE(described.allowEdit);
    ASSERT_EQ(script.runs.size(), 2u);
    // Without stored sort keys the dialog sorts descending: next is 0005.
    EXPECT_EQ(script.runs[1], L"describe 4 client0005");
    ASSERT_EQ(asker.answers.size(), 1u);
    EXPECT_EQ(asker.answers[0].name, L"client0005");
    bus->Unregister(from);
}

TEST_F(ListFixture, MouseCursorEditWindowJobNumbersAndMissingUsers)
{
    Open(30);
    // Releasing the right button on empty space: a menu with no row, and
    // the selection gone.
    list->SelectRow(3, true);
    wxMouseEvent release(wxEVT_RIGHT_UP);
    release.SetPosition(wxPoint(5, list->GetTargetWindow()->GetClientSize().y - 3));
    list->ScrollList(0, -100000);
    list->SetItemCount(3); // three rows leave empty space below them
    list->GetTargetWindow()->GetEventHandler()->ProcessEvent(release);
    ASSERT_EQ(list->menus.size(), 1u);
    EXPECT_EQ(list->menus[0], -1);
    EXPECT_EQ(list->GetSelectedItem(), -1);
    list->SetItemCount(30);

    // The busy cursor while the server is busy.
    wxSetCursorEvent cursor(5, 5);
    state.m_ServerState.SetBusyFlag(true);
    list->GetTargetWindow()->GetEventHandler()->ProcessEvent(cursor);
    EXPECT_TRUE(cursor.HasCursor());
    state.m_ServerState.SetBusyFlag(false);
    wxSetCursorEvent idle(5, 5);
    list->GetTargetWindow()->GetEventHandler()->ProcessEvent(idle);
    EXPECT_FALSE(idle.HasCursor());

    // An open form window: minimised with the pane only when
    // "AutoMinEditDlg" is on, always restored with it.
    // (Without a window manager a window cannot be iconised: the form
    // records what it is asked.)
    struct Form : wxFrame
    {
        using wxFrame::wxFrame;
        void Iconize(bool iconize) override { minimized = iconize; }
        void Restore() override { minimized = false, ++restored; }
        bool minimized = false;
        int restored = 0;
    };
    auto* form = new Form(nullptr, wxID_ANY, "form", wxPoint(500, 500), wxSize(200, 100));
    form->Show();
    list->m_bEditWindowOpen = true;
    list->m_pEditWindow = form;
    for (bool autoMin : {false, true})
    {
        settings().SetAutoMinEditDlg(autoMin ? 1 : 0);
        wxShowEvent hide(list->GetId(), false);
        hide.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(hide);
        EXPECT_EQ(form->minimized, autoMin);
        wxShowEvent show(list->GetId(), true);
        show.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(show);
        EXPECT_FALSE(form->minimized);
    }
    EXPECT_EQ(form->restored, 2);
    list->m_bEditWindowOpen = false;
    list->m_pEditWindow = nullptr;
    form->Destroy();

    // Job numbers: "42" looks for the name format 330 makes of it.
    list->m_nSpecType = CQxListCtrl::kSpecJob;
    settings().SetConvertJobNbr(1);
    list->SetRowText(7, 0, L"job000042");
    list->SetRowText(8, 0, L"42a");
    list->SelectByName("42");
    EXPECT_EQ(list->GetSelectedItem(), 7);
    list->SelectByName("42a");
    EXPECT_EQ(list->GetSelectedItem(), 8);

    // A user whose form has neither "Update:" nor "Access:".
    list->m_nSpecType = CQxListCtrl::kSpecUser;
    list->SelectRow(2, true);
    script.description = L"User:\tclient0002\n\nEmail:\tx@example.com\n";
    Key(WXK_RETURN);
    ASSERT_TRUE(WaitForReply(1));
    EXPECT_TRUE(StubWindow::made[0].description.EndsWith(
        "\n\n\tTHIS USER DOES NOT APPEAR TO EXIST - has it been deleted?"));
    script.description = L"User:\tclient0002\n\nUpdate:\t2026/12/01\n";
    Key(WXK_RETURN);
    ASSERT_TRUE(WaitForReply(2));
    EXPECT_FALSE(StubWindow::made[1].description.Contains("DOES NOT APPEAR"));
    // The describe menu text and its state.
    wxString text;
    EXPECT_TRUE(list->SetMenuTextForSelection(&text, IDS_LIST_DESCRIBE_CAPTION));
    EXPECT_EQ(text, "Description of client0002");
    state.m_ServerState.SetBusyFlag(true);
    EXPECT_FALSE(list->SetMenuTextForSelection(&text, IDS_LIST_DESCRIBE_CAPTION));
    state.m_ServerState.SetBusyFlag(false);
}
