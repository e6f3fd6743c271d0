#include "QxSound.h"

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
    const wxString idText(id);
    const wchar_t* argv[] = {player.wc_str(), L"-i", idText.wc_str(), nullptr};
    wxExecute(argv, async ? wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE : wxEXEC_SYNC | wxEXEC_HIDE_CONSOLE);
}

void MessageBeep(unsigned /*type*/)
{
    if (Hook())
        Hook()("MessageBeep", true);
    else
        wxBell();
}
} // namespace guiplatform
