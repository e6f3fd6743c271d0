// The language module as the window code sees it: texts, menus, dialog
// templates and images by number.
//
// XRC objects are named after their numbers: "dlg280", "menu128",
// controls "ctl1301", items "cmd32771", images "bmp402". Before the
// module's document is loaded every such name is registered with its
// number's wx id (CommandIds), so that FindWindow(ToWx(1301)) and event
// tables see the given ids.
#pragma once

#include "LanguageModule.h"

#include <wx/bitmap.h>
#include <wx/menu.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

class wxDialog;
class wxWindow;

namespace guiplatform
{
// The module that LoadStringResource and the rest read ("the current
// resource handle"); null before the start loads one.
LanguageModule* CurrentLanguageModule();
void SetCurrentLanguageModule(LanguageModule* module);

// String id of the current module; empty when there is none.
wxString LoadStringResource(uint32_t id);
// A command's tooltip: the text after its prompt's line break (the whole
// text when it has none).
wxString LoadToolTipResource(uint32_t command);
// String id filled with %1, %2 ... inserts.
wxString FormatStringResource(uint32_t id, const std::vector<wxString>& inserts);
wxString FormatInserts(const wxString& format, const std::vector<wxString>& inserts);

// Registers the numbered names of module's XRC document and loads it
// into wxXmlResource. False with a reason when the document does not
// parse, a name already stands for another id, or wx refuses it.
bool LoadXrcResources(const LanguageModule& module, std::string& error);
// Drops what LoadXrcResources loaded.
void UnloadXrcResources();
// Registers an XRC name "<prefix><number>" with its number's wx id and
// returns that id; wxID_NONE when the name is not of that form. A name
// registered before keeps its id (GetXRCID tells).
int RegisterNumberedName(const std::string& name);

wxMenuBar* LoadMenuBarResource(uint32_t id);
wxMenu* LoadMenuResource(uint32_t id);
bool LoadDialogResource(wxDialog* dialog, wxWindow* parent, uint32_t id);
// Puts control in the place of the dialog template's placeholder (an
// "unknown" object named placeholder), shown as soon as the dialog is.
// Made in the placeholder's window (the dialog), it is not moved. False
// when the template has no such placeholder.
bool AttachDialogControl(wxWindow* dialog, const wxString& placeholder, wxWindow* control);
// PNG image id of the current module; invalid when there is none.
wxBitmap LoadBitmapResource(uint32_t id);
} // namespace guiplatform
