// CQxAssocDlg: the base of the dialogs that add or change a program
// association (the program for files of one or more extensions). The
// opener sets m_Program, m_Extensions and m_bEdit and runs it modally;
// IDOK means every association was stored. A kind stores through its
// own setter of the settings store.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <list>
#include <string>

class CQxAssocDlg : public wxDialog
{
public:
    // Texts typed into the two edits are cut at this length.
    static constexpr int kTextLimit = 255;

    // IDOK or IDCANCEL (also when the template is missing).
    int DoModal();

    // Checks the extension text and fills list with the extensions
    // without their dot, the later piece first: the message to show, or
    // an empty text when the text is good.
    static wxString ParseExtensions(const wxString& extensions, std::list<std::wstring>& list);

    wxString m_Program;
    wxString m_Extensions;
    // 1 when an existing association is changed (its extension stays).
    int m_bEdit = 0;
    std::list<std::wstring> m_ExtensionList;

protected:
    CQxAssocDlg(wxWindow* owner, uint32_t templateId);
    virtual bool OnInitDialog();
    // Stores one association; false when the store failed.
    virtual bool Store(const std::wstring& extension, const std::wstring& program) = 0;

private:
    void UpdateData(bool save);
    void OnBrowse(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    bool SaveAssociations();

    wxWindow* m_pOwner;
    uint32_t m_TemplateId;
};
