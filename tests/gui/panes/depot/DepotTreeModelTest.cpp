// The depot tree's model on its own: the adders, the texts read back, the
// caption, the hover text, the record store and the depot state answer;
// and a picture of every file-state image.
#include "CCmd_DirStat.h"
#include "CDepotTreeCtrl.h"
#include "CMultiSelTreeCtrl.h"
#include "CPagedObArray.h"
#include "CQxAppState.h"
#include "CQxViewImageList.h"
#include "DepotModelFixture.h"
#include "DepotTestHost.h"
#include "GuiTestSupport.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <filesystem>
#include <set>

// Writes the tree's filter and view members directly. No method of the tree runs, so nothing is
// reloaded or filtered again: only files added afterwards meet the new filter.
class CDepotTreeTestAccess
{
public:
    static void SetFilter(CDepotTreeCtrl& tree, std::vector<std::wstring> paths)
    {
        // Worked out before the list is moved away, as paths can no longer be relied on after
        // that. An empty list therefore switches the filter off.
        tree.m_bFilterActive = !paths.empty();
        tree.m_FilterMode = 3;
        tree.m_FilterPaths = std::move(paths);
    }
    static void SetLocalView(CDepotTreeCtrl& tree, bool local) { tree.m_bLocalView = local; }
};

namespace
{
// Makes a record that nobody has opened, of type text. The caller owns it until it is moved into
// the tree or the store.
std::unique_ptr<CQxFileStats> File(const std::wstring& depot, int have, int head,
                                   const std::wstring& client = L"")
{
    auto f = std::make_unique<CQxFileStats>();
    f->m_DepotPath = depot;
    f->m_ClientPath = client;
    f->m_HaveRev = have;
    f->m_HeadRev = head;
    f->m_HeadType = L"text";
    return f;
}

// The tree the model tests make: its hover hook reachable.
struct HoverTree : CDepotTreeCtrl
{
    using CDepotTreeCtrl::CDepotTreeCtrl;
    using CDepotTreeCtrl::ShowHoverInfo;
};

struct ModelFixture : DepotModelFixture
{
    // The hover test casts the fixture's tree to HoverTree, which is valid only because every tree
    // of this fixture is made here.
    CDepotTreeCtrl* MakeTree(wxWindow* parent) override { return new HoverTree(parent, 1); }
    // Splits a depot path at its last slash: //d/a/x becomes the folder //d/a/ and the name x.
    // BeforeLast drops the slash, so it is put back.
    wxTreeItemId Find(const wxString& path)
    {
        wxString folder = path.BeforeLast('/') + "/";
        return tree->FindFileItem(folder, path.AfterLast('/'));
    }
    // Labels of the direct children only, in tree order. The base class is named in the call so
    // that the label is read as stored, whatever the depot tree does under the same name.
    std::vector<wxString> Texts(const wxTreeItemId& parent)
    {
        std::vector<wxString> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk();
             c = tree->GetNextChild(parent, cookie))
            out.push_back(tree->wxTreeCtrl::GetItemText(c));
        return out;
    }
};
} // namespace

TEST_F(ModelFixture, InterleavedFilesLandUnderTheirFoldersAndPathsReadBack)
{
    tree->ClearTree();
    tree->InsertTreeItem("//d", CDepotTreeCtrl::kImageDepot, CDepotTreeCtrl::kNotLoaded,
                         tree->GetRootItem());
    // The folders alternate on purpose: a, b, a again, then a deeper one below b. An adder that
    // merely went on in the last folder used would misplace z or make a second a.
    for (const wchar_t* path : {L"//d/a/x", L"//d/b/y", L"//d/a/z", L"//d/b/c/w"})
        tree->AddFileItem(File(path, 1, 1));
    EXPECT_EQ(tree->GetFileCount(), 4);
    wxTreeItemIdValue cookie;
    const wxTreeItemId d = tree->GetFirstChild(tree->GetRootItem(), cookie);
    // Two folders for four files, so returning to a and b reused them. The space is part of a
    // folder's label.
    EXPECT_EQ(Texts(d), (std::vector<wxString>{" a", " b"}));
    for (const wchar_t* path : {L"//d/a/x", L"//d/b/y", L"//d/a/z", L"//d/b/c/w"})
    {
        const wxTreeItemId item = Find(path);
        ASSERT_TRUE(item.IsOk()) << path;
        EXPECT_EQ(tree->GetItemPath(item), wxString(path));
        // The link runs both ways: the item leads to its record, and the record holds the item's
        // id.
        EXPECT_EQ(tree->GetFileRecord(item)->m_TreeItem, reinterpret_cast<uintptr_t>(item.GetID()));
    }
    // A miss remembers the folder found so far and fails at once below it.
    EXPECT_FALSE(Find("//d/q/r").IsOk());
    EXPECT_FALSE(Find("//d/q/s/t").IsOk());
    // A hit right after two misses, so the folder remembered from them must not spoil a search
    // elsewhere.
    EXPECT_TRUE(Find("//d/a/x").IsOk());
    const wxTreeItemId a = Find("//d/a/x");
    EXPECT_EQ(tree->GetItemPath(tree->GetItemParent(a)), "//d/a/");
    // The search goes forward from the given item. From x it reaches z, but from z it does not
    // come back round to x, as the next line shows.
    EXPECT_EQ(tree->FindSiblingByName("//d/a/z", a, false), Find("//d/a/z"));
    EXPECT_FALSE(tree->FindSiblingByName("//d/a/x", Find("//d/a/z"), false).IsOk());
    // Counts through all levels: x and z in a, y in b, and w in c below b.
    EXPECT_EQ(tree->CountFilesBelow(d), 4);

    // Removing the last file of a folder removes the emptied folders.
    tree->DeleteItemAndEmptyParents(Find("//d/b/c/w"));
    EXPECT_EQ(Texts(tree->GetItemParent(Find("//d/b/y"))),
              (std::vector<wxString>{"y #1/1 <text>"}));
}

