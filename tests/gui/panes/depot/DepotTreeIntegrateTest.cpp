// The depot tree's integrates against the test server through a scripted
// integrate dialog: the preview that keeps the dialog, the integrate that
// updates the tree and the pending pane in place, the rename that opened
// nothing, the branches pane's request and the sync-first pass.
#include "DepotInquiryFixture.h"

#include "CDeltaTreeCtrl.h"
#include "CIntegContinue.h"
#include "CIntegFileSpecPage.h"
#include "CQxSpecDlg.h"
#include "CQxSpecSheet.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "QxFileHelpers.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace
{
using DepotIntegrate = DepotInquiryFixture;
using guiplatform::LoadStringResource;

// A stand-in for the branches pane's list: it records what the depot
// tree asks of it.
class FakeBranchList : public wxWindow
{
public:
    explicit FakeBranchList(wxWindow* parent) : wxWindow(parent, wxID_ANY)
    {
        // The bind below hears only what reaches this window as wxEVT_QX_MESSAGE, and the tree
        // talks to its branches window through the message bus, so the attach belongs before any
        // test hands the window to the tree.
        guiplatform::WindowTarget::Attach(this);
        Bind(wxEVT_QX_MESSAGE,
             [this](guiplatform::QxMessageEvent& e)
             {
                 // Recorded before the id is looked at, so messages[0] is the first request the
                 // tree made, whatever it was.
                 messages.push_back(e.GetMessage());
                 // The text arrives as a pointer in lParam. Assigning it to a std::wstring copies
                 // it here, so the check can read it long after the sender's buffer is gone.
                 if (e.GetMessage() == WM_SELECT_ROW)
                     selected = reinterpret_cast<const wchar_t*>(e.GetLParam());
                 e.SetResult(0);
             });
    }
    // Message ids in order of arrival. A test also reads it while empty, to show that the pane has
    // not been asked for anything yet.
    std::vector<uint32_t> messages;
    std::wstring selected;
};

// Posts rather than sends, so the call returns before the tree has acted and each caller has to
// pump before it checks a result. wParam carries the dialog's choice: the id of the button
// pressed, or 0 for closing.
void Post(CDepotTreeCtrl& tree, uint32_t message, uintptr_t wParam)
{
    guiplatform::MessageBus::Current()->Post(tree.GetBusTarget(), message, wParam, 0);
}
} // namespace

