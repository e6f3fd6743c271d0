// The pictures of the language module's toolbar and view strips: every
// used cell is drawn, the 16-colour strips keep to 16 colours, the marks
// of a composed file cell leave its base readable and never overlap each
// other, and no two flag combinations look alike. Writes the contact
// sheet bitmap-contact-sheet.png into the build folder.
#include "CMainFrame.h"
#include "CQxImageDib.h"
#include "CQxViewImageList.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace guiplatform;

namespace
{
// The strip widths are checked against these counts: a toolbar strip must be 18 * 29 = 522 pixels
// wide and a view strip 24 * 40 = 960. A picture that gains a cell needs its count raised here
// too.
constexpr int kToolCells = 29, kViewSourceCells = 40;
// View source cells that carry no picture: status level 4 never reaches
// the status pane, cell 38 takes no part in the composition.
const std::set<int> kUnusedViewCells = {16, 38};

// Source cells of the composition that sit together in one cell: the
// file marks by group (own action, other clients' action, lock, have
// state, the shared-add bar) and the account marks.
const std::vector<std::vector<int>> kMarkGroups = {
    {26, 27, 28}, {29, 30, 31}, {32, 33}, {34, 35}, {25}};
// A separate list because groups are compared only within their own list: 36 is held against 37,
// but not against the file marks 26 to 35. Marks inside one group, such as 26 and 27, are not
// compared at all.
const std::vector<std::vector<int>> kAccountMarkGroups = {{36}, {37}};

// Each test gets its own loaded language module, which stays current for as long as the test runs.
// Strip reads raw PNG bytes from that module, while the alpha strips come through CQxImageDib.
struct PictureStrips : testing::Test
{
    void SetUp() override
    {
        // wxWidgets keeps its image handlers for the whole process, so the PNG one is added only
        // when no earlier test did. Without it neither the strips could be decoded nor the contact
        // sheet saved.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        ASSERT_TRUE(module.LoadFile(QUORL_BIN_DIR "/quorl409.so"));
        SetCurrentLanguageModule(&module);
    }
    // The registered pointer leads to a member of this fixture, so it is taken back before the
    // fixture object goes.
    void TearDown() override { SetCurrentLanguageModule(nullptr); }

    // Decodes the strip straight from the module's bytes. The stream reads the memory behind png
    // without owning it, so the module must stay loaded until LoadFile returns. A failed decode is
    // recorded with the id and the image is still returned.
    wxImage Strip(uint32_t id)
    {
        std::string_view png = module.Bitmap(id);
        wxMemoryInputStream in(png.data(), png.size());
        wxImage image;
        EXPECT_TRUE(image.LoadFile(in, wxBITMAP_TYPE_PNG)) << id;
        return image;
    }

    // A 16-colour strip as alpha pixels: magenta transparent, the rest
    // opaque, as the 16-colour lists draw it.
    void FromSixteenColours(const wxImage& image, CQxImageDib& dib)
    {
        ASSERT_TRUE(dib.CreateBlank(image.GetWidth(), image.GetHeight()));
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
            {
                uint8_t* p = dib.Pixel(x, y);
                const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
                const bool magenta = r == 255 && g == 0 && b == 255;
                // The bytes of a pixel lie in the order blue, green, red, alpha. Dark red (128, 0,
                // 0) becomes 0, 0, 128, 255 and magenta becomes four zeros. With alpha only 0 or
                // 255, multiplying the colours by alpha later changes nothing.
                p[0] = magenta ? 0 : static_cast<uint8_t>(b);
                p[1] = magenta ? 0 : static_cast<uint8_t>(g);
                p[2] = magenta ? 0 : static_cast<uint8_t>(r);
                p[3] = magenta ? 0 : 255;
            }
    }

    LanguageModule module;
};

// Counts the pixels of one cell that are at least half opaque, over the full height of the strip.
// Cell 2 of an 18-wide strip covers the columns 36 to 53.
int VisiblePixels(const CQxImageDib& s, int cellWidth, int cell)
{
    int n = 0;
    for (int y = 0; y < s.GetHeader().height; ++y)
        for (int x = 0; x < cellWidth; ++x)
            n += s.Pixel(cell * cellWidth + x, y)[3] >= 128;
    return n;
}

// Takes every pixel with any alpha at all, unlike the limit of 128 in VisiblePixels, so that even
// the faint edges of two marks may not touch. The coordinates are relative to the cell: strip
// column 629 in cell 26 becomes x = 5, which makes sets of different cells comparable.
std::set<std::pair<int, int>> VisibleSet(const CQxImageDib& s, int cell)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            if (s.Pixel(cell * 24 + x, y)[3] > 0) out.insert({x, y});
    return out;
}

