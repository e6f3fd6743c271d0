/*
 * Asks whether the listed files are to be opened in a changelist or synced, and leaves the answer
 * in m_Choice and m_Change. The names come in two vectors reached by pointer and edited in place:
 * OnInitDialog escapes the entries, and OnRemove erases them along with their rows. The rows show
 * plain names, so Escape is the link from a row back to its entry. DiffSelected starts a diff
 * without waiting for it and keeps its specs in m_DiffSpecs, and OnMessage reports the result
 * against their number.
 */
#include "CForceSyncDlg.h"

#include "CCmd_Diff.h"
#include "CCmd_Fstat.h"
#include "CCmd_History.h"
#include "CQxFrameDialogs.h"
#include "CQxListBox.h"
#include "CQxMenu.h"
#include "CQxPlacedDialog.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "IQxWindowHost.h"
#include "QxAppServices.h"
#include "QxClipboard.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerText.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "StrUtil.h"
#include "WxMessageBus.h"

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

using namespace guiplatform;

namespace
{
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// Answers -1 without a pane host, which OnOK takes as no changelist made.
int NewChangelistThroughPending()
{
    IQxPaneHost* host = QxPaneHost();
    return host ? host->GetPaneOperations().NewChangelist(0) : -1;
}

void StatusBar(uint32_t text)
{
    if (IQxWindowHost* host = IQxWindowHost::Get())
        host->SetStatusBarText(text ? LoadStringResource(text) : wxString());
}

// The dialog whose list's right button is hooked (one modal at a time).
CForceSyncDlg* g_pHooked = nullptr;
} // namespace

// Encodes the revision and wildcard characters so that they count as part of the name: "a#1.txt"
// becomes "a%231.txt". The encoder works on narrow text, hence the way through the server's
// character set. A name must pass through here just once, since the percent sign is encoded too
// and "%23" would become "%2523".
std::wstring CForceSyncDlg::Escape(const std::wstring& name)
{
    if (name.find_first_of(L"@#%*") == std::wstring::npos) return name;
    const CNarrowText narrow = ToServerCharSet(name);
    StrBuf out;
    StrUtil::EncodeSpecialChars(narrow.Ptr(), out);
    return FromServerCharSet(out);
}

CForceSyncDlg::CForceSyncDlg(wxWindow* parent)
    : m_NewChangelist(NewChangelistThroughPending), m_pParent(parent)
{
}

CForceSyncDlg::~CForceSyncDlg()
{
    if (g_pHooked == this) g_pHooked = nullptr;
}

int CForceSyncDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CForceSyncDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_FORCE_SYNC)) return false;
    m_pList = new CQxListBox(this, CommandIds::ToWx(IDC_FORCE_SYNC_FILES), wxDefaultPosition,
                             wxDefaultSize, wxLB_EXTENDED | wxLB_HSCROLL | wxBORDER_SUNKEN);
    if (!guiplatform::AttachDialogControl(this, "ctl1284", m_pList)) return false;
    auto* changes = Control<wxChoice>(this, IDC_FORCE_SYNC_CHANGE);
    wxWindow* remove = FindWindow(CommandIds::ToWx(IDC_FORCE_SYNC_REMOVE));
    // Tested before the names are escaped, so a dialog that cannot open leaves both vectors as
    // they were.
    if (!changes || !remove) return false;
    // Each list shows its names plain and keeps them escaped.
    // In one insert: row by row costs the square of the rows.
    wxArrayString rows;
    // Edited files come first, then missing ones, and either pointer may be null. A row takes the
    // plain name before the entry is escaped in place; the other way round, the list would show
    // the codes.
    for (std::vector<std::wstring>* files : {m_pEditedFiles, m_pMissingFiles})
        if (files)
            for (std::wstring& file : *files)
            {
                rows.Add(wxString(file));
                file = Escape(file);
            }
    m_pList->AppendRows(rows);
    int selected = 0;
    for (size_t i = 0; i < m_ChangeChoices.size(); ++i)
    {
        changes->Append(wxString(m_ChangeChoices[i]));
        if (m_ChangeChoices[i] == m_DefaultChoice) selected = int(i);
    }
    if (!m_ChangeChoices.empty()) changes->SetSelection(selected);
    remove->Disable();
    changes->Disable();
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Disable();
    if (auto* none = Control<wxRadioButton>(this, IDC_FORCE_SYNC_NO_CHOICE))
    {
        // GTK keeps one radio of a group on: this hidden one stands for none.
        none->Hide();
        none->SetValue(true);
    }
    g_pHooked = this;
    // The lambda captures nothing and finds the dialog through g_pHooked.
    m_pList->m_pfnRightClick = [](unsigned, int x, int y)
    {
        if (g_pHooked) g_pHooked->OnRightClick(wxPoint(x, y));
    };
    m_pList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateRemoveButton(); });
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnChoice(kOpenChoice); },
        CommandIds::ToWx(IDC_FORCE_SYNC_OPEN));
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnChoice(kSyncChoice); },
        CommandIds::ToWx(IDC_FORCE_SYNC_SYNC));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); },
        CommandIds::ToWx(IDC_FORCE_SYNC_REMOVE));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&)
        {
            m_Placement.Save();
            EndModal(wxID_CANCEL);
        },
        wxID_CANCEL);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnEditCopy(); }, CommandIds::ToWx(ID_EDIT_COPY));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnSelectAll(); },
        CommandIds::ToWx(ID_EDIT_SELECT_ALL));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnDiff(); }, CommandIds::ToWx(ID_FILE_DIFF_HAVE));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnDiffHave(); },
        CommandIds::ToWx(ID_FORCE_SYNC_DIFF_HAVE));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnHistory(); }, CommandIds::ToWx(ID_FILE_HISTORY));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnLocateInDepot(); },
        CommandIds::ToWx(ID_STATUS_FIND_IN_DEPOT));
    Bind(wxEVT_QX_MESSAGE, &CForceSyncDlg::OnMessage, this);
    // The fitted size becomes the smallest one allowed. Restore comes last, so that a stored
    // placement can replace the fitted size and the centring.
    Fit();
    SetMinSize(GetSize());
    CentreOnParent();
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), L"ForceSyncDlg");
    m_Placement.Restore();
    return true;
}

