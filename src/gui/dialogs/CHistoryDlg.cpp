/*
 * Runs a modeless window that lists a file's revisions above the details of the current one and
 * starts server commands on the selected rows. SetHistory must come before Create, which builds
 * the controls, fills and sorts the list and registers the window with its host. Buttons, menu
 * items and keys lead to handlers that start a command; while m_bBusy is set further ones are held
 * back, until the reply comes in through OnMessage. Closing goes through OnOK, which saves the
 * layout, empties the list and posts WM_HISTORY_CLOSED with the wishes for a reload. After that
 * m_bReported keeps late list events away from the emptied rows.
 */
#include "CHistoryDlg.h"

#include "CCmd_Describe.h"
#include "CCmd_Diff.h"
#include "CCmd_Diff2.h"
#include "CCmd_Get.h"
#include "CCmd_History.h"
#include "CCmd_PrepBrowse.h"
#include "CHistList.h"
#include "CHistory.h"
#include "CQxAppState.h"
#include "CQxFrameDialogs.h"
#include "CQxPlacedDialog.h"
#include "CQxSettings.h"
#include "CSpecDescDlg.h"
#include "CViewerDlg.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxWindowHost.h"
#include "QxClipboard.h"
#include "QxCopyOpener.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxSound.h"
#include "QxWideText.h"
#include "ResourceModule.h"
#include "StrBuf.h"
#include "StrUtil.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cwctype>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
// Server levels of the integration controls.
constexpr int kIntegRadioLevel = 24;
// With a level from 8 to 23 the check box can show; below 8 LayoutDetails hides it, and from 24 on
// the radio buttons take its place.
constexpr int kIntegCheckLevel = 8;
// From this server level on the context menu offers the annotate items, for text and symlink
// files.
constexpr int kAnnotateLevel = 14;
// Counts both the slots read for the viewer menu and the command ids that OnCommand turns back
// into slots.
constexpr int kRecentViewers = 5;
// Layout distances in pixels.
constexpr int kGap = 4;
constexpr int kButtonGap = 5;
// A drag of the split leaves the list at least this high, even in a window too small for the
// details.
constexpr int kSashMinHeight = 20;
// Room kept below the list during a drag, counted in heights of the OK button: with a button of 25
// pixels, 175 pixels stay free.
constexpr int kSashButtonHeights = 7;

// The buttons of the top row, left to right.
constexpr uint32_t kTopButtons[] = {IDC_HISTORY_VIEW_WITH,      IDC_HISTORY_SYNC,
                                    IDC_HISTORY_DIFF_REVISIONS, IDC_HISTORY_DIFF_WORKSPACE,
                                    ID_DESCRIBE_CHANGE,         ID_FILE_RECOVER_DELETED};

wxString Num(long n)
{
    return wxString::Format("%ld", n);
}

// The depot spec of a revision as the commands want it.
std::wstring RevisionSpec(const std::wstring& file, int revision)
{
    // File "//depot/a.txt" and revision 3 give "//depot/a.txt#3".
    return file + L"#" + std::to_wstring(revision);
}

// A depot name whose special characters the server wrote as "%xx".
std::wstring DecodedName(const std::wstring& name)
{
    // A name without '%' has nothing to decode and skips the way through UTF-8, which the byte
    // strings of StrUtil need. "a%40b" becomes "a@b".
    if (name.find(L'%') == std::wstring::npos) return name;
    StrBuf in(Utf8FromWide(name).c_str());
    StrBuf out;
    StrUtil::DecodeSpecialChars(in, out);
    return WideFromUtf8(out.Text());
}
} // namespace

// Searches run downwards until the find dialog says otherwise. The history comes later, through
// SetHistory.
CHistoryDlg::CHistoryDlg(wxWindow* owner)
    : m_pOwner(owner), m_FindFlags(CHistList::kFindDown | CHistList::kFindHideWholeWord)
{
}

CHistoryDlg::~CHistoryDlg()
{
    // The history goes before the list does.
    m_bReported = true;
    // The rows hold pointers into the history. Since m_bReported is already set, selection events
    // raised by emptying the list are ignored.
    if (m_pList) m_pList->SetRows({});
    if (m_pFindDialog) m_pFindDialog->Destroy();
    // The next automatic poll may run: the user did something.
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->DelayAutoRefresh();
}

// Keeps the history as a bare pointer, so it must stay alive until OnOK lets go of it. A haveRev
// of 0 means the workspace has no revision, and a selectRev of -1 asks for no particular row. A
// serverKey other than 0 leaves out the integration controls, the button for more revisions and
// the preferences. Replies to a sync go to depotWnd.
void CHistoryDlg::SetHistory(CHistory* history, const std::wstring& headType, bool textFile,
                             TargetId depotWnd, int haveRev, bool opened, int selectRev,
                             const std::wstring& fileSpec, int serverKey)
{
    m_pHistory = history;
    m_HeadType = headType;
    m_bTextFile = textFile;
    m_hDepotWnd = depotWnd;
    m_HaveRev = haveRev;
    m_bOpened = opened;
    m_SelectRev = selectRev;
    m_FileSpec = fileSpec;
    m_ServerKey = serverKey;
}

// Fails without a history from SetHistory or when the dialog cannot be set up; the window is then
// neither shown nor registered with the host.
bool CHistoryDlg::Create()
{
    if (!m_pHistory || !OnInitDialog()) return false;
    if (IQxWindowHost* host = IQxWindowHost::Get())
    {
        host->AddModelessWindow(this);
        m_bRegistered = true;
    }
    Show();
    // The split needs the shown size.
    wxSizeEvent size(GetSize());
    OnSize(size);
    return true;
}

// A registered window passes here twice. The first call clears the flag and goes to the host,
// whose own call then reaches wxDialog. The flag has to fall before ModelessClosed, or the nested
// call would go to the host again without end.
bool CHistoryDlg::Destroy()
{
    IQxWindowHost* host = IQxWindowHost::Get();
    if (m_bRegistered && host)
    {
        // The host drops it from its list and destroys it again.
        m_bRegistered = false;
        host->ModelessClosed(this);
        return true;
    }
    return wxDialog::Destroy();
}

// Tests the start of the text, because an action can carry further records after "; ". "delete"
// matches, and so does a longer text that begins with it, but "edit; delete" does not.
bool CHistoryDlg::IsDeletedAction(const std::wstring& action)
{
    return action.rfind(L"delete", 0) == 0 || action.rfind(L"purge", 0) == 0;
}

// Cuts off the type that leads a description, with its parentheses: "(text) Fix typo" gives
// "(text)". Without a ')' the head type stands in. The start is not checked, so "Fix (a) b" gives
// "Fix (a)", which StrippedType later turns into the head type.
std::wstring CHistoryDlg::TypeOfDescription(const std::wstring& description,
                                            const std::wstring& headType)
{
    const size_t close = description.find(L')');
    if (close == std::wstring::npos) return headType;
    return description.substr(0, close + 1);
}

// Turns "(text)" into "text" for the commands. A text that has a blank or does not begin with '('
// is no type and yields the head type.
std::wstring CHistoryDlg::StrippedType(const std::wstring& type, const std::wstring& headType)
{
    if (type.size() >= 2 && type[0] == L'(' && type.find(L' ') == std::wstring::npos)
        return type.substr(1, type.back() == L')' ? type.size() - 2 : type.size() - 1);
    return headType;
}

// ---------------------------------------------------------------------------
// Opening

