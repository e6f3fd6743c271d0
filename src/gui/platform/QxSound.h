// Sound events of the status pane ("TessarynCompleted",
// "TessarynWarning", "TessarynError"): the desktop's event sounds
// ("complete", "dialog-warning", "dialog-error") through
// canberra-gtk-play when it is installed, else the bell. An unknown
// event plays nothing.
#pragma once

#include <functional>
#include <string>

namespace guiplatform
{
// async: return at once; otherwise wait (at most a few seconds) for the
// sound to end.
void PlaySoundEvent(const std::string& event, bool async);

// The short warning sound of a command that has nothing to do (the bell);
// type is the message-box icon it stands for. The test hook gets it as
// the event "MessageBeep".
void MessageBeep(unsigned type);

// For tests: when set, events are handed to the hook instead of played.
using SoundHook = std::function<void(const std::string& event, bool async)>;
void SetSoundHook(SoundHook hook);
} // namespace guiplatform
