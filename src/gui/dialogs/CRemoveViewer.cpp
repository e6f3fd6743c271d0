#include "CRemoveViewer.h"

#include "CQxAppState.h"
#include "CQxListBox.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/xrc/xmlres.h>

using namespace guiplatform;

CRemoveViewer::CRemoveViewer(wxWindow* owner) : m_pOwner(owner) {}

int CRemoveViewer::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CRemoveViewer::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_REMOVE_VIEWER)) return false;
    m_pList = new CQxListBox(this, wxID_ANY);
    if (!guiplatform::AttachDialogControl(this, "ctl1284", m_pList)) return false;
    if (CQxAppState* app = GetAppState())
        for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
            if (std::wstring name = app->m_Settings.GetRecentViewerName(i); !name.empty())
            {
                m_pList->AddString(name);
                m_RowSlots.push_back(i);
            }
    Bind(wxEVT_BUTTON, &CRemoveViewer::OnOK, this, wxID_OK);
    // The program has no help file on this platform.
    if (wxWindow* help = FindWindow(CommandIds::ToWx(ID_HELP))) help->Hide();
    Fit();
    CentreOnParent();
    return true;
}

void CRemoveViewer::OnOK(wxCommandEvent&)
{
    const int row = m_pList->GetSelection();
    if (row == wxNOT_FOUND) return;
    // Each row remembers its slot: a name may stand for two programs, and
    // an emptied slot before a row shifts the rows against the slots.
    CQxAppState* app = GetAppState();
    if (app && size_t(row) < m_RowSlots.size())
        app->m_Settings.RemoveRecentViewer(
            app->m_Settings.GetRecentViewer(m_RowSlots[size_t(row)]));
    EndModal(wxID_OK);
}
