// The connection dialog: the port check, the recent connections, OK's
// switch and its refusal, the further instance's argument vector and the
// environment key, and another server's client list fetched without
// touching this run's connection values.
#include "CNewWindowDlg.h"
#include "CQxClientEnviro.h"
#include "CQxListBrowse.h"
#include "CQxListFilters.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "UserProgram.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <functional>

using namespace guiplatform;

namespace
{
// Null means either no window with this id or one of another class. With T as wxWindow it accepts
// a control of whatever class, which the enabled checks on the browse buttons use.
template <class T> T* Find(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// An environment key that records its writes and refuses the named ones.
class FakeEnviro : public CQxClientEnviro
{
public:
    // Each save passes its variable name and value to Write, so the order of calls can be read
    // from one list.
    bool SavePort(const std::wstring& v) override { return Write(L"QXPORT", v); }
    bool SaveUser(const std::wstring& v) override { return Write(L"QXUSER", v); }
    bool SaveClient(const std::wstring& v) override { return Write(L"QXCLIENT", v); }
    bool SavePassword(const std::wstring& v) override { return Write(L"QXPASSWD", v); }
    bool SaveCharset(const std::wstring& v) override { return Write(L"QXCHARSET", v); }
    std::wstring GetDefaultClient() override { return {}; }
    std::wstring GetDefaultUser() override { return {}; }

    std::vector<std::wstring> written;
    // The name of the variable whose write is answered with false, such as QXPORT; writes under
    // other names succeed.
    std::wstring refuse;

private:
    // Records before it decides, so a refused write is listed too. Refusing QXPORT still logs
    // "QXPORT=my host:1666", and the entries after it show that the dialog went on.
    bool Write(const wchar_t* name, const std::wstring& value)
    {
        written.push_back(std::wstring(name) + L"=" + value);
        return refuse != name;
    }
};

// Gives the dialog a known connection and a Host whose callbacks only record, so a test can tell
// what the dialog asked of the main window without having one.
class NewWindowDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // The bus is a member of this fixture, so TearDown takes it off again before the member is
        // destroyed.
        MessageBus::SetCurrent(&bus);
        CQxSettings& s = state->m_Settings;
        // The baseline connection: port here:1666, client ws, user alice. Tests that must leave
        // this run alone compare with these values afterwards.
        s.SetPort(L"here:1666", true, false, false);
        s.SetClient(L"ws", true, false, false);
        s.SetUser(L"alice", true, false, false);
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text);
                return IDOK;
            });
        // The host borrows the recorder's address; both are members of the fixture and live
        // equally long.
        host.enviro = &enviro;
        // Comes back as the first entry of the argument vector when a further instance is started.
        host.programPath = "/opt/quorl/bin/quorl";
        // Six titles, in the order of the fields in a client row: index 4 is the root and index 5
        // the description, which the Show All test relies on.
        host.clientColumns = {"Client", "Owner", "Host", "Date", "Root", "Description"};
        host.userColumns = {"User", "Email", "Full Name", "Access"};
        // Folds both arguments into one string: client far-locked with a changed port is recorded
        // as "far-locked port". The answer is read from acceptSwitch at the time of the call, so a
        // test can change it between two runs.
        host.switchClient = [this](const std::wstring& client, bool portChanged)
        {
            switches.push_back(client + (portChanged ? L" port" : L""));
            return acceptSwitch;
        };
        host.applyChange = [this](bool portChanged) { applied.push_back(portChanged); };
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        // A test's hook may capture that test's locals, which no longer exist by now, so it must
        // not stay installed.
        platform::SetUserProgramHooks();
        // Lets events that are still queued run while the bus is current, before it is taken away.
        PumpIdle();
        MessageBus::SetCurrent(nullptr);
        DialogsFixture::TearDown();
    }
    // Runs the dialog with body inside its modal loop; its answer.
    int Run(const std::function<void(CNewWindowDlg&)>& body)
    {
        CNewWindowDlg dialog(nullptr, host);
        dialog.CallAfter(
            [&]
            {
                // The body runs once the modal loop is up, so its clicks act on a dialog that is
                // really modal.
                body(dialog);
                // Ends the loop for a body that left the dialog open, so Run returns. An answer of
                // IDOK therefore means that the body itself closed the dialog.
                if (dialog.IsModal()) Click(&dialog, wxID_CANCEL);
            });
        return dialog.DoModal();
    }
    // SetValue sends a text event, unlike the ChangeValue used below, so the dialog reacts to the
    // new port as if it had been typed.
    static void SetPort(CNewWindowDlg& d, const wxString& text)
    {
        Find<wxComboBox>(&d, IDC_NEWWIN_PORT)->SetValue(text);
    }
    // Sends no text event, so whatever the dialog does with this text comes from reading the
    // control later.
    static void SetText(CNewWindowDlg& d, uint32_t id, const wxString& text)
    {
        Find<wxTextCtrl>(&d, id)->ChangeValue(text);
    }

    WxMessageBus bus;
    FakeEnviro enviro;
    CNewWindowDlg::Host host;
    std::vector<wxString> boxes;
    std::vector<std::wstring> switches;
    std::vector<bool> applied;
    bool acceptSwitch = true;
};
} // namespace

