// CSetPwdDlg: the set-password box (template 258): the old password,
// the new one and its repetition (each at most 32 characters), and
// whether the password stored on this computer stays (check box 1207).
// OK runs the server's password change, waiting for it with the window
// alive; the change counts only when the server confirmed it, and then
// the new password is this run's. In the must-change mode (the server
// demands a new password before a command can go on) the box has the
// server-lock key of the waiting command, and the stored password
// always goes.
#pragma once

#include <wx/dialog.h>

#include <string>

class CSetPwdDlg : public wxDialog
{
public:
    static constexpr int kMaxPassword = 32;

    CSetPwdDlg(wxWindow* parent, bool mustChange, int serverKey);

    // Loads the template and fills it; false when it is missing.
    bool Build();
    // wxID_OK after a change (or the stored password's removal), else
    // wxID_CANCEL.
    int ShowModal() override;
    // OK as its button does it; true when the box closed.
    bool Accept();
    // Whether a password change took place.
    bool Changed() const { return m_Changed; }

private:
    void OnOk(wxCommandEvent& event);
    void Warn(const wxString& text);
    void Close(int result);
    // Runs the change; false (with the warning shown) when it did not
    // take place.
    bool ChangePassword(const std::wstring& oldPassword, const std::wstring& newPassword);

    wxWindow* m_pParent;
    bool m_MustChange;
    int m_ServerKey;
    bool m_KeepStored = true;
    bool m_Built = false;
    bool m_Changed = false;
};
