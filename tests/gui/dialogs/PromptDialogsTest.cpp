// The panes' small prompts: the changelist number to describe, the move
// target and the owner filter, driven through their controls.
#include "CChgDescribe.h"
#include "CFilterByOwnerDlg.h"
#include "CMoveFiles.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>

using namespace guiplatform;

namespace
{
// Looks a control up by its resource id, which CommandIds::ToWx turns into the wx id the window
// carries. The result is null both when no such window exists and when it is of another class than
// T, so a caller that dereferences it at once relies on the dialog having that control with that
// type.
template <class T> T* Find(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// Picks a radio button the way a user would. SetValue changes the button without sending an event,
// so the wxEVT_RADIOBUTTON is built and processed by hand; without it the dialog's handler would
// not run and the controls that depend on the choice would keep their old state.
void Radio(wxWindow* dialog, uint32_t id)
{
    auto* radio = Find<wxRadioButton>(dialog, id);
    ASSERT_NE(radio, nullptr);
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(event);
}

using PromptDialogs = DialogsFixture;
} // namespace

// Checks two results per row: GetNumber, without blanks and leading zeros, and m_Text, which loses
// just the blanks. "  0042 " gives "42" and "0042", while "000" gives an empty number but keeps
// "000". The zeros inside "100" stay, and "abc" passes through both unchanged, so the trimming
// does not test for digits.
TEST_F(PromptDialogs, ChangeNumberIsTrimmedOfBlanksAndLeadingZeros)
{
    const struct
    {
        const char* typed;
        const char* number; // what the opener describes; empty: nothing
        const char* kept;   // the text the dialog keeps
    } rows[] = {
        {"  0042 ", "42", "0042"}, {"000", "", "000"}, {"", "", ""},        {"\t17\n", "17", "17"},
        {"100", "100", "100"},     {"0", "", "0"},     {"007", "7", "007"}, {"abc", "abc", "abc"},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.typed);
        CChgDescribe dialog(nullptr);
        dialog.m_Text = "99";
        // DoModal blocks, so the steps are queued beforehand and run inside its event loop, once
        // the dialog is up. Capturing locals by reference works because DoModal returns before
        // they go out of scope.
        dialog.CallAfter(
            [&]
            {
                auto* text = Find<wxTextCtrl>(&dialog, IDC_CHANGE_DESCRIBE_NUMBER);
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(text->GetValue(), "99"); // the opener's preset
                // The address comparison picks out the first row, so the loop takes a single
                // screenshot.
                if (&r == &rows[0]) SaveScreenshot("change-describe.png", &dialog, true);
                // ChangeValue sends no text event, so the expected results do not depend on a
                // handler for typing.
                text->ChangeValue(r.typed);
                DialogsFixture::Click(&dialog, wxID_OK);
            });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetNumber(), r.number);
        EXPECT_EQ(dialog.m_Text, r.kept);
    }
}

