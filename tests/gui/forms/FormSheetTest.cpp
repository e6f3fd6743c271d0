// The form sheet around the page: what a submit offers at each server
// level, Esc's question on a changed form, the console edit's arguments,
// the field descriptions, the root browse button, the place per form type
// and the height of long text fields.
#include "CCmd_Describe.h"
#include "CCmd_EditSpec.h"
#include "CCmd_SendSpec.h"
#include "CGuiClient.h"
#include "CMsgBox.h"
#include "CQxCommandRunner.h"
#include "CQxLauncher.h"
#include "CQxSpecSheet.h"
#include "CReviewList.h"
#include "CSpecDescDlg.h"
#include "CommandIds.h"
#include "FormPageFixture.h"
#include "WxMessageBus.h"

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <wx/button.h>
#include <wx/radiobut.h>

namespace
{
// A job form with more than sixteen fields, its Notes a long text.
std::wstring ManyFieldsDef(int extra)
{
    // A field is a name and its attributes, each split off by one semicolon, and two semicolons
    // end it. Three fields are fixed, so the form defined here has 3 + extra of them: 19 for an
    // extra of 16, 5 for an extra of 2.
    std::wstring def = L"Job;code:101;rq;len:32;;Status;code:102;type:select;"
                       L"val:open/closed/suspended;;Notes;code:103;type:text;len:64;;";
    // The codes start at 110 to stay clear of 101 to 103 above; extra = 2 adds F0 with code 110
    // and F1 with code 111.
    for (int i = 0; i < extra; ++i)
        def += L"F" + std::to_wstring(i) + L";code:" + std::to_wstring(110 + i) + L";len:16;;";
    return def;
}
} // namespace

// Fixture for tests that need the whole sheet and not just its page. Two records of messages exist
// side by side: msgBoxes takes the texts of CMsgBox through the hook set here, while the inherited
// boxes takes the plain message boxes and questions. Tests clear them by hand between cases.
class FormSheet : public FormPage
{
protected:
    void SetUp() override
    {
        // The base comes first because the steps below use what it prepares, such as app and
        // module. A failed ASSERT in here skips the test body, but TearDown still runs, which is
        // why that accepts a sheet that was never made.
        FormPage::SetUp();
        // The describe window's menu, and a store of places of its own.
        std::string error;
        ASSERT_TRUE(guiplatform::LoadXrcResources(module, error)) << error;
        home = MakeConfigHome("quorl-formsheet");
        ASSERT_FALSE(home.empty());
        app.m_Settings.Profile().SetRegistryKey("Tessaryn");
        // The hook answers in place of a user. It reads dontShowAgain and msgBoxAnswer at the time
        // of the question, so a test may change them after the sheet is open. It captures the
        // fixture and so has to be removed before the fixture goes.
        SetMsgBoxHook(
            [this](CMsgBox& box)
            {
                msgBoxes.push_back(box.GetText().ToStdWstring());
                box.m_bDontShow = dontShowAgain;
                return msgBoxAnswer;
            });
    }
    void TearDown() override
    {
        // The sheet goes first, while the resources, the hook and the base fixture it may still
        // use are in place. The directory is removed last, when nothing is left that could write
        // to it.
        if (sheet) sheet->Destroy();
        SetMsgBoxHook(nullptr);
        FormPage::TearDown();
        guiplatform::UnloadXrcResources();
        std::filesystem::remove_all(home);
    }
    // Opens the form modelessly and returns once it is on the screen, so that simulated keys and
    // clicks can reach it. A previous sheet is replaced, which lets a test call this in a loop;
    // pointers into the old sheet must not be used after that.
    CQxSpecSheet* OpenSheet(const wchar_t* form, const wchar_t* def, int type, bool submit)
    {
        if (sheet) sheet->Destroy();
        sheet = new CQxSpecSheet(frame);
        EXPECT_TRUE(sheet->SetSpec(form, def, type, submit));
        // The arguments are, in order, whether jobs are checked, whether this is a submit, changed
        // files only, show the Files list, selected files only, and a last one that is false
        // throughout these tests. Here jobs are checked and the Files list is shown with no filter
        // on it.
        sheet->SetChangeOptions(true, submit, false, true, false, false);
        sheet->Show();
        EXPECT_TRUE(PumpUntil([this] { return sheet->IsShownOnScreen(); }));
        PumpPending(2000);
        // The inherited page pointer is for forms opened with Open. Clearing it makes tests reach
        // this form through sheet->GetPage().
        page = nullptr;
        return sheet;
    }
    // Sends a real key press instead of calling Escape, so the way from the focused control up to
    // the sheet is tested too.
    void PressEscape()
    {
        sheet->Raise();
        // The key goes to whatever has the focus, so a control of the form takes it first. A form
        // without a Description keeps the focus it has.
        wxWindow* focus = sheet->GetPage()->ControlOf(L"Description");
        if (focus) focus->SetFocus();
        Settle();
        wxUIActionSimulator sim;
        sim.Char(WXK_ESCAPE);
        Settle();
        PumpPending(2000);
    }

    std::string home;
    // The current sheet, or null before the first one is opened. Whoever replaces it calls Destroy
    // on the old one.
    CQxSpecSheet* sheet = nullptr;
    std::vector<std::wstring> msgBoxes;
    // The button the hook presses. For the discard question the first button closes the form and
    // the middle one keeps it open.
    int msgBoxAnswer = IDC_MSGBOX_FIRST;
    bool dontShowAgain = false;
};