// A port is browsable when it ends in a number and, if a colon precedes that, names a host without
// blanks. Blanks and quotes around the whole text do not count: "  here:1666 " passes, while
// ":1666" and "far:16a" do not.
TEST_F(NewWindowDialog, BrowseButtonsFollowThePortText)
{
    const struct
    {
        const char* port;
        bool enabled;
    } rows[] = {
        {"1666", true},         {"far:1666", true},    {"my host:1666", false},
        {"far:16a", false},     {"far", false},        {"", false},
        {"  here:1666 ", true}, {"\"1666\"", true},    {":1666", false},
        {"tcp:far:1666", true}, {"here:1666x", false},
    };
    Run(
        [&](CNewWindowDlg& d)
        {
            // One dialog goes through the whole table, so the buttons must follow the text both
            // ways, on and off.
            for (const auto& r : rows)
            {
                SCOPED_TRACE(r.port);
                SetPort(d, r.port);
                EXPECT_EQ(Find<wxWindow>(&d, IDC_NEWWIN_BROWSE_CLIENTS)->IsEnabled(), r.enabled);
                EXPECT_EQ(Find<wxWindow>(&d, IDC_NEWWIN_BROWSE_USERS)->IsEnabled(), r.enabled);
            }
            // The current port is browsed through its panes, blank or not.
            state->m_Settings.SetPort(L"my host:1666", true, false, false);
            // The unquoted text was refused in the table above. It passes now because it equals
            // the port just put into the settings, which also shows that the quotes are dropped
            // before the comparison.
            SetPort(d, "\"my host:1666\"");
            EXPECT_TRUE(d.m_bSamePort);
            EXPECT_TRUE(Find<wxWindow>(&d, IDC_NEWWIN_BROWSE_CLIENTS)->IsEnabled());
        });
}

