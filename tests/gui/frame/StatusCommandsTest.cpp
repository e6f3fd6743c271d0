// The status pane's commands: copying and finding with level names, the
// path of a row, going to the file in the pending pane, the switches of
// its context menu and the tooltips of rows too long to read.
#include "CMainFrame.h"
#include "CQxPaneView.h"
#include "CQxStartupOperations.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/clipbrd.h>
#include <wx/menu.h>

using guiplatform::CommandIds::ToWx;

namespace
{
std::wstring Text(uint32_t id)
{
    return guiplatform::LoadStringResource(id).ToStdWstring();
}

// The pending pane as the status pane's command reaches it.
struct PendingSearch : CQxStartupOperations
{
    int FindOpenedFile(const std::wstring& path, bool own, bool others, bool keep) override
    {
        asked.push_back(path);
        EXPECT_TRUE(own && others && !keep);
        return found;
    }
    std::vector<std::wstring> asked;
    int found = -1;
};

struct StatusCommands : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        Open();
        pane = frame->GetStatusPane();
        pane->Clear();
    }
    void Rows(const std::vector<std::pair<int, std::wstring>>& rows)
    {
        pane->Clear();
        for (const auto& [level, text] : rows)
            pane->AddRow(text, level, false, false, true);
    }
    void Select(std::initializer_list<long> rows)
    {
        for (long i = 0; i < pane->GetItemCount(); ++i)
            pane->SetItemState(i, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        for (long r : rows)
            pane->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    std::vector<long> Selected() const
    {
        std::vector<long> out;
        for (long i = pane->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
             i = pane->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            out.push_back(i);
        return out;
    }
    bool Command(uint32_t id)
    {
        wxCommandEvent e(wxEVT_MENU, ToWx(id));
        e.SetEventObject(pane);
        return pane->ProcessWindowEventLocally(e);
    }
    bool Enabled(uint32_t id)
    {
        wxUpdateUIEvent e(ToWx(id));
        e.SetEventObject(pane);
        pane->ProcessWindowEventLocally(e);
        return e.GetEnabled();
    }
    CStatusView* pane = nullptr;
};
} // namespace

TEST(StatusRowPath, TheFirstPathOfARow)
{
    struct Row
    {
        std::wstring row, path;
    };
    const Row rows[] = {
        {L"  //depot/a/b.txt#3 - updating /ws/b.txt", L"//depot/a/b.txt#3 - updating "},
        {L"  //depot/a/b.txt#3 - updating C:\\ws\\b.txt", L"//depot/a/b.txt#3 - updating "},
        {L"/ws/b.txt - opened for edit", L"/ws/b.txt - opened for edit"},
        {L"Error: //depot/p/... - no such file(s).  ", L"//depot/p/... - no such file(s)."},
        {L"//depot/a#1 - branch from //depot/b#2", L"//depot/a#1 - branch from "},
        {L"Info: done /home/me/x.c\r\n", L"/home/me/x.c"},
        {L"nothing here  ", L"nothing here"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CStatusView::ExtractPath(r.row), r.path) << r.row.c_str();
}

TEST_F(StatusCommands, CopyAndFindUseTheLevelNames)
{
    Rows({{0, L"info row"}, {2, L"a warning"}, {3, L"disk full"}, {6, L"more"}});
    Select({0, 1, 2, 3});
    EXPECT_EQ(pane->GetRowsText(true), Text(IDS_STATUS_LEVEL_INFO) + L"info row\r\n" +
                                           Text(IDS_STATUS_LEVEL_WARNING) + L"a warning\r\n" +
                                           Text(IDS_STATUS_LEVEL_ERROR) + L"disk full\r\n" +
                                           L"    more\r\n");
    // The level-3 row is found by the error's name and by the warning's.
    for (uint32_t name : {IDS_STATUS_LEVEL_ERROR, IDS_STATUS_LEVEL_WARNING})
    {
        Select({2});
        EXPECT_TRUE(pane->OnFindText(0x1, Text(name))) << name;
        EXPECT_EQ(Selected(), std::vector<long>{2});
    }
    // Downwards from the first selected row, case folded unless asked.
    Select({0});
    EXPECT_TRUE(pane->OnFindText(0x1, L"A WARNING"));
    EXPECT_EQ(Selected(), std::vector<long>{1});
    Select({0});
    EXPECT_FALSE(pane->OnFindText(0x5, L"A WARNING"));
    EXPECT_EQ(Selected(), std::vector<long>{0});
    // From the next row: the last row finds nothing and stays selected.
    Select({3});
    EXPECT_FALSE(pane->OnFindText(0x80000001u, L"more"));
    EXPECT_EQ(Selected(), std::vector<long>{3});
    // Upwards from the last selected one; nothing selected: not found.
    Select({1, 3});
    EXPECT_TRUE(pane->OnFindText(0x0, L"info"));
    EXPECT_EQ(Selected(), std::vector<long>{0});
    Select({});
    EXPECT_FALSE(pane->OnFindText(0x1, L"info"));

    // Copy puts the selected rows on the clipboard; a long row is cut.
    // The menu bar's copy reaches the pane while it is the active view.
    Rows({{1, std::wstring(1100, L'x')}});
    Select({0});
    CQxPaneView::DeactivateActiveView();
    wxCommandEvent copy(wxEVT_MENU, ToWx(ID_EDIT_COPY));
    frame->ProcessWindowEvent(copy);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    EXPECT_EQ(data.GetText().ToStdWstring(),
              Text(IDS_STATUS_LEVEL_DONE) + std::wstring(1022, L'x') + L"\r\n");
}

TEST_F(StatusCommands, FindInPendingUsesTheRowsDepotPath)
{
    auto search = std::make_unique<PendingSearch>();
    PendingSearch* pending = search.get();
    frame->SetStartupOperations(std::move(search));
    Rows({{0, L"  //depot/a/b.txt#3 - updating /ws/b.txt"},
          {0, L"//depot/p/... - no such file(s)."},
          {0, L"no path at all"}});
    Select({0});
    EXPECT_TRUE(Enabled(ID_STATUS_FIND_IN_DEPOT));
    EXPECT_TRUE(Enabled(ID_STATUS_FIND_IN_PENDING));
    Command(ID_STATUS_FIND_IN_PENDING);
    EXPECT_EQ(pending->asked, std::vector<std::wstring>{L"//depot/a/b.txt"});
    // Not found: the message pane says so.
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), Text(IDS_STATUS_NOT_IN_PENDING));
    // A wildcard path goes to the depot pane only.
    Select({1});
    EXPECT_TRUE(Enabled(ID_STATUS_FIND_IN_DEPOT));
    EXPECT_FALSE(Enabled(ID_STATUS_FIND_IN_PENDING));
    // No path, or two rows: neither.
    Select({2});
    EXPECT_FALSE(Enabled(ID_STATUS_FIND_IN_DEPOT));
    Select({0, 1});
    EXPECT_FALSE(Enabled(ID_STATUS_FIND_IN_DEPOT));
    EXPECT_TRUE(Enabled(ID_STATUS_SELECTION_ONLY));
    Select({});
    EXPECT_FALSE(Enabled(ID_STATUS_SELECTION_ONLY));
}

