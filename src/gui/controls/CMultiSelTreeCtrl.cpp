/*
 * Connects a wx tree control to the multiple-selection rules kept in m_Logic. Mouse, key, focus
 * and tree events are turned into calls on m_Logic, which in turn asks about the tree and changes
 * it through the methods taking TreeItem, where 0 stands for no item. The control's own selection
 * is kept empty; what the user sees as selected is drawn with item colours. Caret moves made here
 * raise m_nOwnSelect so that the resulting selection events are ignored, and m_bDying and
 * m_bClearing silence notifications during mass deletion. The rest walks the expanded items in
 * display order, for scrolling and keyboard moves, and sorts the levels.
 */
#include "CMultiSelTreeCtrl.h"

#include "CQxAppState.h"
#include "CQxFileItemOrder.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace
{
// All controls of this class share this link. It is not owned here, so it must be set to null
// before its target goes; each call made through it below tests for null first.
CMultiSelTreeCtrl::FrameLink* g_frameLink = nullptr;

// Folds the keypad keys into their main counterparts, so the logic and DefaultKeyNavigation need
// only one case for both.
CMultiSelTreeLogic::Key KeyOf(int code)
{
    using Key = CMultiSelTreeLogic::Key;
    switch (code)
    {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return Key::Enter;
    case WXK_MENU:
    case WXK_WINDOWS_MENU:
        return Key::Apps;
    case WXK_TAB:
        return Key::Tab;
    case WXK_CONTROL:
        return Key::Control;
    case WXK_SHIFT:
        return Key::Shift;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        return Key::PageUp;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        return Key::PageDown;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        return Key::Home;
    case WXK_END:
    case WXK_NUMPAD_END:
        return Key::End;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        return Key::Left;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return Key::Up;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        return Key::Right;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return Key::Down;
    default:
        return Key::Other;
    }
}

// OnKeyDown does not pass these keys on to wx unless Alt is held, because the control's own
// navigation would change its own selection.
bool IsNavigationKey(CMultiSelTreeLogic::Key key)
{
    using Key = CMultiSelTreeLogic::Key;
    return key == Key::PageUp || key == Key::PageDown || key == Key::Home || key == Key::End ||
           key == Key::Left || key == Key::Up || key == Key::Right || key == Key::Down;
}
} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CMultiSelTreeCtrl, wxTreeCtrl);

void CMultiSelTreeCtrl::SetFrameLink(FrameLink* link)
{
    g_frameLink = link;
}

CMultiSelTreeCtrl::FrameLink* CMultiSelTreeCtrl::GetFrameLink()
{
    return g_frameLink;
}

// Leaves the window uncreated, as the wx dynamic class mechanism requires. Create must follow
// before items can be added.
CMultiSelTreeCtrl::CMultiSelTreeCtrl() : m_SortTimer(this, kSortTimerId)
{
    Init();
}

CMultiSelTreeCtrl::CMultiSelTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size, long style)
    : m_SortTimer(this, kSortTimerId)
{
    Init();
    Create(parent, id, pos, size, style);
}

void CMultiSelTreeCtrl::Init()
{
    m_Logic.m_Selection.reserve(20);
    m_Logic.ResetSelection();
}

CMultiSelTreeCtrl::~CMultiSelTreeCtrl()
{
    // The base deletes the items after this object has gone: their
    // notifications must not reach the rules any more.
    m_bDying = true;
    // By now SetStateBits refuses to draw and the handlers for selection, expanding, collapsing
    // and deletion return at once. The items are deleted here, while this class's handlers still
    // exist, instead of being left to the base destructor.
    m_SortTimer.Stop();
    m_Logic.ResetSelection();
    wxTreeCtrl::DeleteAllItems();
}

bool CMultiSelTreeCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style)
{
    // wx's multiple-selection style keeps the control from selecting an
    // item of its own when it has none; its selection stays unused.
    style |= wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_MULTIPLE;
    if (!wxTreeCtrl::Create(parent, id, pos, size, style)) return false;
    // This root is never shown. The items the user sees at the top are its children, which is why
    // the walking functions below treat it as the end of the tree.
    AddRoot(wxString());
    BindEvents();
    return true;
}

