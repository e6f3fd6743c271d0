// CMainFrame: the bookmarks and favorites menus: their builds from the
// stored slots, choosing an entry, adding the current connection to the
// favorites, and the two list editors.
#include "CBookmarks.h"
#include "CFavEditDlg.h"
#include "CFavorites.h"
#include "CMainFrame.h"
#include "CPanePlaceholder.h"
#include "CQxPaneView.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/menu.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <functional>
#include <memory>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
// Turns a flat list of stored slots into the bookmarks and favorites menus and acts on the entry
// chosen. A heading slot opens a submenu for the slots after it, up to the next heading. Entries
// are numbered from 1 straight through the top level and the submenus, and a command id carries
// that number, so NumberedEntryText must walk the slots exactly as BuildUserMenu does. The
// handlers read the chosen text from the settings, not from the menu, so a menu has to be rebuilt
// once its slots change, as the add command and the list editors do.
struct MenuSource
{
    int slots;
    // The callers pass the size of the array that receives the popups, which keeps the index into
    // it in range. Headings past the limit are left out together with their entries.
    size_t subMenuLimit;
    // Entry n has the command base + n with n from 1, so base itself belongs to no entry.
    uint32_t base;
    uint32_t hintId;
    // An empty text marks an unused slot, which takes no number. When slot 0 is empty the whole
    // list counts as empty, whatever the later slots hold.
    std::function<std::wstring(int)> text;
    std::function<bool(int)> heading;
};

std::wstring LeftTrimmed(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t");
    return first == std::wstring::npos ? std::wstring() : text.substr(first);
}

// The blanks that stand for a tab before a description, as in the recent
// connections' labels.
constexpr const wchar_t* kDescriptionGap = L"    ";

// The entry, its "#" description after the gap, then a tab and the key
// hint for the first ten: GTK reads all that follows a tab as the item's
// accelerator, so nothing but the hint may.
std::wstring EntryLabel(int n, std::wstring text, uint32_t hintId)
{
    const size_t hash = text.find(L'#');
    if (hash != std::wstring::npos) text.replace(hash, 1, kDescriptionGap);
    if (n > 10) return text;
    // The tenth entry shows the digit 0. Blanks and tabs at the front of the hint are cut because
    // the tab that must precede it is added here.
    const std::wstring hint =
        FormatStringResource(hintId, {std::to_wstring(n == 10 ? 0 : n)}).ToStdWstring();
    return text + L"\t" + LeftTrimmed(hint);
}

// The stored text of entry n (1-based) as BuildUserMenu numbers the
// entries; empty when there is none. The label cannot be read back for
// it: there the description follows the entry after blanks alone.
std::wstring NumberedEntryText(const MenuSource& src, int wanted)
{
    if (src.text(0).empty()) return {};
    int n = 1, i = 0;
    size_t made = 0;
    // Each pass covers one level; the first is the top level and has no heading to step over. With
    // the slots "A", "", heading "H", "B", the first pass counts A as 1 and passes over the empty
    // slot, and the second steps over H and counts B as 2.
    for (bool top = true; i < src.slots; top = false)
    {
        if (!top)
        {
            if (made++ == src.subMenuLimit) break;
            ++i; // the heading
        }
        for (; i < src.slots && !src.heading(i); ++i)
        {
            const std::wstring text = src.text(i);
            if (text.empty()) continue;
            if (n++ == wanted) return text;
        }
    }
    return {};
}

// The entry without its description, as the choosers read it.
std::wstring WithoutDescription(const std::wstring& text)
{
    return text.substr(0, text.find(L'#'));
}

