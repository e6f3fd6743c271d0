// The multi-selection tree under real clicks and keys, and its sort.
#include "CMultiSelTreeCtrl.h"
#include "ControlsFixture.h"

#include <map>

namespace
{
class StatusLink : public CMultiSelTreeCtrl::FrameLink
{
public:
    void SetMessageText(const wxString& t) override { text = t; }
    void SetActivePaneView(wxWindow*, bool shift) override { panes.push_back(shift); }
    wxString text;
    std::vector<bool> panes;
};

class TestTree : public CMultiSelTreeCtrl
{
public:
    using CMultiSelTreeCtrl::CMultiSelTreeCtrl;
    std::vector<wxString> activated;
    std::vector<wxString> vetoed;
    std::vector<wxString> hovered;

protected:
    void ShowHoverInfo(const wxTreeItemId& item) override
    {
        hovered.push_back(item.IsOk() ? GetItemText(item) : wxString("-"));
        CMultiSelTreeCtrl::ShowHoverInfo(item);
    }
    void ActivateItem(const wxTreeItemId& item) override { activated.push_back(GetItemText(item)); }
    bool OkToSelect(const wxTreeItemId& item) override
    {
        return std::find(vetoed.begin(), vetoed.end(), GetItemText(item)) == vetoed.end();
    }
};

class TreeFixture : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        CMultiSelTreeCtrl::SetFrameLink(&link);
        tree = new TestTree(frame, wxID_ANY, wxPoint(0, 0), frame->GetClientSize());
        // P (A B C D E; A holds a1 a2), Q (X Y).
        const wxTreeItemId root = tree->GetRootItem();
        items["P"] = tree->AppendItem(root, "P");
        for (const char* n : {"A", "B", "C", "D", "E"})
            items[n] = tree->AppendItem(items["P"], n);
        items["a1"] = tree->AppendItem(items["A"], "a1");
        items["a2"] = tree->AppendItem(items["A"], "a2");
        items["Q"] = tree->AppendItem(root, "Q");
        items["X"] = tree->AppendItem(items["Q"], "X");
        tree->Expand(items["P"]);
        tree->Expand(items["A"]);
        tree->Expand(items["Q"]);
        tree->SetFocus();
        Settle();
    }
    void TearDown() override
    {
        CMultiSelTreeCtrl::SetFrameLink(nullptr);
        ControlsFixture::TearDown();
    }
    // The middle of the item's label on the screen.
    wxPoint At(const char* name)
    {
        wxRect r;
        EXPECT_TRUE(tree->GetBoundingRect(items[name], r, true)) << name;
        return tree->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    }
    void Click(const char* name, int modifiers = wxMOD_NONE)
    {
        if (modifiers & wxMOD_SHIFT) sim.KeyDown(WXK_SHIFT);
        if (modifiers & wxMOD_CONTROL) sim.KeyDown(WXK_CONTROL);
        Settle();
        sim.MouseMove(At(name));
        Settle();
        sim.MouseClick();
        Settle();
        if (modifiers & wxMOD_CONTROL) sim.KeyUp(WXK_CONTROL);
        if (modifiers & wxMOD_SHIFT) sim.KeyUp(WXK_SHIFT);
        Settle();
    }
    void Key(int code, int modifiers = wxMOD_NONE)
    {
        sim.Char(code, modifiers);
        Settle();
    }
    std::string Selected()
    {
        std::vector<std::string> names;
        for (int i = 0; i < tree->GetSelectedCount(); ++i)
            names.push_back(tree->GetItemText(tree->GetSelectedItem(i)).ToStdString());
        std::sort(names.begin(), names.end());
        std::string s;
        for (auto& n : names)
            s += (s.empty() ? "" : " ") + n;
        return s;
    }

    StatusLink link;
    TestTree* tree = nullptr;
    std::map<std::string, wxTreeItemId> items;
    wxUIActionSimulator sim;
};

