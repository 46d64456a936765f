// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/event_wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <vector>

namespace corvane::events {

namespace {

// Waits nest when a handler that runs inside one wait starts another; every level must see
// a wake-up, so they are kept in a stack.
std::vector<QEventLoop*>& Waiters() {
    static std::vector<QEventLoop*> loops;
    return loops;
}

// Conditions changed by handlers that do not call WakeWaiters are still seen this often.
constexpr int kRecheckMs = 10;

void RunLoopFor(QEventLoop& loop, int ms, bool recheck = false) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (ms >= 0)
        timer.start(recheck && ms > kRecheckMs ? kRecheckMs : ms);
    else if (recheck)
        timer.start(kRecheckMs);
    Waiters().push_back(&loop);
    loop.exec();
    std::erase(Waiters(), &loop);
}

}  // namespace

void DelayMs(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0) return;
        QEventLoop loop;
        RunLoopFor(loop, static_cast<int>(left));
    }
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        int left = -1;
        if (timeoutMs >= 0) {
            const qint64 rest = timeoutMs - clock.elapsed();
            if (rest <= 0) return condition();
            left = static_cast<int>(rest);
        }
        QEventLoop loop;
        RunLoopFor(loop, left, /*recheck=*/true);
    }
    return true;
}

void WakeWaiters() {
    for (QEventLoop* loop : Waiters()) loop->quit();
}

}  // namespace corvane::events