// First picks a stored connection through the list and checks the fields it fills, then feeds the
// parser directly with texts that are well formed and texts that are not.
TEST_F(NewWindowDialog, RecentConnectionsParseBackWithoutQuotes)
{
    CQxSettings& s = state->m_Settings;
    s.AddRecentPcu(L"here:1666 ws alice");
    // Added last, so it takes index 0, and it is the entry that receives the depot path below.
    s.AddRecentPcu(L"\"my host:1666\" far-ws carol");
    ASSERT_TRUE(s.SaveConnectionExpandPath(L"//depot/main/..."));
    // Makes sure that the stored entry really has an at sign; without one the check on the shown
    // text would prove nothing.
    ASSERT_NE(s.GetRecentPcu(0).find(L'@'), std::wstring::npos);
    Run(
        [&](CNewWindowDlg& d)
        {
            auto* recent = Find<wxComboBox>(&d, IDC_NEWWIN_RECENT);
            ASSERT_EQ(recent->GetCount(), 2u);
            // The depot path after the at sign is cut off.
            EXPECT_EQ(recent->GetString(0), "\"my host:1666\" far-ws carol");
            EXPECT_EQ(recent->GetSelection(), 0);
            recent->SetSelection(0);
            // SetSelection sends no event, so the selection event a user's pick would cause is
            // built and delivered by hand.
            wxCommandEvent pick(wxEVT_COMBOBOX, recent->GetId());
            pick.SetEventObject(recent);
            recent->GetEventHandler()->ProcessEvent(pick);
            // The member holds the bare port, while the combo box below shows it in quotes because
            // of the blank in the host name.
            EXPECT_EQ(d.m_Port, L"my host:1666");
            EXPECT_EQ(Find<wxTextCtrl>(&d, IDC_NEWWIN_CLIENT)->GetValue(), "far-ws");
            EXPECT_EQ(Find<wxTextCtrl>(&d, IDC_NEWWIN_USER)->GetValue(), "carol");
            EXPECT_EQ(Find<wxComboBox>(&d, IDC_NEWWIN_PORT)->GetValue(), "\"my host:1666\"");
            SaveScreenshot("new-window-dialog.png", &d, true);
        });
    const struct
    {
        const wchar_t* text;
        bool parsed;
        // Left empty for texts that do not parse, where the loop does not look at them.
        const wchar_t *port, *client, *user;
    } rows[] = {
        {L"p c u", true, L"p", L"c", L"u"}, {L"\"a b:1\" c u v", true, L"a b:1", L"c", L"u v"},
        {L"p c", false, L"", L"", L""},     {L"\"a b c u", false, L"", L"", L""},
        {L" p c u", false, L"", L"", L""},
    };
    // The first part may be quoted and the user takes the rest of the text: "a b:1" in quotes
    // followed by c u v gives port a b:1, client c and user "u v". Two parts, an open quote or a
    // leading blank make the parse fail.
    for (const auto& r : rows)
    {
        std::wstring port, client, user;
        EXPECT_EQ(CNewWindowDlg::ParseConnection(r.text, port, client, user), r.parsed) << r.text;
        if (!r.parsed) continue;
        EXPECT_EQ(port, r.port);
        EXPECT_EQ(client, r.client);
        EXPECT_EQ(user, r.user);
    }
}

// Remove takes the entry off the list at once but merely notes it in m_RemovedRecents; the stored
// list changes when OK confirms.
TEST_F(NewWindowDialog, ARemovedConnectionLeavesTheStoreOnlyWhenConfirmed)
{
    CQxSettings& s = state->m_Settings;
    // The cancelled round comes first and leaves both entries stored. The second round adds the
    // same two again, and the count of one after the removal shows that they were not doubled.
    for (bool confirm : {false, true})
    {
        SCOPED_TRACE(confirm);
        s.AddRecentPcu(L"far:1666 far-ws carol");
        // Added second and therefore newest: it sits at index 0 and pushes the far entry to index
        // 1, the row removed below.
        s.AddRecentPcu(L"here:1666 ws alice");
        Run(
            [&](CNewWindowDlg& d)
            {
                auto* recent = Find<wxComboBox>(&d, IDC_NEWWIN_RECENT);
                recent->SetSelection(1);
                Click(&d, CommandIds::ToWx(IDC_NEWWIN_REMOVE));
                EXPECT_EQ(recent->GetCount(), 1u);
                EXPECT_EQ(d.m_RemovedRecents, std::vector<std::wstring>{L"far:1666 far-ws carol"});
                // Removing also empties the port field, so the removed connection is not left
                // standing there.
                EXPECT_EQ(Find<wxComboBox>(&d, IDC_NEWWIN_PORT)->GetValue(), "");
                Click(&d, confirm ? wxID_OK : wxID_CANCEL);
            });
        // An empty string means that there is no second entry, which must be the case exactly
        // after OK.
        EXPECT_EQ(s.GetRecentPcu(1).empty(), confirm);
        EXPECT_EQ(s.GetRecentPcu(0), L"here:1666 ws alice");
    }
}

