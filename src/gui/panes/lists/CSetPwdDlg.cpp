/*
 * Asks for the old and new password, has the server change it and brings the settings in line.
 * Build fills the box once, OnOk leads to Accept, and Accept checks the input before
 * ChangePassword runs the command and waits. A failed check or change shows a warning and leaves
 * the box open for another try. m_KeepStored, fixed by Build or read from the check box, decides
 * whether the stored password is removed at the end.
 */
#include "CSetPwdDlg.h"

#include "CQxAppState.h"
#include "CSetPwdCommand.h"
#include "CommandIds.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

using namespace guiplatform;

namespace
{
// Above this security level the server keeps no password on this
// computer to keep.
constexpr int kHighestStoringSecurity = 1;

// Null when the template has no such control or it is of another class, so callers test the
// result.
template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

std::wstring Text(wxWindow* dialog, uint32_t id)
{
    auto* edit = Control<wxTextCtrl>(dialog, id);
    return edit ? edit->GetValue().ToStdWstring() : std::wstring();
}
} // namespace

CSetPwdDlg::CSetPwdDlg(wxWindow* parent, bool mustChange, int serverKey)
    : m_pParent(parent), m_MustChange(mustChange), m_ServerKey(serverKey)
{
}

bool CSetPwdDlg::Build()
{
    if (m_Built) return true;
    if (!LoadDialogResource(this, m_pParent, IDD_SET_PASSWORD)) return false;
    for (uint32_t id : {IDC_SETPWD_OLD, IDC_SETPWD_NEW, IDC_SETPWD_AGAIN})
        if (auto* edit = Control<wxTextCtrl>(this, id)) edit->SetMaxLength(kMaxPassword);
    CQxAppState* app = GetAppState();
    const int security = app ? app->m_ServerState.m_SecurityLevel.load() : 0;
    auto* keep = Control<wxCheckBox>(this, IDC_SETPWD_KEEP);
    // With the check box disabled here, Accept skips reading it and m_KeepStored stays false, so
    // the stored password is removed on success.
    if (m_MustChange || security > kHighestStoringSecurity)
    {
        m_KeepStored = false;
        if (keep)
        {
            keep->Enable(false);
            keep->Hide();
        }
    }
    if (keep) keep->SetValue(m_KeepStored);
    if (m_MustChange) SetTitle(LoadStringResource(IDS_PASSWORD_MUST_CHANGE_TITLE));
    Bind(wxEVT_BUTTON, &CSetPwdDlg::OnOk, this, wxID_OK);
    Fit();
    m_Built = true;
    return true;
}

int CSetPwdDlg::ShowModal()
{
    if (!Build()) return wxID_CANCEL;
    if (auto* first = Control<wxTextCtrl>(this, IDC_SETPWD_OLD)) first->SetFocus();
    return wxDialog::ShowModal();
}

void CSetPwdDlg::OnOk(wxCommandEvent&)
{
    Accept();
}

void CSetPwdDlg::Warn(const wxString& text)
{
    ShowAppMessageBox(this, text + LoadStringResource(IDS_PASSWORD_TYPE_AGAIN), MB_ICONEXCLAMATION);
}

void CSetPwdDlg::Close(int result)
{
    // EndModal is valid only in a modal run; a box shown otherwise just records its result and
    // hides.
    if (IsModal())
        EndModal(result);
    else
    {
        SetReturnCode(result);
        Hide();
    }
}

bool CSetPwdDlg::Accept()
{
    std::wstring oldPassword = Text(this, IDC_SETPWD_OLD);
    std::wstring newPassword = Text(this, IDC_SETPWD_NEW);
    std::wstring again = Text(this, IDC_SETPWD_AGAIN);
    if (auto* keep = Control<wxCheckBox>(this, IDC_SETPWD_KEEP); keep && keep->IsEnabled())
        m_KeepStored = keep->GetValue();
    // All three must pass before any comparison, and the first failure ends the attempt with
    // nothing sent to the server.
    for (std::wstring* text : {&oldPassword, &newPassword, &again})
        if (!CCmd_Password::TrimAndCheckAscii(*text))
        {
            Warn(LoadStringResource(IDS_PASSWORD_ASCII_ONLY));
            return false;
        }
    if (newPassword != again)
    {
        Warn(LoadStringResource(IDS_PASSWORD_MISMATCH));
        return false;
    }
    bool changed = false;
    // Equal passwords need no server call. With the stored password to be removed the box still
    // closes with OK, and Changed() stays false; with it kept there is nothing to do and the user
    // is warned.
    if (oldPassword != newPassword)
    {
        if (!ChangePassword(oldPassword, newPassword)) return false;
        changed = true;
    }
    m_Changed = changed;
    CQxAppState* app = GetAppState();
    if (!m_KeepStored)
    {
        // The run keeps the password it uses; the stored one and the
        // secret it names go.
        if (app) app->m_Settings.SetPassword(std::wstring(), false, true, true);
        if (!m_MustChange)
            AddToStatus(LoadStringResource(IDS_PASSWORD_STORED_REMOVED).ToStdWstring(),
                        kStatusInfo);
        Close(wxID_OK);
        return true;
    }
    if (!changed)
    {
        Warn(LoadStringResource(IDS_PASSWORD_SAME));
        return false;
    }
    Close(wxID_OK);
    return true;
}

bool CSetPwdDlg::ChangePassword(const std::wstring& oldPassword, const std::wstring& newPassword)
{
    CQxAppState* app = GetAppState();
    if (!app) return false;
    CQxSettings& settings = app->m_Settings;
    // Taken before the command runs, because the command may itself write the stored value; the
    // comparison below shows whether it did.
    const std::wstring storedBefore = settings.GetStoredPassword();
    CSetPwdCommand command;
    const ServerWaitResult run = RunAndWait(
        command, [&] { return command.Run(oldPassword, newPassword); }, m_ServerKey, this);
    if (!run.Done() || !run.value)
    {
        // Not started or cancelled: nothing changed on the server.
        Warn(LoadStringResource(IDS_PASSWORD_NOT_STARTED));
        return false;
    }
    // Ending without an error is not enough: the server's confirming message must have been seen
    // too.
    if (command.GetError() || !command.Confirmed())
    {
        wxString reason = command.GetErrorText();
        reason.Trim();
        Warn(reason.empty() ? LoadStringResource(IDS_PASSWORD_NOT_CONFIRMED) : reason + L" ");
        return false;
    }
    // The stored value is the run's only when this change stored it; a
    // server that stores none leaves the old one there.
    std::wstring password = newPassword;
    // In must-change mode the typed password is used as it is.
    if (!m_MustChange)
        if (const std::wstring stored = settings.GetStoredPassword(); stored != storedBefore)
            password = stored;
    settings.SetPassword(password, true, false, false);
    return true;
}
