// CMultiSelTreeLogic: the selection rules of the multi-selection tree,
// apart from any window: the selected items in selection order, the
// anchor and its parent (the level of the selection), the caret of a
// Shift+key run, the pending click of a press (a drag or a release
// decides it) and the key flags. The tree itself is reached through
// Tree, which the wx control implements over wxTreeCtrl and tests over a
// table of items.
//
// Item state bits are those a tree item shows: kSelected, kCut, kBold.
// Ranges never cross parents: Shift+click and Shift+keys only select
// siblings of the anchor.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

using TreeItem = uintptr_t; // 0 is no item

class CMultiSelTreeLogic
{
public:
    static constexpr unsigned kSelected = 0x02;
    static constexpr unsigned kCut = 0x04;
    static constexpr unsigned kBold = 0x10;
    static constexpr unsigned kStateMask = kSelected | kCut | kBold;

    enum class Key
    {
        Other,
        Enter,
        Apps,
        Tab,
        Control,
        Shift,
        PageUp,
        PageDown,
        Home,
        End,
        Left,
        Up,
        Right,
        Down,
    };

    struct Point
    {
        int x = 0, y = 0;
    };
    struct Rect
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool Contains(Point p) const
        {
            return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
        }
    };

    // What the rules need of the tree and of the window around it.
    class Tree
    {
    public:
        virtual ~Tree() = default;
        // The hidden root when item is top-level; 0 for the root itself.
        virtual TreeItem GetParent(TreeItem item) = 0;
        virtual TreeItem GetNextSibling(TreeItem item) = 0;
        virtual TreeItem GetPrevSibling(TreeItem item) = 0;
        virtual bool IsRoot(TreeItem item) = 0;
        // Top of the item's label: decides the order of a range.
        virtual int GetLabelTop(TreeItem item) = 0;
        // Sets bits under mask; false when the tree refuses.
        virtual bool SetStateBits(TreeItem item, unsigned bits, unsigned mask) = 0;
        // Moves the tree's own caret (keyboard focus item); 0 clears it.
        virtual void SetCaret(TreeItem item) = 0;
        virtual void EnsureVisible(TreeItem item) = 0;
        virtual void RedrawItem(TreeItem) {}
        virtual void UpdateNow() {}
        // Items in the tree (the hidden root not counted).
        virtual int GetItemCount() = 0;
        // Fully visible rows.
        virtual int GetVisibleCount() = 0;
        virtual TreeItem GetFirstRoot() = 0;
        virtual TreeItem GetLastVisible() = 0;
        // Scrolls n lines up (n > 0) or down (n < 0).
        virtual bool ScrollLines(int n) = 0;

        // The subclass hooks.
        virtual bool OkToSelect(TreeItem) { return true; }
        virtual void ActivateItem(TreeItem) {}
        virtual bool TryBeginDrag(TreeItem) { return false; }
        virtual bool OnExpandItem(TreeItem) { return true; }
        virtual bool OnCollapseItem(TreeItem) { return true; }

        // The window around: the status-bar text for a selection of
        // count items (below 2: the plain prompt), the frame's delay of
        // its automatic refresh, user activity, Ctrl+Tab to the next pane.
        virtual void ShowSelectionMessage(int count) = 0;
        virtual void DelayAutoRefresh() {}
        virtual void NoteUserActivity() {}
        virtual void ActivateNextPane(bool /*shift*/) {}
    };

    explicit CMultiSelTreeLogic(Tree& tree) : m_Tree(tree) {}

    // Selection.
    int GetSelectedCount() const { return static_cast<int>(m_Selection.size()); }
    TreeItem GetSelectedItem(int index) const;
    int FindInSelection(TreeItem item) const;
    bool IsSelected(TreeItem item) const { return FindInSelection(item) != -1; }
    bool SetSelectState(TreeItem item, bool select);
    void UnselectAll();
    void ResetSelection();
    void ApplySelectionState(unsigned bits);
    void SetSelectionAppearance(bool bold, bool selected, bool cut);
    void ShowSelectionCount();
    bool SelectRange(TreeItem item);
    void ExtendSelection(int count);
    void TrimToCaretRun(bool movingUp);
    const std::vector<TreeItem>& Selection() const { return m_Selection; }

    // Mouse. pt is in screen coordinates. OnLButtonDown: true when the
    // press goes to the control's default handling (it missed the item
    // itself); the caller then clears the caret.
    bool OnLButtonDown(TreeItem hit, bool onItem, bool ctrl, bool shift, Point pt);
    // A move with the left button held: leaving the drag rectangle of a
    // pending click starts the drag (TryBeginDrag), then ends the click.
    void OnMouseMove(Point pt, bool leftDown, bool ctrl, bool shift);
    void OnLButtonUp();
    bool IsClickPending() const { return m_bClickPending; }

    // Keyboard. OnKeyDown: true when the key goes on to the control's
    // default handling. OnChar(Enter): true when the character goes on.
    bool OnKeyDown(Key key);
    void OnKeyUp(Key key);
    bool OnEnterChar();
    // The tree's caret moved by the keyboard's default handling.
    void OnCaretChangedByKeyboard(TreeItem newCaret);

    // Focus: the current key states.
    void OnSetFocus(bool ctrl, bool shift);
    void OnKillFocus(bool alwaysShowFocus);

    // Notifications.
    void OnItemExpanding(TreeItem item, bool expand);
    // treeEmptyAfter: the deleted item is the last one of the tree.
    void OnDeleteItem(TreeItem item, bool treeEmptyAfter);

    // Fields of the tree's data model. m_Selection changes only through
    // the members above, which keep the membership index with it.
    std::vector<TreeItem> m_Selection;
    TreeItem m_hSelParent = 0;
    TreeItem m_hAnchor = 0;
    TreeItem m_hCaret = 0;
    unsigned m_nSelState = kSelected;
    bool m_bCtrlDown = false;
    bool m_bShiftDown = false;
    bool m_bBulkSelect = false;
    bool m_bTrimPending = false;
    bool m_bMenuAtClick = false;
    TreeItem m_hHoverItem = 0;
    TreeItem m_hPressItem = 0;
    bool m_bPressOnSelected = false;
    TreeItem m_hDragItem = 0;
    Rect m_rcDragStart;
    bool m_bHasFocus = false;

private:
    void FinishClick();
    bool IsAncestorOrSelf(TreeItem ancestor, TreeItem item);

    void Append(TreeItem item);
    void ClearSelection();

    Tree& m_Tree;
    bool m_bClickPending = false;
    // The selected items as a set: an item that is not selected is
    // known so at once, without the search from the end.
    std::unordered_set<TreeItem> m_Members;
};