// Copies the 16 rows of a cell, 24 * 4 = 96 bytes each, into one run of 1536 bytes.
// CheckComposition uses it as a map key, so two cells count as alike only when every byte agrees.
std::vector<uint8_t> CellBytes(const CQxImageDib& t, int cell)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < 16; ++y)
        out.insert(out.end(), t.Pixel(cell * 24, y), t.Pixel(cell * 24, y) + 24 * 4);
    return out;
}

// A base pixel still shows when no channel moved by more than a quarter:
// the faint edge of a mark over it does not hide it.
bool Close(const uint8_t* a, const uint8_t* b)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > 64) return false;
    return true;
}

// Every file-state flag combination that has a cell of its own.
std::map<int, int> ComposedFileCells()
{
    // Maps flags to cell. An index of 0 is taken as "no cell for this combination", so cell 0
    // can't serve as a file cell.
    std::map<int, int> cells;
    for (int flags = 0; flags < kFileStateCombinations; ++flags)
        if (int cell = GetFileImageIndex(flags)) cells[flags] = cell;
    return cells;
}

// Gives the source cell of the base picture. The lower bit wins, and flags with neither bit fall
// through to 24; 0x80A has 0x002 set and gives 23.
int KindCell(int flags)
{
    return flags & 0x001 ? 22 : flags & 0x002 ? 23 : 24;
}

// Checks the composition of one source strip (the alpha one or the
// 16-colour one taken as alpha): marks of different groups never share a
// pixel, every base keeps at least 60 % of its visible pixels in every
// composed cell, and no two composed cells are alike.
void CheckComposition(CQxImageDib& source, const char* name)
{
    SCOPED_TRACE(name);
    // Starting b at a + 1 takes each pair of groups once. The five file groups give 47 pairs of
    // marks, the account groups one more.
    for (const auto* groups : {&kMarkGroups, &kAccountMarkGroups})
        for (size_t a = 0; a < groups->size(); ++a)
            for (size_t b = a + 1; b < groups->size(); ++b)
                for (int ca : (*groups)[a])
                    for (int cb : (*groups)[b])
                    {
                        std::set<std::pair<int, int>> pa = VisibleSet(source, ca),
                                                      pb = VisibleSet(source, cb);
                        for (const auto& p : pa)
                            EXPECT_FALSE(pb.count(p))
                                << "marks " << ca << " and " << cb << " overlap at " << p.first
                                << "," << p.second;
                    }

    // Changes the caller's strip in place, so a strip can go through this function only once: a
    // second pass would multiply its colours by alpha again. The overlap check above looks at
    // alpha alone and does not depend on it.
    source.Premultiply();
    const wxColour window(255, 255, 255);
    CQxImageDib target(24), bases(24);
    ASSERT_TRUE(target.CreateBlank(24 * kViewImageCells, 16));
    ASSERT_TRUE(bases.CreateBlank(24 * 3, 16));
    ComposeViewImages(target, source, window);
    // The reference for the readability check: the three bases drawn alone on the same window
    // colour as the composed cells. Any difference between the two then comes from the marks and
    // not from the background.
    bases.Fill(window);
    for (int k = 0; k < 3; ++k)
        bases.DrawImage(k, source, 22 + k);

    const std::map<int, int> cells = ComposedFileCells();
    // Fixes the number of combinations with a cell. A change in the flag rules that adds or drops
    // one stops here, before the shares and pictures are compared.
    ASSERT_EQ(cells.size(), 289u);
    double worst = 1.0;
    int worstFlags = 0;
    for (const auto& [flags, cell] : cells)
    {
        const int base = KindCell(flags) - 22;
        int visible = 0, kept = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
            {
                // Only base pixels at least half opaque count; the soft rim of a base may be
                // covered freely. The alpha is read from the source strip, since the composed cell
                // no longer tells base from mark.
                if (source.Pixel((22 + base) * 24 + x, y)[3] < 128) continue;
                ++visible;
                kept += Close(target.Pixel(cell * 24 + x, y), bases.Pixel(base * 24 + x, y));
            }
        // Guards the division below: an empty base would have no share to compute.
        ASSERT_GT(visible, 0) << std::hex << flags;
        const double share = static_cast<double>(kept) / visible;
        // Keeps only the lowest share and its flags, so one message names the worst cell. With 200
        // visible pixels and 110 kept the share is 0.55, which fails the limit of 0.6.
        if (share < worst) worst = share, worstFlags = flags;
    }
    EXPECT_GE(worst, 0.6) << "base of flags 0x" << std::hex << worstFlags << " mostly covered";
    std::printf("%s: every file base keeps at least %.0f %% of its pixels\n", name, worst * 100);

    // The picture is the key and the flags are the value. emplace leaves an existing entry alone,
    // so on a duplicate the iterator leads to the first combination with that picture and the
    // message can name both.
    std::map<std::vector<uint8_t>, int> seen;
    for (const auto& [flags, cell] : cells)
    {
        auto [it, fresh] = seen.emplace(CellBytes(target, cell), flags);
        EXPECT_TRUE(fresh) << std::hex << "flags 0x" << flags << " look like 0x" << it->second;
    }
    // Cells 20 to 30 join the same map, so they must differ from the file cells as well as from
    // each other. They are stored as negative numbers to tell them from flags.
    for (int cell = 20; cell <= 30; ++cell)
    {
        auto [it, fresh] = seen.emplace(CellBytes(target, cell), -cell);
        EXPECT_TRUE(fresh) << "cell " << cell << " looks like another";
    }
}

