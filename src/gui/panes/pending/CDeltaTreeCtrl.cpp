// The pending tree's model: roots, items, their texts, pictures and
// hover texts. The refresh chain is in CDeltaTreeChain.cpp, the queries
// in CDeltaTreeQueries.cpp.
#include "CDeltaTreeCtrl.h"

#include "CCmd_EditSpec.h"

#include "CQxAppState.h"
#include "CQxSettings.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "IQxPaneHost.h"
#include "QxAppServices.h"
#include "QxFileHelpers.h"
#include "QxFileTypeHoverText.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;

CDeltaTreeCtrl::CDeltaTreeCtrl() = default;

CDeltaTreeCtrl::~CDeltaTreeCtrl()
{
    // m_BusTarget stays 0 when Create found no bus or failed before attaching, and the bus itself
    // can be gone at shutdown, so both are checked before the target is given back.
    if (m_BusTarget)
        if (auto* bus = guiplatform::MessageBus::Current()) bus->Unregister(m_BusTarget);
}

bool CDeltaTreeCtrl::Create(wxWindow* parent, wxWindowID id)
{
    // The base window has to exist before anything is attached or bound to it; on failure nothing
    // below has run.
    if (!CMultiSelTreeCtrl::Create(parent, id)) return false;
    m_strCaption = LoadStringResource(IDS_PENDING_PANE_CAPTION);
    m_Words.defaultText = LoadStringResource(IDS_PENDING_DEFAULT_CAPTION).ToStdWstring();
    m_Words.changeWord = LoadStringResource(IDS_PENDING_CHANGE_CAPTION).ToStdWstring();
    m_Words.newChangeText = LoadStringResource(IDS_PENDING_NEW_CHANGE_CHOICE).ToStdWstring();
    std::wstring own = LoadStringResource(IDS_CHANGE_OWN_NUMBER).ToStdWstring();
    // GetChangeNumber reads numbers back from item texts, so the prefix is cut from the same
    // format that writes them: a format like "Change %1" leaves the part before the percent sign,
    // "Change ", to be trimmed. Without a percent sign, find gives npos and the whole text becomes
    // the prefix.
    m_Words.numberPrefix = CPendingItemText::TrimRight(own.substr(0, own.find(L'%')));
    m_cfPendingFiles.SetId(LoadStringResource(IDS_PENDING_FILES_FORMAT));
    m_cfDepotFiles.SetId(LoadStringResource(IDS_DEPOT_PATHS_FORMAT));
    m_cfJobs.SetId(LoadStringResource(IDS_JOB_NAMES_FORMAT));
    if (CQxSettings* s = Settings())
    {
        m_bSortByName = s->m_SortChgFilesByName.load() != 0;
        m_bSortByAction = s->m_SortChgFilesByAction.load() != 0;
        m_bSortByExt = s->m_SortChgFilesByExt.load() != 0;
        m_bSortByResolve = s->m_SortChgFilesByResolve.load() != 0;
        if (s->m_ExpandChgLists.load())
        {
            m_SavedExpansion = s->m_PendChgExpansion.Get();
            // The stored expansion is used only when its first character is '1'; an empty string
            // or any other first character leaves the restore off.
            m_RestoreExpansion = !m_SavedExpansion.empty() && m_SavedExpansion[0] == L'1';
        }
    }
    if (guiplatform::MessageBus::Current()) m_BusTarget = guiplatform::WindowTarget::Attach(this);
    Bind(wxEVT_QX_MESSAGE, &CDeltaTreeCtrl::OnBusMessage, this);
    for (uint32_t id : {ID_CHANGE_NEW, ID_PENDING_EDIT_CHANGE_FORM, ID_PENDING_SUBMIT_SELECTED})
        Bind(wxEVT_MENU, &CDeltaTreeCtrl::OnMenuCommand, this, guiplatform::CommandIds::ToWx(id));
    // A submit needs an own changelist with files: the changelist itself
    // or some of its items.
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e)
        {
            // The second case looks only at the first selected item: when it is a child of an own
            // changelist that holds a file, submit is enabled however many items are selected. A
            // lone changelist needs a file child of its own, so one holding just jobs stays
            // disabled.
            CQxAppState* app = GetAppState();
            const wxTreeItemId first = FirstSelected();
            e.Enable(app && !app->m_ServerState.IsBusy() && !m_ChangeFormOpen && first.IsOk() &&
                     ((CMultiSelTreeCtrl::GetSelectedCount() == 1 && IsMyChangeItem(first) &&
                       HasFileChild(first)) ||
                      (IsMyChangeChild(first) && HasFileChild(GetItemParent(first)))));
        },
        guiplatform::CommandIds::ToWx(ID_PENDING_SUBMIT_SELECTED));
    BindResolveCommands();
    BindListOpsCommands();
    BindChangeOpsCommands();
    BindInspectCommands();
    BindCommandRules();
    BindContextMenu();
    return true;
}

