/*
 * Runs the depot pane's filter choice as a modal dialog and hands the result back through m_Choice
 * and m_ListText. DoModal builds the window from its template, OnInitDialog puts the two members
 * into the controls, and OnOK reads them back before the dialog ends. Leaving any other way keeps
 * both members as the caller set them.
 */
#include "FilterDepotDlg.h"

#include "CommandIds.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

using guiplatform::CommandIds::ToWx;

FilterDepotDlg::FilterDepotDlg(wxWindow* parent) : m_pParent(parent) {}

bool FilterDepotDlg::Build()
{
    if (!guiplatform::LoadDialogResource(this, m_pParent, IDD_DEPOT_FILTER)) return false;
    // The order of these ids gives m_Choice its numbers: the third button has i = 2, the value
    // that OnChoice and OnInitDialog test before they enable the text box.
    const uint32_t ids[kChoices] = {IDC_DEPOT_FILTER_ANY_CLIENT, IDC_DEPOT_FILTER_THIS_CLIENT,
                                    IDC_DEPOT_FILTER_BY_LIST};
    for (int i = 0; i < kChoices; ++i)
    {
        m_pChoices[i] = dynamic_cast<wxRadioButton*>(FindWindow(ToWx(ids[i])));
        if (!m_pChoices[i]) return false;
        m_pChoices[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnChoice(i); });
    }
    m_pNoChoice = XRCCTRL(*this, "depot_filter_none", wxRadioButton);
    m_pText = dynamic_cast<wxTextCtrl*>(FindWindow(ToWx(IDC_DEPOT_FILTER_LIST_TEXT)));
    if (!m_pText) return false;
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearFilter(); }, ToWx(IDC_DEPOT_FILTER_CLEAR));
    OnInitDialog();
    return true;
}

int FilterDepotDlg::DoModal()
{
    if (!Build()) return wxID_CANCEL;
    return ShowModal();
}

void FilterDepotDlg::OnInitDialog()
{
    m_pText->ChangeValue(m_ListText);
    if (m_Choice >= 0 && m_Choice < kChoices)
        m_pChoices[m_Choice]->SetValue(true);
    else if (m_pNoChoice)
        // A group always holds a selected button here: the hidden one
        // stands for none.
        m_pNoChoice->SetValue(true);
    // SetValue on a radio button sends no event, so OnChoice does not run for the choice put in
    // above and the text box is enabled here.
    if (m_Choice == 2)
    {
        m_pText->Enable();
        m_pText->SetFocus();
    }
    if (GetSizer()) GetSizer()->SetSizeHints(this);
}

void FilterDepotDlg::OnChoice(int choice)
{
    m_pText->Enable(choice == 2);
    if (choice == 2) m_pText->SetFocus();
}

void FilterDepotDlg::OnOK()
{
    // With the hidden button selected none of the three reports true, and -1 is what the caller
    // gets.
    m_Choice = -1;
    for (int i = 0; i < kChoices; ++i)
        if (m_pChoices[i]->GetValue()) m_Choice = i;
    m_ListText = m_pText->GetValue();
    EndModal(wxID_OK);
}

void FilterDepotDlg::OnClearFilter()
{
    // The pane clears once the dialog has ended.
    if (m_pParent)
    {
        wxCommandEvent clear(wxEVT_MENU, ToWx(ID_DEPOT_FILTER_CLEAR));
        m_pParent->GetEventHandler()->AddPendingEvent(clear);
    }
    EndModal(wxID_CANCEL);
}
