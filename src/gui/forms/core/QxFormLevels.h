// The server levels the form model reads, named as QxServerLevels.h
// names the others: the lowest level at which a server does the thing.
#pragma once

#include "QxServerLevels.h"

// Servers below this level send no form definitions of their own for
// branches, clients, labels and users: the built-in ones serve.
inline constexpr int kLevelFormDefinitions = 4;
// User forms carry the password digest; a new one typed is not asked about.
inline constexpr int kLevelPasswordInForm = 6;
// Form definitions number their fields (";seq:").
inline constexpr int kLevelFieldSequence = 16;
