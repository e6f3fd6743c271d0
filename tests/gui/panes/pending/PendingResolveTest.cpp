// The pending pane's resolves against the test server: interactive, file
// by file through the merge dialogs (the stop button ends the queue), the
// options asked first, automatic over every file through the program's
// dialog with the marks renewed (the selected file's text in the status
// bar with them), its preview, the main window closing while a worker
// waits, the source of a pending integration, the demo's conflicting and
// binary files, and a file of mixed encodings.
#include "CAutoResolveDlg.h"
#include "CCmd_AutoResolve.h"
#include "CCmd_Get.h"
#include "CCmd_History.h"
#include "CHistoryDlg.h"
#include "CMerge2Dlg.h"
#include "CMerge3Dlg.h"
#include "COptionsTreeDlg.h"
#include "CQxListBox.h"
#include "CQxOperationDialogs.h"
#include "CQxResolveRequest.h"
#include "CReresolvingDlg.h"
#include "CResolveFlagsDlg.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "PendingFixture.h"
#include "QxMessageBox.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <fstream>
#include <sstream>

namespace
{
using Args = std::vector<std::string>;

// The pending changelists each give a case of their own. 12 has the text files a.txt and b.txt,
// edited at 1 with 2 to resolve; 15 has d.txt, integrated from e.txt; 16 has f.txt and g.txt,
// already resolved; 17 has two binary files edited at 1. h.txt is in none of them. The tests count
// on these numbers and on the exact contents, so a changed line here changes the merges they
// expect.
const char* const kResolveDepot = R"({"users": [{"name": "alice"}, {"name": "bob"}],
  "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."],
               "have": "head"},
              {"name": "bobws", "owner": "bob", "root": "/tmp/nowhere", "view": ["//depot/... //bobws/..."],
               "have": "head"}],
  "changes": [
    {"change": 1, "user": "alice", "client": "ws", "desc": "Import.", "files": [
      {"path": "//depot/a.txt", "content": "a\nb\nc\n"}, {"path": "//depot/b.txt", "content": "x\ny\nz\n"},
      {"path": "//depot/d.txt", "content": "d\n"}, {"path": "//depot/e.txt", "content": "e\n"},
      {"path": "//depot/f.txt", "content": "f\n"}, {"path": "//depot/g.txt", "content": "g\n"},
      {"path": "//depot/h.txt", "content": "h\n"},
      {"path": "//depot/x.png", "type": "binary", "contentHex": "89504e47"},
      {"path": "//depot/y.dat", "type": "binary", "contentHex": "0001"}]},
    {"change": 2, "user": "bob", "client": "bobws", "desc": "Newer.", "files": [
      {"path": "//depot/a.txt", "content": "a\nB\nc\n"}, {"path": "//depot/b.txt", "content": "x\ny\nZ\n"},
      {"path": "//depot/x.png", "type": "binary", "contentHex": "89504e4702"},
      {"path": "//depot/y.dat", "type": "binary", "contentHex": "000102"}]},
    {"change": 12, "user": "alice", "client": "ws", "desc": "Twelve.", "status": "pending"},
    {"change": 15, "user": "alice", "client": "ws", "desc": "Fifteen.", "status": "pending"},
    {"change": 16, "user": "alice", "client": "ws", "desc": "Sixteen.", "status": "pending"},
    {"change": 17, "user": "alice", "client": "ws", "desc": "Pictures.", "status": "pending"}],
  "opened": [{"client": "ws", "path": "//depot/h.txt"},
             {"client": "ws", "path": "//depot/a.txt", "change": 12, "have": 1, "resolveFrom": [1, 2]},
             {"client": "ws", "path": "//depot/b.txt", "change": 12, "have": 1, "resolveFrom": [1, 2]},
             {"client": "ws", "path": "//depot/d.txt", "change": 15, "action": "integrate",
              "from": "//depot/e.txt", "unresolved": [0, 1]},
             {"client": "ws", "path": "//depot/f.txt", "change": 16, "resolved": "merged"},
             {"client": "ws", "path": "//depot/g.txt", "change": 16, "resolved": "merged"},
             {"client": "ws", "path": "//depot/x.png", "change": 17, "have": 1, "resolveFrom": [1, 2]},
             {"client": "ws", "path": "//depot/y.dat", "change": 17, "have": 1, "resolveFrom": [1, 2]}]})";

// The merge dialogs and resolve options as a test answers them.
struct AnsweringDialogs : CQxOperationDialogs
{
    using CQxOperationDialogs::CQxOperationDialogs;
    // Answers in place of a merge dialog: notes the file and the kind of merge, writes answer into
    // the request and returns endCode. The two are separate, so a test can give a merged result
    // and still end the queue with the stop button's code.
    int RunMerge(CQxResolveRequest& request, const MergeOptions& options) override
    {
        merges.push_back(request.m_File);
        threeWay.push_back(options.threeWay);
        // Once a request comes without its merge this turns false and stays so, which lets one
        // check at the end cover all the calls.
        mergeSeen = mergeSeen && request.GetMerge() != nullptr;
        request.m_Result = answer;
        return endCode;
    }
    // Records the presets before changing them, since the tests check what the pane proposed. It
    // then declines to resolve again, leaves textMerge as it was preset and confirms the dialog.
    bool RunResolveFlags(bool& reResolve, bool& textMerge) override
    {
        flagsAsked.push_back({reResolve, textMerge});
        reResolve = false;
        return true;
    }
    // Records the request in either mode. By default the command is dropped and no window opens,
    // so a test sees just the path and the revision; with realHistory the call goes on to the
    // program's own window.
    bool OpenDepotHistory(wxWindow* owner, const DepotHistory& setup,
                          std::unique_ptr<CCmd_History>& command) override
    {
        histories.push_back({setup.spec, setup.startRev});
        if (realHistory) return CQxOperationDialogs::OpenDepotHistory(owner, setup, command);
        command.reset();
        return true;
    }
    // Unlike the histories, the real window opens in any case, and the copy kept in fileInfos can
    // be read after it has closed.
    wxWindow* OpenFileInfoWindow(wxWindow* owner, const FileInfo& info) override
    {
        fileInfos.push_back(info);
        return CQxOperationDialogs::OpenFileInfoWindow(owner, info);
    }
    int endCode = guiplatform::IDOK;
    int answer = CQxResolveRequest::kMerged;
    std::vector<std::wstring> merges;
    std::vector<bool> threeWay;
    bool mergeSeen = true;
    std::vector<std::pair<bool, bool>> flagsAsked;
    std::vector<std::pair<std::wstring, int>> histories;
    bool realHistory = false; // the program's history window
    std::vector<FileInfo> fileInfos;
};