// A handler that does not call Skip replaces the control's own handling, as with the left button;
// one that does lets wx act afterwards. Adding or removing a Skip therefore changes which side
// owns the event.
void CMultiSelTreeCtrl::BindEvents()
{
    Bind(wxEVT_LEFT_DOWN, &CMultiSelTreeCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CMultiSelTreeCtrl::OnLeftDClick, this);
    Bind(wxEVT_LEFT_UP, &CMultiSelTreeCtrl::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &CMultiSelTreeCtrl::OnRightDown, this);
    Bind(wxEVT_MOTION, &CMultiSelTreeCtrl::OnMouseMove, this);
    Bind(wxEVT_KEY_DOWN, &CMultiSelTreeCtrl::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CMultiSelTreeCtrl::OnKeyUp, this);
    Bind(wxEVT_CHAR, &CMultiSelTreeCtrl::OnChar, this);
    Bind(wxEVT_SET_FOCUS, &CMultiSelTreeCtrl::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CMultiSelTreeCtrl::OnKillFocus, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &CMultiSelTreeCtrl::OnSelChanged, this);
    Bind(wxEVT_TREE_ITEM_EXPANDING, &CMultiSelTreeCtrl::OnItemExpanding, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSING, &CMultiSelTreeCtrl::OnItemCollapsing, this);
    Bind(wxEVT_TREE_DELETE_ITEM, &CMultiSelTreeCtrl::OnDeleteItem, this);
    Bind(wxEVT_TIMER, &CMultiSelTreeCtrl::OnTimer, this);
    Bind(wxEVT_PAINT, &CMultiSelTreeCtrl::OnPaintHover, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED,
         [this](wxSysColourChangedEvent& event)
         {
             m_colHighlight = wxColour(); // taken afresh at the next item
             ApplySelectionState(m_Logic.m_nSelState);
             event.Skip();
         });
}

bool CMultiSelTreeCtrl::AlwaysShowFocus() const
{
    CQxAppState* state = GetAppState();
    // Without an application state the answer is yes.
    return !state || state->m_Settings.m_AlwaysShowFocus.load() != 0;
}

void CMultiSelTreeCtrl::SetMessageText(const wxString& text)
{
    if (g_frameLink) g_frameLink->SetMessageText(text);
}

// ---- selection helpers

void CMultiSelTreeCtrl::GetContextMenuTarget(wxTreeItemId& item, wxPoint& point)
{
    // The flag is used up by one call. On entry the point is in screen coordinates, and on return
    // it is in client coordinates, on this path as well as the one below.
    if (m_Logic.m_bMenuAtClick)
    {
        point = ScreenToClient(point);
        int flags = 0;
        item = HitTest(point, flags);
        m_Logic.m_bMenuAtClick = false;
        return;
    }
    // For a menu not opened by a click the incoming point is ignored: a client area of 300 by 200
    // gives (150, 100), and the target is the first selected item.
    const wxSize size = GetClientSize();
    point = wxPoint(size.x / 2, size.y / 2);
    item = GetSelectedItem(0);
}

void CMultiSelTreeCtrl::DeleteAllItems()
{
    m_Logic.ResetSelection();
    m_hTreeCaret = 0;
    m_Logic.m_hHoverItem = 0;
    const wxTreeItemId root = GetRootItem();
    // The selection is gone already: no per-item bookkeeping, which would
    // count the whole tree for every deleted item.
    m_bClearing = true;
    if (root.IsOk()) DeleteChildren(root);
    m_bClearing = false;
    // One call without an item stands in for all the per-item calls that m_bClearing held back.
    m_Logic.OnDeleteItem(0, true);
}

// ---- item accessors

wxString CMultiSelTreeCtrl::GetItemText(const wxTreeItemId& item) const
{
    // Longer labels are cut to 2047 characters for every caller, the label comparison in sorting
    // included.
    return wxTreeCtrl::GetItemText(item).Left(2047);
}

void CMultiSelTreeCtrl::SetImage(const wxTreeItemId& item, int image, int selectedImage)
{
    SetItemImage(item, image, wxTreeItemIcon_Normal);
    SetItemImage(item, selectedImage == -1 ? image : selectedImage, wxTreeItemIcon_Selected);
}

void CMultiSelTreeCtrl::SetLParam(const wxTreeItemId& item, wxTreeItemData* data)
{
    // The caller gives up the data in either case. The hidden root carries none, so data meant for
    // it is deleted at once instead of leaking.
    if (item == GetRootItem())
    {
        delete data;
        return;
    }
    SetItemData(item, data);
}

int CMultiSelTreeCtrl::GetChildCount(const wxTreeItemId& item) const
{
    if (!ItemHasChildren(item)) return 0;
    // An item can show an expand button before its children have been added. It then counts as
    // having 1 child, so callers do not take it for a leaf.
    return std::max<int>(1, static_cast<int>(GetChildrenCount(item, false)));
}

bool CMultiSelTreeCtrl::IsExpanded(const wxTreeItemId& item) const
{
    return ItemHasChildren(item) && wxTreeCtrl::IsExpanded(item);
}

