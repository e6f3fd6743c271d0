// CJobFilter: the jobs pane's filter expression (template 251), typed or
// picked from the 16 recent filters, or taken from the user's job view.
// It can take an entry off the recent list and shows the job fields'
// comment block in a modeless describe window. It opens under the top
// edge of the jobs pane and keeps its width ("JobFilterWidth"); only the
// width can be changed.
//
// User-interface thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class CSpecDescDlg;
class wxComboBox;

namespace guiplatform
{
class QxMessageEvent;
}

class CJobFilter : public wxDialog
{
public:
    explicit CJobFilter(wxWindow* owner);
    ~CJobFilter() override;

    // IDOK or IDCANCEL (also when the template is missing). m_Filter
    // keeps the preset value after Cancel.
    int DoModal();

    // The jobs form's leading comment block: the text up to the line
    // feed after its last "#" (the whole text when there is none).
    static wxString CommentBlock(const wxString& form);

    // --- Set by the opener (screen coordinates) ------------------------
    int m_OpenTop = 0;
    int m_OpenLeft = 0;
    // The right edge does not pass this when the dialog opens.
    int m_OpenRight = 0;
    // The preset filter before, the chosen one after OK (empty: none).
    wxString m_Filter;

    // The template's window rectangle, taken at initialisation.
    wxRect m_InitialRect;
    CSpecDescDlg* GetDescribeWindow() const { return m_pDescribe; }

private:
    bool OnInitDialog();
    void FillFilterList();
    void OnOK(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnJobView(wxCommandEvent& event);
    void OnJobFields(wxCommandEvent& event);
    void OnMessage(guiplatform::QxMessageEvent& event);
    void CloseDescribeWindow();

    wxWindow* m_pOwner;
    wxComboBox* m_pCombo = nullptr;
    CSpecDescDlg* m_pDescribe = nullptr;
};
