// FilterDepotDlg: the depot pane's filter choice. m_Choice: 0 files
// opened on any client, 1 on this client, 2 the list in m_ListText (one
// name or spec a line); any other value selects no button. The clear
// button clears the pane's filter and ends the dialog as cancelled.
#pragma once

#include <wx/dialog.h>

class wxRadioButton;
class wxTextCtrl;

class FilterDepotDlg : public wxDialog
{
public:
    static constexpr int kChoices = 3;

    // parent: the depot tree, which takes the clear command.
    explicit FilterDepotDlg(wxWindow* parent);

    // wxID_OK or wxID_CANCEL.
    int DoModal();
    // The template with the choice and text put in, not shown yet.
    bool Build();

    int m_Choice = -1;
    wxString m_ListText;

private:
    void OnInitDialog();
    void OnOK();
    void OnClearFilter();
    void OnChoice(int choice);

    wxWindow* m_pParent;
    wxRadioButton* m_pChoices[kChoices] = {};
    wxRadioButton* m_pNoChoice = nullptr;
    wxTextCtrl* m_pText = nullptr;
};
