/*
 * Shows a modeless integrate dialog and reports its buttons to a target, which then reads the
 * choices back through the getters. The setters come before Create, which copies their values into
 * the controls once; SetBranchMode also comes before SetSpecsFromSelection, which checks the specs
 * differently by mode. Closing the window is just another report: the dialog stays until
 * DestroyDialog is called or its owner takes it down.
 */
#include "CQxIntegrateStandIn.h"

#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

namespace
{
// The trimmed, non-blank lines of a control; none when it is null, as before Create. Runs of line
// breaks count as one, so "a", an empty line and " b " give "a" and "b".
std::vector<std::wstring> Lines(const wxTextCtrl* text)
{
    std::vector<std::wstring> out;
    if (!text) return out;
    wxStringTokenizer lines(text->GetValue(), "\r\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens())
    {
        wxString line = lines.GetNextToken().Trim().Trim(false);
        if (!line.empty()) out.push_back(line.ToStdWstring());
    }
    return out;
}
} // namespace

CQxIntegrateStandIn::~CQxIntegrateStandIn()
{
    // The dialog's handlers capture this object, so the window is told to go along with it.
    DestroyDialog();
}

void CQxIntegrateStandIn::SetBranchMode(bool branchMode, const std::wstring& branch)
{
    m_bBranchMode = branchMode;
    m_Branch = branch;
}

void CQxIntegrateStandIn::SetChangelistList(const std::vector<std::wstring>& choices)
{
    m_Choices = choices;
}

std::wstring CQxIntegrateStandIn::CommonParent(const std::vector<std::wstring>& specs)
{
    std::wstring common;
    // Tells "no spec read yet" from "nothing in common": an empty prefix must stay empty and not
    // be replaced by the next spec.
    bool first = true;
    for (std::wstring spec : specs)
    {
        // A folder spec's parent is the folder itself.
        if (spec.size() > 3 && spec.compare(spec.size() - 3, 3, L"...") == 0)
            spec.resize(spec.size() - 3);
        const size_t last = spec.find_last_of(L"/\\");
        // The separator is kept so that whole folders are compared; a spec without one empties the
        // result.
        spec = last == std::wstring::npos ? std::wstring() : spec.substr(0, last + 1);
        if (first)
            common = spec;
        else
        {
            size_t n = 0;
            while (n < common.size() && n < spec.size() && common[n] == spec[n])
                ++n;
            common.resize(n);
        }
        first = false;
    }
    // The shared characters may end inside a folder name, so they are cut back to the last
    // separator. For //depot/a/x.c and //depot/ab/y.c the prefix is //depot/a, which gives
    // //depot.
    const size_t sep = common.find_last_of(L"/\\");
    common = sep == std::wstring::npos ? std::wstring() : common.substr(0, sep);
    // The depot root alone ("//") is no parent to integrate from.
    return common.size() > 2 ? common : std::wstring();
}

bool CQxIntegrateStandIn::SetSpecsFromSelection(const std::vector<std::wstring>& specs)
{
    m_Specs = specs;
    // A branch specification brings its own mapping, so the files need no common folder.
    if (m_bBranchMode) return true;
    m_SourceRoot = CommonParent(specs);
    // An empty selection is accepted; only specs that share no folder are refused, and m_Specs
    // holds them even then.
    if (!specs.empty() && m_SourceRoot.empty())
    {
        guiplatform::ShowMessageBox(m_pOwner,
                                    guiplatform::LoadStringResource(IDS_DEPOT_INTEG_NO_COMMON),
                                    wxString(), guiplatform::MB_OK | guiplatform::MB_ICONERROR);
        return false;
    }
    return true;
}

bool CQxIntegrateStandIn::Create()
{
    auto* dialog =
        new wxDialog(m_pOwner, wxID_ANY, m_bPreset ? "Rename/Move" : "Integrate", wxDefaultPosition,
                     wxSize(560, 420), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    dialog->SetName("IntegrateStandIn");
    // A weak reference, which clears itself when the owner destroys the dialog first.
    m_pWindow = dialog;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto label = [&](const wxString& text)
    { sizer->Add(new wxStaticText(dialog, wxID_ANY, text), 0, wxLEFT | wxTOP, 6); };
    wxString sources;
    for (const std::wstring& spec : m_Specs)
        sources += wxString(spec) + "\n";
    label("Source files:");
    m_pSources = new wxTextCtrl(dialog, wxID_ANY, sources, wxDefaultPosition, wxSize(-1, 100),
                                wxTE_MULTILINE);
    sizer->Add(m_pSources, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    label(m_bBranchMode ? "Branch:" : "Target:");
    // A source root of //depot/a is offered as //depot/a/... for the user to edit.
    const wxString target = m_bBranchMode ? wxString(m_Branch) : wxString(m_SourceRoot) + "/...";
    m_pTarget = new wxTextCtrl(dialog, wxID_ANY, target);
    sizer->Add(m_pTarget, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    label("Changelist:");
    m_pChange = new wxComboBox(
        dialog, wxID_ANY, m_Change > 0 ? wxString::Format("%d", m_Change) : wxString("default"));
    for (const std::wstring& choice : m_Choices)
        m_pChange->Append(wxString(choice));
    sizer->Add(m_pChange, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    m_pDeleteSource = new wxCheckBox(dialog, wxID_ANY, "Delete the source files (rename or move)");
    m_pDeleteSource->SetValue(m_bPreset);
    m_pSyncFirst = new wxCheckBox(dialog, wxID_ANY, "Sync the files first");
    sizer->Add(m_pDeleteSource, 0, wxALL, 6);
    sizer->Add(m_pSyncFirst, 0, wxLEFT | wxRIGHT, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto button = [&](const wxString& text, int id, bool preview)
    {
        auto* b = new wxButton(dialog, wxID_ANY, text);
        // Captured by value, as the handler outlives this call and its locals.
        b->Bind(wxEVT_BUTTON, [this, id, preview](wxCommandEvent&) { Report(id, preview); });
        buttons->Add(b, 0, wxALL, 4);
        m_Buttons.push_back(b);
    };
    button("Integrate", int(IDC_INTEG_RUN), false);
    // The same id as Integrate: only the preview flag, read through GetOptions, tells the two
    // apart.
    button("Preview", int(IDC_INTEG_RUN), true);
    if (m_bBranchMode) button("Other Branch...", int(IDC_INTEG_OTHER_BRANCH), false);
    button("Close", 0, false);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    dialog->SetSizer(sizer);
    dialog->Bind(wxEVT_CLOSE_WINDOW,
                 [this](wxCloseEvent& event)
                 {
                     // Vetoed so that the controls are still there when the target reads them.
                     if (event.CanVeto()) event.Veto();
                     Report(0, false);
                 });
    dialog->Show();
    return true;
}

void CQxIntegrateStandIn::Report(int button, bool preview)
{
    // Stored before posting, because the message carries only the button id, 0 for a close.
    m_bPreview = preview;
    if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
        bus->Post(m_ReportTo, WM_INTEGRATE_SPECS_CHOSEN, uintptr_t(button), 0);
}

std::vector<std::wstring> CQxIntegrateStandIn::GetSourceSpecs() const
{
    return Lines(m_pSources);
}

std::vector<std::wstring> CQxIntegrateStandIn::GetTargetSpecs() const
{
    // In branch mode the field holds a branch name, which GetBranchOrTarget returns, and not
    // target files.
    if (m_bBranchMode) return {};
    return Lines(m_pTarget);
}

int CQxIntegrateStandIn::GetChangeNumber() const
{
    long number = 0;
    // Only the text before the first blank counts: "1234 fix" gives 1234, while "default" does not
    // parse and gives 0.
    return m_pChange && m_pChange->GetValue().BeforeFirst(' ').ToLong(&number) ? int(number) : 0;
}

std::wstring CQxIntegrateStandIn::GetBranchOrTarget() const
{
    std::vector<std::wstring> target = Lines(m_pTarget);
    return target.empty() ? std::wstring() : target.front();
}

CQxIntegOptions CQxIntegrateStandIn::GetOptions() const
{
    CQxIntegOptions options;
    options.branchMode = m_bBranchMode;
    options.preview = m_bPreview;
    options.rename = m_pDeleteSource && m_pDeleteSource->GetValue();
    options.change = GetChangeNumber();
    return options;
}

bool CQxIntegrateStandIn::GetSyncFirst() const
{
    return m_pSyncFirst && m_pSyncFirst->GetValue();
}

void CQxIntegrateStandIn::EnableButtons(bool enable)
{
    // The buttons are the dialog's children, so their pointers are valid only while it exists.
    if (!m_pWindow) return;
    for (wxWindow* b : m_Buttons)
        b->Enable(enable);
}

void CQxIntegrateStandIn::DestroyDialog()
{
    if (m_pWindow) m_pWindow->Destroy();
    // wxWidgets may delete a top-level window later than Destroy, so the reference is dropped at
    // once; a repeated call then does nothing.
    m_pWindow = nullptr;
}
