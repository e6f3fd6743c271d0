// What the depot tree answers about its selection: the predicates over a
// table of selections, the per-idle-pass cache, and the collectors.
#include "DepotModelFixture.h"

#include <functional>
#include <vector>

namespace
{
// The files of the table, each with the one state it stands for.
struct FileSpec
{
    const wchar_t* depot;
    const wchar_t* client;
    int have, head;
    std::function<void(CQxFileStats&)> set;
};

const std::vector<FileSpec>& Files()
{
    using F = CQxFileStats;
    static const std::vector<FileSpec> files = {
        {L"//d/a/synced.c", L"/ws/a/synced.c", 2, 2, nullptr},
        {L"//d/a/stale.c", L"/ws/a/stale.c", 1, 3, nullptr},
        {L"//d/a/edit.c", L"/ws/a/edit.c", 1, 1, [](F& f) { f.m_MyOpenAction = F::kActionEdit; }},
        {L"//d/a/locked.c", L"/ws/a/locked.c", 1, 1,
         [](F& f) { f.m_MyOpenAction = F::kActionEdit, f.m_MyLock = 1; }},
        {L"//d/a/other.c", L"/ws/a/other.c", 1, 1,
         [](F& f) { f.m_OtherOpenAction = F::kActionEdit, f.m_OtherOpens = 1; }},
        {L"//d/a/excl.c", L"/ws/a/excl.c", 1, 1,
         [](F& f)
         {
             f.m_OtherOpenAction = F::kActionEdit, f.m_OtherOpens = 1;
             f.m_HeadType = L"text+l";
         }},
        {L"//d/a/gone.c", L"/ws/a/gone.c", 0, 2, [](F& f) { f.m_HeadAction = F::kActionDelete; }},
        {L"//d/a/integ.c", L"/ws/a/integ.c", 1, 2,
         [](F& f) { f.m_MyOpenAction = F::kActionIntegrate; }},
        {L"//d/a/unmapped.c", L"", 0, 1, nullptr},
        {L"//d/b/new.c", L"/ws/b/new.c", 0, 0, [](F& f) { f.m_NotInDepot = true; }},
        {L"//d/b/added.c", L"/ws/b/added.c", 0, 0,
         [](F& f) { f.m_MyOpenAction = F::kActionAdd, f.m_NotInDepot = true; }},
        {L"//d/b/at%40.c", L"/ws/b/at@.c", 1, 1, nullptr},
    };
    return files;
}

struct SelectionFixture : DepotModelFixture
{
    void SetUp() override
    {
        DepotModelFixture::SetUp();
        app.m_Settings.m_ShowDeleted = 1;
        tree->ClearTree();
        tree->InsertTreeItem("//d", CDepotTreeCtrl::kImageDepot, CDepotTreeCtrl::kLoaded,
                             tree->GetRootItem());
        for (const FileSpec& spec : Files())
        {
            auto f = std::make_unique<CQxFileStats>();
            f->m_DepotPath = spec.depot;
            f->m_ClientPath = spec.client;
            f->m_HaveRev = spec.have;
            f->m_HeadRev = spec.head;
            f->m_HeadType = L"text";
            if (spec.set) spec.set(*f);
            tree->AddFileItem(std::move(f));
        }
    }
    wxTreeItemId Item(const wxString& path)
    {
        if (path.EndsWith("/"))
        {
            wxTreeItemId file = Item(path + "synced.c");
            if (!file.IsOk()) file = Item(path + "new.c");
            return tree->GetItemParent(file);
        }
        return tree->FindFileItem(path.BeforeLast('/') + "/", path.AfterLast('/'));
    }
    // Selects the names (files under //d/a/ or //d/b/, or "a/" "b/").
    void Select(const std::vector<const char*>& names)
    {
        tree->UnselectAll();
        for (const char* name : names)
        {
            wxString path = "//d/" + wxString(name);
            for (const FileSpec& spec : Files())
                if (wxString(spec.depot).AfterLast('/') == name) path = spec.depot;
            const wxTreeItemId item = Item(path);
            ASSERT_TRUE(item.IsOk()) << name;
            tree->SetSelectState(item, true);
        }
    }
};

// The names of the predicates that answer true, blank-separated.
std::string TrueOnes(CDepotTreeCtrl& t)
{
    bool busy = false;
    const std::pair<const char*, bool> answers[] = {
        {"LO", t.SelectionAllLocalOnly()},         {"AC", t.SelectionAllHaveClientPath()},
        {"ND", t.SelectionAllNotInDepot()},        {"UA", t.SelectionAllUnopenedOrAdd()},
        {"AD", t.SelectionHasAddable()},           {"DU", t.SelectionHasDeletedUnsynced()},
        {"ED", t.SelectionHasEditable()},          {"FO", t.SelectionHasFolder()},
        {"LF", t.SelectionHasLocalFile()},         {"UO", t.SelectionHasUnlockedOpened()},
        {"OD", t.SelectionHasOutOfDate()},         {"OP", t.SelectionHasOpened()},
        {"IE", t.SelectionHasIntegrateEditable()}, {"OO", t.SelectionHasOpenedByOther()},
        {"RC", t.SelectionHasRecoverable()},       {"SU", t.SelectionHasSyncedUnopened()},
        {"LM", t.SelectionHasLockedByMe()},        {"OL", t.SelectionIsOneLocalFile()},
        {"OK", t.OkToOpenSingleInEditor(busy)},
    };
    std::string out;
    for (const auto& [name, value] : answers)
        if (value) out += (out.empty() ? "" : " ") + std::string(name);
    return out;
}
} // namespace