bool CHistoryDlg::OnInitDialog()
{
    // The controls come from the resource, and the steps below find them by id, so this has to be
    // first.
    if (!LoadDialogResource(this, m_pOwner, IDD_HISTORY)) return false;
    SetName("HistoryDlg");
    // The window places the list itself, over the details.
    m_pList = new CHistList(this, this, ToWx(IDC_HISTORY_LIST));
    // The list is made after the controls of the resource, so it has to be moved to follow the top
    // buttons in the Tab order.
    m_pList->MoveAfterInTabOrder(FindWindow(ToWx(ID_FILE_RECOVER_DELETED)));
    CQxAppState* app = GetAppState();
    if (app) m_ListHeight = app->m_Settings.m_HistListHeight.load();
    // Taken before the stored placement is restored; it becomes the smallest size the user can
    // give the window.
    m_InitialSize = GetSize();

    // The layout finds these controls by id, so they must exist before the first OnSize below.
    SetUpIntegControls();

    std::wstring name = !m_HistoryPath.empty() ? m_HistoryPath
                        : !m_FileSpec.empty()  ? m_FileSpec
                                               : m_pHistory->GetFileName();
    SetTitle(FormatStringResource(IDS_HISTORY_CAPTION, {wxString(name)}));

    // Also sets m_FileName and m_bHeadDeleted, which decide on sync and recover for a row.
    FillList();

    // The placement, then the columns for the list's width.
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), kPlacementName);
    m_Placement.Restore();
    wxSizeEvent size(GetSize());
    // Called by hand because the size handler is bound further down; without it the list would not
    // yet have the width that the columns are computed from.
    OnSize(size);
    std::wstring stored;
    if (app)
        app->m_Settings.Profile().GetProfileString("Layout\\" + Utf8FromWide(kPlacementName),
                                                   "Column Widths", stored);
    const int listWidth = m_pList->GetSize().GetWidth();
    const std::array<int, CHistList::kColumns> widths = CHistList::InitialWidths(stored, listWidth);
    const uint32_t headers[CHistList::kColumns] = {
        IDS_HISTORY_COLUMN_REVISION, IDS_HISTORY_COLUMN_FILE,   IDS_SUBMITTED_COLUMN_CHANGE,
        IDS_SUBMITTED_COLUMN_DATE,   IDS_SUBMITTED_COLUMN_USER, IDS_HISTORY_COLUMN_ACTION,
        IDS_FORM_DESCRIPTION_TAG};
    int used = 0;
    // Stops before the last column, whose width depends on the sum of the others.
    for (int i = 0; i < CHistList::kColumns - 1; ++i)
    {
        m_pList->AppendColumn(LoadStringResource(headers[i]), wxLIST_FORMAT_LEFT, widths[i]);
        used += widths[i];
    }
    // The last column takes what is left. With a list 800 wide, a scroll bar of 17 and 600 used,
    // that is 800 - 17 - 600 - 4 = 179, or kMinWidth if that is more.
    const int scroll = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    m_pList->AppendColumn(LoadStringResource(headers[CHistList::kColumns - 1]), wxLIST_FORMAT_LEFT,
                          std::max(CHistList::kMinWidth, listWidth - scroll - used - kGap));

    // Several files' histories start sorted by file.
    m_SortColumn = 0;
    // One row with another key than the first is enough. With an empty list the body does not run,
    // so front() is not called on it.
    for (const CHistList::Row& row : m_pList->GetRows())
        if (row.fileCounterKey != m_pList->GetRows().front().fileCounterKey) m_SortColumn = 1;
    // Descending puts the newest revision on top, the order in which OnDiffRevisions finds the
    // older one in the lower row.
    m_bSortAscending = false;
    m_pList->SortItems(m_SortColumn, m_bSortAscending);

    // Comes after the sort, because the selection works with row positions.
    SelectInitialRow();

    m_RowCount = m_pList->GetItemCount();
    const int limit = app ? app->m_HistoryRequestedRevs.load() : 0;
    // A reply as long as the number asked for may have been cut off: with a limit of 100, 100 rows
    // bring the button and 60 do not. A limit of 0 means none was set.
    if (limit != 0 && m_RowCount >= limit && m_ServerKey == 0)
    {
        auto* more =
            new wxButton(this, ToWx(IDC_HISTORY_MORE), LoadStringResource(IDS_HISTORY_MORE));
        if (wxWindow* close = FindWindow(ToWx(IDOK))) more->MoveBeforeInTabOrder(close);
    }

    // The handlers are bound after the list is filled and selected, so the events of the set-up do
    // not reach them. That is why SelectInitialRow calls ShowDetails and UpdateButtons is called
    // below.
    Bind(wxEVT_CLOSE_WINDOW, &CHistoryDlg::OnClose, this);
    Bind(wxEVT_BUTTON, &CHistoryDlg::OnButton, this);
    Bind(wxEVT_CHECKBOX, &CHistoryDlg::OnButton, this);
    Bind(wxEVT_RADIOBUTTON, &CHistoryDlg::OnButton, this);
    Bind(wxEVT_MENU, &CHistoryDlg::OnCommand, this);
    Bind(wxEVT_QX_MESSAGE, &CHistoryDlg::OnMessage, this);
    Bind(wxEVT_SIZE, &CHistoryDlg::OnSize, this);
    Bind(wxEVT_SET_CURSOR, &CHistoryDlg::OnSetCursor, this);
    Bind(wxEVT_LEFT_DOWN, &CHistoryDlg::OnSashMouse, this);
    Bind(wxEVT_LEFT_UP, &CHistoryDlg::OnSashMouse, this);
    Bind(wxEVT_MOTION, &CHistoryDlg::OnSashMouse, this);
    m_pList->Bind(wxEVT_LIST_COL_CLICK, &CHistoryDlg::OnColumnClick, this);
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CHistoryDlg::OnItemChanged, this);
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, &CHistoryDlg::OnItemChanged, this);
    m_pList->Bind(wxEVT_LIST_ITEM_FOCUSED, &CHistoryDlg::OnItemChanged, this);
    m_pList->Bind(wxEVT_KEY_DOWN, &CHistoryDlg::OnListKey, this);
    Bind(wxEVT_FIND, &CHistoryDlg::OnFindDialog, this);
    Bind(wxEVT_FIND_NEXT, &CHistoryDlg::OnFindDialog, this);
    Bind(wxEVT_FIND_CLOSE, &CHistoryDlg::OnFindDialog, this);
    SetEscapeId(wxID_CANCEL);
    SetMinSize(m_InitialSize);

    m_pList->SetFocus();
    UpdateButtons();
    // If the server is already busy when the window opens, OnSetCursor shows no hourglass over it.
    m_bShowBusyCursor = !(app && app->m_ServerState.IsBusy());
    return true;
}

