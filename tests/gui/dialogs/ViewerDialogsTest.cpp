// The viewer choice and the removal of a recent viewer, driven through
// their controls over the recent viewers of the settings.
#include "CQxListBox.h"
#include "CRemoveViewer.h"
#include "CViewerDlg.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"

#include <gtest/gtest.h>

#include <wx/radiobut.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
// Translates the command id to its wx id before the search. The cast yields null both when no such
// control exists and when it is of another class, so a caller that does not check the result
// relies on the control being there as a T.
template <class T> T* Find(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}

// The dialog's list box, the one CQxListBox in it.
CQxListBox* ListOf(wxWindow* window)
{
    // Searches depth first: a child is tested before its own children, and the first list box met
    // ends the search. With none in the tree the answer is null, which the callers assert against
    // before using it.
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* list = dynamic_cast<CQxListBox*>(child)) return list;
        if (CQxListBox* inner = ListOf(child)) return inner;
    }
    return nullptr;
}

// SetValue on a wx radio button sends no event, so the event a user's click would cause is built
// and processed by hand. ProcessEvent runs the handlers before it returns, so a test can check
// enabled states on the next line.
void Radio(wxWindow* dialog, uint32_t id)
{
    auto* radio = Find<wxRadioButton>(dialog, id);
    ASSERT_NE(radio, nullptr);
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(event);
}

class ViewerDialogs : public DialogsFixture
{
protected:
    // The recent viewers, newest first, in place of the ones there.
    void Recent(const std::vector<std::wstring>& programs)
    {
        // Walks the slots by index while removing from them. This relies on a removal leaving its
        // slot empty instead of moving later entries up, as moving them would make the loop step
        // over one.
        for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
            state->m_Settings.RemoveRecentViewer(state->m_Settings.GetRecentViewer(i));
        // The program added last is the newest, so the list goes in backwards: for {newest,
        // older}, older is added first and newest then ends up in front.
        for (auto it = programs.rbegin(); it != programs.rend(); ++it)
            state->m_Settings.AddRecentViewer(*it);
    }
    // Reads the empty slots too, so comparing two results checks the positions of the viewers as
    // well as their names.
    std::vector<std::wstring> Slots() const
    {
        std::vector<std::wstring> slots;
        for (int i = 0; i < CQxSettings::kRecentViewers; ++i)
            slots.push_back(state->m_Settings.GetRecentViewer(i));
        return slots;
    }
};
} // namespace