int CMultiSelTreeCtrl::GetVisibleCount()
{
    wxRect rect;
    const wxTreeItemId first = GetFirstVisibleItem();
    // Takes the first visible row's height for all rows and drops a partly visible one: a client
    // height of 210 with rows of 20 gives 10. An empty tree gives 0.
    if (!first.IsOk() || !GetBoundingRect(first, rect) || rect.height <= 0) return 0;
    return GetClientSize().y / rect.height;
}

// ---- walking in display order (the expanded items, scrolled or not)

wxTreeItemId CMultiSelTreeCtrl::NextExpanded(const wxTreeItemId& item) const
{
    // An item can be marked as expanded without having children, so both are tested before
    // stepping down.
    if (wxTreeCtrl::IsExpanded(item) && GetChildrenCount(item, false) > 0)
    {
        wxTreeItemIdValue cookie;
        return GetFirstChild(item, cookie);
    }
    // With nothing below it, the walk climbs until an ancestor has a next sibling. From the last
    // child of A it goes to A's next sibling B; after the very last item it returns an invalid id.
    for (wxTreeItemId i = item; i.IsOk() && i != GetRootItem(); i = GetItemParent(i))
    {
        const wxTreeItemId next = wxTreeCtrl::GetNextSibling(i);
        if (next.IsOk()) return next;
    }
    return wxTreeItemId();
}

wxTreeItemId CMultiSelTreeCtrl::LastExpandedChild(const wxTreeItemId& item) const
{
    // Follows last children down through expanded items, ending at the row displayed last within
    // this branch. A collapsed item is its own result.
    wxTreeItemId i = item;
    while (wxTreeCtrl::IsExpanded(i) && GetChildrenCount(i, false) > 0)
        i = GetLastChild(i);
    return i;
}

wxTreeItemId CMultiSelTreeCtrl::PrevExpanded(const wxTreeItemId& item) const
{
    const wxTreeItemId prev = wxTreeCtrl::GetPrevSibling(item);
    // The row above is the deepest last row of the previous sibling, not the sibling itself when
    // that is expanded. A first child steps up to its parent, except that the hidden root is never
    // returned.
    if (prev.IsOk()) return LastExpandedChild(prev);
    const wxTreeItemId parent = GetItemParent(item);
    return parent == GetRootItem() ? wxTreeItemId() : parent;
}

// ---- scrolling and hover

void CMultiSelTreeCtrl::ScrollToTop(const wxTreeItemId& item)
{
    if (!item.IsOk()) return;
    EnsureVisible(item);
    wxTreeItemId reached = item;
    const int steps = GetVisibleCount() - 1;
    // With 10 visible rows this finds the item 9 rows further down. Showing that one first pushes
    // the wanted item up to the top. If the list ends sooner, the item is merely left visible.
    for (int i = 0; i < steps; ++i)
    {
        reached = NextExpanded(reached);
        if (!reached.IsOk()) return;
    }
    EnsureVisible(reached);
    EnsureVisible(item);
}

bool CMultiSelTreeCtrl::ScrollLines(int n)
{
    // Positive n scrolls up, towards the first item.
    if (n == 0) return false;
    wxTreeItemId item = GetFirstVisibleItem();
    if (!item.IsOk()) return false;
    const int visible = GetVisibleCount();
    // With n = -3 and 10 visible rows the walk goes down at most 13 rows from the first visible
    // one. If it ends before 10, the list ends within the present page, so nothing scrolls and the
    // result is false.
    if (n < 0)
    {
        int steps = 0;
        for (; steps < visible - n; ++steps)
        {
            const wxTreeItemId next = NextExpanded(item);
            if (!next.IsOk()) break;
            item = next;
        }
        if (steps < visible) return false;
    }
    else
    {
        int steps = 0;
        for (; steps < n; ++steps)
        {
            const wxTreeItemId prev = PrevExpanded(item);
            if (!prev.IsOk()) break;
            item = prev;
        }
        // The first visible row is already the first of the tree.
        if (steps == 0) return false;
    }
    EnsureVisible(item);
    Update();
    return true;
}

void CMultiSelTreeCtrl::SetHoverItem(const wxTreeItemId& item)
{
    const TreeItem id = ToItem(item);
    if (id == m_Logic.m_hHoverItem) return;
    // The frame is drawn over the control's own painting (OnPaintHover):
    // both labels are painted again, the old one without it.
    wxRect rect;
    // The rectangle is widened by a pixel on each side so that no dots of the old frame remain.
    if (m_Logic.m_hHoverItem && GetBoundingRect(FromItem(m_Logic.m_hHoverItem), rect, true))
        RefreshRect(rect.Inflate(1, 1));
    m_Logic.m_hHoverItem = id;
    if (id && GetBoundingRect(item, rect, true)) RefreshRect(rect.Inflate(1, 1));
}

