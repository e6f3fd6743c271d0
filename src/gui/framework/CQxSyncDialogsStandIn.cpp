/*
 * Shows two lists of files, a choice between restoring and opening them, and a changelist to open
 * them in, then writes the answers back into the structure that supplied the lists. The dialog
 * lives on the stack and runs modally, so its controls are still there to be read after it ends.
 * The frame's RunForceSync passes its own window as the parent.
 */
#include "CQxSyncDialogsStandIn.h"

#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

using guiplatform::LoadStringResource;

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
    // Choice 1 selects restore; any other incoming value selects open, so one button of the group
    // is set from the start.
    restore->SetValue(io.choice == 1);
    open->SetValue(io.choice != 1);
    auto* change = new wxChoice(&dialog, wxID_ANY);
    // The default changelist must stay at index 0, because the result is worked out from the
    // index. It is left out of the loop below so that it does not appear twice.
    change->Append(wxString(io.defaultChange));
    for (const std::wstring& c : io.changeChoices)
        if (c != io.defaultChange) change->Append(wxString(c));
    change->SetSelection(0);
    sizer->Add(restore, 0, wxALL, 4);
    sizer->Add(open, 0, wxALL, 4);
    sizer->Add(change, 0, wxEXPAND | wxLEFT | wxRIGHT, 24);
    sizer->Add(dialog.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    dialog.SetSizer(sizer);
    // Cancelling returns before anything is written, so io keeps the caller's values.
    if (dialog.ShowModal() != wxID_OK) return false;
    io.choice = restore->GetValue() ? 1 : 2;
    long number = 0;
    // Index 0 gives 0, the default changelist. A later entry gives the number before its first
    // space: "1234 fix" gives 1234, and one that does not start with a number gives 0. The value
    // is set whichever radio button is chosen.
    io.change =
        change->GetSelection() > 0 && change->GetStringSelection().BeforeFirst(' ').ToLong(&number)
            ? int(number)
            : 0;
    return true;
}

bool CQxFrameDialogs::RunForceSync(ForceSyncChoice& io)
{
    return RunForceSyncStandIn(&m_Frame, io);
}
