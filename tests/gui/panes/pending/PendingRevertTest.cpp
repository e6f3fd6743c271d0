// The pending pane's revert replies: up to 500 reverted files leave the
// tree in place, more refresh the depot pane; the depot pane's own
// revert takes its files out without telling it back.
#include "CCmd_Revert.h"
#include "PendingFixture.h"

namespace
{
// Files f0 .. f(n-1) opened in changelist 15; their reverted lines.
std::vector<std::wstring> OpenFiles(CDeltaTreeCtrl* tree, int n)
{
    std::vector<std::wstring> lines;
    const wxTreeItemId change = tree->FindChangeItem(15);
    for (int i = 0; i < n; ++i)
    {
        auto file = std::make_unique<CQxFileStats>();
        file->m_DepotPath = L"//depot/r/f" + std::to_wstring(i) + L".txt";
        file->m_MyOpenAction = kFileActionEdit;
        file->m_HaveRev = file->m_HeadRev = 1;
        file->m_OpenChangeNum = 15;
        lines.push_back(file->m_DepotPath + L"#1 - was edit, reverted");
        tree->InsertFileItem(std::move(file), change, false);
    }
    return lines;
}
} // namespace

TEST_F(PendingFixture, RevertRepliesRemoveUpTo500FilesInPlaceAndRefreshPastThat)
{
    Open();
    StartServer();
    Reload();
    CDeltaTreeCtrl* tree = Tree();
    auto panes = std::make_unique<CountingPanes>(*frame);
    CountingPanes* counted = panes.get();
    frame->SetPaneOperations(std::move(panes));
    struct Row
    {
        int files;
        bool inPlace;
    } rows[] = {{500, true}, {501, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.files);
        const std::vector<std::wstring> lines = OpenFiles(tree, row.files);
        const int refreshes = counted->refreshes;
        int key = 0;
        ASSERT_TRUE(app.GetServerLock(key));
        auto revert = std::make_unique<CCmd_Revert>();
        revert->Init(tree->GetBusTarget(), true, true, key);
        revert->GetRevertedList() = lines;
        tree->OnRevertDone(std::move(revert));
        EXPECT_TRUE(LockFree());
        const wxTreeItemId change = tree->FindChangeItem(15);
        EXPECT_EQ(tree->HasFileChild(change), !row.inPlace);
        EXPECT_EQ(counted->refreshes, refreshes + (row.inPlace ? 0 : 1));
        tree->FreeFileObjects(change);
        tree->DeleteChildren(change);
    }

    // The depot pane reverted a.txt itself: it leaves changelist 12.
    const std::vector<std::wstring> reverted = {L"//depot/a.txt#1 - was edit, reverted"};
    ASSERT_TRUE(tree->FindFileItem(L"//depot/a.txt").IsOk());
    bus->Send(tree->GetBusTarget(), WM_PENDING_REVERT_DONE, reinterpret_cast<uintptr_t>(&reverted));
    EXPECT_FALSE(tree->FindFileItem(L"//depot/a.txt").IsOk());
}