TEST_F(DepotIntegrate, PreviewKeepsTheDialogAndTheIntegrateUpdatesBothPanes)
{
    Connect();
    const wxTreeItemId main = MainFolder();
    Select({Child(main, "f2.txt")});
    // Goes in as the menu command, so the command routing is tested as well. Later tests call
    // Integrate directly.
    wxCommandEvent open(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_DEPOT_INTEGRATE_SPECS));
    Tree().GetEventHandler()->ProcessEvent(open);
    // A reference into the scripted dialogs object, not to a window. That is why destroyed can
    // still be read once the dialog has gone.
    IntegDialogScript& dlg = dialogs->integ;
    ASSERT_TRUE(dlg.created);
    EXPECT_EQ(dlg.specs, (std::vector<std::wstring>{L"//depot/main/f2.txt"}));
    EXPECT_EQ(dlg.kind, 0);
    EXPECT_FALSE(dlg.choices.empty()); // the pending pane's changelists
    // Set for as long as the dialog is up. The end of the test checks that the flag is cleared
    // again, since a preview alone must leave it set.
    EXPECT_TRUE(frame->m_bModelessOpDialog);
    // A second integrate waits while the dialog is open.
    Tree().Integrate(false, std::wstring(), false, 0, nullptr, false, 0);
    // The count is still 1, so the call above returned without making a second dialog.
    EXPECT_EQ(dialogs->integDialogs, 1);

    // From here the script plays the user: these are the values the tree reads from the dialog
    // when Run is posted.
    dlg.sources = {L"//depot/main/f2.txt"};
    dlg.targets = {L"//depot/main/f3.txt"};
    dlg.branchOrTarget = L"//depot/main/f3.txt";
    dlg.sourceRoot = L"//depot/main";
    dlg.options.preview = true;
    Post(Tree(), WM_INTEGRATE_SPECS_CHOSEN, IDC_INTEG_RUN);
    ASSERT_TRUE(WaitCommands("integ", 1));
    // Seeing the command is not enough, as its answer may still be on the way. The dialog is
    // disabled when the run starts and enabled when it ends, so two entries, false then true, mark
    // the preview as finished.
    ASSERT_TRUE(PumpUntil([&] { return dlg.enables.size() >= 2; }, 5000));
    // With -n the server only reports what it would open.
    EXPECT_NE(FirstCommand("integ").find(" -n "), std::string::npos) << FirstCommand("integ");
    EXPECT_EQ(dlg.enables, (std::vector<bool>{false, true}));
    EXPECT_FALSE(dlg.destroyed);
    EXPECT_TRUE(StatusHas(LoadStringResource(IDS_DEPOT_INTEG_PREVIEW_DONE).ToStdWstring()));
    // An action of 0 means not opened: the preview must leave the target's record untouched.
    EXPECT_EQ(Tree().GetFileRecord(Child(main, "f3.txt"))->m_MyOpenAction, 0);

    // Only this option changes. The paths set above stay in the script, so the second run covers
    // the same files as the preview.
    dlg.options.preview = false;
    Post(Tree(), WM_INTEGRATE_SPECS_CHOSEN, IDC_INTEG_RUN);
    // Both conditions are needed: the dialog being gone does not by itself show that the server
    // state is free again, and the checks below look at both.
    ASSERT_TRUE(PumpUntil([&] { return dlg.destroyed && !app.m_ServerState.IsBusy(); }, 10000));
    EXPECT_FALSE(frame->m_bModelessOpDialog);
    // The selection kept for the dialog has to go with it, or a later integrate could start from
    // old items.
    EXPECT_TRUE(Tree().GetIntegKeptSelection().empty());
    EXPECT_TRUE(
        StatusHas(guiplatform::FormatStringResource(IDS_DEPOT_INTEG_DONE, {"1"}).ToStdWstring()));
    // In place: the target's record, its picture, and the pending pane.
    CQxFileStats* target = Tree().GetFileRecord(Child(main, "f3.txt"));
    EXPECT_EQ(target->m_MyOpenAction, CQxFileStats::kActionIntegrate);
    // The expected picture is worked out from the record's own facts, so this compares the item
    // with its record and holds no fixed image number.
    EXPECT_EQ(Tree().GetImage(Child(main, "f3.txt")),
              GetFileStateImage(target->GetFileFacts(), kFileFormDepot));
    EXPECT_TRUE(Ops().GetPendingTree()->FindFileItem(L"//depot/main/f3.txt").IsOk());
    // Neither the preview nor the real run may give back the server's busy key out of turn, and
    // the next line checks that it was given back at all.
    EXPECT_EQ(app.m_ServerState.StaleReleases(), 0);
    EXPECT_FALSE(app.m_ServerState.IsBusy());
}

