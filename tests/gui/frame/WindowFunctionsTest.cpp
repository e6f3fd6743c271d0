#include "CQxAppState.h"
#include "CQxListBox.h"
#include "GuiTestSupport.h"
#include "QxAppServices.h"
#include "QxWindowFunctions.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct ListBoxFixture : testing::Test
{
    void SetUp() override
    {
        top = new wxFrame(nullptr, wxID_ANY, "list");
        list = new CQxListBox(top, wxID_ANY, wxDefaultPosition, wxSize(200, 150));
        top->Show();
        PumpUntil([this] { return top->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        top->Destroy();
        EXPECT_TRUE(WaitDestroyed(top)) << "the window deleted";
    }
    wxFrame* top = nullptr;
    CQxListBox* list = nullptr;
};

unsigned hookFlags;
int hookX, hookY, hookCalls;
void RecordClick(unsigned flags, int x, int y)
{
    hookFlags = flags;
    hookX = x;
    hookY = y;
    ++hookCalls;
}
} // namespace

TEST_F(ListBoxFixture, ExtentFollowsTheWidestItem)
{
    EXPECT_TRUE(list->GetWindowStyle() & wxLB_HSCROLL);
    const wxString path = "/home/user/work/a/rather/long/path/to/some/file/in/the/workspace.cpp";
    const int shortW = list->ItemWidth("a");
    const int longW = list->ItemWidth(path);
    // The text width plus three borders and 20 pixels of margin.
    EXPECT_GT(shortW, 20);
    EXPECT_GT(longW, shortW);

    EXPECT_EQ(list->AddString("a"), 0);
    EXPECT_EQ(list->m_nHorzExtent, shortW);
    EXPECT_EQ(list->AddString(path), 1);
    EXPECT_EQ(list->m_nHorzExtent, longW);
    EXPECT_TRUE(list->IsShownOnScreen());
    SaveScreenshot("quorl-listbox.png", top);
    // A narrower item never shrinks it.
    EXPECT_EQ(list->InsertString(0, "bb"), 0);
    EXPECT_EQ(list->m_nHorzExtent, longW);
    EXPECT_EQ(list->InsertString(7, "x"), wxNOT_FOUND);
    EXPECT_EQ(list->GetCount(), 3u);

    // Deleting the path measures the rest again; the last item gives 0.
    EXPECT_EQ(list->DeleteString(2), 2);
    EXPECT_EQ(list->m_nHorzExtent, list->ItemWidth("bb"));
    EXPECT_EQ(list->DeleteString(5), wxNOT_FOUND);
    EXPECT_EQ(list->m_nHorzExtent, list->ItemWidth("bb"));
    EXPECT_EQ(list->DeleteString(0), 1);
    EXPECT_EQ(list->m_nHorzExtent, shortW);
    EXPECT_EQ(list->DeleteString(0), 0);
    EXPECT_EQ(list->m_nHorzExtent, 0);

    list->AddString(path);
    EXPECT_EQ(list->ResetContent(), 0);
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_EQ(list->m_nHorzExtent, 0);
}

// Rows appended at once are measured when the extent is asked for; an
// item added meanwhile, a delete and an emptied list keep it right.
TEST_F(ListBoxFixture, AppendedRowsAreMeasuredWhenTheExtentIsAskedFor)
{
    const wxString path = "/home/user/work/a/rather/long/path/to/some/file/in/the/workspace.cpp";
    wxArrayString rows;
    for (const char* text : {"b", "a", "c"})
        rows.Add(text);
    rows.Add(path);
    list->AppendRows(rows);
    EXPECT_EQ(list->GetCount(), 4u);
    EXPECT_EQ(list->m_nHorzExtent, 0) << "nothing measured yet";
    // The path is wider than the box: it shows cut, to be scrolled to.
    EXPECT_TRUE(PumpIdle());
    SaveScreenshot("quorl-listbox-appended.png", top);
    list->AddString("dd");
    EXPECT_EQ(list->GetHorzExtent(), list->ItemWidth(path));
    EXPECT_EQ(list->m_nHorzExtent, list->ItemWidth(path));

    list->AppendRows(rows);
    // The first path goes, the second stays; then the second goes too.
    EXPECT_EQ(list->DeleteString(3), 8);
    EXPECT_EQ(list->GetHorzExtent(), list->ItemWidth(path));
    EXPECT_EQ(list->DeleteString(7), 7);
    EXPECT_EQ(list->GetHorzExtent(), std::max({list->ItemWidth("a"), list->ItemWidth("b"),
                                               list->ItemWidth("c"), list->ItemWidth("dd")}));
    list->AppendRows(rows);
    EXPECT_EQ(list->ResetContent(), 0);
    EXPECT_EQ(list->GetHorzExtent(), 0);
}

// Rows removed in one step: the others keep their order and selection,
// the view stays at the rows it showed, the extent follows the rows left.
TEST_F(ListBoxFixture, RowsRemovedInOneStepKeepTheRestAsTheyWere)
{
    auto* sorted = new CQxListBox(top, wxID_ANY, wxDefaultPosition, wxSize(200, 150),
                                  wxLB_SORT | wxLB_EXTENDED);
    const wxString path = "/home/user/work/a/rather/long/path/to/some/file/in/the/workspace.cpp";
    wxArrayString rows;
    for (int i = 0; i < 40; ++i)
        rows.Add(wxString::Format("row%02d", 39 - i));
    rows.Add(path);
    sorted->AppendRows(rows);
    sorted->SetFirstItem(20);
    ASSERT_TRUE(PumpUntil([&] { return sorted->GetTopItem() > 10; }));
    const wxString first = sorted->GetString(unsigned(sorted->GetTopItem()));
    for (const int row : {1, 22, 30})
        sorted->SetSelection(row);
    // The path (sorted first), a selected row, two rows above the first
    // shown, one twice, and indices out of range.
    wxArrayInt gone;
    for (const int row : {0, 30, 5, 10, 5, 99, -1})
        gone.Add(row);
    EXPECT_EQ(sorted->DeleteRows(gone), 37);
    ASSERT_EQ(sorted->GetCount(), 37u);
    std::vector<wxString> expected;
    for (int i = 0; i < 40; ++i)
        if (i + 1 != 5 && i + 1 != 10 && i + 1 != 30)
            expected.push_back(wxString::Format("row%02d", i));
    for (unsigned i = 0; i < sorted->GetCount(); ++i)
        EXPECT_EQ(sorted->GetString(i), expected[i]) << i;
    wxArrayInt chosen;
    sorted->GetSelections(chosen);
    EXPECT_EQ(std::vector<int>(chosen.begin(), chosen.end()), (std::vector<int>{0, 19}))
        << "row00 and row21 still chosen, row29 gone with its row";
    // The view stays there, not at the top of the list (the toolkit may
    // show a part of the row above).
    const auto firstShown = [&]
    {
        const int at = sorted->GetTopItem();
        return at >= 0 ? sorted->GetString(unsigned(at)) : wxString();
    };
    const auto at = std::find(expected.begin(), expected.end(), first);
    ASSERT_NE(at, expected.end());
    EXPECT_TRUE(PumpUntil([&] { return firstShown() == first || firstShown() == *(at - 1); }))
        << firstShown() << " shown first, not " << first;
    int widest = 0;
    for (const wxString& text : expected)
        widest = std::max(widest, sorted->ItemWidth(text));
    EXPECT_EQ(sorted->GetHorzExtent(), widest) << "measured without the path";
    // Nothing in range removes nothing; everything empties the list.
    wxArrayInt outside;
    outside.Add(37);
    EXPECT_EQ(sorted->DeleteRows(outside), 37);
    EXPECT_EQ(sorted->GetString(0), "row00");
    wxArrayInt all;
    for (int i = 0; i < 37; ++i)
        all.Add(i);
    EXPECT_EQ(sorted->DeleteRows(all), 0);
    EXPECT_EQ(sorted->GetHorzExtent(), 0);
}

TEST_F(ListBoxFixture, RightButtonGoesToTheOwnersHook)
{
    hookCalls = 0;
    wxMouseEvent up(wxEVT_RIGHT_UP);
    up.SetPosition(wxPoint(12, 34));
    up.SetShiftDown(true);
    up.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(hookCalls, 0);

    list->m_pfnRightClick = RecordClick;
    list->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(hookX, 12);
    EXPECT_EQ(hookY, 34);
    EXPECT_EQ(hookFlags, CQxListBox::kKeyShift);
}

TEST(WindowFunctions, LeftCharsKeepsCombiningMarksWithTheirLetter)
{
    // e + combining acute, then a + combining ring and grave.
    const std::wstring text = L"e\u0301a\u030a\u0300z";
    EXPECT_EQ(LeftChars(text, 1), L"e\u0301");
    EXPECT_EQ(LeftChars(text, 2), L"e\u0301a\u030a\u0300");
    EXPECT_EQ(LeftChars(text, 3), text);
    EXPECT_EQ(LeftChars(text, 9), text);
    EXPECT_EQ(LeftChars(text, 0), L"");
    EXPECT_EQ(LeftChars(L"\u00e9t\u00e9", 2), L"\u00e9t");
    // Shown in a window, the cut text keeps the mark on its letter.
    wxFrame* top = new wxFrame(nullptr, wxID_ANY, wxString(LeftChars(text, 1)));
    EXPECT_EQ(top->GetTitle().ToStdWstring(), L"e\u0301");
    top->Destroy();
}

TEST(WindowFunctions, ExplorerCommandFollowsTheSettings)
{
    CQxAppState state;
    CQxAppState* before = GetAppState();
    SetAppState(&state);
    CQxSettings& s = state.m_Settings;
    s.m_Explorer = 0;
    s.m_Use2Panes = 0;
    // Callers append the folder directly.
    EXPECT_EQ(GetExplorerCommand() + L"/home/dir", L"Explorer.exe /home/dir");
    s.m_Use2Panes = 1;
    EXPECT_EQ(GetExplorerCommand(), L"Explorer.exe /e,");
    s.m_Explorer = 1;
    s.m_AltExplorer.Set(L"nautilus ");
    EXPECT_EQ(GetExplorerCommand(), L"nautilus ");
    SetAppState(before);
}
