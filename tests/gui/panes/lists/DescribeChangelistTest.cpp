// Changelist > Describe Changelist in the main window against the demo
// depot: the number prompt, what reaches the server and the number the
// prompt offers next time (the last one described).
#include "CChgDescribe.h"
#include "COldChgListCtrl.h"
#include "COldChgView.h"
#include "CQxLivePaneOperations.h"
#include "CQxOperationDialogs.h"
#include "CommandIds.h"
#include "panes/pending/PendingFixture.h"

#include <wx/textctrl.h>

namespace
{
struct DescribeChangelist : PendingFixture
{
    void SetUp() override
    {
        PendingFixture::SetUp();
        beforeCreate = [](CMainFrame& f)
        { f.SetPaneOperations(std::make_unique<CQxLivePaneOperations>(f)); };
    }
    bool Settled()
    {
        return PumpUntil(
            [&]
            { return LockFree() && CQxCommandRunner::Get().Running() == 0 && NoEventsPending(); },
            20000);
    }
    int Describes(const std::string& number)
    {
        int n = 0;
        for (const auto& c : Sent())
            if (c[0] == "describe" && c.back() == number) ++n;
        return n;
    }
    // Answers the prompt once it shows: its preset text, then typed and
    // OK (or Cancel when typed is null).
    void Answer(const char* typed, wxString& preset)
    {
        frame->CallAfter(
            [this, typed, &preset]
            {
                CChgDescribe* dialog = nullptr;
                for (wxWindow* w : wxTopLevelWindows)
                    if (auto* d = dynamic_cast<CChgDescribe*>(w)) dialog = d;
                ASSERT_NE(dialog, nullptr);
                auto* text = dynamic_cast<wxTextCtrl*>(
                    dialog->FindWindow(guiplatform::CommandIds::ToWx(IDC_CHANGE_DESCRIBE_NUMBER)));
                ASSERT_NE(text, nullptr);
                preset = text->GetValue();
                if (typed) text->ChangeValue(typed);
                wxCommandEvent click(wxEVT_BUTTON, typed ? wxID_OK : wxID_CANCEL);
                dialog->FindWindow(click.GetId())->GetEventHandler()->ProcessEvent(click);
            });
    }
};
} // namespace

TEST_F(DescribeChangelist, ThePromptsNumberIsDescribedAndOfferedAgain)
{
    Open();
    StartDemoServer();
    frame->SetFrameDialogs(std::make_unique<CQxOperationDialogs>(*frame));
    ASSERT_TRUE(Settled());
    const int command = guiplatform::CommandIds::ToWx(ID_CHANGE_DESCRIBE_NAMED);
    const struct
    {
        const char* typed; // null: Cancel
        const char* preset;
        int describes2;
    } rows[] = {
        {"  0002 ", "", 1},
        {"000", "2", 1}, // no number: nothing is sent
        {nullptr, "2", 1},
        {"2", "2", 2},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.typed ? r.typed : "cancel");
        wxUpdateUIEvent update(command);
        frame->ProcessWindowEvent(update);
        ASSERT_TRUE(update.GetEnabled());
        wxString preset = "<not shown>";
        Answer(r.typed, preset);
        frame->ProcessCommand(command);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(preset, r.preset);
        EXPECT_EQ(Describes("2"), r.describes2);
    }
    EXPECT_EQ(Describes("000"), 0);
    EXPECT_EQ(Describes(""), 0);
}