TEST_F(TreeFixture, ClicksAndKeysFollowTheSelectionRules)
{
    Click("A");
    EXPECT_EQ(Selected(), "A");
    Click("C", wxMOD_SHIFT);
    EXPECT_EQ(Selected(), "A B C");
    EXPECT_EQ(link.text, "3 items selected");
    EXPECT_TRUE(tree->GetItemBackgroundColour(items["B"]).IsOk()); // shown selected
    Click("X", wxMOD_SHIFT);                                       // another parent
    EXPECT_EQ(Selected(), "A B C");

    // A click on a selected item of three, released without moving.
    Click("B");
    EXPECT_EQ(Selected(), "B");
    EXPECT_FALSE(tree->GetItemBackgroundColour(items["A"]).IsOk());

    Click("C", wxMOD_CONTROL);
    EXPECT_EQ(Selected(), "B C");
    // Shift held through the three steps.
    sim.KeyDown(WXK_SHIFT);
    Settle();
    Key(WXK_DOWN);
    EXPECT_EQ(Selected(), "B C D");
    EXPECT_EQ(tree->GetItemText(CMultiSelTreeCtrl::FromItem(tree->Logic().m_hCaret)), "D");
    Key(WXK_UP);
    Key(WXK_UP);
    sim.KeyUp(WXK_SHIFT);
    Settle();
    EXPECT_EQ(Selected(), "B");
    EXPECT_EQ(tree->GetItemText(CMultiSelTreeCtrl::FromItem(tree->Logic().m_hCaret)), "B");

    // The trim: A and C selected, B not.
    Click("A");
    Click("C", wxMOD_CONTROL);
    Key(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ(Selected(), "C D");

    // Plain Down: the item below alone.
    Key(WXK_DOWN);
    EXPECT_EQ(Selected(), "E");
}

TEST_F(TreeFixture, EnterActivatesAndCollapsingEmptiesTheSelection)
{
    Key(WXK_RETURN);
    EXPECT_TRUE(tree->activated.empty());
    Click("D");
    Click("B", wxMOD_CONTROL);
    Key(WXK_RETURN);
    ASSERT_EQ(tree->activated.size(), 1u);
    EXPECT_EQ(tree->activated[0], "D");

    Click("C", wxMOD_SHIFT); // D stays: a range only adds
    EXPECT_EQ(Selected(), "B C D");
    tree->Collapse(items["P"]);
    Settle();
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(link.text, "Ready");
}

TEST_F(TreeFixture, VetoedItemsAndTheButtonSelectNothing)
{
    tree->vetoed.push_back("C");
    Click("B");
    Click("C", wxMOD_CONTROL);
    EXPECT_EQ(Selected(), "B");
    // A click on the expand button collapses without selecting.
    wxRect r;
    ASSERT_TRUE(tree->GetBoundingRect(items["A"], r, false));
    int flags = 0;
    wxPoint button;
    for (int x = r.x; x < r.x + r.width; ++x)
        if (tree->HitTest(wxPoint(x, r.y + r.height / 2), flags).IsOk() &&
            (flags & wxTREE_HITTEST_ONITEMBUTTON))
        {
            button = wxPoint(x + 2, r.y + r.height / 2);
            break;
        }
    ASSERT_NE(button, wxPoint()) << "no expand button found";
    sim.MouseMove(tree->ClientToScreen(button));
    Settle();
    sim.MouseClick();
    Settle();
    EXPECT_FALSE(tree->IsExpanded(items["A"]));
    EXPECT_EQ(Selected(), "B");
}

TEST_F(TreeFixture, DeletingItemsLeavesTheSelection)
{
    Click("A");
    Click("C", wxMOD_SHIFT);
    tree->Delete(items["B"]);
    EXPECT_EQ(Selected(), "A C");
    tree->DeleteAllItems();
    EXPECT_EQ(tree->GetSelectedCount(), 0);
    EXPECT_EQ(tree->Logic().m_hSelParent, 0u);
    EXPECT_TRUE(tree->GetRootItem().IsOk());
}

TEST_F(TreeFixture, HoverContextMenuScrollingAndScreenshot)
{
    Click("B");
    tree->hovered.clear();
    sim.MouseMove(At("D"));
    Settle();
    // The pointer's motion can reach the window after the input queue is
    // empty on a loaded display server.
    ASSERT_TRUE(PumpUntil([&] { return !tree->hovered.empty(); }, 5000));
    EXPECT_EQ(tree->hovered.back(), "D");
    EXPECT_EQ(link.text, "Ready");

    // The keyboard's menu: the first selected item at the centre; after a
    // right click the item under the click.
    wxTreeItemId item;
    wxPoint point(0, 0);
    tree->GetContextMenuTarget(item, point);
    EXPECT_EQ(tree->GetItemText(item), "B");
    EXPECT_EQ(point, wxPoint(tree->GetClientSize().x / 2, tree->GetClientSize().y / 2));
    tree->Logic().m_bMenuAtClick = true;
    point = At("E");
    tree->GetContextMenuTarget(item, point);
    EXPECT_EQ(tree->GetItemText(item), "E");
    EXPECT_FALSE(tree->Logic().m_bMenuAtClick);

    // Line scrolling: up at the top does nothing; down and up again.
    for (int i = 0; i < 60; ++i)
        tree->AppendItem(items["Q"], wxString::Format("file%02d", i));
    Settle();
    const wxTreeItemId top = tree->GetFirstVisibleItem();
    EXPECT_FALSE(tree->ScrollLines(1));
    EXPECT_TRUE(tree->ScrollLines(-1));
    Settle();
    EXPECT_NE(tree->GetFirstVisibleItem(), top);
    EXPECT_TRUE(tree->ScrollLines(1));
    Settle();
    EXPECT_EQ(tree->GetFirstVisibleItem(), top);
    tree->ScrollToTop(items["X"]);
    Settle();
    // At the top, give or take the control's scroll step.
    wxRect r;
    ASSERT_TRUE(tree->GetBoundingRect(items["X"], r));
    EXPECT_GE(r.y, -r.height);
    EXPECT_LT(r.y, r.height) << "X is not at the top";
    tree->ScrollToTop(items["P"]);

    // The screenshot: a run of three, the hover frame on E.
    Click("A");
    Click("C", wxMOD_SHIFT);
    tree->SetHoverItem(items["E"]); // the panes' hover hook frames an item
    sim.MouseMove(At("E"));
    Settle();
    EXPECT_EQ(tree->Logic().m_hHoverItem, CMultiSelTreeCtrl::ToItem(items["E"]));
    SaveScreenshot("quorl-multiseltree.png", frame, true);
    EXPECT_TRUE(frame->IsShownOnScreen());
}

struct FileData : wxTreeItemData, CQxTreeFileItem
{
    explicit FileData(const wchar_t* t, bool u = false) : text(t), unresolved(u) {}
    std::wstring text;
    bool unresolved;
    bool IsUnresolved() const override { return unresolved; }
    bool IsResolved() const override { return false; }
    int GetMyOpenAction() const override { return 0; }
    int GetOtherOpenAction() const override { return 0; }
    std::wstring GetFormattedChangeFile(bool, bool) const override { return text; }
};

std::vector<std::string> Children(CMultiSelTreeCtrl* tree, const wxTreeItemId& item)
{
    std::vector<std::string> names;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
         c = tree->GetNextChild(item, cookie))
        names.push_back(tree->GetItemText(c).ToStdString());
    return names;
}