guiplatform::TargetId CDeltaTreeCtrl::DepotTarget()
{
    // Made on the first message, not only by a reload that brought files
    // for the depot pane: a revert or a lock must reach it as well.
    guiplatform::MessageBus* bus = guiplatform::MessageBus::Current();
    // A target given by SetDepotTarget is kept. With no window or no bus yet the result is 0, and
    // the next call tries again.
    if (!m_DepotTarget && m_hDepotWnd && bus)
        m_DepotTarget = guiplatform::WindowTarget::Attach(m_hDepotWnd, *bus);
    return m_DepotTarget;
}

// Null while there is no application state. The callers here then treat each option as off, so the
// tree still works with its plain texts.
CQxSettings* CDeltaTreeCtrl::Settings() const
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings : nullptr;
}

bool CDeltaTreeCtrl::MainWindowClosing() const
{
    IQxPaneHost* host = QxPaneHost();
    return host && host->IsClosing();
}

void CDeltaTreeCtrl::SetStatusText(const wxString& text)
{
    if (IQxPaneHost* host = QxPaneHost()) host->SetStatusBarText(text);
}

void CDeltaTreeCtrl::SetPaneMessage(const wxString& text)
{
    if (IQxPaneHost* host = QxPaneHost()) host->SetMessageText(text);
}

// The two unresolved kinds have no cell of their own: 21 and 22 both show cell 14, while a kind
// such as 5 shows cell 5. The kind therefore cannot be read back from the picture drawn and is
// kept in the item's data.
int CDeltaTreeCtrl::DisplayCell(int kind)
{
    return kind == kImageUnresolvedChange || kind == kImageUnresolvedOtherUser ? kImageWarning
                                                                               : kind;
}

int CDeltaTreeCtrl::FileImage(const CQxFileStats& file)
{
    return GetFileStateImage(file.GetFileFacts(), 1);
}

// ---------------------------------------------------------------------------
// Items

std::vector<wxTreeItemId> CDeltaTreeCtrl::Children(const wxTreeItemId& item) const
{
    // The ids are gathered before the caller acts on them, so a caller may insert, delete or sort
    // without upsetting the cookie walk. Only direct children are taken, and an invalid item gives
    // an empty list, which lets lookups on a missing changelist or root simply find nothing.
    std::vector<wxTreeItemId> children;
    if (!item.IsOk()) return children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie))
        children.push_back(c);
    return children;
}

std::vector<wxTreeItemId> CDeltaTreeCtrl::ChangeItems(const wxTreeItemId& root) const
{
    return Children(root);
}

// Null for roots, changelists and jobs, and also for a file item whose object FreeFileObjects has
// taken. The pointer is borrowed: it dies with the item, so it must not be held across anything
// that can rebuild the tree.
CQxFileStats* CDeltaTreeCtrl::GetFile(const wxTreeItemId& item) const
{
    if (!item.IsOk()) return nullptr;
    auto* data = dynamic_cast<CDeltaFileData*>(GetItemData(item));
    return data ? data->m_File.get() : nullptr;
}

int CDeltaTreeCtrl::GetItemValue(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() ? dynamic_cast<CDeltaItemData*>(GetItemData(item)) : nullptr;
    // An item without data reads as 0, the same as a plain item with nothing to load.
    return data ? data->m_Value : 0;
}

void CDeltaTreeCtrl::SetItemValue(const wxTreeItemId& item, int value)
{
    if (auto* data = item.IsOk() ? dynamic_cast<CDeltaItemData*>(GetItemData(item)) : nullptr)
        data->m_Value = value;
}

