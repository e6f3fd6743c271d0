// CBranchView: the branches pane, right-hand pane 2 of the main window.
// It takes the pane's place (and its logical ids) and holds the branch
// list as its content; its toolbar has refresh, the owner filter and its
// clearing.
#pragma once

#include "CPanePlaceholder.h"

class CBranchListCtrl;

class CBranchView : public CPanePlaceholder
{
public:
    CBranchView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                CQuorlToolBarImageList* images = nullptr, bool swapButtons = false);

    CBranchListCtrl* GetList() const { return m_pList; }

protected:
    bool CreateContent() override;
    void SetToolBarButtons() override;

private:
    CBranchListCtrl* m_pList = nullptr;
};
