// CClientView: the clients pane, right-hand pane 4 of the main window. It
// takes the pane's place (and its logical ids) and holds the client list
// as its content; its toolbar has refresh, the filter and its clearing,
// and a double-click on its caption opens the filter too.
#pragma once

#include "CPanePlaceholder.h"

class CClientListCtrl;

class CClientView : public CPanePlaceholder
{
public:
    CClientView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
                CQuorlToolBarImageList* images = nullptr, bool swapButtons = false);

    CClientListCtrl* GetList() const { return m_pList; }

protected:
    bool CreateContent() override;
    void SetToolBarButtons() override;
    void OnCaptionDblClick() override;

private:
    CClientListCtrl* m_pList = nullptr;
};
