// The reconcile's dialog: names with special characters shown plain and
// kept escaped, removal from both lists, OK only after a choice, the question before the have
// revisions, and the new changelist; against the demo server the compares (plain and through
// the file state) and the history handed to the depot tree.
#include "CCmd_History.h"
#include "CForceSyncDlg.h"
#include "CQxFrameDialogs.h"
#include "CQxListBox.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "IQxWindowHost.h"
#include "QxAppServices.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
using Lines = std::vector<std::wstring>;

// Walks the window tree depth first and gives the first list found, or null.
CQxListBox* Rows(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* list = dynamic_cast<CQxListBox*>(child)) return list;
        if (CQxListBox* inner = Rows(child)) return inner;
    }
    return nullptr;
}

// Setting a radio button by code sends no event in wxWidgets. The event sent here is what lets the
// dialog note the choice and switch OK on.
void Choose(wxWindow* dialog, uint32_t radio)
{
    auto* r = dynamic_cast<wxRadioButton*>(dialog->FindWindow(CommandIds::ToWx(radio)));
    ASSERT_NE(r, nullptr);
    r->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, r->GetId());
    event.SetEventObject(r);
    r->GetEventHandler()->ProcessEvent(event);
}

// Sends the press as an event to the button's own handler, so the dialog's refusals run as they
// would for a user.
void Ok(wxWindow* dialog)
{
    wxWindow* ok = dialog->FindWindow(wxID_OK);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(click);
}

// Each message text is kept and answered with the current value of answer, which a test can change
// between dialogs.
class ForceSyncDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                asked.push_back(text.ToStdWstring());
                return answer;
            });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    Lines asked;
    int answer = IDYES;
};
} // namespace

