/*
 * Collects a program and one or more file extensions in a modal dialog and hands each pair to the
 * derived class's Store. The same members carry the values both ways: DoModal shows the presets,
 * so they must be set before it, and OK reads the controls back into them. OK then trims and
 * parses the texts, and stores only if both are good. A refused text or a failed store leaves the
 * dialog open with a message.
 */
#include "CQxAssocDlg.h"

#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxProgramBrowse.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
// Null when the control is missing or is no text control. OnInitDialog tests both edits once,
// which is why the later handlers use the result without a test.
wxTextCtrl* Edit(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// Strips spaces only, so "  a b " (first 2, last 4, length 3) gives "a b". Text of nothing but
// spaces becomes empty, which OnOK relies on to notice a blank program.
wxString TrimBlanks(wxString text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == wxString::npos) return wxString();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
} // namespace

CQxAssocDlg::CQxAssocDlg(wxWindow* owner, uint32_t templateId)
    : m_pOwner(owner), m_TemplateId(templateId)
{
}

int CQxAssocDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

wxString CQxAssocDlg::ParseExtensions(const wxString& extensions, std::list<std::wstring>& list)
{
    list.clear();
    if (extensions.empty()) return LoadStringResource(IDS_ASSOC_NO_EXTENSION);
    // Path and wildcard characters would make the name a pattern or a path.
    if (extensions.find_first_of("\\/:*?|") != wxString::npos)
        return LoadStringResource(IDS_ASSOC_BAD_CHARACTERS);
    // Spaces go everywhere, not just at the ends, so ".h; .cpp" splits into clean pieces.
    wxString text = extensions;
    text.Replace(" ", "");
    size_t start = 0;
    // For ".h;.cpp" the pieces are ".h" and ".cpp", and pushing to the front leaves cpp, h. When
    // no separator is left, end is the text size and start passes it, which ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find_first_of(";\t", start);
        if (end == wxString::npos) end = text.size();
        const wxString piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        // The only dot allowed is the leading one: "txt" and ".tar.gz" are both refused.
        if (piece[0] != '.' || piece.find('.', 1) != wxString::npos)
        {
            // Drops the pieces already accepted, so a refused text leaves no partial list.
            list.clear();
            return LoadStringResource(IDS_ASSOC_BAD_EXTENSION) + piece;
        }
        list.push_front(piece.substr(1).ToStdWstring());
    }
    // Nothing but separators names no extension either.
    if (list.empty()) return LoadStringResource(IDS_ASSOC_NO_EXTENSION);
    return wxString();
}

bool CQxAssocDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, m_TemplateId)) return false;
    wxTextCtrl* extensions = Edit(this, IDC_ASSOC_EXTENSIONS);
    wxTextCtrl* program = Edit(this, IDC_ASSOC_PROGRAM);
    if (!extensions || !program) return false;
    extensions->SetMaxLength(kTextLimit);
    program->SetMaxLength(kTextLimit);
    SetTitle(LoadStringResource(m_bEdit ? IDS_ASSOC_EDIT_TITLE : IDS_ASSOC_NEW_TITLE));
    // A change keeps its extension.
    if (m_bEdit) extensions->Disable();
    UpdateData(false);
    Bind(wxEVT_BUTTON, &CQxAssocDlg::OnBrowse, this, CommandIds::ToWx(IDC_ASSOC_BROWSE));
    // OnOK does not skip the event, so the default handling cannot close the dialog before the
    // values are checked and stored.
    Bind(wxEVT_BUTTON, &CQxAssocDlg::OnOK, this, wxID_OK);
    Fit();
    CentreOnParent();
    return true;
}

void CQxAssocDlg::UpdateData(bool save)
{
    wxTextCtrl* extensions = Edit(this, IDC_ASSOC_EXTENSIONS);
    wxTextCtrl* program = Edit(this, IDC_ASSOC_PROGRAM);
    if (save)
    {
        // Cut here too, because the control's limit applies to typing and not to text set by the
        // program.
        m_Extensions = extensions->GetValue().Left(kTextLimit);
        m_Program = program->GetValue().Left(kTextLimit);
        return;
    }
    extensions->ChangeValue(m_Extensions);
    program->ChangeValue(m_Program);
}

void CQxAssocDlg::OnBrowse(wxCommandEvent&)
{
    const wxString chosen =
        QxBrowseProgram(this, Edit(this, IDC_ASSOC_PROGRAM)->GetValue(), wxString(),
                        LoadStringResource(IDS_ASSOC_PROGRAM_FILTER));
    // An empty result keeps the program already in the edit.
    if (!chosen.empty()) Edit(this, IDC_ASSOC_PROGRAM)->ChangeValue(chosen);
}

void CQxAssocDlg::OnOK(wxCommandEvent&)
{
    UpdateData(true);
    m_Program = TrimBlanks(m_Program);
    m_Extensions = TrimBlanks(m_Extensions);
    wxString message;
    if (m_Program.empty())
        message = LoadStringResource(IDS_ASSOC_NO_PROGRAM);
    else
        message = ParseExtensions(m_Extensions, m_ExtensionList);
    if (!message.empty())
    {
        ShowAppMessageBox(this, message, MB_OK | MB_ICONERROR);
        return;
    }
    if (!SaveAssociations())
    {
        // Not closed as if it had worked: the user may try again or cancel.
        ShowAppMessageBox(this, LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED),
                          MB_OK | MB_ICONERROR);
        return;
    }
    EndModal(wxID_OK);
}

bool CQxAssocDlg::SaveAssociations()
{
    bool stored = true;
    for (const std::wstring& extension : m_ExtensionList)
        stored = Store(extension, m_Program.ToStdWstring()) && stored;
    return stored;
}