TEST(FormSheetOptions, ASubmitOffersWhatTheServerLevelKnows)
{
    // The first six members are input, the server level, four settings and the client's own option
    // number; the rest is what the sheet should offer.
    struct Case
    {
        int level;
        int onlyChanged, revert, autoReopen, useClientOptions, clientOption;
        bool reopenShown, reopen, choiceShown;
        int choice;
    };
    using S = CCmd_SendSpec;
    // The rows sit on both sides of each limit. Reopen is offered from 13 on, the choice for
    // unchanged files from 21 on. With onlyChanged and revert both set, level 20 still answers
    // kLeaveUnchanged and level 21 kRevertUnchanged. From 22 on the client's option replaces the
    // settings, but only with useClientOptions set: option 2 gives kRevertUnchanged with it and is
    // ignored without it.
    const std::vector<Case> cases = {
        {12, 1, 0, 1, 0, 0, false, false, false, S::kLeaveUnchanged},
        {12, 0, 0, 0, 0, 0, false, false, false, S::kSubmitUnchanged},
        {13, 0, 0, 1, 0, 0, true, true, false, S::kSubmitUnchanged},
        {20, 1, 1, 0, 0, 0, true, false, false, S::kLeaveUnchanged},
        // Level 21 takes the choice from the settings, not from the client.
        {21, 0, 0, 0, 1, 2, true, false, true, S::kSubmitUnchanged},
        {21, 1, 1, 0, 0, 0, true, false, true, S::kRevertUnchanged},
        {22, 1, 0, 0, 1, 7, true, true, true, S::kLeaveUnchanged},
        {22, 0, 0, 0, 1, 2, true, false, true, S::kRevertUnchanged},
        {22, 0, 0, 1, 1, 1, true, false, true, S::kSubmitUnchanged},
        {22, 1, 0, 0, 0, 2, true, false, true, S::kLeaveUnchanged},
        {22, 0, 0, 0, 1, 0, true, false, true, S::kSubmitUnchanged},
    };
    for (const Case& c : cases)
    {
        // Fresh settings for each row, so that no row depends on what the one before it stored.
        CQxSettings s;
        s.SetSubmitOnlyChged(c.onlyChanged);
        s.SetRevertUnchged(c.revert);
        s.SetAutoReopen(c.autoReopen);
        s.SetUseClientSpecSubmitOpts(c.useClientOptions);
        const CQxSpecSheet::SubmitOptions o =
            CQxSpecSheet::SubmitOptionsFor(c.level, s, c.clientOption);
        SCOPED_TRACE(testing::Message() << "level " << c.level << " client " << c.clientOption);
        EXPECT_EQ(o.reopenShown, c.reopenShown);
        EXPECT_EQ(o.reopen, c.reopen);
        EXPECT_EQ(o.choiceShown, c.choiceShown);
        EXPECT_EQ(o.choice, c.choice);
    }

    // What a submit then sends: no reopen below 13, no mode below 21.
    struct Sent
    {
        int level;
        bool reopen, sentReopen;
        int mode, sentMode;
    };
    // Each row gives what is ticked and then what may go out. At level 20 a choice of
    // kRevertUnchanged is sent as 0, at 21 the same choice is sent as 1.
    for (const Sent& c : std::vector<Sent>{{12, true, false, S::kLeaveUnchanged, 0},
                                           {13, true, true, S::kLeaveUnchanged, 0},
                                           {20, false, false, S::kRevertUnchanged, 0},
                                           {21, true, true, S::kRevertUnchanged, 1},
                                           {24, false, false, S::kLeaveUnchanged, 2}})
    {
        // Both outputs start with a wrong value, the opposite of the expected reopen and a mode of
        // -1, so a call that leaves one of them untouched fails.
        bool reopen = !c.sentReopen;
        int mode = -1;
        CQxSpecSheet::SentSubmitOptions(c.level, c.reopen, c.mode, reopen, mode);
        EXPECT_EQ(reopen, c.sentReopen) << c.level;
        EXPECT_EQ(mode, c.sentMode) << c.level;
    }
}

TEST_F(FormSheet, TheSheetShowsOnlyTheSubmitControlsItsLevelKnows)
{
    struct Case
    {
        int level;
        bool submit;
        bool reopen, choice;
    };
    for (const Case& c : std::vector<Case>{{12, true, false, false},
                                           {13, true, true, false},
                                           {21, true, true, true},
                                           {24, false, false, false}})
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.submit ? " submit" : ""));
        // The level and the setting have to stand before the sheet is opened, since the controls
        // checked below follow from them.
        app.m_ServerState.m_ServerLevel = c.level;
        app.m_Settings.SetSubmitOnlyChged(1);
        OpenSheet(kChangeForm, kChangeDef, CCmd_Describe::kChange, c.submit);
        // A changelist sheet has these controls even when it is not a submit; they are only
        // hidden. That is why they can be asked for IsShown here without a test for null, unlike
        // on a client sheet, which has none.
        EXPECT_EQ(sheet->GetReopenBox()->IsShown(), c.reopen);
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_EQ(sheet->GetChoiceButton(mode)->IsShown(), c.choice);
        // With only SetSubmitOnlyChged on, the button for leaving unchanged files is the one
        // preselected.
        if (c.choice)
        {
            EXPECT_TRUE(sheet->GetChoiceButton(CCmd_SendSpec::kLeaveUnchanged)->GetValue());
        }
        // A submit keeps Update beside it; the console edits only a stored form.
        EXPECT_EQ(sheet->GetOkButton()->GetLabelText(), c.submit ? "Submit" : "Update");
        EXPECT_EQ(sheet->GetUpdateButton()->IsShown(), c.submit);
        EXPECT_EQ(sheet->GetConsoleButton()->IsShown(), !c.submit);
        if (c.level == 21) SaveScreenshot("form-sheet-submit-options.png", sheet);
    }
}

TEST_F(FormSheet, OnlyAChangelistSheetGetsTheSubmitControlsAndUpdateStandsAfterSubmit)
{
    app.m_ServerState.m_ServerLevel = 24;
    OpenSheet(kClientForm, kClientDef, CCmd_Describe::kClient, false);
    SaveScreenshot("form-sheet-client.png", sheet);
    EXPECT_EQ(sheet->GetOkButton()->GetLabelText(), "Update");
    // These controls are not made at all for a client form, so the getters answer null instead of
    // a hidden window.
    EXPECT_FALSE(sheet->GetUpdateButton());
    EXPECT_FALSE(sheet->GetReopenBox());
    EXPECT_FALSE(sheet->GetCancelSendingButton());
    // Being shown is not enough, because a button can be shown and still lie partly outside the
    // sheet. Each rectangle must fit wholly into the client area.
    const wxRect inside(wxPoint(0, 0), sheet->GetClientSize());
    for (wxButton* b : {sheet->GetOkButton(), sheet->GetConsoleButton(), sheet->GetFieldsButton()})
    {
        EXPECT_TRUE(b->IsShownOnScreen()) << b->GetLabelText();
        EXPECT_TRUE(inside.Contains(b->GetRect())) << b->GetLabelText();
    }

    OpenSheet(kChangeForm, kChangeDef, CCmd_Describe::kChange, true);
    wxButton* submit = sheet->GetOkButton();
    wxButton* update = sheet->GetUpdateButton();
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->IsShownOnScreen());
    // In the row and in the tab order: Submit, Update, then the others.
    EXPECT_EQ(update->GetPrevSibling(), submit);
    // GetRight is the last column that belongs to the rectangle, so a strict less-than means the
    // two buttons do not overlap.
    EXPECT_LT(submit->GetRect().GetRight(), update->GetPosition().x);
    EXPECT_LT(update->GetRect().GetRight(), sheet->GetFieldsButton()->GetPosition().x);
    EXPECT_LT(sheet->GetChoiceButton(0)->GetRect().GetRight(), submit->GetPosition().x);
}

