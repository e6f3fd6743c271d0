/*
 * Lets the user pick the file arguments for a label sync and hands them to the opener. The opener
 * fills the public members first; Create then builds the window and puts them into the controls.
 * While the window is open the controls hold the current state, and ReadControls and FillControls
 * copy it to and from the members. Finish passes that state and the listed rows through
 * BuildFileList, stores the outcome in the owner's vector and replies. Browsing for an "@" value
 * is a round trip over the message bus, from OnBrowse to OnMessage.
 */
#include "CLabelAddReplace.h"

#include "CQxListBox.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

using namespace guiplatform;
using guiplatform::CommandIds::ToWx;

namespace
{
constexpr const wchar_t* kPlacementName = L"LabelAddReplace";
// A button's position in these three arrays is the value it stands for: kScopeButtons[1] must be
// the button of kScopeListed, kModeButtons[2] that of kRevisionAt. Reordering one changes what
// CheckedOf returns and what the handlers receive.
const uint32_t kScopeButtons[] = {IDC_LABEL_ADD_SCOPE_ALL, IDC_LABEL_ADD_SCOPE_LISTED,
                                  IDC_LABEL_ADD_SCOPE_ADD};
const uint32_t kDefaultButtons[] = {IDC_LABEL_ADD_DEFAULT_ALL, IDC_LABEL_ADD_DEFAULT_LISTED,
                                    IDC_LABEL_ADD_DEFAULT_ADD};
const uint32_t kModeButtons[] = {IDC_LABEL_ADD_REV_NONE, IDC_LABEL_ADD_REV_NUMBER,
                                 IDC_LABEL_ADD_REV_AT};
// Appended in this order, so the entry at index 2 has to stay the date: the selection index is
// compared with kAtDate.
const uint32_t kKindTexts[] = {IDS_REVSPEC_CHANGELIST, IDS_REVSPEC_LABEL, IDS_REVSPEC_DATE,
                               IDS_REVSPEC_CLIENT};

// The typed value without its leading marks (mark) and blanks.
std::wstring Stripped(const std::wstring& text, wchar_t mark)
{
    // Marks and blanks may be mixed in front: with '#', " ##12" gives "12". Text made up of them
    // alone gives an empty string, and trailing blanks stay.
    const size_t from = text.find_first_not_of(std::wstring(1, mark) + L" \t");
    return from == std::wstring::npos ? std::wstring() : text.substr(from);
}

int CheckedOf(const wxWindow& dialog, const uint32_t (&ids)[3])
{
    // When no button is found checked, the answer is 0, the first value of the group.
    for (int i = 0; i < 3; ++i)
        if (auto* b = dynamic_cast<wxRadioButton*>(dialog.FindWindow(ToWx(ids[i])));
            b && b->GetValue())
            return i;
    return 0;
}

void Check(wxWindow& dialog, const uint32_t (&ids)[3], int index)
{
    // The index may come straight from a member the opener set, so a value outside 0 to 2 falls
    // back to the first button instead of reading past the array.
    if (index < 0 || index > 2) index = 0;
    if (auto* b = dynamic_cast<wxRadioButton*>(dialog.FindWindow(ToWx(ids[index]))))
        b->SetValue(true);
}
} // namespace

CLabelAddReplace::CLabelAddReplace(wxWindow* owner) : CQxModelessDlg(owner, kPlacementName) {}

CLabelAddReplace::~CLabelAddReplace() = default;

std::wstring CLabelAddReplace::CutAfterRevision(const std::wstring& row)
{
    const size_t hash = row.find(L'#');
    if (hash == std::wstring::npos) return row;
    // The search starts at the "#", so blanks in the path before it do not cut. "//depot/a.c#3
    // text" has its "#" at 11 and the blank at 13 and gives "//depot/a.c#3"; without the blank,
    // "//depot/a.c#3" gives "//depot/a.c".
    const size_t blank = row.find(L' ', hash);
    return row.substr(0, blank == std::wstring::npos ? hash : blank);
}

std::vector<std::wstring> CLabelAddReplace::BuildFileList(int scope, int revisionMode,
                                                          const std::wstring& revision,
                                                          const std::wstring& at,
                                                          const std::vector<std::wstring>& rows)
{
    // The whole-workspace scope ignores the rows and the revision. In the other scopes the suffix
    // stays empty for kNoRevision; with kRevisionNumber and the text "#7", the row "//depot/a.c"
    // becomes "//depot/a.c#7". Output keeps the order and the duplicates of the rows.
    if (scope == kScopeAll) return {L"//..."};
    std::wstring suffix;
    if (revisionMode == kRevisionNumber) suffix = L"#" + Stripped(revision, L'#');
    if (revisionMode == kRevisionAt) suffix = L"@" + Stripped(at, L'@');
    std::vector<std::wstring> files;
    files.reserve(rows.size());
    for (const std::wstring& row : rows)
        files.push_back(CutAfterRevision(row) + suffix);
    return files;
}

wxWindow* CLabelAddReplace::Item(uint32_t id) const
{
    return FindWindow(ToWx(id));
}

