// EchoOff: while it lives, what is typed on the terminal is not shown
// (a password being read). When standard input is not a terminal it does
// nothing at all. An interrupt meanwhile still gives the terminal back
// its echo, through the signal clean-up list.
#pragma once

#include <termios.h>

class EchoOff
{
public:
    EchoOff();
    ~EchoOff();

    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static void Restore(void* self);

    bool active = false;
    termios saved{};
    termios current{};
};
