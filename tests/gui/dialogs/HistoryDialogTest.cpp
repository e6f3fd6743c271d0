// The history dialog and its list: the stored widths and the split's
// arithmetic, and a dialog over a history with integration records of
// another file: the initial row, sorting, copy, find, the row rules of
// recover and the double click, the have mark after a sync, the closing
// report to the owner and the limits inside a locked operation.
#include "CCmd_History.h"
#include "CHistList.h"
#include "CHistoryDlg.h"
#include "CQxFrameDialogs.h"
#include "CQxSettings.h"
#include "CRevision.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "IQxWindowHost.h"
#include "QxCopyOpener.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxSound.h"
#include "QxWideText.h"
#include "ResourceModule.h"
#include "UserProgram.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
constexpr const wchar_t* kOwn = L"//depot/tool/tool.py";
constexpr const wchar_t* kOther = L"//projects/tool/tool.py";
// Pixels from the list's top to the middle of its header.
constexpr int kHeaderMiddle = 10;
constexpr int kClickShift = 12;

// The main window's side: its list of modeless windows, the status bar
// and the preferences page asked for.
struct RecordingHost : IQxWindowHost
{
    void AddModelessWindow(wxWindow* w) override { kept.push_back(w); }
    void ModelessClosed(wxWindow* w) override
    {
        kept.erase(std::remove(kept.begin(), kept.end(), w), kept.end());
        w->Destroy();
    }
    void SetStatusBarText(const wxString& t) override { status = t; }
    void DelayAutoRefresh() override {}
    void SetPanesRedraw(bool) override {}
    bool PrintText(const wxString&, const wxString&) override { return true; }
    void PageSetup() override {}
    wxString GetFindText() const override { return wxString(); }
    int GetFindFlags() const override { return 0; }
    void ShowPreferencesPage(uint32_t page) override { preferencesPage = page; }
    void PostFrameCommand(uint32_t) override {}
    bool InHistoryMode() const override { return false; }
    bool HasMorvaneTools() const override { return false; }

    std::vector<wxWindow*> kept;
    wxString status;
    uint32_t preferencesPage = 0;
};

TEST(HistoryListArithmetic, StoredWidthsAndTheSplit)
{
    const int listWidth = 1000;
    const std::array<int, CHistList::kColumns> defaults = {160, 50, 180, 180, 180, 100, 150};
    const struct
    {
        const wchar_t* stored;
        std::array<int, CHistList::kColumns> widths;
    } widths[] = {
        {L"", defaults},
        {L"0,0,0,0,0,0,0,0,0,0", defaults},
        // Below the floor, negative and missing widths.
        {L"2,-7,300,40,40,40,40,0,0,0", {5, 5, 300, 40, 40, 40, 40}},
        {L"90,91,92", {90, 91, 92, 5, 5, 5, 5}},
    };
    for (const auto& w : widths)
        EXPECT_EQ(CHistList::InitialWidths(w.stored, listWidth), w.widths) << w.stored;
    EXPECT_EQ(CHistList::JoinWidths({1, 2, 3, 4, 5, 6, 7}), L"1,2,3,4,5,6,7,0,0,0");

    const struct
    {
        int height, previous, client, expected;
    } heights[] = {
        {0, 0, 300, 120},     // none stored: 40 % of the client height
        {100, 0, 300, 100},   // the first layout keeps the stored height
        {100, 200, 300, 151}, // growing adds a pixel before scaling
        {151, 300, 200, 100}, // shrinking back
        {151, 300, 300, 151}, // the same height
    };
    for (const auto& h : heights)
        EXPECT_EQ(CHistList::ScaledListHeight(h.height, h.previous, h.client), h.expected)
            << h.height << " " << h.previous << " " << h.client;
}

class HistoryDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        bus = std::make_unique<WxMessageBus>();
        MessageBus::SetCurrent(bus.get());
        IQxWindowHost::Set(&host);
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Bind(wxEVT_QX_MESSAGE,
                    [this](QxMessageEvent& e)
                    {
                        if (e.GetMessage() != WM_HISTORY_CLOSED) return;
                        closing = e.TakePayload<CQxHistoryClosing>();
                        reinterpret_cast<wxWindow*>(e.GetLParam())->Destroy();
                    });
        owner->Show();
        SetSoundHook([this](const std::string& event, bool) { sounds.push_back(event); });
        state->m_ServerState.m_ServerLevel = 30;
    }
    void TearDown() override
    {
        SetSoundHook(nullptr);
        for (wxWindow* w : std::vector<wxWindow*>(host.kept))
            host.ModelessClosed(w);
        owner->Destroy();
        PumpIdle();
        IQxWindowHost::Set(nullptr);
        MessageBus::SetCurrent(nullptr);
        bus.reset();
        DialogsFixture::TearDown();
    }

    // The file's own revisions 1 to 4 (4 a delete) and revision 2 of the
    // file it was branched from, as the filelog prints them (newest
    // first, the other file's block after).
    std::unique_ptr<CCmd_History> MakeHistory()
    {
        auto command = std::make_unique<CCmd_History>();
        CHistory& history = command->GetHistory();
        const struct
        {
            const wchar_t* file;
            int counter;
            const wchar_t* line;
            const wchar_t* integration;
        } lines[] = {
            {kOwn, 0, L"... #4 change 40 delete on 2026/01/04 by bob@ws (text) 'gone'", L""},
            {kOwn, 0, L"... #3 change 30 edit on 2026/01/03 by carol@ws (text) 'third'", L""},
            {kOwn, 0, L"... #2 change 20 integrate on 2026/01/02 by alice@ws (text) 'merge'",
             L"copy from //projects/tool/tool.py#2"},
            {kOwn, 0, L"... #1 change 10 branch on 2026/01/01 by alice@ws (text) 'start'", L""},
            {kOther, 1, L"... #2 change 15 edit on 2025/12/31 by dave@pw (text) 'upstream'", L""},
            {kOther, 1, L"... #1 change 5 add on 2025/12/30 by dave@pw (binary) 'first'", L""},
        };
        for (const auto& l : lines)
            history.AddRevision(l.file, l.counter, l.line, l.integration);
        return command;
    }

    CHistoryDlg* Open(int selectRev, int serverKey = 0, int haveRev = 3)
    {
        auto* dialog = new CHistoryDlg(owner);
        std::unique_ptr<CCmd_History> command = MakeHistory();
        dialog->SetHistory(&command->GetHistory(), L"text", true, 0, haveRev, false, selectRev,
                           kOwn, serverKey);
        dialog->m_bOfferIntegOptions = true;
        dialog->m_pHistoryCommand = std::move(command);
        EXPECT_TRUE(dialog->Create());
        PumpIdle();
        return dialog;
    }

    static std::vector<int> Changes(CHistoryDlg& dialog)
    {
        std::vector<int> out;
        for (const CHistList::Row& row : dialog.GetList()->GetRows())
            out.push_back(row.rev->m_Change);
        return out;
    }
    static long RowOf(CHistoryDlg& dialog, const std::wstring& file, int rev)
    {
        const std::vector<CHistList::Row>& rows = dialog.GetList()->GetRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rev->m_FileName == file && rows[i].rev->m_Revision == rev) return long(i);
        return -1;
    }
    static void SelectOnly(CHistoryDlg& dialog, std::vector<long> rows)
    {
        dialog.GetList()->DeselectAll();
        for (long row : rows)
            dialog.GetList()->SelectRow(row, true);
    }
    // A pointer click on the middle of the column's header.
    static void ClickHeader(CHistoryDlg& dialog, int column)
    {
        CHistList& list = *dialog.GetList();
        int x = 0;
        for (int i = 0; i < column; ++i)
            x += list.GetColumnWidth(i);
        // Each click a few pixels from the last one, so that two on the
        // same header are no double click.
        static int shift = kClickShift;
        shift = -shift;
        x += list.GetColumnWidth(column) / 2 + shift;
        const wxPoint at = list.GetScreenPosition() + wxPoint(x, kHeaderMiddle);
        const int sortColumn = dialog.GetSortColumn();
        const bool ascending = dialog.IsSortAscending();
        wxUIActionSimulator pointer;
        pointer.MouseMove(at);
        PumpInput();
        pointer.MouseClick();
        EXPECT_TRUE(PumpUntil(
            [&] {
                return dialog.GetSortColumn() != sortColumn ||
                       dialog.IsSortAscending() != ascending;
            }))
            << column;
    }
    static bool Enabled(CHistoryDlg& dialog, uint32_t id)
    {
        wxWindow* w = dialog.FindWindow(CommandIds::ToWx(id));
        return w && w->IsEnabled();
    }
    static bool Shown(CHistoryDlg& dialog, uint32_t id)
    {
        wxWindow* w = dialog.FindWindow(CommandIds::ToWx(id));
        return w && w->IsShown();
    }
    static void Key(CHistoryDlg& dialog, int code, bool control, bool shift = false)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetControlDown(control);
        key.SetShiftDown(shift);
        key.SetEventObject(dialog.GetList());
        dialog.GetList()->GetEventHandler()->ProcessEvent(key);
    }

    std::unique_ptr<WxMessageBus> bus;
    RecordingHost host;
    wxFrame* owner = nullptr;
    std::unique_ptr<CQxHistoryClosing> closing;
    std::vector<std::string> sounds;
};
} // namespace

