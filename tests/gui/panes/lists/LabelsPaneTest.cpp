// The labels pane against the demo server: the exact owner filter and
// the labels without an owner, a user change under the current-user
// filter, the file filter on old and new servers, saved forms (a listed
// name updates its row, a new name gets one), the owner sort, a label's
// files listed into the status pane, and the operations on a label's
// files: its two dialogs, the commands they run and the drops of depot
// files.
#include "CDepotTreeCtrl.h"
#include "CDepotView.h"
#include "CDiff2ObjsDlg.h"
#include "CLabelAddReplace.h"
#include "CLabelDelSync.h"
#include "CLabelListCtrl.h"
#include "CLabelView.h"
#include "CQxFrameDialogs.h"
#include "CQxLabel.h"
#include "CQxListBox.h"
#include "CQxLivePaneOperations.h"
#include "CReviewList.h"
#include "CStatusView.h"
#include "CommandIds.h"
#include "PlainSpecSheet.h"
#include "panes/pending/PendingFixture.h"

#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

using guiplatform::FormatStringResource;
using guiplatform::LoadStringResource;
using guiplatform::CommandIds::ToWx;

namespace
{
// Runs the labels pane in a real main window against the demo server and checks the rows, the
// stored settings and the commands the server received. LabelsFixture opens the pane and supplies
// the waits; LabelFilesFixture adds a probe that answers for the depot selection, and helpers for
// the two dialogs that work on a label's files. A test sets fields of the list or sends it a menu
// command, pumps events until the load, form or dialog has settled, and only then reads the
// result. The form factory and the menu hook are shared by the whole process, so a test that
// installs one removes it again.
struct LabelsFixture : PendingFixture
{
    // The order matters: the live operations are in place before the server starts, and the
    // window's own start-up commands end before the pane is shown. The level is set before
    // OnViewLabels, so the pane's first load already goes by level 19.
    void OpenLive()
    {
        Open();
        frame->SetPaneOperations(std::make_unique<CQxLivePaneOperations>(*frame));
        StartDemoServer();
        ASSERT_TRUE(
            PumpUntil([&] { return LockFree() && CQxCommandRunner::Get().Running() == 0; }, 20000));
        app.m_ServerState.m_ServerLevel.store(19);
        frame->OnViewLabels();
        ASSERT_TRUE(WaitLoaded());
    }
    // The cast is not checked, so the index has to be that of the labels pane.
    CLabelListCtrl* List() { return static_cast<CLabelView*>(frame->GetRightPane(1))->GetList(); }
    // State 1 means a load is running. Any other state passes, including 0 for an emptied list, so
    // this tells that the pane is at rest, not that it has rows. The free lock, the idle runner
    // and the empty event queue make sure that no reply is still on its way.
    bool WaitLoaded()
    {
        return PumpUntil(
            [&]
            {
                return List()->m_nLoadState != 1 && LockFree() &&
                       CQxCommandRunner::Get().Running() == 0 && NoEventsPending();
            },
            20000);
    }
    // An ASSERT in a helper leaves only the helper. After a timed-out load the test goes on and
    // its own checks run against whatever the list then holds.
    void Reload()
    {
        List()->RefreshList();
        ASSERT_TRUE(WaitLoaded());
    }
    // The list's handler has run when this returns, but the server commands it started have not
    // finished, so callers still have to wait.
    void Command(uint32_t id)
    {
        wxCommandEvent e(wxEVT_MENU, ToWx(id));
        e.SetEventObject(List());
        List()->GetEventHandler()->ProcessEvent(e);
    }
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> out;
        for (int r = 0; r < List()->GetRowCount(); ++r)
            out.push_back(List()->GetRowText(r, 0));
        return out;
    }
    // The command name stays in front of the arguments, so a plain load reads as {"labels"}.
    std::vector<std::vector<std::string>> LabelsSent()
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : Sent())
            if (!c.empty() && c[0] == "labels") out.push_back(c);
        return out;
    }
};
} // namespace

