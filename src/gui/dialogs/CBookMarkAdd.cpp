/*
 * Takes one bookmark text apart into the boxes of a modal form and puts it together again on OK.
 * SplitBookmark and ComposeBookmark do the text work without touching the form. OnInitDialog fills
 * the boxes and sets the radios, from which OnKindChoice and OnConnectionChoice derive the two
 * flags and what is enabled. OnOK reads the boxes according to those flags and replaces m_Bookmark
 * only once the text is accepted, so a cancelled form leaves it as it came in.
 */
#include "CBookMarkAdd.h"

#include "CQxAppState.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

using namespace guiplatform;

namespace
{
const wchar_t kBlanks[] = L" \t";

// Text of nothing but blanks gives an empty string, which ComposeBookmark counts as a missing
// connection word. Inner blanks stay.
std::wstring Trim(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring::npos) return std::wstring();
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Null for a missing id or a control of another type; OnInitDialog uses this to reject a template
// that does not fit.
template <class T> T* Control(const wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

wxTextCtrl* Text(const wxWindow* dialog, uint32_t id)
{
    return Control<wxTextCtrl>(dialog, id);
}

const uint32_t kConnectionBoxes[] = {IDC_BOOKMARK_ADD_PORT, IDC_BOOKMARK_ADD_CLIENT,
                                     IDC_BOOKMARK_ADD_USER};

// Where the path starts: the first "//", else the first "/" that begins
// the text or follows a blank; npos for a text that holds neither.
size_t PathStart(const std::wstring& text)
{
    // A "//" wins even over an earlier local path: "/a //b" gives 3, not 0.
    const size_t depot = text.find(L"//");
    if (depot != std::wstring::npos) return depot;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == L'/' && (i == 0 || text[i - 1] == L' ')) return i;
    return std::wstring::npos;
}
} // namespace

// For "1666 ws me //depot/a#note" the loop takes port "1666", client "ws" and user "me", leaving
// "//depot/a#note"; the "#" at 9 then parts the path "//depot/a" from the description "note". With
// fewer words the later ones stay empty: "1666 //depot/a" sets only the port. A text without a
// path start gives up no words at all, and what stands before its "#" becomes the path.
CBookMarkAdd::Parts CBookMarkAdd::SplitBookmark(const std::wstring& text)
{
    Parts out;
    std::wstring rest = text;
    const size_t start = PathStart(rest);
    if (start != std::wstring::npos)
    {
        std::wstring* words[] = {&out.port, &out.client, &out.user};
        for (std::wstring* word : words)
        {
            // A blank after the path's start belongs to the path, so "//depot/my file" yields no
            // word. PathStart is asked again each round because rest has become shorter.
            const size_t blank = rest.find(L' ');
            if (blank == std::wstring::npos || blank >= PathStart(rest)) break;
            *word = rest.substr(0, blank);
            const size_t next = rest.find_first_not_of(L' ', blank);
            rest = next == std::wstring::npos ? std::wstring() : rest.substr(next);
        }
    }
    // Only the first "#" divides: "//a#b#c" has the description "b#c". Blanks right after it are
    // dropped.
    const size_t hash = rest.find(L'#');
    if (hash != std::wstring::npos)
    {
        const size_t first = rest.find_first_not_of(L' ', hash + 1);
        out.description = first == std::wstring::npos ? std::wstring() : rest.substr(first);
        rest.erase(hash);
    }
    out.path = rest;
    return out;
}