TEST_F(DepotIntegrate, RenameThatOpensNothingDeletesTheDialogsChangelist)
{
    // Adds pending changelist 4 with no files in it to the server's data, so that the delete
    // expected below has a real changelist to work on.
    Connect({}, "{\"change\": 4, \"user\": \"alice\", \"client\": \"ws\", \"desc\": \"Move.\", "
                "\"status\": \"pending\"},\n    ");
    const wxTreeItemId main = MainFolder();
    Select({Child(main, "a.c")});
    // The sixth argument is true only in this test. It opens the dialog for a rename, which the
    // script sees as preset.
    Tree().Integrate(false, std::wstring(), false, 0, nullptr, true, 0);
    IntegDialogScript& dlg = dialogs->integ;
    ASSERT_TRUE(dlg.created);
    EXPECT_TRUE(dlg.preset);
    // A source for which the rename opens no file, so changelist 4 stays empty after the run.
    dlg.sources = {L"//depot/main/nothing.c"};
    dlg.targets = {L"//depot/moved/nothing.c"};
    dlg.branchOrTarget = L"//depot/moved/nothing.c";
    dlg.sourceRoot = L"//depot/main";
    dlg.options.rename = true;
    // The run targets changelist 4, and createdChange says that the dialog itself made it. The
    // delete is meant for such a changelist, left with nothing in it.
    dlg.options.change = 4;
    dlg.createdChange = 4;
    Post(Tree(), WM_INTEGRATE_SPECS_CHOSEN, IDC_INTEG_RUN);
    ASSERT_TRUE(WaitCommands("change -d", 1));
    EXPECT_EQ(FirstCommand("change -d"), "change -d 4");
    // The dialog stays open here, so the end is seen by its last enable call being true. The empty
    // test comes before back(), which is undefined on an empty vector.
    ASSERT_TRUE(PumpUntil(
        [&] { return !app.m_ServerState.IsBusy() && !dlg.enables.empty() && dlg.enables.back(); },
        5000));
    // Lets any late work finish first, so a second delete that arrives after the wait would still
    // be counted below.
    Settle();
    EXPECT_EQ(CountCommands("change -d"), 1);
    const std::wstring reported = LoadStringResource(IDS_DEPOT_RENAME_NOTHING).ToStdWstring();
    // Only the text before the first colon is compared. If the string had no colon, find would
    // return npos and substr would take the whole text.
    EXPECT_TRUE(StatusHas(reported.substr(0, reported.find(L':'))));
    // The dialog stays for another try.
    EXPECT_FALSE(dlg.destroyed);
    EXPECT_EQ(app.m_ServerState.StaleReleases(), 0);
}

TEST_F(DepotIntegrate, BranchesPaneIntegratesTheWholeDepotAndAnotherBranchIsAskedFor)
{
    Connect();
    // Made with the frame as its parent and destroyed by hand at the end of the test, after the
    // tree has been told to forget it.
    auto* branches = new FakeBranchList(frame);
    Tree().SetBranchWnd(branches);
    const wchar_t* name = L"rel";
    // Sent, not posted: the dialog is checked right after without pumping, and the name pointer
    // needs to be valid only during the call. WM_INTEGRATE_BRANCH carries it in wParam.
    guiplatform::MessageBus::Current()->Send(Tree().GetBusTarget(), WM_INTEGRATE_BRANCH,
                                             reinterpret_cast<uintptr_t>(name), 0);
    IntegDialogScript& dlg = dialogs->integ;
    ASSERT_TRUE(dlg.created);
    EXPECT_TRUE(dlg.branchMode);
    EXPECT_EQ(dlg.branch, L"rel");
    // Kind 2 is the branch form of the dialog, where a file selection in the first test gave kind
    // 0. With no files chosen, the spec covers the whole depot.
    EXPECT_EQ(dlg.kind, 2);
    EXPECT_EQ(dlg.specs, (std::vector<std::wstring>{L"//..."}));
    // The branch name was given, so the tree had no reason to ask the pane for one.
    EXPECT_TRUE(branches->messages.empty());

    // Another branch: the dialog goes, the branches pane is asked, and
    // its answer opens the dialog again over the same specs.
    Post(Tree(), WM_INTEGRATE_SPECS_CHOSEN, IDC_INTEG_OTHER_BRANCH);
    ASSERT_TRUE(PumpUntil([&] { return !branches->messages.empty(); }, 3000));
    EXPECT_TRUE(dlg.destroyed);
    EXPECT_EQ(branches->messages[0], uint32_t(WM_BROWSE_OBJECTS_ALT));
    // Assigns through the reference, so the shared script itself is reset. Without this, created
    // and destroyed would still hold the first dialog's values, and the checks below would prove
    // nothing about the second.
    dlg = IntegDialogScript();
    wxString chosen = "dev";
    // The answer is the address of a wxString in lParam, unlike the wide character pointer in
    // wParam above. A local is enough, since Send returns only after the tree has handled it.
    guiplatform::MessageBus::Current()->Send(Tree().GetBusTarget(), WM_BROWSE_RESULT, 0,
                                             reinterpret_cast<intptr_t>(&chosen));
    // The tree told the pane to select the row of the new branch, which the fake saw as
    // WM_SELECT_ROW.
    EXPECT_EQ(branches->selected, L"dev");
    ASSERT_TRUE(dlg.created);
    EXPECT_EQ(dlg.branch, L"dev");
    EXPECT_EQ(dlg.specs, (std::vector<std::wstring>{L"//..."}));
    // This counter lives beside the script, not in it, so resetting the script did not clear it:
    // one dialog for rel and one for dev.
    EXPECT_EQ(dialogs->integDialogs, 2);

    // Close ends it all.
    Post(Tree(), WM_INTEGRATE_SPECS_CHOSEN, 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg.destroyed; }, 3000));
    EXPECT_FALSE(frame->m_bModelessOpDialog);
    EXPECT_TRUE(Tree().GetIntegKeptSelection().empty());

    // The submitted pane's changelist: its specs and number, no branch
    // asked for by spec.
    dlg = IntegDialogScript();
    const std::vector<std::wstring> specs = {L"//depot/main/a.c#2"};
    // The request holds only a pointer to specs, so both locals have to outlive the Send. The 2 is
    // the changelist number that the dialog must show as its change.
    CQxIntegrateChangeRequest request{0, 2, &specs};
    guiplatform::MessageBus::Current()->Send(Tree().GetBusTarget(), WM_DEPOT_INTEGRATE_CHANGE, 0,
                                             reinterpret_cast<intptr_t>(&request));
    ASSERT_TRUE(dlg.created);
    EXPECT_EQ(dlg.specs, specs);
    EXPECT_EQ(dlg.change, 2);
    EXPECT_FALSE(dlg.branchMode);
    Post(Tree(), WM_INTEGRATE_SPECS_CHOSEN, 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg.destroyed; }, 3000));
    // The tree lets go of the window before it is destroyed, so it is never left with a pointer to
    // a dead pane.
    Tree().SetBranchWnd(nullptr);
    branches->Destroy();
}