void CMultiSelTreeCtrl::OnPaintHover(wxPaintEvent& event)
{
    // Paints the control first, since the frame has to lie on top. The event is not skipped, so
    // the base painting does not run a second time.
    wxTreeCtrl::OnPaint(event);
    wxRect rect;
    if (!m_Logic.m_hHoverItem || !GetBoundingRect(FromItem(m_Logic.m_hHoverItem), rect, true))
        return;
    rect.y += 1;
    rect.height -= 2;
    // A dotted frame like a focus rectangle; the theme's own focus
    // outline shows only on the focused row.
    wxPaintDC dc(this);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
}

// ---- sorting

int CMultiSelTreeCtrl::GetSortValue() const
{
    // Combines the four switches into one bit set. 0 means no option is on; StartSortTimer then
    // does nothing, and OnCompareItems compares labels only.
    return (m_bSortByName ? CQxFileItemOrder::kByName : 0) |
           (m_bSortByAction ? CQxFileItemOrder::kByAction : 0) |
           (m_bSortByExt ? CQxFileItemOrder::kByExt : 0) |
           (m_bSortByResolve ? CQxFileItemOrder::kByResolve : 0);
}

void CMultiSelTreeCtrl::SortChildren(const wxTreeItemId& given, bool useOptions)
{
    // Called for the root with useOptions false, this sorts the top level and its children by
    // label; from the third level down the options apply. An invalid id means the root.
    const wxTreeItemId item = given.IsOk() ? given : GetRootItem();
    // The base sort passes only two items to OnCompareItems, so the options travel through this
    // member. It is set back to 0 before the recursion, in which each level sets its own value.
    m_nCompareOptions = useOptions ? GetSortValue() : 0;
    wxTreeCtrl::SortChildren(item);
    m_nCompareOptions = 0;
    // The parent stands in the place of the flag: below any item the
    // options hold, below the top the second level sorts by label.
    const bool childOptions = item != GetRootItem();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk();
         child = GetNextChild(item, cookie))
        if (GetChildrenCount(child, false) > 0) SortChildren(child, childOptions);
}

int CMultiSelTreeCtrl::CompareFileItems(const wxTreeItemId& a, const wxTreeItemId& b,
                                        int options) const
{
    // Without an application state both file types and open actions count as shown.
    CQxAppState* state = GetAppState();
    const bool types = !state || state->m_Settings.m_ShowFileTypes.load() != 0;
    const bool actions = !state || state->m_Settings.m_ShowOpenActions.load() != 0;
    const auto key = [&](const wxTreeItemId& id)
    {
        // The cast yields null for an item whose data is not a CQxTreeFileItem, and MakeKey
        // receives that null together with the label.
        return CQxFileItemOrder::MakeKey(dynamic_cast<const CQxTreeFileItem*>(GetItemData(id)),
                                         GetItemText(id).ToStdWstring(), types, actions);
    };
    return CQxFileItemOrder::Compare(key(a), key(b), options);
}

int CMultiSelTreeCtrl::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b)
{
    if (m_nCompareOptions) return CompareFileItems(a, b, m_nCompareOptions);
    return CQxFileItemOrder::CompareNoCase(GetItemText(a).ToStdWstring(),
                                           GetItemText(b).ToStdWstring());
}

void CMultiSelTreeCtrl::StartSortTimer()
{
    if (!GetSortValue()) return;
    // Starting a running timer begins its delay again, so a burst of calls ends in a single sort
    // after the last one. m_nSortTimer is non-zero while a sort is pending.
    m_SortTimer.StartOnce(kSortDelayMs);
    m_nSortTimer = kSortTimerId;
}

void CMultiSelTreeCtrl::OnTimer(wxTimerEvent& event)
{
    event.Skip();
    // The handler is bound for all timer ids, so timers other than the sort timer are left to
    // their own handlers.
    if (event.GetId() != kSortTimerId) return;
    m_nSortTimer = 0;
    m_SortTimer.Stop();
    SortChildren(GetRootItem(), false);
}

// ---- the hooks' defaults

void CMultiSelTreeCtrl::ShowHoverInfo(const wxTreeItemId&)
{
    // This default shows no item information: it puts the ready text back and removes the hover
    // frame. An override that wants the frame has to call SetHoverItem with the item.
    SetMessageText(guiplatform::LoadStringResource(IDS_MESSAGE_READY));
    SetHoverItem(wxTreeItemId());
}

bool CMultiSelTreeCtrl::TryBeginDrag(const wxTreeItemId&)
{
    // False means that no drag was begun.
    return false;
}

bool CMultiSelTreeCtrl::OkToSelect(const wxTreeItemId&)
{
    return true;
}

