/*
 * Builds and runs a modal message dialog in two stages. The CMsgBox constructor splits the text
 * into captions and message and works out default button, icon and title without creating a
 * window. DoModal then gives the object to the installed hook, or to a Dialog on its stack that
 * copies the values into the template's controls and ends with a button's result or the Esc
 * result. The Dialog writes the check box state back into its CMsgBox, from where ShowMsgBoxText
 * copies it to the caller.
 */
#include "CMsgBox.h"

#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

using guiplatform::CommandIds::ToWx;

namespace
{
// The mask covers bits 8 to 11, so a style with 0x300 matches neither constant and takes the
// default branch of the constructor's switch.
constexpr unsigned kDefButton2 = 0x100, kDefButton3 = 0x200, kDefButtonMask = 0xF00;

// Returns a reference so that SetMsgBoxHook can assign to the one stored function. It starts
// empty, and DoModal shows the real dialog as long as it is.
MsgBoxHook& Hook()
{
    static MsgBoxHook hook; // user-interface thread only
    return hook;
}

wxString AppName()
{
    wxString name = guiplatform::LoadStringResource(IDS_MAIN_FRAME_TITLE);
    // If there is neither a title string nor an application object, the name stays empty.
    if (name.empty() && wxTheApp) name = wxTheApp->GetAppDisplayName();
    return name;
}
} // namespace

// Passing an empty function removes the hook and brings the real dialog back.
void SetMsgBoxHook(MsgBoxHook hook)
{
    Hook() = std::move(hook);
}

CMsgBox::CMsgBox(wxString text, unsigned style, int escResult, wxWindow* parent, bool showCheck,
                 bool large)
    : m_nEscResult(escResult), m_bLarge(large), m_bShowCheck(showCheck), m_pParent(parent)
{
    // Tab-ended parts are the captions; parts past the third are dropped.
    for (int tab = text.Find('\t'); tab != wxNOT_FOUND; tab = text.Find('\t'))
    {
        // With "Yes\tNo\tQuestion?" the first pass stores Yes, the second No, and "Question?"
        // remains as the message with m_nButtons at 2. A tab inside the message would end a
        // caption as well, so a message cannot contain one.
        if (m_nButtons < 3)
        {
            wxString& caption = m_nButtons == 0   ? m_strButton1
                                : m_nButtons == 1 ? m_strButton2
                                                  : m_strButton3;
            caption = text.Left(tab);
            ++m_nButtons;
        }
        text = text.Mid(tab + 1);
    }
    // A short message stands one line lower.
    m_strText = text.length() < 150 ? "\n" + text : text;

    // The middle button is the default for a single caption because it is the only one shown then.
    // With two captions kDefButton2 still gives IDC_MSGBOX_MIDDLE here, although the second
    // caption sits on the third button; Dialog::Init translates that.
    switch (style & kDefButtonMask)
    {
    case kDefButton2:
        m_nDefaultButton = IDC_MSGBOX_MIDDLE;
        break;
    case kDefButton3:
        m_nDefaultButton = IDC_MSGBOX_THIRD;
        break;
    default:
        m_nDefaultButton = m_nButtons == 1 ? IDC_MSGBOX_MIDDLE : IDC_MSGBOX_FIRST;
        break;
    }

    // Only the error and warning icons add a word to the title. An icon value not listed leaves
    // m_nIconId at 0, and the dialog then hides its picture.
    uint32_t suffix = 0;
    switch (style & guiplatform::MB_ICONMASK)
    {
    case guiplatform::MB_ICONHAND:
        m_nIconId = guiplatform::MB_ICONHAND;
        suffix = IDS_CAPTION_ERROR;
        break;
    case guiplatform::MB_ICONQUESTION:
        m_nIconId = guiplatform::MB_ICONQUESTION;
        break;
    case guiplatform::MB_ICONEXCLAMATION:
        m_nIconId = guiplatform::MB_ICONEXCLAMATION;
        suffix = IDS_CAPTION_WARNING;
        break;
    case guiplatform::MB_ICONASTERISK:
        m_nIconId = guiplatform::MB_ICONASTERISK;
        break;
    default:
        break;
    }
    m_strCaption = AppName();
    if (suffix) m_strCaption += " " + guiplatform::LoadStringResource(suffix);
}

