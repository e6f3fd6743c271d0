// CClientsPage: the workspaces pane's page (template 115).
#pragma once

#include "CQxOptionsPage.h"

// Keeps four workspace options as ints between the settings, which load and receive them, and
// their check boxes.
class CClientsPage : public CQxOptionsPage
{
public:
    CClientsPage();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void StoreValues() override;

private:
    int m_bClearAndReload = 0, m_bDepotInView = 0, m_bLocalTemplate = 0, m_bSubmitOpts = 0;
};