TEST_F(LabelsFixture, TheOwnerFilterComparesExactlyAndKeepsOwnerlessLabelsOnRequest)
{
    OpenLive();
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"bob-snapshot", L"legacy", L"release-1.0",
                                                  L"release-1.1"}));
    EXPECT_TRUE(List()->m_SawNoOwner) << "the load met a label without an owner";
    EXPECT_EQ(List()->GetCaption(), LoadStringResource(IDS_LABEL_TYPE_NAME));
    SaveScreenshot("quorl-labels-pane.png", frame);
    // The demo server has two labels of the current user, one of bob and one, legacy, without an
    // owner. Asking for one's own labels gives two, and with noOwner three. "Bob" gives none,
    // because the owner is compared with its case.
    struct Case
    {
        const char* what;
        int flags;
        const wchar_t* owner;
        bool noOwner;
        std::vector<std::wstring> shown;
    } cases[] = {
        {"mine", CLabelListCtrl::kOwnerMe, L"", false, {L"release-1.0", L"release-1.1"}},
        {"mine and none",
         CLabelListCtrl::kOwnerMe,
         L"",
         true,
         {L"legacy", L"release-1.0", L"release-1.1"}},
        {"bob", CLabelListCtrl::kOwnerNamed, L"bob", false, {L"bob-snapshot"}},
        {"Bob is not bob", CLabelListCtrl::kOwnerNamed, L"Bob", false, {}},
    };
    for (const Case& c : cases)
    {
        List()->m_OwnerFilterFlags = c.flags;
        List()->m_OwnerFilter = c.owner;
        List()->m_IncludeNoOwner = c.noOwner;
        Reload();
        EXPECT_EQ(Names(), c.shown) << c.what;
    }
    // The last case left "Bob" in the filter, and the caption is built from it, so this check has
    // to come before the filter changes below.
    EXPECT_EQ(List()->UpdateCaption(), FormatStringResource(IDS_LABEL_CAPTION_OWNER, {"Bob"}));

    // With the current user's labels, a user change empties the list; the
    // next showing loads it again.
    List()->m_OwnerFilterFlags = CLabelListCtrl::kOwnerMe;
    List()->m_IncludeNoOwner = false;
    Reload();
    // The user is changed in the settings first; the message then tells the list about it. Its
    // rows belong to the previous user, so it must drop them. Post returns before the message is
    // handled, hence the wait.
    app.m_Settings.SetUser(L"bob", false, false, false);
    bus->Post(List()->GetBusTarget(), WM_USER_CHANGED, 0, 0);
    EXPECT_TRUE(
        PumpUntil([&] { return List()->m_nLoadState == 0 && List()->GetRowCount() == 0; }, 10000))
        << "the list emptied: load state " << List()->m_nLoadState << ", " << List()->GetRowCount()
        << " rows";
    // Another pane is shown first, so that OnViewLabels really brings the labels pane back, which
    // is what starts the new load.
    frame->SwitchRightPane(0);
    frame->OnViewLabels();
    // State 2, a finished load, is awaited first. WaitLoaded alone could return at once, since the
    // emptied list is in state 0 and nothing may be running yet.
    ASSERT_TRUE(PumpUntil([&] { return List()->m_nLoadState == 2; }, 20000));
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"bob-snapshot"}));

    // Clearing the owner filter stores it and lists every label.
    Command(ID_PANE_FILTER_CLEAR_A);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(app.m_Settings.m_LabelFilterByOwnerFlag.load(), 0);
}

TEST_F(LabelsFixture, TheFileFilterGoesToNewServersAndIsDroppedByOldOnes)
{
    OpenLive();
    // The whole text, comma included, goes to the server as a single argument, and the server
    // picks the labels: only release-1.1 comes back.
    List()->m_FileFilter = {L"//depot/src/util.c#have,have"};
    Reload();
    ASSERT_FALSE(LabelsSent().empty());
    EXPECT_EQ(LabelsSent().back(),
              (std::vector<std::string>{"labels", "//depot/src/util.c#have,have"}));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"release-1.1"}));
    EXPECT_EQ(List()->UpdateCaption(), LoadStringResource(IDS_LABEL_CAPTION_FILES));
    // A level-10 server lists no labels by file: the filter goes at once.
    app.m_ServerState.m_ServerLevel.store(10);
    List()->RefreshList();
    // No events are pumped between the refresh and this check, so the filter must go inside
    // RefreshList itself, before the command is built.
    EXPECT_TRUE(List()->m_FileFilter.empty());
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(LabelsSent().back(), (std::vector<std::string>{"labels"}));
    EXPECT_EQ(List()->GetCaption(), LoadStringResource(IDS_LABEL_TYPE_NAME));
}

TEST_F(LabelsFixture, SavedFormsUpdateTheirRowOrAddOneAndOwnersSortInAnyCase)
{
    // The lambda takes the main window when a form is opened, not here, so the factory can be
    // installed before OpenLive creates the window.
    SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                        { return new PlainSpecSheet(g_pMainFrame.load()); });
    OpenLive();
    auto openForm = [&]
    {
        EXPECT_TRUE(PumpUntil([&] { return List()->IsLabelFormOpen(); }, 20000));
        return dynamic_cast<PlainSpecSheet*>(List()->m_pEditWindow);
    };
    // Fails when the text to replace is not in the form, so that no unchanged form passes as a
    // saved one. After the form has closed, pending events run as well, to let the list take in
    // the saved label before its rows are read.
    auto store = [&](PlainSpecSheet* sheet, const wxString& from, const wxString& to)
    {
        wxString form = sheet->GetTextBox()->GetValue();
        EXPECT_TRUE(form.Replace(from, to)) << from;
        sheet->GetTextBox()->SetValue(form);
        sheet->Store();
        EXPECT_TRUE(PumpUntil([&] { return !List()->IsLabelFormOpen() && LockFree(); }, 20000));
        EXPECT_TRUE(PumpPending());
    };
    const size_t loads = LabelsSent().size();
    // A new label saved under a listed name updates that row.
    Command(ID_LABEL_NEW);
    PlainSpecSheet* sheet = openForm();
    ASSERT_NE(sheet, nullptr);
    // The new form comes with a placeholder name, which is replaced by a listed one. The count
    // therefore stays at four, and the row's last column takes over the new form's description.
    store(sheet, CLabelListCtrl::kNewSpecName, "release-1.0");
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(List()->GetRowText(List()->FindInList("release-1.0"), 4), L"Created by alice.");
    // An edited label renamed by its form gets a row of its own.
    List()->SelectRow(List()->FindInList("release-1.1"), true);
    Command(ID_LABEL_EDIT);
    sheet = openForm();
    ASSERT_NE(sheet, nullptr);
    // The field name is part of the searched text, so only the label's name changes and not other
    // mentions of it. Saving under a new name leaves the old label alone: four rows become five.
    store(sheet, "Label:\trelease-1.1", "Label:\trelease-2.0");
    EXPECT_EQ(Names().size(), 5u);
    EXPECT_EQ(List()->GetSelectedItemText(), "release-2.0");
    EXPECT_EQ(LabelsSent().size(), loads) << "no reload";
    SetSpecSheetFactory(nullptr);

    struct Case
    {
        const wchar_t *a, *b;
        int sign;
    } cases[] = {{L"alice", L"Bob", -1}, {L"Bob", L"alice", 1}, {L"ALICE", L"alice", 0}};
    // The signs in the table are those of an ascending sort.
    List()->m_bSortAscending = true;
    for (const Case& c : cases)
    {
        CQxLabel a, b;
        a.Create(L"x", c.a, L"", L"", L"");
        b.Create(L"y", c.b, L"", L"", L"");
        // The list takes its items as addresses turned into integers, so both labels must live
        // through the call. Column 1 is the owner. The names x and y differ, yet "ALICE" and
        // "alice" give 0, so equal owners are not ordered by name here.
        const int r = List()->CompareItems(uintptr_t(&a), uintptr_t(&b), 1);
        // Only the sign of a comparison counts, and this reduces any value to it: 5 gives 1, -3
        // gives -1 and 0 stays 0.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << wxString(c.a) << " " << wxString(c.b);
    }
}

