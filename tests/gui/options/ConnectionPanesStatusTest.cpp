// The connection, panes and status-pane pages through the preferences
// dialog: the port and character set of this run or as defaults, the
// polling limits, the integration filter's menu item, the status pane's
// line limit.
#include "CConnectInfoPage.h"
#include "CPanesPage.h"
#include "CQxRegistryEnviro.h"
#include "PagesFixture.h"
#include "QxResourceIds.h"
#include "RegistryStore.h"
#include "ResourceModule.h"

#include <wx/menu.h>

#include <memory>

using namespace guiplatform;

namespace
{
// Drives the connection, panes and status-pane pages by typing, ticking and applying in the open
// dialog, then compares the stored settings with what each apply should have written. The fixture
// lends the settings an enviro object, so the port and character set can be read for this run,
// while Default reads the user's store directly to tell a run value from a kept default. Most
// checks follow one pattern: seed a known setting, open the page, change a control, apply, then
// read the store and the message boxes raised. The seed has to differ from the expected result, or
// a refused apply would look like a successful one.
struct ConnectionPages : PagesFixture
{
    void SetUp() override
    {
        PagesFixture::SetUp();
        enviro = std::make_unique<CQxRegistryEnviro>(nullptr);
        S().SetClientEnviro(enviro.get());
    }
    void TearDown() override
    {
        // The enviro member is destroyed with the fixture, after this method, so the pointer held
        // by the settings stays valid through the base class's teardown. It is cleared only if
        // state still exists.
        PagesFixture::TearDown();
        if (state) S().SetClientEnviro(nullptr);
    }
    // The default the client library keeps; "-" when none.
    std::string Default(const char* name)
    {
        // Reads the store itself and not the settings object, which would also answer with the
        // port of this run. GetString returns 0 when it found the name.
        platform::RegistryStore store(platform::RegistryStore::kUser);
        std::string out;
        return store.GetString(CQxSettings::kEnviroKey, name, out) == 0 ? out : "-";
    }
    std::unique_ptr<CQxRegistryEnviro> enviro;
};
} // namespace

TEST_F(ConnectionPages, PortAndCharacterSet)
{
    ASSERT_TRUE(S().SetPort(L"demo:1666", true, false, false));
    S().AddRecentPort(L"older host:1666", L"");
    ASSERT_NE(Open(IDD_PREF_PAGE_CONNECTION), nullptr);
    SaveScreenshot("pref-connection-page.png", dialog, true);
    auto* ports = Find<wxComboBox>(IDC_PREF_CONN_PORT);
    ASSERT_GE(ports->GetCount(), 2u);
    // This run's port first, a recent one with a blank in quotes.
    EXPECT_EQ(ports->GetString(0), "demo:1666");
    EXPECT_EQ(ports->GetString(1), "\"older host:1666\"");
    EXPECT_EQ(ports->GetValue(), "demo:1666");
    {
        SCOPED_TRACE("an emptied port keeps the starting one and stores nothing");
        Type(IDC_PREF_CONN_PORT, "");
        Apply();
        // No message box may appear: an empty port is ignored, not refused. The "-" below also
        // shows that setting the port at the top of the test left no default behind.
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(S().GetPort(), L"demo:1666");
        EXPECT_EQ(Default("QXPORT"), "-");
    }
    {
        SCOPED_TRACE("ticked, the starting port becomes the default");
        Check(IDC_PREF_CONN_PERMANENT, true);
        Apply();
        EXPECT_EQ(Default("QXPORT"), "demo:1666");
        // Unticked again so that the next apply changes the port of this run only. That is why the
        // default is still demo:1666 after other:1777 is applied.
        Check(IDC_PREF_CONN_PERMANENT, false);
    }
    {
        SCOPED_TRACE("texts in double quotes are stored without them");
        // The blanks outside the quotes go as well as the quotes, leaving other:1777. The applied
        // port also moves to the front of the recent ones.
        Type(IDC_PREF_CONN_PORT, " \"other:1777\" ");
        Type(IDC_PREF_CONN_CHARSET, "\"utf8\"");
        Apply();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(S().GetPort(), L"other:1777");
        EXPECT_EQ(S().GetCharset(), L"utf8");
        EXPECT_EQ(S().GetRecentPort(0), L"other:1777");
        EXPECT_EQ(Default("QXPORT"), "demo:1666");
    }
    {
        SCOPED_TRACE("a character set with an inner blank stores nothing more");
        // Polling is stored as on and then unticked in the page. If the refused character set did
        // not stop the whole apply, AutoPollServer would read 0 instead of 1.
        ASSERT_TRUE(S().SetAutoPollServer(1));
        Check(IDC_PREF_CONN_AUTO_POLL, false);
        Type(IDC_PREF_CONN_CHARSET, "utf 8");
        Apply();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, LoadStringResource(IDS_CHARSET_HAS_BLANK));
        EXPECT_EQ(S().GetCharset(), L"utf8");
        EXPECT_EQ(Stored("AutoPollServer"), "1");
    }
}