// Texts repeat because FlagLabel adds the prefix by the range of the bit: "edit" is " me:edit" for
// 0x008 and " oth:edit" for 0x040. The ranges there must follow any change to the bits here.
const std::array<std::pair<int, const char*>, 13> kFlagNames = {{{0x001, "newer"},
                                                                 {0x002, "text"},
                                                                 {0x004, "binary"},
                                                                 {0x008, "edit"},
                                                                 {0x010, "del"},
                                                                 {0x020, "add"},
                                                                 {0x040, "edit"},
                                                                 {0x080, "del"},
                                                                 {0x100, "add"},
                                                                 {0x200, "lock"},
                                                                 {0x400, "lock"},
                                                                 {0x800, "head"},
                                                                 {0x1000, "old"}}};

// "0x80A text me:edit head" and the like.
wxString FlagLabel(int flags)
{
    // Each part has its own slot, and the slots are joined in a fixed order at the end. For 0x80A,
    // bit 0x002 fills kind, 0x008 fills own and 0x800 fills have. Of two bits for the same slot
    // the higher one would win, as it comes later in the table.
    wxString own, other, lock, have, kind;
    for (const auto& [bit, text] : kFlagNames)
    {
        if (!(flags & bit)) continue;
        if (bit <= 0x004)
            kind = text;
        else if (bit <= 0x020)
            own = wxString(" me:") + text;
        else if (bit <= 0x100)
            other = wxString(" oth:") + text;
        else if (bit <= 0x400)
            lock = bit == 0x200 ? " lock:me" : " lock:oth";
        else
            have = wxString(" ") + text;
    }
    return wxString::Format("%X ", flags) + kind + own + other + lock + have;
}
} // namespace

