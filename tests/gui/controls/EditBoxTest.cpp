// The drop-target edit box with a real drag in the depot-paths format
// and a stub depot tree answering through the bus, and the review list's
// buttons.
#include "CEBDropTarget.h"
#include "CQxAppState.h"
#include "CQxDropPathText.h"
#include "CReviewList.h"
#include "ControlsFixture.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <wx/panel.h>
#include <wx/timer.h>

namespace
{
using guiplatform::QxMessageEvent;

// Tests two controls on one panel: an edit box that takes depot paths by drag and drop, and a list
// with select-all and select-none buttons. A drop on the box makes its target send a message over
// the bus to the stub tree, which fills in the selection and counts the query; the box then writes
// the view line. SetUp installs the bus and the state before any control is made. TearDown
// detaches the tree first, lets the base destroy the frame, and only then takes state and bus
// away, so no control outlives what it uses.
class EditFixture : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        guiplatform::MessageBus::SetCurrent(&bus);
        SetAppState(&state);
        state.m_Settings.SetClient(L"ws", false, false, false);
        state.m_Settings.m_UseDepotInClientView = 0;
        panel = new wxPanel(frame);
        panel->SetSize(frame->GetClientSize());
        // The stub depot tree: its selection is the list below.
        depotTree = new wxPanel(panel, wxID_ANY, wxPoint(10, 10), wxSize(150, 120));
        depotTree->SetBackgroundColour(*wxLIGHT_GREY);
        depotTree->Bind(
            wxEVT_QX_MESSAGE,
            [this](QxMessageEvent& e)
            {
                ++queries;
                // The message carries a pointer to the sender's own list, which is filled in
                // place; the result hands the same value back.
                auto* list = reinterpret_cast<CQxDepotPathList*>(e.GetWParam());
                list->assign(selection.begin(), selection.end());
                e.SetResult(static_cast<intptr_t>(e.GetWParam()));
            },
            WM_GET_DEPOT_SELECTION);
        CEBDropTarget::SetDepotTree(guiplatform::WindowTarget::Attach(depotTree, bus));
        edit = new CQxEditBox();
        edit->Create(panel, wxID_ANY, "View:", wxPoint(200, 10), wxSize(200, 120), wxTE_MULTILINE);
        edit->EnableDrops(CQxDropPathText::kClient);
        Settle();
    }
    void TearDown() override
    {
        // The target is kept for the whole class, not per box, so it would otherwise still name
        // this test's tree in the next test.
        CEBDropTarget::SetDepotTree(0);
        ControlsFixture::TearDown();
        SetAppState(nullptr);
        guiplatform::MessageBus::SetCurrent(nullptr);
    }

    guiplatform::WxMessageBus bus;
    CQxAppState state;
    wxPanel* panel = nullptr;
    wxPanel* depotTree = nullptr;
    CQxEditBox* edit = nullptr;
    std::vector<std::wstring> selection{L"//depot/main/x.c"};
    int queries = 0;
    wxUIActionSimulator sim;
};

