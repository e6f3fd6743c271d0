// CQxListCtrl: the base of the list panes (branches, clients, jobs,
// labels, submitted changelists, users). A report-style wxListCtrl in
// virtual mode over a row model of its own, so that lists of a hundred
// thousand rows stay cheap; one selected row at most, whole rows
// highlighted. It supplies what the lists share: lookup and selection by
// name (the first column holds the object's name), the store of every
// row received (QxListAll), the load state, delete and describe with
// their replies, the describe window's previous, next and edit, find,
// copy, the keys and mouse, the column layout and the chain of sort keys
// stored under "Layout\<name>", and the browse protocol that lets other
// windows pick a row (CQxListBrowse).
//
// Messages arrive over the message bus (its id: GetBusTarget): command
// replies posted by workers, and the requests other windows send.
#pragma once
#include "CQxPaneContent.h"
#include "CSortListHeader.h"
#include "MessageBus.h"
#include "QxListAll.h"

#include <wx/dnd.h>
#include <wx/listctrl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CQxMenu;

class CQxCommand;
class IQxDescribeWindow;
namespace guiplatform
{
class QxMessageEvent;
}

class CQxListCtrl : public wxListCtrl, public CQxPaneContent
{
public:
    // Spec-type codes of the objects a list shows.
    enum SpecType
    {
        kSpecBranch = 2,
        kSpecChange = 3,
        kSpecClient = 4,
        kSpecJob = 6,
        kSpecLabel = 7,
        kSpecUser = 9,
    };
    static constexpr int kMaxColumns = 16;
    static constexpr int kSortKeys = 4;
    // Find flags of the find dialog.
    static constexpr int kFindMatchCase = 4;
    static constexpr int kFindDown = 1;
    static constexpr int kFindContinue = int(0x80000000u);

    CQxListCtrl();
    // End a list with Destroy (or with its parent): the column layout is
    // saved by the destroy event, before the concrete list's destructor
    // takes its columns and rows away.
    ~CQxListCtrl() override;
    // Creates the window (the styles of the list panes, the header's
    // sort arrow, the bus target).
    bool Create(wxWindow* parent, wxWindowID id);

    wxWindow* GetWnd() override { return this; }
    guiplatform::TargetId GetBusTarget() const { return m_BusTarget; }

    // --- Rows ---------------------------------------------------------
    // Appends a row of column texts; data is the concrete list's row
    // object, which it owns; image is the row's cell in the view image
    // list, kListImage for the list's m_nImage. Returns the row's index.
    // A large fill goes between Freeze and Thaw: the control learns the
    // count at the Thaw.
    static constexpr int kListImage = -1;
    long AddRow(std::vector<std::wstring> texts, uintptr_t data = 0, int image = kListImage);
    void DeleteRow(long row);
    void DeleteAllRows();
    std::wstring GetRowText(long row, int column) const;
    void SetRowText(long row, int column, const std::wstring& text);
    uintptr_t GetRowData(long row) const;
    // The row object changes hands: the old one is the caller's.
    void SetRowData(long row, uintptr_t data);
    int GetRowImage(long row) const;
    void SetRowImage(long row, int image);
    int GetRowCount() const { return int(m_Rows.size()); }
    // Adds texts to the row store (m_ListAll), unless the store is still
    // to be made from the rows (SetStoreFromRows).
    void StoreRow(const std::vector<std::wstring>& texts);
    // The row store, made first when it is still to be made from the rows.
    QxListAll& ListAll();

    // --- The hooks each list fills -------------------------------------
    virtual void RefreshList() {}
    virtual void DescribeItem();
    virtual void DeleteItem(int deleteType);
    virtual bool OkToDelete() { return false; }
    // A press on a row arms a drag of its name (m_strDragName) in the
    // list's drag format; see GetDragFormat.
    virtual int BeginDrag();
    virtual void Clear();
    virtual void EditSpec(wxString* name) { (void)name; }
    virtual void MarkUpdated();
    virtual void MarkNotUpdated();
    // Screen point; the base shows nothing.
    virtual void ShowContextMenu(wxWindow* window, wxPoint point)
    {
        (void)window;
        (void)point;
    }
    // Negative, 0 or positive for the two row objects in column, in the
    // order m_bSortAscending asks for.
    virtual int CompareItems(uintptr_t data1, uintptr_t data2, int column)
    {
        (void)data1;
        (void)data2;
        (void)column;
        return 0;
    }
    // The text a row sorts by in column, for a list whose CompareItems in
    // that column is the plain order of such texts: the text in place, or
    // one made in spare. The sort asks once per row and compares the
    // texts; null for any row (the base's answer) leaves it to CompareItems.
    virtual const std::wstring* SortKey(uintptr_t data, int column, std::wstring& spare)
    {
        (void)data;
        (void)column;
        (void)spare;
        return nullptr;
    }
    void MarkUpdating() { m_nLoadState = 1; }

