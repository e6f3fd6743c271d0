// The split push button: clicks on its two parts, the drop-down cycle,
// and a screenshot of its looks.
#include "CCoolButton.h"
#include "CommandIds.h"
#include "ControlsFixture.h"
#include "QxResourceIds.h"

#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>

namespace
{
// Drives the split button with simulated mouse and keyboard input and counts what reaches the
// frame: plain clicks as button events, the drop-down and find keys as menu events. The frame's
// menu handler plays the parent and resets the drop-down state, so a later drop-down can start.
// Simulated input arrives with a delay, so Settle must run before results are checked. Two tests
// skip the input and draw the looks from flags set directly.
constexpr uint32_t kButtonId = 1458;
constexpr uint32_t kDropCmd = 1469;

class ButtonFixture : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // The handlers sit on the frame, as command events travel up from the button through the
        // panel.
        frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++clicks; });
        frame->Bind(wxEVT_MENU,
                    [this](wxCommandEvent& e)
                    {
                        commands.push_back(guiplatform::CommandIds::FromWx(e.GetId()));
                        // The parent's menu would show here; then the release.
                        button->ResetDropDownState();
                    });
        panel = new wxPanel(frame);
        button = new CCoolButton(panel, guiplatform::CommandIds::ToWx(kButtonId), "Merge",
                                 wxPoint(20, 20), wxSize(140, 30));
        button->SetDropDownIds(kButtonId, kDropCmd);
        Settle();
    }
    // The x value picks the part of the 140 wide button: 130 lies on the arrow and 40 on the
    // caption. The move is settled before the click, since the click lands wherever the pointer
    // is.
    void ClickAt(int x)
    {
        sim.MouseMove(button->ClientToScreen(wxPoint(x, 15)));
        Settle();
        sim.MouseClick();
        Settle();
    }
    wxPanel* panel = nullptr;
    CCoolButton* button = nullptr;
    int clicks = 0;
    std::vector<uint32_t> commands;
    wxUIActionSimulator sim;
};

TEST_F(ButtonFixture, TheArrowPostsTheDropDownCommandAndNoClick)
{
    ClickAt(130);
    EXPECT_EQ(clicks, 0);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], kDropCmd);
    EXPECT_FALSE(button->m_bDropped); // the parent reset it

    ClickAt(40);
    EXPECT_EQ(clicks, 1);
    // Still one command: a click on the caption must not drop anything down.
    EXPECT_EQ(commands.size(), 1u);

    // Alt+Down drops down too.
    button->SetFocus();
    Settle();
    sim.Char(WXK_DOWN, wxMOD_ALT);
    Settle();
    EXPECT_EQ(commands.size(), 2u);

    // Ctrl+F and F3 go to the parent as the find commands.
    sim.Char('F', wxMOD_CONTROL);
    sim.Char(WXK_F3, wxMOD_SHIFT);
    Settle();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[2], ID_FRAME_FIND);
    EXPECT_EQ(commands[3], ID_FRAME_FIND_PREVIOUS);
}

TEST_F(ButtonFixture, WithoutADropDownCommandTheArrowIsPartOfTheButton)
{
    // A drop command of 0 switches the arrow off: the same click at 130 now counts as a normal
    // one, and DropDown reports false.
    button->SetDropDownIds(kButtonId, 0);
    ClickAt(130);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(button->DropDown());
}

TEST_F(ButtonFixture, LeavingWhileHeldClearsThePushedLook)
{
    sim.MouseMove(button->ClientToScreen(wxPoint(40, 15)));
    Settle();
    sim.MouseDown();
    Settle();
    EXPECT_TRUE(button->m_bPushed);
    // The button is 30 high, so y = 200 is well outside it while the mouse button is still down.
    sim.MouseMove(button->ClientToScreen(wxPoint(40, 200)));
    Settle();
    EXPECT_FALSE(button->m_bPushed);
    sim.MouseUp();
    Settle();
    EXPECT_EQ(clicks, 0); // released outside
}

TEST_F(ButtonFixture, DisabledTriangleKeepsItsBlackTip)
{
    button->Disable();
    const wxSize size = button->GetClientSize();
    wxBitmap bitmap(size);
    {
        // The inner block ends the memory DC before the bitmap is converted, as a bitmap still
        // selected into a DC must not be read.
        wxMemoryDC dc(bitmap);
        button->Draw(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    // The tip: x = right strip's separator + 8, y = the middle.
    const int x = (size.x - 2) - CCoolButton::kArrowWidth + 8;
    // With a client height of 30 this gives (2 + 28) / 2 = 15. The tip pixel there is black, while
    // the triangle's pixels two and three rows higher are grey.
    const int y = (2 + size.y - 2) / 2;
    EXPECT_EQ(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)), *wxBLACK);
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    EXPECT_EQ(wxColour(image.GetRed(x, y - 2), image.GetGreen(x, y - 2), image.GetBlue(x, y - 2)),
              grey);
    EXPECT_EQ(wxColour(image.GetRed(x - 3, y - 3), image.GetGreen(x - 3, y - 3),
                       image.GetBlue(x - 3, y - 3)),
              grey);
}

TEST_F(ButtonFixture, ScreenshotOfTheLooks)
{
    button->Hide();
    frame->SetSize(wxSize(640, 200));
    const char* names[] = {"normal", "hot", "pressed", "disabled"};
    // Two rows of four: the columns start at 10, 160, 310 and 460, the rows at 20 and 80. The last
    // button ends at 590, which is why the frame was widened to 640.
    for (int themed = 0; themed < 2; ++themed)
        for (int look = 0; look < 4; ++look)
        {
            CCoolButton* b =
                new CCoolButton(panel, wxID_ANY, names[look],
                                wxPoint(10 + look * 150, 20 + themed * 60), wxSize(130, 30));
            b->SetDropDownIds(0, kDropCmd);
            b->SetThemed(themed == 1);
            // Hover and push are set as flags because one pointer cannot produce all looks at the
            // same time.
            if (look == 1) b->m_bHover = true;
            if (look == 2) b->m_bPushed = true;
            if (look == 3) b->Disable();
        }
    new wxStaticText(panel, wxID_ANY, "classic (top), themed (bottom)", wxPoint(10, 150));
    sim.MouseMove(wxPoint(5, 5)); // no real hover
    frame->Refresh();
    Settle();
    SaveScreenshot("quorl-coolbutton.png", frame, true);
    EXPECT_TRUE(frame->IsShownOnScreen());
}
} // namespace