// Builds menu after its fixed items from source; the popups made go to
// subMenus in order.
template <size_t N>
void BuildUserMenu(wxMenu* menu, int& fixed, std::array<wxMenu*, N>& subMenus,
                   const MenuSource& src)
{
    if (!menu) return;
    // A negative value means the menu has not been built yet, so it must hold just its fixed items
    // at that moment. Later builds delete everything behind that count, the separator included.
    if (fixed < 0) fixed = int(menu->GetMenuItemCount());
    while (int(menu->GetMenuItemCount()) > fixed)
        menu->Destroy(menu->FindItemByPosition(size_t(fixed)));
    // Destroy deletes the old popups along with their items, so the kept pointers are cleared
    // before the empty-list return can leave them dangling.
    subMenus.fill(nullptr);
    if (src.text(0).empty()) return;
    menu->AppendSeparator();
    int n = 1;
    // Numbering goes on from one call to the next through n. On return i stands at a heading or at
    // the end of the slots, which the loop below relies on.
    auto walk = [&](wxMenu* into, int& i)
    {
        for (; i < src.slots && !src.heading(i); ++i)
        {
            const std::wstring text = src.text(i);
            if (text.empty()) continue;
            into->Append(ToWx(src.base + uint32_t(n)), EntryLabel(n, text, src.hintId));
            ++n;
        }
    };
    int i = 0;
    walk(menu, i);
    size_t made = 0;
    while (i < src.slots)
    {
        if (made == src.subMenuLimit) break;
        const std::wstring heading = src.text(i);
        auto* popup = new wxMenu;
        ++i;
        walk(popup, i);
        menu->AppendSubMenu(popup, heading);
        subMenus[made++] = popup;
    }
}

// The favorite's slot text without its expand path ("@" up to "#").
std::wstring FavoriteMenuText(std::wstring text)
{
    // "srv:1 ws ann@//a/b#Main" becomes "srv:1 ws ann#Main". An "@" behind the "#" belongs to the
    // description and stays.
    const size_t at = text.find(L'@');
    const size_t hash = text.find(L'#');
    if (at != std::wstring::npos && (hash == std::wstring::npos || at < hash))
        text.erase(at, (hash == std::wstring::npos ? text.size() : hash) - at);
    return text;
}

// A pop-up copy of a menu-bar menu (one in the bar cannot pop up).
wxMenu* CopyMenu(wxMenu* source)
{
    // The caller owns the copy. Its items keep their command ids, so a choice from it sends the
    // same command as the item in the bar.
    auto* copy = new wxMenu;
    for (wxMenuItem* item : source->GetMenuItems())
    {
        if (item->IsSeparator())
            copy->AppendSeparator();
        else if (wxMenu* sub = item->GetSubMenu())
            copy->AppendSubMenu(CopyMenu(sub), item->GetItemLabel());
        else
            copy->Append(item->GetId(), item->GetItemLabel())->Enable(item->IsEnabled());
    }
    return copy;
}

// The functions hold a reference to s, so the source must not outlive the settings.
MenuSource BookmarkSource(CQxSettings& s, size_t subMenuLimit)
{
    return {CQxSettings::kBookmarkSlots,
            subMenuLimit,
            ID_BOOKMARK_BASE,
            IDS_BOOKMARK_KEY_HINT,
            [&s](int i) { return s.GetBookmarkMenuName(i); },
            [&s](int i) { return s.GetBookmarkIsSubMenu(i) != 0; }};
}

MenuSource FavoriteSource(CQxSettings& s, size_t subMenuLimit)
{
    return {CQxSettings::kFavoriteSlots,
            subMenuLimit,
            ID_FAVORITE_BASE,
            IDS_FAVORITE_KEY_HINT,
            [&s](int i)
            {
                // A heading's text is passed on as stored. An entry loses its expand path here
                // already, so neither its label nor the parsing in OnFavorite meets it.
                return s.GetFavoriteIsSubMenu(i) ? s.GetFavoriteMenuName(i)
                                                 : FavoriteMenuText(s.GetFavoriteMenuName(i));
            },
            [&s](int i) { return s.GetFavoriteIsSubMenu(i) != 0; }};
}
} // namespace

void CMainFrame::LoadBookmarksMenu()
{
    BuildUserMenu(GetBookmarksMenu(), m_nBookmarkFixed, m_BookmarkSubMenus,
                  BookmarkSource(m_Shared.settings, m_BookmarkSubMenus.size()));
}

void CMainFrame::LoadFavoritesMenu()
{
    BuildUserMenu(GetFavoritesMenu(), m_nFavoriteFixed, m_FavoriteSubMenus,
                  FavoriteSource(m_Shared.settings, m_FavoriteSubMenus.size()));
}

void CMainFrame::ExpandDepotToPath(const std::wstring& path, int select)
{
    // Nothing happens while the depot view is of another class or has no content yet.
    if (auto* view = dynamic_cast<CQxPaneView*>(m_pDepotView))
        if (CQxPaneContent* content = view->GetPaneContent())
            content->ExpandToPath(wxString(path), select != 0);
}