    // --- Lookup and selection -------------------------------------------
    int GetSelectedItem();
    wxString GetSelectedItemText();
    wxString GetSelectedColumnText(int column);
    bool IsSelectedLocked(int column);
    int FindInList(const wxString& name) const;
    int FindInListNoCase(const wxString& name) const;
    int FindInNames(const wxString& name) const;
    void SelectByName(const wxString& name);
    // Moves the selection by offset from the row named name in list
    // (this list or a browse dialog's).
    bool SelectRelative(const wxString& name, int offset, wxListCtrl* list);
    // Selects and focuses row (not scrolled into view) / and shows it.
    void SelectRow(long row, bool show);
    int HitTestRow(wxPoint* point, bool screen);
    int SelectAtPoint(wxPoint* point);

    // --- Dragging a row's name ------------------------------------------
    // The drag starts once the mouse, button down, leaves the system's
    // drag rectangle, so a plain click starts none. It carries the format
    // alone: a target reads the name from the main window. True when the
    // target took the copy.
    bool RunDrag();
    // Tests take the context menu and its screen point in place of a
    // popup; null restores the popup.
    static void SetContextMenuHook(std::function<void(wxMenu& menu, const wxPoint& at)> hook);
    // Tests answer the drag in place of the desktop's drag loop.
    static void SetDragHook(std::function<wxDragResult(wxDataObject& data)> hook);
    void GetContextMenuTarget(int* row, wxPoint* point);
    int GetColumnNames(std::vector<wxString>* names);
    void GetAllItemNames(std::vector<wxString>* names);
    int GetDeleteType() const;
    // The menu text of format id filled with the selected row's name;
    // true when a row is selected and the server is not busy.
    bool SetMenuTextForSelection(wxString* text, uint32_t formatId);
    void WarnEditWindowOpen(uint32_t typeStringId);
    int FindText(int flags, const wxString& text);
    void OnEditCopy();
    // Copy takes the selected row's name: without one it would copy nothing.
    bool CanEditCopy() { return GetSelectedItem() >= 0; }

    // --- Replies and requests -------------------------------------------
    intptr_t OnDeleteDone(CQxCommand* command);
    intptr_t OnDescribeDone(CQxCommand* command);
    intptr_t OnBrowseDialogDone(int id, IQxDescribeWindow* window);
    // A browse dialog's describe button: the reply comes here and the
    // describe window navigates in that dialog's list.
    bool DescribeForBrowse(const wxString& name, wxWindow* dialog, wxListCtrl* list);

    // --- The browse protocol ----------------------------------------------
    // The requests (wParam the asker's bus target, lParam its answer
    // message); each returns 0.
    intptr_t OnBrowseObjects(guiplatform::TargetId asker, uint32_t answer, uint32_t step);
    intptr_t OnBrowseObjectsTitled(guiplatform::TargetId asker, uint32_t answer);
    void OnSelectRow(const wxString& name);
    // Runs the browse dialog and sends the asker the answer: wParam 0 and
    // lParam a const wxString* of the chosen name (valid during the call),
    // or wParam 1489 and lParam 0. The result is the answer's, or 0.
    intptr_t RunBrowseDialog(guiplatform::TargetId asker, uint32_t answer, bool titled,
                             bool alternate, bool fromVisible);
    // A list reply arrived: a parked browse request goes on (post) or is
    // dropped.
    void ContinueBrowse(bool post);

    // --- Layout and sorting ----------------------------------------------
    int RestoreColumnLayout(int* widths, int count, const wxString& name);
    void SaveColumnLayout();
    bool LoadColumnNames(std::vector<wxString>* codes, const wxString& name);
    void SaveColumnNames(const wxString& names);
    void DeleteColumnNames();
    void InsertColumns(const std::vector<wxString>& names, const int* widths);
    void OnColumnClick(int column);
    void ReSort();
    void UpdateSortKeys(int column, bool ascending);
    int NextSortKey(int column) const;
    // The registry section of a layout name ("Layout\<name>").
    static std::string LayoutSection(const wxString& name);
    // A stored layout as the list panes and their dialogs read it: the
    // "Column Widths" text (empty when none or all zero) and the sort keys,
    // whose first (never 0) names the sort column and its direction.
    struct StoredLayout
    {
        std::wstring widths;
        bool hasSortKeys = false;
        std::array<int, kSortKeys> sortKeys{};
        int sortColumn = 0;
        bool ascending = true;
    };
    static StoredLayout ReadStoredLayout(const wxString& name);

