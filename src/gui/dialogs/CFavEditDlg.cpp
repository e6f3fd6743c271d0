/*
 * Converts a favorite between its one-line text and four boxes, and runs the form around that.
 * DoModal loads the template, spreads m_Entry over the boxes through SplitEntry and shows the
 * form; OnOK puts the boxes together through ComposeEntry and keeps the dialog open while that
 * refuses them. m_bIsSubMenu follows the radio buttons, and for a submenu the description alone
 * becomes the entry. The setters must be called before DoModal, as OnInitDialog reads their
 * values.
 */
#include "CFavEditDlg.h"

#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/radiobut.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
const wchar_t kBlanks[] = L" \t";

// Strips blanks and tabs at both ends only; text of nothing else gives an empty string.
std::wstring Trim(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring::npos) return std::wstring();
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

template <class T> T* Control(const wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

const uint32_t kConnectionBoxes[] = {IDC_FAV_EDIT_PORT, IDC_FAV_EDIT_CLIENT, IDC_FAV_EDIT_USER};
} // namespace

// For example "a b" ws bob, with the port in quotes, then a tab and Home, gives port a b, client
// ws, user bob and description Home. Absent parts stay empty.
CFavEditDlg::Connection CFavEditDlg::SplitEntry(const std::wstring& entry)
{
    Connection out;
    const size_t tab = entry.find(L'\t');
    // The description is cut off first, so that blanks in it are not taken for separators.
    std::wstring rest = entry.substr(0, tab);
    if (tab != std::wstring::npos) out.description = entry.substr(tab + 1);
    size_t end;
    if (!rest.empty() && rest[0] == L'"')
    {
        // A quoted port runs to the next quote.
        const size_t close = rest.find(L'"', 1);
        out.port = rest.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
        // The search for the separator starts at the closing quote, past the blanks inside the
        // port. With no closing quote the rest of the text is the port, and nothing is left for a
        // client.
        end = close == std::wstring::npos ? rest.size() : rest.find(L' ', close);
    }
    else
    {
        end = rest.find(L' ');
        out.port = rest.substr(0, end);
    }
    if (end == std::wstring::npos || end >= rest.size()) return out;
    rest = rest.substr(end + 1);
    const size_t blank = rest.find(L' ');
    out.client = rest.substr(0, blank);
    // The user takes everything after the second separator, further blanks included.
    if (blank != std::wstring::npos) out.user = rest.substr(blank + 1);
    return out;
}

// Leaves entry untouched when it refuses, so a caller can rely on its old value.
uint32_t CFavEditDlg::ComposeEntry(const Connection& boxes, std::wstring& entry)
{
    std::wstring port = Trim(boxes.port);
    const std::wstring client = Trim(boxes.client), user = Trim(boxes.user),
                       description = Trim(boxes.description);
    // These two characters separate the expand path and the description in the stored form of a
    // favorite, so a port holding one would be cut there when read back.
    if (port.find_first_of(L"@#") != std::wstring::npos) return IDS_FAVORITE_BAD_PORT;
    // A user needs the client before it; dropping the user silently would
    // store another connection than the one typed.
    if (client.empty() && !user.empty()) return IDS_FAVORITE_USER_WITHOUT_CLIENT;
    if (port.find(L' ') != std::wstring::npos)
    {
        // Quotes the user typed are taken off before new ones go on, so that a quoted port does
        // not end up in two pairs.
        if (port.size() >= 2 && port.front() == L'"' && port.back() == L'"')
            port = port.substr(1, port.size() - 2);
        port = L"\"" + port + L"\"";
    }
    entry = port;
    if (!client.empty())
    {
        entry += L" " + client;
        if (!user.empty()) entry += L" " + user;
    }
    if (!description.empty()) entry += L"\t" + description;
    return 0;
}

CFavEditDlg::CFavEditDlg(wxWindow* parent) : m_pParent(parent) {}

int CFavEditDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

wxString CFavEditDlg::Box(uint32_t id) const
{
    auto* box = Control<wxTextCtrl>(this, id);
    return box ? box->GetValue() : wxString();
}

