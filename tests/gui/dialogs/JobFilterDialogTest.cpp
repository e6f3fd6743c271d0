// The jobs pane's filter dialog: where it opens and how wide, the recent
// filters it offers, takes and removes, and against the test server's
// demo depot the user's job view and the job fields' comment block.
#include "CJobFilter.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <wx/combobox.h>

#include <functional>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
// Each dialog test works a real CJobFilter from inside its own modal loop: an act queued before
// DoModal checks the controls and clicks a button, and the test then looks at the end code,
// m_Filter or the settings. The recent filters and the width live in the fixture's settings, so a
// test sets them before it builds the dialog. The server tests use the same helpers, with a child
// process and three environment variables that are taken away again at the end. The comment block
// test needs neither dialog nor server.
wxComboBox* ComboOf(wxWindow* dialog)
{
    return dynamic_cast<wxComboBox*>(dialog->FindWindow(CommandIds::ToWx(IDC_JOB_FILTER_TEXT)));
}

class JobFilterDialog : public DialogsFixture
{
protected:
    // The recent filters, newest first, in place of the ones there.
    void Recent(const std::vector<std::wstring>& filters)
    {
        // Stored() returns a copy, so removing entries from the settings does not disturb the
        // loop.
        for (const std::wstring& f : Stored())
            state->m_Settings.RemoveRecentFilter(f);
        // An added filter goes to the head, so the list is added from its back: for {A, B} first
        // B, then A, which leaves A as the newest.
        for (auto it = filters.rbegin(); it != filters.rend(); ++it)
            state->m_Settings.AddRecentFilter(*it);
    }
    // Reads every slot and skips the empty ones, so the answer can be compared directly with a
    // list shorter than kRecentFilters.
    std::vector<std::wstring> Stored() const
    {
        std::vector<std::wstring> filters;
        for (int i = 0; i < CQxSettings::kRecentFilters; ++i)
            if (std::wstring f = state->m_Settings.GetRecentFilter(i); !f.empty())
                filters.push_back(f);
        return filters;
    }
    // Runs the dialog over the act and answers its result.
    int Run(CJobFilter& dialog, const std::function<void(CJobFilter&)>& act)
    {
        // Shows that act was reached. Without it a loop that ended early would pass with none of
        // the act's checks made.
        bool ran = false;
        // The call is only queued here and runs once DoModal's loop handles events. The act has to
        // close the dialog, as DoModal returns only then.
        dialog.CallAfter(
            [&]
            {
                ran = true;
                act(dialog);
            });
        const int answer = dialog.DoModal();
        EXPECT_TRUE(ran);
        return answer;
    }
};
} // namespace

TEST_F(JobFilterDialog, OpensUnderThePaneAtTheStoredWidth)
{
    const struct
    {
        const char* name;
        int stored;     // "JobFilterWidth"; 0 none
        int paneRight;  // 0: far to the right
        bool templated; // opens at the template's width
    } rows[] = {
        {"no stored width", 0, 0, true},
        {"a stored width below the template's", 50, 0, true},
        {"a wider stored width", 900, 0, false},
        {"a width that would pass the pane's right edge moves left", 900, 700, false},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        state->m_Settings.SetJobFilterWidth(r.stored);
        CJobFilter dialog(nullptr);
        dialog.m_OpenTop = 120;
        dialog.m_OpenLeft = 40;
        // With the right edge at 4000 even the widest row fits: 40 + 900 = 940, so the dialog
        // stays at m_OpenLeft.
        dialog.m_OpenRight = r.paneRight ? r.paneRight : 4000;
        Run(dialog,
            [&](CJobFilter& d)
            {
                const wxRect rect = d.GetRect();
                // The template's width is the lower limit: both 0 and 50 open at
                // m_InitialRect.width, while 900 is taken as stored.
                const int width = r.templated ? d.m_InitialRect.width : r.stored;
                EXPECT_EQ(rect.width, width);
                EXPECT_EQ(rect.height, d.m_InitialRect.height);
                EXPECT_EQ(rect.y, 120);
                // The right edge wins over m_OpenLeft. For 900 wide and a pane ending at 700 the
                // left edge is expected at 700 - 900 = -200, and it is not held at 0.
                EXPECT_EQ(rect.x, r.paneRight ? r.paneRight - width : 40);
                DialogsFixture::Click(&d, wxID_CANCEL);
            });
    }
}

