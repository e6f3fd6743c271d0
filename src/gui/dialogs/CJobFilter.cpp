/*
 * Runs a modal prompt for a job filter expression and hands the chosen text back in m_Filter.
 * DoModal builds the controls from the template before showing them, and OK stores the text, the
 * recent list entry and the window width in the settings. The job view is fetched while the dialog
 * waits, whereas the field descriptions are requested asynchronously and arrive through OnMessage.
 * That reply opens a modeless describe window, which m_pDescribe tracks until it reports that it
 * is done or this dialog is destroyed.
 */
#include "CJobFilter.h"

#include "CCmd_Describe.h"
#include "CQxAppState.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "IQxWindowHost.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/combobox.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>

using namespace guiplatform;

namespace
{
// The name of the new job whose form carries the fields' comments.
constexpr const wchar_t* kNewJobName = L"0";
constexpr const wchar_t* kJobViewField = L"JobView";
constexpr const wchar_t* kFieldsLayout = L"JobSpecInfo";
} // namespace

CJobFilter::CJobFilter(wxWindow* owner) : m_pOwner(owner) {}

CJobFilter::~CJobFilter()
{
    CloseDescribeWindow();
}

// The initialisation runs before ShowModal, so a failure there returns IDCANCEL without anything
// being shown.
int CJobFilter::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

// Searches from the end for the last "#", then keeps that whole line. For "# a\n# b\nJob: new\n"
// the last "#" is at 4 and its line feed at 7, so the first 8 characters remain. A last line
// without a line feed returns the whole form.
wxString CJobFilter::CommentBlock(const wxString& form)
{
    const size_t hash = form.rfind('#');
    if (hash == wxString::npos) return form;
    const size_t lf = form.find('\n', hash);
    return lf == wxString::npos ? form : form.Left(lf + 1);
}

bool CJobFilter::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pOwner, IDD_JOB_FILTER)) return false;
    m_pCombo = dynamic_cast<wxComboBox*>(FindWindow(CommandIds::ToWx(IDC_JOB_FILTER_TEXT)));
    if (!m_pCombo) return false;
    // The program has no help file on this platform.
    if (wxWindow* help = FindWindow(CommandIds::ToWx(IDC_JOB_FILTER_HELP))) help->Hide();
    // Must come before the rectangle is taken, since that rectangle sets the minimum width and the
    // fixed height below.
    Fit();
    m_InitialRect = GetRect();
    // Only the width changes: never narrower than the template.
    SetMinSize(m_InitialRect.GetSize());
    // The -1 leaves the width unbounded, while the height equals the minimum and so cannot change.
    SetMaxSize(wxSize(-1, m_InitialRect.height));
    CQxAppState* app = GetAppState();
    // A missing or smaller saved width falls back to the template's width.
    const int width =
        std::max(app ? app->m_Settings.m_JobFilterWidth.load() : 0, m_InitialRect.width);
    // Moves the window left when it would pass the right limit: with left 900, right 1200 and
    // width 400 it opens at 800.
    const int left = std::min(m_OpenLeft, m_OpenRight - width);
    SetSize(left, m_OpenTop, width, m_InitialRect.height);
    FillFilterList();
    Bind(wxEVT_BUTTON, &CJobFilter::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CJobFilter::OnRemove, this, CommandIds::ToWx(IDC_JOB_FILTER_REMOVE));
    Bind(wxEVT_BUTTON, &CJobFilter::OnJobView, this, CommandIds::ToWx(IDC_JOB_FILTER_JOB_VIEW));
    Bind(wxEVT_BUTTON, &CJobFilter::OnJobFields, this, CommandIds::ToWx(IDC_JOB_FILTER_FIELDS));
    Bind(wxEVT_QX_MESSAGE, &CJobFilter::OnMessage, this);
    m_pCombo->SetFocus();
    return true;
}

void CJobFilter::FillFilterList()
{
    // The preset filter is not listed: the most recent one shows.
    m_pCombo->Clear();
    if (CQxAppState* app = GetAppState())
        for (int i = 0; i < CQxSettings::kRecentFilters; ++i)
            if (std::wstring filter = app->m_Settings.GetRecentFilter(i); !filter.empty())
                m_pCombo->Append(filter);
    // Entry 0 is the first non-empty recent filter, as empty slots were skipped.
    if (m_pCombo->GetCount() > 0) m_pCombo->SetSelection(0);
}