namespace
{
bool IsPathBookmark(const std::wstring& text)
{
    // "//depot/a" and "C:\a" are paths; "srv:1 ws ann //depot/a" is a connection.
    return (!text.empty() && text[0] == L'/') ||
           (text.size() >= 3 && text[1] == L':' && text[2] == L'\\');
}

// One token off the front of a connection bookmark.
std::wstring PopToken(std::wstring& text, const std::wstring& current, bool user)
{
    // A star stands for the current value. For the user, the last of the three tokens, further
    // stars and blanks are dropped too, so that the text left over starts at the path.
    if (!text.empty() && text[0] == L'*')
    {
        const size_t keep = text.find_first_not_of(user ? L"* " : L" ", user ? 0 : 1);
        text = keep == std::wstring::npos ? std::wstring() : text.substr(keep);
        return current;
    }
    const size_t blank = text.find(L' ');
    // A token needs a blank behind it. Without one the result is empty and text stays as it was,
    // which OnBookmark reports as a bad connection.
    if (blank == std::wstring::npos) return {};
    std::wstring token = text.substr(0, blank);
    text = LeftTrimmed(text.substr(blank));
    return token;
}
} // namespace

void CMainFrame::OnBookmark(uint32_t id)
{
    wxMenu* menu = GetBookmarksMenu();
    wxMenuItem* item = menu ? menu->FindItem(ToWx(id)) : nullptr;
    if (!item)
    {
        wxBell();
        return;
    }
    const std::wstring label = item->GetItemLabel().ToStdWstring();
    std::wstring text = WithoutDescription(NumberedEntryText(
        BookmarkSource(m_Shared.settings, m_BookmarkSubMenus.size()), int(id - ID_BOOKMARK_BASE)));
    if (IsPathBookmark(text))
    {
        ExpandDepotToPath(text, 1);
        return;
    }
    CQxSettings& s = m_Shared.settings;
    const std::wstring curPort = s.GetPort(), curClient = s.GetClient(), curUser = s.GetUser();
    // The order is fixed, since each call shortens text. With the current client ws, "srv:1 * ann
    // //depot/a" gives srv:1, ws and ann, and leaves "//depot/a" as the path to expand.
    const std::wstring port = PopToken(text, curPort, false);
    const std::wstring client = PopToken(text, curClient, false);
    const std::wstring user = PopToken(text, curUser, true);
    if (port.empty() || client.empty() || user.empty())
    {
        guiplatform::ShowAppMessageBox(
            this, FormatStringResource(IDS_BOOKMARK_BAD_CONNECTION, {label}), guiplatform::MB_OK);
        return;
    }
    // An entry for the connection already in use only moves the depot tree; nothing is switched.
    if (port == curPort && client == curClient && user == curUser)
    {
        ExpandDepotToPath(text, 1);
        return;
    }
    if (m_UserMenuHooks.switchConnection)
        m_UserMenuHooks.switchConnection(port, client, user);
    else
    {
        // The run values change; the panes reload for them.
        if (port != curPort) s.SetPort(port, true, false, false);
        if (user != curUser) s.SetUser(user, true, false, false);
        if (client != curClient) s.SetClient(client, true, false, false);
    }
    ExpandDepotToPath(text, 1);
}

void CMainFrame::OnFavorite(uint32_t id)
{
    CQxSettings& s = m_Shared.settings;
    const std::wstring curUser = s.GetUser(), curPort = s.GetPort(), curClient = s.GetClient();
    if (m_bPaneOperation) return;
    wxMenu* menu = GetFavoritesMenu();
    wxMenuItem* item = menu ? menu->FindItem(ToWx(id)) : nullptr;
    if (!item) return;
    const std::wstring text = WithoutDescription(NumberedEntryText(
        FavoriteSource(s, m_FavoriteSubMenus.size()), int(id - ID_FAVORITE_BASE)));
    std::wstring port, client = curClient, user = curUser;
    size_t end;
    // A quoted port may hold blanks. For "my srv:1" in quotes followed by ws ann, end is 10, just
    // past the closing quote; the port loses its quotes and the rest starts at 11.
    if (!text.empty() && text[0] == L'"')
    {
        const size_t quote = text.find(L'"', 1);
        end = quote == std::wstring::npos ? 0 : quote + 1;
    }
    else
        end = text.find(L' ');
    // A text of one word is a port alone, and the client and user stay the current ones.
    if (end == std::wstring::npos)
        port = text;
    else
    {
        port = text.substr(0, end);
        const size_t a = port.find_first_not_of(L'"'), b = port.find_last_not_of(L'"');
        port = a == std::wstring::npos ? std::wstring() : port.substr(a, b - a + 1);
        const std::wstring rest = end < text.size() ? text.substr(end + 1) : std::wstring();
        const size_t blank = rest.find(L' ');
        client = rest.substr(0, blank);
        // The user is all that follows the client, further blanks included; without it the current
        // user stays.
        if (blank != std::wstring::npos) user = rest.substr(blank + 1);
    }
    if (m_UserMenuHooks.switchConnection)
        m_UserMenuHooks.switchConnection(port, client, user);
    else
        SwitchConnection(port, client, user);
}