bool CLabelAddReplace::Create()
{
    if (!OnInitDialog()) return false;
    ShowModeless();
    // OnInitDialog fills the list without warning about an empty one, so the notice is given here,
    // once the window it belongs to is on screen.
    if (m_Scope != kScopeAll && m_pFileList->IsEmpty())
        ShowMessageBox(this, LoadStringResource(IDS_LABEL_NO_DEPOT_SELECTION), GetTitle(),
                       MB_OK | MB_ICONINFORMATION);
    return true;
}

bool CLabelAddReplace::OnInitDialog()
{
    if (!LoadModeless(IDD_LABEL_ADD_REPLACE)) return false;
    // The dialog is the list's parent and destroys it; m_pFileList only points to it.
    m_pFileList = new CQxListBox(this, ToWx(IDC_LABEL_ADD_FILES), wxDefaultPosition, wxDefaultSize,
                                 wxLB_EXTENDED | wxLB_HSCROLL | wxBORDER_SUNKEN);
    if (!AttachDialogControl(this, "ctl1284", m_pFileList)) return false;
    auto* kind = dynamic_cast<wxChoice*>(Item(IDC_LABEL_ADD_AT_KIND));
    if (!kind) return false;
    SetTitle(GetTitle() + " " + m_LabelName);
    if (m_InitialFiles)
        for (const std::wstring& file : *m_InitialFiles)
            if (!file.empty()) m_pFileList->AddString(file);
    for (uint32_t text : kKindTexts)
        kind->Append(LoadStringResource(text));
    // Selected before EnableListControls runs, because that decides on the Browse button by the
    // selected kind.
    kind->SetSelection(kAtChange);
    // The members must reach the controls before EnableListControls, which starts by reading the
    // controls back; in the other order the template's defaults would replace the opener's values.
    FillControls();
    EnableListControls(m_Scope != kScopeAll, false);
    if (wxWindow* hint = Item(IDC_LABEL_ADD_AT_HINT)) hint->Hide();
    for (int i = 0; i < 3; ++i)
    {
        // The index is captured by value because the handler runs long after the loop; it is
        // passed on as the scope or the mode.
        Bind(
            wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnScope(i); }, ToWx(kScopeButtons[i]));
        Bind(
            wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnRevisionMode(i); },
            ToWx(kModeButtons[i]));
    }
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnKindChanged(); }, ToWx(IDC_LABEL_ADD_AT_KIND));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, ToWx(IDC_LABEL_ADD_AT_BROWSE));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, ToWx(IDC_LABEL_ADD_REMOVE));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(false); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(true); }, ToWx(IDC_LABEL_PREVIEW));
    Bind(wxEVT_QX_MESSAGE, &CLabelAddReplace::OnMessage, this);
    FitAndPlace();
    return true;
}

void CLabelAddReplace::ReadControls()
{
    m_Scope = CheckedOf(*this, kScopeButtons);
    m_DefaultChoice = CheckedOf(*this, kDefaultButtons);
    m_RevisionMode = CheckedOf(*this, kModeButtons);
    if (auto* t = dynamic_cast<wxTextCtrl*>(Item(IDC_LABEL_ADD_REV_TEXT)))
        m_RevisionText = t->GetValue();
    if (auto* t = dynamic_cast<wxTextCtrl*>(Item(IDC_LABEL_ADD_AT_TEXT))) m_AtText = t->GetValue();
}

void CLabelAddReplace::FillControls()
{
    Check(*this, kScopeButtons, m_Scope);
    Check(*this, kDefaultButtons, m_DefaultChoice);
    Check(*this, kModeButtons, m_RevisionMode);
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
    // typing.
    if (auto* t = dynamic_cast<wxTextCtrl*>(Item(IDC_LABEL_ADD_REV_TEXT)))
        t->ChangeValue(m_RevisionText);
    if (auto* t = dynamic_cast<wxTextCtrl*>(Item(IDC_LABEL_ADD_AT_TEXT))) t->ChangeValue(m_AtText);
}

void CLabelAddReplace::EnableListControls(bool enable, bool warnEmpty)
{
    // Brings m_RevisionMode up to date with the checked button, since the enabling below depends
    // on it.
    ReadControls();
    for (uint32_t id : {IDC_LABEL_ADD_FILES, IDC_LABEL_ADD_REMOVE, IDC_LABEL_ADD_REV_NONE,
                        IDC_LABEL_ADD_REV_NUMBER, IDC_LABEL_ADD_REV_AT})
        if (wxWindow* w = Item(id)) w->Enable(enable);
    if (wxWindow* w = Item(IDC_LABEL_ADD_REV_TEXT))
        w->Enable(enable && m_RevisionMode == kRevisionNumber);
    const bool at = enable && m_RevisionMode == kRevisionAt;
    for (uint32_t id : {IDC_LABEL_ADD_AT_TEXT, IDC_LABEL_ADD_AT_KIND})
        if (wxWindow* w = Item(id)) w->Enable(at);
    // Browse needs an "@" revision and a kind other than date. A missing choice control counts as
    // not being a date.
    if (wxWindow* w = Item(IDC_LABEL_ADD_AT_BROWSE))
        w->Enable(at &&
                  [this]
                  {
                      auto* kind = dynamic_cast<wxChoice*>(Item(IDC_LABEL_ADD_AT_KIND));
                      return !kind || kind->GetSelection() != kAtDate;
                  }());
    if (enable && warnEmpty && m_pFileList->IsEmpty())
        ShowMessageBox(this, LoadStringResource(IDS_LABEL_NO_DEPOT_SELECTION), GetTitle(),
                       MB_OK | MB_ICONINFORMATION);
}

