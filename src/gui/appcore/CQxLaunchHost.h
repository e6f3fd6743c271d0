// CQxLaunchHost: the window steps of the external program launcher. The
// program gives one over its main window; tests give one that records.
// Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A window of the program, handed through the launcher unopened (a
// wxWindow in the program).
struct LaunchOwner;

class CQxLaunchHost
{
public:
    virtual ~CQxLaunchHost() = default;

    // What the launcher reads of the application object and the main
    // frame at each call.
    struct Facts
    {
        bool mergeToolFound = false;   // the maker's merge tool is on PATH
        uint32_t mergeToolVersion = 0; // its version, 0 when unknown
        bool morvaneRevGraph = false;  // the graphical client's features
        bool morvaneAnnotate = false;
        unsigned morvaneVersion = 0; // major x 10 + minor, 0 when absent
    };
    virtual Facts GetFacts() = 0;

    // A status line of the level (AddToStatus).
    virtual void AddToStatus(const std::wstring& text, int level) = 0;

    // Wait in place: Begin sets the main window's caption, disables the
    // main window (remembering to enable it again when it was enabled,
    // or always with reenableMain) and the owner (null: the dialog of
    // the main window in front, if any) and minimises the main window;
    // Pump handles the waiting window events, dropping menu and toolbar
    // commands and putting off the poll before each timer; End undoes
    // Begin, brings the windows back in front and tells the main window
    // to come forward.
    virtual void BeginModalWait(LaunchOwner* owner, const std::wstring& caption,
                                bool reenableMain) = 0;
    virtual void PumpModalWait() = 0;
    virtual void EndModalWait() = 0;

    // Runs step on the user-interface thread after ms milliseconds.
    virtual void RunAfter(int ms, std::function<void()> step) = 0;
    virtual void HideMainWindow() = 0;
};