TEST_F(DepotIntegrate, SyncFirstPreviewsSyncsThenIntegrates)
{
    Connect();
    const wxTreeItemId main = MainFolder();
    Select({Child(main, "f2.txt")});
    Tree().Integrate(false, std::wstring(), false, 0, nullptr, false, 0);
    IntegDialogScript& dlg = dialogs->integ;
    ASSERT_TRUE(dlg.created);
    dlg.sources = {L"//depot/main/f2.txt"};
    dlg.targets = {L"//depot/main/f3.txt"};
    dlg.branchOrTarget = L"//depot/main/f3.txt";
    dlg.sourceRoot = L"//depot/main";
    // With this set, a single Run leads to three commands. The preview among them comes from the
    // sync-first pass, as the test never turns on the preview option.
    dlg.syncFirst = true;
    Post(Tree(), WM_INTEGRATE_SPECS_CHOSEN, IDC_INTEG_RUN);
    ASSERT_TRUE(PumpUntil([&] { return dlg.destroyed && !app.m_ServerState.IsBusy(); }, 10000));
    std::vector<std::string> steps;
    // Keeps the commands that begin with integ or sync, in the order the server got them. Whatever
    // else the panes send in between does not count.
    for (const std::string& c : Commands())
        if (c.rfind("integ", 0) == 0 || c.rfind("sync", 0) == 0) steps.push_back(c);
    // An assertion that ends the test, because the lines below index steps 0 to 2.
    ASSERT_EQ(steps.size(), 3u) << ::testing::PrintToString(steps);
    EXPECT_NE(steps[0].find(" -n "), std::string::npos);
    // The sync names the target the preview reported, not the source.
    EXPECT_EQ(steps[1], "sync //depot/main/f3.txt");
    EXPECT_EQ(steps[2].find(" -n "), std::string::npos);
    EXPECT_EQ(Tree().GetFileRecord(Child(main, "f3.txt"))->m_MyOpenAction,
              CQxFileStats::kActionIntegrate);
}

