// The private window messages that the command layer and the
// application core post or send, with their fixed numbers. Replies of
// the individual commands are declared beside their classes.
#pragma once

#include <cstdint>

constexpr uint32_t WM_INFO_DONE = 1270;
constexpr uint32_t WM_LOGIN_DONE = 1295;
constexpr uint32_t WM_STATUS_TEXT = 1327;
constexpr uint32_t WM_STATUS_TEXT2 = 1328;
constexpr uint32_t WM_CLIENT_UNKNOWN = 1448;
constexpr uint32_t WM_PASSWORD_MUST_CHANGE = 1482;
constexpr uint32_t WM_CHARSET_UNKNOWN = 1483;
// WM_COMMAND with the framework's exit command as wParam.
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t ID_APP_EXIT = 57665;

// The lParam of the status messages: the level in the low 16 bits, and
// this bit when the line asks for attention.
constexpr intptr_t kStatusFlagBit = 0x10000;
