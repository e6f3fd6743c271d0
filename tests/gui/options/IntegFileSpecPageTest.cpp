// The integrate dialog on its own: splitting the spec texts (every line
// checked for a second "//"), the range of the two ends, the common parent
// of the selection, the checks of Integrate and Preview with what they
// post, the new-changelist entry, the busy server, and the branch modes'
// direction radios by server level, the options sheet's Cancel and OK.
// Screenshots in the build folder.
#include "CIntegFileSpecPage.h"
#include "CIntegOptSheet.h"
#include "CommandIds.h"
#include "OptionsFixture.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
struct IntegDialogTest : OptionsFixture
{
    void SetUp() override
    {
        OptionsFixture::SetUp();
        bus = std::make_unique<WxMessageBus>();
        MessageBus::SetCurrent(bus.get());
        owner = new wxFrame(nullptr, wxID_ANY, "owner", wxDefaultPosition, wxSize(300, 200));
        owner->Bind(wxEVT_QX_MESSAGE,
                    [this](QxMessageEvent& e)
                    {
                        if (e.GetMessage() == WM_INTEGRATE_SPECS_CHOSEN)
                            posted.push_back(e.GetWParam());
                        e.SetResult(0);
                    });
        ownerTarget = WindowTarget::Attach(owner);
        owner->Show();
    }
    void TearDown() override
    {
        dialog.reset();
        owner->Destroy();
        WaitDestroyed(owner);
        MessageBus::SetCurrent(nullptr);
        OptionsFixture::TearDown();
    }
    // A mode 0 dialog over the selection, shown.
    CIntegFileSpecPage& Open(const std::vector<std::wstring>& specs, bool preset = false,
                             int kind = 0, const std::wstring& branch = std::wstring())
    {
        dialog = std::make_unique<CIntegFileSpecPage>(owner);
        dialog->SetPresetOptions(preset);
        dialog->SetBranchMode(kind != 0, branch);
        dialog->SetRequestKind(kind);
        dialog->SetReportTo(ownerTarget);
        // In the pending pane's order: its changelists, then the words.
        dialog->SetChangelistList({L"5 Pending change",
                                   LoadStringResource(IDS_PENDING_NEW_CHANGE_CHOICE).ToStdWstring(),
                                   LoadStringResource(IDS_PENDING_DEFAULT_CAPTION).ToStdWstring()});
        EXPECT_TRUE(dialog->SetSpecsFromSelection(specs));
        EXPECT_TRUE(dialog->Create());
        PumpPending();
        return *dialog;
    }
    wxWindow* Ctl(uint32_t id) { return dialog->GetWindow()->FindWindow(CommandIds::ToWx(id)); }
    wxString Text(uint32_t id) { return dynamic_cast<wxTextCtrl*>(Ctl(id))->GetValue(); }
    void Type(uint32_t id, const wxString& text)
    {
        dynamic_cast<wxTextCtrl*>(Ctl(id))->ChangeValue(text);
    }
    void ChooseChange(int item)
    {
        dynamic_cast<wxComboBox*>(Ctl(IDC_INTEGDLG_CHANGE))->SetSelection(item);
    }
    // Presses a button and lets a posted answer arrive.
    void Press(uint32_t id)
    {
        DialogsFixture::Click(dialog->GetWindow(), CommandIds::ToWx(id));
        PumpPending();
    }

    std::unique_ptr<WxMessageBus> bus;
    wxFrame* owner = nullptr;
    TargetId ownerTarget = 0;
    std::vector<uintptr_t> posted;
    std::unique_ptr<CIntegFileSpecPage> dialog;
};
} // namespace

TEST(IntegDialogTexts, SplitChecksEveryLineAndRangeJoinsTheEnds)
{
    struct Split
    {
        std::wstring text;
        std::vector<std::wstring> lines; // reverse order
        std::wstring bad;
    } splits[] = {
        {L"//depot/a\r\n//depot/b", {L"//depot/b", L"//depot/a"}, L""},
        {L"//depot/a\n", {L"//depot/a"}, L""},
        // A bad last line, and the same line with another after it: the
        // second one used to pass unexamined.
        {L"//depot/a\n//depot//b", {L"//depot//b", L"//depot/a"}, L"//depot//b"},
        {L"//depot//b\n//depot/a", {L"//depot/a", L"//depot//b"}, L"//depot//b"},
        {L"//x//1\n//y//2\n", {L"//y//2", L"//x//1"}, L"//x//1"},
        {L"", {}, L""},
    };
    for (const Split& c : splits)
    {
        std::wstring bad = L"stale";
        EXPECT_EQ(CIntegFileSpecPage::SplitSpecs(c.text, bad), c.lines) << c.text;
        EXPECT_EQ(bad, c.bad) << c.text;
    }

    struct Range
    {
        int fromKind;
        const wchar_t* from;
        int toKind;
        const wchar_t* to;
        const wchar_t* range;
    } ranges[] = {
        {0, L"", 0, L"", L""},
        {1, L"3", 0, L"", L"#3,#head"},
        {2, L"12", 2, L"12", L"@12,@12"},
        {0, L"", 1, L"4", L"#4"},
        {2, L"release-1.0", 1, L"7", L"@release-1.0,#7"},
    };
    for (const Range& r : ranges)
        EXPECT_EQ(CIntegFileSpecPage::BuildRange(r.fromKind, r.from, r.toKind, r.to), r.range)
            << r.range;
}

