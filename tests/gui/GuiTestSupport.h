#pragma once

#include <functional>

// Runs the user-interface thread's events until pred holds; false after
// timeoutMs.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