// The usual path through a test is Start, a selection, WhenShown where the program's own dialogs
// are in use, Command, and then Settled. Most checks wait for Settled, because a command returns
// before its worker and the replies are done.
struct ResolveFixture : PendingFixture
{
    // The window with answering dialogs (or the program's own), the
    // server, the workspace files, the tree loaded.
    void Start(bool ownDialogs = false)
    {
        // The frame must exist before dialogs can be built on it. With ownDialogs the member
        // dialogs stays null, so a test that starts this way must not read it.
        Open();
        if (!ownDialogs)
        {
            auto d = std::make_unique<AnsweringDialogs>(*frame);
            dialogs = d.get();
            frame->SetFrameDialogs(std::move(d));
        }
        else
            frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
        StartServer(19, kResolveDepot);
        std::filesystem::create_directories(home + "/ws");
        // a.txt differs from revision 1 by an added last line, so its merge has a change on each
        // side: "d" here and "B" in revision 2. b.txt equals revision 1, so only the depot's side
        // changed there.
        std::ofstream(home + "/ws/a.txt") << "a\nb\nc\nd\n";
        std::ofstream(home + "/ws/b.txt") << "x\ny\nz\n";
        std::ofstream(home + "/ws/d.txt") << "d\n";
        std::ofstream(home + "/ws/x.png") << "PNG";
        std::ofstream(home + "/ws/y.dat") << "dat";
        // The root names the directory just written and is set before the reload. Copying home
        // into a wide string byte by byte is right for plain ASCII paths.
        app.SetClientRoot(std::wstring(home.begin(), home.end()) + L"/ws");
        Reload();
    }
    void Command(uint32_t id)
    {
        wxCommandEvent event(wxEVT_MENU, guiplatform::CommandIds::ToWx(id));
        Tree()->GetEventHandler()->ProcessEvent(event);
    }
    void Select(const wxTreeItemId& item)
    {
        Tree()->UnselectAll();
        Tree()->SetSelectState(item, true);
    }
    wxTreeItemId File(const char* name)
    {
        return Tree()->FindFileItem(std::wstring(L"//depot/") + wxString(name).ToStdWstring());
    }
    // Looks the item up at each call, so the marks read belong to the tree as it stands now, also
    // after a resolve has renewed it.
    CQxFileStats* Stats(const char* name) { return Tree()->GetFile(File(name)); }
    // Points at the file and clicks it as the user does; the message pane
    // then shows the file's hover text.
    void ClickFile(const char* name)
    {
        CDeltaTreeCtrl* tree = Tree();
        const wxTreeItemId file = File(name);
        // wxTreeCtrl gives no rectangle for an item that is out of view, so the file is scrolled
        // in and the events this causes are handled before the rectangle is asked for.
        tree->wxTreeCtrl::EnsureVisible(file);
        ASSERT_TRUE(PumpPending());
        wxRect r;
        ASSERT_TRUE(tree->GetBoundingRect(file, r, true));
        wxUIActionSimulator sim;
        tree->SetFocus();
        // Aims 4 pixels in from the left edge at half the height. The rectangle asked for above is
        // that of the text alone, so the point lies on the label and not on the empty part of the
        // row.
        sim.MouseMove(tree->ClientToScreen(r.GetPosition() + wxPoint(4, r.height / 2)));
        ASSERT_TRUE(PumpPending());
        sim.MouseClick();
        ASSERT_TRUE(
            PumpUntil([&] { return tree->GetSelectedCount() == 1 && NoEventsPending(); }, 5000));
        // A count of one could also come from an earlier selection that is still in place, so the
        // item itself is compared as well.
        ASSERT_EQ(tree->GetSelectedItem(0), file);
    }
    std::string Message() { return frame->GetStatusBar()->GetStatusText(0).utf8_string(); }
    // Searches for the resource's text within the message, since the hover text may hold more than
    // this one phrase.
    bool MessageSaysUnresolved()
    {
        return Message().find(
                   guiplatform::LoadStringResource(IDS_DEPOT_HOVER_UNRESOLVED).utf8_string()) !=
               std::string::npos;
    }
    // No command runs, the lock is free and the last reply was handled.
    bool Settled()
    {
        // The three conditions are tested together, as each can hold for a moment while another
        // does not: a finished command, for one, can still have its reply waiting in the queue.
        return PumpUntil(
            [&]
            { return CQxCommandRunner::Get().Running() == 0 && LockFree() && NoEventsPending(); },
            20000);
    }
    std::vector<Args> Resolves()
    {
        // The order is that of sending and nothing is dropped between commands, so back() is the
        // newest resolve, and comparing the whole list also proves that no other was sent.
        std::vector<Args> out;
        for (const Args& a : Sent())
            if (!a.empty() && a[0] == "resolve") out.push_back(a);
        return out;
    }
    std::wstring LastStatusLine()
    {
        CStatusView* status = frame->GetStatusPane();
        const int n = status->GetRowCount();
        return n > 0 ? status->GetRowText(n - 1) : std::wstring();
    }
    std::string Disk(const char* name)
    {
        std::ifstream in(home + "/ws/" + name);
        // A file that cannot be opened reads as an empty string, so a wrong path shows up as a
        // failed comparison.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs answer on the named modal dialog once it shows.
    template <class T>
    void WhenShown(const char* name, std::function<void(T&)> answer, bool everyTime = false)
    {
        // A modal dialog holds up the command that opened it, so its answer has to come from a
        // timer that the dialog's own event loop still serves. Call this before the command. An
        // empty name matches whatever modal dialog is of type T. Each call binds one more handler
        // to the same timer, so use it once in a test.
        poll.Bind(wxEVT_TIMER,
                  [this, name, answer, everyTime](wxTimerEvent&)
                  {
                      for (wxWindow* w : wxTopLevelWindows)
                          if (auto* dialog = dynamic_cast<T*>(w);
                              dialog && (!*name || w->GetName() == name) && dialog->IsModal())
                          {
                              // Stopped before the answer runs, because the answer may open a
                              // further dialog with an event loop of its own. With everyTime the
                              // timer goes on, and IsModal keeps a dialog that has already ended
                              // from being answered twice.
                              if (!everyTime) poll.Stop();
                              answer(*dialog);
                              return;
                          }
                  });
        poll.Start(50);
    }

    void ResolveChangeTwelve(int endCode, bool screenshot);
    template <class T> static T* Find(wxWindow& dialog, uint32_t id)
    {
        return dynamic_cast<T*>(dialog.FindWindow(guiplatform::CommandIds::ToWx(id)));
    }
    // A button pressed or a radio chosen as a click would.
    static void Press(wxWindow& dialog, uint32_t id)
    {
        // The event goes straight to the button's handlers, without the mouse. If a handler opens
        // a modal dialog, this call returns only once that one has closed; tests rely on this to
        // look at the outer dialog afterwards.
        wxWindow* button = dialog.FindWindow(guiplatform::CommandIds::ToWx(id));
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static void ChooseRadio(wxWindow& dialog, uint32_t id)
    {
        auto* radio = Find<wxRadioButton>(dialog, id);
        ASSERT_NE(radio, nullptr) << id;
        // SetValue sends no event, so the dialog would not hear of the choice without the one made
        // below.
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        radio->GetEventHandler()->ProcessEvent(event);
    }

    AnsweringDialogs* dialogs = nullptr;
    wxTimer poll;
};
} // namespace

// Resolves change 12 (a.txt and b.txt, both three-way merges) with the
// merge dialogs ending with endCode.
void ResolveFixture::ResolveChangeTwelve(int endCode, bool screenshot)
{
    Start();
    dialogs->endCode = endCode;
    const wxTreeItemId change = Tree()->FindChangeItem(12);
    // The pointer is tested first, so a file missing from the tree fails here instead of being
    // read through null.
    ASSERT_TRUE(Stats("a.txt") && Stats("a.txt")->m_Unresolved);
    EXPECT_EQ(Tree()->GetKindImage(change), CDeltaTreeCtrl::kImageUnresolvedChange);
    if (screenshot)
    {
        Tree()->Expand(Tree()->m_MyRoot);
        Tree()->Expand(change);
        Resize(900, 600);
        EXPECT_TRUE(Tree()->IsShownOnScreen());
        SaveScreenshot("quorl-pending-unresolved.png", frame);
    }
    // With the changelist selected the pane has to gather the files itself. a.txt comes before
    // b.txt, an order that the test of the stop button depends on.
    Select(change);
    Command(ID_PENDING_RESOLVE);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(dialogs->mergeSeen);
    EXPECT_TRUE(dialogs->flagsAsked.empty());
    // Comparing with a vector of the same length checks two things at once: each merge was
    // three-way, and each dialog left one entry.
    EXPECT_EQ(dialogs->threeWay, std::vector<bool>(dialogs->merges.size(), true));
    // Every dialog's file was merged, also the one that stopped the queue.
    EXPECT_EQ(Disk("a.txt"), "a\nB\nc\nd\n");
    EXPECT_TRUE(Stats("a.txt")->m_Resolved);
    EXPECT_FALSE(Stats("a.txt")->m_Unresolved);
    // The changelist alone is selected again.
    ASSERT_EQ(Tree()->GetSelectedCount(), 1);
    EXPECT_EQ(Tree()->GetSelectedItem(0), change);
}

// The server is asked for one file at a time, so there is one resolve for each dialog and in the
// same order. With both files done the changelist's icon loses its unresolved mark.
TEST_F(ResolveFixture, InteractiveResolveMergesTheChangelistsFilesOneByOne)
{
    ResolveChangeTwelve(guiplatform::IDOK, true);
    EXPECT_EQ(dialogs->merges, (std::vector<std::wstring>{L"//depot/a.txt", L"//depot/b.txt"}));
    EXPECT_EQ(Resolves(), (std::vector<Args>{{"resolve", "-o", "//depot/a.txt"},
                                             {"resolve", "-o", "//depot/b.txt"}}));
    EXPECT_TRUE(Stats("b.txt")->m_Resolved);
    EXPECT_EQ(Tree()->GetKindImage(Tree()->FindChangeItem(12)), CDeltaTreeCtrl::kImageMyChange);
}

// The stop code comes back with the answer still set to merged, so a.txt is written and resolved,
// while b.txt sends no command at all. One unresolved file is enough to keep the changelist's
// unresolved icon.
TEST_F(ResolveFixture, StopInTheFirstMergeDialogResolvesNoFurtherFile)
{
    ResolveChangeTwelve(int(IDC_MERGE_STOP_RESOLVING), false);
    EXPECT_EQ(dialogs->merges, std::vector<std::wstring>{L"//depot/a.txt"});
    EXPECT_EQ(Resolves(), (std::vector<Args>{{"resolve", "-o", "//depot/a.txt"}}));
    EXPECT_TRUE(Stats("b.txt")->m_Unresolved);
    EXPECT_EQ(Tree()->GetKindImage(Tree()->FindChangeItem(12)),
              CDeltaTreeCtrl::kImageUnresolvedChange);
}

// Both files go to the server with -t, but only one asks first: a merge program is set for the
// extension png and none for dat.
TEST_F(ResolveFixture, BinaryFilesMergeAsTextWithoutAskingOnlyWithAMergeProgram)
{
    Start();
    app.m_Settings.SetMergeAssociation(L"png", L"/usr/bin/true");
    dialogs->answer = CQxResolveRequest::kTheirs;
    struct Row
    {
        const char* file;
        // The presets that RunResolveFlags should see. y.dat proposes false and true, so no
        // resolving again but a merge as text; the list of x.png is empty because its options
        // dialog never comes.
        std::vector<std::pair<bool, bool>> asked;
    } rows[] = {{"x.png", {}}, {"y.dat", {{false, true}}}};
    Tree()->Expand(Tree()->m_MyRoot);
    Tree()->Expand(Tree()->FindChangeItem(17));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.file);
        // The records grow over the loop. This one is compared whole and so starts empty for each
        // row, while the others are read at their end.
        dialogs->flagsAsked.clear();
        ClickFile(row.file);
        EXPECT_TRUE(MessageSaysUnresolved()) << Message();
        Command(ID_PENDING_RESOLVE);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(dialogs->flagsAsked, row.asked);
        EXPECT_EQ(Resolves().back(),
                  (Args{"resolve", "-o", "-t", std::string("//depot/") + row.file}));
        ASSERT_FALSE(dialogs->threeWay.empty());
        EXPECT_FALSE(dialogs->threeWay.back());
        EXPECT_TRUE(Stats(row.file)->m_Resolved);
        // The status bar no longer calls the selected file unresolved.
        EXPECT_EQ(Message(), Tree()->HoverText(File(row.file)).utf8_string());
        EXPECT_FALSE(MessageSaysUnresolved()) << Message();
    }
}

