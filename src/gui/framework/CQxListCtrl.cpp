/*
 * Keeps a pane's rows in m_Rows and shows them through a virtual single-selection list that asks
 * back for each cell. A second, column-wise store, m_ListAll, holds the names as they arrived and
 * is filled late, from the rows themselves, where possible. Describe and delete start as commands
 * whose ownership passes out when they run and comes back with a bus message, where the reply
 * opens a window or removes the row. Browse requests from other windows also come over the bus and
 * end in a modal CQxListBrowse over a copy of the rows. Column widths and up to four signed sort
 * keys are read from the profile and written back when the list is destroyed.
 */
#include "CQxListCtrl.h"

#include "CCmd_Delete.h"
#include "CCmd_Describe.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxCommand.h"
#include "CQxListBrowse.h"
#include "CQxMenu.h"
#include "CQxPaneView.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "IQxDescribeWindow.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxClipboard.h"
#include "QxListCommands.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <deque>
#include <memory>
#include <string_view>

using namespace guiplatform;

namespace
{

// A local static is built on first use, so the hook can be set at any time. While it is empty,
// PopUpListMenu tracks the real menu.
std::function<void(wxMenu&, const wxPoint&)>& ContextMenuHook()
{
    static std::function<void(wxMenu&, const wxPoint&)> hook;
    return hook;
}

std::function<wxDragResult(wxDataObject&)>& DragHook()
{
    static std::function<wxDragResult(wxDataObject&)> hook;
    return hook;
}

// Some desktops report no drag rectangle.
constexpr int kDragThresholdFallback = 4;

// A metric of zero or below, which is what wxWidgets reports for an unsupported one, is replaced
// by 4. A zero threshold would turn the smallest movement of a press into a drag.
int DragThreshold(wxSystemMetric metric, wxWindow* window)
{
    const int value = wxSystemSettings::GetMetric(metric, window);
    return value > 0 ? value : kDragThresholdFallback;
}
// The program's own commands.
CQxCommand* MakeRealCommand(CQxListCtrl::CommandKind kind)
{
    // Anything but kDescribeCommand yields a delete command, so a new command kind needs its own
    // branch here before it is used.
    if (kind == CQxListCtrl::kDescribeCommand) return new CCmd_Describe;
    return new CCmd_Delete;
}

// Starts out with the real maker, so commands work without any call to SetCommandFactory.
CQxListCtrl::CommandFactory& CommandFactoryHook()
{
    static CQxListCtrl::CommandFactory factory = MakeRealCommand;
    return factory;
}

// Starts out empty, and OnDescribeDone then opens no window for a description it receives.
CQxListCtrl::DescribeWindowFactory& DescribeFactoryHook()
{
    static CQxListCtrl::DescribeWindowFactory factory;
    return factory;
}

// Null while there is no application state. Callers test it and fall back to defaults or do
// nothing.
CQxSettings* Settings()
{
    CQxAppState* state = GetAppState();
    return state ? &state->m_Settings : nullptr;
}

bool ServerBusy()
{
    CQxAppState* state = GetAppState();
    return state && state->m_ServerState.IsBusy();
}

std::wstring LowerText(std::wstring text)
{
    for (auto& c : text)
        c = wchar_t(std::towlower(c));
    return text;
}

wxString Format(uint32_t id, const std::vector<std::wstring>& inserts)
{
    return guiplatform::FormatStringResource(id,
                                             std::vector<wxString>(inserts.begin(), inserts.end()));
}

// Writes the form that PopCommaInt takes apart again: {120, 80} becomes "120,80" with no comma at
// the end, and a count of 0 gives an empty text.
std::wstring JoinInts(const int* values, int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
    {
        if (i) text += L',';
        text += std::to_wstring(values[i]);
    }
    return text;
}

// ReadStoredLayout takes this text for no stored widths. Otherwise RestoreColumnLayout would raise
// each zero to 30 and lose the caller's default widths.
constexpr const wchar_t* kNoLayoutWidths = L"0,0,0,0,0,0,0,0,0,0";
} // namespace

void CQxListCtrl::SetCommandFactory(CommandFactory factory)
{
    // An empty factory puts the real maker back instead of switching commands off.
    CommandFactoryHook() = factory ? std::move(factory) : CommandFactory(MakeRealCommand);
}

void CQxListCtrl::SetDescribeWindowFactory(DescribeWindowFactory factory)
{
    DescribeFactoryHook() = std::move(factory);
}

const CQxListCtrl::DescribeWindowFactory& CQxListCtrl::GetDescribeWindowFactory()
{
    return DescribeFactoryHook();
}

CQxListCtrl::CQxListCtrl() = default;

CQxListCtrl::~CQxListCtrl()
{
    // A list deleted outright (not through Destroy) announces its end here;
    // otherwise the destroy event has been sent already and this does nothing.
    SendDestroyEvent();
}

bool CQxListCtrl::Create(wxWindow* parent, wxWindowID id)
{
    // With wxLC_VIRTUAL the control holds just a row count and fetches texts and images through
    // OnGetItemText and OnGetItemImage. Each change to the number of rows must therefore reach
    // SetItemCount.
    if (!wxListCtrl::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL))
        return false;
    m_Header.Attach(this);
    if (MessageBus::Current()) m_BusTarget = WindowTarget::Attach(this);
    Bind(wxEVT_QX_MESSAGE, &CQxListCtrl::OnBusMessage, this);
    Bind(wxEVT_LIST_KEY_DOWN, &CQxListCtrl::OnKeyDown, this);
    Bind(wxEVT_LIST_COL_CLICK, &CQxListCtrl::OnListColumnClick, this);
    Bind(wxEVT_SHOW, &CQxListCtrl::OnShow, this);
    Bind(wxEVT_DESTROY, &CQxListCtrl::OnDestroy, this);
    Bind(wxEVT_MENU, &CQxListCtrl::OnCopy, this, wxID_COPY);
    Bind(wxEVT_UPDATE_UI, &CQxListCtrl::OnUpdateCopy, this, wxID_COPY);
    // The rows' window takes the mouse: the presses are the list's own.
    wxWindow* rows = GetTargetWindow() ? GetTargetWindow() : this;
    rows->Bind(wxEVT_LEFT_DOWN, &CQxListCtrl::OnLeftDown, this);
    rows->Bind(wxEVT_MOTION, &CQxListCtrl::OnDragMotion, this);
    rows->Bind(wxEVT_LEFT_DCLICK, &CQxListCtrl::OnRowDoubleClick, this);
    rows->Bind(wxEVT_LEFT_UP,
               [this](wxMouseEvent& e)
               {
                   // A release before the threshold was passed ends the armed drag. The event is
                   // skipped on so that the control can finish its own handling of the press.
                   m_DragArmed = false;
                   e.Skip();
               });
    rows->Bind(wxEVT_RIGHT_DOWN, &CQxListCtrl::OnRightDown, this);
    rows->Bind(wxEVT_RIGHT_UP, &CQxListCtrl::OnRightUp, this);
    rows->Bind(wxEVT_SET_CURSOR, &CQxListCtrl::OnSetCursor, this);
    return true;
}

// ---------------------------------------------------------------------------
// Rows

wxString CQxListCtrl::OnGetItemText(long item, long column) const
{
    // The control's count can differ from m_Rows for a while, as during a frozen fill, so an index
    // outside the rows reads as blank. A row with fewer texts than the list has columns shows
    // blanks at its end.
    if (item < 0 || size_t(item) >= m_Rows.size()) return wxString();
    const auto& texts = m_Rows[size_t(item)].texts;
    return column >= 0 && size_t(column) < texts.size() ? wxString(texts[size_t(column)])
                                                        : wxString();
}

void CQxListCtrl::DoThaw()
{
    // AddRow leaves the count alone while the list is frozen, so it is caught up here, before the
    // base class allows painting again.
    if (GetItemCount() != long(m_Rows.size())) SetItemCount(long(m_Rows.size()));
    wxListCtrl::DoThaw();
}

int CQxListCtrl::OnGetItemImage(long item) const
{
    return GetRowImage(item);
}

