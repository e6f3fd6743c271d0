/*
 * Drives a pane view, made of a caption, a toolbar and a content, in a real window and checks what
 * it shows, measures and passes on. The fixture gives each test its own settings directory, loads
 * the language module and opens a host frame; MakeView then puts a TestView in that frame and
 * waits until it is laid out. The test content and view only count or record the calls they get,
 * and the tests compare those records afterwards. The pane link test at the end stands apart from
 * the fixture, because it needs the whole main frame with its settings and resources.
 */
#include "CCaptionTextControl.h"
#include "CEmptyPaneContent.h"
#include "CMainFrame.h"
#include "CPanePlaceholder.h"
#include "CQuorlToolBarImageList.h"
#include "CQxOleDropTarget.h"
#include "CQxPaneView.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "GuiTestSupport.h"
#include "ResourceModule.h"
#include "SystemMetrics.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

using namespace guiplatform;
using CommandIds::ToWx;

namespace
{
// A content that counts the commands it takes and the drops offered.
class TestContent : public CEmptyPaneContent
{
public:
    // The caption text is long on purpose: the layout test relies on it not fitting a strip 300
    // pixels wide.
    TestContent(wxWindow* parent)
        : CEmptyPaneContent(parent, 1, "Pending changelists of every client on this server")
    {
        // Only this one id is bound, and the handler does not call Skip, so the event ends here.
        // The other button's id, 32785, stays unhandled and travels on to the frame.
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { ++commands; }, ToWx(32788));
    }
    // The point is stored as it arrives, so a test can check that the view's coordinates were
    // turned into the content's.
    wxDragResult DragEnter(wxDataObject*, wxDragResult, wxPoint p) override
    {
        ++enters;
        last = p;
        return wxDragCopy;
    }
    void DragLeave() override { ++leaves; }
    int commands = 0, enters = 0, leaves = 0;
    wxPoint last;
};

// A pane view with two toolbar buttons and a content that can scroll.
class TestView : public CQxPaneView
{
public:
    using CQxPaneView::CQxPaneView;
    // The same object is stored twice: m_pContent is what the base class works with, and content
    // keeps the test type so that the counters can be read.
    bool CreateContent() override
    {
        content = new TestContent(this);
        m_pContent = content;
        return true;
    }
    void SetToolBarButtons() override
    {
        AddToolButton(32788, 0, 0);
        AddToolButton(32785, 0, 1);
    }
    // Only calls with doScroll set are recorded. Returning true in both cases tells the caller
    // that scrolling is possible in every direction, so the drag test depends on position and time
    // alone.
    bool OnScroll(unsigned code, bool doScroll) override
    {
        if (doScroll) scrolls.push_back(code);
        return true;
    }
    TestContent* content = nullptr;
    std::vector<unsigned> scrolls;
};

struct PaneFixture : testing::Test
{
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quorl-pane-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        // The machine directory is named but not created here, so settings installed on the
        // computer running the test stay out of it.
        setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        SetCurrentLanguageModule(&module);
        tools.Create();
        host = new wxFrame(nullptr, wxID_ANY, "panes", wxPoint(20, 20), wxSize(300, 200));
    }
    void TearDown() override
    {
        // Destroying a top-level window only queues it; wxWidgets deletes it during idle
        // processing. The condition below never turns true, so idle work is run until the time
        // limit of 100 is used up.
        host->Destroy();
        PumpUntil(
            []
            {
                wxTheApp->ProcessIdle();
                return false;
            },
            100);
        // The global pointer refers to the fixture's own module member, so it is cleared before
        // that member is destroyed, and after the windows have gone.
        SetCurrentLanguageModule(nullptr);
        std::filesystem::remove_all(home);
    }
    TestView* MakeView(bool swap)
    {
        // The view is handed the address of the fixture's image list. TearDown destroys the host,
        // and the view with it, while that list still exists.
        auto* view = new TestView(&tools);
        EXPECT_TRUE(view->Create(host, wxID_ANY, true, swap));
        view->SetSize(0, 0, 300, 200);
        host->Show();
        EXPECT_TRUE(PumpUntil([this] { return host->IsShownOnScreen(); }, 10000)) << "host shown";
        // Showing a frame brings size events that may lay out its child again. These are worked
        // off first, so the caption is updated for the width it will keep.
        EXPECT_TRUE(PumpPending()) << "the host's layout done";
        view->UpdateCaption();
        return view;
    }
    std::string home;
    LanguageModule module;
    CQuorlToolBarImageList tools;
    wxFrame* host = nullptr;
};
} // namespace