// The connection boxes count only with specificConnection; otherwise they are ignored and the
// result is 0. The text is cleared first, so a refusal leaves it empty. Port "1666 ", client "ws",
// user "me", path " //depot/a" and description "note" give "1666 ws me //depot/a#note".
uint32_t CBookMarkAdd::ComposeBookmark(const Parts& boxes, bool specificConnection,
                                       std::wstring& text)
{
    text.clear();
    const std::wstring port = Trim(boxes.port), client = Trim(boxes.client),
                       user = Trim(boxes.user);
    if (specificConnection && (port.empty() || client.empty() || user.empty()))
        return IDS_BOOKMARK_CONNECTION_INCOMPLETE;
    std::wstring path = boxes.path;
    // For a path of blanks only the search returns npos; the minimum limits that to the length,
    // and everything is erased.
    path.erase(0, std::min(path.size(), path.find_first_not_of(L' ')));
    const size_t last = path.find_last_not_of(L" \u00bb");
    path.erase(last == std::wstring::npos ? 0 : last + 1);
    text = specificConnection ? port + L" " + client + L" " + user + L" " + path : path;
    if (!boxes.description.empty()) text += L"#" + boxes.description;
    return 0;
}

CBookMarkAdd::CBookMarkAdd(wxWindow* parent) : m_pParent(parent) {}

int CBookMarkAdd::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CBookMarkAdd::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_BOOKMARK_ADD)) return false;
    auto* bookmark = Control<wxRadioButton>(this, IDC_BOOKMARK_ADD_BOOKMARK);
    auto* subMenu = Control<wxRadioButton>(this, IDC_BOOKMARK_ADD_SUBMENU);
    auto* any = Control<wxRadioButton>(this, IDC_BOOKMARK_ADD_ANY_CONNECTION);
    auto* specific = Control<wxRadioButton>(this, IDC_BOOKMARK_ADD_THIS_CONNECTION);
    wxWindow* kinds = FindWindow(CommandIds::ToWx(IDC_BOOKMARK_ADD_KIND_FRAME));
    wxTextCtrl* path = Text(this, IDC_BOOKMARK_ADD_PATH);
    wxTextCtrl* description = Text(this, IDC_BOOKMARK_ADD_DESCRIPTION);
    // The handlers use these controls without a check, so a template lacking one must fail here.
    // The label set below may be missing.
    if (!bookmark || !subMenu || !any || !specific || !kinds || !path || !description) return false;
    for (uint32_t id : kConnectionBoxes)
        if (!Text(this, id)) return false;
    SetTitle(m_Caption);
    if (!m_Label.empty())
        if (auto* label = Control<wxStaticText>(this, IDC_BOOKMARK_ADD_LABEL))
            label->SetLabel(m_Label);
    description->SetMaxLength(kDescriptionMax);

    Parts parts = SplitBookmark(m_Bookmark);
    // A submenu's text goes whole into the path box, so that blanks or a "#" in it are not taken
    // as separators.
    if (m_bIsSubMenu)
        parts = Parts{L"", L"", L"", m_Bookmark, L""};
    else
        for (std::wstring* word : {&parts.port, &parts.client, &parts.user})
            if (*word == L"*") word->clear();
    // One word that is neither empty nor "*" makes the connection specific; "* * * //depot/a"
    // therefore opens as any connection.
    m_bSpecificConnection = !parts.port.empty() || !parts.client.empty() || !parts.user.empty();
    // Shows the current connection in the boxes, as a starting point should the user switch to a
    // specific one.
    if (!m_bSpecificConnection && !m_bIsSubMenu)
        if (CQxAppState* app = GetAppState())
        {
            parts.port = app->m_Settings.GetPort(false);
            parts.client = app->m_Settings.GetClient(false);
            parts.user = app->m_Settings.GetUser(false);
        }
    path->ChangeValue(wxString(parts.path));
    description->ChangeValue(wxString(parts.description));
    Text(this, IDC_BOOKMARK_ADD_PORT)->ChangeValue(wxString(parts.port));
    Text(this, IDC_BOOKMARK_ADD_CLIENT)->ChangeValue(wxString(parts.client));
    Text(this, IDC_BOOKMARK_ADD_USER)->ChangeValue(wxString(parts.user));
    (m_bIsSubMenu ? subMenu : bookmark)->SetValue(true);
    (m_bSpecificConnection ? specific : any)->SetValue(true);
    // Independent of m_Mode: even kFreeKind offers no submenu unless the opener sets
    // m_bAllowSubMenu.
    if (!m_bAllowSubMenu) subMenu->Disable();
    if (m_Mode == kNoBookmark) bookmark->Disable();
    if (m_Mode == kNoSubMenu) subMenu->Disable();
    if (m_Mode == kKindHidden) kinds->Hide();
    // Both handlers read the radios, so this must follow the SetValue calls above.
    if (m_bIsSubMenu)
        OnKindChoice();
    else
        OnConnectionChoice(false);

    bookmark->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnKindChoice(); });
    subMenu->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnKindChoice(); });
    any->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnConnectionChoice(true); });
    specific->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnConnectionChoice(true); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Fit();
    CentreOnParent();
    (m_bSpecificConnection || m_Mode == kFreeKind ? static_cast<wxWindow*>(path) : description)
        ->SetFocus();
    return true;
}

