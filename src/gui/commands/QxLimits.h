// Limits the commands and the panes share.
#pragma once

#include <cstddef>

// More changed files than this in one reply and the panes reload rather
// than update the files one by one (the "MAX_FILESEEKS" of the status
// notes); a reopen is allowed more.
inline constexpr size_t kMaxInPlaceFiles = 500;
inline constexpr size_t kMaxInPlaceReopens = 1500;

// A list of files gathered from a tree for one command stops at this many.
inline constexpr size_t kMaxGatheredFiles = 32000;
