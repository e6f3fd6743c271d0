#include "EchoOff.h"

#include <unistd.h>

#include <cstdio>

#include "SignalCleanup.h"

EchoOff::EchoOff()
{
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    current = saved;
    current.c_lflag &= ~tcflag_t(ECHO);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &current) != 0) return;
    active = true;
    SignalCleanup::Global().Add(Restore, this);
}

EchoOff::~EchoOff()
{
    if (!active) return;
    // Off the list first: once Remove returns, the clean-up can no longer
    // touch this object, and if the clean-up is running Remove waits for
    // it and the process ends there.
    SignalCleanup::Global().Remove(this);
    Restore(this);
}

// On interruption the object is usually a local of the reading thread,
// so the clean-up only restores; the process ends right after.
void EchoOff::Restore(void* self)
{
    EchoOff* e = static_cast<EchoOff*>(self);
    tcsetattr(STDIN_FILENO, TCSANOW, &e->saved);
    fputs("\n", stdout);
    fflush(stdout);
}
