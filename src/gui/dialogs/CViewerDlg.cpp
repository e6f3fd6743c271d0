/*
 * Asks for a viewer program in a modal dialog and keeps the answer as text in m_Viewer.
 * OnInitDialog fills the list from the recent viewers in the settings and presets the radio
 * buttons, which decide whether kAssociated or the selected row supplies the answer. OK, a double
 * click on a row and a successful Browse each store m_Viewer before ending the dialog, so
 * GetViewer is to be read after DoModal returned IDOK.
 */
#include "CViewerDlg.h"

#include "CQxAppState.h"
#include "CQxListBox.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/xrc/xmlres.h>

using namespace guiplatform;

namespace
{
// Null when the window is absent or of another class, so callers test the result before use.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

wxString PickWithFileDialog(wxWindow* parent)
{
    wxFileDialog dialog(parent, LoadStringResource(IDS_DEPOT_VIEWER_BROWSE_TITLE), wxString(),
                        wxString(), LoadStringResource(IDS_VIEWER_PROGRAM_FILTER),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}
} // namespace

CViewerDlg::CViewerDlg(wxWindow* owner) : m_PickProgram(PickWithFileDialog), m_pOwner(owner) {}

int CViewerDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CViewerDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_VIEWER)) return false;
    m_pList = new CQxListBox(this, wxID_ANY);
    // A failed setup step makes DoModal answer IDCANCEL without showing the dialog.
    if (!guiplatform::AttachDialogControl(this, "ctl1054", m_pList)) return false;
    auto* associated = Control<wxRadioButton>(this, IDC_VIEWER_ASSOCIATED);
    auto* recent = Control<wxRadioButton>(this, IDC_VIEWER_RECENT);
    if (!associated || !recent) return false;
    if (CQxAppState* app = GetAppState())
        for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
            if (std::wstring viewer = app->m_Settings.GetRecentViewer(i); !viewer.empty())
            {
                // Empty slots are skipped: with slots 0 and 2 filled the list has two rows and
                // m_EntryCount is 2.
                m_pList->AddString(viewer);
                ++m_EntryCount;
            }
    if (m_EntryCount > 0)
    {
        m_pList->SetSelection(0);
        recent->Enable();
        recent->SetValue(true);
    }
    else
    {
        recent->Disable();
        associated->SetValue(true);
    }
    // SetValue sends no radio event, so the enabled states are brought in line here once.
    UpdateControls();
    associated->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateControls(); });
    recent->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateControls(); });
    Bind(wxEVT_BUTTON, &CViewerDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CViewerDlg::OnBrowse, this, CommandIds::ToWx(IDC_VIEWER_BROWSE));
    m_pList->Bind(wxEVT_LISTBOX_DCLICK,
                  [this](wxCommandEvent& event)
                  {
                      // A double click takes the path of the OK button; OnOK does not read the
                      // event made here.
                      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                      OnOK(ok);
                      event.Skip(false);
                  });
    Fit();
    CentreOnParent();
    return true;
}

void CViewerDlg::UpdateControls()
{
    auto* associated = Control<wxRadioButton>(this, IDC_VIEWER_ASSOCIATED);
    wxWindow* ok = FindWindow(wxID_OK);
    if (!associated || !ok) return;
    if (associated->GetValue())
    {
        m_pList->Disable();
        ok->Enable();
        m_Viewer = kAssociated;
    }
    else
    {
        m_pList->Enable(m_EntryCount > 0);
        ok->Enable(m_EntryCount > 0);
    }
}

void CViewerDlg::OnOK(wxCommandEvent&)
{
    auto* associated = Control<wxRadioButton>(this, IDC_VIEWER_ASSOCIATED);
    if (associated && associated->GetValue())
        m_Viewer = kAssociated;
    else
    {
        const int row = m_pList->GetSelection();
        m_Viewer = row == wxNOT_FOUND ? wxString() : m_pList->GetString(unsigned(row));
    }
    EndModal(wxID_OK);
}

void CViewerDlg::OnBrowse(wxCommandEvent&)
{
    // An unset picker counts as a cancelled one: the dialog stays open and m_Viewer keeps its
    // text.
    const wxString picked = m_PickProgram ? m_PickProgram(this) : wxString();
    if (picked.empty()) return;
    m_Viewer = picked;
    EndModal(wxID_OK);
}
