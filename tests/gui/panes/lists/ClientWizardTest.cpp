// The client workspace wizard: its default root, the template choices,
// the existing-client end, and the clients pane's loop over it against
// the test server (a listed name refused, an empty name or root asked
// again, a form stored without being shown when the edit box is clear).
#include "CClientListCtrl.h"
#include "CClientView.h"
#include "CClientWizBegin.h"
#include "CClientWizCreate.h"
#include "CClientWizSheet.h"
#include "CCmd_Describe.h"
#include "CNewClientDlg.h"
#include "CQxListBrowse.h"
#include "CQxLivePaneOperations.h"
#include "CQxLiveStartupOperations.h"
#include "CQxOperationDialogs.h"
#include "CQxSpecSheet.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "QxServerWait.h"
#include "QxWideText.h"
#include "panes/pending/PendingFixture.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

#include <deque>
#include <filesystem>
#include <fstream>

using guiplatform::CommandIds::ToWx;

namespace
{
// One client, ws, and one submitted file stand on the server. The tests below count on this: ws is
// the listed name that the wizard's loop refuses, and it is the single row expected in the browse
// dialog, so a second client here would break that comparison.
const char* const kWizardDepot = R"({"users": [{"name": "alice"}],
  "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@", "host": "", "desc": "Alice's.",
               "view": ["//depot/... //ws/..."]}],
  "changes": [{"change": 1, "user": "alice", "client": "ws", "desc": "One.",
               "files": [{"path": "//depot/a.c", "content": "a\n"}]}]})";

// Each time a wizard shows, the next step acts on it from inside its
// modal loop; the name prompt is answered with a name and the wizard box.
struct WizardDriver : wxModalDialogHook
{
    // wxWidgets calls this before a dialog's modal loop starts. Returning wxID_NONE lets the
    // dialog run; another value becomes its result without it being shown. Work on the dialog that
    // must happen inside the loop is therefore queued with CallAfter and runs once the loop
    // handles events.
    int Enter(wxDialog* dialog) override
    {
        if (auto* sheet = dynamic_cast<CClientWizSheet*>(dialog))
        {
            ++shown;
            // The wizard is counted before this check, so one that shows after the queued steps
            // have run out still raises shown, and is then cancelled. A loop that asks once too
            // often thus ends with a wrong count instead of waiting forever.
            if (steps.empty()) return wxID_CANCEL;
            // The step is copied and taken off the queue before it is posted, because the posted
            // call runs after this function has returned. The next wizard to show then finds its
            // own step in front.
            auto step = steps.front();
            steps.pop_front();
            wxTheApp->CallAfter([sheet, step] { step(*sheet); });
            return wxID_NONE;
        }
        if (auto* browse = dynamic_cast<CQxListBrowse*>(dialog))
        {
            if (!onBrowse) return wxID_CANCEL;
            // onBrowse is read through this when the call runs, not copied here, so it and the
            // locals it refers to must live until the browse has closed.
            wxTheApp->CallAfter([this, browse] { onBrowse(*browse); });
            return wxID_NONE;
        }
        auto* prompt = dynamic_cast<CNewClientDlg*>(dialog);
        auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(ToWx(IDC_NEW_CLIENT_NAME)));
        auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(ToWx(IDC_NEW_NAME_WIZARD)));
        // Dialogs other than the wizard and the browse end up here. One that is not the name
        // prompt, or a name prompt that hides its wizard box, is cancelled.
        if (!prompt || !edit || !box || !box->IsShown()) return wxID_CANCEL;
        edit->ChangeValue(name);
        box->SetValue(true);
        // Answered through its own OK, which checks the name.
        wxTheApp->CallAfter(
            [prompt]
            {
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                ok.SetEventObject(prompt->FindWindow(wxID_OK));
                prompt->GetEventHandler()->ProcessEvent(ok);
            });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    // Used from the front, one for each wizard shown, so a test pushes its steps in the order in
    // which it expects the wizards.
    std::deque<std::function<void(CClientWizSheet&)>> steps;
    std::function<void(CQxListBrowse&)> onBrowse; // none: cancelled
    wxString name;
    int shown = 0;
};

