#include "CQxDialogXmlHandler.h"

#include <wx/dialog.h>

wxObject* CQxDialogXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(dialog, wxDialog);
    // A size in dialog units needs the window's font, so such a size is
    // read once the window is made.
    const bool hasSize = HasParam("size");
    const bool inPixels = hasSize && !GetParamValue("size").Trim().EndsWith("d");
    const wxSize size = inPixels ? GetSize("size") : wxDefaultSize;
    dialog->Create(m_parentAsWindow, GetID(), GetText("title"), wxDefaultPosition, size,
                   GetStyle("style", wxDEFAULT_DIALOG_STYLE), GetName());
    if (hasSize) dialog->SetClientSize(inPixels ? size : GetSize("size", dialog));
    if (HasParam("pos")) dialog->Move(GetPosition());
    if (HasParam("icon")) dialog->SetIcons(GetIconBundle("icon", wxART_FRAME_ICON));
    SetupWindow(dialog);
    CreateChildren(dialog);
    if (GetBool("centered", false)) dialog->Centre();
    return dialog;
}
