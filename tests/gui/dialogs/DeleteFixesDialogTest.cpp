// The delete fixes dialog: the status choice read from a job
// specification, the ticked rows and the status it reports to its owner,
// and the question when nothing is ticked.
#include "CDeleteFixes.h"
#include "CQxCheckListBox.h"
#include "CQxOperationDialogs.h"
#include "CReviewList.h"
#include "CommandIds.h"
#include "DialogsFixture.h"
#include "GuiTestSupport.h"
#include "QxJobStatusChoice.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"
#include "WxMessageBus.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/frame.h>

#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
// A job specification whose status field is named name, its values and
// presets in the given blocks.
std::wstring Spec(const std::wstring& name, const std::wstring& values, const std::wstring& presets)
{
    // Field 102 is the status field, and its name is what later ties it to its values and presets.
    // Both blocks are appended as they are, so a caller can leave one out with an empty string or
    // end it without a line break.
    return L"# A job specification.\nFields:\n\t101 Job word 32 required\n\t102 " + name +
           L" select 10 required\n\t103 User word 32 required\n\nRequired:\n\tJob\n\n" + values +
           presets;
}

// The second line belongs to another field and must not end up among the status values.
const std::wstring kValues = L"Values:\n\tStatus open/suspended/closed\n\tSeverity A/B/C\n\n";
const std::wstring kPresets = L"Presets:\n\tStatus suspended\n\tUser $user\n\n";

// Opens CDeleteFixes for an owner frame and collects the codes it posts. The dialog gets the
// addresses of fixes and status and writes its result there, so a test checks three things after
// OK: the code in replies, the rows left in fixes, and status.
class DeleteFixesDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        MessageBus::SetCurrent(&bus);
        // The lowest level at which the status choice is shown; one less hides it, as a row below
        // checks.
        state->m_ServerState.m_ServerLevel = kLevelFixStatus;
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Bind(wxEVT_QX_MESSAGE,
                    [this](QxMessageEvent& e)
                    {
                        if (e.GetMessage() == WM_FIXES_CHOSEN)
                            replies.push_back(int(e.GetWParam()));
                    });
        owner->Show();
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        // A test that fails early or leaves its dialog open is cleaned up here. Tests that destroy
        // the dialog themselves set the pointer to null, so it isn't destroyed twice.
        if (dialog) dialog->DestroyWindow();
        owner->Destroy();
        // Lets the queued deletions of the windows happen while the bus is still current.
        PumpIdle();
        MessageBus::SetCurrent(nullptr);
        DialogsFixture::TearDown();
    }
    // Opens the dialog through the program's seam over the rows.
    void Open(const std::wstring* spec)
    {
        CQxOperationDialogs dialogs(*owner);
        CQxFrameDialogs::DeleteFixes setup;
        setup.caption = L"Remove Fixes of Change 2";
        // The same vector is input and output: it goes in with all rows and holds just the ticked
        // ones after OK.
        setup.fixes = &fixes;
        setup.newStatus = &status;
        setup.jobSpec = spec;
        // The seam returns a base type, and the cast gives the tests access to the list and the
        // status choice. A null result, for no dialog or one of another class, stops at the
        // assertion.
        dialog = dynamic_cast<CDeleteFixes*>(dialogs.OpenDeleteFixes(owner, setup));
        ASSERT_NE(dialog, nullptr);
    }
    void Tick(int row)
    {
        // The wrapper holds the real check list inside it. The row is checked first and the event
        // sent by hand afterwards, so a handler that looks at the list finds the new state.
        CQxCheckListBox* list = dialog->GetList()->GetList();
        list->Check(unsigned(row));
        wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(row);
        list->GetEventHandler()->ProcessEvent(event);
    }
    std::vector<wxString> Choices() const
    {
        // Reads the entries in display order, so the tests check their positions as well as their
        // texts.
        std::vector<wxString> out;
        for (unsigned i = 0; i < dialog->GetStatusChoice()->GetCount(); ++i)
            out.push_back(dialog->GetStatusChoice()->GetString(i));
        return out;
    }

    WxMessageBus bus;
    wxFrame* owner = nullptr;
    CDeleteFixes* dialog = nullptr;
    std::vector<std::wstring> fixes{L"job000001 fixed by change 2 on 2023/11/14 by bob@ws (closed)",
                                    L"job000004 fixed by change 2 on 2023/11/14 by bob@ws (open)"};
    // A value no job status has here, so a test can tell "never written" from "written as empty".
    std::wstring status = L"unchanged";
    std::vector<int> replies;
};
} // namespace

