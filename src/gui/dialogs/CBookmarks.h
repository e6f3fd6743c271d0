// CBookmarks: organises the bookmarks (template 326): up to 128 entries,
// at most 32 of them submenu headings. Headings are named in the name
// form, bookmarks edited in the bookmark form; the first "#" of a
// bookmark (before its description) is held as a tab while the list is
// open. Nothing is stored before OK. Modal.
#pragma once

#include "CQxEntryEditor.h"

#include <functional>
#include <string>

class CBookmarks : public CQxEntryEditor
{
public:
    static constexpr int kMaxSubMenus = 32;

    explicit CBookmarks(wxWindow* parent);

    // A heading's name asked under caption, and a bookmark's whole text
    // edited: false when cancelled. Tests put in their own; the
    // program's forms by default.
    std::function<bool(const wxString& caption, std::wstring& name)> m_AskName;
    std::function<bool(std::wstring& text)> m_EditBookmark;

    void OnAdd() override;
    void OnEdit() override;

private:
    int WriteSlots() override;
    void UpdateButtons() override;
    bool AskName(const wxString& caption, std::wstring& name);
    bool EditBookmark(std::wstring& text);
};