// Checks which files and jobs are ticked for each mix of options, first on sheets that are never
// shown and then by clicking the choice buttons of a visible one.
TEST_F(FormSheet, TheFilesTicksFollowTheChangeOptions)
{
    // The files the pending pane gathered; a.txt and README.txt opened
    // for edit, the unchanged ones known already.
    struct Case
    {
        const char* what;
        bool checkJobs, changedOnly, showFiles, selectedOnly;
        int onlyChangedSetting;
        // The last member of the SubmitFiles given below is true, and then the files in edited are
        // the ones that count as unchanged: they lose their tick when only changed files are
        // wanted. The selected list matters just where selectedOnly is set.
        std::vector<std::wstring> edited, selected;
        bool job;
        int readme, other; // -1: no Files list
        bool warned;
    };
    const std::wstring readme = L"//depot/README.txt", other = L"//depot/a.txt";
    // README.txt is row 0 of the Files list and a.txt row 1. In "selected and changed" both files
    // are selected but README.txt is unchanged, so it ends at 0 and a.txt at 1. In "nothing
    // changed" both lose their tick, which is the one case with a warning.
    const std::vector<Case> cases = {
        {"a new changelist", false, false, false, false, 0, {}, {}, false, -1, -1, false},
        {"a numbered change", true, false, true, false, 0, {}, {}, true, 1, 1, false},
        {"selected files only", true, false, true, true, 0, {}, {other}, true, 0, 1, false},
        {"changed only, leave unchanged",
         true,
         true,
         true,
         false,
         1,
         {other},
         {},
         true,
         1,
         0,
         false},
        {"changed only, submit unchanged",
         true,
         false,
         true,
         false,
         0,
         {other},
         {},
         true,
         1,
         1,
         false},
        {"nothing changed", true, true, true, false, 1, {readme, other}, {}, true, 0, 0, true},
        {"selected and changed",
         true,
         true,
         true,
         true,
         1,
         {readme},
         {readme, other},
         true,
         0,
         1,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        app.m_Settings.SetSubmitOnlyChged(c.onlyChangedSetting);
        boxes.clear();
        if (sheet) sheet->Destroy();
        sheet = new CQxSpecSheet(frame);
        // The order counts: SetSpec gives the sheet its form, SetSubmitFiles hands over the lists,
        // and SetChangeOptions turns them into ticks. The ticks are read right after that with no
        // events handled in between.
        ASSERT_TRUE(sheet->SetSpec(kChangeForm, kChangeDef, CCmd_Describe::kChange, true));
        sheet->GetPage()->SetSubmitFiles({c.edited, c.selected, true});
        sheet->SetChangeOptions(c.checkJobs, true, c.changedOnly, c.showFiles, c.selectedOnly,
                                false);
        auto* jobs = dynamic_cast<CReviewList*>(sheet->GetPage()->ControlOf(L"Jobs"));
        ASSERT_TRUE(jobs);
        EXPECT_EQ(jobs->GetList()->IsChecked(0), c.job);
        auto* files = dynamic_cast<CReviewList*>(sheet->GetPage()->ControlOf(L"Files"));
        // A dynamic_cast of a null pointer is null again, so a form without a Files list ends up
        // here as null and matches the -1 in the table.
        ASSERT_EQ(files != nullptr, c.readme >= 0);
        if (files)
        {
            EXPECT_EQ(files->GetList()->IsChecked(0), c.readme == 1);
            EXPECT_EQ(files->GetList()->IsChecked(1), c.other == 1);
        }
        EXPECT_EQ(boxes.size(), c.warned ? 1u : 0u);
        // The EXPECT above does not end the test, so an empty list has to be ruled out before its
        // first entry is read.
        if (c.warned && !boxes.empty())
        {
            EXPECT_EQ(boxes[0], host.strings[IDS_FORM_NO_CHANGED_FILES]);
        }
    }

    // Choosing what becomes of unchanged files ticks them again, or not.
    app.m_Settings.SetSubmitOnlyChged(1);
    boxes.clear();
    sheet->Destroy();
    sheet = new CQxSpecSheet(frame);
    ASSERT_TRUE(sheet->SetSpec(kChangeForm, kChangeDef, CCmd_Describe::kChange, true));
    sheet->GetPage()->SetSubmitFiles({{other}, {}, true});
    sheet->SetChangeOptions(true, true, true, true, false, false);
    // The part below uses the mouse, so this sheet must really be on the screen, unlike those in
    // the loop.
    sheet->Show();
    ASSERT_TRUE(PumpUntil([this] { return sheet->IsShownOnScreen(); }));
    PumpPending(2000);
    auto* files = dynamic_cast<CReviewList*>(sheet->GetPage()->ControlOf(L"Files"));
    ASSERT_TRUE(files);
    // Clicks the button for a mode and returns when the click has taken effect. The wait is for
    // the radio button itself; the pumping after it gives the sheet time to change the ticks in
    // the list.
    auto click = [this](int mode)
    {
        wxRadioButton* radio = sheet->GetChoiceButton(mode);
        wxUIActionSimulator sim;
        // The point is 8 pixels in from the left and halfway down, which falls on the round mark
        // and not on the empty space after a short label.
        sim.MouseMove(radio->GetScreenRect().GetLeftTop() + wxPoint(8, radio->GetSize().y / 2));
        sim.MouseClick();
        Settle();
        EXPECT_TRUE(PumpUntil([radio] { return radio->GetValue(); }));
        PumpPending(500);
    };
    // The setting of 1 preselects leaving unchanged files, so a.txt starts without a tick before
    // anything is clicked.
    EXPECT_FALSE(files->GetList()->IsChecked(1));
    SaveScreenshot("form-sheet-changed-only.png", sheet);
    click(CCmd_SendSpec::kSubmitUnchanged);
    EXPECT_TRUE(files->GetList()->IsChecked(1));
    click(CCmd_SendSpec::kLeaveUnchanged);
    EXPECT_FALSE(files->GetList()->IsChecked(1));
    EXPECT_TRUE(files->GetList()->IsChecked(0)) << "a changed file keeps its tick";
    EXPECT_TRUE(boxes.empty());

    // A submit form without its Files list says the form is damaged.
    sheet->SetChangeOptions(true, true, true, false, false, false);
    // The button for leaving files was clicked last, so this click changes the choice and makes
    // the sheet look for its list.
    click(CCmd_SendSpec::kSubmitUnchanged);
    EXPECT_EQ(boxes, std::vector<std::wstring>{host.strings[IDS_FORM_CHANGE_DAMAGED]});
}

// The sheet asks only when something was typed. An untouched form and one with just a box ticked
// close at once; a typed change asks, and the answer decides whether the form stays.
TEST_F(FormSheet, EscAsksBeforeDiscardingATypedChangeOnly)
{
    enum Edit
    {
        kNone,
        kTick,
        kType,
    };
    struct Case
    {
        // The first two members are what is done to the form and how the question is answered;
        // asked and closed are what Esc should bring about.
        Edit edit;
        int answer;
        bool asked, closed;
    };
    const wchar_t* const labelForm =
        L"# A label.\n#  Label:   The label name.\n\n"
        L"Label:\tl1\n\nOwner:\talice\n\nLocked:\tlocked\n\nDescription:\n\tA label.\n";
    // Locked has two values to select from, and the page shows it as a check box; the cast to
    // wxCheckBox further down relies on this.
    const wchar_t* const labelDef =
        L"Label;code:651;rq;len:32;;Owner;code:653;len:32;;Locked;code:656;type:select;"
        L"val:unlocked/locked;;Description;code:654;type:text;len:128;;";
    for (const Case& c : std::vector<Case>{{kNone, IDC_MSGBOX_FIRST, false, true},
                                           {kTick, IDC_MSGBOX_FIRST, false, true},
                                           {kType, IDC_MSGBOX_MIDDLE, true, false},
                                           {kType, IDC_MSGBOX_FIRST, true, true}})
    {
        SCOPED_TRACE(testing::Message() << "edit " << c.edit << " answer " << c.answer);
        // Cleared per case, so the count after Esc is that of this sheet alone.
        msgBoxes.clear();
        msgBoxAnswer = c.answer;
        OpenSheet(labelForm, labelDef, CCmd_Describe::kLabel, false);
        wxUIActionSimulator sim;
        if (c.edit == kTick)
        {
            wxWindow* box = sheet->GetPage()->ControlOf(L"Locked");
            sim.MouseMove(box->GetScreenRect().GetLeftTop() + wxPoint(8, box->GetSize().y / 2));
            sim.MouseClick();
            Settle();
            // The form is opened with the value locked, so the box starts ticked and the click is
            // done when it is clear.
            EXPECT_TRUE(PumpUntil([box] { return !static_cast<wxCheckBox*>(box)->GetValue(); }));
        }
        if (c.edit == kType)
        {
            sheet->GetPage()->ControlOf(L"Description")->SetFocus();
            Settle();
            sim.Text("x");
            Settle();
            // Esc must not be pressed before the typed letter has arrived, or the form would still
            // count as unchanged and close without a question.
            EXPECT_TRUE(PumpUntil([this] { return sheet->GetPage()->m_bModified; }));
        }
        // The console edits what the server holds, not what was typed.
        EXPECT_EQ(sheet->GetConsoleButton()->IsEnabled(), c.edit != kType);
        PressEscape();
        EXPECT_EQ(msgBoxes.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            // Only the text after the last tab of the resource is looked for. AfterLast returns
            // the whole string when it has no tab.
            const std::wstring question =
                guiplatform::LoadStringResource(IDS_FORM_DISCARD_CHANGES_ASK)
                    .AfterLast('\t')
                    .ToStdWstring();
            EXPECT_NE(msgBoxes[0].find(question), std::wstring::npos) << msgBoxes[0];
        }
        // A closed sheet is hidden but still there, so it can be asked here; the next OpenSheet
        // destroys it.
        EXPECT_EQ(!sheet->IsShown(), c.closed);
    }

    // Its check box turns the question off.
    msgBoxAnswer = IDC_MSGBOX_FIRST;
    // This part comes last because it stores the wish not to be asked again, and the cases above
    // need the question to appear.
    dontShowAgain = true;
    OpenSheet(labelForm, labelDef, CCmd_Describe::kLabel, false);
    sheet->GetPage()->ControlOf(L"Description")->SetFocus();
    Settle();
    wxUIActionSimulator().Text("y");
    Settle();
    ASSERT_TRUE(PumpUntil([this] { return sheet->GetPage()->m_bModified; }));
    PressEscape();
    EXPECT_EQ(app.m_Settings.m_DontShowDiscardFormChgs.load(), 1);
}

// Looks at the argument list only, without starting anything. The next test follows the password
// to where it does go.
TEST_F(FormSheet, TheConsoleEditNamesTheObjectAndNeverThePassword)
{
    app.m_Settings.SetPort(L"host:1666", false, false, false);
    app.m_Settings.SetUser(L"alice", false, false, false);
    app.m_Settings.SetClient(L"ws", false, false, false);
    app.m_Settings.SetPassword(L"s3cret", false, false, false);
    struct Case
    {
        const wchar_t* form;
        const wchar_t* def;
        int type;
        int level;
        std::vector<std::wstring> tail; // after -p -c -u
    };
    const wchar_t* const changeDef = L"Change;code:201;rq;len:10;;Status;code:205;ro;len:10;;"
                                     L"Description;code:206;type:text;rq;;";
    // The submitted change is opened with -f and -s before its number. The new one has no number
    // yet, so the command stands alone, here at level 9.
    const std::vector<Case> cases = {
        {kClientForm, kClientDef, CCmd_Describe::kClient, 24, {L"client", L"ws"}},
        {L"Change:\t7\n\nStatus:\tsubmitted\n\nDescription:\n\tDone.\n",
         changeDef,
         CCmd_Describe::kChange,
         24,
         {L"change", L"-f", L"-s", L"7"}},
        {L"Change:\tnew\n\nStatus:\tnew\n\nDescription:\n\tNew.\n",
         changeDef,
         CCmd_Describe::kChange,
         9,
         {L"change"}},
    };
    for (const Case& c : cases)
    {
        app.m_ServerState.m_ServerLevel = c.level;
        Open(c.form, c.def, c.type);
        std::vector<std::wstring> texts;
        ASSERT_TRUE(page->ConsoleTexts(texts));
        // The connection comes first and is the same for each form: three options with a value
        // each, six entries in all.
        std::vector<std::wstring> expected = {L"-p", L"host:1666", L"-c", L"ws", L"-u", L"alice"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(texts, expected);
        for (const std::wstring& t : texts)
            EXPECT_EQ(t.find(L"s3cret"), std::wstring::npos);
    }

    // A form made from a template names it for the console client too.
    Open(kClientForm, kClientDef, CCmd_Describe::kClient);
    page->m_TemplateName = L"tpl";
    std::vector<std::wstring> texts;
    ASSERT_TRUE(page->ConsoleTexts(texts));
    // Skips the six entries of the connection. The template goes between the command and the
    // client's name, so -t tpl stands before ws.
    EXPECT_EQ(std::vector<std::wstring>(texts.begin() + 6, texts.end()),
              (std::vector<std::wstring>{L"client", L"-t", L"tpl", L"ws"}));

    // Without a console client to start the form stays, and says why.
    app.m_ServerState.m_ServerLevel = 24;
    // No launcher is set in this test, so there is nothing that could start the console client.
    OpenSheet(kClientForm, kClientDef, CCmd_Describe::kClient, false);
    sheet->EditInConsole();
    ASSERT_EQ(boxes.size(), 1u);
    // A result of 0 means that the message begins with this sentence; what follows it, the reason,
    // is left open.
    EXPECT_EQ(boxes[0].find(L"The client form cannot be edited in the console client"), 0u)
        << boxes[0];
    EXPECT_TRUE(sheet->IsShown());
}

namespace
{
// A launch host without a user interface. Status texts and waiting windows are dropped, and only
// the two methods that keep a launch going do any work.
struct QuietLaunchHost : CQxLaunchHost
{
    Facts GetFacts() override { return {}; }
    void AddToStatus(const std::wstring&, int) override {}
    void BeginModalWait(LaunchOwner*, const std::wstring&, bool) override {}
    // The launcher may wait in a loop for this, so events have to be handled. With true, a call
    // made while another Yield is running returns quietly.
    void PumpModalWait() override { wxTheApp->Yield(true); }
    void EndModalWait() override {}
    // Ignores the delay and runs the step before returning, so a launch does not depend on a timer
    // of the test.
    void RunAfter(int, std::function<void()> step) override { step(); }
    void HideMainWindow() override {}
};
} // namespace

TEST_F(FormSheet, TheConsoleClientGetsThePasswordInItsEnvironmentOnly)
{
    app.m_Settings.SetPort(L"host:1666", false, false, false);
    app.m_Settings.SetUser(L"alice", false, false, false);
    app.m_Settings.SetClient(L"ws", false, false, false);
    app.m_Settings.SetPassword(L"s3cret", false, false, false);
    // The terminal records what it was handed and the password it sees.
    const std::string seen = home + "/seen";
    const std::string terminal = home + "/terminal.sh";
    // The script writes one argument per line and the password variable last. It fills a .tmp file
    // and then renames it, so the test sees either no file or a complete one. The stream is a
    // temporary and is closed at the end of this statement, before the script can be run.
    std::ofstream(terminal) << "#!/bin/sh\n{ for a in \"$@\"; do echo \"$a\"; done; echo "
                               "\"env=$QXPASSWD\"; } > '"
                            << seen << ".tmp'\nmv '" << seen << ".tmp' '" << seen << "'\n";
    std::filesystem::permissions(terminal, std::filesystem::perms::owner_all);
    setenv("TERMINAL", terminal.c_str(), 1);
    // Any password found by the script must come from the launch and not from the environment the
    // tests were started in.
    unsetenv("QXPASSWD");
    QuietLaunchHost launchHost;
    CQxLauncher launcher(app, launchHost);
    SetLauncher(&launcher);
    OpenSheet(kClientForm, kClientDef, CCmd_Describe::kClient, false);
    sheet->EditInConsole();
    // The launcher lives on the stack of this test and must not stay registered. This and the
    // unsetenv come before the first ASSERT that could leave the test early.
    SetLauncher(nullptr);
    unsetenv("TERMINAL");
    std::string text;
    // A file that does not exist yet reads as empty text, so the same test covers waiting for the
    // script to start and to finish. The limit is 10 seconds.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            std::ifstream in(seen);
            text.assign(std::istreambuf_iterator<char>(in), {});
            return !text.empty();
        },
        10000));
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? wxString() : wxString(boxes[0]));
    // What stands before the two dashes is meant for the terminal and is not checked. After them
    // come the console client, its arguments and then the line with the variable.
    const size_t dashes = text.find("\n--\n");
    ASSERT_NE(dashes, std::string::npos) << text;
    EXPECT_EQ(text.substr(dashes),
              "\n--\nqx\n-p\nhost:1666\n-c\nws\n-u\nalice\nclient\nws\nenv=s3cret\n");
    // The first and the last place found are the same, so the password occurs once, and the
    // comparison above has already placed that one in the env line.
    EXPECT_EQ(text.find("s3cret"), text.rfind("s3cret")) << "only in the environment";
    // Handed over: the form closes.
    EXPECT_FALSE(sheet->IsShown());
}

