/*
 * Opens a describe window from a list's setup by copying it into a new CSpecDescDlg before that
 * window is created. The adapter must live on the heap, because DestroyWindow ends the window and
 * then deletes the adapter.
 */
#include "CQxDescribeWindowAdapter.h"

#include "CSpecDescDlg.h"

bool CQxDescribeWindowAdapter::Create(wxWindow* parent, const QxDescribeSetup& setup)
{
    m_pNavigation = setup.navigationList;
    m_pAsking = setup.askingDialog;
    m_pWindow = new CSpecDescDlg(parent);
    m_pWindow->m_bModeless = true;
    m_pWindow->m_ServerKey = setup.serverKey;
    m_pWindow->SetDescription(setup.description, true);
    m_pWindow->m_Subject = setup.objectName;
    // An empty caption leaves the window's own in place.
    if (!setup.caption.empty()) m_pWindow->m_Caption = setup.caption;
    m_pWindow->m_bShowPrevNext = setup.allowPrevNext;
    m_pWindow->m_bCanEdit = setup.allowEdit;
    m_pWindow->m_bShowFixes = setup.isJob;
    m_pWindow->m_bShowLabelFiles = setup.isLabel;
    m_pWindow->m_ObjectKind = setup.specType;
    m_pWindow->m_bChangeDescription = setup.allowModeChoice;
    m_pWindow->m_DescribeOption = setup.describeMode;
    // Cast to the interface first: the receiver must turn the number back into that same pointer
    // type.
    m_pWindow->m_ReportAs = reinterpret_cast<intptr_t>(static_cast<IQxDescribeWindow*>(this));
    return m_pWindow->Create(parent);
}

wxString CQxDescribeWindowAdapter::GetObjectName() const
{
    return m_pWindow ? m_pWindow->m_Subject : wxString();
}

void CQxDescribeWindowAdapter::DestroyWindow()
{
    if (m_pWindow) m_pWindow->DestroyWindow();
    m_pWindow = nullptr;
    // No member may be touched after this, nor the object by the caller.
    delete this;
}
