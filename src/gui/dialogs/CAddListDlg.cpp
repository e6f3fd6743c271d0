/*
 * Collects the files below the given paths, lets the user thin out the list, and hands back files,
 * action and changelist. Setup comes first and fills m_Files through Walk and Found, asking at
 * intervals whether to go on; DoModal then shows them in a sorted list box. While the dialog is
 * open the list box is the working copy, and m_bModified tells OnOK whether m_Files must be reread
 * from it. Results are read from the members after IDOK.
 */
#include "CAddListDlg.h"

#include "CAddFilterDlg.h"
#include "CQxAppState.h"
#include "CQxListBox.h"
#include "CQxPlacedDialog.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "IQxPaneOperations.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxWideText.h"
#include "ResourceModule.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/radiobut.h>

#include <algorithm>

#include <cwchar>
#include <filesystem>
#include <system_error>

using namespace guiplatform;
namespace fs = std::filesystem;

namespace
{
// The threshold a Yes at a single file's warning raises a small one to.
constexpr int kSmallWarnLimit = 10;
constexpr int kRaisedWarnLimit = 5000;

// The index in this table is the value of m_Action. The table below uses the same indexes for its
// three entries, which lets a default action be taken over as the action of a drop; reordering
// either would change what a stored default means.
const uint32_t kActionRadios[CAddListDlg::kActions] = {
    IDC_ADD_LIST_ADD, IDC_ADD_LIST_EDIT, IDC_ADD_LIST_ADD_OR_EDIT, IDC_ADD_LIST_DELETE};
const uint32_t kDefaultRadios[] = {IDC_ADD_LIST_DEFAULT_ADD, IDC_ADD_LIST_DEFAULT_EDIT,
                                   IDC_ADD_LIST_DEFAULT_ADD_OR_EDIT};

template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// Null while there is no application state; callers then fall back to built-in defaults and store
// nothing.
CQxSettings* Settings()
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}

// A negative result means that no changelist was made; a missing pane host is reported the same
// way.
int NewChangelistThroughPending(int key)
{
    IQxPaneHost* host = QxPaneHost();
    return host ? host->GetPaneOperations().NewChangelist(key) : -1;
}

bool Closing()
{
    IQxPaneHost* host = QxPaneHost();
    return host && host->IsClosing();
}

// Paints what waits to be painted; input waits until the walk is done.
void KeepPainting()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}
} // namespace

CAddListDlg::CAddListDlg(wxWindow* owner)
    : m_NewChangelist(NewChangelistThroughPending), m_pOwner(owner)
{
    // Text that does not start with a number parses as 0, and Found takes a limit of 0 or below as
    // "never ask".
    if (CQxSettings* s = Settings())
        m_WarnLimit = int(std::wcstol(s->m_WarnLimit.Get().c_str(), nullptr, 10));
}

// Defined here, where CQxPlacedDialog is a complete type, as deleting it through a unique_ptr
// requires.
CAddListDlg::~CAddListDlg() = default;

// False when a walk stopped early. A refused warning also sets m_bCancelled, which DoModal checks,
// but after an error or during closing this return value is the only sign. Files found up to then
// stay in m_Files.
bool CAddListDlg::Setup(const std::vector<std::wstring>& paths,
                        const std::vector<std::wstring>& choices, const std::wstring& initialChange,
                        int mode, int key)
{
    m_Choices = choices;
    m_InitialChange = initialChange;
    m_Mode = mode;
    m_Key = key;
    m_bModified = m_bCancelled = false;
    m_Count = 0;
    bool walked = true;
    for (const std::wstring& path : paths)
        if (!(walked = Walk(path))) break;
    // Found appends; the list holds the most recently found first.
    std::reverse(m_Files.begin(), m_Files.end());
    return walked;
}