TEST_F(IntegDialogTest, TheSelectionGivesSourceTargetAndCommonParent)
{
    // A folder and its subfolder: the folder; a name that only starts
    // like the folder is not in it.
    CIntegFileSpecPage& d = Open({L"//depot/main/a.c", L"//depot/main/sub/b.c"});
    EXPECT_EQ(Text(IDC_INTEGDLG_SOURCE), "//depot/main/a.c\n//depot/main/sub/b.c");
    EXPECT_EQ(Text(IDC_INTEGDLG_TARGET), "//depot/main/...");
    EXPECT_EQ(d.GetSourceRootText(), L"//depot/main");
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/integrate-dialog.png", d.GetWindow());

    Open({L"//depot/mainly/a.c", L"//depot/main/b.c"});
    EXPECT_EQ(dialog->GetSourceRootText(), L"//depot");
    // The rename preset with one file: its own path is the target.
    Open({L"//depot/main/a.c"}, true);
    EXPECT_EQ(Text(IDC_INTEGDLG_TARGET), "//depot/main/a.c");
    EXPECT_FALSE(Ctl(IDC_INTEGDLG_OPTIONS)->IsShown());
    EXPECT_EQ(dialog->GetWindow()->GetTitle(), LoadStringResource(IDS_INTEGDLG_RENAME_TITLE));
    // Local paths are cut at backslashes, without case.
    Open({L"C:\\Work\\Src\\a.c", L"c:\\work\\src\\b.c"});
    EXPECT_EQ(dialog->GetSourceRootText(), L"C:\\Work\\Src");

    // Nothing shared below the depot root: told, and no dialog.
    CIntegFileSpecPage refused(owner);
    EXPECT_FALSE(refused.SetSpecsFromSelection({L"//depot/a.c", L"//other/b.c"}));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, LoadStringResource(IDS_DEPOT_INTEG_NO_COMMON));
}