// Translates the pressed control into the caller's result. With two captions the third control
// (1302) reports 3, so the second choice has the same result as the middle one of three. OnButton
// takes 0 as a reason to keep the dialog open.
int CMsgBox::ResultOf(int buttonId) const
{
    if (m_nButtons == 2)
        return buttonId == int(IDC_MSGBOX_FIRST)   ? int(IDC_MSGBOX_FIRST)
               : buttonId == int(IDC_MSGBOX_THIRD) ? int(IDC_MSGBOX_MIDDLE)
                                                   : 0;
    if (m_nButtons == 3)
        return buttonId == int(IDC_MSGBOX_FIRST) || buttonId == int(IDC_MSGBOX_MIDDLE) ||
                       buttonId == int(IDC_MSGBOX_THIRD)
                   ? buttonId
                   : 0;
    return buttonId == int(IDC_MSGBOX_MIDDLE) ? int(IDC_MSGBOX_MIDDLE) : 0;
}

// The window of one modal run, made from dialog template 280.
class CMsgBox::Dialog : public wxDialog
{
public:
    explicit Dialog(CMsgBox& box) : m_Box(box) {}

    // Must succeed before ShowModal. It fails when the template does not load or a needed control
    // is absent or of another class, and DoModal then returns 0.
    bool Init()
    {
        if (!guiplatform::LoadDialogResource(this, m_Box.m_pParent, IDD_MSGBOX)) return false;
        auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(ToWx(IDC_MSGBOX_TEXT)));
        auto* icon = dynamic_cast<wxStaticBitmap*>(FindWindow(ToWx(IDC_MSGBOX_ICON)));
        auto* check = dynamic_cast<wxCheckBox*>(FindWindow(ToWx(IDC_MSGBOX_DONT_SHOW)));
        wxButton* buttons[3] = {Button(IDC_MSGBOX_FIRST), Button(IDC_MSGBOX_MIDDLE),
                                Button(IDC_MSGBOX_THIRD)};
        if (!text || !icon || !check || !buttons[0] || !buttons[1] || !buttons[2]) return false;