void CMultiSelTreeCtrl::ActivateItem(const wxTreeItemId&) {}

bool CMultiSelTreeCtrl::OnExpandItem(const wxTreeItemId&)
{
    return true;
}

bool CMultiSelTreeCtrl::OnCollapseItem(const wxTreeItemId&)
{
    return true;
}

void CMultiSelTreeCtrl::ShowItemState(const wxTreeItemId& item, unsigned bits)
{
    // Selection wins over the cut state: an item that is both gets the highlight text colour, and
    // grey shows only once it is deselected. Null colours give the item back the control's
    // defaults.
    const bool selected = bits & CMultiSelTreeLogic::kSelected;
    SetItemBackgroundColour(item, selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)
                                           : wxNullColour);
    if (selected)
        SetItemTextColour(item, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    else if (bits & CMultiSelTreeLogic::kCut)
        SetItemTextColour(item, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    else
        SetItemTextColour(item, wxNullColour);
    // Bold is independent of the colours and is set only on a change, sparing the control needless
    // work.
    if (IsBold(item) != bool(bits & CMultiSelTreeLogic::kBold))
        SetItemBold(item, bits & CMultiSelTreeLogic::kBold);
}

// ---- the rules' view of the tree

TreeItem CMultiSelTreeCtrl::GetParent(TreeItem item)
{
    // A top-level item reports the hidden root as its parent, and only the root itself reports 0.
    // IsRoot lets the logic tell them apart.
    return item == ToItem(GetRootItem()) ? 0 : ToItem(GetItemParent(FromItem(item)));
}

wxTreeItemId CMultiSelTreeCtrl::ChildAt(const wxTreeItemId& parent, size_t index) const
{
    // The control's cookie is the index of the next child.
    wxTreeItemIdValue cookie = reinterpret_cast<wxTreeItemIdValue>(index);
    // Only direct children are counted, which is what the cookie's index runs over. The lookup
    // needs no search, and SiblingStep depends on that for its speed.
    return index < GetChildrenCount(parent, false) ? GetNextChild(parent, cookie) : wxTreeItemId();
}

TreeItem CMultiSelTreeCtrl::SiblingStep(TreeItem item, int direction)
{
    // The control finds a sibling by searching its parent's children;
    // a run walked item by item reuses the index of the last step.
    const wxTreeItemId id = FromItem(item);
    const wxTreeItemId parent = GetItemParent(id);
    if (!parent.IsOk()) return 0;
    size_t index = m_nWalkIndex;
    // The remembered index is used only if the child at that place is still this item. After
    // insertions, deletions or a sort a stale index thus costs a new search but cannot give a
    // wrong sibling.
    if (item != m_hWalkItem || ChildAt(parent, index) != id)
    {
        index = 0;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = GetFirstChild(parent, cookie); c.IsOk() && c != id;
             c = GetNextChild(parent, cookie))
            ++index;
    }
    // Must come before the subtraction, because index is unsigned and 0 - 1 would wrap to a huge
    // value.
    if (direction < 0 && index == 0) return 0;
    const size_t target = direction < 0 ? index - 1 : index + 1;
    const wxTreeItemId next = ChildAt(parent, target);
    if (next.IsOk())
    {
        // Remembers the item returned, not the one asked about: a step from index 4 to 5 stores 5,
        // and the next call for that item starts there at once.
        m_hWalkItem = ToItem(next);
        m_nWalkIndex = target;
    }
    return ToItem(next);
}

TreeItem CMultiSelTreeCtrl::GetNextSibling(TreeItem item)
{
    return SiblingStep(item, 1);
}

TreeItem CMultiSelTreeCtrl::GetPrevSibling(TreeItem item)
{
    return SiblingStep(item, -1);
}

bool CMultiSelTreeCtrl::IsRoot(TreeItem item)
{
    return item == ToItem(GetRootItem());
}

int CMultiSelTreeCtrl::GetLabelTop(TreeItem item)
{
    wxRect rect;
    // 0 is also the answer when the control has no rectangle for the label, so it does not prove
    // that the item is at the top.
    return GetBoundingRect(FromItem(item), rect, true) ? rect.y : 0;
}

bool CMultiSelTreeCtrl::SetStateBits(TreeItem item, unsigned bits, unsigned mask)
{
    const wxTreeItemId id = FromItem(item);
    // False tells the logic that nothing was drawn, either because the item is invalid or because
    // the control is being destroyed.
    if (!id.IsOk() || m_bDying) return false;
    ShowItemState(id, bits & mask);
    return true;
}

