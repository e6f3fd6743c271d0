// The preferences dialog: its tree, the start page, the page windows made
// on first selection, the apply order and the page contract, Cancel, and
// the page remembered at close.
#include "COptionsTreeDlg.h"
#include "CQxOptionsPageHost.h"
#include "CQxSettings.h"
#include "OptionsFixture.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/treectrl.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Log;
std::vector<uint32_t> g_Leaves;
// Added to what the pages store, so that each apply writes anew.
int g_Round = 0;

// A page that stores "OptionStartUpPage"-like values of its own: it logs
// its apply and writes one value through a setter.
class CRecordingPage : public CQxOptionsPage
{
public:
    explicit CRecordingPage(uint32_t item) : CQxOptionsPage(0), m_Item(item) {}
    bool OnCancelNotice() override
    {
        g_Log.push_back("cancel " + std::to_string(m_Item));
        return true;
    }

    // The depot page's value is refused, by its leave check or its
    // exchange.
    static inline int s_Refuse = 0;

protected:
    bool RunLeaveChecks() override
    {
        g_Leaves.push_back(m_Item);
        return !(s_Refuse == 1 && m_Item == IDD_PREF_PAGE_DEPOT);
    }
    bool DoDataExchange(bool save) override
    {
        return !(save && s_Refuse == 2 && m_Item == IDD_PREF_PAGE_DEPOT);
    }
    void StoreValues() override
    {
        g_Log.push_back("apply " + std::to_string(m_Item));
        if (CQxSettings* s = Settings()) Store(s->SetIntegDefDelReaddType(int(m_Item) + g_Round));
    }

private:
    uint32_t m_Item;
};

struct OptionsTreeDialogTest : OptionsFixture
{
    void SetUp() override
    {
        OptionsFixture::SetUp();
        g_Log.clear();
        g_Round = 0;
        CRecordingPage::s_Refuse = 0;
    }
    void TearDown() override
    {
        COptionsTreeDlg::s_MakePage = nullptr;
        dialog.reset();
        OptionsFixture::TearDown();
    }
    COptionsTreeDlg& Open(uint32_t start)
    {
        dialog = std::make_unique<COptionsTreeDlg>();
        dialog->m_StartPage = start;
        EXPECT_TRUE(dialog->Create());
        dialog->Show();
        EXPECT_TRUE(PumpPending());
        return *dialog;
    }
    void Record()
    {
        COptionsTreeDlg::s_MakePage = [](uint32_t item)
        { return std::make_unique<CRecordingPage>(item); };
    }
    std::unique_ptr<COptionsTreeDlg> dialog;
};

// The item's visible text and its place in the tree.
std::string Describe(wxTreeCtrl* tree, wxTreeItemId item, int depth)
{
    std::string out = std::string(depth, '-') + tree->GetItemText(item).ToStdString() + "\n";
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
         c = tree->GetNextChild(item, cookie))
        out += Describe(tree, c, depth + 1);
    return out;
}
} // namespace

