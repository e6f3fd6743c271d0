#include "QxClipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace guiplatform
{
void CopyTextToClipboard(const wxString& text)
{
    if (text.empty() || !wxTheClipboard->Open()) return;
    // The clipboard owns the data object from here on.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}
} // namespace guiplatform
