// CIntegOptSheet: the integrate dialog's options sheet, the options page
// in its sheet mode and the revision-range page, with OK and Cancel only.
// The host fills both pages' fields before DoModal and reads them back
// after IDOK; after Cancel they are to be ignored. Window thread only.
#pragma once

#include "CIntegOptionsPage.h"
#include "CIntegRevRange.h"

#include <wx/propdlg.h>

class CIntegOptSheet : public wxPropertySheetDialog
{
public:
    // firstPage: the index of the page shown first.
    CIntegOptSheet(const wxString& caption, wxWindow* owner, int firstPage = 0);
    ~CIntegOptSheet() override;

    CIntegOptionsPage m_OptionsPage;
    CIntegRevRange m_RangePage;

    // Builds the window with both pages; false when a template fails.
    bool Create();
    // Runs it modally; IDOK or IDCANCEL.
    int DoModal();

    void OnOK();
    void OnCancel();

private:
    wxString m_Caption;
    wxWindow* m_pOwner;
    int m_FirstPage;
    bool m_bCreated = false;
};
