/*
 * Runs the shared association form for diff or merge programs; m_bMerge picks both the label and
 * the setting that Store writes, so it must be set before the form initialises.
 */
#include "CDiffAssocDlg.h"

#include "CQxAppState.h"
#include "CommandIds.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

CDiffAssocDlg::CDiffAssocDlg(wxWindow* owner) : CQxAssocDlg(owner, IDD_DIFF_ASSOC) {}

bool CDiffAssocDlg::OnInitDialog()
{
    if (!CQxAssocDlg::OnInitDialog()) return false;
    if (m_bMerge)
        if (wxWindow* label = FindWindow(guiplatform::CommandIds::ToWx(IDC_ASSOC_PROGRAM_LABEL)))
            label->SetLabel(guiplatform::LoadStringResource(IDS_ASSOC_MERGE_LABEL));
    // The merge label can differ in width, so the fit comes after it.
    Fit();
    return true;
}

bool CDiffAssocDlg::Store(const std::wstring& extension, const std::wstring& program)
{
    CQxAppState* app = GetAppState();
    if (!app) return false;
    return m_bMerge ? app->m_Settings.SetMergeAssociation(extension, program)
                    : app->m_Settings.SetDiffAssociation(extension, program);
}
