// The file-type words of a tree's hover text, shared by the depot and
// the pending trees: the " <type>" in an item's label, read out as
// "  <binary" and the words of its storage and modifiers, then ">".
#pragma once

#include <wx/string.h>

// keptRevisions: a head-only type names how many revisions it keeps when
// that is more than one. A type whose base is not known reads "<unknown".
wxString FileTypeHoverText(const wxString& itemText, bool keptRevisions);
