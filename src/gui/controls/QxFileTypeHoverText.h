// The file-type words of a tree's hover text, shared by the depot and
// the pending trees: the " <type>" in an item's label, read out as
// "  <binary" and the words of its storage and modifiers, then ">".
#pragma once

#include <wx/string.h>

// Whose label the text is read from.
enum class FileTypeLabel
{
    // "name #have/head <type>": brackets that name no base read unknown.
    kDepot,
    // "path#have <type> <action>": the brackets may hold the action alone,
    // which reads as text; a head-only type counts its kept revisions.
    kPending,
};

wxString FileTypeHoverText(const wxString& itemText, FileTypeLabel label);
