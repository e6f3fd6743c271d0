/*
 * Checks message boxes built from one string whose tab-ended parts are the button captions and
 * whose rest is the message. The first group of checks reads captions, message, default button and
 * results straight from the box, with no window shown. The next ones run the real modal dialog: a
 * callback queued before the blocking call finds the dialog, inspects it and has to end it. One
 * test replaces the dialog with a hook, and the last checks a caption control in a plain frame.
 * The box tests share a process-wide language module and hook, which are set and cleared around
 * each test.
 */
#include "CCaptionTextControl.h"
#include "CMsgBox.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
struct ModuleFixture : testing::Test
{
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        // The module is made current before the dialog resources are loaded from it.
        SetCurrentLanguageModule(&module);
        std::string error;
        ASSERT_TRUE(LoadXrcResources(module, error)) << error;
        wxTheApp->SetAppDisplayName("Quorl");
    }
    void TearDown() override
    {
        // The hook test installs a lambda that refers to its own locals, so the hook must not
        // outlive that test.
        SetMsgBoxHook(nullptr);
        UnloadXrcResources();
        // The global pointer is cleared while the member it points to still exists; the fixture is
        // destroyed after TearDown.
        SetCurrentLanguageModule(nullptr);
    }
    LanguageModule module;
};

// The modal dialog that is up, once it is.
wxDialog* OpenDialog()
{
    // A dialog can be in the top-level list before its modal loop starts, so IsModal is tested
    // too.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) return d;
    return nullptr;
}

// Runs the box and, once it is up, does act on it.
int RunAndAct(CMsgBox& box, std::function<void(wxDialog&)> act)
{
    // The function holds a shared pointer to itself, which keeps it alive between callbacks.
    // CallAfter queues a copy, so clearing the stored function does not destroy the one that is
    // running.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, poll]
    {
        if (wxDialog* d = OpenDialog())
        {
            act(*d);
            *poll = nullptr; // the stored poll held itself
        }
        else
            wxTheApp->CallAfter(*poll);
    };
    // Queued before DoModal because that call blocks; the dialog's own event loop then runs the
    // poll. If no modal dialog is up yet, the poll queues itself again.
    wxTheApp->CallAfter(*poll);
    // Returns only after the dialog has ended, so act has to close it as its last step.
    return box.DoModal();
}

// Sends the button event straight to the control's handler, without the pointer, so the control
// need not be visible. ProcessEvent handles it before returning, and the caller can check the
// effect at once.
void Click(wxDialog& d, uint32_t id)
{
    wxWindow* w = d.FindWindow(ToWx(id));
    ASSERT_NE(w, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, w->GetId());
    click.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(click);
}
} // namespace