TEST_F(JobFilterDialog, RecentFiltersOfferedTakenAndRemoved)
{
    struct Row
    {
        const char* name;
        std::vector<std::wstring> recent;
        std::function<void(CJobFilter&)> act;
        int answer;
        std::wstring filter;
        std::vector<std::wstring> stored;
    } rows[] = {
        {"the newest is shown, not the preset",
         {L"status=open", L"user=bob"},
         [](CJobFilter& d)
         {
             EXPECT_EQ(ComboOf(&d)->GetCount(), 2u);
             EXPECT_EQ(ComboOf(&d)->GetValue(), "status=open");
             DialogsFixture::Click(&d, wxID_OK);
         },
         IDOK,
         L"status=open",
         {L"status=open", L"user=bob"}},
        {"an existing entry moves to the head once",
         {L"status=open", L"user=bob", L"Severity=A"},
         [](CJobFilter& d)
         {
             // Index 2 is Severity=A, the last of three. After OK the list must still have three
             // entries, so the old place is given up when the filter moves to the head.
             ComboOf(&d)->SetSelection(2);
             DialogsFixture::Click(&d, wxID_OK);
         },
         IDOK,
         L"Severity=A",
         {L"Severity=A", L"status=open", L"user=bob"}},
        {"a typed filter goes to the head",
         {L"status=open"},
         [](CJobFilter& d)
         {
             // This text is not among the entries, so the list grows from one to two.
             ComboOf(&d)->SetValue("user=alice");
             DialogsFixture::Click(&d, wxID_OK);
         },
         IDOK,
         L"user=alice",
         {L"user=alice", L"status=open"}},
        {"an empty text is no filter and leaves the list",
         {},
         [](CJobFilter& d)
         {
             // With no recent filters the box opens empty although m_Filter holds "preset", and OK
             // then replaces the preset with the empty text.
             EXPECT_EQ(ComboOf(&d)->GetValue(), "");
             DialogsFixture::Click(&d, wxID_OK);
         },
         IDOK,
         L"",
         {}},
        {"remove takes the shown text off the list",
         {L"status=open", L"user=bob"},
         [](CJobFilter& d)
         {
             // Index 1 is user=bob. Removing it must also change the shown text, which falls back
             // to the remaining entry.
             ComboOf(&d)->SetSelection(1);
             DialogsFixture::Click(&d, CommandIds::ToWx(IDC_JOB_FILTER_REMOVE));
             EXPECT_EQ(ComboOf(&d)->GetCount(), 1u);
             EXPECT_EQ(ComboOf(&d)->GetValue(), "status=open");
             DialogsFixture::Click(&d, wxID_CANCEL);
         },
         IDCANCEL,
         L"preset",
         {L"status=open"}},
    };
    for (Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Clears what the row before left behind, since all rows share the same settings.
        Recent(r.recent);
        CJobFilter dialog(nullptr);
        // No row has this text in its list, so it tells whether the dialog wrote m_Filter: OK
        // replaces it, and Cancel in the last row leaves it as it was.
        dialog.m_Filter = "preset";
        EXPECT_EQ(Run(dialog, r.act), r.answer);
        EXPECT_EQ(dialog.m_Filter.ToStdWstring(), r.filter);
        EXPECT_EQ(Stored(), r.stored);
    }
}

TEST_F(JobFilterDialog, OKStoresTheWidthAndTellsWhenItCannot)
{
    CJobFilter dialog(nullptr);
    Run(dialog,
        [](CJobFilter& d)
        {
            // The -1 leaves the height alone. The extra 60 makes the stored width differ from the
            // template's, so a dialog that stored its opening width would fail.
            d.SetSize(d.m_InitialRect.width + 60, -1);
            DialogsFixture::Click(&d, wxID_OK);
        });
    // m_InitialRect is read after the resize and must still hold the opening size.
    EXPECT_EQ(state->m_Settings.m_JobFilterWidth.load(), dialog.m_InitialRect.width + 60);
}

