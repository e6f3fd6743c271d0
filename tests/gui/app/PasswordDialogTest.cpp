// The password prompt driven programmatically under the display: what it
// answers for OK and Cancel, the keep box by server level, the refusal
// of non-ASCII passwords, the prompt asked from a worker thread, the
// Caps Lock warning through real key events, and the prompt a command's
// worker gets from the server's login demand.
#include "CCmd_Describe.h"
#include "CGetPwdDlg.h"
#include "CQxAppHost.h"
#include "CQxAppState.h"
#include "CQxCommandRunner.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "LanguageModuleTest.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerWait.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace guiplatform;

namespace
{
// Puts an application state of its own in place of the current one for each test, with bob as the
// user that the prompt's label names. The language module is loaded first, because the dialog
// takes its layout and texts from it, and is given up last.
class PasswordDialog : public LanguageModuleTest
{
protected:
    void SetUp() override
    {
        LanguageModuleTest::SetUp();
        before = GetAppState();
        SetAppState(&state);
        state.m_Settings.SetUser(L"bob", false, false, false);
    }
    void TearDown() override
    {
        // The test of the refused password installs a hook that captures its locals by reference
        // and does not remove it itself, so it is cleared here for each test.
        SetMessageBoxHook(nullptr);
        // The state is a member and dies with the fixture, so the earlier pointer has to be back
        // before that.
        SetAppState(before);
        LanguageModuleTest::TearDown();
    }

    static wxTextCtrl* Edit(wxWindow* d)
    {
        // The resource number is mapped to the wx id first. The result is null when the control is
        // absent or of another class.
        return dynamic_cast<wxTextCtrl*>(d->FindWindow(CommandIds::ToWx(1152)));
    }
    static wxCheckBox* Keep(wxWindow* d)
    {
        return dynamic_cast<wxCheckBox*>(d->FindWindow(CommandIds::ToWx(1147)));
    }
    // Sends the button event straight to the dialog's handler. ProcessEvent is synchronous, so
    // whatever the dialog does about the click has happened on return. The id is a wx id such as
    // wxID_OK and is not mapped as in Edit and Keep.
    static void Click(wxWindow* d, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(d->FindWindow(id));
        d->GetEventHandler()->ProcessEvent(click);
    }

    CQxAppState state;
    CQxAppState* before = nullptr;
};
} // namespace

TEST_F(PasswordDialog, OkAnswersTheTrimmedTextAndTheKeepBoxByServerLevel)
{
    // Each row gives the server level, what is typed and ticked, and the answer expected for it.
    // The first row loses its blanks and the tab at both ends, leaving "s3cret". In the last one
    // the box is ticked but hidden at level 18, so keep must still come out false.
    struct Row
    {
        int level;
        const wchar_t* typed;
        bool tick;
        const char* password;
        bool keep, boxShown;
    } rows[] = {
        {10, L"  s3cret\t ", true, "s3cret", true, true},
        {17, L"pw", false, "pw", false, true},
        {10, L"", false, "", false, true},     // an empty password is accepted
        {18, L"pw", true, "pw", false, false}, // tickets: no stored password
    };
    for (const Row& r : rows)
    {
        state.m_ServerState.m_ServerLevel = r.level;
        CGetPwdDlg dialog(nullptr);
        bool checked = false;
        // Queued before DoModal, which blocks until the dialog ends; the modal loop then runs this
        // with the dialog up. The checked flag proves that it ran at all.
        dialog.CallAfter(
            [&]
            {
                checked = true;
                wxTextCtrl* edit = Edit(&dialog);
                ASSERT_NE(edit, nullptr);
                EXPECT_TRUE(edit->HasFlag(wxTE_PASSWORD));
                auto* label =
                    dynamic_cast<wxStaticText*>(dialog.FindWindow(CommandIds::ToWx(1153)));
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->GetLabel(), "Password for user bob:");
                wxCheckBox* keep = Keep(&dialog);
                ASSERT_NE(keep, nullptr);
                EXPECT_EQ(keep->IsShown(), r.boxShown);
                EXPECT_FALSE(keep->GetValue());
                // Wider only.
                const wxSize size = dialog.GetSize();
                // The minimum width is the present one and no maximum is tested, while minimum and
                // maximum height are the same, which fixes the height.
                EXPECT_EQ(dialog.GetMinWidth(), size.x);
                EXPECT_EQ(dialog.GetMinHeight(), size.y);
                EXPECT_EQ(dialog.GetMaxHeight(), size.y);
                edit->ChangeValue(r.typed);
                // Set even when the box is hidden, so the level 18 row shows that the answer does
                // not simply follow the box.
                keep->SetValue(r.tick);
                Click(&dialog, wxID_OK);
            });
        EXPECT_EQ(dialog.DoModal(), IDOK) << r.level;
        EXPECT_TRUE(checked);
        EXPECT_EQ(dialog.GetPassword(), r.password) << r.level;
        EXPECT_EQ(dialog.m_bRememberPassword, r.keep) << r.level;
    }
}