TEST_F(FormSheet, FieldDescriptionsShowTheCommentHeader)
{
    OpenSheet(kClientForm, kClientDef, CCmd_Describe::kClient, false);
    ASSERT_TRUE(sheet->GetFieldsButton()->IsEnabled());
    // The click is sent to the button as an event, so this test needs neither the mouse nor a
    // particular place on the screen.
    wxCommandEvent click(wxEVT_BUTTON, sheet->GetFieldsButton()->GetId());
    click.SetEventObject(sheet->GetFieldsButton());
    sheet->GetFieldsButton()->GetEventHandler()->ProcessEvent(click);
    auto* info = dynamic_cast<CSpecDescDlg*>(sheet->GetPage()->GetFieldDescriptions());
    ASSERT_TRUE(info);
    EXPECT_TRUE(PumpUntil([info] { return info->IsShownOnScreen(); }));
    EXPECT_NE(info->GetText().Find("The client's root folder."), wxNOT_FOUND);
    EXPECT_EQ(info->GetTitle(), "Field Descriptions");
    // The form's end takes the window with it.
    sheet->DestroyControls();
    EXPECT_EQ(sheet->GetPage()->GetFieldDescriptions(), nullptr);
}

TEST_F(FormSheet, TheRootBrowseButtonKeepsBesideItsEdit)
{
    Open(kClientForm, kClientDef, CCmd_Describe::kClient);
    wxWindow* root = page->ControlOf(L"Root");
    auto* browse = page->FindWindow(guiplatform::CommandIds::ToWx(IDC_SPEC_BROWSE_ROOT));
    ASSERT_TRUE(root && browse);
    // Beside means to the right of the edit without overlap, on the same line, and still inside
    // the page. The rectangles are read anew in each call, so it can be used before and after the
    // resize.
    auto besideRoot = [&]
    {
        const wxRect r = root->GetRect(), b = browse->GetRect();
        return b.x > r.GetRight() && b.GetRight() < page->GetClientSize().x && b.y == r.y;
    };
    EXPECT_TRUE(besideRoot());
    EXPECT_EQ(root->GetNextSibling(), browse) << "next in the tab order";
    // Kept so that the wait below can tell when the page has been laid out again. Without it the
    // second check might still see the old positions, which are beside each other as well.
    const int right = browse->GetRect().GetRight();
    frame->SetSize(frame->GetSize() + wxSize(200, 0));
    EXPECT_TRUE(PumpUntil([&] { return browse->GetRect().GetRight() > right; }));
    EXPECT_TRUE(besideRoot());
    // Only a client form has one.
    Open(kChangeForm, kChangeDef, CCmd_Describe::kChange);
    EXPECT_EQ(page->FindWindow(guiplatform::CommandIds::ToWx(IDC_SPEC_BROWSE_ROOT)), nullptr);
}

