// Where the main window opens: the stored rectangle, or the middle 80 %
// of the primary screen when it is narrower or lower than 50 pixels;
// on a single monitor a stored rectangle is put in order, shrunk evenly
// to the screen and pulled back left and up onto it. With two or more
// monitors it is used as stored. Rectangles are left, top, right, bottom.
#pragma once

#include "CQxSettings.h"

CQxSettings::Rect PlaceMainWindow(const CQxSettings::Rect& stored, int screenWidth,
                                  int screenHeight, int monitors);

// The status pane's height from "HorizontalSplitter" (stored) and the
// height it may have (avail); the depot pane's width from
// "VerticalSplitter" and the width it may have.
int StatusPaneHeight(int stored, int avail);
int DepotPaneWidth(int stored, int avail);