// Returns the new row's index, which holds until the next sort or deletion. The serial is the
// lasting identity: ReSort finds the selected row again by it, and MakeStore uses it to restore
// the order of arrival. kListImage is replaced by the list's image at the time of adding, so a
// later change of m_nImage leaves the row as it is.
long CQxListCtrl::AddRow(std::vector<std::wstring> texts, uintptr_t data, int image)
{
    m_Rows.push_back(
        Row{std::move(texts), data, image == kListImage ? m_nImage : image, m_nNextSerial++});
    // A fill between Freeze and Thaw tells the control its count once.
    if (!IsFrozen()) SetItemCount(long(m_Rows.size()));
    return long(m_Rows.size()) - 1;
}

void CQxListCtrl::SetStoreFromRows(bool fromRows)
{
    // A store still standing in the rows is written out before the mode changes.
    MakeStore();
    m_bStoreFromRows = fromRows;
}

// Once m_bStoreInRows is set, the texts passed here are dropped and MakeStore later copies the
// store from m_Rows. A caller in this mode must therefore also add each stored row through AddRow.
void CQxListCtrl::StoreRow(const std::vector<std::wstring>& texts)
{
    // With no rows and an empty store, the store is the rows to come.
    if (m_bStoreFromRows && !m_bStoreInRows && m_Rows.empty() && m_ListAll.GetCount() == 0)
        m_bStoreInRows = true;
    if (!m_bStoreInRows) m_ListAll.Add(texts);
}

QxListAll& CQxListCtrl::ListAll()
{
    MakeStore();
    return m_ListAll;
}

// Turns the promise that the rows are the store into a real copy. It has to run before a row is
// changed or removed, because the store must still hold what was loaded. Once the flag is cleared,
// further calls cost nothing.
void CQxListCtrl::MakeStore()
{
    if (!m_bStoreInRows) return;
    m_bStoreInRows = false;
    // The rows may have been sorted since: the store keeps the order they
    // came in, which is their serials'.
    std::vector<const Row*> byArrival;
    // Pointers are enough, since m_Rows does not change before the loop below has copied the
    // texts.
    byArrival.reserve(m_Rows.size());
    for (const Row& row : m_Rows)
        byArrival.push_back(&row);
    std::sort(byArrival.begin(), byArrival.end(),
              [](const Row* a, const Row* b) { return a->serial < b->serial; });
    for (const Row* row : byArrival)
        m_ListAll.Add(row->texts);
}

