// The private window messages that the command layer and the
// application core post or send: their numbers are named in
// resource/ids/messages.txt; what they carry is said here.
#pragma once

#include <cstdint>

#include "QxResourceIds.h"

// The lParam of the status messages: the level in the low 16 bits, and
// this bit when the line asks for attention.
constexpr intptr_t kStatusFlagBit = 0x10000;
