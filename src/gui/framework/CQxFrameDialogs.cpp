#include "CQxFrameDialogs.h"

#include "CCmd_History.h"
#include "CQxAutoResolveStandIn.h"
#include "CQxDiff2ChoiceStandIn.h"
#include "CQxFileStats.h"
#include "CQxIntegrateStandIn.h"
#include "CQxMergeStandIn.h"
#include "CQxTextWindowStandIn.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/checklst.h>
#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toplevel.h>

CQxHistoryClosing::~CQxHistoryClosing() = default;

CQxFrameDialogs::FileInfo CQxFrameDialogs::MakeFileInfo(CQxFileStats* stats,
                                                        const std::wstring& path,
                                                        const CQxFileStatsList& opened,
                                                        const std::wstring& me)
{
    FileInfo dialog;
    dialog.depotPath = dialog.clientPath = path;
    const std::wstring unknown = guiplatform::LoadStringResource(IDS_TEXT_UNKNOWN).ToStdWstring();
    if (stats)
    {
        auto number = [](long n) { return std::to_wstring(n); };
        dialog.depotPath = stats->m_DepotPath;
        dialog.clientPath = stats->m_ClientPath.empty() ? unknown : stats->m_ClientPath;
        dialog.headRev = number(stats->m_HeadRev);
        dialog.haveRev = number(stats->m_HaveRev);
        dialog.headAction = CQxFileStats::GetActionName(stats->m_HeadAction);
        dialog.headChange = number(stats->m_HeadChange);
        dialog.headType = stats->m_HeadType;
        dialog.headTime = stats->GetFormattedHeadTime();
        dialog.fileSize = number(stats->m_FileSize);
        if (stats->m_MyLock) dialog.lockedBy = me;
    }
    else
        dialog.clientPath = unknown;
    for (const auto& record : opened)
    {
        const bool mine = record->m_MyOpenAction != 0;
        const std::wstring holder =
            record->m_OtherUsers.empty() && mine ? me : record->m_OtherUsers;
        const wxString change =
            record->m_OpenChangeNum == 0
                ? guiplatform::LoadStringResource(IDS_FILE_INFO_DEFAULT_CHANGE)
                : guiplatform::FormatStringResource(
                      IDS_CHANGE_OWN_NUMBER, {wxString::Format("%d", record->m_OpenChangeNum)});
        const std::wstring action =
            CQxFileStats::GetActionName(mine ? record->m_MyOpenAction : record->m_OtherOpenAction);
        wxString line = wxString::Format("%s - %s (%s)", holder, change, action);
        if (record->m_OtherLock)
            line += " " + guiplatform::LoadStringResource(IDS_FILE_INFO_LOCKED);
        dialog.openers.insert(dialog.openers.begin(), line.ToStdWstring());
    }
    return dialog;
}

int CQxFrameDialogs::RunMerge(CQxResolveRequest& request, const MergeOptions& options)
{
    CQxMergeStandIn dialog(&m_Frame, request, options);
    return dialog.ShowModal();
}

bool CQxFrameDialogs::RunResolveFlags(bool& reResolve, bool& textMerge)
{
    wxArrayString options;
    options.Add(guiplatform::LoadStringResource(IDS_RESOLVE_FLAGS_AGAIN));
    options.Add(guiplatform::LoadStringResource(IDS_RESOLVE_FLAGS_TEXT));
    wxMultiChoiceDialog dialog(&m_Frame, wxString(),
                               guiplatform::LoadStringResource(IDS_RESOLVE_FLAGS_TITLE), options);
    wxArrayInt on;
    if (reResolve) on.Add(0);
    if (textMerge) on.Add(1);
    dialog.SetSelections(on);
    if (dialog.ShowModal() != wxID_OK) return false;
    on = dialog.GetSelections();
    reResolve = on.Index(0) != wxNOT_FOUND;
    textMerge = on.Index(1) != wxNOT_FOUND;
    return true;
}

bool CQxFrameDialogs::RunAutoResolve(AutoResolveChoice& choice)
{
    CQxAutoResolveStandIn dialog(&m_Frame, choice);
    return dialog.ShowModal() == guiplatform::IDOK;
}

bool CQxFrameDialogs::AddBookmark(const std::wstring& path, const std::wstring& title,
                                  const std::wstring& text, std::wstring& bookmark)
{
    wxTextEntryDialog dialog(&m_Frame, text, title, path);
    if (dialog.ShowModal() != wxID_OK) return false;
    bookmark = dialog.GetValue().Trim().Trim(false).ToStdWstring();
    return true;
}

