// CMsgBox: the program's own message dialog (dialog 280) with up to
// three buttons whose captions lead the text, each ended by a tab:
// "Yes\tNo\tQuestion?" gives the buttons Yes and No. Results: with one
// button 3; with two 1301 and 3; with three 1301, 3 and 1302; Esc gives
// the caller's Esc result (0: Esc only beeps). The large form is
// resizable between its first size and 1.5 times its first width.
#pragma once

#include <wx/dialog.h>

#include <functional>

class CMsgBox
{
public:
    // style: MB_ icon and default-button bits (other bits are ignored).
    CMsgBox(wxString text, unsigned style, int escResult, wxWindow* parent, bool showCheck,
            bool large);

    // Runs the dialog modally (or hands it to the installed hook) and
    // returns its result.
    int DoModal();

    // What the construction made of the arguments.
    const wxString& GetText() const { return m_strText; }
    const wxString& GetCaption() const { return m_strCaption; }
    const wxString& GetButton(int i) const
    {
        return i == 0 ? m_strButton1 : i == 1 ? m_strButton2 : m_strButton3;
    }
    int GetButtonCount() const { return m_nButtons; }
    int GetDefaultButton() const { return m_nDefaultButton; }
    // The standard icon: 0 none, else the MB_ICON value.
    unsigned GetIcon() const { return m_nIconId; }
    int GetEscResult() const { return m_nEscResult; }
    bool IsLarge() const { return m_bLarge; }
    bool HasCheckBox() const { return m_bShowCheck; }
    // The result of a button (1301, 3 or 1302) with this many captions;
    // 0 for a button that is not shown.
    int ResultOf(int buttonId) const;

    // State of the "don't show again" box after the run.
    bool m_bDontShow = false;

private:
    class Dialog;
    wxString m_strText;
    wxString m_strCaption;
    wxString m_strButton1, m_strButton2, m_strButton3;
    int m_nDefaultButton = 0;
    unsigned m_nIconId = 0;
    int m_nButtons = 0;
    int m_nEscResult = 0;
    bool m_bLarge = false;
    bool m_bShowCheck = false;
    wxWindow* m_pParent = nullptr;
};

// Runs the message box with string textId, or with a ready text. A
// non-null pDontShow shows the check box and receives its state.
int ShowMsgBox(unsigned textId, unsigned style, int escResult, wxWindow* parent = nullptr,
               bool* pDontShow = nullptr, bool large = false);
int ShowMsgBoxText(const wxString& text, unsigned style, int escResult, wxWindow* parent = nullptr,
                   bool* pDontShow = nullptr, bool large = false);

// For tests and runs without anyone to answer: when set, every CMsgBox is
// handed to the hook instead of shown; the hook may set m_bDontShow and
// returns the result. The box is the one the caller built.
using MsgBoxHook = std::function<int(CMsgBox& box)>;
void SetMsgBoxHook(MsgBoxHook hook);