    // --- The factories of what other subsystems build ---------------------
    enum CommandKind
    {
        kDeleteCommand,
        kDescribeCommand,
    };
    // Makes a new delete or describe command (null: none can be made);
    // the result implements IQxDeleteCommand or IQxDescribeCommand. The
    // program's CCmd_Delete and CCmd_Describe are made unless another
    // factory is set; setting an empty one brings them back.
    using CommandFactory = std::function<CQxCommand*(CommandKind kind)>;
    static void SetCommandFactory(CommandFactory factory);
    using DescribeWindowFactory = std::function<IQxDescribeWindow*()>;
    static void SetDescribeWindowFactory(DescribeWindowFactory factory);
    // The installed factory (empty when none): the pending pane's
    // describes open the same window.
    static const DescribeWindowFactory& GetDescribeWindowFactory();

    // Members (see the class comment).
    bool m_bSortAscending = false;
    int m_nLastSelected = -1;
    int m_nSortColumn = 0;
    int m_nImage = 0;
    bool m_bMenuAtClick = false;
    wxString m_strItemName;
    wxString m_strDescribedName;
    wxString m_strSpecText;
    bool m_bLayoutRead = false;
    bool m_bColumnsInserted = false;
    std::array<int, kSortKeys> m_nSortKeys{};
    CSortListHeader m_Header;
    QxListAll m_ListAll;
    wxRect m_rcDragStart;
    uint32_t m_nBrowseMsg = 0;
    guiplatform::TargetId m_hBrowseAnswerWnd = 0;
    uint32_t m_nBrowseAnswerMsg = 0;
    bool m_bEditWindowOpen = false;
    wxWindow* m_pEditWindow = nullptr;
    int m_nLoadState = 0;
    wxString m_strDragName;
    wxString m_strLayoutName;
    int m_nSpecType = 0;

protected:
    // The format a drag from this list offers; the invalid format (the
    // default) starts no drag.
    virtual wxDataFormat GetDragFormat() const { return wxDataFormat(); }
    // Shows a context menu the list built at a screen point. The list
    // owns the menu: its commands come here first, the frame's climb on
    // to the main window.
    void PopUpListMenu(CQxMenu& menu, wxPoint point);
    // A row goes (DeleteRow, DeleteAllRows, the delete reply): the list
    // frees its row object.
    virtual void OnRowDeleted(uintptr_t data) { (void)data; }
    // A list whose filter runs on the server shows every row it receives:
    // its store would be a second copy of its rows. With this on, StoreRow
    // into an empty store with no rows keeps nothing, while the rows are
    // all the store would hold; the store is made from them (in the order
    // they came) when it is first read through ListAll or FindInNames, or
    // before a row changes or goes. Clear the base before deleting the
    // rows, or the rows are copied into the store on their way out.
    void SetStoreFromRows(bool fromRows);
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    void DoThaw() override;

private:
    struct Row
    {
        std::vector<std::wstring> texts;
        uintptr_t data = 0;
        int image = 0;
        uint64_t serial = 0;
    };
    // Where a browse dialog's describe came from.
    struct BrowseOrigin
    {
        wxWindow* dialog = nullptr;
        wxListCtrl* list = nullptr;
    };
    bool StartDescribe(const wxString& name, const BrowseOrigin& origin);
    void RedrawPanes(bool redraw);
    static bool IsEmptyForm(const std::wstring& text);
    static std::wstring RowText(wxListCtrl* list, long row, int column);
    void OnBusMessage(guiplatform::QxMessageEvent& event);
    void OnKeyDown(wxListEvent& event);
    void OnListColumnClick(wxListEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnDragMotion(wxMouseEvent& event);
    // A double click on a row describes it.
    void OnRowDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);
    void OnShow(wxShowEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnUpdateCopy(wxUpdateUIEvent& event);

    // Makes the store from the rows when it is still to be made.
    void MakeStore();
    // Sorts the rows by their SortKey texts in column, then in next (the
    // tie-break key, 0 for none); false, rows untouched, when a row has none.
    bool SortByKeys(int column, int next);

    std::vector<Row> m_Rows;
    uint64_t m_nNextSerial = 1;
    bool m_bStoreFromRows = false;
    // The store is still in the rows (SetStoreFromRows).
    bool m_bStoreInRows = false;
    guiplatform::TargetId m_BusTarget = 0;
    std::map<const CQxCommand*, BrowseOrigin> m_BrowseOrigins;
    bool m_DragArmed = false;
    wxPoint m_DragFrom;
};