// Covers the two ways OK can go: a change of port alone goes through applyChange, while a changed
// client goes through switchClient, whose answer decides whether the dialog may close.
TEST_F(NewWindowDialog, OkSwitchesOrAppliesAndARefusedClientKeepsTheDialog)
{
    CQxSettings& s = state->m_Settings;
    // Only the port changed: applied without a client switch.
    EXPECT_EQ(Run(
                  [&](CNewWindowDlg& d)
                  {
                      SetPort(d, "far:1666");
                      Click(&d, wxID_OK);
                  }),
              IDOK);
    EXPECT_TRUE(switches.empty());
    // One call, with true for the changed port.
    EXPECT_EQ(applied, std::vector<bool>{true});
    EXPECT_EQ(s.GetPort(), L"far:1666");

    // A client the main window refuses: port and user go back, the
    // dialog stays.
    acceptSwitch = false;
    Run(
        [&](CNewWindowDlg& d)
        {
            SetPort(d, "other:1666");
            SetText(d, IDC_NEWWIN_CLIENT, "far-locked");
            SetText(d, IDC_NEWWIN_USER, "carol");
            Click(&d, wxID_OK);
            // Checked inside the body, because Run cancels the dialog as soon as the body returns.
            EXPECT_TRUE(d.IsModal());
            EXPECT_EQ(switches, std::vector<std::wstring>{L"far-locked port"});
            // Back to the port that the first half of this test stored, not to the fixture's
            // here:1666.
            EXPECT_EQ(s.GetPort(), L"far:1666");
            EXPECT_EQ(s.GetUser(), L"alice");
            EXPECT_EQ(s.GetClient(), L"ws");
        });
}

// Presses the start button with the program launch replaced by a recorder, and checks the
// arguments, the optional writes to the environment key and the stored window position.
TEST_F(NewWindowDialog, NewWindowStartsFromAnArgumentVector)
{
    CQxSettings& s = state->m_Settings;
    s.SetWindowPosition({20, 30, 820, 630});
    // Read back instead of reusing the literals, so the later comparison measures the change from
    // what is really stored.
    const CQxSettings::Rect before = s.GetWindowPosition();
    std::vector<std::vector<std::string>> started;
    // Returning 0 stands for a successful start; the last part of the test returns ENOENT for one
    // that failed.
    platform::SetUserProgramHooks({[&](const platform::UserProgram& p)
                                   {
                                       started.push_back(p.argv);
                                       return 0;
                                   },
                                   {}});
    const struct
    {
        // Whether the box for storing the values as defaults is clicked first. Without it nothing
        // is written to the environment key.
        bool defaults;
        const wchar_t* refuse;
        std::vector<std::wstring> written;
        bool reported;
    } rows[] = {
        {false, L"", {}, false},
        {true, L"", {L"QXPORT=my host:1666", L"QXCLIENT=far-ws", L"QXUSER=carol"}, false},
        // A refused first write is reported; the later ones still go.
        {true, L"QXPORT", {L"QXPORT=my host:1666", L"QXCLIENT=far-ws", L"QXUSER=carol"}, true},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.refuse);
        enviro.written.clear();
        enviro.refuse = r.refuse;
        boxes.clear();
        started.clear();
        Run(
            [&](CNewWindowDlg& d)
            {
                if (r.defaults) Click(&d, CommandIds::ToWx(IDC_NEWWIN_DEFAULT_ALL));
                // Typed with quotes but expected without them, both as an argument and in the key.
                SetPort(d, "\"my host:1666\"");
                SetText(d, IDC_NEWWIN_CLIENT, "far-ws");
                SetText(d, IDC_NEWWIN_USER, "carol");
                Click(&d, CommandIds::ToWx(IDC_NEWWIN_START));
            });
        ASSERT_EQ(started.size(), 1u);
        // The port with its blank is a single element of the vector, so no quoting is needed to
        // keep it together.
        EXPECT_EQ(started[0],
                  (std::vector<std::string>{"/opt/quorl/bin/quorl", "-q", "-p", "my host:1666",
                                            "-c", "far-ws", "-u", "carol"}));
        EXPECT_EQ(enviro.written, r.written);
        // One box for one refused write; the two writes that succeed after it add none.
        ASSERT_EQ(boxes.size(), r.reported ? 1u : 0u);
        if (r.reported)
        {
            EXPECT_EQ(boxes[0], FormatStringResource(IDS_SETTINGS_NOT_STORED, {"QXPORT"}));
        }
        // This window keeps its own connection.
        EXPECT_EQ(s.GetPort(), L"here:1666");
    }
    // Each start moves the stored position 10 to the right and down.
    const CQxSettings::Rect after = s.GetWindowPosition();
    // Three rows each started one instance, and 3 times 10 gives 30.
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 30);
    // The rectangle is moved as a whole, so its width must not change.
    EXPECT_EQ(after.right - after.left, before.right - before.left);

    // A program that cannot start says so, and the dialog still closes.
    platform::SetUserProgramHooks({[](const platform::UserProgram&) { return ENOENT; }, {}});
    boxes.clear();
    // No field is touched here. IDOK shows that a failed start closes the dialog just as a
    // successful one does.
    EXPECT_EQ(Run([&](CNewWindowDlg& d) { Click(&d, CommandIds::ToWx(IDC_NEWWIN_START)); }), IDOK);
    EXPECT_EQ(boxes, std::vector<wxString>{LoadStringResource(IDS_NEWWIN_START_FAILED)});
}

