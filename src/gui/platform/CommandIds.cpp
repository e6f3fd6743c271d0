/*
 * Translates between logical numbers and wx ids with a stock table, a set of unchanged numbers and
 * shifted ranges. Both directions try them in that order, which matters because one range also
 * covers numbers that the stock table claims. ToWx fails with wxID_NONE and FromWx with 0, so 0
 * cannot serve as a logical number.
 */
#include "CommandIds.h"

#include <wx/defs.h>

namespace guiplatform
{
namespace CommandIds
{
namespace
{
struct StockRow
{
    uint32_t logical;
    int wx;
};

const StockRow kStock[] = {
    {1, wxID_OK},
    {2, wxID_CANCEL},
    {3, wxID_ABORT},
    {4, wxID_RETRY},
    {5, wxID_IGNORE},
    {6, wxID_YES},
    {7, wxID_NO},
    {8, wxID_CLOSE},
    {9, wxID_HELP},
    {57600, wxID_NEW},
    {57601, wxID_OPEN},
    {57602, wxID_CLOSE_ALL},
    {57603, wxID_SAVE},
    {57604, wxID_SAVEAS},
    {57606, wxID_PRINT_SETUP},
    {57607, wxID_PRINT},
    {57609, wxID_PREVIEW},
    {57632, wxID_CLEAR},
    {57634, wxID_COPY},
    {57635, wxID_CUT},
    {57636, wxID_FIND},
    {57637, wxID_PASTE},
    {57641, wxID_REPLACE},
    {57642, wxID_SELECTALL},
    {57643, wxID_UNDO},
    {57644, wxID_REDO},
    {57664, wxID_ABOUT},
    {57665, wxID_EXIT},
    {57667, wxID_HELP_INDEX},
    {57668, wxID_HELP_CONTENTS},
    {57670, wxID_HELP_CONTEXT},
};

struct Range
{
    uint32_t first, last;
    int base;
};

// The images must stay clear of each other and of the unchanged numbers, which end at 19999, or
// FromWx would pick the wrong source.
const Range kRanges[] = {
    {4999, 5999, 30000},   {32768, 33300, 20000}, {50000, 50099, 21000}, {58000, 58099, 22000},
    {59000, 59299, 23000}, {57344, 57999, 24000}, {59392, 59647, 25000},
};

bool Identity(uint32_t n)
{
    return (n >= 10 && n <= 4998) || (n >= 6000 && n <= 19999);
}
} // namespace

int ToWx(uint32_t logical)
{
    // 57634 also lies in the range from 57344, but must become wxID_COPY and not 24290.
    for (const StockRow& s : kStock)
        if (s.logical == logical) return s.wx;
    if (Identity(logical) || (logical >= 1 && logical <= 9)) return static_cast<int>(logical);
    for (const Range& r : kRanges)
        if (logical >= r.first && logical <= r.last)
            return r.base + static_cast<int>(logical - r.first);
    return wxID_NONE;
}

uint32_t FromWx(int wxId)
{
    for (const StockRow& s : kStock)
        if (s.wx == wxId) return s.logical;
    // Negative ids such as wxID_NONE would turn into huge numbers in the cast below.
    if (wxId <= 0) return 0;
    uint32_t n = static_cast<uint32_t>(wxId);
    if (Identity(n) || (n <= 9 && ToWx(n) == wxId)) return n;
    for (const Range& r : kRanges)
    {
        if (wxId >= r.base && wxId <= r.base + static_cast<int>(r.last - r.first))
        {
            // 24290 leads to 57634 here, but ToWx gives wxID_COPY for that number, so the result
            // is 0.
            uint32_t logical = r.first + static_cast<uint32_t>(wxId - r.base);
            // A stock-mapped framework command has no second image.
            return ToWx(logical) == wxId ? logical : 0;
        }
    }
    return 0;
}
} // namespace CommandIds
} // namespace guiplatform
