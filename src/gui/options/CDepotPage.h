// CDepotPage: the depot pane's page (template 112): what the tree shows,
// how it expands at start, the extension sort limit and the busy wait.
#pragma once

#include "CQxOptionsPage.h"

class CDepotPage : public CQxOptionsPage
{
public:
    CDepotPage();

    // The busy wait's text as stored: blanks trimmed, read as a decimal
    // number (no digits give 0), clamped to 100 to 9999.
    static int BusyWaitFromText(const wxString& text);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    void OnClientPath();
    void OnExpandChoice(bool moveFocus);

    int m_bShowDeleted = 0, m_bShowNotInDepot = 0, m_bShowFileTypes = 0, m_bShowClientPath = 0,
        m_bHiLite = 0, m_bDiff2InDialog = 0, m_bAutoTreeExpand = 0;
    int m_ExpandFlag = 0;
    wxString m_ExpandPath, m_ExtSortMax, m_BusyWait;
};