TEST_F(LabelsFixture, ALabelsFilesGoToTheStatusPane)
{
    // With 0 the files are listed in the status pane instead of a dialog, which would leave this
    // test waiting for lines that never come.
    app.m_Settings.SetLabelFilesInDialog(0);
    OpenLive();
    List()->SelectRow(List()->FindInList("release-1.0"), true);
    Command(ID_LABEL_LIST_FILES);
    const std::wstring done =
        FormatStringResource(IDS_LABEL_FILE_COUNT, {"release-1.0", "2"}).ToStdWstring();
    CStatusView* status = frame->GetStatusPane();
    auto has = [&](const std::wstring& text)
    {
        for (int r = 0; r < status->GetRowCount(); ++r)
            if (status->GetRowText(r) == text) return true;
        return false;
    };
    // The count line closes the listing, so once it is there the file lines can be counted.
    ASSERT_TRUE(PumpUntil([&] { return has(done); }, 20000));
    int files = 0;
    // A search from the back that may start only at position 0 tests for a prefix. The comparison
    // yields 0 or 1, so the sum is the number of matching lines.
    for (int r = 0; r < status->GetRowCount(); ++r)
        files += status->GetRowText(r).rfind(L"release-1.0: //depot/", 0) == 0;
    EXPECT_EQ(files, 2);
}

namespace
{
// The compare dialog answered with a second label, unseen.
struct SecondLabel : wxModalDialogHook
{
    // wxWidgets calls this before it shows a modal dialog. Any result but wxID_NONE becomes the
    // result of ShowModal and the dialog stays unseen. Here the second name is filled in as a user
    // would do, after the first has been noted.
    int Enter(wxDialog* dialog) override
    {
        auto* d = dynamic_cast<CDiff2ObjsDlg*>(dialog);
        // Any other dialog is cancelled, so an unexpected one makes the test fail instead of
        // holding it up.
        if (!d) return wxID_CANCEL;
        first = d->m_Name1;
        d->m_Name2 = "release-1.1";
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    wxString first;
};
} // namespace

TEST_F(LabelsFixture, ComparingTwoLabelsRunsTheQuickDiffOverTheWholeDepot)
{
    app.m_Settings.SetDiff2InDialog(0);
    OpenLive();
    SecondLabel hook;
    // The hook is needed only while the command runs, because the compare dialog is asked for
    // inside that call. It is taken out directly afterwards, so later dialogs are not answered by
    // it.
    hook.Register();
    List()->SelectRow(List()->FindInList("release-1.0"), true);
    Command(ID_LABEL_COMPARE);
    hook.Unregister();
    EXPECT_EQ(hook.first, "release-1.0") << "the selected label comes first";
    auto sent = [&]
    {
        for (const auto& c : Sent())
            if (c ==
                std::vector<std::string>{"diff2", "-q", "//...@release-1.0", "//...@release-1.1"})
                return true;
        return false;
    };
    EXPECT_TRUE(PumpUntil([&] { return sent() && LockFree(); }, 20000));
    // The differing files are shown (quick-check lines in the status pane
    // or the depot pane's box).
    CStatusView* status = frame->GetStatusPane();
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            for (const auto& b : boxes)
                if (b.find(L"//depot/src/main.c") != std::wstring::npos) return true;
            for (int r = 0; r < status->GetRowCount(); ++r)
                if (status->GetRowText(r).find(L"//depot/src/main.c#2") != std::wstring::npos)
                    return true;
            return false;
        },
        20000));
}

