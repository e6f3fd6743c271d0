// The plain stand-ins of the depot pane's operation windows: the diff
// choice's defaults and the text windows' closing report. Each window is
// saved as a screenshot in the build folder.
#include "CQxDiff2ChoiceStandIn.h"
#include "CQxTextWindowStandIn.h"
#include "FrameFixture.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/frame.h>

#include <cstdlib>

namespace
{
// Each window under test is a child of `owner`, a live frame that records every bus message it
// receives in `got`. Message box texts go to `boxes`.
struct StandIns : FrameFixture
{
    void SetUp() override
    {
        FrameFixture::SetUp();
        guiplatform::MessageBus::SetCurrent(&bus);
        owner = new wxFrame(nullptr, wxID_ANY, "owner", wxDefaultPosition, wxSize(300, 200));
        guiplatform::WindowTarget::Attach(owner);
        owner->Bind(wxEVT_QX_MESSAGE,
                    [this](guiplatform::QxMessageEvent& e)
                    {
                        got.push_back({e.GetMessage(), e.GetWParam(), e.GetLParam()});
                        // The result is set to 0 explicitly, so a sender that waits for an answer
                        // gets a defined one.
                        e.SetResult(0);
                    });
        owner->Show();
        guiplatform::SetMessageBoxHook(
            [this](const wxString& text, const wxString&, unsigned)
            {
                boxes.push_back(text);
                return int(guiplatform::IDOK);
            });
    }
    void TearDown() override
    {
        // The hook captures `this`, so it is removed before the fixture goes away.
        guiplatform::SetMessageBoxHook(nullptr);
        owner->Destroy();
        // `Destroy` on a frame only schedules the deletion. The wait lets it finish while the bus
        // is still current.
        EXPECT_TRUE(WaitDestroyed(owner)) << "the owner deleted";
        guiplatform::MessageBus::SetCurrent(nullptr);
        FrameFixture::TearDown();
    }
    void Shot(wxWindow* window, const char* name)
    {
        EXPECT_TRUE(window->IsShown()) << name;
        SaveScreenshot(std::string(name) + ".png", window);
        EXPECT_TRUE(window->IsShownOnScreen()) << name;
    }
    struct Got
    {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    guiplatform::WxMessageBus bus;
    wxFrame* owner = nullptr;
    std::vector<Got> got;
    std::vector<wxString> boxes;
};
} // namespace

TEST_F(StandIns, DiffChoiceStartsFromHaveAndTextWindowsReportTheirClosing)
{
    CQxFrameDialogs::Diff2Choice choice;
    choice.leftPath = L"//depot/main/a.c";
    choice.rightPath = L"//depot/main/f2.txt";
    // Left has a have revision and right has none, so the two sides must start from different
    // defaults: choice 1 on the left, 3 on the right.
    choice.leftHave = choice.leftSecond = L"2";
    choice.leftHead = 2;
    choice.rightHead = 1; // not synced: no have revision
    auto* dialog = new CQxDiff2ChoiceStandIn(owner, choice);
    dialog->Show();
    Shot(dialog, "diff-choice-standin");
    // Nothing is edited before this call, so the values read back are the window's own starting
    // state.
    dialog->ReadBack(choice);
    EXPECT_EQ(choice.leftChoice, 1);
    EXPECT_EQ(choice.rightChoice, 3);
    EXPECT_EQ(choice.leftSecond, L"2");
    dialog->Destroy();

    auto* info = new CQxTextWindowStandIn(owner, "//depot/main/f1.txt",
                                          "//depot/main/f1.txt\n/ws/main/f1.txt\n#1/1  edit",
                                          WM_FILE_INFO_CLOSED);
    info->Show();
    Shot(info, "file-info-standin");
    info->Close();
    // An assertion that ends the test on failure, because `got[0]` below would otherwise index an
    // empty vector.
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }, 2000));
    EXPECT_EQ(got[0].message, uint32_t(WM_FILE_INFO_CLOSED));
    // The window is cast to `wxWindow*` before it becomes an integer, since a pointer to the
    // derived class need not have the same numeric value.
    EXPECT_EQ(got[0].lParam, reinterpret_cast<intptr_t>(static_cast<wxWindow*>(info)));
    // A second close reports nothing more; the owner destroys it.
    info->Close();
    EXPECT_TRUE(PumpPending()) << "the second close handled";
    // `Close` leaves the window object alive, which is why it can be closed again and must be
    // destroyed explicitly.
    EXPECT_EQ(got.size(), 1u);
    info->Destroy();
}