// Gives null when the page has no such control or it is of another type. Most callers use the
// result unchecked, so the id must belong to the page they pass.
template <class T> T* Control(wxWindow* page, uint32_t id)
{
    return dynamic_cast<T*>(page->FindWindow(ToWx(id)));
}

// Setting a radio button's value from code sends no event, so the event is sent by hand for the
// page to react to the choice. The handlers run before this returns, and the control's enabled
// state is not checked: a test that cares about it must ask IsEnabled itself.
void Click(wxWindow* window)
{
    if (auto* radio = dynamic_cast<wxRadioButton*>(window))
    {
        radio->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, radio->GetId());
        e.SetEventObject(radio);
        radio->GetEventHandler()->ProcessEvent(e);
        return;
    }
    wxCommandEvent e(wxEVT_BUTTON, window->GetId());
    e.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(e);
}

// The page's answers, then Finish (or Next on the first page).
std::function<void(CClientWizSheet&)> Answer(const wxString& name, const wxString& root,
                                             bool editForm, int choice = 0)
{
    // Everything is captured by value, since the step runs inside a later modal loop, long after
    // Answer has returned.
    return [=](CClientWizSheet& sheet)
    {
        CClientWizCreate* page = sheet.GetCreatePage();
        // On a text field SetValue sends a text event, unlike ChangeValue, so the page is told of
        // the new name and root as if they had been typed.
        Control<wxTextCtrl>(page, IDC_CLIENT_WIZ_NAME)->SetValue(name);
        Control<wxTextCtrl>(page, IDC_CLIENT_WIZ_ROOT)->SetValue(root);
        Control<wxCheckBox>(page, IDC_CLIENT_WIZ_EDIT_FORM)->SetValue(editForm);
        // choice is an index into this array, and a test passes CClientWizCreate::kLocalTemplate
        // for it, so the order must agree with the page's constants: 0 is no template, 2 the local
        // one.
        const uint32_t radios[] = {IDC_CLIENT_WIZ_NO_TEMPLATE, IDC_CLIENT_WIZ_NAMED_TEMPLATE,
                                   IDC_CLIENT_WIZ_LOCAL_TEMPLATE};
        // The choice comes after the text fields because the local template switches the root
        // field off.
        Click(Control<wxRadioButton>(page, radios[choice]));
        Click(sheet.FindWindow(wxID_FORWARD));
    };
}

struct WizardFixture : PendingFixture
{
    void SetUp() override
    {
        PendingFixture::SetUp();
        // Set after the base fixture, so that forms open as real sheets. The main frame is read
        // when a form is made, not now, as no frame has been opened yet at this point.
        SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                            { return new CQxSpecSheet(g_pMainFrame.load()); });
        driver.Register();
    }
    void TearDown() override
    {
        // The hook goes first, so that dialogs shown while the base fixture closes down are no
        // longer answered by this driver.
        driver.Unregister();
        PendingFixture::TearDown();
        SetSpecSheetFactory(nullptr);
    }
    // The live operations are in place before the server starts. The clients pane is opened once
    // the start has left the lock free and no command running, so its load does not mix with the
    // start's own commands.
    void OpenLive()
    {
        Open();
        frame->SetPaneOperations(std::make_unique<CQxLivePaneOperations>(*frame));
        frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
        StartServer(19, kWizardDepot);
        ASSERT_TRUE(
            PumpUntil([&] { return LockFree() && CQxCommandRunner::Get().Running() == 0; }, 20000));
        frame->OnViewClients();
        ASSERT_TRUE(Settled());
    }
    // The cast is unchecked: right pane 4 has to be the clients view.
    CClientListCtrl* List() { return static_cast<CClientView*>(frame->GetRightPane(4))->GetList(); }
    // All four conditions must hold at the same moment, because a finished command can leave
    // events queued that still change the list or start more work. Gives false after 20 seconds.
    bool Settled()
    {
        return PumpUntil(
            [&]
            {
                return List()->m_nLoadState != 1 && CQxCommandRunner::Get().Running() == 0 &&
                       LockFree() && NoEventsPending();
            },
            20000);
    }
    WizardDriver driver;
};
} // namespace

