/*
 * Adds selection of several items to a tree control that is driven through m_Tree. The selected
 * items are kept here in the order they were chosen, and the control is told to show them through
 * state bits. Mouse and key handlers end up in SetSelectState, which also maintains the anchor and
 * the selection's parent. A press on a selected item is left undecided until FinishClick, so that
 * it can still become a drag. Shift with the movement keys walks m_hCaret among siblings and grows
 * or shrinks the selection. Item 0 stands for no item throughout.
 */
#include "CMultiSelTreeLogic.h"

#include <algorithm>
#include <cstdlib>

TreeItem CMultiSelTreeLogic::GetSelectedItem(int index) const
{
    if (index < 0 || index >= GetSelectedCount()) return 0;
    return m_Selection[static_cast<size_t>(index)];
}

// The list holds the order and the set answers membership quickly; the two must change together,
// or FindInSelection gives wrong answers.
void CMultiSelTreeLogic::Append(TreeItem item)
{
    m_Selection.push_back(item);
    m_Members.insert(item);
}

void CMultiSelTreeLogic::ClearSelection()
{
    m_Selection.clear();
    m_Members.clear();
}

int CMultiSelTreeLogic::FindInSelection(TreeItem item) const
{
    if (!m_Members.count(item)) return -1;
    // From the end: the items selected last are the ones asked for most.
    for (size_t i = m_Selection.size(); i-- > 0;)
        if (m_Selection[i] == item) return static_cast<int>(i);
    return -1;
}

// Selecting a selected item just moves the anchor to it; selecting a new one marks it in the tree
// and appends it. Deselecting falls back to the earliest item still selected as anchor.
// Deselecting an unselected item changes no marks and only brings anchor and parent up to date.
bool CMultiSelTreeLogic::SetSelectState(TreeItem item, bool select)
{
    if (!item) return false;
    const TreeItem parent = m_Tree.GetParent(item);
    const int index = FindInSelection(item);
    bool result = true;
    if (index != -1 && select)
    {
        m_hAnchor = item;
        m_hSelParent = parent;
    }
    else if (index == -1 && select)
    {
        result = m_Tree.SetStateBits(item, m_nSelState, kStateMask);
        if (result)
        {
            // Appended before the caret moves: should the move come back through
            // OnCaretChangedByKeyboard, the item already counts as selected and the rest of the
            // selection is left alone.
            Append(item);
            // The control's own keyboard handling goes on from here.
            if (!m_bShiftDown && !m_bBulkSelect) m_Tree.SetCaret(item);
        }
        m_hAnchor = item;
        m_hSelParent = parent;
    }
    else if (index != -1)
    {
        result = m_Tree.SetStateBits(item, 0, kStateMask);
        if (result)
        {
            m_Selection.erase(m_Selection.begin() + index);
            m_Members.erase(item);
            if (m_Selection.empty()) m_Tree.SetCaret(0);
        }
        if (m_Selection.empty())
            m_hAnchor = m_hSelParent = 0;
        else
        {
            m_hAnchor = m_Selection.front();
            m_hSelParent = m_Tree.GetParent(m_hAnchor);
        }
    }
    else
    {
        if (m_Selection.empty()) m_hAnchor = 0;
        m_hSelParent = m_hAnchor ? m_Tree.GetParent(m_hAnchor) : 0;
    }
    ShowSelectionCount();
    return result;
}

void CMultiSelTreeLogic::UnselectAll()
{
    for (size_t i = m_Selection.size(); i-- > 0;)
        m_Tree.SetStateBits(m_Selection[i], 0, kStateMask);
    // Comes after the loop, which still needs the list to take the marks off the tree.
    // ResetSelection on its own touches no tree item.
    ResetSelection();
    m_Tree.ShowSelectionMessage(0);
}

void CMultiSelTreeLogic::ResetSelection()
{
    ClearSelection();
    m_hAnchor = m_hSelParent = m_hHoverItem = 0;
}

// Changes only how the items look. The bits are not stored, so OnKillFocus can pass 0 to hide the
// selection and OnSetFocus can bring it back from m_nSelState.
void CMultiSelTreeLogic::ApplySelectionState(unsigned bits)
{
    for (size_t i = m_Selection.size(); i-- > 0;)
        m_Tree.SetStateBits(m_Selection[i], bits, kStateMask);
    ShowSelectionCount();
}