TEST_F(PaneFixture, CaptionStripToolBarAndContentLayout)
{
    TestView* view = MakeView(false);
    // The strip never gets lower than 23 pixels: a system caption height of 19 gives 23, one of 30
    // gives 30.
    const int strip = std::max(SystemMetric(Metric::CaptionHeight), 23);
    EXPECT_EQ(view->GetCaptionBarHeight(), strip);
    EXPECT_EQ(view->GetContentTop(), strip + SystemMetric(Metric::EdgeY));
    const wxSize client = view->GetClientSize();
    // The content takes all the room under the strip. With a client area of 300 by 200 and a
    // content top of 25, it would be 300 by 175 at y 25.
    EXPECT_EQ(view->content->GetRect(),
              wxRect(0, view->GetContentTop(), client.x, client.y - view->GetContentTop()));

    // The caption first, taking what the toolbar leaves.
    wxToolBar* bar = view->GetToolBar();
    EXPECT_EQ(bar->GetToolsCount(), 2u);
    CCaptionTextControl* caption = view->GetCaptionControl();
    EXPECT_EQ(caption->GetPosition().x, 0);
    // The two widths add up to exactly the strip's, so there is neither a gap nor an overlap.
    EXPECT_EQ(caption->GetSize().x + bar->GetSize().x, view->GetCaptionStrip()->GetClientSize().x);

    // The caption is too long for its strip: ellipsis and tooltip.
    EXPECT_TRUE(caption->IsTruncated());
    // Only the drawn text is shortened. The label keeps the full wording, which the tooltip then
    // shows.
    EXPECT_NE(caption->GetDrawnText(), caption->GetLabel());
    EXPECT_EQ(caption->GetToolTipText(), "Pending changelists of every client on this server");

    // Active: bold caption; not active: normal.
    view->OnActivateView(true);
    EXPECT_EQ(caption->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_TRUE(view->IsShownOnScreen());
    SaveScreenshot("quorl-paneview.png", view);
    view->OnActivateView(false);
    EXPECT_EQ(caption->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
    // Focus in the content activates the pane; another pane taking over
    // (the status pane here) deactivates it.
    view->content->SetFocus();
    // Focus changes arrive as events, so the loop has to run before the view can learn of them.
    // The wait ends as soon as the view is active.
    PumpUntil([view] { return view->IsActive(); }, 1000);
    EXPECT_TRUE(view->IsActive());
    // This is a static call without a view argument: it acts on whichever view is active at the
    // moment.
    CQxPaneView::DeactivateActiveView();
    EXPECT_FALSE(view->IsActive());
    EXPECT_EQ(caption->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);

    // Resizing keeps the content below the strip.
    view->SetSize(0, 0, 300, 150);
    EXPECT_EQ(view->content->GetRect(),
              wxRect(0, view->GetContentTop(), 300, 150 - view->GetContentTop()));
    EXPECT_FALSE(caption->IsTruncated() && caption->GetSize().x > 1000);
    EXPECT_EQ(view->GetSelectedIndex(), 0);
    EXPECT_EQ(view->GetSelectedName(), "");
}

// Any pane's toolbar, not only the depot pane's: GTK gets the room each
// button asks for within the caption strip, so no picture is cut.
TEST_F(PaneFixture, EveryPanesToolBarButtonsGetTheRoomTheyAsk)
{
    TestView* view = MakeView(false);
    wxToolBar* bar = view->GetToolBar();
    using NthItem = void* (*)(void* toolbar, int n);
    using Preferred = void (*)(void* widget, int* minimum, int* natural);
    using Extent = int (*)(void* widget);
    // The GTK functions are looked up among the libraries already loaded, so the test needs no GTK
    // headers. A name that is not found gives null, which the assertion below catches before any
    // call.
    const auto nth = reinterpret_cast<NthItem>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_nth_item"));
    const auto preferred =
        reinterpret_cast<Preferred>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height"));
    const auto height =
        reinterpret_cast<Extent>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    ASSERT_TRUE(nth && preferred && height && bar->GTKGetToolbar());
    EXPECT_EQ(bar->GetToolBitmapSize(), bar->GetToolSize());
    for (int pos = 0; pos < int(bar->GetToolsCount()); ++pos)
    {
        void* item = nth(bar->GTKGetToolbar(), pos);
        ASSERT_NE(item, nullptr) << pos;
        int minimum = 0, natural = 0;
        preferred(item, &minimum, &natural);
        // Without this check, a minimum left at its starting 0 would make the next comparison pass
        // for any height.
        EXPECT_GT(minimum, 0) << pos;
        // The heights must nest: what the button needs, what it was given, what the bar has. For
        // instance 22, 24 and 26 pass, while 22 needed and 20 given means a cut picture.
        EXPECT_LE(minimum, height(item)) << pos;
        EXPECT_LE(height(item), bar->GetClientSize().y) << pos;
    }
    // The condition is constantly false, so the loop runs for the full time and painting can
    // finish before the screen is captured.
    PumpUntil([] { return false; }, 200);
    // The picture is taken of the root window by an outside command, so the test fails if import
    // is not installed or cannot reach the display.
    EXPECT_EQ(system("import -window root '" QUORL_SCREENSHOT_DIR
                     "/quorl-paneview-toolbar.png' 2>/dev/null"),
              0);
}

// The caption measures its label once: at every width and in both fonts
// what it draws is still exactly the text ellipsized to that width.
TEST_F(PaneFixture, CaptionDrawsTheEllipsizedTextAtEveryWidth)
{
    TestView* view = MakeView(false);
    CCaptionTextControl* caption = view->GetCaptionControl();
    const wxFont normal = caption->GetFont();
    // The labels cover an empty text, a single letter, an ordinary caption, one with a line break
    // and one longer than the 255 characters that are drawn at most.
    for (const wxString& label : {wxString(), wxString("x"), wxString("Pending Changelists"),
                                  wxString("a\nb on two lines"), wxString('w', 300)})
        for (const wxFont& font : {normal, normal.Bold()})
        {
            caption->SetLabel(label);
            caption->SetFont(font);
            // The widths run 1, 8, 15 and so on up to 316, so they include ones with no room for
            // text at all.
            for (int width = 1; width <= 320; width += 7)
            {
                caption->SetSize(width, caption->GetSize().y);
                // The measuring context is made after the resize and given the caption's font,
                // since a different font would shorten the text at another place.
                wxClientDC dc(caption);
                dc.SetFont(font);
                // Cutting at 255 characters does not count as truncation: IsTruncated is compared
                // against this shortened text, not against the label. From 300 letters, 255 go
                // into the measurement.
                const wxString whole = label.Left(255);
                // Eight pixels of the width are kept free of text. A client width of 100 leaves
                // 92, and one of 1 would give -7, which is raised to 0.
                const wxString expected = wxControl::Ellipsize(
                    whole, dc, wxELLIPSIZE_END, std::max(0, caption->GetClientSize().x - 8),
                    wxELLIPSIZE_FLAGS_NONE);
                EXPECT_EQ(caption->GetDrawnText(), expected) << label << " at " << width;
                EXPECT_EQ(caption->IsTruncated(), expected != whole) << label << " at " << width;
            }
        }
}

TEST_F(PaneFixture, SwapButtonPositionPutsTheToolBarFirst)
{
    TestView* view = MakeView(true);
    EXPECT_TRUE(view->IsToolBarFirst());
    EXPECT_EQ(view->GetToolBar()->GetPosition().x, 0);
    // With the order swapped, the caption starts exactly where the toolbar ends.
    EXPECT_EQ(view->GetCaptionControl()->GetPosition().x, view->GetToolBar()->GetSize().x);
}

TEST_F(PaneFixture, CommandsReachTheContentFirst)
{
    TestView* view = MakeView(false);
    int viewSaw = 0, hostSaw = 0;
    // Bound without an id and without Skip, this counts every menu command that gets as far as the
    // frame.
    host->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++hostSaw; });
    // A command from the pane's toolbar: the content takes it.
    wxCommandEvent mine(wxEVT_MENU, ToWx(32788));
    mine.SetEventObject(view->GetToolBar());
    // ProcessEvent runs the handlers before it returns, so the counters can be read at once. The
    // content is not a parent of the toolbar, so ordinary propagation would miss it; the view has
    // to offer it the command.
    view->GetToolBar()->GetEventHandler()->ProcessEvent(mine);
    EXPECT_EQ(view->content->commands, 1);
    EXPECT_EQ(hostSaw, 0);
    // One the content does not handle goes on to the frame.
    wxCommandEvent other(wxEVT_MENU, ToWx(32785));
    other.SetEventObject(view->GetToolBar());
    view->GetToolBar()->GetEventHandler()->ProcessEvent(other);
    EXPECT_EQ(hostSaw, 1);
    (void)viewSaw;
}

