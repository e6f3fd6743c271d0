// The users pane against the test server: its rows and marks, the rules
// of its commands and context menu, switching and making default, the
// delete rule, the review additions, and the set-password box with what
// it sends and keeps.
#include "CCmd_EditSpec.h"
#include "CQxFrameDialogs.h"
#include "CQxLivePaneOperations.h"
#include "CQxRegistryEnviro.h"
#include "CQxSpecSheet.h"
#include "CQxSpecSheetApi.h"
#include "CQxUser.h"
#include "CQxViewImageList.h"
#include "CSetPwdDlg.h"
#include "CUserListCtrl.h"
#include "CUserView.h"
#include "CommandIds.h"
#include "PlainSpecSheet.h"
#include "QxMessageBox.h"
#include "QxServerLevels.h"
#include "RegistryStore.h"
#include "panes/pending/PendingFixture.h"

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
// alice and bob; no password is set yet, so the server asks for no old
// one.
const char* const kUsersDepot =
    R"({"users": [{"name": "alice"}, {"name": "bob", "fullName": "Bob B"}],
  "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."]}],
  "changes": [{"change": 1, "user": "alice", "client": "ws", "desc": "One.",
               "files": [{"path": "//depot/src/a.c", "content": "a\n"}]}]})";

// The password prompt answered with the user's current password.
struct PasswordHost : StringHost
{
    // Each call reads the field anew, so a test that changes the password on the server must
    // change the field too, or later prompts are answered with the old one.
    bool AskPassword(std::wstring& answer, bool& keep) override
    {
        answer = password;
        keep = false;
        return true;
    }
    std::wstring password = L"old1";
};

// The tests run in one order: SetUp puts in the host and the sheet factory, OpenLive opens the
// frame, connects and shows the list, and only then may a test use List(). Command starts an
// action, and WaitLoaded or a PumpUntil waits for what it set going.
struct UsersFixture : PendingFixture
{
    void SetUp() override
    {
        PendingFixture::SetUp();
        // The app gets the address of a member of the fixture, which outlives TearDown, so the
        // base class can still ask the host while it closes down.
        app.SetHost(&passwordHost);
        // The main frame is read when a sheet is asked for, not here, so the sheet's parent is the
        // frame that OpenLive has opened by then.
        SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                            { return new CQxSpecSheet(g_pMainFrame.load()); });
    }
    void TearDown() override
    {
        PendingFixture::TearDown();
        // The factory is set outside the fixture and would reach the next test. It goes last, so
        // it is still there while the base class tears down.
        SetSpecSheetFactory(nullptr);
    }
    // The caller passes the server to start, so one path serves the demo data, kUsersDepot and a
    // depot with failures. It returns void because gtest's ASSERT macros can only leave a void
    // function.
    void OpenLive(const std::function<void()>& start)
    {
        Open();
        // The live operations are in place before the server starts, so nothing that the
        // connection sets off meets the ones they replace.
        frame->SetPaneOperations(std::make_unique<CQxLivePaneOperations>(*frame));
        start();
        // The users list is asked for only when the lock is free and the runner idle, so its load
        // does not mix with the commands of the connection.
        ASSERT_TRUE(
            PumpUntil([&] { return LockFree() && CQxCommandRunner::Get().Running() == 0; }, 20000));
        frame->OnViewUsers();
        ASSERT_TRUE(WaitLoaded());
    }
    void StartWithPassword() { StartServer(19, kUsersDepot); }
    // The cast is unchecked: slot 3 must hold the users view when this is called, or everything
    // reached through List() is undefined.
    CUserView* View() { return static_cast<CUserView*>(frame->GetRightPane(3)); }
    CUserListCtrl* List() { return View()->GetList(); }
    // The three conditions must hold in the same look: load state 2, no command running and no
    // event waiting. With the state alone, a command or a queued message could still change the
    // rows after the wait. It returns false on timeout, so callers assert it.
    bool WaitLoaded()
    {
        return PumpUntil(
            [&]
            {
                return List()->m_nLoadState == 2 && CQxCommandRunner::Get().Running() == 0 &&
                       NoEventsPending();
            },
            20000);
    }
    // ProcessEvent returns when the handler has run, but work the handler hands to a worker is
    // still going on then. A test that needs its result waits after this call.
    void Command(uint32_t id)
    {
        wxCommandEvent e(wxEVT_MENU, ToWx(id));
        e.SetEventObject(List());
        List()->GetEventHandler()->ProcessEvent(e);
    }
    // The list's own rule for a command: enabled, and its text.
    std::pair<bool, wxString> Rule(uint32_t id)
    {
        // A handler that never calls Enable leaves GetSetEnabled false, and wxWidgets then leaves
        // the item as it is. Such a command counts as enabled here; one that was set takes the
        // value it was set to.
        wxUpdateUIEvent e(ToWx(id));
        List()->GetCommandState(id, e);
        return {!e.GetSetEnabled() || e.GetEnabled(), e.GetText()};
    }
    // The row is looked up by name, so a test does not depend on where a user is sorted or on rows
    // added before it.
    void Select(const wxString& name) { List()->SelectRow(List()->FindInList(name), true); }
    std::vector<std::wstring> Column(int column)
    {
        std::vector<std::wstring> out;
        for (int r = 0; r < List()->GetRowCount(); ++r)
            out.push_back(List()->GetRowText(r, column));
        return out;
    }
    PasswordHost passwordHost;
    // Counts the commands sent so far whose first word is exactly the name, so "user" does not
    // count "users". The total runs from the start of the log, which is why tests with several
    // steps take a count before and compare.
    int CountCommand(const std::string& name)
    {
        int n = 0;
        for (const auto& c : Sent())
            n += !c.empty() && c[0] == name;
        return n;
    }
};
} // namespace