TEST_F(DepotIntegrate, MoreThanFiveHundredResultsRefreshThePanesInstead)
{
    std::string files;
    // Runs from 0 to 500, which makes 501 files, one more than the five hundred of the test's
    // name. The comma goes before each entry but the first, so the joined text is a valid JSON
    // list.
    for (int i = 0; i < 501; ++i)
        files += (i ? ", " : "") + std::string("{\"path\": \"//depot/big/f") + std::to_string(i) +
                 ".txt\", \"content\": \"x\\n\"}";
    Connect({}, "{\"change\": 4, \"user\": \"alice\", \"client\": \"ws\", \"desc\": \"Big.\", "
                "\"files\": [" +
                    files + "]},\n    ");
    // Taken after connecting, so that depots commands sent while connecting cannot end the wait
    // below. Only a later one, from the refresh, raises the count past this.
    const int depotsBefore = CountCommands("depots");
    const wxTreeItemId depot = OpenFolder(Child(Tree().GetRootItem(), "//depot"));
    // Folder labels in the tree start with a space, and Child looks the item up by that label.
    Select({Child(depot, " big")});
    Tree().Integrate(false, std::wstring(), false, 0, nullptr, false, 0);
    IntegDialogScript& dlg = dialogs->integ;
    // A selected folder becomes a spec ending in /..., which covers all files below it.
    ASSERT_EQ(dlg.specs, (std::vector<std::wstring>{L"//depot/big/..."}));
    dlg.sources = dlg.specs;
    dlg.targets = {L"//depot/copy/..."};
    dlg.branchOrTarget = L"//depot/copy/...";
    dlg.sourceRoot = L"//depot/big";
    Post(Tree(), WM_INTEGRATE_SPECS_CHOSEN, IDC_INTEG_RUN);
    ASSERT_TRUE(PumpUntil(
        [&] { return CountCommands("depots") > depotsBefore && !app.m_ServerState.IsBusy(); },
        20000));
    EXPECT_TRUE(dlg.destroyed);
    EXPECT_TRUE(
        StatusHas(guiplatform::FormatStringResource(IDS_DEPOT_INTEG_DONE, {"501"}).ToStdWstring()));
    // The key went on to the refresh, which gave it back.
    EXPECT_EQ(app.m_ServerState.StaleReleases(), 0);
}