// Turns OK on, which stays off until a choice is made. The changelist box matters for opening
// alone, so the sync choice disables it.
void CForceSyncDlg::OnChoice(int choice)
{
    m_Choice = choice;
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable();
    if (wxWindow* changes = FindWindow(CommandIds::ToWx(IDC_FORCE_SYNC_CHANGE)))
        changes->Enable(choice == kOpenChoice);
}

// Sorted ascending, as the callers need: OnRemove and DiffSelected walk the rows from the end, and
// OnLocateInDepot takes the last one.
std::vector<int> CForceSyncDlg::SelectedRows() const
{
    wxArrayInt rows;
    m_pList->GetSelections(rows);
    std::vector<int> out(rows.begin(), rows.end());
    std::sort(out.begin(), out.end());
    return out;
}

void CForceSyncDlg::UpdateRemoveButton()
{
    if (wxWindow* remove = FindWindow(CommandIds::ToWx(IDC_FORCE_SYNC_REMOVE)))
        remove->Enable(!SelectedRows().empty());
}

void CForceSyncDlg::OnSelectAll()
{
    for (unsigned i = 0; i < m_pList->GetCount(); ++i)
        m_pList->SetSelection(int(i));
    UpdateRemoveButton();
}

void CForceSyncDlg::OnRemove()
{
    std::vector<int> rows = SelectedRows();
    // From the bottom up, because deleting a row moves the later ones: with rows 1 and 3 selected,
    // 3 goes first and 1 still names the same file.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        const std::wstring escaped = Escape(m_pList->GetString(unsigned(*it)).ToStdWstring());
        if (m_pEditedFiles)
        {
            auto& edited = *m_pEditedFiles;
            edited.erase(std::remove(edited.begin(), edited.end(), escaped), edited.end());
        }
        if (m_pMissingFiles)
        {
            auto& missing = *m_pMissingFiles;
            if (auto found = std::find(missing.begin(), missing.end(), escaped);
                found != missing.end())
                missing.erase(found);
        }
        m_pList->DeleteString(*it);
    }
    UpdateRemoveButton();
}

void CForceSyncDlg::OnEditCopy()
{
    if (m_pList->GetCount() == 0) return;
    wxString text;
    for (int row : SelectedRows())
        text += m_pList->GetString(unsigned(row)) + "\r\n";
    CopyTextToClipboard(text);
}

void CForceSyncDlg::OnDiff()
{
    DiffSelected(false);
}

void CForceSyncDlg::OnDiffHave()
{
    DiffSelected(true);
}