// Index 0 gives number 0, index 2 takes 1234 from the front of its text, and index 3 has no
// leading number and also gives 0. Index 1 calls m_NewChangelist: an answer of 31 becomes the
// number and sets m_bNewChange, while -1 means none was made, so OK does not close the dialog and
// m_Number ends as -1.
TEST_F(PromptDialogs, MoveTargetByChoice)
{
    // Both captions come from the string resources, so the entries carry the resources' own
    // wording and not a copy typed here.
    const wxString defaultChange = LoadStringResource(IDS_PENDING_DEFAULT_CAPTION);
    const wxString newChange = LoadStringResource(IDS_PENDING_NEW_CHANGE_CHOICE);
    const struct
    {
        const char* name;
        int choice;
        int made; // what the main window's new changelist answers
        int answer, number;
        bool madeNew;
    } rows[] = {
        {"the default changelist", 0, -1, IDOK, 0, false},
        {"a numbered one by its leading number", 2, -1, IDOK, 1234, false},
        {"a text without a number", 3, -1, IDOK, 0, false},
        {"a new one that the main window makes", 1, 31, IDOK, 31, true},
        {"no new one made keeps the dialog open", 1, -1, IDCANCEL, -1, false},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        CMoveFiles dialog(nullptr);
        // The choice values in the rows are indexes into this list, so its order must match them.
        dialog.m_Choices = {defaultChange, newChange, "1234 Fix the build", "Pending"};
        int asked = 0;
        dialog.m_NewChangelist = [&]
        {
            ++asked;
            return r.made;
        };
        dialog.CallAfter(
            [&]
            {
                auto* choice = Find<wxChoice>(&dialog, IDC_MOVE_FILES_CHANGE);
                ASSERT_NE(choice, nullptr);
                EXPECT_EQ(choice->GetCount(), 4u);
                EXPECT_EQ(choice->GetSelection(), 0);
                if (&r == &rows[0]) SaveScreenshot("move-files.png", &dialog, true);
                choice->SetSelection(r.choice);
                DialogsFixture::Click(&dialog, wxID_OK);
                // When no new changelist was made, OK leaves the dialog modal, and Cancel is
                // needed to let DoModal return. In the accepted rows OK has already ended the
                // modal state and this click is skipped.
                if (dialog.IsModal()) DialogsFixture::Click(&dialog, wxID_CANCEL);
            });
        EXPECT_EQ(dialog.DoModal(), r.answer);
        EXPECT_EQ(dialog.m_Number, r.number);
        EXPECT_EQ(dialog.m_bNewChange, r.madeNew);
        // The callback runs once for the new changelist entry and not at all for the others; the
        // Cancel that follows a failed attempt does not ask again.
        EXPECT_EQ(asked, r.choice == 1 ? 1 : 0);
    }
}

TEST_F(PromptDialogs, OwnerFilterShowsModesOwnerAndBrowse)
{
    // The settings' user is what an empty owner falls back to. The assert makes sure it was stored
    // before the first row depends on it.
    state->m_Settings.SetUser(L"carol", false, false, false);
    ASSERT_EQ(state->m_Settings.GetUser(), L"carol");
    struct Row
    {
        const char* name;
        int mode;
        wxString owner;
        bool showIncBlank;
        // Runs in the modal loop before OK. The rows show the meaning of the modes: choosing All
        // ends in mode 0, choosing by owner ends in mode 1.
        std::function<void(CFilterByOwnerDlg&)> act;
        int mode2;
        wxString owner2;
    } rows[] = {
        {"an empty owner shows the current user", 1, "", false,
         [](CFilterByOwnerDlg& d)
         {
             EXPECT_EQ(Find<wxTextCtrl>(&d, IDC_OWNER_FILTER_OWNER)->GetValue(), "carol");
             EXPECT_TRUE(Find<wxTextCtrl>(&d, IDC_OWNER_FILTER_OWNER)->IsEnabled());
             EXPECT_FALSE(Find<wxCheckBox>(&d, IDC_OWNER_FILTER_INC_BLANK)->IsShown());
         },
         1, "carol"},
        {"all keeps the owner text, disabled, not cleared", 1, "bob", true,
         [](CFilterByOwnerDlg& d)
         {
             EXPECT_TRUE(Find<wxCheckBox>(&d, IDC_OWNER_FILTER_INC_BLANK)->IsShown());
             Radio(&d, IDC_OWNER_FILTER_ALL);
             // Choosing All disables the field but leaves its text, which is why OK still returns
             // "bob" along with mode 0.
             EXPECT_FALSE(Find<wxTextCtrl>(&d, IDC_OWNER_FILTER_OWNER)->IsEnabled());
             EXPECT_FALSE(Find<wxButton>(&d, IDC_OWNER_FILTER_BROWSE)->IsEnabled());
         },
         0, "bob"},
        {"by owner takes the typed owner", 0, "bob", false,
         [](CFilterByOwnerDlg& d)
         {
             // Opening in mode 0 starts with the field disabled. After the radio press the typed
             // "dave" replaces "bob" and the mode becomes 1.
             EXPECT_FALSE(Find<wxTextCtrl>(&d, IDC_OWNER_FILTER_OWNER)->IsEnabled());
             Radio(&d, IDC_OWNER_FILTER_BY_OWNER);
             Find<wxTextCtrl>(&d, IDC_OWNER_FILTER_OWNER)->ChangeValue("dave");
         },
         1, "dave"},
    };
    for (Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        CFilterByOwnerDlg dialog(nullptr);
        dialog.m_Mode = r.mode;
        dialog.m_Owner = r.owner;
        dialog.m_bShowIncBlank = r.showIncBlank;
        dialog.CallAfter(
            [&]
            {
                if (&r == &rows[0]) SaveScreenshot("owner-filter.png", &dialog, true);
                r.act(dialog);
                // No users list to ask: browse stays off.
                EXPECT_FALSE(Find<wxButton>(&dialog, IDC_OWNER_FILTER_BROWSE)->IsEnabled());
                DialogsFixture::Click(&dialog, wxID_OK);
            });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_Mode, r.mode2);
        EXPECT_EQ(dialog.m_Owner, r.owner2);
    }
}