// Derives the integration mode from the settings and makes the controls that fit the server level.
// The mode is set even where no control is made, because UpdateButtons and the workspace diff
// depend on it.
void CHistoryDlg::SetUpIntegControls()
{
    CQxAppState* app = GetAppState();
    const int level = app ? app->m_ServerState.m_ServerLevel.load() : 0;
    // The check box below the radio group's level, the radio group from
    // it on; neither inside the opener's locked operation, where a reload
    // cannot happen.
    bool showCheck = false;
    bool showRadios = false;
    if (!m_bOfferIntegOptions || !app || app->m_Settings.m_EnableRevHistShowIntegs.load() == 0)
        m_IntegMode = kIntegNone;
    else
    {
        m_CheckValue = m_RadioValue = m_IntegMode = app->m_Settings.m_FetchCompleteHist.load();
        if (level < kIntegRadioLevel)
        {
            // The check box knows just 0 and 1, so a stored 2 from the radio buttons counts as
            // checked.
            if (m_CheckValue > 1) m_CheckValue = m_IntegMode = 1;
            showCheck = m_ServerKey == 0;
        }
        else
            showRadios = m_ServerKey == 0;
    }
    // Only the controls shown are made: each costs about a millisecond of
    // the time to the shown window.
    wxWindow* after = FindWindow(ToWx(IDC_HISTORY_DESCRIPTION));
    // Chains the new controls behind the description, each after the one before, so the Tab key
    // follows the order in which they are made.
    auto place = [&after](wxWindow* control)
    {
        if (after) control->MoveAfterInTabOrder(after);
        after = control;
    };
    if (showCheck)
    {
        auto* check = new wxCheckBox(this, ToWx(IDC_HISTORY_SHOW_INTEGS),
                                     LoadStringResource(IDS_HISTORY_SHOW_INTEGS));
        check->SetValue(m_CheckValue != 0);
        place(check);
    }
    if (!showRadios) return;
    place(new wxStaticText(this, ToWx(IDC_HISTORY_INTEG_GROUP),
                           LoadStringResource(IDS_HISTORY_INTEG_GROUP)));
    const uint32_t radios[] = {IDC_HISTORY_INTEG_NONE, IDC_HISTORY_INTEG_RECORDS,
                               IDC_HISTORY_INTEG_CONTENT};
    const uint32_t labels[] = {IDS_HISTORY_INTEG_NONE, IDS_HISTORY_INTEG_RECORDS,
                               IDS_HISTORY_INTEG_CONTENT};
    for (size_t i = 0; i < 3; ++i)
    {
        // wxRB_GROUP on the first button opens the group and the next two join it, so one choice
        // clears the others.
        auto* radio = new wxRadioButton(this, ToWx(radios[i]), LoadStringResource(labels[i]),
                                        wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        // The index is the stored mode: 0 none, 1 records, 2 content. The clamp makes a value
        // outside this range check an end button, for example 5 the third, instead of leaving the
        // group blank.
        radio->SetValue(int(i) == std::clamp(m_RadioValue, 0, 2));
        place(radio);
    }
}

// Makes one row per revision, in the order of the history. The rows point to the revisions instead
// of copying them, so they may not outlive m_pHistory.
void CHistoryDlg::FillList()
{
    std::vector<CHistList::Row> rows;
    rows.reserve(size_t(m_pHistory->GetRevisionCount()));
    CRevision* last = nullptr;
    // From the head (the last line of the reply) to the tail, the newest
    // revision of the file itself.
    for (CRevision* rev = m_pHistory->GetFirstRevision(); rev; rev = m_pHistory->GetNextRevision())
    {
        // The have mark needs the file name too, since revisions of other files in an integration
        // history can bear the same number.
        rows.emplace_back(rev, rev->m_Revision == m_HaveRev && rev->m_FileName == m_FileSpec);
        last = rev;
    }
    // An empty history leaves the file name and the deleted state as they were.
    if (last)
    {
        m_FileName = last->m_FileName;
        // Only "delete" counts here, not "purge" as in IsDeletedAction, so recover is offered for
        // a deleted head alone.
        m_bHeadDeleted = last->m_Action.rfind(L"delete", 0) == 0;
    }
    m_pList->SetRows(std::move(rows));
}

// Picks the row of m_SelectRev, or the top row when none was asked for or found. With rows a#3 and
// b#3 and revision 3 of b wanted, the first search stops at a#3 and the second goes on to b#3.
void CHistoryDlg::SelectInitialRow()
{
    const std::vector<CHistList::Row>& rows = m_pList->GetRows();
    long chosen = -1;
    if (m_SelectRev != -1)
    {
        for (size_t i = 0; i < rows.size() && chosen < 0; ++i)
            if (rows[i].rev->m_Revision == m_SelectRev) chosen = long(i);
        // Under two files the row of the file asked for.
        if (chosen >= 0 && rows[size_t(chosen)].rev->m_FileName != m_FileSpec)
        {
            long own = -1;
            for (size_t i = 0; i < rows.size() && own < 0; ++i)
                if (rows[i].rev->m_Revision == m_SelectRev && rows[i].rev->m_FileName == m_FileSpec)
                    own = long(i);
            // If no row has both the number and the file, the top row is taken rather than the
            // same number of another file.
            chosen = own >= 0 ? own : 0;
        }
    }
    if (chosen < 0) chosen = 0;
    if (rows.empty()) return;
    m_pList->SelectRow(chosen, true);
    if (chosen > 0) m_pList->EnsureVisible(chosen);
    ShowDetails(chosen);
}

// ---------------------------------------------------------------------------
// Details and buttons

void CHistoryDlg::ShowDetails(long row)
{
    // A row without a revision leaves the details as they are.
    CRevision* rev = m_pList->GetRevision(row);
    if (!rev) return;
    wxString description = rev->m_Description;
    wxString type;
    // "(text) Fix typo" has its ')' at index 5, so Mid(1, 4) gives "text" and the rest, trimmed on
    // the left, gives "Fix typo". A ')' further on in a description that does not start with '('
    // is left alone.
    const int close = description.Find(')');
    if (description.StartsWith("(") && close != wxNOT_FOUND)
    {
        type =
            LoadStringResource(IDS_HISTORY_FILE_TYPE) + " " + description.Mid(1, size_t(close) - 1);
        description = description.Mid(size_t(close) + 1);
        description.Trim(false);
    }
    if (auto* label = dynamic_cast<wxStaticText*>(FindWindow(ToWx(IDC_HISTORY_FILE_TYPE))))
        label->SetLabel(type);
    // ChangeValue sets the text without sending the text event that SetValue would.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(ToWx(IDC_HISTORY_DESCRIPTION))))
        edit->ChangeValue(description);
    wxString action = rev->m_Action;
    // Integration records joined by "; " get a line each in the action field.
    action.Replace("; ", "\n");
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(ToWx(IDC_HISTORY_ACTION))))
        edit->ChangeValue(action);
    const wxString change = Num(rev->m_Change);
    if (auto* label = dynamic_cast<wxStaticText*>(FindWindow(ToWx(IDC_HISTORY_ACTION_CAPTION))))
        label->SetLabel(FormatStringResource(IDS_HISTORY_ACTION_CAPTION, {change}));
    if (auto* label =
            dynamic_cast<wxStaticText*>(FindWindow(ToWx(IDC_HISTORY_DESCRIPTION_CAPTION))))
        label->SetLabel(FormatStringResource(IDS_HISTORY_DESCRIPTION_CAPTION, {change}));
}

// Controls that were not made are passed over, and those already in the wanted state are not
// touched, as this runs on each change of the selection.
void CHistoryDlg::EnableControl(int id, bool enable)
{
    if (wxWindow* w = FindWindow(ToWx(uint32_t(id))); w && w->IsEnabled() != enable)
        w->Enable(enable);
}

void CHistoryDlg::ShowControl(int id, bool show)
{
    if (wxWindow* w = FindWindow(ToWx(uint32_t(id)))) w->Show(show);
}

// Without a predicate set, paths count as local.
bool CHistoryDlg::IsRemote(const std::wstring& path) const
{
    return m_IsRemotePath && m_IsRemotePath(path);
}

// Gives -1 for no row and for several, so commands on one revision can use it as their guard.
long CHistoryDlg::SingleSelection() const
{
    const std::vector<long> rows = m_pList->GetSelectedRows();
    return rows.size() == 1 ? rows[0] : -1;
}

// Works out the buttons from the selection alone, so it can run after events in whatever order
// they come.
void CHistoryDlg::UpdateButtons()
{
    // After closing, the rows are gone and GetRevision would have nothing to give.
    if (m_bReported) return;
    if (m_bBusy)
    {
        for (uint32_t id : kTopButtons)
            EnableControl(int(id), false);
        EnableControl(IDOK, false);
        return;
    }
    EnableControl(IDOK, true);
    const std::vector<long> rows = m_pList->GetSelectedRows();
    // The six start off, so an empty selection or one of three rows and more disables them
    // together.
    bool view = false, sync = false, workspace = false, diff = false, describe = false,
         recover = false;
    if (rows.size() == 1)
    {
        const CRevision& rev = *m_pList->GetRevision(rows[0]);
        const bool deleted = IsDeletedAction(rev.m_Action);
        view = !deleted;
        // In an integration history just the rows of the dialog's own file can be synced; without
        // integrations there is no such limit.
        sync = m_IntegMode == kIntegNone || rev.m_FileName == m_FileName;
        // Needs a revision in the workspace to compare with and contents in the selected one.
        workspace = m_HaveRev != 0 && !deleted;
        describe = !IsRemote(rev.m_FileName);
        // Only the dialog's own file comes back by a recover.
        recover = m_bHeadDeleted && !deleted && rev.m_FileName == m_FileName;
    }
    else if (rows.size() == 2)
        diff = !IsDeletedAction(m_pList->GetRevision(rows[0])->m_Action) &&
               !IsDeletedAction(m_pList->GetRevision(rows[1])->m_Action);
    EnableControl(IDC_HISTORY_VIEW_WITH, view);
    EnableControl(IDC_HISTORY_SYNC, sync);
    EnableControl(IDC_HISTORY_DIFF_WORKSPACE, workspace);
    EnableControl(IDC_HISTORY_DIFF_REVISIONS, diff);
    EnableControl(ID_DESCRIBE_CHANGE, describe);
    EnableControl(ID_FILE_RECOVER_DELETED, recover);
}

void CHistoryDlg::OnItemChanged(wxListEvent& event)
{
    event.Skip();
    if (m_bReported) return;
    const long row = event.GetIndex();
    // A click can raise events for the row losing the selection as well as for the new one. Asking
    // for both states keeps the old row from putting its details back, and an index below 0 names
    // no row.
    if (row >= 0 && m_pList->GetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED) ==
                        (wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED))
        ShowDetails(row);
    UpdateButtons();
}

// ---------------------------------------------------------------------------
// The split of the window

void CHistoryDlg::PlaceTopButtons()
{
    // Each width is read after the button is placed, because wxDefaultCoord leaves the size to
    // wxWidgets. A first button 80 wide puts the second at 4 + 80 + 5 = 89.
    int x = kGap;
    for (uint32_t id : kTopButtons)
        if (wxWindow* w = FindWindow(ToWx(id)))
        {
            w->SetSize(x, kGap, wxDefaultCoord, wxDefaultCoord);
            x += w->GetSize().GetWidth() + kButtonGap;
        }
}

void CHistoryDlg::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The tiny size of a minimised window must not reach the list height. The next size event
    // belongs to the restore and is dropped as well, since the old layout still fits.
    if (IsIconized())
    {
        m_bMinimized = true;
        return;
    }
    if (m_bMinimized)
    {
        m_bMinimized = false;
        return;
    }
    wxWindow* sync = FindWindow(ToWx(IDC_HISTORY_SYNC));
    if (!sync || !m_pList) return;
    PlaceTopButtons();
    const wxSize client = GetClientSize();
    // GetBottom is the last pixel inside the button, hence the + 1: a button at 4 with height 25
    // ends at 28, and the list starts at 33.
    m_ListTop = sync->GetRect().GetBottom() + 1 + kGap;
    // Takes the old client height and the new one, so m_ClientHeight may be updated only after
    // this call.
    m_ListHeight = CHistList::ScaledListHeight(m_ListHeight, m_ClientHeight, client.GetHeight());
    m_ClientHeight = client.GetHeight();
    m_pList->SetSize(0, m_ListTop, client.GetWidth(), m_ListHeight);
    // Reads back the height the list really got, since the split and the details are placed from
    // it.
    m_ListHeight = m_pList->GetSize().GetHeight();
    LayoutDetails(client.GetWidth(), client.GetHeight());
    Refresh();
}

