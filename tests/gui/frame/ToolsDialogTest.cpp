// The tools menu editor over stored slots, in its list and its add and
// edit form: the full list and the heading limit, the list's indents
// after a move, the "%" checks on focus loss and at OK, a cleared flag
// clearing its dependents, the OK check that writes nothing, an edit of
// the empty list, and one message for a store that fails.
#include "CQxListBox.h"
#include "CQxToolLine.h"
#include "CToolsDlg.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "QxResourceIds.h"
#include "QxToolSlots.h"
#include "options/OptionsFixture.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
using Lines = std::vector<std::wstring>;

// The default command lets an entry pass the dialog's OK check, which refuses a tool that has
// neither a command nor a folder. A test that wants a refused entry clears the command afterwards.
CQxToolsFile::Entry Tool(const std::wstring& name, const std::wstring& command = L"prog")
{
    CQxToolsFile::Entry e;
    e.name = name;
    e.command = command;
    return e;
}

// Only the name and the heading flag are set. Tests compare such an entry's line with the stored
// one, so a heading that kept a command or another tool value in its slot would not match.
CQxToolsFile::Entry Heading(const std::wstring& name)
{
    CQxToolsFile::Entry e;
    e.name = name;
    e.isSubMenu = 1;
    return e;
}

// The picture's name, marked with the theme the run was given.
std::string Picture(const std::string& name)
{
    // getenv gives null when the variable is not set, so the pointer is tested before a string is
    // made from it. With a theme name holding "dark", "quorl-tools-form" becomes
    // "quorl-tools-form-dark.png", otherwise "quorl-tools-form.png", and the two runs do not
    // overwrite each other's pictures.
    const char* theme = std::getenv("GTK_THEME");
    return theme && std::string(theme).find("dark") != std::string::npos ? name + "-dark.png"
                                                                         : name + ".png";
}

