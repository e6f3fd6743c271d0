// The depot pane's own toolbar shows its pictures whole: GTK gives each
// button the room it asks for within the caption strip, and the screen
// shows every row of the picture.
#include "DepotPaneFixture.h"

#include "CommandIds.h"
#include "QxResourceIds.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace
{
// The height GTK asks for the toolbar's tool at pos; 0 when unknown.
int WantedToolHeight(wxToolBar& bar, int pos)
{
    using NthItem = void* (*)(void* toolbar, int n);
    using Preferred = void (*)(void* widget, int* minimum, int* natural);
    const auto nth = reinterpret_cast<NthItem>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_nth_item"));
    const auto preferred =
        reinterpret_cast<Preferred>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height"));
    void* item = nth && preferred && bar.GTKGetToolbar() ? nth(bar.GTKGetToolbar(), pos) : nullptr;
    int minimum = 0, natural = 0;
    if (item) preferred(item, &minimum, &natural);
    return minimum;
}
} // namespace

TEST_F(DepotPaneFixture, DepotToolbarShowsItsPicturesWhole)
{
    StartServer();
    OpenConnected();
    Resize(900, 500);
    auto& view = *static_cast<CDepotView*>(frame->GetDepotView());
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            return view.GetToolBar()->IsShownOnScreen() &&
                   view.GetToolRect(ID_DEPOT_REFRESH).height > 0 && NoEventsPending();
        },
        10000))
        << "the toolbar laid out";
    wxToolBar& bar = *view.GetToolBar();
    EXPECT_EQ(bar.GetToolBitmapSize(), bar.GetToolSize());
    EXPECT_EQ(bar.GetToolBitmapSize(), wxSize(18, 16));
    ASSERT_TRUE(SaveScreenshot("depot-toolbar.png", &view, true));
    const wxImage shot(QUORL_SCREENSHOT_DIR "/depot-toolbar.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(shot.IsOk());
    const wxPoint barAt = bar.GetScreenPosition() - view.GetScreenPosition();
    for (uint32_t command : {ID_DEPOT_REFRESH, ID_DEPOT_FILTER, ID_DEPOT_VIEW_MODE_BUTTON})
    {
        const int pos = bar.GetToolPos(guiplatform::CommandIds::ToWx(command));
        const wxRect button = view.GetToolRect(command);
        // GTK got the room it asked for: nothing of the button is cut.
        EXPECT_GT(WantedToolHeight(bar, pos), 0) << command;
        EXPECT_LE(WantedToolHeight(bar, pos), button.height) << command;
        EXPECT_LE(button.GetBottom(), bar.GetClientSize().y) << command;
        // The rows of the button where the picture shows: most of its 16.
        const wxRect onShot(button.GetTopLeft() + barAt, button.GetSize());
        const int bg = shot.GetRed(onShot.x, onShot.y);
        int rows = 0;
        for (int y = onShot.y; y <= onShot.GetBottom() && y < shot.GetHeight(); ++y)
        {
            bool drawn = false;
            for (int x = onShot.x; x <= onShot.GetRight() && x < shot.GetWidth(); ++x)
                drawn = drawn || std::abs(shot.GetRed(x, y) - bg) > 60;
            rows += drawn;
        }
        EXPECT_GE(rows, 10) << command;
    }
    // The whole window as the screen shows it, named for the theme and
    // scale the run was given (GTK_THEME, GDK_SCALE).
    const char* theme = std::getenv("GTK_THEME");
    const char* scale = std::getenv("GDK_SCALE");
    const std::string name =
        std::string("depot-toolbar-screen") +
        (theme && std::string(theme).find("dark") != std::string::npos ? "-dark" : "") +
        (scale && std::string(scale) != "1" ? std::string("-scale") + scale : "") + ".png";
    SaveScreenshot(name);
}
