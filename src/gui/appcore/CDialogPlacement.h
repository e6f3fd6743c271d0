// CDialogPlacement: where a resizable dialog was left. The dialog names
// its layout in its constructor (Init), restores while it initialises and
// saves when it closes. The rectangle lives in the program key as
// "Layout\<name>" "WindowPosition" = "top,left,width,height" of the
// window's normal rectangle. Restoring keeps the window on the screen,
// honours the minimum size and falls back to m_rcDefault or to the
// dialog's own size. Registry failures are silent. User-interface
// thread only.
#pragma once

#include "CQxPlacementWindow.h"

#include <string>

class CDialogPlacement
{
public:
    using Rect = CQxPlacementWindow::Rect;

    // The smallest window the restore keeps; smaller ones open in the
    // middle 80 % of the screen.
    static constexpr int kSmallest = 50;

    CDialogPlacement() = default;

    void Init(CQxPlacementWindow* dialog, const std::wstring& name);
    // Moves and sizes the window; true when a stored value was read.
    bool Restore();
    // Stores the window's normal rectangle.
    void Save();

    std::wstring m_strName;
    CQxPlacementWindow* m_pDlg = nullptr;
    // Used when nothing is stored, if both its width and height are set.
    Rect m_rcDefault;
    int m_nMinWidth = 0;
    // A window at or below this height is made taller.
    int m_nMinHeight = 0;

private:
    std::string Section() const;
    // The stored rectangle into r (or the default when none is stored);
    // true when a stored value was read.
    bool ReadStored(Rect& r, const CQxPlacementWindow::Screen& screen) const;
};
