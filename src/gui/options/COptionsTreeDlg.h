// COptionsTreeDlg: the preferences dialog (template 1328). A tree of
// twenty items in three groups picks the page that the page host shows;
// each page's window is made on its item's first selection. Apply and OK
// apply every page in a fixed order; Cancel undoes nothing an Apply
// stored. The opener sets m_StartPage before DoModal. Window thread only.
#pragma once

#include "CQxOptionsPage.h"

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CQxOptionsPageHost;
class wxTreeCtrl;
class wxTreeEvent;

class COptionsTreeDlg : public wxDialog
{
public:
    // The main frame passes no parent.
    explicit COptionsTreeDlg(wxWindow* parent = nullptr);
    ~COptionsTreeDlg() override;

    // The item (its string id, 33110-33129) selected at start; 33112
    // unless the opener sets another. 0 or an id no item has: none.
    uint32_t m_StartPage;

    // Builds the window (OnInitDialog) and runs it; IDOK or IDCANCEL.
    int DoModal();
    // Builds the window without running it (tests show it modeless).
    bool Create();

    // The page of an item (by its string id); null for an unknown id.
    CQxOptionsPage* GetPage(uint32_t item) const;
    template <class T> T* GetPage(uint32_t item) const { return dynamic_cast<T*>(GetPage(item)); }
    // The selected item's string id; 0 when none is selected.
    uint32_t GetSelectedItem() const;
    // Selects an item as the user would; false for an unknown id.
    bool SelectItem(uint32_t item);
    wxTreeCtrl* GetTree() const { return m_Tree; }
    CQxOptionsPageHost* GetPageHost() const { return m_pHost; }

    // Apply (button 1431): every page's apply in the apply order; the
    // dialog stays open.
    void OnApply();
    // OK: the same, then closes with IDOK.
    void OnOK();
    // Cancel and Escape: the diff and merge pages' cancel notices, then
    // closes with IDCANCEL.
    void OnCancel();

    // The page made for an item: the item's own page class once it exists,
    // else an empty page of the base. Tests may replace it before Create.
    static std::function<std::unique_ptr<CQxOptionsPage>(uint32_t item)> s_MakePage;
    static std::unique_ptr<CQxOptionsPage> MakePage(uint32_t item);

    // The items in tree order: string id, parent item (0 for a root), help
    // context.
    struct Item
    {
        uint32_t id;
        uint32_t parent;
        int help;
    };
    static const std::vector<Item>& Items();
    // The item ids in the order their pages apply.
    static const std::vector<uint32_t>& ApplyOrder();

protected:
    bool OnInitDialog();
    void OnSelchangingTree(wxTreeEvent& event);
    void OnSelchangedTree(wxTreeEvent& event);
    // Remembers the selected page by "OptionStartUpOption".
    void OnDestroy();

private:
    void ApplyAll();

    // Pages in construction order, destroyed in reverse.
    struct Entry
    {
        uint32_t item;
        std::unique_ptr<CQxOptionsPage> page;
        wxTreeItemId node;
    };
    std::vector<Entry> m_Pages;
    wxWindow* m_pParent;
    wxTreeCtrl* m_Tree = nullptr;
    CQxOptionsPageHost* m_pHost = nullptr;
    bool m_bInitialized = false;
    bool m_bCreated = false;
};
