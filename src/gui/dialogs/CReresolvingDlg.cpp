#include "CReresolvingDlg.h"

#include "CQxListBox.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/xrc/xmlres.h>

using namespace guiplatform;

CReresolvingDlg::CReresolvingDlg(wxWindow* owner) : m_pOwner(owner) {}

int CReresolvingDlg::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CReresolvingDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_RERESOLVING)) return false;
    m_pList = new CQxListBox(this, wxID_ANY);
    if (!wxXmlResource::Get()->AttachUnknownControl("ctl1284", m_pList, this)) return false;
    m_pList->Freeze();
    for (const std::wstring& file : m_Files)
        m_pList->AddString(file);
    m_pList->Thaw();
    Fit();
    CentreOnParent();
    return true;
}