// Places what lies below the list from top to bottom: captions, the action and description fields,
// then the bottom row. It depends on m_ListTop and m_ListHeight being up to date, so OnSize and
// OnSashMouse set the list first.
void CHistoryDlg::LayoutDetails(int width, int height)
{
    wxWindow* ok = FindWindow(ToWx(IDOK));
    wxWindow* type = FindWindow(ToWx(IDC_HISTORY_FILE_TYPE));
    wxWindow* actionCaption = FindWindow(ToWx(IDC_HISTORY_ACTION_CAPTION));
    wxWindow* action = FindWindow(ToWx(IDC_HISTORY_ACTION));
    wxWindow* descriptionCaption = FindWindow(ToWx(IDC_HISTORY_DESCRIPTION_CAPTION));
    wxWindow* description = FindWindow(ToWx(IDC_HISTORY_DESCRIPTION));
    if (!ok || !type || !actionCaption || !action || !descriptionCaption || !description) return;
    const int w = ok->GetSize().GetWidth(), h = ok->GetSize().GetHeight();
    const int bottom = m_ListTop + m_ListHeight - 1;
    const int typeHeight = type->GetSize().GetHeight();
    type->SetSize(width - 6 - type->GetSize().GetWidth(), bottom + typeHeight / 2 - 2,
                  wxDefaultCoord, wxDefaultCoord);
    const int captionHeight = actionCaption->GetSize().GetHeight();
    actionCaption->SetSize(kGap, bottom + captionHeight / 2, wxDefaultCoord, wxDefaultCoord);
    const int e = bottom + captionHeight * 3 / 2;
    // Both text fields get the same height. With a client height of 600, e at 256 and a button of
    // 25, that is 344 / 2 - 25 - 6 = 141. The limit of 0 keeps a small window from asking for a
    // negative height.
    const int d = std::max(0, (height - e) / 2 - h - 6);
    action->SetSize(2, e + kGap, width - 4, d);
    const int secondHeight = descriptionCaption->GetSize().GetHeight();
    descriptionCaption->SetSize(kGap, e + kGap + d + secondHeight / 2, width, secondHeight);
    const int f = e + kGap + d + secondHeight * 3 / 2;
    description->SetSize(2, f + kGap, width - 4, d);
    // Continuing the example with captions 16 high, f is 425 and the bottom row starts at 425 + 8
    // + 141 = 574, so buttons of 25 end just inside 600.
    const int y = f + 8 + d;
    CQxAppState* app = GetAppState();
    const int level = app ? app->m_ServerState.m_ServerLevel.load() : 0;
    // The server level is read again at each layout, and a control that no longer fits it is
    // hidden.
    if (wxWindow* check = FindWindow(ToWx(IDC_HISTORY_SHOW_INTEGS)))
    {
        check->SetSize(kGap, y, wxDefaultCoord, wxDefaultCoord);
        if (level < kIntegCheckLevel) check->Hide();
    }
    int x = kGap;
    for (uint32_t id : {IDC_HISTORY_INTEG_GROUP, IDC_HISTORY_INTEG_NONE, IDC_HISTORY_INTEG_RECORDS,
                        IDC_HISTORY_INTEG_CONTENT})
        if (wxWindow* c = FindWindow(ToWx(id)))
        {
            c->SetSize(x, y, wxDefaultCoord, wxDefaultCoord);
            x += c->GetSize().GetWidth() + (id == IDC_HISTORY_INTEG_GROUP ? 8 : kGap);
            if (level < kIntegRadioLevel) c->Hide();
        }
    // Goes from right to left, and both buttons take the size of OK. With a width of 700 and
    // buttons of 80, OK stands at 615 and the one for more revisions at 530.
    int right = width - kButtonGap;
    for (uint32_t id : {uint32_t(IDOK), uint32_t(IDC_HISTORY_MORE)})
        if (wxWindow* b = FindWindow(ToWx(id)))
        {
            b->SetSize(right - w, y, w, h);
            right -= w + kButtonGap;
        }
    m_bLayoutDone = true;
}

void CHistoryDlg::OnSashMouse(wxMouseEvent& event)
{
    event.Skip();
    const int bottom = m_ListTop + m_ListHeight;
    const int y = event.GetY();
    // The 8 pixels below the list are the handle of the split. A press there notes the pointer and
    // the list height as the origin of the drag.
    if (event.LeftDown() && y >= bottom && y < bottom + 2 * kGap)
    {
        m_DragFrom = y;
        m_DragHeight = m_ListHeight;
        // The capture keeps the moves coming to the dialog when the pointer runs over the list or
        // the details.
        CaptureMouse();
        return;
    }
    // A negative start means no drag is under way.
    if (m_DragFrom < 0) return;
    // The list keeps at least a little height, the details their buttons.
    wxWindow* ok = FindWindow(ToWx(IDOK));
    // With a client height of 600, the list at 33 and a button of 25, the list may grow to 600 -
    // 33 - 175 = 392.
    const int most = GetClientSize().GetHeight() - m_ListTop -
                     kSashButtonHeights * (ok ? ok->GetSize().GetHeight() : 0);
    // Measured from the origin, not from the last move, so hitting a limit does not shift the list
    // against the pointer: a height of 200 dragged from 235 to 265 becomes 230. The inner max
    // keeps the upper limit from falling below the lower one, which std::clamp does not allow.
    m_ListHeight =
        std::clamp(m_DragHeight + y - m_DragFrom, kSashMinHeight, std::max(kSashMinHeight, most));
    m_pList->SetSize(wxDefaultCoord, m_ListTop, wxDefaultCoord, m_ListHeight);
    LayoutDetails(GetClientSize().GetWidth(), GetClientSize().GetHeight());
    // The release first lays out its own position above and then ends the drag. HasCapture is
    // asked because wxWidgets does not accept a release without a capture.
    if (event.LeftUp())
    {
        m_DragFrom = -1;
        if (HasCapture()) ReleaseMouse();
    }
}

void CHistoryDlg::OnSetCursor(wxSetCursorEvent& event)
{
    CQxAppState* app = GetAppState();
    if (app && app->m_ServerState.IsBusy() && m_bShowBusyCursor)
    {
        event.SetCursor(*wxHOURGLASS_CURSOR);
        return;
    }
    const int bottom = m_ListTop + m_ListHeight;
    // The same strip as in OnSashMouse, so the sizing cursor appears exactly where a drag can
    // start.
    if (event.GetY() >= bottom && event.GetY() < bottom + 2 * kGap)
    {
        event.SetCursor(wxCursor(wxCURSOR_SIZENS));
        return;
    }
    event.Skip();
}

// ---------------------------------------------------------------------------
// Commands

void CHistoryDlg::OnButton(wxCommandEvent& event)
{
    const uint32_t id = CommandIds::FromWx(event.GetId());
    switch (id)
    {
    case IDOK:
    // Cancel closes like OK, since the owner needs the closing message either way.
    case IDCANCEL:
    // Changing an integration choice closes the window too; OnOK reads the control and reports the
    // new mode to the owner.
    case IDC_HISTORY_SHOW_INTEGS:
    case IDC_HISTORY_INTEG_NONE:
    case IDC_HISTORY_INTEG_RECORDS:
    case IDC_HISTORY_INTEG_CONTENT:
        OnOK();
        return;
    case IDC_HISTORY_MORE:
        OnMoreRevisions();
        return;
    case IDC_HISTORY_VIEW_WITH:
        OnViewWith();
        return;
    case IDC_HISTORY_SYNC:
        OnSyncToRevision();
        return;
    case IDC_HISTORY_DIFF_REVISIONS:
        OnDiffRevisions();
        return;
    case IDC_HISTORY_DIFF_WORKSPACE:
        OnDiffWithWorkspace();
        return;
    case ID_DESCRIBE_CHANGE:
        OnDescribe();
        return;
    case ID_FILE_RECOVER_DELETED:
        OnRecoverDeleted();
        return;
    default:
        event.Skip();
    }
}

