#include "CMainFrame.h"
#include "CQuorlToolBarImageList.h"
#include "CQxImageDib.h"
#include "CQxViewImageList.h"
#include "CommandIds.h"
#include "FrameFixture.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/aui/auibar.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

using namespace guiplatform;

namespace
{
// A source strip whose cell c carries one opaque pixel in column c % 24
// of row c / 24, coloured by its number: a composed cell shows which
// source cells were drawn into it.
void MakeMarkedSource(CQxImageDib& s)
{
    ASSERT_TRUE(s.CreateBlank(24 * 40, 16));
    s.Fill(wxColour(0, 0, 0));
    for (int c = 0; c < 40; ++c)
    {
        uint8_t* p = s.Pixel(c * 24 + c % 24, c / 24);
        p[0] = static_cast<uint8_t>(c + 1);
        p[1] = p[2] = 0;
        p[3] = 255;
    }
}

bool Drawn(const CQxImageDib& t, int cell, int sourceCell)
{
    return t.Pixel(cell * 24 + sourceCell % 24, sourceCell / 24)[0] == sourceCell + 1;
}

class FakeDisplayToolBar : public CQuorlToolBarImageList
{
public:
    explicit FakeDisplayToolBar(int d, bool dk = false) : depth(d), dark(dk) {}
    int depth;
    bool dark;

protected:
    int DisplayBitsPerPixel() const override { return depth; }
    bool SystemIsDark() const override { return dark; }
};

class FakeDisplayView : public CQxViewImageList
{
public:
    explicit FakeDisplayView(int d, bool dk = false) : depth(d), dark(dk) {}
    int depth;
    bool dark;
    int builds = 0;
    bool Create() override
    {
        ++builds;
        return CQxViewImageList::Create();
    }

protected:
    int DisplayBitsPerPixel() const override { return depth; }
    bool SystemIsDark() const override { return dark; }
};

struct ModuleFixture : testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        SetCurrentLanguageModule(&module);
    }
    void TearDown() override { SetCurrentLanguageModule(nullptr); }
    LanguageModule module;
};
} // namespace

TEST(ComposeViewImages, CellsAndIndexes)
{
    CQxImageDib source(24), target(24);
    MakeMarkedSource(source);
    ASSERT_TRUE(target.CreateBlank(24 * kViewImageCells, 16));
    ComposeViewImages(target, source, wxColour(1, 2, 3));

    struct Row
    {
        int flags, cell;
    } files[] = {
        {0x80A, 284},
        {0x124, 121},
        {0x004, 31},
        {0x002, 175},
        {0x1000 | 0x400 | 0x40 | 0x08 | 0x002, 318},
        {0x801, 319},
        {0x001, 0},
        {0x601, 0},
        {0x602, 0},
        {0x000, 0}, // outside the composed set
    };
    for (const Row& r : files)
        EXPECT_EQ(GetFileImageIndex(r.flags), r.cell) << std::hex << r.flags;
    EXPECT_EQ(GetFileImageIndex(-1), 0);
    EXPECT_EQ(GetFileImageIndex(0x2000), 0);

    EXPECT_EQ(GetClientImageIndex(false, false), 23);
    EXPECT_EQ(GetClientImageIndex(true, false), 24);
    EXPECT_EQ(GetClientImageIndex(false, true), 25);
    EXPECT_EQ(GetClientImageIndex(true, true), 26);
    EXPECT_EQ(GetUserImageIndex(false, false), 27);
    EXPECT_EQ(GetUserImageIndex(true, true), 30);

    // What each cell is made of.
    EXPECT_TRUE(Drawn(target, 284, 23) && Drawn(target, 284, 26) && Drawn(target, 284, 34));
    EXPECT_FALSE(Drawn(target, 284, 24) || Drawn(target, 284, 25));
    for (int c : {24, 25, 28, 29})
        EXPECT_TRUE(Drawn(target, 121, c)) << c;
    EXPECT_TRUE(Drawn(target, 26, 20) && Drawn(target, 26, 37) && Drawn(target, 26, 36));
    EXPECT_FALSE(Drawn(target, 26, 21));
    EXPECT_TRUE(Drawn(target, 20, 39) && Drawn(target, 21, 5) && Drawn(target, 21, 35));
    EXPECT_TRUE(Drawn(target, 7, 7));
    // Cell 38 takes no part; the unused rest keeps the fill colour.
    for (int cell = 0; cell < kViewImageCells; ++cell)
        EXPECT_FALSE(Drawn(target, cell, 38)) << cell;
    const uint8_t* fill = target.Pixel(284 * 24 + 20, 10);
    EXPECT_EQ(fill[0], 3);
    EXPECT_EQ(fill[1], 2);
    EXPECT_EQ(fill[2], 1);
}

