/*
 * Prompts for a password in a modal dialog and hands back the answer. AskFromAnyThread runs the
 * whole exchange on the user-interface thread: it builds the dialog, DoModal fills it from the
 * template and shows it, and OnOK leaves the trimmed text and the keep choice in members that are
 * read after the modal loop ends. The server level picks one of two extras: the check box for
 * keeping the password, or a timer that polls Caps Lock and must be stopped when the dialog
 * closes.
 */
#include "CGetPwdDlg.h"

#include "CCmd_Password.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CommandIds.h"
#include "MessageBus.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

using namespace guiplatform;

namespace
{
constexpr int kCapsTimerId = 97;
constexpr int kCapsIntervalMs = 200;

// Null when the dialog has no such control or it is of another type. OnInitDialog refuses to go on
// without the password edit, which is why OnOK uses it untested.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

CGetPwdDlg::CGetPwdDlg(wxWindow* parent) : m_pParent(parent), m_CapsTimer(this, kCapsTimerId) {}

CGetPwdDlg::~CGetPwdDlg()
{
    StopCapsTimer();
}

int CGetPwdDlg::DoModal()
{
    // A failed setup ends here, before the modal loop; -1 therefore also covers a template without
    // the password edit.
    if (!OnInitDialog()) return -1;
    const int answer = ShowModal();
    StopCapsTimer();
    return answer == wxID_OK ? IDOK : IDCANCEL;
}

bool CGetPwdDlg::OnInitDialog()
{
    if (!LoadDialogResource(this, m_pParent, IDD_PASSWORD)) return false;
    auto* edit = Control<wxTextCtrl>(this, IDC_PASSWORD_EDIT);
    if (!edit) return false;

    CQxAppState* state = GetAppState();
    // The run loop waited for the main window before it asked; the
    // caption now names the connection the password is for.
    if (CQxAppHost* host = state ? state->GetHost() : nullptr) host->UpdateCaption(true);
    if (auto* label = Control<wxStaticText>(this, IDC_PASSWORD_USER))
        label->SetLabel(FormatStringResource(
            IDS_PASSWORD_PROMPT,
            {wxString(state ? state->m_Settings.GetUser(false) : std::wstring())}));

    auto* keep = Control<wxCheckBox>(this, IDC_PASSWORD_KEEP);
    // Without an application state the level counts as 0, which keeps the check box and leaves the
    // timer off.
    const int level =
        state ? state->m_ServerState.m_ServerLevel.load(std::memory_order_relaxed) : 0;
    if (level >= kLevelTicketLogin)
    {
        // Tickets, not stored passwords, on these servers.
        m_bRememberPassword = false;
        if (keep)
        {
            keep->Disable();
            keep->Hide();
        }
        // The warning's line is kept while it is hidden: the height is
        // fixed, and a warning that came in later pushed the buttons out.
        if (wxWindow* warning = FindWindow(CommandIds::ToWx(IDC_PASSWORD_CAPS_WARNING)))
            if (wxSizerItem* item = GetSizer() ? GetSizer()->GetItem(warning, true) : nullptr)
                item->SetFlag(item->GetFlag() | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
        Bind(wxEVT_TIMER, &CGetPwdDlg::OnTimer, this, kCapsTimerId);
        m_CapsTimer.Start(kCapsIntervalMs);
    }
    // Set after the level test, so that a hidden box is cleared along with the flag.
    if (keep) keep->SetValue(m_bRememberPassword);
    edit->ChangeValue(m_Password);

    Bind(wxEVT_BUTTON, &CGetPwdDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CGetPwdDlg::OnCancel, this, wxID_CANCEL);

    // Wider only: the sizer widens the label and the edit and keeps the
    // buttons at the right edge.
    if (wxSizer* sizer = GetSizer()) sizer->SetSizeHints(this);
    // Taken after the sizer has fitted the dialog: this size becomes the minimum, -1 leaves the
    // width without a maximum, and the height is both limits at once.
    const wxSize initial = GetSize();
    SetSizeHints(initial.x, initial.y, -1, initial.y);
    CentreOnParent();
    edit->SetFocus();
    return true;
}

void CGetPwdDlg::OnOK(wxCommandEvent&)
{
    auto* edit = Control<wxTextCtrl>(this, IDC_PASSWORD_EDIT);
    auto* keep = Control<wxCheckBox>(this, IDC_PASSWORD_KEEP);
    std::wstring text = edit->GetValue().ToStdWstring();
    // A hidden box is not read: the flag then stays false, as OnInitDialog set it.
    if (keep && keep->IsShown()) m_bRememberPassword = keep->GetValue();
    // Trims text in place, so m_Password has to be copied after this call.
    const bool ascii = CCmd_Password::TrimAndCheckAscii(text);
    m_Password = wxString(text);
    // Overwrite the local copy: it is a secret.
    std::fill(text.begin(), text.end(), L'\0');
    if (ascii)
    {
        edit->ChangeValue(m_Password);
        StopCapsTimer();
        EndModal(wxID_OK);
        return;
    }
    ShowMessageBox(this,
                   LoadStringResource(IDS_PASSWORD_ASCII_ONLY) +
                       LoadStringResource(IDS_PASSWORD_TYPE_AGAIN),
                   wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), MB_OK | MB_ICONWARNING);
    // The refused text must not stay behind, since GetPassword would still return it after a later
    // cancel. The dialog stays open for another try.
    m_Password.clear();
    edit->Clear();
    edit->SetFocus();
}

void CGetPwdDlg::OnCancel(wxCommandEvent&)
{
    StopCapsTimer();
    EndModal(wxID_CANCEL);
}

void CGetPwdDlg::OnTimer(wxTimerEvent&)
{
    if (wxWindow* warning = FindWindow(CommandIds::ToWx(IDC_PASSWORD_CAPS_WARNING)))
    {
        const bool caps = wxGetKeyState(WXK_CAPITAL);
        // The timer ticks five times a second, but the layout is redone just when the key's state
        // differs from what is shown.
        if (caps != warning->IsShown())
        {
            warning->Show(caps);
            Layout();
        }
    }
}

void CGetPwdDlg::StopCapsTimer()
{
    if (m_CapsTimer.IsRunning()) m_CapsTimer.Stop();
}

// The lambda writes through references into this call's frame, so the call has to wait for it.
// password and keep change on OK alone; after a cancel they hold what the caller passed in. The
// result needs both: the bus ran the prompt and the user accepted it.
bool CGetPwdDlg::AskFromAnyThread(MessageBus& bus, const std::function<wxWindow*()>& mainWindow,
                                  int& modalCount, std::wstring& password, bool& keep)
{
    bool ok = false;
    auto ask = [&]
    {
        ++modalCount;
        {
            // The inner block destroys the dialog before modalCount drops, so the count covers its
            // destruction too.
            CGetPwdDlg dialog(mainWindow ? mainWindow() : nullptr);
            if (dialog.DoModal() == IDOK)
            {
                password = dialog.GetPassword().ToStdWstring();
                keep = dialog.m_bRememberPassword;
                ok = true;
            }
        }
        --modalCount;
    };
    // Directly on the user-interface thread; a worker waits for it there.
    return bus.RunOnUiThreadAndWait(ask) && ok;
}