TEST_F(IntegDialogTest, ChecksRefuseBadInputAndPassGoodInput)
{
    struct Row
    {
        const char* source;
        const char* target;
        uint32_t message; // 0: passes
    } rows[] = {
        {"//depot/main/a.c\n//depot/main/b.c", "//depot/rel/a.c", IDS_INTEGDLG_TARGET_NOT_FOLDER},
        {"//depot/main/...", "//depot/main/...", IDS_INTEGDLG_SAME},
        {"//depot/main/a.c#3", "//depot/rel/a.c", IDS_INTEGDLG_NO_REVISION},
        {"//depot/main/a.c", "", IDS_INTEGDLG_EMPTY},
        {"//depot/main//a.c\n//depot/main/b.c", "//depot/rel/...", IDS_INTEGDLG_BAD_SPEC},
        {"//depot/main/a.c\n//depot/main/b.c", "//depot/rel/...", 0},
    };
    Open({L"//depot/main/a.c"});
    for (const Row& r : rows)
    {
        boxes.clear();
        posted.clear();
        Type(IDC_INTEGDLG_SOURCE, r.source);
        Type(IDC_INTEGDLG_TARGET, r.target);
        Press(IDC_INTEGDLG_INTEGRATE);
        if (!r.message)
        {
            EXPECT_TRUE(boxes.empty()) << r.source;
            EXPECT_EQ(posted, (std::vector<uintptr_t>{IDC_INTEG_RUN})) << r.source;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << r.source;
        EXPECT_TRUE(posted.empty()) << r.source;
        if (r.message == IDS_INTEGDLG_BAD_SPEC)
            EXPECT_EQ(boxes[0].text, FormatStringResource(r.message, {"//depot/main//a.c"}));
        else
            EXPECT_EQ(boxes[0].text, LoadStringResource(r.message)) << r.source;
    }
    // The values read back: lists reversed, the first target line, the
    // options with preview off.
    EXPECT_EQ(dialog->GetSourceSpecs(),
              (std::vector<std::wstring>{L"//depot/main/b.c", L"//depot/main/a.c"}));
    EXPECT_EQ(dialog->GetBranchOrTarget(), L"//depot/rel/...");
    EXPECT_FALSE(dialog->GetOptions().preview);
}

TEST_F(IntegDialogTest, PreviewNewChangelistBusyServerAndButtons)
{
    Open({L"//depot/main/a.c"});
    // The stored choice picks the entry by its word: the default
    // changelist here, a new one for a rename.
    auto selected = [&]
    { return dynamic_cast<wxComboBox*>(Ctl(IDC_INTEGDLG_CHANGE))->GetStringSelection(); };
    EXPECT_EQ(selected(), LoadStringResource(IDS_PENDING_DEFAULT_CAPTION));
    Open({L"//depot/main/a.c"}, true);
    EXPECT_EQ(selected(), LoadStringResource(IDS_PENDING_NEW_CHANGE_CHOICE));
    Open({L"//depot/main/a.c"});
    dialog->m_FromKind = 1;
    dialog->m_FromText = L"2";
    Type(IDC_INTEGDLG_TARGET, "//depot/rel/a.c");
    // The new-changelist entry: a preview makes none and runs in the
    // default changelist.
    ChooseChange(1);
    Press(IDC_INTEGDLG_PREVIEW);
    EXPECT_EQ(posted, (std::vector<uintptr_t>{IDC_INTEG_RUN}));
    EXPECT_TRUE(dialog->GetOptions().preview);
    EXPECT_EQ(dialog->GetOptions().change, 0);
    EXPECT_EQ(dialog->GetCreatedChange(), 0);
    EXPECT_EQ(dialog->GetRevRangeText(), L"#2,#head");
    // Integrate on it: no pending pane can make one here, so the check
    // fails silently.
    posted.clear();
    boxes.clear();
    Press(IDC_INTEGDLG_INTEGRATE);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(boxes.empty());
    // A numbered changelist.
    ChooseChange(0);
    EXPECT_EQ(dynamic_cast<wxComboBox*>(Ctl(IDC_INTEGDLG_CHANGE))->GetStringSelection(),
              "5 Pending change");
    Press(IDC_INTEGDLG_INTEGRATE);
    EXPECT_EQ(posted, (std::vector<uintptr_t>{IDC_INTEG_RUN}));
    EXPECT_EQ(dialog->GetOptions().change, 5);

    // Another command holds the server: nothing happens.
    posted.clear();
    int key = 0;
    ASSERT_TRUE(state->GetServerLock(key));
    Press(IDC_INTEGDLG_INTEGRATE);
    EXPECT_TRUE(posted.empty());
    state->ReleaseServerLock(key);

    // While a run goes the buttons are off; Cancel reports 0.
    dialog->EnableButtons(false);
    for (uint32_t id : {IDC_INTEGDLG_OPTIONS, IDC_INTEGDLG_PREVIEW, IDC_INTEGDLG_INTEGRATE})
        EXPECT_FALSE(Ctl(id)->IsEnabled()) << id;
    dialog->EnableButtons(true);
    EXPECT_TRUE(Ctl(IDC_INTEGDLG_INTEGRATE)->IsEnabled());
    Press(IDCANCEL);
    EXPECT_EQ(posted, (std::vector<uintptr_t>{0}));
}

TEST_F(IntegDialogTest, BranchModesByServerLevel)
{
    // Below level 7 the direction cannot be chosen; the branch view that
    // cannot be read says so.
    state->m_ServerState.m_ServerLevel = 6;
    Open({L"//depot/main/..."}, false, 1, L"tool-import");
    EXPECT_FALSE(Ctl(IDC_INTEGDLG_SOURCE_SIDE)->IsEnabled());
    EXPECT_FALSE(Ctl(IDC_INTEGDLG_TARGET_SIDE)->IsEnabled());
    EXPECT_TRUE(Ctl(IDC_INTEGDLG_OTHER_BRANCH)->IsShown());
    EXPECT_EQ(Text(IDC_INTEGDLG_VIEW), FormatStringResource(IDS_INTEGDLG_NO_VIEW, {"tool-import"}));
    EXPECT_EQ(Text(IDC_INTEGDLG_BRANCH_SIDE), "//depot/main/...");

    // From level 7 the specs start on the source side, "//..." on the
    // other; the other branch button reports 12323.
    state->m_ServerState.m_ServerLevel = 18;
    Open({L"//depot/main/..."}, false, 1, L"tool-import");
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(Ctl(IDC_INTEGDLG_SOURCE_SIDE))->GetValue());
    EXPECT_TRUE(Ctl(IDC_INTEGDLG_SOURCE_SIDE)->IsEnabled());
    EXPECT_EQ(Text(IDC_INTEGDLG_SOURCE), "//depot/main/...");
    EXPECT_EQ(Text(IDC_INTEGDLG_BRANCH_SIDE), "//...");
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/integrate-dialog-branch.png", dialog->GetWindow());
    Press(IDC_INTEGDLG_INTEGRATE);
    EXPECT_EQ(posted, (std::vector<uintptr_t>{IDC_INTEG_RUN}));
    // Source specs only: the branch given, "-s" not needed.
    EXPECT_EQ(dialog->GetMode(), CIntegFileSpecPage::kModeBranchGiven);
    EXPECT_EQ(dialog->GetBranchOrTarget(), L"tool-import");
    Press(IDC_INTEGDLG_OTHER_BRANCH);
    EXPECT_EQ(posted.back(), uintptr_t(IDC_INTEG_OTHER_BRANCH));

    // The whole branch is asked first; No stops.
    posted.clear();
    Type(IDC_INTEGDLG_SOURCE, "//...");
    Type(IDC_INTEGDLG_BRANCH_SIDE, "//...");
    SetMessageBoxHook(
        [this](const wxString& text, const wxString&, unsigned type)
        {
            boxes.push_back({text, type});
            return int(IDNO);
        });
    Press(IDC_INTEGDLG_INTEGRATE);
    EXPECT_TRUE(posted.empty());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, LoadStringResource(IDS_INTEGDLG_WHOLE_BRANCH));

    // Mode 2: no specs in the dialog, the reverse check instead.
    Open({}, false, 2, L"tool-import");
    EXPECT_FALSE(Ctl(IDC_INTEGDLG_SOURCE)->IsShown());
    EXPECT_FALSE(Ctl(IDC_INTEGDLG_TARGET)->IsShown());
    EXPECT_TRUE(Ctl(IDC_INTEGDLG_REVERSE)->IsShown());
}