TEST_F(ModuleFixture, CaptionsComeFromTheTextsTabEndedParts)
{
    struct Case
    {
        const char* text;
        unsigned style;
        int buttons;
        const char* b1;
        const char* b2;
        const char* b3;
        const char* message;
        // Compared with GetDefaultButton. In the second row 3 equals the result of the second
        // caption, although that button is control 1302 when there are two captions.
        int defaultButton;
    };
    const std::string longText(150, 'x');
    // Text after the last tab is the message, and at most three captions are kept: A, B, C, D and
    // Text give three buttons, and D is dropped. Style 0x100 moves the default to the second
    // button, and 0x200 to the third.
    const Case cases[] = {
        {"Yes\tNo\tQuestion?", MB_ICONQUESTION, 2, "Yes", "No", "", "\nQuestion?", 1301},
        {"Yes\tNo\tQuestion?", MB_ICONQUESTION | 0x100, 2, "Yes", "No", "", "\nQuestion?", 3},
        {"A\tB\tC\tD\tText", 0, 3, "A", "B", "C", "\nText", 1301},
        {"A\tB\tC\tText", 0x200, 3, "A", "B", "C", "\nText", 1302},
        {"OK\tshort", MB_ICONHAND, 1, "OK", "", "", "\nshort", 3},
        {"no captions", 0, 0, "", "", "", "\nno captions", 1301},
    };
    for (const Case& c : cases)
    {
        // The third argument is the result Esc gives, 0 for none; the last two ask for the check
        // box and the large form.
        CMsgBox box(c.text, c.style, 0, nullptr, false, false);
        EXPECT_EQ(box.GetButtonCount(), c.buttons) << c.text;
        EXPECT_EQ(box.GetButton(0), c.b1) << c.text;
        // An index past the last caption gives an empty string.
        EXPECT_EQ(box.GetButton(1), c.b2) << c.text;
        EXPECT_EQ(box.GetButton(2), c.b3) << c.text;
        EXPECT_EQ(box.GetText(), c.message) << c.text;
        EXPECT_EQ(box.GetDefaultButton(), c.defaultButton) << c.text;
    }
    // 150 characters or more: no leading line.
    CMsgBox ok("OK\t" + longText, 0, 0, nullptr, false, false);
    EXPECT_EQ(ok.GetText(), longText);
    EXPECT_EQ(ok.ResultOf(3), 3);

    // Results by the number of captions.
    CMsgBox two("Yes\tNo\tq", 0, 0, nullptr, false, false);
    // With two captions the middle button, 3, is hidden and has no result, while the right one,
    // 1302, reports 3. With three captions each button reports its own number.
    EXPECT_EQ(two.ResultOf(1301), 1301);
    EXPECT_EQ(two.ResultOf(1302), 3);
    EXPECT_EQ(two.ResultOf(3), 0);
    CMsgBox three("A\tB\tC\tq", 0, 0, nullptr, false, false);
    EXPECT_EQ(three.ResultOf(1301), 1301);
    EXPECT_EQ(three.ResultOf(3), 3);
    EXPECT_EQ(three.ResultOf(1302), 1302);

    // Captions: the application name, with string 7 or 6 for errors and
    // warnings.
    const wxString app = LoadStringResource(IDS_MAIN_FRAME_TITLE).empty()
                             ? wxString("Quorl")
                             : LoadStringResource(IDS_MAIN_FRAME_TITLE);
    EXPECT_EQ(CMsgBox("x", MB_ICONHAND, 0, nullptr, false, false).GetCaption(),
              app + " " + LoadStringResource(IDS_CAPTION_ERROR));
    EXPECT_EQ(CMsgBox("x", MB_ICONEXCLAMATION, 0, nullptr, false, false).GetCaption(),
              app + " " + LoadStringResource(IDS_CAPTION_WARNING));
    // These two icons add no word, and no trailing blank either.
    EXPECT_EQ(CMsgBox("x", MB_ICONASTERISK, 0, nullptr, false, false).GetCaption(), app);
    EXPECT_EQ(CMsgBox("x", MB_ICONQUESTION, 0, nullptr, false, false).GetCaption(), app);
}

TEST_F(ModuleFixture, TheDialogShowsTheButtonsAndEndsWithTheirResults)
{
    // Two captions: 1301 and 1302 shown, focus on the default.
    CMsgBox yesNo("Yes\tNo\tQuestion?", MB_ICONQUESTION, 0, nullptr, true, false);
    int r = RunAndAct(yesNo,
                      [](wxDialog& d)
                      {
                          auto* first = dynamic_cast<wxButton*>(d.FindWindow(ToWx(1301)));
                          auto* middle = d.FindWindow(ToWx(3));
                          auto* third = dynamic_cast<wxButton*>(d.FindWindow(ToWx(1302)));
                          EXPECT_EQ(first->GetLabel(), "Yes");
                          EXPECT_EQ(third->GetLabel(), "No");
                          EXPECT_FALSE(middle->IsShown());
                          EXPECT_TRUE(d.FindWindow(ToWx(1473))->IsShown());
                          EXPECT_EQ(wxWindow::FindFocus(), first);
                          EXPECT_EQ(dynamic_cast<wxTextCtrl*>(d.FindWindow(ToWx(1303)))->GetValue(),
                                    "\nQuestion?");
                          // Ticked before the click, because the box copies the state to
                          // m_bDontShow when a button ends the dialog.
                          dynamic_cast<wxCheckBox*>(d.FindWindow(ToWx(1473)))->SetValue(true);
                          Click(d, 1302);
                      });
    // No was clicked on control 1302, which reports 3 in a box of two.
    EXPECT_EQ(r, 3);
    EXPECT_TRUE(yesNo.m_bDontShow);

    // Esc with result 1302: the check box is not read back.
    CMsgBox three("A\tB\tC\tText", 0, 1302, nullptr, true, false);
    r = RunAndAct(three,
                  [](wxDialog& d)
                  {
                      EXPECT_EQ(d.FindWindow(ToWx(3))->GetLabel(), "B");
                      dynamic_cast<wxCheckBox*>(d.FindWindow(ToWx(1473)))->SetValue(true);
                      // Esc is sent to the dialog as a character hook event, so the outcome does
                      // not depend on which control has the focus.
                      wxKeyEvent esc(wxEVT_CHAR_HOOK);
                      esc.m_keyCode = WXK_ESCAPE;
                      d.GetEventHandler()->ProcessEvent(esc);
                  });
    EXPECT_EQ(r, 1302);
    EXPECT_FALSE(three.m_bDontShow);

    // Esc result 0: Esc only beeps; a button ends it.
    CMsgBox one("OK\tDone", 0, 0, nullptr, false, false);
    r = RunAndAct(one,
                  [](wxDialog& d)
                  {
                      // This click must leave the dialog running, so the checks after it still
                      // have a modal dialog; the click on 3 then ends it.
                      Click(d, 1049);
                      EXPECT_TRUE(d.IsModal());
                      EXPECT_FALSE(d.FindWindow(ToWx(1473))->IsShown());
                      Click(d, 3);
                  });
    EXPECT_EQ(r, 3);
}