TEST_F(ResolveFixture, AChangelistWithOnlyResolvedFilesAsksAndResolvesNothing)
{
    Start();
    Select(Tree()->FindChangeItem(16));
    Command(ID_PENDING_RESOLVE);
    // The options come preset to resolve again; answered no, nothing is left.
    EXPECT_EQ(dialogs->flagsAsked, (std::vector<std::pair<bool, bool>>{{true, false}}));
    // Checked ahead of Settled: with no file left to resolve, the count of 0 is already in the
    // status pane when the command returns.
    EXPECT_EQ(LastStatusLine(),
              guiplatform::FormatStringResource(IDS_PENDING_AUTO_RESOLVED, {"0"}).ToStdWstring());
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Resolves().empty());
    EXPECT_TRUE(dialogs->merges.empty());
}

// Only a.txt is clicked, but the choice of every file sends a resolve without paths. It therefore
// reaches other changelists, and marks outside the selection have to be right afterwards too.
TEST_F(ResolveFixture, AutoResolveOfAllFilesNamesNoneAndRenewsTheMarks)
{
    Start(true);
    bool shown = false;
    WhenShown<CAutoResolveDlg>(
        "dlg277",
        [&](CAutoResolveDlg& dialog)
        {
            shown = true;
            // The mode starts from the setting: merge.
            EXPECT_TRUE(Find<wxRadioButton>(dialog, IDC_AUTO_RESOLVE_MERGE)->GetValue());
            EXPECT_TRUE(dialog.IsShownOnScreen());
            SaveScreenshot("quorl-auto-resolve.png", &dialog);
            ChooseRadio(dialog, IDC_AUTO_RESOLVE_EVERY_FILE);
            Press(dialog, guiplatform::IDOK);
        });
    Tree()->Expand(Tree()->m_MyRoot);
    Tree()->Expand(Tree()->FindChangeItem(12));
    ClickFile("a.txt");
    EXPECT_TRUE(MessageSaysUnresolved()) << Message();
    Command(ID_PENDING_AUTO_RESOLVE);
    EXPECT_TRUE(shown);
    ASSERT_TRUE(Settled());
    // The selected file's text in the status bar follows its new marks.
    EXPECT_EQ(Message(), Tree()->HoverText(File("a.txt")).utf8_string());
    EXPECT_FALSE(MessageSaysUnresolved()) << Message();
    SaveScreenshot("quorl-pending-auto-resolved.png", frame);
    // "-am" merges a.txt and b.txt; d.txt (no base) stays unresolved.
    EXPECT_EQ(Resolves(), (std::vector<Args>{{"resolve", "-am"}}));
    EXPECT_TRUE(Stats("a.txt")->m_Resolved && !Stats("a.txt")->m_Unresolved);
    EXPECT_TRUE(Stats("b.txt")->m_Resolved && !Stats("b.txt")->m_Unresolved);
    EXPECT_TRUE(Stats("d.txt")->m_Unresolved);
    EXPECT_EQ(Tree()->GetKindImage(Tree()->FindChangeItem(12)), CDeltaTreeCtrl::kImageMyChange);
    EXPECT_EQ(Tree()->GetKindImage(Tree()->FindChangeItem(15)),
              CDeltaTreeCtrl::kImageUnresolvedChange);
    // The count is of files that were resolved, 2, and not of the five that had something to
    // resolve: a.txt, b.txt, d.txt, x.png and y.dat.
    EXPECT_EQ(LastStatusLine(),
              guiplatform::FormatStringResource(IDS_PENDING_AUTO_RESOLVED, {"2"}).ToStdWstring());
    EXPECT_EQ(Disk("a.txt"), "a\nB\nc\nd\n");
}

