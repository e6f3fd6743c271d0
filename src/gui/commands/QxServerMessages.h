// The messages the command layer recognises by their catalog id
// (subsystem and number; the severity and argument bits of a code do
// not take part).
#pragma once

class Error;
class MessageId;

namespace qxmsg
{
// The server's: a trigger's output ("%result%") and the two validation
// failures ("'%trigger%' validation failed: %result%", submit).
inline constexpr int kServerSubsystem = 7;
inline constexpr int kTriggerOutput = 362;
inline constexpr int kTriggerValidationFailed = 47;
inline constexpr int kSubmitValidationFailed = 48;

bool Is(const MessageId* id, int subsystem, int number);
// True when some message of e has that subsystem and number.
bool Carries(const Error& e, int subsystem, int number);
// The connection was reset by the server: the library's network error
// whose system error is WSAECONNRESET.
bool IsConnectionReset(const Error& e);
} // namespace qxmsg