TEST_F(IntegDialogTest, OptionsSheetCancelKeepsAndOkTakesBack)
{
    // Mode 2 at a level with every option: the sheet edits the chosen
    // side's specs as its file specification.
    state->m_ServerState.m_ServerLevel = 18;
    Open({}, false, 2, L"tool-import");
    dialog->m_Force = 0;
    std::function<void(CIntegOptSheet&)> act;
    wxTimer answer;
    answer.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    for (wxWindow* w : wxTopLevelWindows)
                        if (auto* sheet = dynamic_cast<CIntegOptSheet*>(w);
                            sheet && sheet->IsModal())
                        {
                            answer.Stop();
                            act(*sheet);
                            return;
                        }
                });
    wxString shownSpec;
    act = [&](CIntegOptSheet& sheet)
    {
        shownSpec = sheet.m_OptionsPage.m_FileSpec;
        sheet.m_OptionsPage.m_ForceInteg = 1;
        sheet.m_RangePage.m_FromKind = 1;
        sheet.m_RangePage.m_FromText = "9";
        DialogsFixture::Click(&sheet, wxID_CANCEL);
    };
    answer.Start(50);
    Press(IDC_INTEGDLG_OPTIONS);
    // No specs given yet: the page offers all files.
    EXPECT_TRUE(shownSpec.empty()) << shownSpec;
    EXPECT_EQ(dialog->m_Force, 0);
    EXPECT_EQ(dialog->m_FromKind, 0);

    act = [&](CIntegOptSheet& sheet)
    {
        auto* page = sheet.m_OptionsPage.GetWindow();
        ASSERT_NE(page, nullptr);
        if (auto* spec = dynamic_cast<wxTextCtrl*>(
                page->FindWindow(CommandIds::ToWx(IDC_INTEGOPT_FILE_SPEC))))
            spec->ChangeValue("//depot/main/...");
        if (auto* force =
                dynamic_cast<wxCheckBox*>(page->FindWindow(CommandIds::ToWx(IDC_INTEGOPT_FORCE))))
            force->SetValue(true);
        DialogsFixture::Click(&sheet, wxID_OK);
    };
    answer.Start(50);
    Press(IDC_INTEGDLG_OPTIONS);
    EXPECT_EQ(dialog->m_Force, 1);
    EXPECT_TRUE(dialog->GetOptions().force);
    // The file specification went back into the dialog's side.
    Press(IDC_INTEGDLG_INTEGRATE);
    EXPECT_EQ(dialog->GetSourceSpecs(), (std::vector<std::wstring>{L"//depot/main/..."}));
}