// Follows one browse round trip: the button sends WM_BROWSE_OBJECTS to the window in m_UserList,
// naming in wParam the target to answer and in lParam the message to answer with. The reply's text
// lands in the owner field, and OK copies it to m_Owner.
TEST_F(PromptDialogs, OwnerFilterBrowseAsksTheUsersListAndTakesItsAnswer)
{
    WxMessageBus bus;
    // The bus is made current before the dialog and its target exist, and is cleared at the end
    // before the local bus is destroyed.
    MessageBus::SetCurrent(&bus);
    // Stands in for the users pane's list: answers with a chosen user.
    auto* users = new wxFrame(nullptr, wxID_ANY, "users");
    int asked = 0;
    users->Bind(wxEVT_QX_MESSAGE,
                [&](QxMessageEvent& e)
                {
                    if (e.GetMessage() != WM_BROWSE_OBJECTS) return;
                    ++asked;
                    EXPECT_EQ(e.GetLParam(), intptr_t(WM_BROWSE_RESULT2));
                    // The reply carries a pointer to this local string, so the receiver must have
                    // taken the text by the time Send returns.
                    const wxString chosen = "erin";
                    bus.Send(TargetId(e.GetWParam()), WM_BROWSE_RESULT2, 0, intptr_t(&chosen));
                });
    {
        // The dialog has a block of its own so that it is gone before the users window it points
        // at is destroyed.
        CFilterByOwnerDlg dialog(nullptr);
        dialog.m_Mode = 1;
        dialog.m_Owner = "bob";
        dialog.m_UserList = WindowTarget::Attach(users, bus);
        dialog.CallAfter(
            [&]
            {
                auto* browse = Find<wxButton>(&dialog, IDC_OWNER_FILTER_BROWSE);
                ASSERT_TRUE(browse->IsEnabled());
                DialogsFixture::Click(&dialog, CommandIds::ToWx(IDC_OWNER_FILTER_BROWSE));
                // The new owner is checked right after the click, with no pumping between, so
                // request and reply must both finish within the click.
                EXPECT_EQ(Find<wxTextCtrl>(&dialog, IDC_OWNER_FILTER_OWNER)->GetValue(), "erin");
                DialogsFixture::Click(&dialog, wxID_OK);
            });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(dialog.m_Owner, "erin");
    }
    // Destroy on a top-level window defers the deletion to idle time. Pumping here lets the frame
    // go while the bus and the counter that its handler refers to are still alive.
    users->Destroy();
    PumpIdle();
    MessageBus::SetCurrent(nullptr);
}