bool CAddListDlg::Found(const std::wstring& file, bool single)
{
    // Appended, turned round once the walk ends: a front insert per file
    // made a large walk quadratic.
    m_Files.push_back(file);
    // The question comes at multiples of the limit: with 100 it is asked at 100 files with the
    // first text, then at 200, 300 and so on with the second. The file that triggers it is already
    // in the list, whatever the answer.
    ++m_Count;
    if (m_WarnLimit <= 0 || m_Count % m_WarnLimit != 0) return true;
    const wxString text = FormatStringResource(m_Count == m_WarnLimit ? IDS_ADD_LIST_MANY_FILES
                                                                      : IDS_ADD_LIST_MORE_FILES,
                                               {wxString::Format("%d", m_Count)});
    if (ShowAppMessageBox(m_pOwner, text, MB_YESNO | MB_ICONWARNING) != IDYES)
    {
        m_bCancelled = true;
        return false;
    }
    // Files dropped one by one: a small step would ask at every few.
    if (single && m_WarnLimit < kSmallWarnLimit) m_WarnLimit = kRaisedWarnLimit;
    return true;
}

// Parented to the owner, because the walk runs before this dialog's own window is loaded. Says
// nothing once the user has cancelled.
void CAddListDlg::ReportError(const std::wstring& text, const std::wstring& path)
{
    if (m_bCancelled) return;
    ShowAppMessageBox(m_pOwner, wxString(text) + "\n" + wxString(path), MB_ICONERROR);
}

// Lists one path: a file directly, a folder with everything below it. False ends the whole Setup
// and means closing, an error or a refused warning; a single unreadable subfolder is enough.
bool CAddListDlg::Walk(const std::wstring& path)
{
    if (Closing()) return false;
    KeepPainting();
    std::error_code ec;
    const fs::path root(Utf8FromWide(path));
    // The status of the link itself, not of its target, so a link given as the path is listed like
    // a file, even when its target is gone.
    const fs::file_status status = fs::symlink_status(root, ec);
    if (ec || !fs::exists(status))
    {
        // A missing path can show as a not-found status without an error code, and the message
        // still needs a reason.
        const std::error_code why =
            ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory);
        ReportError(WideFromUtf8(why.message()), path);
        return false;
    }
    if (!fs::is_directory(status)) return Found(path, true);

    // Depth first over a stack of open folders; a link is listed as the
    // file it is, never followed into a folder.
    std::vector<fs::directory_iterator> open;
    // Runs parallel to open: names.back() is the path of the folder that open.back() reads. The
    // two are pushed and popped together.
    std::vector<std::wstring> names;
    open.emplace_back(root, ec);
    names.push_back(path);
    if (ec)
    {
        ReportError(WideFromUtf8(ec.message()), path);
        return false;
    }
    while (!open.empty())
    {
        fs::directory_iterator& it = open.back();
        // A default-constructed iterator is the end marker. An empty folder is at its end from the
        // start and leaves the stack without adding anything.
        if (it == fs::directory_iterator())
        {
            open.pop_back();
            names.pop_back();
            continue;
        }
        // Name and type are taken before the increment, which replaces the entry that the iterator
        // shows.
        const std::wstring name = WideFromUtf8(it->path().filename().string());
        std::error_code kind;
        // If the type cannot be read it is not "directory", so the entry is listed as a file
        // instead of ending the walk.
        const bool folder = it->symlink_status(kind).type() == fs::file_type::directory;
        const std::wstring full = names.back() + L"/" + name;
        // The parent moves on before its subfolder is pushed. The push may reallocate the stack
        // and leave the reference it dangling, and once the subfolder is finished the parent has
        // to continue at the next entry.
        it.increment(ec);
        if (ec)
        {
            ReportError(WideFromUtf8(ec.message()), names.back());
            return false;
        }
        if (!folder)
        {
            if (!Found(full, false)) return false;
            continue;
        }
        if (Closing()) return false;
        KeepPainting();
        // Opened and checked before it goes on the stack, so a failure is reported with the
        // subfolder's own path.
        fs::directory_iterator sub(fs::path(Utf8FromWide(full)), ec);
        if (ec)
        {
            ReportError(WideFromUtf8(ec.message()), full);
            return false;
        }
        open.push_back(std::move(sub));
        names.push_back(full);
    }
    return true;
}