// An empty filter is accepted but not added to the recent list. Failing to save the width only
// shows a message; the dialog still ends with OK.
void CJobFilter::OnOK(wxCommandEvent&)
{
    m_Filter = m_pCombo->GetValue();
    CQxAppState* app = GetAppState();
    if (app && !m_Filter.empty()) app->m_Settings.AddRecentFilter(m_Filter.ToStdWstring());
    if (!app || !app->m_Settings.SetJobFilterWidth(GetSize().x))
        ShowMessageBox(this, LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED), wxString(),
                       MB_OK | MB_ICONERROR);
    EndModal(wxID_OK);
}

void CJobFilter::OnRemove(wxCommandEvent&)
{
    const wxString text = m_pCombo->GetValue();
    if (CQxAppState* app = GetAppState(); app && !text.empty())
        app->m_Settings.RemoveRecentFilter(text.ToStdWstring());
    // Rebuilds the list from the settings, so the first remaining filter becomes the selected one.
    FillFilterList();
    m_pCombo->SetFocus();
}

void CJobFilter::OnJobView(wxCommandEvent&)
{
    CQxAppState* app = GetAppState();
    CCmd_Describe describe;
    const std::wstring user = app ? app->m_Settings.GetUser(false) : std::wstring();
    // Blocks until the command ends, which lets the command live on the stack.
    const ServerWaitResult asked = RunAndWait(
        describe, [&] { return describe.Run(CCmd_Describe::kUser, user); }, 0, this);
    if (!asked.Succeeded(describe))
    {
        // A cancelled wait stays silent; other failures beep. Either way the current filter text
        // is kept.
        if (!asked.Cancelled()) wxBell();
        return;
    }
    m_pCombo->SetSelection(wxNOT_FOUND);
    m_pCombo->SetValue(GetSpecFieldValue(kJobViewField, describe.GetDescription()));
    m_pCombo->SetFocus();
}

void CJobFilter::OnJobFields(wxCommandEvent&)
{
    auto command = std::make_unique<CCmd_Describe>();
    command->Init(WindowTarget::Attach(this), true, false, 0);
    if (command->Run(CCmd_Describe::kJob, kNewJobName))
    {
        // Released only once the command has started; if Run fails, the unique_ptr deletes it
        // here.
        command.release(); // the reply hands it back
        if (IQxWindowHost* host = IQxWindowHost::Get())
            host->SetStatusBarText(LoadStringResource(IDS_LIST_DESCRIBING));
    }
    m_pCombo->SetFocus();
}

void CJobFilter::OnMessage(QxMessageEvent& event)
{
    switch (event.GetMessage())
    {
    case WM_DESCRIBE_DONE:
    {
        // Takes back the ownership given up in OnJobFields, so the command is deleted when this
        // case ends.
        std::unique_ptr<CQxCommand> command = event.TakePayload<CQxCommand>();
        auto* describe = dynamic_cast<CCmd_Describe*>(command.get());
        if (IQxWindowHost* host = IQxWindowHost::Get()) host->SetStatusBarText(wxString());
        if (describe && !command->GetError())
        {
            // Closes the previous window first, so at most one is tracked. After a failed command
            // the old one stays open.
            CloseDescribeWindow();
            auto* window = new CSpecDescDlg(this);
            window->m_bModeless = true;
            window->m_ServerKey = command->GetServerKey();
            window->SetDescription(CommentBlock(describe->GetDescription()), false);
            window->m_Caption = LoadStringResource(IDS_FORM_FIELD_DESCRIPTIONS_CAPTION);
            window->m_PlacementName = kFieldsLayout;
            // Only a window that was created is remembered; otherwise it is destroyed at once.
            if (window->Create(this))
                m_pDescribe = window;
            else
                window->DestroyWindow();
        }
        if (m_pCombo) m_pCombo->SetFocus();
        event.SetResult(0);
        break;
    }
    case WM_BROWSE_DIALOG_DONE:
    {
        auto* window = reinterpret_cast<CSpecDescDlg*>(event.GetLParam());
        // Forgets the window before destroying it, so that CloseDescribeWindow does not later use
        // a dead pointer. A window that is no longer the tracked one leaves m_pDescribe alone.
        if (window == m_pDescribe) m_pDescribe = nullptr;
        if (window) window->DestroyWindow();
        event.SetResult(1);
        break;
    }
    default:
        event.Skip();
        break;
    }
}

// Can be called repeatedly, because the pointer is cleared after the destroy.
void CJobFilter::CloseDescribeWindow()
{
    if (m_pDescribe) m_pDescribe->DestroyWindow();
    m_pDescribe = nullptr;
}