TEST_F(ResolveFixture, AutoResolvePreviewAndTheListOfFilesResolvedAgain)
{
    Start(true);
    // The resolved f.txt and g.txt of change 16: the box starts on, and the
    // list shows the pane's collected files in reverse. Declined, the
    // dialog stays; a preview then runs without the list.
    std::vector<wxString> listed;
    int lists = 0;
    // Its own timer: the auto-resolve dialog's answer runs inside the
    // fixture's, which does not fire again while the list is modal.
    wxTimer listPoll;
    listPoll.Bind(wxEVT_TIMER,
                  [&](wxTimerEvent&)
                  {
                      for (wxWindow* w : wxTopLevelWindows)
                          if (auto* list = dynamic_cast<CReresolvingDlg*>(w);
                              list && list->IsModal())
                          {
                              ++lists;
                              for (unsigned i = 0; i < list->m_pList->GetCount(); ++i)
                                  listed.push_back(list->m_pList->GetString(i));
                              // Cancel declines the list and gives control back to the OK handler
                              // of the auto-resolve dialog, which is still waiting below it.
                              Press(*list, guiplatform::IDCANCEL);
                          }
                  });
    listPoll.Start(50);
    bool stayed = false;
    WhenShown<CAutoResolveDlg>(
        "dlg277",
        [&](CAutoResolveDlg& dialog)
        {
            EXPECT_TRUE(Find<wxCheckBox>(dialog, IDC_AUTO_RESOLVE_AGAIN)->GetValue());
            // This press comes back only after the list was shown and declined, so stayed is read
            // at the moment when the dialog could have closed. The preview button then sends the
            // command.
            Press(dialog, guiplatform::IDOK);
            stayed = dialog.IsModal();
            Press(dialog, IDC_AUTO_RESOLVE_PREVIEW);
        });
    Select(Tree()->FindChangeItem(16));
    Command(ID_PENDING_AUTO_RESOLVE);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(stayed);
    // A count of one shows that the preview did not bring the list up a second time.
    EXPECT_EQ(lists, 1);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(Stats("f.txt")->m_Resolved);
    // -n makes this a preview, which is why f.txt keeps its marks, and -f takes in files that are
    // resolved already. The paths go out as f, g, while the list showed g, f.
    EXPECT_EQ(Resolves(), (std::vector<Args>{
                              {"resolve", "-am", "-n", "-f", "//depot/f.txt", "//depot/g.txt"}}));
    EXPECT_EQ(listed, (std::vector<wxString>{"//depot/g.txt", "//depot/f.txt"}));
}