TEST_F(ConnectionPages, PollingAndReloadTimes)
{
    struct Case
    {
        const char* typed;
        const char* stored; // "=" when refused
    };
    // The limits are 1 and 1440. A 0 is raised to 1 without a message, while 1441, -1 and text
    // that is no number are refused with one box and leave the old value.
    const Case cases[] = {{"0", "1"}, {"1440", "1440"}, {"1441", "="}, {"-1", "="}, {"x", "="}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Put back to 10 for each case. Without it, the refused 1441 would find the 1440 of the
        // case before, and the expected value would depend on the order of the table.
        ASSERT_TRUE(S().SetAutoPollTime(10));
        Open(IDD_PREF_PAGE_CONNECTION);
        Type(IDC_PREF_CONN_POLL_TIME, c.typed);
        Apply();
        // The std::string makes this compare the text; two const char pointers would compare
        // addresses.
        const bool refused = std::string(c.stored) == "=";
        EXPECT_EQ(Stored("AutoPollTime"), refused ? "10" : c.stored);
        EXPECT_EQ(boxes.size(), refused ? 1u : 0u);
    }
    {
        SCOPED_TRACE("polling off keeps the dependent values, still stored");
        Open(IDD_PREF_PAGE_CONNECTION);
        // Ticked before polling goes off, because switching polling off disables this box. Its
        // stored 1 below shows that a disabled control is still written.
        Check(IDC_PREF_CONN_POLL_JOBS, true);
        Check(IDC_PREF_CONN_AUTO_POLL, false);
        for (uint32_t id :
             {IDC_PREF_CONN_POLL_TIME, IDC_PREF_CONN_POLL_JOBS, IDC_PREF_CONN_POLL_ICONIC})
            EXPECT_FALSE(Enabled(id)) << id;
        Check(IDC_PREF_CONN_RELOAD, true);
        EXPECT_TRUE(Enabled(IDC_PREF_CONN_RELOAD_TIME));
        // A reload time of 0 is stored as it is, unlike the poll time, where 0 becomes 1.
        Type(IDC_PREF_CONN_RELOAD_TIME, "0");
        Apply();
        EXPECT_EQ(Stored("AutoPollServer"), "0");
        EXPECT_EQ(Stored("AutoPollJobs"), "1");
        EXPECT_EQ(Stored("ReloadOnUncover"), "1");
        EXPECT_EQ(Stored("ReloadUncoverTime"), "0");
    }
}

