// The automatic resolve's dialog, its list of files resolved again and the
// options of an interactive resolve, driven through their controls.
#include "CAutoResolveDlg.h"
#include "CMsgBox.h"
#include "CQxListBox.h"
#include "CReresolvingDlg.h"
#include "CResolveFlagsDlg.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/timer.h>

#include <functional>

using namespace guiplatform;

namespace
{
// A control the dialog does not hold comes back as null, so the helpers below test the pointer
// before they use it.
wxWindow* Item(wxWindow* dialog, uint32_t id)
{
    return dialog->FindWindow(CommandIds::ToWx(id));
}
// Radio buttons are tried first, then check boxes. A control that is missing or of another kind
// reads as not checked, so a false result alone does not prove that the control exists.
bool Checked(wxWindow* dialog, uint32_t id)
{
    auto* w = Item(dialog, id);
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) return radio->GetValue();
    auto* box = dynamic_cast<wxCheckBox*>(w);
    return box && box->GetValue();
}
// A missing control counts as disabled, and wxWidgets also reports a control as disabled while one
// of its parents is.
bool Enabled(wxWindow* dialog, uint32_t id)
{
    wxWindow* w = Item(dialog, id);
    return w && w->IsEnabled();
}
// SetValue on a radio button raises no event in wxWidgets, so the event a real click would raise
// is sent by hand; without it the dialog's handlers for a changed choice would not run. A failed
// ASSERT leaves this helper only, and the calling test goes on.
void Choose(wxWindow* dialog, uint32_t id)
{
    auto* radio = dynamic_cast<wxRadioButton*>(Item(dialog, id));
    ASSERT_NE(radio, nullptr) << id;
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(event);
}
// Only the value is set and no event follows, unlike in Choose: the dialog learns of the tick when
// it reads the control, for example on OK.
void Tick(wxWindow* dialog, uint32_t id, bool on)
{
    auto* box = dynamic_cast<wxCheckBox*>(Item(dialog, id));
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(on);
}
// The click is handled before Press returns, so whatever the handler opens, nested modal dialogs
// included, has closed again by then. The event goes straight to the handler, so a disabled button
// is not skipped; the tests check the enabled state separately with Enabled.
void Press(wxWindow* dialog, uint32_t id)
{
    wxWindow* button = Item(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// The position in this array is the mode's number as the settings and m_Mode hold it: kModes[3] is
// the merge button and 3 is the stored value for it. The rows of the tests index it, so the order
// must stay.
const uint32_t kModes[] = {IDC_AUTO_RESOLVE_THEIRS, IDC_AUTO_RESOLVE_YOURS, IDC_AUTO_RESOLVE_SAFE,
                           IDC_AUTO_RESOLVE_MERGE, IDC_AUTO_RESOLVE_FORCE};

struct AutoResolveDialogs : DialogsFixture
{
    // The box hook set by a test captures that test's local variables by reference. They are gone
    // once the test body ends, so the hooks are cleared before anything else is taken down.
    void TearDown() override
    {
        SetMsgBoxHook(nullptr);
        SetMessageBoxHook(nullptr);
        DialogsFixture::TearDown();
    }
    // Runs the dialog, acting on it once it shows; a dialog still open
    // after act is cancelled. The result of DoModal.
    static int Run(CAutoResolveDlg& dialog, const std::function<void(CAutoResolveDlg&)>& act)
    {
        // The call is queued and runs once DoModal's event loop is turning, when the controls
        // exist and are shown. Capturing by reference holds because Run does not return before the
        // loop has ended.
        dialog.CallAfter(
            [&]
            {
                act(dialog);
                // This makes "the dialog stayed open" visible as IDCANCEL, which the rows about
                // declined questions expect. Without it, a dialog that refuses to close would keep
                // DoModal from returning.
                if (dialog.IsModal()) Press(&dialog, IDCANCEL);
            });
        return dialog.DoModal();
    }
};
} // namespace

// The settings live on from row to row, so the row that stores nothing has to come first. A stored
// 7 is no mode and must give 3, the same as with nothing stored.
TEST_F(AutoResolveDialogs, OpensOnTheStoredDefaultMode)
{
    const struct
    {
        const char* name;
        int stored; // -2: never stored
        int mode;
    } rows[] = {{"never changed", -2, 3},
                {"yours", 1, 1},
                {"theirs", 0, 0},
                {"force", 4, 4},
                {"outside the modes", 7, 3}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        if (r.stored != -2)
        {
            ASSERT_TRUE(state->m_Settings.SetResolveDefault(r.stored));
        }
        CAutoResolveDlg dialog(nullptr);
        // Stays at -1 when no mode button is on, which matches no row and so fails the check.
        int shownMode = -1;
        Run(dialog,
            [&](CAutoResolveDlg& d)
            {
                for (int m = 0; m < 5; ++m)
                    if (Checked(&d, kModes[m])) shownMode = m;
                if (r.stored == -2) SaveScreenshot("auto-resolve.png", &d, true);
            });
        EXPECT_EQ(shownMode, r.mode);
        // The member has to agree with the button shown: for the stored 7 it holds 3, not the 7.
        EXPECT_EQ(dialog.m_DefaultMode, r.mode);
    }
}

// Each row switches the scope from the selected files to every file, back and forth again, and
// checks after each switch what is enabled. With nothing to resolve in the selection, the modes
// and OK open up only for every file.
TEST_F(AutoResolveDialogs, NothingToResolveWaitsForEveryFile)
{
    const struct
    {
        const char* name;
        int nothing, selectionResolved, anyResolved;
        // The box for resolving again follows a different flag in each scope: m_SelectionResolved
        // for the selected files, m_AnyResolved for every file. The first row (0 and 1) expects
        // off then on, the last (1 and 0) on then off.
        bool againOnSelected, againOnEvery;
    } rows[] = {
        {"nothing to resolve, an own file resolved", 1, 0, 1, false, true},
        {"nothing to resolve, none resolved", 1, 0, 0, false, false},
        {"files to resolve, a selected one resolved", 0, 1, 0, true, false},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        CAutoResolveDlg dialog(nullptr);
        dialog.m_NothingToResolve = r.nothing;
        dialog.m_SelectionResolved = r.selectionResolved;
        dialog.m_AnyResolved = r.anyResolved;
        const int result =
            Run(dialog,
                [&](CAutoResolveDlg& d)
                {
                    const bool open = !r.nothing;
                    for (uint32_t id : kModes)
                        EXPECT_EQ(Enabled(&d, id), open) << id;
                    // The casts give the braced list one element type, which the range loop needs
                    // to deduce it.
                    for (uint32_t id : {uint32_t(IDOK), uint32_t(IDC_AUTO_RESOLVE_PREVIEW),
                                        uint32_t(IDC_AUTO_RESOLVE_TEXT_MERGE)})
                        EXPECT_EQ(Enabled(&d, id), open) << id;
                    EXPECT_EQ(Enabled(&d, IDC_AUTO_RESOLVE_AGAIN), r.againOnSelected);
                    Choose(&d, IDC_AUTO_RESOLVE_EVERY_FILE);
                    for (uint32_t id : kModes)
                        EXPECT_TRUE(Enabled(&d, id)) << id;
                    EXPECT_TRUE(Enabled(&d, IDOK));
                    EXPECT_TRUE(Enabled(&d, IDC_AUTO_RESOLVE_PREVIEW));
                    EXPECT_EQ(Enabled(&d, IDC_AUTO_RESOLVE_AGAIN), r.againOnEvery);
                    // Going back has to close the controls again where nothing is to be resolved,
                    // so the state must follow the scope in both directions.
                    Choose(&d, IDC_AUTO_RESOLVE_SELECTED);
                    EXPECT_EQ(Enabled(&d, IDOK), open);
                    // In the first two rows OK is enabled in this scope only, so the test returns
                    // to it before pressing. This choice is also what m_Scope == 1 checks below.
                    Choose(&d, IDC_AUTO_RESOLVE_EVERY_FILE);
                    Tick(&d, IDC_AUTO_RESOLVE_TEXT_MERGE, true);
                    Press(&d, IDOK);
                });
        ASSERT_EQ(result, IDOK);
        EXPECT_EQ(dialog.m_Scope, 1);
        // No mode was chosen in the steps and no default was stored, so the merge here is the
        // dialog's own default.
        EXPECT_EQ(dialog.m_Mode, CAutoResolveDlg::kMerge);
        EXPECT_EQ(dialog.m_TextMerge, 1);
        EXPECT_EQ(dialog.m_Preview, 0);
    }
}

// Covers what stands between the button and the end of the dialog: a question before theirs is
// taken, and the list of files before they are resolved again. The preview row sets up a refusal
// for both, so its IDOK also shows that neither was asked.
TEST_F(AutoResolveDialogs, OkAsksForTheirsAndForTheFilesResolvedAgain)
{
    const int kCancelButton = IDC_MSGBOX_MIDDLE;
    const struct
    {
        const char* name;
        int mode;
        bool again;
        bool preview;
        // Zero in the rows where no question may come up; the count in questions proves that it
        // did not.
        int theirsAnswer;  // the question's button
        bool listAccepted; // the list of files resolved again
        // IDCANCEL means that the dialog was still open after the press and Run cancelled it.
        int result;
        int questions, lists;
    } rows[] = {
        {"merge ends at once", 3, false, false, 0, true, IDOK, 0, 0},
        {"theirs asked and accepted", 0, false, false, IDC_MSGBOX_FIRST, true, IDOK, 1, 0},
        {"theirs declined keeps the dialog", 0, false, false, kCancelButton, true, IDCANCEL, 1, 0},
        {"a preview of theirs asks nothing", 0, true, true, kCancelButton, false, IDOK, 0, 0},
        {"resolving again lists the files", 3, true, false, 0, true, IDOK, 0, 1},
        {"declining the list keeps the dialog", 2, true, false, 0, false, IDCANCEL, 0, 1},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        int questions = 0;
        unsigned questionDefault = 0;
        // Starts at a value other than the expected 0, so a hook that never ran cannot pass for
        // one that saw it.
        int escResult = -1;
        // The value returned stands for the button pressed in the question. The hook refers to
        // this row's variables and is replaced by the next row.
        SetMsgBoxHook(
            [&](CMsgBox& box)
            {
                ++questions;
                const wxString ask = LoadStringResource(IDS_AUTO_RESOLVE_THEIRS_ASK);
                // AfterLast gives the part behind the last tab, or the whole string when there is
                // none, so only that part of the resource has to appear in the box.
                EXPECT_TRUE(box.GetText().Contains(ask.AfterLast('\t'))) << box.GetText();
                EXPECT_EQ(box.GetButtonCount(), 2);
                questionDefault = unsigned(box.GetDefaultButton());
                escResult = box.GetEscResult();
                return r.theirsAnswer;
            });
        int lists = 0;
        std::vector<wxString> rowsShown;
        std::vector<bool> asked;
        // The list opens as a nested modal dialog inside Press, which blocks the steps given to
        // Run. Timer events still arrive in the nested loop, so a poll every 30 ms can find the
        // list and answer it.
        wxTimer listPoll;
        listPoll.Bind(wxEVT_TIMER,
                      [&](wxTimerEvent&)
                      {
                          for (wxWindow* w : wxTopLevelWindows)
                              if (auto* list = dynamic_cast<CReresolvingDlg*>(w);
                                  list && list->IsModal())
                              {
                                  // The timer is stopped while events are pumped for the
                                  // screenshot; otherwise another tick could enter this handler
                                  // and count the same list twice.
                                  if (++lists == 1)
                                  {
                                      listPoll.Stop();
                                      PumpIdle(2000);
                                      SaveScreenshot("reresolving.png", list, true);
                                      listPoll.Start(30);
                                  }
                                  for (unsigned i = 0; i < list->m_pList->GetCount(); ++i)
                                      rowsShown.push_back(list->m_pList->GetString(i));
                                  Press(list, r.listAccepted ? uint32_t(IDOK) : uint32_t(IDCANCEL));
                              }
                      });
        listPoll.Start(30);
        CAutoResolveDlg dialog(nullptr);
        // Makes the box for resolving again available for the selected files, the scope these rows
        // stay in.
        dialog.m_SelectionResolved = 1;
        // The argument tells whether every file or only the selection is wanted; it is recorded to
        // check that the list is collected once, with false.
        dialog.m_ResolvedFiles = [&](bool all)
        {
            asked.push_back(all);
            return std::vector<std::wstring>{L"//depot/a", L"//depot/b", L"//depot/c"};
        };
        const int result = Run(dialog,
                               [&](CAutoResolveDlg& d)
                               {
                                   Choose(&d, kModes[r.mode]);
                                   Tick(&d, IDC_AUTO_RESOLVE_AGAIN, r.again);
                                   Press(&d, r.preview ? IDC_AUTO_RESOLVE_PREVIEW : uint32_t(IDOK));
                               });
        listPoll.Stop();
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(questions, r.questions);
        EXPECT_EQ(lists, r.lists);
        EXPECT_EQ(dialog.m_Preview, r.preview ? 1 : 0);
        // The values the hook notes mean something only in rows where the question came up.
        if (r.questions)
        {
            EXPECT_EQ(questionDefault, unsigned(IDC_MSGBOX_MIDDLE)); // Cancel preselected
            EXPECT_EQ(escResult, 0);                                 // Esc only beeps
        }
        if (r.lists)
        {
            // The pane's list in reverse, collected over the selection.
            EXPECT_EQ(rowsShown, (std::vector<wxString>{"//depot/c", "//depot/b", "//depot/a"}));
            EXPECT_EQ(asked, std::vector<bool>{false});
        }
    }
}

TEST_F(AutoResolveDialogs, DefaultsButtonFollowsAChangedDefault)
{
    {
        SCOPED_TRACE("no preferences to open");
        CAutoResolveDlg dialog(nullptr);
        // Starts as true so that steps that never ran fail the check below.
        bool enabled = true;
        Run(dialog, [&](CAutoResolveDlg& d) { enabled = Enabled(&d, IDC_AUTO_RESOLVE_DEFAULTS); });
        EXPECT_FALSE(enabled);
    }
    const struct
    {
        const char* name;
        int newDefault; // -1: left unchanged
        // Yours (1) is chosen while 3 is stored. A default changed to 2 replaces that choice; an
        // unchanged one must leave 1 and not bring back 3.
        int mode;       // what the dialog shows afterwards
    } rows[] = {{"changed to safe", 2, 2}, {"left unchanged", -1, 1}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Stored anew for each row, since the first row leaves 2 behind.
        ASSERT_TRUE(state->m_Settings.SetResolveDefault(3));
        CAutoResolveDlg dialog(nullptr);
        int opened = 0;
        dialog.m_ShowPreferences = [&]
        {
            ++opened;
            if (r.newDefault >= 0) state->m_Settings.SetResolveDefault(r.newDefault);
        };
        const int result = Run(dialog,
                               [&](CAutoResolveDlg& d)
                               {
                                   Choose(&d, IDC_AUTO_RESOLVE_YOURS);
                                   Tick(&d, IDC_AUTO_RESOLVE_TEXT_MERGE, true);
                                   // The callback runs inside this press, so the new mode can be
                                   // checked on the next line.
                                   Press(&d, IDC_AUTO_RESOLVE_DEFAULTS);
                                   EXPECT_TRUE(Checked(&d, kModes[r.mode]));
                                   // The user's other choices stay.
                                   EXPECT_TRUE(Checked(&d, IDC_AUTO_RESOLVE_TEXT_MERGE));
                                   Press(&d, IDOK);
                               });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(dialog.m_Mode, r.mode);
    }
}

TEST_F(AutoResolveDialogs, AChangelistNamesItsFiles)
{
    CAutoResolveDlg dialog(nullptr);
    dialog.m_ChangeSelected = 1;
    wxString label;
    Run(dialog,
        [&](CAutoResolveDlg& d) { label = Item(&d, IDC_AUTO_RESOLVE_SELECTED)->GetLabel(); });
    EXPECT_EQ(label, LoadStringResource(IDS_AUTO_RESOLVE_CHANGE_FILES));
}

TEST_F(AutoResolveDialogs, ResolveFlagsOfferedOptions)
{
    const struct
    {
        const char* name;
        // The two members work both ways: before DoModal they say whether an option is offered,
        // after OK whether it was ticked. In the first row the text option goes in as 1 and comes
        // out as 0, because nobody ticked it.
        int again, text; // offered
        bool tickAgain, tickText;
        int againOut, textOut;
    } rows[] = {
        {"only the text option, unchanged", 0, 1, false, false, 0, 0},
        {"only the text option, ticked", 0, 1, false, true, 0, 1},
        {"both, both ticked", 1, 1, true, true, 1, 1},
        {"resolve again only", 1, 0, true, false, 1, 0},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        CResolveFlagsDlg dialog(nullptr);
        dialog.m_ReResolve = r.again;
        dialog.m_TextMerge = r.text;
        dialog.CallAfter(
            [&]
            {
                EXPECT_EQ(Enabled(&dialog, IDC_RESOLVE_FLAGS_AGAIN), r.again != 0);
                EXPECT_EQ(Enabled(&dialog, IDC_RESOLVE_FLAGS_TEXT), r.text != 0);
                // An offered option must open unticked, though its member holds 1 at this point.
                EXPECT_FALSE(Checked(&dialog, IDC_RESOLVE_FLAGS_AGAIN));
                EXPECT_FALSE(Checked(&dialog, IDC_RESOLVE_FLAGS_TEXT));
                // r refers into the array itself, so comparing addresses picks the first row and
                // the picture is taken once.
                if (&r == &rows[0]) SaveScreenshot("resolve-flags.png", &dialog, true);
                if (r.tickAgain) Tick(&dialog, IDC_RESOLVE_FLAGS_AGAIN, true);
                if (r.tickText) Tick(&dialog, IDC_RESOLVE_FLAGS_TEXT, true);
                Press(&dialog, IDOK);
            });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_ReResolve, r.againOut);
        EXPECT_EQ(dialog.m_TextMerge, r.textOut);
    }
}