// Collects the specs from the last selected row to the first, leaving out missing files with a
// status line each. With throughHave, depot paths from a file-status query then replace the listed
// names. The diff itself runs without waiting, and its reply comes to OnMessage.
void CForceSyncDlg::DiffSelected(bool throughHave)
{
    m_DiffSpecs.clear();
    const std::vector<int> rows = SelectedRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        const wxString text = m_pList->GetString(unsigned(*it));
        const std::wstring escaped = Escape(text.ToStdWstring());
        if (m_pMissingFiles && std::find(m_pMissingFiles->begin(), m_pMissingFiles->end(),
                                         escaped) != m_pMissingFiles->end())
            AddToStatus(FormatStringResource(IDS_FORCE_SYNC_MISSING_NO_DIFF, {text}).ToStdWstring(),
                        kStatusInfo);
        else
            m_DiffSpecs.push_back(escaped);
    }
    if (m_DiffSpecs.empty())
    {
        // A single missing file has already had its own status line, so this summary comes only
        // for several rows.
        if (rows.size() > 1)
            AddToStatus(LoadStringResource(IDS_FORCE_SYNC_NOTHING_TO_DIFF).ToStdWstring(),
                        kStatusCompleted);
        return;
    }
    if (throughHave)
    {
        // The depot paths, at the have revision where it is not the head.
        CCmd_Fstat fstat;
        const ServerWaitResult asked = RunAndWait(
            fstat, [&] { return fstat.Run(false, m_DiffSpecs, false, 0); }, 0, this);
        if (asked.Succeeded(fstat) && fstat.GetFileStatsList())
        {
            std::vector<std::wstring> specs;
            // A file with head revision 7 and have revision 5 becomes its depot path with "#5";
            // with both at 7 the path stands alone.
            for (const auto& file : *fstat.GetFileStatsList())
                specs.push_back(file->m_HeadRev == file->m_HaveRev
                                    ? file->m_DepotPath
                                    : file->m_DepotPath + L"#" + std::to_wstring(file->m_HaveRev));
            // An empty answer keeps the listed names. So does a query that fails, while a
            // cancelled one stops the diff.
            if (!specs.empty()) m_DiffSpecs = std::move(specs);
        }
        else if (asked.Cancelled())
            return;
    }
    // Ownership passes on only when Run succeeds: until then the unique_ptr deletes the command on
    // return, and after the release the payload taken in OnMessage owns it.
    auto command = std::make_unique<CCmd_Diff>();
    command->Init(WindowTarget::Attach(this), true);
    if (!command->Run(m_DiffSpecs, L"-f")) return;
    command.release(); // the reply hands it back
    StatusBar(IDS_STARTUP_DIFFING);
}

void CForceSyncDlg::OnMessage(QxMessageEvent& event)
{
    if (event.GetMessage() != WM_DIFF_DONE)
    {
        event.Skip();
        return;
    }
    // Taking the payload makes this handler the owner, so the command is deleted on return, also
    // after an error.
    std::unique_ptr<CCmd_Diff> command = event.TakePayload<CCmd_Diff>();
    if (command && !command->GetError())
    {
        const int files = int(m_DiffSpecs.size());
        // With no diff counted, exactly one info line leads to the message that names the
        // identical file; otherwise the general text appears only if no error was counted. With
        // some diffs the rest are reported as unchanged: five specs and three diffs leave two.
        if (command->GetDiffCount() == 0)
        {
            if (command->GetInfoCount() == 1)
                AddToStatus(FormatStringResource(IDS_DIFF_IDENTICAL, {command->GetFirstFileArg()})
                                .ToStdWstring(),
                            kStatusCompleted);
            else if (command->GetErrorCount() == 0)
                AddToStatus(LoadStringResource(IDS_DIFF_NOTHING_SHOWN).ToStdWstring(),
                            kStatusCompleted);
        }
        else if (command->GetDiffCount() < files)
        {
            const int same = files - command->GetDiffCount();
            AddToStatus((same == 1 ? LoadStringResource(IDS_DIFF_ONE_UNCHANGED)
                                   : FormatStringResource(IDS_DIFF_SOME_UNCHANGED,
                                                          {wxString::Format("%d", same)}))
                            .ToStdWstring(),
                        kStatusCompleted);
        }
    }
    StatusBar(0);
    event.SetResult(0);
}

