#include "CQxSyncDialogsStandIn.h"

#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

using guiplatform::LoadStringResource;

CQxCustomSyncStandIn::CQxCustomSyncStandIn(wxWindow* owner, int selected)
    : wxDialog(owner, wxID_ANY, LoadStringResource(IDS_DEPOTOP_CUSTOM_SYNC_TITLE)), m_pOwner(owner)
{
    SetName("CustomSyncStandIn");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(
        new wxStaticText(this, wxID_ANY, LoadStringResource(IDS_DEPOTOP_CUSTOM_SYNC_REVISION)), 0,
        wxALL, 6);
    m_pRevision = new wxTextCtrl(this, wxID_ANY, selected == 100 ? "#head" : "");
    sizer->Add(m_pRevision, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, uint32_t> kinds[] = {
        {int(IDC_CUSTOM_SYNC_SYNC), IDS_DEPOTOP_CUSTOM_SYNC_SYNC},
        {int(IDC_CUSTOM_SYNC_PREVIEW), IDS_DEPOTOP_CUSTOM_SYNC_PREVIEW},
        {int(IDC_CUSTOM_SYNC_FORCE), IDS_DEPOTOP_CUSTOM_SYNC_FORCE},
        {int(IDC_CUSTOM_SYNC_FORCE_PREVIEW), IDS_DEPOTOP_CUSTOM_SYNC_FORCE_PREVIEW}};
    for (const auto& [button, text] : kinds)
    {
        auto* b = new wxButton(this, wxID_ANY, LoadStringResource(text));
        b->Bind(wxEVT_BUTTON, [this, button = button](wxCommandEvent&) { Choose(button); });
        buttons->Add(b, 0, wxALL, 4);
    }
    auto* close = new wxButton(this, wxID_CANCEL);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(0); });
    buttons->Add(close, 0, wxALL, 4);
    sizer->Add(buttons, 0, wxALL, 4);
    SetSizerAndFit(sizer);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Choose(0); });
}

void CQxCustomSyncStandIn::Choose(int button)
{
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    const std::wstring revision = m_pRevision->GetValue().Trim().Trim(false).ToStdWstring();
    // The owner destroys the window, also for the close value.
    if (bus && m_pOwner)
        bus->Send(guiplatform::WindowTarget::Attach(m_pOwner), WM_SYNC_OPTIONS_CHOSEN,
                  uintptr_t(button), reinterpret_cast<intptr_t>(&revision));
    else
        Destroy();
}

bool RunForceSyncStandIn(wxWindow* parent, CQxFrameDialogs::ForceSyncChoice& io)
{
    wxDialog dialog(parent, wxID_ANY, LoadStringResource(IDS_DEPOTOP_FORCE_SYNC_TITLE),
                    wxDefaultPosition, wxSize(560, 460), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    dialog.SetName("ForceSyncStandIn");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto list = [&](uint32_t label, const std::vector<std::wstring>& lines)
    {
        sizer->Add(new wxStaticText(&dialog, wxID_ANY, LoadStringResource(label)), 0, wxALL, 4);
        auto* box = new wxListBox(&dialog, wxID_ANY);
        for (const std::wstring& line : lines)
            box->Append(wxString(line));
        sizer->Add(box, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    };
    list(IDS_DEPOTOP_FORCE_SYNC_MISSING, io.missing);
    list(IDS_DEPOTOP_FORCE_SYNC_EDITED, io.edited);
    auto* restore =
        new wxRadioButton(&dialog, wxID_ANY, LoadStringResource(IDS_DEPOTOP_FORCE_SYNC_RESTORE),
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* open =
        new wxRadioButton(&dialog, wxID_ANY, LoadStringResource(IDS_DEPOTOP_FORCE_SYNC_OPEN));
    restore->SetValue(io.choice == 1);
    open->SetValue(io.choice != 1);
    auto* change = new wxChoice(&dialog, wxID_ANY);
    change->Append(wxString(io.defaultChange));
    for (const std::wstring& c : io.changeChoices)
        if (c != io.defaultChange) change->Append(wxString(c));
    change->SetSelection(0);
    sizer->Add(restore, 0, wxALL, 4);
    sizer->Add(open, 0, wxALL, 4);
    sizer->Add(change, 0, wxEXPAND | wxLEFT | wxRIGHT, 24);
    sizer->Add(dialog.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    dialog.SetSizer(sizer);
    if (dialog.ShowModal() != wxID_OK) return false;
    io.choice = restore->GetValue() ? 1 : 2;
    long number = 0;
    io.change =
        change->GetSelection() > 0 && change->GetStringSelection().BeforeFirst(' ').ToLong(&number)
            ? int(number)
            : 0;
    return true;
}

wxWindow* CQxFrameDialogs::OpenCustomSync(wxWindow* owner, int selected)
{
    auto* dialog = new CQxCustomSyncStandIn(owner, selected);
    dialog->Show();
    return dialog;
}

bool CQxFrameDialogs::RunForceSync(ForceSyncChoice& io)
{
    return RunForceSyncStandIn(&m_Frame, io);
}
