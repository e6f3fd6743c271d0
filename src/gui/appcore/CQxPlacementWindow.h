// CQxPlacementWindow: what a remembered window placement needs of the
// window it places and of the screen it is on. The window layer gives
// each resizable dialog one (CQxPlacedDialog); tests give a fake.
#pragma once

#include "CQxSettings.h"

class CQxPlacementWindow
{
public:
    using Rect = CQxSettings::Rect;

    struct Screen
    {
        int width = 0; // the primary screen, in pixels
        int height = 0;
        int monitors = 1;
        int hScrollHeight = 0; // the height of a horizontal scroll bar
    };

    virtual ~CQxPlacementWindow() = default;

    // The window's rectangle now, in screen pixels.
    virtual Rect GetWindowRect() const = 0;
    // The rectangle the window has when neither minimised nor maximised;
    // false when it cannot be had.
    virtual bool GetNormalRect(Rect& rect) const = 0;
    // Shows the window normally with that rectangle.
    virtual void SetNormalRect(const Rect& rect) = 0;
    virtual Screen GetScreen() const = 0;
};
