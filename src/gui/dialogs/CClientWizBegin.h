// CClientWizBegin: the client workspace wizard's first page: the reason
// the wizard runs and, when offered, the choice to use a client that
// exists instead (the wizard then ends with kUseExisting, the panes not
// drawing until the caller draws them again); the tutorial and the
// getting-started document.
#pragma once

#include <wx/wizard.h>

#include <vector>

class wxRadioButton;
class wxStaticText;

class CClientWizBegin : public wxWizardPageSimple
{
public:
    explicit CClientWizBegin(wxWizard* sheet);
    bool Build();
    // Before the page shows: the message and whether the choice is offered.
    void Fill(const wxString& message, bool offerExisting);

    // 0 use an existing client, 1 create a new one.
    int m_Choice = 1;
    bool m_bOfferExisting = true;
    // The picture on the Tutorial button.
    wxBitmap m_Bitmap;

    // Where the tutorial document may be, first that exists wins: a
    // document given by its name beside the program (the build and the
    // help pages), then in the installed documents folder beside the
    // program's folder; a full path only there.
    static std::vector<wxString> TutorialPlaces(const wxString& programFolder,
                                                const wxString& document);

private:
    void OnChanging(wxWizardEvent& event);
    void OnChanged(wxWizardEvent& event);
    void OnTutorial();
    void OnGettingStarted();
    void FocusChoice();

    wxStaticText* m_pMessage = nullptr;
    wxRadioButton* m_pExisting = nullptr;
    wxRadioButton* m_pNew = nullptr;
};
