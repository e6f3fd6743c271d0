// The selection rules of the multi-selection tree, as a table of user
// actions on a three-level tree and the selection they leave.
#include "FakeTree.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using Key = CMultiSelTreeLogic::Key;

// P (A B C D E, A holding a1 a2), Q (X Y).
void Build(FakeTree& t)
{
    const TreeItem p = t.Add("P");
    for (const char* n : {"A", "B", "C", "D", "E"})
        t.Add(n, p);
    // A is looked up by name because the loop above keeps no handles, so it has to be in the tree
    // by now.
    t.Add("a1", t["A"]);
    t.Add("a2", t["A"]);
    const TreeItem q = t.Add("Q");
    t.Add("X", q);
    t.Add("Y", q);
}

Key KeyNamed(const std::string& s)
{
    // An unknown name makes at() throw, so a misspelt key in a script cannot pass unnoticed.
    static const std::map<std::string, Key> keys{
        {"Shift", Key::Shift},   {"Ctrl", Key::Control},
        {"Down", Key::Down},     {"Up", Key::Up},
        {"Home", Key::Home},     {"End", Key::End},
        {"Tab", Key::Tab},       {"Enter", Key::Enter},
        {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown},
        {"x", Key::Other}};
    return keys.at(s);
}

// One action a line: "click A", "ctrl A", "shift A", "press A" (left
// button down only), "move 40" (mouse x with the button held),
// "release", "key Shift", "up Shift", "enter", "collapse P",
// "expand P", "delete B", "veto B".
void Act(FakeTree& t, CMultiSelTreeLogic& s, const std::string& script)
{
    std::istringstream in(script);
    std::string verb, arg;
    // Both stay false, so a move in a script reports no modifier key. The drag test calls
    // OnMouseMove itself where Ctrl has to be held.
    bool ctrl = false, shift = false;
    while (in >> verb)
    {
        // This verb and "enter" take no argument. They are handled before the argument is read,
        // which would otherwise swallow the next verb.
        if (verb == "release")
        {
            s.OnLButtonUp();
            continue;
        }
        if (verb == "enter")
        {
            s.OnEnterChar();
            continue;
        }
        in >> arg;
        if (verb == "click" || verb == "ctrl" || verb == "shift" || verb == "press")
        {
            // Presses land at x 10, the point that a later move is measured from: "move 12" is
            // still inside the drag rectangle, "move 13" is outside.
            s.OnLButtonDown(t[arg], true, verb == "ctrl", verb == "shift", {10, 10});
            if (verb != "press") s.OnLButtonUp();
        }
        else if (verb == "move")
            s.OnMouseMove({std::stoi(arg), 10}, true, ctrl, shift);
        else if (verb == "key")
        {
            // False means that the logic has dealt with the key, so the control's default handling
            // must not run as well.
            if (!s.OnKeyDown(KeyNamed(arg))) continue;
            // The control's default handling: plain Up and Down move the
            // caret one sibling.
            if (KeyNamed(arg) == Key::Down || KeyNamed(arg) == Key::Up)
            {
                const TreeItem from = t.caret;
                const TreeItem to =
                    KeyNamed(arg) == Key::Down ? t.GetNextSibling(from) : t.GetPrevSibling(from);
                // At the first or last sibling there is nowhere to go; the caret stays and the
                // logic gets no call.
                if (to)
                {
                    // The caret moves first and the logic is told afterwards, so it finds the
                    // tree's caret already on the new item.
                    t.SetCaret(to);
                    s.OnCaretChangedByKeyboard(to);
                }
            }
        }
        else if (verb == "up")
            s.OnKeyUp(KeyNamed(arg));
        else if (verb == "collapse" || verb == "expand")
            s.OnItemExpanding(t[arg], verb == "expand");
        else if (verb == "delete")
            s.OnDeleteItem(t[arg], false);
        else if (verb == "veto")
            t.vetoed.insert(t[arg]);
        else
            FAIL() << "unknown action " << verb;
    }
}

// Names the items in the logic's own list. FakeTree::Shown() names those whose state bits are set,
// and the table compares both with the same text.
std::string SelectedNames(FakeTree& t, const CMultiSelTreeLogic& s)
{
    std::vector<std::string> names;
    for (TreeItem i : s.Selection())
        names.push_back(t.Name(i));
    return FakeTree::Join(names);
}

// An empty caret or anchor skips that check, but an empty selected is a real expectation: nothing
// may be left selected.
struct Row
{
    const char* name;
    const char* script;
    const char* selected; // sorted names
    const char* caret;    // the Shift+key caret; "" not checked
    const char* anchor;   // "" not checked
};