        if (m_Box.m_bLarge)
            text->SetMinSize(wxSize(text->GetMinSize().x * 3 / 2, text->GetMinSize().y * 2));
        text->SetValue(m_Box.m_strText); // a text control keeps its line feeds
        SetTitle(m_Box.m_strCaption);
        wxArtID art = wxART_INFORMATION;
        if (m_Box.m_nIconId == guiplatform::MB_ICONHAND)
            art = wxART_ERROR;
        else if (m_Box.m_nIconId == guiplatform::MB_ICONQUESTION)
            art = wxART_QUESTION;
        else if (m_Box.m_nIconId == guiplatform::MB_ICONEXCLAMATION)
            art = wxART_WARNING;
        if (m_Box.m_nIconId)
            icon->SetBitmap(wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX));
        else
            icon->Hide();

        // The middle button serves both one caption and none. Unused buttons are hidden before
        // Layout runs below, so that the sizer leaves no room for them.
        int focus = IDC_MSGBOX_MIDDLE;
        if (m_Box.m_nButtons == 2)
        {
            buttons[0]->SetLabel(m_Box.m_strButton1);
            buttons[2]->SetLabel(m_Box.m_strButton2);
            buttons[1]->Hide();
            // Anything but the first button means the second caption here, so kDefButton2 and
            // kDefButton3 both put the focus on the third control.
            focus = m_Box.m_nDefaultButton == int(IDC_MSGBOX_FIRST) ? IDC_MSGBOX_FIRST
                                                                    : IDC_MSGBOX_THIRD;
        }
        else if (m_Box.m_nButtons == 3)
        {
            buttons[0]->SetLabel(m_Box.m_strButton1);
            buttons[1]->SetLabel(m_Box.m_strButton2);
            buttons[2]->SetLabel(m_Box.m_strButton3);
            focus = m_Box.m_nDefaultButton;
        }
        else
        {
            buttons[1]->SetLabel(m_Box.m_strButton1);
            buttons[0]->Hide();
            buttons[2]->Hide();
        }
        check->Show(m_Box.m_bShowCheck);
        check->Enable(m_Box.m_bShowCheck);
        // OnButton reads the box even when it is hidden; clearing it here makes that reading
        // false.
        check->SetValue(false);
        if (wxWindow* esc = FindWindow(ToWx(IDC_MSGBOX_ESC))) esc->Hide();

        for (uint32_t id : {IDC_MSGBOX_FIRST, IDC_MSGBOX_MIDDLE, IDC_MSGBOX_THIRD})
            Bind(wxEVT_BUTTON, &Dialog::OnButton, this, ToWx(id));
        Bind(wxEVT_BUTTON, &Dialog::OnCancelButton, this, ToWx(IDC_MSGBOX_ESC));
        Bind(wxEVT_BUTTON, &Dialog::OnCancelButton, this, wxID_CANCEL);
        Bind(wxEVT_CHAR_HOOK, &Dialog::OnCharHook, this);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
        // Keeps wx from turning Esc into a cancel click by itself: OnCancel has to decide, since
        // it may refuse to close.
        SetEscapeId(wxID_NONE);

        Layout();
        // Fits the window to its contents first, because the size read next is the base of the
        // limits. A first width of 400 lets the large form grow to 600, while -1 leaves its height
        // unlimited.
        GetSizer()->SetSizeHints(this);
        // The large form grows up to 1.5 times its first width; the normal
        // one keeps its size.
        const wxSize first = GetSize();
        if (m_Box.m_bLarge)
            SetSizeHints(first, wxSize(first.x * 3 / 2, -1));
        else
            SetSizeHints(first, first);
        CentreOnParent();

        wxButton* chosen = Button(focus);
        chosen->SetDefault();
        chosen->SetFocus();
        return true;
    }

private:
    wxButton* Button(uint32_t id) { return dynamic_cast<wxButton*>(FindWindow(ToWx(id))); }

    void OnButton(wxEvent& event)
    {
        if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(ToWx(IDC_MSGBOX_DONT_SHOW))))
            m_Box.m_bDontShow = check->GetValue();
        const int result = m_Box.ResultOf(int(guiplatform::CommandIds::FromWx(event.GetId())));
        if (result) EndModal(result);
    }
    void OnCancelButton(wxCommandEvent&) { OnCancel(); }
    void OnCharHook(wxKeyEvent& event)
    {
        if (event.GetKeyCode() == WXK_ESCAPE)
            OnCancel();
        else
            event.Skip();
    }
    void OnCancel()
    {
        // The check box is not read back on Esc.
        if (m_Box.m_nEscResult)
            EndModal(m_Box.m_nEscResult);
        else
            wxBell();
    }

    // Not owned. DoModal keeps the Dialog on its stack, so the box outlives it.
    CMsgBox& m_Box;
};

int CMsgBox::DoModal()
{
    if (Hook()) return Hook()(*this);
    Dialog dlg(*this);
    if (!dlg.Init()) return 0;
    return dlg.ShowModal();
}

int ShowMsgBoxText(const wxString& text, unsigned style, int escResult, wxWindow* parent,
                   bool* pDontShow, bool large)
{
    // The check box appears exactly when the caller supplies a place for its state. After Esc in
    // the dialog m_bDontShow still has its initial false, so the caller gets false even if the box
    // was ticked.
    CMsgBox box(text, style, escResult, parent, pDontShow != nullptr, large);
    const int result = box.DoModal();
    if (pDontShow) *pDontShow = box.m_bDontShow;
    return result;
}

int ShowMsgBox(unsigned textId, unsigned style, int escResult, wxWindow* parent, bool* pDontShow,
               bool large)
{
    return ShowMsgBoxText(guiplatform::LoadStringResource(textId), style, escResult, parent,
                          pDontShow, large);
}
