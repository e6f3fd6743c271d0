/*
 * Offers two groups of three radio buttons, one for the choice of this run and one for the default
 * of later runs. The constructor presets both from the stored setting, Create fills and shows the
 * window, and each button handler ends in Post, which reports a command code and the choice to the
 * owner. The dialog does not close itself after a successful post; its end is then the owner's
 * task.
 */
#include "CSyncChange.h"

#include "CQxAppState.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/radiobut.h>

using namespace guiplatform;

namespace
{
// Both arrays run in the same order, and the index is the choice's value in the settings and in
// the posted message. Reordering one would change the meaning of stored defaults.
const uint32_t kDefaultRadios[CSyncChange::kChoices] = {
    IDC_SYNC_CHANGE_DEFAULT_AS_OF, IDC_SYNC_CHANGE_DEFAULT_OWN, IDC_SYNC_CHANGE_DEFAULT_LISTED};
const uint32_t kChoiceRadios[CSyncChange::kChoices] = {IDC_SYNC_CHANGE_AS_OF, IDC_SYNC_CHANGE_OWN,
                                                       IDC_SYNC_CHANGE_LISTED};

wxRadioButton* Radio(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<wxRadioButton*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

CSyncChange::CSyncChange(wxWindow* owner) : m_pOwner(owner)
{
    CQxAppState* app = GetAppState();
    const int stored = app ? app->m_Settings.m_ChglistSyncDef.load() : 0;
    // A stored value outside 0 to 2, such as 3 or -1, falls back to 0, so that one button in each
    // group starts checked.
    m_DefaultChoice = m_Choice = stored >= 0 && stored < kChoices ? stored : 0;
}

bool CSyncChange::Create()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_SYNC_CHANGE)) return false;
    for (int i = 0; i < kChoices; ++i)
    {
        wxRadioButton* byDefault = Radio(this, kDefaultRadios[i]);
        wxRadioButton* chosen = Radio(this, kChoiceRadios[i]);
        if (!byDefault || !chosen) return false;
        byDefault->SetValue(i == m_DefaultChoice);
        chosen->SetValue(i == m_Choice);
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreview(); },
        CommandIds::ToWx(IDC_SYNC_CHANGE_PREVIEW));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    Fit();
    CentreOnParent();
    Show();
    return true;
}

void CSyncChange::ReadControls()
{
    // A group without a checked button keeps its earlier value.
    for (int i = 0; i < kChoices; ++i)
    {
        if (wxRadioButton* r = Radio(this, kDefaultRadios[i]); r && r->GetValue())
            m_DefaultChoice = i;
        if (wxRadioButton* r = Radio(this, kChoiceRadios[i]); r && r->GetValue()) m_Choice = i;
    }
}

void CSyncChange::Post(int code, int choice)
{
    // Without a bus or an owner nobody would receive the message and take the window down, so it
    // destroys itself. It is modeless, hence Destroy and not EndModal.
    if (MessageBus* bus = MessageBus::Current(); bus && m_pOwner)
        bus->Post(WindowTarget::Attach(m_pOwner), WM_SYNC_OPTIONS_CHOSEN, uintptr_t(code),
                  intptr_t(choice));
    else
        Destroy();
}

void CSyncChange::OnOK()
{
    ReadControls();
    // The two groups go separate ways: with default 0 and choice 2, 0 is stored for next time and
    // 2 is posted for this sync.
    if (CQxAppState* app = GetAppState()) app->m_Settings.SetChglistSyncDef(m_DefaultChoice);
    Post(int(IDC_CUSTOM_SYNC_SYNC), m_Choice);
}

void CSyncChange::OnPreview()
{
    ReadControls();
    Post(int(IDC_CUSTOM_SYNC_PREVIEW), m_Choice);
}

void CSyncChange::OnCancel()
{
    Post(IDCANCEL, 0);
}