// After a refused warning the dialog is not shown at all; a template that fails to load also
// counts as a cancel.
int CAddListDlg::DoModal()
{
    if (m_bCancelled || !OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CAddListDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_ADD_LIST)) return false;
    auto* changes = Control<wxChoice>(this, IDC_ADD_LIST_CHANGE);
    wxWindow* remove = FindWindow(CommandIds::ToWx(IDC_ADD_LIST_REMOVE));
    if (!changes || !remove) return false;
    remove->Disable();
    // The initial change is matched as a prefix, ignoring case. If it is empty or nothing matches,
    // the first choice stays selected.
    int selected = 0;
    for (size_t i = 0; i < m_Choices.size(); ++i)
    {
        changes->Append(wxString(m_Choices[i]));
        if (selected == 0 && !m_InitialChange.empty() &&
            wxString(m_Choices[i]).Lower().StartsWith(wxString(m_InitialChange).Lower()))
            selected = int(i);
    }
    if (!m_Choices.empty()) changes->SetSelection(selected);

    CQxSettings* s = Settings();
    const int stored = s ? s->m_DefaultDnDfromExp.load() : 2;
    // The value indexes kDefaultRadios further down, so a stored number outside 0 to 2 is replaced
    // by 2.
    m_DefaultAction = stored >= 0 && stored < int(std::size(kDefaultRadios)) ? stored : 2;
    const bool drop = m_Mode == kDropMode;
    const size_t files = m_Files.size();
    if (drop)
    {
        SetTitle(files == 1 ? LoadStringResource(IDS_ADD_LIST_DROP_ONE)
                            : FormatStringResource(IDS_ADD_LIST_DROP_MANY,
                                                   {wxString::Format("%zu", files)}));
        m_Action = m_DefaultAction;
        if (auto* ok = Control<wxButton>(this, IDOK))
            ok->SetLabel(LoadStringResource(IDS_ADD_LIST_GO));
    }
    else
    {
        SetTitle(files == 1 ? LoadStringResource(IDS_ADD_LIST_ADD_ONE)
                            : FormatStringResource(IDS_ADD_LIST_ADD_MANY,
                                                   {wxString::Format("%zu", files)}));
        // Outside drop mode the action is fixed at 0 and the radios are hidden; OnOK skips hidden
        // radios, so the 0 survives until the dialog closes.
        m_Action = 0;
    }
    if (wxWindow* label = FindWindow(CommandIds::ToWx(IDC_ADD_LIST_ACTION_LABEL)))
        label->Show(drop);
    for (int i = 0; i < kActions; ++i)
        if (auto* radio = Control<wxRadioButton>(this, kActionRadios[i]))
        {
            radio->Show(drop);
            radio->Enable(drop);
            if (i == m_Action) radio->SetValue(true);
        }
    if (auto* radio = Control<wxRadioButton>(this, kDefaultRadios[m_DefaultAction]))
        radio->SetValue(true);

    m_pList =
        new CQxListBox(this, CommandIds::ToWx(IDC_ADD_LIST_FILES), wxDefaultPosition, wxDefaultSize,
                       wxLB_SORT | wxLB_EXTENDED | wxLB_HSCROLL | wxBORDER_SUNKEN);
    if (!AttachDialogControl(this, "ctl1047", m_pList)) return false;
    m_pList->Freeze();
    // One sorted insert of all rows; their widths wait until asked for.
    wxArrayString rows;
    rows.reserve(m_Files.size());
    for (const std::wstring& file : m_Files)
        rows.Add(wxString(file));
    m_pList->AppendRows(rows);
    m_pList->Thaw();

    m_pList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateRemove(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFilter(); },
        CommandIds::ToWx(IDC_ADD_LIST_FILTER));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Layout();
    Fit();
    // The fitted size becomes the minimum, so resizing cannot cut off controls.
    SetMinSize(GetSize());
    CentreOnParent();
    m_pPlaced = std::make_unique<CQxPlacedDialog>(this);
    m_Placement.Init(m_pPlaced.get(), L"AddListDlg");
    // Comes after Fit and CentreOnParent, which would otherwise overwrite the restored placement.
    m_Placement.Restore();
    return true;
}

void CAddListDlg::UpdateRemove()
{
    wxArrayInt rows;
    if (wxWindow* remove = FindWindow(CommandIds::ToWx(IDC_ADD_LIST_REMOVE)))
        remove->Enable(m_pList->GetSelections(rows) > 0);
}