TEST_F(PaneFixture, DraggingAlongTheContentsEdgeScrollsAfterTheDelay)
{
    struct Code
    {
        wxPoint p;
        unsigned code;
    };
    // The area covers x 0 to 199 and y 30 to 129. In the expected codes the low byte is horizontal
    // and the high byte vertical: 00 is towards left or top, 01 towards right or bottom, FF is no
    // scrolling. So (100, 32), two pixels below the top, gives 0x00FF, the corner point (3, 32)
    // gives 0x0000, and (250, 80), outside the area, gives 0xFFFF.
    const wxRect area(0, 30, 200, 100);
    const Code codes[] = {
        {{100, 80}, 0xFFFF}, {{100, 32}, 0x00FF}, {{100, 128}, 0x01FF}, {{3, 80}, 0xFF00},
        {{198, 80}, 0xFF01}, {{3, 32}, 0x0000},   {{250, 80}, 0xFFFF},
    };
    for (const Code& c : codes)
        EXPECT_EQ(CQxOleDropTarget::ScrollCode(area, c.p, 11), c.code) << c.p.x << "," << c.p.y;

    TestView* view = MakeView(false);
    CQxOleDropTarget* target = view->GetPaneDropTarget();
    ASSERT_NE(target, nullptr);
    uint32_t now = 1000;
    // The target reads its time through this function, so changing now moves its clock and no real
    // waiting is needed.
    target->m_Tick = [&now] { return now; };
    const wxPoint top(50, view->GetContentTop() + 2);
    // The first call at the edge only starts the delay, at 1000. The two flags choose the result:
    // neither gives move, the first alone copy, both together link.
    EXPECT_EQ(target->OnDragScroll(top, false, false), wxDragMove);
    EXPECT_EQ(view->content->leaves, 1); // the content's feedback goes
    EXPECT_TRUE(view->scrolls.empty());
    now += 50;
    EXPECT_EQ(target->OnDragScroll(top, true, false), wxDragCopy); // not past the delay yet
    EXPECT_TRUE(view->scrolls.empty());
    // At 1050 exactly 50 had passed and nothing scrolled; at 1051 the delay is exceeded and one
    // scroll upwards is recorded.
    now += 1;
    EXPECT_EQ(target->OnDragScroll(top, true, true), wxDragLink);
    EXPECT_EQ(view->scrolls, (std::vector<unsigned>{0x00FF}));
    // A further 51, at 1102, brings the second scroll while the pointer stays at the edge.
    now += 51;
    target->OnDragScroll(top, false, false);
    EXPECT_EQ(view->scrolls.size(), 2u);
    // Back inside: the content's own dragging again.
    EXPECT_EQ(target->OnDragScroll(wxPoint(50, view->GetContentTop() + 60), false, false),
              wxDragNone);
    EXPECT_EQ(view->content->enters, 1);
    // The view's y was the content top plus 60, so the content sees 60.
    EXPECT_EQ(view->content->last, wxPoint(50, 60));
}

