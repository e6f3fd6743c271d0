// CRemoveViewer: takes one program off the recent viewers (template
// 322). The list shows the file-name part of each used slot; two
// programs of one name in different folders are told apart by the row's
// position.
#pragma once

#include <wx/dialog.h>

#include <vector>

class CQxListBox;

class CRemoveViewer : public wxDialog
{
public:
    explicit CRemoveViewer(wxWindow* owner);
    // IDOK after a removal, IDCANCEL otherwise.
    int DoModal();

private:
    bool OnInitDialog();
    void OnOK(wxCommandEvent& event);

    wxWindow* m_pOwner;
    CQxListBox* m_pList = nullptr;
    std::vector<int> m_RowSlots;
};
