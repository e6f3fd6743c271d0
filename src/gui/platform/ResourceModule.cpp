#include "ResourceModule.h"

#include "CQxDialogXmlHandler.h"
#include "CommandIds.h"
#include "MessageFormat.h"

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xh_bttn.h>
#include <wx/xrc/xh_chckb.h>
#include <wx/xrc/xh_menu.h>
#include <wx/xrc/xh_radbt.h>
#include <wx/xrc/xh_sizer.h>
#include <wx/xrc/xh_sttxt.h>
#include <wx/xrc/xh_text.h>
#include <wx/xrc/xh_unkwn.h>
#include <wx/xrc/xmlres.h>

#include <atomic>
#include <memory>

namespace guiplatform
{
namespace
{
std::atomic<LanguageModule*> currentModule{nullptr};
const char kXrcDocumentName[] = "quorl-language-module";
const char* const kPrefixes[] = {"dlg", "menu", "ctl", "cmd", "bmp"};

bool RegisterTree(const wxXmlNode* node, std::string& error)
{
    for (; node; node = node->GetNext())
    {
        if (node->GetType() != wxXML_ELEMENT_NODE) continue;
        wxString name;
        if (node->GetAttribute("name", &name))
        {
            std::string n = name.utf8_string();
            int wanted = RegisterNumberedName(n);
            if (wanted != wxID_NONE && wxXmlResource::GetXRCID(name) != wanted)
            {
                error = "XRC name " + n + " already stands for another id";
                return false;
            }
        }
        if (!RegisterTree(node->GetChildren(), error)) return false;
    }
    return true;
}
} // namespace

LanguageModule* CurrentLanguageModule()
{
    return currentModule.load(std::memory_order_relaxed);
}

void SetCurrentLanguageModule(LanguageModule* module)
{
    currentModule.store(module, std::memory_order_relaxed);
}

wxString LoadStringResource(uint32_t id)
{
    LanguageModule* m = CurrentLanguageModule();
    const char* text = m ? m->String(id) : nullptr;
    return text ? wxString::FromUTF8(text) : wxString();
}

wxString LoadToolTipResource(uint32_t command)
{
    const wxString text = LoadStringResource(command);
    const int nl = text.Find('\n');
    return nl == wxNOT_FOUND ? text : text.Mid(nl + 1);
}

wxString FormatInserts(const wxString& format, const std::vector<wxString>& inserts)
{
    std::vector<std::string> narrow;
    narrow.reserve(inserts.size());
    for (const wxString& s : inserts)
        narrow.push_back(s.utf8_string());
    return wxString::FromUTF8(guiplatform::FormatInserts(format.utf8_string(), narrow));
}

wxString FormatStringResource(uint32_t id, const std::vector<wxString>& inserts)
{
    return FormatInserts(LoadStringResource(id), inserts);
}

int RegisterNumberedName(const std::string& name)
{
    for (const char* prefix : kPrefixes)
    {
        std::string p(prefix);
        if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0) continue;
        uint32_t n = 0;
        for (size_t i = p.size(); i < name.size(); ++i)
        {
            if (name[i] < '0' || name[i] > '9' || n > 100000) return wxID_NONE;
            n = n * 10 + static_cast<uint32_t>(name[i] - '0');
        }
        int id = CommandIds::ToWx(n);
        if (id == wxID_NONE) return wxID_NONE;
        wxXmlResource::GetXRCID(wxString::FromUTF8(name), id);
        return id;
    }
    return wxID_NONE;
}