TEST_F(TreeFixture, SortFromTheTopByLevels)
{
    tree->DeleteAllItems();
    const wxTreeItemId root = tree->GetRootItem();
    const wxTreeItemId top2 = tree->AppendItem(root, "zeta");
    const wxTreeItemId top1 = tree->AppendItem(root, "Alpha");
    const wxTreeItemId change2 = tree->AppendItem(top1, "change 9");
    tree->AppendItem(top1, "Change 1");
    // Labels that disagree with the file texts: the options decide.
    tree->AppendItem(change2, "1", -1, -1, new FileData(L"//depot/f/b.c#1"));
    tree->AppendItem(change2, "2", -1, -1, new FileData(L"//depot/f/a.h#1"));
    tree->AppendItem(change2, "3", -1, -1, new FileData(L"//depot/f/z.x#1", true));
    tree->AppendItem(change2, "0 folder");
    tree->AppendItem(top2, "b");
    tree->m_bSortByExt = true;
    tree->m_bSortByResolve = true;

    tree->SortChildren(root, false);
    EXPECT_EQ(Children(tree, root), (std::vector<std::string>{"Alpha", "zeta"}));
    EXPECT_EQ(Children(tree, top1), (std::vector<std::string>{"Change 1", "change 9"}));
    // Third level: the item without a state first, then unresolved z.x,
    // then b.c before a.h by extension.
    EXPECT_EQ(Children(tree, change2), (std::vector<std::string>{"0 folder", "3", "1", "2"}));

    // With every option off the children sort by label.
    tree->m_bSortByExt = tree->m_bSortByResolve = false;
    tree->SortChildren(change2, true);
    EXPECT_EQ(Children(tree, change2), (std::vector<std::string>{"0 folder", "1", "2", "3"}));

    // The deferred sort: timer 98 runs once and sorts from the top.
    tree->m_bSortByName = true;
    tree->AppendItem(root, "Beta");
    tree->StartSortTimer();
    EXPECT_EQ(tree->m_nSortTimer, CMultiSelTreeCtrl::kSortTimerId);
    EXPECT_TRUE(PumpUntil([&] { return tree->m_nSortTimer == 0; }, 2000));
    EXPECT_EQ(Children(tree, root), (std::vector<std::string>{"Alpha", "Beta", "zeta"}));
}
} // namespace
