/*
 * Composes the view cells by drawing marks over base icons, and fills the two tables that turn
 * state flags into a cell number. CQxViewImageList::Create loads a source strip, has
 * ComposeViewImages draw into a blank target and cuts that target into the list; the same
 * composing serves the alpha and the 16-colour strips. The lookup functions read the tables, so
 * they give 0 until a composition has run.
 */
#include "CQxViewImageList.h"

#include "QxResourceIds.h"

#include "CQxImage16.h"
#include "CQxImageDib.h"
#include "QxFileHelpers.h"

#include <wx/settings.h>

uint16_t g_fileStateImage[kFileStateCombinations];
uint16_t g_accountImage[16];

namespace
{
CQxViewImageList* g_pViewImageList = nullptr;
} // namespace

CQxViewImageList* GetViewImageList()
{
    return g_pViewImageList;
}

// Keeps the bare pointer and takes no ownership: the list must stay alive until another pointer or
// null is set.
void SetViewImageList(CQxViewImageList* images)
{
    g_pViewImageList = images;
}

namespace
{
// Source cell of each file-state bit, lowest bit first.
struct BitCell
{
    int bit, cell;
};
// Table order is drawing order, so the kind bits lie at the bottom and later marks are painted
// over them.
constexpr BitCell kFileMarks[] = {{0x001, 22}, {0x002, 23}, {0x004, 24}, {0x008, 26}, {0x010, 27},
                                  {0x020, 28}, {0x040, 30}, {0x080, 31}, {0x100, 29}, {0x200, 32},
                                  {0x400, 33}, {0x800, 34}, {0x1000, 35}};
constexpr BitCell kAccountMarks[] = {{1, 21}, {2, 20}, {4, 37}, {8, 36}};
constexpr int kKinds = 0x001 | 0x002 | 0x004;

// The flags index the table unchecked, so they must stay below kFileStateCombinations. Flags
// 0x014, for example, draw source cell 24 and then 27 into the same target cell.
void ComposeFileCell(CQxImage& target, const CQxImage& source, int cell, int flags)
{
    g_fileStateImage[flags] = static_cast<uint16_t>(cell);
    for (const BitCell& m : kFileMarks)
    {
        if (!(flags & m.bit)) continue;
        target.DrawImage(cell, source, m.cell);
        // Added here and by another client: the shared mark sits right on
        // the base icon, under the other marks.
        if ((m.bit & kKinds) && (flags & 0x120) == 0x120) target.DrawImage(cell, source, 25);
    }
}
} // namespace

void ComposeViewImages(CQxImage& target, const CQxImage& source, const wxColour& fill)
{
    target.Fill(fill);
    for (int i = 0; i < 20; ++i)
        target.DrawImage(i, source, i);
    target.DrawImage(20, source, 39);
    target.DrawImage(21, source, 5);
    target.DrawImage(21, source, 35);
    target.DrawImage(22, source, 7);
    target.DrawImage(22, source, 35);

    // The order of this list fixes the cells: the four client combinations (bit 2) take 23 to 26,
    // the four user ones (bit 1) 27 to 30. A client both current and default has flags 8 + 4 + 2 =
    // 14 and so cell 26.
    int cell = 23;
    for (int flags : {2, 10, 6, 14, 1, 9, 5, 13})
    {
        g_accountImage[flags] = static_cast<uint16_t>(cell);
        for (const BitCell& m : kAccountMarks)
            if (flags & m.bit) target.DrawImage(cell, source, m.cell);
        ++cell;
    }

    // 2 x 4 x 4 x 3 x 3 combinations fill cells 31 to 318. One step of own spans 36 cells, so
    // flags 0x014 get cell 31 + 36 = 67, and kind 0x002 starts at 175.
    cell = 31;
    for (int kind : {0x004, 0x002})
        for (int own : {0, 0x10, 0x20, 0x08})
            for (int other : {0, 0x80, 0x100, 0x40})
                for (int lock : {0, 0x200, 0x400})
                    for (int have : {0, 0x800, 0x1000})
                        ComposeFileCell(target, source, cell++, kind | own | other | lock | have);
    // Kind 0x001 is composed in this single combination, which takes the last cell.
    ComposeFileCell(target, source, 319, 0x801);
}

int GetFileImageIndex(int flags)
{
    return flags >= 0 && flags < kFileStateCombinations ? g_fileStateImage[flags] : 0;
}

int GetFileStateImage(const CQxFileFacts& file, int form)
{
    return GetFileImageIndex(GetFileStateFlags(file, form));
}

int GetClientImageIndex(bool isCurrent, bool isDefault)
{
    return g_accountImage[(isCurrent ? 8 : 0) | (isDefault ? 4 : 0) | 2];
}

int GetUserImageIndex(bool isCurrent, bool isDefault)
{
    return g_accountImage[(isCurrent ? 8 : 0) | (isDefault ? 4 : 0) | 1];
}

bool CQxViewImageList::Create()
{
    const wxColour magenta(255, 0, 255);
    m_nBitsPerPixel = DisplayBitsPerPixel();
    RemoveAll();
    const uint32_t sixteen = PickStrip(IDB_VIEW_16_COLOURS, IDB_VIEW_16_COLOURS_DARK);
    const uint32_t alpha = m_bDark ? IDB_VIEW_ALPHA_DARK : IDB_VIEW_ALPHA;
    if (m_nBitsPerPixel >= 16 && !m_bSixteenColours)
    {
        if (!Create(24, 16, true, 5)) return false;
        CQxImageDib source(24);
        if (source.LoadFromResource(alpha))
        {
            const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
            source.Premultiply();
            CQxImageDib target(24);
            target.CreateBlank(24 * kViewImageCells, 16);
            ComposeViewImages(target, source, window);
            // Fill and mask are the same window colour, so the untouched area of a cell becomes
            // transparent. The result is tied to that colour and has to be rebuilt when it
            // changes.
            AddStrip(target.GetImage(false), window);
            return true;
        }
    }
    if (!Create(24, 16, true, 5)) return false;
    CQxImage16 source(magenta, 24), target(magenta, 24);
    if (!source.LoadFromResource(sixteen) || !target.CreateBlank(24 * kViewImageCells, 16))
        return false;
    source.MakeSourceList();
    target.BeginDraw();
    ComposeViewImages(target, source, magenta);
    target.EndDraw();
    source.FreeSourceList();
    AddStrip(*target.GetBitmap(), magenta);
    m_nBitsPerPixel = 4;
    return true;
}