// Each row acts on a new dialog over the same two lists, then presses OK. A row whose OK is
// refused shows it by its result: the dialog is still modal, and the test ends it with cancel.
TEST_F(ForceSyncDialog, ChoicesListsAndQuestions)
{
    const std::wstring question = LoadStringResource(IDS_FORCE_SYNC_QUESTION).ToStdWstring();
    struct Row
    {
        const char* name;
        std::function<void(CForceSyncDlg&)> act;
        int answer;
        int result;
        // m_Choice is checked in every row, also after a refusal, while the changelist counts only
        // when OK went through.
        int choice, change;
        Lines edited, missing;
        bool asked;
    } rows[] = {
        {"the have revisions after Yes",
         [](CForceSyncDlg& d) { Choose(&d, IDC_FORCE_SYNC_SYNC); },
         IDYES,
         IDOK,
         CForceSyncDlg::kSyncChoice,
         0,
         {L"/ws/a%40b.c", L"/ws/c.c"},
         {L"/ws/gone.c"},
         true},
        {"No to the question keeps the dialog",
         [](CForceSyncDlg& d) { Choose(&d, IDC_FORCE_SYNC_SYNC); },
         IDNO,
         IDCANCEL,
         CForceSyncDlg::kSyncChoice,
         0,
         {L"/ws/a%40b.c", L"/ws/c.c"},
         {L"/ws/gone.c"},
         true},
        {"a name with @ is found by Remove",
         [](CForceSyncDlg& d)
         {
             CQxListBox* list = Rows(&d);
             // The lookup uses the plain name, as that is what the list shows. Remove then has to
             // find the escaped entry that belongs to the row.
             const int row = list->FindString("/ws/a@b.c", true);
             ASSERT_NE(row, wxNOT_FOUND);
             list->SetSelection(row);
             // The second call adds to the selection, so one Remove takes a row from each of the
             // two lists: edited keeps /ws/c.c and missing becomes empty.
             list->SetSelection(list->FindString("/ws/gone.c", true));
             d.OnRemove();
             Choose(&d, IDC_FORCE_SYNC_OPEN);
         },
         IDYES,
         IDOK,
         CForceSyncDlg::kOpenChoice,
         0,
         {L"/ws/c.c"},
         {},
         false},
        {"a numbered changelist",
         [](CForceSyncDlg& d)
         {
             Choose(&d, IDC_FORCE_SYNC_OPEN);
             // Position 2 is the choice "12 fix", from which the dialog takes the number 12.
             // Setting the position sends no event, so the dialog has to read the control at OK.
             dynamic_cast<wxChoice*>(d.FindWindow(CommandIds::ToWx(IDC_FORCE_SYNC_CHANGE)))
                 ->SetSelection(2);
         },
         IDYES,
         IDOK,
         CForceSyncDlg::kOpenChoice,
         12,
         {L"/ws/a%40b.c", L"/ws/c.c"},
         {L"/ws/gone.c"},
         false},
        {"a refused new changelist keeps the dialog",
         [](CForceSyncDlg& d)
         {
             Choose(&d, IDC_FORCE_SYNC_OPEN);
             // Position 1 is the new changelist. OK then calls m_NewChangelist, whose -1 means
             // that none was made, and the dialog has to stay open.
             dynamic_cast<wxChoice*>(d.FindWindow(CommandIds::ToWx(IDC_FORCE_SYNC_CHANGE)))
                 ->SetSelection(1);
         },
         IDYES,
         IDCANCEL,
         CForceSyncDlg::kOpenChoice,
         0,
         {L"/ws/a%40b.c", L"/ws/c.c"},
         {L"/ws/gone.c"},
         false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        asked.clear();
        answer = r.answer;
        // Made anew for each row, since the dialog changes them through the pointers below. They
        // are declared before the dialog and so outlive it.
        Lines edited = {L"/ws/a@b.c", L"/ws/c.c"}, missing = {L"/ws/gone.c"};
        CForceSyncDlg dialog(nullptr);
        dialog.m_pEditedFiles = &edited;
        dialog.m_pMissingFiles = &missing;
        dialog.m_ChangeChoices = {L"Default change", L"New changelist", L"12 fix"};
        dialog.m_DefaultChoice = L"Default change";
        dialog.m_NewChangelist = [] { return -1; };
        dialog.CallAfter(
            [&]
            {
                // The checks sit in an inner lambda so that a failed ASSERT leaves only them; OK
                // and EndModal still follow and DoModal returns.
                [&]
                {
                    ASSERT_NE(Rows(&dialog), nullptr);
                    // Two edited files and one missing file, shown together in one list.
                    EXPECT_EQ(Rows(&dialog)->GetCount(), 3u);
                    EXPECT_NE(Rows(&dialog)->FindString("/ws/a@b.c", true), wxNOT_FOUND);
                    // Neither radio button is chosen at the start, and OK may not be pressed until
                    // one is. The check after act shows that the choice is what switches it on.
                    EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
                    r.act(dialog);
                    EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
                }();
                Ok(&dialog);
                // This is the expected way out for the rows with IDCANCEL: OK left the dialog
                // open, and it is closed from here.
                if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
            });
        EXPECT_EQ(dialog.DoModal(), r.result);
        EXPECT_EQ(dialog.m_Choice, r.choice);
        if (r.result == IDOK)
        {
            EXPECT_EQ(dialog.m_Change, r.change);
        }
        EXPECT_EQ(edited, r.edited);
        EXPECT_EQ(missing, r.missing);
        // Only the text about the have revisions counts, and it has to come first. Another message
        // in a row does not make this true.
        EXPECT_EQ(!asked.empty() && asked[0] == question, r.asked);
    }
}

namespace
{
// The main window's side: the status bar only.
struct StatusHost : IQxWindowHost
{
    void AddModelessWindow(wxWindow*) override {}
    void ModelessClosed(wxWindow*) override {}
    // Keeps the last text only. An empty status is what the test takes as the sign that a command
    // has finished.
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

// The demo server with its workspace on disk, as alice on ws: in
// //depot/doc manual.txt is changed without being opened and logo.bin is
// missing. One window stands for the main window (status lines) and the
// depot tree (history replies).
class ForceSyncAgainstDemo : public ForceSyncDialog
{
protected:
    void SetUp() override
    {
        ForceSyncDialog::SetUp();
        root = home + "/ws";
        record = home + "/record.txt";
        const std::string portFile = home + "/port";
        // The server puts the demo workspace under root and writes what it receives to record,
        // which Commands reads. The port comes back through portFile.
        port = StartTestServer({QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo",
                                "--demo-root", root, "--port-file", portFile, "--record", record},
                               portFile, pid);
        ASSERT_NE(port, 0);
        setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        setenv("QXUSER", "alice", 1);
        setenv("QXCLIENT", "ws", 1);
        // After the variables, so that the settings name the test server, alice and ws.
        state->m_Settings.LoadSettings();
        bus = std::make_unique<WxMessageBus>();
        // The bus and the host are in place before the frame is attached, since replies and status
        // texts go through them.
        MessageBus::SetCurrent(bus.get());
        IQxWindowHost::Set(&host);
        main = new wxFrame(nullptr, wxID_ANY, "main");
        main->Bind(wxEVT_QX_MESSAGE,
                   [this](QxMessageEvent& e)
                   {
                       if (e.GetMessage() == WM_STATUS_TEXT)
                       {
                           // TakePayload moves the object out of the event, so from here the
                           // unique_ptr frees it. A status line is copied as text; a history is
                           // kept whole for the test to look into.
                           if (auto text = e.TakePayload<CQxStatusText>())
                               lines.push_back(text->text);
                       }
                       else if (e.GetMessage() == WM_HISTORY_DONE)
                           histories.push_back(e.TakePayload<CCmd_History>());
                       e.SetResult(0);
                   });
        // The id stands for the frame wherever a target is asked for: here as the main window, and
        // in the test as the depot tree.
        target = WindowTarget::Attach(main);
        state->SetMainWindow(target);
    }
    void TearDown() override
    {
        // Taken back first, so that nothing is sent to the frame while it goes away. The histories
        // are freed while the state still exists.
        state->SetMainWindow(0);
        histories.clear();
        main->Destroy();
        // Runs the deferred Destroy of the frame before the host and the bus are withdrawn.
        PumpIdle();
        IQxWindowHost::Set(nullptr);
        MessageBus::SetCurrent(nullptr);
        bus.reset();
        // Skipped when no server was started, because kill with pid 0 would reach the test's own
        // process group.
        if (pid)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        for (const char* name : {"QXPORT", "QXUSER", "QXCLIENT"})
            unsetenv(name);
        // Last, because the lines above still use the state that the base fixture owns.
        ForceSyncDialog::TearDown();
    }
    // Each command the server got, with its arguments.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        // Read from the start on each call. The server goes on writing meanwhile, so callers that
        // wait for a command ask again and again.
        std::ifstream in(record);
        std::string key;
        for (std::string line; std::getline(in, line);)
        {
            std::vector<std::string> f;
            std::stringstream fields(line);
            // A line is split at its tabs. getline gives no part after a final tab, so a variable
            // with an empty value has fewer than six fields and adds no argument.
            for (std::string part; std::getline(fields, part, '\t');)
                f.push_back(part);
            // A frame whose function starts with user- opens a new command, and the prefix of five
            // characters is cut off: user-diff is kept as diff.
            if (f.size() >= 4 && f[0] == "frame" && f[3].rfind("user-", 0) == 0)
            {
                out.push_back(f[3].substr(5));
                // The two fields after the word frame tie the variables that follow to this
                // command. A variable counts as an argument when both match and its name is empty,
                // so user-diff followed by the value -f and a path becomes "diff -f path".
                key = f[1] + "/" + f[2];
            }
            else if (f.size() >= 6 && f[0] == "var" && f[1] + "/" + f[2] == key && f[4].empty() &&
                     !out.empty())
                out.back() += " " + f[5];
        }
        return out;
    }
    // Compares the whole command with its arguments, so a path written in another form does not
    // match.
    bool Sent(const std::string& command) const
    {
        const std::vector<std::string> all = Commands();
        return std::find(all.begin(), all.end(), command) != all.end();
    }
    void SelectOnly(CQxListBox* list, const std::vector<std::string>& names)
    {
        // SetSelection adds to what is selected, so the old selection has to be cleared first.
        list->DeselectAll();
        for (const std::string& name : names)
            list->SetSelection(list->FindString(name, true));
    }

    std::string root, record;
    int port = 0;
    pid_t pid = 0;
    std::unique_ptr<WxMessageBus> bus;
    StatusHost host;
    wxFrame* main = nullptr;
    TargetId target = 0;
    std::vector<std::wstring> lines;
    std::vector<std::unique_ptr<CCmd_History>> histories;
};
} // namespace

TEST_F(ForceSyncAgainstDemo, ComparesSkipTheMissingAndTheHistoryGoesToTheDepotTree)
{
    const std::string manual = root + "/depot/doc/manual.txt", logo = root + "/depot/doc/logo.bin";
    // The dialog works on these lists through pointers, and missing[0] is read again below as the
    // expected caller text.
    Lines edited = {wxString(manual).ToStdWstring()}, missing = {wxString(logo).ToStdWstring()};
    CForceSyncDlg dialog(nullptr);
    dialog.m_pEditedFiles = &edited;
    dialog.m_pMissingFiles = &missing;
    dialog.m_ChangeChoices = {L"Default change"};
    // The history reply goes to this target, which is the fixture's frame.
    dialog.m_DepotTarget = target;
    const std::wstring missingLine =
        FormatStringResource(IDS_FORCE_SYNC_MISSING_NO_DIFF, {wxString(logo)}).ToStdWstring();
    // Waits until the count of forced compares reaches diffs and the status bar is empty again.
    // The record is never cleared, so the count covers the whole test: 1 after the first compare
    // and 2 after the second.
    auto diffDone = [&](size_t diffs)
    {
        return PumpUntil(
            [&]
            {
                size_t n = 0;
                for (const std::string& c : Commands())
                    n += c.rfind("diff -f", 0) == 0;
                return n == diffs && host.status.empty();
            },
            15000);
    };
    dialog.CallAfter(
        [&]
        {
            // An ASSERT that fails in here leaves this lambda only, and the EndModal after it
            // still closes the dialog.
            [&]
            {
                CQxListBox* list = Rows(&dialog);
                ASSERT_NE(list, nullptr);
                // Through the file state: the depot path (the have revision is
                // the head); the missing row only writes its line.
                SelectOnly(list, {manual, logo});
                // Two rows are selected, but only one compare may be sent. The file state is asked
                // for the local path first, and the compare then uses the depot path from that
                // answer.
                dialog.OnDiffHave();
                ASSERT_TRUE(diffDone(1)) << ::testing::PrintToString(Commands());
                EXPECT_TRUE(Sent("fstat " + manual)) << ::testing::PrintToString(Commands());
                EXPECT_TRUE(Sent("diff -f //depot/doc/manual.txt"))
                    << ::testing::PrintToString(Commands());
                // Exactly one line for the missing file, so the row is neither passed over in
                // silence nor reported twice.
                EXPECT_EQ(std::count(lines.begin(), lines.end(), missingLine), 1);
                // The plain compare takes the row itself.
                SelectOnly(list, {manual});
                dialog.OnDiff();
                ASSERT_TRUE(diffDone(2)) << ::testing::PrintToString(Commands());
                // The same file as before, this time by its local path, which shows that no depot
                // path was looked up for it.
                EXPECT_TRUE(Sent("diff -f " + manual)) << ::testing::PrintToString(Commands());
                // Only missing rows: their lines, nothing sent.
                lines.clear();
                SelectOnly(list, {logo});
                dialog.OnDiffHave();
                // Checked with no pumping in between, so the line has to be there by the time
                // OnDiffHave returns.
                EXPECT_EQ(lines, Lines{missingLine});
                // The history goes to the depot tree, which reloads it by
                // its spec.
                SelectOnly(list, {logo});
                dialog.OnHistory();
                // The reply comes from the server in its own time and is stored by the frame's
                // handler. The ASSERT protects the reads of histories[0] below.
                ASSERT_TRUE(PumpUntil([&] { return histories.size() == 1; }, 15000))
                    << ::testing::PrintToString(Commands());
                // The marker in m_CallerItem tells the receiver that the history was handed on by
                // this dialog, and m_CallerText names the file it belongs to.
                EXPECT_EQ(histories[0]->m_CallerItem, CQxFrameDialogs::DepotHistory::kHandedOn);
                EXPECT_EQ(histories[0]->m_CallerText, missing[0]);
                EXPECT_FALSE(histories[0]->GetError());
            }();
            // OK is not pressed in this test, so the dialog is ended directly and DoModal gives
            // the cancel answer.
            dialog.EndModal(wxID_CANCEL);
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}