void CMultiSelTreeLogic::SetSelectionAppearance(bool bold, bool selected, bool cut)
{
    m_nSelState = (bold ? kBold : 0) | (selected ? kSelected : 0) | (cut ? kCut : 0);
    ApplySelectionState(m_nSelState);
}

void CMultiSelTreeLogic::ShowSelectionCount()
{
    if (m_bBulkSelect) return;
    // The message is for two or more items; a single one reports 0, like none.
    m_Tree.ShowSelectionMessage(GetSelectedCount() >= 2 ? GetSelectedCount() : 0);
}

bool CMultiSelTreeLogic::SelectRange(TreeItem item)
{
    if (!item) return false;
    if (item == m_hAnchor) return true;
    if (!m_hAnchor) return SetSelectState(item, true);
    if (m_Tree.GetParent(item) != m_Tree.GetParent(m_hAnchor) || !m_Tree.OkToSelect(item))
        return false;
    // Both ends are copied because SetSelectState moves m_hAnchor at every step. From an anchor at
    // row 5, a click on row 2 selects 2, 3, 4 and 5 and leaves the anchor at 5.
    TreeItem start = m_hAnchor, end = item;
    // The walk goes forward through siblings only, so the upper of the two has to be the start.
    if (m_Tree.GetLabelTop(item) < m_Tree.GetLabelTop(m_hAnchor)) std::swap(start, end);
    bool all = true;
    for (TreeItem i = start; i; i = m_Tree.GetNextSibling(i))
    {
        // The call stands before all, so one refused item does not stop the rest from being
        // selected.
        all = SetSelectState(i, true) && all;
        if (i == end) break;
    }
    return all;
}

// Keeps the caret and the unbroken run of selected siblings behind it, seen in the direction of
// movement. With rows 2, 3, 4 and 7 selected and the caret on 4, moving down keeps 2, 3 and 4;
// moving up keeps 4 alone.
void CMultiSelTreeLogic::TrimToCaretRun(bool movingUp)
{
    std::vector<TreeItem> kept{m_hCaret};
    for (TreeItem i = movingUp ? m_Tree.GetNextSibling(m_hCaret) : m_Tree.GetPrevSibling(m_hCaret);
         i && IsSelected(i); i = movingUp ? m_Tree.GetNextSibling(i) : m_Tree.GetPrevSibling(i))
        kept.push_back(i);
    for (size_t i = m_Selection.size(); i-- > 0;)
        if (std::find(kept.begin(), kept.end(), m_Selection[i]) == kept.end())
            m_Tree.SetStateBits(m_Selection[i], 0, kStateMask);
    ClearSelection();
    // Added from the far end, so the caret comes last and ends up as the anchor.
    for (size_t i = kept.size(); i-- > 0;)
        SetSelectState(kept[i], true);
    m_bTrimPending = false;
    ShowSelectionCount();
}

// A positive count moves up, a negative one down, and the walk stops at the last sibling. Stepping
// onto a selected item shrinks the selection by the item being left: with 3, 4 and 5 selected and
// the caret on 5, one step up drops 5.
void CMultiSelTreeLogic::ExtendSelection(int count)
{
    if (!m_hCaret) return;
    m_Tree.DelayAutoRefresh();
    const bool up = count > 0;
    for (int step = std::abs(count); step > 0; --step)
    {
        TreeItem next = up ? m_Tree.GetPrevSibling(m_hCaret) : m_Tree.GetNextSibling(m_hCaret);
        if (!next) break;
        // Done before next is tested, since trimming can deselect it; the first step after a trim
        // therefore cannot shrink the selection.
        if (m_bTrimPending) TrimToCaretRun(up);
        if (IsSelected(next))
            SetSelectState(m_hCaret, false);
        else if (!m_Tree.OkToSelect(next))
        {
            m_hCaret = next;
            break;
        }
        else
            SetSelectState(next, true);
        m_hCaret = next;
    }
    m_Tree.EnsureVisible(m_hCaret);
}