TEST_F(PasswordDialog, CancelAndARefusedNonAsciiPassword)
{
    int boxes = 0;
    wxString boxText;
    // Stands in for the real message box, which would open a second modal loop with nobody to
    // close it. It counts the calls and answers OK at once.
    SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned type)
        {
            ++boxes;
            boxText = text;
            EXPECT_EQ(type & MB_ICONMASK, unsigned(MB_ICONWARNING));
            return int(IDOK);
        });
    CGetPwdDlg dialog(nullptr);
    dialog.CallAfter(
        [&]
        {
            Edit(&dialog)->ChangeValue(L"p\u00e4ss");
            Click(&dialog, wxID_OK);
            // Refused: the field is emptied and the prompt stays.
            EXPECT_EQ(boxes, 1);
            EXPECT_EQ(boxText, LoadStringResource(IDS_PASSWORD_ASCII_ONLY) +
                                   LoadStringResource(IDS_PASSWORD_TYPE_AGAIN));
            EXPECT_TRUE(Edit(&dialog)->GetValue().empty());
            EXPECT_TRUE(dialog.GetPassword().empty());
            EXPECT_TRUE(dialog.IsModal());
            // An acceptable password and a tick go in before Cancel, so the empty results below
            // show that Cancel discards them, not that there was nothing to take.
            Edit(&dialog)->ChangeValue("typed");
            Keep(&dialog)->SetValue(true);
            Click(&dialog, wxID_CANCEL);
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.m_bRememberPassword);
    EXPECT_TRUE(dialog.GetPassword().empty());
}