// The program's dialog over the test server: its range reaches the
// server on the source, a preview keeps the dialog and makes no
// changelist, and Integrate on the new-changelist entry makes one that
// the integrate opens its files in, then the dialog goes.
TEST_F(DepotIntegrate, TheDialogsRangeAndNewChangelistReachTheServer)
{
    Connect();
    // Has to be set before the menu command, since it decides whether the tree gets the program's
    // own dialog or the scripted one. The test then takes the dialog from the tree.
    dialogs->realIntegrate = true;
    const wxTreeItemId main = MainFolder();
    Select({Child(main, "f2.txt")});
    wxCommandEvent open(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_DEPOT_INTEGRATE_SPECS));
    Tree().GetEventHandler()->ProcessEvent(open);
    auto* dlg = dynamic_cast<CIntegFileSpecPage*>(Tree().GetIntegrateDialog());
    ASSERT_NE(dlg, nullptr);
    wxDialog* window = dlg->GetWindow();
    ASSERT_NE(window, nullptr);
    auto ctl = [&](uint32_t id) { return window->FindWindow(guiplatform::CommandIds::ToWx(id)); };
    // Runs the button's handler inside the call, without the mouse or the event queue. The event
    // object is set by hand because no real click fills it in.
    auto press = [&](uint32_t id)
    {
        wxCommandEvent click(wxEVT_BUTTON, guiplatform::CommandIds::ToWx(id));
        click.SetEventObject(ctl(id));
        ctl(id)->GetEventHandler()->ProcessEvent(click);
    };
    // ChangeValue sets the text without sending a text event, which SetValue would do.
    dynamic_cast<wxTextCtrl*>(ctl(IDC_INTEGDLG_TARGET))->ChangeValue("//depot/main/f3.txt");
    auto* changes = dynamic_cast<wxComboBox*>(ctl(IDC_INTEGDLG_CHANGE));
    const int newEntry =
        changes->FindString(LoadStringResource(IDS_PENDING_NEW_CHANGE_CHOICE), true);
    ASSERT_NE(newEntry, wxNOT_FOUND);
    changes->SetSelection(newEntry);
    // Sync-first would send a preview and a sync of its own, and the checks below rely on each
    // press sending a single integ command.
    dlg->m_SyncFirst = 0;

    // The table of ends, as the server receives them on the source.
    struct Row
    {
        // Kind 0 is an open end, 1 a revision written with #, 2 a changelist written with @. A
        // start without an end runs to #head, giving #1,#head. An end without a start stands alone
        // as #1. Both ends give @2,@2, and with neither the path goes out bare.
        int fromKind;
        const wchar_t* from;
        int toKind;
        const wchar_t* to;
        const char* source;
    } rows[] = {
        {1, L"1", 0, L"", "//depot/main/f2.txt#1,#head"},
        {0, L"", 1, L"1", "//depot/main/f2.txt#1"},
        {2, L"2", 2, L"2", "//depot/main/f2.txt@2,@2"},
        {0, L"", 0, L"", "//depot/main/f2.txt"},
    };
    int previews = 0;
    for (const Row& r : rows)
    {
        dlg->m_FromKind = r.fromKind;
        dlg->m_FromText = r.from;
        dlg->m_ToKind = r.toKind;
        dlg->m_ToText = r.to;
        press(IDC_INTEGDLG_PREVIEW);
        ASSERT_TRUE(WaitCommands("integ", ++previews));
        // The button comes back when the preview's answer is in. Pressing again before that would
        // start the next row while this one is still running.
        ASSERT_TRUE(PumpUntil([&] { return ctl(IDC_INTEGDLG_PREVIEW)->IsEnabled(); }, 5000));
        const std::string sent = Commands().back();
        EXPECT_NE(sent.find(" -n "), std::string::npos) << sent;
        // The spaces on both sides make the match exact. Without the trailing one, f2.txt#1 would
        // also be found in f2.txt#1,#head, and the bare path of the last row would match any
        // range.
        EXPECT_NE(sent.find(std::string(" ") + r.source + " "), std::string::npos)
            << sent << " / " << r.source;
    }
    EXPECT_EQ(CountCommands("change"), 0) << "a preview makes no changelist";
    EXPECT_EQ(Tree().GetIntegrateDialog(), dlg);

    // The new changelist's form comes up modally: the user describes it
    // and stores it.
    CQxSpecSheet* sheet = nullptr;
    // The factory notes the sheet it makes, so the timer below can find the form although the tree
    // asks for it deep inside the button's handler.
    SetSpecSheetFactory(
        [&](guiplatform::TargetId)
        {
            sheet = new CQxSpecSheet(frame);
            return static_cast<CQxSpecSheetApi*>(sheet);
        });
    // Pressing Integrate does not return while the modal form is up, so the answer has to come
    // from inside the form's own event loop. The timer is therefore started before the press.
    wxTimer answer;
    answer.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    // Ticks that come before the form exists or is on screen do nothing, and the
                    // timer tries again 50 ms later.
                    if (!sheet || !sheet->IsShown()) return;
                    // Stopped before storing, so a tick that arrives while Store is working cannot
                    // answer the form twice.
                    answer.Stop();
                    if (auto* text =
                            dynamic_cast<wxTextCtrl*>(sheet->GetPage()->ControlOf(L"Description")))
                        text->SetValue("Integrated from main.");
                    sheet->Store();
                });
    answer.Start(50);
    press(IDC_INTEGDLG_INTEGRATE);
    // Covers the case where the form never came up and the handler did not stop the timer itself.
    answer.Stop();
    // The factory captures a local by reference, so it has to be removed before this test returns,
    // whether or not the form appeared.
    SetSpecSheetFactory(nullptr);
    ASSERT_NE(sheet, nullptr) << "the new changelist's form";
    ASSERT_TRUE(PumpUntil(
        [&] { return !Tree().GetIntegrateDialog() && !app.m_ServerState.IsBusy(); }, 10000));
    EXPECT_GE(CountCommands("change"), 1);
    const std::string integrate = Commands().back();
    EXPECT_EQ(integrate.find(" -n "), std::string::npos) << integrate;
    // Only the flag is checked, since the number of the new changelist is picked by the server.
    EXPECT_NE(integrate.find(" -c "), std::string::npos) << integrate;
    EXPECT_FALSE(frame->m_bModelessOpDialog);
    EXPECT_EQ(Tree().GetFileRecord(Child(main, "f3.txt"))->m_MyOpenAction,
              CQxFileStats::kActionIntegrate);
}