TEST(LabelDialogs, FileListsAreCutAfterTheRevisionAndTakeTheChosenSuffix)
{
    using D = CLabelAddReplace;
    // Three shapes of row: a path with revision, type and change text, a path with a revision
    // only, and a bare path. The text after the first blank must never reach the server.
    const std::vector<std::wstring> rows = {L"//depot/a.c#3 (text) change 7 edit", L"//depot/b.c#2",
                                            L"//depot/c.c"};
    // Each case fills in more than its mode uses, to show that the rest is ignored: all files
    // takes neither the rows nor the typed 4, and no revision takes neither "9" nor "x". Typed
    // values lose blanks and marks in front, however many: " # 4" becomes "#4" and "@
    // @release-1.0" becomes "@release-1.0".
    struct Case
    {
        const char* what;
        int scope, mode;
        const wchar_t *revision, *at;
        std::vector<std::wstring> want;
    } cases[] = {
        {"all files, whatever is listed", D::kScopeAll, D::kRevisionNumber, L"4", L"", {L"//..."}},
        {"no revision",
         D::kScopeListed,
         D::kNoRevision,
         L"9",
         L"x",
         {L"//depot/a.c#3", L"//depot/b.c", L"//depot/c.c"}},
        {"a number typed with its mark and blanks",
         D::kScopeAdd,
         D::kRevisionNumber,
         L" # 4",
         L"",
         {L"//depot/a.c#3#4", L"//depot/b.c#4", L"//depot/c.c#4"}},
        {"an @ value typed with its mark and blanks",
         D::kScopeListed,
         D::kRevisionAt,
         L"",
         L"@ @release-1.0",
         {L"//depot/a.c#3@release-1.0", L"//depot/b.c@release-1.0", L"//depot/c.c@release-1.0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(D::BuildFileList(c.scope, c.mode, c.revision, c.at, rows), c.want) << c.what;

    // The depot selection's index names what the plain spec list names.
    const CLabelDelSync::SpecIndex index({L"//depot/src/...", L"//depot/README.txt"});
    // A path is compared without its revision and the text after it. "//depot/src/..." covers
    // files at any depth below that folder but not "//depot/srcs", since the slash counts; a spec
    // without dots names exactly one file, so "README.txt.bak" does not match.
    struct Match
    {
        const wchar_t* path;
        bool named;
    } matches[] = {{L"//depot/src/main.c#1 (text) change 3 add", true},
                   {L"//depot/src/deep/x.c#2", true},
                   {L"//depot/README.txt#1", true},
                   {L"//depot/README.txt.bak#1", false},
                   {L"//depot/srcs/a.c#1", false},
                   {L"//depot/doc/manual.txt#1", false}};
    for (const Match& m : matches)
        EXPECT_EQ(index.Matches(m.path), m.named) << wxString(m.path);
    EXPECT_TRUE(CLabelDelSync::SpecIndex({L"//..."}).Matches(L"//other/x#1"));
}

namespace
{
// The depot pane as the labels pane asks it: its selection, and the
// drop points it is told.
struct DepotProbe : wxWindow
{
    // The window only has to receive messages, so it stays hidden. As a child of the frame it is
    // destroyed with it.
    explicit DepotProbe(wxWindow* parent) : wxWindow(parent, wxID_ANY)
    {
        Hide();
        Bind(wxEVT_QX_MESSAGE,
             [this](guiplatform::QxMessageEvent& e)
             {
                 switch (e.GetMessage())
                 {
                 // The asker passes the address of its own vector; the probe fills it and returns
                 // the same address.
                 case WM_GET_DEPOT_SELECTION:
                     *reinterpret_cast<std::vector<std::wstring>*>(e.GetWParam()) = specs;
                     e.SetResult(intptr_t(e.GetWParam()));
                     break;
                 case WM_GET_DEPOT_SELCOUNT:
                     e.SetResult(intptr_t(specs.size()));
                     break;
                 // The list tells the drag's source where the drop fell. The values are only kept
                 // here, and the drop test hands them on to the real depot tree.
                 case WM_DROP_POINT:
                     dropKind = e.GetWParam();
                     dropPoint = e.GetLParam();
                     e.SetResult(0);
                     break;
                 default:
                     // Other messages are passed on, so the window keeps its usual handling for
                     // them.
                     e.Skip();
                 }
             });
    }
    std::vector<std::wstring> specs;
    uintptr_t dropKind = 0;
    intptr_t dropPoint = 0;
};

struct LabelFilesFixture : LabelsFixture
{
    CDepotTreeCtrl* Depot() { return static_cast<CDepotView*>(frame->GetDepotView())->GetTree(); }
    // The labels pane asks the probe for the depot selection.
    void SelectInDepot(const std::wstring& path)
    {
        // The probe is made once and takes the place of the depot window the list asks; later
        // calls only change the path it reports. The list must exist already, so this comes after
        // OpenLive.
        if (!probe)
        {
            probe = new DepotProbe(frame);
            List()->m_hDepotWnd = probe;
        }
        probe->specs = {path};
    }
    // Null until SelectInDepot has run, so a test that reads the drop point has to call that
    // first.
    DepotProbe* probe = nullptr;
    // Comparing the selected text catches a name that is not listed here, before a command runs on
    // the wrong label or on none.
    void SelectLabel(const wchar_t* name)
    {
        List()->SelectRow(List()->FindInList(name), true);
        ASSERT_EQ(List()->GetSelectedItemText(), name);
    }
    // The event starts at the button and, being a command event, travels up to the dialog, so
    // handlers bound to either of them run as for a real click.
    static void Press(wxWindow* dialog, int id)
    {
        wxWindow* button = dialog->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(e);
    }
    // The count must be exactly one at a moment when nothing is running. A command sent twice
    // never meets that, so the wait times out and the caller's check fails.
    bool SentOnce(const std::vector<std::string>& command)
    {
        return PumpUntil([&] { return CountSent(command) == 1 && LockFree() && Idle(); }, 20000);
    }
    bool Idle() { return CQxCommandRunner::Get().Running() == 0 && NoEventsPending(); }
    // A row's text goes on after the revision, so it is cut at the first blank, which leaves path
    // and revision such as "//depot/src/main.c#1".
    std::vector<wxString> Rows(CLabelDelSync* dialog, bool tickedOnly = false)
    {
        std::vector<wxString> out;
        CQxCheckListBox* list = dialog->GetReviewList()->GetList();
        for (unsigned i = 0; i < list->GetCount(); ++i)
            if (!tickedOnly || list->IsChecked(i))
                out.push_back(list->GetString(i).BeforeFirst(' '));
        return out;
    }
};
} // namespace

TEST_F(LabelFilesFixture, TheAddOrReplaceDialogRunsTheLabelSyncItsChoicesAsk)
{
    OpenLive();
    SelectInDepot(L"//depot/README.txt");
    app.m_Settings.SetLabelAddRplDefault(CLabelAddReplace::kScopeListed);
    // The scope decides which command runs, the default choice what is stored for the next time.
    // They differ in every case, so storing the scope by mistake would be noticed.
    struct Case
    {
        const char* what;
        int scope, defaultChoice;
        bool preview;
        std::vector<std::string> sent;
    } cases[] = {
        {"a preview keeps the dialog",
         CLabelAddReplace::kScopeListed,
         CLabelAddReplace::kScopeAll,
         true,
         {"labelsync", "-n", "-l", "release-1.1", "//depot/README.txt"}},
        {"replace",
         CLabelAddReplace::kScopeListed,
         CLabelAddReplace::kScopeAdd,
         false,
         {"labelsync", "-l", "release-1.1", "//depot/README.txt"}},
        {"add",
         CLabelAddReplace::kScopeAdd,
         CLabelAddReplace::kScopeListed,
         false,
         {"labelsync", "-a", "-l", "release-1.1", "//depot/README.txt"}},
        {"every workspace file",
         CLabelAddReplace::kScopeAll,
         CLabelAddReplace::kScopeListed,
         false,
         {"labelsync", "-l", "release-1.1", "//..."}},
    };
    bool shot = false;
    for (const Case& c : cases)
    {
        SelectLabel(L"release-1.1");
        // A preview must leave the stored default alone although another choice is marked in the
        // dialog, so the value is noted before the dialog opens.
        const int storedBefore = app.m_Settings.m_LabelAddRplDefault.load();
        Command(ID_DEPOT_DROP_LABEL_ADD);
        CLabelAddReplace* dialog = List()->GetAddReplaceDlg();
        ASSERT_NE(dialog, nullptr) << c.what;
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_TRUE(frame->IsModelessOpDialog());
        ASSERT_EQ(dialog->GetFileList()->GetCount(), 1u);
        EXPECT_EQ(dialog->GetFileList()->GetString(0), "//depot/README.txt");
        if (!shot)
        {
            ASSERT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }, 5000));
            SaveScreenshot("quorl-label-add-replace.png", dialog);
            shot = true;
        }
        dialog->OnScope(c.scope);
        // The array is indexed with the scope constants, so its order must follow their values:
        // all files, listed, add.
        const uint32_t defaults[] = {IDC_LABEL_ADD_DEFAULT_ALL, IDC_LABEL_ADD_DEFAULT_LISTED,
                                     IDC_LABEL_ADD_DEFAULT_ADD};
        auto* choice =
            dynamic_cast<wxRadioButton*>(dialog->FindWindow(ToWx(defaults[c.defaultChoice])));
        ASSERT_NE(choice, nullptr);
        // Setting a radio button from code sends no event. The scope is therefore changed through
        // OnScope above, while this button only has to be set when OK is pressed, since the
        // default is stored then.
        choice->SetValue(true);
        Press(dialog, c.preview ? ToWx(IDC_LABEL_PREVIEW) : wxID_OK);
        EXPECT_TRUE(SentOnce(c.sent)) << c.what;
        if (c.preview)
        {
            EXPECT_EQ(List()->GetAddReplaceDlg(), dialog) << "the preview keeps the dialog";
            // The preview's count goes to the status pane.
            CStatusView* status = frame->GetStatusPane();
            EXPECT_TRUE(PumpUntil(
                [&]
                {
                    // Either count is accepted, so the check does not depend on whether the file
                    // would change in the label; what matters is that the line appears.
                    for (int r = 0; r < status->GetRowCount(); ++r)
                        for (const char* n : {"0", "1"})
                            if (status->GetRowText(r) ==
                                FormatStringResource(IDS_LABEL_PREVIEW_DONE, {n}).ToStdWstring())
                                return true;
                    return false;
                },
                5000));
            EXPECT_EQ(app.m_Settings.m_LabelAddRplDefault.load(), storedBefore);
            // A preview leaves the dialog open, so it is cancelled here and the next case starts
            // with a new one.
            Press(dialog, wxID_CANCEL);
            ASSERT_TRUE(PumpUntil([&] { return !List()->GetAddReplaceDlg(); }, 5000));
        }
        else
        {
            EXPECT_TRUE(PumpUntil([&] { return !List()->GetAddReplaceDlg(); }, 5000)) << c.what;
            EXPECT_EQ(app.m_Settings.m_LabelAddRplDefault.load(), c.defaultChoice) << c.what;
        }
        EXPECT_FALSE(frame->IsModelessOpDialog());
    }
    // While the dialog is open the context menu only brings it up.
    SelectLabel(L"release-1.1");
    Command(ID_DEPOT_DROP_LABEL_ADD);
    ASSERT_NE(List()->GetAddReplaceDlg(), nullptr);
    // The hook below would set this if a menu were built. The hook is removed again before the
    // check because it refers to this local.
    bool menuShown = false;
    CLabelListCtrl::SetContextMenuHook([&](wxMenu&, const wxPoint&) { menuShown = true; });
    List()->ShowContextMenu(List(), wxDefaultPosition);
    CLabelListCtrl::SetContextMenuHook(nullptr);
    EXPECT_FALSE(menuShown);
    List()->GetAddReplaceDlg()->Close();
    EXPECT_TRUE(PumpUntil([&] { return !List()->GetAddReplaceDlg(); }, 5000));
}