TEST(CQxImageDib, PixelArithmetic)
{
    CQxImageDib s(1), t(1);
    ASSERT_TRUE(s.CreateBlank(3, 1));
    ASSERT_TRUE(t.CreateBlank(3, 1));
    const uint8_t src[12] = {10, 20, 30, 255, 200, 100, 50, 128, 1, 2, 3, 0};
    std::memcpy(s.Pixel(0, 0), src, 12);
    t.Fill(wxColour(90, 80, 70)); // pixels 70, 80, 90, 0
    for (int i = 0; i < 3; ++i)
        t.DrawImage(i, s, i);
    const uint8_t* p = t.Pixel(0, 0);
    // Opaque: the source bytes exactly.
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{10, 20, 30, 255}));
    // Half: source + target x 127 >> 8, modulo 256.
    EXPECT_EQ(std::vector<int>(p + 4, p + 8),
              (std::vector<int>{(200 + 70 * 127 / 256) & 255, 100 + 80 * 127 / 256,
                                50 + 90 * 127 / 256, 128}));
    // Alpha 0 leaves the target alone.
    EXPECT_EQ(std::vector<int>(p + 8, p + 12), (std::vector<int>{70, 80, 90, 0}));

    CQxImageDib q(1);
    ASSERT_TRUE(q.CreateBlank(2, 1));
    const uint8_t opaque[8] = {255, 255, 255, 255, 200, 100, 0, 0};
    std::memcpy(q.Pixel(0, 0), opaque, 8);
    q.Premultiply();
    EXPECT_EQ(q.Pixel(0, 0)[0], 254);
    EXPECT_EQ(q.Pixel(0, 0)[3], 255);
    EXPECT_EQ(q.Pixel(1, 0)[0], 0);

    std::memcpy(q.Pixel(0, 0), src, 8);
    q.BlendOnto(wxColour(0, 0, 255));
    EXPECT_EQ(std::vector<int>(q.Pixel(0, 0), q.Pixel(0, 0) + 4),
              (std::vector<int>{9, 19, 29, 255})); // x 255 >> 8
    EXPECT_EQ(q.Pixel(1, 0)[0], (200 * 128 + 127 * 255) >> 8);
    EXPECT_EQ(q.Pixel(1, 0)[3], 255);

    // Disabled: the background is copied, others grey between dark and light.
    CQxImageDib grey(1), from(1);
    ASSERT_TRUE(from.CreateBlank(2, 1));
    const uint8_t two[8] = {30, 20, 10, 0, 255, 255, 255, 255};
    std::memcpy(from.Pixel(0, 0), two, 8);
    ASSERT_TRUE(
        grey.MakeDisabled(from, wxColour(10, 20, 30), wxColour(0, 0, 0), wxColour(200, 200, 200)));
    EXPECT_EQ(std::vector<int>(grey.Pixel(0, 0), grey.Pixel(0, 0) + 4),
              (std::vector<int>{30, 20, 10, 0}));
    EXPECT_EQ(grey.Pixel(1, 0)[0], (200 * 255 + 30 * 0) >> 8);
    EXPECT_EQ(grey.Pixel(1, 0)[3], 255);
    CQxImageDib empty(1);
    EXPECT_FALSE(grey.MakeDisabled(empty, wxColour(0, 0, 0)));
}