bool LoadXrcResources(const LanguageModule& module, std::string& error)
{
    std::string_view text = module.Xrc();
    if (text.empty())
    {
        error = "the language module has no menus or dialogs";
        return false;
    }
    wxMemoryInputStream in(text.data(), text.size());
    auto doc = std::make_unique<wxXmlDocument>();
    if (!doc->Load(in, "UTF-8") || !doc->GetRoot())
    {
        error = "the language module's XRC document does not parse";
        return false;
    }
    if (!RegisterTree(doc->GetRoot()->GetChildren(), error)) return false;
    wxXmlResource* res = wxXmlResource::Get();
    // Made anew on each load, so that reloading does not pile them up.
    // Every object of a template asks the handlers in turn which one
    // makes it; the kinds the templates use most answer first, the full
    // set behind them for the rest.
    res->ClearHandlers();
    res->InitAllHandlers();
    res->InsertHandler(new wxUnknownWidgetXmlHandler);
    res->InsertHandler(new wxMenuXmlHandler);
    res->InsertHandler(new CQxDialogXmlHandler);
    res->InsertHandler(new wxTextCtrlXmlHandler);
    res->InsertHandler(new wxCheckBoxXmlHandler);
    res->InsertHandler(new wxStaticTextXmlHandler);
    res->InsertHandler(new wxRadioButtonXmlHandler);
    res->InsertHandler(new wxButtonXmlHandler);
    res->InsertHandler(new wxSizerXmlHandler);
    res->Unload(kXrcDocumentName);
    if (!res->LoadDocument(doc.release(), kXrcDocumentName))
    {
        error = "wxWidgets refused the language module's XRC document";
        return false;
    }
    return true;
}

void UnloadXrcResources()
{
    wxXmlResource::Get()->Unload(kXrcDocumentName);
}

wxMenuBar* LoadMenuBarResource(uint32_t id)
{
    return wxXmlResource::Get()->LoadMenuBar(nullptr, "menu" + std::to_string(id));
}

wxMenu* LoadMenuResource(uint32_t id)
{
    return wxXmlResource::Get()->LoadMenu("menu" + std::to_string(id));
}

bool LoadDialogResource(wxDialog* dialog, wxWindow* parent, uint32_t id)
{
    return wxXmlResource::Get()->LoadDialog(dialog, parent, "dlg" + std::to_string(id));
}

bool AttachDialogControl(wxWindow* dialog, const wxString& placeholder, wxWindow* control)
{
    wxWindow* holder = dialog->FindWindow(placeholder + "_container");
    if (!holder) return false;
    wxSizer* sizer = holder->GetContainingSizer();
    if (sizer && control->GetParent() == holder->GetParent())
    {
        // The control takes the placeholder's place in its sizer and in the
        // tab order, with its name, id and the size the template gives it
        // as its least (a part it leaves open, the control's own). A move
        // into the placeholder re-made the control's native windows, most
        // of a list dialog's set-up.
        control->SetName(placeholder);
        control->SetId(wxXmlResource::GetXRCID(placeholder));
        wxSize least = holder->GetMinSize();
        const wxSize own = control->GetMinSize();
        if (least.x == wxDefaultCoord) least.x = own.x;
        if (least.y == wxDefaultCoord) least.y = own.y;
        control->SetMinSize(least);
        if (!sizer->Replace(holder, control)) return false;
        control->MoveAfterInTabOrder(holder);
        control->Show(holder->IsShown());
        holder->Destroy();
        return true;
    }
    // A control moved into a window the toolkit already counts as visible
    // is hidden there and only shown in a later idle step; a modal dialog
    // draws and runs its first steps before one, with the control blank.
    // Moved into the placeholder while that is hidden, it stays shown.
    const bool shown = holder->IsShown();
    holder->Hide();
    const bool attached = wxXmlResource::Get()->AttachUnknownControl(placeholder, control, dialog);
    holder->Show(shown);
    return attached;
}

wxBitmap LoadBitmapResource(uint32_t id)
{
    LanguageModule* m = CurrentLanguageModule();
    std::string_view png = m ? m->Bitmap(id) : std::string_view();
    if (png.empty()) return wxBitmap();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream in(png.data(), png.size());
    wxImage image(in, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}
} // namespace guiplatform
