// The tool arguments prompt: the recent answers offered and kept in
// order, the empty answer, the status text while shown, and the file
// browse that starts in the client root, then where the last file was.
#include "CToolsArgs.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "IQxWindowHost.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>

#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
using Lines = std::vector<std::wstring>;

// Records the status bar text and nothing else. The other overrides do nothing or return a fixed
// value, just to satisfy the interface.
struct StatusHost : IQxWindowHost
{
    void AddModelessWindow(wxWindow*) override {}
    void ModelessClosed(wxWindow*) override {}
    void SetStatusBarText(const wxString& t) override { status = t; }
    void DelayAutoRefresh() override {}
    void SetPanesRedraw(bool) override {}
    bool PrintText(const wxString&, const wxString&) override { return true; }
    void PageSetup() override {}
    wxString GetFindText() const override { return wxString(); }
    int GetFindFlags() const override { return 0; }
    void ShowPreferencesPage(uint32_t) override {}
    void PostFrameCommand(uint32_t) override {}
    bool InHistoryMode() const override { return false; }
    bool HasMorvaneTools() const override { return false; }
    wxString status;
};

class ToolsArgsDialog : public DialogsFixture
{
protected:
    // The base class goes first, because FreshSettings uses its home folder and replaces its
    // state. TearDown runs the other way round and withdraws the host before the base is taken
    // down.
    void SetUp() override
    {
        DialogsFixture::SetUp();
        IQxWindowHost::Set(&host);
        FreshSettings("start");
    }
    void TearDown() override
    {
        IQxWindowHost::Set(nullptr);
        DialogsFixture::TearDown();
    }
    // Settings of their own, in a folder named after the case, holding
    // three recent answers.
    void FreshSettings(const std::string& name)
    {
        const std::string folder = home + "/" + name;
        // The variable must be set before the settings are created and loaded, since it decides
        // the folder they use. The last argument overwrites the value left by an earlier call.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        auto fresh = std::make_unique<CQxAppState>();
        fresh->m_Settings.Profile().SetRegistryKey("Tessaryn");
        fresh->m_Settings.LoadSettings();
        // The new state is registered before the assignment below destroys the old one, so the
        // registered pointer does not refer to a deleted object in between.
        SetAppState(fresh.get());
        state = std::move(fresh);
        // A new entry goes to the head of the list, so adding them in reverse leaves "first",
        // "second", "third".
        for (const wchar_t* recent : {L"third", L"second", L"first"})
            state->m_Settings.AddRecentToolArg(recent);
    }
    // Walks the slots in order and skips empty ones, so the result has the length of the stored
    // list and not of its capacity.
    Lines Recent() const
    {
        Lines out;
        for (int i = 0; i < CQxSettings::kRecentToolArgs; ++i)
            if (!state->m_Settings.GetRecentToolArg(i).empty())
                out.push_back(state->m_Settings.GetRecentToolArg(i));
        return out;
    }
    static wxComboBox* Answer(wxWindow* dialog)
    {
        return dynamic_cast<wxComboBox*>(
            dialog->FindWindow(CommandIds::ToWx(IDC_TOOLS_ARGS_ANSWER)));
    }
    StatusHost host;
};
} // namespace