TEST_F(LabelFilesFixture, TheDeleteAndSyncDialogTicksTheSelectionFirstAndRunsItsCommand)
{
    OpenLive();
    SelectInDepot(L"//depot/src/main.c");
    SelectLabel(L"release-1.0");
    Command(ID_DEPOT_DROP_LABEL_SYNC);
    CLabelDelSync* dialog = List()->GetDelSyncDlg();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), FormatStringResource(IDS_LABEL_SYNC_CAPTION, {"release-1.0"}));
    // The dialog opens empty and its rows come with the server's reply, so both the number of rows
    // and an idle runner are awaited.
    ASSERT_TRUE(PumpUntil([&] { return Rows(dialog).size() == 2 && Idle(); }, 20000));
    // The selected file first and ticked; the server's order otherwise.
    EXPECT_EQ(Rows(dialog),
              (std::vector<wxString>{"//depot/src/main.c#1", "//depot/README.txt#1"}));
    EXPECT_EQ(Rows(dialog, true), (std::vector<wxString>{"//depot/src/main.c#1"}));
    wxButton* selectAll = dialog->GetReviewList()->GetSelectAllButton();
    wxButton* selectNone = dialog->GetReviewList()->GetSelectNoneButton();
    EXPECT_TRUE(selectAll->IsEnabled());
    EXPECT_TRUE(selectNone->IsEnabled());
    // Disabled until the rows came, the two are drawn enabled as OK is.
    wxWindow* ok = dialog->FindWindow(wxID_OK);
    EXPECT_TRUE(
        PumpUntil([&] { return DrawnAsEnabled(selectAll, ok) && DrawnAsEnabled(selectNone, ok); }));
    SaveScreenshot("quorl-label-del-sync.png", dialog);
    // A sync preview goes through the depot pane and keeps the dialog.
    Press(dialog, ToWx(IDC_LABEL_PREVIEW));
    // The row's own revision goes to the server, which makes this the label's version of the file
    // and not the newest. Only the ticked row is sent.
    EXPECT_TRUE(SentOnce({"sync", "-n", "//depot/src/main.c#1"}));
    EXPECT_EQ(List()->GetDelSyncDlg(), dialog);
    Press(dialog, wxID_OK);
    EXPECT_TRUE(SentOnce({"sync", "//depot/src/main.c#1"}));
    EXPECT_TRUE(PumpUntil([&] { return !List()->GetDelSyncDlg(); }, 5000));

    // Select-all on a mixed list puts the server's order back.
    SelectLabel(L"release-1.0");
    Command(ID_DEPOT_DROP_LABEL_DELETE);
    dialog = List()->GetDelSyncDlg();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Rows(dialog).size() == 2 && Idle(); }, 20000));
    // The dialog opened with main.c first, as the selected file. Ticking everything leaves no
    // reason to put it in front, so README.txt comes first again.
    dialog->GetReviewList()->OnSelectAll();
    EXPECT_EQ(Rows(dialog, true),
              (std::vector<wxString>{"//depot/README.txt#1", "//depot/src/main.c#1"}));
    // With every row ticked only Select None is drawn enabled.
    selectAll = dialog->GetReviewList()->GetSelectAllButton();
    // This is a second dialog, so its buttons are fetched anew; the pointers from the first one
    // are no longer valid.
    selectNone = dialog->GetReviewList()->GetSelectNoneButton();
    ok = dialog->FindWindow(wxID_OK);
    EXPECT_TRUE(PumpUntil(
        [&] { return !DrawnAsEnabled(selectAll, ok) && DrawnAsEnabled(selectNone, ok); }));
    dialog->GetReviewList()->OnSelectNone();
    // Row 1 is main.c only because the list is in the server's order by now. Its "#1" becomes
    // "#none" in the command, which takes the file out of the label.
    dialog->GetReviewList()->SetCheck(1, true);
    // Deleting from the label turns the revision into "#none".
    Press(dialog, wxID_OK);
    EXPECT_TRUE(SentOnce({"labelsync", "-l", "release-1.0", "//depot/src/main.c#none"}));
    EXPECT_TRUE(PumpUntil([&] { return !List()->GetDelSyncDlg(); }, 5000));
    EXPECT_FALSE(frame->IsModelessOpDialog());
}

