/*
 * Runs the preferences as a tree of items with one page each. The constructor makes all the page
 * objects, Create loads the window and binds the events, and OnInitDialog builds the tree and
 * selects the start item. From then on the tree's selection events drive the display: the page
 * being left is hidden, then the new one is shown. OK and Apply send OnOK to all pages in a fixed
 * order, visited or not, and the destructor records the start page for the next time. An item's id
 * is its page's key and also the string id of its text.
 */
#include "COptionsTreeDlg.h"

#include "CAutoResolvePage.h"
#include "CChangelistsPage.h"
#include "CClientsPage.h"
#include "CConnectInfoPage.h"
#include "CDepotPage.h"
#include "CDialogsPage.h"
#include "CDisplayPage.h"
#include "CDoubleClickPage.h"
#include "CEditorsPage.h"
#include "CFileUtilitiesPage.h"
#include "CHelperAppsPage.h"
#include "CHistoryPage.h"
#include "CIntegOptionsPage.h"
#include "CJobsPage.h"
#include "CLabelsPage.h"
#include "CMergeAppPage.h"
#include "CPanesPage.h"
#include "CQxAppState.h"
#include "CQxOptionsPageHost.h"
#include "CSpecsPage.h"
#include "CStatusPanePage.h"
#include "CTempDirPage.h"
#include "CommandIds.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/button.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

using namespace guiplatform;

namespace
{
// A tree item's data: its entry's string id.
class CItemData : public wxTreeItemData
{
public:
    // The tree control owns this object and deletes it together with its item.
    explicit CItemData(uint32_t item) : m_Item(item) {}
    uint32_t m_Item;
};

// The items the dialog builds its pages for, in construction order.
const uint32_t kConstructionOrder[] = {
    IDD_PREF_PAGE_CONNECTION,   IDD_PREF_PAGE_PANES,        IDD_PREF_PAGE_DEPOT,
    IDD_PREF_PAGE_CHANGELISTS,  IDD_PREF_PAGE_LABELS,       IDD_PREF_PAGE_CLIENTS,
    IDD_PREF_PAGE_JOBS,         IDD_PREF_PAGE_DOUBLE_CLICK, IDD_PREF_PAGE_EDITORS,
    IDD_PREF_PAGE_DIALOGS,      IDD_PREF_PAGE_HISTORY,      IDD_PREF_PAGE_INTEGRATE,
    IDD_PREF_PAGE_DIFF,         IDD_PREF_PAGE_MERGE,        IDD_PREF_PAGE_FILE_UTILITIES,
    IDD_PREF_PAGE_TEMP_FILES,   IDD_PREF_PAGE_STATUS,       IDD_PREF_PAGE_FORMS,
    IDD_PREF_PAGE_AUTO_RESOLVE, IDD_PREF_PAGE_DISPLAY,
};
} // namespace

// A hook asked before the built-in choice: a page it returns is used, while null falls through to
// the usual one.
std::function<std::unique_ptr<CQxOptionsPage>(uint32_t item)> COptionsTreeDlg::s_MakePage;

// A parent must be listed before its children, because OnInitDialog appends in this order and
// needs the parent's node already there. A parent of 0 puts the item at the top level.
const std::vector<COptionsTreeDlg::Item>& COptionsTreeDlg::Items()
{
    static const std::vector<Item> items = {
        {IDD_PREF_PAGE_PANES, 0, 400},
        {IDD_PREF_PAGE_CONNECTION, IDD_PREF_PAGE_PANES, 200},
        {IDD_PREF_PAGE_DEPOT, IDD_PREF_PAGE_PANES, 410},
        {IDD_PREF_PAGE_CHANGELISTS, IDD_PREF_PAGE_PANES, 420},
        {IDD_PREF_PAGE_LABELS, IDD_PREF_PAGE_PANES, 430},
        {IDD_PREF_PAGE_CLIENTS, IDD_PREF_PAGE_PANES, 440},
        {IDD_PREF_PAGE_JOBS, IDD_PREF_PAGE_PANES, 450},
        {IDD_PREF_PAGE_STATUS, IDD_PREF_PAGE_PANES, 460},
        {IDD_PREF_PAGE_TEMP_FILES, 0, 500},
        {IDD_PREF_PAGE_EDITORS, IDD_PREF_PAGE_TEMP_FILES, 510},
        {IDD_PREF_PAGE_DIFF, IDD_PREF_PAGE_TEMP_FILES, 520},
        {IDD_PREF_PAGE_MERGE, IDD_PREF_PAGE_TEMP_FILES, 530},
        {IDD_PREF_PAGE_FILE_UTILITIES, IDD_PREF_PAGE_TEMP_FILES, 540},
        {IDD_PREF_PAGE_DOUBLE_CLICK, IDD_PREF_PAGE_TEMP_FILES, 300},
        {IDD_PREF_PAGE_DIALOGS, 0, 640},
        {IDD_PREF_PAGE_HISTORY, IDD_PREF_PAGE_DIALOGS, 600},
        {IDD_PREF_PAGE_INTEGRATE, IDD_PREF_PAGE_DIALOGS, 610},
        {IDD_PREF_PAGE_FORMS, IDD_PREF_PAGE_DIALOGS, 620},
        {IDD_PREF_PAGE_AUTO_RESOLVE, IDD_PREF_PAGE_DIALOGS, 42},
        {IDD_PREF_PAGE_DISPLAY, IDD_PREF_PAGE_DIALOGS, 630},
    };
    return items;
}