TEST_F(ModuleFixture, ImageListsFollowTheDisplayDepth)
{
    struct Row
    {
        int depth;
        bool sixteen;
        int bits;
        bool disabledList;
    } rows[] = {
        {32, false, 32, false}, {24, false, 24, true}, {16, false, 16, true},
        {8, false, 4, false},   {32, true, 4, false},
    };
    for (const Row& r : rows)
    {
        FakeDisplayToolBar list(r.depth);
        list.m_bSixteenColours = r.sixteen;
        ASSERT_TRUE(list.Create()) << r.depth;
        EXPECT_EQ(list.GetBitsPerPixel(), r.bits) << r.depth;
        EXPECT_EQ(list.GetDisabledList() != nullptr, r.disabledList) << r.depth;
        EXPECT_GE(list.GetImageCount(), 29) << r.depth;
        ASSERT_NE(list.GetMenuDisabledList(), nullptr);
        EXPECT_EQ(list.GetMenuDisabledList()->GetImageCount(), list.GetImageCount());
        int w = 0, h = 0;
        list.GetSize(0, w, h);
        EXPECT_EQ(w, 18);
        EXPECT_EQ(h, 16);
    }

    // A 16-bit display still gets the composed 32-bit view list, rebuilt on
    // every colour change; the 16-colour one on a 4-bit display is not.
    FakeDisplayView view16(16);
    ASSERT_TRUE(view16.Create());
    EXPECT_EQ(view16.GetBitsPerPixel(), 16);
    EXPECT_EQ(view16.GetImageCount(), kViewImageCells);
    view16.ResetBkColor(*wxWHITE);
    EXPECT_EQ(view16.builds, 2);
    EXPECT_EQ(view16.GetImageCount(), kViewImageCells);

    FakeDisplayView view4(4);
    ASSERT_TRUE(view4.Create());
    EXPECT_EQ(view4.GetBitsPerPixel(), 4);
    EXPECT_EQ(view4.GetImageCount(), kViewImageCells);
    view4.ResetBkColor(*wxWHITE);
    EXPECT_EQ(view4.builds, 1);

    FakeDisplayView view32(32);
    view32.m_bSixteenColours = true;
    ASSERT_TRUE(view32.Create());
    EXPECT_EQ(view32.GetBitsPerPixel(), 4);
}

namespace
{
// The mean brightness of what a cell shows: masked pixels left out, the
// others weighted by their alpha.
double MeanLuminance(const wxBitmap& cell)
{
    const wxImage image = cell.ConvertToImage();
    double sum = 0, weight = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            if (image.HasMask() && image.IsTransparent(x, y)) continue;
            const double w = image.HasAlpha() ? image.GetAlpha(x, y) : 255;
            sum += w * (0.299 * image.GetRed(x, y) + 0.587 * image.GetGreen(x, y) +
                        0.114 * image.GetBlue(x, y));
            weight += w;
        }
    return weight ? sum / weight : -1;
}
} // namespace

// On a dark desktop the lists take the strips drawn for a dark
// background (light pictures), otherwise the dark pictures; a change of
// appearance rebuilds them even where the background alone would not.
TEST_F(ModuleFixture, ImageListsFollowTheAppearance)
{
    struct Row
    {
        int depth;
        bool sixteen;
    } rows[] = {{32, false}, {24, false}, {8, false}, {32, true}};
    // Monochrome pictures: sync, revert; depot root, this client's root.
    const int toolCells[] = {0, 4}, viewCells[] = {1, 3};
    for (const Row& r : rows)
    {
        const std::string label = std::to_string(r.depth) + (r.sixteen ? " sixteen" : "");
        // Brightness of each picture, light build then dark build.
        std::vector<double> shown[2];
        for (bool dark : {false, true})
        {
            FakeDisplayToolBar tool(r.depth, dark);
            FakeDisplayView view(r.depth, dark);
            tool.m_bSixteenColours = view.m_bSixteenColours = r.sixteen;
            ASSERT_TRUE(tool.Create()) << label;
            ASSERT_TRUE(view.Create()) << label;
            EXPECT_EQ(tool.IsDark(), dark) << label;
            EXPECT_EQ(view.IsDark(), dark) << label;
            for (int c : toolCells)
                shown[dark].push_back(MeanLuminance(tool.GetBitmap(c)));
            for (int c : viewCells)
                shown[dark].push_back(MeanLuminance(view.GetBitmap(c)));
        }
        for (size_t k = 0; k < shown[0].size(); ++k)
        {
            EXPECT_GT(shown[1][k], 150) << label << " picture " << k;
            EXPECT_GT(shown[1][k] - shown[0][k], 60)
                << label << " picture " << k << ": " << shown[0][k] << " " << shown[1][k];
        }
    }

    // The desktop turns dark: the 32-bit lists on a 32-bit display are
    // built again, from the dark strips, and back.
    FakeDisplayToolBar tool(32);
    FakeDisplayView view(32);
    view.m_bSixteenColours = true;
    ASSERT_TRUE(tool.Create() && view.Create());
    const double light = MeanLuminance(tool.GetBitmap(0));
    tool.dark = view.dark = true;
    UpdateImageListBackgrounds(view, tool);
    EXPECT_TRUE(tool.IsDark() && view.IsDark());
    EXPECT_EQ(view.builds, 2);
    EXPECT_GT(MeanLuminance(tool.GetBitmap(0)), 170);
    EXPECT_GT(MeanLuminance(view.GetBitmap(3)), 170);
    EXPECT_EQ(tool.GetImageCount(), 29);
    tool.dark = view.dark = false;
    UpdateImageListBackgrounds(view, tool);
    EXPECT_FALSE(tool.IsDark() || view.IsDark());
    EXPECT_DOUBLE_EQ(MeanLuminance(tool.GetBitmap(0)), light);
}