TEST_F(HistoryDialog, SelectsTheAskedRevisionOfItsOwnFileAndSortsByTheHeader)
{
    state->m_Settings.SetEnableRevHistShowIntegs(1);
    state->m_Settings.SetFetchCompleteHist(1);
    CHistoryDlg* dialog = Open(2);
    // Two files: sorted by file (its own first), each file's rows by
    // change, descending.
    EXPECT_EQ(dialog->GetSortColumn(), 1);
    EXPECT_EQ(Changes(*dialog), (std::vector<int>{40, 30, 20, 10, 15, 5}));
    // Revision 2 stands under both files: the row of the file asked for.
    const std::vector<long> selected = dialog->GetList()->GetSelectedRows();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], RowOf(*dialog, kOwn, 2));
    EXPECT_EQ(dialog->GetFileName(), kOwn);
    // The have mark only on the own file's row.
    EXPECT_EQ(dialog->GetList()->GetCellText(RowOf(*dialog, kOwn, 3), 0), "   3*");
    EXPECT_EQ(dialog->GetList()->GetCellText(RowOf(*dialog, kOther, 2), 0), "   2");
    EXPECT_EQ(dialog->GetList()->GetCellText(RowOf(*dialog, kOwn, 3), 6), "'third'");

    // The same header twice reverses; another keeps the direction; the
    // date sorts by change.
    dialog->Raise();
    PumpInput();
    ClickHeader(*dialog, 0);
    EXPECT_FALSE(dialog->IsSortAscending());
    // Equal revisions keep their order in either direction.
    EXPECT_LT(RowOf(*dialog, kOwn, 2), RowOf(*dialog, kOther, 2));
    ClickHeader(*dialog, 0);
    EXPECT_TRUE(dialog->IsSortAscending());
    EXPECT_LT(RowOf(*dialog, kOwn, 2), RowOf(*dialog, kOther, 2));
    ClickHeader(*dialog, 3);
    EXPECT_TRUE(dialog->IsSortAscending());
    EXPECT_EQ(Changes(*dialog), (std::vector<int>{5, 10, 15, 20, 30, 40}));
    ClickHeader(*dialog, 3);
    EXPECT_EQ(Changes(*dialog), (std::vector<int>{40, 30, 20, 15, 10, 5}));
    // The selection stayed with its revision.
    ASSERT_EQ(dialog->GetList()->GetSelectedRows().size(), 1u);
    EXPECT_EQ(dialog->GetList()->GetSelectedRows()[0], RowOf(*dialog, kOwn, 2));
    SaveScreenshot("quorl-history-dialog.png", dialog);
    dialog->Close();
    ASSERT_TRUE(PumpUntil([&] { return closing != nullptr; }));
}