int CDeltaTreeCtrl::GetKindImage(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() ? dynamic_cast<CDeltaItemData*>(GetItemData(item)) : nullptr;
    return data ? data->m_Image : -1;
}

// Stores the kind and draws its cell together. Changing the picture with SetImage alone would
// leave the old kind behind, and IsMyChangeItem and UpdateChangeImage decide by the kind.
void CDeltaTreeCtrl::SetKindImage(const wxTreeItemId& item, int image)
{
    auto* data = item.IsOk() ? dynamic_cast<CDeltaItemData*>(GetItemData(item)) : nullptr;
    if (!data) return;
    data->m_Image = image;
    SetImage(item, DisplayCell(image));
}

wxTreeItemId CDeltaTreeCtrl::InsertItem(const wxString& text, int image, int value,
                                        const wxTreeItemId& parent, bool sorted)
{
    // An invalid parent means the hidden root, which puts the item on the level of the two visible
    // roots.
    const wxTreeItemId under = parent.IsOk() ? parent : GetRootItem();
    // The tree owns the data object from here on. Items go in at the front, so a run of unsorted
    // inserts ends up in reverse order until someone sorts.
    wxTreeItemId item = PrependItem(under, text, DisplayCell(image), DisplayCell(image),
                                    new CDeltaItemData(value, image));
    // Ids stay valid across a sort; one level only, by label.
    if (sorted) wxTreeCtrl::SortChildren(under);
    return item;
}

wxTreeItemId CDeltaTreeCtrl::InsertFileItem(std::unique_ptr<CQxFileStats> file,
                                            const wxTreeItemId& parent, bool sorted)
{
    // On refusal the file is destroyed with the parameter, as ownership has already passed to this
    // method.
    if (!file || !parent.IsOk()) return wxTreeItemId();
    CQxSettings* s = Settings();
    const bool types = s && s->m_ShowFileTypes.load();
    const bool actions = s && s->m_ShowOpenActions.load();
    // One unresolved file is enough to mark the changelist. A later resolved file does not take
    // the mark away; that needs UpdateChangeImage, which looks at all the children again.
    if (file->m_Unresolved)
        SetKindImage(parent, file->m_OtherUserInMyClient ? kImageUnresolvedOtherUser
                                                         : kImageUnresolvedChange);
    // Text and picture are taken from the file before it is moved into the data object, after
    // which the local pointer is null.
    const wxString text = file->GetFormattedChangeFile(types, actions);
    const int image = FileImage(*file);
    auto* data = new CDeltaFileData(std::move(file), image);
    wxTreeItemId item = PrependItem(parent, text, image, image, data);
    if (sorted) SortChildren(parent, true);
    return item;
}