void CForceSyncDlg::OnHistory()
{
    const std::vector<int> rows = SelectedRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        const std::wstring spec = Escape(m_pList->GetString(unsigned(*it)).ToStdWstring());
        auto command = std::make_unique<CCmd_History>();
        // The depot tree opens the history window from the reply; its
        // reload runs the same spec again there, since this dialog may be
        // closed by then.
        command->Init(m_DepotTarget, true);
        command->m_CallerValue = -1;
        command->m_CallerText = spec;
        command->m_CallerItem = CQxFrameDialogs::DepotHistory::kHandedOn;
        // Each selected file gets its own command. Without a depot target, or when Run fails, the
        // unique_ptr deletes this one and the loop goes on to the next.
        if (!m_DepotTarget || !command->Run(spec)) continue;
        command.release(); // the reply hands it back
        StatusBar(IDS_HISTORY_STARTING);
    }
}

void CForceSyncDlg::OnLocateInDepot()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    // Of several selected rows the lowest in the list is used, and its plain name is passed, not
    // the escaped one.
    if (IQxPaneHost* host = QxPaneHost())
        host->ExpandDepotToPath(m_pList->GetString(unsigned(rows.back())).ToStdWstring(), 1);
}

void CForceSyncDlg::OnRightClick(const wxPoint& point)
{
    // A click on an unselected row selects that row alone. On a selected row it keeps the whole
    // selection, so the menu can act on several files, and a click outside the rows changes
    // nothing.
    const int row = m_pList->HitTest(point);
    if (row != wxNOT_FOUND && !m_pList->IsSelected(row))
    {
        m_pList->DeselectAll();
        m_pList->SetSelection(row);
        UpdateRemoveButton();
    }
    const size_t selected = SelectedRows().size();
    CQxMenu menu;
    if (selected > 0)
    {
        menu.Append(CommandIds::ToWx(ID_EDIT_COPY), LoadStringResource(IDS_FORCE_SYNC_MENU_COPY));
        menu.AppendSeparator();
        menu.Append(CommandIds::ToWx(ID_FILE_DIFF_HAVE),
                    LoadStringResource(IDS_FORCE_SYNC_MENU_DIFF));
        menu.Append(CommandIds::ToWx(ID_FORCE_SYNC_DIFF_HAVE),
                    LoadStringResource(IDS_FORCE_SYNC_MENU_DIFF_HAVE));
        if (selected == 1)
        {
            menu.Append(CommandIds::ToWx(ID_STATUS_FIND_IN_DEPOT),
                        LoadStringResource(IDS_LOCATE_IN_DEPOT_PANE));
            // The history window belongs to the depot tree.
            if (m_DepotTarget)
                menu.Append(CommandIds::ToWx(ID_FILE_HISTORY),
                            LoadStringResource(IDS_DEPOTCMD_HISTORY));
        }
        menu.AppendSeparator();
    }
    menu.Append(CommandIds::ToWx(ID_EDIT_SELECT_ALL),
                LoadStringResource(IDS_FORCE_SYNC_MENU_SELECT_ALL));
    // The point is relative to the list, while the menu is placed in screen coordinates. The
    // dialog is passed along so that the menu's commands reach the handlers bound in OnInitDialog.
    const wxPoint screen = m_pList->ClientToScreen(point);
    menu.TrackPopupMenu(CQxMenu::kRightButton, screen.x, screen.y, this);
}

// Returning without EndModal keeps the dialog open, as after a refused question or when no
// changelist was made. m_Change is set on the opening path only.
void CForceSyncDlg::OnOK()
{
    m_Placement.Save();
    if (m_Choice == kSyncChoice)
    {
        if (ShowAppMessageBox(this, LoadStringResource(IDS_FORCE_SYNC_QUESTION),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        EndModal(wxID_OK);
        return;
    }
    auto* changes = Control<wxChoice>(this, IDC_FORCE_SYNC_CHANGE);
    const wxString change = changes ? changes->GetStringSelection() : wxString();
    // The two captions are tested before the text is read as a number. wcstol stops at the first
    // character that is not a digit, so "1234 text" gives 1234.
    if (change.empty() || change == LoadStringResource(IDS_PENDING_DEFAULT_CAPTION))
        m_Change = 0;
    else if (change == LoadStringResource(IDS_PENDING_NEW_CHANGE_CHOICE))
    {
        const int made = m_NewChangelist ? m_NewChangelist() : -1;
        // None made: the user chooses again.
        if (made < 0) return;
        m_Change = made;
    }
    else
        m_Change = int(std::wcstol(change.ToStdWstring().c_str(), nullptr, 10));
    EndModal(wxID_OK);
}
