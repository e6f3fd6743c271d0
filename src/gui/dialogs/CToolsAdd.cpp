/*
 * Edits a menu entry's name and kind through public fields: the caller sets them before DoModal
 * and reads m_Name and m_bIsSubMenu after IDOK. Setup checks the radio button for the preset kind,
 * then narrows the choice by m_bAllowSubMenu and m_Mode. OnOK reads the controls back and passes
 * the name through CleanName.
 */
#include "CToolsAdd.h"

#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
template <class T> T* Control(const wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

// The end loses any mix of blanks and "»", the start only blanks: " Build »" becomes "Build",
// while "a » b" stays whole. A name of nothing but those characters gives an empty string.
std::wstring CToolsAdd::CleanName(const std::wstring& name)
{
    const size_t first = name.find_first_not_of(L' ');
    if (first == std::wstring::npos) return std::wstring();
    const size_t last = name.find_last_not_of(L" \u00bb");
    return last == std::wstring::npos || last < first ? std::wstring()
                                                      : name.substr(first, last - first + 1);
}

CToolsAdd::CToolsAdd(wxWindow* parent) : m_pParent(parent) {}

int CToolsAdd::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CToolsAdd::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_TOOLS_ADD)) return false;
    auto* name = Control<wxTextCtrl>(this, IDC_TOOLS_ADD_NAME);
    auto* item = Control<wxRadioButton>(this, IDC_TOOLS_ADD_ITEM);
    auto* subMenu = Control<wxRadioButton>(this, IDC_TOOLS_ADD_SUBMENU);
    wxWindow* kinds = FindWindow(CommandIds::ToWx(IDC_TOOLS_ADD_KIND_FRAME));
    if (!name || !item || !subMenu || !kinds) return false;
    SetTitle(m_Caption);
    if (!m_Label.empty())
        if (auto* label = Control<wxStaticText>(this, IDC_TOOLS_ADD_LABEL))
            label->SetLabel(m_Label);
    name->ChangeValue(wxString(m_Name));
    (m_bIsSubMenu ? subMenu : item)->SetValue(true);
    // The limits add up, so a submenu needs both m_bAllowSubMenu and a mode other than kNoSubMenu.
    // Disabling a button does not uncheck it: the preset kind must already suit the mode, as OK
    // returns it.
    if (!m_bAllowSubMenu) subMenu->Disable();
    if (m_Mode == kNoItem) item->Disable();
    if (m_Mode == kNoSubMenu) subMenu->Disable();
    if (m_Mode == kKindHidden) kinds->Hide();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Fit();
    CentreOnParent();
    name->SetFocus();
    return true;
}

void CToolsAdd::OnOK()
{
    // An empty name also ends with IDOK, so the caller has to test for it. The controls are used
    // without a null test because setup refuses to open without them.
    m_Name = CleanName(Control<wxTextCtrl>(this, IDC_TOOLS_ADD_NAME)->GetValue().ToStdWstring());
    m_bIsSubMenu = Control<wxRadioButton>(this, IDC_TOOLS_ADD_SUBMENU)->GetValue();
    EndModal(wxID_OK);
}
