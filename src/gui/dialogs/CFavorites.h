// CFavorites: organises the favorite connections (template 342): up to
// 64 entries, at most 16 of them submenu headings, edited in the
// favorite form. A favorite's expand path (after "@" in the stored text)
// is carried along but not shown, and not exported. Nothing is stored
// before OK. Modal.
#pragma once

#include "CQxEntryEditor.h"

#include <functional>
#include <string>

class CFavorites : public CQxEntryEditor
{
public:
    static constexpr int kMaxSubMenus = 16;

    // The stored text taken apart into the list's entry form (connection,
    // a tab and the description) and its expand path, and put together.
    static CQxEntryList::Entry FromStored(const std::wstring& stored, bool subMenu);
    static std::wstring ToStored(const CQxEntryList::Entry& entry);

    explicit CFavorites(wxWindow* parent);

    // Edits one entry in the favorite form: false when cancelled. Tests
    // put in their own; the program's form by default.
    struct EditRequest
    {
        wxString caption;
        std::wstring entry;
        bool subMenu = false;
        int mode = 0;
        bool allowSubMenu = false;
    };
    std::function<bool(EditRequest& request)> m_EditEntry;

    void OnAdd() override;
    void OnEdit() override;

private:
    int WriteSlots() override;
    bool RunEdit(EditRequest& request);
};