// The file decides the root, the picture and the text of its changelist, and that text is also the
// key for finding an existing item. Without search an item is inserted even if an equal one
// exists, and since search is passed on as the sorted flag it then stays unsorted at the front.
wxTreeItemId CDeltaTreeCtrl::FindOrInsertChangeItem(const CQxFileStats& file, bool search)
{
    CQxSettings* s = Settings();
    const bool byUser = s && s->m_ShowChgsByUser.load();
    const bool other = file.m_OtherUserInMyClient != 0;
    wxTreeItemId parent;
    int image;
    // Tested first, because a file opened by another user in this workspace belongs under the own
    // root whatever its own open action says, and must not get the picture of an own changelist.
    if (other)
        parent = m_MyRoot, image = kImageOtherUserChange;
    else if (file.m_MyOpenAction)
        parent = m_MyRoot, image = kImageMyChange;
    else
        parent = m_OtherRoot, image = kImageOtherClientChange;
    // The other clients' root exists only while its setting is on; without it their files get no
    // changelist and the caller receives an invalid item.
    if (!parent.IsOk()) return wxTreeItemId();

    const int n = file.m_OpenChangeNum;
    const std::wstring number = std::to_wstring(n);
    const std::wstring& u = file.m_OtherUsers;
    const bool own = file.m_MyOpenAction && !other;
    wxString text;
    // Number 0 is the default changelist, whose texts carry no number. For number 12 of another
    // user, the by-user format gets user then 12, the other format 12 then user.
    if (n == 0)
        text = own      ? LoadStringResource(IDS_PENDING_DEFAULT_OWN)
               : byUser ? FormatStringResource(IDS_PENDING_DEFAULT_BY_USER, {u})
                        : FormatStringResource(IDS_PENDING_DEFAULT_OTHER, {u});
    else
        text = own      ? FormatStringResource(IDS_CHANGE_OWN_NUMBER, {number})
               : byUser ? FormatStringResource(IDS_CHANGE_USER_NUMBER, {u, number})
                        : FormatStringResource(IDS_PENDING_CHANGE_NUMBER_USER, {number, u});

    if (search)
    {
        const std::wstring wanted = text.ToStdWstring();
        for (const wxTreeItemId& c : Children(parent))
            if (CPendingItemText::ChangeTextMatches(GetItemText(c).ToStdWstring(), wanted))
            {
                // ResetRoots discards the target's item id, so it is learned again whenever the
                // target's changelist is found or inserted.
                if (n == m_TargetChange) m_TargetChangeItem = c;
                return c;
            }
    }
    // Done after the search, which must compare with the text that has no description. Only the
    // changelist just created has its description at hand here.
    if (n != 0 && n == m_NewChange && !m_NewChangeDesc.empty() && s && s->m_ShowChangeDescs.load())
    {
        int width = 31;
        if (QxServerLevel() >= kLevelLongDescriptions) width = s->m_UseLongChglistDesc.load();
        std::wstring desc = TabsToBlanks(m_NewChangeDesc);
        // With width 31, a description of 31 characters is kept whole and one of 40 is cut to 31
        // and gets the format for cut texts. Tabs are replaced first, so the length measured is
        // that of the text shown.
        const bool cut = int(desc.size()) > width;
        desc = LeftChars(desc, width);
        text = FormatStringResource(cut ? IDS_CHANGE_NUMBER_TEXT_CUT : IDS_CHANGE_NUMBER_TEXT,
                                    {number, desc});
    }
    wxTreeItemId item = InsertItem(text, image, 0, parent, search);
    if (n == m_TargetChange) m_TargetChangeItem = item;
    return item;
}

wxTreeItemId CDeltaTreeCtrl::FindChangeItem(int number)
{
    // The own root is searched first, so an own changelist wins when both roots hold the number,
    // as they can for the default changelist.
    for (const wxTreeItemId& root : {m_MyRoot, m_OtherRoot})
        for (const wxTreeItemId& c : ChangeItems(root))
            if (GetChangeNumber(c) == number) return c;
    return wxTreeItemId();
}

wxTreeItemId CDeltaTreeCtrl::FindChangeItemByText(const wxString& text)
{
    for (const wxTreeItemId& root : {m_MyRoot, m_OtherRoot})
        for (const wxTreeItemId& c : ChangeItems(root))
            if (GetItemText(c) == text) return c;
    return wxTreeItemId();
}

wxTreeItemId CDeltaTreeCtrl::FindJobItem(int number, const wxString& job)
{
    // A changelist that is not in the tree gives an invalid item, whose child list is empty, so
    // the job is reported as not found.
    wxTreeItemId change = FindChangeItem(number);
    // Items with a file object are passed over; a job's text is compared without its leading
    // blanks.
    for (const wxTreeItemId& c : Children(change))
        if (!GetFile(c) && GetItemText(c).Strip(wxString::leading) == job) return c;
    return wxTreeItemId();
}

wxTreeItemId CDeltaTreeCtrl::FindFileItem(const std::wstring& depotPath, const wxTreeItemId& hint)
{
    // Callers going through files in tree order can pass the last item found: the next one is then
    // usually its neighbour and costs one comparison. A wrong hint only falls through to the full
    // search, which covers the own root alone.
    if (hint.IsOk())
    {
        wxTreeItemId next = wxTreeCtrl::GetNextSibling(hint);
        if (next.IsOk() && CPendingItemText::IsFileOf(GetItemText(next).ToStdWstring(), depotPath))
            return next;
    }
    for (const wxTreeItemId& change : ChangeItems(m_MyRoot))
        for (const wxTreeItemId& c : Children(change))
            if (CPendingItemText::IsFileOf(GetItemText(c).ToStdWstring(), depotPath)) return c;
    return wxTreeItemId();
}