namespace
{
// The drop menu as the list would track it: its items and point.
struct DropMenu
{
    bool shown = false;
    // In screen coordinates, which is why it is compared with the drop point converted by
    // ClientToScreen.
    wxPoint at;
    std::vector<int> items;
};
} // namespace

TEST_F(LabelFilesFixture, DropsOfDepotFilesFollowTheStoredOption)
{
    OpenLive();
    SelectInDepot(L"//depot/src/main.c");
    wxRect first;
    ASSERT_TRUE(List()->GetItemRect(List()->FindInList("release-1.0"), first));
    // Four pixels in from the left and halfway down the row, so the point lies inside the row
    // whatever its height.
    const wxPoint onRow = first.GetPosition() + wxPoint(4, first.height / 2);
    // Left of the primary screen, beside every row.
    const wxPoint beside(-List()->GetScreenPosition().x - 300, 2 * List()->GetSize().y);
    const int rowItems[] = {ToWx(ID_DEPOT_DROP_LABEL_ADD), ToWx(ID_DEPOT_DROP_LABEL_DELETE),
                            ToWx(ID_DEPOT_DROP_LABEL_SYNC), ToWx(ID_DEPOT_DROP_LABEL_VIEW)};
    enum Outcome
    {
        kNothing,
        kMenuWithRows,
        kMenuWithoutRows,
        kAddDialog,
        kFileFilter,
    };
    // The stored option decides a drop with the left button. A right-button drop brings up the
    // menu even when the option is add or replace, as the fifth case shows. Beside the rows there
    // is no label to act on: add or replace does nothing and the menu comes without its label
    // items, while the file filter needs no row.
    struct Case
    {
        int option;
        bool right, row;
        Outcome outcome;
    } cases[] = {
        {CLabelListCtrl::kDropAddReplace, false, true, kAddDialog},
        {CLabelListCtrl::kDropAddReplace, false, false, kNothing},
        {CLabelListCtrl::kDropShowMenu, false, true, kMenuWithRows},
        {CLabelListCtrl::kDropShowMenu, false, false, kMenuWithoutRows},
        {CLabelListCtrl::kDropAddReplace, true, true, kMenuWithRows},
        {CLabelListCtrl::kDropFilter, false, false, kFileFilter},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(c.option) + (c.right ? " right" : " left") +
                                 (c.row ? " on a row" : " beside");
        app.m_Settings.SetLabelDragDropOption(c.option);
        DropMenu menu;
        CLabelListCtrl::SetContextMenuHook(
            [&](wxMenu& m, const wxPoint& at)
            {
                menu.shown = true;
                menu.at = at;
                for (wxMenuItem* item : m.GetMenuItems())
                    menu.items.push_back(item->GetId());
            });
        const wxPoint point = c.row ? onRow : beside;
        // No drag has entered the list and the data is null, so the flag that lets a drop through
        // is set by hand.
        List()->m_DropAllowed = true;
        List()->DragOver(nullptr, wxDragCopy, point);
        ASSERT_TRUE(List()->Drop(nullptr, wxDragCopy, point)) << what;
        // The drop selects the row under it, and a drop beside the rows leaves nothing selected,
        // even if the case before had selected a row.
        EXPECT_EQ(List()->GetSelectedItem() >= 0, c.row) << what;
        // The depot pane, the drag's source, follows the drop up.
        Depot()->OnDropPoint(probe->dropKind, probe->dropPoint);
        // The drop itself only selects the row and reports its point. What the option asks for
        // happens here, when the depot tree follows up with that point and the button used.
        Depot()->FollowDrop(c.right);
        // The lambda refers to this round's menu, so it must be gone before the next round.
        CLabelListCtrl::SetContextMenuHook(nullptr);
        EXPECT_TRUE(PumpUntil([&] { return Idle() && LockFree(); }, 20000));
        auto has = [&](int id)
        { return std::find(menu.items.begin(), menu.items.end(), id) != menu.items.end(); };
        EXPECT_EQ(menu.shown, c.outcome == kMenuWithRows || c.outcome == kMenuWithoutRows) << what;
        if (menu.shown)
        {
            for (int id : rowItems)
                EXPECT_EQ(has(id), c.outcome == kMenuWithRows) << what << " " << id;
            EXPECT_EQ(menu.at, List()->ClientToScreen(point)) << what;
        }
        EXPECT_EQ(List()->GetAddReplaceDlg() != nullptr, c.outcome == kAddDialog) << what;
        if (c.outcome == kFileFilter)
        {
            ASSERT_TRUE(WaitLoaded());
            EXPECT_EQ(LabelsSent().back(),
                      (std::vector<std::string>{"labels", "//depot/src/main.c"}));
        }
        if (CLabelAddReplace* dialog = List()->GetAddReplaceDlg())
        {
            dialog->Close();
            EXPECT_TRUE(PumpUntil([&] { return !List()->GetAddReplaceDlg(); }, 5000));
        }
        // A filter left in place could hide the row at onRow, which the menu further down needs,
        // so it is cleared and the full list loaded again.
        if (!List()->m_FileFilter.empty())
        {
            Command(ID_PANE_FILTER_CLEAR_D);
            ASSERT_TRUE(WaitLoaded());
        }
    }
    // The point was built as minus the list's screen position minus 300, so converting it back
    // gives -300 wherever the window stands. Negative coordinates must pass through the drop
    // message unharmed for this to hold.
    EXPECT_LT(List()->ClientToScreen(beside).x, 0) << "the point stays left of the screen";

    // The menu itself, tracked on a row: its picture, then Escape.
    wxTimer shoot;
    // An open menu runs its own event loop and ShowDropMenu returns only when it closes. The timer
    // is therefore started beforehand and fires inside that loop.
    bool shot = false;
    shoot.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   SaveScreenshot("quorl-label-drop-menu.png");
                   shot = true;
                   // This closes the menu; without it the call below would not return and the test
                   // would hang.
                   wxUIActionSimulator().Char(WXK_ESCAPE);
               });
    shoot.StartOnce(400);
    app.m_Settings.SetLabelDragDropOption(CLabelListCtrl::kDropShowMenu);
    List()->ShowDropMenu(true, List()->ClientToScreen(onRow));
    EXPECT_TRUE(PumpUntil([&] { return shot; }, 5000));

    // The drop options set the stored option; the menu marks it.
    Command(ID_LABEL_DROP_OPTION_SYNC);
    EXPECT_EQ(app.m_Settings.m_LabelDragDropOption.load(), CLabelListCtrl::kDropSync);
    // GetCommandState writes its answer into the event it is given, so an event made by hand is
    // enough to read the mark without opening a menu.
    wxUpdateUIEvent mark(ToWx(ID_LABEL_DROP_OPTION_SYNC));
    List()->GetCommandState(ID_LABEL_DROP_OPTION_SYNC, mark);
    EXPECT_TRUE(mark.GetChecked());
    app.m_Settings.SetLabelDragDropOption(42);
    wxUpdateUIEvent fallback(ToWx(ID_LABEL_DROP_OPTION_MENU));
    List()->GetCommandState(ID_LABEL_DROP_OPTION_MENU, fallback);
    EXPECT_TRUE(fallback.GetChecked()) << "an unknown option marks the menu's item";
}