// The waits are nested here: the command waits in the auto-resolve dialog, whose defaults button
// waits in the preferences. The choice made innermost has to reach the setting and then the radio
// button of the dialog that was open all along.
TEST_F(ResolveFixture, TheDefaultsButtonOpensTheResolvePreferencesAndFollowsThem)
{
    Start(true);
    // The preferences open at the resolve defaults; safe is chosen there.
    uint32_t shownPage = 0;
    wxTimer prefsPoll;
    prefsPoll.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       for (wxWindow* w : wxTopLevelWindows)
                           if (auto* prefs = dynamic_cast<COptionsTreeDlg*>(w);
                               prefs && prefs->IsModal())
                           {
                               prefsPoll.Stop();
                               shownPage = prefs->GetSelectedItem();
                               CQxOptionsPage* page = prefs->GetPage(IDD_PREF_PAGE_AUTO_RESOLVE);
                               ASSERT_TRUE(page && page->GetWindow());
                               ChooseRadio(*page->GetWindow(), IDC_PREF_RESOLVE_SAFE);
                               prefs->OnOK();
                           }
                   });
    bool safe = false;
    WhenShown<CAutoResolveDlg>(
        "dlg277",
        [&](CAutoResolveDlg& dialog)
        {
            // Started first, because the press on the next line does not return until the
            // preferences have closed. Read after that press, the radio button shows whether the
            // open dialog took up the new default.
            prefsPoll.Start(50);
            Press(dialog, IDC_AUTO_RESOLVE_DEFAULTS);
            safe = Find<wxRadioButton>(dialog, IDC_AUTO_RESOLVE_SAFE)->GetValue();
            // Ending with Cancel keeps the test to the setting alone, so no resolve may be sent.
            Press(dialog, guiplatform::IDCANCEL);
        });
    Select(File("a.txt"));
    Command(ID_PENDING_AUTO_RESOLVE);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(shownPage, IDD_PREF_PAGE_AUTO_RESOLVE);
    EXPECT_TRUE(safe);
    EXPECT_EQ(app.m_Settings.m_ResolveDefault.load(), 2);
    EXPECT_TRUE(Resolves().empty());
}

// The worker is waiting for the merge dialog's answer when the window closes. The close has to end
// the dialog without an answer, let the worker finish and then remove the window; if one of them
// went on waiting, a pump below would run out of time.
TEST_F(ResolveFixture, ClosingTheMainWindowWhileAWorkerWaitsEndsTheResolve)
{
    Start(true);
    bool shown = false;
    WhenShown<CMerge3Dlg>("Merge3Dlg",
                          [&](CMerge3Dlg& dialog)
                          {
                              shown = true;
                              // The merge's own counts: one change of each side.
                              EXPECT_EQ(dialog.GetResultStatus(),
                                        guiplatform::LoadStringResource(IDS_MERGE_STATUS_READY));
                              EXPECT_EQ(dialog.m_Chunks[3], 0);
                              EXPECT_TRUE(dialog.IsShownOnScreen());
                              SaveScreenshot("quorl-merge-dialog.png", &dialog);
                              // A forced close cannot be vetoed, and this one runs inside the
                              // event loop of the dialog that it has to end.
                              frame->Close(true);
                          });
    Select(Tree()->FindChangeItem(12));
    Command(ID_PENDING_RESOLVE);
    ASSERT_TRUE(PumpUntil([&] { return shown; }, 20000));
    // The dialog ends by itself, the worker wakes, the window goes.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // wxWidgets deletes closed top-level windows during idle processing, which pumping
            // events need not reach, so it is run by hand.
            wxTheApp->ProcessIdle();
            return g_pMainFrame.load() == nullptr;
        },
        20000));
    // The window is gone, so the fixture's pointer is cleared before anything can use it. The
    // checks that follow ask only the runner, the disk and the record of commands.
    frame = nullptr;
    EXPECT_TRUE(PumpUntil([] { return CQxCommandRunner::Get().Running() == 0; }, 10000));
    // No file was merged and the second never asked.
    EXPECT_EQ(Disk("a.txt"), "a\nb\nc\nd\n");
    EXPECT_EQ(Resolves(), (std::vector<Args>{{"resolve", "-o", "//depot/a.txt"}}));
}

