/*
 * Computes the main window's opening rectangle and the starting sizes of two panes from stored
 * values; the caller supplies the screen and pane sizes and applies the results.
 */
#include "MainFramePlacement.h"

#include <utility>

namespace
{
// One axis of the single-monitor rule.
void FitAxis(int& low, int& high, int screen)
{
    if (low > high) std::swap(low, high);
    // On a screen of 1920, -100 to 2100 is 280 too wide: it shrinks to 40 to 1960, then moves back
    // by 40 to 0 to 1920.
    const int excess = (high - low) - screen;
    if (excess > 0)
    {
        low += excess / 2;
        high -= excess / 2;
    }
    if (high > screen)
    {
        const int beyond = high - screen;
        low -= beyond;
        high -= beyond;
    }
}
} // namespace

CQxSettings::Rect PlaceMainWindow(const CQxSettings::Rect& stored, int screenWidth,
                                  int screenHeight, int monitors)
{
    CQxSettings::Rect r = stored;
    if (r.right - r.left < 50 || r.bottom - r.top < 50)
        return {screenWidth / 10, screenHeight / 10, screenWidth * 9 / 10, screenHeight * 9 / 10};
    if (monitors > 1) return r;
    FitAxis(r.left, r.right, screenWidth);
    FitAxis(r.top, r.bottom, screenHeight);
    return r;
}

int StatusPaneHeight(int stored, int avail)
{
    if (stored > avail) return avail;
    return stored > 0 ? stored : 100;
}

// With 800 available, a stored 0 gives 400 and a stored 900 gives 800.
int DepotPaneWidth(int stored, int avail)
{
    if (stored > avail) return avail;
    return stored > 0 ? stored : avail / 2;
}
