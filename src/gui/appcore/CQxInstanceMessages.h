// The three registered messages between instances of one user, and how
// they travel: each running instance listens on its own socket in the
// private directory; a message is a 12-byte header (message id, wParam,
// lParam; 32-bit little-endian), for "Quorl Send Command" followed by
// the 4096-byte request record; the answer is one 32-bit value (for
// "Quorl Send Command" the reply flag).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QxInstanceMessages
{
inline constexpr const char* kActivatePrevious = "Activate Previous Quorl";
inline constexpr const char* kSendCommand = "Quorl Send Command";
inline constexpr const char* kReplyCommand = "Quorl Reply Command";

inline constexpr uint32_t kActivatePreviousId = 0xC101;
inline constexpr uint32_t kSendCommandId = 0xC102;
inline constexpr uint32_t kReplyCommandId = 0xC103;

inline constexpr size_t kHeaderSize = 12;

// The wire's 32-bit little-endian values.
inline uint32_t GetU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PutU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A registered message's id: the same name gives the same id in every
// instance; 0 for a name that is not one of the three.
inline uint32_t Register(const char* name)
{
    if (std::strcmp(name, kActivatePrevious) == 0) return kActivatePreviousId;
    if (std::strcmp(name, kSendCommand) == 0) return kSendCommandId;
    if (std::strcmp(name, kReplyCommand) == 0) return kReplyCommandId;
    return 0;
}
} // namespace QxInstanceMessages