// Runs the parser on text alone. The name of field 102 decides which lines count: with the field
// named State, the values come from "Values-State:" and the preset from the State line. "new/done"
// splits at the slash into two values.
TEST(DeleteFixesStatus, ReadFromTheJobSpecification)
{
    const struct
    {
        const char* name;
        std::wstring spec;
        // The expected return value. It is false when field 102 is absent, when no block lists its
        // values, or when the values line has no line end, as with "Status a/b" at the end of the
        // text.
        bool read;
        std::vector<std::wstring> values;
        std::wstring preset;
    } rows[] = {
        {"a Values block",
         Spec(L"Status", kValues, kPresets),
         true,
         {L"open", L"suspended", L"closed"},
         L"suspended"},
        {"a Values-Status block",
         Spec(L"State", L"Values-State: new/done\n\n", L"Presets:\n\tState done\n\n"),
         true,
         {L"new", L"done"},
         L"done"},
        {"a Values block without the status, then its own block",
         Spec(L"Status", L"Values:\n\tSeverity A/B/C\n\nValues-Status:\topen/closed\n\n", kPresets),
         true,
         {L"open", L"closed"},
         L"suspended"},
        {"no presets",
         Spec(L"Status", kValues, L""),
         true,
         {L"open", L"suspended", L"closed"},
         L""},
        {"no field 102",
         L"Fields:\n\t101 Job word 32 required\n\nValues:\n\tStatus a/b\n",
         false,
         {},
         L""},
        {"no values block", Spec(L"Status", L"", kPresets), false, {}, L""},
        {"no line end after the values",
         Spec(L"Status", L"Values:\n\tStatus a/b", L""),
         false,
         {},
         L""},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        std::vector<std::wstring> values;
        std::wstring preset;
        EXPECT_EQ(ReadJobStatusChoice(r.spec, values, &preset), r.read);
        // After a failed read the outputs are not looked at, so their content is not fixed by this
        // test.
        if (!r.read) continue;
        EXPECT_EQ(values, r.values);
        EXPECT_EQ(preset, r.preset);
    }
}

// Two conditions must hold for the choice to appear: the server level is high enough and the
// specification lists values. If either fails, the list holds the keep text alone and the label is
// hidden with it.
TEST_F(DeleteFixesDialog, StatusChoiceFromTheSpecificationAndLevel)
{
    const wxString keep = LoadStringResource(IDS_DELETE_FIXES_KEEP_STATUS);
    const struct
    {
        const char* name;
        std::wstring spec;
        int level;
        bool shown;
        // The keep text comes first, followed by the values in the order of the specification, so
        // value number n sits at index n counted from 1.
        std::vector<wxString> choices;
        // The preset selects an entry by its text whatever the case: "CLOSED" selects "closed".
        // One that matches nothing, such as "triage", leaves the keep text selected.
        wxString selected;
    } rows[] = {
        {"values with a preset among them",
         Spec(L"Status", kValues, kPresets),
         kLevelFixStatus,
         true,
         {keep, "open", "suspended", "closed"},
         "suspended"},
        {"a preset matched without regard to case",
         Spec(L"Status", kValues, L"Presets:\n\tStatus CLOSED\n\n"),
         kLevelFixStatus,
         true,
         {keep, "open", "suspended", "closed"},
         "closed"},
        {"a preset not among the values leaves the keep text",
         Spec(L"Status", kValues, L"Presets:\n\tStatus triage\n\n"),
         kLevelFixStatus,
         true,
         {keep, "open", "suspended", "closed"},
         keep},
        {"a server below the level hides the choice",
         Spec(L"Status", kValues, kPresets),
         kLevelFixStatus - 1,
         false,
         {keep},
         keep},
        {"a specification without values hides it",
         Spec(L"Status", L"", kPresets),
         kLevelFixStatus,
         false,
         {keep},
         keep},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Set before opening, because the first checks look at the dialog as it opens.
        state->m_ServerState.m_ServerLevel = r.level;
        Open(&r.spec);
        EXPECT_EQ(dialog->GetStatusChoice()->IsShown(), r.shown);
        EXPECT_EQ(dialog->FindWindow(CommandIds::ToWx(IDC_DELETE_FIXES_STATUS_LABEL))->IsShown(),
                  r.shown);
        EXPECT_EQ(Choices(), r.choices);
        EXPECT_EQ(dialog->GetStatusChoice()->GetStringSelection(), r.selected);
        dialog->DestroyWindow();
        // Cleared before the events run, so TearDown won't touch the destroyed dialog if a later
        // row fails.
        dialog = nullptr;
        PumpIdle();
    }
}

