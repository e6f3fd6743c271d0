// CPanesPage: the panes (template 117): the simple pictures and the
// integration filter of the submitted changelists, whose menu item the
// page puts into the main menu or takes out. Reads its check boxes at the
// apply.
#pragma once

#include "CQxOptionsPage.h"

class wxMenuBar;

class CPanesPage : public CQxOptionsPage
{
public:
    CPanesPage();

    // The filter's item before the Job menu's clear-filter item, once; or
    // out of the menu.
    static void ShowFilterItem(wxMenuBar* bar, bool show);

protected:
    bool OnInitDialog() override;
    void StoreValues() override;
};