// ApplyAll goes by this list alone, so a page added to the other tables but not here would show
// and never be applied.
const std::vector<uint32_t>& COptionsTreeDlg::ApplyOrder()
{
    // The panes page applies seventh, after the pages beneath it.
    static const std::vector<uint32_t> order = {
        IDD_PREF_PAGE_CONNECTION,   IDD_PREF_PAGE_DEPOT,        IDD_PREF_PAGE_CHANGELISTS,
        IDD_PREF_PAGE_LABELS,       IDD_PREF_PAGE_CLIENTS,      IDD_PREF_PAGE_JOBS,
        IDD_PREF_PAGE_PANES,        IDD_PREF_PAGE_DOUBLE_CLICK, IDD_PREF_PAGE_EDITORS,
        IDD_PREF_PAGE_DIALOGS,      IDD_PREF_PAGE_HISTORY,      IDD_PREF_PAGE_INTEGRATE,
        IDD_PREF_PAGE_DIFF,         IDD_PREF_PAGE_MERGE,        IDD_PREF_PAGE_FILE_UTILITIES,
        IDD_PREF_PAGE_TEMP_FILES,   IDD_PREF_PAGE_STATUS,       IDD_PREF_PAGE_FORMS,
        IDD_PREF_PAGE_AUTO_RESOLVE, IDD_PREF_PAGE_DISPLAY,
    };
    return order;
}

std::unique_ptr<CQxOptionsPage> COptionsTreeDlg::MakePage(uint32_t item)
{
    if (s_MakePage)
        if (auto page = s_MakePage(item)) return page;
    switch (item)
    {
    case IDD_PREF_PAGE_DIALOGS:
        return std::make_unique<CDialogsPage>();
    case IDD_PREF_PAGE_DISPLAY:
        return std::make_unique<CDisplayPage>();
    case IDD_PREF_PAGE_DOUBLE_CLICK:
        return std::make_unique<CDoubleClickPage>();
    case IDD_PREF_PAGE_FILE_UTILITIES:
        return std::make_unique<CFileUtilitiesPage>();
    case IDD_PREF_PAGE_AUTO_RESOLVE:
        return std::make_unique<CAutoResolvePage>();
    case IDD_PREF_PAGE_DEPOT:
        return std::make_unique<CDepotPage>();
    case IDD_PREF_PAGE_CHANGELISTS:
        return std::make_unique<CChangelistsPage>();
    case IDD_PREF_PAGE_LABELS:
        return std::make_unique<CLabelsPage>();
    case IDD_PREF_PAGE_CLIENTS:
        return std::make_unique<CClientsPage>();
    case IDD_PREF_PAGE_JOBS:
        return std::make_unique<CJobsPage>();
    case IDD_PREF_PAGE_HISTORY:
        return std::make_unique<CHistoryPage>();
    case IDD_PREF_PAGE_EDITORS:
        return std::make_unique<CEditorsPage>();
    case IDD_PREF_PAGE_INTEGRATE:
        return std::make_unique<CIntegOptionsPage>();
    case IDD_PREF_PAGE_DIFF:
        return std::make_unique<CHelperAppsPage>();
    case IDD_PREF_PAGE_MERGE:
        return std::make_unique<CMergeAppPage>();
    case IDD_PREF_PAGE_CONNECTION:
        return std::make_unique<CConnectInfoPage>();
    case IDD_PREF_PAGE_PANES:
        return std::make_unique<CPanesPage>();
    case IDD_PREF_PAGE_STATUS:
        return std::make_unique<CStatusPanePage>();
    case IDD_PREF_PAGE_FORMS:
        return std::make_unique<CSpecsPage>();
    case IDD_PREF_PAGE_TEMP_FILES:
        return std::make_unique<CTempDirPage>();
    default:
        // A page still to come: it selects and stores nothing.
        return std::make_unique<CQxOptionsPage>(0);
    }
}