// After a shift-click the anchor is the lower end of the run: C for A to C, D for D up to B. The
// trim rows start from a broken selection: with A and C selected and the caret on C, the first
// Shift+Down drops A, which does not touch C, and adds D. The next one in the same Shift press
// trims nothing and adds E, giving C D E. A vetoed item is passed over: from B with C vetoed, the
// first Down moves only the caret and the second adds D.
const Row kRows[] = {
    {"shift-click selects the run", "click A shift C", "A B C", "", "C"},
    {"shift-click upwards", "click D shift B", "B C D", "", "D"},
    {"shift-click under another parent adds nothing", "click A shift C shift X", "A B C", "", "C"},
    {"shift-click a child of A adds nothing", "click B shift a1", "B", "", "B"},
    {"shift-click without anchor selects the item", "shift C", "C", "", "C"},
    {"plain click replaces", "click A shift C click E", "E", "", "E"},
    {"click on a selected item of three keeps it only", "click A shift C press B release", "B", "",
     "B"},
    {"a press inside the drag rectangle is still a click",
     "click A shift C press B move 12 release", "B", "", "B"},
    {"ctrl-click toggles on", "click A ctrl C", "A C", "", "C"},
    {"ctrl-click on a selected item deselects it", "click A ctrl C ctrl A", "C", "", "C"},
    {"ctrl-click on a vetoed item changes nothing", "click A veto C ctrl C", "A", "", "A"},
    {"shift-click on a vetoed item changes nothing", "click A veto C shift C", "A", "", "A"},
    {"shift+down from B and C", "click B ctrl C key Shift key Down", "B C D", "D", ""},
    {"shift+down then up twice", "click B ctrl C key Shift key Down key Up key Up", "B", "B", "B"},
    {"trim of a broken run", "click A ctrl C key Shift key Down", "C D", "D", "D"},
    {"trim upwards keeps the run below", "click E ctrl C ctrl D key Shift key Up", "C D E", "C",
     ""},
    {"trim only once per Shift press", "click A ctrl C key Shift key Down key Down", "C D E", "E",
     ""},
    {"shift+up stops at the first sibling", "click B key Shift key Up key Up key Up", "A B", "A",
     ""},
    {"shift+home walks to the first sibling", "click D key Shift key Home", "A B C D", "A", ""},
    {"shift+end walks to the last sibling", "click B key Shift key End", "B C D E", "E", ""},
    {"shift+down onto a vetoed item moves the caret only",
     "click B veto C key Shift key Down key Down", "B D", "D", ""},
    {"plain down selects the next item", "click B ctrl C move 0 key Down", "D", "", "D"},
    {"plain down after ctrl released", "click B key Ctrl up Ctrl key Down", "C", "", "C"},
    {"ctrl+down scrolls only", "click B key Ctrl key Down", "B", "", "B"},
    {"collapsing the parent empties the selection", "click A shift C collapse P", "", "", ""},
    {"collapsing the grandparent empties it too", "click a1 collapse P", "", "", ""},
    {"collapsing another branch keeps it", "click A shift C collapse Q", "A B C", "", "C"},
    {"expanding a child of the level keeps it", "click A shift C expand A", "A B C", "", "C"},
    {"deleting a selected item removes it", "click A shift C delete B", "A C", "", "A"},
    {"deleting the last selected item", "click B delete B", "", "", ""},
};

TEST(MultiSelTreeLogic, SelectionTable)
{
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.name);
        // Each row gets its own tree and logic, so vetoes, held keys and anchors do not carry
        // over.
        FakeTree t;
        Build(t);
        CMultiSelTreeLogic s(t);
        Act(t, s, row.script);
        EXPECT_EQ(SelectedNames(t, s), row.selected);
        EXPECT_EQ(t.Shown(), row.selected) << "state bits differ from the selection";
        if (*row.caret)
        {
            EXPECT_EQ(t.Name(s.m_hCaret), row.caret);
        }
        if (*row.anchor)
        {
            EXPECT_EQ(t.Name(s.m_hAnchor), row.anchor);
        }
        // With nothing selected, the anchor and the level's parent must be gone too. A leftover
        // anchor would turn the next shift-click into a run instead of selecting the one item.
        if (!*row.selected)
        {
            EXPECT_EQ(s.m_hAnchor, 0u);
            EXPECT_EQ(s.m_hSelParent, 0u);
        }
    }
}

TEST(MultiSelTreeLogic, EnterActivatesTheFirstSelectedItem)
{
    FakeTree t;
    Build(t);
    CMultiSelTreeLogic s(t);
    // Enter with an empty selection activates nothing, so the single entry counted below comes
    // from the second script.
    Act(t, s, "enter");
    EXPECT_TRUE(t.activated.empty());
    Act(t, s, "click D ctrl B ctrl C enter");
    ASSERT_EQ(t.activated.size(), 1u);
    EXPECT_EQ(t.Name(t.activated[0]), "D"); // not the anchor C
}