void CMainFrame::OnAddCurrentToFavorites()
{
    CQxSettings& s = m_Shared.settings;
    const std::wstring port = s.GetPort(), client = s.GetClient(), user = s.GetUser();
    if (port.empty() || client.empty() || user.empty())
    {
        wxBell();
        return;
    }
    // In a slot "@" starts the expand path and "#" the description, so a port with either could
    // not be read back.
    if (port.find_first_of(L"@#") != std::wstring::npos)
    {
        guiplatform::ShowAppMessageBox(this, FormatStringResource(IDS_FAVORITE_BAD_PORT, {port}),
                                       guiplatform::MB_ICONWARNING);
        return;
    }
    // The quotes let OnFavorite tell a blank inside the port from the one that ends it.
    const bool quote = port.find(L' ', 1) != std::wstring::npos;
    const std::wstring connection =
        (quote ? L"\"" + port + L"\"" : port) + L" " + client + L" " + user;

    const int n = CQxSettings::kFavoriteSlots;
    // The slots are edited in these copies and written back at the end, so every early return
    // leaves the stored list untouched.
    std::vector<std::wstring> texts(static_cast<size_t>(n));
    std::vector<int> headings(static_cast<size_t>(n));
    int existing = -1, firstHeading = -1, firstEmpty = -1;
    for (int i = 0; i < n; ++i)
    {
        texts[size_t(i)] = s.GetFavoriteMenuName(i);
        headings[size_t(i)] = s.GetFavoriteIsSubMenu(i);
        if (headings[size_t(i)])
        {
            if (firstHeading < 0) firstHeading = i;
            continue;
        }
        if (texts[size_t(i)].empty())
        {
            if (firstEmpty < 0) firstEmpty = i;
            continue;
        }
        // Only the connection is compared, without description and expand path. If several slots
        // match, the last one is kept as existing.
        std::wstring bare = texts[size_t(i)];
        const size_t hash = bare.find(L'#');
        if (hash != std::wstring::npos && hash > 0) bare.erase(hash);
        const size_t at = bare.find(L'@');
        if (at != std::wstring::npos && at > 0) bare.erase(at);
        if (bare == connection)
        {
            AddStatusMessage(connection + LoadStringResource(IDS_FAVORITE_EXISTS).ToStdWstring(), 0,
                             false);
            existing = i;
        }
    }
    // A free slot is required before the dialog opens, even if the connection is already stored.
    if (firstEmpty < 0)
    {
        wxBell();
        return;
    }

    std::wstring entry = connection, expandPath;
    wxString caption;
    if (existing >= 0)
    {
        const std::wstring& old = texts[size_t(existing)];
        const size_t hash = old.find(L'#');
        const std::wstring head =
            hash != std::wstring::npos && hash > 0 ? old.substr(0, hash) : old;
        // The dialog takes the connection and the description with a tab between them. The expand
        // path is not shown there; it is held in expandPath and put back into the slot afterwards.
        if (hash != std::wstring::npos && hash > 0) entry += L"\t" + old.substr(hash + 1);
        const size_t at = head.find(L'@');
        if (at != std::wstring::npos) expandPath = head.substr(at + 1);
        caption = LoadStringResource(IDS_FAVORITE_EDIT_CAPTION);
    }
    wxString edited(entry);
    bool ok;
    if (m_UserMenuHooks.favoriteEdit)
        ok = m_UserMenuHooks.favoriteEdit(caption, edited);
    else
    {
        CFavEditDlg dialog(this);
        dialog.SetCaption(caption);
        dialog.SetEntry(edited.ToStdWstring());
        dialog.SetMode(CFavEditDlg::kNoSubMenu);
        dialog.SetFocusDescription(true);
        ok = dialog.DoModal() == guiplatform::IDOK;
        edited = dialog.GetEntry();
    }
    if (!ok || edited.empty()) return;
    const std::wstring result = edited.ToStdWstring();
    const size_t tab = result.find(L'\t');
    const std::wstring newConnection = result.substr(0, tab);
    // A slot reads connection, "@" path, "#" description, in that order, as FavoriteMenuText
    // expects.
    std::wstring slot = newConnection;
    if (!expandPath.empty()) slot += L"@" + expandPath;
    if (tab != std::wstring::npos) slot += L"#" + result.substr(tab + 1);

    int place;
    // An existing entry is overwritten only if its connection was left alone in the dialog. A
    // changed connection goes to a slot of its own and the old entry stays.
    if (existing >= 0 && newConnection == connection)
        place = existing;
    else if (firstHeading >= 0 && firstEmpty > firstHeading)
    {
        // Slots from the first heading move down as far as the first empty
        // one, so that no stored entry falls off the end.
        for (int i = firstEmpty; i > firstHeading; --i)
        {
            texts[size_t(i)] = texts[size_t(i - 1)];
            headings[size_t(i)] = headings[size_t(i - 1)];
        }
        place = firstHeading;
    }
    else
        place = firstEmpty; // before the first heading already, or no heading
    texts[size_t(place)] = slot;
    // After a move this slot still carries the flag of the heading that stood here.
    headings[size_t(place)] = 0;
    for (int i = 0; i < n; ++i)
    {
        s.SetFavoriteMenuName(i, texts[size_t(i)]);
        s.SetFavoriteIsSubMenu(i, headings[size_t(i)]);
    }
    // Must follow the writes, since the build reads the slots from the settings.
    LoadFavoritesMenu();
    std::wstring said = slot;
    std::replace(said.begin(), said.end(), L'#', L' ');
    AddStatusMessage(said + LoadStringResource(IDS_FAVORITE_ADDED).ToStdWstring(), 0, false);
}