COptionsTreeDlg::COptionsTreeDlg(wxWindow* parent)
    : m_StartPage(IDD_PREF_PAGE_CONNECTION), m_pParent(parent)
{
    // The nodes stay empty until the tree is built; SelectItem relies on that to refuse a call
    // made before Create.
    for (uint32_t item : kConstructionOrder)
        m_Pages.push_back({item, MakePage(item), {}});
}

COptionsTreeDlg::~COptionsTreeDlg()
{
    // This must run while the tree still exists, as it reads the selected item. A dialog that was
    // never created has no selection to remember.
    if (m_bCreated) OnDestroy();
    // The pages go in reverse order, their windows with them, while the
    // dialog still stands.
    while (!m_Pages.empty())
        m_Pages.pop_back();
}

int COptionsTreeDlg::DoModal()
{
    // A dialog that cannot be built counts as cancelled. The toolkit's return codes are turned
    // into the resource ones, and anything but OK becomes IDCANCEL.
    if (!Create()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool COptionsTreeDlg::Create()
{
    // A second call is harmless: the window, its bindings and the tree are made once.
    if (m_bCreated) return true;
    if (!LoadDialogResource(this, m_pParent, IDD_OPTIONS_TREE)) return false;
    m_bCreated = true;
    m_Tree = dynamic_cast<wxTreeCtrl*>(FindWindow(CommandIds::ToWx(IDC_OPTIONS_TREE)));
    m_pHost = new CQxOptionsPageHost(this);
    if (!m_Tree || !guiplatform::AttachDialogControl(this, "ctl1429", m_pHost)) return false;
    m_pHost->SetId(CommandIds::ToWx(IDC_OPTIONS_PAGE_HOST));
    // The handlers are bound before OnInitDialog, because selecting the start item there raises
    // these events, and they are what shows the first page.
    Bind(wxEVT_TREE_SEL_CHANGING, &COptionsTreeDlg::OnSelchangingTree, this, m_Tree->GetId());
    Bind(wxEVT_TREE_SEL_CHANGED, &COptionsTreeDlg::OnSelchangedTree, this, m_Tree->GetId());
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); }, CommandIds::ToWx(IDC_OPTIONS_APPLY));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    // Closing the window by its frame takes the same way as the cancel button.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    // No help file comes with the program: the button stays off.
    if (wxWindow* help = FindWindow(wxID_HELP)) help->Disable();
    return OnInitDialog();
}

bool COptionsTreeDlg::OnInitDialog()
{
    wxTreeItemId root = m_Tree->AddRoot(wxString());
    wxTreeItemId start;
    for (const Item& item : Items())
    {
        wxTreeItemId parent = root;
        // Finds the node the parent got in an earlier round. For an item with parent 0 the root
        // stays the parent.
        for (const Entry& e : m_Pages)
            if (item.parent && e.item == item.parent) parent = e.node;
        // The 0 and 1 are the image indexes for the normal and the selected state.
        wxTreeItemId node =
            m_Tree->AppendItem(parent, LoadStringResource(item.id), 0, 1, new CItemData(item.id));
        // The node is kept beside the page, for the children that follow and for SelectItem.
        for (Entry& e : m_Pages)
            if (e.item == item.id) e.node = node;
        if (item.id == m_StartPage) start = node;
    }
    CQxAppState* app = GetAppState();
    // Expanding waits until all items are in, since an item can only be opened once it has
    // children.
    if (app && app->m_Settings.m_AutoExpandOptions.load())
        for (const Entry& e : m_Pages)
            if (m_Tree->ItemHasChildren(e.node)) m_Tree->Expand(e.node);
    // If m_StartPage names no item of the tree, nothing is selected here.
    if (start.IsOk())
    {
        m_Tree->EnsureVisible(start);
        m_Tree->SelectItem(start);
    }
    // Set only after the first selection, so OnSelchangingTree hides nothing while the tree is
    // being filled.
    m_bInitialized = true;
    return true;
}

