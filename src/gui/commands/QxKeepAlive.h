// QxKeepAlive: what a command's connection asks while it waits for the
// server. The main frame's cancel command sets g_cancelCommand; the next
// question answers "not alive" once and clears it, and the transport
// ends the call. While the program quits every question answers "not
// alive", so no worker keeps the close waiting on the network.
#pragma once

#include <atomic>

#include "KeepAlive.h"

// Set by the cancel command, cleared by every opening of a connection.
extern std::atomic<int> g_cancelCommand;
// "MultiProcessorSleep" as the commands use it: a positive value delays
// each worker's start, a negative one the thread that starts it, in ms.
extern std::atomic<int> g_commandDelay;

class QxKeepAlive : public KeepAlive
{
public:
    int IsAlive() override;
};