void CMultiSelTreeCtrl::SetCaret(TreeItem item)
{
    m_hTreeCaret = item;
    // Raised for the whole move, because focusing and unselecting can both send selection events,
    // which OnSelChanged must not take for keyboard moves. Being a counter, it also holds when
    // such sections are nested.
    ++m_nOwnSelect;
    if (item)
    {
        // The control selects the item it focuses: the selection shown is
        // ours alone.
        SetFocusedItem(FromItem(item));
        if (wxTreeCtrl::IsSelected(FromItem(item))) wxTreeCtrl::UnselectItem(FromItem(item));
    }
    else if (GetFocusedItem().IsOk())
        ClearFocusedItem();
    --m_nOwnSelect;
}

void CMultiSelTreeCtrl::EnsureVisible(TreeItem item)
{
    if (item) wxTreeCtrl::EnsureVisible(FromItem(item));
}

void CMultiSelTreeCtrl::RedrawItem(TreeItem item)
{
    wxRect rect;
    if (GetBoundingRect(FromItem(item), rect, true)) RefreshRect(rect);
    // Repaints at once instead of waiting for the next paint event.
    Update();
}

void CMultiSelTreeCtrl::UpdateNow()
{
    Update();
}

int CMultiSelTreeCtrl::GetItemCount()
{
    return static_cast<int>(GetCount());
}

TreeItem CMultiSelTreeCtrl::GetFirstRoot()
{
    wxTreeItemIdValue cookie;
    return ToItem(GetFirstChild(GetRootItem(), cookie));
}

TreeItem CMultiSelTreeCtrl::GetLastVisible()
{
    wxTreeItemId item = GetFirstVisibleItem();
    if (!item.IsOk()) return 0;
    // Steps through the rows on screen until the control reports no further one, so the cost grows
    // with the rows shown.
    for (wxTreeItemId next = GetNextVisible(item); next.IsOk(); next = GetNextVisible(next))
        item = next;
    return ToItem(item);
}

// This and the next four overloads carry the logic's calls over to the hooks that take the
// control's item ids, so a derived class deals only with wxTreeItemId.
bool CMultiSelTreeCtrl::OkToSelect(TreeItem item)
{
    return OkToSelect(FromItem(item));
}

void CMultiSelTreeCtrl::ActivateItem(TreeItem item)
{
    ActivateItem(FromItem(item));
}

bool CMultiSelTreeCtrl::TryBeginDrag(TreeItem item)
{
    return TryBeginDrag(FromItem(item));
}

bool CMultiSelTreeCtrl::OnExpandItem(TreeItem item)
{
    return OnExpandItem(FromItem(item));
}

bool CMultiSelTreeCtrl::OnCollapseItem(TreeItem item)
{
    return OnCollapseItem(FromItem(item));
}

void CMultiSelTreeCtrl::ShowSelectionMessage(int count)
{
    // Without a link there is nowhere to show the text, so no string is loaded. A count of 0 or 1
    // shows the ready text, 2 or more the number.
    if (!g_frameLink) return;
    if (count >= 2)
        SetMessageText(guiplatform::FormatStringResource(IDS_TREE_ITEMS_SELECTED,
                                                         {wxString::Format("%d", count)}));
    else
        SetMessageText(guiplatform::LoadStringResource(IDS_MESSAGE_READY));
}

void CMultiSelTreeCtrl::DelayAutoRefresh()
{
    if (g_frameLink) g_frameLink->DelayAutoRefresh();
}

void CMultiSelTreeCtrl::NoteUserActivity()
{
    if (g_frameLink) g_frameLink->NoteUserActivity();
}

void CMultiSelTreeCtrl::ActivateNextPane(bool shift)
{
    if (g_frameLink) g_frameLink->SetActivePaneView(this, shift);
}

// ---- events

void CMultiSelTreeCtrl::OnLeftDown(wxMouseEvent& event)
{
    // The event is not skipped, so the control does not take the focus by itself and it has to be
    // requested here.
    if (!HasFocus()) SetFocus();
    int flags = 0;
    const wxTreeItemId hit = HitTest(event.GetPosition(), flags);
    // The expand button and the empty space beside a label do not count as the item, even though
    // HitTest may still return its row.
    const bool onItem = flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                 wxTREE_HITTEST_ONITEMSTATEICON);
    // Screen coordinates are used here as in OnMouseMove, so the logic can compare the two
    // positions.
    const wxPoint screen = ClientToScreen(event.GetPosition());
    if (!m_Logic.OnLButtonDown(ToItem(hit), onItem, event.ControlDown(), event.ShiftDown(),
                               {screen.x, screen.y}))
        return;
    // Beside the item: the button expands or collapses; nothing selects.
    if (flags & wxTREE_HITTEST_ONITEMBUTTON) Toggle(hit);
    SetCaret(0);
}