TEST_F(ViewerDialogs, ChoiceByRadioListAndBrowse)
{
    struct Row
    {
        const char* name;
        std::vector<std::wstring> recent;
        // Runs inside the dialog's modal loop and has to end the dialog itself, or DoModal does
        // not return.
        std::function<void(CViewerDlg&)> act;
        int answer;
        // Compared only when the answer is IDOK; the cancelled row leaves it empty.
        std::wstring viewer;
    } rows[] = {
        {"no recent viewers answers the association",
         {},
         [](CViewerDlg& d)
         {
             EXPECT_FALSE(Find<wxRadioButton>(&d, IDC_VIEWER_RECENT)->IsEnabled());
             EXPECT_TRUE(Find<wxRadioButton>(&d, IDC_VIEWER_ASSOCIATED)->GetValue());
             DialogsFixture::Click(&d, wxID_OK);
         },
         IDOK,
         L"SHELLEXEC"},
        {"two recent viewers open on the newest",
         {L"/usr/bin/newest", L"/opt/older"},
         [](CViewerDlg& d)
         {
             EXPECT_TRUE(Find<wxRadioButton>(&d, IDC_VIEWER_RECENT)->GetValue());
             CQxListBox* list = ListOf(&d);
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(list->GetCount(), 2u);
             EXPECT_EQ(list->GetSelection(), 0);
             DialogsFixture::Click(&d, wxID_OK);
         },
         IDOK,
         L"/usr/bin/newest"},
        {"association and back keeps the list's choice",
         {L"/usr/bin/newest", L"/opt/older"},
         [](CViewerDlg& d)
         {
             CQxListBox* list = ListOf(&d);
             ASSERT_NE(list, nullptr);
             // Row 1 is /opt/older, not the default row 0, so the final answer shows that
             // disabling and enabling the list kept the selection.
             list->SetSelection(1);
             Radio(&d, IDC_VIEWER_ASSOCIATED);
             EXPECT_FALSE(list->IsEnabled());
             Radio(&d, IDC_VIEWER_RECENT);
             EXPECT_TRUE(list->IsEnabled());
             EXPECT_EQ(list->GetSelection(), 1);
             DialogsFixture::Click(&d, wxID_OK);
         },
         IDOK,
         L"/opt/older"},
        {"browse answers the file picked, whichever radio is on",
         {L"/usr/bin/newest"},
         [](CViewerDlg& d)
         {
             Radio(&d, IDC_VIEWER_ASSOCIATED);
             // Takes the place of the program picker, so no second modal window opens. No click on
             // OK follows: the browse has to end the dialog with IDOK by itself.
             d.m_PickProgram = [](wxWindow*) { return wxString("/picked/viewer"); };
             DialogsFixture::Click(&d, CommandIds::ToWx(IDC_VIEWER_BROWSE));
         },
         IDOK,
         L"/picked/viewer"},
        {"a cancelled browse leaves the dialog open",
         {L"/usr/bin/newest"},
         [](CViewerDlg& d)
         {
             // An empty name is what a cancelled pick returns. The dialog must still be modal
             // afterwards, and the click on Cancel then ends it.
             d.m_PickProgram = [](wxWindow*) { return wxString(); };
             DialogsFixture::Click(&d, CommandIds::ToWx(IDC_VIEWER_BROWSE));
             EXPECT_TRUE(d.IsModal());
             DialogsFixture::Click(&d, wxID_CANCEL);
         },
         IDCANCEL,
         L""},
    };
    for (Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        Recent(r.recent);
        const auto before = Slots();
        CViewerDlg dialog(nullptr);
        bool ran = false;
        // DoModal blocks, so the action is queued before it and runs once the modal loop handles
        // pending events. The captured references stay valid because DoModal returns before the
        // dialog and the row go out of scope.
        dialog.CallAfter(
            [&]
            {
                ran = true;
                r.act(dialog);
            });
        EXPECT_EQ(dialog.DoModal(), r.answer);
        EXPECT_TRUE(ran);
        if (r.answer == IDOK)
        {
            EXPECT_EQ(dialog.GetViewer().ToStdWstring(), r.viewer);
        }
        // The dialog itself never changes the recent viewers.
        EXPECT_EQ(Slots(), before);
    }
}

// Both programs of interest end in the same file name, view, so a removal that went by name alone
// could take the wrong one.
TEST_F(ViewerDialogs, RemovalTakesTheChosenRowsProgram)
{
    struct Row
    {
        const char* name;
        std::vector<std::wstring> recent;
        std::wstring removedFirst; // an earlier removal this run, leaving a gap
        // Counts rows of the list as shown, not slots. In the last case slot 0 is empty after the
        // first removal, so row 1 is /opt/x/view from slot 2; taking row 1 as slot 1 would remove
        // /usr/bin/view instead.
        int row;
        std::wstring gone, kept;
    } rows[] = {
        {"same name, second row",
         {L"/usr/bin/view", L"/opt/x/view", L"/bin/more"},
         L"",
         1,
         L"/opt/x/view",
         L"/usr/bin/view"},
        {"same name, first row",
         {L"/usr/bin/view", L"/opt/x/view"},
         L"",
         0,
         L"/usr/bin/view",
         L"/opt/x/view"},
        {"same name after a gap",
         {L"/bin/first", L"/usr/bin/view", L"/opt/x/view"},
         L"/bin/first",
         1,
         L"/opt/x/view",
         L"/usr/bin/view"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        Recent(r.recent);
        if (!r.removedFirst.empty()) state->m_Settings.RemoveRecentViewer(r.removedFirst);
        CRemoveViewer dialog(nullptr);
        dialog.CallAfter(
            [&]
            {
                CQxListBox* list = ListOf(&dialog);
                ASSERT_NE(list, nullptr);
                ASSERT_GT(list->GetCount(), unsigned(r.row));
                // OK without a row does nothing.
                list->SetSelection(wxNOT_FOUND);
                // The dialog must still be modal after this click, which lets the second click,
                // now with a row selected, be the one that answers IDOK.
                DialogsFixture::Click(&dialog, wxID_OK);
                EXPECT_TRUE(dialog.IsModal());
                list->SetSelection(r.row);
                DialogsFixture::Click(&dialog, wxID_OK);
            });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        const auto slots = Slots();
        EXPECT_EQ(std::count(slots.begin(), slots.end(), r.gone), 0);
        // Exactly one is asked for, so the test fails if the other program of the same name was
        // removed too or was entered twice.
        EXPECT_EQ(std::count(slots.begin(), slots.end(), r.kept), 1);
    }
}
