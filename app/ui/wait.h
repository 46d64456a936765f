#pragma once

#include "link/event_wait.h"

namespace corvane {

// The windows wait the same way the link does: a local event loop, never a sleep.
using events::DelayMs;
using events::WaitUntil;

}  // namespace corvane