// Returns true only for a press beside an item or on the root. Otherwise the selection is handled
// here and, if the press was accepted, m_bClickPending is left set for the move and release
// handlers.
bool CMultiSelTreeLogic::OnLButtonDown(TreeItem hit, bool onItem, bool ctrl, bool shift, Point pt)
{
    m_bCtrlDown = ctrl;
    m_bShiftDown = shift;
    m_hPressItem = hit;
    m_bClickPending = false;
    if (!hit) return false;
    m_bPressOnSelected = false;
    if (!onItem || m_Tree.IsRoot(hit)) return true;
    // The control never moves its own selection on clicks.
    m_Tree.SetCaret(0);
    bool ok = true;
    if (ctrl)
    {
        if (!m_Tree.OkToSelect(hit)) return false;
        if (IsSelected(hit))
            m_bPressOnSelected = true; // deselected once the click is decided
        else
            ok = SetSelectState(hit, true);
    }
    else if (shift)
        ok = SelectRange(hit);
    else if (IsSelected(hit))
        m_bPressOnSelected = true; // the selection stays for a drag
    else
    {
        UnselectAll();
        ok = SetSelectState(hit, true);
    }
    m_Tree.DelayAutoRefresh();
    if (!ok) return false;
    m_hDragItem = hit;
    SetSelectionAppearance(false, true, false);
    m_Tree.RedrawItem(hit);
    // The rectangle reaches 2 pixels to each side and is clamped at 0: a press at (1, 50) gives 0,
    // 48, 3, 52.
    m_rcDragStart = {std::max(pt.x - 2, 0), std::max(pt.y - 2, 0), std::max(pt.x + 2, 0),
                     std::max(pt.y + 2, 0)};
    // A drag begins only when the mouse leaves the rectangle with the
    // button held; a release inside it is a plain click.
    m_bClickPending = true;
    return false;
}

void CMultiSelTreeLogic::OnMouseMove(Point pt, bool leftDown, bool ctrl, bool shift)
{
    m_bCtrlDown = ctrl;
    m_bShiftDown = shift;
    if (!m_bClickPending) return;
    // The button was released without OnLButtonUp having settled the click, so it is settled now.
    if (!leftDown)
    {
        FinishClick();
        return;
    }
    if (m_rcDragStart.Contains(pt)) return;
    // Cleared before the drag starts, so that a mouse move arriving meanwhile returns early and
    // does not begin a second one.
    m_bClickPending = false;
    m_Tree.TryBeginDrag(m_hDragItem);
    FinishClick();
}

void CMultiSelTreeLogic::OnLButtonUp()
{
    if (m_bClickPending) FinishClick();
    ApplySelectionState(m_nSelState);
}

// Settles a press on an item that was already selected: with Ctrl held now it is deselected,
// otherwise it becomes the only selection. Other presses were decided at button down.
void CMultiSelTreeLogic::FinishClick()
{
    m_bClickPending = false;
    if (m_bPressOnSelected && m_hDragItem && IsSelected(m_hDragItem))
    {
        if (m_bCtrlDown)
            SetSelectState(m_hDragItem, false);
        else
        {
            UnselectAll();
            SetSelectState(m_hDragItem, true);
        }
    }
    m_bPressOnSelected = false;
    SetSelectionAppearance(false, true, false);
}