TEST_F(FormSheet, EachFormTypeKeepsItsOwnPlace)
{
    // These form types have a name to store their place under. The change description below has an
    // empty one.
    for (int type : {CCmd_Describe::kBranch, CCmd_Describe::kChange, CCmd_Describe::kClient,
                     CCmd_Describe::kJob, CCmd_Describe::kLabel, CCmd_Describe::kUser})
        EXPECT_FALSE(CQxSpecSheet::PlacementName(type).empty()) << type;
    EXPECT_TRUE(CQxSpecSheet::PlacementName(CCmd_Describe::kChangeDescription).empty());

    // Reads the stored position straight from the profile; the value stays empty when nothing was
    // saved under that name.
    auto stored = [&](const char* name)
    {
        std::wstring value;
        app.m_Settings.Profile().GetProfileString(std::string("Layout\\") + name, "WindowPosition",
                                                  value);
        return value;
    };
    OpenSheet(kClientForm, kClientDef, CCmd_Describe::kClient, false);
    sheet->SetSize(sheet->GetSize() + wxSize(120, 60));
    PumpPending(2000);
    // Read after the pending events, because the size that counts is the one the window really
    // got, not the one asked for.
    const wxSize moved = sheet->GetSize();
    // Closing the sheet is what stores its place. Nothing was typed, so no question comes first.
    sheet->Cancel();
    EXPECT_FALSE(stored("ClientSpecDlg").empty());
    EXPECT_TRUE(stored("ChangeSpecDlg").empty());
    // The next client form opens at that size, a changelist at its own.
    sheet->Destroy();
    sheet = new CQxSpecSheet(frame);
    ASSERT_TRUE(sheet->SetSpec(kClientForm, kClientDef, CCmd_Describe::kClient, false));
    // CreateModeless is used here and not OpenSheet, since the stored size is expected back from
    // it before anything else changes the window.
    ASSERT_TRUE(sheet->CreateModeless(0));
    EXPECT_TRUE(PumpUntil([&] { return sheet->GetSize() == moved; })) << sheet->GetSize().x;
}

