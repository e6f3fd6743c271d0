/*
 * Collects a tool's arguments as one line of text, typed, picked from recent answers or extended
 * by browsing. OnInitDialog fills the list and wires the buttons; OnBrowse and OnOK both take the
 * current text through ReadArgs and store the result in m_Args. m_BrowseFolder carries over from
 * one browse to the next, and only OK adds the answer to the recent ones.
 */
#include "CToolsArgs.h"

#include "CQxAppState.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>

using namespace guiplatform;

namespace
{
std::wstring PickExistingFile(wxWindow* parent, const std::wstring& folder)
{
    wxFileDialog dialog(parent, LoadStringResource(IDS_TOOLS_ARGS_BROWSE_TITLE), wxString(folder),
                        wxString(), LoadStringResource(IDS_TOOLS_ARGS_BROWSE_FILTER),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().ToStdWstring() : std::wstring();
}
} // namespace

// The default picker is a replaceable function bound to this dialog, which becomes the file
// dialog's parent.
CToolsArgs::CToolsArgs(wxWindow* parent)
    : m_PickFile([this](const std::wstring& folder) { return PickExistingFile(this, folder); }),
      m_pParent(parent)
{
}

int CToolsArgs::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CToolsArgs::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_TOOLS_ARGS)) return false;
    m_pCombo = dynamic_cast<wxComboBox*>(FindWindow(CommandIds::ToWx(IDC_TOOLS_ARGS_ANSWER)));
    wxWindow* browse = FindWindow(CommandIds::ToWx(IDC_TOOLS_ARGS_BROWSE));
    if (!m_pCombo || !browse) return false;
    SetTitle(m_Caption);
    if (CQxAppState* app = GetAppState())
        for (int i = 0; i < CQxSettings::kRecentToolArgs; ++i)
        {
            const std::wstring recent = app->m_Settings.GetRecentToolArg(i);
            if (!recent.empty()) m_pCombo->Append(wxString(recent));
        }
    // The recent answers are only offered: the prompt starts empty and does not show a preset
    // m_Args.
    m_pCombo->SetSelection(wxNOT_FOUND);
    m_pCombo->SetValue(wxString());
    // Without the browse its button's place stays empty; OK keeps the row's end.
    browse->Show(m_bShowBrowse);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    // The status text is set when the window really appears. The same event also reports hiding,
    // which is ignored, and Skip lets other handlers see both.
    Bind(wxEVT_SHOW,
         [this](wxShowEvent& event)
         {
             event.Skip();
             if (!event.IsShown()) return;
             if (IQxWindowHost* host = IQxWindowHost::Get()) host->SetStatusBarText(m_StatusText);
         });
    Fit();
    CentreOnParent();
    m_pCombo->SetFocus();
    return true;
}

std::wstring CToolsArgs::ReadArgs() const
{
    const int selected = m_pCombo->GetSelection();
    // A chosen row whose text was not edited afterwards, else the typed text.
    if (selected != wxNOT_FOUND && m_pCombo->GetString(unsigned(selected)) == m_pCombo->GetValue())
        return m_pCombo->GetString(unsigned(selected)).ToStdWstring();
    return m_pCombo->GetValue().ToStdWstring();
}

void CToolsArgs::OnBrowse()
{
    // The start folder is worked out only while none is set: first the caller's look-up, then the
    // application's client root, then "/". A cancelled look-up clears root and so moves on to the
    // next source, without stopping the browse.
    if (m_BrowseFolder.empty())
    {
        std::wstring root;
        if (m_ClientRoot && !m_ClientRoot(root)) root.clear();
        if (root.empty())
            if (CQxAppState* app = GetAppState()) root = app->GetClientRoot();
        m_BrowseFolder = root.empty() ? std::wstring(L"/") : root;
    }
    // An unset picker counts as a cancel: the answer and the folder stay as they are, and only the
    // focus returns to the field.
    const std::wstring path = m_PickFile ? m_PickFile(m_BrowseFolder) : std::wstring();
    if (!path.empty())
    {
        std::wstring answer = ReadArgs();
        // The path goes after what is already there: "-v" and "/w/a.c" give "-v /w/a.c", and an
        // empty answer becomes the path alone.
        answer = answer.empty() ? path : answer + L" " + path;
        // Stored at once, so GetArgs returns the browsed answer even if the dialog is then
        // cancelled; callers must go by DoModal's result.
        m_Args = answer;
        // Drops the chosen row first, so that the combined text counts as typed and not as that
        // recent answer.
        m_pCombo->SetSelection(wxNOT_FOUND);
        m_pCombo->SetValue(wxString(answer));
        const size_t slash = answer.rfind(L'/');
        m_BrowseFolder = slash == std::wstring::npos ? answer : answer.substr(0, slash);
    }
    m_pCombo->SetFocus();
}

void CToolsArgs::OnOK()
{
    m_Args = ReadArgs();
    // An empty answer is valid and still ends with IDOK; it is just not put among the recent ones.
    if (!m_Args.empty())
        if (CQxAppState* app = GetAppState()) app->m_Settings.AddRecentToolArg(m_Args);
    EndModal(wxID_OK);
}