TEST_F(ModelFixture, EmptyFolderMarkGoesWhenAFileArrives)
{
    tree->ClearTree();
    const wxTreeItemId root = tree->InsertTreeItem("//d", CDepotTreeCtrl::kImageDepot,
                                                   CDepotTreeCtrl::kNotLoaded, tree->GetRootItem());
    const wxString mark = guiplatform::LoadStringResource(IDS_DEPOT_EMPTY_FOLDER);
    const wxTreeItemId empty =
        tree->InsertTreeItem(" e" + mark, CDepotTreeCtrl::kImageFolder, -1, root);
    tree->SetItemHasChildren(empty, false);
    tree->AddFileItem(File(L"//d/e/f", 1, 1));
    // Read through the old id, which proves that the same item was kept and only its label and
    // child flag changed.
    EXPECT_EQ(tree->wxTreeCtrl::GetItemText(empty), " e");
    EXPECT_TRUE(tree->ItemHasChildren(empty));
    EXPECT_EQ(Texts(empty), (std::vector<wxString>{"f #1/1 <text>"}));
}

TEST_F(ModelFixture, WhichFilesTheTreeKeeps)
{
    // A file deleted at its head revision is left out only when it is not on the client and
    // deleted files are not shown. Either a have revision, as in the third row, or the setting is
    // enough to keep it.
    struct Case
    {
        int headAction, have, showDeleted;
        bool shown;
    } cases[] = {
        {CQxFileStats::kActionDelete, 0, 0, false},
        {CQxFileStats::kActionDelete, 0, 1, true},
        {CQxFileStats::kActionDelete, 2, 0, true},
        {CQxFileStats::kActionEdit, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so the file count can only be 0 or 1 and speaks for that row
        // alone.
        tree->ClearTree();
        app.m_Settings.SetShowDeleted(c.showDeleted);
        auto f = File(L"//d/x", c.have, 3);
        f->m_HeadAction = uint8_t(c.headAction);
        tree->AddFileItem(std::move(f));
        EXPECT_EQ(tree->GetFileCount(), c.shown ? 1 : 0) << c.headAction << c.have << c.showDeleted;
    }
    app.m_Settings.SetShowDeleted(0);
    // Without a depot path, or outside the filter: freed, not kept.
    tree->ClearTree();
    tree->AddFileItem(File(L"", 1, 1));
    CDepotTreeTestAccess::SetFilter(*tree, {L"//d/in"});
    tree->AddFileItem(File(L"//d/out", 1, 1));
    tree->AddFileItem(File(L"//d/in", 1, 1));
    // Of the three files, the one with an empty path and the one outside the filter are dropped,
    // and only //d/in counts.
    EXPECT_EQ(tree->GetFileCount(), 1);
    CDepotTreeTestAccess::SetFilter(*tree, {});
}

TEST_F(ModelFixture, CaptionJoinsItsRemarksInOnePairOfParentheses)
{
    auto text = [](uint32_t id) { return guiplatform::LoadStringResource(id); };
    // The argument picks the view named in the caption: 1 is the entire depot, 0 the client view
    // and 2 the local one.
    tree->SetCaption(1);
    EXPECT_EQ(tree->GetCaption(), text(IDS_DEPOT_CAPTION_ENTIRE));
    app.m_Settings.SetShowDeleted(1);
    tree->SetCaption(0);
    EXPECT_EQ(tree->GetCaption(), text(IDS_DEPOT_CAPTION_CLIENT) + text(IDS_DEPOT_CAPTION_DELETED));
    CDepotTreeTestAccess::SetFilter(*tree, {L"//d/x"});
    tree->SetCaption(1);
    // Written out in full because two remarks share one pair of parentheses here. Joining the
    // separate resource texts, as for a single remark, would give two pairs.
    EXPECT_EQ(tree->GetCaption(), "Depot - entire depot (filtered, deleted files shown)");
    app.m_Settings.SetShowDeleted(0);
    tree->SetCaption(2);
    EXPECT_EQ(tree->GetCaption(), text(IDS_DEPOT_CAPTION_LOCAL) + text(IDS_DEPOT_CAPTION_FILTERED));
    CDepotTreeTestAccess::SetFilter(*tree, {});
}

TEST_F(ModelFixture, HoverTextOfFoldersAndFiles)
{
    tree->ClearTree();
    const wxTreeItemId root =
        tree->InsertTreeItem("//d", CDepotTreeCtrl::kImageDepot, -1, tree->GetRootItem());
    tree->AddFileItem(File(L"//d/unmapped.c", 1, 1));
    // Each field feeds a part of the hover text: have 1 of head 2 gives out of date, then come the
    // own edit and lock, and the other user's edit follows after the client's own remarks.
    auto opened = File(L"//d/mine.c", 1, 2, L"/ws/mine.c");
    opened->m_MyOpenAction = CQxFileStats::kActionEdit;
    opened->m_MyLock = 1;
    opened->m_OtherOpens = 1;
    opened->m_OtherOpenAction = CQxFileStats::kActionEdit;
    opened->m_OtherUsers = L"bob@bobws";
    tree->AddFileItem(std::move(opened));
    auto hover = [&](const wxTreeItemId& item)
    {
        // Cleared before each hover, so a text left by the previous item cannot pass for the new
        // one. This matters most for the check that expects an empty text.
        link.message.clear();
        static_cast<HoverTree*>(tree)->ShowHoverInfo(item);
        return link.message;
    };
    EXPECT_EQ(hover(root), guiplatform::LoadStringResource(IDS_MESSAGE_READY));
    EXPECT_EQ(hover(Find("//d/unmapped.c")),
              guiplatform::LoadStringResource(IDS_DEPOT_HOVER_NO_CLIENT_PATH));
    EXPECT_EQ(hover(Find("//d/mine.c")),
              "/ws/mine.c  <out of date> <edit> <locked>  Other clients: <edit> by bob@bobws");
    // Nothing at all while the client path is not shown.
    app.m_Settings.SetShowClientPath(0);
    EXPECT_EQ(hover(root), "");
    app.m_Settings.SetShowClientPath(1);
}

TEST_F(ModelFixture, DepotStateRequestIsAnsweredWithCopies)
{
    auto state = File(L"//d/opened.c", 1, 1, L"/ws/opened.c");
    state->m_MyOpenAction = CQxFileStats::kActionEdit;
    tree->m_OpenedStates.push_back(std::move(state));
    CQxDepotStateRequest request;
    // The request's address travels in wParam and the tree fills it in place, so the records can
    // be read as soon as Send returns.
    bus.Send(tree->GetBusTarget(), WM_GET_DEPOT_STATE, reinterpret_cast<uintptr_t>(&request), 0);
    ASSERT_EQ(request.records.size(), 1u);
    // A different object with the same content: the request owns its records, and they stay valid
    // whatever the tree later does with its own.
    EXPECT_NE(request.records[0].get(), tree->m_OpenedStates[0].get());
    EXPECT_EQ(request.records[0]->m_DepotPath, L"//d/opened.c");
    EXPECT_EQ(request.records[0]->m_MyOpenAction, CQxFileStats::kActionEdit);
}

TEST(PagedObArray, GrowsPastItsFirstPageTableAndFreesOnRemoveAll)
{
    CPagedObArray store;
    EXPECT_EQ(store.GetPageCount(), 1);
    // The first table covers indexes up to kPageSize * kInitialPages - 1, so this one falls in the
    // first page beyond it and the table has to grow.
    const int far = CPagedObArray::kPageSize * CPagedObArray::kInitialPages + 123;
    store.SetAt(far, File(L"//d/far", 1, 1));
    store.SetAt(7, File(L"//d/near", 1, 1));
    EXPECT_EQ(store.GetAt(far)->m_DepotPath, L"//d/far");
    EXPECT_EQ(store.GetAt(7)->m_DepotPath, L"//d/near");
    // Three kinds of miss answer null: an unset slot beside a used one, a page that was never
    // filled, and a negative index.
    EXPECT_EQ(store.GetAt(8), nullptr);
    EXPECT_EQ(store.GetAt(far + CPagedObArray::kPageSize), nullptr);
    EXPECT_EQ(store.GetAt(-1), nullptr);
    store.SetAt(7, File(L"//d/replaced", 1, 1));
    EXPECT_EQ(store.GetAt(7)->m_DepotPath, L"//d/replaced");
    store.RemoveAll();
    // Even the page that a new store starts with is gone, so the SetAt that follows has to build
    // the table again from nothing.
    EXPECT_EQ(store.GetPageCount(), 0);
    EXPECT_EQ(store.GetAt(7), nullptr);
    store.SetAt(1, File(L"//d/again", 1, 1));
    EXPECT_EQ(store.GetAt(1)->m_DepotPath, L"//d/again");
}

TEST_F(ModelFixture, PictureOfEveryFileState)
{
    tree->ClearTree();
    window->SetSize(520, 700);
    tree->InsertTreeItem("//depot", CDepotTreeCtrl::kImageDepot, -2, tree->GetRootItem());
    tree->InsertTreeItem("//partner", CDepotTreeCtrl::kImageRemoteDepot, -1, tree->GetRootItem());
    // One row for each look a file can have. The first four differ only in have against head:
    // equal, behind, not on the client, and ahead. The others vary the type, the open actions, the
    // locks and the unresolved flag.
    struct State
    {
        const wchar_t* name;
        int have, head, mine, other;
        bool myLock, otherLock, unresolved;
        const wchar_t* type;
    } states[] = {
        {L"head.c", 2, 2, 0, 0, false, false, false, L"text"},
        {L"older.c", 1, 2, 0, 0, false, false, false, L"text"},
        {L"absent.c", 0, 2, 0, 0, false, false, false, L"text"},
        {L"newer.c", 3, 2, 0, 0, false, false, false, L"text"},
        {L"logo.bin", 1, 1, 0, 0, false, false, false, L"binary"},
        {L"edit.c", 1, 1, CQxFileStats::kActionEdit, 0, false, false, false, L"text"},
        {L"add.c", 0, 0, CQxFileStats::kActionAdd, 0, false, false, false, L"text"},
        {L"delete.c", 1, 1, CQxFileStats::kActionDelete, 0, false, false, false, L"text"},
        {L"locked.c", 1, 1, CQxFileStats::kActionEdit, 0, true, false, false, L"text"},
        {L"other-edit.c", 1, 1, 0, CQxFileStats::kActionEdit, false, false, false, L"text"},
        {L"other-add.c", 0, 0, 0, CQxFileStats::kActionAdd, false, false, false, L"text"},
        {L"other-delete.c", 1, 1, 0, CQxFileStats::kActionDelete, false, false, false, L"text"},
        {L"other-lock.c", 1, 1, 0, CQxFileStats::kActionEdit, false, true, false, L"text"},
        {L"both-add.c", 0, 0, CQxFileStats::kActionAdd, CQxFileStats::kActionAdd, false, false,
         false, L"text"},
        {L"unresolved.c", 1, 2, CQxFileStats::kActionEdit, 0, false, false, true, L"text"},
        {L"both-edit.c", 1, 1, CQxFileStats::kActionEdit, CQxFileStats::kActionEdit, false, false,
         false, L"text"},
    };
    for (const State& s : states)
    {
        auto f = File(std::wstring(L"//depot/states/") + s.name, s.have, s.head);
        f->m_MyOpenAction = uint8_t(s.mine);
        f->m_OtherOpenAction = uint8_t(s.other);
        // The count follows the action, so a record never claims another user's open without
        // somebody having the file open.
        f->m_OtherOpens = s.other ? 1 : 0;
        f->m_MyLock = s.myLock;
        f->m_OtherLock = s.otherLock;
        f->m_Unresolved = s.unresolved;
        f->m_HeadType = s.type;
        tree->AddFileItem(std::move(f));
    }
    tree->AddFileItem(File(L"//depot/folder/inside.c", 1, 1));
    // Files below a closed folder would not appear in the picture saved further down.
    tree->ExpandAll();
    std::set<int> cells;
    for (const State& s : states)
        cells.insert(tree->GetImage(Find(std::wstring(L"//depot/states/") + s.name)));
    // A set drops duplicates, so its size equals the number of rows only if no two states share an
    // image. With two alike among the 16, it would be 15.
    EXPECT_EQ(cells.size(), std::size(states)) << "each state its own image";
    SaveScreenshot("depot-tree-states.png", tree, true);
    EXPECT_TRUE(tree->IsShownOnScreen());
}
