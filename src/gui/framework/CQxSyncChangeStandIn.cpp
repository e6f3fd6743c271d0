/*
 * Builds a radio group and a button row in the constructor and brings the two together in Choose:
 * sync, preview, the close button and the window's own close each call it with a button id or 0.
 * Choose reads the scope at that moment and hands both to the owner through the current message
 * bus. The window does not close itself while a bus and an owner are there to receive the message.
 */
#include "CQxSyncChangeStandIn.h"

#include "CQxFrameDialogs.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

CQxSyncChangeStandIn::CQxSyncChangeStandIn(wxWindow* owner, long change)
    : wxDialog(owner, wxID_ANY,
               FormatStringResource(IDS_SUBMITTED_SYNC_TITLE, {wxString::Format("%ld", change)})),
      m_pOwner(owner)
{
    SetName("SyncChangeStandIn");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // A scope's position here is the number GetScope returns and the owner receives, so reordering
    // the rows changes the message: the roll-back row sends 2.
    const std::pair<uint32_t, uint32_t> scopes[] = {
        {IDC_SUBMITTED_SYNC_SCOPE_ALL, IDS_SUBMITTED_SYNC_SCOPE_ALL},
        {IDC_SUBMITTED_SYNC_SCOPE_OWN, IDS_SUBMITTED_SYNC_SCOPE_OWN},
        {IDC_SUBMITTED_SYNC_SCOPE_ROLLBACK, IDS_SUBMITTED_SYNC_SCOPE_ROLLBACK}};
    for (size_t i = 0; i < 3; ++i)
    {
        // The group style on the first button alone makes the other two join its group, so that
        // choosing one clears the others.
        m_pScopes[i] =
            new wxRadioButton(this, int(scopes[i].first), LoadStringResource(scopes[i].second),
                              wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        sizer->Add(m_pScopes[i], 0, wxALL, 6);
    }
    m_pScopes[0]->SetValue(true);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, uint32_t> kinds[] = {
        {int(IDC_CUSTOM_SYNC_SYNC), IDS_SUBMITTED_SYNC_BUTTON},
        {int(IDC_CUSTOM_SYNC_PREVIEW), IDS_SUBMITTED_PREVIEW_BUTTON}};
    for (const auto& [button, text] : kinds)
    {
        auto* b = new wxButton(this, button, LoadStringResource(text));
        b->Bind(wxEVT_BUTTON, [this, button = button](wxCommandEvent&) { Choose(button); });
        buttons->Add(b, 0, wxALL, 4);
    }
    auto* close = new wxButton(this, wxID_CANCEL);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(0); });
    buttons->Add(close, 0, wxALL, 4);
    sizer->Add(buttons, 0, wxALL, 4);
    SetSizerAndFit(sizer);
    // The event is not skipped, so the dialog's default close handling does not run and the window
    // stays until the owner destroys it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Choose(0); });
}

int CQxSyncChangeStandIn::GetScope() const
{
    for (int i = 0; i < 3; ++i)
        if (m_pScopes[i]->GetValue()) return i;
    return 0;
}

void CQxSyncChangeStandIn::Choose(int button)
{
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    // Nothing touches the window after the send, as the owner may have destroyed it by then.
    // Without a bus or owner nobody could do that, so it destroys itself.
    if (bus && m_pOwner)
        bus->Send(guiplatform::WindowTarget::Attach(m_pOwner), WM_SYNC_OPTIONS_CHOSEN,
                  uintptr_t(button), intptr_t(GetScope()));
    else
        Destroy();
}

wxWindow* CQxFrameDialogs::OpenSyncChange(wxWindow* owner, long change)
{
    auto* dialog = new CQxSyncChangeStandIn(owner, change);
    dialog->Show();
    return dialog;
}
