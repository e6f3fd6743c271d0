// What one pane's revert, sync or submit leaves in the other pane's
// pictures, read back through the trees' own queries, against the test
// server: no refresh in between.
#include "CDeltaTreeCtrl.h"
#include "CQxSpecDlg.h"
#include "CQxSpecSheet.h"

#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "DepotPaneFixture.h"
#include "QxMessageBox.h"
#include <wx/textctrl.h>

namespace
{
// b.c and c.c opened unchanged in the default changelist; old.c opened
// one revision behind head.
const char* kCrossDepot = R"({
  "users": [{"name": "alice"}],
  "clients": [
    {"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."],
     "have": "head", "haveRevs": {"//depot/main/old.c": 1}, "onDisk": true}],
  "changes": [
    {"change": 1, "user": "alice", "client": "ws", "desc": "Start.", "files": [
      {"path": "//depot/main/a.c", "content": "a\n"}, {"path": "//depot/main/b.c", "content": "b\n"},
      {"path": "//depot/main/c.c", "content": "c\n"}, {"path": "//depot/main/old.c", "content": "o1\n"}]},
    {"change": 2, "user": "alice", "client": "ws", "desc": "Newer.", "files": [
      {"path": "//depot/main/old.c", "content": "o2\n"}]}],
  "opened": [{"client": "ws", "path": "//depot/main/b.c", "action": "edit"},
             {"client": "ws", "path": "//depot/main/c.c", "action": "edit"},
             {"client": "ws", "path": "//depot/main/old.c", "action": "edit"}]
})";

struct CrossPaneFixture : DepotPaneFixture
{
    void SetUp() override
    {
        DepotPaneFixture::SetUp();
        guiplatform::SetMessageBoxHook([](const wxString&, const wxString&, unsigned)
                                       { return int(guiplatform::IDYES); });
        depotJson = kCrossDepot;
        StartServer();
        OpenConnected();
    }
    // The main folder, found again each time (a refresh makes it anew)
    // and opened.
    wxTreeItemId Main()
    {
        const wxTreeItemId depot = Child(Tree().GetRootItem(), "//depot");
        if (!Tree().IsExpanded(depot)) OpenFolder(depot);
        const wxTreeItemId main = Child(depot, " main");
        if (main.IsOk() && !Tree().IsExpanded(main)) OpenFolder(main);
        return main;
    }
    void TearDown() override
    {
        guiplatform::SetMessageBoxHook(nullptr);
        DepotPaneFixture::TearDown();
    }
    CDeltaTreeCtrl& Pending() { return *Ops().GetPendingTree(); }
    // The depot item's picture is the one its record calls for, and the
    // record says whether the file is opened here.
    void ExpectDepotPicture(const char* name, bool opened)
    {
        const wxTreeItemId item = Child(Main(), name);
        ASSERT_TRUE(item.IsOk()) << name;
        const CQxFileStats* file = Tree().GetFileRecord(item);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(Tree().IsOpenedItem(item), opened) << name;
        EXPECT_EQ(Tree().GetItemImage(item),
                  GetFileStateImage(file->GetFileFacts(), kFileFormDepot))
            << name;
    }
    void SelectPending(const std::vector<std::wstring>& paths)
    {
        Pending().UnselectAll();
        for (const std::wstring& path : paths)
        {
            const wxTreeItemId item = Pending().FindFileItem(path);
            ASSERT_TRUE(item.IsOk()) << wxString(path);
            Pending().SetSelectState(item, true);
        }
    }
    // Waits for the server to have the command and the replies to end.
    void Settle(const std::string& command)
    {
        EXPECT_TRUE(PumpUntil(
            [&] { return CountCommands(command) > 0 && !app.m_ServerState.IsBusy(); }, 15000))
            << command;
        // A reply may start a follow-up command: until both are done.
        EXPECT_TRUE(PumpPending()) << command;
        EXPECT_TRUE(
            PumpUntil([&] { return !app.m_ServerState.IsBusy() && NoEventsPending(); }, 15000))
            << command;
    }
};
} // namespace