// Drags from the stub tree with the given format: the press starts the
// drag, a timer inside the drag's loop moves the mouse over the box and
// lets go.
void DragOnto(wxWindow* source, wxWindow* target, const wxDataFormat& format, wxDragResult& result)
{
    wxUIActionSimulator sim;
    bool started = false, ended = false;
    source->Bind(wxEVT_MOTION,
                 [&](wxMouseEvent& e)
                 {
                     // Motion events keep coming while the button is down; the flag lets only the
                     // first one start a drag.
                     if (!e.LeftIsDown() || started) return;
                     started = true;
                     wxCustomDataObject data(format);
                     // The content is only a filler: the paths that end up in the box come from
                     // the tree's answer, not from the dragged data.
                     data.SetData(3, "x:y");
                     wxDropSource drag(data, source);
                     wxTimer mover;
                     int step = 0;
                     // Mouse positions for the simulator are screen coordinates; 40, 40 from the
                     // corner lies inside the box.
                     const wxPoint to = target->GetScreenRect().GetPosition() + wxPoint(40, 40);
                     // DoDragDrop returns only after the drop, so the code after it cannot move
                     // the mouse. The timer runs inside its loop: ticks 1 to 7 move the pointer
                     // one pixel each, tick 8 lets go, and later ticks do nothing.
                     mover.Bind(wxEVT_TIMER,
                                [&](wxTimerEvent&)
                                {
                                    ++step;
                                    if (step < 8)
                                        sim.MouseMove(to + wxPoint(step, step));
                                    else if (step == 8)
                                        sim.MouseUp();
                                });
                     mover.Start(60);
                     result = drag.DoDragDrop(wxDrag_CopyOnly);
                     mover.Stop();
                     ended = true;
                 });
    sim.MouseMove(source->GetScreenRect().GetPosition() + wxPoint(30, 30));
    EXPECT_TRUE(PumpInput()) << "the move handled";
    sim.MouseDown();
    EXPECT_TRUE(PumpInput()) << "the press handled";
    // Up to six moves of 3 pixels each, from 33 to 48, until a motion event with the button held
    // has started the drag.
    for (int i = 1; i <= 6 && !started; ++i)
    {
        sim.MouseMove(source->GetScreenRect().GetPosition() + wxPoint(30 + 3 * i, 30));
        EXPECT_TRUE(PumpInput()) << "the move handled";
    }
    // Waits up to ten seconds for the drag to finish, because its handler writes to this
    // function's variables. If no drag began, the mouse button is released here so it does not
    // stay down for later steps.
    if (started)
        EXPECT_TRUE(PumpUntil([&] { return ended; }, 10000)) << "the drag ended";
    else
        sim.MouseUp();
    EXPECT_TRUE(PumpInput()) << "the release handled";
}

TEST_F(EditFixture, ARealDropAsksTheDepotTreeAndWritesTheViewLine)
{
    wxDragResult result = wxDragError;
    DragOnto(depotTree, edit, CEBDropTarget::DepotPathsFormat(), result);
    EXPECT_EQ(result, wxDragCopy);
    EXPECT_EQ(queries, 1);
    // The text "View:" is kept and the mapping goes below it after an empty line. //depot/main/x.c
    // gets the client name ws in place of depot on the right side, and both sides are quoted.
    EXPECT_EQ(edit->GetValue().ToStdWstring(),
              L"View:\r\n\r\n\"//depot/main/x.c\" \"//ws/main/x.c\"\r\n");
    long from = 0, to = 0;
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, to); // caret at the end, nothing selected
    EXPECT_EQ(to, edit->GetLastPosition());
}

TEST_F(EditFixture, OtherFormatsAndABusyServerAreRefused)
{
    wxDragResult result = wxDragError;
    DragOnto(depotTree, edit, wxDataFormat("text/x-other"), result);
    // Which of the two values a refused drag returns is left open; both mean that nothing was
    // copied.
    EXPECT_TRUE(result == wxDragNone || result == wxDragCancel) << result;
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(edit->GetValue(), "View:");

    // Directly on the target: busy refuses the drop; an empty selection
    // changes nothing.
    CEBDropTarget* target = edit->GetDepotDropTarget();
    // Set by hand because OnDrop is called here without a drag before it.
    target->m_bOffered = true;
    state.m_ServerState.SetBusyFlag(true);
    EXPECT_FALSE(target->OnDrop(1, 1));
    state.m_ServerState.SetBusyFlag(false);
    selection.clear();
    EXPECT_TRUE(target->OnDrop(1, 1));
    // One query from two calls: the busy server refused the first drop before the tree was asked,
    // and the second asked and got an empty list.
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(edit->GetValue(), "View:");
}

TEST_F(EditFixture, CtrlEnterRunsTheFormsDefaultAction)
{
    struct Form : CQxEditBox::OwnerForm
    {
        int runs = 0;
        void DefaultAction() override { ++runs; }
    } form;
    edit->m_pOwnerForm = &form;
    edit->SetFocus();
    Settle();
    sim.Char(WXK_RETURN, wxMOD_CONTROL);
    Settle();
    EXPECT_EQ(form.runs, 1);
    // The form is local to this test while the box lives until TearDown, so the pointer must not
    // be left behind.
    edit->m_pOwnerForm = nullptr;
}

