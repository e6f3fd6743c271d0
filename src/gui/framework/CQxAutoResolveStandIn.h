// CQxAutoResolveStandIn: a plain automatic-resolve dialog until the
// operation dialogs come: the mode, the white-space option and the
// all-files, re-resolve, text-merge and preview options. OK refuses a
// missing mode, asks before accepting theirs for real, and lists the
// resolved files a re-resolve would take again for confirmation.
#pragma once

#include "CQxFrameDialogs.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxRadioBox;

class CQxAutoResolveStandIn : public wxDialog
{
public:
    CQxAutoResolveStandIn(wxWindow* parent, CQxFrameDialogs::AutoResolveChoice& choice);

    // The OK button: the rules above, then the choice filled in.
    void Accept();

    wxRadioBox* m_pMode = nullptr;
    wxRadioBox* m_pWhiteSpace = nullptr;
    wxCheckBox* m_pAll = nullptr;
    wxCheckBox* m_pAgain = nullptr;
    wxCheckBox* m_pText = nullptr;
    wxCheckBox* m_pPreview = nullptr;

private:
    CQxFrameDialogs::AutoResolveChoice& m_Choice;
};
