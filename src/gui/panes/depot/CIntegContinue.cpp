/*
 * Snapshots an integrate dialog's choices and later turns them back into options for a run.
 * Separately held fields override the stored options, so a field changed after TakeFrom takes
 * effect.
 */
#include "CIntegContinue.h"

#include "IQxIntegrateDialog.h"

void CIntegContinue::TakeFrom(const IQxIntegrateDialog& dialog)
{
    m_Options = dialog.GetOptions();
    m_BranchOrTarget = dialog.GetBranchOrTarget();
    m_RevRange = dialog.GetRevRangeText();
    m_SourceRoot = dialog.GetSourceRootText();
    m_Change = dialog.GetChangeNumber();
    m_bPreview = m_Options.preview;
    m_bDeleteSource = m_Options.rename;
    m_bBranchMode = m_Options.branchMode;
    m_bSyncFirst = dialog.GetSyncFirst();
    m_CreatedChange = dialog.GetCreatedChange();
    m_Mode = m_Options.branchWithSources;
    m_bSourceSpecs = m_Options.withS;
}

CQxIntegOptions CIntegContinue::RunOptions(bool forcePreview) const
{
    CQxIntegOptions options = m_Options;
    options.change = m_Change;
    options.preview = m_bPreview || forcePreview;
    options.rename = m_bDeleteSource;
    options.branchMode = m_bBranchMode;
    // Only a changelist this run's dialog made may go when the rename
    // opens nothing.
    options.changeMadeForRename = m_CreatedChange > 0 && m_CreatedChange == m_Change;
    return options;
}