// Each test fills the slots, runs a modal dialog through Run and then compares three things: what
// the controls showed, what StoredLines reads back, and which messages came. The settings in state
// and the messages in boxes are the base fixture's.
class ToolsDialog : public OptionsFixture
{
protected:
    // The vector's index is the slot number. Slots past its end are not touched, so they stay
    // empty in a test that has stored nothing else.
    void Store(const std::vector<CQxToolsFile::Entry>& slots)
    {
        for (size_t i = 0; i < slots.size(); ++i)
            WriteToolEntry(state->m_Settings, int(i), slots[i]);
    }
    // Every slot as a new start reads it from the settings file.
    static std::vector<std::wstring> StoredLines()
    {
        // A second settings object is loaded here because state's own would also show values that
        // never reached the file. The registry key goes in before the load, which reads under it.
        CQxSettings fresh;
        fresh.Profile().SetRegistryKey("Tessaryn");
        fresh.LoadSettings();
        std::vector<std::wstring> out;
        for (int i = 0; i < CQxSettings::kToolSlots; ++i)
        {
            // An empty slot gives an empty string and is not skipped, so the result's index is the
            // slot number. A heading without a name still gives its line, since its flag alone
            // marks the slot as used.
            const CQxToolsFile::Entry e = ReadToolEntry(fresh, i);
            out.push_back(e.name.empty() && !e.isSubMenu ? std::wstring()
                                                         : CQxToolsFile::EntryLine(e));
        }
        return out;
    }
    // The rows come back as drawn, with the indent of entries below a heading and the heading's
    // suffix, so a comparison covers both. Without the list control the result is empty.
    static Lines Rows(CToolsDlg& dialog)
    {
        Lines out;
        auto* list = dynamic_cast<CQxListBox*>(dialog.FindWindow(ToWx(IDC_TOOLS_EDITOR_LIST)));
        for (unsigned i = 0; list && i < list->GetCount(); ++i)
            out.push_back(list->GetString(i).ToStdWstring());
        return out;
    }
    static bool Enabled(wxWindow* dialog, uint32_t id)
    {
        // A control that is not found counts as disabled. A test that expects true therefore also
        // proves that the control exists.
        wxWindow* w = dialog->FindWindow(ToWx(id));
        return w && w->IsEnabled();
    }
    static wxTextCtrl* Text(wxWindow* dialog, uint32_t id)
    {
        // The result is null for an id that is not a text box. Callers use the pointer at once, so
        // pass only ids of text controls.
        return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(ToWx(id)));
    }
    // A click on the check box as the user makes it: the value turns, the
    // box tells its handler.
    static void Toggle(wxWindow* dialog, uint32_t id)
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on with a recorded
        // failure.
        auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(ToWx(id)));
        ASSERT_NE(box, nullptr) << id;
        // wxWidgets sends no event when SetValue is called from code, so the click is built by
        // hand. It carries the new value, as a real one does, because a handler may read the state
        // from the event and not from the box.
        box->SetValue(!box->GetValue());
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetEventObject(box);
        click.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(click);
    }
    // The box loses the focus; the check it starts has run.
    static void LeaveBox(wxWindow* dialog, uint32_t id)
    {
        wxWindow* box = dialog->FindWindow(ToWx(id));
        ASSERT_NE(box, nullptr) << id;
        // The event goes straight to the box's handler, and the real focus is not moved by it.
        // Pumping afterwards runs what the handler has queued, so the message and the corrected
        // text are there when this returns.
        wxFocusEvent leave(wxEVT_KILL_FOCUS, box->GetId());
        leave.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(leave);
        PumpPending();
    }
    // The dialog is on the screen with its controls' states set, as the
    // user finds it.
    static void WaitUp(wxWindow& dialog)
    {
        // Being shown is not enough: events still queued at that moment may set the controls'
        // states, so they are handled before the first step looks at a control.
        PumpUntil([&] { return dialog.IsShownOnScreen(); });
        PumpPending();
    }
    // Runs the dialog with the steps, then the button that closes it.
    static int Run(CToolsDlg& dialog, const std::function<void()>& steps, int button)
    {
        // DoModal blocks until the dialog ends, so the steps are queued first and run inside its
        // event loop. Calling them before DoModal would find no modal dialog, and after it a
        // closed one.
        dialog.CallAfter(
            [&dialog, steps, button]
            {
                WaitUp(dialog);
                steps();
                Click(&dialog, button);
                // A refused OK leaves the dialog open, and DoModal would then never return. Cancel
                // ends it, so a refused OK shows up to the caller as IDCANCEL and not as IDOK.
                if (dialog.IsModal()) Click(&dialog, wxID_CANCEL);
            });
        return dialog.DoModal();
    }
    std::vector<std::wstring> Texts() const
    {
        // The texts keep the order in which the messages came. Comparing the whole vector checks
        // their number as well as their wording.
        std::vector<std::wstring> out;
        for (const Box& b : boxes)
            out.push_back(b.text.ToStdWstring());
        return out;
    }
};
} // namespace