TEST_F(HistoryDialog, CopyFindAndTheRowRules)
{
    CHistoryDlg* dialog = Open(-1);
    // Descending by revision: 4, 3, 2, 2, 1, 1 (own before other on ties
    // as filled).
    const long own3 = RowOf(*dialog, kOwn, 3), own4 = RowOf(*dialog, kOwn, 4),
               other2 = RowOf(*dialog, kOther, 2), own1 = RowOf(*dialog, kOwn, 1);

    // Copy: the rows in list order, the type prefix kept.
    SelectOnly(*dialog, {own3, own4});
    dialog->Raise();
    dialog->GetList()->SetFocus();
    PumpInput();
    wxUIActionSimulator keys;
    keys.Char('c', wxMOD_CONTROL);
    PumpInput();
    wxString copied;
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    copied = data.GetText();
    EXPECT_EQ(copied,
              "4\t//depot/tool/tool.py\t40\t2026/01/04\tbob@ws\tdelete\t(text) 'gone'\r\n"
              "3\t//depot/tool/tool.py\t30\t2026/01/03\tcarol@ws\tedit\t(text) 'third'\r\n");

    // Recover: only rows of the dialog's own file, never the delete.
    const struct
    {
        long row;
        bool recover;
    } rows[] = {{own3, true}, {own1, true}, {own4, false}, {other2, false}};
    for (const auto& r : rows)
    {
        SelectOnly(*dialog, {r.row});
        std::unique_ptr<wxMenu> menu(dialog->BuildContextMenu(r.row));
        EXPECT_EQ(menu->FindItem(CommandIds::ToWx(ID_FILE_RECOVER_DELETED)) != nullptr, r.recover)
            << r.row;
        PumpIdle();
        EXPECT_EQ(Enabled(*dialog, ID_FILE_RECOVER_DELETED), r.recover) << r.row;
    }
    // Two rows, one deleted: no diff; two live ones: diff.
    SelectOnly(*dialog, {own3, own4});
    EXPECT_FALSE(Enabled(*dialog, IDC_HISTORY_DIFF_REVISIONS));
    SelectOnly(*dialog, {own3, other2});
    EXPECT_TRUE(Enabled(*dialog, IDC_HISTORY_DIFF_REVISIONS));

    // A double click on the deleted row beeps and starts nothing.
    SelectOnly(*dialog, {own4});
    sounds.clear();
    dialog->ViewRevision(true);
    EXPECT_EQ(sounds, (std::vector<std::string>{"MessageBeep"}));
    EXPECT_FALSE(dialog->IsBusy());

    // Find: "dave" down from the first row hits the other file's row 2;
    // F3 hits its row 1; F3 once more finds nothing, beeps and keeps the
    // last hit selected; Shift+F3 goes back up.
    SelectOnly(*dialog, {0});
    EXPECT_TRUE(dialog->GetList()->OnFindText(CHistList::kFindDown, "DAVE"));
    EXPECT_EQ(dialog->GetList()->GetSelectedRows(), (std::vector<long>{other2}));
    sounds.clear();
    const long last = dialog->GetList()->GetItemCount() - 1;
    SelectOnly(*dialog, {last});
    EXPECT_FALSE(
        dialog->GetList()->OnFindText(CHistList::kFindDown | CHistList::kFindContinue, "dave"));
    EXPECT_EQ(sounds, (std::vector<std::string>{"MessageBeep"}));
    EXPECT_EQ(dialog->GetList()->GetSelectedRows(), (std::vector<long>{last}));
    EXPECT_TRUE(dialog->GetList()->OnFindText(CHistList::kFindContinue, "dave"));
    EXPECT_EQ(dialog->GetList()->GetSelectedRows(), (std::vector<long>{last - 1}));
    dialog->Close();
    ASSERT_TRUE(PumpUntil([&] { return closing != nullptr; }));
}