int CDeltaTreeCtrl::GetChangeNumber(const wxTreeItemId& given)
{
    if (!given.IsOk()) return -1;
    // Only an item with a file object is lifted to its changelist. For a job, or a file item whose
    // object is freed, the item's own text would be read, so pass the parent there.
    wxTreeItemId item = GetFile(given) ? GetItemParent(given) : given;
    CQxSettings* s = Settings();
    return CPendingItemText::ChangeNumber(GetItemText(item).ToStdWstring(),
                                          s && s->m_ShowChgsByUser.load(), m_Words);
}

void CDeltaTreeCtrl::DeleteFileItem(const wxTreeItemId& item)
{
    if (item.IsOk()) Delete(item);
}

// The items stay in place with an empty file pointer, which CDeltaFileData's getters and GetFile
// allow for. The walk goes exactly two levels down, changelists and then their children.
void CDeltaTreeCtrl::FreeFileObjects(const wxTreeItemId& root)
{
    for (const wxTreeItemId& change : Children(root))
        for (const wxTreeItemId& c : Children(change))
            if (auto* data = dynamic_cast<CDeltaFileData*>(GetItemData(c))) data->m_File.reset();
}

// Works out the changelist's picture again after a file was resolved, added or removed. It is for
// changelists under the own root: one of another client, kind 6, would come out as 5.
void CDeltaTreeCtrl::UpdateChangeImage(const wxTreeItemId& item)
{
    if (!item.IsOk()) return;
    // The picture also tells whose changelist it is (IsMyChangeItem): one
    // of another user of this workspace stays theirs.
    const int image = GetKindImage(item);
    // Starting from the present kind keeps the owner when no file is left to tell it: 22 without
    // unresolved files becomes 7, while 21 becomes 5.
    bool otherUser = image == kImageOtherUserChange || image == kImageUnresolvedOtherUser;
    for (const wxTreeItemId& c : Children(item))
        if (CQxFileStats* f = GetFile(c))
        {
            // The first unresolved file settles the picture and ends the walk, so its own flag
            // chooses between the two warning kinds.
            if (f->m_Unresolved)
            {
                SetKindImage(item, f->m_OtherUserInMyClient ? kImageUnresolvedOtherUser
                                                            : kImageUnresolvedChange);
                return;
            }
            otherUser = otherUser || f->m_OtherUserInMyClient;
        }
    SetKindImage(item, otherUser ? kImageOtherUserChange : kImageMyChange);
}

// Level 0 is a visible root, 1 a changelist, 2 a file or job. For an own file the loop passes the
// changelist and then the own root, giving level 2 with top at the own root. An invalid item and
// the hidden root also give 0 but leave underMyRoot false, so check the flag along with the level.
int CDeltaTreeCtrl::GetItemLevel(const wxTreeItemId& item, bool* underMyRoot)
{
    if (underMyRoot) *underMyRoot = false;
    if (!item.IsOk() || item == GetRootItem()) return 0;
    int level = 0;
    wxTreeItemId top = item;
    for (wxTreeItemId p = GetItemParent(item); p.IsOk() && p != GetRootItem(); p = GetItemParent(p))
        ++level, top = p;
    if (underMyRoot) *underMyRoot = m_MyRoot.IsOk() && top == m_MyRoot;
    return level;
}

bool CDeltaTreeCtrl::IsMyChangeItem(const wxTreeItemId& item)
{
    bool mine = false;
    return GetItemLevel(item, &mine) == 1 && mine && GetKindImage(item) != kImageOtherUserChange;
}

bool CDeltaTreeCtrl::IsMyChangeChild(const wxTreeItemId& item)
{
    bool mine = false;
    return GetItemLevel(item, &mine) == 2 && mine &&
           GetKindImage(GetItemParent(item)) != kImageOtherUserChange;
}

bool CDeltaTreeCtrl::IsMyFileItem(const wxTreeItemId& item)
{
    bool mine = false;
    CQxFileStats* f = GetFile(item);
    // Goes by the file's own flag rather than the changelist's picture, unlike IsMyChangeChild,
    // and is false for a job because it has no file object.
    return f && GetItemLevel(item, &mine) == 2 && mine && !f->m_OtherUserInMyClient;
}

bool CDeltaTreeCtrl::IsMyBranchedFile(const wxTreeItemId& item)
{
    bool mine = false;
    CQxFileStats* f = GetFile(item);
    return f && GetItemLevel(item, &mine) == 2 && mine &&
           f->m_MyOpenAction == CQxFileStats::kActionBranch && f->m_HaveRev != 0;
}