TEST_F(CrossPaneFixture, ARevertFromThePendingPaneRestoresTheDepotPictures)
{
    for (const char* name : {"b.c", "c.c", "old.c"})
        ExpectDepotPicture(name, true);
    const int opened = Tree().GetItemImage(Child(Main(), "b.c"));
    const int refreshes = CountCommands("depots");
    SelectPending({L"//depot/main/b.c", L"//depot/main/c.c"});
    Pending().OnRevertSelection();
    Settle("revert");
    EXPECT_FALSE(Pending().FindFileItem(L"//depot/main/b.c").IsOk());
    ExpectDepotPicture("b.c", false);
    ExpectDepotPicture("c.c", false);
    ExpectDepotPicture("old.c", true);
    EXPECT_NE(Tree().GetItemImage(Child(Main(), "b.c")), opened);
    // In place: the depot pane was not reloaded for it.
    EXPECT_EQ(CountCommands("depots"), refreshes);
}

TEST_F(CrossPaneFixture, ASyncAndARevertFromTheDepotPaneReachThePendingPictures)
{
    // old.c is opened one revision behind: synced to head it needs
    // resolving, which its pending item shows.
    const wxTreeItemId old = Pending().FindFileItem(L"//depot/main/old.c");
    ASSERT_TRUE(old.IsOk());
    const int before = Pending().GetItemImage(old);
    ASSERT_EQ(Pending().GetFile(old)->m_HaveRev, 1);
    Tree().UnselectAll();
    Tree().SetSelectState(Child(Main(), "old.c"), true);
    Tree().SyncSelection(false, false, false, wxString());
    Settle("sync");
    const wxTreeItemId synced = Pending().FindFileItem(L"//depot/main/old.c");
    ASSERT_TRUE(synced.IsOk());
    EXPECT_EQ(Pending().GetFile(synced)->m_HaveRev, 2);
    EXPECT_TRUE(Pending().GetFile(synced)->m_Unresolved);
    EXPECT_NE(Pending().GetItemImage(synced), before);
    ExpectDepotPicture("old.c", true);

    // Reverted from the depot pane: gone from the pending pane.
    Tree().UnselectAll();
    Tree().SetSelectState(Child(Main(), "b.c"), true);
    Tree().RevertSelection();
    Settle("revert");
    ExpectDepotPicture("b.c", false);
    EXPECT_FALSE(Pending().FindFileItem(L"//depot/main/b.c").IsOk());
    EXPECT_TRUE(Pending().FindFileItem(L"//depot/main/c.c").IsOk());
}

TEST_F(CrossPaneFixture, ASubmitFromThePendingPaneLeavesTheDepotFilesClosed)
{
    CQxSpecSheet* sheet = nullptr;
    SetSpecSheetFactory(
        [&](guiplatform::TargetId)
        {
            sheet = new CQxSpecSheet(frame);
            return static_cast<CQxSpecSheetApi*>(sheet);
        });
    Pending().UnselectAll();
    Pending().SetSelectState(Pending().m_DefaultItem, true);
    wxCommandEvent submit(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_PENDING_SUBMIT_SELECTED));
    Pending().GetEventHandler()->ProcessEvent(submit);
    const bool shown =
        PumpUntil([&] { return Pending().IsChangeFormOpen() && sheet && sheet->IsShown(); }, 15000);
    // The default changelist's placeholder description is not sent.
    if (shown)
    {
        if (auto* text = dynamic_cast<wxTextCtrl*>(sheet->GetPage()->ControlOf(L"Description")))
            text->SetValue("Submitted from the pending pane.");
        sheet->Store();
    }
    SetSpecSheetFactory(nullptr);
    ASSERT_TRUE(shown);
    Settle("submit");
    ASSERT_TRUE(PumpUntil([&] { return !Pending().IsChangeFormOpen(); }, 15000));
    ASSERT_TRUE(WaitChain(2));
    for (const char* name : {"b.c", "c.c", "old.c"})
        ExpectDepotPicture(name, false);
    EXPECT_FALSE(Pending().FindFileItem(L"//depot/main/b.c").IsOk());
}
