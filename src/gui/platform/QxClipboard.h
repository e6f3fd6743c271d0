// The clipboard's text, as the panes and dialogs copy it.
#pragma once

#include <wx/string.h>

namespace guiplatform
{
// The text becomes the clipboard's content; an empty text leaves the
// clipboard as it was. User-interface thread.
void CopyTextToClipboard(const wxString& text);
} // namespace guiplatform