// Each row changes only the status entry and ticks the same two rows. Index 0 is the keep text and
// reports an empty status, index 1 is "open", and the untouched dialog reports its preset
// "suspended".
TEST_F(DeleteFixesDialog, OKReportsTheTickedRowsAndTheStatus)
{
    const std::wstring spec = Spec(L"Status", kValues, kPresets);
    const struct
    {
        const char* name;
        int choice; // -1: as it opens
        std::wstring status;
    } rows[] = {
        {"the preset", -1, L"suspended"},
        {"another value", 1, L"open"},
        {"the keep text gives an empty status", 0, L""},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Filled again for every row, since OK cuts the vector down to the ticked entries.
        fixes = {L"job000001 fixed by change 2", L"", L"job000004 fixed by change 2",
                 L"job000005 fixed by change 2"};
        replies.clear();
        Open(&spec);
        // The empty row is left out.
        ASSERT_EQ(dialog->GetList()->GetList()->GetCount(), 3u);
        if (r.choice >= 0) dialog->GetStatusChoice()->SetSelection(r.choice);
        Tick(0);
        // List rows and vector positions differ once the empty entry is dropped: list row 2 is the
        // vector's entry 3, job000005. Using the list row directly as a vector index would give
        // job000004 instead.
        Tick(2);
        DialogsFixture::Click(dialog, wxID_OK);
        // The code arrives as a posted message, so the results are read only after the owner has
        // it.
        ASSERT_TRUE(PumpUntil([&] { return !replies.empty(); }));
        // The code 1 stands for OK and 2 for cancel.
        EXPECT_EQ(replies, std::vector<int>{1});
        EXPECT_EQ(fixes, (std::vector<std::wstring>{L"job000001 fixed by change 2",
                                                    L"job000005 fixed by change 2"}));
        EXPECT_EQ(status, r.status);
        // The reply does not close it: the owner does.
        EXPECT_TRUE(dialog->IsShown());
        dialog->DestroyWindow();
        dialog = nullptr;
        PumpIdle();
    }
}

// One dialog goes through three steps: OK answered with No, OK answered with Yes, and Cancel. The
// last two both report 2, and status keeps its first text.
TEST_F(DeleteFixesDialog, NothingTickedAsksAndYesCancels)
{
    const std::wstring spec = Spec(L"Status", kValues, kPresets);
    Open(&spec);
    SaveScreenshot(QUORL_SCREENSHOT_DIR "/delete-fixes.png", dialog);
    // Captured by reference, so the answer can change between the clicks while the hook stays the
    // same.
    int asked = 0, answer = IDNO;
    SetMessageBoxHook(
        [&](const wxString& text, const wxString&, unsigned type)
        {
            ++asked;
            EXPECT_EQ(text, LoadStringResource(IDS_DELETE_FIXES_NONE_CHECKED));
            // The flags share one number, so each group is masked out before it is compared. The
            // question offers Yes and No, with No as the default button.
            EXPECT_EQ(type & MB_TYPEMASK, unsigned(MB_YESNO));
            EXPECT_EQ(type & MB_DEFMASK, unsigned(MB_DEFBUTTON2));
            return answer;
        });
    DialogsFixture::Click(dialog, wxID_OK);
    PumpPending();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(replies.empty()); // No: the dialog stays
    answer = IDYES;
    DialogsFixture::Click(dialog, wxID_OK);
    ASSERT_TRUE(PumpUntil([&] { return !replies.empty(); }));
    EXPECT_EQ(replies, std::vector<int>{2});
    EXPECT_EQ(status, L"unchanged");
    // Cancel reports the same; the describe button stays off with no
    // jobs list to show the job.
    DialogsFixture::Click(dialog, wxID_CANCEL);
    // The reply from the earlier Yes is still in the list, so the wait is for a second one.
    ASSERT_TRUE(PumpUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies.back(), 2);
    EXPECT_FALSE(dialog->FindWindow(CommandIds::ToWx(IDC_DELETE_FIXES_DESCRIBE))->IsEnabled());
}