void CMainFrame::OrganizeFavorites()
{
    CFavorites dialog(this);
    if (m_UserMenuHooks.file) dialog.m_PickFile = m_UserMenuHooks.file;
    dialog.DoModal();
    // Rebuilt however the dialog was closed; its result is not looked at.
    LoadFavoritesMenu();
}

void CMainFrame::OrganizeBookmarks()
{
    CBookmarks dialog(this);
    if (m_UserMenuHooks.file) dialog.m_PickFile = m_UserMenuHooks.file;
    dialog.DoModal();
    LoadBookmarksMenu();
}

void CMainFrame::DropUserMenu(wxAuiToolBarEvent& event)
{
    const uint32_t id = guiplatform::CommandIds::FromWx(event.GetId());
    wxMenu* menu = id == ID_BOOKMARKS   ? GetBookmarksMenu()
                   : id == ID_FAVORITES ? GetFavoritesMenu()
                                        : nullptr;
    if (!menu || !m_pToolBar)
    {
        // Leaves the event to other handlers when the button is neither of these two.
        event.Skip();
        return;
    }
    // The button's menu drops down under it.
    const wxRect rect = m_pToolBar->GetToolRect(event.GetId());
    std::unique_ptr<wxMenu> popup(CopyMenu(menu));
    // PopupMenu returns only once the menu is closed, so the count stays raised while it is open
    // and the copy outlives its use.
    ++m_nModalCount;
    m_pToolBar->PopupMenu(popup.get(), rect.GetBottomLeft());
    DecModalCount();
}

void CMainFrame::PopUserMenu(uint32_t id)
{
    // Any id but ID_BOOKMARKS gets the favorites.
    wxMenu* menu = id == ID_BOOKMARKS ? GetBookmarksMenu() : GetFavoritesMenu();
    if (!menu) return;
    std::unique_ptr<wxMenu> popup(CopyMenu(menu));
    ++m_nModalCount;
    // With no position given, the menu opens at the mouse pointer.
    PopupMenu(popup.get());
    DecModalCount();
}
