// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace corvane::events {

// Waits that keep the event loop running (the window layer's own waits may forward here), so
// windows stay responsive and serial-port and timer events keep arriving. Never a blocking sleep.

// Processes events until ms milliseconds have passed.
void DelayMs(int ms);

// Processes events until condition() holds or timeoutMs have passed (a negative timeout
// waits without limit). Returns whether the condition held. The condition is tested at least
// every 10 ms, and at once whenever WakeWaiters() is called, so event handlers that change
// what it tests call it when the moment matters.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// Tells every running WaitUntil to test its condition again.
void WakeWaiters();

}  // namespace corvane::events