TEST_F(UsersFixture, RowsMarksAndARefreshThatKeepsTheSelection)
{
    OpenLive([&] { StartDemoServer(); });
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"alice", L"bob", L"quinn"}));
    EXPECT_EQ(Column(2),
              (std::vector<std::wstring>{L"Alice Example", L"Bob Example", L"Quinn Example"}));
    // No name was selected: the current user's row.
    EXPECT_EQ(List()->GetSelectedItemText(), "alice");
    // The first flag is the current user and the second the default one. Alice is current but not
    // stored as default, so she gets (true, false) and bob (false, false).
    EXPECT_EQ(List()->GetRowImage(0), GetUserImageIndex(true, false));
    EXPECT_EQ(List()->GetRowImage(1), GetUserImageIndex(false, false));
    // Bob is chosen because alice is the row selected when nothing is remembered: only another row
    // can show that the refresh restores the selection.
    Select("bob");
    Command(ID_PANE_REFRESH);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(List()->GetSelectedItemText(), "bob");
    // One load comes from opening the pane and one from the refresh. A third would mean that the
    // refresh loaded the list twice.
    EXPECT_EQ(CountCommand("users"), 2);
    SaveScreenshot("quorl-users-pane.png", frame);
}

// Alice is the current user. Delete and make default are enabled on her row only, and switch only
// on another's, since switching to oneself does nothing. Describe works on both rows.
TEST_F(UsersFixture, CommandRulesFollowTheSelectedRow)
{
    OpenLive([&] { StartDemoServer(); });
    struct Case
    {
        const char* row;
        uint32_t command;
        bool enabled;
    } cases[] = {
        {"alice", ID_USER_DELETE, true},       {"bob", ID_USER_DELETE, false},
        {"alice", ID_USER_SWITCH, false},      {"bob", ID_USER_SWITCH, true},
        {"alice", ID_USER_MAKE_DEFAULT, true}, {"bob", ID_USER_MAKE_DEFAULT, false},
        {"alice", ID_DESCRIBE_USER, true},     {"bob", ID_DESCRIBE_USER, true},
        {"bob", ID_USER_SET_PASSWORD, true},   {"alice", ID_USER_SHOW_CURRENT, true},
    };
    for (const Case& c : cases)
    {
        Select(c.row);
        EXPECT_EQ(Rule(c.command).first, c.enabled) << c.row << " " << c.command;
    }
    Select("bob");
    EXPECT_EQ(Rule(ID_USER_SWITCH).second,
              guiplatform::FormatStringResource(IDS_USER_MENU_SWITCH, {"bob"}));
    // Bob is still selected, yet the text names alice: the command sets the current user's
    // password, whichever row is selected. That is also why it is enabled on bob's row in the
    // table above.
    EXPECT_EQ(Rule(ID_USER_SET_PASSWORD).second,
              guiplatform::FormatStringResource(IDS_USER_MENU_SET_PASSWORD, {"alice"}));
    // The password item waits for a server that has passwords in forms.
    app.m_ServerState.m_ServerLevel.store(kLevelPasswordInForm - 1);
    // The level was written straight into the shared state, one below the limit, so the rule is
    // seen to change exactly there without a second server.
    EXPECT_FALSE(Rule(ID_USER_SET_PASSWORD).first);
}