// The worker blocks in AskFromAnyThread while this thread pumps events. The prompt opens here, a
// timer finds it and clicks a button, and the answer travels back to the worker. One round ends
// with OK and one with Cancel.
TEST_F(PasswordDialog, AskedFromAWorkerIsAnsweredOnTheUiThread)
{
    state.m_ServerState.m_ServerLevel = 10;
    WxMessageBus bus;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    const std::thread::id ui = std::this_thread::get_id();
    // Must read 1 while the prompt is up and 0 again after each round, whichever button ended it.
    int modalCount = 0;

    // The UI thread answers whichever prompt is open over the frame.
    struct Answer
    {
        const wchar_t* text;
        bool tick;
        int button;
    };
    Answer answer{};
    int seenModal = -1;
    bool parentIsFrame = false;
    wxTimer answerer;
    answerer.Bind(wxEVT_TIMER,
                  [&](wxTimerEvent&)
                  {
                      // The timer also ticks inside the prompt's own modal loop, which is how it
                      // can answer it. A prompt that is not modal yet is left for a later tick.
                      for (wxWindow* w : wxTopLevelWindows)
                          if (auto* d = dynamic_cast<CGetPwdDlg*>(w); d && d->IsModal())
                          {
                              seenModal = modalCount;
                              parentIsFrame = d->GetParent() == frame;
                              Edit(d)->ChangeValue(answer.text);
                              Keep(d)->SetValue(answer.tick);
                              Click(d, answer.button);
                              // One prompt is answered per tick; the click may end the dialog, so
                              // the window list is not walked any further.
                              return;
                          }
                  });
    answerer.Start(20);

    for (Answer a : {Answer{L"hunter2", true, wxID_OK}, Answer{L"nope", true, wxID_CANCEL}})
    {
        answer = a;
        seenModal = -1;
        // Atomic because the worker sets it while this thread polls it. The plain results beside
        // it are read only after the join.
        std::atomic<bool> done{false};
        std::wstring password;
        bool keep = false, ok = false;
        std::thread::id shownOn;
        std::thread worker(
            [&]
            {
                ok = CGetPwdDlg::AskFromAnyThread(
                    bus,
                    [&]() -> wxWindow*
                    {
                        shownOn = std::this_thread::get_id();
                        return frame;
                    },
                    modalCount, password, keep);
                done = true;
            });
        // Joining without pumping first would hang: the worker waits for a prompt that only this
        // thread can show.
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
        worker.join();
        EXPECT_EQ(shownOn, ui);
        EXPECT_EQ(seenModal, 1);
        EXPECT_TRUE(parentIsFrame);
        EXPECT_EQ(modalCount, 0);
        if (a.button == wxID_OK)
        {
            EXPECT_TRUE(ok);
            EXPECT_EQ(password, L"hunter2");
            EXPECT_TRUE(keep);
        }
        else
        {
            // The typed "nope" and the tick must not reach the caller when the prompt is
            // cancelled.
            EXPECT_FALSE(ok);
            EXPECT_TRUE(password.empty());
            EXPECT_FALSE(keep);
        }
    }
    answerer.Stop();
    frame->Destroy();
    EXPECT_TRUE(WaitDestroyed(frame)) << "the frame deleted";
}

namespace
{
// Caps Lock pressed and released on the display through XTest, as the
// keyboard does: each press toggles the lock. Turned off again at the end.
struct CapsLock
{
    CapsLock() : display(XOpenDisplay(nullptr)) {}
    ~CapsLock()
    {
        // Covers a test that ends early with the lock on; the display's lock state would otherwise
        // carry over to later tests.
        if (on) Toggle();
        if (display) XCloseDisplay(display);
    }
    void Toggle()
    {
        // XTest takes key codes, not symbols, and the code depends on the display's keyboard map.
        const KeyCode key = XKeysymToKeycode(display, XK_Caps_Lock);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        // Sends the buffered requests and waits until the X server has handled them, so the key
        // events are not left in this connection's queue.
        XSync(display, False);
        // Counts only the toggles made here and does not ask the display, so it is right only if
        // the lock was off at the start, which the test asserts.
        on = !on;
    }
    Display* display;
    bool on = false;
};

// Counts the ticks of a timer of the dialog's own interval.
struct Ticks
{
    Ticks()
    {
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ++count; });
        // Running from construction on, so a count of 4 means that about 800 ms of handled events
        // have passed.
        timer.Start(200);
    }
    wxTimer timer;
    int count = 0;
};
} // namespace

