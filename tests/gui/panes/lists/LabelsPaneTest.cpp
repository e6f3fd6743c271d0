// The labels pane against the demo server: the exact owner filter and
// the labels without an owner, a user change under the current-user
// filter, the file filter on old and new servers, saved forms (a listed
// name updates its row, a new name gets one), the owner sort and a
// label's files listed into the status pane.
#include "CDiff2ObjsDlg.h"
#include "CLabelListCtrl.h"
#include "CLabelView.h"
#include "CQxLabel.h"
#include "CQxLivePaneOperations.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "PlainSpecSheet.h"
#include "panes/pending/PendingFixture.h"

#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
struct LabelsFixture : PendingFixture
{
    void OpenLive()
    {
        Open();
        frame->SetPaneOperations(std::make_unique<CQxLivePaneOperations>(*frame));
        StartDemoServer();
        ASSERT_TRUE(
            PumpUntil([&] { return LockFree() && CQxCommandRunner::Get().Running() == 0; }, 20000));
        app.m_ServerState.m_ServerLevel.store(19);
        frame->OnViewLabels();
        ASSERT_TRUE(WaitLoaded());
    }
    CLabelListCtrl* List() { return static_cast<CLabelView*>(frame->GetRightPane(1))->GetList(); }
    bool WaitLoaded()
    {
        return PumpUntil(
            [&]
            {
                return List()->m_nLoadState != 1 && LockFree() &&
                       CQxCommandRunner::Get().Running() == 0 && NoEventsPending();
            },
            20000);
    }
    void Reload()
    {
        List()->RefreshList();
        ASSERT_TRUE(WaitLoaded());
    }
    void Command(uint32_t id)
    {
        wxCommandEvent e(wxEVT_MENU, ToWx(id));
        e.SetEventObject(List());
        List()->GetEventHandler()->ProcessEvent(e);
    }
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> out;
        for (int r = 0; r < List()->GetRowCount(); ++r)
            out.push_back(List()->GetRowText(r, 0));
        return out;
    }
    std::vector<std::vector<std::string>> LabelsSent()
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : Sent())
            if (!c.empty() && c[0] == "labels") out.push_back(c);
        return out;
    }
};
} // namespace

TEST_F(LabelsFixture, TheOwnerFilterComparesExactlyAndKeepsOwnerlessLabelsOnRequest)
{
    OpenLive();
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"bob-snapshot", L"legacy", L"release-1.0",
                                                  L"release-1.1"}));
    EXPECT_TRUE(List()->m_SawNoOwner) << "the load met a label without an owner";
    EXPECT_EQ(List()->GetCaption(), LoadStringResource(IDS_LABEL_TYPE_NAME));
    SaveScreenshot("quorl-labels-pane.png", frame);
    struct Case
    {
        const char* what;
        int flags;
        const wchar_t* owner;
        bool noOwner;
        std::vector<std::wstring> shown;
    } cases[] = {
        {"mine", CLabelListCtrl::kOwnerMe, L"", false, {L"release-1.0", L"release-1.1"}},
        {"mine and none",
         CLabelListCtrl::kOwnerMe,
         L"",
         true,
         {L"legacy", L"release-1.0", L"release-1.1"}},
        {"bob", CLabelListCtrl::kOwnerNamed, L"bob", false, {L"bob-snapshot"}},
        {"Bob is not bob", CLabelListCtrl::kOwnerNamed, L"Bob", false, {}},
    };
    for (const Case& c : cases)
    {
        List()->m_OwnerFilterFlags = c.flags;
        List()->m_OwnerFilter = c.owner;
        List()->m_IncludeNoOwner = c.noOwner;
        Reload();
        EXPECT_EQ(Names(), c.shown) << c.what;
    }
    EXPECT_EQ(List()->UpdateCaption(), FormatStringResource(IDS_LABEL_CAPTION_OWNER, {"Bob"}));

    // With the current user's labels, a user change empties the list; the
    // next showing loads it again.
    List()->m_OwnerFilterFlags = CLabelListCtrl::kOwnerMe;
    List()->m_IncludeNoOwner = false;
    Reload();
    app.m_Settings.SetUser(L"bob", false, false, false);
    bus->Post(List()->GetBusTarget(), WM_USER_CHANGED, 0, 0);
    EXPECT_TRUE(
        PumpUntil([&] { return List()->m_nLoadState == 0 && List()->GetRowCount() == 0; }, 10000))
        << "the list emptied: load state " << List()->m_nLoadState << ", " << List()->GetRowCount()
        << " rows";
    frame->SwitchRightPane(0);
    frame->OnViewLabels();
    ASSERT_TRUE(PumpUntil([&] { return List()->m_nLoadState == 2; }, 20000));
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"bob-snapshot"}));

    // Clearing the owner filter stores it and lists every label.
    Command(ID_PANE_FILTER_CLEAR_A);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(app.m_Settings.m_LabelFilterByOwnerFlag.load(), 0);
}

TEST_F(LabelsFixture, TheFileFilterGoesToNewServersAndIsDroppedByOldOnes)
{
    OpenLive();
    List()->m_FileFilter = {L"//depot/src/util.c#have,have"};
    Reload();
    ASSERT_FALSE(LabelsSent().empty());
    EXPECT_EQ(LabelsSent().back(),
              (std::vector<std::string>{"labels", "//depot/src/util.c#have,have"}));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"release-1.1"}));
    EXPECT_EQ(List()->UpdateCaption(), LoadStringResource(IDS_LABEL_CAPTION_FILES));
    // A level-10 server lists no labels by file: the filter goes at once.
    app.m_ServerState.m_ServerLevel.store(10);
    List()->RefreshList();
    EXPECT_TRUE(List()->m_FileFilter.empty());
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(LabelsSent().back(), (std::vector<std::string>{"labels"}));
    EXPECT_EQ(List()->GetCaption(), LoadStringResource(IDS_LABEL_TYPE_NAME));
}