TEST_F(ModuleFixture, TheLargeFormGrowsToOneAndAHalfItsWidth)
{
    CMsgBox large("OK\t" + wxString('x', 400), MB_ICONHAND, 3, nullptr, false, true);
    // Copied out inside the callback, since the dialog is reachable only while it is up.
    wxSize first, min, max;
    int r = RunAndAct(large,
                      [&](wxDialog& d)
                      {
                          first = d.GetSize();
                          min = d.GetMinSize();
                          max = d.GetMaxSize();
                          Click(d, 3);
                      });
    EXPECT_EQ(r, 3);
    EXPECT_EQ(min, first);
    // Multiplying first keeps the half in integer arithmetic: a width of 401 gives 1203 / 2 = 601.
    EXPECT_EQ(max.x, first.x * 3 / 2);

    CMsgBox normal("OK\tshort", 0, 3, nullptr, false, false);
    RunAndAct(normal,
              [&](wxDialog& d)
              {
                  // The normal form cannot grow: its largest size is the size it opens with.
                  EXPECT_EQ(d.GetMaxSize(), d.GetSize());
                  EXPECT_TRUE(d.IsShownOnScreen());
                  SaveScreenshot("quorl-msgbox.png", &d);
                  Click(d, 3);
              });
}

TEST_F(ModuleFixture, ShowMsgBoxHandsTheBoxToTheHookAndReturnsTheCheckBox)
{
    wxString seen;
    SetMsgBoxHook(
        [&](CMsgBox& box)
        {
            seen = box.GetText();
            // Passing a pointer for the answer is what gives the box its check box.
            EXPECT_TRUE(box.HasCheckBox());
            // ShowMsgBoxText copies this to dontShow after the hook returns, as a tick in the
            // dialog would be.
            box.m_bDontShow = true;
            return box.ResultOf(1301);
        });
    bool dontShow = false;
    EXPECT_EQ(ShowMsgBoxText("Yes\tNo\tGo on?", MB_ICONQUESTION, 0, nullptr, &dontShow), 1301);
    EXPECT_EQ(seen, "\nGo on?");
    EXPECT_TRUE(dontShow);
}

TEST(CaptionTextControl, ALongCaptionIsShortenedAndShowsItsTextAsTooltip)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "caption", wxPoint(0, 0), wxSize(300, 100));
    auto* caption = new CCaptionTextControl(frame, 222);
    caption->SetSize(0, 0, 120, 23);
    frame->Show();
    // The frame must be on screen before the label is measured against the 120 pixel width.
    PumpUntil([frame] { return frame->IsShownOnScreen(); });
    caption->SetLabel("Pending changelists of every client on the server");
    EXPECT_TRUE(caption->IsTruncated());
    // Either the single ellipsis character or three dots is accepted.
    EXPECT_TRUE(caption->GetDrawnText().EndsWith(wxString::FromUTF8("…")) ||
                caption->GetDrawnText().EndsWith("..."));
    EXPECT_EQ(caption->GetToolTipText(), "Pending changelists of every client on the server");
    caption->SetLabel("Short");
    EXPECT_FALSE(caption->IsTruncated());
    // A caption that fits must also drop the tooltip left by the longer one.
    EXPECT_EQ(caption->GetToolTipText(), "");
    // Destroys the caption with it, as a child window belongs to its parent.
    frame->Destroy();
}
