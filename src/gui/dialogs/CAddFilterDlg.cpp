/*
 * Lets the user edit a list of file extensions and choose whether matching files are kept or
 * removed. The filter text is parsed into list rows when the dialog opens, the buttons change
 * those rows, and OnOK turns them back into text and array. The mode is tracked in m_FilterMode by
 * the radio handlers, and OK stays disabled until it is set. Cancelling leaves the filter text and
 * the stored mode as they were.
 */
#include "CAddFilterDlg.h"

#include "CQxAppState.h"
#include "CQxListBox.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

using namespace guiplatform;

namespace
{
// Null both when the template has no such control and when it has another type, so callers test
// the result once.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

// Blanks, stars and dots go from the front in any mix, but blanks alone from the end: " *.txt "
// becomes "txt", while "*.tar.gz" becomes "tar.gz" with its inner dot.
wxString CAddFilterDlg::TrimExtension(const wxString& text)
{
    size_t start = 0;
    while (start < text.length() && wxString(" *.").Find(text[start]) != wxNOT_FOUND)
        ++start;
    wxString rest = text.Mid(start);
    rest.Trim(true);
    return rest;
}

// Expects text that went through TrimExtension; a leading "*." would fail here.
bool CAddFilterDlg::IsValidExtension(const wxString& extension)
{
    return !extension.empty() && extension.find_first_of("*?.\\:") == wxString::npos;
}

wxArrayString CAddFilterDlg::ParseFilter(const wxString& text)
{
    wxArrayString out;
    // The NUL escape character switches off wxSplit's default, by which a backslash would protect
    // a following ";". Pieces that trim to nothing, as in "txt;;cpp;", are dropped.
    for (const wxString& piece : wxSplit(text, ';', '\0'))
        if (const wxString extension = TrimExtension(piece); !extension.empty()) out.Add(extension);
    return out;
}

CAddFilterDlg::CAddFilterDlg(wxWindow* owner) : m_pOwner(owner)
{
    CQxAppState* app = GetAppState();
    const int stored = app ? app->m_Settings.m_AddFilterExclude.load() : kNoMode;
    // A stored value other than the two modes counts as no choice, so the user has to make one
    // before OK.
    m_FilterMode = stored == kKeepListed || stored == kRemoveListed ? stored : kNoMode;
}

int CAddFilterDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CAddFilterDlg::OnInitDialog()
{
    // The template's controls exist only after this call, so the lookups and bindings below depend
    // on it.
    if (!LoadDialogResource(this, m_pOwner, IDD_ADD_FILTER)) return false;
    m_pList = new CQxListBox(this, CommandIds::ToWx(IDC_ADD_FILTER_LIST), wxDefaultPosition,
                             wxDefaultSize, wxLB_SINGLE | wxBORDER_SUNKEN);
    if (!guiplatform::AttachDialogControl(this, "ctl1267", m_pList)) return false;
    for (const wxString& extension : ParseFilter(m_FilterText))
        m_pList->AddString(extension);
    if (auto* none = Control<wxRadioButton>(this, IDC_ADD_FILTER_NO_MODE))
    {
        // GTK keeps one radio of a group on: this hidden one stands for none.
        none->Hide();
        none->SetValue(m_FilterMode == kNoMode);
    }
    if (auto* keep = Control<wxRadioButton>(this, IDC_ADD_FILTER_KEEP))
        keep->SetValue(m_FilterMode == kKeepListed);
    if (auto* remove = Control<wxRadioButton>(this, IDC_ADD_FILTER_EXCLUDE))
        remove->SetValue(m_FilterMode == kRemoveListed);
    // Button events travel up to the dialog, which is why they are bound here by id. A choice of
    // mode is what enables OK.
    for (uint32_t id : {IDC_ADD_FILTER_KEEP, IDC_ADD_FILTER_EXCLUDE})
        Bind(
            wxEVT_RADIOBUTTON,
            [this, id](wxCommandEvent&)
            {
                m_FilterMode = id == IDC_ADD_FILTER_KEEP ? kKeepListed : kRemoveListed;
                if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable();
            },
            CommandIds::ToWx(id));
    m_pList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, CommandIds::ToWx(IDC_ADD_FILTER_ADD));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); },
        CommandIds::ToWx(IDC_ADD_FILTER_REMOVE));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); },
        CommandIds::ToWx(IDC_ADD_FILTER_CLEAR));
    // This handler does not skip the event, so wxDialog's own OK handling does not run and OnOK
    // alone decides whether the dialog closes.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    UpdateButtons();
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(m_FilterMode != kNoMode);
    Fit();
    CentreOnParent();
    return true;
}

// Has to be called after each change made in code, since selecting a row from the program raises
// no wxEVT_LISTBOX.
void CAddFilterDlg::UpdateButtons()
{
    if (wxWindow* remove = FindWindow(CommandIds::ToWx(IDC_ADD_FILTER_REMOVE)))
        remove->Enable(m_pList->GetSelection() != wxNOT_FOUND);
    if (wxWindow* clear = FindWindow(CommandIds::ToWx(IDC_ADD_FILTER_CLEAR)))
        clear->Enable(m_pList->GetCount() > 0);
}

void CAddFilterDlg::OnAdd()
{
    auto* edit = Control<wxTextCtrl>(this, IDC_ADD_FILTER_NEW);
    if (!edit) return;
    if (!edit->GetValue().empty())
    {
        const wxString extension = TrimExtension(edit->GetValue());
        if (IsValidExtension(extension))
        {
            // AddString returns the row of the new entry, which is then selected, so Remove can
            // take it back at once. A refused entry stays in the edit box for correction.
            m_pList->SetSelection(m_pList->AddString(extension));
            edit->Clear();
            UpdateButtons();
        }
        else
            ShowAppMessageBox(this, LoadStringResource(IDS_ADD_FILTER_BAD_EXTENSION),
                              MB_ICONWARNING);
    }
    edit->SetFocus();
}

void CAddFilterDlg::OnRemove()
{
    const int row = m_pList->GetSelection();
    if (row == wxNOT_FOUND)
        wxBell();
    else
        m_pList->DeleteString(row);
    UpdateButtons();
    if (wxWindow* edit = FindWindow(CommandIds::ToWx(IDC_ADD_FILTER_NEW))) edit->SetFocus();
}

void CAddFilterDlg::OnClear()
{
    m_pList->ResetContent();
    UpdateButtons();
    // Clearing also withdraws the mode: OK stays disabled until a radio is chosen again, even if
    // new extensions are added first.
    m_FilterMode = kNoMode;
    if (auto* none = Control<wxRadioButton>(this, IDC_ADD_FILTER_NO_MODE)) none->SetValue(true);
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Disable();
    if (wxWindow* edit = FindWindow(CommandIds::ToWx(IDC_ADD_FILTER_NEW))) edit->SetFocus();
}

void CAddFilterDlg::OnOK()
{
    if (m_FilterMode == kNoMode)
    {
        wxBell();
        return;
    }
    // Both results are rebuilt from the rows, so rows "txt" and "cpp" give the text "txt;cpp;",
    // which ParseFilter reads back to the same two.
    m_FilterText.clear();
    m_Extensions.clear();
    for (unsigned i = 0; i < m_pList->GetCount(); ++i)
        if (const wxString extension = TrimExtension(m_pList->GetString(i)); !extension.empty())
        {
            m_Extensions.Add(extension);
            m_FilterText += extension + ";";
        }
    if (CQxAppState* app = GetAppState()) app->m_Settings.SetAddFilterExclude(m_FilterMode);
    EndModal(wxID_OK);
}