namespace
{
// A list that takes a strip as it is given.
class StripList : public CQxImageList
{
public:
    bool Create() override { return true; }
};

// Every pixel and whether it is masked or its alpha, as one text.
std::string Pixels(const wxBitmap& b)
{
    wxImage image = b.ConvertToImage();
    std::string out;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            out += std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) +
                   "," + std::to_string(image.GetBlue(x, y));
            if (image.HasMask()) out += image.IsTransparent(x, y) ? "m" : "o";
            if (image.HasAlpha()) out += "a" + std::to_string(image.GetAlpha(x, y));
            out += ' ';
        }
    return out;
}

// What a surface shows after the cell was drawn on white.
std::string Drawn(wxImageList& list, int cell)
{
    wxBitmap canvas(24, 16, 24);
    {
        wxMemoryDC dc(canvas);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        list.Draw(cell, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
    }
    return Pixels(canvas);
}
} // namespace

// A strip cut into cells as images gives the cells, masks and drawings
// that wxImageList's own cut gives, also to code that holds the list as
// a plain wxImageList (wx's list control draws through its non-virtual
// GetBitmap).
TEST(CQxImageList, AStripCutAsImagesGivesTheSameCells)
{
    // A partial cell at the end is left out, as the cut list leaves it.
    CQxImageDib strip(24);
    ASSERT_TRUE(strip.CreateBlank(24 * 5 + 7, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24 * 5 + 7; ++x)
        {
            uint8_t* p = strip.Pixel(x, y);
            bool hole = (x + y) % 3 == 0;
            p[0] = hole ? 255 : uint8_t(x * 2);
            p[1] = hole ? 0 : uint8_t(y * 9);
            p[2] = hole ? 255 : uint8_t(x + y);
            p[3] = uint8_t(hole ? 0 : 40 + x);
        }
    const wxColour magenta(255, 0, 255);
    struct Case
    {
        bool alpha, masked;
    } cases[] = {{false, true}, {true, false}, {true, true}};
    for (const Case& c : cases)
    {
        const std::string label =
            std::string(c.alpha ? "alpha" : "plain") + (c.masked ? " masked" : "");
        wxBitmap bitmap = c.alpha ? *strip.GetAlphaBitmap() : *strip.GetBitmap();
        wxImageList cut(24, 16, c.masked, 1);
        // The strip handed over as its bitmap, or as its pixels.
        StripList whole, pixels;
        whole.wxImageList::Create(24, 16, c.masked, 1);
        pixels.wxImageList::Create(24, 16, c.masked, 1);
        if (c.masked)
        {
            cut.Add(bitmap, magenta);
            ASSERT_TRUE(whole.AddStrip(bitmap, magenta)) << label;
            ASSERT_TRUE(pixels.AddStrip(strip.GetImage(c.alpha), magenta)) << label;
        }
        else
        {
            cut.Add(bitmap);
            ASSERT_TRUE(whole.AddStrip(bitmap)) << label;
            ASSERT_TRUE(pixels.AddStrip(strip.GetImage(c.alpha))) << label;
        }
        ASSERT_EQ(pixels.GetImageCount(), 5);
        ASSERT_EQ(whole.GetImageCount(), 5);
        int w = 0, h = 0;
        EXPECT_TRUE(whole.GetSize(4, w, h));
        EXPECT_EQ(wxSize(w, h), wxSize(24, 16));
        const wxImageList& plain = whole;
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(Pixels(plain.GetBitmap(i)), Pixels(cut.GetBitmap(i)))
                << label << " cell " << i;
            EXPECT_EQ(Drawn(whole, i), Drawn(cut, i)) << label << " cell " << i;
            EXPECT_EQ(Pixels(static_cast<const wxImageList&>(pixels).GetBitmap(i)),
                      Pixels(cut.GetBitmap(i)))
                << label << " cell " << i << " from the pixels";
            EXPECT_EQ(Drawn(pixels, i), Drawn(cut, i))
                << label << " cell " << i << " from the pixels";
        }
        EXPECT_FALSE(whole.GetBitmap(5).IsOk());
        EXPECT_FALSE(whole.AddStrip(bitmap)) << "one strip per list";
        whole.RemoveAll();
        EXPECT_EQ(whole.GetImageCount(), 0);
    }
}

