// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

#include "link/event_wait.h"

namespace corvane {

// The windows wait the same way the link does: a local event loop, never a sleep.
using events::DelayMs;
using events::WaitUntil;

// The hourglass for as long as it lives, or until restore().
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { restore(); }
    void restore() {
        if (active_) QApplication::restoreOverrideCursor();
        active_ = false;
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    bool active_ = true;
};

}  // namespace corvane