TEST_F(ToolsDialog, AFullListDisablesAddUntilARemoveAndOkStoresTheListShifted)
{
    std::vector<CQxToolsFile::Entry> slots;
    for (int i = 0; i < CQxSettings::kToolSlots; ++i)
        slots.push_back(Tool(L"Tool " + std::to_wstring(i)));
    // A heading keeps OnContext; what else it was stored with goes.
    slots[2] = Heading(L"Sub");
    slots[2].onContext = 1;
    slots[2].command = L"stale";
    Store(slots);
    CToolsDlg dialog(nullptr, &CQxToolLine::FindToolArgMacro);
    // Each flag starts as the opposite of what is expected after the run, so the test also fails
    // if the steps were never run. The later tests set up their flags in the same way.
    bool addBefore = true, addAfter = false;
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      addBefore = Enabled(&dialog, IDC_TOOLS_EDITOR_ADD);
                      EXPECT_EQ(Rows(dialog).size(), 64u);
                      dialog.Select(0);
                      Click(&dialog, ToWx(IDC_TOOLS_EDITOR_REMOVE));
                      addAfter = Enabled(&dialog, IDC_TOOLS_EDITOR_ADD);
                      // The selection stays at its index.
                      EXPECT_EQ(dialog.Current(), 0);
                      EXPECT_EQ(dialog.m_Entry.name, L"Tool 1");
                  },
                  wxID_OK),
              IDOK);
    EXPECT_FALSE(addBefore);
    EXPECT_TRUE(addAfter);
    const std::vector<std::wstring> stored = StoredLines();
    // Removing row 0 moves each later entry up by one: "Tool 1" goes to slot 0, the heading from 2
    // to 1 and "Tool 63" from 63 to 62. Slot 63 has to be written empty, or the last tool would be
    // stored twice.
    EXPECT_EQ(stored[0], CQxToolsFile::EntryLine(Tool(L"Tool 1")));
    // The expected heading has no command, so this comparison fails if "stale" is still in the
    // slot after OK.
    CQxToolsFile::Entry heading = Heading(L"Sub");
    heading.onContext = 1;
    EXPECT_EQ(stored[1], CQxToolsFile::EntryLine(heading));
    EXPECT_EQ(stored[62], CQxToolsFile::EntryLine(Tool(L"Tool 63")));
    EXPECT_EQ(stored[63], L"");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ToolsDialog, SixteenHeadingsLeaveNoSubmenuChoiceToAddButAHeadingsEditKeepsIt)
{
    // Slot 0 holds a plain tool and slots 1 to 16 the headings, so row 3, edited below, is the
    // heading "Sub 2".
    std::vector<CQxToolsFile::Entry> slots = {Tool(L"Top")};
    for (int i = 0; i < CToolsDlg::kMaxSubMenus; ++i)
        slots.push_back(Heading(L"Sub " + std::to_wstring(i)));
    Store(slots);
    CToolsDlg dialog(nullptr, &CQxToolLine::FindToolArgMacro);
    // What each form offers as the user sees it: the submenu radio.
    std::vector<bool> submenuOffered;
    // The hook takes the place of the form's own run, so each click on Add or Edit below comes
    // through here. It cancels each form, which keeps the list at 16 headings for the next click.
    dialog.m_RunForm = [&](CToolsDlg& form)
    {
        form.CallAfter(
            [&]
            {
                WaitUp(form);
                submenuOffered.push_back(Enabled(&form, IDC_TOOLS_EDITOR_KIND_SUBMENU));
                Click(&form, wxID_CANCEL);
            });
        return form.DoModal();
    };
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      Click(&dialog, ToWx(IDC_TOOLS_EDITOR_ADD));
                      dialog.Select(0);
                      Click(&dialog, ToWx(IDC_TOOLS_EDITOR_EDIT));
                      dialog.Select(3);
                      Click(&dialog, ToWx(IDC_TOOLS_EDITOR_EDIT));
                  },
                  wxID_CANCEL),
              IDCANCEL);
    // The order is Add, edit of the tool, edit of the heading. The first two could make a
    // seventeenth heading, so the choice is closed to them. The third entry is a heading already,
    // and keeping its kind leaves the count at 16.
    EXPECT_EQ(submenuOffered, (std::vector<bool>{false, false, true}));
}