// Choosing the submenu empties the connection boxes for good: going back to a bookmark enables
// them again as the connection radio says, but does not restore their text. The description is
// only disabled and keeps its text.
void CBookMarkAdd::OnKindChoice()
{
    // Stored before OnConnectionChoice runs, which reads it.
    m_bIsSubMenu = Control<wxRadioButton>(this, IDC_BOOKMARK_ADD_SUBMENU)->GetValue();
    for (uint32_t id : {IDC_BOOKMARK_ADD_ANY_CONNECTION, IDC_BOOKMARK_ADD_THIS_CONNECTION,
                        IDC_BOOKMARK_ADD_DESCRIPTION})
        FindWindow(CommandIds::ToWx(id))->Enable(!m_bIsSubMenu);
    if (m_bIsSubMenu)
        for (uint32_t id : kConnectionBoxes)
        {
            Text(this, id)->ChangeValue(wxString());
            Text(this, id)->Disable();
        }
    else
        OnConnectionChoice(false);
    Text(this, IDC_BOOKMARK_ADD_PATH)->SetFocus();
}

// With focus, as after a click, the cursor moves to the first box that now matters: the port for a
// specific connection, else the description. Setup and OnKindChoice pass false because they place
// the focus themselves.
void CBookMarkAdd::OnConnectionChoice(bool focus)
{
    m_bSpecificConnection =
        Control<wxRadioButton>(this, IDC_BOOKMARK_ADD_THIS_CONNECTION)->GetValue();
    for (uint32_t id : kConnectionBoxes)
        Text(this, id)->Enable(m_bSpecificConnection && !m_bIsSubMenu);
    if (focus)
        Text(this, m_bSpecificConnection ? IDC_BOOKMARK_ADD_PORT : IDC_BOOKMARK_ADD_DESCRIPTION)
            ->SetFocus();
}

void CBookMarkAdd::OnOK()
{
    Parts boxes;
    boxes.path = Text(this, IDC_BOOKMARK_ADD_PATH)->GetValue().ToStdWstring();
    // Only the path is read for a submenu, so a leftover description is not appended. Without a
    // specific connection ComposeBookmark cannot refuse, hence its result is not looked at.
    if (m_bIsSubMenu)
    {
        std::wstring name;
        ComposeBookmark(boxes, false, name);
        m_Bookmark = name;
        EndModal(wxID_OK);
        return;
    }
    boxes.port = Text(this, IDC_BOOKMARK_ADD_PORT)->GetValue().ToStdWstring();
    boxes.client = Text(this, IDC_BOOKMARK_ADD_CLIENT)->GetValue().ToStdWstring();
    boxes.user = Text(this, IDC_BOOKMARK_ADD_USER)->GetValue().ToStdWstring();
    boxes.description = Text(this, IDC_BOOKMARK_ADD_DESCRIPTION)->GetValue().ToStdWstring();
    std::wstring text;
    // A refusal keeps the form open with the boxes as typed and m_Bookmark unchanged.
    if (const uint32_t refused = ComposeBookmark(boxes, m_bSpecificConnection, text))
    {
        ShowAppMessageBox(this, LoadStringResource(refused), MB_ICONERROR);
        Text(this, IDC_BOOKMARK_ADD_PORT)->SetFocus();
        return;
    }
    m_Bookmark = text;
    EndModal(wxID_OK);
}