bool CDeltaTreeCtrl::IsMyIntegratedFile(const wxTreeItemId& item)
{
    bool mine = false;
    CQxFileStats* f = GetFile(item);
    return f && GetItemLevel(item, &mine) == 2 && mine &&
           f->m_MyOpenAction == CQxFileStats::kActionIntegrate && f->m_HaveRev != 0;
}

// Touches this item only. It neither sorts again nor updates the changelist's picture, so a caller
// that changed the unresolved state must also call UpdateChangeImage on the parent.
void CDeltaTreeCtrl::RefreshFileItem(const wxTreeItemId& item)
{
    CQxFileStats* f = GetFile(item);
    if (!f) return;
    CQxSettings* s = Settings();
    SetItemText(item, f->GetFormattedChangeFile(s && s->m_ShowFileTypes.load(),
                                                s && s->m_ShowOpenActions.load()));
    SetKindImage(item, FileImage(*f));
}

// ---------------------------------------------------------------------------
// Roots

void CDeltaTreeCtrl::ResetRoots()
{
    // Comes before everything else because the view can only be recorded while the old items still
    // exist.
    SaveViewState();
    // Tells work that was under way, such as the path lookup in HoverText, that the item ids it
    // holds are no longer valid.
    ++m_Generation;
    FreeFileObjects(m_MyRoot);
    if (m_OtherRoot.IsOk()) FreeFileObjects(m_OtherRoot);
    m_OtherRoot = wxTreeItemId();
    // Nothing between here and Thaw may return early, or the tree would stay frozen and stop
    // repainting.
    Freeze();
    DeleteAllItems();
    // These ids died with the items. They must be cleared before the sorted inserts below, because
    // OnCompareItems compares with the own root and the default item.
    m_MyRoot = m_DefaultItem = m_TargetChangeItem = m_MoveSource = wxTreeItemId();
    CQxSettings* s = Settings();
    const std::wstring client = s ? s->GetClient(false) : std::wstring();
    m_MyRoot = InsertItem(FormatStringResource(IDS_PENDING_MY_ROOT, {client}), kImageMyRoot,
                          kNotLoaded, GetRootItem(), true);
    m_DefaultItem = InsertItem(LoadStringResource(IDS_PENDING_DEFAULT_CAPTION), kImageMyChange, 0,
                               m_MyRoot, true);
    if (m_TargetChange == 0) m_TargetChangeItem = m_DefaultItem;
    if (s && s->m_EnablePendingChgsOtherClients.load())
    {
        int filter = s->m_FilterPendChgsByMyClient.load();
        // Filter modes above 1 need a newer server. On an older one a stored 2 is set back to 0,
        // so the root gets its plain text, while a stored 1 is kept. The depot pane's refresh is
        // posted, so it does not run inside this rebuild.
        if (QxServerLevel() < kLevelClientFilterModes && filter > 1)
        {
            s->SetFilterPendChgsByMyClient(0);
            filter = 0;
            if (m_hDepotWnd)
            {
                wxCommandEvent refresh(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_DEPOT_REFRESH));
                wxPostEvent(m_hDepotWnd, refresh);
            }
        }
        // Mode 1 names the workspace, so a client "ws" shows "//ws/..."; mode 2 shows the stored
        // path, and any other value the unfiltered text.
        wxString text = filter == 1   ? FormatStringResource(IDS_PENDING_OTHER_ROOT_FILTERED,
                                                             {L"//" + client + L"/..."})
                        : filter == 2 ? FormatStringResource(IDS_PENDING_OTHER_ROOT_FILTERED,
                                                             {s->m_FilterPendChgsByPath.Get()})
                                      : LoadStringResource(IDS_PENDING_OTHER_ROOT);
        // The own root is already set when this insert sorts, so the comparison keeps it above the
        // new root whatever their texts are.
        m_OtherRoot =
            InsertItem(text, kImageOtherRoot, m_OtherRootWasExpanded ? kLoaded : kNotLoaded,
                       GetRootItem(), true);
        // No child has been inserted yet; the count of 1 stands for the changelists still to come.
        SetChildCount(m_OtherRoot, 1);
    }
    Thaw();
    UnselectAll();
    // A fetch that was running belonged to the items just deleted, so it must not block a new one.
    m_FetchingOthers = false;
}