// The menu is stricter than the command rule: set password is enabled while bob is selected, but
// his row's menu leaves it out, because it would act on alice. Items that do not apply are absent,
// not greyed.
TEST_F(UsersFixture, ContextMenuOffersWhatTheRowAllows)
{
    OpenLive([&] { StartDemoServer(); });
    std::vector<int> ids;
    // The hook sees the finished menu and keeps the ids of its items. It clears the list first, so
    // each case judges its own menu and not the one before.
    CUserListCtrl::SetContextMenuHook(
        [&](wxMenu& menu, const wxPoint&)
        {
            ids.clear();
            for (wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator()) ids.push_back(item->GetId());
        });
    // An id must occur exactly once: an item added twice fails a shown check just as a missing one
    // does. The menu holds wxWidgets ids, so the command id is converted before the search.
    auto has = [&](uint32_t id) { return std::count(ids.begin(), ids.end(), ToWx(id)) == 1; };
    struct Case
    {
        const char* row; // null: empty space
        std::vector<uint32_t> shown, hidden;
    } cases[] = {
        {nullptr,
         {ID_USER_NEW, ID_PANE_REFRESH},
         {ID_USER_SHOW_CURRENT, ID_DESCRIBE_USER, ID_USER_DELETE, ID_USER_SWITCH,
          ID_USER_SET_PASSWORD, ID_USER_MAKE_DEFAULT}},
        {"alice",
         {ID_USER_SHOW_CURRENT, ID_DESCRIBE_USER, ID_USER_DELETE, ID_USER_SET_PASSWORD,
          ID_USER_MAKE_DEFAULT},
         {ID_USER_SWITCH}},
        {"bob",
         {ID_DESCRIBE_USER, ID_USER_SWITCH},
         {ID_USER_SHOW_CURRENT, ID_USER_DELETE, ID_USER_SET_PASSWORD, ID_USER_MAKE_DEFAULT}},
    };
    for (const Case& c : cases)
    {
        wxPoint at;
        // As a right click asks: the row under the point.
        List()->m_bMenuAtClick = true;
        // A row case selects the row and points inside it, 4 pixels from the left and half way
        // down. The other case points 4 pixels above the bottom edge, which is empty space as long
        // as the few rows do not fill the list.
        if (c.row)
        {
            Select(c.row);
            wxRect rect;
            List()->GetItemRect(List()->FindInList(c.row), rect);
            at = List()->ClientToScreen(rect.GetPosition() + wxPoint(4, rect.height / 2));
        }
        else
            at = List()->ClientToScreen(wxPoint(4, List()->GetClientSize().y - 4));
        List()->ShowContextMenu(List(), at);
        for (uint32_t id : c.shown)
            EXPECT_TRUE(has(id)) << (c.row ? c.row : "none") << " " << id;
        for (uint32_t id : c.hidden)
            EXPECT_FALSE(has(id)) << (c.row ? c.row : "none") << " " << id;
    }
    // The hook refers to the local ids, so it has to go before they do.
    CUserListCtrl::SetContextMenuHook(nullptr);
}