void CAddListDlg::OnRemove()
{
    // The chosen rows in one step, which leaves none chosen: removed one
    // by one, the list moved its selection to the row after a removed one.
    wxArrayInt rows;
    if (m_pList->GetSelections(rows) > 0)
    {
        m_pList->DeleteRows(rows);
        // Makes OnOK take the files from the list box. Without it the removed rows would still be
        // in the result.
        m_bModified = true;
    }
    UpdateRemove();
}

// Works on the rows present now, so a second filter narrows the first and removed files do not
// return.
void CAddListDlg::OnFilter()
{
    CQxSettings* s = Settings();
    CAddFilterDlg filter(this);
    filter.m_FilterText = s ? wxString(s->m_AddFileExtFilter.Get()) : wxString();
    if (filter.DoModal() != IDOK) return;
    // Stored as soon as the filter is accepted, even if this dialog is cancelled later.
    if (s) s->SetAddFileExtFilter(filter.m_FilterText.ToStdWstring());
    wxArrayString endings;
    // The dot is part of the ending: "c" becomes ".c", which matches "main.c" but not "abc". Rows
    // and endings are both lowered, so case does not matter.
    for (const wxString& extension : filter.m_Extensions)
        endings.Add("." + extension.Lower());
    wxArrayInt gone;
    for (unsigned row = 0; row < m_pList->GetCount(); ++row)
    {
        const wxString text = m_pList->GetString(row).Lower();
        bool matches = false;
        for (const wxString& ending : endings)
            if (text.EndsWith(ending)) matches = true;
        // One test serves both modes. With "txt", a.txt goes in remove mode (true == true) and b.c
        // goes in keep mode (false == false). Without any extension, keep mode therefore drops
        // every row and remove mode none.
        if (matches == (filter.m_FilterMode == CAddFilterDlg::kRemoveListed)) gone.Add(int(row));
    }
    // One removal for all of them: row by row measured the rest each time.
    if (!gone.empty())
    {
        m_pList->DeleteRows(gone);
        m_bModified = true;
    }
    UpdateRemove();
}

void CAddListDlg::OnOK()
{
    for (int i = 0; i < kActions; ++i)
        if (auto* radio = Control<wxRadioButton>(this, kActionRadios[i]);
            radio && radio->IsShown() && radio->GetValue())
            m_Action = i;
    for (int i = 0; i < int(std::size(kDefaultRadios)); ++i)
        if (auto* radio = Control<wxRadioButton>(this, kDefaultRadios[i]);
            radio && radio->GetValue())
            m_DefaultAction = i;
    m_Placement.Save();
    // An untouched list keeps m_Files in the order Setup gave it; after a removal the files come
    // back in the sorted order of the list box.
    if (m_bModified)
    {
        m_Files.clear();
        for (unsigned i = 0; i < m_pList->GetCount(); ++i)
            m_Files.push_back(m_pList->GetString(i).ToStdWstring());
    }
    auto* changes = Control<wxChoice>(this, IDC_ADD_LIST_CHANGE);
    const wxString change = changes ? changes->GetStringSelection() : wxString();
    m_bNewChange = false;
    // The choice is recognised by its caption, so m_Choices must carry exactly these resource
    // strings; another text would reach the number parsing below and, without leading digits, give
    // 0.
    if (change.empty() || change == LoadStringResource(IDS_PENDING_DEFAULT_CAPTION))
        m_Change = 0;
    else if (change == LoadStringResource(IDS_PENDING_NEW_CHANGE_CHOICE))
    {
        // The changelist is created only now, when the user accepts. If that fails the dialog
        // stays open, and a second OK can safely repeat the steps above because they read the
        // controls afresh.
        const int made = m_NewChangelist ? m_NewChangelist(m_Key) : -1;
        // None made: the user chooses again.
        if (made < 0) return;
        m_Change = made;
        m_bNewChange = true;
    }
    else
        m_Change = int(std::wcstol(change.ToStdWstring().c_str(), nullptr, 10));
    // Reached only when the changelist is settled, so a failed creation does not change the stored
    // default action.
    if (CQxSettings* s = Settings()) s->SetDefaultDnDfromExp(m_DefaultAction);
    EndModal(wxID_OK);
}