TEST_F(LabelFilesFixture, SetViewAppendsTheDepotSelectionToTheLabelForm)
{
    SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                        { return new PlainSpecSheet(g_pMainFrame.load()); });
    OpenLive();
    SelectInDepot(L"//depot/src/main.c");
    SelectLabel(L"release-1.0");
    guiplatform::SetMessageBoxHook([](const wxString&, const wxString&, unsigned)
                                   { return int(guiplatform::IDYES); });
    Command(ID_DEPOT_DROP_LABEL_VIEW);
    // The question has been answered inside the command, so the hook that says yes can be replaced
    // here by the one that records message boxes.
    RecordBoxes();
    ASSERT_TRUE(PumpUntil([&] { return List()->IsLabelFormOpen(); }, 20000));
    auto* sheet = dynamic_cast<PlainSpecSheet*>(List()->m_pEditWindow);
    ASSERT_NE(sheet, nullptr);
    const wxString form = sheet->GetTextBox()->GetValue();
    // The form keeps the label's own view line, and the depot selection follows after a line with
    // "@" alone. The trailing line break in the searched text makes sure that the path ends there.
    EXPECT_NE(form.Find("View:\n\t//depot/...\n\t@\n\t//depot/src/main.c\n"), wxNOT_FOUND) << form;
    // The files are used up once the form has them; otherwise the next label form would get them
    // as well.
    EXPECT_TRUE(List()->m_ViewFiles.empty());
    // The form is closed without being stored, so the label keeps its old view.
    sheet->Close();
    EXPECT_TRUE(PumpUntil([&] { return !List()->IsLabelFormOpen() && LockFree(); }, 20000));
    SetSpecSheetFactory(nullptr);
}

