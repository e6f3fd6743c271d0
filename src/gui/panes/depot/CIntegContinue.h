// CIntegContinue: the integrate dialog's choices kept by the depot tree
// for one run: the branch name or first target, the dialog's two texts,
// the changelist, preview, delete source, sync first, branch mode, the
// changelist the dialog made for the run and the other options, passed
// to the integrate unchanged.
#pragma once

#include "CCmd_Integrate.h"
#include "CQxIntegrateChangeRequest.h"

#include <string>
#include <vector>

class IQxIntegrateDialog;

class CIntegContinue
{
public:
    // Copies the dialog's choices (the changelist from its number): the
    // range, every option, reverse, the mode, the source-spec flag and
    // the changelist the dialog made.
    void TakeFrom(const IQxIntegrateDialog& dialog);
    // The options for a run; preview forced on for a sync-first pass.
    CQxIntegOptions RunOptions(bool forcePreview) const;
    void Clear() { *this = CIntegContinue(); }

    std::wstring m_BranchOrTarget;
    std::wstring m_RevRange, m_SourceRoot;
    int m_Change = 0;
    bool m_bPreview = false;
    bool m_bDeleteSource = false;
    bool m_bSyncFirst = false;
    bool m_bBranchMode = false;
    int m_CreatedChange = 0;
    // The dialog's mode (0 file specs, 1 branch chosen, 2 branch given)
    // and its source-spec flag ("-s").
    int m_Mode = 0;
    bool m_bSourceSpecs = false;
    CQxIntegOptions m_Options;
};
