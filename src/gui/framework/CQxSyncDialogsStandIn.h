// CQxSyncDialogsStandIn: a plain window for the depot pane's reconcile
// choice until its own dialog exists.
#pragma once

#include "CQxFrameDialogs.h"

// Runs the reconcile's choice modally over io; false when cancelled.
bool RunForceSyncStandIn(wxWindow* parent, CQxFrameDialogs::ForceSyncChoice& io);
