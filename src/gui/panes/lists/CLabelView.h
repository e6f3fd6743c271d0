// CLabelView: the labels pane, right-hand pane 1 of the main window. It
// takes the pane's place (and its logical ids) and holds the label list
// as its content; its toolbar has refresh and two buttons whose menus
// set the owner and file filters and clear them.
#pragma once

#include "CPanePlaceholder.h"

class CLabelListCtrl;

class CLabelView : public CPanePlaceholder
{
public:
    CLabelView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
               CQuorlToolBarImageList* images = nullptr, bool swapButtons = false);

    CLabelListCtrl* GetList() const { return m_pList; }
    // The menu of a filter button at its lower left corner.
    void ShowButtonMenu(uint32_t command);

protected:
    bool CreateContent() override;
    void SetToolBarButtons() override;

private:
    CLabelListCtrl* m_pList = nullptr;
};