TEST_F(LabelsFixture, SavedFormsUpdateTheirRowOrAddOneAndOwnersSortInAnyCase)
{
    SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                        { return new PlainSpecSheet(g_pMainFrame.load()); });
    OpenLive();
    auto openForm = [&]
    {
        EXPECT_TRUE(PumpUntil([&] { return List()->IsLabelFormOpen(); }, 20000));
        return dynamic_cast<PlainSpecSheet*>(List()->m_pEditWindow);
    };
    auto store = [&](PlainSpecSheet* sheet, const wxString& from, const wxString& to)
    {
        wxString form = sheet->GetTextBox()->GetValue();
        EXPECT_TRUE(form.Replace(from, to)) << from;
        sheet->GetTextBox()->SetValue(form);
        sheet->Store();
        EXPECT_TRUE(PumpUntil([&] { return !List()->IsLabelFormOpen() && LockFree(); }, 20000));
        EXPECT_TRUE(PumpPending());
    };
    const size_t loads = LabelsSent().size();
    // A new label saved under a listed name updates that row.
    Command(ID_LABEL_NEW);
    PlainSpecSheet* sheet = openForm();
    ASSERT_NE(sheet, nullptr);
    store(sheet, CLabelListCtrl::kNewSpecName, "release-1.0");
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(List()->GetRowText(List()->FindInList("release-1.0"), 4), L"Created by alice.");
    // An edited label renamed by its form gets a row of its own.
    List()->SelectRow(List()->FindInList("release-1.1"), true);
    Command(ID_LABEL_EDIT);
    sheet = openForm();
    ASSERT_NE(sheet, nullptr);
    store(sheet, "Label:\trelease-1.1", "Label:\trelease-2.0");
    EXPECT_EQ(Names().size(), 5u);
    EXPECT_EQ(List()->GetSelectedItemText(), "release-2.0");
    EXPECT_EQ(LabelsSent().size(), loads) << "no reload";
    SetSpecSheetFactory(nullptr);

    struct Case
    {
        const wchar_t *a, *b;
        int sign;
    } cases[] = {{L"alice", L"Bob", -1}, {L"Bob", L"alice", 1}, {L"ALICE", L"alice", 0}};
    List()->m_bSortAscending = true;
    for (const Case& c : cases)
    {
        CQxLabel a, b;
        a.Create(L"x", c.a, L"", L"", L"");
        b.Create(L"y", c.b, L"", L"", L"");
        const int r = List()->CompareItems(uintptr_t(&a), uintptr_t(&b), 1);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << wxString(c.a) << " " << wxString(c.b);
    }
}

TEST_F(LabelsFixture, ALabelsFilesGoToTheStatusPane)
{
    app.m_Settings.SetLabelFilesInDialog(0);
    OpenLive();
    List()->SelectRow(List()->FindInList("release-1.0"), true);
    Command(ID_LABEL_LIST_FILES);
    const std::wstring done =
        FormatStringResource(IDS_LABEL_FILE_COUNT, {"release-1.0", "2"}).ToStdWstring();
    CStatusView* status = frame->GetStatusPane();
    auto has = [&](const std::wstring& text)
    {
        for (int r = 0; r < status->GetRowCount(); ++r)
            if (status->GetRowText(r) == text) return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil([&] { return has(done); }, 20000));
    int files = 0;
    for (int r = 0; r < status->GetRowCount(); ++r)
        files += status->GetRowText(r).rfind(L"release-1.0: //depot/", 0) == 0;
    EXPECT_EQ(files, 2);
}

namespace
{
// The compare dialog answered with a second label, unseen.
struct SecondLabel : wxModalDialogHook
{
    int Enter(wxDialog* dialog) override
    {
        auto* d = dynamic_cast<CDiff2ObjsDlg*>(dialog);
        if (!d) return wxID_CANCEL;
        first = d->m_Name1;
        d->m_Name2 = "release-1.1";
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    wxString first;
};
} // namespace

TEST_F(LabelsFixture, ComparingTwoLabelsRunsTheQuickDiffOverTheWholeDepot)
{
    app.m_Settings.SetDiff2InDialog(0);
    OpenLive();
    SecondLabel hook;
    hook.Register();
    List()->SelectRow(List()->FindInList("release-1.0"), true);
    Command(ID_LABEL_COMPARE);
    hook.Unregister();
    EXPECT_EQ(hook.first, "release-1.0") << "the selected label comes first";
    auto sent = [&]
    {
        for (const auto& c : Sent())
            if (c ==
                std::vector<std::string>{"diff2", "-q", "//...@release-1.0", "//...@release-1.1"})
                return true;
        return false;
    };
    EXPECT_TRUE(PumpUntil([&] { return sent() && LockFree(); }, 20000));
    // The differing files are shown (quick-check lines in the status pane
    // or the depot pane's box).
    CStatusView* status = frame->GetStatusPane();
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            for (const auto& b : boxes)
                if (b.find(L"//depot/src/main.c") != std::wstring::npos) return true;
            for (int r = 0; r < status->GetRowCount(); ++r)
                if (status->GetRowText(r).find(L"//depot/src/main.c#2") != std::wstring::npos)
                    return true;
            return false;
        },
        20000));
}