TEST_F(PictureStrips, EveryUsedCellIsDrawnAndSixteenColoursStaySixteen)
{
    // The light strips and those for a dark background alike.
    const std::pair<uint32_t, uint32_t> alphaStrips[] = {
        {IDB_TOOLBAR_ALPHA, IDB_VIEW_ALPHA}, {IDB_TOOLBAR_ALPHA_DARK, IDB_VIEW_ALPHA_DARK}};
    for (const auto& [toolId, viewId] : alphaStrips)
    {
        CQxImageDib tool(18), view(24);
        ASSERT_TRUE(tool.LoadFromResource(toolId));
        ASSERT_TRUE(view.LoadFromResource(viewId));
        ASSERT_EQ(tool.GetHeader().width, 18 * kToolCells);
        ASSERT_EQ(view.GetHeader().width, 24 * kViewSourceCells);
        // A cell counts as drawn from 12 half-opaque pixels on, out of 18 * 16 = 288 in a cell of
        // full height. That is enough to tell a small picture from an empty cell or a stray dot.
        for (int c = 0; c < kToolCells; ++c)
            EXPECT_GE(VisiblePixels(tool, 18, c), 12) << toolId << " toolbar cell " << c;
        for (int c = 0; c < kViewSourceCells; ++c)
        {
            if (!kUnusedViewCells.count(c))
            {
                EXPECT_GE(VisiblePixels(view, 24, c), 12) << viewId << " view cell " << c;
            }
        }
    }

    // The fixed palette as 0xRRGGBB. Magenta belongs to it although it is never seen: it marks the
    // transparent pixels.
    const std::set<uint32_t> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                    0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                    0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    struct Row
    {
        uint32_t id;
        int cellWidth, cells;
    } rows[] = {{400, 18, kToolCells},
                {410, 18, kToolCells},
                {402, 24, kViewSourceCells},
                {IDB_TOOLBAR_16_COLOURS_DARK, 18, kToolCells},
                {IDB_VIEW_16_COLOURS_DARK, 24, kViewSourceCells}};
    for (const Row& r : rows)
    {
        wxImage image = Strip(r.id);
        // Checked before the pixels are read, because it keeps x / cellWidth below the size of
        // drawn. In an 18-wide strip column 53 counts for cell 2.
        ASSERT_EQ(image.GetWidth(), r.cellWidth * r.cells) << r.id;
        ASSERT_EQ(image.GetHeight(), 16) << r.id;
        std::vector<int> drawn(r.cells);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
            {
                const uint32_t rgb =
                    image.GetRed(x, y) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y);
                // ASSERT rather than EXPECT: a strip saved with other colours would otherwise
                // report thousands of pixels.
                ASSERT_TRUE(vga.count(rgb))
                    << r.id << " at " << x << "," << y << std::hex << ": " << rgb;
                drawn[x / r.cellWidth] += rgb != 0xFF00FF;
            }
        for (int c = 0; c < r.cells; ++c)
        {
            // The list of unused cells holds for view strips only. Toolbar cell 16 has to be
            // drawn, while view cell 16 may stay empty.
            if (r.cellWidth != 24 || !kUnusedViewCells.count(c))
            {
                EXPECT_GE(drawn[c], 12) << r.id << " cell " << c;
            }
        }
    }
}

TEST_F(PictureStrips, ComposedCellsStayReadableAndDistinct)
{
    struct Pair
    {
        uint32_t alphaId, sixteenId;
        const char *alphaName, *sixteenName;
    } pairs[] = {{IDB_VIEW_ALPHA, IDB_VIEW_16_COLOURS, "bmp403", "bmp402"},
                 {IDB_VIEW_ALPHA_DARK, IDB_VIEW_16_COLOURS_DARK, "bmp483", "bmp482"}};
    for (const Pair& p : pairs)
    {
        // Fresh objects for each pair, since CheckComposition premultiplies the strip it is given.
        CQxImageDib alpha(24), sixteen(24);
        ASSERT_TRUE(alpha.LoadFromResource(p.alphaId));
        CheckComposition(alpha, p.alphaName);
        FromSixteenColours(Strip(p.sixteenId), sixteen);
        CheckComposition(sixteen, p.sixteenName);
    }
}