TEST_F(ConnectionPages, PanesPageFlagsAndTheFilterItem)
{
    {
        SCOPED_TRACE("the item goes in once, before the clear-filter item, and out");
        std::unique_ptr<wxMenuBar> bar(LoadMenuBarResource(IDR_MAINFRAME));
        ASSERT_NE(bar, nullptr);
        // Taking the item out first gives a known start, whether or not the menu resource contains
        // it. The two calls with true that follow must still leave a single item.
        CPanesPage::ShowFilterItem(bar.get(), false);
        EXPECT_EQ(bar->FindItem(CommandIds::ToWx(ID_SUBMITTED_INTEG_FILTER)), nullptr);
        CPanesPage::ShowFilterItem(bar.get(), true);
        CPanesPage::ShowFilterItem(bar.get(), true);
        wxMenu* menu = nullptr;
        ASSERT_NE(bar->FindItem(CommandIds::ToWx(ID_SUBMITTED_INTEG_FILTER), &menu), nullptr);
        // Positions in the menu, with -1 for not found. If the clear-filter item were missing,
        // clearAt would stay -1 and the comparison with filterAt + 1, at least 1 once the filter
        // is found, would fail.
        int seen = 0, filterAt = -1, clearAt = -1, at = 0;
        for (wxMenuItem* item : menu->GetMenuItems())
        {
            if (item->GetId() == CommandIds::ToWx(ID_SUBMITTED_INTEG_FILTER)) ++seen, filterAt = at;
            if (item->GetId() == CommandIds::ToWx(ID_JOB_CLEAR_FILE_FILTER)) clearAt = at;
            ++at;
        }
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(filterAt + 1, clearAt);
        EXPECT_EQ(menu->FindItem(CommandIds::ToWx(ID_SUBMITTED_INTEG_FILTER))->GetItemLabelText(),
                  wxStripMenuCodes(LoadStringResource(IDS_JOB_MENU_BY_DEPOT_INTEG)));
    }
    {
        SCOPED_TRACE("the page: inverted icons, the filter off zeroes both options each apply");
        ASSERT_TRUE(S().SetUse256colorIcons(1) && S().SetEnableSubChgIntegFilter(1));
        ASSERT_TRUE(S().SetTLVIncInteg(1) && S().SetAnnotateIncInteg(1));
        Open(IDD_PREF_PAGE_PANES);
        SaveScreenshot("pref-panes-page.png", dialog, true);
        EXPECT_FALSE(Find<wxCheckBox>(IDC_PREF_PANES_SIMPLE_ICONS)->GetValue());
        Check(IDC_PREF_PANES_SIMPLE_ICONS, true);
        Check(IDC_PREF_PANES_INTEG_FILTER, false);
        Apply();
        EXPECT_EQ(Stored("Use256colorIcons"), "0");
        EXPECT_EQ(Stored("EnableSubChgIntegFilter"), "0");
        EXPECT_EQ(Stored("TLVIncInteg"), "0");
        EXPECT_EQ(Stored("AnnotateIncInteg"), "0");
        // Both options are switched on again behind the open page. The second apply has no changed
        // control, so it shows that the zeroing follows the state of the filter box and not a
        // change to it.
        ASSERT_TRUE(S().SetTLVIncInteg(1) && S().SetAnnotateIncInteg(1));
        Apply();
        EXPECT_EQ(Stored("TLVIncInteg"), "0");
        EXPECT_EQ(Stored("AnnotateIncInteg"), "0");
    }
}

TEST_F(ConnectionPages, StatusPageLineLimit)
{
    ASSERT_NE(Open(IDD_PREF_PAGE_STATUS), nullptr);
    SaveScreenshot("pref-status-page.png", dialog, true);
    struct Case
    {
        const char* typed;
        const char* stored; // "=" when refused
    };
    // A number below 1000 is raised to 1000, so 10 is stored as 1000. The largest accepted is
    // 9999999; one more, or text that is no number, is refused and keeps the 5000 set before each
    // case.
    const Case cases[] = {
        {"10", "1000"}, {"1000", "1000"}, {"9999999", "9999999"}, {"10000000", "="}, {"many", "="}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(S().SetMaxStatusLines(5000));
        Open(IDD_PREF_PAGE_STATUS);
        Type(IDC_PREF_STATUS_MAX_LINES, c.typed);
        Apply();
        const bool refused = std::string(c.stored) == "=";
        EXPECT_EQ(Stored("MaxStatusLines", "Settings"), refused ? "5000" : c.stored);
        EXPECT_EQ(boxes.size(), refused ? 1u : 0u);
    }
    // The button puts the default back, ready to edit.
    Type(IDC_PREF_STATUS_MAX_LINES, "1234");
    Click(page_, CommandIds::ToWx(IDC_PREF_STATUS_MAX_LINES_DEFAULT));
    EXPECT_EQ(Text(IDC_PREF_STATUS_MAX_LINES), "5000");
    Check(IDC_PREF_STATUS_TRACE, true);
    Apply();
    EXPECT_EQ(Stored("MaxStatusLines", "Settings"), "5000");
    EXPECT_EQ(Stored("ShowCommandTrace"), "1");
}