TEST_F(FormSheet, LongTextFieldsTakeTheLinesTheSettingAsks)
{
    struct Case
    {
        const wchar_t* setting;
        int lines;
    };
    // The setting is a text. 2 and 5 are taken as they are, while 0, 1 and an empty text all fall
    // back to 3 lines.
    for (const Case& c : std::vector<Case>{{L"0", 3}, {L"1", 3}, {L"2", 2}, {L"5", 5}, {L"", 3}})
    {
        app.m_Settings.SetMinMultiLineSize(c.setting);
        EXPECT_EQ(CQxSpecDlg::TextLineCount(), c.lines) << "\"" << c.setting << "\"";
    }
    // On a form of more than sixteen fields the setting decides; on a
    // smaller one long texts get at least four lines.
    const std::wstring form = L"Job:\tnew\n\nStatus:\topen\n\nNotes:\n\tSome notes.\n";
    // Builds a job form with the given number of extra fields and returns the height of its Notes.
    // The form text gives a value to three fields only; the number of fields comes from the
    // definition.
    auto notesHeight = [&](int extra, const wchar_t* setting)
    {
        app.m_Settings.SetMinMultiLineSize(setting);
        const std::wstring def = ManyFieldsDef(extra);
        Open(form.c_str(), def.c_str(), CCmd_Describe::kJob);
        // The built height, before the page shares out its extra height.
        for (const CQxSpecDlg::Placed& p : page->Layout())
            if (p.window == page->ControlOf(L"Notes")) return p.rect.height;
        return 0;
    };
    // With 19 fields the setting decides, so 5 lines must be higher than 2. With 5 fields a
    // setting of 2 is raised to four lines, the same height as a setting of 4.
    EXPECT_LT(notesHeight(16, L"2"), notesHeight(16, L"5"));
    EXPECT_EQ(notesHeight(2, L"2"), notesHeight(2, L"4"));
}

TEST_F(FormSheet, OldServersPutTheFirstFieldsInFixedPlaces)
{
    // Looks up the page on each call, so after another Open it reads the new form.
    auto rect = [&](const wchar_t* tag) { return page->ControlOf(tag)->GetRect(); };
    // Levels 8 to 15: Update and Access down the left half, Owner beside
    // Update, Host in the right half of a row of its own.
    for (int level : {8, 15})
    {
        app.m_ServerState.m_ServerLevel = level;
        Open(kClientForm, kClientDef, CCmd_Describe::kClient);
        SCOPED_TRACE(testing::Message() << "level " << level);
        EXPECT_EQ(rect(L"Owner").y, rect(L"Update").y);
        EXPECT_GT(rect(L"Owner").x, rect(L"Update").GetRight());
        EXPECT_GT(rect(L"Access").y, rect(L"Update").y);
        EXPECT_GT(rect(L"Host").y, rect(L"Access").y);
        EXPECT_GT(rect(L"Host").x, rect(L"Access").GetRight());
        // Update has half a row and Client more than that, so a layout that gives each field a
        // full row fails here.
        EXPECT_LT(rect(L"Update").width, rect(L"Client").width);
    }
    // Newer servers say where their fields go.
    app.m_ServerState.m_ServerLevel = 16;
    Open(kClientForm, kClientDef, CCmd_Describe::kClient);
    // Owner now stands below Access, where the old layout had it up beside Update.
    EXPECT_GT(rect(L"Owner").y, rect(L"Access").y);
}