// The same reply handler is reached in three ways: with previews that name no source, with one
// built by hand at revision 0, and with a real one from the server. The number of histories tells
// them apart, being 0, then 1, then 2.
TEST_F(ResolveFixture, TheSourceOfAPendingIntegration)
{
    Start();
    // A preview without a " - vs " line shows nothing and passes no key on.
    for (uint32_t reply : {WM_AUTORESOLVE_SAFE_DONE, WM_AUTORESOLVE_MERGE_DONE})
    {
        // This command was never given a lock key, so there is none to pass on, and the lock has
        // to be free still when the handler returns.
        auto preview = std::make_unique<CCmd_AutoResolve>();
        preview->GetStrList() = {L"/ws/d.txt - merging //depot/e.txt#1"};
        frame->SetStatusBarText("busy");
        Tree()->OnSourceDone(std::move(preview), reply);
        EXPECT_TRUE(LockFree());
    }
    EXPECT_TRUE(dialogs->histories.empty());

    // Revision 0 behind the path runs the history with -1.
    int key = 0;
    // Takes the lock as a real preview would have and hands its key to the command, so that the
    // handler has one to pass on. If the key were not given back in the end, the wait for Settled
    // below would fail.
    ASSERT_TRUE(app.GetServerLock(key));
    auto preview = std::make_unique<CCmd_AutoResolve>();
    preview->Init(Tree()->GetBusTarget(), true, true, key);
    preview->GetStrList() = {L"/ws/d.txt - vs   //depot/e.txt#0"};
    Tree()->OnSourceDone(std::move(preview), WM_AUTORESOLVE_MERGE_DONE);
    ASSERT_TRUE(PumpUntil([&] { return !dialogs->histories.empty(); }, 20000));
    EXPECT_EQ(dialogs->histories[0], (std::pair<std::wstring, int>{L"//depot/e.txt", -1}));
    ASSERT_TRUE(Settled());

    // From the menu: the server's preview names the source.
    Select(File("d.txt"));
    Command(ID_PENDING_INTEG_SOURCE_HISTORY);
    ASSERT_TRUE(PumpUntil([&] { return dialogs->histories.size() == 2; }, 20000));
    // The depot has d.txt integrated from e.txt up to revision 1, and that number comes through
    // unchanged; it was 0 that turned into -1.
    EXPECT_EQ(dialogs->histories[1], (std::pair<std::wstring, int>{L"//depot/e.txt", 1}));
    // -at accepts theirs, but -n keeps it a preview, so asking for the source leaves d.txt
    // unresolved, as the last check shows.
    EXPECT_EQ(Resolves().back(), (Args{"resolve", "-at", "-n", "-f", "//depot/d.txt"}));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Stats("d.txt")->m_Unresolved);
}

// With realHistory each opening is both recorded and shown, so the number of histories tells a
// reload from the first window: 1 before it and 2 after.
TEST_F(ResolveFixture, TheSourceHistoryWindowReloadsItsOwnFile)
{
    Start();
    dialogs->realHistory = true;
    auto shown = []
    {
        // A closed window can stay in the list of top-level windows until idle time deletes it.
        // Leaving out hidden windows and those in wxPendingDelete keeps the old history from
        // passing for the new one.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* h = dynamic_cast<CHistoryDlg*>(w);
                h && h->IsShown() && !wxPendingDelete.Member(h))
                return h;
        return static_cast<CHistoryDlg*>(nullptr);
    };
    Select(File("d.txt"));
    Command(ID_PENDING_INTEG_SOURCE_HISTORY);
    CHistoryDlg* history = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (history = shown()) != nullptr; }, 20000));
    EXPECT_EQ(history->GetFileName(), L"//depot/e.txt");
    // A reload fetches the source's history again, not the depot pane's
    // selection.
    history->m_bReload = true;
    // Closing with m_bReload set is what brings about the reload. The old window goes and another
    // one opens, so the old pointer must not be used after this line; it is set anew below.
    history->Close();
    ASSERT_TRUE(PumpUntil([&] { return dialogs->histories.size() == 2; }, 20000));
    EXPECT_EQ(dialogs->histories[1].first, L"//depot/e.txt");
    ASSERT_TRUE(PumpUntil([&] { return (history = shown()) != nullptr; }, 20000));
    history->Close();
    ASSERT_TRUE(PumpUntil([&] { return shown() == nullptr; }, 5000));
    ASSERT_TRUE(Settled());
}

// The source's file information comes back to the pane, which shows it
// beside itself; the program goes on and the window goes when closed.
TEST_F(ResolveFixture, TheSourcesFileInformationLeavesTheProgramRunning)
{
    Start();
    Select(File("d.txt"));
    Command(ID_PENDING_INTEG_SOURCE_INFO);
    ASSERT_TRUE(PumpUntil([&] { return !dialogs->fileInfos.empty(); }, 20000));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(dialogs->fileInfos[0].depotPath, L"//depot/e.txt");
    EXPECT_EQ(dialogs->fileInfos[0].headRev, L"1");
    // The reply has left the pane's work list, and the checks after it show that neither a message
    // box nor a quit came along with it.
    EXPECT_TRUE(Tree()->m_WorkList.empty());
    EXPECT_EQ(g_pMainFrame.load(), frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(app.m_ServerState.IsQuitting());
    EXPECT_TRUE(boxes.empty());
    // A weak reference turns null when its window is destroyed, so it can tell a window that is
    // really gone from one that was only closed.
    wxWeakRef<wxWindow> shown;
    // The parent is compared as well as the name, since the window has to belong to the pane and
    // not to the frame.
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetName() == "FileInfoDlg" && w->GetParent() == Tree()) shown = w;
    ASSERT_TRUE(shown);
    SaveScreenshot("pending-source-file-info.png", shown);
    shown->Close();
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            wxTheApp->ProcessIdle();
            return !shown;
        },
        5000));
    EXPECT_EQ(g_pMainFrame.load(), frame);
}

// One command on the default changelist brings up two merge dialogs, for util.h from the sync and
// for tool.py from its integration. The same answer serves both, so the timer has to go on after
// the first.
TEST_F(ResolveFixture, AfterASyncTheDemosFilesMergeThroughTheThreeWayDialog)
{
    Open();
    frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
    StartDemoServer();
    app.SetClientRoot(std::wstring(home.begin(), home.end()) + L"/ws");
    {
        // util.h is edited at #1 while #2 is the head: the sync leaves it
        // to resolve beside the tool's pending integration.
        CCmd_Get sync;
        sync.Init(0, false);
        std::vector<std::wstring> files = {L"//depot/src/util.h"};
        // The sync has to be through before the reload, which then finds util.h already marked as
        // unresolved.
        ASSERT_TRUE(sync.Run(files, nullptr, false));
    }
    Reload();
    const wxTreeItemId util = Tree()->FindFileItem(L"//depot/src/util.h");
    const wxTreeItemId tool = Tree()->FindFileItem(L"//depot/tool/tool.py");
    ASSERT_TRUE(util.IsOk() && tool.IsOk());
    ASSERT_TRUE(Tree()->GetFile(util)->m_Unresolved);
    int shown = 0;
    WhenShown<CMerge3Dlg>(
        "Merge3Dlg",
        [&](CMerge3Dlg& dialog)
        {
            ++shown;
            // Accept on the merge result, as it opens.
            wxWindow* accept = dialog.FindWindow(guiplatform::CommandIds::ToWx(IDC_MERGE_ACCEPT));
            ASSERT_NE(accept, nullptr);
            wxCommandEvent click(wxEVT_BUTTON, accept->GetId());
            click.SetEventObject(accept);
            accept->GetEventHandler()->ProcessEvent(click);
        },
        true);
    Select(Tree()->m_DefaultItem);
    // From the menu bar, as the program reaches it.
    Tree()->SetFocus();
    EXPECT_TRUE(PumpPending()) << "the focus change handled";
    // This enters by the frame, while Command sends its event straight to the tree, so the frame's
    // passing on of the command is tested too. The focus was put into the tree beforehand for this
    // route.
    ASSERT_TRUE(frame->ProcessCommand(guiplatform::CommandIds::ToWx(ID_PENDING_RESOLVE)));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Disk("depot/src/util.h"),
              "#pragma once\n/* util: x + 1 */\nint util(int);\n/* util(x) is x + 1 */\n");
    EXPECT_EQ(Disk("depot/tool/tool.py"), "print('tool 2')\nprint('run from the depot')\n");
    EXPECT_TRUE(Tree()->GetFile(util)->m_Resolved && Tree()->GetFile(tool)->m_Resolved);
    EXPECT_EQ(Tree()->GetKindImage(Tree()->m_DefaultItem), CDeltaTreeCtrl::kImageMyChange);
}