// Not a check: the sheet to look at after the pictures change.
TEST_F(PictureStrips, ContactSheet)
{
    // The toolbar rows as the 24-bit build makes them, on the button face.
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    CQxImageDib normal(18), disabled(18);
    ASSERT_TRUE(normal.LoadFromResource(401));
    // Blended first, because the disabled row is made from the finished normal row. Both end up
    // opaque on the button face, whereas the third row keeps its magenta until it is drawn.
    normal.BlendOnto(face);
    ASSERT_TRUE(disabled.MakeDisabled(normal, face));
    const wxImage toolRows[] = {normal.GetBitmap()->ConvertToImage(),
                                disabled.GetBitmap()->ConvertToImage(), Strip(410)};

    CQxImageDib source(24), target(24);
    ASSERT_TRUE(source.LoadFromResource(403));
    source.Premultiply();
    ASSERT_TRUE(target.CreateBlank(24 * kViewImageCells, 16));
    ComposeViewImages(target, source, *wxWHITE);
    wxImage composed = target.GetBitmap()->ConvertToImage();

    std::map<int, wxString> labels;
    // The position in this list is the cell number, so the order matters: entry 20 is the open
    // folder. The loop below reads entries 0 to 30 and needs all 31 of them.
    const char* plain[] = {"remote/spec depot",
                           "depot",
                           "folder",
                           "my client (pending)",
                           "other clients",
                           "my changelist",
                           "other client's changelist",
                           "other user's changelist",
                           "submitted changelist",
                           "branch",
                           "label",
                           "job",
                           "status: information",
                           "status: completed",
                           "status: warning",
                           "status: error",
                           "(level 4: never shown)",
                           "status: summary",
                           "status: continuation",
                           "status: other",
                           "open folder",
                           "my changelist, unresolved",
                           "other user's, unresolved",
                           "client",
                           "client current",
                           "client default",
                           "client current+default",
                           "user",
                           "user current",
                           "user default",
                           "user current+default"};
    for (int c = 0; c <= 30; ++c)
        labels[c] = plain[c];
    for (const auto& [flags, cell] : ComposedFileCells())
        labels[cell] = FlagLabel(flags);

    const int scale = 2, toolPitch = 52, columns = 6, entryW = 268, entryH = 36;
    // Three toolbar rows of 36 pixels and 40 more for the two caption lines and the next heading:
    // 24 + 108 + 40 puts the view cells at 172.
    const int toolTop = 24, viewTop = toolTop + 3 * 36 + 40;
    const int width = columns * entryW + 20;
    // Rounds the number of rows up, so that a last row that is not full still fits: 61 cells in 6
    // columns would give 66 / 6 = 11 rows.
    const int height = viewTop + (kViewImageCells + columns - 1) / columns * entryH + 10;
    // The block below ends the life of the memory DC. The bitmap must no longer be selected into a
    // DC when it is saved.
    wxBitmap sheet(width, height, 24);
    {
        wxMemoryDC dc(sheet);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(wxFont(wxFontInfo(7).Family(wxFONTFAMILY_SWISS)));
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText("Toolbar cells (index, command): normal / disabled / menu-disabled", 10, 4);
        std::map<int, uint32_t> commands;
        // Turns the button table round, from picture to command. A toolbar cell that no button
        // here uses is labelled "pane" further down.
        for (const CMainFrame::ToolButton& b : CMainFrame::kToolButtons)
            if (b.style != 1) commands[b.image] = b.id;
        for (int c = 0; c < kToolCells; ++c)
        {
            const int x = 10 + c * toolPitch;
            for (int row = 0; row < 3; ++row)
            {
                wxImage cell = toolRows[row].GetSubImage(wxRect(c * 18, 0, 18, 16));
                // Only the third row still has magenta to hide. Scaling by nearest pixel keeps
                // that colour exact; a smoothing scale would mix it into its neighbours and leave
                // a pink rim.
                if (row == 2) cell.SetMaskColour(255, 0, 255);
                dc.DrawBitmap(wxBitmap(cell.Scale(18 * scale, 16 * scale, wxIMAGE_QUALITY_NEAREST)),
                              x, toolTop + row * 36, true);
            }
            dc.DrawText(wxString::Format("%d", c), x, toolTop + 3 * 36);
            dc.DrawText(commands.count(c) ? wxString::Format("%u", commands[c]) : wxString("pane"),
                        x, toolTop + 3 * 36 + 12);
        }
        dc.DrawText(
            "View cells (cell, flags in hex: kind, me: own action, oth: other clients, lock, have)",
            10, viewTop - 16);
        for (int cell = 0; cell < kViewImageCells; ++cell)
        {
            // Fills the sheet row by row: cell 8 goes to column 2 of row 1, at x = 10 + 2 * 268 =
            // 546 and y = 172 + 36 = 208.
            const int x = 10 + cell % columns * entryW, y = viewTop + cell / columns * entryH;
            wxImage img = composed.GetSubImage(wxRect(cell * 24, 0, 24, 16));
            dc.DrawBitmap(wxBitmap(img.Scale(24 * scale, 16 * scale, wxIMAGE_QUALITY_NEAREST)), x,
                          y);
            dc.DrawText(wxString::Format("%d", cell), x + 52, y);
            dc.DrawText(labels.count(cell) ? labels[cell] : wxString(), x + 52, y + 14);
        }
    }
    EXPECT_TRUE(
        sheet.SaveFile(QUORL_SCREENSHOT_DIR "/bitmap-contact-sheet.png", wxBITMAP_TYPE_PNG));
}
