// KeepAlive: asked while a transport waits, so that a caller who has
// gone (the user cancelled the command) ends the wait. Another thread
// may flip what IsAlive answers; the transport only reads it.
#pragma once

class KeepAlive
{
public:
    virtual ~KeepAlive() = default;
    // 0 when the wait is to be abandoned.
    virtual int IsAlive() = 0;
};
