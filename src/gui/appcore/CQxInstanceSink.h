// CQxInstanceSink: what the receiving instance's window does with the
// messages another instance of the same user sends. The window program
// installs one (the main frame's handlers); tests install their own.
//
// Both are called on the listener's own thread, one message at a time,
// while the sender waits for the answer: the window side runs its part on
// the user-interface thread and waits for it, as a sent message would,
// and gives up that wait when the program is closing.
#pragma once

class CQxInstanceRequest;

class CQxInstanceSink
{
public:
    virtual ~CQxInstanceSink() = default;

    // "Quorl Send Command" with a well-formed request nobody has taken.
    // True when this instance takes it (it is not busy with a server
    // command, and the request is for its connection,
    // CQxInstanceRequest::IsForConnection): it comes to the front and
    // selects the path. False leaves the request to the next instance.
    virtual bool OnSendCommand(const CQxInstanceRequest& request) = 0;

    // "Activate Previous Quorl": restore the main window when minimised
    // and bring its last active pop-up window to the front.
    virtual void OnActivatePrevious() = 0;
};