// The demo depot as a user meets it: //depot/src integrated to a release
// folder, previewed into the status pane, then opened for branch in the
// pending change 5 chosen in the box.
TEST_F(DepotIntegrate, DemoSourceFolderToARelease)
{
    // This test does not use Connect, so it also puts in place the dialogs and the message box
    // hook itself.
    StartDemoServer();
    OpenConnected();
    auto d = std::make_unique<RecordingDialogs>(*frame);
    // The plain pointer is taken before the object is moved into the frame, which owns it from
    // then on.
    dialogs = d.get();
    dialogs->realIntegrate = true;
    frame->SetFrameDialogs(std::move(d));
    // Message boxes are recorded and answered with OK, so none can stop the test waiting for a
    // user. The list is expected to be empty after the preview.
    guiplatform::SetMessageBoxHook(
        [this](const wxString& text, const wxString&, unsigned)
        {
            boxes.push_back(text.ToStdWstring());
            return int(guiplatform::IDOK);
        });
    const wxTreeItemId depot = OpenFolder(Child(Tree().GetRootItem(), "//depot"));
    const wxTreeItemId src = Child(depot, " src");
    ASSERT_TRUE(src.IsOk());
    Select({src});
    wxCommandEvent open(wxEVT_MENU, guiplatform::CommandIds::ToWx(ID_DEPOT_INTEGRATE_SPECS));
    Tree().GetEventHandler()->ProcessEvent(open);
    auto* dlg = dynamic_cast<CIntegFileSpecPage*>(Tree().GetIntegrateDialog());
    ASSERT_NE(dlg, nullptr);
    wxDialog* window = dlg->GetWindow();
    auto ctl = [&](uint32_t id) { return window->FindWindow(guiplatform::CommandIds::ToWx(id)); };
    auto press = [&](uint32_t id)
    {
        wxCommandEvent click(wxEVT_BUTTON, guiplatform::CommandIds::ToWx(id));
        click.SetEventObject(ctl(id));
        ctl(id)->GetEventHandler()->ProcessEvent(click);
    };
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(ctl(IDC_INTEGDLG_SOURCE))->GetValue(), "//depot/src/...");
    dynamic_cast<wxTextCtrl*>(ctl(IDC_INTEGDLG_TARGET))->ChangeValue("//depot/release/src/...");
    dlg->m_SyncFirst = 0;
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/integrate-dialog-demo.png", window);

    press(IDC_INTEGDLG_PREVIEW);
    ASSERT_TRUE(WaitCommands("integ", 1));
    ASSERT_TRUE(PumpUntil([&] { return ctl(IDC_INTEGDLG_PREVIEW)->IsEnabled(); }, 5000));
    EXPECT_TRUE(StatusHas(L"//depot/release/src/main.c"));
    EXPECT_TRUE(boxes.empty());

    auto* changes = dynamic_cast<wxComboBox*>(ctl(IDC_INTEGDLG_CHANGE));
    int five = wxNOT_FOUND;
    // The entry is found by its leading digit, so the rest of its label does not matter. If none
    // matches, five stays wxNOT_FOUND and the assertion below stops the test before anything is
    // selected.
    for (unsigned i = 0; i < changes->GetCount(); ++i)
        if (changes->GetString(i).StartsWith("5")) five = int(i);
    ASSERT_NE(five, wxNOT_FOUND) << "the pending change 5 is offered";
    changes->SetSelection(five);
    press(IDC_INTEGDLG_INTEGRATE);
    ASSERT_TRUE(PumpUntil(
        [&] { return !Tree().GetIntegrateDialog() && !app.m_ServerState.IsBusy(); }, 10000));
    std::string integrate;
    // Keeps the last match, so the real integrate replaces the earlier preview. The trailing space
    // leaves out longer command names that merely begin with integ.
    for (const std::string& c : Commands())
        if (c.rfind("integ ", 0) == 0) integrate = c;
    // The spaces around the number keep a changelist such as 50 from passing as 5.
    EXPECT_NE(integrate.find(" -c 5 "), std::string::npos) << integrate;
    EXPECT_EQ(integrate.find(" -n "), std::string::npos) << integrate;
    EXPECT_TRUE(Ops().GetPendingTree()->FindFileItem(L"//depot/release/src/main.c").IsOk());
}