TEST(MultiSelTreeLogic, DragLeavesTheRectangleWithTheWholeSelection)
{
    FakeTree t;
    Build(t);
    CMultiSelTreeLogic s(t);
    // The press on B leaves A, B and C selected until the button's fate is known. The move to 13
    // passes the right edge at 12 and starts the drag with all three.
    Act(t, s, "click A shift C press B move 13");
    ASSERT_EQ(t.dragged.size(), 1u);
    // The entry holds the pressed item, a colon and the selection as it was when the drag began.
    EXPECT_EQ(t.dragged[0], "B:A B C");
    EXPECT_EQ(SelectedNames(t, s), "B"); // after the drag, as after a click
    EXPECT_FALSE(s.IsClickPending());
    // The rectangle reaches 2 to each side of the press at x 10 and keeps its values after the
    // drag.
    EXPECT_EQ(s.m_rcDragStart.left, 8);
    EXPECT_EQ(s.m_rcDragStart.right, 12);

    // Ctrl+press on a selected item: the drag first, then the deselection.
    Act(t, s, "ctrl D");
    // Called directly because a script's "press" cannot hold Ctrl. B and D are selected at this
    // point.
    s.OnLButtonDown(t["D"], true, true, false, {10, 10});
    s.OnMouseMove({30, 10}, true, true, false);
    EXPECT_EQ(t.dragged.back(), "D:B D");
    EXPECT_EQ(SelectedNames(t, s), "B");
}

TEST(MultiSelTreeLogic, DragRectangleStaysOnScreen)
{
    FakeTree t;
    Build(t);
    CMultiSelTreeLogic s(t);
    // From the point (1, 0) the left edge would be -1 and the top -2, and both are cut to 0. The
    // right edge is still 1 + 2 = 3.
    s.OnLButtonDown(t["A"], true, false, false, {1, 0});
    EXPECT_EQ(s.m_rcDragStart.left, 0);
    EXPECT_EQ(s.m_rcDragStart.top, 0);
    EXPECT_EQ(s.m_rcDragStart.right, 3);
}

TEST(MultiSelTreeLogic, PressesBesideTheItemGoToTheControl)
{
    FakeTree t;
    Build(t);
    CMultiSelTreeLogic s(t);
    // The second argument says whether the press hit the item itself. True as the result leaves
    // the press to the control.
    EXPECT_TRUE(s.OnLButtonDown(t["A"], false, false, false, {}));
    EXPECT_TRUE(s.Selection().empty());
    EXPECT_FALSE(s.OnLButtonDown(0, true, false, false, {}));
    EXPECT_TRUE(s.OnLButtonDown(FakeTree::kRoot, true, false, false, {}));
    EXPECT_TRUE(s.Selection().empty());
}

TEST(MultiSelTreeLogic, RefusedStateChangeKeepsTheSelection)
{
    FakeTree t;
    Build(t);
    CMultiSelTreeLogic s(t);
    Act(t, s, "click A");
    // A refused item fails when its state bit is set, and the anchor still moves to it. With a
    // vetoed item the anchor stays where it was, as the table shows.
    t.refused.insert(t["C"]);
    EXPECT_FALSE(s.SetSelectState(t["C"], true));
    EXPECT_EQ(SelectedNames(t, s), "A");
    EXPECT_EQ(t.Name(s.m_hAnchor), "C"); // anchor and level follow all the same
    // A refused press selects nothing and starts no drag.
    Act(t, s, "press C move 40 release");
    // The move to 40 is far outside the rectangle, so only the failed press can have kept the drag
    // from starting.
    EXPECT_TRUE(t.dragged.empty());
}

TEST(MultiSelTreeLogic, StatusTextAndBulkSelection)
{
    FakeTree t;
    Build(t);
    CMultiSelTreeLogic s(t);
    Act(t, s, "click A shift C");
    EXPECT_EQ(t.message, 3);
    Act(t, s, "click D");
    EXPECT_EQ(t.message, 0);
    s.m_bBulkSelect = true;
    // Cleared so that a caret move during bulk selection would show up below.
    t.caret = 0;
    s.SetSelectState(t["E"], true);
    EXPECT_EQ(t.message, 0); // no text per item
    EXPECT_EQ(t.caret, 0u);  // and no caret move
    s.m_bBulkSelect = false;
    s.ShowSelectionCount();
    // The count covers D from the click and E from the bulk call; one explicit call after the bulk
    // run replaces a text per item.
    EXPECT_EQ(t.message, 2);
}

TEST(MultiSelTreeLogic, CtrlTabMovesToTheNextPane)
{
    FakeTree t;
    Build(t);
    CMultiSelTreeLogic s(t);
    Act(t, s, "click B key Ctrl key Shift key Tab");
    ASSERT_EQ(t.nextPane.size(), 1u);
    EXPECT_TRUE(t.nextPane[0]);
    // The script releases no key, so Tab itself must have cleared the flags. Left set, they would
    // make the next plain key count as a Ctrl or Shift key.
    EXPECT_FALSE(s.m_bCtrlDown || s.m_bShiftDown || s.m_bTrimPending);
}

TEST(MultiSelTreeLogic, FocusHidesAndShowsTheSelection)
{
    FakeTree t;
    Build(t);
    CMultiSelTreeLogic s(t);
    Act(t, s, "click A shift B");
    // Losing the focus this way clears only the state bits. The list keeps its two items, and
    // OnSetFocus can show them again from it.
    s.OnKillFocus(false);
    EXPECT_EQ(t.Shown(), "");
    EXPECT_EQ(s.GetSelectedCount(), 2);
    s.OnSetFocus(false, false);
    EXPECT_EQ(t.Shown(), "A B");
    s.OnKillFocus(true);
    EXPECT_EQ(t.Shown(), "A B");
}
} // namespace
