// A tree of named items for the selection rules: a hidden root, items
// added under parents in order, state bits, a caret and a record of what
// the rules asked of the window.
#pragma once

#include "CMultiSelTreeLogic.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

// Stands in for the window behind the selection rules. Queries are answered from the node map,
// while requests such as scrolling, activation and messages are only recorded in public members
// for a test to read.
class FakeTree : public CMultiSelTreeLogic::Tree
{
public:
    // Zero means no item throughout, so the root takes 1 and added items count up from 2.
    static constexpr TreeItem kRoot = 1;

    FakeTree() { nodes[kRoot] = {}; }

    // The parent must already be in the tree. Names should be unique: a repeated name makes the
    // lookup by name find the newest item.
    TreeItem Add(const std::string& name, TreeItem parent = kRoot)
    {
        const TreeItem id = next++;
        nodes[id].parent = parent;
        nodes[id].name = name;
        nodes[parent].children.push_back(id);
        byName[name] = id;
        return id;
    }
    TreeItem operator[](const std::string& name) const
    {
        auto it = byName.find(name);
        return it == byName.end() ? 0 : it->second;
    }
    std::string Name(TreeItem item) const
    {
        auto it = nodes.find(item);
        return item && it != nodes.end() ? it->second.name : "-";
    }
    // Names of the items whose state has the selected bit, sorted.
    std::string Shown() const
    {
        std::vector<std::string> names;
        for (auto& [id, n] : nodes)
            if (n.state & CMultiSelTreeLogic::kSelected) names.push_back(n.name);
        return Join(names);
    }
    // Takes the list by value because it sorts it; the result does not depend on the order of
    // selection.
    static std::string Join(std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        std::string s;
        for (auto& n : names)
            s += (s.empty() ? "" : " ") + n;
        return s;
    }

    TreeItem GetParent(TreeItem item) override { return item == kRoot ? 0 : nodes[item].parent; }
    TreeItem GetNextSibling(TreeItem item) override { return Sibling(item, 1); }
    TreeItem GetPrevSibling(TreeItem item) override { return Sibling(item, -1); }
    bool IsRoot(TreeItem item) override { return item == kRoot; }
    int GetLabelTop(TreeItem item) override
    {
        // Rows in display order: every item is shown.
        int row = 0, found = -1;
        Walk(kRoot, row, item, found);
        // Rows are 16 high: with A, its child a1 and then B, the tops are 0, 16 and 32. The root
        // has no row and gives -16.
        return found * 16;
    }
    bool SetStateBits(TreeItem item, unsigned bits, unsigned mask) override
    {
        // Items in refused keep their state, which lets a test play a window that rejects the
        // change.
        if (refused.count(item)) return false;
        // Only bits in the mask change: state 5 with bits 2 and mask 3 becomes 4 | 2 = 6.
        nodes[item].state = (nodes[item].state & ~mask) | (bits & mask);
        return true;
    }
    void SetCaret(TreeItem item) override { caret = item; }
    void EnsureVisible(TreeItem) override {}
    // The hidden root is not counted.
    int GetItemCount() override { return static_cast<int>(nodes.size()) - 1; }
    int GetVisibleCount() override { return 10; }
    // Needs at least one top-level item, as does GetLastVisible, which gives the last top-level
    // item and not its children.
    TreeItem GetFirstRoot() override { return nodes[kRoot].children.front(); }
    TreeItem GetLastVisible() override { return nodes[kRoot].children.back(); }
    bool ScrollLines(int n) override
    {
        scrolled += n;
        return n != 0;
    }
    bool OkToSelect(TreeItem item) override { return !vetoed.count(item); }
    void ActivateItem(TreeItem item) override { activated.push_back(item); }
    bool TryBeginDrag(TreeItem item) override
    {
        // Records the item with the selection at that moment, such as "B:A B", so a test can tell
        // whether selection changed before the drag. Returning false reports that no drag began.
        dragged.push_back(Name(item) + ":" + Shown());
        return false;
    }
    void ShowSelectionMessage(int count) override { message = count; }
    void DelayAutoRefresh() override { ++delays; }
    void ActivateNextPane(bool shift) override { nextPane.push_back(shift); }

    std::set<TreeItem> refused, vetoed;
    std::vector<TreeItem> activated;
    std::vector<std::string> dragged;
    std::vector<bool> nextPane;
    TreeItem caret = 0;
    // A message of -1 means none was shown yet, which differs from a count of 0.
    int message = -1, delays = 0, scrolled = 0;

private:
    struct Node
    {
        TreeItem parent = 0;
        std::string name;
        std::vector<TreeItem> children;
        unsigned state = 0;
    };
    TreeItem Sibling(TreeItem item, int dir)
    {
        auto& kids = nodes[nodes[item].parent].children;
        auto it = std::find(kids.begin(), kids.end(), item);
        // Signed, so that stepping back from the first child gives -1 and is caught below as no
        // sibling.
        const long i = (it - kids.begin()) + dir;
        return i < 0 || i >= static_cast<long>(kids.size()) ? 0 : kids[static_cast<size_t>(i)];
    }
    // Visits parents before their children. The row is shared by reference through the recursion,
    // so it keeps counting across subtrees.
    void Walk(TreeItem at, int& row, TreeItem item, int& found)
    {
        for (TreeItem c : nodes[at].children)
        {
            if (c == item) found = row;
            ++row;
            Walk(c, row, item, found);
        }
    }
    std::map<TreeItem, Node> nodes;
    std::map<std::string, TreeItem> byName;
    TreeItem next = 2;
};