// The sheet storing and submitting against the demo server, run modally
// so that its close result is what DoModal answers.
class FormSheetSending : public FormSheet
{
protected:
    void SetUp() override
    {
        // The base makes home, and the paths below are built from it.
        FormSheet::SetUp();
        // The home directory, tickets, trust and configuration all point into the test's own
        // directory or to nothing, and the variables for the connection are removed. The
        // connection then comes from the settings alone, whatever the machine is set up for.
        setenv("HOME", home.c_str(), 1);
        setenv("QXTICKETS", (home + "/tickets").c_str(), 1);
        setenv("QXTRUST", (home + "/trust").c_str(), 1);
        setenv("QXCONFIG", "none", 1);
        for (const char* name : {"QXPORT", "QXUSER", "QXCLIENT", "QXPASSWD", "QXCHARSET"})
            unsetenv(name);
        // The bus and the runner have to be ready before a test stores its first form.
        bus = std::make_unique<guiplatform::WxMessageBus>();
        guiplatform::MessageBus::SetCurrent(bus.get());
        CGuiClient::ResetFirstSync();
        CQxCommandRunner::Get().Reopen();
    }
    void TearDown() override
    {
        // The order matters. Commands still running get up to 10 seconds to end, then the sheet
        // goes, and only then the server and the bus they used.
        PumpUntil([&] { return CQxCommandRunner::Get().Running() == 0; }, 10000);
        if (sheet) sheet->Destroy();
        // Set to null so that the TearDown of the base does not destroy the same sheet a second
        // time.
        sheet = nullptr;
        PumpPending(2000);
        // A pid of 0 means that no server is running. It must not reach kill, where 0 stands for
        // the whole process group of the caller.
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        guiplatform::MessageBus::SetCurrent(nullptr);
        FormSheet::TearDown();
    }
    // Starts the server with its files, its port file and its record all under home, and points
    // the settings to it. More options go at the end of the command line. If the server does not
    // start, the ASSERT leaves only this function and the settings keep the port they had.
    void StartDemoServer(const std::vector<std::string>& more = {})
    {
        const std::string portFile = home + "/port";
        std::vector<std::string> args = {QUORL_SOURCE_DIR "/tests/server/tessaryn_server",
                                         "--demo",
                                         "--demo-root",
                                         home + "/ws",
                                         "--port-file",
                                         portFile,
                                         "--record",
                                         home + "/record"};
        args.insert(args.end(), more.begin(), more.end());
        const int port = StartTestServer(args, portFile, pid);
        ASSERT_NE(port, 0);
        UsePort(port);
    }
    void UsePort(int port)
    {
        app.m_Settings.SetPort(L"127.0.0.1:" + std::to_wstring(port), false, false, false);
        app.m_Settings.SetUser(L"alice", false, false, false);
        app.m_Settings.SetClient(L"ws", false, false, false);
    }
    // Reads the whole record afresh on each call, so it has what the server has written up to now.
    // A file that is not there gives an empty string.
    std::string Record()
    {
        std::ifstream in(home + "/record");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs the sheet modally on the form; step runs on a timer inside the
    // modal loop until it answers true. The close result, or -1 when the
    // sheet was still open after the steps and was cancelled.
    int RunModal(const wchar_t* form, const wchar_t* def, int type, bool submit,
                 std::function<bool()> step, std::function<void()> options = nullptr)
    {
        // The edit command holds the server while its form is open, and
        // the store runs under its key.
        if (sheet) sheet->Destroy();
        // GetServerLock fills in the key. It is tried until it succeeds, because a command from an
        // earlier run may still hold the server.
        int key = 0;
        EXPECT_TRUE(PumpUntil([&] { return app.GetServerLock(key); }));
        auto edit = std::make_unique<CCmd_EditSpec>();
        edit->Init(0, false, true, key);
        sheet = new CQxSpecSheet(frame);
        sheet->SetCommand(edit.get());
        EXPECT_TRUE(sheet->SetSpec(form, def, type, submit));
        // A caller's own options replace the default ones. They run after SetSpec, since they may
        // need the page.
        if (options)
            options();
        else
            sheet->SetChangeOptions(false, submit, false, true, false, false);
        // done stops further steps once the sheet was told to close; open remembers that it was
        // closed from here and not by a reply.
        bool done = false, open = false;
        int ticks = 0;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       // The timer starts before the sheet is shown and may fire again after it
                       // has closed; neither tick may run a step.
                       if (done || !sheet->IsShown()) return;
                       // A sheet that never ends fails the test, not the run.
                       const bool late = ++ticks > kModalTicks;
                       EXPECT_FALSE(late) << "the sheet did not end";
                       // Past the limit the step is no longer asked, so a step that keeps
                       // answering false cannot hold up the run.
                       if (late || step())
                       {
                           // Set before Cancel, so that a tick arriving while the sheet closes
                           // does nothing.
                           done = true;
                           open = true;
                           sheet->Cancel();
                       }
                   });
        // Has to be started first, because DoModal does not return until the sheet ends.
        timer.Start(50);
        const int result = sheet->DoModal();
        timer.Stop();
        app.ReleaseServerLock(key);
        // The sheet still points to its command after this function returns, so the command is
        // kept for as long as the fixture lives.
        edits.push_back(std::move(edit));
        return open ? -1 : result;
    }

    static constexpr int kModalTicks = 300; // 15 s in steps of 50 ms
    std::unique_ptr<guiplatform::WxMessageBus> bus;
    std::vector<std::unique_ptr<CCmd_EditSpec>> edits; // the sheets' owners
    pid_t pid = 0;
};

TEST_F(FormSheetSending, TheReplyClosesTheSheetOrKeepsItForAnotherTry)
{
    StartDemoServer();
    app.m_ServerState.m_ServerLevel = 24;
    // A client form with a new description is stored and closes with 1.
    int stage = 0;
    const int stored = RunModal(kClientForm, kClientDef, CCmd_Describe::kClient, false,
                                [&]
                                {
                                    if (stage++ == 0)
                                    {
                                        auto* d = dynamic_cast<wxTextCtrl*>(
                                            sheet->GetPage()->ControlOf(L"Description"));
                                        d->SetValue("Edited by the sheet test.");
                                        sheet->Store();
                                        EXPECT_TRUE(sheet->IsSending()) << host.messages.size();
                                    }
                                    return false;
                                });
    EXPECT_EQ(stored, CCmd_EditSpec::kIdOk);
    EXPECT_NE(Record().find("Edited by the sheet test."), std::string::npos);
    EXPECT_TRUE(sheet->GetSaved());

    // A changelist the server does not know: its store is refused and the
    // form stays with what was typed; its submit is refused and closes with 4.
    const wchar_t* const unknown =
        L"Change:\t987\n\nClient:\tws\n\nUser:\talice\n\nStatus:\tpending\n\n"
        L"Description:\n\tNo such change.\n\nFiles:\n\t//depot/README.txt\t# edit\n";
    stage = 0;
    bool sent = false;
    const wchar_t* const changeDef =
        L"Change;code:201;rq;len:10;;Client;code:203;ro;len:32;;User;code:204;ro;len:32;;"
        L"Status;code:205;ro;len:10;;Description;code:206;type:text;rq;;"
        L"Files;code:210;type:llist;len:64;;";
    // This step answers true when the sending is over. If the refusal had closed the sheet, the
    // result would be its own value and not -1.
    const int refused = RunModal(unknown, changeDef, CCmd_Describe::kChange, false,
                                 [&]
                                 {
                                     if (stage++ == 0)
                                     {
                                         sheet->Store();
                                         // Noted right after Store, because the later wait for the
                                         // end of the sending proves nothing unless the sending
                                         // had begun.
                                         sent = sheet->IsSending();
                                         return false;
                                     }
                                     return !sheet->IsSending();
                                 });
    EXPECT_TRUE(sent);
    EXPECT_EQ(refused, -1) << "still open after the refusal";
    stage = 0;
    // Here the step never answers true, so kResultFailed can only come from the sheet closing
    // itself.
    const int failed = RunModal(unknown, changeDef, CCmd_Describe::kChange, true,
                                [&]
                                {
                                    if (stage++ == 0) sheet->Store();
                                    return false;
                                });
    EXPECT_EQ(failed, CQxSpecSheet::kResultFailed);

    // A submit whose connection fails stays open for another try.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = 0;
    stage = 0;
    // The settings still name the port of the stopped server, so the submit is sent to an address
    // where it no longer listens.
    const int lost = RunModal(kChangeForm, kChangeDef, CCmd_Describe::kChange, true,
                              [&]
                              {
                                  if (stage++ == 0)
                                  {
                                      sheet->Store();
                                      return false;
                                  }
                                  return !sheet->IsSending();
                              });
    EXPECT_EQ(lost, -1);
}

