// CQxDiff2ChoiceStandIn: a plain modal dialog choosing the revision of
// each side of a two-file or two-folder diff (have, a revision typed in,
// or head). It stands in for the diff-choice dialog until that comes.
#pragma once

#include "CQxFrameDialogs.h"

#include <wx/dialog.h>

class wxRadioBox;
class wxTextCtrl;

class CQxDiff2ChoiceStandIn : public wxDialog
{
public:
    CQxDiff2ChoiceStandIn(wxWindow* owner, const CQxFrameDialogs::Diff2Choice& choice);

    // The choices and the fields into choice (after OK).
    void ReadBack(CQxFrameDialogs::Diff2Choice& choice) const;

private:
    wxRadioBox* m_pLeft = nullptr;
    wxRadioBox* m_pRight = nullptr;
    wxTextCtrl* m_pLeftRev = nullptr;
    wxTextCtrl* m_pRightRev = nullptr;
};