TEST_F(StatusCommands, TheContextMenuShowsAndFlipsTheSwitches)
{
    struct Shown
    {
        bool trace, time, all;
        wxPoint at;
        int items;
    };
    std::vector<Shown> shown;
    CStatusView::SetContextMenuHook(
        [&](wxMenu& menu, const wxPoint& at)
        {
            EXPECT_TRUE(frame->m_bContextMenuOpen);
            auto checked = [&](uint32_t id) { return menu.FindItem(ToWx(id))->IsChecked(); };
            shown.push_back({checked(ID_STATUS_TRACE), checked(ID_STATUS_TIME_STAMPS),
                             checked(ID_STATUS_SHOW_ALL), at, int(menu.GetMenuItemCount())});
        });
    settings->SetShowStatusMsgs(1);
    Command(ID_STATUS_TRACE);
    pane->ShowContextMenu(wxPoint(300, 400));
    Command(ID_STATUS_TIME_STAMPS);
    Command(ID_STATUS_TRACE);
    // The menu key gives no point: the pane's top left corner.
    pane->ShowContextMenu(wxPoint(-1, -1));
    CStatusView::SetContextMenuHook(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].trace);
    EXPECT_FALSE(shown[0].time);
    EXPECT_TRUE(shown[0].all);
    EXPECT_EQ(shown[0].at, wxPoint(300, 400));
    EXPECT_FALSE(shown[1].trace);
    EXPECT_TRUE(shown[1].time);
    EXPECT_EQ(shown[1].at, pane->ClientToScreen(wxPoint(0, 0)));
    EXPECT_GT(shown[0].items, 8);
    EXPECT_FALSE(frame->m_bContextMenuOpen);
    EXPECT_EQ(settings->m_ShowStatusTime.load(), 1);
    EXPECT_EQ(settings->m_ShowCommandTrace.load(), 0);
}

TEST_F(StatusCommands, LongRowsGetTheirTextAsATooltip)
{
    struct Row
    {
        size_t chars;
        int extent, width;
        bool tip;
    };
    const Row rows[] = {
        {49, 5000, 300, false}, {50, 299, 300, false},   {50, 300, 300, true},
        {50, 1700, 4000, true}, {80, 1699, 4000, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CStatusView::RowNeedsTip(std::wstring(r.chars, L'x'), r.extent, r.width), r.tip)
            << r.chars << " " << r.extent << " " << r.width;

    // The second hit on the same row shows it.
    Resize(500, 400);
    const std::wstring longRow(400, L'w');
    Rows({{0, longRow}, {0, L"short"}});
    wxRect first;
    ASSERT_TRUE(pane->GetItemRect(0, first));
    const wxPoint on = first.GetPosition() + wxPoint(5, first.height / 2);
    EXPECT_TRUE(pane->ToolHitTest(on).empty());
    EXPECT_EQ(pane->ToolHitTest(on).ToStdWstring(), longRow);
    settings->SetShowTruncTooltip(0);
    EXPECT_TRUE(pane->ToolHitTest(on).empty());
}
