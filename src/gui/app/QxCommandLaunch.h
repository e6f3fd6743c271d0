// The command layer starts external programs (the diff program) through
// the program's launcher: InstallCommandLaunch puts the launcher behind
// the command layer's RunApp hook. A worker's call runs on the
// user-interface thread, where the launcher's window steps belong; in
// the watching wait modes the diff clean-up record goes to the watcher
// once the program has started. A diff the command layer made as text
// (no diff program installed) opens in the program's text window.
#pragma once

void InstallCommandLaunch();

// The application core's tasks (the launcher's watchers, the listener for
// other instances) run as the command runner's tasks (the owner of every
// worker thread), cancelled with the others at the program's end.
void InstallAppTaskStarter();