TEST_F(HistoryDialog, TheHaveMarkFollowsTheSyncAndAFailedSyncKeepsIt)
{
    CHistoryDlg* dialog = Open(-1);
    const TargetId target = WindowTarget::Attach(dialog);
    bus->Post(target, WM_HISTORY_RELOAD, 0, 1);
    PumpIdle();
    EXPECT_EQ(dialog->GetHaveRev(), 1);
    EXPECT_EQ(dialog->GetList()->GetCellText(RowOf(*dialog, kOwn, 1), 0), "   1*");
    EXPECT_EQ(dialog->GetList()->GetCellText(RowOf(*dialog, kOwn, 3), 0), "   3");
    // The other file's revision 1 never gets the mark.
    EXPECT_EQ(dialog->GetList()->GetCellText(RowOf(*dialog, kOther, 1), 0), "   1");
    bus->Post(target, WM_HISTORY_RELOAD, CQxFrameDialogs::DepotHistory::kSyncFailed, 3);
    PumpIdle();
    EXPECT_EQ(dialog->GetHaveRev(), 1);
    EXPECT_FALSE(dialog->IsBusy());
    dialog->Close();
    ASSERT_TRUE(PumpUntil([&] { return closing != nullptr; }));
}

TEST_F(HistoryDialog, ClosingReportsTheReloadAndALockedOperationOffersNone)
{
    state->m_Settings.SetEnableRevHistShowIntegs(1);
    state->m_Settings.SetFetchCompleteHist(2);
    state->m_HistoryRequestedRevs = 6;
    struct Case
    {
        int key;
        bool more;
    };
    for (const Case c : {Case{0, true}, Case{7, false}})
    {
        closing.reset();
        CHistoryDlg* dialog = Open(-1, c.key);
        EXPECT_EQ(host.kept, (std::vector<wxWindow*>{dialog}));
        EXPECT_EQ(Shown(*dialog, IDC_HISTORY_MORE), c.more) << c.key;
        EXPECT_EQ(Shown(*dialog, IDC_HISTORY_INTEG_RECORDS), c.key == 0) << c.key;
        EXPECT_FALSE(Shown(*dialog, IDC_HISTORY_SHOW_INTEGS));
        if (c.key)
        {
            // Ctrl+T only beeps: no reload inside the locked operation.
            sounds.clear();
            Key(*dialog, 'T', true);
            EXPECT_EQ(sounds, (std::vector<std::string>{"MessageBeep"}));
            dialog->Close();
        }
        else
        {
            // Ctrl+T opens the history's preferences page; nothing
            // changed there, so the dialog stays.
            Key(*dialog, 'T', true);
            EXPECT_EQ(host.preferencesPage, IDD_PREF_PAGE_HISTORY);
            EXPECT_TRUE(dialog->IsShown());
            Click(dialog, CommandIds::ToWx(IDC_HISTORY_MORE));
        }
        ASSERT_TRUE(PumpUntil([&] { return closing != nullptr; })) << c.key;
        // The owner's destroy took it off the main window's list.
        ASSERT_TRUE(PumpUntil([&] { return host.kept.empty(); })) << c.key;
        EXPECT_EQ(closing->reload, c.more);
        EXPECT_EQ(closing->moreAskedExplicitly, c.more);
        EXPECT_EQ(closing->revisionCount, 6);
        EXPECT_EQ(closing->completeHistory, 2);
        EXPECT_EQ(closing->spec, kOwn);
        EXPECT_NE(closing->command, nullptr);
    }
    // The list height was stored.
    EXPECT_GT(state->m_Settings.m_HistListHeight.load(), 0);
}