namespace
{
// A second server with its own clients and users.
class NewWindowSecondServer : public NewWindowDialog
{
protected:
    void SetUp() override
    {
        NewWindowDialog::SetUp();
        // The same path goes to the server's command line and to the helper, which returns the
        // port the server listens on.
        const std::string portFile = home + "/port";
        port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--depot",
                                QUORL_SOURCE_DIR "/tests/server/fixtures/second-server.json",
                                "--port-file", portFile},
                               portFile, pid);
        // Zero means that no server came up, so a test would have nothing to connect to.
        ASSERT_NE(port, 0);
        // A recognisable password, so the tests can show that browsing the other server does not
        // replace this run's.
        state->m_Settings.SetPassword(L"here-secret", true, false, false);
    }
    void TearDown() override
    {
        // Stopped before the base class pumps events, since a late tick would call a handler that
        // captures locals of the finished test.
        watch.Stop();
        NewWindowDialog::TearDown();
        // Still 0 when no server was started, and kill with pid 0 would signal the test's own
        // process group.
        if (pid)
        {
            kill(pid, SIGTERM);
            // Collects the ended child, which would otherwise stay behind as a zombie.
            waitpid(pid, nullptr, 0);
        }
    }
    // The chooser runs its own modal loop inside the reply's handler: a
    // timer looks for it there and runs act once it is up.
    void WhenChooserShows(std::function<void(CQxListBrowse*)> act)
    {
        // A second call adds a handler without removing the first. wx tries the one bound last
        // first, and as that one does not skip the event, the older one with its stale captures is
        // not reached.
        watch.Bind(wxEVT_TIMER,
                   [this, act](wxTimerEvent&)
                   {
                       CQxListBrowse* chooser = CQxListBrowse::g_pListBrowse;
                       // A tick that comes too early just returns, and the next one looks again.
                       // The chooser must be in its modal loop and on screen, since act will press
                       // its buttons and take pictures.
                       if (!chooser || !chooser->IsModal() || !chooser->IsShownOnScreen()) return;
                       // Stopped before act runs, because act may pump events itself and another
                       // tick would then call it again from inside.
                       watch.Stop();
                       act(chooser);
                   });
        watch.Start(kWatchMs);
    }
    static constexpr int kWatchMs = 50;
    wxTimer watch;
    int port = 0;
    pid_t pid = 0;
};
} // namespace