TEST_F(OptionsTreeDialogTest, TreeGroupsAndStartPage)
{
    COptionsTreeDlg& d = Open(IDD_PREF_PAGE_CONNECTION);
    wxTreeCtrl* tree = d.GetTree();
    std::string shape;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(tree->GetRootItem(), cookie); c.IsOk();
         c = tree->GetNextChild(tree->GetRootItem(), cookie))
        shape += Describe(tree, c, 0);
    std::string want;
    for (const COptionsTreeDlg::Item& item : COptionsTreeDlg::Items())
        want += (item.parent ? "-" : "") + guiplatform::LoadStringResource(item.id).ToStdString() +
                "\n";
    EXPECT_EQ(shape, want);
    EXPECT_EQ(COptionsTreeDlg::Items().size(), 20u);
    // The start page is selected and shown, inside its group although the
    // groups start collapsed; the other groups stay so; no other page has
    // a window.
    EXPECT_EQ(d.GetSelectedItem(), uint32_t(IDD_PREF_PAGE_CONNECTION));
    ASSERT_NE(d.GetPage(IDD_PREF_PAGE_CONNECTION)->GetWindow(), nullptr);
    EXPECT_EQ(d.GetPageHost()->GetShownWindow(), d.GetPage(IDD_PREF_PAGE_CONNECTION)->GetWindow());
    EXPECT_TRUE(d.GetPage(IDD_PREF_PAGE_CONNECTION)->GetWindow()->IsShownOnScreen());
    for (const COptionsTreeDlg::Item& item : COptionsTreeDlg::Items())
    {
        if (item.id != IDD_PREF_PAGE_CONNECTION)
        {
            EXPECT_EQ(d.GetPage(item.id)->GetWindow(), nullptr) << item.id;
        }
    }
    // Another item: the first page hides, the second is made and shown; a
    // root shows its own page.
    ASSERT_TRUE(d.SelectItem(IDD_PREF_PAGE_TEMP_FILES));
    EXPECT_FALSE(d.GetPage(IDD_PREF_PAGE_CONNECTION)->GetWindow()->IsShown());
    ASSERT_NE(d.GetPage(IDD_PREF_PAGE_TEMP_FILES)->GetWindow(), nullptr);
    EXPECT_TRUE(d.GetPage(IDD_PREF_PAGE_TEMP_FILES)->GetWindow()->IsShown());
    EXPECT_EQ(d.GetPage(IDD_PREF_PAGE_TEMP_FILES)->GetWindow()->GetSize(),
              d.GetPageHost()->GetClientSize());
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/options-tree.png", &d);
}

TEST_F(OptionsTreeDialogTest, StartWithoutPageAndAutoExpand)
{
    struct Row
    {
        uint32_t start;
        int expand;
        uint32_t selected;
    };
    const Row rows[] = {
        {0, 0, 0},
        {IDS_PROMPT_CANCEL_COMMAND, 0, 0},
        {IDD_PREF_PAGE_JOBS, 0, IDD_PREF_PAGE_JOBS},
        {0, 1, 0},
    };
    for (const Row& r : rows)
    {
        state->m_Settings.SetAutoExpandOptions(r.expand);
        COptionsTreeDlg& d = Open(r.start);
        EXPECT_EQ(d.GetSelectedItem(), r.selected) << r.start;
        EXPECT_EQ(d.GetPageHost()->GetShownWindow() != nullptr, r.selected != 0) << r.start;
        // Groups open only by the setting (or to show the start page).
        wxTreeCtrl* tree = d.GetTree();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(tree->GetRootItem(), cookie); c.IsOk();
             c = tree->GetNextChild(tree->GetRootItem(), cookie))
        {
            const bool holdsStart = r.selected && tree->GetItemParent(tree->GetSelection()) == c;
            EXPECT_EQ(tree->IsExpanded(c), r.expand == 1 || holdsStart) << r.start;
        }
        dialog.reset();
    }
}

TEST_F(OptionsTreeDialogTest, ApplyOrderOnlyShownPagesAndFailedWrites)
{
    Record();
    COptionsTreeDlg& d = Open(IDD_PREF_PAGE_DEPOT);
    ASSERT_TRUE(d.SelectItem(IDD_PREF_PAGE_PANES));
    ASSERT_TRUE(d.SelectItem(IDD_PREF_PAGE_CONNECTION));
    Click(&d, IDC_OPTIONS_APPLY);
    // Only pages once shown apply; the panes page after the depot page.
    const std::vector<std::string> order = {"apply 33112", "apply 33113", "apply 33124"};
    EXPECT_EQ(g_Log, order);
    EXPECT_TRUE(d.IsShown()) << "Apply keeps the dialog open";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Stored([](CQxSettings& s) { return s.m_IntegDefDelReaddType.load(); }), 33124);

    // Every write fails: one message per page, and every page still
    // applies.
    g_Log.clear();
    g_Round = 1;
    FailWritesFrom(0);
    Click(&d, wxID_OK);
    EXPECT_EQ(g_Log, order);
    ASSERT_EQ(boxes.size(), 3u);
    for (const Box& b : boxes)
    {
        EXPECT_EQ(b.text, guiplatform::LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED));
        EXPECT_EQ(b.type & guiplatform::MB_ICONMASK, unsigned(guiplatform::MB_ICONERROR));
    }
    EXPECT_FALSE(d.IsShown()) << "OK closes even after failed writes";
    FailWritesFrom(-1);
}