void CHistoryDlg::OnCommand(wxCommandEvent& event)
{
    const uint32_t id = CommandIds::FromWx(event.GetId());
    // The ids of the recent viewers follow one another, so the distance from the first is the
    // slot.
    if (id >= ID_DEPOT_VIEW_RECENT_0 && id < ID_DEPOT_VIEW_RECENT_0 + kRecentViewers)
    {
        OnViewWithRecent(int(id - ID_DEPOT_VIEW_RECENT_0));
        return;
    }
    switch (id)
    {
    case ID_DEPOT_VIEW_BROWSE:
        OnBrowseViewer();
        return;
    case ID_FILE_VIEW:
        ViewRevision(false);
        return;
    case ID_DEPOT_ANNOTATE:
    case ID_DEPOT_ANNOTATE_ALL:
    case ID_DEPOT_ANNOTATE_CHANGES:
    case ID_DEPOT_ANNOTATE_ALL_CHANGES:
        RunAnnotate(id);
        return;
    case ID_HISTORY_SYNC_REVISION:
        OnSyncToRevision();
        return;
    case ID_FILE_RECOVER_DELETED:
        OnRecoverDeleted();
        return;
    case ID_HISTORY_DIFF_REVISIONS:
        OnDiffRevisions();
        return;
    case ID_DESCRIBE_CHANGE:
        OnDescribe();
        return;
    case ID_STATUS_FIND_IN_DEPOT:
        OnLocateInDepot();
        return;
    case ID_PREFERENCES:
        OnPreferences();
        return;
    case ID_EDIT_COPY:
        OnEditCopy();
        return;
    case ID_FRAME_FIND:
        OnFind();
        return;
    case ID_FRAME_FIND_NEXT:
        OnFindNext(false);
        return;
    case ID_FRAME_FIND_PREVIOUS:
        OnFindNext(true);
        return;
    case WM_CLOSE_MODELESS:
        OnCloseModeless();
        return;
    default:
        event.Skip();
    }
}

void CHistoryDlg::OnListKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Handled keys are not skipped, so the list does not take them for its own use as well.
    // Key-down events give letters as capitals, whatever the Shift key does.
    if (event.ControlDown() && (key == 'C' || key == 'F' || key == 'T'))
    {
        if (key == 'C') OnEditCopy();
        if (key == 'F') OnFind();
        if (key == 'T') OnPreferences();
        return;
    }
    if (key == WXK_F3)
    {
        // F3 searches on and Shift+F3 searches the other way.
        OnFindNext(event.ShiftDown());
        return;
    }
    event.Skip();
}

// Builds the items for the current selection: one row gets the commands on a revision, two rows
// with contents get the comparison. The caller owns the menu.
wxMenu* CHistoryDlg::BuildContextMenu(long clicked)
{
    auto* menu = new wxMenu;
    const std::vector<long> rows = m_pList->GetSelectedRows();
    CQxAppState* app = GetAppState();
    if (rows.size() == 1 && app)
    {
        const CRevision& rev = *m_pList->GetRevision(rows[0]);
        if (!IsDeletedAction(rev.m_Action))
        {
            auto* view = new wxMenu;
            bool any = false;
            for (int slot = 0; slot < kRecentViewers; ++slot)
            {
                // Empty slots are left out, but the others keep the id of their own slot, so
                // OnViewWithRecent still finds the right program.
                const std::wstring name = app->m_Settings.GetRecentViewerName(slot);
                if (name.empty()) continue;
                view->Append(ToWx(ID_DEPOT_VIEW_RECENT_0 + uint32_t(slot)), "&" + wxString(name));
                any = true;
            }
            if (any) view->AppendSeparator();
            view->Append(ToWx(ID_FILE_VIEW), LoadStringResource(IDS_DEPOTCMD_VIEW_ASSOCIATED));
            view->Append(ToWx(ID_DEPOT_VIEW_BROWSE), LoadStringResource(IDS_DEPOTCMD_VIEW_BROWSE));
            // Searches within the type, so forms such as "text+k" or "xtext" count as well.
            if (app->m_ServerState.m_ServerLevel.load() >= kAnnotateLevel &&
                (m_HeadType.find(L"text") != std::wstring::npos ||
                 m_HeadType.find(L"symlink") != std::wstring::npos))
            {
                view->AppendSeparator();
                view->Append(ToWx(ID_DEPOT_ANNOTATE), LoadStringResource(IDS_DEPOTCMD_ANNOTATE));
                view->Append(ToWx(ID_DEPOT_ANNOTATE_ALL),
                             LoadStringResource(IDS_DEPOTCMD_ANNOTATE_ALL));
                view->Append(ToWx(ID_DEPOT_ANNOTATE_CHANGES),
                             LoadStringResource(IDS_DEPOTCMD_ANNOTATE_CHANGES));
                view->Append(ToWx(ID_DEPOT_ANNOTATE_ALL_CHANGES),
                             LoadStringResource(IDS_DEPOTCMD_ANNOTATE_ALL_CHANGES));
            }
            menu->AppendSubMenu(view, LoadStringResource(IDS_HISTORY_VIEW_MENU));
        }
        if (rev.m_FileName == m_FileName)
            menu->Append(ToWx(ID_HISTORY_SYNC_REVISION),
                         LoadStringResource(IDS_HISTORY_SYNC_REVISION));
        // Recover brings back only the dialog's own file.
        if (m_bHeadDeleted && rev.m_Action.rfind(L"delete", 0) != 0 && rev.m_FileName == m_FileName)
            menu->Append(ToWx(ID_FILE_RECOVER_DELETED), LoadStringResource(IDS_DEPOTCMD_RECOVER));
        if (!IsRemote(rev.m_FileName))
            menu->Append(ToWx(ID_DESCRIBE_CHANGE),
                         LoadStringResource(IDS_PENDING_MENU_DESCRIBE_CHANGE));
        menu->Append(ToWx(ID_STATUS_FIND_IN_DEPOT), LoadStringResource(IDS_LOCATE_IN_DEPOT_PANE));
    }
    else if (rows.size() == 2 && !IsDeletedAction(m_pList->GetRevision(rows[0])->m_Action) &&
             !IsDeletedAction(m_pList->GetRevision(rows[1])->m_Action))
        menu->Append(ToWx(ID_HISTORY_DIFF_REVISIONS),
                     LoadStringResource(IDS_HISTORY_DIFF_REVISIONS));
    if (!rows.empty()) menu->Append(ToWx(ID_EDIT_COPY), LoadStringResource(IDS_HISTORY_COPY));
    menu->Append(ToWx(ID_FRAME_FIND), LoadStringResource(IDS_FIND_MENU_TEXT));
    // A second find dialog is not opened while one is up.
    if (m_pFindDialog) menu->Enable(ToWx(ID_FRAME_FIND), false);
    (void)clicked;
    return menu;
}

void CHistoryDlg::ShowContextMenu(long row, const wxPoint& screen)
{
    if (m_bBusy) return;
    // A click outside the selection moves it to the clicked row. A click inside keeps it, so that
    // the comparison of two rows can be reached.
    if (m_pList->GetItemState(row, wxLIST_STATE_SELECTED) == 0)
    {
        m_pList->DeselectAll();
        m_pList->SelectRow(row, true);
    }
    // PopupMenu does not take over the menu, so it is freed here once the menu has closed.
    std::unique_ptr<wxMenu> menu(BuildContextMenu(row));
    PopupMenu(menu.get(), ScreenToClient(screen));
}

// ---------------------------------------------------------------------------
// Closing

void CHistoryDlg::OnOK()
{
    // The closing message may go out once; a second OK, Cancel or close event ends here.
    if (m_bReported) return;
    CQxAppState* app = GetAppState();
    const int level = app ? app->m_ServerState.m_ServerLevel.load() : 0;
    // A control that was not made leaves its value as SetUpIntegControls set it from the settings.
    if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(ToWx(IDC_HISTORY_SHOW_INTEGS))))
        m_CheckValue = check->GetValue() ? 1 : 0;
    const uint32_t radios[] = {IDC_HISTORY_INTEG_NONE, IDC_HISTORY_INTEG_RECORDS,
                               IDC_HISTORY_INTEG_CONTENT};
    for (int i = 0; i < 3; ++i)
        if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(ToWx(radios[i]))))
            if (radio->GetValue()) m_RadioValue = i;
    // The same split by level as in SetUpIntegControls: at level 20 the check box decides, at 24
    // the radio buttons.
    if (m_bOfferIntegOptions && app && app->m_Settings.m_EnableRevHistShowIntegs.load() != 0)
        m_IntegMode = level < kIntegRadioLevel ? m_CheckValue : m_RadioValue;
    m_bLayoutDone = false;
    m_Placement.Save();
    if (app)
    {
        // Stored as one text under the key that OnInitDialog reads the widths from.
        std::vector<int> widths;
        for (int i = 0; i < m_pList->GetColumnCount(); ++i)
            widths.push_back(m_pList->GetColumnWidth(i));
        app->m_Settings.Profile().WriteProfileString("Layout\\" + Utf8FromWide(kPlacementName),
                                                     "Column Widths",
                                                     CHistList::JoinWidths(widths));
        // A height that cannot be saved is reported, and the closing goes on.
        if (!app->m_Settings.SetHistListHeight(m_ListHeight))
            ShowAppMessageBox(this, LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED),
                              MB_OK | MB_ICONERROR);
    }
    // Set before the list is emptied below, so that the events this raises do not make
    // UpdateButtons look up rows that are gone.
    m_bReported = true;
    Hide();
    MessageBus* bus = MessageBus::Current();
    // With no one to take the closing message the window destroys itself; otherwise it is just
    // hidden and its pointer goes along in the message.
    if (!m_pOwner || !bus)
    {
        Destroy();
        return;
    }
    auto closing = std::make_unique<CQxHistoryClosing>();
    closing->reload = m_bReload;
    closing->reloadBy = m_ReloadBy;
    closing->spec = m_FileSpec;
    closing->startRev = m_SelectRev;
    closing->completeHistory = m_IntegMode;
    closing->maySaveComplete = m_bOfferIntegOptions;
    closing->revisionCount = m_RowCount;
    closing->moreAskedExplicitly = m_bFetchMore;
    // The command moves into the message, so the window no longer owns it.
    closing->command = std::move(m_pHistoryCommand);
    // The rows point into the history, which the owner frees now; a reply
    // that still reaches the closing window finds none.
    m_pHistory = nullptr;
    m_pList->DeselectAll();
    m_pList->SetRows({});
    bus->Post(WindowTarget::Attach(m_pOwner), WM_HISTORY_CLOSED, 0,
              reinterpret_cast<intptr_t>(static_cast<wxWindow*>(this)), std::move(closing));
}

