// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "link/ui/production_window.h"
#include "ui_test_support.h"

namespace corvane::test {

// Steps run from a timer while the production loop runs its own waits: each waits for its
// condition, then acts. A scenario that makes no progress for kWindowWaitMs presses Exit, so
// the test fails instead of hanging.
class Scenario {
  public:
    using Check = std::function<bool()>;
    using Act = std::function<void()>;

    Scenario& then(Check ready, Act act) {
        steps_.push_back({std::move(ready), std::move(act)});
        return *this;
    }
    void start(ProductionWindow& window) {
        QObject::connect(&timer_, &QTimer::timeout, [this, &window] {
            if (next_ < steps_.size() && steps_[next_].first()) {
                auto act = steps_[next_++].second;
                act();
                idle_.restart();
            }
            if (idle_.elapsed() > kWindowWaitMs && window.running()) {
                stalled_ = true;
                window.cmdControl_Click();
            }
        });
        idle_.start();
        timer_.start(20);
    }
    bool finished() const { return next_ == steps_.size() && !stalled_; }
    std::size_t reached() const { return next_; }

  private:
    std::vector<std::pair<Check, Act>> steps_;
    std::size_t next_ = 0;
    QElapsedTimer idle_;
    bool stalled_ = false;
    QTimer timer_;
};

}  // namespace corvane::test
