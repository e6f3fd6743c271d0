// CGetPwdDlg: the password prompt (template 250) that a command's run
// loop shows when the server refuses it for want of a password. Edit
// 1152 takes the password (masked), label 1153 names the user, check
// box 1147 keeps the password as the stored default (servers up to
// level 17 only; hidden above), control 1534 warns while Caps Lock is
// on (above level 17). The dialog can be widened, not narrowed or
// changed in height.
//
// User-interface thread only; workers reach it through AskFromAnyThread.
// The password is never logged or traced.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <functional>
#include <string>

namespace guiplatform
{
class MessageBus;
}

class CGetPwdDlg : public wxDialog
{
public:
    explicit CGetPwdDlg(wxWindow* parent);
    ~CGetPwdDlg() override;

    // Modal display: IDOK with a trimmed, all-ASCII password, IDCANCEL
    // when the user cancels, -1 when the module has no template 250.
    int DoModal();
    // The entered text (trimmed once OK accepted it).
    wxString GetPassword() const { return m_Password; }
    // Check box 1147, read after the modal display ends.
    bool m_bRememberPassword = false;

    // Shows the prompt modally over the window that mainWindow answers
    // on the user-interface thread; a worker waits for the answer, the
    // user-interface thread shows it directly. modalCount is raised
    // while it shows. False when the user cancelled, the template is
    // missing or the bus shut down before the prompt ran.
    static bool AskFromAnyThread(guiplatform::MessageBus& bus,
                                 const std::function<wxWindow*()>& mainWindow, int& modalCount,
                                 std::wstring& password, bool& keep);

private:
    bool OnInitDialog();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void StopCapsTimer();

    wxWindow* m_pParent;
    wxString m_Password;
    wxTimer m_CapsTimer;
};