void CHistoryDlg::OnClose(wxCloseEvent& event)
{
    // A close that cannot be refused destroys the window without a report to the owner. Otherwise
    // the event is vetoed, so that the window lasts until OnOK has gathered its state.
    if (!event.CanVeto())
    {
        Destroy();
        return;
    }
    event.Veto();
    OnOK();
}

void CHistoryDlg::OnCloseModeless()
{
    // The main window ends: nothing is saved, the window just goes.
    m_bReported = true;
    // With m_bReported set a later OnOK returns at once, so no WM_HISTORY_CLOSED is posted.
    Hide();
}

void CHistoryDlg::OnMoreRevisions()
{
    // The window does not fetch by itself: it closes, and the message asks the owner for a reload
    // with more revisions.
    m_bReload = true;
    m_bFetchMore = true;
    OnOK();
}

void CHistoryDlg::OnPreferences()
{
    if (m_ServerKey != 0)
    {
        MessageBeep(MB_OK);
        return;
    }
    CQxAppState* app = GetAppState();
    IQxWindowHost* host = IQxWindowHost::Get();
    if (!app || !host) return;
    CQxSettings& settings = app->m_Settings;
    // Remembers the settings that shape the history before the page opens. Only a difference after
    // the call closes the window for a reload.
    const int all = settings.m_FetchAllHist.load(), count = settings.m_FetchHistCount.load(),
              integs = settings.m_EnableRevHistShowIntegs.load();
    host->ShowPreferencesPage(IDD_PREF_PAGE_HISTORY);
    if (all != settings.m_FetchAllHist.load() || count != settings.m_FetchHistCount.load() ||
        integs != settings.m_EnableRevHistShowIntegs.load())
    {
        m_bReload = true;
        OnOK();
    }
}

// ---------------------------------------------------------------------------
// Starting commands

template <class Command, class Starter>
bool CHistoryDlg::Start(std::unique_ptr<Command> command, uint32_t statusText, bool busy,
                        Starter start)
{
    // The reply is directed to this window and arrives in OnMessage. The starter passes the
    // command's own arguments; if it returns false, the command is freed here and neither status
    // text nor busy state changes.
    command->Init(WindowTarget::Attach(this), true, false, m_ServerKey);
    if (!start(*command)) return false;
    command.release(); // the reply hands it back
    if (statusText) SetStatusBarText(LoadStringResource(statusText));
    // Describing passes false, which leaves the window usable while it waits.
    if (busy)
    {
        m_bBusy = true;
        UpdateButtons();
    }
    return true;
}

void CHistoryDlg::SetStatusBarText(const wxString& text)
{
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->SetStatusBarText(text);
}

// Brings the buttons back according to the selection of this moment, which may have changed while
// the command ran.
void CHistoryDlg::EndBusy()
{
    SetStatusBarText(wxString());
    m_bBusy = false;
    UpdateButtons();
}

void CHistoryDlg::OnViewWith()
{
    if (SingleSelection() < 0) return;
    CViewerDlg dialog(this);
    if (dialog.DoModal() != IDOK) return;
    m_Viewer = dialog.GetViewer().ToStdWstring();
    // The associated program is a marker and not a path, so it does not enter the recent viewers.
    if (m_Viewer != QxCopyOpener::kAssociated)
        if (CQxAppState* app = GetAppState()) app->m_Settings.AddRecentViewer(m_Viewer);
    StartPrint();
}

void CHistoryDlg::OnViewWithRecent(int slot)
{
    CQxAppState* app = GetAppState();
    if (!app || SingleSelection() < 0) return;
    m_Viewer = app->m_Settings.GetRecentViewer(slot);
    if (m_Viewer.empty()) return;
    app->m_Settings.AddRecentViewer(m_Viewer);
    StartPrint();
}

void CHistoryDlg::OnBrowseViewer()
{
    CQxAppState* app = GetAppState();
    if (!app || SingleSelection() < 0) return;
    wxFileDialog dialog(this, wxString(), wxString(), wxString(),
                        LoadStringResource(IDS_HISTORY_PROGRAM_FILTER),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty()) return;
    app->m_Settings.AddRecentViewer(dialog.GetPath().ToStdWstring());
    // Counts on AddRecentViewer having put the chosen program into slot 0.
    OnViewWithRecent(0);
}

void CHistoryDlg::ViewRevision(bool fromDoubleClick)
{
    const long row = SingleSelection();
    if (row < 0) return;
    // A double click can hit a deleted revision, which has no contents to show; the menu does not
    // offer viewing there.
    if (fromDoubleClick && IsDeletedAction(m_pList->GetRevision(row)->m_Action))
    {
        MessageBeep(MB_OK);
        return;
    }
    m_Viewer = QxCopyOpener::kAssociated;
    StartPrint();
}

// Fetches the selected revision into a temporary file. The caller sets m_Viewer first, because
// OnPrepBrowseDone opens the file with it when the reply comes.
void CHistoryDlg::StartPrint()
{
    const long row = SingleSelection();
    if (row < 0 || m_bBusy) return;
    const CRevision& rev = *m_pList->GetRevision(row);
    // Capturing by reference is fine here and in the other starters, since Start calls the lambda
    // before it returns.
    Start(std::make_unique<CCmd_PrepBrowse>(), IDS_DEPOT_STATUS_FETCH_VIEW, true,
          [&](CCmd_PrepBrowse& c)
          { return c.Run(rev.m_FileName, m_HeadType, rev.m_Revision, false); });
}

void CHistoryDlg::RunAnnotate(uint32_t command)
{
    const long row = SingleSelection();
    CQxAppState* app = GetAppState();
    if (row < 0 || !app || m_bBusy) return;
    const CRevision& rev = *m_pList->GetRevision(row);
    // The four commands combine two choices: "all" and "changes" are both set for
    // ID_DEPOT_ANNOTATE_ALL_CHANGES and both clear for ID_DEPOT_ANNOTATE.
    const bool all = command == ID_DEPOT_ANNOTATE_ALL || command == ID_DEPOT_ANNOTATE_ALL_CHANGES;
    const bool changes =
        command == ID_DEPOT_ANNOTATE_CHANGES || command == ID_DEPOT_ANNOTATE_ALL_CHANGES;
    const int whiteSpace = app->m_Settings.m_AnnotateWhtSpace.load();
    // The setting for integrations counts only when change numbers are shown.
    const bool integrations = changes && app->m_Settings.m_AnnotateIncInteg.load() != 0;
    // The editor becomes the viewer only when the command has started, so a failed start leaves
    // the earlier choice.
    if (Start(std::make_unique<CCmd_PrepBrowse>(), IDS_DEPOT_STATUS_FETCH_VIEW, true,
              [&](CCmd_PrepBrowse& c)
              {
                  return c.RunAnnotate(false, rev.m_FileName, m_HeadType, all, changes, false,
                                       rev.m_Revision, whiteSpace, integrations);
              }))
        m_Viewer = app->m_Settings.m_EditApp.Get();
}

// Returns true after telling the user that a text and a binary revision cannot be compared, and
// the caller then stops. "(text)" against "(binary)" clashes; "(text)" against "(unicode)" does
// not.
bool CHistoryDlg::TypesClash(const std::wstring& firstFile, int firstRev,
                             const std::wstring& firstType, const std::wstring& secondFile,
                             int secondRev, const std::wstring& secondType)
{
    CQxAppState* app = GetAppState();
    // A diff program marked as able to read binary files makes the check needless.
    if (app && app->m_Settings.m_DiffAppIsBinary.load() != 0) return false;
    auto has = [](const std::wstring& type, const wchar_t* word)
    { return type.find(word) != std::wstring::npos; };
    if (!((has(firstType, L"text") && has(secondType, L"binary")) ||
          (has(firstType, L"binary") && has(secondType, L"text"))))
        return false;
    ShowAppMessageBox(
        this,
        FormatStringResource(IDS_DEPOT_DIFF_TYPES_DIFFER,
                             {wxString(firstFile), Num(firstRev), wxString(firstType),
                              wxString(secondFile), Num(secondRev), wxString(secondType)}),
        MB_OK);
    return true;
}

