// CDialogsPage: the warning dialogs page (template 119). Each check is on
// while its warning is shown, the inverse of its "DontShow..." setting.
#pragma once

#include "CQxOptionsPage.h"

class CDialogsPage : public CQxOptionsPage
{
public:
    CDialogsPage();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    // Shown: discarding form changes, a new workspace, a changed view.
    int m_bDiscardFormChgs = 1;
    int m_bNewClient = 1;
    int m_bChangedView = 1;
};