// With Shift and a selection the keys extend it; without modifiers they first reduce it to one
// item; with Ctrl, or with nothing selected, they only scroll. The result is true only when
// neither modifier is down.
bool CMultiSelTreeLogic::OnKeyDown(Key key)
{
    m_Tree.NoteUserActivity();
    if (key == Key::Enter || key == Key::Apps) return false;
    if (key == Key::Tab && m_bCtrlDown)
    {
        const bool shift = m_bShiftDown;
        // The key releases may go to the pane that gets the focus, so the flags are cleared here.
        m_bCtrlDown = m_bShiftDown = m_bTrimPending = false;
        m_Tree.ActivateNextPane(shift);
        return false;
    }
    if (key == Key::Control) m_bCtrlDown = true;
    if (key == Key::Shift)
    {
        m_bShiftDown = true;
        if (!m_Selection.empty())
        {
            // Extending starts from the anchor, but the trim waits for the first movement, so
            // pressing Shift alone leaves the selection as it was.
            m_hCaret = m_hAnchor;
            m_bTrimPending = true;
        }
    }
    // Used as a step count that is large enough to reach either end.
    const int items = m_Tree.GetItemCount();
    if (m_bShiftDown && !m_Selection.empty())
    {
        switch (key)
        {
        case Key::PageUp:
            // One less than a page: with 10 visible rows the caret moves 9.
            ExtendSelection(m_Tree.GetVisibleCount() - 1);
            break;
        case Key::PageDown:
            ExtendSelection(1 - m_Tree.GetVisibleCount());
            break;
        case Key::Home:
            ExtendSelection(items);
            break;
        case Key::End:
            ExtendSelection(-items);
            break;
        case Key::Up:
            ExtendSelection(1);
            break;
        case Key::Down:
            ExtendSelection(-1);
            break;
        default:
            break;
        }
    }
    else if (!m_bCtrlDown && !m_Selection.empty())
    {
        // Saved first, because UnselectAll sets the anchor to 0.
        TreeItem taken = m_hAnchor;
        UnselectAll();
        if (key == Key::Home)
        {
            m_Tree.ScrollLines(items);
            taken = m_Tree.GetFirstRoot();
        }
        else if (key == Key::End)
        {
            m_Tree.ScrollLines(-items);
            taken = m_Tree.GetLastVisible();
        }
        if (taken)
        {
            SetSelectState(taken, true);
            m_Tree.EnsureVisible(taken);
            m_Tree.UpdateNow();
        }
    }
    else
    {
        switch (key)
        {
        case Key::PageUp:
            m_Tree.ScrollLines(m_Tree.GetVisibleCount() - 1);
            break;
        case Key::PageDown:
            m_Tree.ScrollLines(1 - m_Tree.GetVisibleCount());
            break;
        case Key::Home:
            m_Tree.ScrollLines(items);
            break;
        case Key::End:
            m_Tree.ScrollLines(-items);
            break;
        case Key::Up:
            m_Tree.ScrollLines(1);
            break;
        case Key::Down:
            m_Tree.ScrollLines(-1);
            break;
        default:
            break;
        }
    }
    return !m_bCtrlDown && !m_bShiftDown;
}

void CMultiSelTreeLogic::OnKeyUp(Key key)
{
    if (key == Key::Control) m_bCtrlDown = false;
    if (key == Key::Shift) m_bShiftDown = m_bTrimPending = false;
}

bool CMultiSelTreeLogic::OnEnterChar()
{
    if (!m_Selection.empty()) m_Tree.ActivateItem(m_Selection.front());
    return false;
}

void CMultiSelTreeLogic::OnCaretChangedByKeyboard(TreeItem newCaret)
{
    if (newCaret && !IsSelected(newCaret))
    {
        UnselectAll();
        SetSelectState(newCaret, true);
    }
}

void CMultiSelTreeLogic::OnSetFocus(bool ctrl, bool shift)
{
    m_bHasFocus = true;
    // The keys may have changed while the focus was elsewhere, so the caller's current state
    // replaces the stored one.
    m_bCtrlDown = ctrl;
    m_bShiftDown = shift;
    m_Tree.SetCaret(0);
    ApplySelectionState(m_nSelState);
}

void CMultiSelTreeLogic::OnKillFocus(bool alwaysShowFocus)
{
    m_bHasFocus = false;
    m_Tree.ShowSelectionMessage(0);
    if (!alwaysShowFocus) ApplySelectionState(0);
}

bool CMultiSelTreeLogic::IsAncestorOrSelf(TreeItem ancestor, TreeItem item)
{
    for (TreeItem i = item; i; i = m_Tree.GetParent(i))
        if (i == ancestor) return true;
    return false;
}

void CMultiSelTreeLogic::OnItemExpanding(TreeItem item, bool expand)
{
    // Opening or closing an item at or above the selection's parent drops the whole selection,
    // before the tree is told and its items may change.
    if (m_hSelParent && IsAncestorOrSelf(item, m_hSelParent)) UnselectAll();
    if (expand)
        m_Tree.OnExpandItem(item);
    else
        m_Tree.OnCollapseItem(item);
    m_Tree.DelayAutoRefresh();
}

void CMultiSelTreeLogic::OnDeleteItem(TreeItem item, bool treeEmptyAfter)
{
    // Removes the handle from the list, the set and the anchor before it goes stale; an item that
    // was not selected is accepted too.
    SetSelectState(item, false);
    if (item == m_hSelParent || treeEmptyAfter) m_hSelParent = 0;
}