void CHistoryDlg::OnDiffRevisions()
{
    std::vector<long> rows = m_pList->GetSelectedRows();
    if (rows.size() != 2 || m_bBusy) return;
    // The lower row first: the older revision in the usual order.
    const CRevision& first = *m_pList->GetRevision(rows[1]);
    const CRevision& second = *m_pList->GetRevision(rows[0]);
    // The types keep their parentheses for the message in TypesClash and lose them afterwards for
    // the command: "(text)" is shown, "text" is sent.
    std::wstring type1 = TypeOfDescription(first.m_Description, m_HeadType);
    std::wstring type2 = TypeOfDescription(second.m_Description, m_HeadType);
    if (TypesClash(first.m_FileName, first.m_Revision, type1, second.m_FileName, second.m_Revision,
                   type2))
        return;
    type1 = StrippedType(type1, m_HeadType);
    type2 = StrippedType(type2, m_HeadType);
    Start(std::make_unique<CCmd_Diff2>(), IDS_DEPOT_DIFF2_RUNNING, true,
          [&](CCmd_Diff2& c)
          {
              return c.Run(first.m_FileName, second.m_FileName, first.m_Revision, second.m_Revision,
                           type1, type2, false, false, false);
          });
}

void CHistoryDlg::OnDiffWithWorkspace()
{
    const long row = SingleSelection();
    if (row < 0 || m_HaveRev == 0 || m_bBusy) return;
    const CRevision& rev = *m_pList->GetRevision(row);
    // A revision of the dialog's own file is compared with the file in the workspace. One of
    // another file is compared on the server with the have revision of the dialog's file instead.
    if (m_IntegMode == kIntegNone || rev.m_FileName == m_FileName)
    {
        // The server skips a file that is not opened when the have revision is compared with it;
        // -f makes it compare anyway. An opened file or another revision does not need the flag.
        const std::wstring flags =
            !m_bOpened && rev.m_Revision == m_HaveRev ? std::wstring(L"-f") : std::wstring();
        std::vector<std::wstring> specs = {RevisionSpec(rev.m_FileName, rev.m_Revision)};
        Start(std::make_unique<CCmd_Diff>(), IDS_STARTUP_DIFFING, true,
              [&](CCmd_Diff& c) { return c.Run(specs, flags); });
        return;
    }
    std::wstring type = TypeOfDescription(rev.m_Description, m_HeadType);
    // The have revision stands for the workspace side, with the head type as its type.
    if (TypesClash(rev.m_FileName, rev.m_Revision, type, m_FileName, m_HaveRev, m_HeadType)) return;
    type = StrippedType(type, m_HeadType);
    Start(std::make_unique<CCmd_Diff2>(), IDS_DEPOT_DIFF2_RUNNING, true,
          [&](CCmd_Diff2& c)
          {
              return c.Run(rev.m_FileName, m_FileName, rev.m_Revision, m_HaveRev, type, m_HeadType,
                           false, true, false);
          });
}

void CHistoryDlg::OnDescribe()
{
    const long row = SingleSelection();
    if (row < 0) return;
    const long change = m_pList->GetRevision(row)->m_Change;
    // A row without a change number has nothing to describe.
    if (change == 0) return;
    Start(std::make_unique<CCmd_Describe>(), IDS_DESCRIBING_CHANGE, false,
          [&](CCmd_Describe& c)
          { return c.Run(CCmd_Describe::kChangeDescription, std::to_wstring(change)); });
}

// Gets the change as a number instead of reading the selection, which may have moved since the
// description was opened.
void CHistoryDlg::DescribeWithOption(long change, uint32_t option)
{
    // The last of the options asks for no diff option at all.
    const uint32_t mode = option > CCmd_Describe::kDiffNone ? 0 : option;
    Start(std::make_unique<CCmd_Describe>(), IDS_DESCRIBING_CHANGE, false,
          [&](CCmd_Describe& c) {
              return c.Run(CCmd_Describe::kDescriptionWithDiff, std::to_wstring(change), {}, false,
                           mode);
          });
}

void CHistoryDlg::OnSyncToRevision()
{
    const long row = SingleSelection();
    if (row < 0 || m_bBusy)
    {
        // Dropped here too, so that the file of a refused recover does not slip into the next
        // plain sync.
        m_ReAddList.clear();
        return;
    }
    const CRevision& rev = *m_pList->GetRevision(row);
    auto command = std::make_unique<CCmd_Get>();
    // push_front turns the order of the list around.
    for (const std::wstring& file : m_ReAddList)
        command->m_CallerFiles.push_front(DecodedName(file));
    m_ReAddList.clear();
    // The depot tree takes the reply even when this window has gone, and
    // tells the window with the new have revision.
    command->Init(m_hDepotWnd, true, false, m_ServerKey);
    // The revision asked for travels along as the count and comes back to OnHaveRevisionChanged as
    // the new have revision.
    command->m_NotifyTarget = WindowTarget::Attach(this);
    command->m_NotifyCount = rev.m_Revision;
    std::vector<std::wstring> specs = {RevisionSpec(rev.m_FileName, rev.m_Revision)};
    // Without a depot window nobody could take the reply, so nothing is started and the command is
    // freed here.
    if (m_hDepotWnd && command->Run(specs, nullptr, false))
    {
        command.release(); // the reply hands it back
        m_bBusy = true;
        UpdateButtons();
    }
    // The button just used may now be disabled, so the keyboard goes back to the list.
    m_pList->SetFocus();
}

void CHistoryDlg::OnRecoverDeleted()
{
    const long row = SingleSelection();
    if (row < 0 || m_pList->GetRevision(row)->m_FileName != m_FileName) return;
    // A recover is a sync to the selected revision that also carries the file's name, which
    // OnSyncToRevision hands to the command.
    m_ReAddList.insert(m_ReAddList.begin(), m_FileName);
    OnSyncToRevision();
}

void CHistoryDlg::OnLocateInDepot()
{
    const long row = SingleSelection();
    if (row < 0) return;
    std::wstring path = m_pList->GetRevision(row)->m_FileName;
    const size_t hash = path.find(L'#');
    // Cuts at the '#' or, without one, at "/...": "//depot/a/..." becomes "//depot/a". With
    // neither, npos as the length keeps the whole path.
    path = path.substr(0, hash != std::wstring::npos ? hash : path.find(L"/..."));
    if (IQxPaneHost* host = QxPaneHost()) host->ExpandDepotToPath(path, 1);
}

void CHistoryDlg::OnEditCopy()
{
    const std::vector<long> rows = m_pList->GetSelectedRows();
    if (rows.empty()) return;
    wxString text;
    for (long row : rows)
    {
        const CRevision& rev = *m_pList->GetRevision(row);
        // One line per row with seven fields between tabs. Tabs inside the description become
        // blanks, or they would add fields when the text is pasted into a table.
        text += wxString::Format("%d\t%s\t%d\t%s\t%s\t%s\t%s\r\n", int(rev.m_Revision),
                                 wxString(rev.m_FileName), int(rev.m_Change), wxString(rev.m_Date),
                                 wxString(rev.m_User), wxString(rev.m_Action),
                                 CHistList::TabsToBlanks(rev.m_Description));
    }
    CopyTextToClipboard(text);
}

void CHistoryDlg::OnFind()
{
    if (m_pFindDialog) return;
    // The find data is a member because the dialog keeps a pointer to it as long as it is open.
    m_FindData.SetFindString(m_FindText);
    m_FindData.SetFlags(m_FindFlags & (wxFR_DOWN | wxFR_MATCHCASE | wxFR_WHOLEWORD));
    m_pFindDialog = new wxFindReplaceDialog(this, &m_FindData, wxString(), wxFR_NOWHOLEWORD);
    m_pFindDialog->Show();
}

void CHistoryDlg::OnFindDialog(wxFindDialogEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_FIND && type != wxEVT_FIND_NEXT && type != wxEVT_FIND_CLOSE) return;
    // Kept for F3 and for the next opening. The bit that hides the whole word option is put back,
    // since the flags from wxWidgets do not carry it.
    m_FindText = event.GetFindString();
    m_FindFlags = event.GetFlags() | CHistList::kFindHideWholeWord;
    if (type != wxEVT_FIND_CLOSE) m_pList->OnFindText(unsigned(m_FindFlags), m_FindText);
    // The dialog goes after one search; further hits are reached with F3.
    if (m_pFindDialog) m_pFindDialog->Destroy();
    m_pFindDialog = nullptr;
}

