/*
 * Translates a type word into a wxMessageDialog and the button pressed back into an ID value.
 * ShowAppMessageBox goes to the installed box, or else to ShowMessageBox, which goes to the hook,
 * or else to the dialog. An installed box therefore comes before the hook, which hears of such a
 * call only if that box passes it on.
 */
#include "QxMessageBox.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

namespace guiplatform
{
namespace
{
MessageBoxHook& Hook()
{
    static MessageBoxHook hook; // user-interface thread only
    return hook;
}
} // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    Hook() = std::move(hook);
}

namespace
{
AppMessageBox& AppBox()
{
    static AppMessageBox box; // user-interface thread only
    return box;
}
} // namespace

void SetAppMessageBox(AppMessageBox box)
{
    AppBox() = std::move(box);
}

int ShowAppMessageBox(wxWindow* parent, const wxString& text, unsigned type)
{
    if (AppBox()) return AppBox()(parent, text, type);
    return ShowMessageBox(parent, text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                          type);
}

int ShowMessageBox(wxWindow* parent, const wxString& text, const wxString& caption, unsigned type)
{
    if (Hook()) return Hook()(text, caption, type);
    long style = 0;
    // For example, 0x134 splits into kind 0x4, icon 0x30 and default 0x100: Yes and No, a warning
    // icon, No as the default.
    const unsigned kind = type & MB_TYPEMASK;
    switch (kind)
    {
    case MB_OKCANCEL:
        style = wxOK | wxCANCEL;
        break;
    case MB_YESNOCANCEL:
        style = wxYES_NO | wxCANCEL;
        break;
    case MB_YESNO:
        style = wxYES_NO;
        break;
    // Three and two-button kinds that wx lacks use relabelled buttons.
    case MB_ABORTRETRYIGNORE:
        style = wxYES_NO | wxCANCEL;
        break;
    case MB_RETRYCANCEL:
        style = wxOK | wxCANCEL;
        break;
    // MB_OK and any unlisted kind, such as 0x7, get a lone OK button.
    default:
        style = wxOK;
        break;
    }
    // The icons are values, not separate flags: 0x30 contains the bits of 0x10 and 0x20, so the
    // masked field is compared whole.
    switch (type & MB_ICONMASK)
    {
    case MB_ICONHAND:
        style |= wxICON_ERROR;
        break;
    case MB_ICONQUESTION:
        style |= wxICON_QUESTION;
        break;
    case MB_ICONEXCLAMATION:
        style |= wxICON_WARNING;
        break;
    case MB_ICONASTERISK:
        style |= wxICON_INFORMATION;
        break;
    default:
        style |= wxICON_NONE;
        break;
    }
    // The second button as the default: No of the Yes/No kinds.
    if ((type & MB_DEFMASK) == MB_DEFBUTTON2 && (kind == MB_YESNO || kind == MB_YESNOCANCEL))
        style |= wxNO_DEFAULT;
    wxMessageDialog dlg(parent, text, caption, style);
    if (kind == MB_ABORTRETRYIGNORE)
        dlg.SetYesNoCancelLabels(_("&Abort"), _("&Retry"), _("&Ignore"));
    else if (kind == MB_RETRYCANCEL)
        dlg.SetOKCancelLabels(_("&Retry"), wxID_CANCEL);
    int r = dlg.ShowModal();
    // Relabelled buttons still return the stock wx ids, so these two kinds are mapped before the
    // switch, which would turn Abort into IDYES. The order must match the labels set above.
    if (kind == MB_ABORTRETRYIGNORE)
        return r == wxID_YES ? IDABORT : r == wxID_NO ? IDRETRY : IDIGNORE;
    if (kind == MB_RETRYCANCEL) return r == wxID_OK ? IDRETRY : IDCANCEL;
    switch (r)
    {
    case wxID_OK:
        return IDOK;
    case wxID_YES:
        return IDYES;
    case wxID_NO:
        return IDNO;
    default:
        return IDCANCEL;
    }
}
} // namespace guiplatform