TEST_F(SelectionFixture, PredicatesOverATableOfSelections)
{
    // LO all local only, AC all have a client path, ND all not in the
    // depot, UA all unopened or add, AD has addable, DU deleted unsynced,
    // ED editable, FO folder, LF local file, UO unlocked opened, OD out of
    // date, OP opened, IE integrate editable, OO opened by other, RC
    // recoverable, SU synced unopened, LM locked by me, OL one local file,
    // OK fit for the editor.
    struct Case
    {
        int mode;
        std::vector<const char*> selection;
        const char* expected;
    };
    const Case cases[] = {
        {0, {}, "AC"},
        {0, {"synced.c"}, "AC ED LF SU OL OK"},
        {0, {"stale.c"}, "AC ED LF OD SU OL OK"},
        {0, {"edit.c"}, "AC LF UO OP OL OK"},
        {0, {"locked.c"}, "AC LF OP LM OL OK"},
        {0, {"other.c"}, "AC ED LF OO SU OL OK"},
        // Opened exclusively elsewhere: neither to edit nor for the editor.
        {0, {"excl.c"}, "AC LF OO SU OL"},
        {0, {"gone.c"}, "AC DU LF OD RC OL OK"},
        {0, {"integ.c"}, "AC LF UO OD OP IE OL OK"},
        // No client path: nothing local, nothing for the editor.
        {0, {"unmapped.c"}, "OD"},
        {0, {"unmapped.c", "synced.c"}, "ED LF OD SU"},
        {0, {"a/"}, "AC FO"},
        {0, {"a/", "synced.c"}, "AC ED FO LF SU"},
        // The local-view predicates answer only in view mode 3.
        {0, {"new.c"}, "AC LF OL OK"},
        {3, {}, "LO AC ND UA"},
        {3, {"new.c"}, "LO AC ND UA AD LF OL OK"},
        {3, {"added.c"}, "AC ND UA LF UO OP OL OK"},
        {3, {"new.c", "added.c"}, "AC ND UA AD LF UO OP"},
        {3, {"new.c", "edit.c"}, "AC AD LF UO OP"},
        {3, {"a/"}, "AC ND UA FO"},
    };
    for (const Case& c : cases)
    {
        app.m_Settings.m_ShowEntireDepot = c.mode;
        Select(c.selection);
        EXPECT_EQ(TrueOnes(*tree), c.expected)
            << "mode " << c.mode << ": " << testing::PrintToString(c.selection);
    }
}