TEST(PaneLinks, EachContentKnowsExactlyThePanesOfTheTable)
{
    char pattern[] = "/tmp/quorl-links-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home + "/machine").c_str(), 1);
    LanguageModule module;
    ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
    SetCurrentLanguageModule(&module);
    std::string error;
    ASSERT_TRUE(LoadXrcResources(module, error)) << error;
    CQxSettings settings;
    // The key has to be set before LoadSettings, which reads from the profile.
    settings.Profile().SetRegistryKey("Tessaryn");
    settings.LoadSettings();
    // Widening byte by byte is enough, as the path holds only ASCII characters.
    settings.SetTempFiles(std::wstring(home.begin(), home.end()) + L"/temp");
    CQxViewImageList views;
    CQuorlToolBarImageList tools;
    views.Create();
    tools.Create();
    // The frame is given the settings and both image lists, which are locals here, so it must be
    // gone before this function returns.
    auto* frame = new CMainFrame({settings, tools, views});
    ASSERT_TRUE(frame->Create("Quorl"));

    // Panes by name; the right-hand ones by index.
    std::map<std::string, CQxPaneView*> panes;
    panes["depot"] = dynamic_cast<CQxPaneView*>(frame->GetDepotView());
    // The order must match the indexes of GetRightPane, and there must be at least kRightPanes
    // names, or the loop would read past the array.
    const char* right[] = {"pending", "labels", "branches", "users",
                           "clients", "jobs",   "submitted"};
    for (int i = 0; i < CMainFrame::kRightPanes; ++i)
        panes[right[i]] = dynamic_cast<CQxPaneView*>(frame->GetRightPane(i));
    for (auto& [name, view] : panes)
        ASSERT_NE(view, nullptr) << name;
    // The links are not symmetric: pending knows submitted, but submitted does not know pending.
    // No pane lists itself, so its own slot must be null too.
    const std::map<std::string, std::set<std::string>> table = {
        {"depot", {"branches", "pending", "submitted", "labels", "clients", "users", "jobs"}},
        {"branches", {"depot", "pending"}},
        {"clients", {"depot"}},
        {"pending", {"depot", "jobs", "submitted"}},
        {"jobs", {"depot", "pending"}},
        {"labels", {"depot"}},
        {"submitted", {"depot", "jobs"}},
        {"users", {"depot", "clients", "branches", "labels"}},
    };
    for (const auto& [name, knows] : table)
    {
        CQxPaneContent* c = panes[name]->GetPaneContent();
        // These pairs tie the table's names to the members; pending is m_hDeltaWnd and submitted
        // is m_hOldChgWnd.
        const std::pair<const char*, wxWindow*> slots[] = {
            {"branches", c->m_hBranchWnd},  {"pending", c->m_hDeltaWnd},
            {"clients", c->m_hClientWnd},   {"depot", c->m_hDepotWnd},
            {"jobs", c->m_hJobWnd},         {"labels", c->m_hLabelWnd},
            {"submitted", c->m_hOldChgWnd}, {"users", c->m_hUserWnd}};
        for (const auto& [slot, window] : slots)
        {
            // A listed slot must hold the other pane's content window, not the pane view around
            // it. For labels, only the depot slot is set and the other seven are null.
            if (knows.count(slot))
                EXPECT_EQ(window, panes[slot]->GetContent()) << name << " -> " << slot;
            else
                EXPECT_EQ(window, nullptr) << name << " -> " << slot;
        }
    }
    frame->Destroy();
    // The wait lasts until the global frame pointer is null, so the resources and the language
    // module are released only after the frame has stopped using them.
    PumpUntil(
        []
        {
            wxTheApp->ProcessIdle();
            return g_pMainFrame.load() == nullptr;
        });
    UnloadXrcResources();
    SetCurrentLanguageModule(nullptr);
    std::filesystem::remove_all(home);
}