TEST_F(PasswordDialog, CapsLockWarningFollowsTheKeyAboveLevel17Only)
{
    CapsLock caps;
    ASSERT_NE(caps.display, nullptr);
    ASSERT_FALSE(wxGetKeyState(WXK_CAPITAL)) << "Caps Lock is off at the start";
    // The two levels on either side of the limit: 18 must warn, 17 must not. Each round toggles
    // the lock twice, so the next one starts with it off.
    for (int level : {18, 17})
    {
        SCOPED_TRACE(level);
        state.m_ServerState.m_ServerLevel = level;
        CGetPwdDlg dialog(nullptr);
        dialog.CallAfter(
            [&]
            {
                wxWindow* warning = dialog.FindWindow(CommandIds::ToWx(IDC_PASSWORD_CAPS_WARNING));
                ASSERT_NE(warning, nullptr);
                EXPECT_FALSE(warning->IsShown());
                caps.Toggle();
                if (level > 17)
                {
                    // Checked every 200 ms; a loaded machine gets a margin.
                    EXPECT_TRUE(PumpUntil([&] { return warning->IsShown(); }, 3000));
                    // The fixed height still holds the whole buttons below it.
                    for (int id : {wxID_OK, wxID_CANCEL})
                    {
                        wxWindow* button = dialog.FindWindow(id);
                        // The rectangle is relative to the dialog's client area, so its bottom can
                        // be compared with the client height and its top with the warning's
                        // bottom.
                        const wxRect place = button->GetRect();
                        EXPECT_GE(place.height, button->GetBestSize().y) << id;
                        EXPECT_LE(place.GetBottom(), dialog.GetClientSize().y) << id;
                        EXPECT_GE(place.GetTop(), warning->GetRect().GetBottom()) << id;
                    }
                    SaveScreenshot("password-caps-lock.png", &dialog, true);
                    caps.Toggle();
                    EXPECT_TRUE(PumpUntil([&] { return !warning->IsShown(); }, 3000));
                }
                else
                {
                    // No timer: the template's hidden warning stays so
                    // over several of the intervals that would show it.
                    Ticks ticks;
                    EXPECT_TRUE(PumpUntil([&] { return ticks.count >= 4; }, 10000));
                    // Makes sure the key press did arrive; without this, a lost event would also
                    // leave the warning hidden and the test would pass for the wrong reason.
                    EXPECT_TRUE(wxGetKeyState(WXK_CAPITAL));
                    EXPECT_FALSE(warning->IsShown());
                    caps.Toggle();
                }
                Click(&dialog, wxID_CANCEL);
            });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

namespace
{
// The program's password demand: the prompt over the main window, asked
// from whichever thread runs the command.
struct PromptingHost : CQxAppHost
{
    std::wstring LoadStringResource(int id) override
    {
        return guiplatform::LoadStringResource(uint32_t(id)).ToStdWstring();
    }
    bool AskPassword(std::wstring& password, bool& keep) override
    {
        // Records the calling thread. The test expects the user-interface thread here although the
        // command runs on a worker, so the change of thread comes before this call.
        askedOn = std::this_thread::get_id();
        return CGetPwdDlg::AskFromAnyThread(
            *bus, [this]() -> wxWindow* { return main; }, modalCount, password, keep);
    }
    void ShowMessage(const std::wstring&, Icon) override {}
    void UpdateCaption(bool) override {}
    void RefreshCursor() override {}
    // Borrowed, as is the main window. The test sets both before it hands the host to the state,
    // since AskPassword dereferences the bus.
    guiplatform::MessageBus* bus = nullptr;
    wxWindow* main = nullptr;
    int modalCount = 0;
    std::thread::id askedOn;
};
} // namespace

// Runs a describe command against a level 18 demo server as a user who has a password. The command
// runs on a worker, the login demand brings up the prompt on this thread, a timer types the
// password, and the command then has to finish with the client's description.
TEST_F(PasswordDialog, AWorkersCommandGetsThePromptOnTheUiThreadAndLogsIn)
{
    namespace fs = std::filesystem;
    // A writable array, because mkdtemp puts the final name into it in place.
    char pattern[] = "/tmp/quorl-pwd-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    pid_t server = 0;
    // The demo's user with a password, on a server that logs users in.
    const int port = StartTestServer({QUORL_TEST_SERVER, "--demo", "--level", "18", "--port-file",
                                      dir + "/port", "--record", dir + "/record"},
                                     dir + "/port", server);
    ASSERT_NE(port, 0);
    WxMessageBus bus;
    guiplatform::MessageBus::SetCurrent(&bus);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    PromptingHost host;
    host.bus = &bus;
    host.main = frame;
    state.SetHost(&host);
    state.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
    state.m_Settings.SetUser(L"quinn", false, false, false);
    state.m_Settings.SetClient(L"ws", false, false, false);
    // The run loop asks once the main window is there.
    struct MainTarget : guiplatform::ReplyTarget
    {
        // Handles nothing; it exists so that the state has a registered main window id.
        intptr_t OnBusMessage(guiplatform::BusMessage&) override { return 0; }
    } mainTarget;
    const guiplatform::TargetId mainId = bus.Register(&mainTarget);
    state.SetMainWindow(mainId);
    CQxCommandRunner::Get().Reopen();

    const std::thread::id ui = std::this_thread::get_id();
    bool shownOnUi = false, parentIsFrame = false;
    int modalWhileShown = -1;
    wxTimer answerer;
    answerer.Bind(wxEVT_TIMER,
                  [&](wxTimerEvent&)
                  {
                      for (wxWindow* w : wxTopLevelWindows)
                          if (auto* d = dynamic_cast<CGetPwdDlg*>(w); d && d->IsModal())
                          {
                              shownOnUi = std::this_thread::get_id() == ui;
                              parentIsFrame = d->GetParent() == frame;
                              // Read while the prompt is up, because the count is back at 0 by the
                              // time the command has ended.
                              modalWhileShown = host.modalCount;
                              Edit(d)->ChangeValue("demo-pass");
                              Click(d, wxID_OK);
                              return;
                          }
                  });
    answerer.Start(20);
    CCmd_Describe describe;
    std::thread::id ranOn;
    // Returns only when the command is done, yet the prompt and the answering timer need this
    // thread meanwhile, so the wait has to keep handling events.
    const bool done =
        guiplatform::RunAndWait(describe,
                                [&]
                                {
                                    ranOn = std::this_thread::get_id();
                                    return describe.Run(CCmd_Describe::kClient, L"ws");
                                })
            .Succeeded(describe);
    answerer.Stop();
    EXPECT_TRUE(done);
    EXPECT_NE(describe.GetDescription().find(L"Client:\tws"), std::wstring::npos)
        << describe.GetDescription();
    // The command ran on a worker, which had the program ask on the
    // user-interface thread.
    EXPECT_NE(ranOn, ui);
    // A default id belongs to no thread. Without this check, a command function that was never
    // called would pass the comparison above.
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_EQ(host.askedOn, ui);
    EXPECT_TRUE(shownOnUi);
    EXPECT_TRUE(parentIsFrame);
    EXPECT_EQ(modalWhileShown, 1);
    EXPECT_EQ(host.modalCount, 0);
    // The server's log: the user logged in with the typed password.
    std::stringstream log;
    log << std::ifstream(dir + "/record").rdbuf();
    // The tabs on both sides match a whole field of the record, not a part of some longer word.
    EXPECT_NE(log.str().find("\tuser-login\t"), std::string::npos);
    // The password itself is never in the server's log.
    EXPECT_EQ(log.str().find("demo-pass"), std::string::npos);

    // The commands have to be finished before the host, the target and the bus they may use are
    // taken away.
    PumpUntil([] { return CQxCommandRunner::Get().Running() == 0; }, 10000);
    // The state belongs to the fixture and outlives this function, while the host, the target and
    // the bus are locals of it, so each link to them is cut before they go.
    state.SetHost(nullptr);
    state.SetMainWindow(0);
    bus.Unregister(mainId);
    guiplatform::MessageBus::SetCurrent(nullptr);
    frame->Destroy();
    EXPECT_TRUE(WaitDestroyed(frame));
    // waitpid returns once the server has ended, so it is no longer using the folder when that is
    // removed.
    if (server) kill(server, SIGTERM), waitpid(server, nullptr, 0);
    fs::remove_all(dir);
}