TEST_F(FormSheetSending, WhileSendingOnlyTheCancelShowsAndItAsksFirst)
{
    // The delay keeps the submit going long enough for the next steps, 50 ms apart, to find the
    // sheet still sending.
    StartDemoServer({"--delay", "2"});
    app.m_ServerState.m_ServerLevel = 24;
    // The first question is to be answered No; the step changes this to Yes between its two calls
    // of CancelSending.
    answer = guiplatform::IDNO;
    int stage = 0;
    bool pageHidden = false, cancelShown = false, stillSending = false;
    const int result =
        RunModal(kChangeForm, kChangeDef, CCmd_Describe::kChange, true,
                 [&]
                 {
                     switch (stage++)
                     {
                     case 0:
                         sheet->Store();
                         return false;
                     case 1:
                         pageHidden =
                             !sheet->GetPage()->IsShown() && !sheet->GetOkButton()->IsShown();
                         cancelShown = sheet->GetCancelSendingButton()->IsShownOnScreen();
                         SaveScreenshot("form-sheet-sending.png", sheet);
                         // Esc does nothing while the form is sent.
                         sheet->Escape();
                         sheet->CancelSending(); // answered No
                         // Taken between the two questions: after the No the submit must still be
                         // going on.
                         stillSending = sheet->IsSending();
                         answer = guiplatform::IDYES;
                         sheet->CancelSending();
                         return false;
                     // A cancelled submit ends only when its command does, so the remaining steps
                     // wait for that.
                     default:
                         return !sheet->IsSending();
                     }
                 });
    EXPECT_TRUE(pageHidden);
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(stillSending);
    // One entry for the No and one for the Yes. A third would mean that Esc had asked as well.
    EXPECT_EQ(boxes, (std::vector<std::wstring>(2, host.strings[IDS_CANCEL_COMMAND_ASK])));
    EXPECT_EQ(result, -1) << "a cancelled submit keeps the form";
    EXPECT_TRUE(sheet->GetPage()->IsShown());
}

TEST_F(FormSheetSending, ChangedOnlyAsksTheServerOnceWhichFilesAreUnchanged)
{
    // The diff answers late enough for the sheet to be seen waiting.
    StartDemoServer({"--delay-command", "diff=1"});
    app.m_ServerState.m_ServerLevel = 24;
    app.m_Settings.SetSubmitOnlyChged(1);
    // The same directory that the server was given as its demo root, so the files compared are the
    // ones it put there.
    app.SetClientRoot(std::wstring(home.begin(), home.end()) + L"/ws");
    // README.txt is edited on disk; main.c is opened and unchanged.
    const wchar_t* const form =
        L"Change:\t5\n\nClient:\tws\n\nUser:\talice\n\nStatus:\tpending\n\n"
        L"Description:\n\tWork in progress.\n\nFiles:\n\t//depot/README.txt\t# edit\n"
        L"\t//depot/src/main.c\t# edit\n";
    const wchar_t* const def =
        L"Change;code:201;rq;len:10;;Client;code:203;ro;len:32;;User;code:204;ro;len:32;;"
        L"Status;code:205;ro;len:10;;Description;code:206;type:text;rq;;"
        L"Files;code:210;type:llist;len:64;;";
    auto options = [this]
    {
        // The last member is false here: which files are unchanged is not known yet, so both are
        // only candidates and the sheet has to ask the server.
        sheet->GetPage()->SetSubmitFiles(
            {{L"//depot/README.txt", L"//depot/src/main.c"}, {}, false});
        sheet->SetChangeOptions(true, true, true, true, false, false);
    };
    // What a run observed: the first two members while the answer is awaited, the other two, the
    // ticks, after it.
    struct Seen
    {
        bool asking = false, storeOff = false;
        bool readme = false, main = false;
    };
    // Runs the same form once and fills in seen. It is used twice, with the server there and with
    // it gone, and stage starts at 0 each time.
    auto run = [&](Seen& seen)
    {
        int stage = 0;
        return RunModal(
            form, def, CCmd_Describe::kChange, true,
            [&]
            {
                CQxSpecDlg* page = sheet->GetPage();
                if (stage++ == 0)
                {
                    seen.asking = page->IsCheckingFiles();
                    seen.storeOff = !sheet->GetOkButton()->IsEnabled();
                    // OK is off by now, but this calls Store directly, past the button. The record
                    // checked further down shows that nothing was sent.
                    sheet->Store(); // refused while the server is asked
                }
                // The ticks mean nothing until the answer is in, so the step comes back until the
                // page has stopped checking.
                if (page->IsCheckingFiles()) return false;
                auto* files = dynamic_cast<CReviewList*>(page->ControlOf(L"Files"));
                seen.readme = files && files->GetList()->IsChecked(0);
                seen.main = files && files->GetList()->IsChecked(1);
                EXPECT_TRUE(sheet->GetOkButton()->IsEnabled());
                return true;
            },
            options);
    };
    Seen seen;
    EXPECT_EQ(run(seen), -1);
    EXPECT_TRUE(seen.asking);
    EXPECT_TRUE(seen.storeOff);
    EXPECT_TRUE(seen.readme);
    EXPECT_FALSE(seen.main);
    // One question for both files, and no store.
    const std::string record = Record();
    // Counts how often a text occurs in the record. The callers put a tab on both sides, so that a
    // longer name containing the same word is not counted.
    auto count = [&record](const std::string& func)
    {
        size_t n = 0;
        for (size_t at = record.find(func); at != std::string::npos; at = record.find(func, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("\tuser-diff\t"), 1u) << record;
    EXPECT_EQ(count("\tuser-change\t") + count("\tuser-submit\t"), 0u);
    EXPECT_TRUE(boxes.empty());

    // Without an answer every file stays checked.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = 0;
    Seen lost;
    EXPECT_EQ(run(lost), -1);
    // main.c lost its tick in the first run because the server reported it as unchanged. Without
    // that report both files stay in the submit.
    EXPECT_TRUE(lost.readme);
    EXPECT_TRUE(lost.main);
}
