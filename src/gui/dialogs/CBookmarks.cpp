/*
 * Loads the stored bookmark slots into the list kept by the entry editor base, lets the user add
 * headings and edit entries there, and writes the whole list back when the slots are saved.
 * Bookmark texts change form at both ends: Held on the way in, Stored on the way out, while
 * headings pass unchanged. Adding and editing both change m_List first, then refill the view and
 * select the entry again by its index.
 */
#include "CBookmarks.h"

#include "CBookMarkAdd.h"
#include "CQxAppState.h"
#include "CQxMenuListFile.h"
#include "CToolsAdd.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/utils.h>

using namespace guiplatform;

namespace
{
// The function-local static outlives every dialog, so the constructor can hand the base a
// reference to it. The values are matched by position, so their order must follow the fields of
// FileTexts.
const CQxEntryEditor::FileTexts& BookmarksFile()
{
    static const CQxEntryEditor::FileTexts texts = {CQxMenuListFile::kBookmarksHeader,
                                                    IDS_BOOKMARKS_FILE_USER_LINE,
                                                    IDS_BOOKMARKS_FILE_NAME,
                                                    IDS_BOOKMARKS_EXPORT_TITLE,
                                                    IDS_BOOKMARKS_IMPORT_TITLE,
                                                    IDS_BOOKMARKS_EXPORTED,
                                                    IDS_BOOKMARKS_IMPORTED,
                                                    IDS_BOOKMARKS_IMPORT_DROPPED,
                                                    IDS_BOOKMARKS_IMPORT_FULL};
    return texts;
}

// The list's form: the first "#" as a tab; and back.
std::wstring Held(std::wstring text)
{
    // Only the first mark changes: "//a/b#note#2" becomes "//a/b", a tab, then "note#2". A text
    // without "#" is returned as it came.
    const size_t hash = text.find(L'#');
    if (hash != std::wstring::npos) text[hash] = L'\t';
    return text;
}

std::wstring Stored(std::wstring text)
{
    // Undoes Held for the first tab only, so any later "#" in the description is left alone.
    const size_t tab = text.find(L'\t');
    if (tab != std::wstring::npos) text[tab] = L'#';
    return text;
}
} // namespace

CBookmarks::CBookmarks(wxWindow* parent)
    : CQxEntryEditor(parent, IDD_BOOKMARKS, CQxSettings::kBookmarkSlots, BookmarksFile())
{
    std::vector<CQxEntryList::Entry> entries;
    if (CQxAppState* app = GetAppState())
        for (int i = 0; i < CQxSettings::kBookmarkSlots; ++i)
        {
            const std::wstring text = app->m_Settings.GetBookmarkMenuName(i);
            // Skipping empty slots closes gaps: slots 0 and 2 become entries 0 and 1, and
            // WriteSlots later stores them in slots 0 and 1.
            if (text.empty()) continue;
            const bool heading = app->m_Settings.GetBookmarkIsSubMenu(i) != 0;
            entries.push_back({heading ? text : Held(text), heading, std::wstring()});
        }
    m_List.Load(std::move(entries));
}

void CBookmarks::UpdateButtons()
{
    // The base runs first, because the states set below must be the ones that stand.
    CQxEntryEditor::UpdateButtons();
    const bool any = m_List.Count() > 0;
    for (uint32_t id : {IDC_ENTRY_EDITOR_EDIT, IDC_ENTRY_EDITOR_DELETE, IDC_ENTRY_EDITOR_EXPORT})
        if (wxWindow* button = FindWindow(CommandIds::ToWx(id))) button->Enable(any);
    if (wxWindow* up = FindWindow(CommandIds::ToWx(IDC_ENTRY_EDITOR_UP)))
        up->Enable(HasCurrent() && m_nCurrent > 0);
    // The last entry cannot go down: with 3 entries and index 2 current, 2 + 1 < 3 is false.
    if (wxWindow* down = FindWindow(CommandIds::ToWx(IDC_ENTRY_EDITOR_DOWN)))
        down->Enable(HasCurrent() && m_nCurrent + 1 < m_List.Count());
}

bool CBookmarks::AskName(const wxString& caption, std::wstring& name)
{
    // A callback, when set, replaces the form entirely; name goes in as the preset and comes back
    // as the answer.
    if (m_AskName) return m_AskName(caption, name);
    CToolsAdd dialog(this);
    dialog.m_Caption = caption;
    dialog.m_Name = name;
    dialog.m_bIsSubMenu = true;
    dialog.m_Mode = CToolsAdd::kKindHidden;
    if (dialog.DoModal() != IDOK) return false;
    name = dialog.GetNameText();
    return true;
}

bool CBookmarks::EditBookmark(std::wstring& text)
{
    if (m_EditBookmark) return m_EditBookmark(text);
    CBookMarkAdd dialog(this);
    dialog.m_Caption = LoadStringResource(IDS_DEPOT_BOOKMARK_ADD_TITLE);
    dialog.m_Label = LoadStringResource(IDS_DEPOT_BOOKMARK_ADD_TEXT);
    dialog.m_Bookmark = text;
    dialog.m_Mode = CBookMarkAdd::kKindHidden;
    if (dialog.DoModal() != IDOK) return false;
    text = dialog.GetBookmark();
    return true;
}

void CBookmarks::OnAdd()
{
    // Checked before the name is asked, so the user is not made to type a heading that could not
    // be added.
    if (m_List.SubMenus() >= kMaxSubMenus || m_List.Full()) return;
    std::wstring name;
    if (!AskName(LoadStringResource(IDS_BOOKMARKS_ADD_HEADING), name) || name.empty()) return;
    const int index = m_List.Add({name, true, std::wstring()});
    FillList();
    Select(index);
}

void CBookmarks::OnEdit()
{
    if (!HasCurrent())
    {
        wxBell();
        return;
    }
    // Works on a copy, so a cancelled form or an emptied text leaves the list as it was.
    CQxEntryList::Entry entry = m_List.At(m_nCurrent);
    std::wstring text = entry.subMenu ? entry.text : Stored(entry.text);
    const bool done = entry.subMenu
                          ? AskName(LoadStringResource(IDS_BOOKMARKS_RENAME_HEADING), text)
                          : EditBookmark(text);
    if (!done || text.empty()) return;
    entry.text = entry.subMenu ? text : Held(text);
    // Saved before FillList, so that the selection does not depend on what refilling does to
    // m_nCurrent.
    const int keep = m_nCurrent;
    m_List.Replace(keep, entry);
    FillList();
    Select(keep);
}

int CBookmarks::WriteSlots()
{
    CQxAppState* app = GetAppState();
    if (!app) return 0;
    CQxSettings& s = app->m_Settings;
    int failed = 0;
    // Goes through every slot, not just the used ones: those past the end of the list get an empty
    // name and flag 0, otherwise deleted entries would come back at the next load. The result
    // counts failed setters, so one slot can add up to 2.
    for (int i = 0; i < CQxSettings::kBookmarkSlots; ++i)
    {
        const bool used = i < m_List.Count();
        const CQxEntryList::Entry entry = used ? m_List.At(i) : CQxEntryList::Entry();
        failed += !s.SetBookmarkMenuName(i, !used           ? std::wstring()
                                            : entry.subMenu ? entry.text
                                                            : Stored(entry.text));
        failed += !s.SetBookmarkIsSubMenu(i, used && entry.subMenu ? 1 : 0);
    }
    return failed;
}
