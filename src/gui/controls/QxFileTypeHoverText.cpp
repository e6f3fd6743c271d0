/*
 * Turns the file type in a tree label into readable words for the hover text. ParseFileTypeText
 * splits the label into parts; the base word comes first, then storage, keywords and the remaining
 * modifiers in a fixed order, and the closing bracket last.
 */
#include "QxFileTypeHoverText.h"

#include "QxFileHelpers.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

wxString FileTypeHoverText(const wxString& itemText, FileTypeLabel label)
{
    CQxFileTypeParts parts;
    // Left as it is when the brackets name no base.
    parts.base = label == FileTypeLabel::kDepot ? -1 : 0;
    ParseFileTypeText(itemText.ToStdWstring(), parts);
    // Indexed by parts.base, so the order must match the parser's numbers. A base of -1, or of 7
    // and above, reads unknown.
    static const wchar_t* const kBases[] = {L"  <text",     L"  <binary", L"  <symlink",
                                            L"  <resource", L"  <apple",  L"  <unicode",
                                            L"  <utf16"};
    const int bases = int(sizeof kBases / sizeof kBases[0]);
    wxString type = parts.base >= 0 && parts.base < bases ? kBases[parts.base] : L"  <unknown";
    // Storage 1 is left unsaid for base 1 (binary), and storage 2 for base 0 (text) below; storage
    // 3 is named for any base.
    if (parts.storage == 1 && parts.base != 1)
        type += LoadStringResource(IDS_DEPOT_HOVER_COMPRESSED);
    if (parts.storage == 2 && parts.base != 0) type += LoadStringResource(IDS_DEPOT_HOVER_DELTAS);
    if (parts.storage == 3) type += LoadStringResource(IDS_DEPOT_HOVER_FULL);
    if (parts.oldKeywords)
        type += LoadStringResource(IDS_DEPOT_HOVER_OLD_KEYWORDS);
    else if (parts.keywords)
        type += LoadStringResource(IDS_DEPOT_HOVER_KEYWORDS);
    if (parts.writable) type += LoadStringResource(IDS_DEPOT_HOVER_WRITABLE);
    if (parts.executable) type += LoadStringResource(IDS_DEPOT_HOVER_EXECUTABLE);
    if (parts.exclusive) type += LoadStringResource(IDS_DEPOT_HOVER_EXCLUSIVE);
    // The revision count appears for a pending label with two or more kept; a count of 1, or a
    // depot label, gets the plain head-only words.
    if (parts.headOnly)
        type += label == FileTypeLabel::kPending && parts.keptRevs > 1
                    ? FormatStringResource(IDS_PENDING_TYPE_KEPT_REVISIONS,
                                           {wxString::Format("%d", parts.keptRevs)})
                    : LoadStringResource(IDS_DEPOT_HOVER_HEAD_ONLY);
    if (parts.unknownModifier) type += LoadStringResource(IDS_DEPOT_HOVER_OTHER_MODIFIER);
    type += L">";
    return type;
}
