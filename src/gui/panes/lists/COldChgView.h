// COldChgView: the submitted changelists pane, right-hand pane 6 of the
// main window. It takes the pane's place (and its logical ids) and holds
// the submitted list as its content.
#pragma once

#include "CPanePlaceholder.h"

class COldChgListCtrl;

class COldChgView : public CPanePlaceholder
{
public:
    COldChgView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                CQuorlToolBarImageList* images = nullptr, bool swapButtons = false);

    COldChgListCtrl* GetListCtrl() const { return m_pList; }

protected:
    bool CreateContent() override;
    void SetToolBarButtons() override;
    void OnCaptionDblClick() override;

private:
    COldChgListCtrl* m_pList = nullptr;
};