namespace
{
// Sets the GTK theme of the running program, as the desktop does when
// the user picks another one ("Adwaita:dark" its dark variant); false
// when GTK cannot be reached.
bool SetGtkTheme(const std::string& theme)
{
    using Default = void* (*)();
    using Set = void (*)(void* object, const char* property, ...);
    const auto settings =
        reinterpret_cast<Default>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
    const auto set = reinterpret_cast<Set>(dlsym(RTLD_DEFAULT, "g_object_set"));
    if (!settings || !set || !settings()) return false;
    const size_t colon = theme.find(':');
    const int dark = colon != std::string::npos;
    set(settings(), "gtk-application-prefer-dark-theme", dark, nullptr);
    set(settings(), "gtk-theme-name", theme.substr(0, colon).c_str(), nullptr);
    return true;
}

// The main toolbar's picture for the button with that image cell.
wxBitmap ToolPicture(CMainFrame& frame, int image)
{
    for (const CMainFrame::ToolButton& b : CMainFrame::kToolButtons)
        if (b.image == image && b.style != 1)
            if (wxAuiToolBarItem* item =
                    frame.GetMainToolBar()->FindTool(guiplatform::CommandIds::ToWx(b.id)))
                return item->GetBitmapFor(frame.GetMainToolBar());
    return wxBitmap();
}
} // namespace

// The desktop turns dark while the program runs: the main window's
// toolbar and the shared lists take the pictures for a dark background,
// and the light ones again when it turns back.
TEST_F(FrameFixture, TheThemeChangeSwapsThePictures)
{
    if (getenv("GTK_THEME")) GTEST_SKIP() << "GTK_THEME fixes the theme";
    ASSERT_TRUE(SetGtkTheme("Adwaita"));
    Open();
    ASSERT_FALSE(tools.IsDark());
    const double light = MeanLuminance(ToolPicture(*frame, 0));
    ASSERT_TRUE(SetGtkTheme("Adwaita:dark"));
    EXPECT_TRUE(PumpUntil([&] { return tools.IsDark() && views.IsDark(); }, 5000));
    EXPECT_GT(MeanLuminance(ToolPicture(*frame, 0)), light + 60);
    // Greyed for a disabled button, the pictures still stand out from the
    // dark face (a display below 32 bits has the greyed list).
    if (wxImageList* disabled = tools.GetDisabledList())
    {
        const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        const double faceLum = 0.299 * face.Red() + 0.587 * face.Green() + 0.114 * face.Blue();
        for (int c : {0, 4, 23})
            EXPECT_GT(MeanLuminance(disabled->GetBitmap(c)), faceLum + 40) << c;
    }
    ASSERT_TRUE(SetGtkTheme("Adwaita"));
    EXPECT_TRUE(PumpUntil([&] { return !tools.IsDark() && !views.IsDark(); }, 5000));
    EXPECT_DOUBLE_EQ(MeanLuminance(ToolPicture(*frame, 0)), light);
}