// Fetches first the clients and then the users of the second server, picks one in the chooser and
// checks that the name lands in the right field while port, user, client and password of this run
// stay as they were.
TEST_F(NewWindowSecondServer, BrowsingAnotherServerLeavesThisRunsConnection)
{
    CQxSettings& s = state->m_Settings;
    const std::string far = "127.0.0.1:" + std::to_string(port);
    for (bool clients : {true, false})
    {
        SCOPED_TRACE(clients);
        std::vector<std::wstring> names;
        std::wstring chosen;
        Run(
            [&](CNewWindowDlg& d)
            {
                SetPort(d, far);
                SetText(d, IDC_NEWWIN_USER, "carol");
                // The chooser shows the dialog's font, its own or the default.
                if (clients) d.SetFont(d.GetFont().Larger());
                // It opens on the row of the dialog's client or user.
                const std::wstring current = clients ? L"far-locked" : L"dave";
                // In the round for users this replaces the carol set above with dave; in the round
                // for clients carol stays as the user.
                SetText(d, clients ? IDC_NEWWIN_CLIENT : IDC_NEWWIN_USER, current);
                bool answered = false;
                // Armed before the click, as the chooser opens later, from within the wait below.
                WhenChooserShows(
                    [&](CQxListBrowse* chooser)
                    {
                        EXPECT_EQ(chooser->GetFont(), d.GetFont());
                        EXPECT_EQ(chooser->GetList()->GetFont(), d.GetFont());
                        const long selected = chooser->GetList()->GetNextItem(
                            -1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
                        // The row may be null when nothing is selected, which the next check turns
                        // into an empty name instead of a crash.
                        const auto* row = chooser->GetShownRow(selected);
                        EXPECT_EQ(row ? row->at(0) : std::wstring(), current);
                        for (long i = 0; i < chooser->GetShownCount(); ++i)
                            names.push_back(chooser->GetShownRow(i)->at(0));
                        if (clients)
                        {
                            PumpUntil([&] { return chooser->GetList()->IsShownOnScreen(); });
                            chooser->GetList()->Refresh();
                            chooser->GetList()->Update();
                            SaveScreenshot("new-window-chooser.png", chooser, true);
                        }
                        chooser->GetList()->SetItemState(0, wxLIST_STATE_SELECTED,
                                                         wxLIST_STATE_SELECTED);
                        // The order of the rows is not assumed, so the name to expect is read from
                        // the row that gets selected.
                        chosen = chooser->GetShownRow(0)->at(0);
                        chooser->OnOK();
                        answered = true;
                    });
                Click(&d, CommandIds::ToWx(clients ? IDC_NEWWIN_BROWSE_CLIENTS
                                                   : IDC_NEWWIN_BROWSE_USERS));
                // Nothing to press while the fetch runs; this run's values stay.
                EXPECT_TRUE(d.IsFetching());
                // The click has returned while the fetch still runs, so the dialog is locked
                // against a second press until the answer is in.
                EXPECT_FALSE(d.IsEnabled());
                EXPECT_EQ(s.GetPort(), L"here:1666");
                // The wait keeps events flowing, which the reply, the chooser and the watching
                // timer all need. Both conditions are required: the chooser was answered, and the
                // dialog has finished with its result.
                ASSERT_TRUE(PumpUntil([&] { return answered && !d.IsFetching(); }, 15000));
                EXPECT_EQ(
                    Find<wxTextCtrl>(&d, clients ? IDC_NEWWIN_CLIENT : IDC_NEWWIN_USER)->GetValue(),
                    chosen);
                EXPECT_TRUE(d.IsEnabled());
            });
        // Sorted because the test is about which names arrive, not about the order in which the
        // chooser shows them.
        std::sort(names.begin(), names.end());
        if (clients)
            EXPECT_EQ(names, (std::vector<std::wstring>{L"far-build", L"far-locked", L"far-ws"}));
        else
            EXPECT_EQ(names, (std::vector<std::wstring>{L"carol", L"dave"}));
        EXPECT_EQ(s.GetPort(), L"here:1666");
        EXPECT_EQ(s.GetUser(), L"alice");
        EXPECT_EQ(s.GetClient(), L"ws");
        EXPECT_EQ(s.GetPassword(), L"here-secret");
    }
}

// A filter that matches nothing would leave an empty chooser; the dialog is expected to show the
// whole list instead.
TEST_F(NewWindowSecondServer, AFilterHidingEveryClientOpensTheChooserUnfiltered)
{
    CQxSettings& s = state->m_Settings;
    s.SetClientFilteredFlags(CQxListFilters::kOwnerIsNamed);
    // None of the second server's clients has this owner, so the filter hides them all.
    s.SetClientFilterOwner(L"nobody");
    long shown = 0;
    wxString title;
    Run(
        [&](CNewWindowDlg& d)
        {
            SetPort(d, "127.0.0.1:" + std::to_string(port));
            WhenChooserShows(
                [&](CQxListBrowse* chooser)
                {
                    shown = chooser->GetShownCount();
                    // Copied while the chooser exists. A title that is no longer empty also tells
                    // the wait below that the chooser has been seen.
                    title = chooser->m_strTitle;
                    chooser->OnCancel();
                });
            Click(&d, CommandIds::ToWx(IDC_NEWWIN_BROWSE_CLIENTS));
            ASSERT_TRUE(PumpUntil([&] { return !title.empty() && !d.IsFetching(); }, 15000));
        });
    // The three clients far-build, far-locked and far-ws.
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(title, LoadStringResource(IDS_CLIENT_TYPE_NAME));
}

// Show All after a filtered chooser lists every client with all its
// fields, also those the filtered rows had shown.
TEST_F(NewWindowSecondServer, ShowAllAfterAFilteredChooserListsEveryClientWhole)
{
    CQxSettings& s = state->m_Settings;
    s.SetClientFilteredFlags(CQxListFilters::kDescriptionHas);
    // Matches the descriptions of far-build and far-ws but not that of far-locked, so the filtered
    // list has two rows and the full one three.
    s.SetClientFilterDesc(L"workspace");
    // Index 0 takes the filtered showing and index 1 the one after Show All; shows is the index
    // and then moves on. The rows are copied, as they are compared after the dialog has closed.
    std::vector<std::vector<std::wstring>> shown[2];
    int shows = 0;
    Run(
        [&](CNewWindowDlg& d)
        {
            SetPort(d, "127.0.0.1:" + std::to_string(port));
            WhenChooserShows(
                [&](CQxListBrowse* chooser)
                {
                    for (long i = 0; i < chooser->GetShownCount(); ++i)
                        shown[shows].push_back(*chooser->GetShownRow(i));
                    if (++shows == 1)
                    {
                        // The watcher stopped the timer before calling this handler, so it is
                        // started again to catch the second showing, and that before OnShowMore
                        // sets it off.
                        watch.Start(kWatchMs);
                        chooser->OnShowMore();
                    }
                    else
                        chooser->OnCancel();
                });
            Click(&d, CommandIds::ToWx(IDC_NEWWIN_BROWSE_CLIENTS));
            ASSERT_TRUE(PumpUntil([&] { return shows == 2 && !d.IsFetching(); }, 15000));
        });
    std::vector<std::wstring> names[2];
    for (int i = 0; i < 2; ++i)
        for (const std::vector<std::wstring>& row : shown[i])
        {
            // One field for each of the six client columns; the checks on index 4 and 5 depend on
            // it.
            ASSERT_EQ(row.size(), 6u);
            names[i].push_back(row[0]);
            // The root is built from the name, such as /tmp/quorl-far-ws, so a row that mixes the
            // fields of two clients is noticed.
            EXPECT_EQ(row[4], L"/tmp/quorl-" + row[0]);
            EXPECT_FALSE(row[5].empty()) << row[0];
            // A row of both showings is the same row.
            if (i == 1)
                for (const std::vector<std::wstring>& before : shown[0])
                    if (before[0] == row[0])
                    {
                        // Compares whole rows, so a field lost or changed by the second fetch
                        // fails even if the name is right.
                        EXPECT_EQ(before, row);
                    }
        }
    for (std::vector<std::wstring>& list : names)
        std::sort(list.begin(), list.end());
    EXPECT_EQ(names[0], (std::vector<std::wstring>{L"far-build", L"far-ws"}));
    EXPECT_EQ(names[1], (std::vector<std::wstring>{L"far-build", L"far-locked", L"far-ws"}));
}

// Asks for the description of a row from inside the chooser and checks that the text is the second
// server's, that its window can be used beside the modal chooser, and that this run's connection
// is unchanged.
TEST_F(NewWindowSecondServer, TheChoosersDescribeAsksTheServerThatListedTheRow)
{
    CQxSettings& s = state->m_Settings;
    wxString text;
    // Starts at 1, so the expected 0 can only come from the window itself.
    size_t links = 1;
    bool closedWithChooser = false, closedByClick = false;
    Run(
        [&](CNewWindowDlg& d)
        {
            SetPort(d, "127.0.0.1:" + std::to_string(port));
            bool done = false;
            WhenChooserShows(
                [&](CQxListBrowse* chooser)
                {
                    long row = 0;
                    while (row < chooser->GetShownCount() &&
                           chooser->GetShownRow(row)->at(0) != L"far-ws")
                        ++row;
                    // Without this row there would be nothing to describe, and the loop would have
                    // run past the end.
                    ASSERT_LT(row, chooser->GetShownCount());
                    chooser->GetList()->SetItemState(row, wxLIST_STATE_SELECTED,
                                                     wxLIST_STATE_SELECTED);
                    Click(chooser, CommandIds::ToWx(IDC_LIST_BROWSE_DESCRIBE));
                    // The window is asked of the connection dialog, not of the chooser, although
                    // the button is the chooser's. The wait runs inside the timer's handler, which
                    // is possible because the timer is already stopped.
                    if (PumpUntil([&] { return d.GetDescribeWindow() != nullptr; }, 15000))
                    {
                        CSpecDescDlg* window = d.GetDescribeWindow();
                        // Copied now, since the click below closes the window.
                        text = window->GetText();
                        links = window->GetLinks().size();
                        PumpUntil([&] { return window->IsShownOnScreen(); });
                        SaveScreenshot("new-window-chooser-describe.png", window, true);
                        // It takes the user's input beside the modal chooser:
                        // a real click on its OK closes it.
                        wxWindow* ok = window->FindWindow(wxID_OK);
                        // The simulated click goes to whatever lies under the pointer, so the
                        // window must be on top.
                        window->Raise();
                        PumpIdle();
                        wxUIActionSimulator sim;
                        // The simulator works in screen coordinates, hence the middle of the
                        // button is converted from its own.
                        sim.MouseMove(
                            ok->ClientToScreen(wxPoint(ok->GetSize().x / 2, ok->GetSize().y / 2)));
                        // Lets the move be handled before the button goes down.
                        PumpInput();
                        sim.MouseClick();
                        PumpInput();
                        closedByClick =
                            PumpUntil([&] { return d.GetDescribeWindow() == nullptr; }, 5000);
                    }
                    // Outside the if, so that the chooser is closed even when no description
                    // arrived; otherwise its modal loop would keep the test waiting.
                    chooser->OnCancel();
                    done = true;
                });
            Click(&d, CommandIds::ToWx(IDC_NEWWIN_BROWSE_CLIENTS));
            ASSERT_TRUE(PumpUntil([&] { return done && !d.IsFetching(); }, 15000));
            // Read once the chooser is gone and the fetch is over, when no description window may
            // be left.
            closedWithChooser = d.GetDescribeWindow() == nullptr;
        });
    // The second server's own form of the row, its names no links here.
    EXPECT_NE(text.Find("Client:\tfar-ws"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find("Carol's workspace on the second server."), wxNOT_FOUND) << text;
    EXPECT_EQ(links, 0u);
    EXPECT_TRUE(closedByClick);
    EXPECT_TRUE(closedWithChooser);
    // The description was fetched from the other server as well, so port and password are checked
    // once more.
    EXPECT_EQ(s.GetPort(), L"here:1666");
    EXPECT_EQ(s.GetPassword(), L"here-secret");
}