TEST_F(SelectionFixture, CachedAnswersHoldForOneIdlePassOnly)
{
    Select({"a/"});
    app.m_IdlePass = 7;
    EXPECT_TRUE(tree->SelectionHasFolder());
    EXPECT_FALSE(tree->SelectionHasLocalFile());
    // Within the pass the cached predicates do not walk the selection
    // again; the uncached ones do.
    Select({"edit.c"});
    EXPECT_TRUE(tree->SelectionHasFolder());
    EXPECT_FALSE(tree->SelectionHasLocalFile());
    EXPECT_TRUE(tree->SelectionIsOneLocalFile());
    // The next pass computes afresh, and so does every call outside one.
    app.m_IdlePass = 9;
    EXPECT_FALSE(tree->SelectionHasFolder());
    EXPECT_TRUE(tree->SelectionHasLocalFile());
    app.m_IdlePass = 0;
    Select({"a/"});
    EXPECT_TRUE(tree->SelectionHasFolder());
    Select({"edit.c"});
    EXPECT_FALSE(tree->SelectionHasFolder());
}

TEST_F(SelectionFixture, EditorAnswerCarriesTheServerBusyFlagForUnopenedFiles)
{
    bool busy = false;
    app.m_ServerState.SetBusyFlag(true);
    Select({"synced.c"});
    EXPECT_TRUE(tree->OkToOpenSingleInEditor(busy));
    EXPECT_TRUE(busy);
    Select({"edit.c"});
    EXPECT_TRUE(tree->OkToOpenSingleInEditor(busy));
    EXPECT_FALSE(busy);
    app.m_ServerState.SetBusyFlag(false);
}

TEST_F(SelectionFixture, CollectorsKeepSelectionOrderAndStopAtAFileWithoutClientPath)
{
    Select({"stale.c", "b/", "at%40.c"});
    std::vector<std::wstring> specs;
    tree->GetSelectedSpecs(specs, false, false, false);
    // A depot path with '%' stands for itself even without useDepot.
    EXPECT_EQ(specs, (std::vector<std::wstring>{L"//d/a/stale.c", L"//d/b/...", L"//d/b/at%40.c"}));
    tree->GetSelectedSpecs(specs, false, false, true);
    EXPECT_EQ(specs.back(), L"//d/b/at%40.c");

    std::vector<std::wstring> paths;
    EXPECT_TRUE(tree->GetSelectedLocalPaths(paths));
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"/ws/a/stale.c", L"/ws/b/at@.c"}));
    std::vector<CQxFileStats*> files;
    EXPECT_TRUE(tree->GetSelectedFileObjects(files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], tree->GetFileRecord(Item("//d/a/stale.c")));
    EXPECT_EQ(tree->CountSelectedFiles(), 5);
    EXPECT_EQ(tree->ToDepotPath(Item("//d/b/at%40.c")), "//d/b/at%40.c");

    Select({"synced.c", "unmapped.c"});
    EXPECT_FALSE(tree->GetSelectedLocalPaths(paths));
    EXPECT_FALSE(tree->GetSelectedFileObjects(files));
    EXPECT_TRUE(files.empty());

    // The first item's path loses its separator unless it is open.
    Select({"a/", "b/"});
    tree->Collapse(Item("//d/a/"));
    EXPECT_EQ(tree->GetSelectedPath(), "//d/a");
    tree->Expand(Item("//d/a/"));
    EXPECT_EQ(tree->GetSelectedPath(), "//d/a/");
    Select({});
    EXPECT_EQ(tree->GetSelectedPath(), "");
    EXPECT_EQ(tree->CountSelectedFiles(), 0);
}