TEST_F(ToolsDialog, TheInitialDirectoryIsCheckedWhenItsBoxLosesTheFocus)
{
    // The text is built with an empty argument and the box's content is appended below. This works
    // as long as the resource's placeholder stands at the very end of its text.
    const std::wstring refused = FormatStringResource(IDS_TOOLS_FOLDER_CODE, {""}).ToStdWstring();
    struct Case
    {
        const wchar_t* typed;
        const wchar_t* shown; // after the check
        bool accepted;
    } cases[] = {
        {L"%F", L"%f", true},          // the case fixed at once
        {L"%f", L"%f", true},          // the one code it allows
        {L"%d", L"%d", false},         // another code
        {L"%", L"%", false},           // no code at all
        {L"%f/src", L"%f/src", false}, // a subfolder after the code
        {L"%Fsrc", L"%fsrc", false},   // fixed, still refused
        {L"$r/src", L"$r/src", true},  // no "%" at the start
        {L"", L"", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
        boxes.clear();
        CToolsDlg form(nullptr, &CQxToolLine::FindToolArgMacro);
        // With this flag the dialog runs as the form for one entry, taken from m_Entry, and does
        // not work on the stored list.
        form.m_bSingleEntry = true;
        form.m_Entry = Tool(L"T");
        wxString after;
        bool focused = false;
        Run(
            form,
            [&]
            {
                Text(&form, IDC_TOOLS_EDITOR_FOLDER)->SetFocus();
                // ChangeValue sends no text event, so whatever the check does here was started by
                // the focus loss alone. The form is closed with Cancel for a like reason: OK would
                // run the check again and could add a second message.
                Text(&form, IDC_TOOLS_EDITOR_FOLDER)->ChangeValue(c.typed);
                LeaveBox(&form, IDC_TOOLS_EDITOR_FOLDER);
                after = Text(&form, IDC_TOOLS_EDITOR_FOLDER)->GetValue();
                focused = wxWindow::FindFocus() == Text(&form, IDC_TOOLS_EDITOR_FOLDER);
            },
            wxID_CANCEL);
        EXPECT_EQ(after.ToStdWstring(), c.shown);
        if (c.accepted)
            EXPECT_TRUE(boxes.empty());
        else
        {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.ToStdWstring(), refused + c.shown);
            EXPECT_TRUE(focused);
        }
    }
}

TEST_F(ToolsDialog, TheCommandLineHoldsOneSelectionCodeChecksOnFocusLossAndAtOk)
{
    struct Case
    {
        const wchar_t* command;
        const wchar_t* arguments;
        bool accepted;
    } cases[] = {
        {L"diff", L"%f %f", false},     // two codes
        {L"edit %f", L"-n %d", false},  // one in each part
        {L"wc", L"%fo %f", true},       // "%" and two letters is no code
        {L"wc", L"-l %f", true},        // one code
        {L"wc", L"%f1 -l", true},       // a digit after the letter: no code
        {L"run", L"50% %s done", true}, // "%" and a blank: no code
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.arguments)));
        boxes.clear();
        CToolsDlg form(nullptr, &CQxToolLine::FindToolArgMacro);
        form.m_bSingleEntry = true;
        // The command comes in with the entry and only the arguments are typed, so a code in the
        // command has to be found without its box being touched.
        form.m_Entry = Tool(L"T", c.command);
        const int result = Run(
            form,
            [&]
            {
                Text(&form, IDC_TOOLS_EDITOR_ARGUMENTS)->ChangeValue(c.arguments);
                LeaveBox(&form, IDC_TOOLS_EDITOR_ARGUMENTS);
            },
            wxID_OK);
        // The codes are counted over both parts joined by a blank. "edit %f" and "-n %d" hold one
        // each, but the joined "edit %f -n %d" holds two and is refused, and the message quotes
        // that joined line.
        const std::wstring line = std::wstring(c.command) + L" " + c.arguments;
        const std::wstring refused =
            FormatStringResource(IDS_TOOLS_TWO_CODES, {line}).ToStdWstring();
        if (c.accepted)
        {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(form.m_Entry.arguments, c.arguments);
        }
        else
        {
            // Once on leaving the box, once more at OK, which keeps the form.
            EXPECT_NE(result, IDOK);
            EXPECT_EQ(Texts(), (std::vector<std::wstring>{refused, refused}));
        }
    }
}