TEST_F(UsersFixture, SwitchingAndMakingDefault)
{
    OpenLive([&] { StartDemoServer(); });
    CQxRegistryEnviro enviro(nullptr);
    // The settings hold a pointer to the local enviro from here to the end of the test, where it
    // is taken out again.
    app.m_Settings.SetClientEnviro(&enviro);
    platform::RegistryStore store(platform::RegistryStore::kUser);
    std::string stored;
    // The settings' change reaches the window as the program's host
    // posts it.
    auto changed = [&](int which)
    {
        // Post only queues the message, so the lambda pumps until nothing is pending before a
        // row's image is looked at. The argument is 0 after a switch and 1 after making the
        // default.
        bus->Post(frame->GetBusTarget(), WM_USER_CHANGED, uintptr_t(which), 0);
        return PumpUntil([&] { return NoEventsPending(); }, 5000);
    };
    Select("bob");
    Command(ID_USER_SWITCH);
    // The switch is in the settings as soon as the command returns. The marks in the list follow
    // only when the change message has been handled.
    EXPECT_EQ(app.m_Settings.GetUser(), L"bob");
    ASSERT_TRUE(changed(0));
    // A switch is for this run only.
    EXPECT_NE(store.GetString(CQxSettings::kEnviroKey, "QXUSER", stored), 0);
    ASSERT_TRUE(PumpUntil([&] { return NoEventsPending(); }, 5000));
    // The mark moves rather than being added: bob gets it and alice loses it. Bob's second flag
    // stays false, because nothing has been stored yet.
    EXPECT_EQ(List()->GetRowImage(List()->FindInList("bob")), GetUserImageIndex(true, false));
    EXPECT_EQ(List()->GetRowImage(List()->FindInList("alice")), GetUserImageIndex(false, false));
    Select("bob");
    Command(ID_USER_MAKE_DEFAULT);
    // GetString gives 0 when it found the value. After the switch it was not 0, so the entry was
    // written by this command and not left over from before.
    ASSERT_EQ(store.GetString(CQxSettings::kEnviroKey, "QXUSER", stored), 0);
    EXPECT_EQ(stored, "bob");
    ASSERT_TRUE(changed(1));
    EXPECT_EQ(List()->GetRowImage(List()->FindInList("bob")), GetUserImageIndex(true, true));
    EXPECT_TRUE(boxes.empty());
    // The change's reload reads the settings on a worker: it ends first.
    ASSERT_TRUE(PumpUntil([] { return CQxCommandRunner::Get().Running() == 0; }, 10000));
    // The enviro is a local of this test and is destroyed at its end, so the settings must let go
    // of it here.
    app.m_Settings.SetClientEnviro(nullptr);
}

TEST_F(UsersFixture, DeletingAnotherUserSaysWhyAndSendsNothing)
{
    OpenLive([&] { StartDemoServer(); });
    Select("bob");
    // Calls the deletion directly, because the command is disabled on bob's row. This shows that
    // the list checks the user itself and does not rely on the menu's rule.
    List()->DeleteItem(List()->GetDeleteType());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LoadStringResource(IDS_USER_DELETE_ONLY_CURRENT));
    // The load of the pane sent "users", which does not count, so 0 means that no form was read
    // and no delete was sent.
    EXPECT_EQ(CountCommand("user"), 0);
    EXPECT_EQ(List()->GetRowCount(), 3); // alice, bob and quinn
}