std::wstring CQxFrameDialogs::PickProgramFile(const std::wstring& title, const std::wstring& filter)
{
    wxFileDialog dialog(&m_Frame, title, wxString(), wxString(), filter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().ToStdWstring() : std::wstring();
}

namespace
{
// A modal check list of texts, all checked at first, above the dialog's
// own controls; the texts left checked after OK.
class CheckListDialog
{
public:
    CheckListDialog(wxWindow* parent, uint32_t title, const std::vector<std::wstring>& texts)
        : m_Dialog(parent, wxID_ANY, guiplatform::LoadStringResource(title), wxDefaultPosition,
                   wxSize(560, 400), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    {
        m_Sizer = new wxBoxSizer(wxVERTICAL);
        wxArrayString items;
        for (const std::wstring& t : texts)
            items.Add(t);
        m_List = new wxCheckListBox(&m_Dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
        for (unsigned i = 0; i < m_List->GetCount(); ++i)
            m_List->Check(i);
        m_Sizer->Add(m_List, 1, wxEXPAND | wxALL, 8);
    }
    wxDialog& Dialog() { return m_Dialog; }
    wxSizer& Sizer() { return *m_Sizer; }
    bool Run(std::vector<std::wstring>& checked)
    {
        m_Sizer->Add(m_Dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
        m_Dialog.SetSizer(m_Sizer);
        if (m_Dialog.ShowModal() != wxID_OK) return false;
        checked.clear();
        for (unsigned i = 0; i < m_List->GetCount(); ++i)
            if (m_List->IsChecked(i)) checked.push_back(m_List->GetString(i).ToStdWstring());
        return true;
    }

private:
    wxDialog m_Dialog;
    wxBoxSizer* m_Sizer;
    wxCheckListBox* m_List;
};
} // namespace

bool CQxFrameDialogs::RunAddList(AddList& dialog)
{
    CheckListDialog list(&m_Frame, IDS_LISTOPS_ADD_TITLE, dialog.paths);
    wxWindow* parent = &list.Dialog();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(
        new wxStaticText(parent, wxID_ANY, guiplatform::LoadStringResource(IDS_LISTOPS_ADD_CHANGE)),
        0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    wxArrayString choices;
    for (const std::wstring& c : dialog.choices)
        choices.Add(c);
    auto* change = new wxComboBox(parent, wxID_ANY, dialog.changeText, wxDefaultPosition,
                                  wxDefaultSize, choices);
    row->Add(change, 1);
    list.Sizer().Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    wxArrayString actions;
    for (uint32_t id : {IDS_LISTOPS_ACTION_ADD, IDS_LISTOPS_ACTION_EDIT,
                        IDS_LISTOPS_ACTION_ADD_OR_EDIT, IDS_LISTOPS_ACTION_DELETE})
        actions.Add(guiplatform::LoadStringResource(id));
    auto* action =
        new wxRadioBox(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, actions, 1);
    action->SetSelection(dialog.action);
    list.Sizer().Add(action, 0, wxEXPAND | wxALL, 8);
    if (!list.Run(dialog.files)) return false;
    dialog.action = action->GetSelection();
    // A changelist text that is no number stands for the default one.
    long number = 0;
    dialog.change =
        change->GetValue().Trim().Trim(false).ToLong(&number) && number > 0 ? int(number) : 0;
    return true;
}

bool CQxFrameDialogs::RunRevertList(std::vector<std::wstring>& lines, bool& removed)
{
    CheckListDialog list(&m_Frame, IDS_LISTOPS_REVERT_TITLE, lines);
    const size_t before = lines.size();
    if (!list.Run(lines)) return false;
    removed = lines.size() != before;
    return true;
}

bool CQxFrameDialogs::RunDiff2Choice(wxWindow* owner, Diff2Choice& choice)
{
    CQxDiff2ChoiceStandIn dialog(owner, choice);
    if (dialog.ShowModal() != wxID_OK) return false;
    dialog.ReadBack(choice);
    return true;
}

bool CQxFrameDialogs::RunJobFilter(std::wstring& filter, const wxRect& place)
{
    wxDialog box(&m_Frame, wxID_ANY, guiplatform::LoadStringResource(IDS_JOB_FILTER_TITLE));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(
        new wxStaticText(&box, wxID_ANY, guiplatform::LoadStringResource(IDS_JOB_FILTER_LABEL)), 0,
        wxALL, 8);
    auto* text = new wxTextCtrl(&box, wxID_ANY, wxString(filter), wxDefaultPosition, wxDefaultSize,
                                wxTE_PROCESS_ENTER);
    sizer->Add(text, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(box.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    box.SetSizerAndFit(sizer);
    text->Bind(wxEVT_TEXT_ENTER, [&box](wxCommandEvent&) { box.EndModal(wxID_OK); });
    if (place.width > 0)
    {
        box.SetSize(wxSize(std::max(place.width, box.GetSize().x / 2), box.GetSize().y));
        box.Move(place.GetLeft(), place.GetTop());
    }
    text->SelectAll();
    text->SetFocus();
    if (box.ShowModal() != wxID_OK) return false;
    filter = text->GetValue().Trim().Trim(false).ToStdWstring();
    return true;
}

wxWindow* CQxFrameDialogs::OpenDiff2Output(wxWindow* owner, const Diff2Output& output)
{
    auto* window = new CQxTextWindowStandIn(owner, wxString(output.title), wxString(output.text),
                                            WM_DIFF2_OUTPUT_CLOSED);
    window->Show();
    return window;
}

bool CQxFrameDialogs::OpenDepotHistory(wxWindow*, const DepotHistory&,
                                       std::unique_ptr<CCmd_History>&)
{
    return false;
}

std::unique_ptr<IQxIntegrateDialog> CQxFrameDialogs::MakeIntegrateDialog(wxWindow* owner)
{
    return std::make_unique<CQxIntegrateStandIn>(owner);
}