// Removes the row from the list but not from the store, which keeps the entry. Selection is held
// by index, so it is cleared first and set again after the renumbering: with row 5 selected,
// deleting row 2 selects row 4, while deleting row 5 leaves nothing selected.
void CQxListCtrl::DeleteRow(long row)
{
    if (row < 0 || size_t(row) >= m_Rows.size()) return;
    MakeStore();
    const int selected = GetSelectedItem();
    if (selected >= 0) SetItemState(selected, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Read before the erase, because OnRowDeleted is called when the row itself is already gone.
    const uintptr_t data = m_Rows[size_t(row)].data;
    m_Rows.erase(m_Rows.begin() + row);
    OnRowDeleted(data);
    SetItemCount(long(m_Rows.size()));
    // The remembered index belongs to the old numbering and could point at a neighbour.
    m_nLastSelected = -1;
    // The selection stays on its row; the deleted row's selection goes.
    if (selected >= 0 && selected != row)
        SelectRow(selected > row ? selected - 1 : selected, false);
    Refresh();
}

void CQxListCtrl::DeleteAllRows()
{
    MakeStore();
    // The rows are moved out first, so OnRowDeleted already sees an empty list. MakeStore has run
    // by then, so the store survives until Clear.
    std::vector<Row> rows;
    rows.swap(m_Rows);
    for (const Row& r : rows)
        OnRowDeleted(r.data);
    SetItemCount(0);
    m_nLastSelected = -1;
    Refresh();
}

std::wstring CQxListCtrl::GetRowText(long row, int column) const
{
    return OnGetItemText(row, column).ToStdWstring();
}

// Changes the shown text; the store is made first and so keeps the loaded one. A short row grows
// to fit: writing column 4 of a row with two texts resizes it to five and leaves columns 2 and 3
// blank.
void CQxListCtrl::SetRowText(long row, int column, const std::wstring& text)
{
    if (row < 0 || size_t(row) >= m_Rows.size() || column < 0) return;
    MakeStore();
    auto& texts = m_Rows[size_t(row)].texts;
    if (texts.size() <= size_t(column)) texts.resize(size_t(column) + 1);
    texts[size_t(column)] = text;
    RefreshItem(row);
}

// An index out of range gives 0, which a caller cannot tell from a row whose data is 0.
uintptr_t CQxListCtrl::GetRowData(long row) const
{
    return row >= 0 && size_t(row) < m_Rows.size() ? m_Rows[size_t(row)].data : 0;
}

void CQxListCtrl::SetRowData(long row, uintptr_t data)
{
    if (row >= 0 && size_t(row) < m_Rows.size()) m_Rows[size_t(row)].data = data;
}

int CQxListCtrl::GetRowImage(long row) const
{
    return row >= 0 && size_t(row) < m_Rows.size() ? m_Rows[size_t(row)].image : -1;
}

void CQxListCtrl::SetRowImage(long row, int image)
{
    if (row < 0 || size_t(row) >= m_Rows.size()) return;
    m_Rows[size_t(row)].image = image;
    RefreshItem(row);
}

// Lists of this class are read straight from their rows, other lists through the control. The list
// must not be null.
std::wstring CQxListCtrl::RowText(wxListCtrl* list, long row, int column)
{
    if (auto* own = dynamic_cast<CQxListCtrl*>(list)) return own->GetRowText(row, column);
    return list->GetItemText(row, column).ToStdWstring();
}

// ---------------------------------------------------------------------------
// The hooks' base behaviour

void CQxListCtrl::Clear()
{
    // Resets the load state, the remembered selection and the store, but leaves m_Rows alone.
    // Removing the rows is the work of DeleteAllRows.
    m_nLoadState = 0;
    m_nLastSelected = -1;
    m_ListAll.Clear();
    // Emptied: rows still listed are no longer in it.
    m_bStoreInRows = false;
}

void CQxListCtrl::MarkUpdated()
{
    // State 2 is what lets OnDescribeDone offer previous and next in the describe window.
    m_nLoadState = 2;
    if (IQxPaneHost* host = QxPaneHost()) host->NoteServerUpdate(2);
}

void CQxListCtrl::MarkNotUpdated()
{
    m_nLoadState = 0;
    if (IQxPaneHost* host = QxPaneHost()) host->NoteServerUpdate(1);
}

// Gives the number that the Delete key hands through DeleteItem to RunDelete. Spec types not
// listed give 0.
int CQxListCtrl::GetDeleteType() const
{
    switch (m_nSpecType)
    {
    case kSpecBranch:
        return 1;
    case kSpecClient:
        return 3;
    case kSpecJob:
        return 4;
    case kSpecLabel:
        return 5;
    case kSpecUser:
        return 6;
    default:
        return 0;
    }
}

// Asks, then starts the delete command and returns without waiting. The name is kept in
// m_strItemName because OnDeleteDone finds the row by it; an index could have moved by then
// through a sort or a reload.
void CQxListCtrl::DeleteItem(int deleteType)
{
    m_strItemName = GetSelectedItemText();
    if (m_strItemName.empty() || !OkToDelete()) return;
    const wxString question = Format(IDS_LIST_DELETE_QUESTION, {m_strItemName.ToStdWstring()});
    // The second button, No, is the default, so pressing Enter straight after Delete removes
    // nothing.
    if (ShowMessageBox(this, question, wxString(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
        IDYES)
        return;
    auto& factory = CommandFactoryHook();
    // The unique_ptr frees the command on each early return below. Ownership is given up once
    // RunDelete has accepted, and OnDeleteDone takes it up again.
    std::unique_ptr<CQxCommand> command(factory ? factory(kDeleteCommand) : nullptr);
    auto* del = dynamic_cast<IQxDeleteCommand*>(command.get());
    if (!del) return;
    command->Init(m_BusTarget, true, false, 0);
    if (!del->RunDelete(deleteType, m_strItemName.ToStdWstring()))
        return;        // refused: deleted here, nothing shown
    command.release(); // the reply brings it back
    if (IQxPaneHost* host = QxPaneHost())
        host->SetStatusBarText(LoadStringResource(IDS_LIST_DELETING), false);
}

void CQxListCtrl::DescribeItem()
{
    m_strItemName = GetSelectedItemText();
    if (m_strItemName.empty()) return;
    StartDescribe(m_strItemName, BrowseOrigin{});
}

// Describes a name for the browse dialog. The dialog and its list are remembered with the command,
// so that previous and next later move through the dialog's rows and not through this pane's.
bool CQxListCtrl::DescribeForBrowse(const wxString& name, wxWindow* dialog, wxListCtrl* list)
{
    if (name.empty()) return false;
    return StartDescribe(name, BrowseOrigin{dialog, list});
}

// Returns true once the command is under way; the description itself arrives in OnDescribeDone.
// False means no usable command was made or it refused to run, and the command has then been
// freed.
bool CQxListCtrl::StartDescribe(const wxString& name, const BrowseOrigin& origin)
{
    auto& factory = CommandFactoryHook();
    std::unique_ptr<CQxCommand> command(factory ? factory(kDescribeCommand) : nullptr);
    auto* describe = dynamic_cast<IQxDescribeCommand*>(command.get());
    if (!describe) return false;
    command->Init(m_BusTarget, true, false, 0);
    if (!origin.dialog) m_strDescribedName = name;
    if (!describe->RunDescribe(m_nSpecType, name.ToStdWstring(), std::wstring(), false, 0, false))
        return false;
    // The command's address serves as the key, and it stays unique as long as the command lives.
    // OnDescribeDone removes the entry when the same pointer returns.
    if (origin.dialog || origin.list) m_BrowseOrigins[command.get()] = origin;
    command.release();
    if (IQxPaneHost* host = QxPaneHost())
        host->SetStatusBarText(LoadStringResource(IDS_LIST_DESCRIBING), false);
    return true;
}

// ---------------------------------------------------------------------------
// Lookup and selection

int CQxListCtrl::GetSelectedItem()
{
    // Answers from the remembered index as long as that row is still selected. Otherwise it
    // searches from 99 rows above the top visible one to the end, then back to row 0: with row 500
    // on top it tries 401 onwards, then 400 downwards. A selection near the visible part is thus
    // found without walking a large list.
    const int count = GetItemCount();
    if (m_nLastSelected >= 0 && m_nLastSelected < count &&
        GetItemState(m_nLastSelected, wxLIST_STATE_SELECTED))
        return m_nLastSelected;
    m_nLastSelected = -1;
    const int start = std::max(0, int(GetTopItem()) - 99);
    for (int i = start; i < count && m_nLastSelected < 0; ++i)
        if (GetItemState(i, wxLIST_STATE_SELECTED)) m_nLastSelected = i;
    for (int i = std::min(start, count) - 1; i >= 0 && m_nLastSelected < 0; --i)
        if (GetItemState(i, wxLIST_STATE_SELECTED)) m_nLastSelected = i;
    return m_nLastSelected;
}

wxString CQxListCtrl::GetSelectedItemText()
{
    return GetSelectedColumnText(0);
}

// No selection and an empty cell both give an empty text. Callers that must tell them apart ask
// GetSelectedItem.
wxString CQxListCtrl::GetSelectedColumnText(int column)
{
    const int row = GetSelectedItem();
    return row < 0 ? wxString() : wxString(GetRowText(row, column));
}

bool CQxListCtrl::IsSelectedLocked(int column)
{
    // StartsWith minds case, so a cell starting with a capital L does not count.
    return GetSelectedItem() >= 0 && GetSelectedColumnText(column).StartsWith("l");
}

// Compares the first column by the server's case rules and returns the first match, or -1. The
// index counts shown rows and is not valid for the store.
int CQxListCtrl::FindInList(const wxString& name) const
{
    const std::wstring wanted = name.ToStdWstring();
    // A reference, not a copy per row: a load looks its row up among all.
    static const std::wstring none;
    for (size_t i = 0; i < m_Rows.size(); ++i)
    {
        const std::wstring& text = m_Rows[i].texts.empty() ? none : m_Rows[i].texts[0];
        if (CompareServerCase(text, wanted) == 0) return int(i);
    }
    return -1;
}

int CQxListCtrl::FindInListNoCase(const wxString& name) const
{
    for (size_t i = 0; i < m_Rows.size(); ++i)
        if (name.CmpNoCase(GetRowText(long(i), 0)) == 0) return int(i);
    return -1;
}

int CQxListCtrl::FindInNames(const wxString& name) const
{
    const std::wstring wanted = name.ToStdWstring();
    // Filling the store late changes members but not what the list stands for, hence the cast in a
    // const method. The index returned below counts store entries, whose order differs from the
    // rows' after a sort.
    const_cast<CQxListCtrl*>(this)->MakeStore();
    const auto& names = m_ListAll.m_Columns[0];
    for (size_t i = 0; i < names.size(); ++i)
        if (CompareServerCase(names[i], wanted) == 0) return int(i);
    return -1;
}

// An index out of range is ignored. The list allows one selection, so the control drops the old
// one itself, and the new index is remembered for GetSelectedItem.
void CQxListCtrl::SelectRow(long row, bool show)
{
    if (row < 0 || row >= GetItemCount()) return;
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_nLastSelected = int(row);
    if (show) EnsureVisible(row);
}

void CQxListCtrl::SelectByName(const wxString& name)
{
    wxString wanted = name;
    CQxSettings* settings = Settings();
    // Applies to names made of digits alone. The test for an empty name is needed because
    // find_first_not_of finds nothing in an empty text either. With the setting on, job 42 is
    // looked up as "000042" put into the format string.
    if (m_nSpecType == kSpecJob && settings && settings->m_ConvertJobNbr.load() && !name.empty() &&
        name.find_first_not_of("0123456789") == wxString::npos)
    {
        // Format 330 takes the number as six digits.
        wanted =
            Format(IDS_LIST_JOB_NUMBER, {wxString::Format("%06d", wxAtoi(name)).ToStdWstring()});
    }
    const int row = FindInList(wanted);
    if (row < 0)
        wxBell();
    else
        SelectRow(row, true);
}

// Moves the selection by offset rows from the row called name, and returns false at either end or
// when the name is not listed. The remembered row is tried first, which saves the search and stays
// on the right row when several share a name.
bool CQxListCtrl::SelectRelative(const wxString& name, int offset, wxListCtrl* list)
{
    if (!list) return false;
    int position = -1;
    bool cached = false;
    if (list == this && m_nLastSelected >= 0 && m_nLastSelected < GetItemCount() &&
        name == wxString(GetRowText(m_nLastSelected, 0)))
    {
        position = m_nLastSelected;
        cached = true;
    }
    else
    {
        for (int i = 0, n = list->GetItemCount(); i < n && position < 0; ++i)
            if (name == wxString(RowText(list, i, 0))) position = i;
    }
    const int target = position + offset;
    // The position needs its own test: a name not found leaves -1, and with an offset of 1 the
    // target would be a valid row 0.
    if (position < 0 || target < 0 || target >= list->GetItemCount()) return false;
    list->SetItemState(target, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (cached) m_nLastSelected = target;
    return true;
}

// Screen points are converted to the rows' window, which does not start where the list does
// because of the column header. The caller's point stays unchanged, and a miss gives -1.
int CQxListCtrl::HitTestRow(wxPoint* point, bool screen)
{
    wxPoint p = *point;
    if (screen) p = GetTargetWindow() ? GetTargetWindow()->ScreenToClient(p) : ScreenToClient(p);
    int flags = 0;
    return int(HitTest(p, flags));
}

// A point on no row clears the selection, so a menu opened on empty space has no object to act on.
int CQxListCtrl::SelectAtPoint(wxPoint* point)
{
    const int row = HitTestRow(point, true);
    if (row >= 0)
        SelectRow(row, false);
    else
    {
        const int selected = GetSelectedItem();
        if (selected >= 0) SetItemState(selected, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_nLastSelected = -1;
    }
    return row;
}

// After a right click the row under the pointer is selected and the point stays as passed in.
// Without a click, the menu goes to the middle of the list and applies to the current selection.
// The flag is cleared after one use, so the next menu from the keyboard is not taken for a click.
void CQxListCtrl::GetContextMenuTarget(int* row, wxPoint* point)
{
    if (m_bMenuAtClick)
    {
        *row = SelectAtPoint(point);
        m_bMenuAtClick = false;
        return;
    }
    const wxSize size = GetClientSize();
    *point = ClientToScreen(wxPoint(size.x / 2, size.y / 2));
    *row = GetSelectedItem();
}

// Appends to names without clearing it. Titles are cut to 99 characters and columns past
// kMaxColumns are left out, so the returned count can be smaller than the control's.
int CQxListCtrl::GetColumnNames(std::vector<wxString>* names)
{
    const int count = std::min(GetColumnCount(), kMaxColumns);
    for (int i = 0; i < count; ++i)
    {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        GetColumn(i, item);
        names->push_back(item.GetText().Left(99));
    }
    return count;
}

void CQxListCtrl::GetAllItemNames(std::vector<wxString>* names)
{
    for (const Row& row : m_Rows)
        names->push_back(row.texts.empty() ? wxString() : wxString(row.texts[0]));
}

// Fills in the menu text even without a selection, with an empty name then. The result tells
// whether the item may be enabled, which needs a selection and an idle server.
bool CQxListCtrl::SetMenuTextForSelection(wxString* text, uint32_t formatId)
{
    const wxString name = GetSelectedItemText();
    *text = Format(formatId, {LeftChars(name.ToStdWstring(), 50)});
    return GetSelectedItem() >= 0 && !ServerBusy();
}

void CQxListCtrl::WarnEditWindowOpen(uint32_t typeStringId)
{
    const std::wstring type = LoadStringResource(typeStringId).ToStdWstring();
    AddToStatus(Format(IDS_LIST_EDIT_WINDOW_OPEN, {type, type}).ToStdWstring(), kStatusWarning);
}

// Searches all columns row by row from the selection and stops at either end without wrapping
// round. The outcome shows in the selection, the bell and the message text; the return value is 0
// either way.
int CQxListCtrl::FindText(int flags, const wxString& text)
{
    const bool matchCase = (flags & kFindMatchCase) != 0;
    const bool down = (flags & kFindDown) != 0;
    const bool next = (flags & kFindContinue) != 0;
    const std::wstring wanted = matchCase ? text.ToStdWstring() : LowerText(text.ToStdWstring());
    int start = GetSelectedItem();
    if (start < 0)
    {
        // Row 0 gets selected, but start stays -1. A continued downward search then raises it to 0
        // and so still looks at the first row.
        if (GetItemCount() > 0) SelectRow(0, false);
        m_nLastSelected = -1;
    }
    const int count = GetItemCount();
    const int columns = GetColumnCount();
    auto matches = [&](int row)
    {
        for (int c = 0; c < columns; ++c)
        {
            // A cell is searched in its first 1024 characters. Both sides are lowered when case
            // does not matter, as wanted was above.
            std::wstring cell = GetRowText(row, c).substr(0, 1024);
            if (!matchCase) cell = LowerText(std::move(cell));
            if (cell.find(wanted) != std::wstring::npos) return true;
        }
        return false;
    };
    int found = -1;
    if (down)
    {
        // Continuing steps past the current row, which would otherwise be found again on each
        // call.
        if (next) ++start;
        for (int row = std::max(start, 0); row < count && found < 0; ++row)
            if (matches(row)) found = row;
    }
    else
    {
        if (next) --start;
        for (int row = std::min(start, count - 1); row >= 0 && found < 0; --row)
            if (matches(row)) found = row;
    }
    IQxPaneHost* host = QxPaneHost();
    if (found >= 0)
    {
        SelectRow(found, true);
        if (host) host->SetMessageText(LoadStringResource(IDS_LIST_FIND_FOUND));
    }
    else
    {
        wxBell();
        if (host) host->SetMessageText(LoadStringResource(IDS_LIST_FIND_NOT_FOUND));
    }
    return 0;
}

void CQxListCtrl::OnEditCopy()
{
    guiplatform::CopyTextToClipboard(GetSelectedItemText());
}

void CQxListCtrl::OnCopy(wxCommandEvent&)
{
    OnEditCopy();
}

void CQxListCtrl::OnUpdateCopy(wxUpdateUIEvent& event)
{
    event.Enable(CanEditCopy());
}

// ---------------------------------------------------------------------------
// Keys and mouse

void CQxListCtrl::OnKeyDown(wxListEvent& event)
{
    IQxPaneHost* host = QxPaneHost();
    if (host) host->NoteUserActivity();
    switch (event.GetKeyCode())
    {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        DeleteItem(GetDeleteType());
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        DescribeItem();
        break;
    case WXK_TAB:
        // Tab without Ctrl does nothing here and goes on to the list through the Skip below.
        if (host && wxGetKeyState(WXK_CONTROL))
            host->SetActivePaneView(GetParent(), wxGetKeyState(WXK_SHIFT));
        break;
    default:
        break;
    }
    event.Skip(); // the list's own key handling follows
}

void CQxListCtrl::OnLeftDown(wxMouseEvent& event)
{
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    // The press is not skipped on, so focus and selection have to be set by hand here. A press
    // beside the items still takes the focus but leaves the selection and the drag state alone.
    SetFocus();
    if (row < 0 || !(flags & wxLIST_HITTEST_ONITEM)) return;
    SelectRow(row, true);
    m_strDragName = GetRowText(row, 0);
    const wxPoint screen =
        (GetTargetWindow() ? GetTargetWindow() : this)->ClientToScreen(event.GetPosition());
    const int left = std::max(screen.x - 2, 0), top = std::max(screen.y - 2, 0);
    const int right = std::max(screen.x + 2, 0), bottom = std::max(screen.y + 2, 0);
    m_rcDragStart = wxRect(wxPoint(left, top), wxPoint(right, bottom));
    BeginDrag();
}

int CQxListCtrl::BeginDrag()
{
    // This arms the drag and no more; OnDragMotion starts it once the pointer has moved far
    // enough. A list whose drag format is invalid is not armed at all.
    m_DragArmed = !m_strDragName.empty() && GetDragFormat().GetType() != wxDF_INVALID;
    // Gets back the pressed point as the middle of the rectangle. For a press at x = 100 it spans
    // 98 to 102, and wxRect counts both corners, so the width is 5 and 98 + 5 / 2 is 100 again.
    m_DragFrom =
        m_rcDragStart.GetPosition() + wxPoint(m_rcDragStart.width / 2, m_rcDragStart.height / 2);
    return 0;
}

void CQxListCtrl::OnDragMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!m_DragArmed) return;
    // The button can be let go outside the window, where no release reaches the rows. Without this
    // test the next movement without a button would start a drag.
    if (!event.LeftIsDown())
    {
        m_DragArmed = false;
        return;
    }
    wxWindow* rows = GetTargetWindow() ? GetTargetWindow() : this;
    const wxPoint moved = rows->ClientToScreen(event.GetPosition()) - m_DragFrom;
    // Passing the threshold on one axis is enough. With a threshold of 4, a movement of 4 pixels
    // is still a click and one of 5 is a drag.
    if (std::abs(moved.x) <= DragThreshold(wxSYS_DRAG_X, this) &&
        std::abs(moved.y) <= DragThreshold(wxSYS_DRAG_Y, this))
        return;
    // Disarmed first, because the drag runs its own event loop and a further movement must not
    // start a second one.
    m_DragArmed = false;
    RunDrag();
}

// Runs the drag to its end and returns true for a completed copy; a cancelled or refused drop
// gives false. The hook, when set, takes the place of the system's drag loop.
bool CQxListCtrl::RunDrag()
{
    const wxDataFormat format = GetDragFormat();
    if (m_strDragName.empty() || format.GetType() == wxDF_INVALID) return false;
    wxCustomDataObject data(format);
    wxDragResult result;
    if (DragHook())
        result = DragHook()(data);
    else
    {
        wxDropSource source(data, this);
        result = source.DoDragDrop(wxDrag_CopyOnly);
    }
    return result == wxDragCopy;
}

void CQxListCtrl::SetDragHook(std::function<wxDragResult(wxDataObject&)> hook)
{
    DragHook() = std::move(hook);
}

void CQxListCtrl::OnRowDoubleClick(wxMouseEvent& event)
{
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    if (row < 0 || !(flags & wxLIST_HITTEST_ONITEM))
    {
        event.Skip();
        return;
    }
    // DescribeItem works on the selection, so the clicked row is selected first. A double click
    // beside the items goes on to the control.
    SelectRow(row, false);
    DescribeItem();
}

void CQxListCtrl::SetContextMenuHook(std::function<void(wxMenu&, const wxPoint&)> hook)
{
    ContextMenuHook() = std::move(hook);
}

void CQxListCtrl::PopUpListMenu(CQxMenu& menu, wxPoint point)
{
    if (ContextMenuHook())
        ContextMenuHook()(menu, point);
    else
        menu.TrackPopupMenu(CQxMenu::kRightButton, point.x, point.y, this);
}

void CQxListCtrl::OnRightDown(wxMouseEvent&)
{
    // The press is the release's: the list never sees it.
}

void CQxListCtrl::OnRightUp(wxMouseEvent& event)
{
    const wxPoint screen =
        (GetTargetWindow() ? GetTargetWindow() : this)->ClientToScreen(event.GetPosition());
    // Set before the menu is built, since GetContextMenuTarget reads it to choose the row under
    // the pointer over the selected one.
    m_bMenuAtClick = true;
    ShowContextMenu(nullptr, screen);
}

void CQxListCtrl::OnSetCursor(wxSetCursorEvent& event)
{
    if (ServerBusy())
        event.SetCursor(*wxHOURGLASS_CURSOR);
    else
        event.Skip();
}

// Destroy events also travel up from child windows, so the layout is saved just for the list's own
// event.
void CQxListCtrl::OnDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Sent before any destructor runs: the columns are still the user's.
    if (event.GetEventObject() == this) SaveColumnLayout();
}

void CQxListCtrl::OnShow(wxShowEvent& event)
{
    event.Skip();
    // An open edit window follows its pane: it is restored when the pane is shown, and minimized
    // when the pane is hidden if the user's setting asks for it.
    if (!m_bEditWindowOpen || !m_pEditWindow) return;
    auto* top = dynamic_cast<wxTopLevelWindow*>(m_pEditWindow);
    if (!top) return;
    if (event.IsShown())
        top->Restore();
    else if (Settings() && Settings()->m_AutoMinEditDlg.load())
        top->Iconize(true);
}

// ---------------------------------------------------------------------------
// Bus messages

void CQxListCtrl::OnBusMessage(QxMessageEvent& event)
{
    // Results go back through SetResult to a sender that waits for them. Command payloads are
    // taken out of the event and released to the handlers, which wrap the raw pointer at once and
    // so own it.
    switch (event.GetMessage())
    {
    case WM_DELETE_DONE:
    {
        auto command = event.TakePayload<CQxCommand>();
        event.SetResult(OnDeleteDone(command.release()));
        break;
    }
    case WM_DESCRIBE_DONE:
    {
        auto command = event.TakePayload<CQxCommand>();
        event.SetResult(OnDescribeDone(command.release()));
        break;
    }
    case WM_BROWSE_DIALOG_DONE:
        event.SetResult(OnBrowseDialogDone(
            int(event.GetWParam()), reinterpret_cast<IQxDescribeWindow*>(event.GetLParam())));
        break;
    case WM_FIND_TEXT:
        event.SetResult(FindText(int(event.GetWParam()),
                                 wxString(reinterpret_cast<const wchar_t*>(event.GetLParam()))));
        break;
    case WM_BROWSE_OBJECTS:
        event.SetResult(OnBrowseObjects(TargetId(event.GetWParam()), uint32_t(event.GetLParam()),
                                        WM_BROWSE_OBJECTS_NOW));
        break;
    case WM_BROWSE_OBJECTS_ALT:
        event.SetResult(OnBrowseObjects(TargetId(event.GetWParam()), uint32_t(event.GetLParam()),
                                        WM_BROWSE_OBJECTS_ALT_NOW));
        break;
    case WM_BROWSE_OBJECTS_TITLED:
        event.SetResult(
            OnBrowseObjectsTitled(TargetId(event.GetWParam()), uint32_t(event.GetLParam())));
        break;
    case WM_BROWSE_OBJECTS_NOW:
    case WM_BROWSE_OBJECTS_TITLED_NOW:
    case WM_BROWSE_OBJECTS_ALT_NOW:
    {
        const uint32_t m = event.GetMessage();
        // The second step of a browse request, sent by the list to itself. It starts from the
        // shown rows; the whole store comes up when the user asks for more in the dialog.
        event.SetResult(RunBrowseDialog(TargetId(event.GetWParam()), uint32_t(event.GetLParam()),
                                        m == WM_BROWSE_OBJECTS_TITLED_NOW,
                                        m == WM_BROWSE_OBJECTS_ALT_NOW, true));
        break;
    }
    case WM_SELECT_ROW:
        OnSelectRow(wxString(reinterpret_cast<const wchar_t*>(event.GetLParam())));
        event.SetResult(0);
        break;
    case WM_PANE_ACTIVATED:
        if (m_bEditWindowOpen && m_pEditWindow && event.GetWParam() == 1) m_pEditWindow->SetFocus();
        event.SetResult(0);
        break;
    default:
        // Passed on, so that other handlers bound to bus messages can still see it.
        event.Skip();
        break;
    }
}

void CQxListCtrl::RedrawPanes(bool redraw)
{
    if (IQxPaneHost* host = QxPaneHost()) host->SetPanesRedraw(redraw);
}

// Takes ownership of the command. A failed delete leaves list and store as they are, but the
// status bar text is cleared in either case.
intptr_t CQxListCtrl::OnDeleteDone(CQxCommand* raw)
{
    std::unique_ptr<CQxCommand> command(raw);
    auto* del = dynamic_cast<IQxDeleteCommand*>(raw);
    if (command && del && !command->GetError())
    {
        AddToStatus(del->GetDeleteResult(), kStatusCompleted);
        const int row = FindInList(m_strItemName);
        if (row >= 0) DeleteRow(row);
        const int stored = FindInNames(m_strItemName);
        // The store entry is overwritten, not removed, so the positions of the others stay the
        // same and the old name is no longer found.
        if (stored >= 0) ListAll().m_Columns[0][size_t(stored)] = L"@@";
    }
    if (command && del && m_nSpecType == kSpecUser)
    {
        const std::wstring user = del->GetSwitchToUser();
        CQxSettings* settings = Settings();
        if (!user.empty() && settings)
        {
            // When the switch fails, the user is told and m_strItemName is set to the user the
            // settings still hold. The caption is refreshed either way.
            if (!settings->SetUser(user, true, false, false))
            {
                ShowMessageBox(this, LoadStringResource(IDS_LIST_USER_SWITCH_FAILED), wxString(),
                               MB_OK | MB_ICONWARNING);
                m_strItemName = settings->GetUser(false);
            }
            if (CQxAppState* state = GetAppState(); state && state->GetHost())
                state->GetHost()->UpdateCaption(true);
        }
    }
    if (IQxPaneHost* host = QxPaneHost()) host->SetStatusBarText(wxString());
    return 0;
}

// Recognizes the blank form by its untouched description: the placeholder must directly follow the
// Description field and end the text or its line. "Description:", a line end, a tab and the
// placeholder count as empty when a line end follows, but not when more words do.
bool CQxListCtrl::IsEmptyForm(const std::wstring& text)
{
    static const std::wstring kPlaceholder = L"<enter description here>";
    static const std::wstring kField = L"\r\nDescription:\r\n\t";
    const size_t p = text.find(kPlaceholder);
    if (p == std::wstring::npos || p < 1) return false;
    // The field has 17 characters, so the search starts at most 34 before the placeholder. A
    // Description field further up in the text is then not found in place of the adjoining one.
    const size_t from = p >= 2 * kField.size() ? p - 2 * kField.size() : 0;
    const size_t q = text.find(kField, from);
    if (q == std::wstring::npos || q + kField.size() != p || text[p - 1] != L'\t') return false;
    const size_t end = p + kPlaceholder.size();
    return end == text.size() || unsigned(text[end]) < 0x20;
}

intptr_t CQxListCtrl::OnDescribeDone(CQxCommand* raw)
{
    std::unique_ptr<CQxCommand> command(raw);
    BrowseOrigin origin;
    // Taken out before the outcome is known. An entry left behind by a failed command could be
    // matched by a later command allocated at the same address.
    if (auto it = m_BrowseOrigins.find(raw); it != m_BrowseOrigins.end())
    {
        origin = it->second;
        m_BrowseOrigins.erase(it);
    }
    auto* describe = dynamic_cast<IQxDescribeCommand*>(raw);
    IQxPaneHost* host = QxPaneHost();
    intptr_t opened = 0;
    if (!command || !describe || command->GetError() || (host && host->IsClosing()))
        RedrawPanes(true);
    else
    {
        if (!describe->GetDescribeName().empty()) m_strDescribedName = describe->GetDescribeName();
        // Line ends are converted first, because IsEmptyForm and the user test below look for CR
        // LF pairs.
        std::wstring text = LfToCrLf(describe->GetDescription());
        if (IsEmptyForm(text))
            AddToStatus(
                Format(IDS_LIST_NO_SUCH_OBJECT, {m_strDescribedName.ToStdWstring()}).ToStdWstring(),
                kStatusWarning);
        else if (auto& factory = DescribeFactoryHook(); factory)
        {
            QxDescribeSetup setup;
            setup.serverKey = command->GetServerKey();
            // A user description with neither an Update nor an Access field is shown with a note
            // that the user may be gone. One of the two is enough to leave the note out.
            if (m_nSpecType == kSpecUser && text.find(L"\r\n\r\nUpdate:\t") == std::wstring::npos &&
                text.find(L"\r\n\r\nAccess:\t") == std::wstring::npos)
                text += L"\n\n\tTHIS USER DOES NOT APPEAR TO EXIST - has it been deleted?";
            setup.description = text;
            setup.objectName = m_strDescribedName;
            if (m_nSpecType == kSpecJob) setup.jobSpec = m_strSpecText;
            setup.caption = Format(IDS_LIST_DESCRIBE_CAPTION, {m_strDescribedName.ToStdWstring()});
            setup.allowPrevNext = m_nLoadState == 2;
            setup.isJob = m_nSpecType == kSpecJob;
            setup.isLabel = m_nSpecType == kSpecLabel;
            setup.specType = m_nSpecType;
            setup.askingDialog = origin.dialog;
            // A request from the browse dialog navigates in that dialog's list and cannot be
            // edited. One from this pane navigates here, and for clients and users editing is
            // limited to the current client or user.
            if (origin.list && origin.list != this)
            {
                setup.navigationList = origin.list;
                setup.allowEdit = false;
            }
            else
            {
                setup.navigationList = this;
                bool own = true;
                CQxSettings* settings = Settings();
                if (settings && m_nSpecType == kSpecClient)
                    own = m_strDescribedName == wxString(settings->GetClient(false));
                else if (settings && m_nSpecType == kSpecUser)
                    own = m_strDescribedName == wxString(settings->GetUser(false));
                setup.allowEdit = !command->HasServerKey() && own;
            }
            // Comes after both branches so that it overrides them: while an edit window is open, a
            // second edit cannot be started from the description.
            if (m_bEditWindowOpen) setup.allowEdit = false;
            IQxDescribeWindow* window = factory();
            // A window that was created stays open after this method and is destroyed in
            // OnBrowseDialogDone. One that failed to open is destroyed here, with the panes'
            // redrawing switched back on.
            if (window && window->Create(this, setup))
                opened = 1;
            else if (window)
            {
                RedrawPanes(true);
                window->DestroyWindow();
            }
        }
    }
    if (host) host->SetStatusBarText(wxString());
    return opened;
}

// Handles the closing button of a describe window. Previous and next move the selection and
// describe the new row in a fresh window; if there is no further row, the window just closes as
// for any other button.
intptr_t CQxListCtrl::OnBrowseDialogDone(int id, IQxDescribeWindow* window)
{
    if (!window) return 0;
    if (!window->GetObjectName().empty()) m_strDescribedName = window->GetObjectName();
    if (id == IDC_DESCRIBE_PREVIOUS || id == IDC_DESCRIBE_NEXT)
    {
        wxListCtrl* list = window->GetNavigationList();
        if (SelectRelative(m_strDescribedName, id == IDC_DESCRIBE_PREVIOUS ? -1 : 1, list))
        {
            // Read before the window is destroyed, as it cannot be asked afterwards.
            wxWindow* asking = window->GetAskingDialog();
            window->DestroyWindow();
            if (list == this)
                DescribeItem();
            else if (asking)
            {
                // The browse dialog describes its own selection, which SelectRelative has just
                // moved. A press of its describe button therefore starts the whole round again
                // with the right origin.
                wxCommandEvent press(wxEVT_BUTTON, CommandIds::ToWx(IDC_LIST_BROWSE_DESCRIBE));
                press.SetEventObject(asking);
                asking->GetEventHandler()->ProcessEvent(press);
            }
            return 1;
        }
    }
    else if (id == IDC_DESCRIBE_EDIT)
        EditSpec(&m_strDescribedName);
    RedrawPanes(true);
    window->DestroyWindow();
    return 1;
}

// ---------------------------------------------------------------------------
// Column layout and sorting

std::string CQxListCtrl::LayoutSection(const wxString& name)
{
    return "Layout\\" + name.utf8_string();
}

// Reads without changing any member of a list. An empty name or missing settings give the default
// layout with no widths and no sort keys.
CQxListCtrl::StoredLayout CQxListCtrl::ReadStoredLayout(const wxString& name)
{
    StoredLayout layout;
    CQxSettings* settings = Settings();
    if (name.empty() || !settings) return layout;
    const std::string section = LayoutSection(name);
    std::wstring keys;
    settings->Profile().GetProfileString(section, "Column Widths", layout.widths);
    settings->Profile().GetProfileString(section, "Sort Columns", keys);
    if (layout.widths == kNoLayoutWidths) layout.widths.clear();
    if (!keys.empty())
    {
        layout.hasSortKeys = true;
        // A key is the column number plus one, negative for descending. Stored keys "-3,1,0,0"
        // mean the third column descending, then the first ascending.
        for (int& key : layout.sortKeys)
            key = PopCommaInt(keys);
        // Zero cannot name a column, so a leading 0 becomes 1, the first column ascending.
        if (layout.sortKeys[0] == 0) layout.sortKeys[0] = 1;
        layout.sortColumn = std::abs(layout.sortKeys[0]) - 1;
        layout.ascending = layout.sortKeys[0] >= 0;
    }
    return layout;
}

// Takes default widths in and overwrites them with stored ones. Stored values below 30 become 30
// and those above 3000 become 150, so a damaged entry cannot hide a column or push the others
// away. Sort settings stay as they were when none are stored.
int CQxListCtrl::RestoreColumnLayout(int* widths, int count, const wxString& name)
{
    m_strLayoutName = name;
    if (!name.empty() && Settings())
    {
        StoredLayout layout = ReadStoredLayout(name);
        std::wstring& stored = layout.widths;
        if (!stored.empty())
        {
            for (int i = 0; i < count; ++i)
            {
                int width = std::max(PopCommaInt(stored), 0);
                if (width < 30)
                    width = 30;
                else if (width > 3000)
                    width = 150;
                widths[i] = width;
            }
        }
        if (layout.hasSortKeys)
        {
            m_nSortKeys = layout.sortKeys;
            m_nSortColumn = layout.sortColumn;
            m_bSortAscending = layout.ascending;
        }
        m_bLayoutRead = true;
    }
    // Applies to the defaults as well, which the limits above do not touch when nothing is stored.
    for (int i = 0; i < count; ++i)
        widths[i] = std::max(widths[i], 5);
    return 0;
}

void CQxListCtrl::SaveColumnLayout()
{
    CQxSettings* settings = Settings();
    // Before InsertColumns has run there are no real widths, and saving would replace the user's
    // layout with zeros.
    if (!m_bColumnsInserted || m_strLayoutName.empty() || !settings) return;
    int widths[kMaxColumns] = {};
    for (int i = 0; i < kMaxColumns && i < GetColumnCount(); ++i)
        widths[i] = GetColumnWidth(i);
    settings->Profile().WriteProfileStrings(
        LayoutSection(m_strLayoutName),
        {{"Column Widths", JoinInts(widths, kMaxColumns)},
         {"Sort Columns", JoinInts(m_nSortKeys.data(), kSortKeys)}});
}

// Appends the column codes for the layout and returns true when the built-in five were used. The
// name is remembered, since SaveColumnNames and DeleteColumnNames work on m_strLayoutName.
bool CQxListCtrl::LoadColumnNames(std::vector<wxString>* codes, const wxString& name)
{
    std::wstring text = L":101 :102 :103 :104 :105 ";
    m_strLayoutName = name;
    bool useDefault = true;
    CQxSettings* settings = Settings();
    std::wstring stored;
    if (settings && !name.empty() &&
        settings->Profile().GetProfileString(LayoutSection(name), "Column Names", stored) == 0 &&
        !stored.empty())
    {
        // Each code is recognized by the blank after it, so without this one the last code would
        // be lost. A stored "A  B" yields A and B, as the loop drops repeated blanks.
        text = stored + L" ";
        useDefault = false;
    }
    for (int i = 0; i < kMaxColumns; ++i)
    {
        const size_t blank = text.find(L' ');
        if (blank == std::wstring::npos) break;
        codes->push_back(wxString(text.substr(0, blank)));
        text.erase(0, blank);
        const size_t first = text.find_first_not_of(L" \t\r\n");
        text.erase(0, first == std::wstring::npos ? text.size() : first);
    }
    return useDefault;
}

void CQxListCtrl::SaveColumnNames(const wxString& names)
{
    CQxSettings* settings = Settings();
    if (m_strLayoutName.empty() || !settings) return;
    wxString trimmed = names;
    trimmed.Trim(true);
    settings->Profile().WriteProfileString(LayoutSection(m_strLayoutName), "Column Names",
                                           trimmed.ToStdWstring());
}

void CQxListCtrl::DeleteColumnNames()
{
    CQxSettings* settings = Settings();
    if (m_strLayoutName.empty() || !settings) return;
    settings->Profile().DeleteProfileValue(LayoutSection(m_strLayoutName), "Column Names");
}

// Replaces all columns, so it can be called again on a list in use. widths needs an entry for each
// name.
void CQxListCtrl::InsertColumns(const std::vector<wxString>& names, const int* widths)
{
    // Shared by all lists, so a failing insert is reported once in a run and not once per column.
    static bool reported = false;
    DeleteAllColumns();
    // Shared, not owned: the application keeps it.
    if (CQxViewImageList* images = GetViewImageList()) SetImageList(images, wxIMAGE_LIST_SMALL);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (InsertColumn(long(i), names[i], wxLIST_FORMAT_LEFT, widths[i]) < 0 && !reported)
        {
            reported = true;
            ShowMessageBox(this, "Column header insert failure", wxString(), MB_OK | MB_ICONERROR);
        }
    }
    m_bColumnsInserted = true;
}

void CQxListCtrl::OnListColumnClick(wxListEvent& event)
{
    OnColumnClick(event.GetColumn());
}

void CQxListCtrl::OnColumnClick(int column)
{
    if (column < 0) return;
    // A second click on the sort column turns the direction round. A new column takes over the
    // current direction.
    if (column == m_nSortColumn)
        m_bSortAscending = !m_bSortAscending;
    else
        m_nSortColumn = column;
    ReSort();
}

// Puts a column at the front of the keys and closes the gap where it stood before. With {3, 2, 1,
// 0}, choosing the second column ascending first gives {2, 3, 2, 1}, and dropping the older 2
// leaves {2, 3, 1, 0}. If the column is already in front, just its sign changes.
void CQxListCtrl::UpdateSortKeys(int column, bool ascending)
{
    int k = column + 1;
    if (k == std::abs(m_nSortKeys[0]))
    {
        m_nSortKeys[0] = ascending ? k : -k;
        return;
    }
    // Sorting by the first column discards the history, so {3, 2, 1, 0} becomes {1, 0, 0, 0}.
    if (k == 1) m_nSortKeys.fill(0);
    if (!ascending) k = -k;
    m_nSortKeys[3] = m_nSortKeys[2];
    m_nSortKeys[2] = m_nSortKeys[1];
    m_nSortKeys[1] = m_nSortKeys[0];
    m_nSortKeys[0] = k;
    for (int i = 1; i < kSortKeys && m_nSortKeys[size_t(i)] != 0; ++i)
    {
        if (std::abs(m_nSortKeys[size_t(i)]) == std::abs(k))
        {
            for (int j = i; j < kSortKeys - 1; ++j)
                m_nSortKeys[size_t(j)] = m_nSortKeys[size_t(j) + 1];
            m_nSortKeys[kSortKeys - 1] = 0;
            break;
        }
    }
}

// Returns the signed key that follows the column's own, or 0 for no tie-break. The last key has no
// follower, hence the shorter loop.
int CQxListCtrl::NextSortKey(int column) const
{
    if (column == 0) return 0;
    for (int i = 0; i < kSortKeys - 1; ++i)
        if (std::abs(m_nSortKeys[size_t(i)]) == column + 1) return m_nSortKeys[size_t(i) + 1];
    return 0;
}

void CQxListCtrl::ReSort()
{
    UpdateSortKeys(m_nSortColumn, m_bSortAscending);
    const int selected = GetSelectedItem();
    // The row's index changes in the sort but its serial does not, so the selection can be set on
    // the same row afterwards.
    const uint64_t serial = selected >= 0 ? m_Rows[size_t(selected)].serial : 0;
    if (selected >= 0) SetItemState(selected, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    const int column = m_nSortColumn;
    // One level of tie-break: the key after the sort column's.
    const int next = column == 0 ? 0 : NextSortKey(column);
    auto compare = [this, column, next](const Row& a, const Row& b)
    {
        int r = CompareItems(a.data, b.data, column);
        if (r != 0 || next == 0) return r;
        // CompareItems takes its direction from m_bSortAscending, so the flag is switched to the
        // second key's direction for one call. It must be put back, because the next comparison
        // starts with the main column again.
        const bool saved = m_bSortAscending;
        m_bSortAscending = next > 0;
        r = CompareItems(a.data, b.data, std::abs(next) - 1);
        m_bSortAscending = saved;
        return r;
    };
    Freeze();
    // The fast way works when the list can supply sort keys as text. Otherwise nothing has been
    // moved yet, and the rows are sorted by CompareItems, just as stably.
    if (!SortByKeys(column, next))
        std::stable_sort(m_Rows.begin(), m_Rows.end(),
                         [&](const Row& a, const Row& b) { return compare(a, b) < 0; });
    Thaw();
    Refresh();
    m_Header.SetSortImage(m_nSortColumn, m_bSortAscending);
    // The rows moved under the remembered index; SelectRow below sets it anew.
    m_nLastSelected = -1;
    if (serial)
    {
        for (size_t i = 0; i < m_Rows.size(); ++i)
            if (m_Rows[i].serial == serial)
            {
                SelectRow(long(i), true);
                break;
            }
    }
}

// Returns false, with m_Rows untouched, as soon as one key is not available. The rows are moved
// after all keys are read and sorted, so ReSort can safely fall back on its comparison.
bool CQxListCtrl::SortByKeys(int column, int next)
{
    // A call per comparison is most of a large sort: each row's keys are
    // asked for once, and the sort compares their characters in place.
    struct Key
    {
        std::wstring_view first;
        std::wstring_view second;
        size_t row;
    };
    const size_t n = m_Rows.size();
    std::vector<Key> keys(n);
    // The keys a list made rather than lent, where they stay put.
    std::deque<std::wstring> made;
    std::wstring spare;
    auto key = [&](uintptr_t data, int keyColumn, std::wstring_view& view)
    {
        // SortKey may return a string of the list's own or fill spare. A lent string has to stay
        // alive and unchanged until the sort is done, as the views point into it.
        const std::wstring* text = SortKey(data, keyColumn, spare);
        if (!text) return false;
        if (text == &spare)
        {
            // A deque does not move its elements when it grows at the end. In a vector, growth
            // would move the strings and leave earlier views dangling, above all for short texts
            // kept inside the string object.
            made.push_back(std::move(spare));
            spare.clear();
            text = &made.back();
        }
        view = *text;
        return true;
    };
    for (size_t i = 0; i < n; ++i)
    {
        keys[i].row = i;
        if (!key(m_Rows[i].data, column, keys[i].first)) return false;
        if (next && !key(m_Rows[i].data, std::abs(next) - 1, keys[i].second)) return false;
    }
    const bool ascending = m_bSortAscending, nextAscending = next > 0;
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const Key& a, const Key& b)
                     {
                         int r = a.first.compare(b.first);
                         // Rows equal in the last key compare false both ways, so the stable sort
                         // keeps their present order, in descending order too.
                         if (r != 0 || !next) return ascending ? r < 0 : r > 0;
                         r = a.second.compare(b.second);
                         return nextAscending ? r < 0 : r > 0;
                     });
    std::vector<Row> sorted;
    sorted.reserve(n);
    // Each old index occurs once among the keys, so each row is moved out exactly once.
    for (const Key& k : keys)
        sorted.push_back(std::move(m_Rows[k.row]));
    m_Rows.swap(sorted);
    return true;
}

