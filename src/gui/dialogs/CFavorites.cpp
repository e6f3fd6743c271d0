/*
 * Translates favorites between their stored text and the list's entries, and edits that list. The
 * constructor loads the stored slots into m_List, OnAdd and OnEdit pass an entry through RunEdit
 * and put the result back, and WriteSlots turns the list into stored text again. Until then the
 * changes live in m_List alone. The expand path travels in an entry's extra field, which is never
 * handed to the form.
 */
#include "CFavorites.h"

#include "CFavEditDlg.h"
#include "CQxAppState.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/utils.h>

using namespace guiplatform;

namespace
{
const CQxEntryEditor::FileTexts& FavoritesFile()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid
    // for the base class.
    static const CQxEntryEditor::FileTexts texts = {std::wstring(),
                                                    IDS_FAVORITES_FILE_USER_LINE,
                                                    IDS_FAVORITES_FILE_NAME,
                                                    IDS_FAVORITES_EXPORT_TITLE,
                                                    IDS_FAVORITES_IMPORT_TITLE,
                                                    IDS_FAVORITES_EXPORTED,
                                                    IDS_FAVORITES_IMPORTED,
                                                    IDS_FAVORITES_IMPORT_DROPPED,
                                                    IDS_FAVORITES_IMPORT_FULL};
    return texts;
}
} // namespace

// For example "srv:1666 ws bob@Team#Home" gives the text "srv:1666 ws bob", a tab and "Home", with
// "Team" as extra. A submenu's text is its name and is not searched for separators.
CQxEntryList::Entry CFavorites::FromStored(const std::wstring& stored, bool subMenu)
{
    CQxEntryList::Entry entry;
    entry.subMenu = subMenu;
    if (subMenu)
    {
        entry.text = stored;
        return entry;
    }
    // The description is split off before the "@" is looked for, so an "@" within the description
    // stays there.
    const size_t hash = stored.find(L'#');
    std::wstring head = stored.substr(0, hash);
    const std::wstring description =
        hash == std::wstring::npos ? std::wstring() : stored.substr(hash + 1);
    const size_t at = head.find(L'@');
    if (at != std::wstring::npos)
    {
        entry.extra = head.substr(at + 1);
        head.erase(at);
    }
    entry.text = description.empty() ? head : head + L"\t" + description;
    return entry;
}

// The reverse of FromStored: the tab becomes "#", and the expand path goes between the connection
// and the description, where FromStored looks for it.
std::wstring CFavorites::ToStored(const CQxEntryList::Entry& entry)
{
    if (entry.subMenu) return entry.text;
    const size_t tab = entry.text.find(L'\t');
    std::wstring out = entry.text.substr(0, tab);
    if (!entry.extra.empty()) out += L"@" + entry.extra;
    // A tab with nothing after it writes no "#".
    if (tab != std::wstring::npos && tab + 1 < entry.text.size())
        out += L"#" + entry.text.substr(tab + 1);
    return out;
}

CFavorites::CFavorites(wxWindow* parent)
    : CQxEntryEditor(parent, IDD_FAVORITES, CQxSettings::kFavoriteSlots, FavoritesFile())
{
    // The stored slots, gaps closed.
    std::vector<CQxEntryList::Entry> entries;
    if (CQxAppState* app = GetAppState())
        for (int i = 0; i < CQxSettings::kFavoriteSlots; ++i)
        {
            const std::wstring text = app->m_Settings.GetFavoriteMenuName(i);
            // Empty slots are skipped, so an entry's place in the list can be lower than its slot
            // number; WriteSlots stores it at the new place.
            if (!text.empty())
                entries.push_back(FromStored(text, app->m_Settings.GetFavoriteIsSubMenu(i) != 0));
        }
    m_List.Load(std::move(entries));
}

// The request is written back only after OK, so a cancelled edit leaves the caller's values as
// they were.
bool CFavorites::RunEdit(EditRequest& request)
{
    if (m_EditEntry) return m_EditEntry(request);
    CFavEditDlg dialog(this);
    dialog.SetCaption(request.caption);
    dialog.SetEntry(request.entry);
    dialog.SetSubMenu(request.subMenu);
    dialog.SetMode(request.mode);
    dialog.SetAllowSubMenu(request.allowSubMenu);
    if (dialog.DoModal() != IDOK) return false;
    request.entry = dialog.GetEntry();
    request.subMenu = dialog.IsSubMenuChosen();
    return true;
}

void CFavorites::OnAdd()
{
    if (m_List.SubMenus() >= kMaxSubMenus || m_List.Full()) return;
    EditRequest request;
    request.caption = LoadStringResource(IDS_FAVORITES_ADD_CAPTION);
    // The form opens on the submenu kind but leaves both open, so the flag that comes back decides
    // what is added. A new entry has no expand path.
    request.subMenu = true;
    request.mode = CFavEditDlg::kFreeKind;
    request.allowSubMenu = true;
    if (!RunEdit(request) || request.entry.empty()) return;
    const int index = m_List.Add({request.entry, request.subMenu, std::wstring()});
    FillList();
    Select(index);
}

void CFavorites::OnEdit()
{
    if (!HasCurrent())
    {
        wxBell();
        return;
    }
    // A copy of the whole entry is edited, so that its expand path survives although the form
    // returns only the text and the kind.
    CQxEntryList::Entry entry = m_List.At(m_nCurrent);
    EditRequest request;
    request.caption = LoadStringResource(IDS_FAVORITE_EDIT_CAPTION);
    request.entry = entry.text;
    request.subMenu = entry.subMenu;
    request.mode = entry.subMenu ? CFavEditDlg::kNoConnection : CFavEditDlg::kNoSubMenu;
    // A heading already counts among the 16, so editing one stays allowed when the limit is
    // reached.
    request.allowSubMenu = m_List.SubMenus() < kMaxSubMenus || entry.subMenu;
    if (!RunEdit(request) || request.entry.empty()) return;
    entry.text = request.entry;
    entry.subMenu = request.subMenu;
    // The row number is held across the refill, so that the same entry is selected again
    // afterwards.
    const int keep = m_nCurrent;
    m_List.Replace(keep, entry);
    FillList();
    Select(keep);
}

// Writes every slot, not just the used ones: with 3 entries, slots 3 and up are cleared, which
// removes favorites deleted from the list. The result counts refused writes, and a slot can add
// two, one for its name and one for its kind.
int CFavorites::WriteSlots()
{
    CQxAppState* app = GetAppState();
    if (!app) return 0;
    CQxSettings& s = app->m_Settings;
    int failed = 0;
    for (int i = 0; i < CQxSettings::kFavoriteSlots; ++i)
    {
        const bool used = i < m_List.Count();
        const CQxEntryList::Entry entry = used ? m_List.At(i) : CQxEntryList::Entry();
        failed += !s.SetFavoriteMenuName(i, used ? ToStored(entry) : std::wstring());
        failed += !s.SetFavoriteIsSubMenu(i, used && entry.subMenu ? 1 : 0);
    }
    return failed;
}