void CLabelAddReplace::OnScope(int scope)
{
    // The button is set first because EnableListControls reads the scope back from the buttons. It
    // also makes a direct call act like a click.
    Check(*this, kScopeButtons, scope);
    EnableListControls(scope != kScopeAll, true);
}

void CLabelAddReplace::OnRevisionMode(int mode)
{
    Check(*this, kModeButtons, mode);
    m_RevisionMode = mode;
    Item(IDC_LABEL_ADD_REV_TEXT)->Enable(mode == kRevisionNumber);
    for (uint32_t id : {IDC_LABEL_ADD_AT_TEXT, IDC_LABEL_ADD_AT_KIND, IDC_LABEL_ADD_AT_BROWSE})
        Item(id)->Enable(mode == kRevisionAt);
    if (mode == kRevisionNumber) Item(IDC_LABEL_ADD_REV_TEXT)->SetFocus();
    if (mode == kRevisionAt)
    {
        // Runs after the loop above has enabled the "@" controls: it turns Browse off again for a
        // date and looks at whether the choice is enabled.
        OnKindChanged();
        Item(IDC_LABEL_ADD_AT_KIND)->SetFocus();
    }
}

void CLabelAddReplace::OnKindChanged()
{
    auto* kind = dynamic_cast<wxChoice*>(Item(IDC_LABEL_ADD_AT_KIND));
    const bool date = kind && kind->GetSelection() == kAtDate;
    Item(IDC_LABEL_ADD_AT_HINT)->Show(date);
    Item(IDC_LABEL_ADD_AT_BROWSE)->Enable(!date && Item(IDC_LABEL_ADD_AT_KIND)->IsEnabled());
    // Showing or hiding the hint changes the space the controls need.
    Layout();
}

void CLabelAddReplace::OnBrowse()
{
    auto* kind = dynamic_cast<wxChoice*>(Item(IDC_LABEL_ADD_AT_KIND));
    if (!kind || kind->GetSelection() == kAtDate) return;
    // Pane 0, or no m_PaneOfKind at all, means there is nowhere to browse, and nothing is posted.
    const TargetId pane = m_PaneOfKind ? m_PaneOfKind(kind->GetSelection()) : 0;
    // The request carries this window's bus target as the address for the answer and
    // WM_BROWSE_RESULT as the message to answer with; OnMessage takes it from there.
    if (MessageBus* bus = MessageBus::Current(); bus && pane)
        bus->Post(pane, WM_BROWSE_OBJECTS, uintptr_t(WindowTarget::Attach(this, *bus)),
                  intptr_t(WM_BROWSE_RESULT));
}

void CLabelAddReplace::OnMessage(QxMessageEvent& event)
{
    if (event.GetMessage() != WM_BROWSE_RESULT)
    {
        event.Skip();
        return;
    }
    // A non-zero wParam or a null name leaves the field as it is; the message still counts as
    // handled with result 1.
    if (auto* name = reinterpret_cast<const wxString*>(event.GetLParam());
        name && event.GetWParam() == 0)
    {
        // FillControls rewrites all the fields it covers, so what the user has typed or checked
        // meanwhile must be read first or it would be undone.
        ReadControls();
        m_AtText = *name;
        FillControls();
    }
    event.SetResult(1);
}

void CLabelAddReplace::OnRemove()
{
    wxArrayInt rows;
    m_pFileList->GetSelections(rows);
    // Deleting a row moves the later ones up, so the loop goes from the last selection to the
    // first: with rows 1 and 3 selected, 3 goes before 1. An empty selection ends it at once,
    // without the unsigned index wrapping.
    for (size_t i = rows.size(); i-- > 0;)
        m_pFileList->DeleteString(rows[i]);
}

void CLabelAddReplace::Finish(bool preview)
{
    ReadControls();
    std::vector<std::wstring> rows;
    for (unsigned i = 0; i < m_pFileList->GetCount(); ++i)
        rows.push_back(m_pFileList->GetString(i).ToStdWstring());
    std::vector<std::wstring> files = BuildFileList(
        m_Scope, m_RevisionMode, m_RevisionText.ToStdWstring(), m_AtText.ToStdWstring(), rows);
    // Stored before the reply, so the list is ready when the opener hears of it. Without m_Result
    // the list is dropped and the reply still goes out.
    if (m_Result) *m_Result = std::move(files);
    ReplyFinished(preview);
}

uint32_t CLabelAddReplace::ReplyMessage() const
{
    return WM_LABEL_ADD_DONE;
}