// The page stays owned by m_Pages, so the pointer must not be deleted or used after the dialog is
// gone. An unknown id gives null, which the callers in this dialog test for.
CQxOptionsPage* COptionsTreeDlg::GetPage(uint32_t item) const
{
    for (const Entry& e : m_Pages)
        if (e.item == item) return e.page.get();
    return nullptr;
}

uint32_t COptionsTreeDlg::GetSelectedItem() const
{
    // The result is 0 before the tree exists, without a selection, and for an item without data,
    // such as the root.
    if (!m_Tree) return 0;
    wxTreeItemId sel = m_Tree->GetSelection();
    auto* data = sel.IsOk() ? dynamic_cast<CItemData*>(m_Tree->GetItemData(sel)) : nullptr;
    return data ? data->m_Item : 0;
}

bool COptionsTreeDlg::SelectItem(uint32_t item)
{
    // An unknown id, or a page whose node is not there yet, gives false. The node test also keeps
    // the tree pointer from being used before Create.
    for (const Entry& e : m_Pages)
        if (e.item == item && e.node.IsOk())
        {
            m_Tree->EnsureVisible(e.node);
            m_Tree->SelectItem(e.node);
            return true;
        }
    return false;
}

void COptionsTreeDlg::OnSelchangingTree(wxTreeEvent& event)
{
    wxTreeItemId old = event.GetOldItem();
    // The tree sends this event before the selection moves, so the old page is hidden before
    // OnSelchangedTree shows the next one. The change is never vetoed.
    if (m_bInitialized && old.IsOk())
        if (auto* data = dynamic_cast<CItemData*>(m_Tree->GetItemData(old)))
            if (CQxOptionsPage* page = GetPage(data->m_Item)) m_pHost->HidePage(*page);
}

void COptionsTreeDlg::OnSelchangedTree(wxTreeEvent& event)
{
    wxTreeItemId item = event.GetItem();
    auto* data = item.IsOk() ? dynamic_cast<CItemData*>(m_Tree->GetItemData(item)) : nullptr;
    if (CQxOptionsPage* page = data ? GetPage(data->m_Item) : nullptr) m_pHost->ShowPage(*page);
}

void COptionsTreeDlg::ApplyAll()
{
    // OnOK returns nothing, so a page whose values could not be stored does not keep the later
    // ones from running.
    for (uint32_t item : ApplyOrder())
        if (CQxOptionsPage* page = GetPage(item)) page->OnOK();
}

void COptionsTreeDlg::OnApply()
{
    ApplyAll();
}

void COptionsTreeDlg::OnOK()
{
    // The pages are applied before the dialog closes, while their controls can still be read.
    ApplyAll();
    // EndModal is only valid for a modal dialog; a modeless one is hidden instead and gets its
    // return code set below.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
    SetReturnCode(wxID_OK);
}

void COptionsTreeDlg::OnCancel()
{
    // Only these two pages are told about a cancel. No page's OnOK runs, so pending edits are
    // dropped, while anything stored by an earlier Apply stays.
    for (uint32_t item : {IDD_PREF_PAGE_DIFF, IDD_PREF_PAGE_MERGE})
        if (CQxOptionsPage* page = GetPage(item)) page->OnCancelNotice();
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
    SetReturnCode(wxID_CANCEL);
}

// Called from the destructor, so the start page is recorded after a cancel as well as after an OK.
// Option 1 remembers the selected item, option 2 goes back to the connection page, and any other
// number leaves the stored page alone.
void COptionsTreeDlg::OnDestroy()
{
    CQxAppState* app = GetAppState();
    if (!app) return;
    CQxSettings& s = app->m_Settings;
    switch (s.m_OptionStartUpOption.load())
    {
    case 1:
    {
        // By the item's text, as it shows: the first string of the range
        // with that text.
        wxTreeItemId sel = m_Tree ? m_Tree->GetSelection() : wxTreeItemId();
        if (!sel.IsOk()) return;
        const wxString text = m_Tree->GetItemText(sel);
        // The search includes the last id and depends on the numeric order of the string ids: if
        // two strings in the range share the text, the lower id is stored. Without a match the
        // stored page is unchanged.
        for (uint32_t id = IDS_PROMPT_CANCEL_COMMAND; id <= IDS_PREF_ITEM_AUTO_RESOLVE; ++id)
            if (LoadStringResource(id) == text)
            {
                s.SetOptionStartUpPage(int(id));
                return;
            }
        return;
    }
    case 2:
        s.SetOptionStartUpPage(int(IDD_PREF_PAGE_CONNECTION));
        return;
    default:
        return;
    }
}