TEST_F(OptionsTreeDialogTest, CancelTellsDiffAndMergePagesAndKeepsApplied)
{
    Record();
    COptionsTreeDlg& d = Open(IDD_PREF_PAGE_STATUS);
    Click(&d, IDC_OPTIONS_APPLY);
    g_Log.clear();
    Click(&d, wxID_CANCEL);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"cancel 33115", "cancel 33121"}));
    EXPECT_FALSE(d.IsShown());
    EXPECT_EQ(d.GetReturnCode(), wxID_CANCEL);
    EXPECT_EQ(Stored([](CQxSettings& s) { return s.m_IntegDefDelReaddType.load(); }),
              int(IDD_PREF_PAGE_STATUS));
}

TEST_F(OptionsTreeDialogTest, CloseRemembersThePageByTheOption)
{
    struct Row
    {
        int option;
        uint32_t start, select;
        int stored;
    };
    const int before = 33999;
    const Row rows[] = {
        {1, IDD_PREF_PAGE_DEPOT, IDD_PREF_PAGE_CONNECTION, IDD_PREF_PAGE_CONNECTION},
        {1, IDD_PREF_PAGE_DEPOT, IDD_PREF_PAGE_INTEGRATE, IDD_PREF_PAGE_INTEGRATE},
        {1, 0, 0, before},
        {2, IDD_PREF_PAGE_DEPOT, IDD_PREF_PAGE_JOBS, IDD_PREF_PAGE_CONNECTION},
        {0, IDD_PREF_PAGE_DEPOT, IDD_PREF_PAGE_JOBS, before},
    };
    for (const Row& r : rows)
    {
        state->m_Settings.SetOptionStartUpOption(r.option);
        state->m_Settings.SetOptionStartUpPage(before);
        COptionsTreeDlg& d = Open(r.start);
        if (r.select)
        {
            ASSERT_TRUE(d.SelectItem(r.select));
        }
        Click(&d, wxID_OK);
        dialog.reset();
        EXPECT_EQ(Stored([](CQxSettings& s) { return s.m_OptionStartUpPage.load(); }), r.stored)
            << r.option << " " << r.select;
    }
}

TEST_F(OptionsTreeDialogTest, ARefusedValueStopsOnlyItsPage)
{
    Record();
    for (int refuse : {1, 2})
    {
        CRecordingPage::s_Refuse = refuse;
        g_Log.clear();
        g_Leaves.clear();
        COptionsTreeDlg& d = Open(IDD_PREF_PAGE_DEPOT);
        ASSERT_TRUE(d.SelectItem(IDD_PREF_PAGE_JOBS));
        Click(&d, wxID_OK);
        // The leave checks run in the apply itself, before the values are
        // read; the refused page stores nothing, the others do, OK closes.
        EXPECT_EQ(g_Leaves, (std::vector<uint32_t>{IDD_PREF_PAGE_DEPOT, IDD_PREF_PAGE_JOBS}));
        EXPECT_EQ(g_Log, std::vector<std::string>{"apply 33119"}) << refuse;
        EXPECT_FALSE(d.IsShown());
        EXPECT_EQ(Stored([](CQxSettings& s) { return s.m_IntegDefDelReaddType.load(); }),
                  int(IDD_PREF_PAGE_JOBS));
        dialog.reset();
    }
}