// The number of dialogs opened so far tells the timer which file it has: 1 is b.txt and is
// cancelled, 2 is a.txt and 3 is d.txt, and both of these are accepted. The order of the names in
// the loop is therefore part of the script.
TEST_F(ResolveFixture, TheResolveDialogsAcceptTheirsAfterAskingAndTheNextFileComes)
{
    Start(true);
    // The two-way and three-way merges have a default each, and both are needed: the timer checks
    // that every dialog opens on theirs, and d.txt opens the two-way one.
    app.m_Settings.SetResolve2wayDefault(1);
    app.m_Settings.SetResolve3wayDefault(1);
    std::vector<std::wstring> asked;
    // The hook gives its Yes at once, so the timer never has to find and answer a message box on
    // top of the merge dialog.
    guiplatform::SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned)
        {
            asked.push_back(text.ToStdWstring());
            return int(guiplatform::IDYES);
        });
    // Each dialog opens on theirs and accepts it; the first one also
    // skips once through Cancel, so the file stays unresolved.
    std::vector<std::string> opened;
    WhenShown<CMergeDlgBase>(
        "",
        [&](CMergeDlgBase& dialog)
        {
            opened.push_back(dialog.GetName().ToStdString());
            EXPECT_EQ(dialog.GetSide(), CMergeDlgBase::kTheirs);
            const bool skip = opened.size() == 1;
            const int id = skip ? wxID_CANCEL : guiplatform::CommandIds::ToWx(IDC_MERGE_ACCEPT);
            wxWindow* button = dialog.FindWindow(id);
            ASSERT_NE(button, nullptr);
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
        },
        true);
    // b.txt and a.txt merge three-way; d.txt has no base: two-way.
    for (const char* name : {"b.txt", "a.txt", "d.txt"})
    {
        Select(File(name));
        Command(ID_PENDING_RESOLVE);
        ASSERT_TRUE(Settled()) << name;
    }
    // Nothing is left to answer, and the handler refers to opened on this stack, so the timer is
    // stopped while that still exists.
    poll.Stop();
    EXPECT_EQ(opened, (std::vector<std::string>{"Merge3Dlg", "Merge3Dlg", "Merge2Dlg"}));
    // The skipped file keeps its content; theirs replaced the others.
    EXPECT_EQ(Disk("b.txt"), "x\ny\nz\n");
    EXPECT_TRUE(Stats("b.txt")->m_Unresolved);
    // Theirs is taken whole. The line "d", which a.txt had only in the workspace, is lost here,
    // while a merged result keeps it.
    EXPECT_EQ(Disk("a.txt"), "a\nB\nc\n");
    EXPECT_TRUE(Stats("a.txt")->m_Resolved);
    EXPECT_EQ(Disk("d.txt"), "e\n");
    EXPECT_TRUE(Stats("d.txt")->m_Resolved);
    // Theirs was asked about in both dialogs that accepted it: a.txt has
    // a change of its own.
    const std::wstring question =
        guiplatform::LoadStringResource(IDS_MERGE_ACCEPT_THEIRS_ASK).ToStdWstring();
    // Two and not three, since the cancelled b.txt never got as far as accepting.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), question), 2);
}