TEST(ClientWizard, TheDefaultRootIsInTheHomeFolderWithoutColonsAndBlanks)
{
    struct Case
    {
        const wchar_t *home, *port, *client, *root;
    };
    // In the first case "server:1666" becomes "server1666" and "my ws" becomes "myws", joined as
    // qx_server1666_myws under the home folder. In the second both colons go, and the home
    // folder's closing slash is not doubled.
    const Case cases[] = {
        {L"/home/al", L"server:1666", L"my ws", L"/home/al/qx_server1666_myws"},
        {L"/home/al/", L"ssl:host:1666", L"ws", L"/home/al/qx_sslhost1666_ws"},
        // The home folder keeps what it holds.
        {L"/home/a b", L"1666", L"c", L"/home/a b/qx_1666_c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CClientWizSheet::DefaultRoot(c.home, c.port, c.client), c.root) << c.client;
}

TEST_F(WizardFixture, TheLocalTemplateTakesTheRootAndIsRememberedAsItsMarker)
{
    OpenLive();
    CQxSettings& s = app.m_Settings;
    s.SetLocalCliTemplateSw(1);
    s.SetLocalCliTemplate(L"\n\nClient:\t@default@\n\nRoot:\t/r/@default@\n");
    s.SetLastTemplate(L"ws");
    bool rootOff = false, localOn = false;
    driver.steps.push_back(
        [&](CClientWizSheet& sheet)
        {
            CClientWizCreate* page = sheet.GetCreatePage();
            localOn = Control<wxRadioButton>(page, IDC_CLIENT_WIZ_LOCAL_TEMPLATE)->IsEnabled();
            EXPECT_EQ(Control<wxTextCtrl>(page, IDC_CLIENT_WIZ_TEMPLATE)->GetValue(), "ws");
            // The root field's state is read while the local template is chosen, before the next
            // click goes back to no template.
            Click(Control<wxRadioButton>(page, IDC_CLIENT_WIZ_LOCAL_TEMPLATE));
            rootOff = !Control<wxTextCtrl>(page, IDC_CLIENT_WIZ_ROOT)->IsEnabled();
            Click(Control<wxRadioButton>(page, IDC_CLIENT_WIZ_NO_TEMPLATE));
            PumpPending(1000);
            SaveScreenshot("quorl-client-wizard-create.png", &sheet);
            sheet.EndModal(wxID_CANCEL);
        });
    {
        // Started with 1, the wizard can be answered on its create page at once. The tests that
        // need the first page pass 0.
        CClientWizSheet sheet("wizard", frame, 1);
        sheet.m_ClientName = L"c1";
        sheet.m_Port = L"host:1666";
        EXPECT_EQ(sheet.DoModal(), CClientWizSheet::kCancel);
    }
    EXPECT_TRUE(localOn);
    EXPECT_TRUE(rootOff);

    // Finished with it: "@default@" is what the next wizard remembers,
    // and it starts with no template name and no template.
    driver.steps.push_back(Answer("c1", "/r", true, CClientWizCreate::kLocalTemplate));
    {
        CClientWizSheet sheet("wizard", frame, 1);
        EXPECT_EQ(sheet.DoModal(), CClientWizSheet::kFinished);
        EXPECT_EQ(sheet.GetTemplateName(), L"@default@");
    }
    EXPECT_EQ(s.m_LastTemplate.Get(), L"@default@");
    // This page is read without being shown, so the constructor alone must turn the remembered
    // "@default@" into an empty name and no template.
    CClientWizSheet next("wizard", frame, 1);
    EXPECT_EQ(next.GetCreatePage()->m_TemplateName, "");
    EXPECT_EQ(next.GetCreatePage()->m_TemplateChoice, CClientWizCreate::kNoTemplate);

    // Without the stored template the choice is not offered.
    s.SetLocalCliTemplate(L"");
    driver.steps.push_back(
        [&](CClientWizSheet& sheet)
        {
            localOn = Control<wxRadioButton>(sheet.GetCreatePage(), IDC_CLIENT_WIZ_LOCAL_TEMPLATE)
                          ->IsEnabled();
            sheet.EndModal(wxID_CANCEL);
        });
    // This wizard was built while the template was still stored, so the choice can be off here
    // just if the page looks at the setting when it shows. localOn was true from the first wizard,
    // so a step that never ran would fail the check too.
    next.DoModal();
    EXPECT_FALSE(localOn);
}

TEST_F(WizardFixture, TheExistingClientChoiceEndsWithFiveAndLeavesThePanesUndrawn)
{
    OpenLive();
    wxString message;
    driver.steps.push_back(
        [&](CClientWizSheet& sheet)
        {
            CClientWizBegin* page = sheet.GetBeginPage();
            message = Control<wxStaticText>(page, IDC_CLIENT_WIZ_MESSAGE)->GetLabel();
            SaveScreenshot("quorl-client-wizard-begin.png", &sheet);
            Click(Control<wxRadioButton>(page, IDC_CLIENT_WIZ_USE_EXISTING));
            Click(sheet.FindWindow(wxID_FORWARD));
        });
    CClientWizSheet sheet("wizard", frame, 0);
    sheet.m_Message = "The client workspace is not known.";
    EXPECT_EQ(sheet.DoModal(), CClientWizSheet::kUseExisting);
    EXPECT_EQ(message, "The client workspace is not known.");
    EXPECT_TRUE(frame->GetDepotView()->IsFrozen()) << "the panes stop drawing";
    // The freeze outlasts the wizard, so it is undone by hand before the next one.
    frame->SetPanesRedraw(true);

    // Not offered: Next leads to the create page.
    bool onCreate = false;
    driver.steps.push_back(
        [&](CClientWizSheet& s)
        {
            EXPECT_FALSE(
                Control<wxRadioButton>(s.GetBeginPage(), IDC_CLIENT_WIZ_USE_EXISTING)->IsEnabled());
            Click(s.FindWindow(wxID_FORWARD));
            // The click is handled before it returns, so the page change can be read straight
            // away.
            onCreate = s.GetCurrentPage() == s.GetCreatePage();
            s.EndModal(wxID_CANCEL);
        });
    CClientWizSheet again("wizard", frame, 0);
    again.m_bOfferExisting = false;
    again.DoModal();
    EXPECT_TRUE(onCreate);
}

TEST_F(WizardFixture, ThePanesWizardAsksAgainUntilItsAnswersMakeAClient)
{
    OpenLive();
    app.m_Settings.SetClearAndReload(1);
    driver.name = "c1";
    const std::string root = home + "/c1root";
    // A listed name, then an empty root, then a client stored at once.
    driver.steps.push_back(Answer("ws", root, false));
    // An empty root brings the wizard back without a message, which is why three wizards but a
    // single box are expected below.
    driver.steps.push_back(Answer("c1", "", false));
    driver.steps.push_back(Answer("c1", root, false));
    // Drops what was noted while opening, so that the count below covers the wizard's loop alone.
    boxes.clear();
    List()->OnNewClient();
    EXPECT_EQ(driver.shown, 3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"ws exists already"), std::wstring::npos) << boxes[0];
    // The form goes out without showing; its root is the wizard's.
    ASSERT_TRUE(PumpUntil([&] { return List()->FindInNames("c1") >= 0; }, 20000)) << [&]
    {
        // Streamed values are evaluated when the assertion fails, so this report costs nothing
        // otherwise. It lists the sent commands, one to a line, then the boxes.
        std::string all;
        for (const auto& c : Sent())
            for (const auto& w : c)
                all += w + (&w == &c.back() ? "\n" : " ");
        for (const auto& b : boxes)
            all += "box: " + wxString(b).utf8_string() + "\n";
        return all;
    }();
    // The name can be listed while commands are still running, so the pane settles before the
    // stored form is asked for.
    ASSERT_TRUE(Settled());
    CCmd_Describe describe;
    ASSERT_TRUE(guiplatform::RunAndWait(describe,
                                        [&] { return describe.Run(CCmd_Describe::kClient, L"c1"); })
                    .Succeeded(describe));
    // The closing line break makes the whole path count: a root that merely begins with this one
    // would not match.
    EXPECT_NE(describe.GetDescription().find(L"Root:\t" + WideFromUtf8(root) + L"\n"),
              std::wstring::npos)
        << describe.GetDescription();
    EXPECT_FALSE(List()->IsClientFormOpen());
}

TEST_F(WizardFixture, TheExistingClientChoiceBrowsesTheClientsPaneAndSwitchesToTheChosenOne)
{
    OpenLive();
    // The server has no client of this name, which is the state OnClientUnknown is called for.
    app.m_Settings.SetClient(L"newws", false, false, false);
    frame->SetStartupOperations(std::make_unique<CQxLiveStartupOperations>(*frame));
    auto useExisting = [](CClientWizSheet& sheet)
    {
        Click(Control<wxRadioButton>(sheet.GetBeginPage(), IDC_CLIENT_WIZ_USE_EXISTING));
        Click(sheet.FindWindow(wxID_FORWARD));
    };
    // Cancelled in the browse: the start gives up, the client unknown.
    driver.steps.push_back(useExisting);
    frame->OnClientUnknown();
    EXPECT_EQ(driver.shown, 1);
    EXPECT_EQ(app.m_Settings.GetClient(), L"newws");
    // Starts the second run with drawing panes, so that the last check speaks for that run alone.
    frame->SetPanesRedraw(true);

    // ws chosen in the clients pane's list becomes the client.
    std::vector<wxString> rows;
    driver.onBrowse = [&rows](CQxListBrowse& browse)
    {
        auto* list = dynamic_cast<wxListCtrl*>(browse.FindWindow(int(IDC_LIST_BROWSE_LIST)));
        ASSERT_TRUE(list);
        for (long i = 0; i < list->GetItemCount(); ++i)
        {
            // Noted before the comparison, and the loop does not stop at ws, so rows holds the
            // whole list and an extra client would show up in the check below.
            rows.push_back(list->GetItemText(i));
            if (list->GetItemText(i) == "ws")
                list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
        SaveScreenshot("quorl-client-wizard-browse.png", &browse);
        Click(browse.FindWindow(wxID_OK));
    };
    driver.shown = 0;
    driver.steps.push_back(useExisting);
    frame->OnClientUnknown();
    EXPECT_EQ(driver.shown, 1);
    EXPECT_EQ(rows, std::vector<wxString>{"ws"});
    EXPECT_EQ(app.m_Settings.GetClient(), L"ws");
    EXPECT_NE(frame->GetTitle().Find("ws"), wxNOT_FOUND) << frame->GetTitle();
    EXPECT_FALSE(frame->GetDepotView()->IsFrozen()) << "the panes draw again";
}

TEST(ClientWizard, TheTutorialIsLookedForBesideTheProgramThenInTheDocumentsFolder)
{
    struct Case
    {
        const char* folder;
        const char* document;
        std::vector<wxString> places;
    };
    // A bare file name gives two places: the program's folder, then share/doc/quorl beside that
    // folder, so /opt/q/bin leads to /opt/q/share. For /bin the parent is the root, and the result
    // must not start with two slashes. A document with a full path is its own single place.
    const std::vector<Case> cases = {
        {"/opt/q/bin",
         "quorl-tutorial.html",
         {"/opt/q/bin/quorl-tutorial.html", "/opt/q/share/doc/quorl/quorl-tutorial.html"}},
        {"/bin", "t.html", {"/bin/t.html", "/share/doc/quorl/t.html"}},
        {"/opt/q/bin", "/srv/doc/t.html", {"/srv/doc/t.html"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CClientWizBegin::TutorialPlaces(c.folder, c.document), c.places) << c.document;
    // The build puts the document beside the program.
    EXPECT_TRUE(std::filesystem::exists(QUORL_BIN_DIR "/quorl-tutorial.html"));
}

TEST_F(WizardFixture, TheTutorialButtonShowsThePictureAndOpensTheDocumentWithTheDesktop)
{
    OpenLive();
    // The desktop's opener is a stub that notes what it was given.
    const std::string bin = home + "/stub";
    std::filesystem::create_directories(bin);
    // The stub appends its first argument as a line to the file "opened". The temporary stream
    // closes at the end of this statement, so the script is complete before it is made executable.
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << home << "/opened'\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    // The stub's folder goes in front, so its xdg-open is found before the desktop's. This changes
    // the whole process, hence the old value is put back after the wizard.
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    const wxString folder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    const std::string beside = (folder + "/quorl-tutorial.html").utf8_string();
    CStatusView* status = frame->GetStatusPane();
    auto lastLine = [status]
    { return status->GetRowCount() ? status->GetRowText(status->GetRowCount() - 1) : L""; };
    bool pictured = false;
    std::wstring missing, opening;
    std::string opened;
    driver.steps.push_back(
        [&](CClientWizSheet& sheet)
        {
            CClientWizBegin* page = sheet.GetBeginPage();
            auto* tutorial = Control<wxButton>(page, IDC_CLIENT_WIZ_TUTORIAL);
            pictured = page->m_Bitmap.IsOk() && tutorial->GetBitmap().IsOk() &&
                       tutorial->GetBitmap().GetWidth() == page->m_Bitmap.GetWidth();
            SaveScreenshot(getenv("GTK_THEME") ? "quorl-client-wizard-begin-dark.png"
                                               : "quorl-client-wizard-begin-picture.png",
                           &sheet);
            // Nowhere to be found: the status line names the places.
            Click(tutorial);
            PumpUntil([&]
                      { return lastLine().find(L"quorl-tutorial.html") != std::wstring::npos; });
            // Kept as the mark for the second click: its status line is known to have arrived once
            // the last line differs from this one.
            missing = lastLine();
            std::ofstream(beside) << "<html></html>\n";
            Click(tutorial);
            PumpUntil(
                [&]
                {
                    // Opened afresh in each round, since the stub runs as its own process and the
                    // file may not exist yet. A failed read just means another round.
                    std::ifstream in(home + "/opened");
                    return bool(std::getline(in, opened));
                },
                5000);
            // The status line is posted; the stub may write before it lands.
            PumpUntil([&] { return lastLine() != missing; }, 5000);
            opening = lastLine();
            // The document lies beside the running test program, so leaving it there would spoil
            // the not-found part of the next run.
            std::filesystem::remove(beside);
            sheet.EndModal(wxID_CANCEL);
        });
    CClientWizSheet sheet("wizard", frame, 0);
    sheet.m_Message = "The client workspace is not known.";
    sheet.DoModal();
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(pictured);
    // The message is formatted with the first place and cut at its first comma, so the check does
    // not depend on how the text goes on after that place.
    EXPECT_NE(missing.find(guiplatform::FormatStringResource(IDS_CLIENT_WIZ_TUTORIAL_NOT_OPENED,
                                                             {wxString::FromUTF8(beside)})
                               .BeforeFirst(',')
                               .ToStdWstring()),
              std::wstring::npos)
        << missing;
    // The opener must get the plain path as its first argument, with nothing put before it.
    EXPECT_EQ(opened, beside);
    EXPECT_EQ(opening, guiplatform::LoadStringResource(IDS_CLIENT_WIZ_TUTORIAL_OPENING));
}