// An accepted answer goes to the head of the recent list. One already there moves instead of being
// doubled: "third" turns first, second, third into third, first, second. An empty answer is still
// accepted with OK but is not stored, and Cancel stores nothing.
TEST_F(ToolsArgsDialog, TheAnswerAndTheRecentList)
{
    struct Row
    {
        const char* name;
        std::function<void(wxComboBox*)> answer;
        int button;
        int result;
        std::wstring args;
        Lines recent;
    } rows[] = {
        {"a new answer leads",
         [](wxComboBox* c) { c->SetValue("-v new"); },
         wxID_OK,
         IDOK,
         L"-v new",
         {L"-v new", L"first", L"second", L"third"}},
        {"a typed recent one moves to the head",
         [](wxComboBox* c) { c->SetValue("third"); },
         wxID_OK,
         IDOK,
         L"third",
         {L"third", L"first", L"second"}},
        {"a chosen row",
         [](wxComboBox* c) { c->SetSelection(1); },
         wxID_OK,
         IDOK,
         L"second",
         {L"second", L"first", L"third"}},
        {"an empty answer runs and leaves the list",
         [](wxComboBox*) {},
         wxID_OK,
         IDOK,
         L"",
         {L"first", L"second", L"third"}},
        {"cancel",
         [](wxComboBox* c) { c->SetValue("x"); },
         wxID_CANCEL,
         IDCANCEL,
         L"",
         {L"first", L"second", L"third"}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // The row's name gives it a folder and three recent answers of its own, so answers stored
        // by earlier rows do not shift the expected order.
        FreshSettings(r.name);
        // The rows share one host and one status text, so text left from the row before would
        // satisfy the wait below at once.
        host.status.clear();
        CToolsArgs dialog(nullptr);
        dialog.m_Caption = "Arguments for Grep:";
        dialog.m_StatusText = "Command: grep %f";
        bool ran = false;
        dialog.CallAfter(
            [&]
            {
                ran = true;
                [&]
                {
                    wxComboBox* answer = Answer(&dialog);
                    ASSERT_NE(answer, nullptr);
                    EXPECT_EQ(dialog.GetTitle(), "Arguments for Grep:");
                    // The recent answers in order, none chosen, the field empty.
                    ASSERT_EQ(answer->GetCount(), 3u);
                    EXPECT_EQ(answer->GetString(0), "first");
                    EXPECT_EQ(answer->GetString(2), "third");
                    EXPECT_EQ(answer->GetValue(), "");
                    EXPECT_FALSE(
                        dialog.FindWindow(CommandIds::ToWx(IDC_TOOLS_ARGS_BROWSE))->IsShown());
                    // The status text need not be there when these steps start, so events are
                    // pumped until it arrives or the limit runs out.
                    EXPECT_TRUE(
                        PumpUntil([&] { return host.status == dialog.m_StatusText; }, 5000));
                    r.answer(answer);
                }();
                // Stands outside the inner lambda so that a failed ASSERT in there still leads to
                // a click that closes the dialog.
                Click(&dialog, r.button);
            });
        EXPECT_EQ(dialog.DoModal(), r.result);
        EXPECT_TRUE(ran);
        // The arguments are compared after OK alone; the cancel row's empty string is not checked.
        // The recent list is compared in both cases.
        if (r.result == IDOK)
        {
            EXPECT_EQ(dialog.GetArgs(), r.args);
        }
        EXPECT_EQ(Recent(), r.recent);
    }
}

// The first browse starts in the client root "/home/alice/ws" and picks src/a.c, so the second
// starts in "/home/alice/ws/src". The first path fills the empty field and the second is added
// after a space.
TEST_F(ToolsArgsDialog, TwoBrowsesAddTwoPathsTheSecondFromTheFirstOnesFolder)
{
    CToolsArgs dialog(nullptr);
    dialog.m_Caption = "Arguments for Compare:";
    dialog.m_bShowBrowse = true;
    int lookups = 0;
    // Stands in for the lookup of the client root and counts its calls. The count of one shows
    // that the second browse takes its folder from the last file and does not ask again.
    dialog.m_ClientRoot = [&](std::wstring& root)
    {
        ++lookups;
        root = L"/home/alice/ws";
        return true;
    };
    Lines startedIn;
    Lines picks = {L"/home/alice/ws/src/a.c", L"/home/alice/ws/src/b.c"};
    // Stands in for the file picker: it notes the folder it was started in and hands out the picks
    // in order. front() needs a non-empty list, so there must be a pick for each browse click.
    dialog.m_PickFile = [&](const std::wstring& folder)
    {
        startedIn.push_back(folder);
        const std::wstring pick = picks.front();
        picks.erase(picks.begin());
        return pick;
    };
    dialog.CallAfter(
        [&]
        {
            [&]
            {
                ASSERT_TRUE(dialog.FindWindow(CommandIds::ToWx(IDC_TOOLS_ARGS_BROWSE))->IsShown());
                Click(&dialog, CommandIds::ToWx(IDC_TOOLS_ARGS_BROWSE));
                EXPECT_EQ(Answer(&dialog)->GetValue(), "/home/alice/ws/src/a.c");
                SaveScreenshot("quorl-tool-args.png", &dialog);
                Click(&dialog, CommandIds::ToWx(IDC_TOOLS_ARGS_BROWSE));
            }();
            Click(&dialog, wxID_OK);
        });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(startedIn, (Lines{L"/home/alice/ws", L"/home/alice/ws/src"}));
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(dialog.GetArgs(), L"/home/alice/ws/src/a.c /home/alice/ws/src/b.c");
    // Both paths are stored together as a single recent answer, the same text that GetArgs
    // returns.
    EXPECT_EQ(Recent().front(), dialog.GetArgs());
}