TEST_F(UsersFixture, DroppedDepotFoldersJoinTheCurrentUsersReviewsOnce)
{
    OpenLive([&] { StartDemoServer(); });
    // What the depot pane's follow-up to a drop hands the list: its
    // selected specs, one of them twice.
    List()->m_ReviewAdditions = {L"//depot/src/...", L"//depot/doc/...", L"//depot/src/..."};
    // Opening the current user's form takes the waiting additions along. The form is fetched by a
    // command, so the test waits until it is open before reading its text.
    List()->ShowCurrentUser();
    ASSERT_TRUE(PumpUntil([&] { return List()->IsUserFormOpen() && NoEventsPending(); }, 20000));
    wxWindow* sheet = List()->m_pEditWindow;
    ASSERT_TRUE(sheet && List()->GetEditSpec());
    const std::wstring form = List()->GetEditSpec()->GetFormText();
    auto count = [&](const std::wstring& spec)
    {
        int n = 0;
        // The search goes on one character after each hit, so a spec written twice is counted
        // twice, wherever it stands in the form.
        for (size_t at = form.find(spec); at != std::wstring::npos; at = form.find(spec, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(L"//depot/src/..."), 1) << form;
    EXPECT_EQ(count(L"//depot/doc/..."), 1) << form;
    EXPECT_TRUE(List()->m_ReviewAdditions.empty());
    SaveScreenshot("quorl-users-form.png", frame);
    // The sheet's own Cancel button, as a click sends it.
    wxWindow* button = sheet->FindWindow(guiplatform::CommandIds::ToWx(IDC_SPEC_CANCEL));
    ASSERT_NE(button, nullptr);
    wxCommandEvent cancel(wxEVT_BUTTON, button->GetId());
    cancel.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(cancel);
    // The cancelled form closes through messages, so the test waits for it and does not leave an
    // open sheet to the teardown.
    ASSERT_TRUE(PumpUntil([&] { return !List()->IsUserFormOpen() && NoEventsPending(); }, 20000));
}

// --- The set-password box ------------------------------------------------

namespace
{
// One row of the table for the box: what is typed, and what must follow. A case with closes false
// expects a warning and an open dialog. Closing does not imply sending, as equal passwords without
// the keep box show.
struct PasswordCase
{
    const char* what;
    std::wstring oldPassword, newPassword, again;
    bool keep;
    bool closes;
    std::wstring box; // the warning's text ("" none)
    bool sent;        // a password change went to the server
    bool changed;     // the run's password is the new one afterwards
};
} // namespace

TEST_F(UsersFixture, SetPasswordBox)
{
    OpenLive([&] { StartWithPassword(); });
    const std::wstring again = LoadStringResource(IDS_PASSWORD_TYPE_AGAIN).ToStdWstring();
    // A warning is the reason followed by the request to type again, in one box, so the expected
    // text is joined the same way.
    auto text = [&](uint32_t id) { return LoadStringResource(id).ToStdWstring() + again; };
    const PasswordCase cases[] = {
        {"a non-ASCII password", L"old1", L"n\u00e9w", L"n\u00e9w", true, false,
         text(IDS_PASSWORD_ASCII_ONLY), false, false},
        {"new and repeated differ", L"old1", L"new1", L"new2", true, false,
         text(IDS_PASSWORD_MISMATCH), false, false},
        {"equal passwords with the keep box", L"old1", L"old1", L"old1", true, false,
         text(IDS_PASSWORD_SAME), false, false},
        {"equal passwords without it close, nothing sent", L"old1", L"old1", L"old1", false, true,
         L"", false, false},
        {"an empty new password is deleted on the server", L"old1", L"", L"", true, true, L"", true,
         true},
        {"a change closes and is the run's password", L" old1 ", L"new1", L"new1 ", true, true, L"",
         true, true},
    };
    // The cases share one server and run in order. One that changes the password changes what the
    // later ones start from, so reordering them can break them.
    for (const PasswordCase& c : cases)
    {
        boxes.clear();
        // Earlier cases may have sent passwd already, so only a rise in the count shows that this
        // one did.
        const int before = CountCommand("passwd");
        const std::wstring runBefore = app.m_Settings.GetPassword();
        // A new dialog for each case, so no text or tick is carried over. The false asks for the
        // ordinary mode, in which the keep box counts.
        CSetPwdDlg dialog(frame, false, 0);
        ASSERT_TRUE(dialog.Build());
        static_cast<wxTextCtrl*>(dialog.FindWindow(ToWx(IDC_SETPWD_OLD)))->SetValue(c.oldPassword);
        static_cast<wxTextCtrl*>(dialog.FindWindow(ToWx(IDC_SETPWD_NEW)))->SetValue(c.newPassword);
        static_cast<wxTextCtrl*>(dialog.FindWindow(ToWx(IDC_SETPWD_AGAIN)))->SetValue(c.again);
        static_cast<wxCheckBox*>(dialog.FindWindow(ToWx(IDC_SETPWD_KEEP)))->SetValue(c.keep);
        // The dialog is shown without a modal loop, so Accept can be called from here and its
        // result compared with the case.
        dialog.Show();
        EXPECT_EQ(dialog.Accept(), c.closes) << c.what;
        EXPECT_EQ(boxes.empty() ? std::wstring() : boxes[0], c.box) << c.what;
        EXPECT_EQ(CountCommand("passwd") > before, c.sent) << c.what;
        // After a change the expected password is the repeated one cut to the length of the new
        // one. In the last case "new1 " is cut to 4 characters, "new1", so the blank at the end
        // must have been dropped. For the empty password the cut gives an empty string.
        EXPECT_EQ(app.m_Settings.GetPassword(),
                  c.changed ? c.again.substr(0, c.newPassword.size()) : runBefore)
            << c.what;
        if (c.closes)
        {
            EXPECT_EQ(dialog.GetReturnCode(), wxID_OK) << c.what;
        }
        // The server may ask for the password again in a later case, and the host must then answer
        // with the one now in force.
        if (c.changed) passwordHost.password = c.newPassword;
    }
}

TEST_F(UsersFixture, SetPasswordBoxStaysOpenWhenTheServerRefuses)
{
    std::string depot = kUsersDepot;
    // Position 1 is just after the opening brace, so the failure becomes the first member of the
    // JSON object. The comma at its end joins it to "users".
    depot.insert(1, R"("failures": {"passwd": {"severity": 3, "fmt": "Password invalid."}}, )");
    OpenLive([&] { StartServer(19, depot.c_str()); });
    // Gives the run a known password, so the last check can tell that a refused change left it
    // alone.
    app.m_Settings.SetPassword(L"old1", false, false, false);
    CSetPwdDlg dialog(frame, false, 0);
    ASSERT_TRUE(dialog.Build());
    static_cast<wxTextCtrl*>(dialog.FindWindow(ToWx(IDC_SETPWD_OLD)))->SetValue("wrong");
    static_cast<wxTextCtrl*>(dialog.FindWindow(ToWx(IDC_SETPWD_NEW)))->SetValue("new1");
    static_cast<wxTextCtrl*>(dialog.FindWindow(ToWx(IDC_SETPWD_AGAIN)))->SetValue("new1");
    dialog.Show();
    EXPECT_FALSE(dialog.Accept());
    EXPECT_FALSE(dialog.Changed());
    ASSERT_EQ(boxes.size(), 1u);
    // The server's own text comes first, then the same request to type again that follows the
    // box's own warnings.
    EXPECT_EQ(boxes[0],
              L"Password invalid. " + LoadStringResource(IDS_PASSWORD_TYPE_AGAIN).ToStdWstring());
    // Exactly one: the box sent the change, and did not try again by itself after the refusal.
    EXPECT_EQ(CountCommand("passwd"), 1);
    // The run's password stays as it was.
    EXPECT_EQ(app.m_Settings.GetPassword(), L"old1");
}

TEST_F(UsersFixture, SetPasswordBoxTakesAtMostThirtyTwoCharacters)
{
    OpenLive([&] { StartWithPassword(); });
    // The true asks for the must-change mode. The length limit is tested in the same dialog.
    CSetPwdDlg dialog(frame, true, 0);
    ASSERT_TRUE(dialog.Build());
    dialog.Show();
    auto* edit = static_cast<wxTextCtrl*>(dialog.FindWindow(ToWx(IDC_SETPWD_NEW)));
    edit->SetFocus();
    // The simulator types into whatever has the focus, so typing before the box has it would send
    // the keys elsewhere.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == edit; }, 5000));
    wxUIActionSimulator sim;
    // One character more than the limit: 33 for a limit of 32. SetValue would not do, since the
    // limit of a text control applies to what the user types.
    sim.Text(std::string(CSetPwdDlg::kMaxPassword + 1, 'a').c_str());
    ASSERT_TRUE(PumpUntil(
        [&] { return edit->GetValue().size() >= size_t(CSetPwdDlg::kMaxPassword); }, 5000));
    // The wait above ends at the 32nd character. Pumping once more lets the last key arrive, so a
    // box that accepted it would show 33 in the next check.
    PumpPending();
    EXPECT_EQ(edit->GetValue().size(), size_t(CSetPwdDlg::kMaxPassword));
    // The must-change mode keeps no stored password and says why it asks.
    auto* keep = static_cast<wxCheckBox*>(dialog.FindWindow(ToWx(IDC_SETPWD_KEEP)));
    EXPECT_FALSE(keep->IsShown());
    EXPECT_EQ(dialog.GetTitle(), LoadStringResource(IDS_PASSWORD_MUST_CHANGE_TITLE));
    SaveScreenshot("quorl-set-password-dialog.png", &dialog);
}

TEST_F(UsersFixture, UserMenuSetPasswordRunsTheBox)
{
    OpenLive([&] { StartWithPassword(); });
    int shown = 0;
    // While this hook is registered, wxWidgets calls Enter before it shows a modal dialog. Any
    // result but wxID_NONE becomes the result of ShowModal, and the dialog never appears, so the
    // test does not block.
    struct Answer : wxModalDialogHook
    {
        std::function<int(wxDialog*)> answer;
        int Enter(wxDialog* d) override { return answer(d); }
        void Exit(wxDialog*) override {}
    } hook;
    hook.answer = [&](wxDialog* d)
    {
        ++shown;
        auto* box = dynamic_cast<CSetPwdDlg*>(d);
        // Another dialog is cancelled but still counted, so the check for one shown dialog also
        // fails if something unexpected comes up.
        if (!box) return int(wxID_CANCEL);
        static_cast<wxTextCtrl*>(box->FindWindow(ToWx(IDC_SETPWD_OLD)))->SetValue("old1");
        static_cast<wxTextCtrl*>(box->FindWindow(ToWx(IDC_SETPWD_NEW)))->SetValue("new2");
        static_cast<wxTextCtrl*>(box->FindWindow(ToWx(IDC_SETPWD_AGAIN)))->SetValue("new2");
        return box->Accept() ? int(wxID_OK) : int(wxID_CANCEL);
    };
    hook.Register();
    // The event goes to the frame and not to the list, because the command is also in the frame's
    // User menu and must work from there.
    wxUpdateUIEvent state(ToWx(ID_USER_SET_PASSWORD));
    state.SetEventObject(frame);
    frame->ProcessWindowEvent(state);
    EXPECT_TRUE(state.GetEnabled());
    wxCommandEvent run(wxEVT_MENU, ToWx(ID_USER_SET_PASSWORD));
    frame->ProcessWindowEvent(run);
    // The hook is a local object and wxWidgets keeps a pointer to it, so it is taken out before
    // the function can end.
    hook.Unregister();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(CountCommand("passwd"), 1);
    EXPECT_EQ(app.m_Settings.GetPassword(), L"new2");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UsersFixture, AServerDemandingANewPasswordGetsItThroughTheBox)
{
    OpenLive([&] { StartWithPassword(); });
    app.m_Settings.SetPassword(L"old1", false, false, false);
    // Starts as true, so the later check for a hidden box fails if the dialog never came up.
    bool keepShown = true;
    wxString title;
    struct Answer : wxModalDialogHook
    {
        std::function<int(wxDialog*)> answer;
        int Enter(wxDialog* d) override { return answer(d); }
        void Exit(wxDialog*) override {}
    } hook;
    hook.answer = [&](wxDialog* d)
    {
        auto* box = dynamic_cast<CSetPwdDlg*>(d);
        if (!box) return int(wxID_CANCEL);
        keepShown = box->FindWindow(ToWx(IDC_SETPWD_KEEP))->IsShown();
        title = box->GetTitle();
        static_cast<wxTextCtrl*>(box->FindWindow(ToWx(IDC_SETPWD_OLD)))->SetValue("old1");
        static_cast<wxTextCtrl*>(box->FindWindow(ToWx(IDC_SETPWD_NEW)))->SetValue("new3");
        static_cast<wxTextCtrl*>(box->FindWindow(ToWx(IDC_SETPWD_AGAIN)))->SetValue("new3");
        return box->Accept() ? int(wxID_OK) : int(wxID_CANCEL);
    };
    hook.Register();
    // The command layer's request: the must-change flag, no waiting key.
    const intptr_t answer = bus->Send(frame->GetBusTarget(), WM_PASSWORD_MUST_CHANGE, 1, 0);
    hook.Unregister();
    // The hook answered wxID_OK, a wxWidgets id. The sender gets the platform's IDOK, so the frame
    // has translated it on the way back.
    EXPECT_EQ(answer, intptr_t(guiplatform::IDOK));
    EXPECT_FALSE(keepShown);
    EXPECT_EQ(title, LoadStringResource(IDS_PASSWORD_MUST_CHANGE_TITLE));
    EXPECT_EQ(CountCommand("passwd"), 1);
    EXPECT_EQ(app.m_Settings.GetPassword(), L"new3");
    // The stored password goes without a word in this mode.
    EXPECT_TRUE(boxes.empty());
}

namespace
{
// The new-name prompt answered with a fixed name.
struct NameDialogs : CQxFrameDialogs
{
    using CQxFrameDialogs::CQxFrameDialogs;
    // Returning true stands for OK. The name is read at each prompt, so a test sets answer before
    // every run of the command.
    bool RunNewName(NewName& prompt) override
    {
        ++asked;
        prompt.name = answer;
        return true;
    }
    std::wstring answer;
    int asked = 0;
};
} // namespace

TEST_F(UsersFixture, ANewUserIsSavedOrOfferedForDeletionAndNeverDeletedUnasked)
{
    OpenLive([&] { StartDemoServer(); });
    auto owned = std::make_unique<NameDialogs>(*frame);
    // The frame takes over the object, and this pointer is kept to change its answer. It is good
    // only while the frame keeps these dialogs.
    NameDialogs* names = owned.get();
    frame->SetFrameDialogs(std::move(owned));
    // Replaces the fixture's sheet with the plain one, whose Store and Cancel the test can call
    // directly.
    SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                        { return new PlainSpecSheet(g_pMainFrame.load()); });
    int answer = guiplatform::IDNO;
    std::vector<wxString> questions;
    guiplatform::SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned style)
        {
            questions.push_back(text);
            // The low four bits of the style are the kind of buttons. Only a Yes/No question gets
            // the answer under test; a plain notice gets OK.
            return (style & 0xF) == guiplatform::MB_YESNO ? answer : int(guiplatform::IDOK);
        });
    // Also checks that the open window is the plain sheet, so the casts below cannot give null
    // once this has been asserted.
    auto formOpen = [&]
    {
        return PumpUntil([&] { return List()->IsUserFormOpen(); }, 20000) &&
               dynamic_cast<PlainSpecSheet*>(List()->m_pEditWindow);
    };
    // A store runs on a worker and reports back by message. The form closed, the lock free, the
    // runner idle and no event waiting together mean that the whole flow, with its reload, has
    // ended.
    auto settled = [&]
    {
        return PumpUntil(
            [&]
            {
                return !List()->IsUserFormOpen() && LockFree() &&
                       CQxCommandRunner::Get().Running() == 0 && NoEventsPending();
            },
            20000);
    };

    // Saved: a row for carol, and alice is the user again.
    names->answer = L"carol";
    Command(ID_USER_NEW);
    ASSERT_TRUE(formOpen());
    EXPECT_EQ(app.m_Settings.GetUser(false), L"carol") << "the form is the new user's own";
    dynamic_cast<PlainSpecSheet*>(List()->m_pEditWindow)->Store();
    ASSERT_TRUE(settled());
    EXPECT_GE(List()->FindInList("carol"), 0);
    // The flow made carol the user while her form was open. Saving puts the former user back.
    EXPECT_EQ(app.m_Settings.GetUser(false), L"alice");
    EXPECT_TRUE(questions.empty());

    // A name the list has: told so, nothing opens.
    names->answer = L"bob";
    Command(ID_USER_NEW);
    ASSERT_TRUE(settled());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.back(), guiplatform::FormatStringResource(IDS_USER_EXISTS, {"bob"}));

    // Cancelled: the question whether to delete it; No reloads the list.
    names->answer = L"dave";
    // Taken before the flow, so the rise below is the reload that follows the answer No.
    const int lists = CountCommand("users");
    Command(ID_USER_NEW);
    ASSERT_TRUE(formOpen());
    dynamic_cast<PlainSpecSheet*>(List()->m_pEditWindow)->Cancel();
    ASSERT_TRUE(settled());
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions.back(),
              guiplatform::FormatStringResource(IDS_USER_DELETE_UNSAVED, {"dave"}));
    EXPECT_GT(CountCommand("users"), lists);
    // Not deleted, the new user stays the connection's.
    EXPECT_EQ(app.m_Settings.GetUser(false), L"dave");
    // The answer No left dave as the user. The cases below expect alice to be put back, so she
    // must be the user when they start.
    app.m_Settings.SetUser(L"alice", true, false, false);

    // A form that cannot open: a user the server did not have is offered
    // for deletion, and goes only on Yes.
    SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi* { return nullptr; });
    // The counts run on from the two questions above. Erin makes three with nothing deleted, frank
    // four with one delete, and carol leaves both as they are.
    struct Case
    {
        const wchar_t* name;
        int answer;
        size_t questions; // asked so far
        int deletes;      // "user -d" sent so far
    } cases[] = {
        {L"erin", guiplatform::IDNO, 3, 0},
        {L"frank", guiplatform::IDYES, 4, 1},
        // The server had carol before the flow: never offered, never deleted,
        // even with the list cleared by the flow's own reload.
        {L"carol", guiplatform::IDYES, 4, 1},
    };
    for (const Case& c : cases)
    {
        names->answer = c.name;
        answer = c.answer;
        // With no rows the list cannot find carol by itself. She must still be known as an
        // existing user, though the prepared answer is Yes.
        if (std::wstring(c.name) == L"carol") List()->Clear();
        Command(ID_USER_NEW);
        ASSERT_TRUE(settled()) << wxString(c.name);
        EXPECT_EQ(questions.size(), c.questions) << wxString(c.name);
        int deletes = 0;
        // Reading and saving a form also send "user", so the second word has to be "-d" for a
        // delete to count.
        for (const auto& sent : Sent())
            deletes += sent.size() >= 2 && sent[0] == "user" && sent[1] == "-d";
        EXPECT_EQ(deletes, c.deletes) << wxString(c.name);
        // When the form never opens, alice is the user again whatever the answer was, unlike after
        // the cancelled form above.
        EXPECT_EQ(app.m_Settings.GetUser(false), L"alice") << wxString(c.name);
    }
    SetSpecSheetFactory(nullptr);
}
