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
    m_pList = new CQxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    if (!guiplatform::AttachDialogControl(this, "ctl1284", m_pList)) return false;
    // One insertion of every row: a list of many thousand files opens
    // at once. The extent follows the longest path (measuring each row
    // would cost as much as the rows themselves).
    wxArrayString rows;
    rows.reserve(m_Files.size());
    const std::wstring* longest = nullptr;
    for (const std::wstring& file : m_Files)
    {
        rows.push_back(file);
        if (!longest || file.size() > longest->size()) longest = &file;
    }
    m_pList->Append(rows);
    if (longest) m_pList->WidenExtent(*longest);
    Fit();
    CentreOnParent();
    return true;
}