void CMultiSelTreeCtrl::OnLeftDClick(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId hit = HitTest(event.GetPosition(), flags);
    // A double click on the state icon does nothing, although a single click there counts as a
    // click on the item.
    if (hit.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL)))
        ActivateItem(hit);
    else if (hit.IsOk() && (flags & wxTREE_HITTEST_ONITEMBUTTON))
        Toggle(hit);
}

void CMultiSelTreeCtrl::OnLeftUp(wxMouseEvent&)
{
    m_Logic.OnLButtonUp();
}

void CMultiSelTreeCtrl::OnRightDown(wxMouseEvent&)
{
    // The pane's own handler decides the menu; the control's selection
    // stays out of it.
    if (!HasFocus()) SetFocus();
}

void CMultiSelTreeCtrl::OnMouseMove(wxMouseEvent& event)
{
    const wxPoint screen = ClientToScreen(event.GetPosition());
    // The logic hears of each move before the focus test below, so it can follow a held button
    // even in a control without focus.
    m_Logic.OnMouseMove({screen.x, screen.y}, event.LeftIsDown(), event.ControlDown(),
                        event.ShiftDown());
    CQxAppState* state = GetAppState();
    SetCursor(state && state->m_ServerState.IsBusy() ? wxCursor(wxCURSOR_WAIT) : wxNullCursor);
    if (!m_Logic.m_bHasFocus) return;
    int flags = 0;
    const wxTreeItemId hit = HitTest(event.GetPosition(), flags);
    // Runs only when the pointer reaches another item, not at each pixel. ShowHoverInfo is
    // expected to update m_hHoverItem; while it differs, each move calls it again.
    if (ToItem(hit) != m_Logic.m_hHoverItem) ShowHoverInfo(hit);
    event.Skip();
}

void CMultiSelTreeCtrl::OnKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    // The menu key and Shift+F10 open the context menu at the selection.
    if (code == WXK_MENU || code == WXK_WINDOWS_MENU ||
        (code == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT))
    {
        // wxDefaultPosition is how wx marks a context menu that was asked for by keyboard, without
        // a mouse point.
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, GetId(), wxDefaultPosition);
        menu.SetEventObject(this);
        GetEventHandler()->ProcessEvent(menu);
        return;
    }
    // Alt, the menu mnemonics and the system keys are the menus' and the
    // window's: the selection stays as it is.
    if (event.AltDown() || code == WXK_ALT || code == WXK_F10 || code == WXK_WINDOWS_LEFT ||
        code == WXK_WINDOWS_RIGHT)
    {
        event.Skip();
        return;
    }
    const CMultiSelTreeLogic::Key key = KeyOf(code);
    // The result says whether the key still needs its ordinary handling. The logic is asked first
    // because it has to see Ctrl and Shift presses too.
    const bool further = m_Logic.OnKeyDown(key);
    // Enter comes back as a character; the menu key as the menu event.
    if (key == CMultiSelTreeLogic::Key::Enter || key == CMultiSelTreeLogic::Key::Apps)
    {
        event.Skip();
        return;
    }
    // With Ctrl or Shift held the logic took the navigation keys and
    // Ctrl+Tab; any other key goes on to the menus' accelerators.
    if (!further)
    {
        if (!IsNavigationKey(key) && !(key == CMultiSelTreeLogic::Key::Tab && event.ControlDown()))
            event.Skip();
        return;
    }
    if (IsNavigationKey(key))
        DefaultKeyNavigation(event.GetKeyCode());
    else
        event.Skip();
}

