/*
 * Save writes the dialog's normal rectangle as four numbers; Restore reads them back, or takes a
 * fallback, corrects the result in steps and gives it to the dialog. Init must come first: without
 * a dialog Restore answers false and Save does nothing. Without an installed application state
 * there is no profile, so nothing is saved and Restore works from the fallback.
 */
#include "CDialogPlacement.h"

#include "CQxAppState.h"
#include "QxWideText.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
constexpr const char* kValueName = "WindowPosition";

CQxProfile* Profile()
{
    CQxAppState* app = GetAppState();
    return app ? &app->m_Settings.Profile() : nullptr;
}

int Width(const CDialogPlacement::Rect& r)
{
    return r.right - r.left;
}
int Height(const CDialogPlacement::Rect& r)
{
    return r.bottom - r.top;
}
} // namespace

void CDialogPlacement::Init(CQxPlacementWindow* dialog, const std::wstring& name)
{
    m_pDlg = dialog;
    m_strName = name;
}

std::string CDialogPlacement::Section() const
{
    return "Layout\\" + Utf8FromWide(m_strName);
}

bool CDialogPlacement::ReadStored(Rect& r, const CQxPlacementWindow::Screen& screen) const
{
    std::wstring text;
    CQxProfile* profile = Profile();
    // A non-zero result counts as nothing stored. If the default is unset too, r keeps the
    // dialog's own rectangle from Restore.
    if (!profile || profile->GetProfileString(Section(), kValueName, text) != 0 || text.empty())
    {
        if (Width(m_rcDefault) != 0 && Height(m_rcDefault) != 0) r = m_rcDefault;
        return false;
    }
    // Each call takes one number off the front of text, so the order must match the one Save
    // writes. Negative positions become 0.
    int top = std::max(0, PopCommaInt(text));
    int left = std::max(0, PopCommaInt(text));
    int width = std::max(0, PopCommaInt(text));
    int height = std::max(0, PopCommaInt(text));
    // A stored size of zero still counts as found, but r stays the dialog's own rectangle and the
    // default is not used.
    if (width == 0 || height == 0) return true;
    width = std::min(width, screen.width);
    height = std::min(height, screen.height);
    // Beyond the primary screen is a second monitor's room.
    if (screen.monitors < 2 && left >= screen.width - width) left = screen.width - width;
    // On a screen 1080 high, a window 600 high stored at top 700 moves up to 480.
    if (top >= screen.height - height) top = screen.height - height;
    r = {left, top, left + width, top + height};
    return true;
}

bool CDialogPlacement::Restore()
{
    if (!m_pDlg) return false;
    const CQxPlacementWindow::Screen screen = m_pDlg->GetScreen();
    Rect r = m_pDlg->GetWindowRect();
    // The extra height matters only when ReadStored leaves r alone; a stored or default rectangle
    // replaces it.
    r.bottom += 50;
    const bool found = ReadStored(r, screen);

    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (Width(r) < m_nMinWidth) r.right = r.left + m_nMinWidth;
    // A height equal to the minimum grows as well: minimum 300 and scroll bar height 15 give 330.
    if (Height(r) <= m_nMinHeight) r.bottom = r.top + m_nMinHeight + 2 * screen.hScrollHeight;

    // Tested after the minimum sizes are applied, so a minimum of 50 or more in both directions
    // rules this case out.
    if (Width(r) < kSmallest || Height(r) < kSmallest)
    {
        r = {screen.width / 10, screen.height / 10, screen.width * 9 / 10, screen.height * 9 / 10};
    }
    else
    {
        // Shrunk evenly to the screen, then pulled back onto it; across
        // several monitors only vertically. Edges left of or above the
        // screen stay.
        const bool single = screen.monitors < 2;
        const int wideBy = single ? std::max(0, Width(r) - screen.width) : 0;
        // Screen height 1080, window from 100 to 1300: 120 too high, so it shrinks to 160..1240,
        // then moves up by 160 to 0..1080.
        const int highBy = std::max(0, Height(r) - screen.height);
        r.left += wideBy / 2;
        r.right -= wideBy / 2;
        r.top += highBy / 2;
        r.bottom -= highBy / 2;
        const int rightBy = single ? std::max(0, r.right - screen.width) : 0;
        const int downBy = std::max(0, r.bottom - screen.height);
        r = {r.left - rightBy, r.top - downBy, r.right - rightBy, r.bottom - downBy};
    }
    m_pDlg->SetNormalRect(r);
    return found;
}

void CDialogPlacement::Save()
{
    Rect r;
    CQxProfile* profile = Profile();
    if (!m_pDlg || !profile || !m_pDlg->GetNormalRect(r)) return;
    char text[64];
    // Four ints of at most 11 characters, three commas and the end mark need 48 bytes, so the
    // buffer holds any rectangle.
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.top, r.left, Width(r), Height(r));
    profile->WriteProfileString(Section(), kValueName, WideFromUtf8(text));
}