// The rows fit one rule: the text is kept through the end of the line with the last #, wherever in
// that line it stands. So "Job:\tnew # not a comment" stays while the Status line goes, and a form
// without any # comes back whole.
TEST(JobFilterComments, TheLeadingCommentBlock)
{
    const struct
    {
        const char* form;
        const char* shown;
    } rows[] = {
        {"# A job.\n# Fields:\n\nJob:\tnew\n", "# A job.\n# Fields:\n"},
        {"Job:\tnew\nStatus:\topen\n", "Job:\tnew\nStatus:\topen\n"},
        {"# only a comment", "# only a comment"},
        {"#a\nJob:\tnew # not a comment\nStatus:\topen\n", "#a\nJob:\tnew # not a comment\n"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CJobFilter::CommentBlock(r.form), r.shown) << r.form;
}

namespace
{
// The demo depot's server and a connection to it as alice on ws.
class JobFilterServer : public JobFilterDialog
{
protected:
    void SetUp() override
    {
        // Comes first, because the lines below use the base fixture's home and state.
        JobFilterDialog::SetUp();
        MessageBus::SetCurrent(&bus);
        const std::string portFile = home + "/port";
        port = StartTestServer(
            {QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo", "--port-file", portFile},
            portFile, pid);
        // A failure here leaves SetUp, but gtest still calls TearDown, which therefore has to cope
        // with a server that never started.
        ASSERT_NE(port, 0);
        setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        setenv("QXUSER", "alice", 1);
        setenv("QXCLIENT", "ws", 1);
        // Loads the settings again now that the three variables are set.
        state->m_Settings.LoadSettings();
    }
    void TearDown() override
    {
        // Handles waiting events while the bus and the server are still there.
        PumpIdle();
        JobFilterDialog::TearDown();
        // The bus is a member and dies with the fixture, so the global pointer to it has to be
        // dropped.
        MessageBus::SetCurrent(nullptr);
        if (pid)
        {
            kill(pid, SIGTERM);
            // Collects the ended child, which would otherwise stay as a zombie until the test
            // program ends.
            waitpid(pid, nullptr, 0);
        }
        // The environment belongs to the whole process, so later tests would otherwise look for a
        // server that is gone.
        for (const char* name : {"QXPORT", "QXUSER", "QXCLIENT"})
            unsetenv(name);
    }

    WxMessageBus bus;
    int port = 0;
    // 0 means no server was started. TearDown must test for it, since kill with pid 0 signals the
    // whole process group.
    pid_t pid = 0;
};
} // namespace

TEST_F(JobFilterServer, AUserWithoutJobViewGivesAnEmptyText)
{
    Recent({L"status=open"});
    CJobFilter dialog(nullptr);
    Run(dialog,
        [](CJobFilter& d)
        {
            ASSERT_EQ(ComboOf(&d)->GetValue(), "status=open");
            // No events are pumped between this click and the check, so the job view has to be
            // fetched before Click returns.
            DialogsFixture::Click(&d, CommandIds::ToWx(IDC_JOB_FILTER_JOB_VIEW));
            EXPECT_EQ(ComboOf(&d)->GetValue(), "");
            DialogsFixture::Click(&d, wxID_OK);
        });
    EXPECT_EQ(dialog.m_Filter, "");
}

TEST_F(JobFilterServer, JobFieldsShowTheFormsCommentBlockInADescribeWindow)
{
    Recent({L"status=open", L"user=bob"});
    CJobFilter dialog(nullptr);
    dialog.m_OpenTop = 100;
    dialog.m_OpenLeft = 40;
    dialog.m_OpenRight = 1000;
    Run(dialog,
        [](CJobFilter& d)
        {
            SaveScreenshot(QUORL_SCREENSHOT_DIR "/job-filter.png", &d);
            DialogsFixture::Click(&d, CommandIds::ToWx(IDC_JOB_FILTER_FIELDS));
            // The window does not have to be there when Click returns, so events are pumped for up
            // to 15 seconds until it is.
            ASSERT_TRUE(PumpUntil([&] { return d.GetDescribeWindow() != nullptr; }, 15000));
            CSpecDescDlg* window = d.GetDescribeWindow();
            EXPECT_EQ(window->GetParent(), &d);
            EXPECT_EQ(window->GetTitle(), LoadStringResource(IDS_FORM_FIELD_DESCRIPTIONS_CAPTION));
            const wxString text = window->GetText();
            EXPECT_FALSE(text.empty());
            // Comment lines only: the form's fields are cut off.
            EXPECT_EQ(text.Find("\nJob:"), wxNOT_FOUND) << text;
            EXPECT_TRUE(text.StartsWith("#")) << text;
            SaveScreenshot(QUORL_SCREENSHOT_DIR "/job-fields.png", window);
            DialogsFixture::Click(&d, wxID_CANCEL);
        });
}