// ---------------------------------------------------------------------------
// The browse protocol

intptr_t CQxListCtrl::OnBrowseObjects(TargetId asker, uint32_t answer, uint32_t step)
{
    // With rows listed, the list sends itself the second step at once. An empty list parks the
    // request and loads first; ContinueBrowse then passes it on or drops it.
    if (GetItemCount() > 0)
    {
        MessageBus::Current()->Send(m_BusTarget, step, uintptr_t(asker), intptr_t(answer));
        return 0;
    }
    // Parked until the list's reply; a later request replaces it.
    m_nBrowseMsg = step;
    m_hBrowseAnswerWnd = asker;
    m_nBrowseAnswerMsg = answer;
    RefreshList();
    return 0;
}

// Unlike OnBrowseObjects, an empty list is not loaded here. The user is warned, and the asker gets
// the same answer as from the dialog's alternative button.
intptr_t CQxListCtrl::OnBrowseObjectsTitled(TargetId asker, uint32_t answer)
{
    if (GetItemCount() > 0)
    {
        MessageBus::Current()->Send(m_BusTarget, WM_BROWSE_OBJECTS_TITLED_NOW, uintptr_t(asker),
                                    intptr_t(answer));
        return 0;
    }
    const wxString caption = GetPaneView() ? GetCaption() : wxString("Tessaryn Objects");
    ShowMessageBox(this, Format(IDS_LIST_NOTHING_TO_BROWSE, {caption.ToStdWstring()}), wxString(),
                   MB_OK | MB_ICONWARNING);
    MessageBus::Current()->Send(asker, answer, CQxListBrowse::kResultAlternative, 0);
    return 0;
}