TEST_F(ToolsDialog, MovingTheFirstHeadingBelowAnItemUnindentsThatItem)
{
    // Entries after the first heading are drawn with four blanks in front, and those above it
    // without. Moving "Sub" from row 1 to row 2 puts "Inner" above it, so only that row loses its
    // indent, while "Second" stays below.
    Store({Tool(L"Top"), Heading(L"Sub"), Tool(L"Inner"), Tool(L"Second")});
    const std::wstring suffix = LoadStringResource(IDS_ENTRY_HEADING_SUFFIX).ToStdWstring();
    CToolsDlg dialog(nullptr, &CQxToolLine::FindToolArgMacro);
    Lines before, after, afterRemove;
    bool up = false, down = true;
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      before = Rows(dialog);
                      dialog.Select(2);
                      PumpIdle();
                      // Move Up, disabled on the first row, is drawn enabled again.
                      EXPECT_TRUE(PumpUntil(
                          [&]
                          {
                              return DrawnAsEnabled(dialog.FindWindow(ToWx(IDC_TOOLS_EDITOR_UP)),
                                                    dialog.FindWindow(wxID_OK));
                          }));
                      SaveScreenshot(Picture("quorl-tools-editor-headings"), &dialog);
                      dialog.Select(1);
                      Click(&dialog, ToWx(IDC_TOOLS_EDITOR_DOWN));
                      after = Rows(dialog);
                      // The selection goes with the moved entry, from row 1 to row 2. With four
                      // rows this is neither the first nor the last, so both move buttons have to
                      // be enabled.
                      EXPECT_EQ(dialog.Current(), 2);
                      EXPECT_EQ(dialog.m_Entry.name, L"Sub");
                      // The heading shows no tool's values.
                      EXPECT_FALSE(Enabled(&dialog, IDC_TOOLS_EDITOR_COMMAND));
                      up = Enabled(&dialog, IDC_TOOLS_EDITOR_UP);
                      down = Enabled(&dialog, IDC_TOOLS_EDITOR_DOWN);
                      // Removing the only heading un-indents every row.
                      Click(&dialog, ToWx(IDC_TOOLS_EDITOR_REMOVE));
                      afterRemove = Rows(dialog);
                  },
                  wxID_CANCEL),
              IDCANCEL);
    EXPECT_EQ(before, (Lines{L"Top", L"Sub" + suffix, L"    Inner", L"    Second"}));
    EXPECT_EQ(after, (Lines{L"Top", L"Inner", L"Sub" + suffix, L"    Second"}));
    EXPECT_TRUE(up);
    EXPECT_TRUE(down);
    EXPECT_EQ(afterRemove, (Lines{L"Top", L"Inner", L"Second"}));
    // Cancel: the stored order stays.
    EXPECT_EQ(StoredLines()[1], CQxToolsFile::EntryLine(Heading(L"Sub")));
}

