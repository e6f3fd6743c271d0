// CUserView: the users pane, right-hand pane 3 of the main window. It
// takes the pane's place (and its logical ids) and holds the user list
// as its content; its toolbar has the refresh button.
#pragma once

#include "CPanePlaceholder.h"

class CUserListCtrl;

class CUserView : public CPanePlaceholder
{
public:
    CUserView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
              CQuorlToolBarImageList* images = nullptr, bool swapButtons = false);

    CUserListCtrl* GetList() const { return m_pList; }

protected:
    bool CreateContent() override;
    void SetToolBarButtons() override;

private:
    CUserListCtrl* m_pList = nullptr;
};
