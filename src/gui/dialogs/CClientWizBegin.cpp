/*
 * Builds the wizard's opening page from its XRC panel, shows the reason and the two choices, and
 * opens the help documents. Build must succeed before Fill, which uses the control pointers found
 * there. Going forward with the existing-client choice does not reach the next page: the change is
 * vetoed and the wizard's modal loop ended with its own code. Pane drawing is switched off at that
 * point and on again when this page is next shown.
 */
#include "CClientWizBegin.h"

#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "UserProgram.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/xrc/xmlres.h>

using guiplatform::CommandIds::ToWx;

namespace
{
// Gives null both for a missing control and for one of another type, so a single null test covers
// both.
template <class T> T* Control(wxWindow* page, uint32_t id)
{
    return dynamic_cast<T*>(page->FindWindow(ToWx(id)));
}
} // namespace

CClientWizBegin::CClientWizBegin(wxWizard* sheet) : wxWizardPageSimple(sheet) {}

bool CClientWizBegin::Build()
{
    wxPanel* panel =
        wxXmlResource::Get()->LoadPanel(this, "dlg" + std::to_string(IDD_CLIENT_WIZ_BEGIN));
    if (!panel) return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    m_pMessage = Control<wxStaticText>(this, IDC_CLIENT_WIZ_MESSAGE);
    m_pExisting = Control<wxRadioButton>(this, IDC_CLIENT_WIZ_USE_EXISTING);
    m_pNew = Control<wxRadioButton>(this, IDC_CLIENT_WIZ_CREATE_NEW);
    auto* tutorial = Control<wxButton>(this, IDC_CLIENT_WIZ_TUTORIAL);
    auto* started = Control<wxButton>(this, IDC_CLIENT_WIZ_GETTING_STARTED);
    if (!m_pMessage || !m_pExisting || !m_pNew || !tutorial || !started) return false;
    m_Bitmap = guiplatform::LoadBitmapResource(IDB_CLIENT_WIZ_PICTURE);
    if (m_Bitmap.IsOk())
    {
        tutorial->SetBitmap(m_Bitmap, wxTOP);
        Layout();
        // The picture makes the button larger, so the minimum size worked out before it was set no
        // longer fits.
        GetSizer()->SetSizeHints(this);
    }
    tutorial->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTutorial(); });
    started->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGettingStarted(); });
    // These events are bound on the wizard, so they also arrive for the other page; the handlers
    // therefore compare GetPage with this and skip the event for other listeners.
    GetParent()->Bind(wxEVT_WIZARD_PAGE_CHANGING, &CClientWizBegin::OnChanging, this);
    GetParent()->Bind(wxEVT_WIZARD_PAGE_CHANGED, &CClientWizBegin::OnChanged, this);
    return true;
}

void CClientWizBegin::Fill(const wxString& message, bool offerExisting)
{
    m_bOfferExisting = offerExisting;
    m_pMessage->SetLabel(message);
    // Wrap puts line breaks into the label that is set at the moment, so it has to follow
    // SetLabel.
    m_pMessage->Wrap(FromDIP(420));
    // Without the offer, a 0 left from an earlier showing would select the radio button disabled
    // just below.
    if (!offerExisting) m_Choice = 1;
    m_pExisting->Enable(offerExisting);
    (m_Choice == 0 ? m_pExisting : m_pNew)->SetValue(true);
    Layout();
}

void CClientWizBegin::OnChanged(wxWizardEvent& event)
{
    event.Skip();
    // The panes draw again while the wizard is back at its start.
    if (event.GetPage() == this)
        if (IQxPaneHost* host = QxPaneHost()) host->SetPanesRedraw(true);
}

void CClientWizBegin::OnChanging(wxWizardEvent& event)
{
    event.Skip();
    // Only a step forward from this page counts; going back or leaving the other page must not end
    // the wizard.
    if (event.GetPage() != this || !event.GetDirection()) return;
    m_Choice = m_pExisting->GetValue() ? 0 : 1;
    if (m_Choice == 1 || !m_bOfferExisting) return;
    // An existing client: the caller picks it and draws the panes again.
    event.Veto();
    if (IQxPaneHost* host = QxPaneHost()) host->SetPanesRedraw(false);
    // The 5 equals CClientWizSheet::kUseExisting, which DoModal there looks for in the return
    // code; the two must change together.
    if (auto* sheet = dynamic_cast<wxDialog*>(GetParent())) sheet->EndModal(5);
}

void CClientWizBegin::OnTutorial()
{
    m_Choice = m_pExisting->GetValue() ? 0 : 1;
    // Puts the keyboard focus back on the selected radio button, away from the button just
    // pressed.
    FocusChoice();
    const wxString folder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    const std::vector<wxString> places =
        TutorialPlaces(folder, guiplatform::LoadStringResource(IDS_CLIENT_WIZ_TUTORIAL_DOC));
    for (const wxString& place : places)
    {
        // Only the first file that exists is tried. If the desktop cannot open it, the loop ends
        // and the error below is posted, even when a later place also has the document.
        if (!wxFileName::FileExists(place)) continue;
        if (platform::OpenWithDesktop(place.utf8_string()) == 0)
        {
            PostStatusMsg(
                guiplatform::LoadStringResource(IDS_CLIENT_WIZ_TUTORIAL_OPENING).ToStdWstring(), 0);
            return;
        }
        break;
    }
    wxString looked;
    for (const wxString& place : places)
        looked += (looked.empty() ? "" : ", ") + place;
    PostStatusMsg(guiplatform::FormatStringResource(IDS_CLIENT_WIZ_TUTORIAL_NOT_OPENED, {looked})
                      .ToStdWstring(),
                  kStatusError);
}

std::vector<wxString> CClientWizBegin::TutorialPlaces(const wxString& programFolder,
                                                      const wxString& document)
{
    // With the program in /opt/app/bin, "guide.html" gives /opt/app/bin/guide.html first and then
    // a path under /opt/app/share/doc; "/tmp/guide.html" gives just itself.
    if (document.StartsWith("/")) return {document};
    std::vector<wxString> places = {programFolder + "/" + document};
    // bin/quorl beside share/doc/quorl.
    places.push_back(programFolder.BeforeLast('/') + "/share/doc/quorl/" + document);
    return places;
}

void CClientWizBegin::OnGettingStarted()
{
    if (IQxPaneHost* host = QxPaneHost())
    {
        wxCommandEvent open(wxEVT_MENU, ToWx(ID_HELP_GETTING_STARTED));
        // The command is queued rather than run here, so the choice is read and focused before the
        // document opens.
        host->HostWindow().GetEventHandler()->AddPendingEvent(open);
    }
    m_Choice = m_pExisting->GetValue() ? 0 : 1;
    FocusChoice();
}

void CClientWizBegin::FocusChoice()
{
    (m_Choice == 0 ? m_pExisting : m_pNew)->SetFocus();
}