// The history opens its copies through the shared opener: a program
// file never reaches the desktop's opener, under any name it is stored
// as (the association or the chosen viewer included).
TEST_F(HistoryDialog, ACopyNeverHandsAProgramToTheDesktopsOpener)
{
    unsetenv("VISUAL");
    std::vector<std::vector<std::string>> started;
    platform::SetUserProgramHooks({[&](const platform::UserProgram& p)
                                   {
                                       started.push_back(p.argv);
                                       return 0;
                                   },
                                   [](const std::vector<std::string>&)
                                   { return std::string("gedit.desktop"); }});
    SetMessageBoxHook([](const wxString&, const wxString&, unsigned) { return IDNO; });
    CQxSettings& settings = state->m_Settings;
    settings.SetAssociation(L"png", L"/usr/bin/eog");
    settings.SetAssociation(L"py", L"notepad");
    const std::vector<std::string> textEditor = {"gtk-launch", "gedit"};
    const struct
    {
        const wchar_t* viewer;
        const wchar_t* file;
        bool text;
        const wchar_t* editor;
        std::vector<std::string> program; // empty: nothing starts
    } rows[] = {
        {L"/usr/bin/less", L"/tmp/x/setup.exe", false, L"notepad", {"/usr/bin/less"}},
        {L"SHELLEXEC", L"/tmp/x/a.png", false, L"notepad", {"/usr/bin/eog"}},
        // A program file without an association goes to the editor, or to
        // the desktop's text editor when the editor is the desktop's opener.
        {L"SHELLEXEC", L"/tmp/x/setup.exe", false, L"/usr/bin/vi", {"/usr/bin/vi"}},
        {L"SHELLEXEC", L"/tmp/x/build.sh", true, L"/usr/bin/vi", {"/usr/bin/vi"}},
        {L"SHELLEXEC", L"/tmp/x/build.sh", true, L"notepad", textEditor},
        {L"SHELLEXEC", L"/tmp/x/tool.desktop", true, L"Explorer.exe", textEditor},
        // An association or a chosen viewer that is the desktop's opener.
        {L"SHELLEXEC", L"/tmp/x/tool.py", true, L"notepad", textEditor},
        {L"explorer", L"/tmp/x/build.sh", true, L"notepad", textEditor},
        // Not a program: the desktop's opener may have it.
        {L"SHELLEXEC", L"/tmp/x/notes.txt", true, L"/usr/bin/vi", {"xdg-open"}},
        {L"explorer", L"/tmp/x/notes.txt", true, L"/usr/bin/vi", {"xdg-open"}},
    };
    for (const auto& r : rows)
    {
        settings.SetEditApp(r.editor);
        started.clear();
        QxCopyOpener::Request request;
        request.file = r.file;
        request.viewer = r.viewer;
        request.text = r.text;
        QxCopyOpener::Open(nullptr, request, nullptr);
        ASSERT_EQ(started.size(), 1u) << r.file << " " << r.viewer << " " << r.editor;
        const std::vector<std::string> head(started[0].begin(), started[0].end() - 1);
        EXPECT_EQ(head, r.program) << r.file << " " << r.viewer << " " << r.editor;
        EXPECT_EQ(started[0].back(), Utf8FromWide(r.file));
    }
    SetMessageBoxHook(nullptr);
    platform::SetUserProgramHooks();
}

