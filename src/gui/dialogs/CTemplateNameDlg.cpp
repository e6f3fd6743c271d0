/*
 * Prompts for a new object's name and keeps asking until it passes the local checks or the user
 * cancels. OnInitDialog words the dialog for the form type and presets the fields; OnOK trims the
 * input and passes it to Check, whose returned text is either empty, which closes the dialog, or
 * the warning to show. The caller's list of used names is only pointed to, so it must outlive the
 * modal run.
 */
#include "CTemplateNameDlg.h"

#include "CQxAppState.h"
#include "CommandIds.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
// Gives null when the control is missing or of another class. Only the name field is required; the
// static text and the template's field are skipped when absent.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// From this level on the server refuses only the template's own name.
constexpr int kLevelTemplateNameOnly = 6;
} // namespace

CTemplateNameDlg::CTemplateNameDlg(wxWindow* owner) : m_pOwner(owner) {}

int CTemplateNameDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CTemplateNameDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_TEMPLATE_NAME)) return false;
    auto* edit = Control<wxTextCtrl>(this, IDC_TEMPLATE_NAME_NEW);
    if (!edit) return false;
    auto* text = Control<wxStaticText>(this, IDC_TEMPLATE_NAME_TEXT);
    if (m_FormType == kFormClient || m_FormType == kFormLabel)
    {
        const bool client = m_FormType == kFormClient;
        SetTitle(LoadStringResource(client ? IDS_TEMPLATE_NAME_CLIENT_CAPTION
                                           : IDS_TEMPLATE_NAME_LABEL_CAPTION));
        if (text)
            text->SetLabel(LoadStringResource(client ? IDS_TEMPLATE_NAME_CLIENT_TEXT
                                                     : IDS_TEMPLATE_NAME_LABEL_TEXT));
    }
    if (auto* source = Control<wxTextCtrl>(this, IDC_TEMPLATE_NAME_TEMPLATE))
        source->ChangeValue(m_TemplateName);
    edit->ChangeValue(m_NewName);
    edit->SelectAll();
    edit->SetFocus();
    Bind(wxEVT_BUTTON, &CTemplateNameDlg::OnOK, this, wxID_OK);
    Fit();
    CentreOnParent();
    return true;
}

wxString CTemplateNameDlg::Check() const
{
    // OnOK has trimmed the name, so a blank found here lies inside it. The order of the tests
    // picks the message: "-a b" is refused for its blank, not for its dash.
    if (m_NewName.find_first_of(" #@'") != wxString::npos)
        return LoadStringResource(IDS_TEMPLATE_NAME_CHARS);
    // The server would take such a name for an option of its command.
    if (m_NewName.StartsWith("-")) return LoadStringResource(IDS_NEW_NAME_OPTION);
    if (!m_pNamesInUse) return wxString();
    const std::wstring name = m_NewName.ToStdWstring();
    for (const std::wstring& used : *m_pNamesInUse)
    {
        if (CompareServerCase(name, used) != 0) continue;
        // The kind's name in lower case fills the message's placeholders; for another form type it
        // stays empty.
        const wxString word =
            m_FormType == kFormClient  ? LoadStringResource(IDS_CLIENT_KIND).Lower()
            : m_FormType == kFormLabel ? LoadStringResource(IDS_LABEL_KIND).Lower()
                                       : wxString();
        CQxAppState* app = GetAppState();
        const int level =
            app ? app->m_ServerState.m_ServerLevel.load(std::memory_order_relaxed) : 0;
        // Level 6 takes the newer text with two words, level 5 the older one with three. Without
        // an application state the level counts as 0 and gives the older text.
        return level >= kLevelTemplateNameOnly
                   ? FormatStringResource(IDS_TEMPLATE_NAME_IN_USE, {word, word})
                   : FormatStringResource(IDS_TEMPLATE_NAME_IN_USE_OLD, {word, word, word});
    }
    return wxString();
}

void CTemplateNameDlg::OnOK(wxCommandEvent&)
{
    auto* edit = Control<wxTextCtrl>(this, IDC_TEMPLATE_NAME_NEW);
    if (edit) m_NewName = edit->GetValue();
    // Trim(false) strips the left end and Trim(true) the right, so " main " is checked and
    // returned as "main". The member changes even when the name is then refused, so it counts only
    // after IDOK.
    m_NewName.Trim(false).Trim(true);
    const wxString message = Check();
    if (message.empty())
    {
        EndModal(wxID_OK);
        return;
    }
    // Puts the trimmed text back, so the field shows exactly what was refused.
    if (edit) edit->ChangeValue(m_NewName);
    ShowAppMessageBox(this, message, MB_OK | MB_ICONWARNING);
}
