// CMultiSelTreeCtrl: the tree of the depot and pending panes, a
// wxTreeCtrl that keeps its own selection of several items. The rules
// (click, Ctrl, Shift, keys, the pending click against a drag, the trim
// of broken runs) are CMultiSelTreeLogic's; this class feeds it the
// control's events and shows the item state bits it sets: selected items
// in the highlight colours, bold ones bold, cut ones in grey. The
// control's own (wx) selection is never used, and plain arrow keys are
// navigated here, so that the rules alone decide what is selected.
//
// The top level hangs under a hidden root; the root stands for "no
// item" where a caller passes the top (SortChildren).
//
// The panes fill six virtual hooks (ShowHoverInfo, TryBeginDrag,
// OkToSelect, ActivateItem, OnExpandItem, OnCollapseItem). The window
// around reaches in through FrameLink, which the main frame installs.
//
// User-interface thread only.
#pragma once

#include "CMultiSelTreeLogic.h"
#include "CQxTreeFileItem.h"

#include <wx/timer.h>
#include <wx/treectrl.h>

class CMultiSelTreeCtrl : public wxTreeCtrl, private CMultiSelTreeLogic::Tree
{
public:
    // What the tree needs of the main window.
    class FrameLink
    {
    public:
        virtual ~FrameLink() = default;
        virtual void SetMessageText(const wxString& text) = 0;
        virtual void DelayAutoRefresh() {}
        virtual void NoteUserActivity() {}
        // Ctrl+Tab: activation moves on from the pane holding tree.
        virtual void SetActivePaneView(wxWindow* tree, bool shift) = 0;
    };
    // Not owned; null: no status text.
    static void SetFrameLink(FrameLink* link);
    static FrameLink* GetFrameLink();

    static constexpr int kSortTimerId = 98;
    static constexpr int kSortDelayMs = 100;

    CMultiSelTreeCtrl();
    CMultiSelTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0);
    ~CMultiSelTreeCtrl() override;
    // Adds the buttons, lines and lines at the root to style, and makes
    // the hidden root.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    static TreeItem ToItem(const wxTreeItemId& id)
    {
        return reinterpret_cast<TreeItem>(id.GetID());
    }
    static wxTreeItemId FromItem(TreeItem item)
    {
        return wxTreeItemId(reinterpret_cast<void*>(item));
    }

    // Selection.
    int GetSelectedCount() const { return m_Logic.GetSelectedCount(); }
    wxTreeItemId GetSelectedItem(int index) const
    {
        return FromItem(m_Logic.GetSelectedItem(index));
    }
    int FindInSelection(const wxTreeItemId& item) const
    {
        return m_Logic.FindInSelection(ToItem(item));
    }
    bool IsSelected(const wxTreeItemId& item) const override { return FindInSelection(item) != -1; }
    bool SetSelectState(const wxTreeItemId& item, bool select)
    {
        return m_Logic.SetSelectState(ToItem(item), select);
    }
    void UnselectAll() override { m_Logic.UnselectAll(); }
    void ResetSelection() { m_Logic.ResetSelection(); }
    void ApplySelectionState(unsigned bits) { m_Logic.ApplySelectionState(bits); }
    void SetSelectionAppearance(bool bold, bool selected, bool cut)
    {
        m_Logic.SetSelectionAppearance(bold, selected, cut);
    }
    void ShowSelectionCount() { m_Logic.ShowSelectionCount(); }
    bool SelectRange(const wxTreeItemId& item) { return m_Logic.SelectRange(ToItem(item)); }
    void ExtendSelection(int count) { m_Logic.ExtendSelection(count); }
    // The item and client point a context menu is for: the clicked one
    // after a right click (m_bMenuAtClick), else the first selected item
    // and the centre. point comes in screen coordinates.
    void GetContextMenuTarget(wxTreeItemId& item, wxPoint& point);
    void DeleteAllItems() override;
    // Many items at once: no status text and no caret move per item.
    void SetBulkSelect(bool bulk) { m_Logic.m_bBulkSelect = bulk; }
    CMultiSelTreeLogic& Logic() { return m_Logic; }

    // Item accessors.
    wxString GetItemText(const wxTreeItemId& item) const override;
    int GetImage(const wxTreeItemId& item) const { return wxTreeCtrl::GetItemImage(item); }
    void SetImage(const wxTreeItemId& item, int image, int selectedImage = -1);
    wxTreeItemData* GetLParam(const wxTreeItemId& item) const { return GetItemData(item); }
    // Ignored for the root; the tree owns data.
    void SetLParam(const wxTreeItemId& item, wxTreeItemData* data);
    int GetChildCount(const wxTreeItemId& item) const;
    void SetChildCount(const wxTreeItemId& item, int count) { SetItemHasChildren(item, count > 0); }
    bool IsExpanded(const wxTreeItemId& item) const override;
    int GetVisibleCount() override;

    // Scrolling and hover.
    void ScrollToTop(const wxTreeItemId& item);
    // n lines up (n > 0, towards the first item) or down; false when the
    // tree cannot move that way. Note the sign: wxWindow's own
    // ScrollLines, which this overrides too, counts downwards.
    bool ScrollLines(int n) override;
    void SetHoverItem(const wxTreeItemId& item);

    // Sorting. SortChildren (the root = the top level): with useOptions
    // and an option on, by CompareFileItems; else by label ignoring
    // case; every level below the item by the options, the top's second
    // level by label.
    void SortChildren(const wxTreeItemId& item, bool useOptions);
    int CompareFileItems(const wxTreeItemId& a, const wxTreeItemId& b, int options) const;
    int GetSortValue() const;
    // The pending tree's deferred sort: timer 98, 100 ms, once, when an
    // option is on.
    void StartSortTimer();
    bool m_bSortByName = false;
    bool m_bSortByAction = false;
    bool m_bSortByExt = false;
    bool m_bSortByResolve = false;
    int m_nSortTimer = 0;

    // The two values only subclasses read: a flag and a value the
    // control sets to -1 whenever it loses the focus.
    bool m_bSubclassFlag = false;
    int m_nSubclassValue = 0;