namespace
{
// The template-name prompt answered with a new name, unseen.
struct TemplateAnswer : CQxFrameDialogs
{
    using CQxFrameDialogs::CQxFrameDialogs;
    // The prompt is copied before the new name goes in, so the test sees what the pane had filled
    // in. Returning true accepts the prompt.
    bool RunTemplateName(TemplateName& prompt) override
    {
        asked = prompt;
        prompt.newName = L"release-2.0";
        return true;
    }
    TemplateName asked;
};
} // namespace

TEST_F(LabelFilesFixture, ANewLabelFromATemplateTakesTheTemplatesForm)
{
    SetSpecSheetFactory([](guiplatform::TargetId) -> CQxSpecSheetApi*
                        { return new PlainSpecSheet(g_pMainFrame.load()); });
    OpenLive();
    auto answer = std::make_unique<TemplateAnswer>(*frame);
    // The frame takes ownership in the move below, so a plain pointer is kept to read what was
    // asked; it is valid as long as the frame keeps these dialogs.
    TemplateAnswer* prompt = answer.get();
    frame->SetFrameDialogs(std::move(answer));
    SelectLabel(L"release-1.0");
    Command(ID_LABEL_NEW_FROM_TEMPLATE);
    EXPECT_EQ(prompt->asked.templateName, L"release-1.0");
    EXPECT_EQ(prompt->asked.kind, CQxListCtrl::kSpecLabel);
    // The template's own name is refused as the new name, since saving under it would change the
    // template instead of adding a label.
    EXPECT_EQ(prompt->asked.refused, (std::vector<std::wstring>{L"release-1.0"}));
    ASSERT_TRUE(PumpUntil([&] { return List()->IsLabelFormOpen(); }, 20000));
    EXPECT_EQ(CountSent({"label", "-o", "-t", "release-1.0", "release-2.0"}), 1);
    auto* sheet = dynamic_cast<PlainSpecSheet*>(List()->m_pEditWindow);
    ASSERT_NE(sheet, nullptr);
    const wxString form = sheet->GetTextBox()->GetValue();
    EXPECT_NE(form.Find("Label:\trelease-2.0"), wxNOT_FOUND) << form;
    EXPECT_NE(form.Find("First release."), wxNOT_FOUND) << form;
    // Up to here the new label is only a filled-in form. Storing it adds the row, which is
    // selected and takes its description from the template.
    sheet->Store();
    ASSERT_TRUE(PumpUntil([&] { return !List()->IsLabelFormOpen() && LockFree(); }, 20000));
    EXPECT_TRUE(PumpPending());
    EXPECT_EQ(List()->GetSelectedItemText(), "release-2.0") << "the saved label has its row";
    EXPECT_EQ(List()->GetRowText(List()->FindInList("release-2.0"), 4), L"First release.");
    SetSpecSheetFactory(nullptr);
}