TEST_F(ToolsDialog, TheFormClearsAClearedFlagsDependentsAndItsKindBlanksAHeading)
{
    CQxToolsFile::Entry entry = Tool(L"Build", L"make");
    // Two groups of flags are set. Close on exit and output to status depend on the console flag,
    // the browse flag and the prompt text on the prompt flag. Only the first group may be cleared
    // by the clicks below.
    entry.isConsole = entry.isCloseOnExit = entry.isOutput2Status = 1;
    entry.isPrompt = entry.isShowBrowse = 1;
    entry.promptText = L"Target";
    CToolsDlg form(nullptr, &CQxToolLine::FindToolArgMacro);
    form.m_bSingleEntry = true;
    form.m_Entry = entry;
    form.SetAllowSubMenu(1);
    bool statusEnabled = true, browseEnabled = false, promptEnabled = false;
    bool listShown = true, nameShown = false;
    EXPECT_EQ(Run(
                  form,
                  [&]
                  {
                      listShown = form.FindWindow(ToWx(IDC_TOOLS_EDITOR_LIST))->IsShown();
                      nameShown = form.FindWindow(ToWx(IDC_TOOLS_EDITOR_NAME))->IsShown();
                      SaveScreenshot(Picture("quorl-tools-form"), &form);
                      Toggle(&form, IDC_TOOLS_EDITOR_IS_CONSOLE);
                      statusEnabled = Enabled(&form, IDC_TOOLS_EDITOR_OUTPUT_TO_STATUS);
                      // Ticking it again brings neither back.
                      Toggle(&form, IDC_TOOLS_EDITOR_IS_CONSOLE);
                      browseEnabled = Enabled(&form, IDC_TOOLS_EDITOR_SHOW_BROWSE);
                      promptEnabled = Enabled(&form, IDC_TOOLS_EDITOR_PROMPT_TEXT);
                  },
                  wxID_OK),
              IDOK);
    EXPECT_FALSE(listShown);
    EXPECT_TRUE(nameShown);
    EXPECT_FALSE(statusEnabled);
    EXPECT_TRUE(browseEnabled);
    EXPECT_TRUE(promptEnabled);
    // Two clicks bring the console flag back to 1, but its dependents stay at 0: the form clears
    // their values and keeps no memory of them.
    EXPECT_EQ(form.m_Entry.isConsole, 1);
    EXPECT_EQ(form.m_Entry.isCloseOnExit, 0);
    EXPECT_EQ(form.m_Entry.isOutput2Status, 0);
    EXPECT_EQ(form.m_Entry.isShowBrowse, 1);

    // Choosing the submenu kind blanks and disables the tool's boxes.
    CToolsDlg second(nullptr, &CQxToolLine::FindToolArgMacro);
    second.m_bSingleEntry = true;
    second.m_Entry = entry;
    second.SetAllowSubMenu(1);
    bool commandEnabled = true;
    EXPECT_EQ(Run(
                  second,
                  [&]
                  {
                      auto* submenu = dynamic_cast<wxRadioButton*>(
                          second.FindWindow(ToWx(IDC_TOOLS_EDITOR_KIND_SUBMENU)));
                      // A radio button set from code sends no event either, so the choice is
                      // reported by hand for the form to blank its boxes.
                      submenu->SetValue(true);
                      wxCommandEvent chosen(wxEVT_RADIOBUTTON, submenu->GetId());
                      chosen.SetEventObject(submenu);
                      submenu->GetEventHandler()->ProcessEvent(chosen);
                      commandEnabled = Enabled(&second, IDC_TOOLS_EDITOR_COMMAND);
                  },
                  wxID_OK),
              IDOK);
    EXPECT_FALSE(commandEnabled);
    EXPECT_TRUE(second.IsSubMenuChosen());
    EXPECT_EQ(second.m_Entry.isSubMenu, 1);
    EXPECT_EQ(second.m_Entry.command, L"");
    EXPECT_EQ(second.m_Entry.isPrompt, 0);
}

TEST_F(ToolsDialog, AnEntryFailingTheOkCheckKeepsTheDialogAndCancelStoresNothing)
{
    std::vector<CQxToolsFile::Entry> slots;
    for (int i = 0; i < 8; ++i)
        slots.push_back(Tool(L"Tool " + std::to_wstring(i)));
    // Only a folder is enough: the tool opens it.
    slots[3].command.clear();
    slots[3].folder = L"$r/docs";
    slots[5].command.clear();
    Store(slots);
    const std::vector<std::wstring> before = StoredLines();
    CToolsDlg dialog(nullptr, &CQxToolLine::FindToolArgMacro);
    int selected = -1;
    bool stillOpen = false;
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      // The selection starts on row 7, away from the bad entry, so finding it on
                      // row 5 afterwards shows that the refused OK moved it. Row 3 comes earlier
                      // and would have been picked if a folder alone were not enough.
                      dialog.Select(7);
                      Click(&dialog, wxID_OK);
                      stillOpen = dialog.IsModal();
                      selected = dialog.Current();
                      SaveScreenshot(Picture("quorl-tools-editor"), &dialog);
                      // The list moves on, the slot is left as it was.
                      Click(&dialog, ToWx(IDC_TOOLS_EDITOR_DOWN));
                  },
                  wxID_CANCEL),
              IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(selected, 5);
    EXPECT_EQ(Texts(),
              (std::vector<std::wstring>{
                  FormatStringResource(IDS_TOOLS_ENTRY_EMPTY, {"Tool 5"}).ToStdWstring()}));
    EXPECT_EQ(StoredLines(), before);
}

