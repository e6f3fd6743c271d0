#include "QxSound.h"
#include "ProcessSpawn.h"
#include "UserProgram.h"

#include <wx/filename.h>
#include <wx/utils.h>

namespace guiplatform
{
namespace
{
SoundHook& Hook()
{
    static SoundHook hook; // user-interface thread only
    return hook;
}

const char* DesktopSound(const std::string& event)
{
    if (event == "TessarynCompleted") return "complete";
    if (event == "TessarynWarning") return "dialog-warning";
    if (event == "TessarynError") return "dialog-error";
    return nullptr;
}

bool HasPlayer(wxString& path)
{
    static const wxString found = []
    {
        wxPathList paths;
        paths.AddEnvList("PATH");
        return paths.FindAbsoluteValidPath("canberra-gtk-play");
    }();
    path = found;
    return !found.empty();
}
} // namespace

void SetSoundHook(SoundHook hook)
{
    Hook() = std::move(hook);
}

void PlaySoundEvent(const std::string& event, bool async)
{
    if (Hook())
    {
        Hook()(event, async);
        return;
    }
    const char* id = DesktopSound(event);
    if (!id) return;
    wxString player;
    if (!HasPlayer(player))
    {
        wxBell();
        return;
    }
    // An argument vector: no shell between the program and the player.
    // The player starts as the program's other children do, so the
    // toolkit installs no child-signal handler of its own.
    platform::UserProgram program;
    program.argv = {player.utf8_string(), "-i", id};
    if (async)
    {
        platform::StartUserProgram(program);
        return;
    }
    pid_t pid = 0;
    if (platform::SpawnProcess(program.argv, platform::SpawnIo(), pid) == 0)
        platform::WaitProcess(pid);
}

void MessageBeep(unsigned /*type*/)
{
    if (Hook())
        Hook()("MessageBeep", true);
    else
        wxBell();
}
} // namespace guiplatform
