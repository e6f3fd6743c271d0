/*
 * Moves the editor options between the settings, the members and the controls. OnInitDialog loads
 * the members and binds the buttons before the base class call, then lets two handlers enable the
 * extension boxes to match the checks. DoDataExchange carries all fields in either direction, and
 * StoreValues trims the editor path and normalizes the extension lists before comparing them with
 * the settings. The association list is a helper of its own and takes no part in StoreValues.
 */
#include "CEditorsPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "QxProgramBrowse.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>

using guiplatform::CommandIds::ToWx;

namespace
{
constexpr int kTempForListed = 2;
constexpr uint32_t kTempRadios[] = {IDC_PREF_EDIT_TEMP_NEVER, IDC_PREF_EDIT_TEMP_ALWAYS,
                                    IDC_PREF_EDIT_TEMP_LISTED};

// Repeats whole passes until one finds nothing, because a replacement can form a new match: in "a,
// b" the first pass leaves ", " and the second removes it. The new text must not contain the old
// one, or this never ends.
void ReplaceAll(wxString& text, const wxString& from, const wxString& to)
{
    while (text.Replace(from, to) > 0)
    {
    }
}
} // namespace

CEditorsPage::CEditorsPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_EDITORS) {}

// Lowers the case and removes the blanks around commas: "TXT ,  Cpp" becomes "txt ,cpp" after the
// first replacement and "txt,cpp" after the second.
wxString CEditorsPage::NormalizeOpenForEditExts(const wxString& text)
{
    wxString out = text.Lower();
    ReplaceAll(out, ", ", ",");
    ReplaceAll(out, " ,", ",");
    return out;
}

// Strips blanks and dots at the front and blanks and commas at the end, then the blank and the dot
// after each comma: ".txt, .Cpp," becomes "txt,Cpp". The case is kept. Text made up only of such
// characters gives an empty list.
wxString CEditorsPage::NormalizeTempForExts(const wxString& text)
{
    wxString out = text;
    const size_t first = out.find_first_not_of(" \t.");
    out = first == wxString::npos ? wxString() : out.substr(first);
    const size_t last = out.find_last_not_of(" \t,");
    out = last == wxString::npos ? wxString() : out.substr(0, last + 1);
    // The blanks go first, so that the dot in ", .cpp" comes to stand directly after the comma,
    // where the next replacement finds it.
    ReplaceAll(out, ", ", ",");
    ReplaceAll(out, ",.", ",");
    return out;
}

bool CEditorsPage::OnInitDialog()
{
    wxWindow* page = GetWindow();
    if (!m_Assoc.Attach(page, Control<wxListCtrl>(IDC_ASSOC_LIST))) return false;
    if (CQxSettings* s = Settings())
    {
        m_bIgnoreWinAssoc = s->m_IgnoreWinAssoc.load();
        m_EditApp = s->m_EditApp.Get();
        m_bEditAppIsConsole = s->m_EditAppIsConsole.load();
        m_bUseOpenForEdit = s->m_UseOpenForEdit.load();
        m_OpenForEditExts = s->m_UseOpenForEditExts.Get();
        m_UseTempForView = s->m_UseTempForView.load();
        m_TempForExts = s->m_UseTempForExts.Get();
    }
    page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseEditor(); }, ToWx(IDC_PREF_EDIT_BROWSE));
    page->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseOpenForEdit(); },
        ToWx(IDC_PREF_EDIT_USE_OPEN_FOR_EDIT));
    for (uint32_t id : kTempRadios)
        page->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnTempChoice(); }, ToWx(id));
    if (!CQxOptionsPage::OnInitDialog()) return false;
    // Both handlers read the state of the controls, not the members, so they have to run after the
    // base class call.
    OnUseOpenForEdit();
    OnTempChoice();
    return true;
}

bool CEditorsPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, IDC_PREF_EDIT_IGNORE_ASSOC, m_bIgnoreWinAssoc);
    ExchangeText(save, IDC_PREF_EDIT_APP, m_EditApp);
    ExchangeCheck(save, IDC_PREF_EDIT_CONSOLE, m_bEditAppIsConsole);
    ExchangeCheck(save, IDC_PREF_EDIT_USE_OPEN_FOR_EDIT, m_bUseOpenForEdit);
    ExchangeText(save, IDC_PREF_EDIT_OPEN_FOR_EDIT_EXTS, m_OpenForEditExts);
    ExchangeRadio(save,
                  {IDC_PREF_EDIT_TEMP_NEVER, IDC_PREF_EDIT_TEMP_ALWAYS, IDC_PREF_EDIT_TEMP_LISTED},
                  m_UseTempForView);
    ExchangeText(save, IDC_PREF_EDIT_TEMP_EXTS, m_TempForExts);
    return true;
}

void CEditorsPage::OnBrowseEditor()
{
    // Reads every field first, because the exchange after browsing writes every field back and
    // would otherwise undo what the user has typed elsewhere on the page. An empty result of the
    // browse leaves the editor as it was.
    DoDataExchange(true);
    DoDataExchange(false);
    const wxString chosen = QxBrowseProgram(
        GetWindow(), m_EditApp, guiplatform::LoadStringResource(IDS_EDITOR_BROWSE_TITLE),
        guiplatform::LoadStringResource(IDS_EDITOR_PROGRAM_FILTER));
    if (!chosen.empty()) m_EditApp = chosen;
    DoDataExchange(false);
}

void CEditorsPage::OnUseOpenForEdit()
{
    auto* check = Control<wxCheckBox>(IDC_PREF_EDIT_USE_OPEN_FOR_EDIT);
    EnableControl(IDC_PREF_EDIT_OPEN_FOR_EDIT_EXTS, check && check->GetValue());
}

void CEditorsPage::OnTempChoice()
{
    auto* listed = Control<wxRadioButton>(IDC_PREF_EDIT_TEMP_LISTED);
    EnableControl(IDC_PREF_EDIT_TEMP_EXTS, listed && listed->GetValue());
}

void CEditorsPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    StoreIfChanged(s->m_IgnoreWinAssoc.load(), m_bIgnoreWinAssoc,
                   [s](int v) { return s->SetIgnoreWinAssoc(v); });
    // Trims a copy at both ends, so the box's own text stays as typed.
    wxString editApp = m_EditApp;
    editApp.Trim().Trim(false);
    StoreIfChanged(s->m_EditApp.Get(), editApp.ToStdWstring(),
                   [s](const std::wstring& v) { return s->SetEditApp(v); });
    StoreIfChanged(s->m_EditAppIsConsole.load(), m_bEditAppIsConsole,
                   [s](int v) { return s->SetEditAppIsConsole(v); });
    StoreIfChanged(s->m_UseOpenForEdit.load(), m_bUseOpenForEdit,
                   [s](int v) { return s->SetUseOpenForEdit(v); });
    StoreIfChanged(s->m_UseOpenForEditExts.Get(),
                   NormalizeOpenForEditExts(m_OpenForEditExts).ToStdWstring(),
                   [s](const std::wstring& v) { return s->SetUseOpenForEditExts(v); });
    StoreIfChanged(s->m_UseTempForView.load(), m_UseTempForView,
                   [s](int v) { return s->SetUseTempForView(v); });
    StoreIfChanged(s->m_UseTempForExts.Get(), NormalizeTempForExts(m_TempForExts).ToStdWstring(),
                   [s](const std::wstring& v) { return s->SetUseTempForExts(v); });
}