// A name that is not listed is ignored without the bell that SelectByName rings.
void CQxListCtrl::OnSelectRow(const wxString& name)
{
    const int row = FindInList(name);
    if (row >= 0) SelectRow(row, true);
}

// With post false a parked request is just dropped. Clearing m_nBrowseMsg marks it as done, so a
// second call does not open the dialog twice.
void CQxListCtrl::ContinueBrowse(bool post)
{
    if (!m_nBrowseMsg) return;
    if (post)
        MessageBus::Current()->Post(m_BusTarget, m_nBrowseMsg, uintptr_t(m_hBrowseAnswerWnd),
                                    intptr_t(m_nBrowseAnswerMsg));
    m_nBrowseMsg = 0;
}

intptr_t CQxListCtrl::RunBrowseDialog(TargetId asker, uint32_t answer, bool titled, bool alternate,
                                      bool fromVisible)
{
    // The store's count and columns are read below, so it has to be filled by now.
    MakeStore();
    IQxPaneHost* host = QxPaneHost();
    wxString title = "Tessaryn Objects";
    if (GetPaneView())
    {
        const wxString suffix = LoadStringResource(IDS_LIST_BROWSE_TITLED);
        if (fromVisible)
            title = titled ? GetTypeName() + suffix : GetCaption();
        else
            title = GetTypeName() + (titled ? suffix : wxString());
    }
    std::vector<wxString> names;
    const int columns = GetColumnNames(&names);
    // Each way out must take this back once; the return for an empty list and the path after the
    // dialog both do.
    if (host) host->AddAppModalCount(1);
    // The rows, last first, as the dialog sorts them anyway.
    CQxListBrowse::Rows rows;
    if (fromVisible)
    {
        for (int r = GetItemCount() - 1; r >= 0; --r)
        {
            std::vector<std::wstring> fields;
            for (int c = 0; c < columns; ++c)
                fields.push_back(GetRowText(r, c));
            rows.push_back(std::move(fields));
        }
    }
    else
    {
        for (int r = m_ListAll.GetCount() - 1; r >= 0; --r)
        {
            std::vector<std::wstring> fields;
            // The browse rows need a field for each header, so columns the store does not keep are
            // filled with empty texts.
            for (int c = 0; c < columns; ++c)
                fields.push_back(c < QxListAll::kColumns ? m_ListAll.m_Columns[size_t(c)][size_t(r)]
                                                         : std::wstring());
            rows.push_back(std::move(fields));
        }
    }
    if (rows.empty())
    {
        ShowMessageBox(this, Format(IDS_LIST_NOTHING_TO_BROWSE, {title.ToStdWstring()}), wxString(),
                       MB_OK | MB_ICONWARNING);
        if (host) host->AddAppModalCount(-1);
        return 0;
    }
    const wxString initial = GetSelectedItemText();
    // True when the store holds more than the list shows, say 200 names against 40 rows. The
    // dialog can then show the rest without loading; when already showing the store, it is false.
    const bool moreRows = fromVisible && GetItemCount() < m_ListAll.GetCount();
    int result = 0;
    wxString chosen;
    {
        // The dialog keeps pointers to rows, names and initial, which are declared outside this
        // block and so outlive it. The result is copied out before the dialog is gone.
        CQxListBrowse dialog(this, titled, alternate);
        dialog.m_Font = GetFont();
        dialog.m_nSpecType = m_nSpecType;
        dialog.SetObjectList(&rows);
        dialog.SetColumnNames(&names);
        dialog.SetInitialName(&initial);
        dialog.m_strLayoutName = m_strLayoutName;
        dialog.m_strTitle = title;
        dialog.m_nImage = m_nImage;
        dialog.m_bMoreRows = moreRows;
        result = dialog.DoModal();
        chosen = dialog.m_strResult;
    }
    if (host) host->AddAppModalCount(-1);
    intptr_t answered = 0;
    // Passes the address of a local string, so the asker must copy the name before its handler
    // returns. An OK without a name sends no answer.
    if (result == IDOK && !chosen.empty())
        answered = MessageBus::Current()->Send(asker, answer, 0, intptr_t(&chosen));
    else if (result == CQxListBrowse::kResultMore)
    {
        // Runs once more over the whole store. In that run moreRows is false, so asking for more
        // again leads to the reload below and not to another nested call.
        if (moreRows)
            answered = RunBrowseDialog(asker, answer, titled, alternate, false);
        else
        {
            // Nothing further is stored, so the request is parked as in OnBrowseObjects and the
            // list loaded again. This call returns 0 and the answer follows from a later dialog.
            m_nBrowseMsg = alternate ? WM_BROWSE_OBJECTS_ALT : WM_BROWSE_OBJECTS_NOW;
            m_hBrowseAnswerWnd = asker;
            m_nBrowseAnswerMsg = answer;
            RefreshList();
        }
    }
    else if (result == CQxListBrowse::kResultAlternative)
        answered = MessageBus::Current()->Send(asker, answer, CQxListBrowse::kResultAlternative, 0);
    if (host) host->SetStatusBarText(wxString());
    return answered;
}
