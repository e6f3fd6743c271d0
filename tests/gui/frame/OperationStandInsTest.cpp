// The plain stand-in of the depot pane's integrate dialog: its common
// folder, refusal and buttons. The window is saved as a screenshot in the
// build folder.
#include "CQxIntegrateStandIn.h"
#include "FrameFixture.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "WxMessageBus.h"

#include <wx/button.h>
#include <wx/frame.h>

#include <cstdlib>

namespace
{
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
        guiplatform::SetMessageBoxHook(nullptr);
        owner->Destroy();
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

TEST(IntegrateStandIn, CommonParentOfTheSpecs)
{
    struct Row
    {
        std::vector<std::wstring> specs;
        std::wstring parent;
    } rows[] = {
        {{L"//depot/main/a.c"}, L"//depot/main"},
        {{L"//depot/main/a.c", L"//depot/main/sub/b.c"}, L"//depot/main"},
        {{L"//depot/main/..."}, L"//depot/main"},
        {{L"//depot/mainly/a.c", L"//depot/main/b.c"}, L"//depot"},
        {{L"//depot/a.c", L"//other/b.c"}, L""},
        {{L"//depot/a.c"}, L"//depot"},
        {{}, L""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CQxIntegrateStandIn::CommonParent(row.specs), row.parent)
            << ::testing::PrintToString(row.specs);
}

TEST_F(StandIns, IntegrateDialogRefusesSpecsWithoutParentAndReportsItsButtons)
{
    CQxIntegrateStandIn refused(owner);
    EXPECT_FALSE(refused.SetSpecsFromSelection({L"//depot/a.c", L"//other/b.c"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], guiplatform::LoadStringResource(IDS_DEPOT_INTEG_NO_COMMON));

    CQxIntegrateStandIn dialog(owner);
    dialog.SetReportTo(guiplatform::WindowTarget::Attach(owner));
    dialog.SetPresetOptions(true);
    dialog.SetChangelistList({L"3 Pending."});
    ASSERT_TRUE(dialog.SetSpecsFromSelection({L"//depot/main/a.c", L"//depot/main/f2.txt"}));
    ASSERT_TRUE(dialog.Create());
    Shot(dialog.GetWindow(), "integrate-standin");
    EXPECT_EQ(dialog.GetSourceSpecs(),
              (std::vector<std::wstring>{L"//depot/main/a.c", L"//depot/main/f2.txt"}));
    EXPECT_EQ(dialog.GetBranchOrTarget(), L"//depot/main/...");
    EXPECT_EQ(dialog.GetSourceRootText(), L"//depot/main");
    // The preset options are a rename.
    EXPECT_TRUE(dialog.GetOptions().rename);

    // Integrate, Preview, Close: the report and the preview flag.
    std::vector<wxButton*> buttons;
    for (wxWindow* child : dialog.GetWindow()->GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(child)) buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 3u);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        wxCommandEvent click(wxEVT_BUTTON, buttons[i]->GetId());
        click.SetEventObject(buttons[i]);
        buttons[i]->GetEventHandler()->ProcessEvent(click);
        ASSERT_TRUE(PumpUntil([&] { return got.size() == i + 1; }, 2000));
        EXPECT_EQ(got[i].message, uint32_t(WM_INTEGRATE_SPECS_CHOSEN));
        EXPECT_EQ(got[i].wParam, i < 2 ? uintptr_t(IDC_INTEG_RUN) : 0u);
        EXPECT_EQ(dialog.GetOptions().preview, i == 1);
    }
    dialog.EnableButtons(false);
    EXPECT_FALSE(buttons[0]->IsEnabled());
    dialog.DestroyDialog();
    EXPECT_EQ(dialog.GetWindow(), nullptr);
}
