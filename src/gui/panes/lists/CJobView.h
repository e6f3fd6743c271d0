// CJobView: the jobs pane, right-hand pane 5 of the main window. It
// takes the pane's place (and its logical ids) and holds the job list as
// its content; its toolbar has refresh, the filter and clear drop-downs
// and the column dialog; a double click on the caption opens the filter.
#pragma once

#include "CPanePlaceholder.h"

#include <functional>

class CJobListCtrl;
class wxMenu;

class CJobView : public CPanePlaceholder
{
public:
    // The rows take the program's view images as the columns go in.
    CJobView(wxWindow* parent, uint32_t logicalId, const wxString& caption, bool shown,
             CQuorlToolBarImageList* images = nullptr, bool swapButtons = false);

    CJobListCtrl* GetList() const { return m_pList; }
    void OnCaptionDblClick() override;
    // Drops the menu of a drop-down button (33102 or 33103) below it.
    void ShowDropDown(uint32_t button);
    // Tests take the drop-down menu and its screen point instead of a
    // popup; null restores the popup.
    static void SetDropDownHook(std::function<void(wxMenu& menu, const wxPoint& at)> hook);

protected:
    bool CreateContent() override;
    void SetToolBarButtons() override;

private:
    CJobListCtrl* m_pList = nullptr;
};