TEST_F(ToolsDialog, EditOnTheEmptyListMakesEntryZero)
{
    CToolsDlg dialog(nullptr, &CQxToolLine::FindToolArgMacro);
    CQxToolsFile::Entry asked;
    dialog.m_RunForm = [&](CToolsDlg& form)
    {
        form.CallAfter(
            [&]
            {
                WaitUp(form);
                // The entry is copied before anything is typed, so the test sees what Edit handed
                // to the form on an empty list: a blank entry.
                asked = form.m_Entry;
                Text(&form, IDC_TOOLS_EDITOR_NAME)->ChangeValue("Explore");
                Text(&form, IDC_TOOLS_EDITOR_FOLDER)->ChangeValue("%F");
                Click(&form, wxID_OK);
            });
        return form.DoModal();
    };
    bool downBefore = true;
    Lines rows;
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      downBefore = Enabled(&dialog, IDC_TOOLS_EDITOR_DOWN);
                      EXPECT_EQ(dialog.Current(), 0);
                      Click(&dialog, ToWx(IDC_TOOLS_EDITOR_EDIT));
                      rows = Rows(dialog);
                  },
                  wxID_OK),
              IDOK);
    EXPECT_FALSE(downBefore);
    EXPECT_EQ(asked.name, L"");
    EXPECT_EQ(rows, Lines{L"Explore"});
    CQxToolsFile::Entry stored;
    stored.name = L"Explore";
    stored.folder = L"%f"; // the form's OK ran the folder check, which fixed the case
    EXPECT_EQ(StoredLines()[0], CQxToolsFile::EntryLine(stored));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ToolsDialog, AStoreThatFailsIsToldOnce)
{
    Store({Tool(L"One"), Tool(L"Two")});
    CToolsDlg dialog(nullptr, &CQxToolLine::FindToolArgMacro);
    EXPECT_EQ(Run(
                  dialog,
                  [&]
                  {
                      // Every slot's values change: many writes, all failing.
                      dialog.Select(0);
                      Click(&dialog, ToWx(IDC_TOOLS_EDITOR_REMOVE));
                      // Writes fail only from here on. Remove has changed just the dialog's list,
                      // and Run clicks OK after the steps, so the failing writes are those of OK's
                      // store. The dialog still closes with IDOK.
                      FailWritesFrom(0);
                  },
                  wxID_OK),
              IDOK);
    FailWritesFrom(-1);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{
                           LoadStringResource(IDS_DEPOT_SETTING_NOT_SAVED).ToStdWstring()}));
}

TEST_F(ToolsDialog, TheFormsBrowsesReplaceTheTextsAndTheFolderOneStartsAtTheClientRoot)
{
    state->SetClientRoot(L"/work/ws");
    CToolsDlg form(nullptr, &CQxToolLine::FindToolArgMacro);
    form.m_bSingleEntry = true;
    form.m_Entry = Tool(L"Diff", L"/usr/bin/diff");
    std::vector<wxString> starts;
    form.m_PickCommand = [&](const wxString& command)
    {
        starts.push_back(command);
        return wxString("/opt/meld/bin/meld");
    };
    form.m_PickFolder = [&](const wxString& start)
    {
        starts.push_back(start);
        // Both hooks add to starts, so the command pick has made it one long. The first folder
        // pick makes it two and gets a path, the second makes it three and gets an empty string,
        // which stands for a cancelled pick.
        return starts.size() == 2 ? wxString("/work/ws/src") : wxString();
    };
    EXPECT_EQ(Run(
                  form,
                  [&]
                  {
                      Click(&form, ToWx(IDC_TOOLS_EDITOR_BROWSE_COMMAND));
                      Click(&form, ToWx(IDC_TOOLS_EDITOR_BROWSE_FOLDER));
                      // A cancelled pick leaves the text.
                      Click(&form, ToWx(IDC_TOOLS_EDITOR_BROWSE_FOLDER));
                  },
                  wxID_OK),
              IDOK);
    // The folder box is empty at first, so its pick starts at the client root. The second starts
    // at the path the first one put into the box.
    EXPECT_EQ(starts, (std::vector<wxString>{"/usr/bin/diff", "/work/ws", "/work/ws/src"}));
    EXPECT_EQ(form.m_Entry.command, L"/opt/meld/bin/meld");
    EXPECT_EQ(form.m_Entry.folder, L"/work/ws/src");
}