void CMultiSelTreeCtrl::DefaultKeyNavigation(int code)
{
    // Without a caret, as after a click beside the items, the move starts from the first visible
    // row. An empty tree has none and ends here.
    const wxTreeItemId from = m_hTreeCaret ? FromItem(m_hTreeCaret) : GetFirstVisibleItem();
    if (!from.IsOk()) return;
    wxTreeItemId to;
    const CMultiSelTreeLogic::Key key = KeyOf(code);
    using Key = CMultiSelTreeLogic::Key;
    switch (key)
    {
    case Key::Up:
        to = PrevExpanded(from);
        break;
    case Key::Down:
        to = NextExpanded(from);
        break;
    case Key::Left:
        // Left first collapses, and only a second press goes to the parent; Right likewise expands
        // before it enters the first child. Expanding or collapsing leaves "to" invalid, so the
        // caret stays. A collapsed top-level item has nowhere to go.
        if (IsExpanded(from))
            Collapse(from);
        else if (GetItemParent(from) != GetRootItem())
            to = GetItemParent(from);
        break;
    case Key::Right:
        if (ItemHasChildren(from) && !wxTreeCtrl::IsExpanded(from))
            Expand(from);
        else if (GetChildrenCount(from, false) > 0)
        {
            wxTreeItemIdValue cookie;
            to = GetFirstChild(from, cookie);
        }
        break;
    case Key::PageUp:
    case Key::PageDown:
    {
        to = from;
        // A page is one row less than the view: 10 visible rows move 9, so one row stays in sight.
        // The minimum of 1 keeps the key working in a very low window. At either end the move
        // stops at the last row reached.
        for (int i = std::max(1, GetVisibleCount() - 1); i > 0; --i)
        {
            const wxTreeItemId n = key == Key::PageUp ? PrevExpanded(to) : NextExpanded(to);
            if (!n.IsOk()) break;
            to = n;
        }
        break;
    }
    case Key::Home:
        to = FromItem(GetFirstRoot());
        break;
    case Key::End:
        // End goes to the last row displayed, which lies inside the last top-level item if that
        // one is expanded.
        to = LastExpandedChild(GetLastChild(GetRootItem()));
        break;
    default:
        break;
    }
    if (!to.IsOk() || to == from) return;
    // SetCaret hides its selection events from OnSelChanged, so the logic has to be told of the
    // new caret explicitly below. By then the caret is set and its row is in view.
    SetCaret(ToItem(to));
    wxTreeCtrl::EnsureVisible(to);
    m_Logic.OnCaretChangedByKeyboard(ToItem(to));
}

void CMultiSelTreeCtrl::OnKeyUp(wxKeyEvent& event)
{
    m_Logic.OnKeyUp(KeyOf(event.GetKeyCode()));
    event.Skip();
}

void CMultiSelTreeCtrl::OnChar(wxKeyEvent& event)
{
    // OnKeyDown lets Enter through so that it arrives here. It is not skipped, which keeps the
    // control from activating the item on its own. Other characters go on to the control's
    // type-ahead search, whose result comes back through OnSelChanged.
    if (KeyOf(event.GetKeyCode()) == CMultiSelTreeLogic::Key::Enter)
    {
        m_Logic.OnEnterChar();
        return;
    }
    event.Skip();
}

void CMultiSelTreeCtrl::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    // The keys are read directly because they may have been pressed while another window had the
    // focus, in which case no key event for them came here.
    m_Logic.OnSetFocus(wxGetKeyState(WXK_CONTROL), wxGetKeyState(WXK_SHIFT));
    if (AlwaysShowFocus()) Refresh();
}

void CMultiSelTreeCtrl::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    m_nSubclassValue = -1;
    // Read once, so the logic and the drawing below act on the same value even if the setting
    // changes in between.
    const bool always = AlwaysShowFocus();
    m_Logic.OnKillFocus(always);
    if (always)
        Refresh();
    else
        SetHoverItem(wxTreeItemId());
}

void CMultiSelTreeCtrl::OnSelChanged(wxTreeEvent& event)
{
    // Our own caret moves and the control's own clicks are not the
    // keyboard's; what remains (type-ahead) moves the caret by key.
    if (m_nOwnSelect || m_bDying) return;
    const wxTreeItemId item = event.GetItem();
    // UnselectAll can send this same event again; the raised counter makes that inner call return
    // at once.
    ++m_nOwnSelect;
    wxTreeCtrl::UnselectAll();
    --m_nOwnSelect;
    if (item.IsOk())
    {
        // The control has already moved its own focus to the item, so only the handle is recorded
        // here, without going through SetCaret.
        m_hTreeCaret = ToItem(item);
        m_Logic.OnCaretChangedByKeyboard(ToItem(item));
    }
}

void CMultiSelTreeCtrl::OnItemExpanding(wxTreeEvent& event)
{
    // Expanding and collapsing share one function of the logic; the flag tells them apart, true
    // for expanding.
    if (!m_bDying) m_Logic.OnItemExpanding(ToItem(event.GetItem()), true);
}

void CMultiSelTreeCtrl::OnItemCollapsing(wxTreeEvent& event)
{
    if (!m_bDying) m_Logic.OnItemExpanding(ToItem(event.GetItem()), false);
}

void CMultiSelTreeCtrl::OnDeleteItem(wxTreeEvent& event)
{
    event.Skip();
    if (m_bDying || m_bClearing) return;
    const TreeItem item = ToItem(event.GetItem());
    // Both handles are dropped before the logic runs, so that it cannot come back to an item that
    // is going away. The second argument below is true once the control counts at most one item.
    if (item == m_hTreeCaret) m_hTreeCaret = 0;
    if (item == m_Logic.m_hHoverItem) m_Logic.m_hHoverItem = 0;
    m_Logic.OnDeleteItem(item, GetCount() <= 1);
}