// ---------------------------------------------------------------------------
// Hover text

bool CDeltaTreeCtrl::ShowsHoverInfo()
{
    CQxSettings* s = Settings();
    return s && s->m_ShowClientPath.load() && QxServerLevel() >= kLevelOpenedFstat;
}

void CDeltaTreeCtrl::ShowHoverInfo(const wxTreeItemId& item)
{
    if (!ShowsHoverInfo()) return;
    wxString text = HoverText(item);
    if (text.empty())
        ShowSelectionCount();
    else
        SetPaneMessage(text);
}

void CDeltaTreeCtrl::RefreshSelectionMessage()
{
    if (CMultiSelTreeCtrl::GetSelectedCount() == 1 && ShowsHoverInfo())
    {
        const wxTreeItemId item = GetSelectedItem(0);
        const CQxFileStats* f = GetFile(item);
        if (f && !f->m_ClientPath.empty()) return ShowHoverInfo(item);
    }
    ShowSelectionCount();
}

wxString CDeltaTreeCtrl::HoverText(const wxTreeItemId& item)
{
    CQxFileStats* f = GetFile(item);
    if (!f) return wxString();
    // A file of another client or user has no path in this workspace to show, so it gets the ready
    // text and no lookup is made.
    if (!IsMyFileItem(item)) return LoadStringResource(IDS_MESSAGE_READY);
    std::wstring path = f->m_ClientPath;
    if (path.empty())
    {
        // The lookup dispatches waiting messages: a reload meanwhile
        // took the item.
        const int generation = m_Generation;
        GetLocalPath(item, path);
        // The generation is compared first, because after a rebuild the item id itself must not be
        // used. The file is then fetched again, since the earlier pointer may have been freed
        // while messages were dispatched.
        if (generation != m_Generation || !(f = GetFile(item))) return wxString();
        // Kept in the file so that the next hover needs no lookup. An empty result leaves the path
        // empty, and the next hover asks again.
        f->SetClientPath(path);
    }
    if (path.empty()) return LoadStringResource(IDS_DEPOT_HOVER_NO_CLIENT_PATH);
    wxString text = path;

    const wxString type = FileTypeHoverText(GetItemText(item), FileTypeLabel::kPending);
    // The type text is added only when it differs from the plain text one, so ordinary files show
    // just their path and marks.
    if (type != LoadStringResource(IDS_DEPOT_HOVER_PLAIN_TEXT)) text += type;

    if (f->m_MyOpenAction) text += L"<" + CQxFileStats::GetActionName(f->m_MyOpenAction) + L">";
    if (f->m_Unresolved) text += LoadStringResource(IDS_DEPOT_HOVER_UNRESOLVED);
    if (f->m_MyLock) text += LoadStringResource(IDS_DEPOT_HOVER_LOCKED);
    // The heading for others appears once for either an open or a lock; a file that others have
    // locked but not opened gets the heading and the lock mark without an action or user.
    if (f->m_OtherOpens || f->m_OtherLock)
    {
        text += LoadStringResource(IDS_DEPOT_HOVER_OTHERS);
        if (f->m_OtherOpens)
            text += FormatStringResource(IDS_DEPOT_HOVER_OTHER_ACTION,
                                         {CQxFileStats::GetActionName(f->m_OtherOpenAction)}) +
                    L" by " + f->m_OtherUsers;
        if (f->m_OtherLock) text += L" " + LoadStringResource(IDS_DEPOT_HOVER_LOCKED);
    }
    return text;
}

bool CDeltaTreeCtrl::OnCollapseItem(const wxTreeItemId&)
{
    return true;
}

int CDeltaTreeCtrl::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b)
{
    // The two fixed items stand on different levels, so they do not compete: the own root leads
    // the roots and the default item leads its siblings. A pair with neither of them falls through
    // to the base class's order.
    for (const wxTreeItemId& first : {m_MyRoot, m_DefaultItem})
        if (first.IsOk() && (a == first || b == first)) return a == b ? 0 : a == first ? -1 : 1;
    return CMultiSelTreeCtrl::OnCompareItems(a, b);
}