void CHistoryDlg::OnFindNext(bool previous)
{
    if (m_FindText.empty()) return;
    unsigned flags = unsigned(m_FindFlags) | CHistList::kFindContinue;
    // Flips the direction of the last search instead of forcing it upwards, so after an upward
    // search "previous" goes down.
    if (previous) flags ^= CHistList::kFindDown;
    m_pList->OnFindText(flags, m_FindText);
}

void CHistoryDlg::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column < 0) return;
    // A second click on a column turns the order around; another column keeps the direction in
    // force.
    if (column == m_SortColumn)
        m_bSortAscending = !m_bSortAscending;
    else
        m_SortColumn = column;
    m_pList->SortItems(m_SortColumn, m_bSortAscending);
    const std::vector<long> rows = m_pList->GetSelectedRows();
    // Sorting moves the rows, so the first selected one is brought back into view.
    if (!rows.empty()) m_pList->EnsureVisible(rows[0]);
}

// ---------------------------------------------------------------------------
// Replies

void CHistoryDlg::OnMessage(QxMessageEvent& event)
{
    // Replies hand their command over with TakePayload, so the handler owns it and frees it on
    // return, after errors too.
    switch (event.GetMessage())
    {
    case WM_PREPBROWSE_DONE:
        OnPrepBrowseDone(event.TakePayload<CQxCommand>());
        break;
    case WM_DIFF_DONE:
        OnDiffDone(event.TakePayload<CQxCommand>());
        break;
    case WM_DIFF2_DONE:
        OnDiff2Done(event.TakePayload<CQxCommand>());
        break;
    case WM_DESCRIBE_DONE:
        OnDescribeDone(event.TakePayload<CQxCommand>());
        break;
    case WM_BROWSE_DIALOG_DONE:
        OnBrowseDialogDone(uint32_t(event.GetWParam()),
                           reinterpret_cast<CSpecDescDlg*>(event.GetLParam()));
        event.SetResult(1);
        return;
    case WM_HISTORY_RELOAD:
        // A WParam other than 0 reports a failure, and the LParam holds the new have revision.
        OnHaveRevisionChanged(event.GetWParam() != 0, int(event.GetLParam()));
        break;
    default:
        event.Skip();
        return;
    }
    event.SetResult(0);
}

void CHistoryDlg::OnPrepBrowseDone(std::unique_ptr<CQxCommand> command)
{
    // Ends the busy state before looking at the result, so a failed fetch frees the window as
    // well.
    EndBusy();
    auto* print = dynamic_cast<CCmd_PrepBrowse*>(command.get());
    if (!print || command->GetError()) return;
    m_TempFile = print->GetTempFilePath();
    // Through the one opener, which never hands a program to the desktop.
    QxCopyOpener::Request request;
    request.file = m_TempFile;
    request.viewer = m_Viewer;
    request.fileType = m_HeadType;
    request.text = m_bTextFile;
    // The callback lets the user choose another program; returning false gives up.
    QxCopyOpener::Open(this, request,
                       [this](std::wstring& viewer)
                       {
                           CViewerDlg dialog(this);
                           if (dialog.DoModal() != IDOK) return false;
                           viewer = dialog.GetViewer().ToStdWstring();
                           return true;
                       });
    // The callback may have changed the viewer, so the choice is taken back into the window.
    m_Viewer = request.viewer;
    SetStatusBarText(wxString());
}

void CHistoryDlg::OnDiffDone(std::unique_ptr<CQxCommand> command)
{
    auto* diff = dynamic_cast<CCmd_Diff*>(command.get());
    // Speaks up just when there was no difference, with the last line of the reply or, if it has
    // none, a text of its own.
    if (diff && !command->GetError() && diff->GetDiffCount() == 0)
    {
        const std::vector<std::wstring>& lines = command->GetStrList();
        ShowAppMessageBox(this,
                          lines.empty() ? LoadStringResource(IDS_HISTORY_NO_DIFFERENCES)
                                        : wxString(lines.back()),
                          MB_OK | MB_ICONINFORMATION);
    }
    // Comes after the message box, so the buttons stay off while it is open.
    EndBusy();
}

void CHistoryDlg::OnDiff2Done(std::unique_ptr<CQxCommand> command)
{
    auto* diff = dynamic_cast<CCmd_Diff2*>(command.get());
    if (diff && !diff->GetOutput().empty())
        ShowAppMessageBox(this, wxString(diff->GetOutput()), MB_OK | MB_ICONINFORMATION);
    EndBusy();
}

void CHistoryDlg::OnDescribeDone(std::unique_ptr<CQxCommand> command)
{
    auto* describe = dynamic_cast<CCmd_Describe*>(command.get());
    IQxWindowHost* host = IQxWindowHost::Get();
    if (!describe || command->GetError())
    {
        // Turns redrawing of the panes back on. After a success this waits until the description
        // window closes, in OnBrowseDialogDone.
        if (host) host->SetPanesRedraw(true);
    }
    else
    {
        // One description window at a time: the old one goes before the new one is made.
        if (m_pDescribe) m_pDescribe->DestroyWindow();
        m_pDescribe = nullptr;
        auto* window = new CSpecDescDlg(this);
        window->m_bModeless = true;
        window->SetDescription(describe->GetDescription(), true);
        window->m_Subject = describe->GetObjectName();
        window->m_Caption = LoadStringResource(IDS_CHANGE_DESCRIPTION_CAPTION);
        window->m_bShowPrevNext = true;
        window->m_bChangeDescription = true;
        window->m_ObjectKind = CCmd_Describe::kChange;
        window->m_DescribeOption = describe->GetDiffMode();
        window->m_FindText = m_FindText;
        // The description shares the search text, but starts downwards and shows the whole word
        // option.
        window->m_FindFlags = (m_FindFlags | CHistList::kFindDown) & ~CHistList::kFindHideWholeWord;
        window->m_ServerKey = m_ServerKey;
        if (window->Create(this))
            m_pDescribe = window;
        else
            window->DestroyWindow();
    }
    // Not EndBusy: describing did not set the busy state, and another command may still be
    // running.
    SetStatusBarText(wxString());
}

void CHistoryDlg::OnBrowseDialogDone(uint32_t id, CSpecDescDlg* window)
{
    if (!window) return;
    // Stays 0 when the subject is not a number.
    long change = 0;
    window->m_Subject.ToLong(&change);
    // Forgotten before a new description is asked for, since OnDescribeDone would otherwise
    // destroy this window a second time.
    if (window == m_pDescribe) m_pDescribe = nullptr;
    // In this range the id is itself the diff option, up to one past kDiffNone, which
    // DescribeWithOption turns into 0.
    if (id >= CCmd_Describe::kDiffSummary && id <= CCmd_Describe::kDiffNone + 1)
    {
        DescribeWithOption(change, id);
        window->DestroyWindow();
        return;
    }
    if (id == IDC_DESCRIBE_PREVIOUS || id == IDC_DESCRIBE_NEXT)
    {
        const std::vector<CHistList::Row>& rows = m_pList->GetRows();
        long found = -1;
        for (size_t i = 0; i < rows.size() && found < 0; ++i)
            if (rows[i].rev->m_Change == change) found = long(i);
        // Previous and next follow the rows as they are sorted now: from row 4, previous goes to 3
        // and next to 5. At either end of the list there is no neighbour, and the window closes
        // below.
        const long next = found < 0 ? -1 : found + (id == IDC_DESCRIBE_PREVIOUS ? -1 : 1);
        if (found >= 0 && next >= 0 && next < long(rows.size()))
        {
            // OnDescribe reads the selection, so it has to move to the neighbour first.
            m_pList->DeselectAll();
            m_pList->SelectRow(next, true);
            m_pList->EnsureVisible(next);
            OnDescribe();
            window->DestroyWindow();
            return;
        }
    }
    if (IQxWindowHost* host = IQxWindowHost::Get()) host->SetPanesRedraw(true);
    window->DestroyWindow();
}

void CHistoryDlg::OnHaveRevisionChanged(bool failed, int haveRev)
{
    // Ends the busy state of the sync even when it failed or the history has already been handed
    // back.
    EndBusy();
    if (failed || !m_pHistory) return;
    m_HaveRev = haveRev;
    int changes = 0;
    std::vector<CHistList::Row>& rows = m_pList->Rows();
    const size_t most = std::min(rows.size(), size_t(m_pHistory->GetRevisionCount()));
    // Moving the mark changes at most two rows of the file, the one that loses it and the one that
    // gains it, so the search stops at the second change. From 3 to 5, rows 3 and 5 change.
    for (size_t i = 0; i < most && changes < 2; ++i)
    {
        CHistList::Row& row = rows[i];
        // Rows of other files keep their state, even with the same revision number.
        if (row.rev->m_FileName != m_FileSpec) continue;
        const bool mark = row.rev->m_Revision == haveRev;
        if (row.have != mark)
        {
            row.have = mark;
            ++changes;
        }
    }
    m_pList->Refresh();
}
