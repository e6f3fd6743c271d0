// Message boxes of the framework's kinds: the type is the button kind
// plus one icon, the result the button chosen.
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

namespace guiplatform
{
enum : unsigned
{
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = MB_ICONHAND,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};

enum : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// Shows the box modally; returns IDOK, IDCANCEL, ...
int ShowMessageBox(wxWindow* parent, const wxString& text, const wxString& caption, unsigned type);

// The program's own box, which gives every box its caption and default
// icon; the application installs it at start. Without one, a plain
// ShowMessageBox under the application's display name.
using AppMessageBox = std::function<int(wxWindow* parent, const wxString& text, unsigned type)>;
void SetAppMessageBox(AppMessageBox box);
int ShowAppMessageBox(wxWindow* parent, const wxString& text, unsigned type);

// For tests and for runs without anyone to answer: when set, boxes are
// handed to the hook instead of shown, and its result is returned.
using MessageBoxHook =
    std::function<int(const wxString& text, const wxString& caption, unsigned type)>;
void SetMessageBoxHook(MessageBoxHook hook);
} // namespace guiplatform
