/*
 * Runs the two pages as one modal sheet and reports how it ended as IDOK or IDCANCEL. The window
 * is built on the first DoModal, and the page objects are members of the sheet, so the book only
 * borrows their windows. OK passes through the options page first and then the range page, and
 * either button ends in a return code that DoModal translates.
 */
#include "CIntegOptSheet.h"

#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/sizer.h>

using namespace guiplatform;

CIntegOptSheet::CIntegOptSheet(const wxString& caption, wxWindow* owner, int firstPage)
    : m_Caption(caption), m_pOwner(owner), m_FirstPage(firstPage)
{
}

CIntegOptSheet::~CIntegOptSheet()
{
    // The book lets go of the page windows; the pages delete them.
    if (wxBookCtrlBase* book = m_bCreated ? GetBookCtrl() : nullptr)
        while (book->GetPageCount())
            book->RemovePage(0);
}

bool CIntegOptSheet::Create()
{
    if (m_bCreated) return true;
    if (!wxPropertySheetDialog::Create(m_pOwner, wxID_ANY, m_Caption)) return false;
    // Set before the pages are built, so the destructor also empties the book when a page fails.
    m_bCreated = true;
    // OK and Cancel: a sheet of one integrate has nothing to apply.
    CreateButtons(wxOK | wxCANCEL);
    wxBookCtrlBase* book = GetBookCtrl();
    wxWindow* options = m_OptionsPage.Create(book);
    wxWindow* range = m_RangePage.Create(book);
    if (!options || !range) return false;
    book->AddPage(options, LoadStringResource(IDS_INTEG_OPTIONS_TAB), m_FirstPage == 0);
    book->AddPage(range, LoadStringResource(IDS_INTEG_RANGE_TAB), m_FirstPage == 1);
    LayoutDialog();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    return true;
}

int CIntegOptSheet::DoModal()
{
    // A failed build looks like Cancel to the host, which then ignores the fields.
    if (!Create()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

void CIntegOptSheet::OnCancel()
{
    // The host ignores the pages' fields after this.
    SetReturnCode(wxID_CANCEL);
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

void CIntegOptSheet::OnOK()
{
    // A refusal keeps the sheet open and leaves the range page untouched. The options page's own
    // OnOK returns at once outside the preferences, so it can't serve here.
    if (!m_OptionsPage.TakeControls()) return;
    m_RangePage.OnOK();
    SetReturnCode(wxID_OK);
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}