bool CFavEditDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_FAV_EDIT)) return false;
    auto* connection = Control<wxRadioButton>(this, IDC_FAV_EDIT_CONNECTION);
    auto* subMenu = Control<wxRadioButton>(this, IDC_FAV_EDIT_SUBMENU);
    auto* description = Control<wxTextCtrl>(this, IDC_FAV_EDIT_DESCRIPTION);
    wxWindow* kinds = FindWindow(CommandIds::ToWx(IDC_FAV_EDIT_KIND_FRAME));
    // UpdateKind and the filling below use these controls and the connection boxes without a null
    // check, so a template lacking one ends the dialog here.
    if (!connection || !subMenu || !description || !kinds) return false;
    for (uint32_t id : kConnectionBoxes)
        if (!Control<wxTextCtrl>(this, id)) return false;
    if (!m_Caption.empty()) SetTitle(m_Caption);
    description->SetMaxLength(kDescriptionMax);
    if (m_bIsSubMenu)
        description->ChangeValue(wxString(m_Entry));
    else if (!m_Entry.empty())
    {
        const Connection split = SplitEntry(m_Entry);
        Control<wxTextCtrl>(this, IDC_FAV_EDIT_PORT)->ChangeValue(wxString(split.port));
        Control<wxTextCtrl>(this, IDC_FAV_EDIT_CLIENT)->ChangeValue(wxString(split.client));
        Control<wxTextCtrl>(this, IDC_FAV_EDIT_USER)->ChangeValue(wxString(split.user));
        description->ChangeValue(wxString(split.description));
    }
    (m_bIsSubMenu ? subMenu : connection)->SetValue(true);
    // The permission and the mode each can only switch a kind off: kFreeKind still leaves the
    // submenu button disabled when submenus are not allowed.
    if (!m_bAllowSubMenu) subMenu->Disable();
    if (m_Mode == kNoConnection) connection->Disable();
    if (m_Mode == kNoSubMenu) subMenu->Disable();
    if (m_Mode == kKindHidden) kinds->Hide();
    // Must follow the SetValue above, because it reads the kind back from the radio button.
    UpdateKind(false);
    for (wxRadioButton* radio : {connection, subMenu})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateKind(true); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Fit();
    CentreOnParent();
    if (m_bFocusDescription) description->SetFocus();
    return true;
}

// Brings m_bIsSubMenu and the connection boxes in line with the chosen radio button. focus is
// false during set-up, so that only a user's choice moves the input focus.
void CFavEditDlg::UpdateKind(bool focus)
{
    m_bIsSubMenu = Control<wxRadioButton>(this, IDC_FAV_EDIT_SUBMENU)->GetValue();
    for (uint32_t id : kConnectionBoxes)
    {
        auto* box = Control<wxTextCtrl>(this, id);
        // Choosing the submenu kind empties the boxes for good: going back to a connection does
        // not bring the typed port, client and user back.
        if (m_bIsSubMenu) box->ChangeValue(wxString());
        box->Enable(!m_bIsSubMenu);
    }
    if (!focus) return;
    Control<wxTextCtrl>(this, m_bIsSubMenu ? IDC_FAV_EDIT_DESCRIPTION : IDC_FAV_EDIT_PORT)
        ->SetFocus();
}

void CFavEditDlg::OnOK()
{
    if (m_bIsSubMenu)
    {
        // A submenu's name is taken as typed, neither trimmed nor checked; the favorites list
        // drops an empty one itself.
        m_Entry = Box(IDC_FAV_EDIT_DESCRIPTION).ToStdWstring();
        EndModal(wxID_OK);
        return;
    }
    Connection boxes;
    boxes.port = Box(IDC_FAV_EDIT_PORT).ToStdWstring();
    boxes.client = Box(IDC_FAV_EDIT_CLIENT).ToStdWstring();
    boxes.user = Box(IDC_FAV_EDIT_USER).ToStdWstring();
    boxes.description = Box(IDC_FAV_EDIT_DESCRIPTION).ToStdWstring();
    std::wstring entry;
    // A non-zero result is the message's string id. The bad port message has the port filled in,
    // and the focus goes to the box to correct: the port, or the client that a user needs.
    if (const uint32_t refused = ComposeEntry(boxes, entry))
    {
        const bool port = refused == IDS_FAVORITE_BAD_PORT;
        ShowAppMessageBox(this,
                          port ? FormatStringResource(refused, {wxString(Trim(boxes.port))})
                               : LoadStringResource(refused),
                          port ? MB_ICONEXCLAMATION : MB_ICONERROR);
        Control<wxTextCtrl>(this, port ? IDC_FAV_EDIT_PORT : IDC_FAV_EDIT_CLIENT)->SetFocus();
        return;
    }
    m_Entry = entry;
    EndModal(wxID_OK);
}