protected:
    // The six hooks.
    virtual void ShowHoverInfo(const wxTreeItemId& item);
    virtual bool TryBeginDrag(const wxTreeItemId& item);
    virtual bool OkToSelect(const wxTreeItemId& item);
    virtual void ActivateItem(const wxTreeItemId& item);
    virtual bool OnExpandItem(const wxTreeItemId& item);
    virtual bool OnCollapseItem(const wxTreeItemId& item);
    // Shows the state bits on an item; a subclass with its own colours
    // overrides and calls this one.
    virtual void ShowItemState(const wxTreeItemId& item, unsigned bits);

    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;

    // The status text of the tree's messages (the ready prompt when the
    // frame is linked).
    void SetMessageText(const wxString& text);

private:
    void Init();
    void BindEvents();
    wxTreeItemId NextExpanded(const wxTreeItemId& item) const;
    wxTreeItemId PrevExpanded(const wxTreeItemId& item) const;
    wxTreeItemId LastExpandedChild(const wxTreeItemId& item) const;
    void DefaultKeyNavigation(int keyCode);
    wxTreeItemId ChildAt(const wxTreeItemId& parent, size_t index) const;
    TreeItem SiblingStep(TreeItem item, int direction);
    bool AlwaysShowFocus() const;

    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnItemExpanding(wxTreeEvent& event);
    void OnItemCollapsing(wxTreeEvent& event);
    void OnDeleteItem(wxTreeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnPaintHover(wxPaintEvent& event);

    // CMultiSelTreeLogic::Tree
    TreeItem GetParent(TreeItem item) override;
    TreeItem GetNextSibling(TreeItem item) override;
    TreeItem GetPrevSibling(TreeItem item) override;
    bool IsRoot(TreeItem item) override;
    int GetLabelTop(TreeItem item) override;
    bool SetStateBits(TreeItem item, unsigned bits, unsigned mask) override;
    void SetCaret(TreeItem item) override;
    void EnsureVisible(TreeItem item) override;
    void RedrawItem(TreeItem item) override;
    void UpdateNow() override;
    int GetItemCount() override;
    TreeItem GetFirstRoot() override;
    TreeItem GetLastVisible() override;
    bool OkToSelect(TreeItem item) override;
    void ActivateItem(TreeItem item) override;
    bool TryBeginDrag(TreeItem item) override;
    bool OnExpandItem(TreeItem item) override;
    bool OnCollapseItem(TreeItem item) override;
    void ShowSelectionMessage(int count) override;
    void DelayAutoRefresh() override;
    void NoteUserActivity() override;
    void ActivateNextPane(bool shift) override;

    using wxTreeCtrl::EnsureVisible;
    using wxTreeCtrl::SortChildren;

    CMultiSelTreeLogic m_Logic{*this};
    TreeItem m_hTreeCaret = 0; // the control's own caret, our keyboard's start
    int m_nCompareOptions = 0; // the sort value of the sort running
    int m_nOwnSelect = 0;      // inside our own caret moves
    bool m_bDying = false;
    bool m_bClearing = false; // inside DeleteAllItems
    TreeItem m_hWalkItem = 0; // the last sibling a walk reached, at m_nWalkIndex
    size_t m_nWalkIndex = 0;
    wxTimer m_SortTimer;
    wxColour m_colHighlight, m_colHighlightText, m_colGrayText;

    wxDECLARE_DYNAMIC_CLASS(CMultiSelTreeCtrl);
};