namespace
{
// The demo depot's server as alice on ws, for the describes.
class HistoryDescribe : public HistoryDialog
{
protected:
    void SetUp() override
    {
        HistoryDialog::SetUp();
        const std::string portFile = home + "/port";
        port = StartTestServer(
            {QUORL_SOURCE_DIR "/tests/server/tessaryn_server", "--demo", "--port-file", portFile},
            portFile, pid);
        ASSERT_NE(port, 0);
        setenv("QXPORT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        setenv("QXUSER", "alice", 1);
        setenv("QXCLIENT", "ws", 1);
        state->m_Settings.LoadSettings();
        SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text);
                return IDOK;
            });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        HistoryDialog::TearDown();
        if (pid)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        for (const char* name : {"QXPORT", "QXUSER", "QXCLIENT"})
            unsetenv(name);
    }

    // main.c as the demo has it: #2 in change 2, #1 in change 1, and a
    // binary revision 0 of another file to clash with.
    CHistoryDlg* OpenMain()
    {
        auto* dialog = new CHistoryDlg(owner);
        auto command = std::make_unique<CCmd_History>();
        CHistory& history = command->GetHistory();
        const wchar_t* main = L"//depot/src/main.c";
        history.AddRevision(main, 0, L"... #2 change 2 edit on 2023/11/14 by alice@ws (text) 'b'",
                            L"");
        history.AddRevision(main, 0, L"... #1 change 1 add on 2023/11/13 by alice@ws (text) 'a'",
                            L"");
        history.AddRevision(L"//depot/dist/setup.exe", 1,
                            L"... #1 change 10 add on 2023/11/15 by bob@ws (binary) 'x'", L"");
        dialog->SetHistory(&command->GetHistory(), L"text", true, 0, 2, false, 2, main, 0);
        dialog->m_pHistoryCommand = std::move(command);
        EXPECT_TRUE(dialog->Create());
        return dialog;
    }

    int port = 0;
    pid_t pid = 0;
    std::vector<wxString> boxes;
};
} // namespace

TEST_F(HistoryDescribe, DescribeWalksTheRowsAndATextBinaryPairIsNotCompared)
{
    CHistoryDlg* dialog = OpenMain();
    CHistList& list = *dialog->GetList();
    // Sorted by file: main.c #2, #1, then setup.exe.
    ASSERT_EQ(list.GetItemCount(), 3);
    ASSERT_EQ(list.GetRevision(0)->m_Change, 2);
    SelectOnly(*dialog, {0});
    Click(dialog, CommandIds::ToWx(ID_DESCRIBE_CHANGE));
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetDescribeWindow() != nullptr; }, 15000));
    EXPECT_EQ(dialog->GetDescribeWindow()->m_Subject, "2");
    EXPECT_TRUE(dialog->GetDescribeWindow()->m_bShowPrevNext);
    // Next walks down the rows: change 1, then change 10, then past the
    // last row only the window goes.
    for (const char* next : {"1", "10"})
    {
        CSpecDescDlg* window = dialog->GetDescribeWindow();
        bus->Post(WindowTarget::Attach(dialog), WM_BROWSE_DIALOG_DONE, IDC_DESCRIBE_NEXT,
                  reinterpret_cast<intptr_t>(window));
        ASSERT_TRUE(PumpUntil(
            [&] { return dialog->GetDescribeWindow() && dialog->GetDescribeWindow() != window; },
            15000))
            << next;
        EXPECT_EQ(dialog->GetDescribeWindow()->m_Subject, next);
    }
    bus->Post(WindowTarget::Attach(dialog), WM_BROWSE_DIALOG_DONE, IDC_DESCRIBE_NEXT,
              reinterpret_cast<intptr_t>(dialog->GetDescribeWindow()));
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetDescribeWindow() == nullptr; }));
    PumpIdle();
    EXPECT_EQ(dialog->GetDescribeWindow(), nullptr);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<long>{2}));

    // A text revision against a binary one: message 242, nothing runs.
    SelectOnly(*dialog, {0, 2});
    ASSERT_TRUE(boxes.empty());
    Click(dialog, CommandIds::ToWx(IDC_HISTORY_DIFF_REVISIONS));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], FormatStringResource(IDS_DEPOT_DIFF_TYPES_DIFFER,
                                             {"//depot/dist/setup.exe", "1", "(binary)",
                                              "//depot/src/main.c", "2", "(text)"}));
    EXPECT_FALSE(dialog->IsBusy());
    dialog->Close();
    ASSERT_TRUE(PumpUntil([&] { return closing != nullptr; }));
}
