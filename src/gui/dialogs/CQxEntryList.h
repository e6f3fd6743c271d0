// CQxEntryList: the entries of a menu editor (tools, bookmarks,
// favorites): slots filled from the first with no gap, each an item or a
// submenu heading. Items before the first heading are the menu's own;
// each heading opens a submenu holding the items after it up to the next
// one. The list keeps the heading count and the first heading's index
// (the sentinel, one past the slots, when there is none) through adds,
// edits, moves and removals. Any thread; no window.
#pragma once

#include <string>
#include <vector>

class CQxEntryList
{
public:
    struct Entry
    {
        std::wstring text;
        bool subMenu = false;
        // What the entry carries besides its text (a favorite's expand
        // path); moves with it.
        std::wstring extra;
    };

    explicit CQxEntryList(int slots) : m_Slots(slots), m_FirstSubMenu(slots + 1) {}

    int Slots() const { return m_Slots; }
    int Sentinel() const { return m_Slots + 1; }
    // The entries up to the first one without a text.
    int Count() const;
    bool Full() const { return Count() >= m_Slots; }
    int SubMenus() const { return m_SubMenus; }
    int FirstSubMenu() const { return m_FirstSubMenu; }
    const Entry& At(int index) const { return m_Entries[size_t(index)]; }
    const std::vector<Entry>& Entries() const { return m_Entries; }

    // The entries as given (at most the slot count), then recounted.
    void Load(std::vector<Entry> entries);
    // The list row of an entry: a heading with the suffix, an item after
    // the first heading indented by four blanks.
    std::wstring RowText(int index, const std::wstring& headingSuffix) const;

    // Appends after the last entry: its index, -1 when the list is full.
    int Add(const Entry& entry);
    // Replaces the entry at index.
    void Replace(int index, const Entry& entry);
    // Swap with the neighbour above or below: false when there is none.
    bool MoveUp(int index);
    bool MoveDown(int index);
    // Removes the entry, the later ones moving up: the index that stays
    // current (-1 when the list is now empty).
    int Remove(int index);

private:
    void Recount();
    Entry& Slot(int index);

    int m_Slots;
    int m_SubMenus = 0;
    int m_FirstSubMenu;
    std::vector<Entry> m_Entries;
};