TEST_F(EditFixture, ReviewListButtonsFollowTheChecks)
{
    edit->Hide();
    auto* list = new CReviewList(panel, wxID_ANY, wxPoint(200, 10), wxSize(200, 160));
    std::vector<int> notes;
    panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { notes.push_back(e.GetId()); });
    EXPECT_FALSE(list->GetSelectAllButton()->IsEnabled());
    EXPECT_FALSE(list->GetSelectNoneButton()->IsEnabled());
    for (const char* row : {"job000001", "job000002", "job000003"})
        EXPECT_GE(list->AddString(row), 0);
    // Select-all needs an unchecked row and select-none a checked one. Three new rows are
    // unchecked, so only select-all is enabled until row 1 is checked.
    EXPECT_TRUE(list->GetSelectAllButton()->IsEnabled());
    EXPECT_FALSE(list->GetSelectNoneButton()->IsEnabled());
    list->SetCheck(1, true);
    EXPECT_TRUE(list->GetSelectNoneButton()->IsEnabled());

    // The user presses select-all: the parent hears of it first.
    wxButton* all = list->GetSelectAllButton();
    sim.MouseMove(all->GetScreenRect().GetPosition() + wxPoint(10, 5));
    Settle();
    sim.MouseClick();
    Settle();
    // One press gives one notification, even though three rows change.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], static_cast<int>(IDC_REVIEW_SELECT_ALL));
    EXPECT_EQ(list->m_nChecked, 3);
    EXPECT_FALSE(all->IsEnabled());

    // One box unchecked by the user: select-all is back at once.
    wxCheckListBox* rows = list->GetList();
    rows->Check(2, false);
    // Check() called from code sends no event, so the handler is called by hand to bring the
    // counts and buttons up to date.
    list->OnCheckChange();
    EXPECT_TRUE(all->IsEnabled());
    EXPECT_TRUE(list->GetSelectNoneButton()->IsEnabled());

    list->OnSelectNone();
    EXPECT_FALSE(list->GetSelectNoneButton()->IsEnabled());
    // Calling the handler directly notifies the parent just as a press does.
    EXPECT_EQ(notes.back(), static_cast<int>(IDC_REVIEW_SELECT_NONE));
    list->ResetContent();
    // An empty list has nothing to check, so select-all goes off too.
    EXPECT_FALSE(all->IsEnabled());
    EXPECT_EQ(list->m_nCount, 0);
    Settle();
    list->AddString("job000004");
    list->SetCheck(0, true);
    Settle();
    SaveScreenshot("quorl-reviewlist.png", frame, true);
    EXPECT_TRUE(frame->IsShownOnScreen());
}

// Rows added in one go count like rows added one by one: select-none
// stays with the checked row, and the new rows are unchecked.
TEST_F(EditFixture, ReviewListAddsRowsInOneGo)
{
    edit->Hide();
    auto* list = new CReviewList(panel, wxID_ANY, wxPoint(200, 10), wxSize(200, 160));
    // Adding nothing returns wxNOT_FOUND and leaves the buttons disabled, as there is no first new
    // row to report.
    EXPECT_EQ(list->AddStrings(wxArrayString()), wxNOT_FOUND);
    EXPECT_FALSE(list->GetSelectAllButton()->IsEnabled());
    list->AddString("job000001");
    list->SetCheck(0, true);
    wxArrayString rows;
    for (const char* row : {"job000002", "job000003", "job000004"})
        rows.Add(row);
    // The return value is the index of the first added row: one row was there already, so the new
    // ones start at 1.
    EXPECT_EQ(list->AddStrings(rows), 1);
    EXPECT_EQ(list->GetList()->GetCount(), 4u);
    EXPECT_EQ(list->GetList()->GetString(3), "job000004");
    EXPECT_FALSE(list->GetList()->IsChecked(2));
    // The three counts must agree: 4 rows are 1 checked and 3 unchecked. With both kinds present,
    // both buttons are enabled.
    EXPECT_EQ(list->m_nCount, 4);
    EXPECT_EQ(list->m_nChecked, 1);
    EXPECT_EQ(list->m_nUnchecked, 3);
    EXPECT_TRUE(list->GetSelectAllButton()->IsEnabled());
    EXPECT_TRUE(list->GetSelectNoneButton()->IsEnabled());
    list->OnSelectAll();
    EXPECT_EQ(list->m_nChecked, 4);
    // No unchecked row is left, so there is nothing more for select-all to do.
    EXPECT_FALSE(list->GetSelectAllButton()->IsEnabled());
}
} // namespace
