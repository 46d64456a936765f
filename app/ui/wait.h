#pragma once

#include <functional>

namespace corvane {

// Waits that keep the windows responsive: a local event loop ends them, never a sleep.
void DelayMs(int ms);
// Returns true when the condition became true, false when the time ran out first. The
// condition is looked at whenever events were processed, and at least every 10 ms.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

}  // namespace corvane