// One answer function serves three kinds of dialog, told apart by type and name: the resolve
// options, the three-way merge and the two-way merge. The first accept of settings.ini is refused
// and its second taken; diagram.bin then goes through with one.
TEST_F(ResolveFixture, TheDemosConflictAsksBeforeItsMarkersAndItsBinaryFileMergesTwoWays)
{
    Open();
    frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
    StartDemoServer();
    app.SetClientRoot(std::wstring(home.begin(), home.end()) + L"/ws");
    {
        // Both are edited at #1 while #2 is the head.
        CCmd_Get sync;
        sync.Init(0, false);
        std::vector<std::wstring> files = {L"//depot/work/..."};
        ASSERT_TRUE(sync.Run(files, nullptr, false));
    }
    Reload();
    const wxTreeItemId settings = Tree()->FindFileItem(L"//depot/work/settings.ini");
    const wxTreeItemId diagram = Tree()->FindFileItem(L"//depot/work/diagram.bin");
    ASSERT_TRUE(settings.IsOk() && diagram.IsOk());
    ASSERT_TRUE(Tree()->GetFile(settings)->m_Unresolved && Tree()->GetFile(diagram)->m_Unresolved);
    std::vector<std::wstring> asked;
    // Begins as No and is turned to Yes by the timer after the first accept, so the hook gives
    // both answers to the same question in turn.
    int answer = guiplatform::IDNO;
    guiplatform::SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned)
        {
            asked.push_back(text.ToStdWstring());
            return answer;
        });
    std::vector<std::string> opened;
    wxString conflicts, status;
    bool stayed = false;
    WhenShown<wxDialog>(
        "",
        [&](wxDialog& dialog)
        {
            // The binary file's resolve options: as they are.
            if (dynamic_cast<CResolveFlagsDlg*>(&dialog))
            {
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                ok.SetEventObject(dialog.FindWindow(wxID_OK));
                dialog.GetEventHandler()->ProcessEvent(ok);
                return;
            }
            if (!dynamic_cast<CMergeDlgBase*>(&dialog)) return;
            opened.push_back(dialog.GetName().ToStdString());
            if (dialog.GetName() == "Merge3Dlg")
            {
                if (wxWindow* count =
                        dialog.FindWindow(guiplatform::CommandIds::ToWx(IDC_MERGE_CONFLICT_CHUNKS)))
                    conflicts = count->GetLabel();
                if (auto* text = Find<wxTextCtrl>(dialog, IDC_MERGE_RESULT_STATUS))
                    status = text->GetValue();
                // The result holds the markers: No keeps the dialog, Yes takes it.
                Press(dialog, IDC_MERGE_ACCEPT);
                // Read between the two accepts, when the first has come back with No: the dialog
                // must still be modal here for the second one to mean anything.
                stayed = dialog.IsModal();
                answer = guiplatform::IDYES;
            }
            // For settings.ini this is the second accept, now answered with Yes; for diagram.bin
            // it is the only one.
            Press(dialog, IDC_MERGE_ACCEPT);
        },
        true);
    for (const wxTreeItemId& file : {settings, diagram})
    {
        Select(file);
        Command(ID_PENDING_RESOLVE);
        ASSERT_TRUE(Settled());
    }
    poll.Stop();
    // The hook refers to asked and answer on this stack, so it is taken out before they go.
    guiplatform::SetMessageBoxHook(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"Merge3Dlg", "Merge2Dlg"}));
    EXPECT_EQ(conflicts, "1");
    EXPECT_EQ(status, guiplatform::LoadStringResource(IDS_MERGE_STATUS_CONFLICTS));
    EXPECT_TRUE(stayed);
    const std::wstring markers =
        guiplatform::LoadStringResource(IDS_MERGE_ACCEPT_MARKERS_ASK).ToStdWstring();
    // Both questions come from settings.ini, one for each accept; diagram.bin adds none.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), markers), 2);
    // The result as merged, both sides' line between the markers.
    const std::string merged = Disk("depot/work/settings.ini");
    EXPECT_NE(merged.find("colour=green\n"), std::string::npos) << merged;
    EXPECT_NE(merged.find("colour=red\n"), std::string::npos) << merged;
    EXPECT_NE(merged.find(">>>> ORIGINAL "), std::string::npos) << merged;
    EXPECT_TRUE(Tree()->GetFile(settings)->m_Resolved && Tree()->GetFile(diagram)->m_Resolved);
    // The server took the result as merged.
    std::stringstream log;
    // Copies the server's record whole into a string, to be searched for a field and its value
    // parted by tabs.
    log << std::ifstream(home + "/record").rdbuf();
    EXPECT_NE(log.str().find("\tmergeHow\tmerged"), std::string::npos);
}

// Before files of two encodings go to an external program the user is asked, and No has to leave
// things as they were: the dialog open, the file unresolved and one question put.
TEST_F(ResolveFixture, AFileOpenedAsUtf16OverTextRevisionsAsksBeforeTheMergeProgram)
{
    // m.txt's revisions are text; the workspace opened it as utf16.
    const char* const depot = R"({"users": [{"name": "alice"}],
      "clients": [{"name": "ws", "owner": "alice", "root": "@ROOT@", "view": ["//depot/... //ws/..."],
                   "have": "head"}],
      "changes": [
        {"change": 1, "user": "alice", "client": "ws", "files": [{"path": "//depot/m.txt", "content": "x\ny\n"}]},
        {"change": 2, "user": "alice", "client": "ws", "files": [{"path": "//depot/m.txt", "content": "x\nY\n"}]}],
      "opened": [{"client": "ws", "path": "//depot/m.txt", "type": "utf16", "have": 1,
                  "resolveFrom": [1, 2]}]})";
    Open();
    frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
    StartServer(19, depot);
    std::filesystem::create_directories(home + "/ws");
    {
        // x, y, mine in UTF-16 with its byte order mark.
        std::ofstream out(home + "/ws/m.txt", std::ios::binary);
        // The length is given because the text holds null bytes, at which a plain literal would
        // end: 2 bytes for the mark and 18 for nine characters of two bytes each. The escape for
        // fe ends by itself, since the x after it is no hex digit.
        out << std::string("\xff\xfex\0\n\0y\0\n\0m\0i\0n\0e\0\n\0", 20);
    }
    app.SetClientRoot(std::wstring(home.begin(), home.end()) + L"/ws");
    app.m_Settings.SetMergeAppInternal(0);
    // Gives the dialog's tool button an external program to ask about, in place of the internal
    // merge switched off above.
    app.m_Settings.SetMergeApp(L"/bin/false");
    Reload();
    ASSERT_TRUE(Stats("m.txt") && Stats("m.txt")->m_Unresolved);
    std::vector<std::wstring> asked;
    guiplatform::SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned)
        {
            asked.push_back(text.ToStdWstring());
            return int(guiplatform::IDNO);
        });
    int shown = 0;
    WhenShown<CMerge3Dlg>("Merge3Dlg",
                          [&](CMerge3Dlg& dialog)
                          {
                              ++shown;
                              // No: the program does not run and the dialog stays.
                              Press(dialog, IDC_MERGE_RUN_TOOL);
                              EXPECT_TRUE(dialog.IsModal());
                              // Cancel ends the dialog; without it the command would go on waiting
                              // and Settled would fail.
                              wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
                              cancel.SetEventObject(dialog.FindWindow(wxID_CANCEL));
                              dialog.GetEventHandler()->ProcessEvent(cancel);
                          });
    Select(File("m.txt"));
    Command(ID_PENDING_RESOLVE);
    ASSERT_TRUE(Settled());
    guiplatform::SetMessageBoxHook(nullptr);
    EXPECT_EQ(shown, 1);
    // Comparing the whole list shows that this was the only question, so leaving through Cancel
    // asked nothing more.
    EXPECT_EQ(asked,
              (std::vector<std::wstring>{
                  guiplatform::LoadStringResource(IDS_MERGE_MIXED_ENCODINGS).ToStdWstring()}));
    EXPECT_TRUE(Stats("m.txt")->m_Unresolved);
}
